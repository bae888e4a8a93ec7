// Test helpers of the xlsx tests: a temporary folder, a package's parts read and written
// as texts (so a test can damage one part), a full calculation, a workbook that uses every feature the file
// format carries, and LibreOffice run headless on saved books.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/formula/reference.h"
#include "platform/sheets/workbook.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook_file.h"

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

// A package's parts by name, with their contents.
using Parts = std::map<std::string, std::string>;

inline Parts ReadParts(const std::string& path) {
  xlsx::PackageReader reader(path);
  Parts parts;
  for (const std::string& name : reader.PartNames()) parts[name] = reader.Read(name);
  return parts;
}

// `text` with the first `from` in it replaced by `to`; a test failure when it holds none.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos)
    ADD_FAILURE() << "fixture text not found: " << from;
  else
    text.replace(at, from.size(), to);
  return text;
}

inline void WriteParts(const Parts& parts, const std::string& path) {
  xlsx::PackageWriter writer;
  for (const auto& [name, content] : parts) writer.Add(name, content);
  writer.Commit(path);
}

// The theme the desktop spreadsheet gives a new book since its 2013 version (its colours
// and fonts), as its theme part lists them: dark before light.
inline const std::string& OfficeThemeXml() {
  static const std::string kXml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
      "<a:themeElements><a:clrScheme name=\"Office\">"
      "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
      "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
      "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
      "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
      "<a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3><a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4>"
      "<a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5><a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6>"
      "<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink>"
      "</a:clrScheme><a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Calibri Light\"/>"
      "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/>"
      "<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
      "</a:themeElements></a:theme>";
  return kXml;
}

// Adds OfficeThemeXml to the parts of a book our writer saved, related by its workbook part.
inline void AddOfficeTheme(Parts& parts) {
  parts["xl/theme/theme1.xml"] = OfficeThemeXml();
  std::string& rels = parts["xl/_rels/workbook.xml.rels"];
  rels.insert(rels.find("</Relationships>"),
              "<Relationship Id=\"rIdTheme\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/theme\" Target=\"theme/theme1.xml\"/>");
}

// Runs LibreOffice's soffice headless in `folder` with a private profile there (its log
// in soffice.log); false when it failed. The profile has
// every file recalculated on load: LibreOffice's default for these files is to show the
// values they carry, whatever the file asks. `recalculate` false keeps that default, to
// see what a user of LibreOffice sees.
inline bool RunSoffice(const std::string& folder, const std::string& args, bool recalculate = true) {
  std::filesystem::create_directories(folder + "/profile/user");
  std::ofstream(folder + "/profile/user/registrymodifications.xcu")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
         "oor:op=\"fuse\"><value>"
      << (recalculate ? 0 : 1)
      << "</value></prop></item>\n"
         "</oor:items>\n";
  std::string command = fmt::format(
      "cd '{0}' && HOME='{0}' soffice --headless --norestore -env:UserInstallation=file://{0}/profile {1} "
      ">> '{0}/soffice.log' 2>&1",
      folder, args);
  return std::system(command.c_str()) == 0;
}

// Books open together in one session, calculated by one engine as the application's are:
// each reads the others where they are open.
struct OpenTogether {
  explicit OpenTogether(std::initializer_list<std::shared_ptr<Workbook>> books) : engine(registry) {
    for (const auto& book : books) registry.Add(book);
    for (const auto& book : books) engine.Attach(*book);
  }
  WorkbookRegistry registry;
  CalculationEngine engine;
};

// Every formula of `book` calculated again, by an engine of its own.
inline void CalculateFull(const std::shared_ptr<Workbook>& book) {
  WorkbookRegistry registry;
  registry.Add(book);
  CalculationEngine engine(registry);
  engine.Attach(*book);
  engine.CalculateFull();
  engine.Detach(*book);
}

// A book of ours whose sheet holds `rows` (the content of its <sheetData>) instead, and
// `beside` after them.
inline std::string BookWithRows(const TempFolder& folder, const std::string& name, const std::string& rows,
                                const std::string& beside = "") {
  const std::string path = folder / name;
  auto book = Workbook::Create(name);
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(1.0);
  SaveWorkbook(*book, path);
  Parts parts = ReadParts(path);
  std::string& sheet = parts["xl/worksheets/sheet1.xml"];
  const std::string end_tag = "</sheetData>";
  const size_t begin = sheet.find("<sheetData>"), end = sheet.find(end_tag) + end_tag.size();
  sheet.replace(begin, end - begin, "<sheetData>" + rows + "</sheetData>" + beside);
  WriteParts(parts, path);
  return path;
}

// The link part of a book that reads Source.xlsx, as the desktop spreadsheet writes one:
// its sheet Data holds 1586.55, "Living" and 1586.55 in A1:C1, 1600.05 in A2, and its name
// Opening reads Data!$C$1.
inline const std::string kSourceLinkPart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Data\"/></sheetNames>"
    "<definedNames><definedName name=\"Opening\" refersTo=\"=Data!$C$1\"/></definedNames>"
    "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>1586.55</v></cell>"
    "<cell r=\"B1\" t=\"str\"><v>Living</v></cell><cell r=\"C1\"><v>1586.55</v></cell></row>"
    "<row r=\"2\"><cell r=\"A2\"><v>1600.05</v></cell></row></sheetData></sheetDataSet>"
    "</externalBook></externalLink>";

