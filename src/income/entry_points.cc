#include "income/entry_points.h"

#include "foundation/errors.h"

namespace velmora {

IncomeEntryPointOverrides gIncomeEntryPoints;

namespace {

constexpr const char* kNotAvailable = "This command is not available yet.";

}  // namespace

bool EP_CACalculate(bool bAsCommand) {
  if (gIncomeEntryPoints.EP_CACalculate) {
    return gIncomeEntryPoints.EP_CACalculate(bAsCommand);
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ISEditCategories(bool bNew) {
  if (gIncomeEntryPoints.EP_ISEditCategories) {
    gIncomeEntryPoints.EP_ISEditCategories(bNew);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ISDeleteCategories() {
  if (gIncomeEntryPoints.EP_ISDeleteCategories) {
    gIncomeEntryPoints.EP_ISDeleteCategories();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ISEditPeriod(bool bNew) {
  if (gIncomeEntryPoints.EP_ISEditPeriod) {
    gIncomeEntryPoints.EP_ISEditPeriod(bNew);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ISRemovePeriods() {
  if (gIncomeEntryPoints.EP_ISRemovePeriods) {
    gIncomeEntryPoints.EP_ISRemovePeriods();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ISPeriodsSortOptions() {
  if (gIncomeEntryPoints.EP_ISPeriodsSortOptions) {
    gIncomeEntryPoints.EP_ISPeriodsSortOptions();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

}  // namespace velmora
