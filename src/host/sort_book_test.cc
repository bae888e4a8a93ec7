// The host's sort on an account sheet and a Breakdown of a real Accounts Book: the add-in
// makes it on the sheet unprotected for it and protects the sheet again as it was once
// the sort is done; the host sorts the table's rows whole, and a sort that would move any
// other row (the titles, the summary block, the table's titles row, anything below the
// table) is refused as the protected sheet refuses it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "breakdown/breakdown_layout.h"
#include "budgets/category_table.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "host/control_events.h"
#include "host/rent_breakdown_fixture.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "platform/office/command_bars.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/snapshot.h"
#include "testing/subsystem_fixture.h"
#include "transactions/entry_points.h"
#include "transactions/table_test_support.h"

namespace velmora {
namespace {

using platform::Variant;

class AccountSortTest : public TransactionTablesTest {
 protected:
  // Baker -10, Grocer -20, Market -30 (Food), Landlord -500 (Rent) and Deli -40 (Food) in
  // rows 11 to 15, all Uncleared; Deli highlighted.
  void SetUp() override {
    TransactionTablesTest::SetUp();
    WriteRows({
        {"M20260115000001", Variant(46030.0), "Uncleared", "Baker", Variant(-10.0), "2026 Jan", "Food"},
        {"M20260115000002", Variant(46031.0), "Uncleared", "Grocer", Variant(-20.0), "2026 Jan", "Food"},
        {"M20260115000003", Variant(46032.0), "Uncleared", "Market", Variant(-30.0), "2026 Jan", "Food"},
        {"M20260115000004", Variant(46033.0), "Uncleared", "Landlord", Variant(-500.0), "2026 Jan", "Rent"},
        {"M20260115000005", Variant(46034.0), "Uncleared", "Deli", Variant(-40.0), "2026 Jan", "Food", "", true},
    });
    User().ActivateSheet(ws_->Name());
    ASSERT_EQ(glSheetType, shtAccountData);
    for (int row = 11; row <= 15; ++row) ids_[ws_->Cells(row, 4).Text()] = ws_->Cells(row, 1).Text();
  }

  // The descriptions of rows 11 to 15, top down.
  std::vector<std::string> Descriptions() {
    std::vector<std::string> texts;
    for (int row = 11; row <= 15; ++row) texts.push_back(ws_->Cells(row, 4).Text());
    return texts;
  }
  // Whether every row still has its own ID.
  bool RowsKeepTheirIDs() {
    for (int row = 11; row <= 15; ++row)
      if (ids_[ws_->Cells(row, 4).Text()] != ws_->Cells(row, 1).Text()) return false;
    return true;
  }
  double Uncleared() {
    App().Calculate();
    return ws_->GetRange("ptrTotalUncleared").Value().Number();
  }

  // The two ways the user reaches the host's buttons: the Ribbon's command and the
  // toolbar's button, each of which the add-in hooks.
  platform::GestureResult Sort(bool ribbon, bool descending) {
    return Sort(ribbon, descending ? kDescending : kAscending);
  }
  enum Button { kAscending, kDescending, kDialog };
  platform::GestureResult Sort(bool ribbon, Button button) {
    static const char* const kCommands[] = {"SortAscendingExcel", "SortDescendingExcel", "SortDialog"};
    static const int kIds[] = {platform::kIdSortAscending, platform::kIdSortDescending, platform::kIdSort};
    if (ribbon) return User().ExecuteRibbonCommand(kCommands[button]);
    return User().ClickControl(*App().GetCommandBars().FindControl(platform::ControlCriteria().WithId(kIds[button])));
  }

  // The descriptions and amounts of rows 11 to 16, top down ("Baker -10.00").
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 11; row <= 16; ++row) rows.push_back(ws_->Cells(row, 4).Text() + " " + ws_->Cells(row, 5).Text());
    return rows;
  }

  std::map<std::string, std::string> ids_;  // by description
};

