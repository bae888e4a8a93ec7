#include "transactions/services.h"

#include <variant>

#include "foundation/errors.h"
#include "foundation/records.h"
#include "foundation/types.h"
#include "foundation/undo_rollback.h"
#include "transactions/new_rows.h"
#include "transactions/row_undo.h"

namespace velmora {

TTransactionServices gTransactionServices;

void RegisterTransactionServices() {
  RegisterInsertedRowsRollback();
  RegisterTableRowUndo();
  // An account header goes back to the name and type of the account kept by the action.
  RegisterRollback(uaAccountHeader, [](CAction& action, TRollbackState&) {
    const auto* account = std::get_if<std::shared_ptr<CAccount>>(&action.objObject);
    if (!account || !*account) Raise(kErrObjectNotSet);
    ASWriteAccountHeader(action.wksSheet, (*account)->sName, (*account)->sType());
  });
}

}  // namespace velmora
