// Until the matching dialog is merged: OFX statements go to the account of the same type
// and number, everything else is ignored.
#include "import/account_match.h"

#include "foundation/utilities.h"

namespace velmora {

bool bGEMatchAccounts(CollectionPtr<CBankStatement>& colStatements, CollectionPtr<CAccount>& colAccounts, bool bQIF,
                      const std::string&) {
  for (const auto& st : *colStatements) {
    st->lAccIndex = -1;
    for (long k = 1; !bQIF && k <= colAccounts->Count(); ++k) {
      if (bGEIsSameAccount(*st, *colAccounts->Item(k))) {
        st->lAccIndex = k;
        break;
      }
    }
  }
  return true;
}

bool bGEIsSameAccount(const CBankStatement& st, const CAccount& acc) {
  return st.enType == acc.enType && sAlphaNumOnly(st.sAccNumber) == sAlphaNumOnly(acc.sNumber) &&
         sAlphaNumOnly(st.sBankID) == sAlphaNumOnly(acc.sBankID);
}

std::string sFileNameFromPath(std::string_view sPath) {
  const auto pos = sPath.find_last_of("/\\");
  return std::string(pos == std::string_view::npos ? sPath : sPath.substr(pos + 1));
}

}  // namespace velmora
