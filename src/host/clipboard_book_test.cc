// The add-in's own cut, copy and paste on an account sheet of a real Accounts Book whose
// table the user has filtered: what the paste takes is what the filter shows, once, and a
// cut leaves the rows the filter hides where they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "transactions/entry_points.h"
#include "transactions/table_test_support.h"

namespace velmora {
namespace {

using platform::Variant;

class FilteredPasteTest : public TransactionTablesTest {
 protected:
  // Rent, Salary, Power and Water in rows 11 to 14, and four rows the user added and has
  // not filled yet (Uncleared, as an Add leaves them); the table filtered to Uncleared, so
  // that Salary and Power (rows 12 and 13) are hidden.
  void SetUp() override {
    TransactionTablesTest::SetUp();
    std::vector<TRow> rows = {
        {"M20260115000001", Variant(46030.0), "Uncleared", "Rent", Variant(-850.0), "2026 Jan", ""},
        {"M20260115000002", Variant(46031.0), "Bank statement", "Salary", Variant(2500.0), "2026 Jan", ""},
        {"M20260115000003", Variant(46032.0), "Bank statement", "Power", Variant(-84.2), "2026 Jan", ""},
        {"M20260115000004", Variant(46033.0), "Uncleared", "Water", Variant(-30.0), "2026 Jan", ""},
    };
    for (int i = 5; i <= 8; ++i)
      rows.push_back({"M2026011500000" + std::to_string(i), Variant(kToday), "Uncleared", "", Variant(), "", ""});
    WriteRows(rows);
    User().ActivateSheet(ws_->Name());
    ASSERT_EQ(glSheetType, shtAccountData);
    EP_ASToggleAutoFilter(ws_);
    ASSERT_TRUE(ws_->AutoFilterMode());
    ASSERT_EQ(User().SetAutoFilterCriterion(2, "Uncleared").error, "");
    ASSERT_TRUE(ws_->RowHidden(12) && ws_->RowHidden(13) && !ws_->RowHidden(15));
    App().Calculate();
  }

  platform::GestureResult Press(const std::string& address, const std::string& key) {
    User().SelectRange(address);
    return User().PressKey(key);
  }

  // The descriptions of rows 11 to 18, and their amounts ("" for an empty cell).
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int row = 11; row <= 18; ++row) texts.push_back(ws_->Cells(row, column).Text());
    return texts;
  }
  // The account's total by type, as its sheet shows it.
  double Total() {
    App().Calculate();
    return ws_->GetRange("ptrTotalBankStat").Value().Number() + ws_->GetRange("ptrTotalUncleared").Value().Number();
  }
};

