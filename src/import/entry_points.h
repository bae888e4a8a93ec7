// The command entry points of the bank statement import, as the host integration calls them.
// EP_LoadBankStatement runs the Load Bank Statement command (load_statement.h).
// A test may set a function in gImportEntryPoints to stand in for an entry point (for
// example to record that it was called); an unset function leaves the entry point's own
// behaviour.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmora {

// Loads a bank statement file into the book.
void EP_LoadBankStatement();

// Stand-ins for the entry points above, for tests; an unset one leaves the entry point as it is.
struct ImportEntryPointOverrides {
  std::function<void()> EP_LoadBankStatement;
};

extern ImportEntryPointOverrides gImportEntryPoints;

}  // namespace velmora
