#include "host/bar_builder.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

bool bBuildCommandBars() {
  NotBuilt("bBuildCommandBars");
}

void ResetCommandBars() {
  NotBuilt("ResetCommandBars");
}

bool bGetCommandBar(const std::string& sName, std::shared_ptr<platform::CommandBar>& cbr) {
  (void)sName; (void)cbr;
  NotBuilt("bGetCommandBar");
}

bool bAddNewCommandBar(const TCommandBarDef& udtBar) {
  (void)udtBar;
  NotBuilt("bAddNewCommandBar");
}

bool bLoadControlAttributes(const platform::Range& rngCell, TCommandBarControlDef& udtControl, const CommandBarParent& objParent) {
  (void)rngCell; (void)udtControl; (void)objParent;
  NotBuilt("bLoadControlAttributes");
}

std::shared_ptr<platform::CommandBarControl> ctlAddNewControl(const CommandBarParent& objParent, const TCommandBarControlDef& udtControl) {
  (void)objParent; (void)udtControl;
  NotBuilt("ctlAddNewControl");
}

bool bAddSubControls(const std::shared_ptr<platform::CommandBarControl>& ctlPopup, const platform::Range& rngControl, long lLastRow) {
  (void)ctlPopup; (void)rngControl; (void)lLastRow;
  NotBuilt("bAddSubControls");
}

bool bControlExists(const CommandBarParent& objParent, const std::string& sCaption) {
  (void)objParent; (void)sCaption;
  NotBuilt("bControlExists");
}

long lGetBeforeIndex(const CommandBarParent& objParent, const platform::Variant& vBefore) {
  (void)objParent; (void)vBefore;
  NotBuilt("lGetBeforeIndex");
}

}  // namespace velmora
