// Calculate on a hand-made book from the real template: the Income Statement's category
// values and Balance b/f, the budgets' actuals and balances, ptrISBalance and the totals
// the sheets compute from them, against figures worked out by hand; then again after
// changes, and the cases where nothing may be written.
//
// The category rows are put on both sheets by hand and the category list, the period
// columns and the budgets are handed to the calculation through the services' stand-ins
// (calc_support::TReport), so that the calculation is checked on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "book/accounts_sheet.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "budgets/services.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "income/calc_book_support.h"
#include "income/calculation.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "income/services.h"
#include "platform/sheets/range.h"
#include "platform/system/test_folder.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using calc_support::NewCategory;
using calc_support::NewPeriod;

constexpr long kJan = 24000 + 26 * 12;  // January 2026
constexpr long kFeb = kJan + 1, kMar = kJan + 2, kApr = kJan + 3;
const std::string kCafe = "Caf\xC3\xA9";

class CalculateTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    ASSERT_EQ(gwkbAccountsBook, book_);
    calc_support::SetTimeRange(*book_, kJan, lLast_);
    if (bWithAccounts_) calc_support::AddAccounts({"Current", "Visa"});
    report_.vCategoryRows = vCategoryRows_;
    if (bStandIns_) report_.Install();
  }

  std::vector<platform::Variant> IncomeColumn(long j) { return report_.IncomeColumn(j); }
  std::vector<platform::Variant> ActualColumn(long k) { return report_.ActualColumn(k); }

  // The book of the figures below: two accounts and the Adjustments sheet over January
  // to April.
  void WriteBook() {
    using calc_support::DataSheet;
    calc_support::AppendRows(DataSheet("Current"), {{kJan, "Salary", 2000.0},
                                                    {kJan, "Rent", -800.0},
                                                    {kFeb, kCafe, -12.34},
                                                    {kMar, "", -50.0},
                                                    {kApr, "salary", 2000.0}});
    calc_support::SetOpeningBalance(DataSheet("Current"), "ptrOpeningBalance", 1000.0);
    calc_support::AppendRows(DataSheet("Visa"), {{kJan, kCafe, -20.5}, {kFeb, "Rent", -0.125}, {kMar, "Home", -30.0}});
    calc_support::SetOpeningBalance(DataSheet("Visa"), "ptrOpeningBalance", -100.0);
    calc_support::AppendAdjustments({{kFeb, "Rent", kCafe, 10.0}, {kMar, "", "Salary", 5.0}});
  }

  // The category rows (the last one Unallocated), the time range's last month and
  // whether the two accounts are added; a derived fixture sets them before SetUp.
  std::vector<std::pair<std::string, long>> vCategoryRows_ = {{"Salary", rtItem},       {"Home", rtHeader},
                                                              {"Rent", rtItem},         {kCafe, rtItem},
                                                              {"Home total", rtTotal1}, {"Unallocated", rtUnallocated}};
  long lLast_ = kApr;
  bool bWithAccounts_ = true;
  bool bStandIns_ = true;

  std::shared_ptr<platform::Workbook> book_;
  calc_support::TReport report_;
  std::vector<std::shared_ptr<CPeriod>>& periods_ = report_.vPeriods;
  std::vector<std::pair<long, long>>& budgets_ = report_.vBudgets;
};

using platform::Variant;
const Variant kKept;  // header and total rows keep their (empty) content

void ExpectColumn(const std::vector<Variant>& actual, const std::vector<Variant>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i + 1);
    if (expected[i].IsDouble()) {
      ASSERT_TRUE(actual[i].IsDouble()) << actual[i].DebugString();
      EXPECT_NEAR(actual[i].Number(), expected[i].Number(), 1e-9);
    } else {
      EXPECT_EQ(actual[i], expected[i]);
    }
  }
}

