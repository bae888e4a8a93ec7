/*
 * Implements the unrecognised-account dialog. The constructor lays out and wires the controls.
 * SetParams resets the choice for each statement and switches to the QIF layout when asked. The
 * option clicks decide when OK is enabled. cmdOK_Click sends the chosen option to account
 * creation, plain selection, ignoring or an account update, and records the outcome in member
 * fields. bReadParams then reports those fields to the caller. The dialog is hidden, not unloaded,
 * by OK and Cancel, so one instance serves successive statements.
 */
#include "import/FAccountMatch.h"

#include <cmath>
#include <vector>

#include "book/FAccountEdit.h"
#include "book/account_changes.h"
#include "book/account_sheets.h"
#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/window_support.h"
#include "import/account_match.h"
#include "income/account_columns.h"
#include "platform/forms/ui_driver.h"

namespace velmora {

namespace {

// The module name under which RunInErrorFrame files failures of this form's procedures.
constexpr const char* kModule = "FAccountMatch";

}  // namespace

FAccountMatch::FAccountMatch() : platform::Form("FAccountMatch", "Unrecognised Account") {
  SetWidth(5400);
  SetHeight(3900);
  lblText = &AddControl<platform::Label>("lblText");
  lblText->SetCaption("The bank statement contains an account that does not exist in the accounts book:");
  lblText->SetWordWrap(true);
  lblText->Move(120, 120, 5040, 435);
  lblAccNumLabel = &AddControl<platform::Label>("lblAccNumLabel");
  lblAccNumLabel->SetCaption("Account:");
  lblAccNumLabel->Move(240, 660, 960, 195);
  lblAccNum = &AddControl<platform::Label>("lblAccNum");
  lblAccNum->Move(1320, 660, 3840, 195);
  lblBankIDLabel = &AddControl<platform::Label>("lblBankIDLabel");
  lblBankIDLabel->SetCaption("Bank ID:");
  lblBankIDLabel->Move(240, 900, 960, 195);
  lblBankID = &AddControl<platform::Label>("lblBankID");
  lblBankID->Move(1320, 900, 3840, 195);
  lblActionPrompt = &AddControl<platform::Label>("lblActionPrompt");
  lblActionPrompt->SetCaption("How do you want to proceed?");
  lblActionPrompt->Move(120, 1260, 5040, 195);
  optNew = &AddControl<platform::OptionButton>("optNew");
  optNew->SetCaption("&Create the new account");
  optNew->Move(240, 1560, 4800, 255);
  optExisting = &AddControl<platform::OptionButton>("optExisting");
  optExisting->SetCaption("&Use an existing account:");
  optExisting->Move(240, 1900, 2400, 255);
  cmbAccName = &AddControl<platform::ComboBox>("cmbAccName");
  cmbAccName->SetStyle(platform::ComboStyle::kDropdownList);
  cmbAccName->Move(2700, 1870, 2460, 315);
  optIgnore = &AddControl<platform::OptionButton>("optIgnore");
  optIgnore->SetCaption("&Ignore it");
  optIgnore->Move(240, 2240, 4800, 255);
  chkChangeSign = &AddControl<platform::CheckBox>("chkChangeSign");
  chkChangeSign->SetCaption("Change the sign of all transactions being loaded");
  chkChangeSign->Move(240, 2640, 4920, 255);
  cmdOK = &AddOKButton(*this);
  cmdOK->Move(2760, 3060, 1140, 375);
  cmdCancel = &AddCancelButton(*this);
  cmdCancel->Move(4020, 3060, 1140, 375);

  optNew->OnClick = [this] { optNew_Click(); };
  optExisting->OnClick = [this] { optExisting_Click(); };
  optIgnore->OnClick = [this] { optIgnore_Click(); };
  cmbAccName->OnClick = [this] { cmbAccName_Click(); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  // The close box counts as Cancel; the form stays loaded for the caller to read.
  CloseBoxCancels(*this, [this] { cmdCancel_Click(); });
}

void FAccountMatch::SetParams(const std::shared_ptr<CBankStatement>& clsBankStat,
                              const CollectionPtr<CAccount>& colAccounts, bool bQIFMode, const std::string& sFilename) {
  mclsStatement = clsBankStat;
  mcolAccounts = colAccounts;
  mbQIF = bQIFMode;
  // An OFX statement shows its account number, plus the bank ID row only for banking accounts. The
  // change-sign box is hidden, though bReadParams still reads it.
  if (!mbQIF) {
    // The statement's own texts are shown as they are; labels never interpret them.
    lblAccNum->SetCaption(mclsStatement->sAccNumber);
    const bool bBanking = mclsStatement->enType == atBanking;
    lblBankIDLabel->SetVisible(bBanking);
    lblBankID->SetVisible(bBanking);
    // The caption is cleared for non-banking statements so a previous statement's bank ID is not
    // left behind on the reused dialog.
    lblBankID->SetCaption(bBanking ? mclsStatement->sBankID : "");
    chkChangeSign->SetVisible(false);
  } else {
    SetCaption("Select Account");
    lblText->SetCaption("Which account in the book does this bank statement apply:\r\n'" +
                        sFileNameFromPath(sFilename) + "'?");
    for (platform::Control* ctl :
         std::vector<platform::Control*>{lblAccNumLabel, lblAccNum, lblBankIDLabel, lblActionPrompt, optIgnore}) {
      ctl->SetVisible(false);
    }
    optNew->SetCaption("&Create a new account");
    optExisting->SetCaption("&Select an existing account:");
    // SetParams runs once per statement, so the flag keeps the controls from moving up again on
    // each call. With the constructor's positions, the shift is 1560 - 660 - 40 = 860: optNew
    // moves to 700, cmdOK and cmdCancel to 2200, and the form height to 3040.
    if (!mbShifted) {
      mbShifted = true;
      const double lShift = std::round(optNew->Top() - lblAccNumLabel->Top() - 40);
      for (platform::Control* ctl :
           std::vector<platform::Control*>{optNew, optExisting, cmbAccName, chkChangeSign, cmdOK}) {
        ctl->SetTop(ctl->Top() - lShift);
      }
      cmdCancel->SetTop(cmdOK->Top());
      SetHeight(Height() - lShift);
    }
  }
  // The list is refilled from the caller's collection each time, because accounts created for
  // earlier statements were appended to it.
  cmbAccName->Clear();
  if (mcolAccounts->Count() > 0) {
    optExisting->SetEnabled(true);
    for (const auto& clsAccount : *mcolAccounts) cmbAccName->AddItem(clsAccount->sName);
  } else {
    optExisting->SetEnabled(false);
  }
  // No option and no list entry is chosen, and OK stays disabled until an option click enables it.
  optNew->SetValue(false);
  optExisting->SetValue(false);
  optIgnore->SetValue(false);
  SetListIndexSilently(*cmbAccName, -1);
  EnableAccountList(false);
  cmdOK->SetEnabled(false);
  // The per-statement outcome flags start clear; mbOK and mlAccIndex are set again by whichever
  // button ends the dialog.
  mbFailed = false;
  mbAccountsChanged = false;
}

bool FAccountMatch::bReadParams(bool& bOK, long& lAccIndex, bool& bAccountsChanged, bool& bChangeSign) const {
  bOK = mbOK;
  // -1 also comes back on ignore, because cmdOK_Click stores -1 in mlAccIndex for that option.
  lAccIndex = mbFailed || !mbOK ? -1 : mlAccIndex;
  bAccountsChanged = mbAccountsChanged;
  bChangeSign = chkChangeSign->Value() == platform::kChecked;
  // False only when creation or update failed; a cancel still returns true with bOK false.
  return !mbFailed;
}

void FAccountMatch::EnableAccountList(bool bEnabled) {
  cmbAccName->SetEnabled(bEnabled);
  cmbAccName->SetBackColor(bEnabled ? glCOLOUR_INPUT_ENABLED : glCOLOUR_INPUT_DISABLED);
}

void FAccountMatch::optNew_Click() {
  EnableAccountList(false);
  cmdOK->SetEnabled(true);
}

void FAccountMatch::optExisting_Click() {
  EnableAccountList(true);
  // Any error from moving the focus is ignored, so the option still takes effect.
  IgnoreErrors([&] { cmbAccName->SetFocus(); });
  // After SetParams clears the selection the text is empty, so OK waits for cmbAccName_Click
  // unless a name is already shown.
  cmdOK->SetEnabled(!cmbAccName->Text().empty());
}

void FAccountMatch::optIgnore_Click() {
  EnableAccountList(false);
  cmdOK->SetEnabled(true);
}

// ListIndex is 0-based, and -1 means no entry is selected.
void FAccountMatch::cmbAccName_Click() { cmdOK->SetEnabled(cmbAccName->ListIndex() >= 0); }

void FAccountMatch::cmdCancel_Click() {
  mbOK = false;
  Hide();
}

// Checks optNew first. If neither optNew nor optExisting is set, ignore is taken. An existing
// account is just recorded in QIF mode, and may be updated in OFX mode.
void FAccountMatch::cmdOK_Click() {
  ResultCode rc = rcDone;
  if (optNew->Value()) {
    std::string sMessage;
    rc = enCreateNewAccount(sMessage);
    if (rc == rcDone) {
      mbOK = true;
      Hide();
      if (!sMessage.empty()) IgnoreErrors([&] { lMsgBox(sMessage, platform::kVbInformation); });
      return;
    }
  } else if (!optExisting->Value()) {
    // An ignored statement reports index -1 with bOK true.
    mlAccIndex = -1;
    mbOK = true;
    Hide();
    return;
  } else if (mbQIF) {
    // The 0-based list index becomes the 1-based account position: entry 0 gives account 1, and no
    // selection (-1) gives 0, which leaves mbOK false.
    mlAccIndex = cmbAccName->ListIndex() + 1;
    mbOK = mlAccIndex >= 1;
    Hide();
    return;
  } else {
    rc = enUpdateAccount();
    if (rc == rcDone) {
      mbOK = true;
      Hide();
      return;
    }
  }
  // An error closes the dialog as a cancel. rcCancelled leaves it open so the user can choose
  // again.
  if (rc == rcError) {
    cmdCancel_Click();
  } else {
    mbOK = false;  // the user went back to the dialog
  }
}

ResultCode FAccountMatch::enCreateNewAccount(std::string& sMessage) {
  std::unique_ptr<FAccountEdit> frm;
  bool bScreen = true;
  // The screen-updating state is read before the account dialog runs, so it can be restored
  // afterwards on every path; if the read fails, true is assumed.
  IgnoreErrors([&] { bScreen = BoundHost().bScreenUpdating(); });
  ResultCode rc = rcCancelled;
  std::shared_ptr<CAccount> clsNew;
  const bool bDone = RunInErrorFrame(kModule, "enCreateNewAccount", false, [&] {
    // The new account is prefilled from the statement and appended before editing. With three
    // accounts in the list it sits at lIndex 4, the row the edit dialog is given.
    clsNew = std::make_shared<CAccount>();
    clsNew->sNumber = mclsStatement->sAccNumber;
    clsNew->sBankID = mclsStatement->sBankID;
    clsNew->enType = mclsStatement->enType;
    mcolAccounts->Add(clsNew);
    const long lIndex = mcolAccounts->Count();

    frm = std::make_unique<FAccountEdit>();
    LoadFormOverExcel(*frm);
    frm->SetCaption("Add New Account");
    frm->SetParams({lIndex}, mcolAccounts, false);

    std::vector<long> vRows;
    std::shared_ptr<CAccount> clsEdited;
    long lFlags = 0;
    // The move buttons are hidden: the rows stay {lIndex}.
    const bool bConfirmed = bShowAccountEdit(*frm, true, mcolAccounts, vRows, clsEdited, lFlags, sMessage);

    if (!bConfirmed) {
      // On cancel the appended account is removed, leaving the caller's list as it was.
      mlAccIndex = 0;
      mcolAccounts->Remove(lIndex);
      rc = rcCancelled;
      return;
    }
    // Set before the steps that can fail, so the caller still learns that the list changed if a
    // later step fails.
    mbAccountsChanged = true;
    long lAction = aaEdited;
    Check(bACActionAccount(clsEdited, lAction, clsNew));
    // clsNew is the object held in the caller's collection, so copying the edited values into it
    // updates that entry in place.
    clsNew->Copy(*clsEdited);
    Check(bISAddNewAccount(mcolAccounts, lIndex));
    Check(bACWriteAccounts(mcolAccounts));
    Check(bBSWriteAccounts(mcolAccounts));
    mlAccIndex = lIndex;
    rc = rcDone;
  });
  // A failure anywhere in the frame marks the dialog failed, and cmdOK_Click then closes it as a
  // cancel.
  if (!bDone) {
    mbFailed = true;
    rc = rcError;
  }
  // The edit form is unloaded and screen updating restored after success, cancel and failure
  // alike; errors from either step are ignored.
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return rc;
}

ResultCode FAccountMatch::enUpdateAccount() {
  ResultCode rc = rcDone;
  const bool bDone = RunInErrorFrame(kModule, "enUpdateAccount", false, [&] {
    // An out-of-range position, such as 0 for no selection, returns rcCancelled and keeps the
    // dialog open.
    mlAccIndex = cmbAccName->ListIndex() + 1;
    if (mlAccIndex <= 0 || mlAccIndex > mcolAccounts->Count()) {
      rc = rcCancelled;
      return;
    }
    const auto& clsAccount = mcolAccounts->Item(mlAccIndex);
    // An account that already matches the statement is used as it is, with no question asked.
    if (bGEIsSameAccount(*mclsStatement, *clsAccount)) return;
    const long lAnswer = lMsgBox("Update the details of account '" + clsAccount->sName + "'?",
                                 platform::kVbYesNoCancel + platform::kVbQuestion);
    // Cancel returns to the dialog. No keeps rc as rcDone, so the account is used without changes.
    // Yes copies the statement's details into it.
    if (lAnswer == platform::kVbCancel) {
      rc = rcCancelled;
    } else if (lAnswer == platform::kVbYes) {
      mbAccountsChanged = true;
      // The copy of the old values serves both the action record and the type comparison below.
      auto clsOld = std::make_shared<CAccount>();
      clsOld->Copy(*clsAccount);
      clsAccount->sNumber = mclsStatement->sAccNumber;
      clsAccount->enType = mclsStatement->enType;
      // A non-banking account keeps no bank ID.
      clsAccount->sBankID = mclsStatement->enType == atBanking ? mclsStatement->sBankID : "";
      long lAction = aaEdited;
      Check(bACActionAccount(clsAccount, lAction, clsOld));
      Check(bACWriteAccounts(mcolAccounts));
      // The Balance Sheet draws an account's row by its type (a Manual account's balance
      // cells are greyed and hold no total), so a changed type redraws it as well.
      if (clsAccount->enType != clsOld->enType) Check(bBSWriteAccounts(mcolAccounts));
    }
  });
  if (!bDone) {
    mbFailed = true;
    rc = rcError;
  }
  return rc;
}

}  // namespace velmora
