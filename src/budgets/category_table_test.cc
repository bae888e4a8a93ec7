#include "budgets/category_table.h"

#include "budgets/budget_columns.h"
#include "budgets/budgets_test_support.h"
#include "budgets/services.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "income/income_layout.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::Variant;

class CategoryTableTest : public BudgetsTest {
 protected:
  static CollectionPtr<CISCategory> Read(bool bMatch = false) {
    CollectionPtr<CISCategory> cats;
    EXPECT_TRUE(bBUReadISCategories(cats, CollectionPtr<CPeriod>(), bMatch)) << PendingError().sDescription;
    return cats;
  }
  static std::vector<std::string> Captions(const std::shared_ptr<platform::Worksheet>& ws, long lHeaderRow,
                                           long lUnallocatedRow) {
    std::vector<std::string> v;
    for (long r = lHeaderRow + 1; r <= lUnallocatedRow; ++r) v.push_back(Text(ws, r, 1));
    return v;
  }
  static TISSheetParams IncomeLayout() {
    TISSheetParams p;
    EXPECT_TRUE(bISReadSheetParams(p));
    return p;
  }
};

TEST_F(CategoryTableTest, AWrittenListStandsOnBothSheetsAndReadsBack) {
  ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0)) << PendingError().sDescription;
  const std::vector<std::string> expected = {"Income", "Salary", "Bonus", "Total income", "Food", "Unallocated"};
  const TISSheetParams is = IncomeLayout();
  const TBUSheetParams bu = Layout();
  EXPECT_EQ(Captions(gwksIncStat, is.lRowHeader, is.lRowUnallocated), expected);
  EXPECT_EQ(Captions(gwksBudgets, bu.lLowerHeaderRow, bu.lUnallocatedRow), expected);
  EXPECT_FALSE(bu.bNoCategories);
  EXPECT_EQ(gwksBudgets->SheetNames().Find("rngSelectableCategories")->RefersToR1C1(), "=Budgets!R6:R10");
  // The list: a count, then code and caption per entry.
  auto count = gwksLists->GetRange("lstISCategoriesFull");
  EXPECT_EQ(count.Value(), Variant(6.0));
  EXPECT_EQ(CellText(count.Offset(1, 0).Value()), "Header");
  EXPECT_EQ(CellText(count.Offset(4, 1).Value()), "Total income");
  EXPECT_EQ(CellText(count.Offset(6, 0).Value()), "Unallocated");
  EXPECT_EQ(CellText(count.Offset(7, 1).Value()), "");
  // Both sheets are protected again; a caption that looks like a number stays a text.
  EXPECT_TRUE(gwksBudgets->ProtectContents());
  auto cats = Read();
  ASSERT_EQ(cats->Count(), 6);
  for (long i = 1; i <= 6; ++i) {
    EXPECT_EQ(cats->Item(i)->sCaption, expected[i - 1]);
    EXPECT_EQ(cats->Item(i)->lOrdNumber, i);
    EXPECT_EQ(cats->Item(i)->enOldType, cats->Item(i)->enType);
    EXPECT_TRUE(cats->Item(i)->vIncDataRow.IsEmpty());
  }
  EXPECT_EQ(cats->Item(4)->enType, rtTotal1);

  auto numeric = Categories({{rtItem, "2024"}, {rtItem, "1/2"}, {rtUnallocated, "Unallocated"}});
  ASSERT_TRUE(bBUWriteISCategories(numeric, 0));
  EXPECT_EQ(gwksBudgets->Cells(6, 1).Value(), Variant("2024"));
  EXPECT_EQ(Read()->Item(2)->sCaption, "1/2");
}

