// What the Accounts sheet, the Balance Sheet and the account data sheets share when they
// point at one another: sheet names quoted for formulas and names (always in quotes,
// apostrophes doubled, so any name the host accepts reads back), the live formula that
// shows a data sheet's current name, the workbook names lnkA<n> behind the account
// hyperlinks, and the error frame of the layout readers.
//
// No error frames except bRunLayoutReader's own. Not thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sheets/worksheet.h"

namespace velmora {

// The screen tip of every account hyperlink.
inline constexpr const char* kAccountLinkTip = "Go to this account's data sheet";

// 'name' with every apostrophe doubled: the sheet as a formula or a name refers to it.
std::string sQuotedSheetName(const std::string& sSheet);
// A formula showing the current name of the sheet sSheet: it follows a rename of the
// sheet and turns into an error value once the sheet is deleted.
std::string sSheetNameFormula(const std::string& sSheet);
// "lnkA" and the list position.
std::string sAccountLinkName(long lPosition);
// Defines lnkA<lPosition> as the last amount of the data sheet sSheet when the bound book
// has that sheet, and removes the name when it has none, so no link leads to the data
// sheet of the account that stood at that position before.
bool bSetAccountLink(long lPosition, const std::string& sSheet);
// Removes the workbook-level names lnkA<lPosition>, lnkA<lPosition + 1>, ... up to the
// first position that has none: a list written with lPosition - 1 accounts links to no
// position beyond them, and a name left there would outlive the Undo of an added account.
void RemoveAccountLinksFrom(long lPosition);
// Gives the cell the hyperlink to lnkA<lPosition> (sText shown when not empty) when
// bLink, else leaves it without one.
void SetAccountHyperlink(const platform::Range& rngCell, long lPosition, bool bLink, const std::string& sText);

// The frame of a sheet layout reader: on an error below glHANDLED_ERROR the description
// becomes "A worksheet in this Accounts Book appears to be corrupt" and the sheet's name
// in brackets (when the sheet is bound); glUSER_ERROR passes unchanged. Logs and returns
// False.
bool bRunLayoutReader(std::string_view sModule, std::string_view sProcedure,
                      const std::shared_ptr<platform::Worksheet>& ws, const std::function<void()>& body);

}  // namespace velmora
