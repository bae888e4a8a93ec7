#include "transactions/services.h"

#include "transactions/row_undo.h"

namespace velmora {

TTransactionServices gTransactionServices;

void RegisterTransactionServices() {
  RegisterTableRowUndo();
}

}  // namespace velmora
