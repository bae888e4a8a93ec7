/*
 * Records what a command changes so the host can undo it, all in the one TUndoState that UndoState
 * returns. UNStartRecording opens a fresh action list for a named operation, first discarding any
 * earlier recording that still holds hidden sheets. The UNRecord functions then append CAction
 * entries, but only while a list exists and no undo is running. UNFinishRecording and its
 * Accounts-sheet variant hand the caption and the "AccountsUndo" macro to the host, provided the
 * same operation is still recording and something was recorded. Marks let a command roll the list
 * back to an earlier count.
 */
#include "foundation/undo.h"

#include <algorithm>
#include <utility>

#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"

namespace velmora {
namespace {

using platform::Range;
using platform::Variant;
using platform::Worksheet;

constexpr const char* kUndoMacro = "AccountsUndo";
constexpr long kLargeBatch = 2000;  // more blocks than this mark their last action

// Recording needs a started list. While mbUndoing is set, replaying the actions must not record
// new ones.
bool bMayRecord() {
  const TUndoState& s = UndoState();
  return s.mcolActions != nullptr && !s.mbUndoing;
}

// Precondition: mcolActions is not null, which every caller ensures through bMayRecord.
void Append(std::shared_ptr<CAction> action) { UndoState().mcolActions->Add(std::move(action)); }

std::shared_ptr<CAction> NewAction(long enType, const std::shared_ptr<Worksheet>& ws, bool bAffectsCalc) {
  auto action = std::make_shared<CAction>();
  action->enType = enType;
  action->wksSheet = ws;
  action->bAffectsCalc = bAffectsCalc;
  return action;
}

// The formulas of `area`, and beside them the cells whose values the model keeps.
void RecordFormulas(CAction& action, const Range& area) {
  // sString holds the address of the whole range and vVariant its formulas; the kept cells are
  // taken from its first area.
  action.sString = area.Address();
  action.vVariant = area.Formula();
  action.vKeptCells = area.Sheet().KeptCellsIn(area.FirstArea());
}

// Whether this recording is the one `sOperation` began and holds something to undo.
bool bHasRecordingOf(const std::string& sOperation) {
  // An operation name that no longer matches, or an empty list, offers nothing to undo.
  const TUndoState& s = UndoState();
  return sOperation == s.msOperation && s.mcolActions != nullptr && s.mcolActions->Count() > 0;
}

}  // namespace

// A function-local static: one state for the whole process, built on first use.
TUndoState& UndoState() {
  static TUndoState state;
  return state;
}

void UNStartRecording(const std::string& sOperation, const std::string& sSelection) {
  TUndoState& s = UndoState();
  // A pending recording with hidden sheets has them deleted first, which also ends any chance to
  // undo it.
  if (s.mcolHiddenSheets) UNDiscardUndo();
  s.mcolActions = nullptr;
  s.mcolHiddenSheets = nullptr;
  // The book the command changes is the one bound now; a command that binds another book
  // before it finishes must not send the undo there.
  s.mwkbUndoBook = gwkbAccountsBook;
  s.mcolActions = NewCollection<CAction>();
  // "Nothing" leaves no selection to restore; "" saves the current selection; any other text
  // replaces the saved address.
  if (sSelection == "Nothing") {
    ClearSavedSelection(s.mudtSelection);
  } else {
    SaveSelection(s.mudtSelection);
    if (!sSelection.empty()) s.mudtSelection.sAddress = sSelection;
  }
  s.msOperation = sOperation;
  s.mbUndoing = false;
}

void UNFinishRecording(const std::string& sOperation, const std::string& sCaption) {
  TUndoState& s = UndoState();
  // mbUndoing is cleared even when nothing is handed to the host.
  s.mbUndoing = false;
  if (!bHasRecordingOf(sOperation)) return;
  gxlApp->OnUndo(sCaption, kUndoMacro);
}

// Same as UNFinishRecording, but the host gets the undo while the Accounts sheet of the bound book
// is active. Events and screen updating are off meanwhile, and the active book and sheet are
// restored afterwards.
void UNFinishRecordingOnAccountsSheet(const std::string& sOperation, const std::string& sCaption) {
  TUndoState& s = UndoState();
  s.mbUndoing = false;
  if (!bHasRecordingOf(sOperation)) return;
  // A book or Accounts sheet gone meanwhile fails here, before events and the screen change.
  Deref(gwkbAccountsBook);
  Deref(gwksAccounts);
  const bool events = gxlApp->bEnableEvents();
  gxlApp->SetEnableEvents(false);
  bool screen = false;
  DisableScreenUpdating(screen);
  auto active_book = gxlApp->ActiveWorkbook();
  gxlApp->ActivateWorkbook(gwkbAccountsBook);
  // The Accounts book's active sheet is read after that book is activated, so that the sheet
  // restored at the end is the one it was showing.
  auto active_sheet = gwkbAccountsBook->ActiveSheet();
  gwksAccounts->Activate();
  gxlApp->OnUndo(sCaption, kUndoMacro);
  if (active_sheet) active_sheet->Activate();
  if (active_book) gxlApp->ActivateWorkbook(active_book);
  gxlApp->SetEnableEvents(events);
  RestoreScreenUpdating(screen);
}

std::string sUndoCaption(long lCommand) {
  // Commands are numbered from 1, and index 0 is never used.
  if (lCommand < 1 || lCommand >= static_cast<long>(gaCommands.size())) Raise(kErrSubscriptOutOfRange);
  std::string caption;
  // Dropping '&' removes the caption's access-key marks; a trailing ellipsis (the three UTF-8
  // bytes of U+2026) is cut too. For example, "&Delete Rows…" becomes "&Undo Delete Rows".
  for (char c : gaCommands[lCommand].sCaption) {
    if (c != '&') caption += c;
  }
  static const std::string kEllipsis = "\u2026";
  if (caption.size() >= kEllipsis.size() &&
      caption.compare(caption.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0) {
    caption.erase(caption.size() - kEllipsis.size());
  }
  return "&Undo " + caption;
}

// An empty list replaces the old one, so recording is possible afterwards even if none was
// started.
void UNResetRecording() { UndoState().mcolActions = NewCollection<CAction>(); }

// A mark is the number of actions recorded so far, or 0 when no list exists.
long UNRecordingMark() {
  const TUndoState& s = UndoState();
  return s.mcolActions ? s.mcolActions->Count() : 0;
}

void UNResetRecordingTo(long lMark) {
  TUndoState& s = UndoState();
  // A mark of 0 or less, or no list, clears everything. Otherwise actions are removed from the
  // end, by their 1-based index, until lMark remain.
  if (!s.mcolActions || lMark <= 0) {
    UNResetRecording();
    return;
  }
  while (s.mcolActions->Count() > lMark) s.mcolActions->Remove(s.mcolActions->Count());
}

void UNRemoveLastAction() {
  TUndoState& s = UndoState();
  if (bMayRecord() && s.mcolActions->Count() > 0) s.mcolActions->Remove(s.mcolActions->Count());
}

// Deletes the sheets that uaHiddenSheet actions kept for the undo, inside the undo book with
// alerts and events off. If any was deleted, the recording is dropped and the host's undo entry is
// cleared.
void UNDiscardUndo() {
  TUndoState& s = UndoState();
  if (!s.mcolHiddenSheets) return;
  // A closed undo book took its hidden sheets with it: nothing to delete, nothing to undo.
  if (s.mwkbUndoBook && s.mwkbUndoBook->IsClosed()) {
    s.mcolHiddenSheets = nullptr;
    s.mcolActions = nullptr;
    s.mwkbUndoBook = nullptr;
    return;
  }
  std::shared_ptr<platform::Workbook> previous_book;
  bool screen = false;
  // Sheets are deleted in the undo book, so that book is activated with screen updating off, and
  // the previous active book is noted.
  if (s.mwkbUndoBook && s.mwkbUndoBook != gxlApp->ActiveWorkbook()) {
    DisableScreenUpdating(screen);
    previous_book = gxlApp->ActiveWorkbook();
    gxlApp->ActivateWorkbook(s.mwkbUndoBook);
  }
  const bool alerts = gxlApp->bDisplayAlerts();
  const bool events = gxlApp->bEnableEvents();
  gxlApp->SetDisplayAlerts(false);
  gxlApp->SetEnableEvents(false);

  bool deleted_any = false;
  for (const auto& action : *s.mcolHiddenSheets) {
    if (action->enType != uaHiddenSheet) continue;
    deleted_any = true;
    // A sheet already gone is skipped.
    IgnoreErrors([&] {
      action->wksSheet->SetVisible(platform::SheetVisibility::Hidden);
      action->wksSheet->Delete();
    });
  }
  // An empty, non-null list is left behind, so a later call finds nothing to delete.
  s.mcolHiddenSheets = NewCollection<CAction>();
  // The recording can no longer bring those sheets back, so none of it may be undone.
  if (deleted_any) {
    s.mcolActions = nullptr;
    // An empty caption and macro clear the host's undo entry.
    IgnoreErrors([] { gxlApp->OnUndo("", ""); });
  }

  // Each restore step runs on its own, so one failing step does not skip the others.
  IgnoreErrors([&] {
    if (previous_book) {
      gxlApp->ActivateWorkbook(previous_book);
      RestoreScreenUpdating(screen);
    }
  });
  IgnoreErrors([&] { gxlApp->SetEnableEvents(events); });
  IgnoreErrors([&] { gxlApp->SetDisplayAlerts(alerts); });
}

void UNClearAll() {
  TUndoState& s = UndoState();
  // Errors while discarding are ignored, so the state is always reset.
  IgnoreErrors([] { UNDiscardUndo(); });
  s.mwkbUndoBook = nullptr;
  s.mcolActions = nullptr;
  IgnoreErrors([&] { ClearSavedSelection(s.mudtSelection); });
}

void UNRecordRangeFormulas(const Range& rng, bool bAffectsCalc) {
  if (!bMayRecord()) return;
  // One action per area, each carrying the sheet of rng and its own formulas and kept cells.
  for (int i = 1; i <= rng.AreasCount(); ++i) {
    Range area = rng.Areas(i);
    auto action = NewAction(uaRangeFormulas, rng.Parent(), bAffectsCalc);
    RecordFormulas(*action, area);
    Append(action);
  }
}

void UNRecordHiddenSheet(const std::shared_ptr<Worksheet>& ws) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaHiddenSheet, ws, true);
  TUndoState& s = UndoState();
  // The same action object goes into both lists; the second list is what UNDiscardUndo walks.
  if (!s.mcolHiddenSheets) s.mcolHiddenSheets = NewCollection<CAction>();
  Append(action);
  s.mcolHiddenSheets->Add(action);
}

