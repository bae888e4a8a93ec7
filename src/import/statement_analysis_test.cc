// The analysis on records alone: no workbook, no dialog. What the report shows is tested
// with the load (load_statement_test.cc); here, what the loader is left to act on.
#include "import/statement_analysis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"

namespace velmora {
namespace {

constexpr long kJan1 = 45292;  // 1 January 2024
long Jan(long d) { return kJan1 + d - 1; }

struct Txn {
  std::string id;
  long date;
  double amount;
};

std::shared_ptr<CTransaction> Transaction(const Txn& t) {
  auto p = std::make_shared<CTransaction>();
  p->sID = t.id;
  p->lDate = t.date;
  p->dAmount = t.amount;
  p->enType = ttBankStatement;
  return p;
}

TEST(StatementAnalysisTest, LeavesTheLoaderTheNewTransactionsAndTheMarkedRows) {
  struct Case {
    const char* what;
    Txn row;  // the data sheet's only row, a "Bank statement" one
    std::vector<Txn> statement;
    bool bQIF;
    bool bChangeSign;
    double balance;
    long result;
    std::vector<double> newAmounts;  // as they will be written
    long rowDate;                    // the row's date once analysed
    double redundant;                // 0: the row is not redundant
  } const kCases[] = {
      {"signs changed before comparing",
       {"M1", Jan(5), -20},
       {{"", Jan(5), 20}, {"", Jan(6), 3}},
       true,
       true,
       0,
       0,
       {-3},
       Jan(5),
       0},
      {"an undated row takes the date of its match",
       {"M1", NULL_LONG, 5},
       {{"B7", Jan(7), 5}},
       false,
       false,
       5,
       lrNoNewTransactions,
       {},
       Jan(7),
       0},
      // Sheet after loading 12.50 against the bank's 0.00: the redundant 12.50 explains it.
      {"a redundant row is highlighted and explains the difference",
       {"M2", Jan(10), 12.5},
       {},
       false,
       false,
       0,
       lrRedundant | lrNoNewTransactions,
       {},
       Jan(10),
       12.5},
      // Sheet after loading 12.50 + 1.00 = 13.50, shown for 9 January (the new
      // transaction's date, the latest bank date before the end), against the bank's 20.00.
      {"a mismatch is the sheet's balance on the last bank date",
       {"M1", Jan(4), 12.5},
       {{"B3", Jan(9), 1}},
       false,
       false,
       20,
       lrRedundant | lrBalanceMismatch,
       {1},
       Jan(4),
       12.5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CBankStatement st;
    st.lDateStart = Jan(1);
    st.lDateEnd = Jan(31);
    st.lBalanceDate = Jan(31);
    st.bQIF = c.bQIF;
    st.bChangeSign = c.bChangeSign;
    st.dBalance = c.balance;
    for (const Txn& t : c.statement) st.colTransactions->Add(Transaction(t));
    Collection<CTransaction> rows;
    const auto row = Transaction(c.row);
    rows.Add(row);
    TAccountTotals totals;
    totals.dBankStatement = c.row.amount;
    totals.lNumRows = 1;

    const StatementAnalysis a = AnalyseStatement(st, "Current", rows, totals);
    RecordAnalysis(a, st);
    EXPECT_EQ(st.enLoadResult, c.result);
    EXPECT_FALSE(st.bChangeSign) << "the amounts already carry the signs chosen";
    std::vector<double> newAmounts;
    for (const auto& t : *st.colTransactions) newAmounts.push_back(t->dAmount);
    EXPECT_EQ(newAmounts, c.newAmounts);
    EXPECT_EQ(row->lDate, c.rowDate);
    EXPECT_EQ(row->bHighlight, c.redundant != 0);
    EXPECT_EQ(st.colResult->Count(), c.redundant != 0 ? 1 : 0);
    EXPECT_EQ(st.dRedundantBalance, c.redundant);
    if (c.result & lrBalanceMismatch) {
      EXPECT_EQ(st.dMismatchBalance, 13.5);
      EXPECT_EQ(st.lMismatchDate, Jan(9));
    }
  }
}

}  // namespace
}  // namespace velmora
