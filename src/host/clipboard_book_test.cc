// The add-in's own cut, copy and paste on an account sheet of a real Accounts Book whose
// table the user has filtered: what the paste takes is what the filter shows, once, and a
// cut leaves the rows the filter hides where they were.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace velmora
