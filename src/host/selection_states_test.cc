#include "host/selection_states.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/hooks_test_fixture.h"

namespace velmora {
namespace {

class SelectionStatesTest : public HooksTest {
 protected:
  std::shared_ptr<platform::CommandBarControl> PopupButton(long command) {
    return popup_->Controls().Item(gaCommands.at(command).sCaption);
  }
};

struct Case {
  const char* label;
  int sheet;
  long sheet_type;
  const char* address;
  std::vector<std::pair<long, bool>> flags;  // command table row, expected bEnabled
};

const Case kCases[] = {
    {"account data: transaction row", HooksTest::kAccount, shtAccountData, "B6", {{30, true}, {32, true}, {33, true}}},
    {"account data: outside the table",
     HooksTest::kAccount,
     shtAccountData,
     "H1",
     {{30, false}, {32, false}, {33, false}}},
    {"adjustments: empty table",
     HooksTest::kAdjustments,
     shtAdjustments,
     "B6",
     {{29, false}, {31, false}, {33, false}}},
    {"accounts: account row", HooksTest::kAccounts, shtAccounts, "B6", {{37, true}, {27, true}, {28, true}}},
    {"accounts: header", HooksTest::kAccounts, shtAccounts, "B2", {{37, false}, {27, false}, {28, false}}},
    {"balance sheet: outside", HooksTest::kBalance, shtBalanceSheet, "A1", {{27, false}, {28, false}}},
    {"IS: period cell on a category",
     HooksTest::kIncome,
     shtIncomeStatement,
     "C6",
     {{13, true}, {14, true}, {16, true}, {17, true}, {10, true}}},
    {"IS: period cell on a subtotal", HooksTest::kIncome, shtIncomeStatement, "C8", {{16, true}, {10, false}}},
    {"IS: period cell on a group header", HooksTest::kIncome, shtIncomeStatement, "D5", {{16, true}, {10, false}}},
    {"IS: two cells", HooksTest::kIncome, shtIncomeStatement, "C6:C7", {{16, true}, {10, false}}},
    {"IS: categories column, category",
     HooksTest::kIncome,
     shtIncomeStatement,
     "B6",
     {{13, true}, {14, true}, {16, false}, {10, true}}},
    {"IS: categories column, Unallocated", HooksTest::kIncome, shtIncomeStatement, "B10", {{13, false}, {10, true}}},
    {"IS: categories column below Unallocated", HooksTest::kIncome, shtIncomeStatement, "B11", {{10, false}}},
    {"budgets: Actual on a category",
     HooksTest::kBudgets,
     shtBudgets,
     "D6",
     {{19, true}, {21, true}, {10, true}, {20, false}}},
    {"budgets: Budget sub-column", HooksTest::kBudgets, shtBudgets, "C6", {{19, true}, {10, false}}},
    {"budgets: two budget columns", HooksTest::kBudgets, shtBudgets, "C6:D6", {{20, true}, {10, false}}},
    {"budgets: two separate cells", HooksTest::kBudgets, shtBudgets, "C6,E7", {{20, true}}},
    {"budgets: category caption", HooksTest::kBudgets, shtBudgets, "B6", {{13, true}, {19, false}, {20, false}}},
    {"budgets: Unallocated row", HooksTest::kBudgets, shtBudgets, "C10", {{13, false}, {19, true}, {10, false}}},
};

TEST_F(SelectionStatesTest, FlagsFollowSheetKindAndSelection) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    for (TCommandInfo& command : gaCommands) command.bEnabled = !command.bEnabled;  // no stale answer passes
    platform::Range range = Select(c.sheet, c.sheet_type, c.address);
    UpdateControlsForSelection(Sheet(c.sheet).get(), range);
    for (const auto& [command, enabled] : c.flags) EXPECT_EQ(gaCommands[command].bEnabled, enabled) << command;
  }
}

