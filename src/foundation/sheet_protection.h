// The sheets of an Accounts Book are protected with an empty password, each kind of sheet
// with its own allowances, so that the user types only into input cells. Commands
// unprotect a sheet for their writes and give the protection back exactly as it was
// (TSheetProtection); they also move the selection while they work and put it back at
// the end (TSavedSelection).
//
// None of these has an error frame: a failure reaches the caller's frame. Callers run the
// restoring procedures in their exit sections, where errors are ignored. They act on the
// application bound to gxlApp. Not thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sheets/protection.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

struct TSavedSelection {
  bool bValid = false;  // a selection was stored
  std::shared_ptr<platform::Worksheet> wksSheet;
  // The sheet that was active before SaveSheetSelection activated wksSheet.
  std::shared_ptr<platform::Worksheet> objPrevSheet;
  std::string sAddress;  // absolute A1 address
};

struct TSheetProtection {
  // The sheet's protection options at the moment it was unprotected.
  std::optional<platform::ProtectionOptions> objProtection;
  std::shared_ptr<platform::Worksheet> wksSheet;
  bool bActive = false;  // the record holds a sheet to be protected again
  bool bWasProtected = false;
};

// Stores the current selection when it is a cell range of a worksheet (objPrevSheet is
// left alone); otherwise bValid becomes False.
void SaveSelection(TSavedSelection& rec);
// Selects the stored range again (activating its sheet first when needed) and empties
// the record; does nothing unless a selection is stored.
void RestoreSelection(TSavedSelection& rec);
void ClearSavedSelection(TSavedSelection& rec);
// Makes `ws` the active sheet, remembering the one active before, and stores its selection.
void SaveSheetSelection(TSavedSelection& rec, const std::shared_ptr<platform::Worksheet>& ws);
// Selects the stored range on its sheet, then activates the remembered sheet (which
// stays in the record), even when no selection was stored.
void RestoreSheetSelection(TSavedSelection& rec);

// Records the protection of `ws` and unprotects it.
void UnprotectSheetTemporarily(const std::shared_ptr<platform::Worksheet>& ws, TSheetProtection& rec);
// Protects the recorded sheet again with the allowances it had and empties the record;
// does nothing when the record is not active.
void ReprotectSheet(TSheetProtection& rec);
// Protects an unprotected book sheet with the allowances of its SheetType; a protected
// sheet, the technical sheet and sheets of no book type are left alone.
void ProtectSheetByType(const std::shared_ptr<platform::Worksheet>& ws, long lSheetType);
// Runs `body` with `ws` unprotected and protects it again by its SheetType whether or not
// `body` ran through. An error of `body` reaches the caller unchanged; a failure to
// protect the sheet again is dropped, as in any exit section.
void WithSheetUnprotected(const std::shared_ptr<platform::Worksheet>& ws, long lSheetType,
                          const std::function<void()>& body);
// Runs `body` with `ws` unprotected and gives the sheet back exactly the protection it had
// (UnprotectSheetTemporarily, ReprotectSheet): an unprotected sheet stays unprotected. An
// error of `body` reaches the caller unchanged, a failure to protect the sheet again then
// dropped; after a body that ran through, that failure is the caller's error.
void WithSheetUnprotected(const std::shared_ptr<platform::Worksheet>& ws, const std::function<void()>& body);

}  // namespace velmora
