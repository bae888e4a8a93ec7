// A book made by another program may hold content the model does not keep (conditional
// formatting, panes, tables, comments, a theme, document properties). Opening it names
// what it holds of these, since the next save leaves them out; a book the model saved
// holds none of them and opens without a word.
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {
namespace {

using xlsx_test::Parts;
using xlsx_test::ReadParts;
using xlsx_test::TempFolder;
using xlsx_test::WriteParts;

constexpr const char* kSheet = "xl/worksheets/sheet1.xml";
constexpr const char* kSheetRels = "xl/worksheets/_rels/sheet1.xml.rels";
constexpr const char* kRelsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos)
    ADD_FAILURE() << "fixture text not found: " << from;
  else
    text.replace(at, from.size(), to);
}

// Adds a relationship of `type` (under the office document's relationship types) from the
// part whose relationships are `rels` to `target`, and the part itself at `part`.
void AddRelated(Parts& parts, const std::string& rels, const std::string& type, const std::string& target,
                const std::string& part, const std::string& content) {
  std::string& list = parts[rels];
  if (list.empty()) list = std::string(kRelsOpen) + "</Relationships>";
  Replace(list, "</Relationships>",
          "<Relationship Id=\"rIdX" + std::to_string(parts.size()) + "\" Type=\"http://schemas.openxmlformats.org/" +
              type + "\" Target=\"" + target + "\"/></Relationships>");
  parts[part] = content;
}

void AddTheme(Parts& parts) {
  AddRelated(parts, "xl/_rels/workbook.xml.rels", "officeDocument/2006/relationships/theme", "theme/theme1.xml",
             "xl/theme/theme1.xml", "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>");
}

void AddProperties(Parts& parts) {
  AddRelated(parts, "_rels/.rels", "package/2006/relationships/metadata/core-properties", "docProps/core.xml",
             "docProps/core.xml",
             "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
             "core-properties\"/>");
}

void AddConditionalFormat(Parts& parts) {
  Replace(parts[kSheet], "</sheetData>",
          "</sheetData><conditionalFormatting sqref=\"A1:A9\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
          "operator=\"greaterThan\"><formula>0</formula></cfRule></conditionalFormatting>");
}

void AddPane(Parts& parts, const std::string& state) {
  Replace(parts[kSheet], "workbookViewId=\"0\">",
          "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\"" + state + "/>");
}

void AddTable(Parts& parts, int number) {
  const std::string name = "table" + std::to_string(number) + ".xml";
  AddRelated(parts, kSheetRels, "officeDocument/2006/relationships/table", "../tables/" + name, "xl/tables/" + name,
             "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"" +
                 std::to_string(number) + "\" name=\"Table" + std::to_string(number) + "\" ref=\"A1:A2\"/>");
}

void AddComments(Parts& parts) {
  AddRelated(parts, kSheetRels, "officeDocument/2006/relationships/comments", "../comments1.xml", "xl/comments1.xml",
             "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>A"
             "</author></authors><commentList/></comments>");
}

TEST(ForeignContentTest, OpeningNamesWhatASaveLeavesOut) {
  TempFolder folder;
  auto book = Workbook::Create("book.xlsx", SheetLimits::Modern(), 1);
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("Amount"));
  book->GetWorksheet(1)->Cells(2, 1).SetConstant(2.0);
  SaveWorkbook(*book, folder / "ours.xlsx");
  const Parts ours = ReadParts(folder / "ours.xlsx");

  struct Case {
    const char* label;
    std::function<void(Parts&)> add;
    std::vector<std::string> warnings;
  };
  const std::string kLeftOut = ", which the model does not keep; saving the book leaves ";
  const Case kCases[] = {
      {"as the model saved it", [](Parts&) {}, {}},
      {"a theme", AddTheme, {"the book holds a theme" + kLeftOut + "it out"}},
      {"document properties", AddProperties, {"the book holds document properties" + kLeftOut + "them out"}},
      {"conditional formatting",
       AddConditionalFormat,
       {"sheet 'Sheet1' holds conditional formatting" + kLeftOut + "it out"}},
      {"frozen panes",
       [](Parts& parts) { AddPane(parts, " state=\"frozen\""); },
       {"sheet 'Sheet1' holds frozen panes" + kLeftOut + "them out"}},
      {"split panes",
       [](Parts& parts) { AddPane(parts, ""); },
       {"sheet 'Sheet1' holds split panes" + kLeftOut + "them out"}},
      {"a table", [](Parts& parts) { AddTable(parts, 1); }, {"sheet 'Sheet1' holds a table" + kLeftOut + "it out"}},
      {"comments", AddComments, {"sheet 'Sheet1' holds comments" + kLeftOut + "them out"}},
      {"a table whose part is missing",
       [](Parts& parts) {
         AddTable(parts, 1);
         parts.erase("xl/tables/table1.xml");
       },
       {}},
      {"all of them",
       [](Parts& parts) {
         AddTheme(parts);
         AddProperties(parts);
         AddConditionalFormat(parts);
         AddPane(parts, " state=\"frozenSplit\"");
         AddTable(parts, 1);
         AddTable(parts, 2);
         AddComments(parts);
       },
       {"the book holds a theme and document properties" + kLeftOut + "them out",
        "sheet 'Sheet1' holds conditional formatting, frozen panes, 2 tables and comments" + kLeftOut + "them out"}},
  };
  for (const Case& c : kCases) {
    Parts parts = ours;
    c.add(parts);
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_EQ(loaded.warnings, c.warnings) << c.label;
    EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(2, 1).Value(), Variant(2.0)) << c.label;
  }
}

}  // namespace
}  // namespace platform
