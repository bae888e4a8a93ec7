#include "foundation/window_support.h"

#include <cstdint>

#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

// The one label-edit hook: the hooked list view, the end-of-edit handler it had before,
// the dialog to call back, and the Unload handler the list view's form had before.
struct TLabelEditHook {
  platform::ListView* lvw = nullptr;
  platform::Event<> previous;
  LabelEditCallback* frm = nullptr;
  platform::Form* form = nullptr;
  platform::Event<bool&> previous_unload;
};

TLabelEditHook& LabelEditHook() {
  static TLabelEditHook hook;
  return hook;
}

// The hook's handler. It captures nothing: unhooking replaces it while it runs, so all it
// needs is read from the hook state before that.
void LabelEditEnded() {
  TLabelEditHook& hook = LabelEditHook();
  platform::Event<> previous = hook.previous;
  LabelEditCallback* frm = hook.frm;
  previous();  // the list view's own handling comes first
  UnhookLabelEdit();
  hook.frm = nullptr;
  if (frm != nullptr) frm->AfterLabelEvent();
}

}  // namespace

platform::CommandButton& AddOKButton(platform::Form& frm) {
  auto& cmd = frm.AddControl<platform::CommandButton>("cmdOK");
  cmd.SetCaption("OK");
  cmd.SetDefault(true);
  return cmd;
}

platform::CommandButton& AddCancelButton(platform::Form& frm, const std::string& sCaption) {
  auto& cmd = frm.AddControl<platform::CommandButton>("cmdCancel");
  cmd.SetCaption(sCaption);
  cmd.SetCancel(true);
  return cmd;
}

void CloseBoxCancels(platform::Form& frm, std::function<void()> fnCancel) {
  frm.OnQueryUnload = [fnCancel = std::move(fnCancel)](bool& bCancel, platform::UnloadMode mode) {
    if (mode == platform::UnloadMode::kFormControlMenu) {
      bCancel = true;
      fnCancel();
    }
  };
}

void UseDialogFont(platform::Form& frm) {
  for (platform::Control* ctl : frm.Controls()) ctl->MutableFont().name = "Tahoma";
}

void LoadFormOverExcel(platform::Form& frm) {
  frm.Load();
  frm.SetOwnerHwnd(static_cast<std::intptr_t>(glExcelHwnd));
}

void SetListIndexSilently(platform::ListControl& ctl, long lIndex) {
  ctl.SetListIndexSilently(static_cast<int>(lIndex));
}

void EnableInputControl(bool bEnabled, platform::Control& lbl, platform::Control& ctl) {
  ctl.SetBackColor(bEnabled ? glCOLOUR_INPUT_ENABLED : glCOLOUR_INPUT_DISABLED);
  ctl.SetEnabled(bEnabled);
  ctl.SetTabStop(bEnabled);
  lbl.SetEnabled(bEnabled);
}

void MarkInputValid(platform::Control& ctl, bool bValid) {
  ctl.SetBackColor(bValid ? glCOLOUR_INPUT_ENABLED : glCOLOUR_INPUT_INVALID);
}

void HookLabelEdit(platform::ListView& lvw, LabelEditCallback& frm) {
  UnhookLabelEdit();
  TLabelEditHook& hook = LabelEditHook();
  hook.lvw = &lvw;
  hook.previous = lvw.OnLabelEditEnded;
  hook.frm = &frm;
  lvw.OnLabelEditEnded = [] { LabelEditEnded(); };
  // The list view goes with its form, so the hook ends when the form unloads. Like
  // LabelEditEnded, the handler captures nothing, as unhooking replaces it while it runs.
  hook.form = &lvw.Parent();
  hook.previous_unload = hook.form->OnUnload;
  hook.form->OnUnload = [](bool& cancel) {
    platform::Event<bool&> previous = LabelEditHook().previous_unload;
    previous(cancel);
    if (!cancel) UnhookLabelEdit();
  };
}

void UnhookLabelEdit() {
  TLabelEditHook& hook = LabelEditHook();
  if (hook.lvw == nullptr) return;
  hook.lvw->OnLabelEditEnded = hook.previous;
  hook.lvw = nullptr;
  hook.previous = platform::Event<>();
  hook.form->OnUnload = hook.previous_unload;
  hook.form = nullptr;
  hook.previous_unload = platform::Event<bool&>();
}

void SetListValidation(const platform::Range& rng, const std::string& sSource, const std::string& sErrorMessage) {
  rng.DeleteValidation();
  platform::ValidationRule rule;
  rule.type = platform::ValidationType::List;
  rule.alert_style = platform::ValidationAlertStyle::Stop;
  rule.formula1 = "=" + sSource;
  rule.ignore_blank = true;
  rule.in_cell_dropdown = true;
  rule.input_title = "";
  rule.error_title = "Velmora Accounts";
  rule.input_message = "";
  rule.error_message = sErrorMessage;
  rule.show_input = false;
  rule.show_error = true;
  rng.SetValidation(rule);
}

bool bBookIsConnected(platform::Workbook& wkb, bool bSilent) {
  gxlApp->SetEnableCancelKey(xlDisabled);
  bool connected = false;
  // No such macro, or macros switched off, simply means the book does not answer.
  IgnoreErrors([&] {
    std::string book = wkb.Name();
    std::string quoted;
    for (char c : book) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    connected = platform::CBool(gxlApp->Run("'" + quoted + "'!IsConnected"));
  });
  if (!connected && !bSilent) {
    lMsgBox("Spreadsheet " + wkb.Name() + " appears to be an Velmora Accounts Book, but " +
                "it does not respond to macro requests. Please ensure that macros are allowed to run in "
                "this spreadsheet.",
            platform::kVbCritical);
  }
  gxlApp->SetEnableCancelKey(xlErrorHandler);
  return connected;
}

}  // namespace velmora