// The rows of linked.xlsx (LinkedBook).
inline const std::string kLinkedRows =
    "<row r=\"1\"><c r=\"A1\"><f>[1]Data!A1</f><v>1586.55</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>[1]Data!B1</f><v>Living</v></c></row>"
    "<row r=\"3\"><c r=\"A3\"><f>[1]Data!A2</f><v>1600.05</v></c></row>"
    "<row r=\"4\"><c r=\"A4\"><f>A1+SUM([1]Data!C1:C2)</f><v>3173.1</v></c></row>";

// Adds to the parts of a book our writer saved, which links to `number` - 1 books, a link
// to the book at `target` through the link part `link_part`
// (xl/externalLinks/externalLink<number>.xml).
inline void AddLinkPart(Parts& parts, int number, const std::string& link_part, const std::string& target) {
  const std::string id = "rIdLink" + std::to_string(number);
  const std::string part = "externalLinks/externalLink" + std::to_string(number) + ".xml";
  std::string& workbook = parts["xl/workbook.xml"];
  const std::string reference = "<externalReference r:id=\"" + id + "\"/>";
  if (workbook.find("</externalReferences>") == std::string::npos)
    workbook.insert(workbook.find("</sheets>") + 9, "<externalReferences>" + reference + "</externalReferences>");
  else
    workbook.insert(workbook.find("</externalReferences>"), reference);
  std::string& rels = parts["xl/_rels/workbook.xml.rels"];
  rels.insert(rels.find("</Relationships>"), "<Relationship Id=\"" + id +
                                                 "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                                 "relationships/externalLink\" Target=\"" +
                                                 part + "\"/>");
  std::string& types = parts["[Content_Types].xml"];
  types.insert(types.find("</Types>"),
               "<Override PartName=\"/xl/" + part +
                   "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml\"/>");
  parts["xl/" + part] = link_part;
  parts["xl/externalLinks/_rels/externalLink" + std::to_string(number) + ".xml.rels"] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "externalLinkPath\" Target=\"" +
      target + "\" TargetMode=\"External\"/></Relationships>";
}

// The link part of a book that reads Source.xlsx, recording `figure` for its Data!A1.
inline std::string DataLinkPart(const std::string& figure) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Data\"/></sheetNames>"
         "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>" +
         figure + "</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>";
}

// linked.xlsx, written as `name` into `folder`: a book whose Sheet1 reads Source.xlsx
// through the link part `link_part` (xl/externalLinks/externalLink1.xml, whose own
// relationship gives the book's path as `target`), showing the figures the file gives it:
//   A1 =[1]Data!A1 1586.55, A2 =[1]Data!B1 "Living", A3 =[1]Data!A2 1600.05,
//   A4 =A1+SUM([1]Data!C1:C2) 3173.1,
// or the rows `rows` (the content of its <sheetData>) instead.
inline std::string LinkedBook(const TempFolder& folder, const std::string& name = "linked.xlsx",
                              const std::string& link_part = kSourceLinkPart, const std::string& target = "Source.xlsx",
                              const std::string& rows = kLinkedRows) {
  const std::string path = BookWithRows(folder, name, rows);
  Parts parts = ReadParts(path);
  AddLinkPart(parts, 1, link_part, target);
  WriteParts(parts, path);
  return path;
}

// twice.xlsx, written into `folder`: a book with two link parts to Source.xlsx, the first
// recording 10 for its Data!A1, the second 20: A1 =[1]Data!A1 10, A2 =[2]Data!A1*2+B2 45
// with B2 5.
inline std::string TwoLinkPartsToOneBook(const TempFolder& folder) {
  const std::string path = LinkedBook(folder, "twice.xlsx", DataLinkPart("10"), "Source.xlsx",
                                      "<row r=\"1\"><c r=\"A1\"><f>[1]Data!A1</f><v>10</v></c></row>"
                                      "<row r=\"2\"><c r=\"A2\"><f>[2]Data!A1*2+B2</f><v>45</v></c>"
                                      "<c r=\"B2\"><v>5</v></c></row>");
  Parts parts = ReadParts(path);
  AddLinkPart(parts, 2, DataLinkPart("20"), "Source.xlsx");
  WriteParts(parts, path);
  return path;
}

// The link part of a book that reads two names of Source.xlsx, whose sheet `sheet` holds
// 10, 20, 30 in A1:A3 and 1.25 in B1: Total, A1:A3, and Rate, B1, their definitions
// written `total` and `rate` ("[1]Data!$A$1:$A$3" as LibreOffice writes them,
// "=Data!$A$1:$A$3" as the desktop spreadsheet does).
inline std::string NamesLinkPart(const std::string& sheet, const std::string& total, const std::string& rate) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"" +
         sheet + "\"/></sheetNames><definedNames><definedName name=\"Total\" refersTo=\"" + total +
         "\"/><definedName name=\"Rate\" refersTo=\"" + rate +
         "\"/></definedNames><sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>10</v></cell>"
         "<cell r=\"B1\"><v>1.25</v></cell></row><row r=\"2\"><cell r=\"A2\"><v>20</v></cell></row>"
         "<row r=\"3\"><cell r=\"A3\"><v>30</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>";
}

