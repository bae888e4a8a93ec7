#include "host/control_events.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "breakdown/breakdown_layout.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "host/clipboard.h"
#include "host/dispatcher.h"
#include "host/main.h"
#include "platform/app/application.h"
#include "platform/forms/ui_driver.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

namespace {

// Yes/No, exclamation, No as the default button.
constexpr int kWarningStyle = platform::kVbYesNo + platform::kVbExclamation + platform::kVbDefaultButton2;

struct TKeyBinding {
  const char* sKey;
  const char* sMacro;
};
// The clipboard keys, in the order they are bound.
constexpr TKeyBinding kClipboardKeys[] = {
    {"^X", "AccountsDoCut"},   {"^x", "AccountsDoCut"},   {"+{DEL}", "AccountsDoCut"},
    {"^C", "AccountsDoCopy"},  {"^c", "AccountsDoCopy"},  {"^{INSERT}", "AccountsDoCopy"},
    {"^V", "AccountsDoPaste"}, {"^v", "AccountsDoPaste"}, {"+{INSERT}", "AccountsDoPaste"},
};

bool bActiveSheetProtected() {
  std::shared_ptr<platform::Worksheet> ws = HostOrRaise().ActiveSheet();
  if (!ws) Raise(91, "Object variable or With block variable not set");
  return ws->ProtectContents();
}

}  // namespace

CContolEvents::CContolEvents() {
  platform::CommandBars& bars = HostOrRaise().GetCommandBars();
  std::shared_ptr<platform::CommandBarControl> button =
      bars.FindControl(platform::ControlCriteria().WithTag(kstButton));
  if (button) {
    mctlButton = platform::ClickBinding(button, [this](platform::CommandBarControl& ctrl, bool& cancelDefault) {
      mctlButton_Click(&ctrl, cancelDefault);
    });
  }
  mctlToolbarPaste = bars.FindControl(platform::ControlCriteria().WithId(kIdToolbarPaste));
  mbHooked = false;
  mbEnterHooked = false;
}

CContolEvents::~CContolEvents() = default;

void CContolEvents::HookCopyPaste() {
  if (mbHooked) return;
  platform::CommandBars& bars = HostOrRaise().GetCommandBars();
  using Handler = void (CContolEvents::*)(platform::CommandBarControl*, bool&);
  auto bind = [&](platform::ClickBinding& field, int id, Handler handler) {
    std::shared_ptr<platform::CommandBarControl> ctrl = bars.FindControl(platform::ControlCriteria().WithId(id));
    if (!ctrl) {
      field.Reset();  // a host without this control leaves the field unbound
      return;
    }
    field = platform::ClickBinding(ctrl, [this, handler](platform::CommandBarControl& clicked, bool& cancelDefault) {
      (this->*handler)(&clicked, cancelDefault);
    });
  };
  bind(mctlCut, kIdCut, &CContolEvents::mctlCut_Click);
  bind(mctlCopy, kIdCopy, &CContolEvents::mctlCopy_Click);
  bind(mctlPaste, kIdPaste, &CContolEvents::mctlPaste_Click);
  bind(mctlPasteSpecial, kIdPasteSpecial, &CContolEvents::mctlPasteSpecial_Click);
  bind(mctlPasteFormatting, kIdPasteFormatting, &CContolEvents::mctlPasteFormatting_Click);
  bind(mctlPasteValues, kIdPasteValues, &CContolEvents::mctlPasteValues_Click);
  bind(mctlProtectSheet, kIdProtectSheet, &CContolEvents::mctlProtectSheet_Click);
  bind(mctlSort, kIdSort, &CContolEvents::mctlSort_Click);
  bind(mctlSortAscending, kIdSortAscending, &CContolEvents::mctlSortAscending_Click);
  bind(mctlSortDescending, kIdSortDescending, &CContolEvents::mctlSortDescending_Click);
  HookCopyPasteKeys();
  mbHooked = true;
}

void CContolEvents::UpdatePasteOnToolbar() {
  IgnoreErrors([&] {
    if (!mctlToolbarPaste) Raise(91, "Object variable or With block variable not set");
    mctlToolbarPaste->SetEnabled(glSheetType == shtNone || !bActiveSheetProtected());
  });
}

