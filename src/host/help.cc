#include "host/help.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

long lHelpMapID(long lSheetType) {
  (void)lSheetType;
  NotBuilt("lHelpMapID");
}

std::string sHelpFilePath() {
  NotBuilt("sHelpFilePath");
}

void ShowContextHelp() {
  NotBuilt("ShowContextHelp");
}

void ShowHelp(long lMapID) {
  (void)lMapID;
  NotBuilt("ShowHelp");
}

void EP_ABAbout() {
  NotBuilt("EP_ABAbout");
}

}  // namespace velmora
