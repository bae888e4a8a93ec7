#include "addin_workbook.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <pugixml.hpp>

#include "platform/values/host_error.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook_file.h"

namespace velmora_addin {
namespace {

namespace fs = std::filesystem;
using platform::Variant;
using platform::Workbook;
using platform::Worksheet;

constexpr const char* kCustomUiPart = "customUI/customUI.xml";
constexpr const char* kCustomUiRels = "customUI/_rels/customUI.xml.rels";
constexpr const char* kCustomUiImages = "customUI/images/";
constexpr const char* kRelUi = "http://schemas.microsoft.com/office/2006/relationships/ui/extensibility";
constexpr const char* kRelImage = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AddinSourceError(fmt::format("{}: cannot be read", path));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool IsInteger(const std::string& text) {
  size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Writes the table's lines (header first) from `first_row` on, columns from A.
void WriteTable(Worksheet& sheet, const TsvTable& table, int first_row) {
  auto write_line = [&](const std::vector<std::string>& fields, int row) {
    for (size_t c = 0; c < fields.size(); ++c) {
      if (!fields[c].empty()) sheet.Cells(row, static_cast<int>(c) + 1).SetConstant(TsvFieldValue(fields[c]));
    }
  };
  write_line(table.header, first_row);
  for (size_t r = 0; r < table.rows.size(); ++r) write_line(table.rows[r], first_row + 1 + static_cast<int>(r));
}

TsvTable ReadTable(const fs::path& path, size_t columns, int rows) {
  TsvTable table = ReadTsvFile(path.string());
  if (table.header.size() != columns) {
    throw AddinSourceError(
        fmt::format("{}:1: the table has {} columns, {} expected", path.string(), table.header.size(), columns));
  }
  if (rows >= 0 && static_cast<int>(table.rows.size()) != rows) {
    throw AddinSourceError(
        fmt::format("{}: the table has {} rows, {} expected", path.string(), table.rows.size(), rows));
  }
  return table;
}

void AddDataSheet(Workbook& book, const fs::path& tables) {
  const TsvTable sheet_types = ReadTable(tables / "book_sheets.tsv", 8, kSheetTypeRows);
  const TsvTable commands = ReadTable(tables / "commands.tsv", 8, kCommandRows);
  auto sheet = book.GetWorksheet(1);
  sheet->SetName(kDataSheet);
  sheet->SetCodeName(kDataSheet);
  // Each table's header stands in the row above its range, one empty row between them.
  const int types_first = 2;
  const int commands_header = types_first + kSheetTypeRows + 1;
  WriteTable(*sheet, sheet_types, types_first - 1);
  WriteTable(*sheet, commands, commands_header);
  book.WorkbookNames().Add("rngBookSheetsData",
                           fmt::format("={}!$A${}:$H${}", kDataSheet, types_first, types_first + kSheetTypeRows - 1),
                           true);
  book.WorkbookNames().Add(
      "rngCC", fmt::format("={}!$A${}:$H${}", kDataSheet, commands_header + 1, commands_header + kCommandRows), true);
}

void AddCommandBarsSheet(Workbook& book, const fs::path& tables) {
  const fs::path path = tables / "command_bars.tsv";
  const TsvTable bars = ReadTable(path, 24, -1);
  auto sheet = book.AddWorksheet(nullptr, book.GetWorksheet(1));
  sheet->SetName(kCommandBarsSheet);
  sheet->SetCodeName(kCommandBarsSheet);
  WriteTable(*sheet, bars, 1);
  book.WorkbookNames().Add("TableStart", fmt::format("={}!$A$1", kCommandBarsSheet), true);
  // Every attribute column (E to X) is named after its header word.
  for (size_t c = 4; c < bars.header.size(); ++c) {
    const std::string column = platform::ColumnLetters(static_cast<int>(c) + 1);
    book.WorkbookNames().Add(bars.header[c], fmt::format("={}!${}:${}", kCommandBarsSheet, column, column), true);
  }
}

std::vector<std::string> MacroNames(const fs::path& macros_file) {
  const TsvTable macros = ReadTsvFile(macros_file.string());
  if (macros.header.empty() || macros.header[0] != "Macro") {
    throw AddinSourceError(fmt::format("{}:1: the first column must be \"Macro\"", macros_file.string()));
  }
  std::vector<std::string> names;
  for (const auto& row : macros.rows) names.push_back(row[0]);
  return names;
}

// Every Ribbon picture: those customUI.xml names and those the command table names for
// the generated sheet menu. A picture customUI.xml names must exist.
std::map<std::string, std::string> RibbonImages(const std::string& customui_xml, const fs::path& ribbon) {
  pugi::xml_document doc;
  if (!doc.load_string(customui_xml.c_str())) {
    throw AddinSourceError(fmt::format("{}: not well-formed XML", (ribbon / "customUI.xml").string()));
  }
  std::map<std::string, std::string> images;
  for (const auto& entry : fs::directory_iterator(ribbon / "images")) {
    if (entry.path().extension() == ".png") images[entry.path().stem().string()] = ReadWholeFile(entry.path().string());
  }
  for (pugi::xpath_node node : doc.select_nodes("//*[@image]")) {
    const std::string name = node.node().attribute("image").value();
    if (!images.count(name)) {
      throw AddinSourceError(fmt::format("{}: the picture \"{}\" has no file images/{}.png",
                                         (ribbon / "customUI.xml").string(), name, name));
    }
  }
  return images;
}

std::string RelationshipsXml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         body + "</Relationships>";
}

std::string EscapeAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

[[noreturn]] void FailFile(const std::string& path, const std::string& reason) {
  throw platform::HostError(1004, fmt::format("'{}' cannot be used as the add-in: {}", path, reason));
}

}  // namespace

TsvTable ParseTsv(const std::string& text, const std::string& file_name) {
  TsvTable table;
  size_t start = 0;
  int line_number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') {
      throw AddinSourceError(fmt::format("{}:{}: CR LF line end; the tables use LF only", file_name, line_number));
    }
    std::vector<std::string> fields = SplitFields(line);
    if (line_number == 1) {
      table.header = std::move(fields);
      continue;
    }
    if (fields.size() != table.header.size()) {
      throw AddinSourceError(fmt::format("{}:{}: {} fields, the header has {}", file_name, line_number, fields.size(),
                                         table.header.size()));
    }
    table.rows.push_back(std::move(fields));
  }
  if (line_number == 0) throw AddinSourceError(fmt::format("{}: empty file, a header line is expected", file_name));
  return table;
}

