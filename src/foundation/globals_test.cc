#include "foundation/globals.h"

#include <gtest/gtest.h>

#include "foundation/test_host.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

TEST(GlobalsTest, TemplateNamesFollowTheHostVersion) {
  struct Case {
    bool excel12;
    const char* book;
    const char* breakdown;
  };
  const Case kCases[] = {{true, "Accounts Book.xltm", "Breakdown.xltm"}, {false, "Accounts Book.xlt", "Breakdown.xlt"}};
  const bool saved = gbExcel12;
  for (const auto& c : kCases) {
    gbExcel12 = c.excel12;
    SetTemplateNames();
    EXPECT_EQ(gsBookTemplate, c.book) << c.excel12;
    EXPECT_EQ(gsBreakdownTemplate, c.breakdown) << c.excel12;
  }
  gbExcel12 = saved;
}

TEST(GlobalsTest, StartupTablesAreIndexedBySheetTypeAndCommandNumber) {
  VariantArray types(12, 8);
  for (long row = 1; row <= 12; ++row) {
    types(row, 3) = Variant("c3");
    types(row, 4) = Variant("wks" + std::to_string(row - 1));
    types(row, 5) = Variant("Menu " + std::to_string(row - 1));
    types(row, 6) = Variant(row % 2 == 0);
    types(row, 7) = Variant();
    types(row, 8) = Variant("img");
  }
  VariantArray commands(3, 8);
  for (long row = 1; row <= 3; ++row) {
    commands(row, 1) = Variant("not read");
    commands(row, 2) = Variant("&Command " + std::to_string(row) + "...");
    commands(row, 3) = Variant("rxCmd" + std::to_string(row));
    commands(row, 8) = Variant(row == 2);
  }
  LoadStartupTables(types, commands);

  ASSERT_EQ(gaSheetTypes.size(), 12u);
  for (long k = 0; k < 12; ++k) {
    EXPECT_EQ(gaSheetTypes[k].lIndex, k);
    EXPECT_EQ(gaSheetTypes[k].sCodeName, "wks" + std::to_string(k));
    EXPECT_EQ(gaSheetTypes[k].bMenuEnabled, k % 2 == 1) << k;
  }
  EXPECT_EQ(gaSheetTypes[shtBreakdown].sMenuLabel, "Menu 10");
  ASSERT_EQ(gaCommands.size(), 4u);  // commands 1..3
  for (long i = 1; i <= 3; ++i) {
    EXPECT_EQ(gaCommands[i].sCaption, "&Command " + std::to_string(i) + "...");
    EXPECT_EQ(gaCommands[i].sRibbonID, "rxCmd" + std::to_string(i));
    EXPECT_TRUE(gaCommands[i].bEnabled);
    EXPECT_EQ(gaCommands[i].bBeginGroup, i == 2);
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

class StartupTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    addin_ = platform::Workbook::Create("Velmora Accounts.xlam");
    gwkbAddin = addin_;
    gwksData = addin_->GetWorksheet(1);
    gwksData->SetName("wksData");
    for (int row = 1; row <= 12; ++row) {
      for (int col = 1; col <= 8; ++col)
        gwksData->Cells(row, col).SetConstant(platform::Variant("t" + std::to_string(row)));
      gwksData->Cells(row, 6).SetValue(platform::Variant(row % 2 == 0));
      gwksData->Cells(20 + row, 8).SetValue(platform::Variant(false));
      for (int col = 1; col <= 7; ++col)
        gwksData->Cells(20 + row, col).SetConstant(platform::Variant("c" + std::to_string(row)));
    }
    addin_->WorkbookNames().Add("rngBookSheetsData", "=wksData!$A$1:$H$12");
    addin_->WorkbookNames().Add("rngCC", "=wksData!$A$21:$H$25");
  }
  void TearDown() override {
    gwkbAddin = nullptr;
    gwksData = nullptr;
    HostTest::TearDown();
  }
  std::shared_ptr<platform::Workbook> addin_;
};

TEST_F(StartupTest, InitGlobalsReadsBothTablesFromTheAddinWorkbook) {
  addin_->SetFileName("/opt/velmora", "Velmora Accounts.xlam");
  gbReady = false;
  InitGlobals();
  ASSERT_EQ(gaSheetTypes.size(), 12u);
  EXPECT_EQ(gaSheetTypes[11].lIndex, 11);
  EXPECT_EQ(gaSheetTypes[11].sCodeName, "t12");
  EXPECT_TRUE(gaSheetTypes[1].bMenuEnabled);
  ASSERT_EQ(gaCommands.size(), 6u) << "commands 1..5";
  EXPECT_EQ(gaCommands[5].sCaption, "c5");
  EXPECT_TRUE(gaCommands[5].bEnabled);
  EXPECT_EQ(gsAddinPath, "/opt/velmora/");
  EXPECT_EQ(gsHelpFile, "/opt/velmora/Velmora Accounts.chm");
  EXPECT_TRUE(gbReady);
}

TEST_F(StartupTest, AddinFolderGetsOneSeparator) {
  for (const char* path : {"/opt/velmora/", "/opt/velmora"}) {
    addin_->SetFileName(path, "Velmora Accounts.xlam");
    InitGlobals();
    EXPECT_EQ(gsAddinPath, "/opt/velmora/") << path;
  }
}

TEST_F(StartupTest, AMissingTableRangeReachesTheCaller) {
  addin_->WorkbookNames().Find("rngCC")->Delete();
  EXPECT_THROW(InitGlobals(), std::exception);
}

TEST_F(StartupTest, ClearGlobalsReleasesHostObjectsButKeepsTheEntryObjects) {
  gclsMain = std::make_shared<int>(1);
  gRibbonUI = std::make_shared<int>(2);
  gclsAppEvents = std::make_shared<int>(3);
  gwksAccounts = Sheet(1);
  gwksAccount = Sheet(2);
  UNStartRecording("EP_Test", "Nothing");
  ClearGlobals();
  EXPECT_EQ(gxlApp, nullptr);
  EXPECT_EQ(gwkbAddin, nullptr);
  EXPECT_EQ(gwksData, nullptr);
  EXPECT_EQ(gwkbAccountsBook, nullptr);
  EXPECT_EQ(gwksAccounts, nullptr);
  EXPECT_EQ(gwksAccount, nullptr);
  EXPECT_EQ(gclsAppEvents, nullptr);
  EXPECT_NE(gclsMain, nullptr);
  EXPECT_NE(gRibbonUI, nullptr);
  EXPECT_EQ(UndoState().mcolActions, nullptr) << "the recording is emptied";
  gclsMain = nullptr;
  gRibbonUI = nullptr;
}

}  // namespace
}  // namespace velmora
