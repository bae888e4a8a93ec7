#include "transactions/entry_points.h"

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "transactions/add_commands.h"

namespace velmora {

TransactionsEntryPointOverrides gTransactionsEntryPoints;

void EP_ASAddTransaction(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASAddTransaction) {
    gTransactionsEntryPoints.EP_ASAddTransaction(wsAccount);
    return;
  }
  RunAddTransactionCommand(wsAccount);
}

void EP_ASDeleteTransactions(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASDeleteTransactions) {
    gTransactionsEntryPoints.EP_ASDeleteTransactions(wsAccount);
    return;
  }
  bEntryPointNotBuilt("EP_ASDeleteTransactions");
}

void EP_ASHighlighTransactions(const std::shared_ptr<platform::Worksheet>& wsAccount, bool bOn) {
  if (gTransactionsEntryPoints.EP_ASHighlighTransactions) {
    gTransactionsEntryPoints.EP_ASHighlighTransactions(wsAccount, bOn);
    return;
  }
  bEntryPointNotBuilt("EP_ASHighlighTransactions");
}

void EP_ASToggleAutoFilter(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASToggleAutoFilter) {
    gTransactionsEntryPoints.EP_ASToggleAutoFilter(wsAccount);
    return;
  }
  bEntryPointNotBuilt("EP_ASToggleAutoFilter");
}

void EP_ASAddCategory() {
  if (gTransactionsEntryPoints.EP_ASAddCategory) {
    gTransactionsEntryPoints.EP_ASAddCategory();
    return;
  }
  bEntryPointNotBuilt("EP_ASAddCategory");
}

void EP_ADJAddAdjustments() {
  if (gTransactionsEntryPoints.EP_ADJAddAdjustments) {
    gTransactionsEntryPoints.EP_ADJAddAdjustments();
    return;
  }
  RunAddAdjustmentsCommand();
}

void EP_ADJDeleteAdjustments() {
  if (gTransactionsEntryPoints.EP_ADJDeleteAdjustments) {
    gTransactionsEntryPoints.EP_ADJDeleteAdjustments();
    return;
  }
  bEntryPointNotBuilt("EP_ADJDeleteAdjustments");
}

void EP_AdjHighlighAdjustments(bool bOn) {
  if (gTransactionsEntryPoints.EP_AdjHighlighAdjustments) {
    gTransactionsEntryPoints.EP_AdjHighlighAdjustments(bOn);
    return;
  }
  bEntryPointNotBuilt("EP_AdjHighlighAdjustments");
}

void EP_AdjToggleAutoFilter() {
  if (gTransactionsEntryPoints.EP_AdjToggleAutoFilter) {
    gTransactionsEntryPoints.EP_AdjToggleAutoFilter();
    return;
  }
  bEntryPointNotBuilt("EP_AdjToggleAutoFilter");
}

}  // namespace velmora
