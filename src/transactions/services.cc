#include "transactions/services.h"

#include "transactions/new_rows.h"

namespace velmora {

TTransactionServices gTransactionServices;

// The branches of uaAccountHeader, uaReallocated and uaInsertedRows and the table-row
// services of the deleted-rows rollback are registered here by the transaction sheets work.
void RegisterTransactionServices() {
  RegisterInsertedRowsRollback();
}

}  // namespace velmora
