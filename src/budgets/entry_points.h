// The command entry points of the Budgets sheet, as the host integration calls them
// (budget_commands.h runs them). A test may set a function in gBudgetsEntryPoints to
// stand in for an entry point (for example to record that it was called); an unset
// function leaves the entry point's own behaviour.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmora {

// True creates a budget; False edits the budget at the selection.
void EP_BUEditBudget(bool bNew);
// Combines the selected budgets.
void EP_BUCombineBudgets();
// Removes the selected budgets.
void EP_BURemoveBudgets();

// Stand-ins for the entry points above, for tests; an unset one leaves the entry point as it is.
struct BudgetsEntryPointOverrides {
  std::function<void(bool)> EP_BUEditBudget;
  std::function<void()> EP_BUCombineBudgets;
  std::function<void()> EP_BURemoveBudgets;
};

extern BudgetsEntryPointOverrides gBudgetsEntryPoints;

}  // namespace velmora
