#include "transactions/entry_points.h"

#include "foundation/errors.h"

namespace velmora {

TransactionsEntryPointOverrides gTransactionsEntryPoints;

namespace {

constexpr const char* kNotAvailable = "This command is not available yet.";

}  // namespace

void EP_ASAddTransaction(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASAddTransaction) {
    gTransactionsEntryPoints.EP_ASAddTransaction(wsAccount);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ASDeleteTransactions(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASDeleteTransactions) {
    gTransactionsEntryPoints.EP_ASDeleteTransactions(wsAccount);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ASHighlighTransactions(const std::shared_ptr<platform::Worksheet>& wsAccount, bool bOn) {
  if (gTransactionsEntryPoints.EP_ASHighlighTransactions) {
    gTransactionsEntryPoints.EP_ASHighlighTransactions(wsAccount, bOn);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ASToggleAutoFilter(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASToggleAutoFilter) {
    gTransactionsEntryPoints.EP_ASToggleAutoFilter(wsAccount);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ASAddCategory() {
  if (gTransactionsEntryPoints.EP_ASAddCategory) {
    gTransactionsEntryPoints.EP_ASAddCategory();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ADJAddAdjustments() {
  if (gTransactionsEntryPoints.EP_ADJAddAdjustments) {
    gTransactionsEntryPoints.EP_ADJAddAdjustments();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ADJDeleteAdjustments() {
  if (gTransactionsEntryPoints.EP_ADJDeleteAdjustments) {
    gTransactionsEntryPoints.EP_ADJDeleteAdjustments();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_AdjHighlighAdjustments(bool bOn) {
  if (gTransactionsEntryPoints.EP_AdjHighlighAdjustments) {
    gTransactionsEntryPoints.EP_AdjHighlighAdjustments(bOn);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_AdjToggleAutoFilter() {
  if (gTransactionsEntryPoints.EP_AdjToggleAutoFilter) {
    gTransactionsEntryPoints.EP_AdjToggleAutoFilter();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

}  // namespace velmora
