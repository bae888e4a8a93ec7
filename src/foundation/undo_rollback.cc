#include "foundation/undo_rollback.h"

#include <map>
#include <optional>
#include <vector>

#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

using platform::Range;
using platform::Variant;
using platform::Worksheet;

constexpr const char* kModule = "MUndoer";
constexpr const char* kProcedure = "EP_UNUndo";
constexpr const char* kInterruptPrompt = "Interrupt the operation?";
constexpr const char* kUndoFailed = "Sorry, an error occurred while trying to undo the action.";
constexpr const char* kComplexRollback = "Rolling back a complex operation...";

// A part of the rollback that is not available. The rollback's frame reports its
// description instead of the general undo failure, so that the user reads what is
// missing, logged once.
struct RollbackUnavailable {
  std::string description;
};
[[noreturn]] void FailClearly(const std::string& description) { throw RollbackUnavailable{description}; }

std::map<long, RollbackBranch>& Branches();

std::map<bool, TTableRowServices>& TableServices() {
  static std::map<bool, TTableRowServices> services;
  return services;
}

// After the recorded texts went into `written`, the block that stands where `recorded`
// stood: the cells whose values the model keeps go back as they were, each at its place in
// the block.
void PutBackKeptCells(const CAction& action, const platform::Area& recorded, const platform::Area& written) {
  if (action.vKeptCells.empty()) return;
  std::vector<Worksheet::HeldCell> cells = action.vKeptCells;
  for (Worksheet::HeldCell& cell : cells) {
    cell.row += written.top - recorded.top;
    cell.column += written.left - recorded.left;
  }
  action.wksSheet->PutBackKeptCells(cells, {written});
}

void RollbackDeletedRows(CAction& first, TRollbackState& state) {
  std::shared_ptr<Worksheet> ws = first.wksSheet;
  const Collection<CAction>& actions = *UndoState().mcolActions;
  if (first.lNum == 1) {
    gxlApp->SetScreenUpdating(true);
    gxlApp->SetStatusBar(Variant(kComplexRollback));
    gxlApp->SetScreenUpdating(false);
  }
  // Without the services nothing can be restored, so the sheet is left as it is.
  const bool adjustments = ws == gwksAdjustments;
  auto found = TableServices().find(adjustments);
  if (found == TableServices().end() || !found->second.bReadSheetParams || !found->second.lInsertRows) {
    FailClearly(std::string("Deleted rows of ") + (adjustments ? "the Adjustments sheet" : "an account data sheet") +
                " cannot be restored: the transaction sheet procedures are not available.");
  }
  const TTableRowServices& services = found->second;
  ActivateSheet(*gxlApp, ws);
  if (!state.clsFilter) state.clsFilter = std::make_unique<CStoredAutoFilter>();
  state.clsFilter->Store(ws);
  if (ws->AutoFilterMode()) ws->SetAutoFilterMode(false);
  TSavedSelection selection;
  SaveSelection(selection);
  long inserted = 0;
  auto finish = [&] {
    state.clsFilter->ExtendRows(inserted);
    state.clsFilter->Restore();
    RestoreSelection(selection);
    if (services.UpdateNames) services.UpdateNames(ws);
  };
  try {
    TTableExtent layout;
    Check(services.bReadSheetParams(ws, layout));
    const long limit = lFromVariant(state.vRowLimit, false);
    CAction* action = &first;
    for (bool first_of_run = true;; first_of_run = false) {
      // The first action of the run was polled by the main loop already.
      if (!first_of_run && state.lIndex % 1000 == 0) CheckUserInterrupt(kInterruptPrompt);
      Range block = ws->GetRange(action->sString);
      const long row = block.Row();
      const long rows = block.RowsCount();
      // Blocks at or above the row where a failed deletion stopped were never deleted.
      if (limit == 0 || row >= limit) {
        const long at = services.lInsertRows(ws, layout, row, rows);
        Check(at > 0);
        const platform::Area written{static_cast<int>(at), static_cast<int>(layout.lFirstCol),
                                     static_cast<int>(at + rows - 1), static_cast<int>(layout.lLastCol)};
        ws->RangeOf(written).SetFormula(action->vVariant);
        PutBackKeptCells(*action, block.FirstArea(), written);
        inserted += rows;
      }
      if (state.lIndex <= 1) break;
      const auto& previous = actions.Item(state.lIndex - 1);
      if (previous->enType != uaDeletedRows || previous->wksSheet != ws) break;
      --state.lIndex;
      action = previous.get();
    }
  } catch (...) {
    IgnoreErrors(finish);
    throw;
  }
  finish();
}

