/*
 * Checks the report record types through their public members: copying and comparing a
 * CISCategory, how a CPeriod stores its duration and parses its name, splitting a block of cells
 * into per-month shares and merging months back, deep copies, and sort keys under the process-wide
 * sort globals. Cell blocks are one-column VariantArrays indexed from 1, built and read back by
 * the helpers below. The tests pair 24014 with "2001 Mar" and 24134 with "2011 Mar", 120 apart, so
 * a period counts months; a period names its last month, so 24011 with duration 12 covers 24000 to
 * 24011.
 */
#include "foundation/report_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/globals.h"

namespace velmora {
namespace {

using platform::CellError;
using platform::Variant;
using platform::VariantArray;

// Wraps the cells as a rows-by-1 block, row i+1 holding cells[i], so a test can state a data
// column as a plain list.
Variant Column(const std::vector<Variant>& cells) {
  VariantArray block(static_cast<long>(cells.size()), 1);
  for (size_t i = 0; i < cells.size(); ++i) block(static_cast<long>(i) + 1, 1) = cells[i];
  return Variant(block);
}

// Reads column 1 of a block back into a list, the inverse of Column; the column must hold an
// array.
std::vector<Variant> Cells(const Variant& column) {
  std::vector<Variant> cells;
  for (long r = 1; r <= column.Array().Rows(); ++r) cells.push_back(column.Array()(r, 1));
  return cells;
}

// Duration goes through the lDuration setter, so a value below 2 is stored as 1.
std::shared_ptr<CPeriod> Budget(long period, long duration, const std::vector<Variant>& cells) {
  auto budget = std::make_shared<CPeriod>();
  budget->lPeriod = period;
  budget->lDuration(duration);
  budget->vDataColumn = Column(cells);
  return budget;
}

TEST(CISCategoryTest, CopyCompareAndClear) {
  CISCategory source;
  source.sCaption = "Food";
  source.enType = rtItem;
  source.enOldType = rtHeader;
  source.lReplaceTo = 4;
  source.lOrdNumber = 3;
  source.bHasBudgets = true;
  source.vBudDataRowFormula = Column({Variant("=A1"), Variant("=B1")});
  source.vBudDataRowValue = Variant(5.0);
  source.vIncDataRow = Column({Variant(1.0)});
  source.colRelAccounts->Add(std::make_shared<CAccount>());

  CISCategory copy;
  // Copy leaves colRelAccounts empty even though the source holds one account, as the count check
  // below shows.
  copy.Copy(source);
  EXPECT_EQ(copy.sCaption, "Food");
  EXPECT_EQ(copy.enType, rtItem);
  EXPECT_EQ(copy.enOldType, rtHeader);
  EXPECT_EQ(copy.lReplaceTo, 4);
  EXPECT_EQ(copy.lOrdNumber, 3);
  EXPECT_TRUE(copy.bHasBudgets);
  EXPECT_EQ(copy.vBudDataRowFormula, source.vBudDataRowFormula);
  EXPECT_EQ(copy.vBudDataRowValue, source.vBudDataRowValue);
  EXPECT_EQ(copy.vIncDataRow, source.vIncDataRow);
  EXPECT_EQ(copy.colRelAccounts->Count(), 0);

  // The blocks are copies: changing the copy leaves the source as it was.
  copy.vBudDataRowFormula.MutableArray()(1, 1) = Variant("=Z9");
  EXPECT_EQ(source.vBudDataRowFormula.Array()(1, 1), Variant("=A1"));

  // Equal fields compare equal; a caption differing only in case, or a different enType, makes
  // bCompare false.
  EXPECT_TRUE(copy.bCompare(source));
  copy.sCaption = "food";
  EXPECT_FALSE(copy.bCompare(source));  // captions compare case-sensitively
  copy.sCaption = "Food";
  copy.enType = rtTotal1;
  EXPECT_FALSE(copy.bCompare(source));

  // ClearRelAccounts empties the collection however many accounts it holds.
  source.colRelAccounts->Add(std::make_shared<CAccount>());
  source.ClearRelAccounts();
  EXPECT_EQ(source.colRelAccounts->Count(), 0);

  // Used as a setter, sType parses a type name; a name it does not know gives rtNone, whose name
  // reads back as empty text.
  source.sType("Total2");
  EXPECT_EQ(source.enType, rtTotal2);
  source.sType("Group subtotal");
  EXPECT_EQ(source.enType, rtNone);
  EXPECT_EQ(source.sType(), "");
}

TEST(CPeriodTest, DurationBelowTwoIsOne) {
  CPeriod period;
  EXPECT_EQ(period.lDuration(), 1);
  struct Case {
    long given;
    long stored;
  };
  // Every given duration below 2, including 0 and negatives, is stored as 1; DURATION_ALL is
  // stored as 1000, which is what dSortKey later sees.
  const Case kCases[] = {{0, 1}, {1, 1}, {-5, 1}, {2, 2}, {12, 12}, {DURATION_ALL, 1000}};
  for (const auto& c : kCases) {
    period.lDuration(c.given);
    EXPECT_EQ(period.lDuration(), c.stored) << c.given;
  }
}

TEST(CPeriodTest, PeriodNameAndColumns) {
  CPeriod period;
  // "2001 Mar" parses to 24014; a name without a year, such as "March", gives -1 and reads back as
  // empty text.
  period.sPeriod("2001 Mar");
  EXPECT_EQ(period.lPeriod, 24014);
  EXPECT_EQ(period.sPeriod(), "2001 Mar");
  period.sPeriod("March");
  EXPECT_EQ(period.lPeriod, -1);
  EXPECT_EQ(period.sPeriod(), "");

  // With no months, lFirstColumn is lColumn itself and lLastColumn is two past it here, 8 to 10.
  period.lColumn = 8;
  EXPECT_EQ(period.lFirstColumn(), 8);
  EXPECT_EQ(period.lLastColumn(), 10);
  period.lPeriod = 24014;
  period.lDuration(2);
  // Once months exist, lFirstColumn comes from the first item of colMonths, not from the smallest
  // column among them.
  period.CreateMonths();
  period.colMonths->Item(1)->lColumn = 20;
  period.colMonths->Item(2)->lColumn = 11;
  EXPECT_EQ(period.lFirstColumn(), 20);  // the first item, whatever the months' order
}

TEST(CPeriodTest, CreateMonthsReplacesTheMonthsEarliestFirst) {
  CPeriod period;
  period.lPeriod = 24014;
  period.lDuration(3);
  // The old collection is held so the test can see that CreateMonths swaps in a new one: the extra
  // month added here stays in the old collection only.
  auto old_months = period.colMonths;
  old_months->Add(std::make_shared<CPeriod>());
  period.CreateMonths();
  ASSERT_EQ(period.colMonths->Count(), 3);
  EXPECT_NE(period.colMonths, old_months);
  EXPECT_EQ(old_months->Count(), 1);
  // For period 24014 of 3 months the months are 24012, 24013 and 24014, earliest first, each one
  // month long with no data yet.
  for (long k = 1; k <= 3; ++k) {
    const auto& month = period.colMonths->Item(k);
    EXPECT_EQ(month->lPeriod, 24011 + k);
    EXPECT_EQ(month->lDuration(), 1);
    EXPECT_TRUE(month->vDataColumn.IsEmpty());
  }
  EXPECT_EQ(period.lFirstMonth, 1);
}

TEST(CPeriodTest, DivideDataColumn) {
  struct Case {
    const char* label;
    Variant element;
    long divisor;
    Variant divided;
  };
  // Brackets follow the top-level operator: +, a leading minus, & and comparisons get brackets
  // before the /n, * does not. Numeric text and numbers become formulas; empty and error cells
  // become empty text; text that is no amount, and divisors 0 or 1, leave the cell as it was.
  const Case kCases[] = {
      {"sum is bracketed", Variant("=A1+B1"), 12, Variant("=(A1+B1)/12")},
      {"product is not", Variant("=A1*2"), 12, Variant("=A1*2/12")},
      {"value becomes a formula", Variant("1200"), 12, Variant("=1200/12")},
      {"number becomes invariant formula text", Variant(1234.5), 3, Variant("=1234.5/3")},
      {"negative formula", Variant("=-5"), 3, Variant("=(-5)/3")},
      {"concatenation is bracketed", Variant("=A1&\"\""), 2, Variant("=(A1&\"\")/2")},
      {"comparison is bracketed", Variant("=IF(A1>0,A1,0)"), 2, Variant("=(IF(A1>0,A1,0))/2")},
      {"empty stays empty text", Variant(), 3, Variant("")},
      {"error value becomes empty text", Variant(CellError::NA), 3, Variant("")},
      {"divisor 1 changes nothing", Variant("=A1+B1"), 1, Variant("=A1+B1")},
      {"divisor 0 changes nothing", Variant("100"), 0, Variant("100")},
      {"a note is no amount to divide", Variant("see note"), 12, Variant("see note")},
  };
  for (const auto& c : kCases) {
    CPeriod period;
    period.vDataColumn = Column({c.element});
    period.DivideDataColumn(c.divisor);
    EXPECT_EQ(period.vDataColumn.Array()(1, 1), c.divided) << c.label;
  }
  // A data column that holds no array is left untouched.
  CPeriod no_block;
  no_block.vDataColumn = Variant("=A1");
  no_block.DivideDataColumn(12);
  EXPECT_EQ(no_block.vDataColumn, Variant("=A1"));
}

TEST(CPeriodTest, SplitByMonthsSharesTheBudgetEqually) {
  // Duration 12 ending at 24011 gives months 24000 to 24011; each share is the cell divided by 12,
  // written as DivideDataColumn would write it.
  auto budget = Budget(24011, 12, {Variant("=A1+B1"), Variant(), Variant("600"), Variant("see note")});
  budget->sBalanceBF = "=C5";
  budget->SplitByMonths();
  ASSERT_TRUE(budget->bBrokendown);
  ASSERT_EQ(budget->colMonths->Count(), 12);
  for (long k = 1; k <= 12; ++k) {
    const auto& month = budget->colMonths->Item(k);
    EXPECT_EQ(month->lPeriod, 24000 + k - 1);
    // A note goes to the first month as it is.
    EXPECT_EQ(Cells(month->vDataColumn), (std::vector<Variant>{Variant("=(A1+B1)/12"), Variant(""), Variant("=600/12"),
                                                               Variant(k == 1 ? "see note" : "")}))
        << k;
    // The balance brought forward, like the note, goes to the first month only.
    EXPECT_EQ(month->sBalanceBF, k == 1 ? "=C5" : "") << k;
  }
  // The budget's own column is left as it was.
  EXPECT_EQ(budget->vDataColumn.Array()(1, 1), Variant("=A1+B1"));

  // bBrokendown guards SplitByMonths: a second call keeps the months' edited data instead of
  // splitting again.
  budget->colMonths->Item(1)->vDataColumn = Column({Variant("changed")});
  budget->SplitByMonths();  // already broken down: nothing happens
  EXPECT_EQ(budget->colMonths->Item(1)->vDataColumn.Array()(1, 1), Variant("changed"));
}

// Merging months back into budgets: the budget named by (period, duration) takes the
// months of `source` that fall within it.
TEST(CPeriodTest, CopyBudgetDataByMonths) {
  // A budget ending 24011 split by SplitByMonths, so its months hold shares such as "=(A1+B1)/12".
  auto split = [](std::vector<Variant> cells, long duration) {
    auto budget = Budget(24011, duration, cells);
    budget->sBalanceBF = "=B4";
    budget->SplitByMonths();
    return budget;
  };
  // Months filled directly with the given cells, so the merge sees amounts that are not shares of
  // one budget cell.
  auto months_of = [](const std::vector<std::vector<Variant>>& month_cells) {
    // A split budget whose months hold the given cells, ending December 2000.
    auto budget = Budget(24011, static_cast<long>(month_cells.size()), std::vector<Variant>(month_cells[0].size()));
    budget->CreateMonths();
    for (size_t k = 0; k < month_cells.size(); ++k) {
      budget->colMonths->Item(static_cast<long>(k) + 1)->vDataColumn = Column(month_cells[k]);
    }
    budget->bBrokendown = true;
    return budget;
  };
  // The target covers `duration` months ending at `period`; `merged` is its data column after the
  // merge.
  struct Case {
    const char* label;
    std::shared_ptr<CPeriod> source;
    long period;
    long duration;
    std::vector<Variant> merged;
  };
  // Equal shares making up the whole split give the original back ("=1200/12" twelve times gives
  // "=1200"); fewer shares stay a sum. Other months join with +, a negative formula bringing its
  // own minus ("=100" and "=-50" give "=100-50"). One value stays a value, two become a formula;
  // empty and error months add nothing. Period 24010 for 1 month takes only the second of 24009 to
  // 24011, giving "2"; 24020 for 3 months covers 24018 to 24020, past every month, leaving the
  // cell empty.
  const Case kCases[] = {
      {"all twelve shares of a sum", split({Variant("=A1+B1")}, 12), 24011, 12, {Variant("=A1+B1")}},
      {"all twelve shares of a product", split({Variant("=A1*2")}, 12), 24011, 12, {Variant("=A1*2")}},
      {"all shares of a value", split({Variant("1200")}, 12), 24011, 12, {Variant("=1200")}},
      {"all shares of a negative formula", split({Variant("=-5")}, 3), 24011, 3, {Variant("=-5")}},
      {"a split note comes back unchanged", split({Variant("see note")}, 12), 24011, 12, {Variant("see note")}},
      {"two shares stay a sum", split({Variant("=A1+B1")}, 12), 24001, 2, {Variant("=(A1+B1)/12+(A1+B1)/12")}},
      {"two months", months_of({{Variant("=100")}, {Variant("=50")}}), 24011, 2, {Variant("=100+50")}},
      {"negative month appended directly",
       months_of({{Variant("=100")}, {Variant("=-50")}}),
       24011,
       2,
       {Variant("=100-50")}},
      {"value with an empty month", months_of({{Variant("100")}, {Variant()}}), 24011, 2, {Variant("100")}},
      {"values become a formula", months_of({{Variant("100")}, {Variant("25")}}), 24011, 2, {Variant("=100+25")}},
      {"empty months stay empty", months_of({{Variant()}, {Variant(CellError::NA)}}), 24011, 2, {Variant()}},
      {"only the months in common",
       months_of({{Variant("1")}, {Variant("2")}, {Variant("4")}}),
       24010,
       1,
       {Variant("2")}},
      {"a note beside amounts is no amount",
       months_of({{Variant("see note")}, {Variant("=50")}, {Variant("25")}}),
       24011,
       3,
       {Variant("=50+25")}},
      {"a note in a later month is carried as typed",
       months_of({{Variant()}, {Variant("see note")}}),
       24011,
       2,
       {Variant("see note")}},
      {"no month in common", months_of({{Variant("1")}, {Variant("2")}}), 24020, 3, {Variant()}},
      {"equal texts that are no shares are summed",
       months_of({{Variant("=A1+B1/2")}, {Variant("=A1+B1/2")}}),
       24011,
       2,
       {Variant("=A1+B1/2+A1+B1/2")}},
  };
  // Each target starts with a balance brought forward of its own; only its data column is checked
  // here.
  for (const auto& c : kCases) {
    CPeriod target;
    target.lPeriod = c.period;
    target.lDuration(c.duration);
    target.sBalanceBF = "kept";
    target.CopyBudgetDataByMonths(*c.source);
    EXPECT_EQ(Cells(target.vDataColumn), c.merged) << c.label;
  }
}

TEST(CPeriodTest, CopyBudgetDataByMonthsReadsLatestFirstMonthsFromTheirEnd) {
  // Months stored latest first: December, November, October.
  auto source = Budget(24011, 3, {Variant()});
  source->CreateMonths();
  auto months = NewCollection<CPeriod>();
  // The three months are added again in reverse so item 1 is December; lFirstMonth = 3 tells the
  // merge which item holds the earliest month.
  for (long k = 3; k >= 1; --k) months->Add(source->colMonths->Item(k));
  source->colMonths = months;
  source->lFirstMonth = 3;
  months->Item(1)->vDataColumn = Column({Variant("=30")});  // December
  months->Item(2)->vDataColumn = Column({Variant("=20")});  // November
  months->Item(3)->vDataColumn = Column({Variant("=10")});  // October
  months->Item(3)->sBalanceBF = "=October";

  CPeriod target;
  target.lPeriod = 24010;  // October and November
  target.lDuration(2);
  // The merge takes October before November, so the sum reads "=10+20", and the balance brought
  // forward comes from October, the target's first month.
  target.CopyBudgetDataByMonths(*source);
  EXPECT_EQ(Cells(target.vDataColumn), (std::vector<Variant>{Variant("=10+20")}));
  EXPECT_EQ(target.sBalanceBF, "=October");
}

TEST(CPeriodTest, CopyBudgetDataByMonthsWithoutMonthsCopiesTheBudgetData) {
  auto source = Budget(24011, 12, {Variant("=A1")});
  source->sBalanceBF = "=B1";
  CPeriod target;
  // Without months the merge copies the budget's whole data column and its balance brought
  // forward, whatever the target's period.
  target.CopyBudgetDataByMonths(*source);
  EXPECT_EQ(target.vDataColumn, source->vDataColumn);
  EXPECT_EQ(target.sBalanceBF, "=B1");

  source->CreateMonths();
  source->vDataColumn = Variant();  // months but no block
  // Months with no data and a budget with no block leave the target's column empty, replacing the
  // block copied above.
  target.CopyBudgetDataByMonths(*source);
  EXPECT_TRUE(target.vDataColumn.IsEmpty());
}

TEST(CPeriodTest, CopyIsDeep) {
  auto source = Budget(24011, 12, {Variant("=A1+B1")});
  source->lAccNumber = 2;
  source->sAccName = "Cash";
  source->lOrdNumber = 5;
  source->lColVisibility = 3;
  source->lColumn = 7;
  source->sBalanceBF = "=C1";
  source->SplitByMonths();

  CPeriod copy;
  // Copy duplicates the months collection and each month in it, so editing the copy's months or
  // block leaves the source's as they were.
  copy.Copy(*source);
  EXPECT_EQ(copy.lPeriod, 24011);
  EXPECT_EQ(copy.lDuration(), 12);
  EXPECT_EQ(copy.lAccNumber, 2);
  EXPECT_EQ(copy.sAccName, "Cash");
  EXPECT_TRUE(copy.bBrokendown);
  EXPECT_EQ(copy.lOrdNumber, 5);
  EXPECT_EQ(copy.lColVisibility, 3);
  EXPECT_EQ(copy.lColumn, 7);
  EXPECT_EQ(copy.sBalanceBF, "=C1");
  EXPECT_EQ(copy.lFirstMonth, 1);
  EXPECT_EQ(copy.vDataColumn, source->vDataColumn);
  ASSERT_EQ(copy.colMonths->Count(), 12);
  EXPECT_NE(copy.colMonths, source->colMonths);
  EXPECT_NE(copy.colMonths->Item(1), source->colMonths->Item(1));

  copy.colMonths->Item(1)->vDataColumn.MutableArray()(1, 1) = Variant("=0");
  copy.colMonths->Item(2)->lColumn = 99;
  copy.vDataColumn.MutableArray()(1, 1) = Variant("=1");
  EXPECT_EQ(source->colMonths->Item(1)->vDataColumn.Array()(1, 1), Variant("=(A1+B1)/12"));
  // The source month keeps its default column 0.
  EXPECT_EQ(source->colMonths->Item(2)->lColumn, 0);
  EXPECT_EQ(source->vDataColumn.Array()(1, 1), Variant("=A1+B1"));
}

TEST(CPeriodTest, SortKeys) {
  struct Case {
    const char* label;
    long options;
    long accounts;
    long period;
    long duration;
    long account;
    bool has_months;
    double key;
  };
  // A plain period keys as its number; a longer duration adds (duration - 1)/1000, so 12 months
  // ending 24011 give 24011.011, and DURATION_ALL, stored as 1000, adds 0.999. With 3 accounts,
  // account a sits a/4000 below its period without soLeftToRight and (4 - a)/4000 below with it.
  // soGroupDurations divides by the duration, 24011/12, unless the period has months.
  const Case kCases[] = {
      {"plain month", 0, 0, 24000, 1, 0, false, 24000},
      {"longer ends later in the month", 0, 0, 24011, 12, 0, false, 24011 + 11 / 1000.0},
      {"all months", 0, 0, 24011, DURATION_ALL, 0, false, 24011 + 0.999},
      {"left to right, account 1 of 3", soLeftToRight, 3, 24000, 1, 1, false, 24000 - 3 / 4000.0},
      {"left to right, account 2 of 3", soLeftToRight, 3, 24000, 1, 2, false, 24000 - 2 / 4000.0},
      {"left to right, account 3 of 3", soLeftToRight, 3, 24000, 1, 3, false, 24000 - 1 / 4000.0},
      {"right to left, account 1 of 3", 0, 3, 24000, 1, 1, false, 24000 - 1 / 4000.0},
      {"grouped, twelve months", soGroupDurations, 0, 24011, 12, 0, false, 24011 / 12.0},
      {"grouped, one month", soGroupDurations, 0, 24000, 1, 0, false, 24000},
      {"grouped but split by months", soGroupDurations, 0, 24011, 12, 0, true, 24011 + 11 / 1000.0},
  };
  for (const auto& c : kCases) {
    // dSortKey reads the process-wide glSortOptions and glSortAccountCount, so each case sets
    // both, and the test resets them to 0 at the end for the tests that follow.
    glSortOptions = c.options;
    glSortAccountCount = c.accounts;
    CPeriod period;
    period.lPeriod = c.period;
    period.lDuration(c.duration);
    period.lAccNumber = c.account;
    if (c.has_months) period.CreateMonths();
    EXPECT_DOUBLE_EQ(period.dSortKey(), c.key) << c.label;
  }
  glSortOptions = 0;
  glSortAccountCount = 0;
}

TEST(CPeriodTest, AccountSubColumnsSortAroundTheirPeriod) {
  auto column = [](long account) {
    auto p = std::make_shared<CPeriod>();
    p->lPeriod = 24000;
    p->lAccNumber = account;
    return p;
  };
  auto order = [](const Collection<CPeriod>& col) {
    std::vector<long> accounts;
    for (const auto& p : col) accounts.push_back(p->lAccNumber);
    return accounts;
  };
  glSortAccountCount = 3;

  Collection<CPeriod> col;
  // Left to right, the keys rise from account 1 to account 3 and the account-0 column keys as the
  // period itself, so sorting with true gives 1, 2, 3, 0.
  for (long a : {0, 2, 3, 1}) col.Add(column(a));
  glSortOptions = soLeftToRight;
  QuickSortCollection(col, true);
  EXPECT_EQ(order(col), (std::vector<long>{1, 2, 3, 0}));

  glSortOptions = 0;
  // Without soLeftToRight account 1 sits nearest the period; sorting with false puts the highest
  // key first, giving 0, 1, 2, 3.
  QuickSortCollection(col, false);
  EXPECT_EQ(order(col), (std::vector<long>{0, 1, 2, 3}));

  glSortOptions = 0;
  glSortAccountCount = 0;
}

// A default CSimplePeriod has period and duration 0 and an empty name; its sort key is its period
// number, with no duration offset.
TEST(CSimplePeriodTest, NameAndKey) {
  CSimplePeriod period;
  EXPECT_EQ(period.lPeriod, 0);
  EXPECT_EQ(period.lDuration, 0);
  EXPECT_EQ(period.sPeriod(), "");
  period.lPeriod = 24134;
  EXPECT_EQ(period.sPeriod(), "2011 Mar");
  EXPECT_EQ(period.dSortKey(), 24134);
}

}  // namespace
}  // namespace velmora
