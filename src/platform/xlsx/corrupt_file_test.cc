// Files that are not workbooks, or damaged ones, fail with a clear message naming the
// file, and opening them builds nothing.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/xlsx/package.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {
namespace {

using xlsx_test::TempFolder;

using Parts = std::map<std::string, std::string>;

Parts ReadParts(const std::string& path) {
  xlsx::PackageReader reader(path);
  Parts parts;
  for (const std::string& name : reader.PartNames()) parts[name] = reader.Read(name);
  return parts;
}

void WriteParts(const Parts& parts, const std::string& path) {
  xlsx::PackageWriter writer;
  for (const auto& [name, content] : parts) writer.Add(name, content);
  writer.Commit(path);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos) ADD_FAILURE() << "fixture text not found: " << from;
  else text.replace(at, from.size(), to);
  return text;
}

TEST(CorruptFileTest, DamagedFilesFailWithTheFileNameAndTheReason) {
  TempFolder folder;
  std::string good = folder / "good.xlsx";
  SaveWorkbook(*xlsx_test::FeatureBook(), good);
  const Parts original = ReadParts(good);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  struct Case {
    const char* label;
    std::function<void(const std::string& path)> make;
    const char* reason;
  };
  auto with_parts = [&](std::function<void(Parts&)> change) {
    return [&original, change](const std::string& path) {
      Parts parts = original;
      change(parts);
      WriteParts(parts, path);
    };
  };
  const Case kCases[] = {
      {"plain text", [](const std::string& p) { std::ofstream(p) << "Date,Amount\n1/1/2024,5\n"; },
       "not a zip package"},
      {"empty file", [](const std::string& p) { std::ofstream{p}; }, "not a zip package"},
      {"truncated zip",
       [&bytes](const std::string& p) { std::ofstream(p, std::ios::binary) << bytes.substr(0, bytes.size() / 2); },
       "zip"},
      {"no content types", with_parts([](Parts& p) { p.erase("[Content_Types].xml"); }), "[Content_Types].xml"},
      {"no workbook part", with_parts([](Parts& p) { p.erase("xl/workbook.xml"); }), "xl/workbook.xml is missing"},
      {"sheet part absent", with_parts([](Parts& p) { p.erase("xl/worksheets/sheet2.xml"); }),
       "xl/worksheets/sheet2.xml of sheet 'My Bank' is missing"},
      {"sheet without relationship",
       with_parts([](Parts& p) {
         p["xl/_rels/workbook.xml.rels"] = Replaced(p["xl/_rels/workbook.xml.rels"], "Id=\"rId2\"", "Id=\"rId99\"");
       }),
       "sheet 'My Bank' has no part"},
      {"malformed sheet XML",
       with_parts([](Parts& p) { p["xl/worksheets/sheet1.xml"] = "<worksheet><sheetData><row r=\"1\"></sheetData>"; }),
       "xl/worksheets/sheet1.xml is not well-formed XML"},
      {"malformed workbook XML",
       with_parts([](Parts& p) { p["xl/workbook.xml"] = Replaced(p["xl/workbook.xml"], "</sheets>", "</sheet>"); }),
       "xl/workbook.xml is not well-formed XML"},
      {"malformed styles", with_parts([](Parts& p) { p["xl/styles.xml"] = "<styleSheet"; }),
       "xl/styles.xml is not well-formed XML"},
      {"a document that is no workbook",
       with_parts([](Parts& p) {
         p["[Content_Types].xml"] = Replaced(p["[Content_Types].xml"], "spreadsheetml.sheet.main+xml",
                                             "wordprocessingml.document.main+xml");
       }),
       "holds no workbook"},
      {"missing shared string",
       with_parts([](Parts& p) { p["xl/sharedStrings.xml"] = Replaced(p["xl/sharedStrings.xml"], "<si>", "<x>"); }),
       "shared string"},
      {"cell outside its row",
       with_parts([](Parts& p) {
         p["xl/worksheets/sheet2.xml"] = Replaced(p["xl/worksheets/sheet2.xml"], "r=\"B2\"", "r=\"B7\"");
       }),
       "cell 'B7' out of place in row 2"},
      {"no sheets at all",
       with_parts([](Parts& p) {
         std::string& xml = p["xl/workbook.xml"];
         xml.erase(xml.find("<sheets>"), xml.find("</sheets>") + 9 - xml.find("<sheets>"));
         xml = Replaced(xml, "<definedNames>", "<definedNamesX>");
         xml = Replaced(xml, "</definedNames>", "</definedNamesX>");
       }),
       "no worksheets"},
  };
  for (const Case& c : kCases) {
    std::string path = folder / (std::string(c.label) + ".xlsx");
    c.make(path);
    try {
      LoadWorkbook(path);
      ADD_FAILURE() << c.label << ": opened";
    } catch (const HostError& error) {
      EXPECT_EQ(error.Number(), kErrObjectModel) << c.label;
      EXPECT_THAT(error.what(), ::testing::HasSubstr("'" + path + "'")) << c.label;
      EXPECT_THAT(error.what(), ::testing::HasSubstr(c.reason)) << c.label;
    }
  }
}

TEST(CorruptFileTest, MissingFileGivesTheHostsMessage) {
  try {
    LoadWorkbook("/nonexistent/Accounts.xlsx");
    FAIL() << "opened";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrObjectModel);
    EXPECT_STREQ(error.what(),
                 "'/nonexistent/Accounts.xlsx' could not be found. Check the spelling of the file name, and verify "
                 "that the file location is correct.");
  }
}

// Parts the model does not know are passed over; what the model cannot take is listed.
TEST(CorruptFileTest, UnknownPartsAndUnreadableFormulasAreNoError) {
  TempFolder folder;
  std::string path = folder / "other.xlsx";
  auto book = Workbook::Create("other.xlsx");
  book->GetWorksheet(1)->Cells(1, 1).SetFormula(Variant("=1+1"));
  book->GetWorksheet(1)->SetCachedValue(1, 1, 2.0);
  SaveWorkbook(*book, path);
  Parts parts = ReadParts(path);
  parts["xl/theme/theme1.xml"] = "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>";
  parts["docProps/app.xml"] = "<Properties/>";
  parts["xl/worksheets/sheet1.xml"] =
      Replaced(parts["xl/worksheets/sheet1.xml"], "<f>1+1</f>", "<f>1+</f>");
  parts["xl/worksheets/sheet1.xml"] = Replaced(parts["xl/worksheets/sheet1.xml"], "</sheetData>",
                                               "</sheetData><conditionalFormatting sqref=\"A1\"/>");
  WriteParts(parts, path);
  LoadedWorkbook loaded = LoadWorkbook(path);
  EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(1, 1).Value(), Variant(2.0));
  EXPECT_FALSE(loaded.book->GetWorksheet(1)->Cells(1, 1).HasFormula());
  ASSERT_EQ(loaded.warnings.size(), 1u);
  EXPECT_THAT(loaded.warnings[0], ::testing::HasSubstr("A1: formula =1+ not understood"));
}

}  // namespace
}  // namespace platform