TEST_F(CategoryTableTest, AnInvalidListReadsAsTheEmptyTable) {
  auto count = gwksLists->GetRange("lstISCategoriesFull");
  gwksLists->Unprotect("");
  const Variant kCounts[] = {Variant(), Variant("three"), Variant(0.0), Variant(1.0), Variant(2e6)};
  for (const Variant& v : kCounts) {
    SCOPED_TRACE(v.DebugString());
    count.SetValue(v);
    auto cats = Read();
    ASSERT_EQ(cats->Count(), 2);
    EXPECT_EQ(cats->Item(1)->enType, rtNone);
    EXPECT_EQ(cats->Item(1)->sCaption, "");
    EXPECT_EQ(cats->Item(2)->enType, rtUnallocated);
    EXPECT_EQ(cats->Item(2)->sCaption, "Unallocated");
  }
  // An unknown code reads as the placeholder's type, and is written back as "".
  count.SetValue(Variant(2.0));
  count.Offset(1, 0).SetConstant(Variant("Bogus"));
  count.Offset(1, 1).SetConstant(Variant(""));
  EXPECT_EQ(Read()->Item(1)->enType, rtNone);
}

TEST_F(CategoryTableTest, ShrinkingToTheEmptyTableLeavesOneBlankRow) {
  ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
  ASSERT_TRUE(bBUWriteISCategories(Categories({{rtItem, "Food"}}), 0));  // too short: the empty table
  const TBUSheetParams bu = Layout();
  EXPECT_EQ(bu.lUnallocatedRow, bu.lLowerHeaderRow + 2);
  EXPECT_TRUE(bu.bNoCategories);
  const TISSheetParams is = IncomeLayout();
  EXPECT_EQ(is.lRowUnallocated, is.lRowHeader + 2);
  EXPECT_TRUE(is.bNoCategories);
  EXPECT_EQ(gwksLists->GetRange("lstISCategoriesFull").Value(), Variant(2.0));
  EXPECT_EQ(gwksBudgets->SheetNames().Find("rngSelectableCategories")->RefersToR1C1(), "=FALSE");
}

// The blank row of an emptied table keeps the number format of the Income Statement's
// period cells, so that the categories written into it later show their amounts as the
// other rows do.
TEST_F(CategoryTableTest, TheBlankRowOfAnEmptiedTableKeepsThePeriodNumberFormat) {
  const long first = IncomeLayout().lRowHeader + 1;
  const std::string format = gwksIncStat->Cells(first, 2).NumberFormat();
  ASSERT_NE(format, "General");
  ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
  ASSERT_TRUE(bBUWriteISCategories(Categories({{rtNone, ""}, {rtUnallocated, "Unallocated"}}), 0));
  EXPECT_EQ(gwksIncStat->Cells(first, 2).NumberFormat(), format);
  ASSERT_TRUE(
      bBUWriteISCategories(Categories({{rtItem, "Food"}, {rtItem, "Rent"}, {rtUnallocated, "Unallocated"}}), 0));
  EXPECT_EQ(gwksIncStat->Cells(first, 2).NumberFormat(), format);
  EXPECT_EQ(gwksIncStat->Cells(first + 1, 2).NumberFormat(), format);
}

// The sheets are checked against the list: a sheet that differs is rewritten from it,
// each row's amounts going with the entry of its caption.
TEST_F(CategoryTableTest, ASheetThatDiffersIsRepairedKeepingTheAmounts) {
  ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
  const TISSheetParams is = IncomeLayout();
  auto income = gwksIncStat;
  // One period column with amounts on the category rows.
  income->Unprotect("");
  income->Cells(is.lRowHeader, 2).SetConstant(Variant("2026 Jan"));
  for (long i = 1; i <= 6; ++i) income->Cells(is.lRowHeader + i, 2).SetValue(Variant(100.0 * i));
  ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), shtIncomeStatement));

  struct Case {
    const char* what;
    bool bIncome;      // change the Income Statement, else the Budgets sheet
    long lRow;         // category position changed
    const char* text;  // its new caption
    double dBonus;     // the amount Bonus has after the repair
  } const kCases[] = {
      {"caption in other case", true, 3, "BONUS", 300},
      {"unknown caption: its amount is dropped", true, 3, "Gifts", 0},
      {"a caption twice: the later row's amounts win", true, 2, "Bonus", 300},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
    income->Unprotect("");
    for (long i = 1; i <= 6; ++i) income->Cells(is.lRowHeader + i, 2).SetValue(Variant(100.0 * i));
    income->Cells(is.lRowHeader + 3, 2).ClearContents();  // the Total row holds a formula
    income->Cells(is.lRowHeader + 3, 2).SetValue(Variant(300.0));
    income->Cells(is.lRowHeader + c.lRow, 1).SetConstant(Variant(c.text));
    auto cats = Read();
    EXPECT_EQ(cats->Count(), 6);
    EXPECT_EQ(Text(income, is.lRowHeader + 3, 1), "Bonus");
    EXPECT_EQ(income->Cells(is.lRowHeader + 3, 2).Value(), Variant(c.dBonus == 0 ? Variant() : Variant(c.dBonus)))
        << c.what;
  }
}

