// ApplicationHost is what the foundation needs of the running spreadsheet application
// beyond its workbooks: the settings a long operation switches (alerts, events, Esc
// handling, calculation, cursor, reference style, status bar, screen updating), the active
// workbook and the current selection, the active window's scrolling, the Undo and Repeat
// entries, the clipboard marks and the macro runner. The host integration binds the real
// application to `gxlApp` at start; tests bind FakeApplicationHost (fake_application_host.h).
//
// The constants keep the host's values, because procedures store and compare them
// (a saved calculation mode is put back as it was read).
//
// It extends ErrorReportingHost, so that one bound object also serves the error handler.
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/error_handler.h"
#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"
#include "platform/values/variant.h"

namespace velmora {

// The host's constants for the settings below.
inline constexpr long xlDefault = -4143;  // the default cursor
inline constexpr long xlWait = 2;         // the hourglass
inline constexpr long xlCalculationManual = -4135;
inline constexpr long xlCalculationAutomatic = -4105;
inline constexpr long xlDisabled = 0;      // Esc does nothing
inline constexpr long xlInterrupt = 1;     // Esc interrupts the code
inline constexpr long xlErrorHandler = 2;  // Esc raises error 18 in the code
inline constexpr long xlA1 = 1;
inline constexpr long xlR1C1 = -4150;
inline constexpr long xlCopy = 1;  // CutCopyMode of a pending copy
inline constexpr long xlCut = 2;   // CutCopyMode of a pending cut

class ApplicationHost : public ErrorReportingHost {
 public:
  // ---- Settings
  virtual long lCursor() = 0;
  virtual void SetCursor(long lCursor) = 0;
  virtual bool bDisplayAlerts() = 0;
  virtual void SetDisplayAlerts(bool bOn) = 0;
  virtual bool bEnableEvents() = 0;
  virtual void SetEnableEvents(bool bOn) = 0;
  virtual long lEnableCancelKey() = 0;
  virtual void SetEnableCancelKey(long lMode) = 0;
  virtual long lCalculation() = 0;
  virtual void SetCalculation(long lMode) = 0;
  virtual long lReferenceStyle() = 0;
  virtual void SetReferenceStyle(long lStyle) = 0;
  // A text shows it; False gives the status bar back to the host.
  virtual void SetStatusBar(const platform::Variant& vText) = 0;

  // ---- Books, sheets and the selection
  virtual std::shared_ptr<platform::Workbook> ActiveWorkbook() = 0;
  // Makes the book the active one (its window comes to the front).
  virtual void ActivateWorkbook(const std::shared_ptr<platform::Workbook>& wkb) = 0;
  // The selection when it is a cell range of a worksheet; nothing while a chart or a
  // shape is selected (or no book is open).
  virtual std::optional<platform::Range> Selection() = 0;
  // Workbooks.Add with a template path: a new, never saved book made from the template,
  // which becomes the active one; raises when the template cannot be read.
  virtual std::shared_ptr<platform::Workbook> AddWorkbookFromTemplate(const std::string& sTemplatePath) = 0;
  // The open workbooks in the host's order (add-ins excluded).
  virtual std::vector<std::shared_ptr<platform::Workbook>> Workbooks() = 0;
  // The open workbook of that name; null when there is none.
  virtual std::shared_ptr<platform::Workbook> Workbook(const std::string& sName) = 0;

  // ---- The active window
  virtual long lScrollRow() = 0;  // the first visible row
  virtual void SetScrollRow(long lRow) = 0;
  virtual long lVisibleRowCount() = 0;
  // The zoom of the active window in percent.
  virtual long lZoom() = 0;
  virtual void SetZoom(long lPercent) = 0;

  // ---- Undo, Repeat, clipboard, macros
  virtual void OnUndo(const std::string& sText, const std::string& sProcedure) = 0;
  virtual void OnRepeat(const std::string& sText, const std::string& sProcedure) = 0;
  // Marks the range for pasting, as Copy or Cut without a destination does.
  virtual void MarkForPaste(const platform::Range& rng, long lMode) = 0;
  // Ends the copy mode (CutCopyMode = False): the marked source is no longer marked.
  virtual void EndCopyMode() = 0;
  // Runs a macro ("'Book.xlsm'!IsConnected") and gives its result; raises when it cannot.
  virtual platform::Variant Run(const std::string& sMacro) = 0;
};

// The active sheet of the active workbook; null when there is none.
std::shared_ptr<platform::Worksheet> ActiveSheetOf(ApplicationHost& app);
// Activates the sheet's workbook when it is not the active one, then the sheet.
void ActivateSheet(ApplicationHost& app, const std::shared_ptr<platform::Worksheet>& ws);

}  // namespace velmora
