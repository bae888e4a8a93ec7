// FAccountEdit adds one account or edits one or several accounts of the account list, and
// moves them up and down in it. It writes no account values: OK checks the whole list as
// it would be after the edit (reserved names, duplicate names, data sheets and numbers) and
// hands back the changed fields with their flags (AccountChangeFlags) for the caller to
// apply. A move is different: it is carried out at once on the table sheet (the Accounts
// sheet or the Balance Sheet, whichever is active), on the data sheets' tab order and on
// the caller's collection, and reported as acfMoved; the caller's undo recording covers it.
//
// The caller loads it over the host window, sets the caption, calls SetParams, shows it as
// often as needed (it hides itself on OK and Cancel and keeps its state), reads ReadResult
// and bOK, and unloads it.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "book/account_changes.h"
#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/types.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

class FAccountEdit : public platform::Form {
 public:
  FAccountEdit();

  // vRows: the 1-based positions of the edited accounts, ascending. Raises
  // glHANDLED_ERROR when the table sheet's layout cannot be read.
  void SetParams(const std::vector<long>& vRows, const CollectionPtr<CAccount>& colAccounts, bool bShowMoveButtons);
  // The positions after the moves, the entered values and the flags of what changed.
  void ReadResult(std::vector<long>& vRows, std::shared_ptr<CAccount>& clsResult, long& lFlags) const;
  bool bOK() const { return mbOK; }
  // The data sheet box gets the focus, its text selected, when the dialog is shown next.
  void FocusOnRelSheet();

  platform::Label* lblName = nullptr;
  platform::TextBox* txtName = nullptr;
  platform::Label* lblRelSheet = nullptr;
  platform::TextBox* txtRelSheet = nullptr;
  platform::Label* lblNumber = nullptr;
  platform::TextBox* txtNumber = nullptr;
  platform::Label* lblBankID = nullptr;
  platform::TextBox* txtBankID = nullptr;
  platform::Label* lblType = nullptr;
  platform::ComboBox* cboType = nullptr;
  platform::Label* lblComment = nullptr;
  platform::TextBox* txtComment = nullptr;
  platform::CommandButton* cmdUp = nullptr;
  platform::CommandButton* cmdDown = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;

  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdUp_Click() { MoveAccount(true); }
  void cmdDown_Click() { MoveAccount(false); }
  void cboType_Click();
  void txtRelSheet_GotFocus();

  // The first failed check of cmdOK and the box it concerns; "" when the values pass.
  // For tests and for cmdOK_Click.
  std::string sValidate(platform::TextBox*& ctlFocus) const;

 private:
  void UpdateButtons();
  void MoveAccount(bool bUp);
  void FillResult();

  CollectionPtr<CAccount> mcolAccounts;
  std::vector<long> mvRows;
  std::shared_ptr<CAccount> mclsCommon = std::make_shared<CAccount>();
  std::shared_ptr<CAccount> mclsResult = std::make_shared<CAccount>();
  long mlFlags = 0;
  std::vector<long> mvTypes;
  std::shared_ptr<platform::Worksheet> mwksTable;
  TTableExtent mudtExtent;
  bool mbOK = false;
  platform::Control* mctlFocus = nullptr;
};

// Shows frm (loaded, its parameters set) until the user cancels or the data sheet name is
// settled: when a single account's sheet name changed, enACCreateRenameAccountSheet (with
// bCreate) gives the account its sheet; a refused name shows the dialog again on the sheet
// box, a sheet the user declines counts as Cancel, a failure raises glHANDLED_ERROR.
// vRows, clsResult and lFlags are the dialog's result; answers whether it was confirmed.
bool bShowAccountEdit(FAccountEdit& frm, bool bCreate, const CollectionPtr<CAccount>& colAccounts,
                      std::vector<long>& vRows, std::shared_ptr<CAccount>& clsResult, long& lFlags,
                      std::string& sMessage);

}  // namespace velmora
