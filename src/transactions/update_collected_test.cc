#include "transactions/update_collected.h"

#include "foundation/undo_rollback.h"
#include "transactions/collect.h"
#include "transactions/table_test_support.h"

namespace velmora {
namespace {

using platform::Variant;

const long kJan = 46023;  // 2026-01-01

class UpdateCollectedTest : public TransactionTablesTest {
 protected:
  void SetUp() override {
    TransactionTablesTest::SetUp();
    std::vector<TRow> rows;
    for (int i = 1; i <= 12; ++i)
      rows.push_back({"T" + std::to_string(i), Variant(kJan + i), "Bank statement", "row " + std::to_string(i),
                      Variant(i * 10.0), "2026 Jan", i % 2 ? "Food" : "Rent"});
    WriteRows(rows);
    WriteAdjRows({
        {"A1", Variant(kJan), Variant(50.0), "2026 Jan", "Food", "Rent", "move"},
        {"A2", Variant(kJan), Variant(20.0), "2026 Jan", "Rent", "Food"},
    });
    p_ = Layout();
    a_ = AdjLayout();
  }

  // The collected records of the given table rows (relative to the header).
  CollectionPtr<CTransaction> Collect(std::initializer_list<long> rows) {
    CollectionPtr<CTransaction> all, some = NewCollection<CTransaction>();
    EXPECT_TRUE(bASCollectTransactions(account_, all, 1, TCollectFilter{}, nullptr));
    for (long r : rows) some->Add(all->Item(r));
    return some;
  }
  CollectionPtr<CTransaction> CollectAdj() {
    CollectionPtr<CTransaction> all;
    EXPECT_TRUE(bADJCollectTransactions(all, 2, TCollectFilter{}, nullptr));
    return all;  // A1+, A1-, A2+, A2-
  }
  Variant Cell(long lRow, long lCol) { return ws_->Cells(p_.lFirstRow + lRow, lCol).Value(); }
  Variant AdjCell(long lRow, long lCol) { return adj_->Cells(a_.lFirstRow + lRow, lCol).Value(); }