void UNRecordNewSheet(const std::shared_ptr<Worksheet>& ws) {
  if (!bMayRecord()) return;
  Append(NewAction(uaNewSheet, ws, true));
}

void UNRecordSheetRename(const std::shared_ptr<Worksheet>& ws, const std::string& sOldName) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaSheetRename, ws, false);
  action->sString = sOldName;
  Append(action);
}

void UNRecordAccountHeader(const std::shared_ptr<Worksheet>& ws, const std::shared_ptr<CAccount>& clsOldAccount) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaAccountHeader, ws, false);
  // The account object given is kept, not a copy.
  action->objObject = clsOldAccount;
  Append(action);
}

namespace {
// The accounts as they stand, each a copy the command's later changes do not reach.
CollectionPtr<CAccount> CopyOfAccounts(const Collection<CAccount>& colAccounts) {
  auto copies = NewCollection<CAccount>();
  for (const auto& account : colAccounts) {
    auto copy = std::make_shared<CAccount>();
    copy->Copy(*account);
    copies->Add(copy);
  }
  return copies;
}
}  // namespace

void UNRecordAccounts(const Collection<CAccount>& colAccounts, const std::shared_ptr<Worksheet>& ws) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaAccounts, ws, false);
  action->colCollection = CopyOfAccounts(colAccounts);
  Append(action);
}

