#include "import/statement_analysis.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/time_range.h"
#include "foundation/errors.h"
#include "foundation/types.h"
#include "foundation/utilities.h"
#include "import/statement_matching.h"
#include "platform/values/conversions.h"
#include "platform/values/variant.h"
#include "transactions/collect.h"

namespace velmora {
namespace {

std::string sAmount(double dValue) { return platform::FormatValue(platform::Variant(dValue), "#,0.00;(#,0.00);0"); }
std::string sCount(long lValue) { return platform::FormatValue(platform::Variant(lValue), "#,#"); }
std::string sDate(long lDate) {
  return platform::FormatValue(platform::Variant::Date(static_cast<double>(lDate)), "d mmmm yyyy");
}

bool bDated(const CTransaction& t) { return t.lDate != NULL_LONG; }

bool bEmptyDataSheet(const TAccountTotals& udtTotals) {
  return udtTotals.dOpeningBalance == 0 && udtTotals.lNumRows == 0;
}

// From here on the amounts are the ones the sheet will hold.
void ApplyChosenSigns(CBankStatement& st) {
  if (!st.bChangeSign) return;
  for (const auto& t : *st.colTransactions) t->dAmount = -t->dAmount;
  st.bChangeSign = false;
}

// A "Bank statement" row inside the statement's dates that no transaction matched: the
// bank does not know it. Rows on the first or last day may belong to the next or last
// statement, and a statement of one day has no inside.
bool bRedundant(const CTransaction& row, const CBankStatement& st) {
  return bDated(row) && row.enType == ttBankStatement && row.lDate > st.lDateStart && row.lDate < st.lDateEnd &&
         st.lDateStart < st.lDateEnd;
}

// Pairs the rows with the statement's transactions: the new ones and the redundant rows
// go into the analysis. Returns the latest date of a dated "Bank statement" row (-1 when
// none) and the sum of such rows dated after the statement, which the balance check leaves
// out.
void PairRows(const CBankStatement& st, Collection<CTransaction>& colRows, StatementAnalysis& a, long& lLatestBankDate,
              double& dLaterSum) {
  lLatestBankDate = -1;
  dLaterSum = 0;
  StatementMatcher matcher(*st.colTransactions);
  for (const auto& row : colRows) {
    const bool bRowDated = bDated(*row);
    const bool bBank = row->enType == ttBankStatement;
    if (bRowDated && bBank && row->lDate > lLatestBankDate) lLatestBankDate = row->lDate;
    // A row after the statement belongs to a later one: never compared.
    if (bRowDated && row->lDate > st.lDateEnd) {
      if (bBank) dLaterSum += row->dAmount;
      continue;
    }
    const auto trn = matcher.TakeMatch(*row);
    if (trn && !bRowDated) row->lDate = trn->lDate;
    if (!trn && bRedundant(*row, st)) {
      row->bHighlight = true;
      a.colRedundant->Add(row);
      a.dRedundantBalance += row->dAmount;
    }
  }
  a.colNew = matcher.Remaining();
}

// Takes out of the new transactions those the account's opening balance holds: dated
// before the book's first month, while that balance is not 0. They were cut into it, or it
// was set from the bank as of that day; loaded again, they would count twice.
void LeaveOutHeld(const TAccountTotals& udtTotals, long lBookStart, StatementAnalysis& a) {
  if (udtTotals.dOpeningBalance == 0 || lBookStart <= 0) return;
  auto colNew = NewCollection<CTransaction>();
  for (const auto& t : *a.colNew) {
    if (bDated(*t) && t->lDate < lBookStart) {
      a.colHeld->Add(t);
    } else {
      colNew->Add(t);
    }
  }
  a.colNew = colNew;
}

// The balance check of an OFX statement: the sheet's bank balance once the new
// transactions are in must be the statement's closing balance, to the cent. Redundant
// rows that explain the difference exactly are no mismatch.
void CheckBalance(const CBankStatement& st, const TAccountTotals& udtTotals, long lLatestBankDate, double dLaterSum,
                  StatementAnalysis& a) {
  double dSheetBalance = udtTotals.dOpeningBalance + udtTotals.dBankStatement - dLaterSum;
  for (const auto& t : *a.colNew) {
    dSheetBalance += t->dAmount;
    if (t->lDate > lLatestBankDate) lLatestBankDate = t->lDate;
  }
  const double dBankBalance = RoundHalfEven(st.dBalance, 2);
  bool bDisagree = RoundHalfEven(dSheetBalance, 2) != dBankBalance;
  if (bDisagree && (a.enLoadResult & lrRedundant)) {
    bDisagree = RoundHalfEven(dSheetBalance - a.dRedundantBalance, 2) != dBankBalance;
  }
  if (!bDisagree) return;
  a.dMismatchBalance = dSheetBalance;
  // Without any dated bank transaction on either side, the statement's own end date is
  // the only date the sheet balance can be shown for.
  a.lMismatchDate = lLatestBankDate > 0 ? lMin(lLatestBankDate, st.lDateEnd) : st.lDateEnd;
  a.enLoadResult |= lrBalanceMismatch;
}

std::vector<std::string> vReportLines(const StatementAnalysis& a, const CBankStatement& st,
                                      const std::string& sAccountName, long lBookStart) {
  std::vector<std::string> v;
  const long lNew = a.colNew->Count();
  const bool bNothingNew = (a.enLoadResult & lrNoNewTransactions) != 0;
  if (bNothingNew) {
    v.push_back(sAccountName + " - no new transactions");
  } else if (a.enLoadResult == lrEmptyDataSheet && lNew == 0) {
    v.push_back(sAccountName + " - opening balance is set: ");
    v.push_back(sAmount(st.dBalance) + " as of " + sDate(st.lBalanceDate));
  } else {
    v.push_back(sAccountName + " - " + sCount(lNew) + (lNew > 1 ? " new transactions" : " new transaction"));
  }
  if (const long n = a.colHeld->Count(); n > 0) {
    v.push_back(
        sCount(n) + (n > 1 ? " transactions" : " transaction") + " dated before " + sDate(lBookStart) +
        ", the first month of the book, " +
        (n > 1 ? "are left out: the opening balance holds them." : "is left out: the opening balance holds it."));
  }
  if (a.enLoadResult & lrLaterTransactions) {
    v.push_back("The data sheet contains transactions dated later than the statement end date (" + sDate(st.lDateEnd) +
                ")");
  }
  if (a.enLoadResult & lrRedundant) {
    const long n = a.colRedundant->Count();
    v.push_back("The data sheet currently contains " + sCount(n) + " " +
                (n > 1 ? "transactions which appear " : "transaction which appears ") +
                "to be redundant based on the bank statement data. " + (n == 1 ? "It " : "They ") +
                "will be highlighted on the data sheet" + (bNothingNew ? "." : " if you proceed to load."));
  }
  if (a.enLoadResult & lrBalanceMismatch) {
    const double dDifference = std::fabs(RoundHalfEven(a.dMismatchBalance, 2) - RoundHalfEven(st.dBalance, 2));
    v.push_back("Mismatch of closing balances (difference " + sAmount(dDifference) + ")");
    v.push_back(sAmount(a.dMismatchBalance) + " as of " + sDate(a.lMismatchDate) + " - per data sheet" +
                (bNothingNew ? "" : " if you proceed to load"));
    v.push_back(sAmount(st.dBalance) + " as of " + sDate(st.lBalanceDate) + " - per bank statement");
  }
  return v;
}

}  // namespace

StatementAnalysis AnalyseStatement(CBankStatement& st, const std::string& sAccountName,
                                   Collection<CTransaction>& colRows, const TAccountTotals& udtTotals,
                                   long lBookStart) {
  StatementAnalysis a;
  ApplyChosenSigns(st);
  if (bEmptyDataSheet(udtTotals)) {
    a.enLoadResult = lrEmptyDataSheet;
    a.colNew = std::make_shared<Collection<CTransaction>>(*st.colTransactions);
    // A QIF statement carries no balance to open the account with.
    if (st.bQIF && a.colNew->Count() == 0) a.enLoadResult |= lrNoNewTransactions;
    a.vReport = vReportLines(a, st, sAccountName, lBookStart);
    return a;
  }

  long lLatestBankDate = -1;
  double dLaterSum = 0;
  PairRows(st, colRows, a, lLatestBankDate, dLaterSum);
  // Only what no row matched: a row the cut kept (dated before the first month, allocated
  // to one after it) still matches its transaction and is no redundant row.
  LeaveOutHeld(udtTotals, lBookStart, a);
  if (a.colRedundant->Count() > 0) a.enLoadResult |= lrRedundant;
  if (lLatestBankDate > -1 && lLatestBankDate > st.lDateEnd) a.enLoadResult |= lrLaterTransactions;
  if (!st.bQIF) CheckBalance(st, udtTotals, lLatestBankDate, dLaterSum, a);
  if (a.colNew->Count() == 0) a.enLoadResult |= lrNoNewTransactions;
  a.vReport = vReportLines(a, st, sAccountName, lBookStart);
  return a;
}

long lBookStartDay() {
  long lFirst = -1;
  long lLast = -1;
  bool bUseCurrentMonth = false;
  Check(bGEReadPeriods(lFirst, lLast, bUseCurrentMonth));
  if (lFirst < 0) return 0;
  return static_cast<long>(platform::DateSerial(static_cast<int>(lFirst / 12), static_cast<int>(lFirst % 12) + 1, 1));
}

void CollectForAnalysis(const CBankStatement& st, const std::shared_ptr<CAccount>& clsAccount,
                        TAccountTotals& udtTotals) {
  std::optional<TASSheetParams> udtLayout;
  ASReadTotals(clsAccount, udtTotals, &udtLayout);
  // The rows collected for this statement alone, so that the loader places new rows among
  // exactly these.
  clsAccount->colTransactions = NewCollection<CTransaction>();
  if (bEmptyDataSheet(udtTotals)) return;
  TCollectFilter udtFilter;
  udtFilter.lDateFrom = st.lFirstTrnDate > 0 ? lMin(st.lFirstTrnDate, st.lDateStart) : st.lDateStart;
  udtFilter.lDateTo = -1;  // no upper limit: undated rows and rows after the statement too
  udtFilter.lPeriodFrom = -1;
  udtFilter.lPeriodTo = -1;
  udtFilter.enMode = cfmNone;
  Check(bASCollectTransactions(clsAccount, clsAccount->colTransactions, st.lAccIndex, udtFilter, nullptr,
                               udtLayout ? &*udtLayout : nullptr));
}

void RecordAnalysis(const StatementAnalysis& udtAnalysis, CBankStatement& st) {
  st.enLoadResult = udtAnalysis.enLoadResult;
  st.colTransactions = udtAnalysis.colNew;
  st.colResult = udtAnalysis.colRedundant;
  st.dRedundantBalance = udtAnalysis.dRedundantBalance;
  if (udtAnalysis.enLoadResult & lrBalanceMismatch) {
    st.dMismatchBalance = udtAnalysis.dMismatchBalance;
    st.lMismatchDate = udtAnalysis.lMismatchDate;
  }
}

void AddToSummary(long& enSummary, long enLoadResult) {
  enSummary |= enLoadResult & (lrLaterTransactions | lrRedundant | lrBalanceMismatch);
  // Redundant rows are something to load too: the load highlights them.
  if ((enLoadResult & lrNoNewTransactions) == 0 || (enLoadResult & lrRedundant) != 0) {
    enSummary &= ~lrNoNewTransactions;
  }
}

std::string sNoDataSheetReport(const CAccount& account) {
  // The account list leaves the sheet name empty when it found no sheet for the account.
  const std::string sSheet = account.sRelSheet.empty() ? "" : " '" + account.sRelSheet + "'";
  return account.sName + " - data sheet" + sSheet + " not found; this statement will not be loaded";
}

}  // namespace velmora
