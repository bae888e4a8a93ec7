// Opening table rows on a book from the real template: where the block goes, what moves,
// and the row format the new rows get wherever they came from.
#include "transactions/row_insertion.h"

#include <gtest/gtest.h>

#include <string>

#include "book/account_test_support.h"
#include "foundation/globals.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::Variant;

class RowInsertionTest : public AccountsTest {
 protected:
  std::shared_ptr<platform::Worksheet> DataSheet() {
    auto list = NewCollection<CAccount>();
    AddWithSheet(list, Account("Bank", "Cash"));
    auto ws = book_->GetWorksheet("Cash");
    ws->Unprotect("");
    return ws;
  }

  // Gives the first n data rows an ID and a description naming their row.
  static void Fill(platform::Worksheet& ws, long lHeader, long lColID, long n) {
    for (long r = lHeader + 1; r <= lHeader + n; ++r) {
      ws.Cells(r, lColID).SetConstant(Variant("T" + std::to_string(r)));
      ws.Cells(r, lColID + 3).SetConstant(Variant("row " + std::to_string(r)));
    }
  }

  // The row format every new row of an account data sheet must have.
  static void ExpectRowFormat(platform::Worksheet& ws, const TASSheetParams& p, long lRow, const std::string& what) {
    SCOPED_TRACE(what + ", row " + std::to_string(lRow));
    auto cell = [&](long c) { return ws.Cells(static_cast<int>(lRow), static_cast<int>(c)); };
    EXPECT_EQ(cell(p.lColID).Style(), "TableCell_Grey");
    EXPECT_TRUE(cell(p.lColID).Locked());
    EXPECT_TRUE(cell(p.lColHighlighter).Locked());
    for (long c = p.lColDate; c <= p.lColComments; ++c) {
      EXPECT_EQ(cell(c).Style(), "TableCell") << c;
      EXPECT_FALSE(cell(c).Locked()) << c;
    }
    EXPECT_EQ(cell(p.lColDate).NumberFormat(), kTableDateFormat);
    EXPECT_EQ(cell(p.lColAmount).NumberFormat(), kTableAmountFormat);
    struct List {
      long col;
      const char* source;
      const char* message_start;
    } const kLists[] = {
        {p.lColType, "=forTrnTypeList", "Please select a valid transaction type from the drop-down list."},
        {p.lColPeriod, "=lstPeriods", "Please select a valid period from the drop-down list.\r\n\r\nUse the Active"},
        {p.lColISCategory, "=lstISCategories", "Please select a valid transaction category"},
    };
    for (const List& l : kLists) {
      auto rule = cell(l.col).Validation();
      ASSERT_TRUE(rule) << l.source;
      EXPECT_EQ(rule->formula1, l.source);
      EXPECT_EQ(rule->error_title, "Velmora Accounts");
      EXPECT_EQ(rule->error_message.rfind(l.message_start, 0), 0u) << rule->error_message;
    }
  }
};

