#include "budgets/services.h"

#include <variant>

#include "budgets/budget_columns.h"
#include "budgets/category_table.h"
#include "foundation/errors.h"
#include "foundation/undo_rollback.h"

namespace velmora {

TBudgetServices gBudgetServices;

void RegisterBudgetServices() {
  // A recorded category list goes back onto the list and both sheets, with the amounts
  // its entries carry.
  RegisterRollback(uaISCategories, [](CAction& action, TRollbackState& state) {
    const auto* list = std::get_if<CollectionPtr<CISCategory>>(&action.colCollection);
    if (!list || !*list) Raise(kErrObjectNotSet);
    Check(bBUWriteISCategories(*list, 0));
    state.bISRestored = true;
  });
  // The recorded budgets, with their data, rebuild the budget area as it was.
  RegisterRollback(uaBudgetPeriods, [](CAction& action, TRollbackState& state) {
    auto* list = std::get_if<CollectionPtr<CPeriod>>(&action.colCollection);
    if (!list || !*list) Raise(kErrObjectNotSet);
    Check(enBUWriteBudgets(*list) != rcError);
    state.bBURestored = true;
  });
}

}  // namespace velmora
