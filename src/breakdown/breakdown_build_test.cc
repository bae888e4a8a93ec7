#include "breakdown/breakdown_build.h"

#include "breakdown/category_replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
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
    calc_support::AppendRows(DataSheet("Visa"),
                             {{kJan, "Travel", -20.5}, {kFeb, "Rent", -0.125}, {kMar, "Home", -30.0}});
    calc_support::AppendAdjustments({{kFeb, "Rent", "Travel", 10.0}, {kMar, "", "Salary", 5.0}});
    auto categories = NewCollection<CISCategory>();
    for (const auto& [sCaption, enType] : std::vector<std::pair<std::string, long>>{{"Salary", rtItem},
                                                                                    {"Home", rtHeader},
                                                                                    {"Rent", rtItem},
                                                                                    {"Travel", rtItem},
                                                                                    {"Home total", rtTotal1},
                                                                                    {"Unallocated", rtUnallocated}})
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
  gsCalculatedBook.clear();                              // stale: recalculated before anything is collected
  long lAction = shtIncomeStatement;
  Run(lAction);
  EXPECT_EQ(gsCalculatedBook, book_->Name());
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
      {"caption column: all months",
       1,
       nullptr,
       {"2,000.00", "2,000.00", "5.00"},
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

// Another budget's label typed over by hand, so that it names no month, does not stop a
// Breakdown of this budget's figure.
TEST_F(BreakdownBuildTest, ABudgetLabelThatNamesNoMonthLeavesTheOtherBudgetsTheirBreakdown) {
  auto budgets = NewCollection<CPeriod>();
  budgets->Add(NewPeriod(kApr, 2));
  budgets->Add(NewPeriod(kJan, 1));
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
  CollectionPtr<CPeriod> read;
  ASSERT_TRUE(bBUReadBudgets(read, false));
  ASSERT_EQ(read->Count(), 2);
  TBUSheetParams p;
  ASSERT_TRUE(bBUReadSheetParams(p));
  const long lApril = read->Item(1)->lPeriod == kApr ? 1 : 2;
  gwksBudgets->Unprotect("");
  gwksBudgets->Cells(p.lUpperHeaderRow, read->Item(3 - lApril)->lColumn).SetConstant(Variant("Holiday"));
  ActivateSheet(*gxlApp, gwksBudgets);
  gwksBudgets->Cells(p.lLowerHeaderRow + 1, read->Item(lApril)->lColumn + 1).Select();  // Salary, Actual
  long lAction = shtBudgets;
  Run(lAction);
  TBDSheetParams bd;
  auto ws = Made(bd);
  EXPECT_EQ(Filter(ws, bd), (Texts{"Salary", "2026 Apr", "2 months", "All"}));
  EXPECT_EQ(Column(ws, bd, bd.lAmountColumn), (Texts{"2,000.00", "5.00"}));
}

TEST_F(BreakdownBuildTest, CellsThatStandForNoCategoryFigureAreRefused) {
  struct Case {
    const char* what;
    long lAction;
    long category;
    long column;  // Income Statement: period column index; Budgets: offset from the budget's first column
  } const kCases[] = {
      {"header row", shtIncomeStatement, 0, 1},
      {"group header", shtIncomeStatement, 2, 1},
      {"subtotal", shtIncomeStatement, 5, 1},
      {"below Unallocated", shtIncomeStatement, 7, 1},
      {"right of the periods", shtIncomeStatement, 1, 4},
      {"budget column", shtBudgets, 1, 0},
      {"difference column", shtBudgets, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.lAction == shtIncomeStatement)
      SelectIncome(c.category, c.column);
    else
      SelectBudgets(c.category, c.column);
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
  EXPECT_EQ(gxlApp->Workbooks().size(), 2u);

  // A workbook the user has saved is no Breakdown any more: the next one is new. Saving
  // it first offers its edit for the book; answered No, the host's save goes ahead.
  Ui().ExpectMsgBoxContaining("The selected transaction has been changed.", platform::kVbNo);
  ASSERT_TRUE(App().SaveWorkbookAs(*wkb, "/tmp/Kept breakdown.xlsx"));
  SelectIncome(1, 0);
  Run(lAction);
  auto third = Made(p);
  EXPECT_NE(third->Parent(), wkb);
  EXPECT_EQ(third->Name(), "Breakdown1");
  EXPECT_EQ(gxlApp->Workbooks().size(), 3u);
}

// After the user deleted an earlier Breakdown sheet, the number the sheet count gives is
// taken: the new sheet takes the next free one and no sheet goes for it.
TEST_F(BreakdownBuildTest, ANewSheetTakesTheNextFreeNumber) {
  long lAction = shtIncomeStatement;
  for (long i : {1, 3}) {
    SelectIncome(i, 0);
    Run(lAction);
  }
  TBDSheetParams p;
  auto second = Made(p);
  auto wkb = second->Parent();
  wkb->GetWorksheet("Breakdown1")->Delete();
  SelectIncome(4, 0);
  Run(lAction);
  auto third = Made(p);
  EXPECT_EQ(third->Parent(), wkb);
  EXPECT_EQ(third->Name(), "Breakdown3");
  EXPECT_EQ(Filter(second, p)[0], "Rent") << "the sheet that held the number stays as it was";
  EXPECT_EQ(wkb->Worksheets().size(), 4u);
}

TEST_F(BreakdownBuildTest, AMissingTemplateIsNamed) {
  gsBreakdownTemplate = "Missing.xltm";
  SelectIncome(1, 0);
  Ui().ExpectMsgBox("Template " + gsAddinPath + "Missing.xltm is not found!");
  long lAction = shtIncomeStatement;
  Run(lAction);
  EXPECT_EQ(gxlApp->Workbooks().size(), 1u);
}

// The Category and Period columns offer the book's own lists, also for a book whose name
// holds an apostrophe and a double quote; what is not in them is refused.
TEST_F(BreakdownBuildTest, TheDropDownListsAreTheBooksOwnWhateverItsName) {
  // The host saves no book under a name with a double quote, but one may come from a file
  // named so by another program.
  const std::string sSaved = Folder() + "/Home.xlsm", sNamed = Folder() + "/O'Neil \"home\".xlsm";
  ASSERT_TRUE(App().SaveWorkbookAs(*book_, sSaved));
  ASSERT_TRUE(App().CloseWorkbook(*book_, false));
  std::filesystem::rename(sSaved, sNamed);
  book_ = App().OpenWorkbook(sNamed);
  ASSERT_TRUE(book_);
  const std::string sBook = book_->Name();
  gxlApp->ActivateWorkbook(book_);
  SelectIncome(3, 0);
  long lAction = shtIncomeStatement;
  Run(lAction);
  TBDSheetParams p;
  auto ws = Made(p);
  EXPECT_EQ(sBDLinkedAccountsBook(*ws->Parent()), sBook);
  const long r = p.lHeaderRow + 1;
  auto texts = [](const std::vector<Variant>& v) {
    Texts out;
    for (const Variant& x : v) out.push_back(x.IsEmpty() ? "" : x.String());
    return out;
  };
  EXPECT_EQ(texts(ws->ValidationList(r, p.lPeriodColumn)), (Texts{"2026 Apr", "2026 Mar", "2026 Feb", "2026 Jan"}));
  const Texts categories = texts(ws->ValidationList(r, p.lCategoryColumn));
  EXPECT_NE(std::find(categories.begin(), categories.end(), "Travel"), categories.end());
  EXPECT_EQ(texts(ws->ValidationList(r, p.lTypeColumn)), (Texts{"Bank statement", "Uncleared", "Accrual"}));

  auto address = [&](long lColumn) { return ws->Cells(r, lColumn).Address(); };
  EXPECT_TRUE(User().TypeInto(address(p.lCategoryColumn), "Travel").done);
  EXPECT_EQ(ws->Cells(r, p.lCategoryColumn).Value(), Variant("Travel"));
  EXPECT_TRUE(User().TypeInto(address(p.lPeriodColumn), "2026 Feb").done);
  Ui().ExpectMsgBoxContaining("Please select a valid transaction category from the drop-down list.");
  EXPECT_FALSE(User().TypeInto(address(p.lCategoryColumn), "Holidays").done);
  EXPECT_EQ(ws->Cells(r, p.lCategoryColumn).Value(), Variant("Travel"));
}

// A new book: no time range yet, then no account.
class BreakdownEmptyBookTest : public SubsystemTest {};

TEST_F(BreakdownEmptyBookTest, ABookWithoutTimeRangeOrAccountsHasNothingToShow) {
  auto book = NewAccountsBook();
  TISSheetParams p;
  ASSERT_TRUE(bISReadSheetParams(p));
  ActivateSheet(*gxlApp, gwksIncStat);
  gwksIncStat->Cells(p.lRowHeader + 2, p.lColCategories).Select();  // Unallocated
  long lAction = shtIncomeStatement;
  Ui().ExpectMsgBox("Nothing to break down.");
  EP_Breakdown(lAction);
  calc_support::SetTimeRange(*book, kJan, kApr);
  // Before the cell is looked at: the header row would have nothing to break down.
  gwksIncStat->Cells(p.lRowHeader, p.lColCategories).Select();
  Ui().ExpectMsgBox("No transactions found.", platform::kVbOK);
  EP_Breakdown(lAction);
  EXPECT_EQ(gxlApp->Workbooks().size(), 1u);
}

// ---- The Breakdown sheet's own commands and category replacement

class BreakdownSheetTest : public BreakdownBuildTest {
 protected:
  // The Breakdown of category row i over all months.
  std::shared_ptr<platform::Worksheet> BreakDown(long i, TBDSheetParams& p) {
    SelectIncome(i, 0);
    long lAction = shtIncomeStatement;
    Run(lAction);
    return Made(p);
  }
  void SelectRows(const std::shared_ptr<platform::Worksheet>& ws, long lFirst, long lLast) {
    ws->Cells(lFirst, 1).Resize(lLast - lFirst + 1, 1).EntireRow().Select();
  }
};

TEST_F(BreakdownSheetTest, HighlightMarksAndClearsOnlyTheSelectedDataRows) {
  TBDSheetParams p;
  auto ws = BreakDown(1, p);  // Salary: three rows
  ASSERT_EQ(p.lRowCount, 3);
  SelectRows(ws, p.lHeaderRow, p.lLastRow + 2);  // the header and rows below the table too
  EP_BDHighlighTransactions(true);
  EXPECT_EQ(Column(ws, p, p.lHighlighterColumn), (Texts{kBullet, kBullet, kBullet}));
  EXPECT_TRUE(ws->Cells(p.lLastRow + 1, p.lHighlighterColumn).Value().IsEmpty());
  EXPECT_EQ(ws->Cells(p.lHeaderRow, p.lHighlighterColumn).Value(), Variant(kBullet)) << "the header stays";
  SelectRows(ws, p.lHeaderRow + 2, p.lHeaderRow + 2);
  EP_BDHighlighTransactions(false);
  EXPECT_EQ(Column(ws, p, p.lHighlighterColumn), (Texts{kBullet, "", kBullet}));
  EXPECT_TRUE(ws->ProtectContents());

  SelectRows(ws, p.lLastRow + 1, p.lLastRow + 3);
  Ui().ExpectMsgBox("No transactions selected.");
  EP_BDHighlighTransactions(true);
  EXPECT_TRUE(ws->ProtectContents());
}

TEST_F(BreakdownSheetTest, TheAutoFilterCommandSwitchesTheFilterAndKeepsTheSheetProtected) {
  TBDSheetParams p;
  auto ws = BreakDown(1, p);
  EP_BDToggleAutoFilter();
  EXPECT_TRUE(ws->AutoFilterMode());
  EXPECT_TRUE(ws->ProtectContents());
  EP_BDToggleAutoFilter();
  EXPECT_FALSE(ws->AutoFilterMode());
  EXPECT_TRUE(ws->ProtectContents());
}

// Rent goes: its rows become unallocated on every open Breakdown of the book. Its undo
// puts back the cells it emptied and only those: the Unallocated Breakdown's own empty
// category cells stay empty.
TEST_F(BreakdownSheetTest, ACategoryDeletedOrRenamedReachesEveryOpenBreakdownAndItsUndoRestoresExactlyThat) {
  TBDSheetParams rent, unallocated, salary;
  auto wsRent = BreakDown(3, rent);
  auto wsUnallocated = BreakDown(6, unallocated);
  auto wsSalary = BreakDown(1, salary);
  auto wkb = wsRent->Parent();
  // A Breakdown of another book is left alone.
  auto foreign = NewBreakdown();
  auto wsForeign = SheetByCodeName(foreign, "wksBreakdown");
  TBDSheetParams fp;
  ASSERT_TRUE(bBDReadSheetParams(wsForeign, fp));
  wsForeign->Unprotect("");
  wsForeign->Cells(fp.lCategoryCellRow, fp.lCategoryCellColumn).SetConstant(Variant("Rent"));
  // A cell typed in another letter case still matches.
  wsRent->Unprotect("");
  wsRent->Cells(rent.lHeaderRow + 2, rent.lCategoryColumn).SetConstant(Variant("RENT"));
  ProtectSheetByType(wsRent, shtBreakdown);
  // The category commands run with the book active and bound.
  gxlApp->ActivateWorkbook(book_);
  ASSERT_EQ(gwkbAccountsBook, book_);

  struct Case {
    const char* what;
    const char* replacement;
    Texts rentColumn;
    const char* rentFilter;
  } const kCases[] = {
      {"deleted", "", {"", "", ""}, "Unallocated"},
      {"deleted into Unallocated", "Unallocated", {"", "", ""}, "Unallocated"},
      {"renamed", "Housing", {"Housing", "Housing", "Housing"}, "Housing"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto before = platform::WorkbookSnapshot::Take(*wkb);
    UNStartRecording("Test", "Nothing");
    ASSERT_TRUE(bBDReplaceCategoryOnBreakdowns("Rent", c.replacement)) << PendingError().sDescription;
    EXPECT_EQ(Column(wsRent, rent, rent.lCategoryColumn), c.rentColumn);
    EXPECT_EQ(Filter(wsRent, rent)[0], c.rentFilter);
    EXPECT_EQ(Column(wsUnallocated, unallocated, unallocated.lCategoryColumn), (Texts{"", "Home"}));
    EXPECT_EQ(Column(wsSalary, salary, salary.lCategoryColumn), (Texts{"Salary", "salary", "Salary"}));
    for (const auto& ws : {wsRent, wsUnallocated, wsSalary}) EXPECT_TRUE(ws->ProtectContents());
    EXPECT_EQ(Filter(wsForeign, fp)[0], "Rent");
    EP_UNUndo(false);
    EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*wkb)), std::vector<std::string>{});
  }
}

