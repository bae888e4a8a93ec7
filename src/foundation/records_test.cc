#include "foundation/records.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/globals.h"

namespace velmora {
namespace {

using platform::Variant;

TEST(CAccountTest, CopyTakesEveryFieldButTheTransactions) {
  CAccount source;
  source.sName = "Current";
  source.sNumber = "12-34";
  source.sRelSheet = "Current account";
  source.sBankID = "BANK";
  source.sComment = "joint";
  source.enType = atCreditCard;
  source.bParameter = true;
  source.vBalanceManual = Variant(150.25);
  source.colTransactions->Add(std::make_shared<CTransaction>());

  CAccount target;
  auto own = target.colTransactions;
  own->Add(std::make_shared<CTransaction>());
  own->Add(std::make_shared<CTransaction>());
  target.Copy(source);

  EXPECT_EQ(target.sName, "Current");
  EXPECT_EQ(target.sNumber, "12-34");
  EXPECT_EQ(target.sRelSheet, "Current account");
  EXPECT_EQ(target.sBankID, "BANK");
  EXPECT_EQ(target.sComment, "joint");
  EXPECT_EQ(target.enType, atCreditCard);
  EXPECT_TRUE(target.bParameter);
  EXPECT_EQ(target.vBalanceManual, Variant(150.25));
  EXPECT_EQ(target.colTransactions, own);
  EXPECT_EQ(target.colTransactions->Count(), 2);
}

TEST(CAccountTest, TypeTextRoundTripAndUnknownTextLeavesTheType) {
  CAccount account;
  account.sType("Manual");
  EXPECT_EQ(account.enType, atManual);
  EXPECT_EQ(account.sType(), "Manual");
  EXPECT_THROW(account.sType("Savings"), AccountsError);
  EXPECT_EQ(account.enType, atManual);
  account.sType("");
  EXPECT_EQ(account.sType(), "");
}

TEST(CTransactionTest, PeriodTextAndNumberStayInStep) {
  CTransaction trn;
  EXPECT_EQ(trn.lPeriod(), 0);
  EXPECT_EQ(trn.sPeriod(), "");
  trn.lPeriod(24000);
  EXPECT_EQ(trn.sPeriod(), "2000 Jan");
  trn.sPeriod("2011 mar");
  EXPECT_EQ(trn.lPeriod(), 24134);
  EXPECT_EQ(trn.sPeriod(), "2011 mar");  // the text is kept as written
  trn.sPeriod("next year");
  EXPECT_EQ(trn.lPeriod(), -1);
  EXPECT_EQ(trn.sPeriod(), "next year");
  trn.lPeriod(0);
  EXPECT_EQ(trn.sPeriod(), "");
}

TEST(CTransactionTest, CopyTakesThePeriodButNotTheQIFTexts) {
  CTransaction source;
  source.sID = "M20110512000007";
  source.lDate = 40675;
  source.enType = ttUncleared;
  source.sDescription = "Rent";
  source.dAmount = -500;
  source.sCategory = "Housing";
  source.sCategory2 = "Other";
  source.sComments = "May";
  source.bHighlight = true;
  source.lAccNumber = 2;
  source.lRow = 17;
  source.bAdjMinus = true;
  source.sName = "Landlord";
  source.sMemo = "flat";
  source.sQIFDate = "5/12/11";
  source.sQIFAmount = "-500.00";
  source.lBdRow = 9;
  source.sPeriod("2011 may");

  CTransaction target;
  target.sQIFDate = "earlier";
  target.Copy(source);
  EXPECT_EQ(target.sID, source.sID);
  EXPECT_EQ(target.lDate, source.lDate);
  EXPECT_EQ(target.enType, source.enType);
  EXPECT_EQ(target.sDescription, source.sDescription);
  EXPECT_EQ(target.dAmount, source.dAmount);
  EXPECT_EQ(target.sCategory, source.sCategory);
  EXPECT_EQ(target.sCategory2, source.sCategory2);
  EXPECT_EQ(target.sComments, source.sComments);
  EXPECT_EQ(target.bHighlight, source.bHighlight);
  EXPECT_EQ(target.lAccNumber, source.lAccNumber);
  EXPECT_EQ(target.lRow, source.lRow);
  EXPECT_EQ(target.bAdjMinus, source.bAdjMinus);
  EXPECT_EQ(target.sName, source.sName);
  EXPECT_EQ(target.sMemo, source.sMemo);
  EXPECT_EQ(target.lBdRow, source.lBdRow);
  EXPECT_EQ(target.lPeriod(), 24136);
  // The period text is rebuilt from the number, as lPeriod write does.
  EXPECT_EQ(target.sPeriod(), "2011 May");
  EXPECT_EQ(target.sQIFDate, "earlier");
  EXPECT_EQ(target.sQIFAmount, "");
}

CTransaction BookRow(double amount, long date, const char* description) {
  CTransaction t;
  t.sID = "M20110512000001";
  t.enType = ttBankStatement;
  t.dAmount = amount;
  t.lDate = date;
  t.sDescription = description;
  return t;
}

CTransaction StatementRow(const char* id, double amount, long date, const char* name, const char* memo) {
  CTransaction t;
  t.sID = id;
  t.enType = ttBankStatement;
  t.dAmount = amount;
  t.lDate = date;
  t.sName = name;
  t.sMemo = memo;
  return t;
}

TEST(CTransactionTest, CompareDecidesDuplicates) {
  struct Case {
    const char* label;
    CTransaction a;
    CTransaction b;
    bool same;
  };
  CTransaction other_type = BookRow(10, 40000, "");
  other_type.enType = ttAccrual;
  const Case kCases[] = {
      {"statement IDs equal, amounts differ", StatementRow("B1", 10, 40000, "", ""),
       StatementRow("B1", 99, 40001, "", ""), true},
      {"statement IDs differ, all else equal", StatementRow("B1", 10, 40000, "x", ""),
       StatementRow("B2", 10, 40000, "x", ""), false},
      {"statement IDs compare case-sensitively", StatementRow("Babc", 10, 40000, "", ""),
       StatementRow("BABC", 10, 40000, "", ""), false},
      {"description contains the name in other case", BookRow(-20, 40000, "Card payment ACME Stores"),
       StatementRow("B7", -20, 40000, "acme", ""), true},
      {"letter case of every alphabet is ignored", BookRow(-20, 40000, "CAFÉ MÜLLER Lübeck"),
       StatementRow("B7", -20, 40000, "Café Müller", ""), true},
      {"description contains the memo", BookRow(-20, 40000, "Card payment ACME Stores"),
       StatementRow("B7", -20, 40000, "zzz", "payment"), true},
      {"neither name nor memo in the description", BookRow(-20, 40000, "Groceries"),
       StatementRow("B7", -20, 40000, "ACME", "card"), false},
      {"roles swapped", StatementRow("B7", -20, 40000, "acme", ""), BookRow(-20, 40000, "ACME Stores"), true},
      {"amounts equal in cents", BookRow(10.004, 40000, ""), BookRow(10.0, 40000, ""), true},
      {"half cent to even, down", BookRow(0.125, 40000, ""), BookRow(0.12, 40000, ""), true},
      {"half cent to even, up", BookRow(0.375, 40000, ""), BookRow(0.38, 40000, ""), true},
      {"amounts differ by a cent", BookRow(10.01, 40000, ""), BookRow(10.02, 40000, ""), false},
      {"dates differ", BookRow(10, 40000, ""), BookRow(10, 40001, ""), false},
      {"an empty date matches any date", BookRow(10, NULL_LONG, "Rent"), BookRow(10, 40001, "Other"), true},
      {"types differ", BookRow(10, 40000, ""), other_type, false},
      {"texts without name or memo are not compared", BookRow(10, 40000, "Rent"), BookRow(10, 40000, "Salary"), true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.a.bCompare(c.b), c.same) << c.label;
  }
}

TEST(CTransactionTest, SortKeyFollowsTheSortOptions) {
  CTransaction trn;
  trn.lRow = 12;
  trn.lDate = 40000;
  trn.lPeriod(24134);
  struct Case {
    long options;
    double key;
  };
  const Case kCases[] = {
      {soByRow, 12}, {soByRow | soByDate, 12}, {soByDate, 40000}, {0, 24134}, {soLeftToRight, 24134}};
  for (const auto& c : kCases) {
    glSortOptions = c.options;
    EXPECT_EQ(trn.dSortKey(), c.key) << c.options;
  }
  glSortOptions = 0;
}

TEST(CBankStatementTest, NewStatementHasItsOwnEmptyCollections) {
  CBankStatement a, b;
  EXPECT_EQ(a.colTransactions->Count(), 0);
  EXPECT_EQ(a.colResult->Count(), 0);
  EXPECT_NE(a.colTransactions, b.colTransactions);
  EXPECT_NE(a.colTransactions, a.colResult);
  a.sType("Credit card");
  EXPECT_EQ(a.enType, atCreditCard);
  EXPECT_EQ(a.sType(), "Credit card");
}

// A filter that names only a category must collect every period and date: the bounds it
// leaves alone are open.
TEST(TCollectFilterTest, BoundsLeftAloneAreOpen) {
  TCollectFilter filter;
  filter.sCategory = "Food";
  filter.enMode = cfmCategoryEquals;
  EXPECT_EQ(filter.lPeriodFrom, -1);
  EXPECT_EQ(filter.lPeriodTo, -1);
  EXPECT_LE(filter.lDateFrom, 0);
  EXPECT_LE(filter.lDateTo, 0);
}

}  // namespace
}  // namespace velmora
