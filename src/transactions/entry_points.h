// The command entry points of the account data sheets and the Adjustments sheet, as the host integration calls them.
// A test may set a function in gTransactionsEntryPoints to stand in for an entry point (for
// example to record that it was called); an unset function leaves the entry point's own
// behaviour.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/sheets/worksheet.h"

namespace velmora {

// Adds transactions to the account data sheet.
void EP_ASAddTransaction(const std::shared_ptr<platform::Worksheet>& wsAccount);
// Deletes the selected transactions.
void EP_ASDeleteTransactions(const std::shared_ptr<platform::Worksheet>& wsAccount);
// Sets (True) or clears the highlighter mark of the selected transaction rows.
void EP_ASHighlighTransactions(const std::shared_ptr<platform::Worksheet>& wsAccount, bool bOn);
// Switches the AutoFilter over the transaction table on or off.
void EP_ASToggleAutoFilter(const std::shared_ptr<platform::Worksheet>& wsAccount);
// Adds the category typed in the selected transaction to the Income Statement.
void EP_ASAddCategory();
// Adds adjustments.
void EP_ADJAddAdjustments();
// Deletes the selected adjustments.
void EP_ADJDeleteAdjustments();
// Sets (True) or clears the highlighter mark of the selected adjustments.
void EP_AdjHighlighAdjustments(bool bOn);
// Switches the AutoFilter over the adjustments table on or off.
void EP_AdjToggleAutoFilter();

// Stand-ins for the entry points above, for tests; an unset one leaves the entry point as it is.
struct TransactionsEntryPointOverrides {
  std::function<void(const std::shared_ptr<platform::Worksheet>&)> EP_ASAddTransaction;
  std::function<void(const std::shared_ptr<platform::Worksheet>&)> EP_ASDeleteTransactions;
  std::function<void(const std::shared_ptr<platform::Worksheet>&, bool)> EP_ASHighlighTransactions;
  std::function<void(const std::shared_ptr<platform::Worksheet>&)> EP_ASToggleAutoFilter;
  std::function<void()> EP_ASAddCategory;
  std::function<void()> EP_ADJAddAdjustments;
  std::function<void()> EP_ADJDeleteAdjustments;
  std::function<void(bool)> EP_AdjHighlighAdjustments;
  std::function<void()> EP_AdjToggleAutoFilter;
};

extern TransactionsEntryPointOverrides gTransactionsEntryPoints;

}  // namespace velmora