// A user may type a formula into a category cell of a Breakdown. A replacement leaves a
// formula showing another category as it is, replaces one showing the old caption like
// any other cell, and its undo brings that formula back.
TEST_F(BreakdownSheetTest, AReplacementKeepsTheFormulasItDoesNotReplaceAndItsUndoBringsBackThoseItDid) {
  TBDSheetParams rent;
  auto ws = BreakDown(3, rent);
  const long lFirst = rent.lHeaderRow + 1;
  ws->Unprotect("");
  ws->Cells(lFirst, rent.lCategoryColumn).SetFormula(Variant("=\"Ho\"&\"me\""));
  ws->Cells(lFirst + 1, rent.lCategoryColumn).SetFormula(Variant("=\"Re\"&\"nt\""));
  ProtectSheetByType(ws, shtBreakdown);
  gxlApp->ActivateWorkbook(book_);
  const auto before = platform::WorkbookSnapshot::Take(*ws->Parent());
  UNStartRecording("Test", "Nothing");
  ASSERT_TRUE(bBDReplaceCategoryOnBreakdowns("Rent", "Housing")) << PendingError().sDescription;
  EXPECT_EQ(Column(ws, rent, rent.lCategoryColumn), (Texts{"Home", "Housing", "Housing"}));
  EXPECT_EQ(ws->Cells(lFirst, rent.lCategoryColumn).Formula(), Variant("=\"Ho\"&\"me\""));
  EXPECT_FALSE(ws->Cells(lFirst + 1, rent.lCategoryColumn).HasFormula());
  EP_UNUndo(false);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*ws->Parent())), std::vector<std::string>{});
}

TEST_F(BreakdownSheetTest, TheUndoOfARenameFromUnallocatedLeavesCellsThatWereEmptyBefore) {
  TBDSheetParams unallocated;
  auto ws = BreakDown(6, unallocated);
  const auto before = platform::WorkbookSnapshot::Take(*ws->Parent());
  UNStartRecording("Test", "Nothing");
  // Unallocated rows taken over by a new category, then given back.
  ASSERT_TRUE(bBDReplaceCategoryOnBreakdowns("Unallocated", "Misc"));
  EXPECT_EQ(Column(ws, unallocated, unallocated.lCategoryColumn), (Texts{"Misc", "Home"}));
  EXPECT_EQ(Filter(ws, unallocated)[0], "Misc");
  EP_UNUndo(false);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*ws->Parent())), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
