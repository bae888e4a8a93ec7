// The command bar builder turns the definition table on "wksCommandBars" into command
// bars at start and removes what it added at shut-down. It walks the table by its layout
// rules, reads each row into a TCommandBarDef or TCommandBarControlDef, and creates the
// bar or control; bars that exist already (built-in bars of the host) get their controls
// too. From host version 12 on only the popup bars of the table are created. A parent is a
// bar or a popup control; both are reached through their Controls collection.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "host/command_bar_table.h"
#include "platform/office/command_bars.h"
#include "platform/sheets/range.h"
#include "platform/values/variant.h"

namespace velmora {

// The bar or popup control whose Controls collection a control goes into.
using CommandBarParent =
    std::variant<std::shared_ptr<platform::CommandBar>, std::shared_ptr<platform::CommandBarControl>>;

// Builds every bar of the table; False after a logged failure (module "MCommandBars").
bool bBuildCommandBars();
// Deletes the bars and controls the table added; ignores every failure.
void ResetCommandBars();
// True and the bar when the host has a bar of that name.
bool bGetCommandBar(const std::string& sName, std::shared_ptr<platform::CommandBar>& cbr);
bool bAddNewCommandBar(const TCommandBarDef& udtBar);
bool bLoadControlAttributes(const platform::Range& rngCell, TCommandBarControlDef& udtControl,
                            const CommandBarParent& objParent);
// The new control, or none on failure.
std::shared_ptr<platform::CommandBarControl> ctlAddNewControl(const CommandBarParent& objParent,
                                                              const TCommandBarControlDef& udtControl);
bool bAddSubControls(const std::shared_ptr<platform::CommandBarControl>& ctlPopup, const platform::Range& rngControl,
                     long lLastRow);
bool bControlExists(const CommandBarParent& objParent, const std::string& sCaption);
long lGetBeforeIndex(const CommandBarParent& objParent, const platform::Variant& vBefore);

}  // namespace velmora
