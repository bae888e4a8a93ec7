// Writing new transactions and adjustments on a book from the real template: blocks of
// consecutive rows, what each cell receives, the undo record of every block, the row
// limit, and the sheet's protection and names afterwards.
#include "transactions/new_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "book/account_test_support.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "platform/sheets/range.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::Variant;

std::shared_ptr<CTransaction> Trn(long lRow, const std::string& sID, double dAmount = NULL_DOUBLE) {
  auto t = std::make_shared<CTransaction>();
  t->lRow = lRow;
  t->sID = sID;
  t->lDate = NULL_LONG;
  t->dAmount = dAmount;
  return t;
}

class NewRowsTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    auto list = NewCollection<CAccount>();
    AddWithSheet(list, Account("Bank", "Cash"));
    ws_ = book_->GetWorksheet("Cash");
    ASSERT_TRUE(bASReadSheetParams(ws_, p_));
    h_ = p_.lFirstRow;
  }

  // Writes n rows through the writer, IDs "T1".."Tn"; the sheet stays as protected as it was.
  void Rows(long n) {
    auto col = NewCollection<CTransaction>();
    for (long k = 1; k <= n; ++k) col->Add(Trn(h_ + k, "T" + std::to_string(k)));
    ASSERT_TRUE(bASAddTransactions(ws_, col, false));
  }

  Variant At(long lRow, long lCol) { return ws_->Cells(static_cast<int>(lRow), static_cast<int>(lCol)).Value(); }

  // The IDs down the table.
  std::vector<std::string> IDs() {
    TASSheetParams p;
    EXPECT_TRUE(bASReadSheetParams(ws_, p));
    std::vector<std::string> out;
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r) out.push_back(ws_->Cells(r, p.lColID).Text());
    return out;
  }

  // The rows each recorded block of added rows names.
  static std::vector<std::vector<long>> RecordedBlocks(const std::shared_ptr<platform::Worksheet>& ws) {
    std::vector<std::vector<long>> out;
    if (!UndoState().mcolActions) return out;
    for (const auto& action : *UndoState().mcolActions) {
      if (action->enType != uaInsertedRows) continue;
      EXPECT_EQ(action->wksSheet, ws);
      EXPECT_TRUE(action->bAffectsCalc);
      std::vector<long> rows;
      for (const auto& t : *std::get<CollectionPtr<CTransaction>>(action->colCollection)) rows.push_back(t->lRow);
      out.push_back(rows);
    }
    return out;
  }

  std::shared_ptr<platform::Worksheet> ws_;
  TASSheetParams p_;
  long h_ = 0;
};

TEST_F(NewRowsTest, EachRunOfRowsIsOneBlockRecordedForUndo) {
  Rows(4);
  ws_->Protect("");
  gsCalculatedBook = "Book";
  UNStartRecording("test", "");
  // Two records in the middle of the table, one far below it.
  auto col = NewCollection<CTransaction>();
  col->Add(Trn(h_ + 2, "N1"));
  col->Add(Trn(h_ + 3, "N2"));
  col->Add(Trn(h_ + 500, "N3"));
  ASSERT_TRUE(bASAddTransactions(ws_, col, false)) << PendingError().sDescription;
  EXPECT_EQ(IDs(), (std::vector<std::string>{"T1", "N1", "N2", "T2", "T3", "T4", "N3"}));
  EXPECT_EQ(col->Item(3)->lRow, h_ + 7) << "the row below the table is the one written";
  EXPECT_EQ(RecordedBlocks(ws_), (std::vector<std::vector<long>>{{h_ + 2, h_ + 3}, {h_ + 7}}));
  EXPECT_EQ(gsCalculatedBook, "");
  EXPECT_TRUE(ws_->ProtectContents());
  const std::string sheet_rows = "=Cash!R" + std::to_string(h_ + 1) + ":R" + std::to_string(h_ + 7);
  EXPECT_EQ(ws_->SheetNames().Find("rngSelectable")->RefersToR1C1(), sheet_rows);
  UNDiscardUndo();
}

