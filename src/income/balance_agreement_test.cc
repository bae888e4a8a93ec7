// The Balance Sheet and the Income Statement tell one story: the Balance Sheet's total
// real balance, the Income Statement's last Balance c/f and the closing balance the
// calculation leaves (ptrISBalance) are the same figure. Checked on a household book with
// two accounts and adjustments of every kind (both sides, plus side only, minus side
// only, no category) over four months, after a calculation, after a Set Time Range that
// cuts the first month into the opening balances, after that cut's Undo, and after the
// book is saved, closed and opened again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "book/entry_points.h"
#include "budgets/category_table.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "income/income_test_support.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"
#include "transactions/new_rows.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using calc_support::DataSheet;
using platform::Variant;

constexpr long kJan = 24000 + 26 * 12;  // January 2026
constexpr long kFeb = kJan + 1, kMar = kJan + 2, kApr = kJan + 3;

class BalanceAgreementTest : public IncomeTest {
 protected:
  // Categories Salary, Food and Rent; the time range January to April 2026 with one
  // monthly period column each; the accounts Current and Visa.
  void SetUp() override {
    IncomeTest::SetUp();
    calc_support::SetTimeRange(*book_, kJan, kApr);
    ASSERT_TRUE(bBUWriteISCategories(
        Categories({{rtItem, "Salary"}, {rtItem, "Food"}, {rtItem, "Rent"}, {rtUnallocated, "Unallocated"}}), 0));
    calc_support::AddAccounts({"Current", "Visa"});
    CollectionPtr<CAccount> accounts;
    ASSERT_TRUE(bACReadAccounts(accounts));
    ASSERT_TRUE(bBSWriteAccounts(accounts));
    ACAddAdjAccount(accounts);
    auto periods = NewCollection<CPeriod>();
    for (long m = kJan; m <= kApr; ++m) periods->Add(calc_support::NewPeriod(m, 1));
    ASSERT_EQ(bISWritePeriods(periods, accounts, Variant()), rcDone);
  }

  // Current: opening 1000; Salary 2000 (Jan), Rent -800 (Jan), Food -100 (Feb), -50 without
  // a category (Mar), Salary 2000 (Apr): real balance 1000 + 3050 = 4050.
  // Visa: opening -100; Food -20 (Jan), Rent -30 (Feb), Food -40 (Mar): -100 - 90 = -190.
  // Adjustments: opening 50, and (minus side, plus side, amount):
  //   Jan Food -> Rent 100 (nets to 0), Jan -> Rent 15 (+15), Jan Food -> 4 (-4), Jan 3 without
  //   categories (0), Feb -> Salary 25 (+25), Mar Food -> 10 (-10), Apr 7 without categories
  //   (0), Apr Rent -> Food 60 (0): closing 50 + 15 - 4 + 25 - 10 = 76.
  // Together 4050 - 190 + 76 = 3936: the opening balances 950 and the year's net 2986.
  void WriteHousehold() {
    ASSERT_TRUE(bASAddTransactions(DataSheet("Current"),
                                   Rows(NextRow(DataSheet("Current")), {{kJan, "Salary", "", 2000.0},
                                                                        {kJan, "Rent", "", -800.0},
                                                                        {kFeb, "Food", "", -100.0},
                                                                        {kMar, "", "", -50.0},
                                                                        {kApr, "Salary", "", 2000.0}}),
                                   false));
    ASSERT_TRUE(
        bASAddTransactions(DataSheet("Visa"),
                           Rows(NextRow(DataSheet("Visa")),
                                {{kJan, "Food", "", -20.0}, {kFeb, "Rent", "", -30.0}, {kMar, "Food", "", -40.0}}),
                           false));
    ASSERT_TRUE(bAdjInsertAdjustments(Rows(NextRow(nullptr), {{kJan, "Food", "Rent", 100.0},
                                                              {kJan, "", "Rent", 15.0},
                                                              {kJan, "Food", "", 4.0},
                                                              {kJan, "", "", 3.0},
                                                              {kFeb, "", "Salary", 25.0},
                                                              {kMar, "Food", "", 10.0},
                                                              {kApr, "", "", 7.0},
                                                              {kApr, "Rent", "Food", 60.0}})));
    calc_support::SetOpeningBalance(DataSheet("Current"), "ptrOpeningBalance", 1000.0);
    calc_support::SetOpeningBalance(DataSheet("Visa"), "ptrOpeningBalance", -100.0);
    calc_support::SetOpeningBalance(gwksAdjustments, "ptrOB", 50.0);
    ProtectSheetByType(DataSheet("Current"), shtAccountData);
    ProtectSheetByType(DataSheet("Visa"), shtAccountData);
    ProtectSheetByType(gwksAdjustments, shtAdjustments);
  }

