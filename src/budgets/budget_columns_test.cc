#include "budgets/budget_columns.h"

#include "budgets/budgets_test_support.h"
#include "budgets/category_table.h"
#include "foundation/sort.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "income/entry_points.h"
#include "income/services.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::Variant;

TEST(BudgetLabelTest, LabelsAreBuiltAndReadBack) {
  struct Case {
    const char* label;
    long duration;
    const char* period;  // "" when the period text names no period
  } const kCases[] = {
      {"12m to 2011 Dec", 12, "2011 Dec"},
      {"All m to 2011 Dec", DURATION_ALL, "2011 Dec"},
      {"all m to 2011 Dec", DURATION_ALL, "2011 Dec"},
      {"2011 Dec", 1, "2011 Dec"},
      {"xm to 2011 Dec", 1, "2011 Dec"},
      {"m to 2011 Dec", 1, "2011 Dec"},
      {"99999999999m to 2011 Dec", 1, "2011 Dec"},  // numeric, but no whole number
      {"Budget 2011", 1, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    CPeriod budget;
    std::string sLabel = c.label;
    ParseBudgetLabel(sLabel, budget);
    EXPECT_EQ(budget.lDuration(), c.duration);
    EXPECT_EQ(budget.sPeriod(), c.period);
    EXPECT_EQ(budget.lPeriod == -1, std::string(c.period).empty());
  }
  const std::pair<long, const char*> kBuilt[] = {
      {1, "2011 Dec"}, {3, "3m to 2011 Dec"}, {DURATION_ALL, "All m to 2011 Dec"}};
  for (const auto& [duration, label] : kBuilt) {
    CPeriod budget;
    budget.sPeriod("2011 Dec");
    budget.lDuration(duration);
    EXPECT_EQ(sBudgetLabel(budget), label);
  }
}

TEST(BudgetSortTest, BudgetsFollowTheirLastMonthLongerOnesLaterAndEqualKeysKeepTheirOrder) {
  auto budgets = NewCollection<CPeriod>();
  auto add = [&](long duration, long lOrd) {
    auto b = std::make_shared<CPeriod>();
    b->sPeriod("2011 Dec");
    b->lDuration(duration);
    b->lOrdNumber = lOrd;
    budgets->Add(b);
  };
  add(DURATION_ALL, 1);
  add(12, 2);
  add(6, 3);
  add(6, 4);
  long lOptions = soLeftToRight;
  SortBudgets(budgets, lOptions);
  std::vector<long> order;
  for (const auto& b : *budgets) order.push_back(b->lOrdNumber);
  EXPECT_EQ(order, (std::vector<long>{3, 4, 2, 1}));
  EXPECT_EQ(glSortOptions, soLeftToRight);
}

class BudgetColumnsTest : public BudgetsTest {
 protected:
  void SetUp() override {
    BudgetsTest::SetUp();
    ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
    R_ = Layout().lLastRow - Layout().lLowerHeaderRow;
  }
  // A 12-month budget and a 3-month budget split by months, both ending 2026 Mar, with
  // amounts: Salary 1000 and Bonus =100*12 in the first; 10, 20, 30 for Food in the months.
  CollectionPtr<CPeriod> TwoBudgets() {
    auto budgets = NewCollection<CPeriod>();
    auto year = Budget("2026 Mar", 12);
    year->vDataColumn = Data(R_, {Variant(), Variant(1000.0), Variant("=100*12")});
    budgets->Add(year);
    auto quarter = Budget("2026 Mar", 3, true);
    double d = 10;
    for (const auto& month : *quarter->colMonths) {
      month->vDataColumn = Data(R_, {Variant(), Variant(), Variant(), Variant(), Variant(d)}, 1);
      d += 10;
    }
    budgets->Add(quarter);
    return budgets;
  }
  std::vector<std::string> LowerHeader(long lColumns) {
    std::vector<std::string> v;
    for (long c = 2; c < 2 + lColumns; ++c) v.push_back(Text(gwksBudgets, 5, c));
    return v;
  }
  static CollectionPtr<CPeriod> ReadBudgets(bool bData) {
    CollectionPtr<CPeriod> budgets;
    EXPECT_TRUE(bBUReadBudgets(budgets, bData)) << PendingError().sDescription;
    return budgets;
  }
  long R_ = 0;
};

// The template's rows: lower header 5, categories 6 to 10, Unallocated 11, Net surplus 12,
// Balance b/f 13, Balance c/f 14.
TEST_F(BudgetColumnsTest, BudgetsAreLaidOutWithTheirFormulasAndFormatsAndReadBack) {
  auto budgets = TwoBudgets();
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
  const TBUSheetParams p = Layout();
  ASSERT_EQ(p.lUnallocatedRow, 11);
  EXPECT_EQ(p.lLastColumn, 10);
  EXPECT_FALSE(p.bNoBudgets);
  EXPECT_EQ(LowerHeader(9), (std::vector<std::string>{"Budget", "Actual", "Diff", "2026 Jan", "2026 Feb", "2026 Mar",
                                                      "Total", "Actual", "Diff"}));
  EXPECT_EQ(Text(gwksBudgets, 4, 2), "12m to 2026 Mar");
  EXPECT_EQ(Text(gwksBudgets, 4, 5), "Budget");
  EXPECT_EQ(Text(gwksBudgets, 4, 8), "3m to 2026 Mar");

  struct Formula {
    long row, column;
    const char* text;
  } const kFormulas[] = {
      {8, 2, "=100*12"},
      {9, 2, "=SUBTOTAL(9,R7C:R8C)"},  // Total income over Salary and Bonus
      {9, 6, "=SUBTOTAL(9,R7C:R8C)"},
      {6, 4, ""},  // the group header row is emptied
      {7, 4, "=RC[-1]-RC[-2]"},
      {14, 10, "=RC[-1]-RC[-2]"},
      {10, 8, "=SUM(RC[-3]:RC[-1])"},  // Food's months summed in the Total column
      {11, 8, "=SUM(RC[-3]:RC[-1])"},  // and Unallocated's
      {12, 3, "=SUBTOTAL(9,R6C:R11C)"},
      {14, 9, "=R12C+R13C"},
      {13, 2, "=R13C3"},      // opening balance: the Actual column's
      {13, 5, "=R13C9"},      // the earliest month's
      {13, 6, "=R[1]C[-1]"},  // each later month: the month before's closing balance
      {13, 7, "=R[1]C[-1]"},
      {13, 8, "=RC[-3]"},
  };
  for (const Formula& f : kFormulas) EXPECT_EQ(BudgetsFormula(f.row, f.column), f.text) << f.row << "," << f.column;
  App().Calculate();
  EXPECT_EQ(gwksBudgets->Cells(10, 8).Value(), Variant(60.0));
  EXPECT_EQ(gwksBudgets->Cells(9, 2).Value(), Variant(2200.0));

  // What the user may type into: budget cells of categories and Unallocated, opening balances.
  struct Lock {
    long row, column;
    bool locked;
  } const kLocks[] = {{7, 2, false}, {11, 2, false}, {9, 2, true},   {6, 2, true},   {7, 3, true},
                      {7, 5, false}, {7, 8, true},   {13, 2, false}, {13, 5, false}, {13, 6, true}};
  for (const Lock& l : kLocks)
    EXPECT_EQ(gwksBudgets->Cells(l.row, l.column).Locked(), l.locked) << l.row << "," << l.column;
  EXPECT_EQ(gwksBudgets->Cells(7, 3).InteriorColorIndex(), 19);
  EXPECT_EQ(gwksBudgets->Cells(7, 8).InteriorColorIndex(), 19);
  EXPECT_EQ(gwksBudgets->Cells(4, 5).InteriorColorIndex(), 28);
  EXPECT_TRUE(gwksBudgets->Cells(5, 4).FontItalic());
  EXPECT_EQ(gwksBudgets->Cells(7, 4).NumberFormat(), "#,##0;[Red](#,##0);-");
  // The Net surplus row's style keeps the whole amounts of the rows above it.
  EXPECT_EQ(gwksBudgets->Cells(12, 2).NumberFormat(), gwksBudgets->Cells(7, 2).NumberFormat());
  EXPECT_TRUE(gwksBudgets->ProtectContents());
  EXPECT_EQ(gwksBudgets->SheetNames().Find("rngSelectableBudgets")->RefersToR1C1(), "=Budgets!R4C2:R14C10");

  auto read = ReadBudgets(true);
  ASSERT_EQ(read->Count(), 2);
  const CPeriod& year = *read->Item(1);
  EXPECT_EQ(year.lColumn, 2);
  EXPECT_EQ(year.lDuration(), 12);
  EXPECT_EQ(year.sPeriod(), "2026 Mar");
  EXPECT_FALSE(year.bBrokendown);
  EXPECT_EQ(year.vDataColumn.Array()(2, 1), Variant(1000.0));
  EXPECT_EQ(year.vDataColumn.Array()(3, 1), Variant("=100*12"));  // refers to no cell: kept
  EXPECT_EQ(year.vDataColumn.Array()(4, 1), Variant(2200.0));     // a subtotal: its value
  EXPECT_EQ(year.sBalanceBF, "");
  const CPeriod& quarter = *read->Item(2);
  EXPECT_EQ(quarter.lColumn, 8);
  EXPECT_TRUE(quarter.bBrokendown);
  ASSERT_EQ(quarter.colMonths->Count(), 3);
  EXPECT_EQ(quarter.lFirstMonth, 1);
  EXPECT_EQ(quarter.colMonths->Item(1)->sPeriod(), "2026 Jan");
  EXPECT_EQ(quarter.colMonths->Item(3)->lColumn, 7);
  EXPECT_EQ(quarter.colMonths->Item(2)->vDataColumn.Array()(5, 1), Variant(20.0));
  EXPECT_EQ(quarter.vDataColumn.Array()(5, 1), Variant(60.0));  // the Total column: values

  // Without data: the same columns, no data.
  auto located = ReadBudgets(false);
  EXPECT_EQ(located->Item(2)->colMonths->Item(1)->lColumn, 5);
  EXPECT_FALSE(located->Item(1)->vDataColumn.IsArray());

  // Written again as read, the sheet is the same.
  ASSERT_EQ(enBUWriteBudgets(read), rcDone);
  for (const Formula& f : kFormulas) EXPECT_EQ(BudgetsFormula(f.row, f.column), f.text) << f.row << "," << f.column;
  EXPECT_EQ(gwksBudgets->Cells(7, 2).Value(), Variant(1000.0));
}

// Unallocated amounts typed into the months of a split budget count in its Total
// column as the category rows' do: Food 10 + 20 + 30 and Unallocated 1 + 2 + 3 give a
// Total Net surplus of 66, the months' 11 + 22 + 33.
TEST_F(BudgetColumnsTest, ASplitBudgetsTotalCountsItsUnallocatedMonths) {
  auto budgets = NewCollection<CPeriod>();
  auto quarter = Budget("2026 Mar", 3, true);
  double d = 10;
  for (const auto& month : *quarter->colMonths) {
    month->vDataColumn = Data(R_, {Variant(), Variant(), Variant(), Variant(), Variant(d), Variant(d / 10)}, 1);
    d += 10;
  }
  budgets->Add(quarter);
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
  App().Calculate();
  // Months in columns 2 to 4, the Total in 5; Unallocated row 11, Net surplus 12.
  EXPECT_EQ(gwksBudgets->Cells(11, 5).Value(), Variant(6.0));
  EXPECT_EQ(gwksBudgets->Cells(12, 5).Value(), Variant(66.0));
  double months = 0;
  for (int c = 2; c <= 4; ++c) months += gwksBudgets->Cells(12, c).Value().Number();
  EXPECT_EQ(months, 66.0);
}

TEST_F(BudgetColumnsTest, MonthsRunRightToLeftWithoutTheLeftToRightOption) {
  gIncomeServices.ISReadSortOptions = [](long& l) { l = 0; };
  auto budgets = TwoBudgets();
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
  EXPECT_EQ(LowerHeader(6)[3], "2026 Mar");
  EXPECT_EQ(LowerHeader(6)[5], "2026 Jan");
  EXPECT_EQ(BudgetsFormula(13, 5), "=R[1]C[1]");
  EXPECT_EQ(BudgetsFormula(13, 6), "=R[1]C[1]");
  EXPECT_EQ(BudgetsFormula(13, 7), "=R13C9");
  EXPECT_EQ(BudgetsFormula(13, 8), "=RC[-1]");
  auto read = ReadBudgets(true);
  EXPECT_EQ(read->Item(2)->lFirstMonth, 3);
  EXPECT_EQ(read->Item(2)->colMonths->Item(1)->sPeriod(), "2026 Mar");
  EXPECT_EQ(read->Item(2)->colMonths->Item(3)->vDataColumn.Array()(5, 1), Variant(10.0));
}

TEST_F(BudgetColumnsTest, AnEmptyListLeavesThePlaceholder) {
  auto budgets = TwoBudgets();
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone);
  auto none = NewCollection<CPeriod>();
  ASSERT_EQ(enBUWriteBudgets(none), rcDone);
  const TBUSheetParams p = Layout();
  EXPECT_TRUE(p.bNoBudgets);
  EXPECT_EQ(p.lLastColumn, 4);
  EXPECT_EQ(LowerHeader(4), (std::vector<std::string>{"Budget", "Actual", "Diff", ""}));
  EXPECT_EQ(BudgetsFormula(7, 2), "");
  EXPECT_EQ(BudgetsFormula(12, 3), "");
  EXPECT_TRUE(gwksBudgets->Cells(4, 2).MergeCells());
  EXPECT_EQ(gwksBudgets->SheetNames().Find("rngSelectableBudgets")->RefersToR1C1(), "=FALSE");
}