// Monthly nets: Current 1200, -12.34, -50, 2000; Visa -20.5, -0.12, -30, 0; Adjustments
// 0, 0, 5, 0. Opening balances 1000, -100, 0: Balance b/f 900, 2079.5, 2067.04, 1992.04.
TEST_F(CalculateTest, FillsPeriodColumnsBudgetActualsAndClosingBalance) {
  WriteBook();
  periods_ = {NewPeriod(kJan, 1),     NewPeriod(kMar, 3),     NewPeriod(kApr, DURATION_ALL, 2),
              NewPeriod(kFeb, 12, 3), NewPeriod(kApr, 1, -1), NewPeriod(kApr, 1)};
  budgets_ = {{kApr, 2}, {kApr + 8, 12}, {kApr + 8, 3}, {kJan - 1, 12}};
  // What stands in the cells before: a text where a figure goes, text looking like the
  // figure, a formula giving it, and contents of the header and total rows.
  gwksIncStat->Unprotect("");
  gwksIncStat->Cells(7, 2).SetConstant(Variant("x"));
  gwksIncStat->Cells(7, 7).SetConstant(Variant("2000"));
  gwksIncStat->Cells(9, 3).SetFormula(Variant("=-800-10.12"));
  gwksIncStat->Cells(8, 2).SetConstant(Variant("group"));
  gwksIncStat->Cells(11, 3).SetFormula(Variant("=C9+C10"));

  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;

  ExpectColumn(IncomeColumn(1), {2000.0, Variant("group"), -800.0, -20.5, kKept, 0.0, 900.0});
  ExpectColumn(IncomeColumn(2), {2005.0, kKept, -810.12, -22.84, -832.96, -80.0, 900.0});
  ExpectColumn(IncomeColumn(3), {0.0, kKept, -0.12, -20.5, kKept, -30.0, -100.0});  // Visa, all months
  ExpectColumn(IncomeColumn(4), {0.0, kKept, -10.0, 10.0, kKept, 0.0, 0.0});        // <Adj>, Jan-Feb
  ExpectColumn(IncomeColumn(5), {0.0, kKept, 0.0, 0.0, kKept, 0.0, 0.0});           // a gone account
  ExpectColumn(IncomeColumn(6), {2000.0, kKept, 0.0, 0.0, kKept, 0.0, 1992.04});
  EXPECT_FALSE(gwksIncStat->Cells(9, 3).HasFormula());
  EXPECT_TRUE(gwksIncStat->ProtectContents());

  ExpectColumn(ActualColumn(1), {2005.0, kKept, 0.0, 0.0, kKept, -80.0, 2067.04});       // Mar-Apr
  ExpectColumn(ActualColumn(2), {4005.0, kKept, -810.12, -22.84, kKept, -80.0, 900.0});  // beyond the end
  ExpectColumn(ActualColumn(3), {0.0, kKept, 0.0, 0.0, kKept, 0.0, 3992.04});            // after the range
  ExpectColumn(ActualColumn(4), {0.0, kKept, 0.0, 0.0, kKept, 0.0, 900.0});              // before the range
  EXPECT_TRUE(gwksBudgets->ProtectContents());

  EXPECT_NEAR(gwksTech->GetRange("ptrISBalance").Value().Number(), 3992.04, 1e-9);
  EXPECT_EQ(gsCalculatedBook, book_->Name());
}

// An up-to-date book writes nothing but the closing balance; changed transactions change
// the figures at the next run.
TEST_F(CalculateTest, WritesOnlyWhatChangedAndFollowsChanges) {
  WriteBook();
  periods_ = {NewPeriod(kFeb, 2), NewPeriod(kApr, 1)};
  budgets_ = {{kApr, 4}};
  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
  // A write would now need the password.
  gwksIncStat->Unprotect("");
  gwksIncStat->Protect("secret");
  gwksBudgets->Unprotect("");
  gwksBudgets->Protect("secret");
  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
  gwksIncStat->Unprotect("secret");
  gwksBudgets->Unprotect("secret");

  auto visa = calc_support::DataSheet("Visa");
  visa->Unprotect("");
  visa->Cells(11, 5).SetValue(Variant(-40.5));                     // Jan Café: -20.5 becomes -40.5
  calc_support::AppendRows(visa, {{kApr, "Rent", -700.0}});        // a new April row
  calc_support::AppendAdjustments({{kJan, "Salary", "", 100.0}});  // a one-sided adjustment
  calc_support::SetOpeningBalance(gwksAdjustments, "ptrOB", 50.0);
  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;

  // Jan net 1179.5 - 20 - 100 = 1059.5; opening 950: Balance b/f Jan 950, Mar 950 + 1059.5 - 12.46.
  ExpectColumn(IncomeColumn(1), {1900.0, kKept, -810.12, -42.84, kKept, 0.0, 950.0});
  ExpectColumn(IncomeColumn(2), {2000.0, kKept, -700.0, 0.0, kKept, 0.0, 1922.04});
  ExpectColumn(ActualColumn(1), {3905.0, kKept, -1510.12, -42.84, kKept, -80.0, 950.0});
  EXPECT_NEAR(gwksTech->GetRange("ptrISBalance").Value().Number(), 950 + 1059.5 - 12.46 - 75 + 1300, 1e-9);
}