  long lastID_ = 0;

  // The row below a table (a data sheet's, or the Adjustments sheet's when none is given).
  static long NextRow(const std::shared_ptr<platform::Worksheet>& ws) {
    if (!ws) {
      TADJSheetParams p;
      EXPECT_TRUE(bADJReadSheetParams(p));
      return p.lLastRow + 1;
    }
    TASSheetParams p;
    EXPECT_TRUE(bASReadSheetParams(ws, p));
    return p.lLastRow + 1;
  }

  // Records as a statement load writes them: a period, a category (for an adjustment the
  // minus side), an adjustment's plus side, and an amount.
  struct Row {
    long lPeriod;
    std::string sCategory, sCategory2;
    double dAmount;
  };
  CollectionPtr<CTransaction> Rows(long lFirstRow, const std::vector<Row>& rows) {
    auto col = NewCollection<CTransaction>();
    for (const Row& r : rows) {
      auto trn = std::make_shared<CTransaction>();
      trn->lRow = lFirstRow + col->Count();
      trn->sID = "M20260101" + std::to_string(100000 + ++lastID_);
      trn->lDate = 46023;  // 2026-01-01
      trn->enType = ttBankStatement;
      trn->dAmount = r.dAmount;
      trn->sPeriod(sPeriodName(r.lPeriod));
      trn->sCategory = r.sCategory;
      trn->sCategory2 = r.sCategory2;
      col->Add(trn);
    }
    return col;
  }

  // The three figures after a Calculate: the Balance Sheet's total real balance, the
  // Income Statement's Balance c/f in its April column, and ptrISBalance.
  struct Figures {
    Variant balance_sheet, income_statement, calculated;
  };
  Figures Calculated() {
    EXPECT_TRUE(EP_CACalculate(true));
    App().Calculate();
    TBSSheetParams bs;
    EXPECT_TRUE(bBSReadSheetParams(bs));
    TISSheetParams is;
    EXPECT_TRUE(bISReadSheetParams(is));
    Figures f;
    f.balance_sheet = gwksBalSheet->Cells(bs.lRowTotal, bs.lColRealBalance).Value();
    for (long c = is.lColBeforePeriods + 1; c <= is.lColLastPeriod; ++c) {
      if (gwksIncStat->Cells(is.lRowHeader, c).Text() == "2026 Apr")
        f.income_statement = gwksIncStat->Cells(is.lRowBalanceCF, c).Value();
    }
    f.calculated = gwksTech->GetRange("ptrISBalance").Value();
    return f;
  }
  void ExpectAllAre(double expected, const char* when) {
    SCOPED_TRACE(when);
    const Figures f = Calculated();
    EXPECT_EQ(f.balance_sheet, Variant(expected)) << f.balance_sheet.DebugString();
    EXPECT_EQ(f.income_statement, Variant(expected)) << f.income_statement.DebugString();
    EXPECT_EQ(f.calculated, Variant(expected)) << f.calculated.DebugString();
  }

  // The periods still written on the Adjustments sheet, top to bottom.
  static std::vector<std::string> AdjustmentPeriods() {
    TADJSheetParams p;
    EXPECT_TRUE(bADJReadSheetParams(p));
    std::vector<std::string> out;
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r) out.push_back(gwksAdjustments->Cells(r, p.lColPeriod).Text());
    return out;
  }

  // Set Time Range from February: January is cut into the opening balances.
  void CutJanuary() {
    Ui().ExpectDialog("Set Time Range").Check("cheAllowCutting").Select("cmbFirstPeriod", "2026 Feb").Click("cmdOK");
    Ui().ExpectMsgBoxContaining("Do you want to delete all transactions", platform::kVbYes);
    ASSERT_TRUE(EP_GESetupPeriods(""));
    Ui().Finish();
  }
};