TEST_F(BudgetColumnsTest, AFormulaIsKeptOnlyWhenItRefersToNoCellOfTheSheet) {
  auto one = NewCollection<CPeriod>();
  one->Add(Budget("2026 Mar", 1));
  ASSERT_EQ(enBUWriteBudgets(one), rcDone);
  gwksBudgets->SetName("My Budgets");
  gwksBudgets->Unprotect("");
  struct Case {
    const char* formula;
    Variant read;  // what the reader gives
  } const kCases[] = {
      {"=100*12", Variant("=100*12")},
      {"=B8*2+1", Variant(1.0)},                          // another row of this sheet
      {"=SUM(E7:F7)+1", Variant(1.0)},                    // this row
      {"='My Budgets'!B8+1", Variant(1.0)},               // this sheet by its quoted name
      {"=Accounts!B100+1", Variant("=Accounts!B100+1")},  // another sheet only
      {"note", Variant("note")},
      {"", Variant()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.formula);
    gwksBudgets->Cells(7, 2).SetFormula(Variant(c.formula));
    auto read = ReadBudgets(true);
    ASSERT_EQ(read->Count(), 1);
    EXPECT_EQ(read->Item(1)->vDataColumn.Array()(2, 1), c.read);
  }
  // The opening balance: a value other than the default reference is an override.
  gwksBudgets->Cells(13, 2).SetValue(Variant(250.5));
  auto read = ReadBudgets(true);
  EXPECT_EQ(read->Item(1)->sBalanceBF, "250.5");
  ASSERT_EQ(enBUWriteBudgets(read), rcDone);
  EXPECT_EQ(gwksBudgets->Cells(13, 2).Value(), Variant(250.5));
}