// The generic popup buttons follow the sheet-specific commands they stand for; a disabled
// one shows its caption without its icon.
TEST_F(SelectionStatesTest, PopupButtonsFollowTheirEntries) {
  UpdateControlsForSelection(nullptr, Select(kAccount, shtAccountData, "H1"));
  for (long command : {38, 39, 33}) {
    EXPECT_FALSE(PopupButton(command)->Enabled()) << command;
    EXPECT_EQ(PopupButton(command)->Style(), platform::kButtonCaption) << command;
  }
  UpdateControlsForSelection(nullptr, Select(kAccount, shtAccountData, "C7"));
  for (long command : {38, 39, 33}) {
    EXPECT_TRUE(PopupButton(command)->Enabled()) << command;
    EXPECT_EQ(PopupButton(command)->Style(), platform::kButtonIconAndCaption) << command;
  }
  // A button no entry of the sheet kind names keeps its state.
  PopupButton(19)->SetEnabled(false);
  UpdateControlsForSelection(nullptr, Select(kAccount, shtAccountData, "C7"));
  EXPECT_FALSE(PopupButton(19)->Enabled());
}

TEST_F(SelectionStatesTest, SheetsWithoutContextCommandsEnableEveryFlag) {
  for (TCommandInfo& command : gaCommands) command.bEnabled = false;
  UpdateControlsForSelection(nullptr, Select(kLists, shtLists, "A1"));
  for (size_t i = 1; i < gaCommands.size(); ++i) EXPECT_TRUE(gaCommands[i].bEnabled) << i;

  // A sheet type whose menu is not enabled changes nothing at all.
  for (TCommandInfo& command : gaCommands) command.bEnabled = false;
  UpdateControlsForSelection(nullptr, Select(kOther, shtOther, "A1"));
  for (size_t i = 1; i < gaCommands.size(); ++i) EXPECT_FALSE(gaCommands[i].bEnabled) << i;
}

TEST_F(SelectionStatesTest, ABookThatDoesNotAnswerLeavesTheControls) {
  connected_ = false;
  PopupButton(38)->SetEnabled(true);
  UpdateControlsForSelection(nullptr, Select(kAccount, shtAccountData, "H1"));
  EXPECT_TRUE(PopupButton(38)->Enabled());
  EXPECT_TRUE(gaCommands[30].bEnabled);  // set by the version-12 reset, nothing after it
}

TEST_F(SelectionStatesTest, NoBoundBookChangesNothing) {
  gwkbAccountsBook = nullptr;
  gaCommands[30].bEnabled = false;
  UpdateControlsForSelection(nullptr, Select(kAccount, shtAccountData, "B6"));
  EXPECT_FALSE(gaCommands[30].bEnabled);
}

class ClassicToolbarTest : public HooksTest {
 protected:
  ClassicToolbarTest() : HooksTest("11.0") {}
};

// Before version 12 the toolbar's sheet menu is reached by containment: "&Delete" (38)
// reaches "&Delete Transactions" and "&Delete Accounts"; flags are not reset wholesale.
TEST_F(ClassicToolbarTest, SheetMenuFollowsContainedCaptions) {
  auto menu = toolbar_->Controls().Item(3);
  auto item = [&](long command) { return menu->Controls().Item(gaCommands.at(command).sCaption); };
  gaCommands[1].bEnabled = false;
  UpdateControlsForSelection(nullptr, Select(kAccount, shtAccountData, "H1"));
  EXPECT_FALSE(gaCommands[1].bEnabled);
  for (long command : {28, 30, 33}) EXPECT_FALSE(item(command)->Enabled()) << command;
  EXPECT_TRUE(item(27)->Enabled());  // "&Edit Accounts…" contains no caption of this sheet kind
  UpdateControlsForSelection(nullptr, Select(kAccount, shtAccountData, "B6"));
  for (long command : {28, 30, 33}) EXPECT_TRUE(item(command)->Enabled()) << command;
  EXPECT_EQ(item(30)->Style(), platform::kButtonIconAndCaption);
}

}  // namespace
}  // namespace velmora
