// The book-wide commands: a new Accounts Book from the template, the navigation
// hyperlinks at the top of the book's sheets, and the check for a newer published version.
// Each is a command entry point: it reports its own failures and never raises. The entry
// points of entry_points.h call these.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <optional>
#include <string>

namespace velmora {

void GENewAccountsBook();
void GECreateRemoveHyperlinks(bool bCreate);
// The update check. The user's (bManual) reports every outcome. The automatic one, run
// when a book is bound, goes to the network at most once per start-up and only when due,
// and shows nothing but the offer of a newer version: a failure, a settings file it cannot
// write included, is logged and otherwise ends it silently.
void GECheckUpdates(bool bManual);
// A new start-up: the automatic check may run once again.
void ResetAutomaticUpdateCheck();

// The maker's web server: the per-user setting "UpdateServer" when it is an http or https
// address, else the product site. No trailing "/".
std::string sUpdateServer();
inline constexpr const char* kDefaultUpdateServer = "https://velmora-accounts.example";

// A published version text, or the stored date of the next check, read as a decimal
// number, the same on every locale: optional blanks and line ends around digits with at
// most one "." inside; anything else (an HTML page, "1.4.0", "1,4", "-1", "1e3") is none.
std::optional<double> dParseDecimalText(const std::string& sText);

}  // namespace velmora
