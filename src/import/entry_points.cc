#include "import/entry_points.h"

#include "foundation/errors.h"

namespace velmora {

ImportEntryPointOverrides gImportEntryPoints;

namespace {

constexpr const char* kNotAvailable = "This command is not available yet.";

}  // namespace

void EP_LoadBankStatement() {
  if (gImportEntryPoints.EP_LoadBankStatement) {
    gImportEntryPoints.EP_LoadBankStatement();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

}  // namespace velmora
