#include "transactions/delete_collected.h"

#include <algorithm>
#include <vector>

#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/stored_autofilter.h"
#include "foundation/table_ranges.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "transactions/row_insertion.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::Variant;
using WorksheetPtr = std::shared_ptr<platform::Worksheet>;

constexpr const char* kASModule = "AS_AccSheets";
constexpr const char* kADModule = "AD_AdjSheet";

// One record's part in a deletion: its row, its amount and which side of an adjustment it
// stands for.
struct TDeletedRecord {
  long lRow;
  double dAmount;
  bool bAdjMinus;
  bool operator<(const TDeletedRecord& o) const { return lRow != o.lRow ? lRow < o.lRow : bAdjMinus < o.bAdjMinus; }
  bool operator==(const TDeletedRecord& o) const { return lRow == o.lRow && bAdjMinus == o.bAdjMinus; }
};

// The records in row order, each row (each side of an adjustment row) once. The caller's
// collection is left in its order.
std::vector<TDeletedRecord> SortedRecords(const Collection<CTransaction>& col, bool bSides) {
  std::vector<TDeletedRecord> v;
  v.reserve(static_cast<size_t>(col.Count()));
  for (const auto& trn : col) v.push_back({trn->lRow, trn->dAmount, bSides && trn->bAdjMinus});
  std::stable_sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

struct TTable {
  WorksheetPtr ws;
  long lFirstRow, lLastRow, lFirstCol, lNumCols, lColID, lColComments, lColAmount;
};

// Deletes the rows from the bottom up, one deletion per run of adjacent rows, and returns
// the sum of the amounts when bSum (an empty Amount is no amount). bPoll asks about Esc at
// every 1000th record counted from the end.
double dDeleteRuns(TTable& t, const std::vector<TDeletedRecord>& records, bool bSum, bool bPoll) {
  double dSum = 0;
  long lBottom = 0, lCount = 0;  // the open run; lCount 0: none
  auto delete_run = [&] {
    const platform::Range block = t.ws->Cells(lBottom - lCount + 1, t.lFirstCol).Resize(lCount, t.lNumCols);
    UNRecordDeletedRange(block);
    block.EntireRow().Delete();
    t.lLastRow -= lCount;
    lCount = 0;
  };
  for (long i = static_cast<long>(records.size()); i >= 1; --i) {
    if (bPoll && i % 1000 == 0) CheckUserInterrupt("Interrupt the operation?");
    const TDeletedRecord& r = records[i - 1];
    // Only a number in the Amount cell is an amount, as the sheet's totals and the
    // calculation count it: a text there moves nothing into the opening balance.
    if (bSum && r.dAmount != NULL_DOUBLE && t.ws->Cells(r.lRow, t.lColAmount).Value().IsNumeric()) dSum += r.dAmount;
    const long lTop = lBottom - lCount + 1;
    if (lCount > 0 && r.lRow >= lTop) continue;  // the other side of a row already in the run
    if (lCount > 0 && r.lRow == lTop - 1) {
      ++lCount;
      continue;
    }
    if (lCount > 0) delete_run();
    lBottom = r.lRow;
    lCount = 1;
  }
  if (lCount > 0) delete_run();
  return dSum;
}

// An emptied table keeps one styled input row under its header.
void RestyleEmptyTable(const TTable& t) {
  if (t.lLastRow != t.lFirstRow) return;
  t.ws->Cells(t.lFirstRow + 1, t.lFirstCol).Resize(1, t.lColComments - t.lFirstCol + 1).SetStyle("TableCell");
  t.ws->Cells(t.lFirstRow + 1, t.lColID).SetStyle("TableCell_Grey");
}

// The emptied table's input row, the row that moved up under the header, takes the
// table's whole row format (number formats and drop-down lists too), locked until the
// next Add: as the Delete commands leave it, and as the Undo of an Add puts it back. A row
// there that holds something is the user's own and keeps its format.
template <typename Params, typename FormatRows>
void FormatEmptiedInputRow(const TTable& t, Params p, const FormatRows& format_rows) {
  if (t.lLastRow != t.lFirstRow) return;
  long lRow = t.lFirstRow + 1;
  if (bRowHoldsAnything(*t.ws, lRow, t.lFirstCol, t.lNumCols)) return;
  p.lLastRow = t.lLastRow;
  p.lNumRows = 0;
  Check(format_rows(lRow, p));
  LockInputRow(*t.ws, lRow, t.lFirstCol, t.lNumCols);
}

// The shared course of both deletions once the layout is known.
void DeleteRecords(TTable& t, const Collection<CTransaction>& col, bool bSides, long lOBRow, long lOBCol,
                   bool bToOpeningBalance, bool bScrollIntoView, bool bPoll, bool& bScreen) {
  double dOpening = 0;
  const platform::Range ob = t.ws->Cells(lOBRow, lOBCol);
  if (bToOpeningBalance) {
    UNRecordRangeFormulas(ob, true);
    dOpening = dFromVariant(ob.Value(), false);
  }
  gsCalculatedBook.clear();
  t.ws->Unprotect("");
  DisableScreenUpdating(bScreen);
  const double dSum = dDeleteRuns(t, SortedRecords(col, bSides), bToOpeningBalance, bPoll);
  RestyleEmptyTable(t);
  if (bToOpeningBalance) ob.SetValue(Variant(RoundHalfEven(dOpening + dSum, 2)));
  if (bScrollIntoView) ScrollRowIntoView(t.ws, t.lLastRow);
}

}  // namespace

