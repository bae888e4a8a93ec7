// The reconciliation of a bank statement with its account's data sheet: which of the
// statement's transactions the sheet already holds, which "Bank statement" rows of the
// sheet the statement should hold but does not (redundant rows), whether the sheet holds
// bank rows dated after the statement, and, for an OFX statement, whether the sheet's bank
// balance after loading equals the statement's closing balance. AnalyseStatement works on
// records alone and returns its findings as a plain StatementAnalysis, with the report's
// lines on them, so that the findings can be shown before anything acts on them and be
// checked without a dialog or a workbook.
//
// Comparing pairs each data-sheet row with at most one statement transaction and each
// transaction with at most one row (StatementMatcher). The records the analysis touches:
// the statement's transactions take the signs they will be written with (a statement the
// user chose to load with its signs changed is negated here and bChangeSign cleared, so
// comparing, the balance check and writing all see the same amounts), an undated row that
// matched a transaction takes that transaction's date (in the record only; the loader
// places new rows by it), and each redundant row gets bHighlight. RecordAnalysis then
// leaves the findings in the statement's record, where the loader reads them.
//
// A statement often reaches back into months cut from the book (Set Time Range moves the
// transactions of the months before its first one into the opening balances). When the
// account's opening balance is not 0, a statement transaction no row matched that is dated
// before the book's first month is held by that balance, whoever wrote it (the cut, the
// user from a bank letter, an earlier load): it is left out of the new transactions, and
// so out of the balance check, and the report says so. An opening balance of 0 holds
// nothing, and its account takes every transaction.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "transactions/account_totals.h"

namespace velmora {

// What comparing one statement with the rows of its account's data sheet found.
struct StatementAnalysis {
  long enLoadResult = 0;  // LoadResultFlags
  // The statement's transactions no row matched, in the statement's order: those a load
  // writes. All of them when the data sheet is empty.
  CollectionPtr<CTransaction> colNew = NewCollection<CTransaction>();
  // The statement's transactions no row matched that the account's opening balance holds:
  // dated before the book's first month, with an opening balance other than 0. Not loaded.
  CollectionPtr<CTransaction> colHeld = NewCollection<CTransaction>();
  // The rows judged redundant, in the order collected, each with bHighlight set.
  CollectionPtr<CTransaction> colRedundant = NewCollection<CTransaction>();
  double dRedundantBalance = 0;  // the sum of their amounts
  // With lrBalanceMismatch: the sheet's bank balance after loading and the date it is
  // shown for.
  double dMismatchBalance = 0;
  long lMismatchDate = 0;
  // The report on this statement, line by line, without line breaks.
  std::vector<std::string> vReport;
};

// Compares the statement with colRows, the rows of the account's data sheet collected for
// it (CollectForAnalysis), whose totals are udtTotals; sAccountName names the account in
// the report. lBookStart is the first day of the book's first month (lBookStartDay), 0
// when the book has no time range. A data sheet with opening balance 0 and no rows is
// compared with nothing: every transaction of the statement is new (lrEmptyDataSheet).
StatementAnalysis AnalyseStatement(CBankStatement& st, const std::string& sAccountName,
                                   Collection<CTransaction>& colRows, const TAccountTotals& udtTotals, long lBookStart);

// The first day of the book's first month as a date serial, 0 when the book has no time
// range. Raises glHANDLED_ERROR when the range cannot be read.
long lBookStartDay();

// Reads the account's totals and collects into a new clsAccount->colTransactions the rows
// of its data sheet the statement is compared with: every row dated from the statement's
// start (or its first transaction, when earlier) on, and the undated rows; nothing when
// the sheet is empty. Raises glHANDLED_ERROR when collecting fails.
void CollectForAnalysis(const CBankStatement& st, const std::shared_ptr<CAccount>& clsAccount,
                        TAccountTotals& udtTotals);

// Leaves the findings in the statement's record: enLoadResult, colTransactions (only the
// new transactions), colResult (the redundant rows), dRedundantBalance and, with a
// mismatch, dMismatchBalance and lMismatchDate.
void RecordAnalysis(const StatementAnalysis& udtAnalysis, CBankStatement& st);

// Adds a statement's findings to the summary of a load (LoadResultFlags, starting as
// lrNoNewTransactions alone): the later-rows, redundant and mismatch bits accumulate, and
// the nothing-to-load bit goes as soon as one statement has something to load.
void AddToSummary(long& enSummary, long enLoadResult);

// The report's other texts: for a load with no statement left to analyse, after the last
// statement when any has rows dated after it, and for an account without its data sheet.
inline constexpr const char* kNothingToLoad = "Nothing to load.";
inline constexpr const char* kOutOfDateWarning = "This statement seems to be out of date.";
std::string sNoDataSheetReport(const CAccount& account);

}  // namespace velmora