TEST_F(BudgetColumnsTest, ATableWiderThanTheSheetIsRefusedBeforeAnyChange) {
  // Split by months, one budget needs a column per month besides its three.
  auto huge = NewCollection<CPeriod>();
  huge->Add(Budget("2026 Mar", gwksBudgets->Limits().max_columns - 2, true));
  Ui().ExpectMsgBox("The table would exceed the maximum number of columns the spreadsheet can hold (16,384)",
                    platform::kVbOK);
  EXPECT_EQ(enBUWriteBudgets(huge), rcMessageShown);
  EXPECT_TRUE(Layout().bNoBudgets);
  EXPECT_EQ(Layout().lLastColumn, 4);
  EXPECT_TRUE(gwksBudgets->ProtectContents());
}

// A label typed over by hand so that it names no month: a command that writes the
// Budgets sheet refuses the sheet, naming the column; the calculation goes on without
// that budget, which gets no actuals, while the others get theirs.
TEST_F(BudgetColumnsTest, ALabelThatNamesNoPeriodIsRefusedByWritersAndLeftOutByTheCalculation) {
  SetBookTimeRange(book_, lPeriodFromName("2026 Jan"), lPeriodFromName("2026 Apr"));
  auto two = NewCollection<CPeriod>();
  two->Add(Budget("2026 Mar", 1));
  two->Add(Budget("2026 Apr", 1));
  ASSERT_EQ(enBUWriteBudgets(two), rcDone);
  gwksBudgets->Unprotect("");
  gwksBudgets->Cells(4, 5).SetConstant(Variant("Holiday"));
  CollectionPtr<CPeriod> budgets;
  EXPECT_FALSE(bBUReadBudgets(budgets, false));
  EXPECT_EQ(PendingError().sDescription, "A worksheet in this Accounts Book appears to be corrupt (Budgets, column E)");
  ClearPendingError();

  gwksAdjustments->Unprotect("");
  gwksAdjustments->GetRange("ptrOB").SetValue(Variant(50.0));
  EXPECT_TRUE(EP_CACalculate(true));
  // Balance b/f (row 13) in the Actual columns: March's C, the refused budget's F.
  EXPECT_EQ(gwksBudgets->Cells(13, 3).Value(), Variant(50.0));
  EXPECT_TRUE(gwksBudgets->Cells(13, 6).Value().IsEmpty());
}

