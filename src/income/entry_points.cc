#include "income/entry_points.h"

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "income/calculation.h"
#include "income/category_commands.h"
#include "income/category_delete.h"
#include "income/period_commands.h"

namespace velmora {

IncomeEntryPointOverrides gIncomeEntryPoints;

// The host's own trigger (a stale sheet shown, a recalculation in manual mode) runs the
// calculation as a command: a failure is shown like the user's own Calculate.
bool CACalculateOnItsOwn() { return EP_CACalculate(true); }

bool EP_CACalculate(bool bAsCommand) {
  if (gIncomeEntryPoints.EP_CACalculate) {
    return gIncomeEntryPoints.EP_CACalculate(bAsCommand);
  }
  return bCARunCalculation(bAsCommand);
}

void EP_ISEditCategories(bool bNew) {
  if (gIncomeEntryPoints.EP_ISEditCategories) {
    gIncomeEntryPoints.EP_ISEditCategories(bNew);
    return;
  }
  RunEditCategoriesCommand(bNew);
}

void EP_ISDeleteCategories() {
  if (gIncomeEntryPoints.EP_ISDeleteCategories) {
    gIncomeEntryPoints.EP_ISDeleteCategories();
    return;
  }
  RunDeleteCategoriesCommand();
}

void EP_ISEditPeriod(bool bNew) {
  if (gIncomeEntryPoints.EP_ISEditPeriod) {
    gIncomeEntryPoints.EP_ISEditPeriod(bNew);
    return;
  }
  RunEditPeriodCommand(bNew);
}

void EP_ISRemovePeriods() {
  if (gIncomeEntryPoints.EP_ISRemovePeriods) {
    gIncomeEntryPoints.EP_ISRemovePeriods();
    return;
  }
  RunRemovePeriodsCommand();
}

void EP_ISPeriodsSortOptions() {
  if (gIncomeEntryPoints.EP_ISPeriodsSortOptions) {
    gIncomeEntryPoints.EP_ISPeriodsSortOptions();
    return;
  }
  RunPeriodsSortOptionsCommand();
}

}  // namespace velmora