// Sort Ascending with E12 selected puts the rows in the order of their amounts, each with
// its ID; the sheet is protected again, with the options it had, as soon as the sort is
// done. Undo gives the old order; Sort Descending the reverse.
TEST_F(AccountSortTest, SortingAnAccountSheetMovesWholeTransactions) {
  for (const bool ribbon : {true, false}) {
    SCOPED_TRACE(ribbon ? "Ribbon" : "toolbar");
    const platform::ProtectionOptions protection = ws_->Protection();
    const TBookState before = Take();
    const double total = Uncleared();
    EXPECT_DOUBLE_EQ(total, -600.0);

    User().SelectRange("E12");
    platform::GestureResult sorted = Sort(ribbon, false);
    EXPECT_EQ(sorted.error, "") << sorted.Text();
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Landlord", "Deli", "Market", "Grocer", "Baker"}));
    EXPECT_TRUE(RowsKeepTheirIDs());
    EXPECT_DOUBLE_EQ(Uncleared(), total);
    EXPECT_TRUE(ws_->ProtectContents());
    EXPECT_EQ(ws_->Protection(), protection);
    EXPECT_FALSE(gudtPendingProtection.bActive);

    EXPECT_EQ(App().UndoCaption(), "&Undo Sort");
    EXPECT_EQ(User().Undo().error, "");
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Baker", "Grocer", "Market", "Landlord", "Deli"}));
    User().SelectRange("E12");
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});

    sorted = Sort(ribbon, true);
    EXPECT_EQ(sorted.error, "") << sorted.Text();
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Baker", "Grocer", "Market", "Deli", "Landlord"}));
    EXPECT_TRUE(RowsKeepTheirIDs());
    EXPECT_EQ(User().Undo().error, "");
    User().SelectRange("E12");
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
  }
}

// The Amount column selected alone is part of the table: the host asks before it sorts,
// and Cancel changes nothing; expanding the selection sorts the table whole.
TEST_F(AccountSortTest, AColumnSelectedAloneAsksFirst) {
  const TBookState before = Take();
  User().SelectRange("E11:E15");
  Ui().ExpectDialog("Sort Warning").Click("cmdCancel");
  EXPECT_EQ(Sort(true, false).error, "");
  User().SelectRange("E11:E15");
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
  EXPECT_EQ(App().UndoCaption(), "Can't Undo");

  Ui().ExpectDialog("Sort Warning").PressEnter();
  EXPECT_EQ(Sort(true, false).error, "");
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Landlord", "Deli", "Market", "Grocer", "Baker"}));
  EXPECT_TRUE(RowsKeepTheirIDs());
}

// With the table filtered to Food, Landlord's hidden row stays where it is and the rows
// shown are sorted among their places. The filter leaves out the ID and highlight
// columns; they go along with their rows all the same.
TEST_F(AccountSortTest, AFilteredTableSortsTheRowsShown) {
  EP_ASToggleAutoFilter(ws_);
  ASSERT_EQ(User().SetAutoFilterCriterion(6, "Food").error, "");
  ASSERT_TRUE(ws_->RowHidden(14));
  const double total = Uncleared();
  User().SelectRange("E12");
  const platform::GestureResult sorted = Sort(true, false);
  EXPECT_EQ(sorted.error, "") << sorted.Text();
  EXPECT_EQ(Descriptions(), (std::vector<std::string>{"Deli", "Market", "Grocer", "Landlord", "Baker"}));
  EXPECT_TRUE(ws_->RowHidden(14));
  EXPECT_TRUE(RowsKeepTheirIDs());
  EXPECT_EQ(ws_->Cells(11, 9).Text(), "\xE2\x80\xA2");
  EXPECT_DOUBLE_EQ(Uncleared(), total);
}

