#include "host/toolbar_settings.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

void RestoreToolbarSettings(platform::CommandBar& cbr) {
  (void)cbr;
  NotBuilt("RestoreToolbarSettings");
}

void SaveToolbarSettings(platform::CommandBar& cbr) {
  (void)cbr;
  NotBuilt("SaveToolbarSettings");
}

}  // namespace velmora
