#include "import/account_match.h"

#include "foundation/error_handler.h"
#include "foundation/utilities.h"

namespace velmora {

bool bGEIsSameAccount(const CBankStatement& clsStatement, const CAccount& clsAccount) {
  if (clsStatement.enType != clsAccount.enType) return false;
  const std::string n = sAlphaNumOnly(clsStatement.sAccNumber);
  const std::string b = sAlphaNumOnly(clsStatement.sBankID);
  const std::string N = sAlphaNumOnly(clsAccount.sNumber);
  const std::string B = sAlphaNumOnly(clsAccount.sBankID);
  return N == b + n || n == N + B || n == B + N || N == n + b || (B == b && N == n);
}

std::string sFileNameFromPath(std::string_view sPath) {
  const size_t p = sPath.find_last_of("\\/");
  return std::string(p == std::string_view::npos ? sPath : sPath.substr(p + 1));
}

bool bGEMatchAccounts(CollectionPtr<CBankStatement>& colStatements, CollectionPtr<CAccount>& colAccounts, bool bQIF,
                      const std::string& sFileName) {
  (void)bQIF;
  (void)sFileName;
  // Until the dialog is in, a statement that matches no account is ignored.
  for (const auto& clsStatement : *colStatements) {
    clsStatement->lAccIndex = -1;
    // A statement that names no account would match every account without number and
    // bank ID of its type; it is left to the user.
    if (sAlphaNumOnly(clsStatement->sAccNumber).empty() && sAlphaNumOnly(clsStatement->sBankID).empty()) continue;
    for (long i = 1; i <= colAccounts->Count(); ++i) {
      if (bGEIsSameAccount(*clsStatement, *colAccounts->Item(i))) {
        clsStatement->lAccIndex = i;
        break;
      }
    }
  }
  return true;
}

}  // namespace velmora
