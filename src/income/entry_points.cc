#include "income/entry_points.h"

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "income/period_commands.h"

namespace velmora {

IncomeEntryPointOverrides gIncomeEntryPoints;

namespace {
bool gbCalculatingOnItsOwn = false;
}  // namespace

bool CACalculateOnItsOwn() {
  const bool before = gbCalculatingOnItsOwn;
  gbCalculatingOnItsOwn = true;
  bool done = false;
  try {
    done = EP_CACalculate(true);
  } catch (...) {
    gbCalculatingOnItsOwn = before;
    throw;
  }
  gbCalculatingOnItsOwn = before;
  return done;
}

bool EP_CACalculate(bool bAsCommand) {
  if (gIncomeEntryPoints.EP_CACalculate) {
    return gIncomeEntryPoints.EP_CACalculate(bAsCommand);
  }
  if (gbCalculatingOnItsOwn) return false;  // nothing to calculate with yet, and nobody asked
  if (!bAsCommand) Raise(glUSER_ERROR, "This command is not available yet.");  // the caller's frame reports it
  return bEntryPointNotBuilt("EP_CACalculate");
}

void EP_ISEditCategories(bool bNew) {
  if (gIncomeEntryPoints.EP_ISEditCategories) {
    gIncomeEntryPoints.EP_ISEditCategories(bNew);
    return;
  }
  bEntryPointNotBuilt("EP_ISEditCategories");
}

void EP_ISDeleteCategories() {
  if (gIncomeEntryPoints.EP_ISDeleteCategories) {
    gIncomeEntryPoints.EP_ISDeleteCategories();
    return;
  }
  bEntryPointNotBuilt("EP_ISDeleteCategories");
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
