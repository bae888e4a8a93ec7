#include "transactions/delete_collected.h"
#include "transactions/row_insertion.h"

#include "foundation/undo_rollback.h"
#include "platform/forms/ui_driver.h"
#include "platform/system/keyboard.h"
#include "transactions/collect.h"
#include "transactions/table_test_support.h"

namespace velmora {
namespace {

using platform::Variant;

const long kJan = 46023;  // 2026-01-01

class DeleteCollectedTest : public TransactionTablesTest {
 protected:
  // A table of n rows T1..Tn, row i with the amount i.
  void WriteTable(long n) {
    std::vector<TRow> rows;
    for (long i = 1; i <= n; ++i)
      rows.push_back(
          {"T" + std::to_string(i), Variant(kJan), "Accrual", "", Variant(static_cast<double>(i)), "2026 Jan", "Food"});
    WriteRows(rows);
    p_ = Layout();
  }

  // Records of the table rows given relative to the header; amount Empty keeps the row's.
  CollectionPtr<CTransaction> Records(const std::vector<long>& rows) {
    CollectionPtr<CTransaction> all, some = NewCollection<CTransaction>();
    EXPECT_TRUE(bASCollectTransactions(account_, all, 1, TCollectFilter{}, nullptr));
    for (long r : rows) some->Add(all->Item(r));
    return some;
  }

  std::vector<std::string> TableIDs() { return IDs(ws_, p_.lFirstRow, p_.lColID); }
  static std::vector<std::string> Named(std::initializer_list<int> numbers) {
    std::vector<std::string> ids;
    for (int n : numbers) ids.push_back("T" + std::to_string(n));
    return ids;
  }
  Variant OpeningBalance() { return ws_->GetRange("ptrOpeningBalance").Value(); }