// The rows of a book that reads them: A1 =SUM([1]!Total) 60, B1 2, A2 =[1]!Rate*B1 2.5.
inline const std::string kNamesRows =
    "<row r=\"1\"><c r=\"A1\"><f>SUM([1]!Total)</f><v>60</v></c><c r=\"B1\"><v>2</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><f>[1]!Rate*B1</f><v>2.5</v></c></row>";

// Source.xlsx as a book open in the session, with the names and sheet of NamesLinkPart,
// and other figures: 11, 22, 33 and 1.5 (Total 66, Rate*2 3).
inline std::shared_ptr<Workbook> NamesSource(const std::string& sheet = "Data") {
  auto source = Workbook::Create("Source.xlsx");
  Worksheet& data = *source->GetWorksheet(1);
  data.SetName(sheet);
  for (int row = 1; row <= 3; ++row) data.Cells(row, 1).SetValue(11.0 * row);
  data.Cells(1, 2).SetValue(1.5);
  const std::string quoted = QuoteSheetName(sheet);
  source->WorkbookNames().Add("Total", "=" + quoted + "!$A$1:$A$3");
  source->WorkbookNames().Add("Rate", "=" + quoted + "!$B$1");
  return source;
}

// A book that reads two books, Source.xlsx through the link part kSourceLinkPart and
// Other.xlsx (whose sheet Data holds 7 in A1), the part of link `missing` (1 or 2) left
// out: A1 =[1]Data!A1 1586.55, B1 =[2]Data!A1*2 14.
inline std::string BookWithAMissingLinkPart(const TempFolder& folder, const std::string& name, int missing) {
  const std::string path = BookWithRows(folder, name,
                                        "<row r=\"1\"><c r=\"A1\"><f>[1]Data!A1</f><v>1586.55</v></c>"
                                        "<c r=\"B1\"><f>[2]Data!A1*2</f><v>14</v></c></row>");
  Parts parts = ReadParts(path);
  AddLinkPart(parts, 1, kSourceLinkPart, "Source.xlsx");
  AddLinkPart(parts, 2,
              "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
              "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Data\"/></sheetNames><sheetDataSet>"
              "<sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>7</v></cell></row></sheetData></sheetDataSet>"
              "</externalBook></externalLink>",
              "Other.xlsx");
  parts.erase("xl/externalLinks/externalLink" + std::to_string(missing) + ".xml");
  WriteParts(parts, path);
  return path;
}

// overview/years.xlsx, written into `folder`: a book that reads two books of one file
// name in two folders beside its own, ../2024/Source.xlsx ([1], its Data!A1 recorded as 10) and ../2025/Source.xlsx
// ([2], 99): A1 =[1]Data!A1 10, A2 =[2]Data!A1 99, A3 =A1+A2 109.
inline std::string TwoSourcesOfOneName(const TempFolder& folder) {
  const auto part = [](const char* figure) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Data\"/></sheetNames>"
               "<sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\"><cell r=\"A1\"><v>") +
           figure + "</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>";
  };
  std::filesystem::create_directories(folder / "overview");
  const std::string path = LinkedBook(folder, "overview/years.xlsx", part("10"), "../2024/Source.xlsx");
  Parts parts = ReadParts(path);
  std::string& sheet = parts["xl/worksheets/sheet1.xml"];
  const size_t rows = sheet.find("<row r=\"1\">");
  sheet.replace(rows, sheet.find("</sheetData>") - rows,
                "<row r=\"1\"><c r=\"A1\"><f>[1]Data!A1</f><v>10</v></c></row>"
                "<row r=\"2\"><c r=\"A2\"><f>[2]Data!A1</f><v>99</v></c></row>"
                "<row r=\"3\"><c r=\"A3\"><f>A1+A2</f><v>109</v></c></row>");
  std::string& workbook = parts["xl/workbook.xml"];
  workbook.insert(workbook.find("</externalReferences>"), "<externalReference r:id=\"rIdLink2\"/>");
  std::string& rels = parts["xl/_rels/workbook.xml.rels"];
  rels.insert(rels.find("</Relationships>"),
              "<Relationship Id=\"rIdLink2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/externalLink\" Target=\"externalLinks/externalLink2.xml\"/>");
  std::string& types = parts["[Content_Types].xml"];
  types.insert(types.find("</Types>"),
               "<Override PartName=\"/xl/externalLinks/externalLink2.xml\" "
               "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml\"/>");
  parts["xl/externalLinks/externalLink2.xml"] = part("99");
  std::string link_rels = parts["xl/externalLinks/_rels/externalLink1.xml.rels"];
  link_rels.replace(link_rels.find("2024"), 4, "2025");
  parts["xl/externalLinks/_rels/externalLink2.xml.rels"] = link_rels;
  WriteParts(parts, path);
  return path;
}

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
