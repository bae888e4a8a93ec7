#include "host/dispatcher.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

long lCommandIndexByCaption(const std::string& sCaption) {
  (void)sCaption;
  NotBuilt("lCommandIndexByCaption");
}

long lCommandIndexByRibbonID(const std::string& sRibbonID) {
  (void)sRibbonID;
  NotBuilt("lCommandIndexByRibbonID");
}

std::string sCommandCaption(long lCommand) {
  (void)lCommand;
  NotBuilt("sCommandCaption");
}

void FindCommandBarControl(const std::shared_ptr<platform::CommandBar>& bar, const std::string& sCaption, std::shared_ptr<platform::CommandBarControl>& ctlFound) {
  (void)bar; (void)sCaption; (void)ctlFound;
  NotBuilt("FindCommandBarControl");
}

void RunCommand(long lCommand) {
  (void)lCommand;
  NotBuilt("RunCommand");
}

void ClearPendingStates() {
  NotBuilt("ClearPendingStates");
}

}  // namespace velmora
