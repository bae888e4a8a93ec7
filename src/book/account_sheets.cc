#include "book/account_sheets.h"

#include <memory>
#include <string>

#include "book/account_changes.h"
#include "book/services.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "platform/forms/ui_driver.h"

namespace velmora {
namespace {

constexpr char kModule[] = "AC_Accounts";
constexpr long kDataSheetTabColor = 35;

// The worksheet of that name, or none (a failing lookup counts as none).
std::shared_ptr<platform::Worksheet> FindSheet(const std::string& sName) {
  std::shared_ptr<platform::Worksheet> ws;
  if (sName.empty()) return ws;
  IgnoreErrors([&] { ws = Deref(gwkbAccountsBook).FindWorksheet(sName); });
  return ws;
}

// The data sheet of the account at lIndex, when the list has that account and the book its sheet.
std::shared_ptr<platform::Worksheet> DataSheetOf(const Collection<CAccount>& accounts, long lIndex) {
  if (lIndex < 1 || lIndex > accounts.Count()) return nullptr;
  return FindSheet(accounts.Item(lIndex)->sRelSheet);
}

// The sheet the first data sheet follows: the rightmost in tab order of the Balance Sheet,
// the Income Statement and the Accounts sheet.
std::shared_ptr<platform::Worksheet> FirstDataSheetAnchor() {
  std::shared_ptr<platform::Worksheet> anchor = Deref(gwksBalSheet).shared_from_this();
  for (const auto& further : {gwksIncStat, gwksAccounts}) {
    if (further && further->Index() > anchor->Index()) anchor = further;
  }
  return anchor;
}

}  // namespace

ResultCode enACCreateRenameAccountSheet(bool bNew, const CollectionPtr<CAccount>& colAccounts, long lIndex,
                                        const std::shared_ptr<CAccount>& clsChanges, std::string& sMessage,
                                        bool& bRetry) {
  if (gBookServices.enACCreateRenameAccountSheet) {
    return static_cast<ResultCode>(
        gBookServices.enACCreateRenameAccountSheet(bNew, colAccounts, lIndex, clsChanges, sMessage, bRetry));
  }
  ResultCode enResult = rcDone;
  bool bScreen = false;
  bool bCopying = false;
  const bool bOK = RunInErrorFrame(kModule, "enACCreateRenameAccountSheet", false, [&] {
    ApplicationHost& app = *gxlApp;
    const auto wksActive = ActiveSheetOf(app);
    const auto& accounts = Deref(colAccounts);
    const std::string sCurrent = accounts.Item(lIndex)->sRelSheet;
    const std::string sWanted = Deref(clsChanges).sRelSheet;

    const bool bLookForWanted = bNew || !bWorksheetExists(Deref(gwkbAccountsBook), sCurrent);
    auto ws = FindSheet(bLookForWanted ? sWanted : sCurrent);
    // Only an account data sheet may be renamed or taken over; the template data sheet
    // carries the mark but belongs to no account.
    if (ws && (ws == gwksDataTemplate || !bIsAccountSheet(*ws))) ws = nullptr;

    bool bCreated = false;
    if (!ws) {
      DisableScreenUpdating(bScreen);
      bCopying = true;
      std::shared_ptr<platform::Worksheet> before, after;
      if (lIndex >= accounts.Count()) {
        after = DataSheetOf(accounts, accounts.Count() - 1);
        if (!after) after = FirstDataSheetAnchor();
      } else {
        before = DataSheetOf(accounts, lIndex + 1);
        if (!before) before = Deref(gwksAdjustments).shared_from_this();
      }
      auto& wksTemplate = Deref(gwksDataTemplate);
      wksTemplate.SetVisible(platform::SheetVisibility::Hidden);
      // The copy itself is the new sheet: a sheet left over under the copy's usual name
      // may be the user's and is neither deleted nor taken.
      ws = wksTemplate.Copy(before, after);
      wksTemplate.SetVisible(platform::SheetVisibility::VeryHidden);
      if (wksActive) ActivateSheet(app, wksActive);
      bCreated = true;
      UNRecordNewSheet(ws);
    }

    const std::string sFormer = ws->Name();
    bool bRenamed = true;
    try {
      ws->SetName(sWanted);
    } catch (...) {
      bRenamed = false;  // a name the host refuses: the user corrects it or cancels
    }
    if (!bRenamed) {
      app.SetScreenUpdating(true);
      if (lMsgBox("Data sheet name '" + sWanted + "' is not valid. Please enter another sheet name.",
                  platform::kVbOKCancel + platform::kVbCritical) == platform::kVbOK) {
        bRetry = true;
      } else {
        enResult = rcCancelled;
      }
      if (bCreated) {
        ws->Delete();
        UNRemoveLastAction();
      }
      return;
    }
    ws->SetTabColorIndex(kDataSheetTabColor);
    ws->SetVisible(platform::SheetVisibility::Visible);
    if (!bCreated && sWanted != sFormer) UNRecordSheetRename(ws, sFormer);
    if (!bCreated && bNew) {
      sMessage = "A sheet named '" + sWanted + "' has been reassociated with account '" + clsChanges->sName + "'.";
    }
  });
  if (bCopying) {
    // A failed copy must not leave the template data sheet within the user's reach.
    IgnoreErrors([&] { Deref(gwksDataTemplate).SetVisible(platform::SheetVisibility::VeryHidden); });
    IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  } else {
    IgnoreErrors([&] { gxlApp->SetScreenUpdating(false); });
  }
  return bOK ? enResult : rcError;
}

bool bACSortAccountSheets(const CollectionPtr<CAccount>& colAccounts) {
  return RunInErrorFrame(kModule, "bACSortAccountSheets", false, [&] {
    const auto& accounts = Deref(colAccounts);
    // Where a new first data sheet goes, so that undoing a reordering puts the sheets
    // back where they were made.
    std::shared_ptr<platform::Worksheet> anchor = FirstDataSheetAnchor();
    for (long i = 1; i <= accounts.Count(); ++i) {
      if (i > 1) {
        if (auto previous = DataSheetOf(accounts, i - 1)) anchor = previous;
      }
      auto ws = DataSheetOf(accounts, i);
      if (ws && anchor && ws != anchor) ws->Move(nullptr, anchor);
    }
  });
}

}  // namespace velmora
