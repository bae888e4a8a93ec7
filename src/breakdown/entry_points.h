// The command entry points of the Breakdown workbooks, as the host integration calls them.
// A test may set a function in gBreakdownEntryPoints to stand in for an entry point (for
// example to record that it was called); an unset function leaves the entry point's own
// behaviour.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/sheets/workbook.h"

namespace velmora {

// Breaks down the selected figure of the sheet type lAction (3 or 9).
void EP_Breakdown(long& lAction);
// Saves the Breakdown back to its book; lMode 0 before a save, 1 before closing, 2 the Save Back command.
void EP_BDSaveBreakdown(const std::shared_ptr<platform::Workbook>& wkbBreakdown, long lMode, bool& bCancel);
// Sets (True) or clears the highlighter mark of the selected Breakdown rows.
void EP_BDHighlighTransactions(bool bOn);
// Switches the AutoFilter over the Breakdown table on or off.
void EP_BDToggleAutoFilter();

// Stand-ins for the entry points above, for tests; an unset one leaves the entry point as it is.
struct BreakdownEntryPointOverrides {
  std::function<void(long&)> EP_Breakdown;
  std::function<void(const std::shared_ptr<platform::Workbook>&, long, bool&)> EP_BDSaveBreakdown;
  std::function<void(bool)> EP_BDHighlighTransactions;
  std::function<void()> EP_BDToggleAutoFilter;
};

extern BreakdownEntryPointOverrides gBreakdownEntryPoints;

}  // namespace velmora
