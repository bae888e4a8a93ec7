#include "book/sheet_refs.h"

#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/utilities.h"
#include "platform/sheets/range.h"

namespace velmora {

std::string sQuotedSheetName(const std::string& sSheet) {
  std::string quoted = "'";
  for (char c : sSheet) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

std::string sSheetNameFormula(const std::string& sSheet) {
  // CELL gives "[Book]Sheet!$A$1", quoted as a whole as "'[Book]Sheet'!$A$1" when
  // either name needs it, with the sheet's apostrophes doubled. The sheet name starts
  // after the "]" (a book's file name never holds one) and ends before the address's
  // fixed tail "!$A$1": a sheet name may itself hold "!$", so the tail is counted from the
  // end, never searched for. A sheet name never ends in an apostrophe, so one just before
  // the tail is the closing quote.
  const std::string c = "CELL(\"address\"," + sQuotedSheetName(sSheet) + "!$A$1)";
  const std::string close = "FIND(\"]\"," + c + ",1)";
  const std::string tail = "LEN(" + c + ")-5";  // the last character before "!$A$1"
  return "=SUBSTITUTE(MID(" + c + "," + close + "+1," + tail + "-(MID(" + c + "," + tail + ",1)=\"'\")-" + close +
         "),\"''\",\"'\")";
}

std::string sAccountLinkName(long lPosition) { return "lnkA" + std::to_string(lPosition); }

bool bSetAccountLink(long lPosition, const std::string& sSheet) {
  auto& wkb = Deref(gwkbAccountsBook);
  const bool bExists = !sSheet.empty() && bWorksheetExists(wkb, sSheet);
  if (bExists) {
    SetNamedValue(NamesOf(wkb), sAccountLinkName(lPosition), "=" + sQuotedSheetName(sSheet) + "!ptrLastAmount", false);
  } else {
    // A name kept for a position whose account has no sheet would lead elsewhere.
    IgnoreErrors([&] {
      if (auto name = NamesOf(wkb).Find(sAccountLinkName(lPosition)); name && !name->IsSheetLevel()) name->Delete();
    });
  }
  return bExists;
}

void RemoveAccountLinksFrom(long lPosition) {
  auto names = NamesOf(Deref(gwkbAccountsBook));
  for (long n = lPosition;; ++n) {
    auto name = names.Find(sAccountLinkName(n));
    if (!name || name->IsSheetLevel()) return;
    name->Delete();
  }
}

void SetAccountHyperlink(const platform::Range& rngCell, long lPosition, bool bLink, const std::string& sText) {
  rngCell.DeleteHyperlinks();
  if (bLink) rngCell.AddHyperlink("", sAccountLinkName(lPosition), kAccountLinkTip, sText);
  rngCell.SetFontItalic(false);
}

bool bRunLayoutReader(std::string_view sModule, std::string_view sProcedure,
                      const std::shared_ptr<platform::Worksheet>& ws, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (...) {
    ErrorInfo error = ErrorFromException(std::current_exception());
    if (error.lNumber < glHANDLED_ERROR) {
      error.sDescription = "A worksheet in this Accounts Book appears to be corrupt";
      if (ws) IgnoreErrors([&] { error.sDescription += " (" + ws->Name() + ")"; });
    }
    return bHandleError(sModule, sProcedure, "", false, error);
  }
}

}  // namespace velmora
