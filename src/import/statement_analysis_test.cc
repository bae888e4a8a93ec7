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

    const StatementAnalysis a = AnalyseStatement(st, "Current", rows, totals, 0);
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

// The book starts on 1 January; a card's statement reaches back into December, which a cut
// moved into the opening balance (-72.84, the RAIL of 22 December). Sheet balances are the
// opening balance plus the "Bank statement" rows plus what is new.
TEST(StatementAnalysisTest, LeavesOutWhatTheOpeningBalanceHolds) {
  const Txn rail = {"B1", Jan(-9), -72.84};
  const Txn cinema = {"B2", Jan(14), -49.67};
  struct Case {
    const char* what;
    std::vector<Txn> rows;  // "Bank statement" rows of the data sheet
    double opening;
    std::vector<Txn> statement;
    bool bQIF;
    double balance;
    long bookStart;  // 0: the book has no time range
    long result;
    std::vector<double> newAmounts;
    std::vector<double> heldAmounts;
  } const kCases[] = {
      // -72.84 - 49.67 = -122.51: the bank agrees.
      {"a transaction cut into the opening balance",
       {cinema},
       -72.84,
       {rail, cinema},
       false,
       -122.51,
       Jan(1),
       lrNoNewTransactions,
       {},
       {-72.84}},
      {"the same from a QIF file",
       {{"M1", Jan(14), -49.67}},
       -72.84,
       {{"", Jan(-9), -72.84}, {"", Jan(14), -49.67}},
       true,
       0,
       Jan(1),
       lrNoNewTransactions,
       {},
       {-72.84}},
      // -72.84 + 3.00: a transaction on the first day of the book is the book's.
      {"the first day of the first month is new",
       {},
       -72.84,
       {rail, {"B3", Jan(1), 3}},
       false,
       -69.84,
       Jan(1),
       0,
       {3},
       {-72.84}},
      // A row dated in December that the cut kept (its period is January) matches its
      // transaction, and is no redundant row: -72.84 - 5.00.
      {"a row the cut kept still matches",
       {{"B5", Jan(0), -5}},
       -72.84,
       {rail, {"B5", Jan(0), -5}},
       false,
       -77.84,
       Jan(1),
       lrNoNewTransactions,
       {},
       {-72.84}},
      // The opening balance holds nothing: -49.67 - 72.84.
      {"an opening balance of 0 takes every transaction",
       {cinema},
       0,
       {rail, cinema},
       false,
       -122.51,
       Jan(1),
       0,
       {-72.84},
       {}},
      {"an empty sheet takes every transaction",
       {},
       0,
       {rail, cinema},
       false,
       -122.51,
       Jan(1),
       lrEmptyDataSheet,
       {-72.84, -49.67},
       {}},
      // Without a time range nothing is before the book: RAIL would count twice (-195.35).
      {"a book without a time range takes every transaction",
       {cinema},
       -72.84,
       {rail, cinema},
       false,
       -122.51,
       0,
       lrBalanceMismatch,
       {-72.84},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CBankStatement st;
    st.lDateStart = Jan(-30);
    st.lDateEnd = Jan(31);
    st.lBalanceDate = Jan(31);
    st.bQIF = c.bQIF;
    st.dBalance = c.balance;
    for (const Txn& t : c.statement) st.colTransactions->Add(Transaction(t));
    Collection<CTransaction> rows;
    TAccountTotals totals;
    totals.dOpeningBalance = c.opening;
    for (const Txn& t : c.rows) {
      rows.Add(Transaction(t));
      totals.dBankStatement += t.amount;
    }
    totals.lNumRows = static_cast<long>(c.rows.size());

    const StatementAnalysis a = AnalyseStatement(st, "Visa Card", rows, totals, c.bookStart);
    RecordAnalysis(a, st);
    EXPECT_EQ(st.enLoadResult, c.result);
    std::vector<double> newAmounts, heldAmounts;
    for (const auto& t : *st.colTransactions) newAmounts.push_back(t->dAmount);
    for (const auto& t : *a.colHeld) heldAmounts.push_back(t->dAmount);
    EXPECT_EQ(newAmounts, c.newAmounts);
    EXPECT_EQ(heldAmounts, c.heldAmounts);
    EXPECT_EQ(st.colResult->Count(), 0) << "no row is redundant";
  }
}

}  // namespace
}  // namespace velmora
