// The central error handler and the error frame every procedure that reads or writes book
// data, and every command entry point, runs in.
//
// A failure climbs from frame to frame. The first frame it reaches appends " (" and its
// procedure name and ")" to the description (numbers below 9997 only) and hands it to
// bHandleError, which keeps that first description as the pending error of the chain and
// logs the frame; the frame returns failure, its caller raises glHANDLED_ERROR, and so on
// up to the command entry point, which logs, shows the description once in a critical
// message box and clears the chain. glUSER_ERROR is shown but never logged;
// glUSER_INTERRUPT, or an Esc key press waiting when any error occurs, ends the command
// silently. An entry point clears any pending error when it starts, so a failure that
// never reached an entry point cannot lend its text to the next, unrelated one.
//
// Each log line goes to "Error.log" in the add-in folder: the time stamp
// "mm/dd/yy hh:mm:ss" directly followed by "  E" host version "A" program version "  ["
// file "]" module "." procedure ", Error " number ": " first description, cut after 1,000
// characters and with its control characters escaped as the terminal shows them
// (platform/values/visible_text.h); an empty line follows the line of an entry point. The log starts over at 1 MiB, the
// previous one kept as "Error.log.1", and is never written through a symbolic link. Failures of logging and of the
// message are ignored.
//
// Not thread-safe: one frame at a time touches the pending error and the log.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/errors.h"

namespace velmora {

// What the handler and the Esc poll need of the host application and the screen. The host
// integration binds it at start; tests bind a fake. With none bound, the version and book
// name read "" and nothing is shown (the answer to a question is No).
class ErrorReportingHost {
 public:
  virtual ~ErrorReportingHost() = default;
  virtual std::string sHostVersion() = 0;    // the host's Version, e.g. "12.0"
  virtual std::string sAddinBookName() = 0;  // the add-in workbook, whose code is running
  virtual bool bScreenUpdating() = 0;
  virtual void SetScreenUpdating(bool bOn) = 0;
  // A message box titled "Velmora Accounts"; returns the button pressed (6 Yes, 7 No...).
  virtual long lMsgBox(const std::string& sPrompt, long lStyle) = 0;
};
ErrorReportingHost* SetErrorReportingHost(ErrorReportingHost* host);  // returns the previous one

// The first error of the current chain; lNumber 0 when no chain is pending.
struct TPendingError {
  std::string sDescription;
  long lNumber = 0;
};
const TPendingError& PendingError();
void ClearPendingError();

// The central handler, called by a frame with the error it caught. `sFile` "" stands for
// the add-in workbook. Always returns False.
bool bHandleError(std::string_view sModule, std::string_view sProcedure, std::string_view sFile, bool bEntryPoint,
                  const ErrorInfo& error);

// Polls the Esc key; when it is down, asks `sPrompt` (Yes/No, question icon) and raises
// glUSER_INTERRUPT on Yes. No leaves screen updating as it was.
void CheckUserInterrupt(std::string_view sPrompt);

// Removes one pending key press of the host window and returns its key code as decimal
// text ("27" for Esc); "" when none was waiting.
std::string sFlushKeyPress(long hWnd);

// The standard error frame. Runs `body`; returns True when it ran through. On an error:
// runs `recovery` when given (errors inside it ignored), appends " (" sProcedure ")" to the
// description of a number below 9997, calls bHandleError and returns False. The caller's
// exit section follows the call, its steps each wrapped in IgnoreErrors.
bool RunInErrorFrame(std::string_view sModule, std::string_view sProcedure, bool bEntryPoint,
                     const std::function<void()>& body, const std::function<void()>& recovery = {});

// One step of an exit section: whatever it raises is dropped, so every step of the
// clean-up is attempted whether or not the body failed.
void IgnoreErrors(const std::function<void()>& step) noexcept;

}  // namespace velmora