void UNRecordISCategories(const Collection<CISCategory>& colCategories, const std::shared_ptr<Worksheet>& ws) {
  if (!bMayRecord()) return;
  auto copies = NewCollection<CISCategory>();
  for (const auto& category : colCategories) {
    auto copy = std::make_shared<CISCategory>();
    copy->Copy(*category);
    copies->Add(copy);
  }
  auto action = NewAction(uaISCategories, ws, false);
  action->colCollection = copies;
  Append(action);
}

namespace {
CollectionPtr<CPeriod> DeepCopy(const Collection<CPeriod>& periods) {
  auto copies = NewCollection<CPeriod>();
  for (const auto& period : periods) {
    auto copy = std::make_shared<CPeriod>();
    copy->Copy(*period);
    copies->Add(copy);
  }
  return copies;
}
}  // namespace

void UNRecordPeriods(const Collection<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts,
                     const Range& rngValues) {
  if (!bMayRecord()) return;
  const auto& actions = *UndoState().mcolActions;
  // Of several period changes in a row, the state before the first is the one to keep.
  if (actions.Count() > 0 && actions.Item(actions.Count())->enType == uaPeriods) return;
  auto action = NewAction(uaPeriods, nullptr, false);
  action->colCollection = DeepCopy(colPeriods);
  // With no accounts given, the null is stored.
  action->objObject = colAccounts ? CopyOfAccounts(*colAccounts) : colAccounts;
  // The values of rngValues are read now, at record time.
  action->vVariant = rngValues.Value();
  Append(action);
}

