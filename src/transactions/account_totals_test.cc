/*
 * Tests ASReadTotals and ASSetOpeningBalance against the sheet set up by TransactionTablesTest.
 * Take and ChangesSince compare snapshots of the book to show that undo, or doing nothing, leaves
 * it unchanged.
 */
#include "transactions/account_totals.h"

#include "foundation/undo_rollback.h"
#include "platform/app/application.h"
#include "transactions/table_test_support.h"

namespace velmora {
namespace {

using platform::Variant;

const long kJan = 46023;  // 2026-01-01

class AccountTotalsTest : public TransactionTablesTest {};

TEST_F(AccountTotalsTest, TotalsAreRecalculatedBeforeTheyAreRead) {
  // With manual calculation, correct totals can only come from the Calculate inside ASReadTotals.
  App().SetCalculation(platform::kXlCalculationManual);
  ws_->Unprotect("");
  // An empty opening balance cell has to read as 0.
  ws_->GetRange("ptrOpeningBalance").SetValue(Variant());
  TAccountTotals t;
  ASSERT_NO_THROW(ASReadTotals(account_, t));
  EXPECT_EQ(t.lNumRows, 0);
  EXPECT_EQ(t.dOpeningBalance, 0);  // an empty cell
  EXPECT_EQ(t.dTotal, 0);

  // Bank statement 100 - 20 = 80, uncleared -30, accrual 5; with the opening balance of 1000 the
  // total is 1055.
  WriteRows({{"T1", Variant(kJan), "Bank statement", "", Variant(100.0), "2026 Jan", ""},
             {"T2", Variant(kJan), "Bank statement", "", Variant(-20.0), "2026 Jan", ""},
             {"T3", Variant(kJan), "Uncleared", "", Variant(-30.0), "2026 Jan", ""},
             {"T4", Variant(kJan), "Accrual", "", Variant(5.0), "2026 Jan", ""}});
  ws_->Unprotect("");
  ws_->GetRange("ptrOpeningBalance").SetValue(Variant(1000.0));
  ASReadTotals(account_, t);
  EXPECT_EQ(t.dOpeningBalance, 1000);
  EXPECT_EQ(t.dBankStatement, 80);
  EXPECT_EQ(t.dUncleared, -30);
  EXPECT_EQ(t.dAccruals, 5);
  EXPECT_EQ(t.dTotal, 1055);
  EXPECT_EQ(t.lNumRows, 4);
}

TEST_F(AccountTotalsTest, SettingTheOpeningBalanceIsOneUndoableChange) {
  ws_->Unprotect("");
  // A formula here shows that the new value replaces it and that undo brings it back.
  ws_->GetRange("ptrOpeningBalance").SetFormula(Variant("=10*2"));
  ProtectSheetByType(ws_, shtAccountData);
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  // Setting the name beforehand makes the clearing visible.
  gsCalculatedBook = book_->Name();
  ASSetOpeningBalance(account_, Variant(123.45));
  EXPECT_EQ(ws_->GetRange("ptrOpeningBalance").Value(), Variant(123.45));
  EXPECT_FALSE(ws_->GetRange("ptrOpeningBalance").HasFormula());
  EXPECT_EQ(gsCalculatedBook, "");
  // The sheet is protected again after the write.
  EXPECT_TRUE(ws_->ProtectContents());
  ASSERT_EQ(Actions(), 1);
  EXPECT_EQ(ActionType(1), uaRangeFormulas);
  EP_UNUndo(true);
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

TEST_F(AccountTotalsTest, AnAccountWithoutItsDataSheetHasNothing) {
  auto gone = Account("Gone", "No such sheet");
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  TAccountTotals t;
  // Non-zero starting values show that the call resets them.
  t.dTotal = 7;
  t.lNumRows = 3;
  ASReadTotals(gone, t);
  EXPECT_EQ(t.dTotal, 0);
  EXPECT_EQ(t.lNumRows, 0);
  ASSetOpeningBalance(gone, Variant(5.0));
  // Nothing is recorded for undo when the sheet is missing.
  EXPECT_EQ(Actions(), 0);
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
