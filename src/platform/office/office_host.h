// OfficeHost is what the command bars and the Ribbon need from the application around
// them: running a macro of a workbook by name, running the native action of a built-in
// control or a built-in Ribbon command, and the one piece of sheet state a built-in
// control shows in its caption (Protect Sheet reads "Unprotect Sheet..." while the active
// sheet is protected). The application wires a real implementation; tests use
// RecordingOfficeHost, which records every call in order.
//
// PopupChooser is how a popup bar is shown: it is handed the bar's name, the captions of
// the entries the user can pick and those shown disabled, and answers with one index into
// the entries that can be picked, or -1 when the user dismissed the popup. The
// application connects it to the UI driver.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <string>
#include <vector>

namespace platform {

class OfficeHost {
 public:
  virtual ~OfficeHost() = default;

  // Runs the macro named by a control's OnAction ("Book.xlsm!Macro" or "Macro").
  virtual void RunMacro(const std::string& name) = 0;
  // A Ribbon callback is about to run a macro the user started with a click: the host
  // empties its Undo entry, as for any macro the user starts, so that only what the macro
  // registers itself is offered afterwards.
  virtual void UserMacroStarting() {}
  // The native action of the built-in command-bar control with this id (21 cuts, 19
  // copies, 22 pastes, ...).
  virtual void RunBuiltIn(int id) = 0;
  // The native action of a built-in Ribbon command by its idMso ("Copy", "SortDialog").
  virtual void RunBuiltInCommand(const std::string& id_mso) = 0;
  // Whether the active sheet's contents are protected (ProtectContents); false when no
  // sheet is active.
  virtual bool ActiveSheetProtected() = 0;
};

// Records every call as one line ("RunMacro Book!Macro", "RunBuiltIn 21",
// "RunBuiltInCommand Copy"); the sheet protection it reports is a plain field.
class RecordingOfficeHost : public OfficeHost {
 public:
  void RunMacro(const std::string& name) override;
  void RunBuiltIn(int id) override;
  void RunBuiltInCommand(const std::string& id_mso) override;
  bool ActiveSheetProtected() override { return sheet_protected; }

  std::vector<std::string> calls;
  bool sheet_protected = false;
};

class PopupChooser {
 public:
  virtual ~PopupChooser() = default;
  // The index into `captions` of the entry picked, or -1 when the popup was dismissed.
  // `disabled` are the visible entries that cannot be picked.
  virtual int Choose(const std::string& bar_name, const std::vector<std::string>& captions,
                     const std::vector<std::string>& disabled) = 0;
};

}  // namespace platform