TEST_F(NewRowsTest, CellsReceiveTheRecordsFieldsAsConstants) {
  ws_->Unprotect("");
  auto t = Trn(h_ + 1, "M20260115000001", 12.5);
  t->lDate = 46037;
  t->enType = ttUncleared;
  t->sDescription = "=1+1";  // statement text is never a formula
  t->sPeriod("2026 Jan");    // nor a date
  t->sCategory = "Food";
  t->sComments = "0012";  // nor a number
  t->bHighlight = true;
  auto empty = Trn(h_ + 2, "");
  empty->enType = 0;
  auto col = NewCollection<CTransaction>();
  col->Add(t);
  col->Add(empty);
  for (bool bChangeSign : {false, true}) {
    SCOPED_TRACE(bChangeSign);
    ws_->Cells(h_ + 1, 1).Resize(5, 20).Clear();
    t->lRow = h_ + 1;
    empty->lRow = h_ + 2;
    ASSERT_TRUE(bASAddTransactions(ws_, col, bChangeSign));
    const long r = h_ + 1;
    EXPECT_EQ(At(r, p_.lColID), Variant("M20260115000001"));
    EXPECT_EQ(At(r, p_.lColDate), Variant::Date(46037.0));
    EXPECT_EQ(ws_->Cells(r, p_.lColDate).Text(), "15/01/2026");
    EXPECT_EQ(At(r, p_.lColType), Variant("Uncleared"));
    EXPECT_EQ(ws_->Cells(r, p_.lColDescription).Value(), Variant("=1+1"));
    EXPECT_FALSE(ws_->Cells(r, p_.lColDescription).HasFormula());
    EXPECT_EQ(At(r, p_.lColAmount), Variant(bChangeSign ? -12.5 : 12.5));
    EXPECT_EQ(ws_->Cells(r, p_.lColPeriod).Value(), Variant("2026 Jan"));
    EXPECT_EQ(At(r, p_.lColISCategory), Variant("Food"));
    EXPECT_EQ(ws_->Cells(r, p_.lColComments).Value(), Variant("0012"));
    EXPECT_EQ(At(r, p_.lColHighlighter), Variant("\xE2\x80\xA2"));
    // The empty record: empty cells, the type value 0 written as "Error".
    for (long c : {p_.lColID, p_.lColDate, p_.lColDescription, p_.lColAmount, p_.lColPeriod, p_.lColISCategory,
                   p_.lColComments, p_.lColHighlighter}) {
      EXPECT_TRUE(ws_->Cells(r + 1, c).Value().IsEmpty()) << c;
    }
    EXPECT_EQ(At(r + 1, p_.lColType), Variant("Error"));
    EXPECT_FALSE(ws_->ProtectContents()) << "an unprotected sheet stays unprotected";
  }
}

TEST_F(NewRowsTest, AnEmptyCollectionWritesNothing) {
  gsCalculatedBook = "Book";
  EXPECT_TRUE(bASAddTransactions(ws_, NewCollection<CTransaction>(), false));
  EXPECT_EQ(IDs(), std::vector<std::string>{});
  EXPECT_EQ(gsCalculatedBook, "Book");
}

TEST_F(NewRowsTest, TheTableMayNotOutgrowTheSheet) {
  const long lMaxRows = ws_->Limits().max_rows;
  // The table is taken to end six rows above the sheet's last row.
  gTransactionServices.bASReadSheetParams = [&](const WorksheetPtr&, TASSheetParams& p) {
    p = p_;
    p.lLastRow = lMaxRows - 6;
    p.lNumRows = p.lLastRow - p.lFirstRow;
    return true;
  };
  for (long n : {7L, 6L}) {
    SCOPED_TRACE(n);
    auto col = NewCollection<CTransaction>();
    for (long k = 1; k <= n; ++k) col->Add(Trn(lMaxRows, "R" + std::to_string(k)));
    for (long k = 1; k <= n; ++k) col->Item(k)->lRow = lMaxRows - 5 + k - 1;
    gsCalculatedBook = "Book";
    const bool bDone = bASAddTransactions(ws_, col, false);
    EXPECT_EQ(bDone, n == 6);
    if (n == 7) {
      EXPECT_EQ(PendingError().sDescription,
                "The table would exceed the maximum number of rows the spreadsheet can hold (1,048,576)");
      EXPECT_EQ(PendingError().lNumber, glUSER_ERROR);
      EXPECT_EQ(gsCalculatedBook, "Book") << "nothing was changed";
      EXPECT_TRUE(ws_->Cells(lMaxRows, p_.lColID).Value().IsEmpty());
      ClearPendingError();
    } else {
      EXPECT_EQ(At(lMaxRows, p_.lColID), Variant("R6"));
    }
  }
}

