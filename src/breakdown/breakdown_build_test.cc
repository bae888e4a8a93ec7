#include "breakdown/breakdown_build.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "book/accounts_sheet.h"
#include "breakdown/entry_points.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using calc_support::DataSheet;
using calc_support::NewCategory;
using calc_support::NewPeriod;
using platform::Variant;

constexpr long kJan = 24000 + 26 * 12;  // January 2026
constexpr long kFeb = kJan + 1, kMar = kJan + 2, kApr = kJan + 3;
const char* const kBullet = "\xE2\x80\xA2";

// A book of two accounts and the Adjustments sheet over January to April, its report
// written by the real writers: the period columns Jan (1 month), Mar (3 months) and all
// months of Visa alone; one budget of March and April.
class BreakdownBuildTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    calc_support::SetTimeRange(*book_, kJan, kApr);
    calc_support::AddAccounts({"Current", "Visa"});
    calc_support::AppendRows(DataSheet("Current"), {{kJan, "Salary", 2000.0},
                                                    {kJan, "Rent", -800.0},
                                                    {kFeb, "Travel", -12.34},
                                                    {kMar, "", -50.0},
                                                    {kApr, "salary", 2000.0},
                                                    {0, "Rent", -1.0}});  // no period: never listed
    calc_support::AppendRows(DataSheet("Visa"), {{kJan, "Travel", -20.5}, {kFeb, "Rent", -0.125}, {kMar, "Home", -30.0}});
    calc_support::AppendAdjustments({{kFeb, "Rent", "Travel", 10.0}, {kMar, "", "Salary", 5.0}});
    auto categories = NewCollection<CISCategory>();
    for (const auto& [sCaption, enType] : std::vector<std::pair<std::string, long>>{
             {"Salary", rtItem}, {"Home", rtHeader}, {"Rent", rtItem}, {"Travel", rtItem},
             {"Home total", rtTotal1}, {"Unallocated", rtUnallocated}})
      categories->Add(NewCategory(sCaption, enType));
    ASSERT_TRUE(bBUWriteISCategories(categories, 0)) << PendingError().sDescription;
    ASSERT_TRUE(bACReadAccounts(accounts_));
    ACAddAdjAccount(accounts_);
    auto periods = NewCollection<CPeriod>();
    for (const auto& p : {NewPeriod(kJan, 1), NewPeriod(kMar, 3), NewPeriod(kApr, DURATION_ALL, 2)}) periods->Add(p);
    ASSERT_EQ(bISWritePeriods(periods, accounts_, Variant()), rcDone) << PendingError().sDescription;
    auto budgets = NewCollection<CPeriod>();
    budgets->Add(NewPeriod(kApr, 2));
    ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
    ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
  }

  // The Income Statement cell of category row i (1-based) and period column j (0: captions).
  void SelectIncome(long i, long j) {
    TISSheetParams p;
    ASSERT_TRUE(bISReadSheetParams(p));
    ActivateSheet(*gxlApp, gwksIncStat);
    gwksIncStat->Cells(p.lRowHeader + i, p.lColBeforePeriods + j).Select();
  }
  long IncomeColumnOf(const CPeriod& period) {
    CollectionPtr<CPeriod> read;
    EXPECT_TRUE(bISReadPeriods(read, accounts_, kJan, kApr));
    return lISFindPeriod(read, period);
  }
  void SelectBudgets(long i, long lColumnOffset) {
    TBUSheetParams p;
    ASSERT_TRUE(bBUReadSheetParams(p));
    CollectionPtr<CPeriod> budgets;
    ASSERT_TRUE(bBUReadBudgets(budgets, false));
    ActivateSheet(*gxlApp, gwksBudgets);
    gwksBudgets->Cells(p.lLowerHeaderRow + i, budgets->Item(1)->lColumn + lColumnOffset).Select();
  }
  void Run(long& lAction) { EP_Breakdown(lAction); }

  // The Breakdown sheet made last: the active sheet, its layout read.
  std::shared_ptr<platform::Worksheet> Made(TBDSheetParams& p) {
    auto ws = ActiveSheetOf(*gxlApp);
    EXPECT_NE(ws->Parent(), book_);
    EXPECT_TRUE(bBDReadSheetParams(ws, p)) << PendingError().sDescription;
    return ws;
  }
  std::vector<std::string> Column(const std::shared_ptr<platform::Worksheet>& ws, const TBDSheetParams& p, long c) {
    std::vector<std::string> v;
    for (long r = p.lHeaderRow + 1; r <= p.lLastRow; ++r) v.push_back(ws->Cells(r, c).Text());
    return v;
  }
  std::vector<std::string> Filter(const std::shared_ptr<platform::Worksheet>& ws, const TBDSheetParams& p) {
    return {ws->Cells(p.lCategoryCellRow, p.lCategoryCellColumn).Text(),
            ws->Cells(p.lPeriodCellRow, p.lPeriodCellColumn).Text(),
            ws->Cells(p.lDurationCellRow, p.lDurationCellColumn).Text(),
            ws->Cells(p.lAccountCellRow, p.lAccountCellColumn).Text()};
  }

  std::shared_ptr<platform::Workbook> book_;
  CollectionPtr<CAccount> accounts_;
};

