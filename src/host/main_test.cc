#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/command_numbers.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "host/app_events.h"
#include "host/command_bar_table.h"
#include "host/host_test_fixture.h"
#include "host/main.h"
#include "platform/system/files.h"

namespace velmora {
namespace {

class MainTest : public RunningAddinTest {
 protected:
  bool BarExists(const char* sName) {
    for (const auto& bar : app_->GetCommandBars()) {
      if (bar->Name() == sName) return true;
    }
    return false;
  }
  std::string ErrorLog() {
    std::ifstream in(folder_.path() + "/Error.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(MainTest, StartsOnEitherHostVersion) {
  struct Case {
    const char* version;
    bool excel12;
    bool toolbar;
  };
  const Case kCases[] = {{"11.0", false, true}, {"16.0", true, false}, {"12.0", true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.version);
    Start(c.version);
    EXPECT_EQ(gbExcel12, c.excel12);
    EXPECT_EQ(BarExists(kBarToolbar), c.toolbar);
    EXPECT_TRUE(BarExists(kBarPopup));
    EXPECT_TRUE(gbReady);
    EXPECT_EQ(MainInstance(), main_);
    EXPECT_EQ(HostApplication(), app_.get());
    EXPECT_NE(gxlApp, nullptr);
    EXPECT_NE(AppEvents(), nullptr);
    EXPECT_TRUE(gclsControlEvents);
    EXPECT_TRUE(gHooks.UpdateToolbar && gHooks.SetGlobalSheetRefs && gHooks.UpdateControlsForSelection &&
                gHooks.EP_CACalculate);
    EXPECT_EQ(gsAddinPath, folder_.path() + "/");
    EXPECT_EQ(glSheetType, shtNone);
    EXPECT_TRUE(app_->EnableEvents());
    EXPECT_TRUE(app_->ScreenUpdating());
    EXPECT_EQ(app_->StatusBar(), platform::Variant(false));
    TearDown();
  }
}

// The commands name their Undo entries by number: each name must still point at its own
// row of the add-in's command table.
TEST_F(MainTest, CommandNumbersNameTheirRowsOfTheCommandTable) {
  struct Case {
    CommandNumber command;
    const char* undo_caption;
  };
  const Case kCases[] = {{kCmdLoadBankStatement, "&Undo Load Bank Statement"},
                         {kCmdTimeRange, "&Undo Time Range"},
                         {kCmdDeleteCategories, "&Undo Delete Categories"},
                         {kCmdEditBudget, "&Undo Edit Budget"},
                         {kCmdClearManualInput, "&Undo Clear Manual Input"},
                         {kCmdAddTransactions, "&Undo Add Transactions"},
                         {kCmdAddAdjustments, "&Undo Add Adjustments"},
                         {kCmdDeleteAdjustments, "&Undo Delete Adjustments"},
                         {kCmdDeleteTransactions, "&Undo Delete Transactions"},
                         {kCmdRemoveHighlightFromAdjustments, "&Undo Remove Highlight from Adjustments"},
                         {kCmdRemoveHighlightFromTransactions, "&Undo Remove Highlight from Transactions"},
                         {kCmdHighlight, "&Undo Highlight"},
                         {kCmdAddCategory, "&Undo Add Category"}};
  Start("16.0");
  for (const auto& c : kCases) EXPECT_EQ(sUndoCaption(c.command), c.undo_caption) << c.undo_caption;
}

// A left-over toolbar of an earlier run is replaced, not doubled, on the classic host.
TEST_F(MainTest, ClassicHostReplacesLeftOverToolbar) {
  MakeHost("11.0");
  app_->GetCommandBars().Add(kBarToolbar);
  main_ = std::make_shared<CMain>();
  main_->AutoOpen(*app_, addin_.book);
  int n = 0;
  for (const auto& bar : app_->GetCommandBars()) n += bar->Name() == kBarToolbar;
  EXPECT_EQ(n, 1);
  EXPECT_GT(app_->GetCommandBars().Item(kBarToolbar)->Controls().Count(), 1);
}

TEST_F(MainTest, FailedStartShowsTheCauseLogsItAndShutsDown) {
  struct Case {
    const char* label;
    const char* removed_sheet;
    const char* log_tail;
  };
  const Case kCases[] = {
      {"no data sheet", "wksData", "CMain.Auto_Open, Error 9: "},
      {"no command bar table", "wksCommandBars", "CMain.Auto_Open, Error 9: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    MakeHost("11.0");
    gsAddinPath = folder_.path() + "/";
    addin_.book->GetWorksheet(c.removed_sheet)->Delete();
    driver_.ExpectMsgBox(
        platform::MsgBoxExpectation{"(Auto_Open)", true, 0, platform::kVbCritical, "Velmora Accounts"});
    main_ = std::make_shared<CMain>();
    main_->AutoOpen(*app_, addin_.book);
    driver_.Finish();
    std::string log = ErrorLog();
    EXPECT_NE(log.find(c.log_tail), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\n\n") << "an entry point's line is followed by an empty line";
    // Shut down: nothing of the add-in is left.
    EXPECT_EQ(gxlApp, nullptr);
    EXPECT_EQ(HostApplication(), nullptr);
    EXPECT_EQ(AppEvents(), nullptr);
    EXPECT_FALSE(gclsControlEvents);
    EXPECT_FALSE(gwkbAddin);
    EXPECT_FALSE(BarExists(kBarPopup));
    EXPECT_FALSE(BarExists(kBarToolbar));
    EXPECT_TRUE(app_->EnableEvents());
    std::filesystem::remove(folder_.path() + "/Error.log");
    TearDown();
  }
}

TEST_F(MainTest, RestartsAfterShutDown) {
  for (const char* version : {"11.0", "16.0"}) {
    SCOPED_TRACE(version);
    Start(version);
    main_->ShutDown();
    EXPECT_FALSE(BarExists(kBarPopup));
    EXPECT_EQ(AppEvents(), nullptr);
    EXPECT_EQ(MainInstance(), main_) << "the entry object outlives ShutDown";
    gaCommands.clear();
    main_->AutoOpen(*app_, addin_.book);
    EXPECT_TRUE(gbReady);
    EXPECT_EQ(gaCommands.size(), 40u) << "the tables are read again";
    int n = 0;
    for (const auto& bar : app_->GetCommandBars()) n += bar->Name() == kBarPopup;
    EXPECT_EQ(n, 1);
    EXPECT_NE(AppEvents(), nullptr);
    TearDown();
  }
}

TEST_F(MainTest, AutoCloseKeepsToolbarStateOnlyOnClassicHost) {
  for (const char* version : {"11.0", "16.0"}) {
    SCOPED_TRACE(version);
    Start(version);
    system_.settings.DeleteSection("Velmora", "Velmora Accounts");
    main_->AutoClose();
    EXPECT_EQ(system_.settings.GetAllSettings("Velmora", "Velmora Accounts").empty(), gbExcel12);
    TearDown();
  }
}

class ForwardedEventsTest : public MainTest {
 protected:
  void SetUp() override {
    Start("16.0");
    book_ = Open(MakeAccountsBook("Family.xlsm"));
    calls_.clear();
  }
  std::shared_ptr<platform::Workbook> book_;
};

TEST_F(ForwardedEventsTest, CalculateRecalculatesStaleReportsOnlyInManualMode) {
  struct Case {
    const char* label;
    const char* sheet;
    int calculation;
    const char* calculated_book;
    bool ready;
    const char* expected;
  };
  const Case kCases[] = {
      {"manual, stale Income Statement", "IncomeStatement", platform::kXlCalculationManual, "", true,
       "EP_CACalculate(True)"},
      {"manual, stale Budgets", "Budgets", platform::kXlCalculationManual, "", true, "EP_CACalculate(True)"},
      {"manual, current", "IncomeStatement", platform::kXlCalculationManual, "Family.xlsm", true, ""},
      {"automatic", "IncomeStatement", platform::kXlCalculationAutomatic, "", true, ""},
      {"manual, Balance Sheet", "BalanceSheet", platform::kXlCalculationManual, "", true, ""},
      {"busy", "IncomeStatement", platform::kXlCalculationManual, "", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Activate(book_, c.sheet);
    app_->SetCalculation(c.calculation);
    gsCalculatedBook = c.calculated_book;
    calls_.clear();
    gbReady = c.ready;
    main_->AccountsBookCalculate(*book_->GetWorksheet(c.sheet));
    gbReady = true;
    EXPECT_EQ(TakeCalls(), c.expected);
  }
}

TEST_F(ForwardedEventsTest, SheetChangeMarksOnlyBookDataStale) {
  struct Case {
    const char* label;
    const char* sheet;
    const char* calculated_book;
    const char* expected;
  };
  const Case kCases[] = {
      {"account data sheet", "Cash", "Family.xlsm", ""},
      {"Adjustments", "Adjustments", "Family.xlsm", ""},
      {"Balance Sheet", "BalanceSheet", "Family.xlsm", "Family.xlsm"},
      {"another book calculated", "Cash", "Other.xlsm", "Other.xlsm"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    gsCalculatedBook = c.calculated_book;
    main_->AccountsBookSheetChange(*book_->GetWorksheet(c.sheet));
    EXPECT_EQ(gsCalculatedBook, c.expected);
  }
}

// Closing the only open book activates no other window; the binding is released as the
// book goes, and the next book's calculation and changes as it opens find none.
TEST_F(ForwardedEventsTest, EventsOfTheNextBookPassOverAClosedBoundBook) {
  app_->SetCalculation(platform::kXlCalculationManual);
  ASSERT_TRUE(app_->CloseWorkbook(*book_, false));
  ASSERT_EQ(gwkbAccountsBook, nullptr);
  auto next = MakeAccountsBook("Next.xlsm");
  gsCalculatedBook = "Family.xlsm";
  EXPECT_NO_THROW(main_->AccountsBookCalculate(*next->GetWorksheet("IncomeStatement")));
  EXPECT_NO_THROW(main_->AccountsBookSheetChange(*next->GetWorksheet("Cash")));
  EXPECT_EQ(TakeCalls(), "");
  EXPECT_EQ(gsCalculatedBook, "Family.xlsm");
}

TEST_F(ForwardedEventsTest, RightClickShowsOwnPopupOnKnownSheetKinds) {
  struct Case {
    const char* label;
    const char* sheet;  // "" leaves no book bound
    bool popup;
  };
  const Case kCases[] = {{"lists sheet", "Lists", true},
                         {"account data sheet", "Cash", true},
                         {"unrecognised sheet", "Notes", false},
                         {"no book bound", "", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string sheet = *c.sheet ? c.sheet : "Accounts";
    Activate(book_, sheet);
    if (!*c.sheet) AppEvents()->DeactivateToolbar(false);
    if (c.popup) driver_.ExpectPopupDismissed();
    bool bCancel = false;
    main_->AccountsBookRightClick(*book_->GetWorksheet(sheet), book_->GetWorksheet(sheet)->GetRange("A1"), bCancel);
    EXPECT_EQ(bCancel, c.popup);
    driver_.Finish();
  }
}

}  // namespace
}  // namespace velmora
