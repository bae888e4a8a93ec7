// CContolEvents is the add-in's sink for clicks on command-bar controls. It catches the
// clicks on every button tagged "kstButton" and dispatches them as commands; it takes over
// the host's built-in Cut, Copy and Paste controls and the clipboard keys, so that on the
// sheets of an Accounts Book the add-in's own cut, copy and paste run instead; it warns
// before paste operations and before unprotecting a sheet that would damage the book's
// automated tables; and it makes the host's built-in sort on an account sheet or a
// Breakdown itself, on the sheet unprotected for it and protected again at once, letting
// it move the rows of the transaction table only.
//
// One instance exists while the add-in runs (gclsControlEvents). Not thread-safe: the
// handlers run on the host's UI thread; mbBusy guards the button route against re-entry.
#pragma once

#include <memory>
#include <string>

#include "platform/office/command_bars.h"

namespace velmora {

// The Tag of the add-in's own command buttons.
inline constexpr const char* kstButton = "kstButton";

// Host ids of the built-in controls taken over.
inline constexpr int kIdCut = 21;
inline constexpr int kIdCopy = 19;
inline constexpr int kIdPaste = 22;
inline constexpr int kIdPasteSpecial = 755;
inline constexpr int kIdPasteFormatting = 369;
inline constexpr int kIdPasteValues = 370;
inline constexpr int kIdProtectSheet = 893;
inline constexpr int kIdSort = 928;
inline constexpr int kIdSortAscending = 210;
inline constexpr int kIdSortDescending = 211;
inline constexpr int kIdToolbarPaste = 6002;

class CContolEvents {
 public:
  // Binds the tagged buttons' clicks and finds the toolbar paste button.
  CContolEvents();
  ~CContolEvents();
  CContolEvents(const CContolEvents&) = delete;
  CContolEvents& operator=(const CContolEvents&) = delete;

  void HookCopyPaste();
  void UpdatePasteOnToolbar();
  void UnhookCopyPaste();
  void HookCopyPasteKeys();
  void HookEnter();
  void UnhookEnter();
  // Click handlers; `Ctrl` is none when the Ribbon's repurposed commands call them.
  void mctlCut_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void mctlCopy_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void mctlPaste_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void CancelCustomPaste(const std::string& sCaption, bool& bCancel);
  void mctlPasteValues_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void CancelUnprotect(bool& bCancel);
  void mctlSort_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void mctlSortAscending_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void mctlSortDescending_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);

  // Event handlers, reached through the click bindings (public so tests can drive them).
  void mctlButton_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void mctlPasteSpecial_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void mctlPasteFormatting_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);
  void mctlProtectSheet_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault);

  bool Hooked() const { return mbHooked; }
  bool EnterHooked() const { return mbEnterHooked; }
  bool Busy() const { return mbBusy; }

 private:
  void UnhookCopyPasteKeys();

  platform::ClickBinding mctlButton;
  platform::ClickBinding mctlCut;
  platform::ClickBinding mctlCopy;
  platform::ClickBinding mctlPaste;
  platform::ClickBinding mctlPasteSpecial;
  platform::ClickBinding mctlPasteFormatting;
  platform::ClickBinding mctlProtectSheet;
  platform::ClickBinding mctlPasteValues;
  platform::ClickBinding mctlSort;
  platform::ClickBinding mctlSortAscending;
  platform::ClickBinding mctlSortDescending;
  std::shared_ptr<platform::CommandBarControl> mctlToolbarPaste;
  bool mbBusy = false;
  bool mbHooked = false;
  bool mbEnterHooked = false;
};

// The running sink (gclsControlEvents), or none.
CContolEvents* ControlEvents();

}  // namespace velmora
