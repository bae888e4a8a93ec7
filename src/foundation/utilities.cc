#include "foundation/utilities.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "platform/sheets/workbook.h"
#include "platform/system/encoding.h"
#include "platform/system/files.h"
#include "platform/system/version.h"

namespace velmora {

bool bWorksheetExists(const platform::Workbook& wkb, const std::string& sName) {
  try {
    return wkb.FindWorksheet(sName) != nullptr;
  } catch (const std::exception&) {
    return false;  // the lookup failing means there is no such sheet to use
  }
}

long lMax(long l1, long l2) { return l2 > l1 ? l2 : l1; }
long lMin(long l1, long l2) { return l2 < l1 ? l2 : l1; }

std::string sAlphaNumOnly(std::string_view sText) {
  std::string out;
  for (char c : sText) {
    // Bytes of non-ASCII characters fall outside both ranges and are dropped.
    char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if ((upper >= '0' && upper <= '9') || (upper >= 'A' && upper <= 'Z')) out += upper;
  }
  return out;
}

void ReadTextFile(const std::string& sFileName, std::string& sText) {
  std::string bytes = platform::ReadBinaryFile(sFileName);
  platform::DetectedEncoding detected = platform::DetectEncoding(bytes);
  // A big-endian file whose text has an odd number of bytes is refused, as reading it by
  // byte pairs always was.
  if (detected.encoding == platform::TextEncoding::Utf16BE && (bytes.size() - detected.mark_length) % 2 != 0) {
    Raise(kErrSubscriptOutOfRange);
  }
  sText = platform::Decode(std::string_view(bytes).substr(detected.mark_length), detected.encoding);
}

void GetTextBlockSize(std::string_view sText, long& lRows, long& lColumns) {
  lRows = 0;
  lColumns = 0;
  size_t pos = 0;
  while (pos < sText.size()) {
    // Text copied on the desktop ends its lines with CR LF, text copied on Linux with LF.
    size_t end = sText.find_first_of("\r\n", pos);
    std::string_view line;
    if (end == std::string_view::npos) {
      line = sText.substr(pos);
      pos = sText.size();
    } else {
      line = sText.substr(pos, end - pos);
      pos = end + 1;
      if (sText[end] == '\r' && pos < sText.size() && sText[pos] == '\n') ++pos;
    }
    ++lRows;
    if (!line.empty()) {
      long fields = 1 + static_cast<long>(std::count(line.begin(), line.end(), '\t'));
      lColumns = lMax(lColumns, fields);
    }
  }
}

std::string sAppVersion() { return platform::VersionText(gSystem.version); }

}  // namespace velmora
