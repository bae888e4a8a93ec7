#include "budgets/entry_points.h"

#include "foundation/errors.h"

namespace velmora {

BudgetsEntryPointOverrides gBudgetsEntryPoints;

namespace {

constexpr const char* kNotAvailable = "This command is not available yet.";

}  // namespace

void EP_BUEditBudget(bool bNew) {
  if (gBudgetsEntryPoints.EP_BUEditBudget) {
    gBudgetsEntryPoints.EP_BUEditBudget(bNew);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_BUCombineBudgets() {
  if (gBudgetsEntryPoints.EP_BUCombineBudgets) {
    gBudgetsEntryPoints.EP_BUCombineBudgets();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_BURemoveBudgets() {
  if (gBudgetsEntryPoints.EP_BURemoveBudgets) {
    gBudgetsEntryPoints.EP_BURemoveBudgets();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

}  // namespace velmora