TEST_F(BudgetColumnsTest, ACategoryRowAcrossAllBudgets) {
  auto budgets = TwoBudgets();
  budgets->Item(1)->vDataColumn = Data(R_, {Variant(), Variant(0.0)});
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone);
  auto read = ReadBudgets(true);
  struct Case {
    long row;
    bool has;
  } const kCases[] = {{2, true}, {3, false}, {5, true}};  // 0 counts; months count
  for (const Case& c : kCases) {
    CISCategory category;
    ASSERT_TRUE(bExtractBudgetRow(c.row, category, read, 1));
    EXPECT_EQ(category.bHasBudgets, c.has) << c.row;
    const auto& row = category.vBudDataRowFormula.Array();
    EXPECT_EQ(row.Columns(), 9);
    EXPECT_TRUE(row(1, 3).IsEmpty());  // Diff
  }
  CISCategory food;
  ASSERT_TRUE(bExtractBudgetRow(5, food, read, 1));
  EXPECT_EQ(food.vBudDataRowFormula.Array()(1, 5), Variant(20.0));
  CISCategory none;
  ASSERT_TRUE(bExtractBudgetRow(2, none, NewCollection<CPeriod>(), 1));
  EXPECT_TRUE(none.vBudDataRowFormula.IsEmpty());
  EXPECT_FALSE(bExtractBudgetRow(R_ + 1, none, read, 1));  // beyond the data rows
  ClearPendingError();
}