// The sheet argument is not used; the action carries no sheet.
void UNRecordBudgetPeriods(const Collection<CPeriod>& colBudgets, const std::shared_ptr<Worksheet>& /*ws*/) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaBudgetPeriods, nullptr, false);
  action->colCollection = DeepCopy(colBudgets);
  Append(action);
}

void UNRecordReallocated(const CollectionPtr<CTransaction>& colCollected, const std::shared_ptr<Worksheet>& ws,
                         platform::VariantArray vFormerCategories,
                         std::vector<platform::Worksheet::HeldCell> vKeptCells) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaReallocated, ws, true);
  // The collected transactions are stored as given, not copied.
  action->colCollection = colCollected;
  action->vVariant = platform::Variant(std::move(vFormerCategories));
  action->vKeptCells = std::move(vKeptCells);
  Append(action);
}

void UNRecordInsertedRows(const CollectionPtr<CTransaction>& colInserted, const std::shared_ptr<Worksheet>& ws,
                          Variant vNames) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaInsertedRows, ws, true);
  action->colCollection = colInserted;
  action->vVariant = std::move(vNames);
  Append(action);
}

// Walks vRows (sorted ascending) from the last element to the first and groups consecutive sheet
// rows into blocks. Each block becomes one uaDeletedRows action holding its formulas over columns
// lFirstCol to lLastCol, bottom block first. For example, {1,2,3,7} with offset 2 gives rows 9, 5,
// 4, 3 and two actions: row 9, then rows 3 to 5.
void UNRecordDeletedRowBlocks(const std::vector<long>& vRows, long lRowOffset, long lFirstCol, long lLastCol,
                              const std::shared_ptr<Worksheet>& ws) {
  if (!bMayRecord() || vRows.empty()) return;
  // Putting the rows back switches the sheet's filter off and applies it again, which
  // judges every row anew: rows the user changed since filtering would be hidden or shown
  // otherwise than before the deletion.
  if (ws->FilterMode()) {
    // The filter range's top row is its header, so the hidden state is recorded from the row below
    // it to its bottom.
    const platform::Area& filtered = ws->AutoFilter()->range;
    UNRecordHiddenRows(ws, filtered.top + 1, filtered.bottom);
  }
  // Counts only the actions this call adds, not those recorded before.
  const long recorded_before = UndoState().mcolActions->Count();
  long start = 0;  // bottom row of the open block
  long count = 0;  // 0: no block open
  auto write_block = [&] {
    // The open block reaches from start - count + 1 up to start; a row extends it only when it
    // equals start - count, the row just above.
    Range block = ws->RangeOf(platform::Area{static_cast<int>(start - count + 1), static_cast<int>(lFirstCol),
                                             static_cast<int>(start), static_cast<int>(lLastCol)});
    auto action = NewAction(uaDeletedRows, ws, true);
    RecordFormulas(*action, block);
    Append(action);
    count = 0;
  };
  for (long i = static_cast<long>(vRows.size()) - 1; i >= 0;) {
    const long row = vRows[i] + lRowOffset;
    if (count == 0) {
      start = row;
      count = 1;
    } else if (start - count == row) {
      ++count;
    } else {
      write_block();
      // The index is not decremented, so the row that broke the block opens the next one.
      continue;  // the same element again, with no block open
    }
    // The first element always closes the last open block.
    if (i == 0) write_block();
    --i;
  }
  auto& actions = *UndoState().mcolActions;
  // When this call wrote more than kLargeBatch blocks, the last action gets lNum 1.
  if (actions.Count() - recorded_before > kLargeBatch) actions.Item(actions.Count())->lNum = 1;
}

