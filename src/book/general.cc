/*
 * Runs the book-wide commands; each of the three commands is wrapped in RunInErrorFrame under this
 * module's name, so failures go to the frame instead of escaping. New Accounts Book adds a
 * workbook from the add-in's template, records it as the calculated book and stamps the add-in
 * version into a name. The hyperlink pass walks the bound book's visible sheets. Each sheet with a
 * ptrHyperlinks anchor is unprotected and held in a pending slot until it is reprotected. The
 * update check reads the due date and server from per-user settings, fetches a version text,
 * compares it as a decimal with the running version and stores the next due date; a file-level
 * flag limits the automatic check to one network trip until reset.
 */
#include "book/general.h"

#include <fmt/format.h>

#include <charconv>
#include <memory>

#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/utilities.h"
#include "platform/forms/ui_driver.h"

namespace velmora {
namespace {

constexpr const char* kModule = "GE_General";
constexpr const char* kSettingsApp = "Velmora";
constexpr const char* kSettingsSection = "Velmora Accounts";
constexpr const char* kProduct = "Velmora Accounts";

// Dereferences a required global, raising kErrObjectNotSet instead of following a null pointer, so
// the enclosing error frame reports the missing object.
template <class T>
T& Must(T* object) {
  if (object == nullptr) Raise(kErrObjectNotSet);
  return *object;
}

// "'name'!A1", inner apostrophes doubled, so that any sheet name the user gave stays
// one reference.
std::string sCellA1Of(const platform::Worksheet& ws) {
  // A sheet named Bob's Balance gives 'Bob''s Balance'!A1.
  std::string quoted = "'";
  for (char c : ws.Name()) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'!A1";
}

}  // namespace

// ---- New Accounts Book

void GENewAccountsBook() {
  // If the template is missing, the frame reports it, and gsCalculatedBook is left unchanged
  // because it is assigned only after the workbook exists.
  RunInErrorFrame(kModule, "EP_NewAccountsBook", true, [] {
    auto wkb = Must(gxlApp).AddWorkbookFromTemplate(gsAddinPath + gsBookTemplate);
    gsCalculatedBook = wkb->Name();
    // The value is written as a quoted string literal, so the name holds the version as text; the
    // tests find it unchanged after saving and reopening.
    SetNamedValue(NamesOf(*wkb), "setVAVersion", "\"" + sAppVersion() + "\"", false);
  });
}

// ---- Navigation hyperlinks

void GECreateRemoveHyperlinks(bool bCreate) {
  // With no bound Accounts Book nothing changes, and events and screen updating are left
  // untouched.
  if (!gwkbAccountsBook) return;
  // Events stay off for the whole pass, so the cell and protection changes fire no handlers; the
  // saved state is put back at the end.
  bool bEvents = gxlApp->bEnableEvents();
  gxlApp->SetEnableEvents(false);
  bool bScreen = false;
  DisableScreenUpdating(bScreen);
  // The sheet being changed, so that a failure still leaves it protected as it was.
  std::optional<TSheetProtection> pending;
  RunInErrorFrame(
      kModule, "EP_GECreateRemoveHyperlinks", true,
      [&] {
        for (const auto& ws : gwkbAccountsBook->Worksheets()) {
          if (ws->Visible() == platform::SheetVisibility::Hidden) continue;
          std::optional<platform::Range> anchor;
          try {
            anchor = ws->GetRange("ptrHyperlinks");
          } catch (...) {
            continue;  // a sheet without the name shows no links
          }
          // The pending record is filled by the unprotect and stays set until the reprotect below;
          // the failure handler must restore protection within that window.
          pending.emplace();
          UnprotectSheetTemporarily(ws, *pending);
          int lOffset = 0;
          // The Balance Sheet link takes the first cell except on the Balance Sheet itself, and
          // lOffset then moves the Income Statement link to the second cell. On the Balance Sheet
          // the Income Statement link takes the first cell. On the Income Statement only the first
          // cell is written.
          if (ws != gwksBalSheet) {
            platform::Range cell = anchor->Cells(1, 1);
            // Links and text are cleared before any link is added, so a removal pass empties the
            // cell and two creation passes still leave one link per cell.
            cell.DeleteHyperlinks();
            cell.ClearContents();
            if (bCreate)
              cell.AddHyperlink("", sCellA1Of(Deref(gwksBalSheet)), "Go to the Balance Sheet", "Go to Balance Sheet");
            lOffset = 1;
          }
          if (ws != gwksIncStat) {
            platform::Range cell = anchor->Cells(1 + lOffset, 1);
            cell.DeleteHyperlinks();
            cell.ClearContents();
            if (bCreate)
              cell.AddHyperlink("", sCellA1Of(Deref(gwksIncStat)), "Go to the Income Statement",
                                "Go to Income Statement");
          }
          // Account sheets and the Adjustments sheet get both anchor cells right-aligned, whether
          // links are being created or removed.
          if (bIsAccountSheet(*ws) || ws == gwksAdjustments)
            anchor->Cells(1, 1).Resize(2, 1).SetHorizontalAlignment(platform::HorizontalAlignment::Right);
          if (bCreate) ws->SetDisplayPageBreaks(false);
          ReprotectSheet(*pending);
          // Cleared right after reprotecting, so the failure handler cannot reprotect the same
          // sheet a second time.
          pending.reset();
        }
      },
      [&] {
        // Runs when the body fails: a sheet caught between unprotect and reprotect gets its
        // protection back.
        if (pending) ReprotectSheet(*pending);
      });
  // Each restore has its own IgnoreErrors, so a failed screen restore still lets events be
  // switched back on; both run whatever the frame's outcome.
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  IgnoreErrors([&] { gxlApp->SetEnableEvents(bEvents); });
}

// ---- Update check

std::string sUpdateServer() {
  std::string sServer;
  if (gSystem.settings) sServer = gSystem.settings->GetSetting(kSettingsApp, kSettingsSection, "UpdateServer", "");
  while (!sServer.empty() && sServer.back() == '/') sServer.pop_back();
  auto starts = [&](const char* prefix) { return sServer.rfind(prefix, 0) == 0; };
  bool bHasHost = sServer.find("://") != std::string::npos && sServer.size() > sServer.find("://") + 3;
  if (!(starts("https://") || starts("http://")) || !bHasHost) return kDefaultUpdateServer;
  return sServer;
}

// Parses with std::from_chars, which ignores the locale, so a comma decimal setting cannot change
// the result.
std::optional<double> dParseDecimalText(const std::string& sText) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t first = 0, last = sText.size();
  while (first < last && blank(sText[first])) ++first;
  while (last > first && blank(sText[last - 1])) --last;
  std::string_view s(sText.data() + first, last - first);
  // Blank-only text reads as none, as does anything over 32 characters.
  if (s.empty() || s.size() > 32) return std::nullopt;
  int dots = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') {
      // A dot may appear once and never first or last: ".5" and "1." fail here, and so does
      // "1.4.0" at its second dot.
      if (++dots > 1 || i == 0 || i + 1 == s.size()) return std::nullopt;
    } else if (s[i] < '0' || s[i] > '9') {
      return std::nullopt;
    }
  }
  double d = 0;
  // The end check makes sure every validated character was consumed.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return d;
}

