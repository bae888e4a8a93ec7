/*
 * Drives HandleDoubleClick over a table of cells on each sheet kind and checks three results per
 * case. These are the bCancel it returns, the entry point it calls as recorded in calls_, and the
 * popup captions read from the UI transcript. A second test checks that the popup's
 * period-or-budget button takes the sheet's own command caption. A third checks that each failed
 * entry condition leaves the click to the host. Popups are answered by dismissal, queued before
 * they are shown.
 */
#include "host/double_click.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hooks_test_fixture.h"

namespace velmora {
namespace {

class DoubleClickTest : public HooksTest {};

// One double click and what must follow it; popup lists the offered button captions joined by "|"
// in button order.
struct Case {
  const char* label;
  int sheet;
  long sheet_type;
  const char* address;
  bool unlocked;      // the cell is unlocked before the double click
  const char* call;   // the entry point started, "" for none
  bool cancel;        // the host's own in-place editing is stopped
  const char* popup;  // captions the edit popup offers, "" when none is shown
};

// Rows with cancel true but neither call nor popup are clicks the handler swallows, such as the
// Accounts sheet away from an account; the last two rows fall to the default branch and keep
// cancel false.
const Case kCases[] = {
    {"accounts: account row", HooksTest::kAccounts, shtAccounts, "B6", false, "EP_ACEditAccounts", true, ""},
    {"accounts: elsewhere", HooksTest::kAccounts, shtAccounts, "H1", false, "", true, ""},
    {"balance sheet: unlocked cell", HooksTest::kBalance, shtBalanceSheet, "B6", true, "", false, ""},
    {"balance sheet: locked account row", HooksTest::kBalance, shtBalanceSheet, "B6", false, "EP_ACEditAccounts", true,
     ""},
    {"balance sheet: locked elsewhere", HooksTest::kBalance, shtBalanceSheet, "H1", false, "", true, ""},
    {"IS: category caption", HooksTest::kIncome, shtIncomeStatement, "B6", false, "EP_ISEditCategories", true, ""},
    {"IS: period cell on a category", HooksTest::kIncome, shtIncomeStatement, "C6", false, "", true,
     "&Breakdown|&Edit Categories…|Edit &Period…"},
    {"IS: period cell on a subtotal", HooksTest::kIncome, shtIncomeStatement, "C8", false, "", true,
     "&Edit Categories…|Edit &Period…"},
    {"IS: period cell below the categories", HooksTest::kIncome, shtIncomeStatement, "E11", false, "EP_ISEditPeriod",
     true, ""},
    {"IS: period cell on Unallocated", HooksTest::kIncome, shtIncomeStatement, "D10", false, "", true,
     "&Breakdown|Edit &Period…"},
    {"IS: outside every table", HooksTest::kIncome, shtIncomeStatement, "H20", false, "", true, ""},
    {"budgets: unlocked cell", HooksTest::kBudgets, shtBudgets, "C6", true, "", false, ""},
    {"budgets: locked Actual on a category", HooksTest::kBudgets, shtBudgets, "D6", false, "", true,
     "&Breakdown|&Edit Categories…|Edit B&udget…"},
    {"budgets: locked Budget sub-column", HooksTest::kBudgets, shtBudgets, "C6", false, "", true,
     "&Edit Categories…|Edit B&udget…"},
    {"budgets: locked budget cell outside the categories", HooksTest::kBudgets, shtBudgets, "C10", false,
     "EP_BUEditBudget", true, ""},
    {"budgets: category caption", HooksTest::kBudgets, shtBudgets, "B7", false, "EP_ISEditCategories", true, ""},
    {"account data sheet: the host's own", HooksTest::kAccount, shtAccountData, "B6", false, "", false, ""},
    {"adjustments: the host's own", HooksTest::kAdjustments, shtAdjustments, "B6", false, "", false, ""},
};

TEST_F(DoubleClickTest, StartsTheEditorOrPopupThatFits) {
  for (const Case& c : kCases) {
    // One dismissal is queued up front for each case that shows a popup, and the driver answers
    // them in the order the loop reaches them.
    if (*c.popup != '\0') ui_.ExpectPopupDismissed();
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    calls_.clear();
    // calls_ is cleared and the transcript size noted per case, so each check sees only this
    // double click.
    size_t shown = ui_.Transcript().size();
    platform::Range target = Select(c.sheet, c.sheet_type, c.address);
    // Locked is set in every case because cases share cells, such as B6 on the Balance Sheet,
    // first unlocked and then locked.
    target.SetLocked(!c.unlocked);
    bool cancel = false;
    HandleDoubleClick(Sheet(c.sheet).get(), target, cancel);
    EXPECT_EQ(cancel, c.cancel);
    // An empty call string means calls_ must be empty, not hold one empty name.
    EXPECT_EQ(calls_, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    if (*c.popup != '\0') {
      // Exactly one new transcript entry is the popup with its captions.
      ASSERT_EQ(ui_.Transcript().size(), shown + 1);
      EXPECT_EQ(ui_.Transcript().back().text, c.popup);
    } else {
      EXPECT_EQ(ui_.Transcript().size(), shown);
    }
  }
}

// The one period-or-budget button of an edit popup takes the caption of the sheet's own
// command, so that clicking it runs that command.
TEST_F(DoubleClickTest, PopupButtonTakesTheSheetsOwnCommand) {
  // Both double clicks below show a popup, so two dismissals are queued.
  ui_.ExpectPopupDismissed().ExpectPopupDismissed();
  bool cancel = false;
  HandleDoubleClick(nullptr, Select(kIncome, shtIncomeStatement, "C6"), cancel);
  // Item(3) is the button ShowEditPopup renames; it must carry command 16's caption on the Income
  // Statement and command 19's on Budgets.
  EXPECT_EQ(is_edit_->Controls().Item(3)->Caption(), gaCommands[16].sCaption);
  HandleDoubleClick(nullptr, Select(kBudgets, shtBudgets, "D6"), cancel);
  EXPECT_EQ(budgets_edit_->Controls().Item(3)->Caption(), gaCommands[19].sCaption);
}

TEST_F(DoubleClickTest, EntryConditionsLeaveTheClickToTheHost) {
  struct Condition {
    const char* label;
    std::function<void()> set;
  };
  // Each condition breaks one entry check while the other checks still pass.
  const std::vector<Condition> conditions = {
      {"no bound book", [] { gwkbAccountsBook = nullptr; }},
      {"busy", [] { gbReady = false; }},
      {"book does not answer", [this] { connected_ = false; }},
  };
  for (const Condition& condition : conditions) {
    SCOPED_TRACE(condition.label);
    condition.set();
    bool cancel = false;
    HandleDoubleClick(nullptr, Select(kAccounts, shtAccounts, "B6"), cancel);
    // Entry failures return before bCancel is set, so it keeps the false passed in.
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(calls_.empty());
    // Every setting is restored after each check, so the next condition fails on its own condition
    // only.
    gwkbAccountsBook = book_;
    gbReady = true;
    connected_ = true;
  }
}

}  // namespace
}  // namespace velmora
