#include "foundation/records.h"

#include <algorithm>

#include "foundation/code_tables.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/transaction_compare.h"
#include "foundation/utilities.h"

namespace velmora {

void CAccount::Copy(const CAccount& clsAccount) {
  sName = clsAccount.sName;
  sNumber = clsAccount.sNumber;
  sRelSheet = clsAccount.sRelSheet;
  sBankID = clsAccount.sBankID;
  sComment = clsAccount.sComment;
  enType = clsAccount.enType;
  bParameter = clsAccount.bParameter;
  vBalanceManual = clsAccount.vBalanceManual;
}

std::string CAccount::sType() const { return sAccountTypeName(enType); }
void CAccount::sType(std::string_view text) { enType = enAccountTypeFromName(text); }

void CTransaction::Copy(const CTransaction& clsSource) {
  sID = clsSource.sID;
  lDate = clsSource.lDate;
  enType = clsSource.enType;
  sDescription = clsSource.sDescription;
  dAmount = clsSource.dAmount;
  sCategory = clsSource.sCategory;
  sCategory2 = clsSource.sCategory2;
  sComments = clsSource.sComments;
  bHighlight = clsSource.bHighlight;
  lAccNumber = clsSource.lAccNumber;
  lRow = clsSource.lRow;
  bAdjMinus = clsSource.bAdjMinus;
  sName = clsSource.sName;
  sMemo = clsSource.sMemo;
  lBdRow = clsSource.lBdRow;
  lPeriod(clsSource.lPeriod());
}

void CTransaction::sPeriod(std::string_view text) {
  period_text_ = std::string(text);
  period_ = lPeriodFromName(text);
}

void CTransaction::lPeriod(long number) {
  period_ = number;
  period_text_ = sPeriodName(number);
}

bool CTransaction::bCompare(const CTransaction& clsTrn) const { return bCompareTransactions(*this, clsTrn); }

double CTransaction::dSortKey() const {
  if (glSortOptions & soByRow) return lRow;
  if (glSortOptions & soByDate) return lDate;
  return period_;
}

std::string CBankStatement::sType() const { return sAccountTypeName(enType); }
void CBankStatement::sType(std::string_view text) { enType = enAccountTypeFromName(text); }

}  // namespace velmora
