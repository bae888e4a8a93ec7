// The host's sort on an account sheet of a real Accounts Book: the add-in unprotects the
// sheet for it, the host sorts the table's rows whole, and the next selection protects the
// sheet again as it was.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "host/control_events.h"
#include "platform/office/command_bars.h"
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
    if (ribbon) return User().ExecuteRibbonCommand(descending ? "SortDescendingExcel" : "SortAscendingExcel");
    const int id = descending ? platform::kIdSortDescending : platform::kIdSortAscending;
    return User().ClickControl(*App().GetCommandBars().FindControl(platform::ControlCriteria().WithId(id)));
  }

  std::map<std::string, std::string> ids_;  // by description
};

// Sort Ascending with E12 selected puts the rows in the order of their amounts, each with
// its ID; the sheet stays unprotected until the next selection protects it again with the
// options it had. Undo gives the old order; Sort Descending the reverse.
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
    EXPECT_FALSE(ws_->ProtectContents());
    EXPECT_TRUE(gudtPendingProtection.bActive);
    User().SelectRange("B3");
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

}  // namespace
}  // namespace velmora
