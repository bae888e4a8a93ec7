#include "transactions/row_insertion.h"

#include <algorithm>
#include <vector>

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/window_support.h"
#include "platform/sheets/range.h"
#include "transactions/services.h"
#include "transactions/table_block.h"

namespace velmora {
namespace {

const char* const kTypeMessage = "Please select a valid transaction type from the drop-down list.";
const char* const kPeriodMessage =
    "Please select a valid period from the drop-down list.\r\n\r\nUse the Active Book > Set Time Range command to "
    "change the list.";
const char* const kCategoryMessage =
    "Please select a valid transaction category from the drop-down list.\r\n\r\nUse the Add/Edit Categories "
    "command or add rows to the Income Statement to change the list.";

// One drop-down list column of the row format.
struct TListColumn {
  long lColumn;
  const char* sList;
  const char* sMessage;
};

// What the row format needs of either layout record.
struct TRowFormat {
  long lTableStartRow, lFirstCol, lNumCols;
  long lColID, lColDate, lColAmount, lColComments;
  std::vector<TListColumn> vLists;
};

// The row format of either table: the columns both layout records name, and the table's
// own list columns.
template <typename Params>
TRowFormat RowFormatOf(const Params& p, std::vector<TListColumn> vLists) {
  return {p.lTableStartRow, p.lFirstCol,  p.lNumCols,     p.lColID,
          p.lColDate,       p.lColAmount, p.lColComments, std::move(vLists)};
}

platform::Range Block(platform::Worksheet& ws, long lRow, long lCol, long lRows, long lCols) {
  return ws.Cells(static_cast<int>(lRow), static_cast<int>(lCol))
      .Resize(static_cast<int>(lRows), static_cast<int>(lCols));
}

// Rows inserted under the header took the header's formats: they take those of the
// former first data row (or the row below an empty table) instead. Copied cell to cell
// rather than through the clipboard, so a copy the user has pending survives; over the
// table's columns, doubling the block each step, so a large block costs a few copies.
void CopyRowFormat(platform::Worksheet& ws, long lBeforeRow, long lCount, const TRowFormat& f) {
  const platform::Range source = Block(ws, lBeforeRow + lCount, f.lFirstCol, 1, f.lNumCols);
  const platform::Range first = Block(ws, lBeforeRow, f.lFirstCol, 1, f.lNumCols);
  source.CopyTo(first, platform::PasteType::Formats);
  source.CopyTo(first, platform::PasteType::Validation);
  for (long lDone = 1; lDone < lCount;) {
    const long n = std::min(lDone, lCount - lDone);
    const platform::Range from = Block(ws, lBeforeRow, f.lFirstCol, n, f.lNumCols);
    const platform::Range to = Block(ws, lBeforeRow + lDone, f.lFirstCol, n, f.lNumCols);
    from.CopyTo(to, platform::PasteType::Formats);
    from.CopyTo(to, platform::PasteType::Validation);
    lDone += n;
  }
}

bool bHoldsAnything(const platform::Range& rng) {
  const platform::VariantArray v = BlockValues(rng);
  for (long i = 1; i <= v.Rows(); ++i)
    for (long j = 1; j <= v.Columns(); ++j)
      if (!v(i, j).IsEmpty()) return true;
  return false;
}

// Opens the block and formats it; lLastRow and lNumRows are the caller's record fields.
void InsertAndFormat(platform::Worksheet& ws, long& lBeforeRow, long lCount, long& lLastRow, long& lNumRows,
                     const TRowFormat& f, bool bInsertSheetRows) {
  const long lFirstData = f.lTableStartRow + 1;
  lBeforeRow = std::max(lBeforeRow, lFirstData);
  if (lBeforeRow <= lLastRow || bInsertSheetRows) {
    ws.Cells(static_cast<int>(lBeforeRow), 1).Resize(static_cast<int>(lCount), 1).EntireRow().Insert();
    if (lBeforeRow == lFirstData) CopyRowFormat(ws, lBeforeRow, lCount, f);
  } else {
    // Below the table: the empty sheet rows there become the new rows, nothing moves. Rows
    // there that hold something are the user's (typed into the input row of an empty table
    // in a book that left it open): they move down below the new rows, never written over.
    lBeforeRow = lLastRow + 1;
    if (bHoldsAnything(Block(ws, lBeforeRow, f.lFirstCol, lCount, f.lNumCols))) {
      ws.Cells(static_cast<int>(lBeforeRow), 1).Resize(static_cast<int>(lCount), 1).EntireRow().Insert();
      if (lBeforeRow == lFirstData) CopyRowFormat(ws, lBeforeRow, lCount, f);
    }
  }
  // Rows put back below the table, where they were deleted, end it.
  const long lNewLast = std::max(lLastRow + lCount, lBeforeRow + lCount - 1);
  lNumRows += lNewLast - lLastRow;
  lLastRow = lNewLast;

  Block(ws, lBeforeRow, f.lFirstCol, lCount, f.lNumCols).SetLocked(true);
  const platform::Range input = Block(ws, lBeforeRow, f.lColDate, lCount, f.lColComments - f.lColDate + 1);
  input.SetStyle("TableCell");
  input.SetLocked(false);
  // A style that carries a number format would have replaced these; rows taken from
  // below the table never had them.
  Block(ws, lBeforeRow, f.lColDate, lCount, 1).SetNumberFormat(kTableDateFormat);
  Block(ws, lBeforeRow, f.lColAmount, lCount, 1).SetNumberFormat(kTableAmountFormat);
  for (const TListColumn& list : f.vLists) {
    SetListValidation(Block(ws, lBeforeRow, list.lColumn, lCount, 1), list.sList, list.sMessage);
  }
  Block(ws, lBeforeRow, f.lColID, lCount, 1).SetStyle("TableCell_Grey");
}

}  // namespace

bool bASInsertTransactionRows(const std::shared_ptr<platform::Worksheet>& ws, long& lBeforeRow, long lCount,
                              TASSheetParams& udtParams, bool bInsertSheetRows) {
  if (gTransactionServices.bASInsertTransactionRows)
    return gTransactionServices.bASInsertTransactionRows(ws, lBeforeRow, lCount, udtParams);
  return RunInErrorFrame("AS_AccSheets", "bASInsertTransactionRows", false, [&] {
    auto& p = udtParams;
    const TRowFormat f = RowFormatOf(p, {{p.lColType, "forTrnTypeList", kTypeMessage},
                                         {p.lColPeriod, "lstPeriods", kPeriodMessage},
                                         {p.lColISCategory, "lstISCategories", kCategoryMessage}});
    InsertAndFormat(Deref(ws), lBeforeRow, lCount, p.lLastRow, p.lNumRows, f, bInsertSheetRows);
  });
}

bool bRowHoldsAnything(platform::Worksheet& ws, long lRow, long lFirstCol, long lNumCols) {
  return bHoldsAnything(Block(ws, lRow, lFirstCol, 1, lNumCols));
}

void LockInputRow(platform::Worksheet& ws, long lRow, long lFirstCol, long lNumCols) {
  Block(ws, lRow, lFirstCol, 1, lNumCols).SetLocked(true);
}

bool bAdjInsertAdjustmentRows(long& lBeforeRow, long lCount, TADJSheetParams& udtParams, bool bInsertSheetRows) {
  if (gTransactionServices.bAdjInsertAdjustmentRows)
    return gTransactionServices.bAdjInsertAdjustmentRows(lBeforeRow, lCount, udtParams);
  return RunInErrorFrame("AD_AdjSheet", "bAdjInsertAdjustmentRows", false, [&] {
    auto& p = udtParams;
    const TRowFormat f = RowFormatOf(p, {{p.lColPeriod, "lstPeriods", kPeriodMessage},
                                         {p.lColCategoryMinus, "lstISCategories", kCategoryMessage},
                                         {p.lColCategoryPlus, "lstISCategories", kCategoryMessage}});
    InsertAndFormat(Deref(gwksAdjustments), lBeforeRow, lCount, p.lLastRow, p.lNumRows, f, bInsertSheetRows);
  });
}

}  // namespace velmora