// Shows and hides the recorded rows as they were, run by run. The sheet may have been
// protected again by the branch before (the rollback of added rows protects it at its end).
void RollbackHiddenRows(CAction& a, TRollbackState&) {
  WithSheetUnprotected(a.wksSheet, [&] { PutBackHiddenRows(a.wksSheet, std::stol(a.sString), a.vVariant.Array()); });
}

std::map<long, RollbackBranch>& Branches() {
  static std::map<long, RollbackBranch> branches = {
      {uaRangeFormulas,
       [](CAction& a, TRollbackState&) {
         // A hidden sheet (the technical sheet) cannot be activated: its cells are written
         // where they lie.
         if (Deref(a.wksSheet).Visible() == platform::SheetVisibility::Visible) ActivateSheet(*gxlApp, a.wksSheet);
         const Range area = a.wksSheet->GetRange(a.sString);
         area.SetFormula(a.vVariant);
         PutBackKeptCells(a, area.FirstArea(), area.FirstArea());
       }},
      {uaHiddenSheet, [](CAction& a, TRollbackState&) { a.wksSheet->SetVisible(platform::SheetVisibility::Visible); }},
      // Alerts are off inside the long-operation frame, so the deletion asks nothing.
      {uaNewSheet, [](CAction& a, TRollbackState&) { a.wksSheet->Delete(); }},
      {uaSheetRename, [](CAction& a, TRollbackState&) { a.wksSheet->SetName(a.sString); }},
      {uaDeletedRows, RollbackDeletedRows},
      {uaStatementRange,
       [](CAction& a, TRollbackState&) {
         ActivateSheet(*gxlApp, a.wksSheet);
         a.wksSheet->GetRange(a.sString).Select();
       }},
      {uaDefinedName,
       [](CAction& a, TRollbackState&) {
         auto wkb = std::get<std::shared_ptr<platform::Workbook>>(a.objObject);
         SetNamedValue(NamesOf(*wkb), a.sString, platform::CStr(a.vVariant), true);
       }},
      {uaValue, [](CAction& a, TRollbackState& state) { state.vRowLimit = a.vVariant; }},
      {uaHiddenRows, RollbackHiddenRows},
      {uaClipboard,
       [](CAction& a, TRollbackState&) {
         // Marking the source again is a courtesy; a source gone meanwhile is no failure.
         IgnoreErrors([&] { gxlApp->MarkForPaste(std::get<Range>(a.objObject), lFromVariant(a.vVariant, false)); });
       }},
  };
  return branches;
}

void RollBackAction(CAction& action, TRollbackState& state) {
  auto found = Branches().find(action.enType);
  if (found == Branches().end() || !found->second) {
    // Types that are never recorded are skipped; a known type without its branch fails.
    const bool known =
        action.enType >= uaRangeFormulas &&
        (action.enType <= uaClipboard || (action.enType >= uaCategoryRename && action.enType <= uaHiddenRows));
    if (!known) return;
    FailClearly("This change cannot be undone: the undo of actions of type " + std::to_string(action.enType) +
                " is not available.");
  }
  found->second(action, state);
}

}  // namespace

void RegisterRollback(long enType, RollbackBranch branch) {
  if (branch) {
    Branches()[enType] = std::move(branch);
  } else {
    Branches().erase(enType);
  }
}

std::vector<long> MissingRollbackTypes() {
  std::vector<long> missing;
  for (long type = uaRangeFormulas; type <= uaHiddenRows; ++type) {
    const bool recorded = type <= uaClipboard || type >= uaCategoryRename;
    auto found = Branches().find(type);
    if (recorded && (found == Branches().end() || !found->second)) missing.push_back(type);
  }
  return missing;
}

void RegisterTableRowServices(bool bAdjustments, TTableRowServices services) {
  TableServices()[bAdjustments] = std::move(services);
}

void PutBackHiddenRows(const std::shared_ptr<platform::Worksheet>& ws, long lFirstRow,
                       const platform::VariantArray& vHidden) {
  for (long i = 1; i <= vHidden.Rows();) {
    const bool bHidden = vHidden(i, 1).Boolean();
    long j = i;
    while (j < vHidden.Rows() && vHidden(j + 1, 1).Boolean() == bHidden) ++j;
    bool bSame = true;
    for (long k = i; k <= j && bSame; ++k) bSame = ws->RowHidden(static_cast<int>(lFirstRow + k - 1)) == bHidden;
    if (!bSame) ws->SetRowsHidden(static_cast<int>(lFirstRow + i - 1), static_cast<int>(lFirstRow + j - 1), bHidden);
    i = j + 1;
  }
}

