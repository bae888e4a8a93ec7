// The records that carry a book's accounts, transactions and imported bank statements
// between the sheets and the procedures that work on them. They are plain data holders
// with public fields and a few small operations, and never touch a workbook themselves.
//
// Records are shared objects: collections and variables hold std::shared_ptr references to
// them, so a record changed through one holder is changed for all. A collection inside a
// record belongs to that record; it is created empty with it.
//
// Dates are whole day numbers (the host's date serial). An empty numeric cell reads as
// NULL_LONG or NULL_DOUBLE, an empty text as "". A new record holds "" in its texts, 0 in
// its numbers and False in its flags.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "foundation/collection.h"
#include "foundation/sort.h"
#include "foundation/types.h"
#include "platform/values/variant.h"

namespace velmora {

class CTransaction;

// One account: one row of the Accounts sheet.
class CAccount {
 public:
  std::string sName;
  std::string sNumber;
  std::string sRelSheet;  // name of the account's data sheet
  std::string sBankID;
  std::string sComment;
  long enType = atBanking;  // AccountType
  // A working flag whose meaning belongs to whichever procedure holds the account list.
  bool bParameter = false;
  platform::Variant vBalanceManual;  // manual balance from the Balance Sheet, or Empty
  CollectionPtr<CTransaction> colTransactions = NewCollection<CTransaction>();

  // Copies every field but colTransactions, which keeps its own collection and contents.
  void Copy(const CAccount& clsAccount);

  // The text of enType: "Banking", "Credit card", "Manual" or "".
  std::string sType() const;
  // Sets enType from its text; a text outside the table raises and leaves enType as it was.
  void sType(std::string_view text);
};

// One row of an account data sheet, one side of an adjustment row, one transaction of an
// imported statement, or one row of a Breakdown sheet.
class CTransaction : public ISortableObject {
 public:
  // A technical ID for rows of the book; "B" and the statement's own ID for a transaction
  // read from a bank statement.
  std::string sID;
  long lDate = 0;   // NULL_LONG when the cell is empty
  long enType = 0;  // TransactionType
  std::string sDescription;
  double dAmount = 0;
  // The category; for an adjustment side, that side's; for a new adjustment row, its minus
  // category, with the plus category in sCategory2.
  std::string sCategory;
  std::string sCategory2;
  std::string sComments;
  bool bHighlight = false;
  long lAccNumber = 0;     // 1-based position of the account in the caller's account list
  long lRow = 0;           // sheet row the record was read from or is to be written to
  bool bAdjMinus = false;  // the minus side of an adjustment row
  std::string sName;       // payee of a statement transaction
  std::string sMemo;       // memo of a statement transaction; Breakdowns keep a text here
  std::string sQIFDate;    // the QIF date as written, parsed again once the order is known
  std::string sQIFAmount;  // the QIF amount as written, parsed again once the format is known
  long lBdRow = 0;         // row on a Breakdown sheet

  // Copies every public field but sQIFDate and sQIFAmount, and the period (as lPeriod
  // write does with the source's period number).
  void Copy(const CTransaction& clsSource);

  // The period, kept as text and number in step.
  const std::string& sPeriod() const { return period_text_; }
  long lPeriod() const { return period_; }
  // Stores the text as given and its period number (-1 when it is no period name).
  void sPeriod(std::string_view text);
  // Stores the number as given and its period name ("" below 1).
  void lPeriod(long number);

  // Whether this and `clsTrn` are the same transaction (duplicate test of the statement
  // import): equal IDs when both come from statements; otherwise equal type, amounts
  // equal in cents, equal dates where both are dated, and — where one side has a
  // description and the other a name or memo — the description contains one of them,
  // ignoring letter case.
  bool bCompare(const CTransaction& clsTrn) const;

  // lRow under soByRow, else lDate under soByDate, else the period number.
  double dSortKey() const override;

 private:
  std::string period_text_;
  long period_ = 0;
};

// One imported bank statement.
class CBankStatement {
 public:
  long lAccIndex = 0;  // 1-based position of the matched account; 0 or less: not matched
  std::string sAccNumber;
  std::string sBankID;
  long enType = atBanking;  // AccountType
  long lDateStart = 0;
  long lDateEnd = 0;
  long lFirstTrnDate = 0;
  CollectionPtr<CTransaction> colTransactions = NewCollection<CTransaction>();
  // Rows of the account's data sheet that the load analysis judged redundant.
  CollectionPtr<CTransaction> colResult = NewCollection<CTransaction>();
  double dBalance = 0;
  long lBalanceDate = 0;
  bool bQIF = false;
  bool bChangeSign = false;
  long enLoadResult = 0;  // LoadResultFlags
  double dMismatchBalance = 0;
  long lMismatchDate = 0;
  double dRedundantBalance = 0;

  std::string sType() const;
  void sType(std::string_view text);
};

}  // namespace velmora
