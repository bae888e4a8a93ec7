#include "transactions/entry_points.h"

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "transactions/add_category.h"
#include "transactions/add_commands.h"

namespace velmora {

TransactionsEntryPointOverrides gTransactionsEntryPoints;

// The delete, highlight and AutoFilter commands live in row_commands.cc.

void EP_ASAddTransaction(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASAddTransaction) {
    gTransactionsEntryPoints.EP_ASAddTransaction(wsAccount);
    return;
  }
  RunAddTransactionCommand(wsAccount);
}

void EP_ASAddCategory() {
  if (gTransactionsEntryPoints.EP_ASAddCategory) {
    gTransactionsEntryPoints.EP_ASAddCategory();
    return;
  }
  RunAddCategoryCommand();
}

void EP_ADJAddAdjustments() {
  if (gTransactionsEntryPoints.EP_ADJAddAdjustments) {
    gTransactionsEntryPoints.EP_ADJAddAdjustments();
    return;
  }
  RunAddAdjustmentsCommand();
}

}  // namespace velmora
