#include "addin_workbook.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
#include "platform/values/host_error.h"
#include "platform/xlsx/workbook_file.h"

namespace velmora_addin {
namespace {

namespace fs = std::filesystem;
using platform::Variant;

const std::string kSource = std::string(VELMORA_SOURCE_DIR) + "/addin";

TEST(TsvFieldValue, TurnsFieldsIntoCellValues) {
  struct Case {
    const char* label;
    std::string field;
    Variant expected;
  };
  const Case kCases[] = {
      {"empty", "", Variant()},
      {"true", "TRUE", Variant(true)},
      {"false", "FALSE", Variant(false)},
      {"integer", "36", Variant(36.0)},
      {"negative", "-4", Variant(-4.0)},
      {"lone minus stays text", "-", Variant("-")},
      {"lower-case true stays text", "true", Variant("true")},
      {"decimal stays text", "1.5", Variant("1.5")},
      {"blank kept as written", " x ", Variant(" x ")},
      {"caption", "&About Velmora Accounts\u2026", Variant("&About Velmora Accounts\u2026")},
  };
  for (const auto& c : kCases) EXPECT_EQ(TsvFieldValue(c.field), c.expected) << c.label;
}

TEST(ParseTsv, RefusesLinesThatBreakTheLayout) {
  struct Case {
    const char* label;
    std::string text;
    std::string message;
  };
  const Case kCases[] = {
      {"too few fields", "A\tB\n1\t2\n3\n", "t.tsv:3: 1 fields, the header has 2"},
      {"too many fields", "A\tB\n1\t2\t3\n", "t.tsv:2: 3 fields, the header has 2"},
      {"CR LF", "A\tB\r\n1\t2\r\n", "t.tsv:1: CR LF line end"},
      {"empty", "", "t.tsv: empty file"},
  };
  for (const auto& c : kCases) {
    try {
      ParseTsv(c.text, "t.tsv");
      ADD_FAILURE() << c.label << ": accepted";
    } catch (const AddinSourceError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.label << ": " << error.what();
    }
  }
  // Trailing empty fields count; a missing final line end is fine.
  const TsvTable table = ParseTsv("A\tB\tC\nx\t\t", "t.tsv");
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(table.rows[0], (std::vector<std::string>{"x", "", ""}));
}

class AddinWorkbookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { addin_ = new AddinWorkbook(BuildAddinWorkbook(kSource)); }
  static void TearDownTestSuite() { delete addin_; }
  static platform::Workbook& Book() { return *addin_->book; }
  static AddinWorkbook* addin_;
};
AddinWorkbook* AddinWorkbookTest::addin_ = nullptr;

TEST_F(AddinWorkbookTest, IsAnAddinWithItsTwoSheets) {
  EXPECT_TRUE(Book().IsAddin());
  EXPECT_EQ(Book().Name(), "Velmora Accounts.xlam");
  ASSERT_EQ(Book().WorksheetCount(), 2);
  EXPECT_EQ(Book().GetWorksheet(1)->Name(), "wksData");
  EXPECT_EQ(Book().GetWorksheet(2)->Name(), "wksCommandBars");
  EXPECT_EQ(Book().GetWorksheet(2)->CodeName(), "wksCommandBars");
}

TEST_F(AddinWorkbookTest, TablesSitWhereTheStartUpReadsThem) {
  struct Case {
    const char* name;
    std::string refers_to;
    int rows;
  };
  const Case kCases[] = {
      {"rngBookSheetsData", "=wksData!$A$2:$H$13", 12}, {"rngCC", "=wksData!$A$16:$H$54", 39},
      {"TableStart", "=wksCommandBars!$A$1", 1},        {"Position", "=wksCommandBars!$E:$E", 0},
      {"ControlType", "=wksCommandBars!$N:$N", 0},      {"ListRange", "=wksCommandBars!$X:$X", 0},
  };
  for (const auto& c : kCases) {
    auto name = Book().ResolveName(c.name, nullptr);
    ASSERT_TRUE(name) << c.name;
    EXPECT_EQ(name->RefersTo(), c.refers_to) << c.name;
  }
  auto types = Book().ResolveName("rngBookSheetsData", nullptr)->RefersToRange();
  auto commands = Book().ResolveName("rngCC", nullptr)->RefersToRange();
  // Row k + 1 is sheet type k; row i is command i.
  EXPECT_EQ(types.Cells(2, 4).Value(), Variant("wksAccounts"));
  EXPECT_EQ(types.Cells(5, 4).Value(), Variant());  // account data sheets: no fixed code name
  EXPECT_EQ(types.Cells(5, 7).Value(), Variant("wksAccountData"));
  EXPECT_EQ(types.Cells(12, 6).Value(), Variant(false));
  EXPECT_EQ(commands.Cells(1, 1).Value(), Variant(1.0));
  EXPECT_EQ(commands.Cells(5, 2).Value(), Variant("&About Velmora Accounts\u2026"));
  EXPECT_EQ(commands.Cells(39, 2).Value(), Variant("&Remove Highlight"));
  EXPECT_EQ(commands.Cells(12, 8).Value(), Variant(true));
}

TEST_F(AddinWorkbookTest, CommandBarSheetHoldsTheDefinitionTableCellForCell) {
  const TsvTable table = ReadTsvFile(kSource + "/tables/command_bars.tsv");
  auto sheet = Book().GetWorksheet("wksCommandBars");
  std::vector<std::vector<std::string>> lines{table.header};
  lines.insert(lines.end(), table.rows.begin(), table.rows.end());
  for (size_t r = 0; r < lines.size(); ++r) {
    for (size_t c = 0; c < lines[r].size(); ++c) {
      ASSERT_EQ(sheet->Cells(static_cast<int>(r) + 1, static_cast<int>(c) + 1).Value(), TsvFieldValue(lines[r][c]))
          << "row " << r + 1 << " column " << c + 1;
    }
  }
  EXPECT_EQ(sheet->UsedRange().RowsCount(), static_cast<int>(lines.size()));
}

TEST_F(AddinWorkbookTest, CarriesTheRibbonWithEveryPictureItNamesAndTheMacroNames) {
  EXPECT_NE(addin_->customui_xml.find("getContent=\"RibbonGetMenuContent\""), std::string::npos);
  for (const char* image : {"imgNewBookLarge", "imgBook", "imgLoadBS", "imgQuestion"}) {
    ASSERT_TRUE(addin_->images.count(image)) << image;
    EXPECT_EQ(addin_->images.at(image).substr(1, 3), "PNG") << image;
  }
  for (const auto& row : ReadTsvFile(kSource + "/tables/commands.tsv").rows) {
    if (!row[3].empty()) {
      EXPECT_TRUE(addin_->images.count(row[3])) << "command " << row[0] << ": " << row[3];
    }
  }
  for (const char* macro : {"AutoOpen", "AutoClose", "AccountsUndo", "rxButtonClicked", "App_SheetChange"}) {
    EXPECT_NE(std::find(addin_->macro_names.begin(), addin_->macro_names.end(), macro), addin_->macro_names.end())
        << macro;
  }
}

TEST_F(AddinWorkbookTest, FileReadsBackAsTheSameAddin) {
  const fs::path folder = fs::path(::testing::TempDir()) / "velmora_addin_roundtrip";
  fs::create_directories(folder);
  const std::string path = (folder / kAddinFileName).string();
  WriteAddinFile(*addin_, path);
  const AddinWorkbook loaded = LoadAddinFile(path);
  EXPECT_TRUE(loaded.book->IsAddin());
  EXPECT_TRUE(loaded.book->Saved());
  EXPECT_EQ(loaded.book->Name(), kAddinFileName);
  EXPECT_EQ(
      platform::Differences(platform::WorkbookSnapshot::Take(Book()), platform::WorkbookSnapshot::Take(*loaded.book)),
      std::vector<std::string>{});
  EXPECT_EQ(loaded.customui_xml, addin_->customui_xml);
  EXPECT_EQ(loaded.images, addin_->images);
  EXPECT_EQ(loaded.macro_names, addin_->macro_names);
  fs::remove_all(folder);
}

TEST(AddinFile, BuiltIntoTheAddinFolderWithHelpAndResources) {
  const fs::path folder = VELMORA_ADDIN_DIR;
  const AddinWorkbook loaded = LoadAddinFile((folder / kAddinFileName).string());
  EXPECT_TRUE(loaded.book->ResolveName("rngCC", nullptr));
  EXPECT_TRUE(fs::exists(folder / "Velmora Accounts.chm" / "map.tsv"));
  EXPECT_TRUE(fs::exists(folder / "Velmora Accounts 2007.chm" / "contents.html"));
  EXPECT_TRUE(fs::exists(folder / "resources" / "IMGADDROW.bmp"));
  EXPECT_TRUE(fs::exists(folder / "resources" / "IMGSHEETIS.png"));
}

TEST(AddinFile, NotAnAddinIsRefusedNamingTheFile) {
  const fs::path folder = fs::path(::testing::TempDir()) / "velmora_addin_plain";
  fs::create_directories(folder);
  AddinWorkbook addin = BuildAddinWorkbook(kSource);
  const std::string plain = (folder / "Plain.xlsx").string();
  platform::WriteWorkbookFile(*addin.book, plain);
  try {
    LoadAddinFile(plain);
    ADD_FAILURE() << "a workbook without a Ribbon part was taken as the add-in";
  } catch (const platform::HostError& error) {
    EXPECT_NE(std::string(error.what()).find("Plain.xlsx"), std::string::npos) << std::string(error.what());
    EXPECT_NE(std::string(error.what()).find("customUI"), std::string::npos) << std::string(error.what());
  }
  fs::remove_all(folder);
}

TEST(BuildAddinWorkbook, RefusesATableWithTheWrongNumberOfRows) {
  const fs::path folder = fs::path(::testing::TempDir()) / "velmora_addin_short";
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy(kSource + "/tables", folder / "tables", fs::copy_options::recursive);
  fs::copy(kSource + "/ribbon", folder / "ribbon", fs::copy_options::recursive);
  {
    std::ofstream out(folder / "tables" / "commands.tsv", std::ios::trunc);
    out << "Command\tCaption\tRibbonID\tImage\tSheetCodes\tScreentip\tSupertip\tBeginGroup\n";
    out << "1\t&New Accounts Book\t\t\t\t\t\tFALSE\n";
  }
  try {
    BuildAddinWorkbook(folder.string());
    ADD_FAILURE() << "a command table of one row was taken";
  } catch (const AddinSourceError& error) {
    EXPECT_NE(std::string(error.what()).find("commands.tsv: the table has 1 rows, 39 expected"), std::string::npos)
        << error.what();
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace velmora_addin