// A failure part-way leaves the blocks written so far recorded, and the book stale.
TEST_F(NewRowsTest, AFailurePartWayKeepsTheWrittenBlocksRecorded) {
  long calls = 0;
  gTransactionServices.bASInsertTransactionRows = [&](const WorksheetPtr&, long& lRow, long lCount, TASSheetParams& p) {
    if (++calls == 2) return false;
    lRow = p.lLastRow + 1;
    p.lLastRow += lCount;
    p.lNumRows += lCount;
    return true;
  };
  ws_->Protect("");
  gsCalculatedBook = "Book";
  UNStartRecording("test", "");
  auto col = NewCollection<CTransaction>();
  col->Add(Trn(h_ + 1, "N1"));
  col->Add(Trn(h_ + 5, "N2"));
  EXPECT_FALSE(bASAddTransactions(ws_, col, false));
  EXPECT_EQ(At(h_ + 1, p_.lColID), Variant("N1"));
  EXPECT_EQ(RecordedBlocks(ws_), (std::vector<std::vector<long>>{{h_ + 1}}));
  EXPECT_EQ(gsCalculatedBook, "");
  EXPECT_TRUE(ws_->ProtectContents());
  ClearPendingError();
  UNDiscardUndo();
}

TEST_F(NewRowsTest, AdjustmentsGoToTheirColumnsAndTheSheetEndsProtected) {
  auto adj = Sheet("wksAdjustments");
  adj->Unprotect("");
  TADJSheetParams p;
  ASSERT_TRUE(bADJReadSheetParams(p));
  UNStartRecording("test", "");
  auto t = Trn(p.lFirstRow + 1, "M20260115000003", -40);
  t->lDate = 46037;
  t->enType = ttAccrual;
  t->sPeriod("2026 Jan");
  t->sCategory = "Food";
  t->sCategory2 = "Rent";
  t->sDescription = "move";
  t->sComments = "not written";
  auto col = NewCollection<CTransaction>();
  col->Add(t);
  col->Add(Trn(p.lFirstRow + 2, "M20260115000004"));
  ASSERT_TRUE(bAdjInsertAdjustments(col)) << PendingError().sDescription;
  const long r = p.lFirstRow + 1;
  auto at = [&](long lRow, long c) { return adj->Cells(static_cast<int>(lRow), static_cast<int>(c)).Value(); };
  EXPECT_EQ(at(r, p.lColID), Variant("M20260115000003"));
  EXPECT_EQ(at(r, p.lColDate).Number(), 46037.0);
  EXPECT_EQ(at(r, p.lColAmount), Variant(-40.0)) << "never negated";
  EXPECT_EQ(at(r, p.lColPeriod), Variant("2026 Jan"));
  EXPECT_EQ(at(r, p.lColCategoryMinus), Variant("Food"));
  EXPECT_EQ(at(r, p.lColCategoryPlus), Variant("Rent"));
  EXPECT_EQ(at(r, p.lColComments), Variant("move"));
  EXPECT_TRUE(at(r, p.lColHighlighter).IsEmpty());
  EXPECT_TRUE(at(r + 1, p.lColAmount).IsEmpty());
  EXPECT_EQ(RecordedBlocks(adj), (std::vector<std::vector<long>>{{r, r + 1}}));
  EXPECT_TRUE(adj->ProtectContents());
  EXPECT_EQ(adj->SheetNames().Find("ptrLastAmount")->RefersToR1C1(),
            "=Adjustments!R" + std::to_string(r + 1) + "C" + std::to_string(p.lColAmount));
  UNDiscardUndo();
}

TEST_F(NewRowsTest, AMissingAdjustmentsSheetIsReported) {
  auto adj = gwksAdjustments;
  gwksAdjustments = nullptr;
  auto col = NewCollection<CTransaction>();
  col->Add(Trn(1, "M1"));
  EXPECT_FALSE(bAdjInsertAdjustments(col));
  EXPECT_EQ(PendingError().sDescription, "This Accounts Book is corrupt.\r\n(the Adjustments sheet is missing)");
  ClearPendingError();
  gwksAdjustments = adj;
}

}  // namespace
}  // namespace velmora
