#include "host/FAbout.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

FAbout::FAbout() : platform::Form("FAbout", "About Velmora Accounts") {}

std::string FAbout::sVersionText(int iMajor, int iMinor, int iRevision) {
  (void)iMajor; (void)iMinor; (void)iRevision;
  NotBuilt("FAbout::sVersionText");
}

void FAbout::Form_Load() {
  NotBuilt("FAbout::Form_Load");
}

void FAbout::cmdCheckUpdates_Click() {
  NotBuilt("FAbout::cmdCheckUpdates_Click");
}

void FAbout::cmdOK_Click() {
  NotBuilt("FAbout::cmdOK_Click");
}

void FAbout::txtSupport_MouseMove() {
  NotBuilt("FAbout::txtSupport_MouseMove");
}

void FAbout::txtSupport_Click() {
  NotBuilt("FAbout::txtSupport_Click");
}

void FAbout::txtWebsite_MouseMove() {
  NotBuilt("FAbout::txtWebsite_MouseMove");
}

void FAbout::txtWebsite_Click() {
  NotBuilt("FAbout::txtWebsite_Click");
}

}  // namespace velmora