bool bASDeleteCollected(const std::shared_ptr<CAccount>& clsAccount, const CollectionPtr<CTransaction>& colCollected,
                        bool bToOpeningBalance, bool bScrollIntoView) {
  if (gTransactionServices.bASDeleteCollected)
    return gTransactionServices.bASDeleteCollected(clsAccount, colCollected, bToOpeningBalance, bScrollIntoView);
  if (!colCollected || colCollected->Count() == 0) return true;
  WorksheetPtr ws;
  CStoredAutoFilter filter;
  long lLastBefore = 0;
  bool bFilterToEnd = false;  // the filter reaches the table's last row
  bool bScreen = true;
  const bool bDone = RunInErrorFrame(kASModule, "bASDeleteCollected", false, [&] {
    if (!bWorksheetExists(Deref(gwkbAccountsBook), Deref(clsAccount).sRelSheet)) return;
    ws = gwkbAccountsBook->GetWorksheet(clsAccount->sRelSheet);
    TASSheetParams p;
    Check(bASReadSheetParams(ws, p));
    // Whole rows cannot go while a filter hides some of them; the filter can only be
    // switched off on an unprotected sheet.
    ws->Unprotect("");
    filter.Store(ws);
    // Applied again afterwards, the filter judges every row anew; the Undo shows and hides
    // the rows as they were.
    if (ws->FilterMode()) {
      const platform::Area& filtered = ws->AutoFilter()->range;
      UNRecordHiddenRows(ws, filtered.top + 1, filtered.bottom);
    }
    lLastBefore = p.lLastRow;
    bFilterToEnd = filter.bStored() && ws->AutoFilter()->range.bottom >= p.lLastRow;
    ws->SetAutoFilterMode(false);
    TTable t{ws, p.lFirstRow, p.lLastRow, p.lFirstCol, p.lNumCols, p.lColID, p.lColComments, p.lColAmount};
    DeleteRecords(t, *colCollected, false, p.lOpeningBalanceRow, p.lOpeningBalanceCol, bToOpeningBalance,
                  bScrollIntoView, true, bScreen);
    FormatEmptiedInputRow(t, p,
                          [&](long& lRow, TASSheetParams& q) { return bASInsertTransactionRows(ws, lRow, 1, q); });
  });
  if (ws) {
    // The user's filter comes back whether or not every row went. One that covered the
    // whole table comes back without the rows deleted from it, as it would have followed
    // their deletion had it stayed on (the Undo of added rows must leave it as it was).
    IgnoreErrors([&] {
      TASSheetParams q;
      if (bFilterToEnd && bASReadSheetParams(ws, q)) filter.ExtendRows(q.lLastRow - lLastBefore);
      filter.Restore();
    });
    IgnoreErrors([&] { ASUpdateNames(ws); });
    IgnoreErrors([&] { ProtectSheetByType(ws, shtAccountData); });
  }
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bDone;
}

bool bAdjDeleteCollected(const CollectionPtr<CTransaction>& colCollected, bool bToOpeningBalance,
                         bool bScrollIntoView) {
  if (gTransactionServices.bAdjDeleteCollected)
    return gTransactionServices.bAdjDeleteCollected(colCollected, bToOpeningBalance, bScrollIntoView);
  if (!colCollected || colCollected->Count() == 0) return true;
  bool bScreen = true;
  const bool bDone = RunInErrorFrame(kADModule, "bAdjDeleteCollected", false, [&] {
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    // The filter stays on here, but the Undo puts the rows back by switching it off and
    // applying it again, which judges every row anew: a row shown though the filter no
    // longer matches it (added or changed since the user filtered) would come back hidden.
    if (gwksAdjustments->FilterMode()) {
      const platform::Area& filtered = gwksAdjustments->AutoFilter()->range;
      UNRecordHiddenRows(gwksAdjustments, filtered.top + 1, filtered.bottom);
    }
    TTable t{gwksAdjustments, p.lFirstRow, p.lLastRow, p.lFirstCol, p.lNumCols, p.lColID, p.lColComments, p.lColAmount};
    DeleteRecords(t, *colCollected, true, p.lOBRow, p.lOBCol, bToOpeningBalance, bScrollIntoView, false, bScreen);
    FormatEmptiedInputRow(t, p, [](long& lRow, TADJSheetParams& q) { return bAdjInsertAdjustmentRows(lRow, 1, q); });
  });
  IgnoreErrors([] { ADJUpdateNames(); });
  IgnoreErrors([] { ProtectSheetByType(gwksAdjustments, shtAdjustments); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bDone;
}

}  // namespace velmora
