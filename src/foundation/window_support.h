// Small services the dialogs and the book tracking share: showing a dialog owned by the
// host's main window, the standard OK and Cancel buttons, the close box as Cancel and the
// dialogs' font, selecting a list row without raising the control's Click, enabling
// and colouring input fields, a drop-down list validation on sheet cells, a hook that tells
// a dialog when a list view's label edit has ended, and the check that an Accounts Book
// answers its own macro "IsConnected".
//
// The book services act on the application bound to gxlApp. Not thread-safe: everything,
// the label-edit hook included, runs on the one UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/list_view.h"
#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"

namespace velmora {

// The input field colours (system colours carry the high bit).
inline constexpr platform::OleColor glCOLOUR_INPUT_ENABLED = 0x80000005;   // window background
inline constexpr platform::OleColor glCOLOUR_INPUT_DISABLED = 0x80000016;  // 3D light
inline constexpr platform::OleColor glCOLOUR_INPUT_INVALID = 0xFFFF;       // yellow

// Loads the form without showing it and makes glExcelHwnd its owner window, so that the
// dialog stays above the host's window. Callers show it themselves and call UnloadForm in
// their exit sections.
void LoadFormOverExcel(platform::Form& frm);

// When the reference is set: unloads the form and releases it (the reference is none
// afterwards, even when one of the form's handlers refused the unload). Nothing otherwise.
template <typename F>
void UnloadForm(std::unique_ptr<F>& frm) {
  if (!frm) return;
  frm->Unload();
  frm.reset();
}

// Adds the dialog's OK button, "cmdOK" captioned "OK": the default button (Enter).
platform::CommandButton& AddOKButton(platform::Form& frm);
// Adds the dialog's Cancel button, "cmdCancel" captioned sCaption: the cancel button (Esc).
platform::CommandButton& AddCancelButton(platform::Form& frm, const std::string& sCaption = "Cancel");
// Makes the close box act as fnCancel: the unload is refused, so the form stays loaded
// for the caller to read. Other unloads go through.
void CloseBoxCancels(platform::Form& frm, std::function<void()> fnCancel);
// Gives every control the form has so far the dialogs' font, Tahoma.
void UseDialogFont(platform::Form& frm);

// Makes row lIndex current the way a window message to the control does: the control's
// Click is not raised.
void SetListIndexSilently(platform::ListControl& ctl, long lIndex);

// Enables or disables an input field and its label; the field's colour and tab stop follow.
void EnableInputControl(bool bEnabled, platform::Control& lbl, platform::Control& ctl);

// Colours the field: the window background when valid, yellow when not.
void MarkInputValid(platform::Control& ctl, bool bValid);

// What a dialog that hooks a list view's label edit must answer.
class LabelEditCallback {
 public:
  virtual ~LabelEditCallback() = default;
  // Called once the list view has applied (or refused) the edited text.
  virtual void AfterLabelEvent() = 0;
};

// Starts the label-edit hook on the list view: at the end of the next label edit, once
// the list view's own end-of-edit handler has run, the hook removes itself and calls
// frm.AfterLabelEvent(). Only one list view is hooked at a time; hooking again first ends
// the previous hook. Unloading the list view's form ends the hook too, so it never
// outlives the list view; its form's Unload handler runs first and may still refuse.
void HookLabelEdit(platform::ListView& lvw, LabelEditCallback& frm);
// Ends the hook: the list view's previous end-of-edit handler is back. Nothing when none.
void UnhookLabelEdit();

// Replaces the range's validation with a stop-style list whose source is "=" sSource,
// titled "Velmora Accounts" with sErrorMessage, blanks allowed, no input message.
void SetListValidation(const platform::Range& rng, const std::string& sSource, const std::string& sErrorMessage);

// True when the book's macro "IsConnected" answers True. Esc is disabled while the macro
// runs and raises an error afterwards, whatever it did before. Unless bSilent, a False
// answer (or no macro at all) is reported to the user with the critical icon.
bool bBookIsConnected(platform::Workbook& wkb, bool bSilent);

}  // namespace velmora
