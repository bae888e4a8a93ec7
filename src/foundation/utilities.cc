#include "foundation/utilities.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/errors.h"

namespace velmora {
namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionRevision = 0;

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 code units, little-endian byte pairs from `begin`; a lone surrogate becomes U+FFFD.
std::string DecodeUtf16LittleEndian(const std::vector<unsigned char>& bytes, size_t begin) {
  std::string out;
  std::vector<char16_t> units;
  for (size_t i = begin; i + 1 < bytes.size(); i += 2) units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00), out);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(0xFFFD, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

// Windows-1252: Latin-1 except 0x80..0x9F; the five unassigned bytes keep their own code
// point, as the Windows conversion does.
std::string DecodeWindows1252(const std::vector<unsigned char>& bytes) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) AppendUtf8(b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : b, out);
  return out;
}

}  // namespace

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
  std::ifstream file(sFileName, std::ios::binary);
  if (!file) Raise(kErrFileNotFound, "File not found: '" + sFileName + "'");
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    sText = DecodeUtf16LittleEndian(bytes, 2);
  } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    if ((bytes.size() - 2) % 2 != 0) Raise(kErrSubscriptOutOfRange);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    sText = DecodeUtf16LittleEndian(bytes, 2);
  } else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    sText.assign(bytes.begin() + 3, bytes.end());
  } else {
    sText = DecodeWindows1252(bytes);
  }
}

void GetTextBlockSize(std::string_view sText, long& lRows, long& lColumns) {
  lRows = 0;
  lColumns = 0;
  size_t pos = 0;
  while (pos < sText.size()) {
    size_t end = sText.find('\r', pos);
    std::string_view line;
    if (end == std::string_view::npos) {
      line = sText.substr(pos);
      pos = sText.size();
    } else {
      line = sText.substr(pos, end - pos);
      pos = end + 1;
      if (pos < sText.size() && sText[pos] == '\n') ++pos;
    }
    ++lRows;
    if (!line.empty()) {
      long fields = 1 + static_cast<long>(std::count(line.begin(), line.end(), '\t'));
      lColumns = lMax(lColumns, fields);
    }
  }
}

std::string sAppVersion() {
  return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}

double RoundHalfEven(double value, int digits) {
  double scale = std::pow(10.0, digits);
  // nearbyint rounds halves to even under the default rounding mode.
  return std::nearbyint(value * scale) / scale;
}

}  // namespace velmora