// Cut or copied, the filtered rows B11:H14 paste at B15 as the two rows the filter shows.
// The cut clears those two; Salary and Power, hidden, stay in their rows with their
// amounts, and the account's total is what it was. One Undo puts the sheet back.
TEST_F(FilteredPasteTest, APasteOfAFilteredTableTakesTheRowsShownOnce) {
  struct Case {
    const char* label;
    const char* key;
    const char* source;
    const char* at;
    std::vector<std::string> descriptions;  // D11:D18 after the paste
  };
  const Case kCases[] = {
      {"cut", "^x", "B11:H14", "B15", {"", "Salary", "Power", "", "Rent", "Water", "", ""}},
      {"copy", "^c", "B11:H14", "B15", {"Rent", "Salary", "Power", "Water", "Rent", "Water", "", ""}},
      // Three rows, one hidden: two rows shown, pasted where two fit, not refused.
      {"copy of three rows", "^c", "B13:H15", "B16", {"Rent", "Salary", "Power", "Water", "", "Water", "", ""}},
      // Pasted over itself: Rent lands on Water's row only after Water was taken.
      {"cut over itself", "^x", "B11:H14", "B14", {"", "Salary", "Power", "Rent", "Water", "", "", ""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const TBookState before = Take();
    const double total = Total();
    ASSERT_EQ(Press(c.source, c.key).error, "");
    const platform::GestureResult pasted = Press(c.at, "^v");
    EXPECT_EQ(pasted.error, "") << pasted.Text();
    EXPECT_EQ(Column(4), c.descriptions);
    EXPECT_EQ(App().UndoCaption(), "&Undo Paste");
    if (std::string(c.key) == "^x") {
      // Salary and Power keep their rows and amounts; the account keeps its total.
      EXPECT_EQ(ws_->GetRange("E12").Value(), Variant(2500.0));
      EXPECT_EQ(ws_->GetRange("E13").Value(), Variant(-84.2));
      EXPECT_NEAR(Total(), total, 1e-9);
    }
    ASSERT_EQ(User().Undo().error, "");
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
    App().SetCutCopyMode(false);
  }
}

// A cut given up before its paste, by Esc or by a sort of the table, pastes nothing: Rent
// stays the one transaction it was and the account keeps its total. Before, the cut's
// text stayed on the clipboard and Ctrl+V landed it as a second Rent.
TEST_F(FilteredPasteTest, ACutGivenUpPastesNothing) {
  struct Case {
    const char* label;
    bool sort;  // else Esc
  };
  for (const Case& c : {Case{"Esc", false}, Case{"a sort", true}}) {
    SCOPED_TRACE(c.label);
    const TBookState before = Take();
    const double total = Total();
    ASSERT_EQ(Press("B11:H11", "^x").error, "");
    if (c.sort) {
      User().SelectRange("E11");
      ASSERT_EQ(User().ExecuteRibbonCommand("SortAscendingExcel").error, "");
    } else {
      ASSERT_EQ(User().PressKey("{ESC}").error, "");
    }
    ASSERT_EQ(Press("B15", "^v").error, "");
    const std::vector<std::string> descriptions = Column(4);
    EXPECT_EQ(std::count(descriptions.begin(), descriptions.end(), "Rent"), 1);
    EXPECT_NEAR(Total(), total, 1e-9);
    if (c.sort) ASSERT_EQ(User().Undo().error, "");
    User().SelectRange("B3");
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
  }
}

// The account table of a person reorganising a filtered sheet: Baker, Grocer, Market,
// Landlord and Deli in rows 11 to 15, all Uncleared; three Food rows not filled yet, and
// Power (Bank statement, Rent) in row 19. Filtered to Food, rows 14 and 19 are hidden.
class ReorganiseFilteredTest : public FilteredPasteTest {
 protected:
  void SetUp() override {
    TransactionTablesTest::SetUp();
    std::vector<TRow> rows = {
        {"M20260115000001", Variant(46030.0), "Uncleared", "Baker", Variant(-10.0), "2026 Jan", "Food"},
        {"M20260115000002", Variant(46031.0), "Uncleared", "Grocer", Variant(-20.0), "2026 Jan", "Food"},
        {"M20260115000003", Variant(46032.0), "Uncleared", "Market", Variant(-30.0), "2026 Jan", "Food"},
        {"M20260115000004", Variant(46033.0), "Uncleared", "Landlord", Variant(-500.0), "2026 Jan", "Rent"},
        {"M20260115000005", Variant(46034.0), "Uncleared", "Deli", Variant(-40.0), "2026 Jan", "Food"},
        {"M20260115000006", Variant(kToday), "Uncleared", "", Variant(), "", "Food"},
        {"M20260115000007", Variant(kToday), "Uncleared", "", Variant(), "", "Food"},
        {"M20260115000008", Variant(kToday), "Uncleared", "", Variant(), "", "Food"},
        {"M20260115000009", Variant(46035.0), "Bank statement", "Power", Variant(-60.0), "2026 Jan", "Rent"},
    };
    WriteRows(rows);
    User().ActivateSheet(ws_->Name());
    ASSERT_EQ(glSheetType, shtAccountData);
    EP_ASToggleAutoFilter(ws_);
    ASSERT_EQ(FilterFood().error, "");
    ASSERT_TRUE(ws_->RowHidden(14) && ws_->RowHidden(19) && !ws_->RowHidden(15));
    App().Calculate();
  }

  platform::GestureResult FilterFood() { return User().SetAutoFilterCriterion(kCategoryField, "Food"); }
  platform::GestureResult ShowAll() { return User().SetAutoFilterCriterion(kCategoryField, ""); }

  // Column `column` of rows 11 to 19 as the sheet shows it.
  std::vector<std::string> Rows11To19(int column) {
    std::vector<std::string> texts;
    for (int row = 11; row <= 19; ++row) texts.push_back(ws_->Cells(row, column).Text());
    return texts;
  }
  double Uncleared() {
    App().Calculate();
    return ws_->GetRange("ptrTotalUncleared").Value().Number();
  }

  static constexpr int kCategoryField = 6;  // G, in the filter range from B
};

// The add-in's paste into a table whose filter hides rows writes the rows shown only: each
// row the copy took into the next row shown, a paste area of several blocks repeating the
// block over its rows shown, one cell taken written into each row shown. A hidden row is
// never written; rows shown that run into locked cells refuse the paste whole. Undo puts
// the sheet back exactly.
TEST_F(ReorganiseFilteredTest, APasteIntoAFilteredTableWritesOnlyTheRowsShown) {
  struct Case {
    const char* label;
    const char* key;
    const char* source;
    const char* at;
    int column;  // the column checked, rows 11 to 19
    std::vector<std::string> expected;
    double uncleared;  // the Uncleared total after the paste
    bool refused = false;
  };
  const std::vector<std::string> kBefore = {"Baker", "Grocer", "Market", "Landlord", "Deli", "", "", "", "Power"};
  const Case kCases[] = {
      // Baker lands on row 13, Grocer runs on past Landlord to row 15.
      {"two rows cut onto a hidden row",
       "^x",
       "B11:H12",
       "B13",
       4,
       {"", "", "Baker", "Landlord", "Grocer", "", "", "", "Power"},
       -530.0},
      // Row 13 is read before Grocer is written over it.
      {"a cut landing on its own rows",
       "^x",
       "B12:H13",
       "B13",
       4,
       {"Baker", "", "Grocer", "Landlord", "Market", "", "", "", "Power"},
       -560.0},
      // D14 is hidden: the copy takes Market alone, the one cell pasted into each row shown.
      {"one cell taken from two",
       "^c",
       "D13:D14",
       "H11:H15",
       8,
       {"Market", "Market", "Market", "", "Market", "", "", "", ""},
       -600.0},
      {"one row over the rows shown",
       "^c",
       "B11:H11",
       "B13:H16",
       4,
       {"Baker", "Grocer", "Baker", "Landlord", "Baker", "Baker", "", "", "Power"},
       -560.0},
      // Six rows, five of them shown: the two rows go in twice, row 18 is left.
      {"two rows over the rows shown",
       "^c",
       "B11:H12",
       "B13:H18",
       4,
       {"Baker", "Grocer", "Baker", "Landlord", "Grocer", "Baker", "Grocer", "", "Power"},
       -590.0},
      // Row 19 is hidden and row 20 is locked: nothing is written.
      {"rows shown running into locked cells", "^c", "B11:H12", "B18", 4, kBefore, -600.0, true},
      // One cell into D18 and the locked D20 (D19 hidden): D18 is not written either.
      {"one cell over rows shown with a locked cell", "^c", "D11", "D18:D20", 4, kBefore, -600.0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const TBookState before = Take();
    ASSERT_EQ(Uncleared(), -600.0);
    ASSERT_EQ(Press(c.source, c.key).error, "");
    if (c.refused) {
      Ui().ExpectMsgBox(platform::MsgBoxExpectation{
          "Cannot perform the Paste operation.\r\nMake sure that you are applying it to editable cells.", false, 0,
          platform::kVbExclamation, std::string("Velmora Accounts")});
    }
    const platform::GestureResult pasted = Press(c.at, "^v");
    EXPECT_EQ(pasted.error, "") << pasted.Text();
    EXPECT_EQ(Rows11To19(c.column), c.expected);
    EXPECT_EQ(ws_->GetRange("E14").Value(), Variant(-500.0));  // Landlord, hidden, keeps its row
    EXPECT_EQ(ws_->GetRange("E19").Value(), Variant(-60.0));   // and so does Power
    EXPECT_NEAR(Uncleared(), c.uncleared, 1e-9);
    if (c.refused) {
      EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
    } else {
      ASSERT_EQ(User().Undo().error, "");
    }
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
    App().SetCutCopyMode(false);
  }
}

// A copy pastes what it took when it was made: copied while the filter showed Food, the
// four rows shown paste as four after every row is shown again, and the rent is not
// counted twice.
TEST_F(ReorganiseFilteredTest, ACopyPastesTheRowsItShowedWhenItWasMade) {
  ASSERT_EQ(Press("B11:H15", "^c").error, "");
  ASSERT_EQ(ShowAll().error, "");
  ASSERT_FALSE(ws_->RowHidden(14));
  const TBookState before = Take();
  const platform::GestureResult pasted = Press("B16", "^v");
  EXPECT_EQ(pasted.error, "") << pasted.Text();
  EXPECT_EQ(Rows11To19(4), (std::vector<std::string>{"Baker", "Grocer", "Market", "Landlord", "Deli", "Baker", "Grocer",
                                                     "Market", "Deli"}));
  EXPECT_EQ(ws_->Cells(20, 4).Text(), "");
  EXPECT_NEAR(Uncleared(), -700.0, 1e-9);
  ASSERT_EQ(User().Undo().error, "");
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

// Text from another program, pasted into the filtered table, goes a line to a row shown.
TEST_F(ReorganiseFilteredTest, TextFromAnotherProgramGoesIntoTheRowsShown) {
  const TBookState before = Take();
  User().CopyFromOtherProgram("Cafe\t-5\r\nBar\t-7\r\n");
  EXPECT_EQ(Press("D13", "^v").error, "");
  EXPECT_EQ(Rows11To19(4),
            (std::vector<std::string>{"Baker", "Grocer", "Cafe", "Landlord", "Bar", "", "", "", "Power"}));
  EXPECT_NEAR(Uncleared(), -542.0, 1e-9);
  ASSERT_EQ(User().Undo().error, "");
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

// A cut is copied again when it is pasted: cut while Grocer's row showed, pasted once the
// filter shows Rent only, its cell goes into the rows shown and still leaves its row.
TEST_F(ReorganiseFilteredTest, ACutWhoseRowTheFilterHidSinceStillMoves) {
  ASSERT_EQ(Press("D12", "^x").error, "");
  ASSERT_EQ(User().SetAutoFilterCriterion(kCategoryField, "Rent").error, "");
  ASSERT_TRUE(ws_->RowHidden(12) && ws_->RowHidden(15) && !ws_->RowHidden(14));
  const TBookState before = Take();
  EXPECT_EQ(Press("H14:H15", "^v").error, "");
  EXPECT_EQ(Rows11To19(8), (std::vector<std::string>{"", "", "", "Grocer", "", "", "", "", ""}));
  EXPECT_EQ(ws_->Cells(12, 4).Text(), "");
  ASSERT_EQ(User().Undo().error, "");
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

// A cut moves the rows it showed when it was made, whatever the filter shows at its paste.
// Cut under the Food filter, B13:H15 shows Market and Deli, not Landlord. With every row
// shown again, they land in rows 16 and 17 and row 18 is left as it was; pasted at B17
// they stop above Power in row 19. Before, the paste took the three rows shown by then:
// Landlord moved, and Deli wrote over Power. Cut in column D and pasted once the filter
// shows Rent, Market and Deli go into the rows shown (Landlord's and Power's comments),
// and Landlord stays: before, Landlord moved in their place. Rows 13 and 15 are emptied,
// Landlord keeps row 14 and the Uncleared total stays -600. Undo puts the sheet back.
TEST_F(ReorganiseFilteredTest, ACutMovesTheRowsItShowedWhenItWasMade) {
  struct Case {
    const char* label;
    const char* source;
    const char* show;  // the Category shown at the paste ("": every row)
    const char* at;
    std::vector<std::string> descriptions;  // D11:D19 after the paste
    std::vector<std::string> comments;      // H11:H19
  };
  const std::vector<std::string> kNoComments(9, "");
  const Case kCases[] = {
      {"every row shown again",
       "B13:H15",
       "",
       "B16",
       {"Baker", "Grocer", "", "Landlord", "", "Market", "Deli", "", "Power"},
       kNoComments},
      {"pasted onto filled rows",
       "B13:H15",
       "",
       "B17",
       {"Baker", "Grocer", "", "Landlord", "", "", "Market", "Deli", "Power"},
       kNoComments},
      {"another category shown",
       "D13:D15",
       "Rent",
       "H14",
       {"Baker", "Grocer", "", "Landlord", "", "", "", "", "Power"},
       {"", "", "", "Market", "", "", "", "", "Deli"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Press(c.source, "^x").error, "");
    ASSERT_EQ(User().SetAutoFilterCriterion(kCategoryField, c.show).error, "");
    ASSERT_EQ(ws_->RowHidden(14), false);
    const TBookState before = Take();
    const platform::GestureResult pasted = Press(c.at, "^v");
    EXPECT_EQ(pasted.error, "") << pasted.Text();
    EXPECT_EQ(Rows11To19(4), c.descriptions);
    EXPECT_EQ(Rows11To19(8), c.comments);
    EXPECT_EQ(ws_->GetRange("E14").Value(), Variant(-500.0));  // Landlord
    EXPECT_EQ(ws_->GetRange("E19").Value(), Variant(-60.0));   // Power
    EXPECT_NEAR(Uncleared(), -600.0, 1e-9);
    ASSERT_EQ(User().Undo().error, "");
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
    App().SetCutCopyMode(false);
    ASSERT_EQ(FilterFood().error, "");
  }
}

// The Adjustments sheet, filtered, takes a paste the same way: the row the filter hides
// keeps its adjustment.
TEST_F(ReorganiseFilteredTest, APasteIntoTheFilteredAdjustmentsWritesOnlyTheRowsShown) {
  WriteAdjRows({
      {"A20260115000001", Variant(46030.0), Variant(10.0), "2026 Jan", "Food", "Savings"},
      {"A20260115000002", Variant(46031.0), Variant(20.0), "2026 Jan", "Food", "Savings"},
      {"A20260115000003", Variant(46032.0), Variant(30.0), "2026 Jan", "Food", "Savings"},
      {"A20260115000004", Variant(46033.0), Variant(500.0), "2026 Jan", "Rent", "Savings"},
      {"A20260115000005", Variant(46034.0), Variant(40.0), "2026 Jan", "Food", "Savings"},
  });
  const TADJSheetParams p = AdjLayout();
  const int first = static_cast<int>(p.lFirstRow) + 1;
  User().ActivateSheet(adj_->Name());
  ASSERT_EQ(glSheetType, shtAdjustments);
  EP_AdjToggleAutoFilter();
  ASSERT_TRUE(adj_->AutoFilterMode());
  const int field = static_cast<int>(p.lColCategoryMinus) - adj_->AutoFilter()->range.left + 1;
  ASSERT_EQ(User().SetAutoFilterCriterion(field, "Food").error, "");
  ASSERT_TRUE(adj_->RowHidden(first + 3));
  auto row = [&](int r, long column) { return adj_->Cells(first + r, static_cast<int>(column)).Address(false, false); };
  const TBookState before = Take();

  ASSERT_EQ(Press(row(0, p.lColDate) + ":" + row(1, p.lColComments), "^x").error, "");
  ASSERT_EQ(Press(row(2, p.lColDate), "^v").error, "");
  std::vector<std::string> amounts;
  for (int r = 0; r < 5; ++r) amounts.push_back(adj_->Cells(first + r, static_cast<int>(p.lColAmount)).Text());
  EXPECT_EQ(amounts, (std::vector<std::string>{"", "", "10.00", "500.00", "20.00"}));
  ASSERT_EQ(User().Undo().error, "");
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

// The same five transactions with two rows added and not filled yet (rows 16 and 17), no
// filter: a person who copies or cuts a transaction, then deletes or adds transactions
// above it before pasting.
class CopyAcrossRowChangesTest : public ReorganiseFilteredTest {
 protected:
  void SetUp() override {
    TransactionTablesTest::SetUp();
    WriteRows({
        {"M20260115000001", Variant(46030.0), "Uncleared", "Baker", Variant(-10.0), "2026 Jan", "Food"},
        {"M20260115000002", Variant(46031.0), "Uncleared", "Grocer", Variant(-20.0), "2026 Jan", "Food"},
        {"M20260115000003", Variant(46032.0), "Uncleared", "Market", Variant(-30.0), "2026 Jan", "Food"},
        {"M20260115000004", Variant(46033.0), "Uncleared", "Landlord", Variant(-500.0), "2026 Jan", "Rent"},
        {"M20260115000005", Variant(46034.0), "Uncleared", "Deli", Variant(-40.0), "2026 Jan", "Food"},
        {"M20260115000006", Variant(kToday), "Uncleared", "", Variant(), "", ""},
        {"M20260115000007", Variant(kToday), "Uncleared", "", Variant(), "", ""},
    });
    User().ActivateSheet(ws_->Name());
    ASSERT_EQ(glSheetType, shtAccountData);
  }

  void DeleteTransactionIn(int row) {
    User().SelectRange("D" + std::to_string(row));
    Ui().ExpectMsgBox("Do you want to delete the selected transaction?", platform::kVbYes);
    EP_ASDeleteTransactions(ws_);
    Ui().Finish();
  }
  void AddTwoTransactionsAbove(int row) {
    User().SelectRange("D" + std::to_string(row));
    Ui().ExpectDialog("Add Transactions").SetText("txtQuantity", "2").Click("optBeforeSelected").Click("cmdOK");
    EP_ASAddTransaction(ws_);
    Ui().Finish();
  }
};

// A copy or cut of Grocer (B12:H12) follows Grocer's row when Delete Transactions takes
// Baker's row above it, or Add Transactions puts two rows above it: pasted into the first
// empty row, Grocer lands, and a cut still empties Grocer's row. Before, the paste took
// whatever stood at row 12 by then: Market, counted twice, or an empty new row. Deleting
// Grocer's own row ends the copy: the paste writes nothing. Undo of the paste puts the
// sheet back as it was before it.
TEST_F(CopyAcrossRowChangesTest, ACopyFollowsItsTransactionWhenRowsAboveAreDeletedOrAdded) {
  struct Case {
    const char* label;
    const char* key;
    std::function<void()> change;
    const char* at;
    std::vector<std::string> descriptions;  // D11:D19 after the paste
    double uncleared;                       // -600 at first
    bool pasted = true;
  };
  const Case kCases[] = {
      // -600 + 10 (Baker) - 20 (Grocer again).
      {"copy, Baker deleted",
       "^c",
       [&] { DeleteTransactionIn(11); },
       "B15",
       {"Grocer", "Market", "Landlord", "Deli", "Grocer", "", "", "", ""},
       -610.0},
      // -600 + 10: Grocer moved, counted once.
      {"cut, Baker deleted",
       "^x",
       [&] { DeleteTransactionIn(11); },
       "B15",
       {"", "Market", "Landlord", "Deli", "Grocer", "", "", "", ""},
       -590.0},
      {"copy, two added above Baker",
       "^c",
       [&] { AddTwoTransactionsAbove(11); },
       "B18",
       {"", "", "Baker", "Grocer", "Market", "Landlord", "Deli", "Grocer", ""},
       -620.0},
      {"cut, two added above Baker",
       "^x",
       [&] { AddTwoTransactionsAbove(11); },
       "B18",
       {"", "", "Baker", "", "Market", "Landlord", "Deli", "Grocer", ""},
       -600.0},
      // -600 + 20: Grocer deleted, nothing pasted.
      {"copy, Grocer deleted",
       "^c",
       [&] { DeleteTransactionIn(12); },
       "B15",
       {"Baker", "Market", "Landlord", "Deli", "", "", "", "", ""},
       -580.0,
       false},
      {"cut, Grocer deleted",
       "^x",
       [&] { DeleteTransactionIn(12); },
       "B15",
       {"Baker", "Market", "Landlord", "Deli", "", "", "", "", ""},
       -580.0,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Uncleared(), -600.0);
    ASSERT_EQ(Press("B12:H12", c.key).error, "");
    c.change();
    EXPECT_EQ(App().CutCopyMode() != 0, c.pasted);
    const TBookState before = Take();
    const platform::GestureResult pasted = Press(c.at, "^v");
    EXPECT_EQ(pasted.error, "") << pasted.Text();
    EXPECT_EQ(Rows11To19(4), c.descriptions);
    EXPECT_NEAR(Uncleared(), c.uncleared, 1e-9);
    if (c.pasted) {
      EXPECT_EQ(App().UndoCaption(), "&Undo Paste");
      ASSERT_EQ(User().Undo().error, "");
    }
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
    TearDown();
    SetUp();
  }
}

// A period filled down with the add-in's paste and ended with Enter, as a person does in
// the desktop spreadsheet: after the own paste the copy is still pending and Enter is the
// host's again, which pastes it once into the unlocked cell of the protected account
// sheet and ends the copy mode. The book needs calculating again, and Undo takes that
// paste back. Onto a locked cell the host's paste shows its protected-sheet message and
// changes nothing.
class EnterAfterPasteTest : public TransactionTablesTest {
 protected:
  void SetUp() override {
    TransactionTablesTest::SetUp();
    std::vector<TRow> rows;
    for (int i = 1; i <= 4; ++i)
      rows.push_back({"M2026011500000" + std::to_string(i), Variant(46030.0 + i), "Uncleared", "Lunch",
                      Variant(-10.0 * i), i == 1 ? "2026 Jan" : "", ""});
    WriteRows(rows);
    User().ActivateSheet(ws_->Name());
    ASSERT_EQ(glSheetType, shtAccountData);
  }
};

TEST_F(EnterAfterPasteTest, EnterAfterTheOwnPastePastesThePendingCopyOnce) {
  struct Case {
    const char* label;
    std::function<platform::GestureResult()> paste;
    const char* enter_at;
    bool locked = false;
  };
  const Case kCases[] = {
      {"after Ctrl+V", [&] { return User().PressKey("^v"); }, "F14"},
      {"after the Ribbon's Paste", [&] { return User().ExecuteRibbonCommand("Paste"); }, "F14"},
      {"onto a locked cell", [&] { return User().PressKey("^v"); }, "A14", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    User().SelectRange("F11");
    ASSERT_EQ(User().PressKey("^c").error, "");
    User().SelectRange("F12:F13");
    ASSERT_EQ(c.paste().error, "");
    ASSERT_EQ(ws_->GetRange("F13").Text(), "2026 Jan");
    ASSERT_NE(App().CutCopyMode(), 0);
    gsCalculatedBook = book_->Name();
    const TBookState pasted = Take();
    if (c.locked) Ui().ExpectMsgBox(platform::kProtectedCellMessage, platform::kVbOK);
    User().SelectRange(c.enter_at);
    const platform::GestureResult entered = User().PressKey("~");
    EXPECT_EQ(entered.error, "") << entered.Text();
    if (c.locked) {
      EXPECT_EQ(ChangesSince(pasted), std::vector<std::string>{});
      App().SetCutCopyMode(false);
      continue;
    }
    EXPECT_EQ(ws_->GetRange("F14").Text(), "2026 Jan");
    EXPECT_EQ(App().CutCopyMode(), 0);
    EXPECT_EQ(gsCalculatedBook, "");
    ASSERT_EQ(User().PressKey("~").error, "");
    EXPECT_EQ(App().ActiveCell()->Address(), "$F$15");
    ASSERT_EQ(User().Undo().error, "");
    EXPECT_EQ(ChangesSince(pasted), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace velmora