  TASSheetParams p_;
  TADJSheetParams a_;
};

TEST_F(UpdateCollectedTest, ReallocatingAccountRowsAndUndoingIt) {
  struct Case {
    const char* category;
    Variant written;
  } const kCases[] = {{"Presents", Variant("Presents")}, {"", Variant()}, {"Unallocated", Variant()}};
  for (const Case& c : kCases) {
    const auto before = Take();
    UNStartRecording("EP_Test", "Nothing");
    gsCalculatedBook = book_->Name();
    ASSERT_TRUE(bASReallocateCollected(account_, Collect({2, 3, 4, 7, 8}), c.category)) << c.category;
    EXPECT_EQ(gsCalculatedBook, "") << c.category;
    EXPECT_TRUE(ws_->ProtectContents()) << c.category;
    ASSERT_EQ(Actions(), 1) << c.category;
    EXPECT_EQ(ActionType(1), uaReallocated) << c.category;
    for (long r = 1; r <= 12; ++r) {
      const bool bChanged = r == 2 || r == 3 || r == 4 || r == 7 || r == 8;
      EXPECT_EQ(Cell(r, p_.lColISCategory), bChanged ? c.written : Variant(r % 2 ? "Food" : "Rent"))
          << c.category << " row " << r;
    }
    // The records still hold the former categories, which the undo writes back.
    EP_UNUndo(true);
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{}) << c.category;
  }
}

TEST_F(UpdateCollectedTest, ReallocatingAdjustmentSidesAndUndoingIt) {
  const auto before = Take();
  auto all = CollectAdj();
  auto minus = NewCollection<CTransaction>();
  minus->Add(all->Item(2));  // A1, minus side
  UNStartRecording("EP_Test", "Nothing");
  ASSERT_TRUE(bADJReallocateCollected(minus, ""));
  EXPECT_EQ(AdjCell(1, a_.lColCategoryMinus), Variant("Unallocated"));
  EXPECT_EQ(AdjCell(1, a_.lColCategoryPlus), Variant("Rent"));
  auto plus = NewCollection<CTransaction>();
  plus->Add(all->Item(3));  // A2, plus side
  ASSERT_TRUE(bADJReallocateCollected(plus, "Unallocated"));
  EXPECT_EQ(AdjCell(2, a_.lColCategoryPlus), Variant("Unallocated"));
  EXPECT_EQ(AdjCell(2, a_.lColCategoryMinus), Variant("Rent"));
  EXPECT_TRUE(adj_->ProtectContents());
  EP_UNUndo(true);
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

// The undo of a reallocation puts back the category cells and nothing else: whatever the
// other cells of a row hold that a record cannot carry (a text amount or date, an empty
// Type, a formula) stays exactly as the user left it.
TEST_F(UpdateCollectedTest, UndoingAReallocationLeavesEveryOtherCellAsItWas) {
  struct Case {
    const char* label;
    bool bAdjustment;
    long TASSheetParams::*lAccountCol;
    long TADJSheetParams::*lAdjCol;
    bool bFormula;
    Variant vCell;
    Variant vKept = Variant();  // the figure of a formula the model does not compute, as a file gives it
  } const kCases[] = {
      {"text amount", false, &TASSheetParams::lColAmount, nullptr, false, Variant("12,50")},
      {"text date", false, &TASSheetParams::lColDate, nullptr, false, Variant("15.01.2026")},
      {"empty type", false, &TASSheetParams::lColType, nullptr, false, Variant()},
      {"formula amount", false, &TASSheetParams::lColAmount, nullptr, true, Variant("=10+5")},
      {"number description", false, &TASSheetParams::lColDescription, nullptr, false, Variant(42.0)},
      {"formula category", false, &TASSheetParams::lColISCategory, nullptr, true, Variant("=\"Fo\"&\"od\"")},
      {"adjustment text amount", true, nullptr, &TADJSheetParams::lColAmount, false, Variant("12,50")},
      {"adjustment formula amount", true, nullptr, &TADJSheetParams::lColAmount, true, Variant("=10+5")},
      {"adjustment text date", true, nullptr, &TADJSheetParams::lColDate, false, Variant("15.01.2026")},
      {"kept formula category", false, nullptr, nullptr, true, Variant("=PROPER(\"food\")"), Variant("Food")},
      {"adjustment kept formula category", true, nullptr, nullptr, true, Variant("=PROPER(\"food\")"), Variant("Food")},
  };
  for (const Case& c : kCases) {
    const auto& ws = c.bAdjustment ? adj_ : ws_;
    const long lRow = c.bAdjustment ? a_.lFirstRow + 1 : p_.lFirstRow + 3;  // A1 holds Food on its minus side
    const long lCol = c.lAdjCol       ? a_.*c.lAdjCol
                      : c.lAccountCol ? p_.*c.lAccountCol
                      : c.bAdjustment ? a_.lColCategoryMinus
                                      : p_.lColISCategory;
    const platform::Range cell = ws->Cells(lRow, lCol);
    ws->Unprotect("");
    if (!c.vKept.IsEmpty()) {
      ws->RestoreOpaqueFormula(
          lRow, lCol, platform::Formula::ParseA1(c.vCell.String(), ws->ContextAt(lRow, lCol)).WithValueKept(), c.vKept);
    } else {
      c.bFormula ? cell.SetFormula(c.vCell) : cell.SetConstant(c.vCell);
    }
    ProtectSheetByType(ws, c.bAdjustment ? shtAdjustments : shtAccountData);
    const auto before = Take();
    UNStartRecording("EP_Test", "Nothing");
    TCollectFilter food;
    food.enMode = cfmCategoryEquals;
    food.sCategory = "Food";
    CollectionPtr<CTransaction> col;
    ASSERT_TRUE(c.bAdjustment ? bADJCollectTransactions(col, 2, food, nullptr)
                              : bASCollectTransactions(account_, col, 1, food, nullptr))
        << c.label;
    ASSERT_TRUE(c.bAdjustment ? bADJReallocateCollected(col, "Presents")
                              : bASReallocateCollected(account_, col, "Presents"))
        << c.label;
    EP_UNUndo(true);
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{}) << c.label;
    if (!c.vKept.IsEmpty()) EXPECT_TRUE(ws->CellAt(lRow, lCol)->formula->KeepsValue()) << c.label;
  }
}

TEST_F(UpdateCollectedTest, UpdatingAccountRowsWritesOneBlockPerRun) {
  auto col = Collect({5, 6, 7, 10, 11});
  col->Item(1)->sDescription = "=1+1";  // a text stays a text
  col->Item(2)->enType = 0;
  col->Item(3)->dAmount = NULL_DOUBLE;
  col->Item(4)->bHighlight = true;
  col->Item(5)->sPeriod("2026 Feb");
  // Row 6's amount is a formula the model does not compute, with the figure its record holds:
  // no change, and the undo of the row's others puts it back as it was.
  const int lKeptRow = static_cast<int>(p_.lFirstRow + 6), lAmount = static_cast<int>(p_.lColAmount);
  ws_->Unprotect("");
  ws_->RestoreOpaqueFormula(lKeptRow, lAmount,
                            platform::Formula::ParseA1("=ABS(-60)", ws_->ContextAt(lKeptRow, lAmount)).WithValueKept(),
                            Variant(60.0));
  ProtectSheetByType(ws_, shtAccountData);
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  ASSERT_TRUE(bASUpdateCollected(ws_, col));
  ASSERT_EQ(Actions(), 2);
  auto block = [&](long lRow, int lRows) {
    return ws_->Cells(p_.lFirstRow + lRow, p_.lFirstCol).Resize(lRows, 9).Address();
  };
  EXPECT_EQ(UndoState().mcolActions->Item(1)->sString, block(5, 3));
  EXPECT_EQ(UndoState().mcolActions->Item(2)->sString, block(10, 2));
  EXPECT_EQ(Cell(5, p_.lColDescription), Variant("=1+1"));
  EXPECT_FALSE(ws_->Cells(p_.lFirstRow + 5, p_.lColDescription).HasFormula());
  EXPECT_EQ(Cell(6, p_.lColType), Variant("Error"));
  EXPECT_EQ(Cell(7, p_.lColAmount), Variant());
  EXPECT_EQ(Cell(10, p_.lColHighlighter), Variant("\xE2\x80\xA2"));
  EXPECT_EQ(Cell(11, p_.lColPeriod), Variant("2026 Feb"));
  EXPECT_EQ(Cell(11, p_.lColID), Variant("T11"));
  EXPECT_EQ(Cell(11, p_.lColDate), Variant::Date(kJan + 11));
  EXPECT_TRUE(ws_->ProtectContents());
  EXPECT_EQ(Cell(6, p_.lColAmount), Variant(60.0));
  EP_UNUndo(true);
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
  EXPECT_TRUE(ws_->CellAt(lKeptRow, lAmount)->formula->KeepsValue());
}

TEST_F(UpdateCollectedTest, UpdatingAdjustmentSidesOnlyWhereTheRowStillHoldsThem) {
  auto all = CollectAdj();
  all->Item(2)->dAmount = -25;          // A1 minus side
  all->Item(2)->sCategory = "";         // unallocated
  all->Item(3)->dAmount = NULL_DOUBLE;  // A2 plus side
  all->Item(3)->bHighlight = true;
  auto gone = std::make_shared<CTransaction>();
  gone->Copy(*all->Item(1));
  gone->sID = "Z9";  // the row now holds another adjustment
  gone->dAmount = 999;
  auto outside = std::make_shared<CTransaction>();
  outside->Copy(*all->Item(1));
  outside->lRow = a_.lLastRow + 1;
  auto col = NewCollection<CTransaction>();
  for (const auto& t : {all->Item(2), all->Item(3), gone, outside}) col->Add(t);
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  ASSERT_TRUE(bADJUpdateCollected(col));
  EXPECT_EQ(Actions(), 2);
  EXPECT_EQ(AdjCell(1, a_.lColAmount), Variant(25.0));
  EXPECT_EQ(AdjCell(1, a_.lColCategoryMinus), Variant("Unallocated"));
  EXPECT_EQ(AdjCell(1, a_.lColCategoryPlus), Variant("Rent"));
  EXPECT_EQ(AdjCell(1, a_.lColComments), Variant("move"));
  EXPECT_EQ(AdjCell(2, a_.lColAmount), Variant());
  EXPECT_EQ(AdjCell(2, a_.lColHighlighter), Variant("\xE2\x80\xA2"));
  EXPECT_EQ(adj_->Cells(a_.lLastRow + 1, a_.lColAmount).Value(), Variant());
  EP_UNUndo(true);
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

TEST_F(UpdateCollectedTest, EmptyCollectionsAreNoOpsAndMissingSheetsFailWithADescription) {
  const auto before = Take();
  UNStartRecording("EP_Test", "Nothing");
  gsCalculatedBook = book_->Name();
  auto empty = NewCollection<CTransaction>();
  EXPECT_TRUE(bASReallocateCollected(account_, empty, "Food"));
  EXPECT_TRUE(bADJReallocateCollected(empty, "Food"));
  EXPECT_TRUE(bASUpdateCollected(ws_, empty));
  EXPECT_TRUE(bADJUpdateCollected(nullptr));
  EXPECT_EQ(Actions(), 0);
  EXPECT_EQ(gsCalculatedBook, book_->Name());
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});

  auto col = Collect({1});
  EXPECT_FALSE(bASReallocateCollected(Account("Gone", "No such sheet"), col, "Food"));
  EXPECT_EQ(PendingError().sDescription,
            "The data sheet of an account is missing (No such sheet) (bASReallocateCollected)");
  ClearPendingError();
  EXPECT_FALSE(bASUpdateCollected(nullptr, col));
  EXPECT_EQ(PendingError().sDescription, "The data sheet to update is missing (bASUpdateCollected)");
  ClearPendingError();
  EXPECT_EQ(Actions(), 0);
}

}  // namespace
}  // namespace velmora