void CContolEvents::UnhookCopyPaste() {
  if (!mbHooked) return;
  mctlCut.Reset();
  mctlCopy.Reset();
  mctlPaste.Reset();
  if (mctlToolbarPaste) mctlToolbarPaste->SetEnabled(true);
  mctlPasteSpecial.Reset();
  mctlPasteFormatting.Reset();
  mctlPasteValues.Reset();
  mctlProtectSheet.Reset();
  mctlSort.Reset();
  mctlSortAscending.Reset();
  mctlSortDescending.Reset();
  UnhookCopyPasteKeys();
  mbHooked = false;
}

void CContolEvents::HookCopyPasteKeys() {
  platform::Application& app = HostOrRaise();
  for (const TKeyBinding& binding : kClipboardKeys) app.OnKey(binding.sKey, std::string(binding.sMacro));
  gbRehookClipboardKeys = false;
}

void CContolEvents::UnhookCopyPasteKeys() {
  platform::Application& app = HostOrRaise();
  for (const TKeyBinding& binding : kClipboardKeys) app.OnKey(binding.sKey);
  gbRehookClipboardKeys = false;
}

void CContolEvents::HookEnter() {
  if (mbEnterHooked) return;
  platform::Application& app = HostOrRaise();
  app.OnKey("{ENTER}", std::string("AccountsDoEnter"));
  app.OnKey("~", std::string("AccountsDoEnter"));
  // The own paste may have given Shift+Insert back to the host.
  app.OnKey("+{INSERT}", std::string("AccountsDoPaste"));
  mbEnterHooked = true;
}

void CContolEvents::UnhookEnter() {
  if (!mbEnterHooked) return;
  platform::Application& app = HostOrRaise();
  app.OnKey("{ENTER}");
  app.OnKey("~");
  app.OnKey("+{INSERT}", std::string("AccountsDoPaste"));
  mbEnterHooked = false;
}

void CContolEvents::mctlCut_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  IgnoreErrors([&] {
    if (!HostOrRaise().GetSelection().IsRange()) return;  // a chart or shape: the host's own Cut
    DoCut();
    cancelDefault = true;
  });
}

void CContolEvents::mctlCopy_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  IgnoreErrors([&] {
    if (!HostOrRaise().GetSelection().IsRange()) return;  // a chart or shape: the host's own Copy
    DoCopy();
    cancelDefault = true;
  });
}

void CContolEvents::mctlPaste_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  IgnoreErrors([&] {
    if (glSheetType == shtNone) return;
    DoPaste();
    cancelDefault = true;
  });
}

void CContolEvents::CancelCustomPaste(const std::string& sCaption, bool& bCancel) {
  IgnoreErrors([&] {
    if (!bActiveSheetProtected()) return;
    std::string sPrompt = sCaption +
                          " is normally not required in Velmora workbooks and can be damaging for the automated "
                          "tables. You should use the normal Paste operation which is substituted with Paste "
                          "Formulas.\r\n\r\nDo you still want to use " +
                          sCaption + "?";
    bCancel = platform::MsgBox(sPrompt, kWarningStyle, kMessageTitle) != platform::kVbYes;
  });
}

void CContolEvents::mctlPasteValues_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  IgnoreErrors([&] {
    if (glSheetType == shtNone) return;
    // The own paste (formulas only) stands in for Paste Values on a book sheet.
    DoPaste();
    cancelDefault = true;
  });
}

void CContolEvents::CancelUnprotect(bool& bCancel) {
  std::string sPrompt =
      "Sheets in Velmora Accounts should not be unprotected. If you unprotect a sheet and make changes to its "
      "structure or locked cells, Velmora Accounts may stop working with it correctly.\r\n\r\nDo you still want to "
      "unprotect the sheet?";
  bCancel = platform::MsgBox(sPrompt, kWarningStyle, kMessageTitle) != platform::kVbYes;
}

