// The host's built-in command-bar controls and bars: each control id with its type,
// usual caption, face and (for menus) the ids of its items, and the bars the host starts
// with in their usual order. CommandBars builds its initial bars from this table and
// CommandBarControls::Add(id) copies a control from it. Read-only data; thread-safe.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

struct BuiltInControl {
  int id;
  int type;
  std::string_view caption;
  std::vector<int> items;  // ids of the menu's controls, for popups
};

struct BuiltInBar {
  std::string_view name;
  int position;
  int type;
  bool visible;
  int row_index;
  std::vector<int> controls;
};

// The control of that id, or null when the host has none.
const BuiltInControl* FindBuiltInControl(int id);

// The bars the host starts with, in the order of CommandBars.
const std::vector<BuiltInBar>& BuiltInBars();

// The names (idMso) of the built-in commands the host knows, which a key, the host's own
// Ribbon or a repurposed button may run: those the model carries out and those it knows
// without modelling them. A name not among them is no command of the host at all.
const std::vector<std::string_view>& BuiltInCommandNames();
bool IsBuiltInCommand(std::string_view id_mso);

// Captions of the Protect Sheet control (893), which follow the active sheet.
inline constexpr std::string_view kProtectSheetCaption = "&Protect Sheet...";
inline constexpr std::string_view kUnprotectSheetCaption = "Un&protect Sheet...";

}  // namespace platform