void UNRecordDeletedRange(const Range& rng) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaDeletedRows, rng.Parent(), true);
  RecordFormulas(*action, rng);
  Append(action);
}

void UNRecordStatementRange(const std::shared_ptr<Worksheet>& ws, const std::string& sAddress) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaStatementRange, ws, false);
  action->sString = sAddress;
  Append(action);
}

void UNRecordDefinedName(const std::shared_ptr<platform::Workbook>& wkb, const std::string& sDefinedName) {
  if (!bMayRecord()) return;
  std::shared_ptr<platform::Name> name;
  // A name the book lacks is one the command creates; the rollback leaves it.
  IgnoreErrors([&] { name = wkb->WorkbookNames().Find(sDefinedName); });
  if (!name) return;
  auto action = NewAction(uaDefinedName, nullptr, false);
  action->objObject = wkb;
  action->sString = sDefinedName;
  // The reference is stored in R1C1 form.
  action->vVariant = Variant(name->RefersToR1C1());
  Append(action);
}

void UNRecordValue(const Variant& vValue) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaValue, nullptr, false);
  action->vVariant = vValue;
  Append(action);
}

void UNRecordClipboard(const Range& rng, long lMode) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaClipboard, nullptr, false);
  // The range itself is stored, with the mode kept beside it as a Variant.
  action->objObject = rng;
  action->vVariant = Variant(lMode);
  Append(action);
}

void UNRecordHiddenRows(const std::shared_ptr<Worksheet>& ws, long lFirstRow, long lLastRow) {
  if (!bMayRecord() || lLastRow < lFirstRow) return;
  auto action = NewAction(uaHiddenRows, ws, false);
  // The first row is stored as decimal text, and the hidden flags as a one-column array starting
  // at that row.
  action->sString = std::to_string(lFirstRow);
  action->vVariant = Variant(vHiddenRows(*ws, lFirstRow, lLastRow));
  Append(action);
}

platform::VariantArray vHiddenRows(const Worksheet& ws, long lFirstRow, long lLastRow) {
  // One row per sheet row in a 1-based array; lLastRow below lFirstRow gives an empty array.
  platform::VariantArray vHidden(std::max(0L, lLastRow - lFirstRow + 1), 1);
  for (long r = lFirstRow; r <= lLastRow; ++r)
    vHidden(r - lFirstRow + 1, 1) = Variant(ws.RowHidden(static_cast<int>(r)));
  return vHidden;
}

void UNRecordCategoryRename(const std::string& sCategory, const std::string& sReplacement) {
  if (!bMayRecord()) return;
  auto action = NewAction(uaCategoryRename, nullptr, false);
  action->sString = sCategory;
  action->vVariant = Variant(sReplacement);
  Append(action);
}

}  // namespace velmora
