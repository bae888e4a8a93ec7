#include "import/entry_points.h"

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "import/load_statement.h"

namespace velmora {

ImportEntryPointOverrides gImportEntryPoints;

void EP_LoadBankStatement() {
  if (gImportEntryPoints.EP_LoadBankStatement) {
    gImportEntryPoints.EP_LoadBankStatement();
    return;
  }
  RunLoadBankStatement();
}

}  // namespace velmora
