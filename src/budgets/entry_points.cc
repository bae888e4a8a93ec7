#include "budgets/entry_points.h"

#include "budgets/budget_commands.h"

namespace velmora {

BudgetsEntryPointOverrides gBudgetsEntryPoints;

void EP_BUEditBudget(bool bNew) {
  if (gBudgetsEntryPoints.EP_BUEditBudget) {
    gBudgetsEntryPoints.EP_BUEditBudget(bNew);
    return;
  }
  RunEditBudgetCommand(bNew);
}

void EP_BUCombineBudgets() {
  if (gBudgetsEntryPoints.EP_BUCombineBudgets) {
    gBudgetsEntryPoints.EP_BUCombineBudgets();
    return;
  }
  RunCombineBudgetsCommand();
}

void EP_BURemoveBudgets() {
  if (gBudgetsEntryPoints.EP_BURemoveBudgets) {
    gBudgetsEntryPoints.EP_BURemoveBudgets();
    return;
  }
  RunRemoveBudgetsCommand();
}

}  // namespace velmora
