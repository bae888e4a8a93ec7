#include "book/FAccountEdit.h"

#include <algorithm>

#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/utilities.h"
#include "foundation/window_support.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/case_fold.h"

namespace velmora {

namespace {

// A copy of the account's fields (its transactions stay behind).
std::shared_ptr<CAccount> CopyOf(const CAccount& clsAccount) {
  auto clsCopy = std::make_shared<CAccount>();
  clsCopy->Copy(clsAccount);
  return clsCopy;
}

bool bContains(const std::vector<long>& v, long l) { return std::find(v.begin(), v.end(), l) != v.end(); }

}  // namespace

FAccountEdit::FAccountEdit() : platform::Form("FAccountEdit", "Edit/Move Accounts") {
  lblName = &AddControl<platform::Label>("lblName");
  lblName->SetCaption("Account &name:");
  txtName = &AddControl<platform::TextBox>("txtName");
  lblRelSheet = &AddControl<platform::Label>("lblRelSheet");
  lblRelSheet->SetCaption("Data &sheet:");
  txtRelSheet = &AddControl<platform::TextBox>("txtRelSheet");
  lblNumber = &AddControl<platform::Label>("lblNumber");
  lblNumber->SetCaption("Account num&ber:");
  lblNumber->SetControlTipText(
      "Should be the actual account number as per the bank statement (otherwise it won't be recognised when "
      "importing data from bank statements)");
  txtNumber = &AddControl<platform::TextBox>("txtNumber");
  lblBankID = &AddControl<platform::Label>("lblBankID");
  lblBankID->SetCaption("&Bank ID (sort code):");
  txtBankID = &AddControl<platform::TextBox>("txtBankID");
  lblType = &AddControl<platform::Label>("lblType");
  lblType->SetCaption("Account &type:");
  cboType = &AddControl<platform::ComboBox>("cboType");
  cboType->SetStyle(platform::ComboStyle::kDropdownList);
  lblComment = &AddControl<platform::Label>("lblComment");
  lblComment->SetCaption("&Comment:");
  txtComment = &AddControl<platform::TextBox>("txtComment");
  cmdUp = &AddControl<platform::CommandButton>("cmdUp");
  cmdUp->SetCaption("Move &Up");
  cmdDown = &AddControl<platform::CommandButton>("cmdDown");
  cmdDown->SetCaption("Move &Down");
  cmdOK = &AddOKButton(*this);
  cmdCancel = &AddCancelButton(*this);

  const auto onChange = [this](platform::TextBox* box, long lFlag) {
    box->OnChange = [this, lFlag] {
      mlFlags |= lFlag;
      UpdateButtons();
    };
  };
  onChange(txtName, acfName);
  onChange(txtRelSheet, acfRelSheet);
  onChange(txtNumber, acfNumber);
  onChange(txtBankID, acfBankID);
  onChange(txtComment, acfComment);
  txtRelSheet->OnGotFocus = [this] { txtRelSheet_GotFocus(); };
  cboType->OnClick = [this] { cboType_Click(); };
  cmdUp->OnClick = [this] { cmdUp_Click(); };
  cmdDown->OnClick = [this] { cmdDown_Click(); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  OnActivate = [this] {
    if (mctlFocus == nullptr) return;
    platform::Control* ctl = mctlFocus;
    mctlFocus = nullptr;
    ctl->SetFocus();
  };
  // The close box counts as Cancel; the form stays loaded for the caller to read.
  CloseBoxCancels(*this, [this] { cmdCancel_Click(); });
}

void FAccountEdit::SetParams(const std::vector<long>& vRows, const CollectionPtr<CAccount>& colAccounts,
                             bool bShowMoveButtons) {
  if (glSheetType == shtBalanceSheet) {
    mwksTable = gwksBalSheet;
    TBSSheetParams udtParams;
    Check(bBSReadSheetParams(udtParams));
    BSGetTableExtent(udtParams, mudtExtent);
  } else {
    mwksTable = gwksAccounts;
    TACSheetParams udtParams;
    Check(bACReadSheetParams(udtParams));
    ACGetTableExtent(udtParams, mudtExtent);
  }
  mvRows = vRows;
  mcolAccounts = colAccounts;

  mclsCommon = CopyOf(*mcolAccounts->Item(mvRows.front()));
  for (size_t k = 1; k < mvRows.size(); ++k) {
    const CAccount& other = *mcolAccounts->Item(mvRows[k]);
    if (mclsCommon->sName != other.sName) mclsCommon->sName.clear();
    if (mclsCommon->sRelSheet != other.sRelSheet) mclsCommon->sRelSheet.clear();
    if (mclsCommon->sNumber != other.sNumber) mclsCommon->sNumber.clear();
    if (mclsCommon->sBankID != other.sBankID) mclsCommon->sBankID.clear();
    if (mclsCommon->sComment != other.sComment) mclsCommon->sComment.clear();
    if (mclsCommon->enType != other.enType) mclsCommon->enType = atNone;
  }

  txtName->SetText(mclsCommon->sName);
  txtRelSheet->SetText(mclsCommon->sRelSheet);
  txtNumber->SetText(mclsCommon->sNumber);
  txtBankID->SetText(mclsCommon->sBankID);
  txtComment->SetText(mclsCommon->sComment);

  mvTypes.clear();
  if (mclsCommon->enType == atNone) mvTypes.push_back(atNone);
  for (long enType : {atBanking, atCreditCard, atManual}) mvTypes.push_back(enType);
  cboType->Clear();
  long lIndex = -1;
  for (size_t k = 0; k < mvTypes.size(); ++k) {
    cboType->AddItem(sAccountTypeName(mvTypes[k]));
    if (mvTypes[k] == mclsCommon->enType) lIndex = static_cast<long>(k);
  }
  SetListIndexSilently(*cboType, lIndex);

  if (mvRows.size() > 1) {
    EnableInputControl(false, *lblName, *txtName);
    EnableInputControl(false, *lblRelSheet, *txtRelSheet);
    EnableInputControl(false, *lblNumber, *txtNumber);
    mctlFocus = cmdOK;
  }
  mlFlags = 0;
  cmdUp->SetVisible(bShowMoveButtons);
  cmdDown->SetVisible(bShowMoveButtons);
  UpdateButtons();
}

void FAccountEdit::ReadResult(std::vector<long>& vRows, std::shared_ptr<CAccount>& clsResult, long& lFlags) const {
  vRows = mvRows;
  clsResult = mclsResult;
  lFlags = mlFlags;
}

void FAccountEdit::FocusOnRelSheet() {
  txtRelSheet->SelectAll();
  mctlFocus = txtRelSheet;
}

void FAccountEdit::UpdateButtons() {
  IgnoreErrors([&] {
    if (mvRows.empty() || !mcolAccounts) return;
    cmdUp->SetEnabled(mvRows.front() > 1);
    cmdDown->SetEnabled(mvRows.back() < mcolAccounts->Count());
    if (mvRows.size() == 1) cmdOK->SetEnabled(!txtName->Text().empty() && !txtRelSheet->Text().empty());
  });
}

void FAccountEdit::cboType_Click() {
  IgnoreErrors([&] {
    const int lIndex = cboType->ListIndex();
    if (lIndex < 0 || lIndex >= static_cast<int>(mvTypes.size())) return;
    const long enType = mvTypes[lIndex];
    if (enType != mclsCommon->enType) {
      mlFlags |= acfType;
    } else {
      mlFlags &= ~static_cast<long>(acfType);
    }
    EnableInputControl(enType == atBanking, *lblBankID, *txtBankID);
    UpdateButtons();
  });
}

void FAccountEdit::txtRelSheet_GotFocus() {
  if (txtName->Text().empty() || !txtRelSheet->Text().empty() || !lblName->Enabled()) return;
  txtRelSheet->SetText("_" + txtName->Text());
  txtRelSheet->SelectAll();
  mlFlags |= acfRelSheet;
}

void FAccountEdit::MoveAccount(bool bUp) {
  bool bScreen = true;
  DisableScreenUpdating(bScreen);
  mlFlags |= acfMoved;
  (bUp ? cmdUp : cmdDown)->SetEnabled(false);
  const long s = bUp ? -1 : 1;
  const long n = static_cast<long>(mvRows.size());
  for (long k = 0; k < n; ++k) {
    long& p = mvRows[bUp ? k : n - 1 - k];
    const long r = mudtExtent.lFirstRow + p;
    // Rows travel whole (formats, formulas, names, hyperlinks) by inserting a row, copying
    // the moving row onto it and deleting the old one; the copy goes straight to the new
    // row, so a copy the user has pending on the clipboard survives.
    if (bUp) {
      mwksTable->Cells(r - 1, 1).EntireRow().Insert();
      mwksTable->Cells(r + 1, 1).EntireRow().CopyTo(mwksTable->Cells(r - 1, 1).EntireRow(), platform::PasteType::All);
      mwksTable->Cells(r + 1, 1).EntireRow().Delete();
    } else {
      mwksTable->Cells(r, 1).EntireRow().Insert();
      mwksTable->Cells(r + 2, 1).EntireRow().CopyTo(mwksTable->Cells(r, 1).EntireRow(), platform::PasteType::All);
      mwksTable->Cells(r + 2, 1).EntireRow().Delete();
    }
    auto clsAccount = mcolAccounts->Item(p);
    auto clsNeighbour = mcolAccounts->Item(p + s);
    IgnoreErrors([&] {
      auto& wkb = Deref(mwksTable->Parent());
      auto wksOwn = wkb.FindWorksheet(clsAccount->sRelSheet);
      auto wksOther = wkb.FindWorksheet(clsNeighbour->sRelSheet);
      if (wksOwn && wksOther && wksOwn != wksOther) {
        if (bUp) {
          wksOwn->Move(wksOther);
        } else {
          wksOwn->Move(nullptr, wksOther);
        }
      }
      mwksTable->Activate();
    });
    CAccount clsTemp;
    clsTemp.Copy(*clsNeighbour);
    clsNeighbour->Copy(*clsAccount);
    clsAccount->Copy(clsTemp);
    p += s;
  }
  IgnoreErrors([&] {
    std::vector<platform::Area> areas;
    const int lLastCol = mwksTable->Limits().max_columns;
    for (long p : mvRows) {
      const int r = static_cast<int>(mudtExtent.lFirstRow + p);
      areas.push_back(platform::Area{r, 1, r, lLastCol});
    }
    platform::Range(mwksTable, areas).Select();
    if (gxlApp == nullptr) return;
    const long lFirstRow = mudtExtent.lFirstRow + mvRows.front();
    const long lLastRow = mudtExtent.lFirstRow + mvRows.back();
    if (gxlApp->lScrollRow() > lFirstRow - 1) gxlApp->SetScrollRow(std::max(1L, lFirstRow - 1));
    if (gxlApp->lScrollRow() - 3 + gxlApp->lVisibleRowCount() < lLastRow) {
      gxlApp->SetScrollRow(std::max(1L, lLastRow + 3 - gxlApp->lVisibleRowCount()));
    }
  });
  UpdateButtons();
  RestoreScreenUpdating(bScreen);
}

void FAccountEdit::FillResult() {
  mclsResult->sName = txtName->Text();
  mclsResult->sRelSheet = txtRelSheet->Text();
  mclsResult->sNumber = txtNumber->Text();
  const int lIndex = cboType->ListIndex();
  mclsResult->enType = lIndex >= 0 && lIndex < static_cast<int>(mvTypes.size()) ? mvTypes[lIndex] : atNone;
  if (mclsResult->enType == atCreditCard || mclsResult->enType == atManual) {
    mclsResult->sBankID.clear();
    if (mclsCommon->enType != atCreditCard) mlFlags |= acfBankID;
  } else {
    mclsResult->sBankID = txtBankID->Text();
  }
  mclsResult->sComment = txtComment->Text();
}

std::string FAccountEdit::sValidate(platform::TextBox*& ctlFocus) const {
  const std::string& sName = mclsResult->sName;
  ctlFocus = txtName;
  if (platform::EqualsFoldingCase(sName, "<Adj>")) {
    return "The name '" + sName + "' is reserved for the Adjustments sheet and is therefore not allowed.";
  }
  if (platform::EqualsFoldingCase(sName, "All")) return "The name '" + sName + "' is reserved and not allowed.";
  if (!sName.empty() && sName.front() == '=') return "The name can not start with \"=\"";

  std::vector<std::shared_ptr<CAccount>> list;
  for (long i = 1; i <= mcolAccounts->Count(); ++i) {
    auto clsAccount = CopyOf(*mcolAccounts->Item(i));
    if (bContains(mvRows, i)) {
      if (mlFlags & acfName) clsAccount->sName = mclsResult->sName;
      if (mlFlags & acfRelSheet) clsAccount->sRelSheet = mclsResult->sRelSheet;
      if (mlFlags & acfNumber) clsAccount->sNumber = mclsResult->sNumber;
      if (mlFlags & acfBankID) clsAccount->sBankID = mclsResult->sBankID;
      if (mlFlags & acfComment) clsAccount->sComment = mclsResult->sComment;
      if (mclsResult->enType != atNone) clsAccount->enType = mclsResult->enType;
    }
    list.push_back(clsAccount);
  }
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      const CAccount& a = *list[i];
      const CAccount& b = *list[j];
      if (platform::EqualsFoldingCase(a.sName, b.sName)) {
        ctlFocus = txtName;
        return "Duplicate account name: " + a.sName;
      }
      if (!a.sRelSheet.empty() && !b.sRelSheet.empty() && platform::EqualsFoldingCase(a.sRelSheet, b.sRelSheet)) {
        ctlFocus = txtRelSheet;
        return "Duplicate data sheet: " + a.sRelSheet;
      }
      if (!a.sNumber.empty() && sAlphaNumOnly(a.sNumber) == sAlphaNumOnly(b.sNumber) &&
          sAlphaNumOnly(a.sBankID) == sAlphaNumOnly(b.sBankID)) {
        ctlFocus = txtNumber;
        return "Duplicate account number: " + a.sNumber;
      }
    }
  }
  ctlFocus = nullptr;
  return "";
}

