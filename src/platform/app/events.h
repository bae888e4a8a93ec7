// ApplicationEvents is the application-level event sink: the interface an add-in
// implements to hear what happens to workbooks, windows and sheets, whoever caused it
// (the user through a gesture, or code through the object model). Every member has an
// empty default, so a sink overrides only what it handles. Events that carry a Cancel
// flag hand all sinks the same flag; the host acts on its final value.
//
// The host raises nothing while Application::EnableEvents is False; the state changes
// all the same. Sinks are called in the order they were added.
//
// EventRecorder is a sink that writes each event as one line, for tests and for the
// console host program's trace, and can be told to set the Cancel flags.
//
// Not thread-safe: events arrive on the one UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/sheets/range.h"

namespace platform {

class Workbook;
class Worksheet;
class Window;

class ApplicationEvents {
 public:
  virtual ~ApplicationEvents() = default;

  // Workbooks.
  virtual void NewWorkbook(Workbook& /*wb*/) {}
  virtual void WorkbookOpen(Workbook& /*wb*/) {}
  virtual void WorkbookActivate(Workbook& /*wb*/) {}
  virtual void WorkbookDeactivate(Workbook& /*wb*/) {}
  virtual void WindowActivate(Workbook& /*wb*/, Window& /*wn*/) {}
  virtual void WindowDeactivate(Workbook& /*wb*/, Window& /*wn*/) {}
  virtual void WorkbookBeforeSave(Workbook& /*wb*/, bool /*save_as_ui*/, bool& /*cancel*/) {}
  virtual void WorkbookBeforeClose(Workbook& /*wb*/, bool& /*cancel*/) {}
  virtual void WorkbookBeforePrint(Workbook& /*wb*/, bool& /*cancel*/) {}
  virtual void WorkbookAddinInstall(Workbook& /*wb*/) {}
  virtual void WorkbookAddinUninstall(Workbook& /*wb*/) {}

  // Sheets.
  virtual void SheetActivate(Worksheet& /*sh*/) {}
  virtual void SheetDeactivate(Worksheet& /*sh*/) {}
  virtual void SheetChange(Worksheet& /*sh*/, const Range& /*target*/) {}
  virtual void SheetSelectionChange(Worksheet& /*sh*/, const Range& /*target*/) {}
  virtual void SheetBeforeDoubleClick(Worksheet& /*sh*/, const Range& /*target*/, bool& /*cancel*/) {}
  virtual void SheetBeforeRightClick(Worksheet& /*sh*/, const Range& /*target*/, bool& /*cancel*/) {}
  virtual void SheetCalculate(Worksheet& /*sh*/) {}
  // After the user followed a hyperlink of the sheet.
  virtual void SheetFollowHyperlink(Worksheet& /*sh*/, const Hyperlink& /*target*/) {}
};

// Records events as lines such as "WorkbookOpen Book1", "WindowActivate Book1",
// "SheetActivate Book1!Sheet2", "SheetChange Sheet1!$A$1", "SheetSelectionChange
// Sheet1!$B$2:$C$3", "WorkbookBeforeSave Book1 SaveAsUI=True". Sheet events name the
// sheet only (the workbook is in the activation lines).
class EventRecorder : public ApplicationEvents {
 public:
  std::vector<std::string> lines;

  // What the recorder answers in the Cancel flags (it sets them, never clears them).
  bool cancel_save = false;
  bool cancel_close = false;
  bool cancel_print = false;
  bool cancel_double_click = false;
  bool cancel_right_click = false;
  // Only events whose line starts with one of these are kept; empty keeps everything.
  std::vector<std::string> only;

  void Clear() { lines.clear(); }

  void NewWorkbook(Workbook& wb) override;
  void WorkbookOpen(Workbook& wb) override;
  void WorkbookActivate(Workbook& wb) override;
  void WorkbookDeactivate(Workbook& wb) override;
  void WindowActivate(Workbook& wb, Window& wn) override;
  void WindowDeactivate(Workbook& wb, Window& wn) override;
  void WorkbookBeforeSave(Workbook& wb, bool save_as_ui, bool& cancel) override;
  void WorkbookBeforeClose(Workbook& wb, bool& cancel) override;
  void WorkbookBeforePrint(Workbook& wb, bool& cancel) override;
  void WorkbookAddinInstall(Workbook& wb) override;
  void WorkbookAddinUninstall(Workbook& wb) override;
  void SheetActivate(Worksheet& sh) override;
  void SheetDeactivate(Worksheet& sh) override;
  void SheetChange(Worksheet& sh, const Range& target) override;
  void SheetSelectionChange(Worksheet& sh, const Range& target) override;
  void SheetBeforeDoubleClick(Worksheet& sh, const Range& target, bool& cancel) override;
  void SheetBeforeRightClick(Worksheet& sh, const Range& target, bool& cancel) override;
  void SheetCalculate(Worksheet& sh) override;
  void SheetFollowHyperlink(Worksheet& sh, const Hyperlink& target) override;

 private:
  void Add(std::string line);
};

}  // namespace platform
