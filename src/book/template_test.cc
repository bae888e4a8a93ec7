// The Accounts Book template as a new book shows it: every marker the sheet procedures
// read resolves where the layout expects it, the totals calculate on an empty book, the
// input rows carry their styles, locks and lists, and nothing stands below the tables.
#include <gtest/gtest.h>

#include "foundation/book_settings.h"
#include "platform/values/conversions.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using platform::Variant;

class TemplateTest : public SubsystemTest {};

TEST_F(TemplateTest, MarkersResolveToTheLayoutTheSheetsAreReadBy) {
  auto book = NewAccountsBook();
  struct Case {
    const char* code_name;
    const char* name;
    const char* address;
  };
  const Case kCases[] = {
      {"wksAccounts", "ptrColumnName", "$A$4"},
      {"wksAccounts", "ptrColumnSheet", "$B$4"},
      {"wksAccounts", "ptrColumnComment", "$F$4"},
      {"wksBalanceSheet", "ptrColumnAccount", "$A$4"},
      {"wksBalanceSheet", "ptrColumnOB", "$B$4"},
      {"wksBalanceSheet", "ptrColumnUnallocated", "$J$4"},
      {"wksBalanceSheet", "ptrColumnLastTransaction", "$K$4"},
      {"wksBalanceSheet", "ptrRowAdjustments", "$A$6"},
      {"wksBalanceSheet", "ptrRowTotal", "$A$7"},
      {"wksLists", "ptrPeriods", "$A$1"},
      {"wksLists", "lstPeriods", "$A$2"},
      {"wksLists", "forTrnTypeList", "$C$2:$C$4"},
      {"wksTech", "techIDCounter", "$B$1"},
      {"wksTech", "techIDDate", "$B$2"},
      {"wksDataTemplate", "ptrTableStart", "$A$10"},
      {"wksDataTemplate", "ptrColumnID", "$A$10"},
      {"wksDataTemplate", "ptrColumnHighlighter", "$I$10"},
      {"wksDataTemplate", "rngAmount", "$E$11"},
      {"wksDataTemplate", "ptrLastAmount", "$E$11"},
      {"wksAdjustments", "ptrOB", "$C$2"},
      {"wksAdjustments", "ptrColumnHighlighter", "$H$5"},
      {"wksAdjustments", "rngCategoryPlus", "$F$6"},
      {"wksIncomeStatement", "ptrHyperlinks", "$H$1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.code_name) + " " + c.name);
    EXPECT_EQ(SheetByCodeName(book, c.code_name)->GetRange(c.name).Address(), c.address);
  }
  // The nine columns of a data sheet's table stand side by side, ID first.
  auto data = SheetByCodeName(book, "wksDataTemplate");
  const char* kColumns[] = {"ptrColumnID",          "ptrColumnDate",     "ptrColumnType",
                            "ptrColumnDescription", "ptrColumnAmount",   "ptrColumnPeriod",
                            "ptrColumnISCategory",  "ptrColumnComments", "ptrColumnHighlighter"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(data->GetRange(kColumns[i]).Column(), i + 1) << kColumns[i];
  EXPECT_EQ(data->Visible(), platform::SheetVisibility::VeryHidden);
  EXPECT_EQ(sGetNamedValue(NamesOf(*data), "setIsAccSheet", false), "1");
  EXPECT_EQ(book->ActiveSheet()->CodeName(), "wksAccounts");
}

TEST_F(TemplateTest, AnEmptyBookCalculatesItsTotals) {
  auto book = NewAccountsBook();
  App().Calculate();
  auto data = SheetByCodeName(book, "wksDataTemplate");
  for (const char* total : {"ptrTotalBankStat", "ptrTotalUncleared", "ptrTotalAccruals", "ptrUnallocated"})
    EXPECT_EQ(data->GetRange(total).Value(), Variant(0.0)) << total;
  auto balance = SheetByCodeName(book, "wksBalanceSheet");
  EXPECT_EQ(balance->GetRange("B7").FormulaR1C1(), Variant("=SUM(R[-2]C:R[-1]C)"));
  EXPECT_EQ(balance->GetRange("I7").Value(), Variant(0.0));
  EXPECT_EQ(balance->GetRange("K7").Value(), Variant("NA"));
  auto lists = SheetByCodeName(book, "wksLists");
  EXPECT_EQ(lists->GetRange("forTrnTypeList").Cells(3, 1).Value(), Variant("Accrual"));
  EXPECT_TRUE(lists->GetRange("lstPeriods").Value().IsEmpty());
}

TEST_F(TemplateTest, ACopyOfTheDataTemplateAddsUpItsOwnTable) {
  auto book = NewAccountsBook();
  auto data = SheetByCodeName(book, "wksDataTemplate");
  data->SetVisible(platform::SheetVisibility::Visible);  // the host copies no very hidden sheet
  auto copy = data->Copy(nullptr, book->Worksheets().back());
  data->SetVisible(platform::SheetVisibility::VeryHidden);
  copy->SetName("My Bank");
  copy->Unprotect("");
  // An account without transactions has no last transaction: nothing, not the zero date.
  copy->GetRange("K1").SetFormula(Variant("=forLastTransaction"));
  App().Calculate();
  EXPECT_EQ(copy->GetRange("K1").Value(), Variant(""));
  struct Row {
    const char* id;
    double date;
    const char* type;
    double amount;
    const char* category;
  };
  const Row kRows[] = {
      {"M20260115000000", 46030, "Bank statement", 100.5, "Food"},
      {"M20260115000001", 46035, "Uncleared", -20, ""},
      {"M20260115000002", 46020, "Accrual", 7.25, "Rent"},
  };
  int row = 11;
  for (const Row& r : kRows) {
    copy->Cells(row, 1).SetValue(Variant(r.id));
    copy->Cells(row, 2).SetValue(Variant(r.date));
    copy->Cells(row, 3).SetValue(Variant(r.type));
    copy->Cells(row, 5).SetValue(Variant(r.amount));
    copy->Cells(row, 7).SetValue(Variant(r.category));
    ++row;
  }
  // The names an account's rows are added under, as the table's writer redefines them.
  for (const char* name : {"rngType", "rngAmount", "rngCategory"}) {
    int column = copy->GetRange(name).Column();
    copy->SheetNames().AddR1C1(name, "='My Bank'!R11C" + std::to_string(column) + ":R13C" + std::to_string(column),
                               false);
  }
  // An opening balance larger than any date must not pass for the last transaction.
  copy->GetRange("ptrOpeningBalance").SetValue(Variant(50000.0));
  copy->GetRange("K1").SetFormula(Variant("=forLastTransaction"));
  App().Calculate();
  struct Case {
    const char* name;
    Variant value;
  };
  const Case kCases[] = {
      {"ptrTotalBankStat", Variant(100.5)},
      {"ptrTotalUncleared", Variant(-20.0)},
      {"ptrTotalAccruals", Variant(7.25)},
      {"ptrUnallocated", Variant(-20.0)},
  };
  for (const Case& c : kCases) EXPECT_EQ(copy->GetRange(c.name).Value(), c.value) << c.name;
  EXPECT_EQ(copy->GetRange("K1").Value2(), Variant(46035.0));
  // The template itself still shows an empty table.
  EXPECT_EQ(data->GetRange("ptrTotalBankStat").Value(), Variant(0.0));
}

TEST_F(TemplateTest, InputRowsCarryTheirStylesLocksAndLists) {
  auto book = NewAccountsBook();
  struct Case {
    const char* code_name;
    const char* cell;
    const char* style;
    bool locked;
    const char* list;  // "" for none
  };
  const Case kCases[] = {
      {"wksDataTemplate", "A11", "TableCell_Grey", true, ""},
      // The input row of an empty table is locked until the first Add gives it an ID.
      {"wksDataTemplate", "B11", "TableCell", true, ""},
      {"wksDataTemplate", "C11", "TableCell", true, "=forTrnTypeList"},
      {"wksDataTemplate", "F11", "TableCell", true, "=lstPeriods"},
      {"wksDataTemplate", "G11", "TableCell", true, "=lstISCategories"},
      {"wksDataTemplate", "I11", "Normal", true, ""},
      {"wksAdjustments", "A6", "TableCell_Grey", true, ""},
      {"wksAdjustments", "E6", "TableCell", true, "=lstISCategories"},
      {"wksAccounts", "A5", "TableCell", true, ""},
      {"wksAccounts", "F5", "TableCell", false, ""},
      {"wksBalanceSheet", "F5", "TableCell_Number", false, ""},
      {"wksBalanceSheet", "E5", "TableCell_Number", true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.code_name) + " " + c.cell);
    platform::Range cell = SheetByCodeName(book, c.code_name)->GetRange(c.cell);
    EXPECT_EQ(cell.Style(), c.style);
    EXPECT_EQ(cell.Locked(), c.locked);
    auto rule = cell.Validation();
    EXPECT_EQ(rule ? rule->formula1 : "", c.list);
  }
  // A table style keeps a column's number format and an input cell's lock.
  const platform::Style& table_cell = book->Styles().Item("TableCell");
  EXPECT_FALSE(table_cell.include_number);
  EXPECT_FALSE(table_cell.include_protection);
  EXPECT_EQ(SheetByCodeName(book, "wksDataTemplate")->GetRange("B11").NumberFormat(), platform::kRegionalShortDate);
  // The totals style keeps its cells' format too: the Balance Sheet's totals show as money.
  EXPECT_FALSE(book->Styles().Item("TableCell_TotalGrey").include_number);
  EXPECT_EQ(SheetByCodeName(book, "wksBalanceSheet")->GetRange("B7").NumberFormat(), "#,##0.00;[Red]-#,##0.00");
  EXPECT_EQ(book->Styles().Item("TableCell_Disabled").format.locked, true);
}

TEST_F(TemplateTest, NothingStandsBelowTheTableHeaders) {
  auto book = NewAccountsBook();
  struct Case {
    const char* code_name;
    const char* below;  // the rows under the header, to the sheet's used end
  };
  const Case kCases[] = {
      {"wksAccounts", "A5:Z200"},
      {"wksDataTemplate", "A11:Z200"},
      {"wksAdjustments", "A6:Z200"},
      {"wksLists", "A2:A1201"},
  };
  for (const Case& c : kCases) {
    auto ws = SheetByCodeName(book, c.code_name);
    for (const platform::Range& cell : ws->GetRange(c.below).EachCell())
      EXPECT_TRUE(cell.Formula().IsEmpty() || cell.Formula() == Variant("")) << c.code_name << " " << cell.Address();
  }
}

// The Income Statement of a new book: the markers in the categories column, one blank
// category row above Unallocated, nothing in the period columns of the header rows; the
// category lists of an empty table and the period sort options on the technical sheet.
TEST_F(TemplateTest, IncomeStatementAndCategoryListsOfAnEmptyBook) {
  auto book = NewAccountsBook();
  auto is = SheetByCodeName(book, "wksIncomeStatement");
  struct Marker {
    const char* name;
    const char* address;
    const char* text;
  };
  const Marker kMarkers[] = {
      {"ptrBeforeAccounts", "$A$4", ""},           {"ptrBeforePerDuration", "$A$5", ""},
      {"ptrColumnCategories", "$A$6", "Category"}, {"ptrRowUnallocated", "$A$8", "Unallocated"},
      {"ptrRowNetSurplus", "$A$9", "Net surplus"}, {"ptrRowBalanceBF", "$A$10", "Balance b/f"},
      {"ptrRowBalanceCF", "$A$11", "Balance c/f"},
  };
  for (const Marker& m : kMarkers) {
    SCOPED_TRACE(m.name);
    platform::Range cell = is->GetRange(m.name);
    EXPECT_EQ(cell.Address(), m.address);
    EXPECT_EQ(cell.Text(), m.text);
  }
  EXPECT_TRUE(is->GetRange("A7").Value().IsEmpty());
  for (const platform::Range& cell : is->GetRange("B4:Z11").EachCell())
    EXPECT_TRUE(cell.Formula().IsEmpty() || cell.Formula() == Variant("")) << cell.Address();
  EXPECT_EQ(is->GetRange("A6").Style(), "Header_Left");
  EXPECT_EQ(is->GetRange("A8").Style(), "TableCell_Grey");
  EXPECT_TRUE(is->ProtectContents());
  for (const char* style : {"Header_Left", "Header_Middle", "Header_Right"})
    EXPECT_NE(book->Styles().Find(style), nullptr) << style;

  auto lists = SheetByCodeName(book, "wksLists");
  struct Name {
    const char* name;
    const char* address;
  };
  const Name kNames[] = {
      {"lstISCategoriesFull", "$E$2"},
      {"ptrISCategories", "$H$1"},
      {"lstISCategoriesExt", "$H$2"},
      {"lstISCategories", "$H$3"},
  };
  for (const Name& n : kNames) EXPECT_EQ(lists->GetRange(n.name).Address(), n.address) << n.name;
  // Two entries: the blank placeholder, then Unallocated with its code.
  EXPECT_EQ(lists->GetRange("E2").Value(), Variant(2.0));
  for (const char* blank : {"E3", "F3"}) EXPECT_TRUE(lists->GetRange(blank).Value().IsEmpty()) << blank;
  EXPECT_EQ(lists->GetRange("E4").Value(), Variant("Unallocated"));
  EXPECT_EQ(lists->GetRange("F4").Value(), Variant("Unallocated"));
  EXPECT_EQ(lists->GetRange("H2").Value(), Variant("Unallocated"));
  EXPECT_TRUE(lists->GetRange("lstISCategories").Value().IsEmpty());

  auto tech = SheetByCodeName(book, "wksTech");
  EXPECT_EQ(tech->GetRange("techSortPeriodsOptions").Value(), Variant(3.0));
  EXPECT_EQ(tech->GetRange("ptrISBalance").Value(), Variant(0.0));
}

}  // namespace
}  // namespace velmora
