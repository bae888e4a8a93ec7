// FAccountMatch asks the user which account of the book a bank statement belongs to, when
// the statement's account is not in the book (OFX) or the file names none (QIF). The user
// creates a new account (through the account dialog, with the statement's number, bank ID
// and type filled in), takes an existing one or, for OFX, ignores the statement. An OFX
// statement put into an existing account of another identity may update that account's
// number, type and bank ID. For QIF the dialog also offers to change the sign of every
// transaction loaded.
//
// Accounts are created and changed at once, on the sheets and in the caller's account
// list, each change recorded for undo by the procedures that make it; the caller records
// the account list itself and rolls the recording back when the user cancels.
//
// One dialog serves every statement of a file: the caller loads it over the host window,
// calls SetParams for a statement, shows it, reads bReadParams, and unloads it at the end.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <memory>
#include <string>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/types.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace velmora {

class FAccountMatch : public platform::Form {
 public:
  FAccountMatch();

  // Prepares the dialog for one statement. colAccounts is the caller's list: accounts
  // created here are appended to it.
  void SetParams(const std::shared_ptr<CBankStatement>& clsBankStat, const CollectionPtr<CAccount>& colAccounts,
                 bool bQIFMode, const std::string& sFilename);
  // False when the dialog failed (the failure is logged). lAccIndex: the chosen account's
  // 1-based position, -1 when ignored, cancelled or failed.
  bool bReadParams(bool& bOK, long& lAccIndex, bool& bAccountsChanged, bool& bChangeSign) const;

  platform::Label* lblText = nullptr;
  platform::Label* lblAccNumLabel = nullptr;
  platform::Label* lblAccNum = nullptr;
  platform::Label* lblBankIDLabel = nullptr;
  platform::Label* lblBankID = nullptr;
  platform::Label* lblActionPrompt = nullptr;
  platform::OptionButton* optNew = nullptr;
  platform::OptionButton* optExisting = nullptr;
  platform::ComboBox* cmbAccName = nullptr;
  platform::OptionButton* optIgnore = nullptr;
  platform::CheckBox* chkChangeSign = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;

  void optNew_Click();
  void optExisting_Click();
  void optIgnore_Click();
  void cmbAccName_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 private:
  void EnableAccountList(bool bEnabled);
  ResultCode enCreateNewAccount(std::string& sMessage);
  ResultCode enUpdateAccount();

  std::shared_ptr<CBankStatement> mclsStatement;
  CollectionPtr<CAccount> mcolAccounts;
  bool mbQIF = false;
  bool mbOK = false;
  long mlAccIndex = 0;
  bool mbAccountsChanged = false;
  bool mbFailed = false;
  bool mbShifted = false;  // the QIF layout closes the gap of the hidden lines once
};

}  // namespace velmora
