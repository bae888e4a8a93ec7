#include "breakdown/services.h"

#include "breakdown/category_replacement.h"

namespace velmora {

TBreakdownServices gBreakdownServices;

void RegisterBreakdownServices() { BDRegisterCategoryRenameRollback(); }

}  // namespace velmora
