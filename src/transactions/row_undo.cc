#include "transactions/row_undo.h"

#include <variant>
#include <vector>

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo_rollback.h"
#include "platform/sheets/range.h"
#include "platform/values/conversions.h"
#include "transactions/row_insertion.h"
#include "transactions/sheet_layouts.h"
#include "transactions/update_collected.h"

namespace velmora {
namespace {

using WorksheetPtr = std::shared_ptr<platform::Worksheet>;

template <typename Params>
void ToExtent(const Params& p, TTableExtent& extent) {
  extent.lFirstRow = p.lFirstRow;
  extent.lLastRow = p.lLastRow;
  extent.lFirstCol = p.lFirstCol;
  extent.lLastCol = p.lLastCol;
  extent.lNumRows = p.lNumRows;
  extent.lNumCols = p.lNumCols;
}

// The deleted-rows run reads the layout once (bReadSheetParams) and keeps the extent up
// to date itself; the other fields of the record come from the markers above the table,
// which an insertion does not move, so the last reading serves every block of the run.
struct TLastLayout {
  std::weak_ptr<platform::Worksheet> wksSheet;
  TASSheetParams udtAccount;
  TADJSheetParams udtAdjustments;
};
TLastLayout& LastLayout() {
  static TLastLayout layout;
  return layout;
}

bool bReadAccountLayout(const WorksheetPtr& ws, TTableExtent& extent) {
  TLastLayout& last = LastLayout();
  last.wksSheet.reset();
  if (!bASReadSheetParams(ws, last.udtAccount)) return false;
  last.wksSheet = ws;
  ToExtent(last.udtAccount, extent);
  return true;
}

bool bReadAdjustmentLayout(const WorksheetPtr& ws, TTableExtent& extent) {
  TLastLayout& last = LastLayout();
  last.wksSheet.reset();
  if (!bADJReadSheetParams(last.udtAdjustments)) return false;
  last.wksSheet = ws;
  ToExtent(last.udtAdjustments, extent);
  return true;
}

// Emptying a table gave the blank row that moved up under its header the table's row
// format, as its input row. The rows put back above it push it down to where it was,
// below the table, and there it is blank again.
template <typename Params>
void BlankFormerInputRow(const WorksheetPtr& ws, const Params& p, bool bWasEmpty, long lBefore, long lCount) {
  if (!bWasEmpty || lBefore != p.lTableStartRow + 1) return;
  const platform::Range row = ws->Cells(static_cast<int>(lBefore + lCount), static_cast<int>(p.lFirstCol))
                                  .Resize(1, static_cast<int>(p.lNumCols));
  row.Clear();
  row.DeleteValidation();
}

// Deleted rows go back as sheet rows where they were, so what lay below the table and
// the names reaching over it move down again as the deletion had moved them up. p is the
// last layout's record of the table's kind, read afresh unless it is ws's; fnInsert
// inserts the rows before lBefore (which it may move) and answers whether it did.
template <typename Params, typename Insert>
long lInsertTableRows(const WorksheetPtr& ws, TTableExtent& extent, long lRow, long lCount, Params& p,
                      bool (*fnReadLayout)(const WorksheetPtr&, TTableExtent&), Insert fnInsert) {
  if (LastLayout().wksSheet.lock() != ws && !fnReadLayout(ws, extent)) return 0;
  p.lLastRow = extent.lLastRow;
  p.lNumRows = extent.lNumRows;
  const bool bWasEmpty = p.lNumRows == 0;
  long lBefore = lRow;
  if (!fnInsert(lBefore)) return 0;
  BlankFormerInputRow(ws, p, bWasEmpty, lBefore, lCount);
  ToExtent(p, extent);
  return lBefore;
}

long lInsertAccountRows(const WorksheetPtr& ws, TTableExtent& extent, long lRow, long lCount) {
  TASSheetParams& p = LastLayout().udtAccount;
  return lInsertTableRows(ws, extent, lRow, lCount, p, bReadAccountLayout,
                          [&](long& lBefore) { return bASInsertTransactionRows(ws, lBefore, lCount, p, true); });
}

long lInsertAdjustmentRows(const WorksheetPtr& ws, TTableExtent& extent, long lRow, long lCount) {
  TADJSheetParams& p = LastLayout().udtAdjustments;
  return lInsertTableRows(ws, extent, lRow, lCount, p, bReadAdjustmentLayout,
                          [&](long& lBefore) { return bAdjInsertAdjustmentRows(lBefore, lCount, p, true); });
}

const CollectionPtr<CTransaction>& Transactions(const CAction& action) {
  const auto* col = std::get_if<CollectionPtr<CTransaction>>(&action.colCollection);
  if (!col || !*col) Raise(kErrObjectNotSet);
  return *col;
}

bool bIsAdjustments(const WorksheetPtr& ws) { return ws && ws == gwksAdjustments; }

// A reallocation wrote the category cells and nothing else, so only they go back, as
// recorded before: the other cells of a row may hold what no record carries (a text
// amount or date, a formula), and rewriting them from the records would change them.
void PutBackCategories(const CAction& action) {
  const auto& col = Transactions(action);
  if (!action.wksSheet || !action.vVariant.IsArray() || action.vVariant.Array().Rows() != col->Count())
    Raise(kErrObjectNotSet);
  const platform::VariantArray& vFormer = action.vVariant.Array();
  long lColumn = 0, lMinus = 0, lPlus = 0;
  if (bIsAdjustments(action.wksSheet)) {
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    lMinus = p.lColCategoryMinus;
    lPlus = p.lColCategoryPlus;
  } else {
    TASSheetParams p;
    Check(bASReadSheetParams(action.wksSheet, p));
    lColumn = p.lColISCategory;
  }
  gsCalculatedBook.clear();
  WithSheetUnprotected(action.wksSheet, [&] {
    long i = 0;
    for (const auto& trn : *col) {
      const long lCol = lColumn != 0 ? lColumn : trn->bAdjMinus ? lMinus : lPlus;
      const platform::Range cell = action.wksSheet->Cells(trn->lRow, lCol);
      ++i;
      platform::CBool(vFormer(i, 1)) ? cell.SetFormula(vFormer(i, 2)) : cell.SetConstant(vFormer(i, 2));
    }
    std::vector<platform::Area> vKeptAreas;
    for (const auto& kept : action.vKeptCells) vKeptAreas.push_back(platform::Area::Cell(kept.row, kept.column));
    action.wksSheet->PutBackKeptCells(action.vKeptCells, vKeptAreas);
  });
}

}  // namespace

void RegisterTableRowUndo() {
  RegisterTableRowServices(false,
                           {bReadAccountLayout, lInsertAccountRows, [](const WorksheetPtr& ws) { ASUpdateNames(ws); }});
  RegisterTableRowServices(
      true, {bReadAdjustmentLayout, lInsertAdjustmentRows, [](const WorksheetPtr&) { ADJUpdateNames(); }});

  RegisterRollback(uaReallocated, [](CAction& action, TRollbackState&) { PutBackCategories(action); });
}

}  // namespace velmora