TsvTable ReadTsvFile(const std::string& path) { return ParseTsv(ReadWholeFile(path), path); }

Variant TsvFieldValue(const std::string& field) {
  if (field.empty()) return Variant();
  if (field == "TRUE") return Variant(true);
  if (field == "FALSE") return Variant(false);
  if (IsInteger(field) && field.size() <= 15) return Variant(std::stod(field));
  return Variant(field);
}

AddinWorkbook BuildAddinWorkbook(const std::string& source_folder) {
  const fs::path source(source_folder);
  AddinWorkbook addin;
  addin.book = Workbook::Create(kAddinFileName);
  addin.book->SetIsAddin(true);
  AddDataSheet(*addin.book, source / "tables");
  AddCommandBarsSheet(*addin.book, source / "tables");
  addin.book->GetWorksheet(1)->Activate();
  addin.customui_xml = ReadWholeFile((source / "ribbon" / "customUI.xml").string());
  addin.images = RibbonImages(addin.customui_xml, source / "ribbon");
  addin.macro_names = MacroNames(source / "ribbon" / "macros.tsv");
  addin.book->SetSaved(true);
  return addin;
}

void WriteAddinFile(const AddinWorkbook& addin, const std::string& path) {
  // The Ribbon part and its pictures travel in the package beside the workbook, related
  // from the package root as the host expects.
  platform::SaveOptions options;
  options.macro_names = addin.macro_names;
  options.format = platform::WorkbookFileFormat::MacroEnabledWorkbook;
  options.package_relationships.push_back({"rIdCustomUI", kRelUi, kCustomUiPart});
  options.default_content_types.push_back({"png", "image/png"});
  options.extra_parts.push_back({kCustomUiPart, addin.customui_xml});
  std::string image_rels;
  for (const auto& [name, bytes] : addin.images) {
    image_rels += fmt::format("<Relationship Id=\"{}\" Type=\"{}\" Target=\"images/{}.png\"/>", EscapeAttribute(name),
                              kRelImage, EscapeAttribute(name));
    options.extra_parts.push_back({kCustomUiImages + name + ".png", bytes});
  }
  options.extra_parts.push_back({kCustomUiRels, RelationshipsXml(image_rels)});
  platform::WriteWorkbookFile(*addin.book, path, options);
}

AddinWorkbook LoadAddinFile(const std::string& path) {
  AddinWorkbook addin;
  platform::LoadedWorkbook loaded = platform::LoadWorkbook(path);
  addin.book = loaded.book;
  addin.book->SetIsAddin(true);
  addin.book->SetSaved(true);
  addin.macro_names = loaded.macro_names;
  try {
    platform::xlsx::PackageReader reader(path);
    if (!reader.Has(kCustomUiPart)) FailFile(path, "it holds no Ribbon definition (customUI/customUI.xml)");
    addin.customui_xml = reader.Read(kCustomUiPart);
    for (const std::string& part : reader.PartNames()) {
      if (part.rfind(kCustomUiImages, 0) == 0 && part.size() > 4 && part.ends_with(".png")) {
        const std::string name =
            part.substr(std::string(kCustomUiImages).size(), part.size() - std::string(kCustomUiImages).size() - 4);
        addin.images[name] = reader.Read(part);
      }
    }
  } catch (const platform::xlsx::PackageError& error) {
    FailFile(path, error.what());
  }
  return addin;
}

}  // namespace velmora_addin