using Texts = std::vector<std::string>;

TEST_F(BreakdownBuildTest, AnIncomeStatementCellListsItsTransactionsAndAdjustmentSides) {
  SelectIncome(3, IncomeColumnOf(*NewPeriod(kMar, 3)));  // Rent, January to March
  long lAction = shtIncomeStatement;
  Run(lAction);
  TBDSheetParams p;
  auto ws = Made(p);
  ASSERT_EQ(p.lRowCount, 3);
  EXPECT_EQ(ws->Name(), "Breakdown1");
  EXPECT_EQ(Column(ws, p, p.lAccNameColumn), (Texts{"Current", "Visa", "<Adj>"}));
  EXPECT_EQ(Column(ws, p, p.lRelSheetColumn), (Texts{"_Current", "_Visa", "Adjustments"}));
  EXPECT_EQ(ws->Cells(p.lHeaderRow + 1, p.lAmountColumn).Value(), Variant(-800.0));
  EXPECT_EQ(ws->Cells(p.lHeaderRow + 3, p.lTypeColumn).Value(), Variant("Accrual"));
  EXPECT_EQ(ws->Cells(p.lHeaderRow + 1, p.lTypeColumn).Value(), Variant("Bank statement"));
  EXPECT_EQ(Column(ws, p, p.lCategoryColumn), (Texts{"Rent", "Rent", "Rent"}));
  EXPECT_EQ(Filter(ws, p), (Texts{"Rent", "2026 Mar", "3 months", "All"}));
  // The source row points at the transaction's row on its sheet.
  const long lRow = static_cast<long>(ws->Cells(p.lHeaderRow + 1, p.lSheetRowColumn).Value().Number());
  EXPECT_EQ(DataSheet("Current")->Cells(lRow, 1).Value(), ws->Cells(p.lHeaderRow + 1, p.lIDColumn).Value());

  // The user edits the seven columns of a transaction, but not an adjustment's comments.
  EXPECT_FALSE(ws->Cells(p.lHeaderRow + 1, p.lCommentsColumn).Locked());
  EXPECT_TRUE(ws->Cells(p.lHeaderRow + 3, p.lCommentsColumn).Locked());
  EXPECT_EQ(ws->Cells(p.lHeaderRow + 3, p.lCommentsColumn).Style(), "TableCell_Grey");
  EXPECT_TRUE(ws->Cells(p.lHeaderRow + 1, p.lIDColumn).Locked());
  EXPECT_EQ(ws->Cells(p.lHeaderRow + 1, p.lIDColumn).Style(), "TableCell_Grey");
  EXPECT_TRUE(ws->ProtectContents());
  EXPECT_EQ(ws->SheetNames().Find("rngSelectable")->RefersToRange().Address(),
            "$" + std::to_string(p.lHeaderRow + 1) + ":$" + std::to_string(p.lLastRow));
  // A new Breakdown workbook, linked to the book, does not count as changed.
  EXPECT_EQ(sBDLinkedAccountsBook(*ws->Parent()), book_->Name());
  EXPECT_TRUE(ws->Parent()->Saved());
}

