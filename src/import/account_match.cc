#include "import/account_match.h"

#include <algorithm>
#include <memory>
#include <set>

#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "foundation/utilities.h"
#include "foundation/window_support.h"
#include "import/FAccountMatch.h"

namespace velmora {

namespace {

constexpr const char* kModule = "GE_General";

// A statement with neither number nor bank ID names no account: it would be the same as
// every account of its type that has none either.
bool bNamesAnAccount(const CBankStatement& clsStatement) {
  return !sAlphaNumOnly(clsStatement.sAccNumber).empty() || !sAlphaNumOnly(clsStatement.sBankID).empty();
}

long lEarlierDate(long a, long b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return a < b ? a : b;
}

// Folds `clsOther` into `clsInto`: every transaction of both (one of a bank ID they share
// counts once), the widest dates and the balance of the later balance date (of equal
// ones, the later statement's, since statements are merged in file order).
void MergeStatement(CBankStatement& clsInto, const CBankStatement& clsOther) {
  std::set<std::string> ids;
  for (const auto& clsTrn : *clsInto.colTransactions) {
    if (!clsTrn->sID.empty()) ids.insert(clsTrn->sID);
  }
  for (const auto& clsTrn : *clsOther.colTransactions) {
    if (!clsTrn->sID.empty() && !ids.insert(clsTrn->sID).second) continue;
    clsInto.colTransactions->Add(clsTrn);
  }
  clsInto.lDateStart = lEarlierDate(clsInto.lDateStart, clsOther.lDateStart);
  clsInto.lDateEnd = std::max(clsInto.lDateEnd, clsOther.lDateEnd);
  clsInto.lFirstTrnDate = lEarlierDate(clsInto.lFirstTrnDate, clsOther.lFirstTrnDate);
  if (clsOther.lBalanceDate >= clsInto.lBalanceDate) {
    clsInto.dBalance = clsOther.dBalance;
    clsInto.lBalanceDate = clsOther.lBalanceDate;
  }
}

// Statements of one account are analysed and loaded as one: two loaded apart would each
// count the other's transactions as new, and the second would be compared with rows the
// first had not written yet.
void MergeStatementsOfOneAccount(Collection<CBankStatement>& colStatements) {
  for (long i = 1; i <= colStatements.Count(); ++i) {
    CBankStatement& clsFirst = *colStatements.Item(i);
    if (clsFirst.lAccIndex < 1) continue;
    for (long j = i + 1; j <= colStatements.Count();) {
      if (colStatements.Item(j)->lAccIndex == clsFirst.lAccIndex) {
        MergeStatement(clsFirst, *colStatements.Item(j));
        colStatements.Remove(j);
      } else {
        ++j;
      }
    }
  }
}

}  // namespace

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
  std::unique_ptr<FAccountMatch> frm;
  const bool bResult = RunInErrorFrame(kModule, "bGEMatchAccounts", false, [&] {
    // The list as it was, recorded for undo only once an account is created or changed.
    Collection<CAccount> colBefore;
    for (const auto& clsAccount : *colAccounts) {
      auto clsCopy = std::make_shared<CAccount>();
      clsCopy->Copy(*clsAccount);
      colBefore.Add(clsCopy);
    }
    bool bRecorded = false;
    frm = std::make_unique<FAccountMatch>();
    LoadFormOverExcel(*frm);

    for (const auto& clsStatement : *colStatements) {
      clsStatement->lAccIndex = -1;
      if (!bQIF && bNamesAnAccount(*clsStatement)) {
        for (long i = 1; i <= colAccounts->Count(); ++i) {
          if (bGEIsSameAccount(*clsStatement, *colAccounts->Item(i))) {
            clsStatement->lAccIndex = i;
            break;
          }
        }
        if (clsStatement->lAccIndex > 0) continue;
      }
      frm->SetParams(clsStatement, colAccounts, bQIF, sFileName);
      frm->Show();
      bool bOK = false;
      bool bChanged = false;
      bool bChangeSign = false;
      long lIndex = -1;
      const bool bRead = frm->bReadParams(bOK, lIndex, bChanged, bChangeSign);
      if (bChanged && !bRecorded) {
        bRecorded = true;
        UNRecordAccounts(colBefore, gxlApp != nullptr ? ActiveSheetOf(*gxlApp) : nullptr);
      }
      if (!bRead || !bOK) {
        EP_UNUndo(false);
        Raise(bRead ? glUSER_INTERRUPT : glHANDLED_ERROR);
      }
      clsStatement->lAccIndex = lIndex;
      clsStatement->bChangeSign = bChangeSign;
    }
    MergeStatementsOfOneAccount(*colStatements);
  });
  IgnoreErrors([&] { UnloadForm(frm); });
  return bResult;
}

}  // namespace velmora