// Without a time range nothing is counted or written, yet the book counts as calculated;
// a calculation started inside a running one returns at once.
TEST_F(CalculateTest, NoTimeRangeOrRunningCalculationWritesNothing) {
  WriteBook();
  periods_ = {NewPeriod(kJan, 1)};
  book_->WorkbookNames().Item("lstPeriods")->SetRefersTo("='" + gwksLists->Name() + "'!$A$2");
  gwksLists->Unprotect("");
  gwksLists->GetRange("A2:A5").ClearContents();
  ASSERT_TRUE(EP_CACalculate(true));
  EXPECT_TRUE(gwksIncStat->Cells(7, 2).Value().IsEmpty());
  EXPECT_TRUE(gwksTech->GetRange("ptrISBalance").Value().IsEmpty() ||
              gwksTech->GetRange("ptrISBalance").Value() == Variant(0.0));
  EXPECT_EQ(gsCalculatedBook, book_->Name());

  calc_support::SetTimeRange(*book_, kJan, kApr);
  gsCalculatedBook.clear();
  bool bInner = false;
  gBudgetServices.bBUReadISCategories = [&, outer = gBudgetServices.bBUReadISCategories](
                                            CollectionPtr<CISCategory>& col, const CollectionPtr<CPeriod>& b, bool m) {
    bInner = EP_CACalculate(false);  // nested: True without doing anything
    return outer(col, b, m);
  };
  ASSERT_TRUE(EP_CACalculate(false));
  EXPECT_TRUE(bInner);
  EXPECT_DOUBLE_EQ(gwksIncStat->Cells(7, 2).Value().Number(), 2000.0);
}

// Showing the Income Statement of a stale book calculates it, without a word to the user.
TEST_F(CalculateTest, ShowingAStaleIncomeStatementCalculatesIt) {
  WriteBook();
  periods_ = {NewPeriod(kJan, 1)};
  App().Activate(*gwksAccounts);
  gsCalculatedBook.clear();
  App().Activate(*gwksIncStat);
  EXPECT_EQ(gsCalculatedBook, book_->Name());
  EXPECT_DOUBLE_EQ(gwksIncStat->Cells(7, 2).Value().Number(), 2000.0);
}

// Esc during the counting asks; Yes ends the run silently, the book stays stale and the
// figures are not written.
TEST_F(CalculateTest, EscAnsweredYesEndsTheCalculationSilently) {
  std::vector<calc_support::TRow> rows(2500, {kJan, "Salary", 1.0});
  calc_support::AppendRows(calc_support::DataSheet("Current"), rows);
  periods_ = {NewPeriod(kJan, 1)};
  System().keyboard.PressAtPoll(1);
  Ui().ExpectMsgBox("Interrupt the calculation?", platform::kVbYes);
  EXPECT_FALSE(EP_CACalculate(true));
  Ui().Finish();
  EXPECT_EQ(gsCalculatedBook, "");
  EXPECT_TRUE(gwksIncStat->Cells(7, 2).Value().IsEmpty());
  EXPECT_EQ(PendingError().lNumber, 0);
}