namespace {

// The data rows of the transaction table of an account sheet or a Breakdown: from the row
// under its titles row down to its last row. None while the table is empty or its layout
// cannot be read.
std::optional<std::pair<long, long>> TableDataRows(const std::shared_ptr<platform::Worksheet>& ws) {
  long lHeaderRow = 0;
  long lLastRow = 0;
  if (glSheetType == shtAccountData) {
    TASSheetParams params;
    if (!bASReadSheetParams(ws, params)) return std::nullopt;
    lHeaderRow = params.lFirstRow;
    lLastRow = params.lLastRow;
  } else {
    TBDSheetParams params;
    if (!bBDReadSheetParams(ws, params)) return std::nullopt;
    lHeaderRow = params.lHeaderRow;
    lLastRow = params.lLastRow;
  }
  if (lLastRow <= lHeaderRow) return std::nullopt;
  return std::make_pair(lHeaderRow + 1, lLastRow);
}

// Whether a sort of `rows` keeps to the table's data rows. The titles, the summary block
// and the table's titles row above them, and whatever stands below the table, are read by
// their places (the Balance Sheet, the Income Statement, Save Back): none of them may move.
bool bSortKeepsToTable(const std::shared_ptr<platform::Worksheet>& ws, const platform::Area& rows) {
  const std::optional<std::pair<long, long>> table = TableDataRows(ws);
  return table && rows.top >= table->first && rows.bottom <= table->second;
}

// The host's sort on an account sheet or a Breakdown, made here on the sheet unprotected
// for it and protected again with its allowances as soon as it is done, refused or
// cancelled. The protection lifted is what keeps every cell outside the transaction
// table, so a sort that would move any other row is refused as the protected sheet
// refuses it. A sheet the user unprotected has no protection to lift: the host sorts it as
// it would anyway. On other sheets the host's own sort runs.
void SortOnDataSheet(bool bDialog, bool bDescending, bool& cancelDefault) {
  IgnoreErrors([&] {
    ClearPendingStates();
    if (glSheetType != shtAccountData && glSheetType != shtBreakdown) return;
    platform::Application& app = HostOrRaise();
    const std::shared_ptr<platform::Worksheet> ws = app.ActiveSheet();
    if (!ws) return;
    UnprotectSheetTemporarily(ws, gudtPendingProtection);
    cancelDefault = true;
    platform::Application::SortCheck check;
    if (gudtPendingProtection.bWasProtected) {
      check = [&ws](const platform::Worksheet& sheet, const platform::Area& rows) {
        return &sheet == ws.get() && bSortKeepsToTable(ws, rows);
      };
    }
    IgnoreErrors([&] {
      if (bDialog) {
        app.SortSelectionByDialog(check);
      } else {
        app.SortSelection(bDescending, check);
      }
    });
    // Should this fail, the record stays for the next ClearPendingStates or own paste.
    ReprotectSheet(gudtPendingProtection);
  });
}

}  // namespace

void CContolEvents::mctlSort_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  SortOnDataSheet(true, false, cancelDefault);
}

void CContolEvents::mctlSortAscending_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  SortOnDataSheet(false, false, cancelDefault);
}

void CContolEvents::mctlSortDescending_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  SortOnDataSheet(false, true, cancelDefault);
}

void CContolEvents::mctlButton_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  // A click while a command (and its dialog) runs would start a second command.
  if (mbBusy) return;
  mbBusy = true;
  cancelDefault = true;
  ClearPendingStates();
  RunCommand(lCommandIndexByCaption(Ctrl ? Ctrl->Caption() : std::string()));
  mbBusy = false;
}

void CContolEvents::mctlPasteSpecial_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  IgnoreErrors([&] {
    if (glSheetType != shtNone) CancelCustomPaste("Paste Special", cancelDefault);
  });
}

void CContolEvents::mctlPasteFormatting_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl;
  IgnoreErrors([&] {
    if (glSheetType != shtNone) CancelCustomPaste("Paste Formatting", cancelDefault);
  });
}

void CContolEvents::mctlProtectSheet_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  IgnoreErrors([&] {
    // The caption begins with "Un" only while the sheet is protected.
    if (glSheetType != shtNone && Ctrl != nullptr && Ctrl->Caption().rfind("Un", 0) == 0)
      CancelUnprotect(cancelDefault);
  });
}

CContolEvents* ControlEvents() { return static_cast<CContolEvents*>(gclsControlEvents.get()); }

}  // namespace velmora