  TASSheetParams p_;
};

TEST_F(DeleteCollectedTest, RunsGoFromTheBottomUpInAnyOrderAndComeBackOnUndo) {
  WriteTable(10);
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  gsCalculatedBook = book_->Name();
  // Out of order and with a row twice: sorted first, the repeat skipped.
  ASSERT_TRUE(bASDeleteCollected(account_, Records({9, 4, 6, 5, 5}), false, true)) << PendingError().sDescription;
  EXPECT_EQ(TableIDs(), Named({1, 2, 3, 7, 8, 10}));
  ASSERT_EQ(Actions(), 2);
  const std::string kBlocks[] = {ws_->Cells(p_.lFirstRow + 9, p_.lFirstCol).Resize(1, 9).Address(),
                                 ws_->Cells(p_.lFirstRow + 4, p_.lFirstCol).Resize(3, 9).Address()};
  for (long i = 1; i <= 2; ++i) {
    EXPECT_EQ(ActionType(i), uaDeletedRows) << i;
    EXPECT_EQ(UndoState().mcolActions->Item(i)->sString, kBlocks[i - 1]) << i;
  }
  EXPECT_EQ(gsCalculatedBook, "");
  EXPECT_TRUE(ws_->ProtectContents());
  EXPECT_EQ(ws_->GetRange("rngAmount").RowsCount(), 6);
  EXPECT_EQ(ws_->GetRange("ptrLastAmount").Row(), p_.lFirstRow + 6);
  EXPECT_EQ(OpeningBalance(), Variant(0.0));

  EP_UNUndo(true);
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

TEST_F(DeleteCollectedTest, AmountsCarriedIntoTheOpeningBalance) {
  struct Case {
    const char* what;
    bool carry;
    Variant opening;
    Variant expected;
  } const kCases[] = {
      {"an empty cell counts as 0", true, Variant(), Variant(70.0)},
      {"added to the balance", true, Variant(5.25), Variant(75.25)},
      {"not carried", false, Variant(5.25), Variant(5.25)},
  };
  for (const Case& c : kCases) {
    WriteRows({{"T1", Variant(kJan), "Accrual", "", Variant(100.0), "2026 Jan", ""},
               {"T2", Variant(kJan), "Accrual", "", Variant(), "2026 Jan", ""},
               {"T3", Variant(kJan), "Accrual", "", Variant(-30.0), "2026 Jan", ""},
               {"T4", Variant(kJan), "Accrual", "", Variant(1.0), "2026 Jan", ""}});
    p_ = Layout();
    ws_->Unprotect("");
    ws_->GetRange("ptrOpeningBalance").SetValue(c.opening);
    ProtectSheetByType(ws_, shtAccountData);
    const auto before = Take();
    UNStartRecording("EP_Test", "Nothing");
    // The empty Amount is no amount and adds nothing.
    ASSERT_TRUE(bASDeleteCollected(account_, Records({1, 2, 3}), c.carry, false)) << c.what;
    EXPECT_EQ(OpeningBalance(), c.expected) << c.what;
    EXPECT_EQ(TableIDs(), Named({4})) << c.what;
    EXPECT_EQ(ActionType(1), c.carry ? uaRangeFormulas : uaDeletedRows) << c.what;
    EP_UNUndo(true);
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{}) << c.what;
  }
}

TEST_F(DeleteCollectedTest, AnEmptiedTableKeepsAStyledInputRow) {
  WriteTable(3);
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  ASSERT_TRUE(bASDeleteCollected(account_, Records({1, 2, 3}), false, false));
  EXPECT_EQ(TableIDs(), std::vector<std::string>{});
  const long r = p_.lFirstRow + 1;
  for (long c = p_.lFirstCol; c <= p_.lLastCol; ++c) {
    const char* expected = c == p_.lColID ? "TableCell_Grey" : c <= p_.lColComments ? "TableCell" : nullptr;
    if (expected) {
      EXPECT_EQ(ws_->Cells(r, c).Style(), expected) << c;
    }
  }
  // The whole row format, as the Delete command leaves it and the Undo of an Add puts it
  // back, locked until the next Add.
  EXPECT_EQ(ws_->Cells(r, p_.lColDate).NumberFormat(), kTableDateFormat);
  EXPECT_EQ(ws_->Cells(r, p_.lColAmount).NumberFormat(), kTableAmountFormat);
  ASSERT_TRUE(ws_->Cells(r, p_.lColPeriod).Validation());
  EXPECT_EQ(ws_->Cells(r, p_.lColPeriod).Validation()->formula1, "=lstPeriods");
  EXPECT_TRUE(ws_->Cells(r, p_.lColAmount).Locked());
  EXPECT_EQ(ws_->SheetNames().Find("rngSelectable")->RefersToR1C1(), "=FALSE");
  EP_UNUndo(true);
  // The rows go back as sheet rows, so a reference reaching to the sheet's last row is
  // as long as before.
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

TEST_F(DeleteCollectedTest, AdjustmentRowsGoOnceAndTheirSidesCarryWhatWasCollectedAlone) {
  struct Case {
    const char* what;
    std::vector<long> items;  // of the collection: A1 plus, A1 minus, A2 plus, A2 minus
    double expected;
    std::vector<std::string> left;
  } const kCases[] = {
      {"both sides cancel out", {1, 2}, 0, {"A2"}},
      {"the plus side alone", {1}, 50, {"A2"}},
      {"the minus side alone", {2}, -50, {"A2"}},
      // The emptied table keeps its input row; the undo puts both rows back above it.
      {"every row", {1, 2, 3, 4}, 0, {}},
  };
  for (const Case& c : kCases) {
    WriteAdjRows({{"A1", Variant(kJan), Variant(50.0), "2026 Jan", "Food", "Rent"},
                  {"A2", Variant(kJan), Variant(20.0), "2026 Jan", "Rent", "Food"}});
    const TADJSheetParams a = AdjLayout();
    CollectionPtr<CTransaction> all, col = NewCollection<CTransaction>();
    ASSERT_TRUE(bADJCollectTransactions(all, 1, TCollectFilter{}, nullptr));
    ASSERT_EQ(all->Count(), 4) << c.what;
    for (long i : c.items) col->Add(all->Item(i));
    const auto before = Take();
    UNStartRecording("EP_Test", "Nothing");
    ASSERT_TRUE(bAdjDeleteCollected(col, true, true)) << c.what;
    EXPECT_EQ(adj_->GetRange("ptrOB").Value(), Variant(c.expected)) << c.what;
    EXPECT_EQ(IDs(adj_, a.lFirstRow, a.lColID), c.left) << c.what;
    EXPECT_EQ(Actions(), 2) << c.what;  // the opening balance and one block
    EXPECT_TRUE(adj_->ProtectContents()) << c.what;
    EP_UNUndo(true);
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{}) << c.what;
  }
}

// A row the filter no longer matches may show (added or changed since the user filtered);
// the Undo of a deletion from the filtered Adjustments sheet applies the filter again and
// must still leave it shown.
TEST_F(DeleteCollectedTest, TheUndoLeavesShownAnAdjustmentTheFilterDoesNotMatch) {
  WriteAdjRows({{"A1", Variant(kJan), Variant(50.0), "2026 Jan", "Food", "Rent"},
                {"A2", Variant(kJan), Variant(40.0), "2026 Jan", "Rent", "Food"},
                {"A3", Variant(kJan), Variant(5.0), "2026 Jan", "Rent", "Food"}});
  const TADJSheetParams a = AdjLayout();
  adj_->Unprotect("");
  adj_->Cells(a.lFirstRow, a.lFirstCol)
      .Resize(4, a.lNumCols)
      .AutoFilter(a.lColAmount - a.lFirstCol + 1, Variant(">30"));
  const int a3 = static_cast<int>(a.lFirstRow + 3);
  ASSERT_TRUE(adj_->RowHidden(a3));
  adj_->SetRowsHidden(a3, a3, false);
  ProtectSheetByType(adj_, shtAdjustments);
  CollectionPtr<CTransaction> all, col = NewCollection<CTransaction>();
  ASSERT_TRUE(bADJCollectTransactions(all, 1, TCollectFilter{}, nullptr));
  col->Add(all->Item(1));  // A1, its plus side
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  ASSERT_TRUE(bAdjDeleteCollected(col, true, true));
  EXPECT_EQ(IDs(adj_, a.lFirstRow, a.lColID), (std::vector<std::string>{"A2", "A3"}));
  EP_UNUndo(true);
  EXPECT_FALSE(adj_->RowHidden(a3));
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

TEST_F(DeleteCollectedTest, NothingToDeleteChangesNothing) {
  WriteTable(2);
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  gsCalculatedBook = book_->Name();
  auto col = Records({1});
  EXPECT_TRUE(bASDeleteCollected(Account("Gone", "No such sheet"), col, true, true));
  EXPECT_TRUE(bASDeleteCollected(account_, NewCollection<CTransaction>(), true, true));
  EXPECT_TRUE(bAdjDeleteCollected(nullptr, true, true));
  EXPECT_EQ(Actions(), 0);
  EXPECT_EQ(gsCalculatedBook, book_->Name());
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

TEST_F(DeleteCollectedTest, TheAutoFilterComesBackAlsoAfterAFailure) {
  struct Case {
    const char* what;
    bool esc;
  } const kCases[] = {{"deleted", false}, {"stopped by Esc", true}};
  for (const Case& c : kCases) {
    WriteTable(1000);
    ws_->Unprotect("");
    ws_->GetRange("ptrOpeningBalance").SetValue(Variant(0.0));
    const platform::Range table = ws_->Cells(p_.lFirstRow, p_.lFirstCol).Resize(1001, 9);
    table.AutoFilter(p_.lColAmount - p_.lFirstCol + 1, Variant(">500"));
    ProtectSheetByType(ws_, shtAccountData);
    const auto filters = ws_->AutoFilter()->filters;
    std::vector<long> rows;
    for (long r = 1; r <= 1000; ++r) rows.push_back(r);
    auto col = Records(rows);
    if (c.esc) {
      System().keyboard.PressAtPoll(System().keyboard.Polls() + 1);
      Ui().ExpectMsgBox("Interrupt the operation?", platform::kVbYes);
    }
    EXPECT_EQ(bASDeleteCollected(account_, col, true, false), !c.esc) << c.what << PendingError().sDescription;
    ClearPendingError();
    ASSERT_NE(ws_->AutoFilter(), nullptr) << c.what;
    EXPECT_EQ(ws_->AutoFilter()->filters, filters) << c.what;
    EXPECT_TRUE(ws_->FilterMode()) << c.what;
    // Stopped before the first deletion: the table and its balance are as they were.
    EXPECT_EQ(TableIDs().size(), c.esc ? 1000u : 0u) << c.what;
    EXPECT_EQ(OpeningBalance(), Variant(c.esc ? 0.0 : 500500.0)) << c.what;
    ws_->Unprotect("");
    ws_->SetAutoFilterMode(false);
  }
}

TEST_F(DeleteCollectedTest, EscAtTheSecondPollStopsAMassDeletionWhichUndoRestores) {
  WriteTable(2200);
  // Every row but each hundredth: 2178 records in 22 runs of 99 rows, polled at the
  // 2000th and the 1000th record from the end.
  std::vector<long> rows;
  for (long r = 1; r <= 2200; ++r)
    if (r % 100 != 0) rows.push_back(r);
  auto col = Records(rows);
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  System().keyboard.PressAtPoll(System().keyboard.Polls() + 2);
  Ui().ExpectMsgBox("Interrupt the operation?", platform::kVbYes);
  EXPECT_FALSE(bASDeleteCollected(account_, col, true, true));
  ClearPendingError();
  // The runs of rows 2101-2199 down to 1101-1199 went; the run holding the 1000th record
  // (rows 1001-1099) was still open.
  const auto ids = TableIDs();
  ASSERT_EQ(ids.size(), 1111u);
  EXPECT_EQ(ids[1099], "T1100");
  EXPECT_EQ(ids[1100], "T1200");
  EXPECT_EQ(ids[1110], "T2200");
  EXPECT_EQ(Actions(), 12);  // the opening balance and 11 blocks
  EXPECT_EQ(OpeningBalance(), Variant(0.0));
  EXPECT_TRUE(ws_->ProtectContents());
  EP_UNUndo(true);
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