void EP_UNUndo(bool bAsCommand) {
  TUndoState& s = UndoState();
  if (!s.mcolActions || s.mcolActions->Count() == 0) return;
  // The sheets and ranges of a closed book are gone with it: nothing is left to undo.
  if (s.mwkbUndoBook && s.mwkbUndoBook->IsClosed()) {
    s.mcolActions = nullptr;
    s.mcolHiddenSheets = nullptr;
    s.mwkbUndoBook = nullptr;
    return;
  }
  // A failed command that rolls back keeps its failure pending: that is what its user reads.
  if (bAsCommand) ClearPendingError();

  TRollbackState state;
  TSheetProtection protection;
  std::shared_ptr<Worksheet> active_before;
  bool screen = true;
  const CollectionPtr<CAction> actions = s.mcolActions;  // kept alive whatever a branch does
  try {
    s.mbUndoing = true;
    if (bAsCommand) {
      BeginLongOperation(true);
      active_before = ActiveSheetOf(*gxlApp);
      if (s.mwkbUndoBook && s.mwkbUndoBook != gwkbAccountsBook) {
        gxlApp->ActivateWorkbook(s.mwkbUndoBook);
        if (gHooks.SetGlobalSheetRefs) {
          gHooks.SetGlobalSheetRefs(s.mwkbUndoBook);
        } else {
          gwkbAccountsBook = s.mwkbUndoBook;
        }
      }
      if (!s.mudtSelection.bValid) SaveSelection(s.mudtSelection);
    }
    const std::string calculated_before = gsCalculatedBook;
    DisableScreenUpdating(screen);

    for (long i = actions->Count(); i >= 1; --i) {
      if (i % 1000 == 0) CheckUserInterrupt(kInterruptPrompt);
      std::shared_ptr<CAction> action = actions->Item(i);
      if (action->bAffectsCalc) gsCalculatedBook.clear();
      // Consecutive actions on one sheet unprotect it once.
      if (action->wksSheet != protection.wksSheet) {
        ReprotectSheet(protection);
        if (action->enType == uaRangeFormulas || action->enType == uaDeletedRows) {
          UnprotectSheetTemporarily(action->wksSheet, protection);
        }
      }
      state.lIndex = i;
      RollBackAction(*action, state);
      i = state.lIndex;
      // The carried row limit belongs to the deleted-rows run right after it only.
      if (action->enType != uaValue) state.vRowLimit = Variant(0L);
    }
    ReprotectSheet(protection);

    if (bAsCommand && gsCalculatedBook.empty()) {
      if (state.bISRestored && state.bBURestored) {
        gsCalculatedBook = calculated_before;
      } else if ((glSheetType == shtBudgets && !state.bBURestored) ||
                 (glSheetType == shtIncomeStatement && !state.bISRestored)) {
        if (gHooks.EP_CACalculate) Check(gHooks.EP_CACalculate(false));
      }
    }
  } catch (const RollbackUnavailable& missing) {
    IgnoreErrors([&] { ReprotectSheet(protection); });
    bHandleError(kModule, kProcedure, "", true, ErrorInfo{kErrInternal, missing.description});
  } catch (...) {
    ErrorInfo error = ErrorFromException(std::current_exception());
    error.sDescription = kUndoFailed;
    IgnoreErrors([&] { ReprotectSheet(protection); });
    bHandleError(kModule, kProcedure, "", true, error);
  }

  // Exit section.
  IgnoreErrors([&] {
    s.mcolActions = nullptr;
    s.mcolHiddenSheets = nullptr;
    s.mwkbUndoBook = nullptr;
    state.clsFilter.reset();
  });
  if (bAsCommand) {
    IgnoreErrors([&] { RestoreSelection(s.mudtSelection); });
    IgnoreErrors([&] {
      if (ActiveSheetOf(*gxlApp) != active_before && gHooks.UpdateToolbar)
        gHooks.UpdateToolbar(gxlApp->ActiveWorkbook());
    });
    IgnoreErrors([] { gxlApp->OnRepeat("", ""); });
    IgnoreErrors([] { EndLongOperation(true, false); });
  } else {
    IgnoreErrors([&] { RestoreScreenUpdating(screen); });
  }
  s.mbUndoing = false;
}

}  // namespace velmora
