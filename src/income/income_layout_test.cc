/*
 * Tests the Income Statement layout helpers against plain category lists and against a book made
 * from the real template. The list tests build collections with Categories and check counting and
 * case-insensitive lookup. The book tests use SetUpTable to resize the category rows and period
 * columns. They then check what bISReadSheetParams and ISGetTableExtent read, how
 * bISUpdateListOfCategories fills column H of the Lists sheet and its names, the selectable ranges
 * from ISUpdateNames, and the SUBTOTAL formulas ISUpdateFormulae writes for each row type.
 */
#include "income/income_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "income/income_test_support.h"
#include "platform/sheets/range.h"

namespace velmora {
namespace {

using platform::Variant;

// A cell counts as blank when its formula reads back as the empty string, so it holds neither a
// constant nor a formula.
bool bBlank(const platform::Range& cell) { return cell.Formula() == Variant(""); }

TEST(IncomeLayoutTest, CountCategoriesCountsCategoryRowsOnly) {
  auto categories = NewCollection<CISCategory>();
  // Three of the six entries are rtItem; the header, total and Unallocated rows are not counted,
  // hence 3.
  for (long type : {rtHeader, rtItem, rtItem, rtTotal1, rtItem, rtUnallocated}) {
    auto category = std::make_shared<CISCategory>();
    category->enType = type;
    categories->Add(category);
  }
  EXPECT_EQ(lISCountCategories(categories), 3);
  EXPECT_EQ(lISCountCategories(NewCollection<CISCategory>()), 0);
}

TEST(IncomeLayoutTest, FindCategoryIgnoresCaseAndCanSkipAllButCategoryRows) {
  // Indexes are 1-based positions in this list: Food 1, blank 2, food 3, Rent 4, RENT 5,
  // Unallocated 6.
  const auto categories = Categories({{rtHeader, "Food"},
                                      {rtItem, ""},
                                      {rtItem, "food"},
                                      {rtItem, "Rent"},
                                      {rtItem, "RENT"},
                                      {rtUnallocated, "Unallocated"}});
  // With categories_only false, "FOOD" matches the header at 1; with true it skips to "food" at 3.
  // "rent" returns the first of two matches, 4. Unallocated is found only when every row type may
  // match. A result of 0 means no match.
  struct Case {
    const char* caption;
    bool categories_only;
    long index;
  } const kCases[] = {
      {"FOOD", false, 1},   {"FOOD", true, 3},        {"rent", true, 4},         {"", false, 2},
      {"Travel", false, 0}, {"unallocated", true, 0}, {"unallocated", false, 6},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(lISFindCategory(categories, c.caption, c.categories_only), c.index)
        << c.caption << " " << c.categories_only;
  // A null list finds nothing rather than failing.
  EXPECT_EQ(lISFindCategory(nullptr, "Food", false), 0);
}

class IncomeLayoutBookTest : public IncomeTest {};

TEST_F(IncomeLayoutBookTest, TheTemplateReadsAsAnEmptyTable) {
  TISSheetParams p;
  // The pending error's description is streamed so a failed read says why.
  ASSERT_TRUE(bISReadSheetParams(p)) << PendingError().sDescription;
  // The template has header row 6 and Unallocated row 8, with one blank row between. The period
  // rows run from row 4 to Balance c/f at 11, and the single empty period column 2 is still the
  // last period column while bNoPeriods holds.
  EXPECT_EQ(p.lColCategories, 1);
  EXPECT_EQ(p.lColBeforePeriods, 1);
  EXPECT_EQ(p.lRowBeforeAccounts, 4);
  EXPECT_EQ(p.lRowBeforePerDuration, 5);
  EXPECT_EQ(p.lRowHeader, 6);
  EXPECT_EQ(p.lRowUnallocated, 8);
  EXPECT_EQ(p.lRowNetSurplus, 9);
  EXPECT_EQ(p.lRowBalanceBF, 10);
  EXPECT_EQ(p.lRowBalanceCF, 11);
  EXPECT_EQ(p.lRowPeriodsFirst, 4);
  EXPECT_EQ(p.lRowPeriodsLast, 11);
  EXPECT_EQ(p.lColLastPeriod, 2);
  EXPECT_TRUE(p.bNoPeriods);
  EXPECT_TRUE(p.bNoCategories);
  // The header rows lie directly above the data rows, as the period columns expect.
  EXPECT_EQ(p.lRowHeader, p.lRowBeforeAccounts + 2);
  EXPECT_EQ(p.lRowBeforePerDuration, p.lRowBeforeAccounts + 1);

  TTableExtent e;
  ISGetTableExtent(p, e);
  // The extent runs from the header row 6 to Unallocated at 8, giving lNumRows 2, and over columns
  // 1 to 2.
  EXPECT_EQ(e.lFirstRow, 6);
  EXPECT_EQ(e.lLastRow, 8);
  EXPECT_EQ(e.lNumRows, 2);
  EXPECT_EQ(e.lFirstCol, 1);
  EXPECT_EQ(e.lKeyCol, 1);
  EXPECT_EQ(e.lLastCol, 2);
  EXPECT_EQ(e.lNumCols, 2);
}

TEST_F(IncomeLayoutBookTest, CategoryRowsAndPeriodColumnsAsTheSheetShowsThem) {
  struct Case {
    const char* what;
    std::vector<std::pair<long, std::string>> rows;  // the rows above Unallocated
    int periods;
    bool no_categories;
    long last_period;
  } const kCases[] = {
      {"one blank row", {{rtNone, ""}}, 0, true, 2},
      {"one caption", {{rtItem, "Food"}}, 1, false, 2},
      {"two blank rows", {{rtNone, ""}, {rtNone, ""}}, 3, false, 4},
      {"a group", {{rtHeader, "Living"}, {rtItem, "Food"}, {rtTotal1, "Subtotal"}}, 2, false, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto rows = c.rows;
    rows.emplace_back(rtUnallocated, "Unallocated");
    SetUpTable(Categories(rows), c.periods);
    TISSheetParams p;
    ASSERT_TRUE(bISReadSheetParams(p)) << PendingError().sDescription;
    // Row 6 is the header, so "a group" has four rows and puts Unallocated at 10, Net surplus at
    // 11 and Balance c/f at 13.
    EXPECT_EQ(p.lRowUnallocated, 6 + static_cast<long>(rows.size()));
    EXPECT_EQ(p.lRowNetSurplus, p.lRowUnallocated + 1);
    EXPECT_EQ(p.lRowPeriodsLast, p.lRowUnallocated + 3);
    // One blank row reads as no categories, but two blank rows count as categories.
    EXPECT_EQ(p.bNoCategories, c.no_categories);
    EXPECT_EQ(p.bNoPeriods, c.periods == 0);
    // With 0 periods the last period column is still 2, the template's empty column; otherwise it
    // is 1 plus the number of periods.
    EXPECT_EQ(p.lColLastPeriod, c.last_period);
  }
}

TEST_F(IncomeLayoutBookTest, AMissingSheetOrMarkerFailsWithTheCorruptBookMessage) {
  // The global is saved and put back before the second half, which needs the sheet again.
  auto is = gwksIncStat;
  gwksIncStat = nullptr;
  TISSheetParams p;
  EXPECT_FALSE(bISReadSheetParams(p));
  EXPECT_EQ(PendingError().sDescription, "This Accounts Book is corrupt.\r\n(the Income Statement sheet is missing)");
  ClearPendingError();
  gwksIncStat = is;

  // Deleting the sheet-level marker name gives a different message than a missing sheet.
  is->SheetNames().Item("ptrRowNetSurplus")->Delete();
  EXPECT_FALSE(bISReadSheetParams(p));
  EXPECT_EQ(PendingError().sDescription, "A worksheet in this Accounts Book appears to be corrupt (Income Statement)");
  ClearPendingError();
}

TEST_F(IncomeLayoutBookTest, ListOfCategoriesHoldsCategoryRowsThenUnallocated) {
  auto lists = gwksLists;
  // A longer list first, so the shorter one must clear what it no longer covers.
  ASSERT_TRUE(bISUpdateListOfCategories(
      Categories({{rtItem, "A"}, {rtItem, "B"}, {rtItem, "C"}, {rtItem, "D"}, {rtUnallocated, "Unallocated"}})));
  // The earlier list filled H2 to H6. This one writes only Food, 007, 1/2 and Unallocated to H2 to
  // H5, skipping header and total rows, so H6 must be emptied.
  ASSERT_TRUE(bISUpdateListOfCategories(Categories({{rtHeader, "Living"},
                                                    {rtItem, "Food"},
                                                    {rtItem, "007"},
                                                    {rtTotal1, "Subtotal"},
                                                    {rtItem, "1/2"},
                                                    {rtTotal3, "Running"},
                                                    {rtUnallocated, "Unallocated"}})));
  // Captions that typed entry would turn into a number or a date stay text.
  const Variant kExpected[] = {Variant("Food"), Variant("007"), Variant("1/2"), Variant("Unallocated"), Variant()};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lists->GetRange("H" + std::to_string(i + 2)).Value(), kExpected[i]) << i;
  // The extended list includes Unallocated; the plain list holds the item captions only.
  EXPECT_EQ(lists->GetRange("lstISCategoriesExt").Address(), "$H$2:$H$5");
  EXPECT_EQ(lists->GetRange("lstISCategories").Address(), "$H$2:$H$4");
  EXPECT_TRUE(lists->ProtectContents());

  // With no item rows, the extended list is Unallocated alone at H2, and the plain list points at
  // the empty cell H3 below it.
  ASSERT_TRUE(bISUpdateListOfCategories(Categories({{rtHeader, "Living"}, {rtUnallocated, "Unallocated"}})));
  EXPECT_EQ(lists->GetRange("H2").Value(), Variant("Unallocated"));
  EXPECT_EQ(lists->GetRange("lstISCategoriesExt").Address(), "$H$2");
  EXPECT_EQ(lists->GetRange("lstISCategories").Address(), "$H$3");
  EXPECT_TRUE(lists->GetRange("H3:H5").Value() ==
              Variant(platform::VariantArray(3, 1)));  // the former captions are gone
}

TEST_F(IncomeLayoutBookTest, ListNamesNameTheListsSheetQuoted) {
  // The sheet is unprotected before renaming. The apostrophe in the name is doubled inside the
  // quoted sheet reference.
  gwksLists->Unprotect("");
  gwksLists->SetName("Bob's Lists");
  ASSERT_TRUE(bISUpdateListOfCategories(Categories({{rtItem, "Food"}, {rtUnallocated, "Unallocated"}})));
  EXPECT_EQ(book_->WorkbookNames().Item("lstISCategories")->RefersTo(), "='Bob''s Lists'!$H$2");
  EXPECT_EQ(book_->WorkbookNames().Item("lstISCategoriesExt")->RefersTo(), "='Bob''s Lists'!$H$2:$H$3");
}

TEST_F(IncomeLayoutBookTest, SelectableNamesCoverCategoryRowsAndPeriodBlock) {
  auto is = gwksIncStat;
  auto refers = [&](const char* name) { return is->SheetNames().Item(name)->RefersToR1C1(); };
  // The bare template has neither category rows nor periods, so both names refer to FALSE.
  ISUpdateNames();
  EXPECT_EQ(refers("rngSelectableCategories"), "=FALSE");
  EXPECT_EQ(refers("rngSelectablePeriods"), "=FALSE");

  // Rows: header 6, Food 7, Rent 8, Unallocated 9, Net surplus 10, Balance b/f 11 and Balance c/f
  // 12. The three period columns are 2 to 4.
  SetUpTable(Categories({{rtItem, "Food"}, {rtItem, "Rent"}, {rtUnallocated, "Unallocated"}}), 3);
  is->Unprotect("");
  is->SetName("Bob's Income");
  ISUpdateNames();
  // Category rows 7 and 8; the period block from the account row down to Balance c/f.
  EXPECT_EQ(refers("rngSelectableCategories"), "='Bob''s Income'!R7:R8");
  EXPECT_EQ(refers("rngSelectablePeriods"), "='Bob''s Income'!R4C2:R12C4");

  // Unallocated right below the header: no category row to select.
  is->DeleteRows(7, 2);
  ISUpdateNames();
  EXPECT_EQ(refers("rngSelectableCategories"), "=FALSE");
  EXPECT_EQ(refers("rngSelectablePeriods"), "='Bob''s Income'!R4C2:R10C4");
}

// The example of a group with a subtotal, a group subtotal and a running subtotal: the
// exact formulas, then what they add up to.
TEST_F(IncomeLayoutBookTest, TotalFormulasByRowType) {
  // Rows: Living 7, Food 8, Rent 9, Subtotal 10, Travel 11, Group subtotal 12, Running 13,
  // Unallocated 14, Net surplus 15, Balance b/f 16 and Balance c/f 17.
  const auto categories = Categories({{rtHeader, "Living"},
                                      {rtItem, "Food"},
                                      {rtItem, "Rent"},
                                      {rtTotal1, "Subtotal"},
                                      {rtItem, "Travel"},
                                      {rtTotal2, "Group subtotal"},
                                      {rtTotal3, "Running subtotal"},
                                      {rtUnallocated, "Unallocated"}});
  SetUpTable(categories, 2);
  auto is = gwksIncStat;
  // The sheet is protected first, so the write must unprotect it itself and leave the total cells
  // locked.
  is->Protect("");
  ASSERT_TRUE(ISUpdateFormulae(categories)) << PendingError().sDescription;
  struct Row {
    long row;
    const char* formula;
  } const kRows[] = {
      {10, "=SUBTOTAL(9,R8C:R9C)"},
      {12, "=SUBTOTAL(9,R8C:R11C)"},
      {13, "=SUBTOTAL(9,R7C:R12C)"},
      {15, "=SUBTOTAL(9,R7C:R14C)"},
      {17, "=R15C+R16C"},
  };
  for (const Row& r : kRows) {
    for (int col : {2, 3}) {
      EXPECT_EQ(is->Cells(r.row, col).FormulaR1C1(), Variant(r.formula)) << r.row << "," << col;
      EXPECT_TRUE(is->Cells(r.row, col).Locked());
    }
  }
  // The categories column and the rows without totals are not touched.
  EXPECT_EQ(is->Cells(10, 1).Value(), Variant("Subtotal"));
  for (long row : {7, 8, 9, 11, 14, 16}) EXPECT_TRUE(bBlank(is->Cells(row, 2))) << row;

  // Food 10, Rent 20, Travel 5, Unallocated 1, Balance b/f 100 in the first period.
  is->Unprotect("");
  for (auto [row, value] : {std::pair{8, 10.0}, {9, 20.0}, {11, 5.0}, {14, 1.0}, {16, 100.0}})
    is->Cells(row, 2).SetValue(Variant(value));
  App().Calculate();
  struct Total {
    long row;
    double value;
  } const kTotals[] = {{10, 30}, {12, 35}, {13, 35}, {15, 36}, {17, 136}};
  for (const Total& t : kTotals) EXPECT_EQ(is->Cells(t.row, 2).Value(), Variant(t.value)) << t.row;
  // Nothing was entered in the second period, so its Net surplus is 0.
  EXPECT_EQ(is->Cells(15, 3).Value(), Variant(0.0));
}

TEST_F(IncomeLayoutBookTest, TotalsWithNothingToAddAreEmpty) {
  // A Running subtotal first; a Subtotal right below a header; two Subtotals in a row; a
  // Group subtotal without a header above it spans from the first row.
  const auto categories = Categories({{rtTotal3, "Running"},
                                      {rtHeader, "Living"},
                                      {rtTotal1, "Empty subtotal"},
                                      {rtItem, "Food"},
                                      {rtTotal1, "Subtotal"},
                                      {rtTotal1, "Second subtotal"},
                                      {rtUnallocated, "Unallocated"}});
  // Rows: Running 7, Living 8, Empty subtotal 9, Food 10, Subtotal 11, Second subtotal 12,
  // Unallocated 13. Rows 7, 9 and 12 have nothing to add, and row 11 covers Food alone.
  SetUpTable(categories, 1);
  ASSERT_TRUE(ISUpdateFormulae(categories));
  auto is = gwksIncStat;
  struct Row {
    long row;
    const char* formula;
  } const kRows[] = {{7, ""}, {9, ""}, {11, "=SUBTOTAL(9,R10C:R10C)"}, {12, ""}};
  for (const Row& r : kRows) EXPECT_EQ(is->Cells(r.row, 2).FormulaR1C1(), Variant(r.formula)) << r.row;

  const auto ungrouped =
      Categories({{rtItem, "Food"}, {rtItem, "Rent"}, {rtTotal2, "Group"}, {rtUnallocated, "Unallocated"}});
  // Without a header, the Group subtotal at row 9 spans from the first category row, 7, down to 8.
  SetUpTable(ungrouped, 1);
  ASSERT_TRUE(ISUpdateFormulae(ungrouped));
  EXPECT_EQ(is->Cells(9, 2).FormulaR1C1(), Variant("=SUBTOTAL(9,R7C:R8C)"));
}

TEST_F(IncomeLayoutBookTest, TotalFormulasWithoutPeriodsWriteNothing) {
  auto is = gwksIncStat;
  const auto categories = Categories({{rtNone, ""}, {rtUnallocated, "Unallocated"}});
  // The template has no periods, so no formula is written and the sheet keeps its protection; B9
  // is its Net surplus row.
  ASSERT_TRUE(ISUpdateFormulae(categories));
  EXPECT_TRUE(is->ProtectContents());  // not even unprotected
  EXPECT_TRUE(bBlank(is->GetRange("B9")));
}

TEST_F(IncomeLayoutBookTest, AListLongerThanTheTableIsRefused) {
  SetUpTable(Categories({{rtItem, "Food"}, {rtUnallocated, "Unallocated"}}), 1);
  const auto longer =
      Categories({{rtItem, "Food"}, {rtItem, "Rent"}, {rtTotal3, "Running"}, {rtUnallocated, "Unallocated"}});
  // The table has only two rows, so a list of four entries is refused.
  EXPECT_FALSE(ISUpdateFormulae(longer));
  // The refusal leaves a pending error, cleared so later checks start without it.
  ClearPendingError();
  // The Net surplus and balance rows below the table keep their own formulas.
  EXPECT_TRUE(bBlank(gwksIncStat->GetRange("B9")));
  EXPECT_EQ(gwksIncStat->GetRange("A9").Value(), Variant("Net surplus"));
}

}  // namespace
}  // namespace velmora
