#include "foundation/error_handler.h"

#include <fmt/format.h>

#include "foundation/globals.h"
#include "foundation/utilities.h"
#include "platform/forms/ui_driver.h"
#include "platform/system/files.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"
#include "platform/values/visible_text.h"

namespace velmora {
namespace {

// The log starts over (the old one kept as "Error.log.1") when it would pass this size.
constexpr size_t kLogRotateBytes = 1 << 20;
// A description may quote what a file held; a log line keeps this many characters of it.
constexpr size_t kLogDescriptionChars = 1000;

TPendingError mudtPendingError;
ErrorReportingHost* g_host = nullptr;

// A description can be as long as what a file held; the log keeps its beginning. What a
// file held may also be control characters, which the log shows escaped: read in a
// terminal they would act on it, and a line break would split the entry.
std::string sLogText(std::string_view sDescription) {
  size_t pos = 0;
  for (size_t chars = 0; pos < sDescription.size() && chars < kLogDescriptionChars; ++chars) {
    platform::NextUtf8(sDescription, pos);
  }
  if (pos >= sDescription.size()) return platform::VisibleText(sDescription);
  return platform::VisibleText(sDescription.substr(0, pos)) + "\xE2\x80\xA6";  // an ellipsis
}

// "mm/dd/yy hh:mm:ss" of the clock's current time, with the regional date separator.
std::string TimeStamp() {
  double now = gSystem.clock->Now();
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  platform::SplitDateSerial(now, &year, &month, &day);
  platform::SplitTimeSerial(now, &hour, &minute, &second);
  char sep = platform::CurrentRegionalSettings().date_separator;
  return fmt::format("{:02d}{}{:02d}{}{:02d} {:02d}:{:02d}:{:02d}", month, sep, day, sep, year % 100, hour, minute,
                     second);
}

void AppendToLog(std::string_view sModule, std::string_view sProcedure, std::string_view sFile, bool bEntryPoint,
                 long lNumber) {
  std::string file(sFile);
  if (file.empty() && g_host != nullptr) file = g_host->sAddinBookName();
  std::string version = g_host != nullptr ? g_host->sHostVersion() : "";
  std::string entry = "  E" + version + "A" + sAppVersion() + "  " + "[" + file + "]" + std::string(sModule) + "." +
                      std::string(sProcedure) + ", Error " + std::to_string(lNumber) + ": " +
                      sLogText(mudtPendingError.sDescription);
  std::string text = TimeStamp() + entry + "\n";
  if (bEntryPoint) text += "\n";
  platform::AppendToLogFile(gsAddinPath + "Error.log", text, kLogRotateBytes);
}

}  // namespace

ErrorReportingHost* SetErrorReportingHost(ErrorReportingHost* host) {
  ErrorReportingHost* previous = g_host;
  g_host = host;
  return previous;
}

const TPendingError& PendingError() { return mudtPendingError; }
void ClearPendingError() { mudtPendingError = TPendingError{}; }

std::string sFlushKeyPress(long /*hWnd*/) {
  if (gSystem.keyboard == nullptr) return "";
  std::optional<int> key = gSystem.keyboard->TakePendingKey();
  return key ? std::to_string(*key) : "";
}

bool bHandleError(std::string_view sModule, std::string_view sProcedure, std::string_view sFile, bool bEntryPoint,
                  const ErrorInfo& error) {
  long number = error.lNumber;
  // An Esc press waiting in the queue turns the whole chain into a silent interrupt.
  IgnoreErrors([&] {
    if (sFlushKeyPress(glExcelHwnd) == "27") number = glUSER_INTERRUPT;
  });
  if (number == glUSER_INTERRUPT || mudtPendingError.lNumber == 0) {
    mudtPendingError = TPendingError{error.sDescription, number};
  }

  // Logging and telling the user never fail the handler: a lost log line is the price of
  // still reaching the message and clearing the chain.
  if (mudtPendingError.lNumber != glUSER_ERROR && mudtPendingError.lNumber != glUSER_INTERRUPT) {
    IgnoreErrors([&] { AppendToLog(sModule, sProcedure, sFile, bEntryPoint, number); });
  }
  if (mudtPendingError.lNumber != glUSER_INTERRUPT) {
    if (bEntryPoint) {
      IgnoreErrors([&] {
        if (g_host != nullptr) g_host->SetScreenUpdating(true);
      });
      IgnoreErrors([&] {
        if (g_host != nullptr) g_host->lMsgBox(mudtPendingError.sDescription, platform::kVbCritical);
      });
      ClearPendingError();
    }
  } else if (bEntryPoint) {
    ClearPendingError();
  }
  return false;
}

void CheckUserInterrupt(std::string_view sPrompt) {
  if (gSystem.keyboard == nullptr || !gSystem.keyboard->KeyState(platform::kVirtualKeyEscape)) return;
  sFlushKeyPress(glExcelHwnd);
  if (g_host == nullptr) return;
  bool saved = g_host->bScreenUpdating();
  g_host->SetScreenUpdating(true);
  if (g_host->lMsgBox(std::string(sPrompt), platform::kVbYesNo + platform::kVbQuestion) == platform::kVbYes) {
    Raise(glUSER_INTERRUPT);
  }
  g_host->SetScreenUpdating(true);
  g_host->SetScreenUpdating(saved);
}

bool RunInErrorFrame(std::string_view sModule, std::string_view sProcedure, bool bEntryPoint,
                     const std::function<void()>& body, const std::function<void()>& recovery) {
  if (bEntryPoint) ClearPendingError();
  try {
    body();
    return true;
  } catch (...) {
    ErrorInfo error = ErrorFromException(std::current_exception());
    if (recovery) IgnoreErrors(recovery);
    if (error.lNumber < glHANDLED_ERROR) error.sDescription += " (" + std::string(sProcedure) + ")";
    return bHandleError(sModule, sProcedure, "", bEntryPoint, error);
  }
}

void IgnoreErrors(const std::function<void()>& step) noexcept {
  try {
    step();
  } catch (...) {
    // Exit sections and the handler's own reporting go on whatever a step raises.
  }
}

}  // namespace velmora
