// The classic toolbar's state across runs of the host (before host version 12): its
// visibility, docking position and size, kept in the per-user settings store under
// application "Velmora", section "Velmora Accounts". RestoreToolbarSettings applies them
// right after the bars are built and never raises; SaveToolbarSettings writes all seven
// keys and lets a failure reach its caller.
//
// Not thread-safe.
#pragma once

#include "platform/office/command_bars.h"

namespace velmora {

// The settings store's application and section for every per-user value of the add-in.
inline constexpr const char* kSettingsApp = "Velmora";
inline constexpr const char* kSettingsSection = "Velmora Accounts";

void RestoreToolbarSettings(platform::CommandBar& cbr);
void SaveToolbarSettings(platform::CommandBar& cbr);

}  // namespace velmora