TEST_F(CategoryTableTest, OnlyTheBudgetsSheetIsRewrittenWhenOnlyItDiffers) {
  ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
  const TISSheetParams is = IncomeLayout();
  gwksIncStat->Unprotect("");
  gwksIncStat->Cells(is.lRowHeader + 2, 1).SetFontItalic(true);  // a mark a rewrite would remove
  gwksBudgets->Unprotect("");
  gwksBudgets->Cells(Layout().lLowerHeaderRow + 5, 1).SetConstant(Variant("Groceries"));
  Read();
  EXPECT_EQ(Text(gwksBudgets, Layout().lLowerHeaderRow + 5, 1), "Food");
  EXPECT_TRUE(gwksIncStat->Cells(is.lRowHeader + 2, 1).FontItalic());
}

TEST_F(CategoryTableTest, ACaptionThatStillDiffersAfterTheRewriteIsACorruptBook) {
  ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
  // A list entry the sheet can never show: the rewrite cannot mend the difference.
  gBudgetServices.FormatCategoryRow = [](const platform::Range& rng, long) {
    if (rng.Row() == IncomeLayout().lRowHeader + 2) rng.Cells(1, 1).SetConstant(Variant("Wages"));
  };
  gwksIncStat->Unprotect("");
  gwksIncStat->Cells(IncomeLayout().lRowHeader + 2, 1).SetConstant(Variant("Wages"));
  CollectionPtr<CISCategory> cats;
  EXPECT_FALSE(bBUReadISCategories(cats, CollectionPtr<CPeriod>(), false));
  EXPECT_EQ(PendingError().sDescription, "This Accounts Book is corrupt.");
  ClearPendingError();
}

TEST_F(CategoryTableTest, RowLookByType) {
  auto ws = gwksBudgets;
  ws->Unprotect("");
  struct Case {
    long type;
    const char* style;
    bool bold, italic, inside;
  } const kCases[] = {
      {rtNone, "TableCell", false, false, true},
      {rtItem, "TableCell", false, false, true},
      {rtHeader, "TableCell", true, true, false},
      {rtTotal2, "TableCell", true, false, true},
      {rtUnallocated, "TableCell_Grey", false, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    auto row = ws->GetRange("A20:D20");
    FormatCategoryRow(row, c.type);
    EXPECT_EQ(row.Style(), c.style);
    EXPECT_EQ(row.FontBold(), c.bold);
    EXPECT_EQ(row.FontItalic(), c.italic);
    EXPECT_EQ(row.GetBorder(platform::BorderEdge::InsideVertical).line_style != platform::kXlNone, c.inside);
    EXPECT_EQ(row.BorderColorIndex(platform::BorderEdge::Top), 15);
  }
  // A type outside the table only gets the top edge.
  auto other = ws->GetRange("A22:D22");
  FormatCategoryRow(other, 9);
  EXPECT_EQ(other.BorderColorIndex(platform::BorderEdge::Top), 15);
  EXPECT_NE(other.Style(), "TableCell");
}

TEST_F(CategoryTableTest, UndoWritesTheRecordedListBack) {
  ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  UNStartRecording("Test", "Nothing");
  UNRecordISCategories(*Read(true), gwksBudgets);
  ASSERT_TRUE(bBUWriteISCategories(Categories({{rtItem, "Rent"}, {rtUnallocated, "Unallocated"}}), 0));
  EP_UNUndo(false);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  auto cats = Read();
  ASSERT_EQ(cats->Count(), 6);
  EXPECT_EQ(cats->Item(5)->sCaption, "Food");
  EXPECT_EQ(Text(gwksBudgets, Layout().lLowerHeaderRow + 5, 1), "Food");
}

}  // namespace
}  // namespace velmora
