// The command dispatcher. Every command of the add-in has a number, its row in the command
// table (gaCommands); 0 stands for a caption or Ribbon id that is not in the table. Menus,
// toolbars and popups carry the command's caption, the Ribbon's generated menus its Ribbon
// id. RunCommand maps the number to the entry point of the subsystem that owns the
// command; ClearPendingStates settles the deferred states a command must not find pending
// (removed hyperlinks, a sheet unprotected for a sort, released clipboard keys). It also
// holds the caption lookups of the command table and a caption search over a command bar.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <memory>
#include <string>

#include "platform/office/command_bars.h"

namespace velmora {

// The first command whose caption equals `sCaption` exactly ("&" included); 0 when none.
long lCommandIndexByCaption(const std::string& sCaption);
// The same on the Ribbon id.
long lCommandIndexByRibbonID(const std::string& sRibbonID);
// The caption of command `lCommand` with its "&"; a number outside the table raises
// error 9 (subscript out of range).
std::string sCommandCaption(long lCommand);
// The first control of `bar` (or, for a control of Type 12, of its children) whose
// caption equals `sCaption` ignoring case; none when there is none. Never raises.
void FindCommandBarControl(const std::shared_ptr<platform::CommandBar>& bar, const std::string& sCaption,
                           std::shared_ptr<platform::CommandBarControl>& ctlFound);
// Runs command `lCommand`. Never raises; the entry points report their own failures.
void RunCommand(long lCommand);
// Re-creates removed hyperlinks, re-protects a sheet unprotected for a sort, binds the
// clipboard keys again. Every failure is ignored.
void ClearPendingStates();
// Protects again, with the allowances it had, a sheet left unprotected for the host's sort
// (gudtPendingProtection), as ClearPendingStates does; the own cut, copy, paste and Enter
// do it first, so that they never meet that sheet unprotected. Every failure is ignored.
void ReprotectPendingSheet();

}  // namespace velmora
