#include "book/entry_points.h"

#include "foundation/errors.h"

namespace velmora {

BookEntryPointOverrides gBookEntryPoints;

namespace {

constexpr const char* kNotAvailable = "This command is not available yet.";

}  // namespace

void EP_NewAccountsBook() {
  if (gBookEntryPoints.EP_NewAccountsBook) {
    gBookEntryPoints.EP_NewAccountsBook();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

bool EP_GESetupPeriods(const std::string& sCallerName) {
  if (gBookEntryPoints.EP_GESetupPeriods) {
    return gBookEntryPoints.EP_GESetupPeriods(sCallerName);
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_GECreateRemoveHyperlinks(bool bCreate) {
  if (gBookEntryPoints.EP_GECreateRemoveHyperlinks) {
    gBookEntryPoints.EP_GECreateRemoveHyperlinks(bCreate);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_CheckUpdates(bool bManual) {
  if (gBookEntryPoints.EP_CheckUpdates) {
    gBookEntryPoints.EP_CheckUpdates(bManual);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ACEditAccounts(bool bNew) {
  if (gBookEntryPoints.EP_ACEditAccounts) {
    gBookEntryPoints.EP_ACEditAccounts(bNew);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ACDeleteAccounts(bool bBalanceSheet) {
  if (gBookEntryPoints.EP_ACDeleteAccounts) {
    gBookEntryPoints.EP_ACDeleteAccounts(bBalanceSheet);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_ACDeleteAccountsWithoutSheets() {
  if (gBookEntryPoints.EP_ACDeleteAccountsWithoutSheets) {
    gBookEntryPoints.EP_ACDeleteAccountsWithoutSheets();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_BSClearManualInput(bool bAsCommand) {
  if (gBookEntryPoints.EP_BSClearManualInput) {
    gBookEntryPoints.EP_BSClearManualInput(bAsCommand);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

}  // namespace velmora
