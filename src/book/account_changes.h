// Carrying one account's change into the rest of the book: its data sheet (created or
// renamed under the account's sRelSheet) and its header, and the Income Statement's
// account columns. Both are recorded for undo. Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/types.h"

namespace velmora {

// What the account dialog reports as changed.
enum AccountChangeFlags : long {
  acfName = 1,
  acfRelSheet = 2,
  acfNumber = 4,
  acfBankID = 8,
  acfType = 16,
  acfComment = 32,
  acfMoved = 64,
};

// What bACActionAccount carries into the book.
enum AccountAction : long {
  aaEdited = 1,   // the account was edited: clsOldAccount holds its former values
  aaRemoved = 2,  // the account is being removed: clsOldAccount is none
};

// lAction: an AccountAction.
bool bACActionAccount(const std::shared_ptr<CAccount>& clsAccount, long& lAction,
                      const std::shared_ptr<CAccount>& clsOldAccount);
// bCreate True creates the data sheet of the account at lIndex from the template data
// sheet, else renames it to the account's sRelSheet. rcCancelled when the user cancels;
// bRetry when the name was refused and the user chose to correct it; sMessage may carry
// a text for the user; rcError after a handled failure.
ResultCode enACCreateRenameAccountSheet(bool bCreate, const CollectionPtr<CAccount>& colAccounts, long lIndex,
                                        const std::shared_ptr<CAccount>& clsAccount, std::string& sMessage,
                                        bool& bRetry);

}  // namespace velmora
