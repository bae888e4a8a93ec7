#include "income/services.h"

namespace velmora {

TIncomeServices gIncomeServices;

void RegisterIncomeServices() { RegisterPeriodRollback(); }

}  // namespace velmora
