#include "transactions/row_undo.h"

#include <variant>

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/undo_rollback.h"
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

// The run keeps the extent up to date from one reading of the layout; the other fields of
// the record come from the markers, which an insertion does not move.
long lInsertAccountRows(const WorksheetPtr& ws, TTableExtent& extent, long lRow, long lCount) {
  TASSheetParams p;
  if (!bASReadSheetParams(ws, p)) return 0;
  p.lLastRow = extent.lLastRow;
  p.lNumRows = extent.lNumRows;
  long lBefore = lRow;
  if (!bASInsertTransactionRows(ws, lBefore, lCount, p)) return 0;
  ToExtent(p, extent);
  return lBefore;
}

long lInsertAdjustmentRows(const WorksheetPtr&, TTableExtent& extent, long lRow, long lCount) {
  TADJSheetParams p;
  if (!bADJReadSheetParams(p)) return 0;
  p.lLastRow = extent.lLastRow;
  p.lNumRows = extent.lNumRows;
  long lBefore = lRow;
  if (!bAdjInsertAdjustmentRows(lBefore, lCount, p)) return 0;
  ToExtent(p, extent);
  return lBefore;
}

const CollectionPtr<CTransaction>& Transactions(const CAction& action) {
  const auto* col = std::get_if<CollectionPtr<CTransaction>>(&action.colCollection);
  if (!col || !*col) Raise(kErrObjectNotSet);
  return *col;
}

bool bIsAdjustments(const WorksheetPtr& ws) { return ws && ws == gwksAdjustments; }

}  // namespace

void RegisterTableRowUndo() {
  RegisterTableRowServices(
      false, {[](const WorksheetPtr& ws, TTableExtent& extent) {
                TASSheetParams p;
                if (!bASReadSheetParams(ws, p)) return false;
                ToExtent(p, extent);
                return true;
              },
              lInsertAccountRows, [](const WorksheetPtr& ws) { ASUpdateNames(ws); }});
  RegisterTableRowServices(
      true, {[](const WorksheetPtr&, TTableExtent& extent) {
               TADJSheetParams p;
               if (!bADJReadSheetParams(p)) return false;
               ToExtent(p, extent);
               return true;
             },
             lInsertAdjustmentRows, [](const WorksheetPtr&) { ADJUpdateNames(); }});

  // The records still carry what the rows held before the reallocation.
  RegisterRollback(uaReallocated, [](CAction& action, TRollbackState&) {
    const auto& col = Transactions(action);
    const bool bDone =
        bIsAdjustments(action.wksSheet) ? bADJUpdateCollected(col) : bASUpdateCollected(action.wksSheet, col);
    if (!bDone) Raise(glHANDLED_ERROR);
  });
}

}  // namespace velmora
