// The add-in workbook "Velmora Accounts.xlam", built from the readable sources of the
// add-in folder (addin/): the sheet "wksData" with the sheet-type table
// "rngBookSheetsData" and the command table "rngCC", the sheet "wksCommandBars" holding
// the command bar definition table cell for cell, the Ribbon definition and its images,
// and the names of the macros the workbook answers.
//
// BuildAddinWorkbook makes it in memory (for tests); WriteAddinFile stores it as an
// Office Open XML package whose Ribbon part (customUI/customUI.xml with its images) sits
// where the host looks for it; LoadAddinFile reads such a file back as an add-in
// (IsAddin) with its Ribbon definition. A table that breaks the layout rules of
// addin/README.md (a wrong field count, a wrong number of rows) is refused with a message
// naming the file and line; nothing is written then.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sheets/workbook.h"
#include "platform/values/variant.h"

namespace velmora_addin {

inline constexpr const char* kAddinFileName = "Velmora Accounts.xlam";
inline constexpr const char* kDataSheet = "wksData";
inline constexpr const char* kCommandBarsSheet = "wksCommandBars";
inline constexpr int kSheetTypeRows = 12;  // one per SheetType 0 to 11
inline constexpr int kCommandRows = 39;    // commands 1 to 39

// A source file that does not keep the layout rules.
class AddinSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A TSV table: its header fields, then one vector of fields per data line.
struct TsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// Reads a table (UTF-8, LF, tab-separated, every line as many fields as the header).
TsvTable ReadTsvFile(const std::string& path);
TsvTable ParseTsv(const std::string& text, const std::string& file_name);

// The cell value a field stands for: empty, TRUE/FALSE, an integer, or the text as written.
platform::Variant TsvFieldValue(const std::string& field);

// Everything the add-in workbook file holds.
struct AddinWorkbook {
  std::shared_ptr<platform::Workbook> book;
  std::string customui_xml;
  // Ribbon pictures by name (file name without ".png"): the PNG bytes.
  std::map<std::string, std::string> images;
  // The macros of macros.tsv, in its order.
  std::vector<std::string> macro_names;
};

// Builds the add-in workbook from the source folder (the repository's addin/ folder).
AddinWorkbook BuildAddinWorkbook(const std::string& source_folder);

// Writes the add-in to `path` (replaced atomically).
void WriteAddinFile(const AddinWorkbook& addin, const std::string& path);

// Reads an add-in file back: the workbook (IsAddin, Saved), its Ribbon definition and
// pictures, and its macro names. HostError 1004 naming the file when it cannot be read.
AddinWorkbook LoadAddinFile(const std::string& path);

}  // namespace velmora_addin
