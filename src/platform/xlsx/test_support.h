// Test helpers of the xlsx tests: a temporary folder and a workbook that uses every
// feature the file format carries.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sheets/workbook.h"

namespace platform::xlsx_test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-xlsx-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;  // a leftover temporary folder is not worth failing a test for
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A book of four sheets ("Cash", "My Bank", "Lists" hidden, "Tech" very hidden) with
// numbers, texts (some looking like numbers, with spaces, control characters and "_x"
// sequences), Booleans, errors, dates under date formats, formulas across sheets with
// cached values, names of both levels (hidden, constants, formulas), named styles,
// fonts, fills, borders, alignment, Locked and Hidden, column widths and hidden columns,
// row heights and hidden rows, row and column formats, merged cells, validation (a list
// from a name and a literal list, a whole-number rule), hyperlinks (in the book and to a
// web address), an AutoFilter with criteria, a selection on each sheet, sheet protection
// with allowances and workbook structure protection.
std::shared_ptr<Workbook> FeatureBook();

}  // namespace platform::xlsx_test
