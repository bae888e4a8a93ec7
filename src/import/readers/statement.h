// The statements the OFX and QIF readers hand on: what a bank statement file says about
// one account and its transactions, before it is matched to an account of the book.
//
// These are plain values with the field names of the book's own records (CBankStatement,
// CTransaction), so that the import command copies them field for field into those
// records; the readers stay free of the workbook, which the book's records reach through
// their helpers. Dates are date serials (whole days in the numbering of the workbook's
// date cells); 0 means no date.
//
// The readers raise the system's errors (AccountsError) with the numbers of
// foundation/errors.h: glUSER_ERROR for a text meant for the user, glUSER_INTERRUPT when the
// user cancels a question, and run-time numbers (type mismatch, missing element) for
// failures the command logs. Only those headers' inline definitions are used, so the
// readers link without the foundation library.
//
// Not thread-safe where a reader reads the regional settings (the QIF reader); the
// records themselves are plain values.
#pragma once

#include <string>
#include <vector>

#include "foundation/types.h"

namespace velmora {

struct ImportedTransaction {
  std::string sID;  // "B" and the bank's FITID (OFX); empty for QIF and an empty FITID
  long lDate = 0;
  long enType = ttBankStatement;  // TransactionType: ttBankStatement or ttUncleared
  std::string sDescription;
  double dAmount = 0;
  std::string sCategory;  // QIF only
  std::string sName;
  std::string sMemo;
  std::string sQIFDate;    // the QIF date as written
  std::string sQIFAmount;  // the QIF amount as the amount reading left it
};

struct ImportedStatement {
  std::string sAccNumber;
  std::string sBankID;
  long enType = atBanking;  // AccountType: atBanking or atCreditCard
  long lDateStart = 0;
  long lDateEnd = 0;
  long lFirstTrnDate = 0;
  std::vector<ImportedTransaction> colTransactions;
  double dBalance = 0;
  long lBalanceDate = 0;
  bool bQIF = false;
};

}  // namespace velmora