void FAccountEdit::cmdOK_Click() {
  if ((mlFlags & ~static_cast<long>(acfMoved)) == 0) {
    mbOK = mlFlags != 0;
    Hide();
    return;
  }
  FillResult();
  platform::TextBox* ctlFocus = nullptr;
  const std::string sMessage = sValidate(ctlFocus);
  if (sMessage.empty()) {
    mbOK = true;
    Hide();
    return;
  }
  lMsgBox(sMessage, platform::kVbExclamation);
  ctlFocus->SelectAll();
  ctlFocus->SetFocus();
}

void FAccountEdit::cmdCancel_Click() {
  mbOK = false;
  Hide();
}

bool bShowAccountEdit(FAccountEdit& frm, bool bCreate, const CollectionPtr<CAccount>& colAccounts,
                      std::vector<long>& vRows, std::shared_ptr<CAccount>& clsResult, long& lFlags,
                      std::string& sMessage) {
  ApplicationHost& host = BoundHost();
  bool bOK = false;
  bool bRetry = false;
  do {
    if (bRetry) frm.FocusOnRelSheet();
    bRetry = false;
    host.SetScreenUpdating(true);
    frm.Show();
    frm.ReadResult(vRows, clsResult, lFlags);
    bOK = frm.bOK();
    if (bOK && (lFlags & acfRelSheet) && vRows.size() == 1) {
      host.SetScreenUpdating(false);
      const ResultCode rc =
          enACCreateRenameAccountSheet(bCreate, colAccounts, vRows.front(), clsResult, sMessage, bRetry);
      Check(rc != rcError);
      if (rc == rcCancelled) bOK = false;
    }
  } while (bRetry && bOK);
  return bOK;
}

}  // namespace velmora
