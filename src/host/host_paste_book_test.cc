// The host's own paste on an account sheet the user has unprotected, where the add-in
// hands the paste to the host: its Undo gives the cells back their drop-down lists, so
// that a type outside the list is refused again and the account's totals keep every row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/globals.h"
#include "transactions/table_test_support.h"

namespace velmora {
namespace {

using platform::Variant;

class HostPasteBookTest : public TransactionTablesTest {
 protected:
  // Salary 2,500 and Rent −910, both Bank statement, in rows 11 and 12; the sheet
  // unprotected by the user.
  void SetUp() override {
    TransactionTablesTest::SetUp();
    WriteRows({
        {"M20260115000001", Variant(46030.0), "Bank statement", "Salary", Variant(2500.0), "2026 Jan", ""},
        {"M20260115000002", Variant(46031.0), "Bank statement", "Rent", Variant(-910.0), "2026 Jan", ""},
    });
    User().ActivateSheet(ws_->Name());
    ASSERT_EQ(glSheetType, shtAccountData);
    ws_->Unprotect("");
  }

  platform::GestureResult Press(const std::string& address, const std::string& key) {
    User().SelectRange(address);
    return User().PressKey(key);
  }
  double BankStatementTotal() {
    App().Calculate();
    return ws_->GetRange("ptrTotalBankStat").Value().Number();
  }
};

// A description copied or cut over Salary's type (C11), then undone: C11 reads "Bank
// statement" with its list again, and "zzz" typed there is refused; the Bank statement
// total stays 1,590 (2,500 − 910), where a type taken without a word would leave −910.
TEST_F(HostPasteBookTest, UndoOfTheHostsPasteGivesTheTypeItsListBack) {
  struct Case {
    const char* label;
    const char* key;
  };
  const Case kCases[] = {{"copy", "^c"}, {"cut", "^x"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(BankStatementTotal(), 1590.0);
    const TBookState before = Take();
    const long actions = Actions();
    ASSERT_EQ(Press("D12", c.key).error, "");
    const platform::GestureResult pasted = Press("C11", "^v");
    ASSERT_EQ(pasted.error, "") << pasted.Text();
    EXPECT_EQ(ws_->GetRange("C11").Value(), Variant("Rent"));
    EXPECT_EQ(Actions(), actions) << "the host's paste, not the add-in's";
    ASSERT_EQ(User().Undo().error, "");
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});

    Ui().ExpectMsgBox("Please select a valid transaction type from the drop-down list.", platform::kVbCancel);
    EXPECT_FALSE(User().TypeInto("C11", "zzz").done);
    Ui().Finish();
    EXPECT_EQ(ws_->GetRange("C11").Value(), Variant("Bank statement"));
    EXPECT_EQ(BankStatementTotal(), 1590.0);
    App().SetCutCopyMode(false);
  }
}

}  // namespace
}  // namespace velmora