// A failure leaves the book stale and, as a command, tells the user.
TEST_F(CalculateTest, AFailureKeepsTheBookStaleAndIsShownAsACommand) {
  WriteBook();
  gIncomeServices.bISReadPeriods = [](CollectionPtr<CPeriod>&, const CollectionPtr<CAccount>&, long, long) {
    bHandleError("IS_IncStat", "bISReadPeriods", "", false, {9, "Subscript out of range (bISReadPeriods)"});
    return false;
  };
  Ui().ExpectMsgBox("Subscript out of range (bISReadPeriods)");
  EXPECT_FALSE(EP_CACalculate(true));
  Ui().Finish();
  EXPECT_EQ(gsCalculatedBook, "");
  EXPECT_FALSE(EP_CACalculate(false));
  EXPECT_EQ(gsCalculatedBook, "");
}

// The same book with its report written by the category, period and budget writers and
// read back by their readers: the figures, and the totals, Net surplus and Balance c/f
// the sheets' own formulas make of them.
class CalculateWithWritersTest : public CalculateTest {
 protected:
  void SetUp() override {
    bStandIns_ = false;
    CalculateTest::SetUp();
  }

  // The book above with its categories, a monthly, a quarterly and a two-month column of
  // one account, and a budget, each put there by its writer.
  void WriteReport(CollectionPtr<CAccount>& accounts) {
    WriteBook();
    auto categories = NewCollection<CISCategory>();
    for (const auto& [sCaption, enType] : vCategoryRows_) categories->Add(NewCategory(sCaption, enType));
    ASSERT_TRUE(bBUWriteISCategories(categories, 0)) << PendingError().sDescription;
    ASSERT_TRUE(bACReadAccounts(accounts));
    ACAddAdjAccount(accounts);
    auto periods = NewCollection<CPeriod>();
    for (const auto& p : {NewPeriod(kJan, 1), NewPeriod(kMar, 3), NewPeriod(kApr, DURATION_ALL, 2)}) periods->Add(p);
    ASSERT_EQ(bISWritePeriods(periods, accounts, Variant()), rcDone) << PendingError().sDescription;
    auto budgets = NewCollection<CPeriod>();
    budgets->Add(NewPeriod(kApr, 2));
    ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
  }
};

TEST_F(CalculateWithWritersTest, ReportWrittenByTheWritersShowsTheFiguresAndTheirTotals) {
  CollectionPtr<CAccount> accounts;
  ASSERT_NO_FATAL_FAILURE(WriteReport(accounts));
  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;

  // The columns in the order the book sorts them; each found by its period.
  CollectionPtr<CPeriod> read;
  ASSERT_TRUE(bISReadPeriods(read, accounts, kJan, kApr));
  ASSERT_EQ(read->Count(), 3);
  TISSheetParams is;
  ASSERT_TRUE(bISReadSheetParams(is));
  struct Column {
    std::shared_ptr<CPeriod> period;
    std::vector<double> figures;  // categories 1..6, Net surplus, Balance b/f, Balance c/f
  };
  const Column kColumns[] = {
      {NewPeriod(kJan, 1), {2000, 0, -800, -20.5, -820.5, 0, 1179.5, 900, 2079.5}},
      {NewPeriod(kMar, 3), {2005, 0, -810.12, -22.84, -832.96, -80, 1092.04, 900, 1992.04}},
      {NewPeriod(kApr, DURATION_ALL, 2), {0, 0, -0.12, -20.5, -20.62, -30, -50.62, -100, -150.62}},
  };
  for (const Column& c : kColumns) {
    const long j = lISFindPeriod(read, *c.period);
    SCOPED_TRACE(testing::Message() << "column " << j);
    ASSERT_GT(j, 0);
    const int col = static_cast<int>(is.lColBeforePeriods + j);
    for (long i = 1; i <= 6; ++i) {
      if (i == 2) continue;  // the group header shows nothing
      EXPECT_NEAR(gwksIncStat->Cells(static_cast<int>(is.lRowHeader + i), col).Value().Number(), c.figures[i - 1], 1e-9)
          << "row " << i;
    }
    EXPECT_NEAR(gwksIncStat->Cells(static_cast<int>(is.lRowNetSurplus), col).Value().Number(), c.figures[6], 1e-9);
    EXPECT_NEAR(gwksIncStat->Cells(static_cast<int>(is.lRowBalanceBF), col).Value().Number(), c.figures[7], 1e-9);
    EXPECT_NEAR(gwksIncStat->Cells(static_cast<int>(is.lRowBalanceCF), col).Value().Number(), c.figures[8], 1e-9);
  }

  CollectionPtr<CPeriod> readBudgets;
  ASSERT_TRUE(bBUReadBudgets(readBudgets, false));
  ASSERT_EQ(readBudgets->Count(), 1);
  TBUSheetParams bu;
  ASSERT_TRUE(bBUReadSheetParams(bu));
  const int actual = static_cast<int>(readBudgets->Item(1)->lColumn + 1);
  const double kActuals[] = {2005, 0, 0, 0, 0, -80};
  for (long i : {1, 3, 4, 6})
    EXPECT_NEAR(gwksBudgets->Cells(static_cast<int>(bu.lLowerHeaderRow + i), actual).Value().Number(), kActuals[i - 1],
                1e-9)
        << "budget row " << i;
  EXPECT_NEAR(gwksBudgets->Cells(static_cast<int>(bu.lBalanceBFRow), actual).Value().Number(), 2067.04, 1e-9);
  EXPECT_NEAR(gwksTech->GetRange("ptrISBalance").Value().Number(), 3992.04, 1e-9);
}