TEST_F(BalanceAgreementTest, TheAdjustmentsClosingBalanceCountsEachSideAsTheCalculationDoes) {
  WriteHousehold();
  App().Calculate();
  EXPECT_EQ(gwksAdjustments->GetRange("ptrCB").Value(), Variant(76.0))
      << gwksAdjustments->GetRange("ptrCB").Value().DebugString();
  TBSSheetParams bs;
  ASSERT_TRUE(bBSReadSheetParams(bs));
  EXPECT_EQ(gwksBalSheet->Cells(bs.lRowAdjustments, bs.lColAccruals).Value(), Variant(26.0));
  EXPECT_EQ(gwksBalSheet->Cells(bs.lRowAdjustments, bs.lColRealBalance).Value(), Variant(76.0));
}

TEST_F(BalanceAgreementTest, TheTotalsAgreeThroughACutItsUndoAndAReopen) {
  WriteHousehold();
  ExpectAllAre(3936.0, "as entered");

  const auto before = platform::WorkbookSnapshot::Take(*book_);
  CutJanuary();
  // Nothing is left dated in January, the row without categories included; the openings
  // took January as the calculation counts it: Current 1000 + 2000 - 800 = 2200, Visa
  // -100 - 20 = -120, Adjustments 50 + 15 - 4 = 61.
  EXPECT_EQ(AdjustmentPeriods(), (std::vector<std::string>{"2026 Feb", "2026 Mar", "2026 Apr", "2026 Apr"}));
  EXPECT_EQ(DataSheet("Current")->GetRange("ptrOpeningBalance").Value(), Variant(2200.0));
  EXPECT_EQ(DataSheet("Visa")->GetRange("ptrOpeningBalance").Value(), Variant(-120.0));
  EXPECT_EQ(gwksAdjustments->GetRange("ptrOB").Value(), Variant(61.0));
  ExpectAllAre(3936.0, "after the cut");

  User().Undo();
  std::vector<std::string> diffs = platform::Differences(before, platform::WorkbookSnapshot::Take(*book_));
  std::erase_if(diffs, [](const std::string& d) { return d.rfind("sheet 'Tech' B4:", 0) == 0; });
  EXPECT_EQ(diffs, std::vector<std::string>{});
  ExpectAllAre(3936.0, "after the Undo");

  CutJanuary();
  book_ = SaveCloseAndReopen("Household.xlsm");
  ASSERT_TRUE(book_);
  ASSERT_EQ(gwkbAccountsBook, book_);
  ExpectAllAre(3936.0, "saved and opened again");
}

// An amount held as text ("2,000.00" as a statement or a paste may leave it) is no amount
// to the sheet's totals or the Balance Sheet, so the calculation does not count it
// either, nor does a cut carry it into an opening balance: Current's January Salary and
// the January plus-side adjustment of 15 as text leave 3936 - 2000 - 15 = 1921, before the
// cut and after it (Current opens with 1000 - 800 = 200, the Adjustments with 50 - 4 = 46).
TEST_F(BalanceAgreementTest, AnAmountHeldAsTextCountsNowhere) {
  WriteHousehold();
  auto current = DataSheet("Current");
  current->Unprotect("");
  current->GetRange("E11").SetConstant(Variant("2,000.00"));
  ProtectSheetByType(current, shtAccountData);
  gwksAdjustments->Unprotect("");
  gwksAdjustments->GetRange("C7").SetConstant(Variant("15"));
  ProtectSheetByType(gwksAdjustments, shtAdjustments);
  ExpectAllAre(1921.0, "as entered");
  CutJanuary();
  EXPECT_EQ(current->GetRange("ptrOpeningBalance").Value(), Variant(200.0));
  EXPECT_EQ(gwksAdjustments->GetRange("ptrOB").Value(), Variant(46.0));
  ExpectAllAre(1921.0, "after the cut");
}

}  // namespace
}  // namespace velmora
