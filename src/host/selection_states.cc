#include "host/selection_states.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

void UpdateControlsForSelection(platform::Worksheet* Sheet, const platform::Range& rngTarget) {
  (void)Sheet; (void)rngTarget;
  NotBuilt("UpdateControlsForSelection");
}

void UpdateControlsForCurrentSelection() {
  NotBuilt("UpdateControlsForCurrentSelection");
}

}  // namespace velmora
