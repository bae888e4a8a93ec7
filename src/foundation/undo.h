// The system's own undo of one level. While a command works it records, one CAction per
// change, enough to put the book back; at its end it registers a caption for the host's
// Undo entry with the macro "AccountsUndo", which runs EP_UNUndo (undo_rollback.h). The
// engine lives in the module MUndoer (the name its error frame reports) and keeps one
// recording for the whole running add-in.
//
// Recording: UNStartRecording begins a recording; the recorders append actions only
// while a recording exists and no rollback runs, so nothing is recorded before the first
// start, after a rollback, or by the procedures the rollback itself calls. Removals and
// overwrites are recorded before the change, insertions, new sheets and renames after it.
// Sheets a command would delete are hidden instead and recorded; they are deleted for
// real when the undo is discarded (next recording, save of the owning book, shut-down).
//
// No procedure here has an error frame: a failure reaches the caller's frame. Actions
// appended before a failing recorder stay recorded. Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/report_records.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/variant.h"

namespace velmora {

// The records an action keeps: copies of, or the caller's own collection of, one kind.
using ActionCollection = std::variant<std::monostate, CollectionPtr<CAccount>, CollectionPtr<CISCategory>,
                                      CollectionPtr<CPeriod>, CollectionPtr<CTransaction>>;
// The object an action keeps by kind: an account, an account list, a workbook or a range.
using ActionObject = std::variant<std::monostate, std::shared_ptr<CAccount>, CollectionPtr<CAccount>,
                                  std::shared_ptr<platform::Workbook>, platform::Range>;

// One recorded change. Which fields are set depends on enType.
class CAction {
 public:
  long enType = uaRangeFormulas;  // UndoActionType
  long lNum = 0;                  // 1 on the last action of a large batch of deleted row blocks
  std::string sString;            // an A1 address, an old sheet name, a name or a caption
  platform::Variant vVariant;     // formulas or values, a text or a number
  ActionCollection colCollection;
  std::shared_ptr<platform::Worksheet> wksSheet;
  ActionObject objObject;
  bool bAffectsCalc = false;  // the rollback then marks the computed tables stale
  // Of the cells whose formulas vVariant holds (uaRangeFormulas, uaDeletedRows,
  // uaReallocated), those whose values the model keeps (a formula another program saved
  // with a function the model does not compute, a cell of an array formula): their texts
  // entered again would be calculated anew, so the rollback puts them back as they stood
  // after the texts. Empty on a sheet that never held such a cell.
  std::vector<platform::Worksheet::HeldCell> vKeptCells;
};

// ---- The engine's state, for the rollback and for tests
struct TUndoState {
  CollectionPtr<CAction> mcolActions;                // none: no recording
  CollectionPtr<CAction> mcolHiddenSheets;           // the uaHiddenSheet actions, also in mcolActions
  std::shared_ptr<platform::Workbook> mwkbUndoBook;  // the book whose Undo entry was registered
  TSavedSelection mudtSelection;                     // what a rollback run as a command selects at its end
  std::string msOperation;
  bool mbUndoing = false;
};
TUndoState& UndoState();

// ---- Recording
// Begins a new recording for the command `sOperation`, discarding the sheets kept for the
// previous undo. `sSelection`: "Nothing" keeps no selection (the rollback keeps the one it
// finds); "" saves the current selection; an address saves it on the active sheet.
void UNStartRecording(const std::string& sOperation, const std::string& sSelection);
// Registers the host's Undo entry when `sOperation` began the recording and something was
// recorded. Always ends with no rollback running.
void UNFinishRecording(const std::string& sOperation, const std::string& sCaption);
// The same, registering the entry while the bound book's Accounts sheet is active, with
// events off and the screen frozen, and coming back to the active workbook and sheet.
void UNFinishRecordingOnAccountsSheet(const std::string& sOperation, const std::string& sCaption);
// "&Undo " and the caption of command `lCommand` without its "&" and a final ellipsis.
std::string sUndoCaption(long lCommand);
// A new empty recording; the operation name, hidden sheets, book and selection stay.
void UNResetRecording();
// How many actions the recording holds: a mark to cut it back to. 0 without a recording.
long UNRecordingMark();
// Drops the actions recorded after lMark and keeps those before it, so that a command
// that gives up can keep what an inner command (a time range set on the way) recorded.
// Meant for actions that hide no sheet; lMark 0 empties the recording.
void UNResetRecordingTo(long lMark);
// Takes back the last recorded action (not during a rollback).
void UNRemoveLastAction();
// Deletes the sheets kept hidden for undo. When there were such sheets the whole
// recording is dropped with them and the Undo entry removed, as the undo could no longer
// bring them back. A closed undo book means there is nothing to discard or undo.
void UNDiscardUndo();
// Discards everything; errors ignored. For shut-down.
void UNClearAll();

// ---- Recorders (see each action type)
// One uaRangeFormulas action per area of `rng`, before its cells are overwritten.
void UNRecordRangeFormulas(const platform::Range& rng, bool bAffectsCalc);
// Before a sheet is hidden instead of deleted.
void UNRecordHiddenSheet(const std::shared_ptr<platform::Worksheet>& ws);
// After a sheet was created.
void UNRecordNewSheet(const std::shared_ptr<platform::Worksheet>& ws);
// After a sheet was renamed from `sOldName`.
void UNRecordSheetRename(const std::shared_ptr<platform::Worksheet>& ws, const std::string& sOldName);
// Before a data sheet's header is rewritten; the account is kept by reference.
void UNRecordAccountHeader(const std::shared_ptr<platform::Worksheet>& ws,
                           const std::shared_ptr<CAccount>& clsOldAccount);
// Before the account list changes: a copy of every account (without transactions).
void UNRecordAccounts(const Collection<CAccount>& colAccounts, const std::shared_ptr<platform::Worksheet>& ws);
// Before the category list changes: a copy of every category (without related accounts).
void UNRecordISCategories(const Collection<CISCategory>& colCategories, const std::shared_ptr<platform::Worksheet>& ws);
// Before the Income Statement periods change: a deep copy of the periods, a copy of the
// account list as it stands (the sub-columns' account numbers are positions in it, and the
// command may still grow or reorder its list) and the values of `rngValues`, the Income Statement block from the
// row below the header and the column right of the categories to the Balance c/f row and
// the last period column, as the caller's layout gives it. Several period changes in a
// row keep the state before the first.
void UNRecordPeriods(const Collection<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts,
                     const platform::Range& rngValues);
// Before the budgets change: a deep copy of every budget.
void UNRecordBudgetPeriods(const Collection<CPeriod>& colBudgets, const std::shared_ptr<platform::Worksheet>& ws);
// Before new categories are written into collected rows; the collection is kept by
// reference. vFormerCategories holds the category cells about to be written, one row per
// record in the collection's order (for an adjustment side, the cell of its own side):
// True and the formula of a cell with one, else False and the value, so the rollback
// gives back those cells exactly and touches no other. vKeptCells: those of the cells whose
// figures the model keeps (CAction::vKeptCells), which the rollback puts back after them.
void UNRecordReallocated(const CollectionPtr<CTransaction>& colCollected,
                         const std::shared_ptr<platform::Worksheet>& ws, platform::VariantArray vFormerCategories,
                         std::vector<platform::Worksheet::HeldCell> vKeptCells = {});
// After transactions were written as new rows; the collection is kept by reference.
// `vNames`: the definitions the rollback gives back once the rows are gone, as the
// inserted-rows rollback registered by the transactions module reads them.
void UNRecordInsertedRows(const CollectionPtr<CTransaction>& colInserted,
                          const std::shared_ptr<platform::Worksheet>& ws, platform::Variant vNames);
// Before the rows vRows[i] + lRowOffset (sorted ascending) are deleted: one action per
// block of consecutive rows, bottom block first, columns lFirstCol..lLastCol. More than
// 2000 blocks mark the last one (lNum 1). An empty list records nothing.
void UNRecordDeletedRowBlocks(const std::vector<long>& vRows, long lRowOffset, long lFirstCol, long lLastCol,
                              const std::shared_ptr<platform::Worksheet>& ws);
// Before one block of table rows is deleted.
void UNRecordDeletedRange(const platform::Range& rng);
// After a bank statement's rows were loaded.
void UNRecordStatementRange(const std::shared_ptr<platform::Worksheet>& ws, const std::string& sAddress);
// Before a workbook-level name is redefined; a name the book lacks is not recorded.
void UNRecordDefinedName(const std::shared_ptr<platform::Workbook>& wkb, const std::string& sDefinedName);
// After a mass row deletion failed part way: the row limit for the deleted-rows rollback.
void UNRecordValue(const platform::Variant& vValue);
// Before the system's own paste: the source range and its mode (xlCopy 1, xlCut 2).
void UNRecordClipboard(const platform::Range& rng, long lMode);
// When a category is replaced on open Breakdowns.
// Records which rows from lFirstRow to lLastRow are hidden, before a change that may hide
// or show some of them (a filter applied again); the rollback puts back each one's state.
void UNRecordHiddenRows(const std::shared_ptr<platform::Worksheet>& ws, long lFirstRow, long lLastRow);
// Whether each row from lFirstRow to lLastRow is hidden, one row of the array per sheet row,
// as a hidden-rows action keeps it.
platform::VariantArray vHiddenRows(const platform::Worksheet& ws, long lFirstRow, long lLastRow);
void UNRecordCategoryRename(const std::string& sCategory, const std::string& sReplacement);

}  // namespace velmora