namespace {

// Whether the automatic check went to the network since the add-in started.
bool gbAutomaticCheckTried = false;

void CheckForUpdates(bool bManual) {
  platform::SettingsStore& settings = Must(gSystem.settings);
  double dNow = Must(gSystem.clock).Now();
  // Only the automatic check honours the due date; a manual check always goes to the network.
  if (!bManual) {
    std::optional<double> dDue =
        dParseDecimalText(settings.GetSetting(kSettingsApp, kSettingsSection, "UpdateCheck", ""));
    // A due date equal to now counts as due, so a check stored for today runs; a missing or
    // unreadable date also lets it run.
    if (dDue && *dDue > dNow) return;  // not due yet
    // Once per start-up, whether or not the next due date can be stored afterwards.
    gbAutomaticCheckTried = true;
  }
  const std::string sServer = sUpdateServer();
  std::string sText;
  try {
    if (gSystem.http) sText = gSystem.http->GetText(sServer + "/vaversion.txt");
  } catch (...) {
    sText.clear();  // whatever goes wrong on the way reads as no answer
  }
  std::string sError;
  std::optional<double> dServer = dParseDecimalText(sText);
  // An empty body, including the case of no HTTP client, reads as no connection, and any other
  // non-decimal body reads as a retrieval error. dServer is therefore set whenever sError is
  // empty.
  if (sText.empty()) {
    sError = "Cannot connect to the web server.";
  } else if (!dServer) {
    sError = "Error while retrieving the version information from the web server.";
  }
  if (sError.empty()) {
    const platform::ComponentVersion& v = gSystem.version;
    // The versions are compared as decimals: with 1.31 running, a server text of 1.4 gives 1.4 >
    // 1.31 and is offered as newer.
    const std::string sOwn = std::to_string(v.major) + "." + std::to_string(v.minor);
    const bool bNewer = *dParseDecimalText(sOwn) < *dServer;
    bool bScreen = true;
    // Screen updating is turned on only when a message is about to show, and restored afterwards.
    if (bManual || bNewer) {
      bScreen = gxlApp->bScreenUpdating();
      gxlApp->SetScreenUpdating(true);
    }
    if (bNewer) {
      // The text shown is the validated number, never the raw body.
      std::string sShown(sText);
      sShown.erase(0, sShown.find_first_not_of(" \t\r\n"));
      sShown.erase(sShown.find_last_not_of(" \t\r\n") + 1);
      long lAnswer = lMsgBox(std::string("A new version of ") + kProduct + " (" + sShown +
                                 ") is available for download.\n\nWould you like to visit the "
                                 "website to download it?",
                             platform::kVbYesNo + platform::kVbQuestion);
      if (lAnswer == platform::kVbYes) {
        if (gSystem.launcher) gSystem.launcher->Open(sServer + "/accounts/download");
      } else {
        // Adding 5 here and 2 below puts the next due date seven days out, against two days for
        // every other outcome.
        dNow += 5;  // a declined offer comes back after a week
      }
    } else if (bManual) {
      lMsgBox(std::string("Your version of ") + kProduct + " (" + sOwn + ") is up to date.", platform::kVbInformation);
    }
    if (bManual || bNewer) gxlApp->SetScreenUpdating(bScreen);
  }
  // The due date is stored on every path past the due test, errors included. If the store cannot
  // be written, this throws: the message below is skipped and the failure goes to the caller's
  // frame.
  settings.SaveSetting(kSettingsApp, kSettingsSection, "UpdateCheck", fmt::format("{}", dNow + 2));
  // Connection and retrieval errors are shown only to a user who asked; the automatic check ends
  // silently.
  if (!sError.empty() && bManual) lMsgBox(sError, platform::kVbCritical);
}

}  // namespace

void GECheckUpdates(bool bManual) {
  if (bManual) {
    RunInErrorFrame(kModule, "EP_CheckUpdates", true, [&] { CheckForUpdates(true); });
    return;
  }
  // The flag is set only once a check is due, so automatic calls made before then keep re-reading
  // the due date without going to the network.
  if (gbAutomaticCheckTried) return;
  // The user did not ask: a failure is logged by the frame and the chain ends here unseen.
  if (!RunInErrorFrame(kModule, "EP_CheckUpdates", false, [&] { CheckForUpdates(false); })) ClearPendingError();
}

// Called from RegisterBookServices at each start of the add-in, and by the tests before each case.
void ResetAutomaticUpdateCheck() { gbAutomaticCheckTried = false; }

}  // namespace velmora
