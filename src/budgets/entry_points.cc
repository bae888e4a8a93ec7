#include "budgets/entry_points.h"

#include "foundation/error_handler.h"
#include "foundation/errors.h"

namespace velmora {

BudgetsEntryPointOverrides gBudgetsEntryPoints;

void EP_BUEditBudget(bool bNew) {
  if (gBudgetsEntryPoints.EP_BUEditBudget) {
    gBudgetsEntryPoints.EP_BUEditBudget(bNew);
    return;
  }
  bEntryPointNotBuilt("EP_BUEditBudget");
}

void EP_BUCombineBudgets() {
  if (gBudgetsEntryPoints.EP_BUCombineBudgets) {
    gBudgetsEntryPoints.EP_BUCombineBudgets();
    return;
  }
  bEntryPointNotBuilt("EP_BUCombineBudgets");
}

void EP_BURemoveBudgets() {
  if (gBudgetsEntryPoints.EP_BURemoveBudgets) {
    gBudgetsEntryPoints.EP_BURemoveBudgets();
    return;
  }
  bEntryPointNotBuilt("EP_BURemoveBudgets");
}

}  // namespace velmora