// The calculated book saved as a file and opened in LibreOffice Calc (headless, with a
// profile that recalculates every formula on load) shows the same Income Statement figures:
// the category values, subtotals, Net surplus and both balances of every period column.
// Skipped where LibreOffice is not installed.
TEST_F(CalculateWithWritersTest, TheSavedBookShowsTheSameFiguresInLibreOffice) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice Calc is not installed";
  CollectionPtr<CAccount> accounts;
  ASSERT_NO_FATAL_FAILURE(WriteReport(accounts));
  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
  TISSheetParams is;
  ASSERT_TRUE(bISReadSheetParams(is));
  const int first_row = static_cast<int>(is.lRowHeader + 1), last_row = static_cast<int>(is.lRowBalanceCF);
  const int first_col = static_cast<int>(is.lColBeforePeriods + 1), last_col = first_col + 2;
  const std::string sheet = gwksIncStat->Name();

  platform::TestFolder folder;
  const std::string dir = folder.path();
  platform::SaveOptions options;
  options.full_calc_on_load = true;
  platform::WriteWorkbookFile(*book_, dir + "/Book.xlsx", options);
  ASSERT_TRUE(platform::xlsx_test::RunSoffice(dir, "--convert-to xlsx --outdir out Book.xlsx")) << "soffice failed";
  const auto converted = platform::LoadWorkbook(dir + "/out/Book.xlsx").book;
  auto theirs = converted->GetWorksheet(sheet);
  ASSERT_TRUE(theirs) << sheet;

  int figures = 0;
  for (int r = first_row; r <= last_row; ++r) {
    for (int c = first_col; c <= last_col; ++c) {
      const Variant ours = gwksIncStat->Cells(r, c).Value();
      const Variant other = theirs->Cells(r, c).Value();
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      if (ours.IsNumeric()) {
        ASSERT_TRUE(other.IsNumeric()) << other.DebugString();
        EXPECT_NEAR(other.Number(), ours.Number(), 1e-9);
        ++figures;
      } else {
        EXPECT_FALSE(other.IsNumeric()) << other.DebugString();
      }
    }
  }
  EXPECT_GE(figures, 3 * 8) << "the columns carry their figures";
}

// A generated book of a few thousand transactions against a monthly-by-category sum
// worked out here in whole cents: every monthly column, the column of one account over
// all months, the Balance b/f row and the closing balance.
class CrossCheckTest : public CalculateTest {
 protected:
  static constexpr long kCategories = 8;
  static constexpr long kMonths = 12;
  static constexpr long kAccounts = 5;

  void SetUp() override {
    vCategoryRows_.clear();
    for (long c = 1; c <= kCategories; ++c) vCategoryRows_.emplace_back("Category " + std::to_string(c), rtItem);
    vCategoryRows_.emplace_back("Unallocated", rtUnallocated);
    lLast_ = kJan + kMonths - 1;
    bWithAccounts_ = false;
    CalculateTest::SetUp();
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> v;
    for (long c = 1; c <= kCategories; ++c) v.push_back("Category " + std::to_string(c));
    return v;
  }
};

