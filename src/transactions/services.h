// Stand-ins for the services of the transaction sheets that other subsystems call
// (sheet_layouts.h, row_insertion.h, new_rows.h, collect.h, update_collected.h,
// delete_collected.h, account_totals.h). A test sets a function here to answer in place
// of the service; each service looks at its entry once, on entry, and an unset entry
// leaves the service as built. RegisterTransactionServices hands the foundation this
// subsystem's undo branches and the table-row services of the deleted-rows rollback.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "transactions/account_totals.h"
#include "transactions/collect.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

using WorksheetPtr = std::shared_ptr<platform::Worksheet>;

struct TTransactionServices {
  std::function<bool(const WorksheetPtr&, TASSheetParams&)> bASReadSheetParams;
  std::function<bool(TADJSheetParams&)> bADJReadSheetParams;
  std::function<void(const WorksheetPtr&, const std::string&, const std::string&)> ASWriteAccountHeader;
  std::function<void(const WorksheetPtr&)> ASUpdateNames;
  std::function<void()> ADJUpdateNames;
  std::function<bool(const WorksheetPtr&, long&, long, TASSheetParams&)> bASInsertTransactionRows;
  std::function<bool(long&, long, TADJSheetParams&)> bAdjInsertAdjustmentRows;
  std::function<bool(const WorksheetPtr&, const CollectionPtr<CTransaction>&, bool)> bASAddTransactions;
  std::function<bool(const std::shared_ptr<CAccount>&, CollectionPtr<CTransaction>&, long, const TCollectFilter&,
                     const CollectionPtr<CISCategory>&)>
      bASCollectTransactions;
  std::function<bool(CollectionPtr<CTransaction>&, long, const TCollectFilter&, const CollectionPtr<CISCategory>&)>
      bADJCollectTransactions;
  std::function<bool(const std::shared_ptr<CAccount>&, long&, long&)> bACFindMinMaxPeriods;
  std::function<bool(long&, long&)> bAdjFindMinMaxPeriods;
  std::function<bool(const WorksheetPtr&, const CollectionPtr<CTransaction>&)> bASUpdateCollected;
  std::function<bool(const CollectionPtr<CTransaction>&)> bADJUpdateCollected;
  std::function<bool(const std::shared_ptr<CAccount>&, const CollectionPtr<CTransaction>&, bool, bool)>
      bASDeleteCollected;
  std::function<bool(const CollectionPtr<CTransaction>&, bool, bool)> bAdjDeleteCollected;
  std::function<void(const std::shared_ptr<CAccount>&, TAccountTotals&)> ASReadTotals;
  std::function<void(const std::shared_ptr<CAccount>&, const platform::Variant&)> ASSetOpeningBalance;
  std::function<bool(const std::shared_ptr<CAccount>&, const CollectionPtr<CTransaction>&, const std::string&)>
      bASReallocateCollected;
  std::function<bool(const CollectionPtr<CTransaction>&, const std::string&)> bADJReallocateCollected;
};

extern TTransactionServices gTransactionServices;

// Registers the undo branches of account headers, reallocated and inserted rows
// (uaAccountHeader, uaReallocated, uaInsertedRows) and the table-row services of the
// deleted-rows rollback with the foundation.
void RegisterTransactionServices();

}  // namespace velmora
