/*
 * Saves and restores selections and sheet protection on the application bound to gxlApp. A
 * TSavedSelection record is filled by SaveSelection or SaveSheetSelection and emptied by the
 * matching restore; a TSheetProtection record is filled by UnprotectSheetTemporarily and emptied
 * by ReprotectSheet, which rebuilds the sheet's allowances from the options it stored.
 * ProtectSheetByType applies fixed allowances per sheet type instead, and the two
 * WithSheetUnprotected overloads wrap a body between unprotecting and one of these two ways of
 * protecting again.
 */
#include "foundation/sheet_protection.h"

#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "platform/sheets/workbook.h"

namespace velmora {

using platform::ProtectionOptions;
using platform::Worksheet;

// Null when no workbook is active, so a caller comparing it with a sheet sees them differ.
std::shared_ptr<Worksheet> ActiveSheetOf(ApplicationHost& app) {
  auto wkb = app.ActiveWorkbook();
  return wkb ? wkb->ActiveSheet() : nullptr;
}

// Deref raises object-not-set for a null sheet, then for a sheet with no book; the book is
// activated before the sheet, and only when it is not already active.
void ActivateSheet(ApplicationHost& app, const std::shared_ptr<Worksheet>& ws) {
  // A deleted sheet has no book: the host reports it as an object that is not set.
  auto wkb = Deref(ws).Parent();
  Deref(wkb);
  if (app.ActiveWorkbook() != wkb) app.ActivateWorkbook(wkb);
  ws->Activate();
}

void SaveSelection(TSavedSelection& rec) {
  rec.bValid = false;
  // Empty when what is selected is no worksheet range, such as a shape; the record then holds
  // nothing valid.
  std::optional<platform::Range> selection = gxlApp->Selection();
  if (!selection) return;
  rec.bValid = true;
  rec.wksSheet = selection->Parent();
  rec.sAddress = selection->Address();
}

void RestoreSelection(TSavedSelection& rec) {
  // Activates the stored sheet only when needed, then clears wksSheet and bValid; sAddress and
  // objPrevSheet stay as they were.
  if (!rec.wksSheet || !rec.bValid) return;
  if (ActiveSheetOf(*gxlApp) != rec.wksSheet) ActivateSheet(*gxlApp, rec.wksSheet);
  rec.wksSheet->GetRange(rec.sAddress).Select();
  rec.wksSheet = nullptr;
  rec.bValid = false;
}

void ClearSavedSelection(TSavedSelection& rec) {
  rec.bValid = false;
  rec.objPrevSheet = nullptr;
  rec.sAddress.clear();
  rec.wksSheet = nullptr;
}

// objPrevSheet is set only when ws had to be activated, so RestoreSheetSelection returns to it and
// otherwise leaves the active sheet alone.
void SaveSheetSelection(TSavedSelection& rec, const std::shared_ptr<Worksheet>& ws) {
  auto active = ActiveSheetOf(*gxlApp);
  if (active != ws) {
    rec.objPrevSheet = active;
    ActivateSheet(*gxlApp, ws);
  } else {
    rec.objPrevSheet = nullptr;
  }
  rec.bValid = false;
  // Read after activation, so it is the selection shown on ws; it is stored only if it is a range
  // on ws.
  std::optional<platform::Range> selection = gxlApp->Selection();
  if (selection && selection->Parent() == ws) {
    rec.bValid = true;
    rec.wksSheet = ws;
    rec.sAddress = selection->Address();
  }
}

void RestoreSheetSelection(TSavedSelection& rec) {
  if (rec.wksSheet && rec.bValid) {
    ActivateSheet(*gxlApp, rec.wksSheet);
    rec.wksSheet->GetRange(rec.sAddress).Select();
    rec.wksSheet = nullptr;
    rec.bValid = false;
  }
  // Runs whether or not a selection was stored; objPrevSheet stays in the record.
  if (rec.objPrevSheet) ActivateSheet(*gxlApp, rec.objPrevSheet);
}

void UnprotectSheetTemporarily(const std::shared_ptr<Worksheet>& ws, TSheetProtection& rec) {
  // A null sheet leaves the record untouched, so a later ReprotectSheet acts only on what the
  // record already held.
  if (!ws) return;
  rec.wksSheet = ws;
  rec.bWasProtected = ws->ProtectContents();
  if (rec.bWasProtected) {
    // Options are stored only for a protected sheet; ReprotectSheet reads them only when
    // bWasProtected is set.
    rec.objProtection = ws->Protection();
    ws->Unprotect("");
  }
  rec.bActive = true;
}

void ReprotectSheet(TSheetProtection& rec) {
  if (!rec.bActive) return;
  // A sheet deleted since it was unprotected (an undo taking back the sheet it added) has
  // nothing left to protect.
  if (rec.bWasProtected && !rec.wksSheet->IsDeleted()) {
    // Only the eleven allowances come back; drawing objects, contents, scenarios and
    // UserInterfaceOnly take the protect call's defaults, as the sheets are always
    // protected with them.
    const ProtectionOptions& old = *rec.objProtection;
    // Fresh options start from their defaults; the lines below carry over only the eleven
    // allowances from the stored ones.
    ProtectionOptions options;
    options.allow_formatting_cells = old.allow_formatting_cells;
    options.allow_formatting_columns = old.allow_formatting_columns;
    options.allow_formatting_rows = old.allow_formatting_rows;
    options.allow_inserting_columns = old.allow_inserting_columns;
    options.allow_inserting_rows = old.allow_inserting_rows;
    options.allow_inserting_hyperlinks = old.allow_inserting_hyperlinks;
    options.allow_deleting_columns = old.allow_deleting_columns;
    options.allow_deleting_rows = old.allow_deleting_rows;
    options.allow_sorting = old.allow_sorting;
    options.allow_filtering = old.allow_filtering;
    options.allow_using_pivot_tables = old.allow_using_pivot_tables;
    rec.wksSheet->Protect("", options);
  }
  // The record is emptied whether or not the sheet was protected again, so a second call does
  // nothing.
  rec.bActive = false;
  rec.objProtection.reset();
  rec.wksSheet = nullptr;
}

void ProtectSheetByType(const std::shared_ptr<Worksheet>& ws, long lSheetType) {
  // A protected sheet keeps its own allowances; Deref raises object-not-set for a null sheet.
  if (Deref(ws).ProtectContents()) return;
  ProtectionOptions options;
  // Every protected type allows formatting columns and rows; the four data types below also allow
  // sorting and filtering.
  options.allow_formatting_columns = true;
  options.allow_formatting_rows = true;
  switch (lSheetType) {
    case shtAccounts:
    case shtBalanceSheet:
    case shtIncomeStatement:
    case shtLists:
    case shtBudgets: break;
    case shtAccountData:
    case shtAdjustments:
    case shtDataTemplate:
    case shtBreakdown:
      options.allow_sorting = true;
      options.allow_filtering = true;
      break;
    default:  // the technical sheet stays unprotected; other sheets are not the system's
      return;
  }
  ws->Protect("", options);
}

void WithSheetUnprotected(const std::shared_ptr<Worksheet>& ws, long lSheetType, const std::function<void()>& body) {
  // Unprotects without recording anything: afterwards the sheet gets its type's allowances, not
  // the ones it had.
  Deref(ws).Unprotect("");
  try {
    body();
  } catch (...) {
    // Errors of protecting again are ignored here so that the body's error is rethrown unchanged.
    IgnoreErrors([&] { ProtectSheetByType(ws, lSheetType); });
    throw;
  }
  // After a body that ran through, a failure to protect is ignored as well.
  IgnoreErrors([&] { ProtectSheetByType(ws, lSheetType); });
}

void WithSheetUnprotected(const std::shared_ptr<Worksheet>& ws, const std::function<void()>& body) {
  TSheetProtection protection;
  UnprotectSheetTemporarily(ws, protection);
  try {
    body();
  } catch (...) {
    IgnoreErrors([&] { ReprotectSheet(protection); });
    throw;
  }
  // Outside IgnoreErrors: a failure to protect again after a body that ran through reaches the
  // caller.
  ReprotectSheet(protection);
}

}  // namespace velmora
