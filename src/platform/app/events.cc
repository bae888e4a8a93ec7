/*
 * Turns each application event into one line of text and appends it to lines, and for the events
 * that carry a Cancel flag sets that flag when the matching cancel_ member is true. Every override
 * builds its line from the event's name and the workbook's name, the sheet's name, or the sheet's
 * name with a range address through the two helpers below. It then passes the line to Add, which
 * alone decides whether the line is kept.
 */
#include "platform/app/events.h"

#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace platform {
namespace {

// Sheet events name the sheet only, so sheets of one name in two books give the same line; the
// activation overrides add the book's name themselves.
std::string SheetPart(Worksheet& sh) { return sh.Name(); }
std::string Target(Worksheet& sh, const Range& target) { return SheetPart(sh) + "!" + target.Address(); }

}  // namespace

// An empty only list keeps every line; otherwise rfind(prefix, 0) == 0 tests for a prefix, so with
// only = {"Sheet"} the line "SheetChange Sheet1!$A$1" is kept and "WorkbookOpen Book1" is dropped.
void EventRecorder::Add(std::string line) {
  if (!only.empty()) {
    bool keep = false;
    for (const std::string& prefix : only) keep = keep || line.rfind(prefix, 0) == 0;
    if (!keep) return;
  }
  lines.push_back(std::move(line));
}

void EventRecorder::NewWorkbook(Workbook& wb) { Add("NewWorkbook " + wb.Name()); }
void EventRecorder::WorkbookOpen(Workbook& wb) { Add("WorkbookOpen " + wb.Name()); }
void EventRecorder::WorkbookActivate(Workbook& wb) { Add("WorkbookActivate " + wb.Name()); }
void EventRecorder::WorkbookDeactivate(Workbook& wb) { Add("WorkbookDeactivate " + wb.Name()); }
void EventRecorder::WindowActivate(Workbook& wb, Window&) { Add("WindowActivate " + wb.Name()); }
void EventRecorder::WindowDeactivate(Workbook& wb, Window&) { Add("WindowDeactivate " + wb.Name()); }

void EventRecorder::WorkbookBeforeSave(Workbook& wb, bool save_as_ui, bool& cancel) {
  Add("WorkbookBeforeSave " + wb.Name() + (save_as_ui ? " SaveAsUI=True" : " SaveAsUI=False"));
  // The flag is only ever set to true, never cleared, so a true left in it by an earlier sink
  // sharing the flag survives this one.
  if (cancel_save) cancel = true;
}

void EventRecorder::WorkbookBeforeClose(Workbook& wb, bool& cancel) {
  Add("WorkbookBeforeClose " + wb.Name());
  if (cancel_close) cancel = true;
}

void EventRecorder::WorkbookBeforePrint(Workbook& wb, bool& cancel) {
  Add("WorkbookBeforePrint " + wb.Name());
  if (cancel_print) cancel = true;
}

void EventRecorder::WorkbookAddinInstall(Workbook& wb) { Add("AddinInstall " + wb.Name()); }
void EventRecorder::WorkbookAddinUninstall(Workbook& wb) { Add("AddinUninstall " + wb.Name()); }

void EventRecorder::SheetActivate(Worksheet& sh) { Add("SheetActivate " + sh.Book().Name() + "!" + sh.Name()); }
void EventRecorder::SheetDeactivate(Worksheet& sh) { Add("SheetDeactivate " + sh.Book().Name() + "!" + sh.Name()); }
void EventRecorder::SheetChange(Worksheet& sh, const Range& target) { Add("SheetChange " + Target(sh, target)); }
void EventRecorder::SheetSelectionChange(Worksheet& sh, const Range& target) {
  Add("SheetSelectionChange " + Target(sh, target));
}

void EventRecorder::SheetBeforeDoubleClick(Worksheet& sh, const Range& target, bool& cancel) {
  Add("SheetBeforeDoubleClick " + Target(sh, target));
  if (cancel_double_click) cancel = true;
}

void EventRecorder::SheetBeforeRightClick(Worksheet& sh, const Range& target, bool& cancel) {
  Add("SheetBeforeRightClick " + Target(sh, target));
  if (cancel_right_click) cancel = true;
}

void EventRecorder::SheetCalculate(Worksheet& sh) { Add("SheetCalculate " + SheetPart(sh)); }

void EventRecorder::SheetFollowHyperlink(Worksheet& sh, const Hyperlink& target) {
  // A link to a place in the book has an empty address, so its sub-address is shown instead, as in
  // "Sheet1 'My Bank'!B2".
  Add("SheetFollowHyperlink " + SheetPart(sh) + " " + (target.address.empty() ? target.sub_address : target.address));
}

}  // namespace platform
