// Stand-ins for the services of book setup, the time range, the Accounts sheet and the
// Balance Sheet that other subsystems call (accounts_sheet.h, balance_sheet.h,
// account_changes.h, time_range.h). A test sets a function here to answer in place of
// the service; each service looks at its entry once, on entry, and an unset entry leaves
// the service as built. RegisterBookServices hands the foundation this subsystem's undo
// branches.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"

namespace velmora {

struct TBookServices {
  std::function<bool(TACSheetParams&)> bACReadSheetParams;
  std::function<bool(CollectionPtr<CAccount>&)> bACReadAccounts;
  std::function<bool(const CollectionPtr<CAccount>&)> bACWriteAccounts;
  std::function<long(const std::string&, const CollectionPtr<CAccount>&)> lACFindAccount;
  std::function<void(CollectionPtr<CAccount>&)> ACAddAdjAccount;
  std::function<bool(TBSSheetParams&)> bBSReadSheetParams;
  std::function<bool(const CollectionPtr<CAccount>&)> bBSWriteAccounts;
  std::function<bool(const std::shared_ptr<CAccount>&, long&, const std::shared_ptr<CAccount>&)> bACActionAccount;
  std::function<long(bool, const CollectionPtr<CAccount>&, long, const std::shared_ptr<CAccount>&, std::string&, bool&)>
      enACCreateRenameAccountSheet;
  std::function<bool(long&, long&, bool&)> bGEReadPeriods;
  std::function<bool(long&, long&, bool&, const std::string&)> bCheckAndSetPeriods;
};

extern TBookServices gBookServices;

// Registers the undo branch of the account list (uaAccounts) with the foundation; runs at
// every start of the add-in, which may check for updates automatically once again.
void RegisterBookServices();

}  // namespace velmora
