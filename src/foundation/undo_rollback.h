// EP_UNUndo rolls the current undo recording back, from the last recorded action to the
// first, so that the book returns to its state before the command. It runs as the command
// behind the host's Undo entry (True: its own long-operation frame) or inside a command
// that failed or was cancelled after changing the book (False: the caller's frame).
// Whatever happens, the recording is gone afterwards; a second call does nothing.
//
// Each UndoActionType is rolled back by a branch found in a registry. The foundation
// registers the branches that need nothing but the workbook (cell formulas, hidden, new
// and renamed sheets, statement ranges, names, the carried row limit, clipboard marks)
// and the frame of the deleted-rows run; the subsystems that own the account list, the
// categories, the periods, the budgets, the transaction sheets and the Breakdowns register
// theirs (and the table services of the deleted-rows run) when they start. A branch that
// is not registered makes the rollback fail with a message naming the action type.
//
// Failures are reported by the rollback's own frame (module MUndoer, procedure EP_UNUndo)
// as "Sorry, an error occurred while trying to undo the action." unless a procedure below
// had reported its own; an Esc answered Yes ends it silently. A failed rollback still
// protects again the sheet it unprotected, and a failed deleted-rows run still restores
// its sheet's AutoFilter, selection and names, each step with errors ignored.
//
// Not thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "foundation/stored_autofilter.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "platform/values/variant.h"

namespace velmora {

// What the branches of one rollback share, and what each branch owes the others:
// - The foundation's own branches (0 to 3, 11 to 15) need nothing but the workbook.
// - uaAccountHeader (4) rewrites the data sheet's header through the transaction sheets.
// - uaAccounts (5) writes the recorded account list back to the Accounts sheet and the
//   Balance Sheet, puts the data sheets in list order again, and activates the Accounts
//   sheet, where the user's Undo lands.
// - uaISCategories (6) and uaPeriods (7) rewrite the Income Statement from the recorded
//   copy, values included, and set bISRestored; uaBudgetPeriods (8) rewrites the budgets
//   from theirs and sets bBURestored. At its end a rollback run as a command that left
//   the book stale trusts the restored copies: with both notes set the book counts as
//   calculated again, and the sheet shown is recalculated only when its own note is unset.
// - uaReallocated (9) and uaInsertedRows (10) go back through the transaction sheets'
//   update and delete procedures; uaCategoryRename (19) through the Breakdowns with the
//   two captions swapped.
// - A branch whose writer reports failure (returns False or rcError) raises
//   glHANDLED_ERROR: the writer has told the user already, and the rollback must stop
//   rather than go on from a half-restored book.
struct TRollbackState {
  long lIndex = 0;                                      // the action being rolled back; a run may lower it
  platform::Variant vRowLimit = platform::Variant(0L);  // set by uaValue for the next deleted-rows run
  bool bISRestored = false;                      // the Income Statement was rewritten from a recorded copy (types 6, 7)
  bool bBURestored = false;                      // the budgets were (type 8)
  std::unique_ptr<CStoredAutoFilter> clsFilter;  // the one filter store of the deleted-rows runs
};

// Rolls one action back; raises to end the rollback (glHANDLED_ERROR after a write
// procedure reported failure).
using RollbackBranch = std::function<void(CAction& action, TRollbackState& state)>;
// Registers (or, with an empty branch, removes) the rollback of an action type.
void RegisterRollback(long enType, RollbackBranch branch);

// What the deleted-rows run needs of the transaction sheets: their layout, inserting
// table rows, and redefining the sheet's names over the table.
struct TTableRowServices {
  // Fills the table's extent (lFirstCol, lLastCol and the rows); False when the layout
  // cannot be read.
  std::function<bool(const std::shared_ptr<platform::Worksheet>&, TTableExtent&)> bReadSheetParams;
  // Inserts lCount table rows before lRow and brings the extent up to date, since the run
  // inserts block after block from one reading of the layout; gives the first inserted
  // row, 0 on failure.
  std::function<long(const std::shared_ptr<platform::Worksheet>&, TTableExtent&, long lRow, long lCount)> lInsertRows;
  std::function<void(const std::shared_ptr<platform::Worksheet>&)> UpdateNames;
};
// For the Adjustments sheet (bAdjustments True) or account data sheets.
void RegisterTableRowServices(bool bAdjustments, TTableRowServices services);

// The action types that can be recorded and have no registered branch, ascending. Once
// every subsystem has registered its branches at start-up, the list is empty.
std::vector<long> MissingRollbackTypes();

void EP_UNUndo(bool bAsCommand);

// Hides and shows the rows from lFirstRow on as vHidden lists them (vHiddenRows), each run
// of rows that differs in one call. The sheet must let its rows be hidden (unprotected).
void PutBackHiddenRows(const std::shared_ptr<platform::Worksheet>& ws, long lFirstRow,
                       const platform::VariantArray& vHidden);

}  // namespace velmora
