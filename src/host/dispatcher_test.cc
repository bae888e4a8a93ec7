#include <functional>

#include <gtest/gtest.h>

#include "budgets/entry_points.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "host/app_events.h"
#include "host/command_bar_table.h"
#include "host/dispatcher.h"
#include "host/host_test_fixture.h"

namespace velmora {
namespace {

class DispatcherTest : public RunningAddinTest {
 protected:
  void SetUp() override {
    Start("16.0");
    book_ = Open(MakeAccountsBook("Family.xlsm"));
  }
  // Activates a sheet of the book ("" leaves no book active; "Breakdown" opens a
  // Breakdown workbook of the book), then forgets what the activation called.
  void Enter(const std::string& sSheet) {
    if (sSheet.empty()) {
      if (!plain_) plain_ = app_->AdoptWorkbook(platform::Workbook::Create("Plain.xlsx"));
      app_->Activate(*plain_);
    } else if (sSheet == "Breakdown") {
      if (!breakdown_) breakdown_ = Open(MakeBreakdown("Family.xlsm"));
      app_->Activate(*breakdown_);
    } else {
      Activate(book_, sSheet);
    }
    calls_.clear();
  }
  std::shared_ptr<platform::Workbook> book_;
  std::shared_ptr<platform::Workbook> breakdown_;
  std::shared_ptr<platform::Workbook> plain_;
};

TEST_F(DispatcherTest, RunCommandCallsTheEntryPointForCommandAndSheetKind) {
  struct Case {
    long command;
    const char* sheet;  // "" no book context; "Breakdown" a Breakdown of the book
    const char* expected;
  };
  const Case kCases[] = {
      {1, "", "EP_NewAccountsBook"},
      {8, "", "EP_GESetupPeriods()"},
      {1, "Accounts", "EP_NewAccountsBook"},
      {0, "Accounts", ""},
      {4, "Accounts", ""},
      {7, "", ""},
      {7, "Accounts", "EP_LoadBankStatement"},
      {9, "BalanceSheet", "EP_CACalculate(True)"},
      {10, "Lists", "EP_Breakdown(6)"},
      {10, "Budgets", "EP_Breakdown(9)"},
      {11, "Breakdown", "EP_BDSaveBreakdown(Breakdown1,2)"},
      {12, "IncomeStatement", "EP_ISEditCategories(True)"},
      {13, "IncomeStatement", "EP_ISEditCategories(False)"},
      {14, "IncomeStatement", "EP_ISDeleteCategories"},
      {15, "IncomeStatement", "EP_ISEditPeriod(True)"},
      {16, "IncomeStatement", "EP_ISEditPeriod(False)"},
      {17, "IncomeStatement", "EP_ISRemovePeriods"},
      {18, "Budgets", "EP_BUEditBudget(True)"},
      {19, "Budgets", "EP_BUEditBudget(False)"},
      {20, "Budgets", "EP_BUCombineBudgets"},
      {21, "Budgets", "EP_BURemoveBudgets"},
      {22, "BalanceSheet", "EP_BSClearManualInput(True)"},
      {23, "IncomeStatement", "EP_ISPeriodsSortOptions"},
      {24, "Accounts", "EP_ACEditAccounts(True)"},
      {25, "Cash", "EP_ASAddTransaction(Cash)"},
      {25, "Adjustments", ""},
      {26, "Adjustments", "EP_ADJAddAdjustments"},
      {27, "Accounts", "EP_ACEditAccounts(False)"},
      {28, "BalanceSheet", "EP_ACDeleteAccounts(True)"},
      {28, "Accounts", "EP_ACDeleteAccounts(False)"},
      {29, "Adjustments", "EP_ADJDeleteAdjustments"},
      {30, "Cash", "EP_ASDeleteTransactions(Cash)"},
      {30, "Accounts", ""},
      {31, "Cash", "EP_AdjHighlighAdjustments(False)"},
      {32, "Cash", "EP_ASHighlighTransactions(Cash,False)"},
      {32, "Breakdown", "EP_BDHighlighTransactions(False)"},
      {32, "Adjustments", ""},
      {33, "Cash", "EP_ASHighlighTransactions(Cash,True)"},
      {33, "Adjustments", "EP_AdjHighlighAdjustments(True)"},
      {33, "Breakdown", "EP_BDHighlighTransactions(True)"},
      {33, "Accounts", ""},
      {34, "Cash", "EP_ASAddCategory"},
      {35, "Cash", "EP_ASToggleAutoFilter(Cash)"},
      {35, "Adjustments", "EP_AdjToggleAutoFilter"},
      {35, "Breakdown", "EP_BDToggleAutoFilter"},
      {35, "Lists", ""},
      {37, "Accounts", "EP_ACEditAccounts(False)"},
      {37, "Cash", ""},
      {38, "Accounts", "EP_ACDeleteAccounts(False)"},
      {38, "Cash", "EP_ASDeleteTransactions(Cash)"},
      {38, "Adjustments", "EP_ADJDeleteAdjustments"},
      {38, "BalanceSheet", ""},
      {39, "Cash", "EP_ASHighlighTransactions(Cash,False)"},
      {39, "Adjustments", "EP_AdjHighlighAdjustments(False)"},
      {39, "Breakdown", "EP_BDHighlighTransactions(False)"},
      {39, "Lists", ""},
      {10, "Breakdown", "EP_Breakdown(10)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.command) + " on " + (*c.sheet ? c.sheet : "no book"));
    Enter(c.sheet);
    RunCommand(c.command);
    EXPECT_EQ(TakeCalls(), c.expected);
  }
}

// Without a book context every command ends by dropping what is left of one.
TEST_F(DispatcherTest, WithoutBookContextCommandsDeactivateTheMenus) {
  Enter("Accounts");
  gwkbAccountsBook = nullptr;  // the book was let go of behind the sink's back
  RunCommand(24);
  EXPECT_EQ(TakeCalls(), "");
  EXPECT_EQ(glSheetType, shtNone);
}

TEST_F(DispatcherTest, ShutDownCommandStopsTheAddinWithoutRaising) {
  Enter("Accounts");
  RunCommand(6);
  EXPECT_EQ(AppEvents(), nullptr);
  EXPECT_EQ(gxlApp, nullptr);
  EXPECT_FALSE(gwkbAccountsBook);
}

TEST_F(DispatcherTest, CommandsFoundByCaptionAndRibbonIdExactly) {
  struct Case {
    const char* key;
    bool ribbon;
    long expected;
  };
  const Case kCases[] = {{"&Calculate", false, 9},         {"&calculate", false, 0}, {"Calculate", false, 0},
                         {"&Remove Highlight", false, 39}, {"rxCalculate", true, 9}, {"rxcalculate", true, 0},
                         {"&Calculate", true, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(c.ribbon ? lCommandIndexByRibbonID(c.key) : lCommandIndexByCaption(c.key), c.expected);
  }
  EXPECT_EQ(sCommandCaption(9), "&Calculate");
  try {
    sCommandCaption(40);
    FAIL() << "expected error 9";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), kErrSubscriptOutOfRange);
  }
}

TEST_F(DispatcherTest, FindCommandBarControlComparesCaptionsIgnoringCase) {
  auto popup = app_->GetCommandBars().Item(kBarPopup);
  const std::string caption = popup->Controls().Item(1)->Caption();
  std::string upper = caption;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::shared_ptr<platform::CommandBarControl> found;
  FindCommandBarControl(popup, upper, found);
  EXPECT_EQ(found, popup->Controls().Item(1));
  FindCommandBarControl(popup, "", found);
  EXPECT_FALSE(found);
  FindCommandBarControl(nullptr, caption, found);
  EXPECT_FALSE(found);
  FindCommandBarControl(popup, "No Such Command", found);
  EXPECT_FALSE(found);
}

TEST_F(DispatcherTest, ClearPendingStatesConsumesTheFlags) {
  Enter("Accounts");
  gbHyperlinksRemoved = true;
  gbRehookClipboardKeys = true;
  ClearPendingStates();
  EXPECT_EQ(TakeCalls(), "EP_GECreateRemoveHyperlinks(True)");
  EXPECT_FALSE(gbHyperlinksRemoved);
  EXPECT_FALSE(gbRehookClipboardKeys);
  // A failing re-creation still consumes its flag.
  gBookEntryPoints.EP_GECreateRemoveHyperlinks = [](bool) { Raise(5); };
  gbHyperlinksRemoved = true;
  ClearPendingStates();
  EXPECT_FALSE(gbHyperlinksRemoved);
}

// The classic toolbar: hiding it inside a book context is remembered for that context.
TEST_F(DispatcherTest, HideToolbarRemembersWhetherABookContextWasActive) {
  TearDown();
  Start("11.0");
  book_ = Open(MakeAccountsBook("Family.xlsm"));
  struct Case {
    const char* sheet;
    bool hide_requested;
  };
  const Case kCases[] = {{"Accounts", true}, {"", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(*c.sheet ? c.sheet : "no book");
    Enter(c.sheet);
    auto toolbar = app_->GetCommandBars().Item(kBarToolbar);
    toolbar->SetVisible(true);
    RunCommand(2);
    EXPECT_FALSE(toolbar->Visible());
    EXPECT_TRUE(gbToolbarHidden);
    EXPECT_EQ(gbToolbarHideRequested, c.hide_requested);
  }
  // Help clears the hidden state, so leaving the context keeps the toolbar shown.
  auto toolbar = app_->GetCommandBars().Item(kBarToolbar);
  toolbar->SetVisible(true);
  gbToolbarHidden = true;
  driver_.ExpectMsgBoxContaining("Cannot not open the help file:");
  RunCommand(3);
  driver_.Finish();
  EXPECT_FALSE(gbToolbarHidden);
  EXPECT_TRUE(toolbar->Visible());
}

}  // namespace
}  // namespace velmora