TEST_F(BudgetColumnsTest, CategoriesRewrittenUnderBudgetsKeepTheirAmounts) {
  auto budgets = TwoBudgets();
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone);
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  CollectionPtr<CISCategory> cats;
  CollectionPtr<CPeriod> read;
  ASSERT_TRUE(bBUReadISCategories(cats, read, true));
  UNStartRecording("Test", "Nothing");
  UNRecordISCategories(*cats, gwksBudgets);
  // A new category above Food: Food's amounts move down with it.
  auto rent = std::make_shared<CISCategory>();
  rent->sCaption = "Rent";
  rent->enType = rtItem;
  cats->AddBefore(5, rent);
  ASSERT_TRUE(bBUWriteISCategories(cats, 0)) << PendingError().sDescription;
  EXPECT_EQ(Text(gwksBudgets, 11, 1), "Food");
  EXPECT_EQ(gwksBudgets->Cells(11, 6).Value(), Variant(20.0));
  EXPECT_EQ(BudgetsFormula(11, 8), "=SUM(RC[-3]:RC[-1])");
  EXPECT_EQ(BudgetsFormula(10, 8), "=SUM(RC[-3]:RC[-1])");
  EXPECT_EQ(gwksBudgets->Cells(7, 2).Value(), Variant(1000.0));
  EXPECT_FALSE(gwksBudgets->Cells(10, 5).Locked());
  EP_UNUndo(false);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

TEST_F(BudgetColumnsTest, ABudgetsRowDeletedByHandIsRepairedUnderBudgets) {
  auto budgets = TwoBudgets();
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone);
  gwksBudgets->Unprotect("");
  gwksBudgets->DeleteRows(8, 1);  // Bonus
  CollectionPtr<CISCategory> cats;
  CollectionPtr<CPeriod> read;
  ASSERT_TRUE(bBUReadISCategories(cats, read, false)) << PendingError().sDescription;
  EXPECT_EQ(Layout().lUnallocatedRow, 11);
  EXPECT_EQ(Text(gwksBudgets, 8, 1), "Bonus");
  EXPECT_EQ(Text(gwksBudgets, 10, 1), "Food");
  EXPECT_EQ(gwksBudgets->Cells(7, 2).Value(), Variant(1000.0));
  EXPECT_EQ(gwksBudgets->Cells(10, 7).Value(), Variant(30.0));
  // The budgets handed back were read after the repair: their rows are the sheet's.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Item(2)->colMonths->Item(3)->vDataColumn.Array().Rows(), R_);
  EXPECT_EQ(cats->Item(5)->vBudDataRowFormula.Array()(1, 6), Variant(30.0));  // column 7
}