// A cut that empties the first row of transactions leaves the column titles over blank
// cells. A sort from an amount, or from an ID beside the filter's columns, still takes
// the titles for what they are: row 10 keeps them, and every transaction stays in the
// table and in the account's totals (where before the titles were sorted in among the
// rows and the transaction sorted above them dropped out of the Uncleared total).
TEST_F(AccountSortTest, AnEmptiedFirstRowKeepsTheTitlesInPlace) {
  WriteRows({
      {"M20260115000001", Variant(), "", "", Variant(), "", ""},
      {"M20260115000002", Variant(46031.0), "Uncleared", "Grocer", Variant(-20.0), "2026 Jan", "Food"},
      {"M20260115000003", Variant(46032.0), "Uncleared", "Market", Variant(-30.0), "2026 Jan", "Food"},
      {"M20260115000004", Variant(46033.0), "Uncleared", "Landlord", Variant(-500.0), "2026 Jan", "Rent"},
      {"M20260115000005", Variant(46034.0), "Uncleared", "Deli", Variant(-40.0), "2026 Jan", "Food"},
  });
  ids_.clear();
  for (int row = 11; row <= 15; ++row) ids_[ws_->Cells(row, 4).Text()] = ws_->Cells(row, 1).Text();
  struct Case {
    const char* label;
    bool filtered;  // to Food: the emptied row and Landlord's hidden
    const char* cell;
    bool descending;
    std::vector<std::string> descriptions;
  };
  const Case kCases[] = {
      {"from an amount", false, "E12", false, {"Landlord", "Deli", "Market", "Grocer", ""}},
      {"from an ID beside the filter's columns", true, "A12", true, {"", "Deli", "Market", "Landlord", "Grocer"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    if (c.filtered) {
      EP_ASToggleAutoFilter(ws_);
      ASSERT_EQ(User().SetAutoFilterCriterion(6, "Food").error, "");
    }
    User().SelectRange(c.cell);
    const TBookState before = Take();
    EXPECT_DOUBLE_EQ(Uncleared(), -590.0);
    const platform::GestureResult sorted = Sort(true, c.descending);
    EXPECT_EQ(sorted.error, "") << sorted.Text();
    EXPECT_EQ(ws_->GetRange("A10").Text(), "ID");
    EXPECT_EQ(ws_->GetRange("E10").Text(), "Amount");
    EXPECT_EQ(Descriptions(), c.descriptions);
    EXPECT_TRUE(RowsKeepTheirIDs());
    EXPECT_DOUBLE_EQ(Uncleared(), -590.0);
    EXPECT_EQ(User().Undo().error, "");
    User().SelectRange(c.cell);
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
  }
}

// A sort keeps to the rows of the transaction table: from any of its cells or from its
// titles row, by a button or the Sort dialog, it sorts them whole, or the columns chosen
// after the Sort Warning. One that would take any other row (the account's titles, the
// summary block, whose figures the Balance Sheet and the Income Statement read by place,
// the table's titles row, a row below the table) shows the host's protected-cell message
// and moves nothing. Cancelled, nothing moves either; in every case the sheet is protected
// again with its options once the gesture is over, and Undo puts a sort back exactly.
TEST_F(AccountSortTest, ASortKeepsToTheTransactionTable) {
  using Answer = std::function<void(platform::ScriptedDriver&)>;
  struct Case {
    const char* label;
    const char* selection;
    Button button;
    Answer answer;                  // to the Sort Warning or the Sort dialog; none when neither shows
    std::vector<std::string> rows;  // rows 11 to 16 after the sort; empty: refused with the message
  };
  const Answer expand = [](platform::ScriptedDriver& ui) { ui.ExpectDialog("Sort Warning").PressEnter(); };
  const Answer selection_alone = [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Sort Warning").Click("optContinue").Click("cmdSort");
  };
  const Answer as_offered = [](platform::ScriptedDriver& ui) { ui.ExpectDialog("Sort").PressEnter(); };
  const std::vector<std::string> unsorted = {"Baker -10.00",     "Grocer -20.00", "Market -30.00",
                                             "Landlord -500.00", "Deli -40.00",   " "};
  const std::vector<std::string> by_amount = {"Landlord -500.00", "Deli -40.00",  "Market -30.00",
                                              "Grocer -20.00",    "Baker -10.00", " "};
  const Case kCases[] = {
      {"from an amount", "E12", kAscending, nullptr, by_amount},
      {"from the table's titles row", "E10", kAscending, nullptr, by_amount},
      {"the Sort dialog from an amount", "E12", kDialog, as_offered, by_amount},
      {"the amounts alone, after the Sort Warning",
       "E11:E15",
       kAscending,
       selection_alone,
       {"Baker -500.00", "Grocer -40.00", "Market -30.00", "Landlord -20.00", "Deli -10.00", " "}},
      {"the Bank statement total", "B5", kDescending, nullptr, {}},
      {"the account's name", "B1", kAscending, nullptr, {}},
      {"the titles and the table, the selection alone", "A3:I30", kAscending, selection_alone, {}},
      {"the titles and the table, expanded", "A3:I30", kAscending, expand, {}},
      {"the Sort dialog from the summary block", "B6", kDialog, as_offered, {}},
      {"the Sort dialog taking the table's titles for data",
       "E12",
       kDialog,
       [](platform::ScriptedDriver& ui) { ui.ExpectDialog("Sort").Click("optNoHeaderRow").PressEnter(); },
       {}},
      {"the Sort Warning cancelled", "A3:I30", kAscending,
       [](platform::ScriptedDriver& ui) { ui.ExpectDialog("Sort Warning").Click("cmdCancel"); }, unsorted},
      {"the Sort dialog cancelled", "E12", kDialog,
       [](platform::ScriptedDriver& ui) { ui.ExpectDialog("Sort").Click("cmdCancel"); }, unsorted},
  };
  // An opening balance, so that a sort of the summary block would move a figure.
  ASSERT_EQ(User().TypeInto("B4", "1000").error, "");
  for (const bool ribbon : {true, false}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.label) + (ribbon ? ", Ribbon" : ", toolbar"));
      const platform::ProtectionOptions protection = ws_->Protection();
      User().SelectRange(c.selection);
      const TBookState before = Take();
      if (c.answer) c.answer(Ui());
      if (c.rows.empty()) Ui().ExpectMsgBox(platform::kProtectedCellMessage, platform::kVbOK);
      const platform::GestureResult sorted = Sort(ribbon, c.button);
      EXPECT_EQ(sorted.error, "") << sorted.Text();
      EXPECT_EQ(Rows(), c.rows.empty() ? unsorted : c.rows);
      EXPECT_TRUE(ws_->ProtectContents());
      EXPECT_EQ(ws_->Protection(), protection);
      EXPECT_FALSE(gudtPendingProtection.bActive);
      if (c.rows.empty() || c.rows == unsorted) {
        EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
        continue;
      }
      if (c.rows == by_amount) EXPECT_TRUE(RowsKeepTheirIDs());
      EXPECT_EQ(App().UndoCaption(), "&Undo Sort");
      EXPECT_EQ(User().Undo().error, "");
      User().SelectRange(c.selection);
      EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
    }
  }
}