TEST_F(CrossCheckTest, IncomeStatementEqualsAnIndependentMonthlySumByCategory) {
  const calc_support::TGeneratedBook g = calc_support::GenerateRows(7, 3000, kAccounts, 150, Captions(), kJan, lLast_);
  calc_support::WriteGenerated(g);
  std::vector<long long> vOpening;  // cents
  for (long a = 1; a <= kAccounts; ++a) {
    vOpening.push_back(a * 10000 - 25);
    calc_support::SetOpeningBalance(calc_support::DataSheet(g.vAccounts[a - 1]), "ptrOpeningBalance",
                                    static_cast<double>(vOpening.back()) / 100);
  }
  for (long m = 1; m <= kMonths; ++m) periods_.push_back(NewPeriod(kJan + m - 1, 1));
  periods_.push_back(NewPeriod(lLast_, DURATION_ALL, 2));  // the second account alone

  // The independent sums: cents by category (1..8, 9 Unallocated) and month, all
  // accounts and the second account alone.
  const long nCat = kCategories + 1;
  auto index = [&](const std::string& s) -> long {
    for (long c = 1; c <= kCategories; ++c) {
      const std::string name = "Category " + std::to_string(c);
      if (s.size() == name.size() && std::equal(s.begin(), s.end(), name.begin(), [](char x, char y) {
            return toupper(static_cast<unsigned char>(x)) == toupper(static_cast<unsigned char>(y));
          }))
        return c;
    }
    return nCat;
  };
  auto cents = [](double d) { return static_cast<long long>(d * 100 + (d < 0 ? -0.5 : 0.5)); };
  std::vector<std::vector<long long>> all(nCat + 1, std::vector<long long>(kMonths + 1)), second = all;
  std::vector<long long> net(kMonths + 1);
  for (long a = 1; a <= kAccounts; ++a)
    for (const calc_support::TRow& r : g.vAccountRows[a - 1]) {
      const long m = r.lPeriod - kJan + 1, c = index(r.sCategory);
      all[c][m] += cents(r.dAmount);
      net[m] += cents(r.dAmount);
      if (a == 2) second[c][m] += cents(r.dAmount);
    }
  for (const calc_support::TAdjRow& r : g.vAdjustments) {
    const long m = r.lPeriod - kJan + 1;
    if (!r.sMinus.empty()) all[index(r.sMinus)][m] -= cents(r.dAmount), net[m] -= cents(r.dAmount);
    if (!r.sPlus.empty()) all[index(r.sPlus)][m] += cents(r.dAmount), net[m] += cents(r.dAmount);
  }

  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;

  long long balance = 0;
  for (long long o : vOpening) balance += o;
  for (long m = 1; m <= kMonths; ++m) {
    SCOPED_TRACE(testing::Message() << "month " << m);
    const std::vector<Variant> column = IncomeColumn(m);
    for (long c = 1; c <= nCat; ++c)
      EXPECT_NEAR(column[c - 1].Number(), static_cast<double>(all[c][m]) / 100, 1e-6) << "category " << c;
    EXPECT_NEAR(column[nCat].Number(), static_cast<double>(balance) / 100, 1e-6) << "Balance b/f";
    balance += net[m];
  }
  const std::vector<Variant> column = IncomeColumn(kMonths + 1);
  for (long c = 1; c <= nCat; ++c) {
    long long sum = 0;
    for (long m = 1; m <= kMonths; ++m) sum += second[c][m];
    EXPECT_NEAR(column[c - 1].Number(), static_cast<double>(sum) / 100, 1e-6) << "second account, category " << c;
  }
  EXPECT_NEAR(column[nCat].Number(), static_cast<double>(vOpening[1]) / 100, 1e-6);
  EXPECT_NEAR(gwksTech->GetRange("ptrISBalance").Value().Number(), static_cast<double>(balance) / 100, 1e-6);
}

}  // namespace
}  // namespace velmora
