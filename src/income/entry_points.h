// The command entry points of the Income Statement and the calculation, as the host integration calls them.
// A test may set a function in gIncomeEntryPoints to stand in for an entry point (for
// example to record that it was called); an unset function leaves the entry point's own
// behaviour.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmora {

// Recalculates the Income Statement and the budget actuals; False after a reported failure.
bool EP_CACalculate(bool bAsCommand);
// EP_CACalculate(True) as the system calls it on its own (a stale Income Statement or
// Budgets sheet shown, the host's calculation in manual mode).
bool CACalculateOnItsOwn();
// True adds a new Income Statement row; False edits the selected rows.
void EP_ISEditCategories(bool bNew);
// Deletes the selected category rows.
void EP_ISDeleteCategories();
// True adds a period column; False edits the selected period.
void EP_ISEditPeriod(bool bNew);
// Removes the selected periods.
void EP_ISRemovePeriods();
// Sets the sort options of the period columns.
void EP_ISPeriodsSortOptions();

// Stand-ins for the entry points above, for tests; an unset one leaves the entry point as it is.
struct IncomeEntryPointOverrides {
  std::function<bool(bool)> EP_CACalculate;
  std::function<void(bool)> EP_ISEditCategories;
  std::function<void()> EP_ISDeleteCategories;
  std::function<void(bool)> EP_ISEditPeriod;
  std::function<void()> EP_ISRemovePeriods;
  std::function<void()> EP_ISPeriodsSortOptions;
};

extern IncomeEntryPointOverrides gIncomeEntryPoints;

}  // namespace velmora