TEST_F(BudgetColumnsTest, BudgetsBeyondANewTimeRangeAreRemoved) {
  auto budgets = NewCollection<CPeriod>();
  for (const char* end : {"2025 Dec", "2026 Jan", "2031 Jan", "2031 Feb"}) budgets->Add(Budget(end, 1));
  budgets->Item(4)->vDataColumn = Data(R_, {Variant(), Variant(5.0)});
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone);
  const long lFirst = lPeriodFromName("2026 Jan");
  const long lLast = lPeriodFromName("2026 Jan");  // 60 months on: 2031 Jan stays

  // Data in one of them: the question; No changes nothing.
  Ui().ExpectMsgBox("Some budgets with data fall beyond the new time range. Do you want to delete them?",
                    platform::kVbNo);
  Ui().ExpectMsgBox("The operation has been cancelled", platform::kVbOK);
  EXPECT_FALSE(enBURemoveExcessPeriods(lFirst, lLast, CollectionPtr<CPeriod>()));
  EXPECT_EQ(PendingError().lNumber, glUSER_INTERRUPT);
  ClearPendingError();
  EXPECT_EQ(ReadBudgets(false)->Count(), 4);

  const auto before = platform::WorkbookSnapshot::Take(*book_);
  UNStartRecording("Test", "Nothing");
  Ui().ExpectMsgBoxContaining("Some budgets with data", platform::kVbYes);
  EXPECT_TRUE(enBURemoveExcessPeriods(lFirst, lLast, CollectionPtr<CPeriod>())) << PendingError().sDescription;
  auto left = ReadBudgets(false);
  ASSERT_EQ(left->Count(), 2);
  EXPECT_EQ(left->Item(1)->sPeriod(), "2026 Jan");
  EXPECT_EQ(left->Item(2)->sPeriod(), "2031 Jan");

  // The undo puts them back with their amounts.
  EP_UNUndo(false);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  auto back = ReadBudgets(true);
  ASSERT_EQ(back->Count(), 4);
  EXPECT_EQ(back->Item(4)->vDataColumn.Array()(2, 1), Variant(5.0));

  // Nothing outside: nothing recorded, nothing rewritten.
  EXPECT_TRUE(
      enBURemoveExcessPeriods(lPeriodFromName("2025 Dec"), lPeriodFromName("2026 Mar"), CollectionPtr<CPeriod>()));
  EXPECT_EQ(ReadBudgets(false)->Count(), 4);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

class BudgetSubtotalsTest : public BudgetsTest {};

// Each kind of total sums its own stretch of rows above it; a total with nothing to sum
// is emptied, and every total row stays locked.
TEST_F(BudgetSubtotalsTest, EachKindOfTotalSumsItsStretch) {
  ASSERT_TRUE(bBUWriteISCategories(Categories({{rtTotal3, "Running first"},
                                               {rtHeader, "Income"},
                                               {rtItem, "Salary"},
                                               {rtItem, "Bonus"},
                                               {rtTotal1, "Subtotal"},
                                               {rtTotal2, "Group"},
                                               {rtTotal3, "Running"},
                                               {rtTotal1, "Nothing above"},
                                               {rtUnallocated, "Unallocated"}}),
                                   0));
  auto one = NewCollection<CPeriod>();
  one->Add(Budget("2026 Mar", 1));
  ASSERT_EQ(enBUWriteBudgets(one), rcDone);
  // Lower header row 5: category i stands in row 5 + i.
  struct Case {
    long row;
    const char* text;
  } const kCases[] = {
      {6, ""},  {10, "=SUBTOTAL(9,R8C:R9C)"},  {11, "=SUBTOTAL(9,R8C:R10C)"}, {12, "=SUBTOTAL(9,R6C:R11C)"},
      {13, ""}, {15, "=SUBTOTAL(9,R6C:R14C)"},  // Net surplus
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(BudgetsFormula(c.row, 2), c.text) << c.row;
    EXPECT_EQ(BudgetsFormula(c.row, 3), c.text) << c.row;
    EXPECT_TRUE(gwksBudgets->Cells(c.row, 2).Locked()) << c.row;
  }
}

}  // namespace
}  // namespace velmora
