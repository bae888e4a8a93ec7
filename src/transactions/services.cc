#include "transactions/services.h"

#include "transactions/new_rows.h"
#include "transactions/row_undo.h"

namespace velmora {

TTransactionServices gTransactionServices;

void RegisterTransactionServices() {
  RegisterInsertedRowsRollback();
  RegisterTableRowUndo();
}

}  // namespace velmora