// A row typed under the table, with no ID, is not the table's: a sort whose block takes it
// is refused, and the row stays where it is.
TEST_F(AccountSortTest, ARowBelowTheTableIsNotSorted) {
  ws_->Unprotect("");
  ws_->GetRange("D16").SetValue(Variant("a note"));
  ProtectSheetByType(ws_, shtAccountData);
  User().SelectRange("E12");
  const TBookState before = Take();
  Ui().ExpectMsgBox(platform::kProtectedCellMessage, platform::kVbOK);
  EXPECT_EQ(Sort(true, kDescending).error, "");
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
  EXPECT_TRUE(ws_->ProtectContents());
}

// A sheet still unprotected for a sort (one that could not protect it again) meets the
// own cut, copy, paste and Enter protected: each protects it again first, as a selection
// does. A paste then is the add-in's, which writes only the rows the filter shows: Landlord,
// hidden, keeps its category, where the host's paste would have written it.
TEST_F(AccountSortTest, TheOwnClipboardKeysProtectASheetLeftUnprotectedForASort) {
  EP_ASToggleAutoFilter(ws_);
  ASSERT_EQ(User().SetAutoFilterCriterion(6, "Food").error, "");
  ASSERT_TRUE(ws_->RowHidden(14));
  const platform::ProtectionOptions protection = ws_->Protection();
  struct Case {
    const char* label;
    const char* copy;  // the key that copies G11 first; null: none
    const char* key;   // pressed on G11:G15 with the sheet left unprotected
  };
  const Case kCases[] = {
      {"cut", nullptr, "^x"},
      {"copy", nullptr, "^c"},
      {"paste", "^c", "^v"},
      {"Enter", "^c", "~"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    if (c.copy) {
      User().SelectRange("G11");
      ASSERT_EQ(User().PressKey(c.copy).error, "");
    }
    User().SelectRange("G11:G15");
    UnprotectSheetTemporarily(ws_, gudtPendingProtection);
    ASSERT_FALSE(ws_->ProtectContents());
    EXPECT_EQ(User().PressKey(c.key).error, "");
    EXPECT_TRUE(ws_->ProtectContents());
    EXPECT_EQ(ws_->Protection(), protection);
    EXPECT_FALSE(gudtPendingProtection.bActive);
    EXPECT_EQ(ws_->GetRange("G14").Text(), "Rent");
    User().PressKey("{ESC}");
  }
}

// On a Breakdown the block above the table (the category, period, duration and account it
// lists, which Save Back reads) never sorts; the table's rows do, and Undo puts them back.
class BreakdownSortTest : public RentBreakdownTest {
 protected:
  void SetUp() override {
    RentBreakdownTest::SetUp();
    ws_ = breakdown_;
    p_ = breakdown_layout_;
    ASSERT_EQ(p_.lLastRow - p_.lHeaderRow, 3);
  }

  // The amounts of the table, top down.
  std::vector<std::string> Amounts() {
    std::vector<std::string> amounts;
    for (long r = p_.lHeaderRow + 1; r <= p_.lLastRow; ++r) amounts.push_back(ws_->Cells(r, p_.lAmountColumn).Text());
    return amounts;
  }

  std::shared_ptr<platform::Worksheet> ws_;
  TBDSheetParams p_;
};

TEST_F(BreakdownSortTest, TheBlockAboveTheTableNeverSorts) {
  const platform::ProtectionOptions protection = ws_->Protection();
  const std::vector<std::string> unsorted = Amounts();
  const std::string amount = ws_->Cells(p_.lHeaderRow + 1, p_.lAmountColumn).Address(false, false);
  struct Case {
    const char* label;
    std::string selection;
    const char* command;
    bool sorted;
  };
  const Case kCases[] = {
      {"the period of the header block", "A4", "SortAscendingExcel", false},
      {"the header block whole", "A3:B6", "SortDescendingExcel", false},
      {"an amount of the table", amount, "SortDescendingExcel", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    User().SelectRange(c.selection);
    const platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*ws_->Parent());
    if (!c.sorted) Ui().ExpectMsgBox(platform::kProtectedCellMessage, platform::kVbOK);
    EXPECT_EQ(User().ExecuteRibbonCommand(c.command).error, "");
    EXPECT_TRUE(ws_->ProtectContents());
    EXPECT_EQ(ws_->Protection(), protection);
    if (c.sorted) {
      EXPECT_EQ(Amounts(), (std::vector<std::string>{"-25.00", "-100.00", "-800.00"}));
      EXPECT_EQ(User().Undo().error, "");
      User().SelectRange(c.selection);
    }
    EXPECT_EQ(Amounts(), unsorted);
    EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*ws_->Parent())),
              std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace velmora