// Which rows a cell stands for: its category (the Unallocated row takes everything that
// is not a category row), its months and its account.
TEST_F(BreakdownBuildTest, TheCellDecidesCategoryMonthsAndAccount) {
  struct Case {
    const char* what;
    long category;
    std::shared_ptr<CPeriod> period;  // null: the caption column
    Texts amounts;
    Texts filter;
  } const kCases[] = {
      {"caption column: all months", 1, nullptr, {"2,000.00", "2,000.00", "5.00"},
       {"Salary", "2026 Apr", "All months", "All"}},
      {"one month", 1, NewPeriod(kJan, 1), {"2,000.00"}, {"Salary", "2026 Jan", "1 month", "All"}},
      {"one account", 4, NewPeriod(kApr, DURATION_ALL, 2), {"-20.50"}, {"Travel", "2026 Apr", "All months", "Visa"}},
      {"unallocated", 6, NewPeriod(kMar, 3), {"-50.00", "-30.00"}, {"Unallocated", "2026 Mar", "3 months", "All"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SelectIncome(c.category, c.period ? IncomeColumnOf(*c.period) : 0);
    long lAction = shtIncomeStatement;
    Run(lAction);
    TBDSheetParams p;
    auto ws = Made(p);
    EXPECT_EQ(Column(ws, p, p.lAmountColumn), c.amounts);
    EXPECT_EQ(Filter(ws, p), c.filter);
  }
}

TEST_F(BreakdownBuildTest, ABudgetsActualColumnBreaksDownItsBudget) {
  SelectBudgets(1, 1);  // Salary, the Actual column of March and April
  long lAction = shtBudgets;
  Run(lAction);
  TBDSheetParams p;
  auto ws = Made(p);
  EXPECT_EQ(Filter(ws, p), (Texts{"Salary", "2026 Apr", "2 months", "All"}));
  EXPECT_EQ(Column(ws, p, p.lAmountColumn), (Texts{"2,000.00", "5.00"}));
}

TEST_F(BreakdownBuildTest, CellsThatStandForNoCategoryFigureAreRefused) {
  struct Case {
    const char* what;
    long lAction;
    long category;
    long column;  // Income Statement: period column index; Budgets: offset from the budget's first column
  } const kCases[] = {
      {"header row", shtIncomeStatement, 0, 1},       {"group header", shtIncomeStatement, 2, 1},
      {"subtotal", shtIncomeStatement, 5, 1},         {"below Unallocated", shtIncomeStatement, 7, 1},
      {"right of the periods", shtIncomeStatement, 1, 4}, {"budget column", shtBudgets, 1, 0},
      {"difference column", shtBudgets, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.lAction == shtIncomeStatement) SelectIncome(c.category, c.column);
    else SelectBudgets(c.category, c.column);
    Ui().ExpectMsgBox("Nothing to break down.");
    long lAction = c.lAction;
    Run(lAction);
  }
  Ui().ExpectMsgBox("Invalid action!");
  long lAction = shtAccounts;
  Run(lAction);
  EXPECT_EQ(gxlApp->Workbooks().size(), 1u) << "no Breakdown workbook made";
}

TEST_F(BreakdownBuildTest, NothingFoundMakesNoWorkbook) {
  SelectIncome(1, IncomeColumnOf(*NewPeriod(kApr, DURATION_ALL, 2)));  // Salary on Visa: none
  Ui().ExpectMsgBox("No transactions found.", platform::kVbOK);
  long lAction = shtIncomeStatement;
  Run(lAction);
  EXPECT_EQ(gxlApp->Workbooks().size(), 1u);
}

TEST_F(BreakdownBuildTest, ASecondBreakdownAddsASheetToTheSameWorkbookAndKeepsItsUnsavedState) {
  long lAction = shtIncomeStatement;
  SelectIncome(1, 0);
  Run(lAction);
  TBDSheetParams p;
  auto first = Made(p);
  auto wkb = first->Parent();
  first->Unprotect("");
  first->Cells(p.lHeaderRow + 1, p.lCommentsColumn).SetValue(Variant("edited"));
  ProtectSheetByType(first, shtBreakdown);
  ASSERT_FALSE(wkb->Saved());
  SelectIncome(3, 0);
  Run(lAction);
  auto second = Made(p);
  EXPECT_EQ(second->Parent(), wkb);
  EXPECT_EQ(second->Name(), "Breakdown2");
  EXPECT_EQ(Filter(second, p)[0], "Rent");
  EXPECT_FALSE(wkb->Saved());
  EXPECT_EQ(SheetByCodeName(wkb, "wksBreakdown")->Visible(), platform::SheetVisibility::VeryHidden);
  // A workbook the user has saved is no Breakdown any more: the next one is new.
  EXPECT_EQ(gxlApp->Workbooks().size(), 2u);
}

}  // namespace
}  // namespace velmora