TEST_F(RowInsertionTest, TheBlockGoesIntoTheTableOrTakesTheRowsBelowIt) {
  auto ws = DataSheet();
  TASSheetParams p0;
  ASSERT_TRUE(bASReadSheetParams(ws, p0));
  const long h = p0.lFirstRow;
  struct Case {
    const char* what;
    long rows;    // data rows before
    long before;  // relative to the header
    long count;
    long first;     // expected first new row, relative to the header
    bool inserted;  // sheet rows were inserted (things below moved)
  } const kCases[] = {
      {"empty table", 0, 1, 2, 1, false},
      {"empty table, any position", 0, 40, 1, 1, false},
      {"middle", 5, 3, 2, 3, true},
      {"directly below the header", 5, 1, 3, 1, true},
      {"above the header", 5, -8, 1, 1, true},
      {"at the bottom", 5, 6, 2, 6, false},
      {"far below", 5, 300, 1, 6, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ws->Cells(h + 1, 1).Resize(400, 20).Clear();
    Fill(*ws, h, p0.lColID, c.rows);
    // Something beside the table, below its rows, shows whether rows moved.
    ws->Cells(h + 20, 15).SetConstant(Variant("beside"));
    TASSheetParams p;
    ASSERT_TRUE(bASReadSheetParams(ws, p));
    long lBefore = h + c.before;
    ASSERT_TRUE(bASInsertTransactionRows(ws, lBefore, c.count, p));
    EXPECT_EQ(lBefore, h + c.first);
    EXPECT_EQ(p.lLastRow, h + c.rows + c.count);
    EXPECT_EQ(p.lNumRows, c.rows + c.count);
    EXPECT_EQ(p.lFirstRow, h);
    EXPECT_EQ(ws->Cells(h + 20 + (c.inserted ? c.count : 0), 15).Value(), Variant("beside"));
    if (c.inserted && c.first <= c.rows) {
      // The former row at the position now stands below the block.
      EXPECT_EQ(ws->Cells(lBefore + c.count, p.lColDescription).Value(), Variant("row " + std::to_string(lBefore)));
    }
    for (long r = lBefore; r < lBefore + c.count; ++r) ExpectRowFormat(*ws, p, r, c.what);
  }
}

TEST_F(RowInsertionTest, RowsUnderTheHeaderTakeTheFirstDataRowsFormatsWithoutTheClipboard) {
  auto ws = DataSheet();
  TASSheetParams p;
  ASSERT_TRUE(bASReadSheetParams(ws, p));
  Fill(*ws, p.lFirstRow, p.lColID, 2);
  const long first = p.lFirstRow + 1;
  // The highlighter keeps what the row has: here the former first row's fill.
  ws->Cells(first, p.lColHighlighter).SetInteriorColor(0x00FFFF);
  ASSERT_TRUE(bASReadSheetParams(ws, p));
  // A copy the user has pending.
  App().Copy(ws->GetRange("P1"));
  long lBefore = first;
  ASSERT_TRUE(bASInsertTransactionRows(ws, lBefore, 5, p));
  for (long r = first; r < first + 5; ++r) {
    EXPECT_EQ(ws->Cells(r, p.lColHighlighter).InteriorColor(), 0x00FFFF) << r;
    EXPECT_NE(ws->Cells(r, p.lColID).Style(), ws->Cells(p.lFirstRow, p.lColID).Style()) << "no header formats " << r;
  }
  ExpectRowFormat(*ws, p, first + 4, "under the header");
  ASSERT_TRUE(App().CopySource());
  EXPECT_EQ(App().CopySource()->Address(), "$P$1");
}

TEST_F(RowInsertionTest, AdjustmentRowsGetTheirOwnListsAndLayout) {
  auto ws = Sheet("wksAdjustments");
  ws->Unprotect("");
  TADJSheetParams p;
  ASSERT_TRUE(bADJReadSheetParams(p));
  long lBefore = 1000;
  ASSERT_TRUE(bAdjInsertAdjustmentRows(lBefore, 3, p));
  EXPECT_EQ(lBefore, p.lFirstRow + 1);
  EXPECT_EQ(p.lNumRows, 3);
  const long last = p.lFirstRow + 3;
  EXPECT_EQ(ws->Cells(last, p.lColID).Style(), "TableCell_Grey");
  EXPECT_EQ(ws->Cells(last, p.lColDate).NumberFormat(), kTableDateFormat);
  EXPECT_EQ(ws->Cells(last, p.lColAmount).NumberFormat(), kTableAmountFormat);
  EXPECT_FALSE(ws->Cells(last, p.lColComments).Locked());
  EXPECT_TRUE(ws->Cells(last, p.lColHighlighter).Locked());
  for (long c : {p.lColCategoryMinus, p.lColCategoryPlus}) {
    auto rule = ws->Cells(last, c).Validation();
    ASSERT_TRUE(rule) << c;
    EXPECT_EQ(rule->formula1, "=lstISCategories");
  }
  EXPECT_EQ(ws->Cells(last, p.lColPeriod).Validation()->formula1, "=lstPeriods");
}

TEST_F(RowInsertionTest, AProtectedSheetFailsInTheProceduresFrame) {
  auto ws = DataSheet();
  TASSheetParams p;
  ASSERT_TRUE(bASReadSheetParams(ws, p));
  Fill(*ws, p.lFirstRow, p.lColID, 3);
  ASSERT_TRUE(bASReadSheetParams(ws, p));
  ws->Protect("");
  long lBefore = p.lFirstRow + 2;
  EXPECT_FALSE(bASInsertTransactionRows(ws, lBefore, 1, p));
  EXPECT_NE(PendingError().sDescription.find("(bASInsertTransactionRows)"), std::string::npos)
      << PendingError().sDescription;
  ClearPendingError();
}

// The protected sheet lets the user type only into the input cells of a new row, and
// only what the drop-down lists hold.
TEST_F(RowInsertionTest, TheUserTypesIntoNewRowsThroughTheLists) {
  auto ws = DataSheet();
  TASSheetParams p;
  ASSERT_TRUE(bASReadSheetParams(ws, p));
  long lBefore = p.lFirstRow + 1;
  ASSERT_TRUE(bASInsertTransactionRows(ws, lBefore, 2, p));
  ws->Cells(lBefore + 1, p.lColID).SetConstant(Variant("M1"));
  ws->Protect("");
  ws->Activate();
  const long r = lBefore + 1;
  auto at = [&](long c) { return ws->Cells(static_cast<int>(r), static_cast<int>(c)).Address(false, false); };

  Ui().ExpectMsgBox("Please select a valid transaction type from the drop-down list.", platform::kVbCancel);
  EXPECT_FALSE(User().TypeInto(at(p.lColType), "Transfer").done);
  Ui().Finish();
  EXPECT_TRUE(User().TypeInto(at(p.lColType), "Accrual").done);
  EXPECT_EQ(ws->Cells(r, p.lColType).Value(), Variant("Accrual"));
  EXPECT_TRUE(User().TypeInto(at(p.lColDescription), "Rent").done);

  Ui().ExpectMsgBoxContaining("is protected and therefore read-only");
  EXPECT_FALSE(User().TypeInto(at(p.lColID), "X").done);
  Ui().Finish();
}

// The input row of an empty table, as a new book has it on a new data sheet and on the
// Adjustments sheet, takes no typing until an Add gives the table a row with an ID: a row
// typed there would be counted, and then written over by that Add.
TEST_F(RowInsertionTest, TheInputRowOfAnEmptyTableTakesNoTyping) {
  auto ws = DataSheet();
  ws->Protect("");
  TASSheetParams p;
  ASSERT_TRUE(bASReadSheetParams(ws, p));
  TADJSheetParams a;
  ASSERT_TRUE(bADJReadSheetParams(a));
  gwksAdjustments->Protect("");
  struct Case {
    std::shared_ptr<platform::Worksheet> sheet;
    long lRow, lCol;
    const char* text;
  } const kCases[] = {
      {ws, p.lFirstRow + 1, p.lColType, "Accrual"},
      {ws, p.lFirstRow + 1, p.lColDate, "15/01/2026"},
      {ws, p.lFirstRow + 1, p.lColAmount, "-12.5"},
      {ws, p.lFirstRow + 1, p.lColID, "X"},
      {gwksAdjustments, a.lFirstRow + 1, a.lColAmount, "10"},
      {gwksAdjustments, a.lFirstRow + 1, a.lColCategoryPlus, "Food"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " in column " + std::to_string(c.lCol));
    c.sheet->Activate();
    const std::string at = c.sheet->Cells(static_cast<int>(c.lRow), static_cast<int>(c.lCol)).Address(false, false);
    Ui().ExpectMsgBoxContaining("is protected and therefore read-only");
    EXPECT_FALSE(User().TypeInto(at, c.text).done);
    Ui().Finish();
  }
  EXPECT_EQ(ws->Cells(static_cast<int>(p.lFirstRow + 1), static_cast<int>(p.lColAmount)).Value(), Variant());
}

}  // namespace
}  // namespace velmora
