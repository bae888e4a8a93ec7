#include "host/double_click.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

void HandleDoubleClick(platform::Worksheet* Sheet, const platform::Range& rngTarget, bool& bCancel) {
  (void)Sheet; (void)rngTarget; (void)bCancel;
  NotBuilt("HandleDoubleClick");
}

}  // namespace velmora
