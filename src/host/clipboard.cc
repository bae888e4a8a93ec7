#include "host/clipboard.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

TCopiedState& CopiedState() {
  NotBuilt("CopiedState");
}

void GetRangeShape(const platform::Range& rng) {
  (void)rng;
  NotBuilt("GetRangeShape");
}

void DoCut() {
  NotBuilt("DoCut");
}

void DoCopy() {
  NotBuilt("DoCopy");
}

void DoPaste() {
  NotBuilt("DoPaste");
}

void DoEnter() {
  NotBuilt("DoEnter");
}

bool bPasteIntoFilteredRange(const platform::Range& rngTarget) {
  (void)rngTarget;
  NotBuilt("bPasteIntoFilteredRange");
}

}  // namespace velmora
