#include "templates.h"

#include "foundation/code_tables.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "foundation/utilities.h"
#include "foundation/window_support.h"
#include "platform/values/conversions.h"
#include "platform/xlsx/workbook_file.h"

namespace velmora_addin {
namespace {

using platform::Workbook;

// The sheets of an Accounts Book in tab order: name, code name and kind.
struct SheetSpec {
  const char* name;
  const char* code_name;
  long type;
};
constexpr SheetSpec kAccountsBookSheets[] = {
    {"Accounts", "wksAccounts", velmora::shtAccounts},
    {"Balance Sheet", "wksBalanceSheet", velmora::shtBalanceSheet},
    {"Income Statement", "wksIncomeStatement", velmora::shtIncomeStatement},
    {"Budgets", "wksBudgets", velmora::shtBudgets},
    {"Adjustments", "wksAdjustments", velmora::shtAdjustments},
    {"Lists", "wksLists", velmora::shtLists},
    {"Tech", "wksTech", velmora::shtTechnical},
    {"Template", "wksDataTemplate", velmora::shtDataTemplate},
};

using platform::Range;
using platform::Variant;
using platform::Worksheet;
using SheetPtr = std::shared_ptr<Worksheet>;

constexpr const char* kAmountFormat = "#,##0.00;[Red]-#,##0.00";
// The host's short date: a date shows in the order the user's regional setting reads it.
constexpr const char* kDateFormat = platform::kRegionalShortDate.data();
constexpr int kGreyIndex = 15;      // the palette's light grey
constexpr int kDarkGreyIndex = 48;  // the palette's middle grey

// The table styles. "TableCell" carries neither a number format nor a Locked flag, so a
// column's date or amount format and an input cell's unlocking survive restyling a row;
// the number styles carry both, since they mark cells the program fills with formulas.
// The totals row keeps its cells' format: the Budgets sheet shows whole amounts there.
struct TableStyle {
  const char* name;
  bool include_number;
  const char* number_format;
  bool include_protection;
  bool locked;
  int fill_index;  // 0: no fill
  bool bold;
  long font_color;
};
constexpr TableStyle kStyles[] = {
    {"TableCell", false, "General", false, true, 0, false, platform::kColorBlack},
    {"TableCell_Number", true, kAmountFormat, true, true, 0, false, platform::kColorBlack},
    {"TableCell_Disabled", true, kAmountFormat, true, true, kGreyIndex, false, 0x808080},
    {"TableCell_GreyNumber", true, kAmountFormat, true, true, kGreyIndex, false, platform::kColorBlack},
    {"TableCell_Grey", false, "General", true, true, kGreyIndex, false, platform::kColorBlack},
    {"TableCell_TotalGrey", false, "General", true, true, kDarkGreyIndex, true, platform::kColorBlack},
};

void AddTableStyles(Workbook& book) {
  for (const TableStyle& def : kStyles) {
    platform::Style& style = book.Styles().Add(def.name);
    style.include_number = def.include_number;
    style.include_protection = def.include_protection;
    style.include_alignment = false;
    platform::CellFormat& f = style.format;
    f.number_format = def.number_format;
    f.locked = def.locked;
    f.bold = def.bold;
    f.font_color = def.font_color;
    if (def.fill_index != 0) {
      f.has_fill = true;
      f.fill_color_index = def.fill_index;
      f.fill_color = platform::DefaultPaletteColor(def.fill_index);
    }
    for (auto edge : {platform::BorderEdge::Left, platform::BorderEdge::Top, platform::BorderEdge::Bottom,
                      platform::BorderEdge::Right}) {
      platform::Border& b = f.GetBorder(edge);
      b.line_style = platform::kXlContinuous;
      b.weight = platform::kXlThin;
      b.color_index = kGreyIndex;
      b.color = platform::DefaultPaletteColor(kGreyIndex);
    }
  }
}

// The header styles of the Income Statement's period band and the Budgets sheet's
// header rows: left, inner and right cells of a band, so the band reads as one box. The
// number format shows a period's duration as "3 m to" above the period's last month.
struct HeaderStyle {
  const char* name;
  bool left_edge;
  bool right_edge;
  platform::HorizontalAlignment alignment;
};
constexpr HeaderStyle kHeaderStyles[] = {
    {"Header_Left", true, false, platform::HorizontalAlignment::Left},
    {"Header_Middle", false, false, platform::HorizontalAlignment::Right},
    {"Header_Right", false, true, platform::HorizontalAlignment::Right},
};

void AddHeaderStyles(Workbook& book) {
  for (const HeaderStyle& def : kHeaderStyles) {
    platform::Style& style = book.Styles().Add(def.name);
    style.include_protection = false;
    platform::CellFormat& f = style.format;
    f.number_format = "0\" m to\"";
    f.bold = true;
    f.horizontal_alignment = def.alignment;
    f.has_fill = true;
    f.fill_color_index = kGreyIndex;
    f.fill_color = platform::DefaultPaletteColor(kGreyIndex);
    auto line = [&](platform::BorderEdge edge, int color_index) {
      platform::Border& b = f.GetBorder(edge);
      b.line_style = platform::kXlContinuous;
      b.weight = platform::kXlThin;
      b.color_index = color_index;
      b.color = platform::DefaultPaletteColor(color_index);
    };
    line(platform::BorderEdge::Top, kDarkGreyIndex);
    line(platform::BorderEdge::Bottom, kDarkGreyIndex);
    if (def.left_edge) line(platform::BorderEdge::Left, kDarkGreyIndex);
    if (def.right_edge) line(platform::BorderEdge::Right, kDarkGreyIndex);
  }
}

// A hidden name of the sheet marking one of its cells.
void Mark(const SheetPtr& ws, const char* name, const std::string& cell) {
  ws->SheetNames().Add(name, "='" + ws->Name() + "'!" + ws->GetRange(cell).Address(), false);
}

// A header cell with its text, bold, optionally marked.
void Header(const SheetPtr& ws, const std::string& cell, const char* text, const char* marker = nullptr) {
  Range r = ws->GetRange(cell);
  r.SetValue(Variant(text));
  r.SetFontBold(true);
  if (marker) Mark(ws, marker, cell);
}

void Title(const SheetPtr& ws, const char* text) {
  Range r = ws->GetRange("A1");
  r.SetValue(Variant(text));
  r.SetFontBold(true);
}

// Column names for the table's data rows, defined as they stand for an empty table: one
// cell in the first row below the header.
void EmptyTableName(const SheetPtr& ws, const char* name, int row, int column) {
  ws->SheetNames().AddR1C1(name, "='" + ws->Name() + "'!R" + std::to_string(row) + "C" + std::to_string(column), false);
}

// The navigation links at the top of a sheet, as a new book shows them: to the Balance
// Sheet in the ptrHyperlinks cell, then to the Income Statement below it; a sheet never
// links to itself. The add-in takes them away for printing and puts them back after.
void AddNavigationLinks(const SheetPtr& ws) {
  Range cell = ws->GetRange("ptrHyperlinks");
  if (ws->CodeName() != "wksBalanceSheet") {
    cell.AddHyperlink("", "'Balance Sheet'!A1", "Go to the Balance Sheet", "Go to Balance Sheet");
    cell = cell.Offset(1, 0);
  }
  if (ws->CodeName() != "wksIncomeStatement")
    cell.AddHyperlink("", "'Income Statement'!A1", "Go to the Income Statement", "Go to Income Statement");
}

const std::string kPeriodMessage =
    "Please select a valid period from the drop-down list.\r\n\r\nUse the Active Book > Set Time Range command to "
    "change the list.";
const std::string kCategoryMessage =
    "Please select a valid transaction category from the drop-down list.\r\n\r\nUse the Add/Edit Categories "
    "command or add rows to the Income Statement to change the list.";

void BuildAccountsSheet(const SheetPtr& ws) {
  Title(ws, "Accounts");
  Mark(ws, "ptrHyperlinks", "H1");
  struct Column {
    const char* cell;
    const char* text;
    const char* marker;
  };
  const Column kColumns[] = {
      {"A4", "Name", "ptrColumnName"},      {"B4", "Sheet", "ptrColumnSheet"}, {"C4", "Number", "ptrColumnNumber"},
      {"D4", "Bank ID", "ptrColumnBankID"}, {"E4", "Type", "ptrColumnType"},   {"F4", "Comment", "ptrColumnComment"},
  };
  for (const Column& c : kColumns) Header(ws, c.cell, c.text, c.marker);
  // The one styled row the first account is written into.
  Range row = ws->GetRange("A5:F5");
  row.SetStyle("TableCell");
  row.SetLocked(true);
  ws->GetRange("A5").SetNumberFormat("@");
  ws->GetRange("C5:F5").SetNumberFormat("@");
  ws->GetRange("F5").SetLocked(false);
  ws->GetRange("B5").SetFormulaHidden(true);
}

// Balance Sheet: the account rows start below the header in row 4; the summed block of
// the Total row runs from the opening balance to the unallocated column.
void BuildBalanceSheet(const SheetPtr& ws) {
  Title(ws, "Balance Sheet");
  Mark(ws, "ptrHyperlinks", "L1");
  struct Column {
    const char* cell;
    const char* text;
    const char* marker;
  };
  const Column kColumns[] = {
      {"A4", "Account", "ptrColumnAccount"},
      {"B4", "Opening balance", "ptrColumnOB"},
      {"C4", "Bank statement", "ptrColumnBankStatement"},
      {"D4", "Uncleared", "ptrColumnUncleared"},
      {"E4", "Bank balance", "ptrColumnBank"},
      {"F4", "Balance entered", "ptrColumnManEntered"},
      {"G4", "Difference", "ptrColumnDifference"},
      {"H4", "Accruals", "ptrColumnAccruals"},
      {"I4", "Real balance", "ptrColumnRealBalance"},
      {"J4", "Unallocated", "ptrColumnUnallocated"},
      {"K4", "Last transaction", "ptrColumnLastTransaction"},
  };
  for (const Column& c : kColumns) Header(ws, c.cell, c.text, c.marker);

  // One blank account row; only the entered balance is typed in by hand.
  ws->GetRange("A5").SetStyle("TableCell");
  ws->GetRange("A5").SetNumberFormat("@");
  ws->GetRange("B5:J5").SetStyle("TableCell_Number");
  ws->GetRange("F5").SetLocked(false);
  ws->GetRange("K5").SetStyle("TableCell");
  ws->GetRange("K5").SetNumberFormat(kDateFormat);

  // The Adjustments sheet's balances, then the totals over every row above.
  Mark(ws, "ptrRowAdjustments", "A6");
  ws->GetRange("A6").SetValue(Variant("Adjustments"));
  ws->GetRange("A6").SetStyle("TableCell");
  ws->GetRange("B6:J6").SetStyle("TableCell_Number");
  ws->GetRange("K6").SetStyle("TableCell");
  ws->GetRange("B6").SetFormula(Variant("=Adjustments!ptrOB"));
  ws->GetRange("H6").SetFormula(Variant("=Adjustments!ptrCB-Adjustments!ptrOB"));
  ws->GetRange("I6").SetFormula(Variant("=Adjustments!ptrCB"));

  Mark(ws, "ptrRowTotal", "A7");
  ws->GetRange("A7").SetValue(Variant("Total"));
  ws->GetRange("A7:J7").SetStyle("TableCell_TotalGrey");
  ws->GetRange("K7").SetStyle("TableCell_TotalGrey");
  ws->GetRange("B7:J7").SetNumberFormat(kAmountFormat);
  ws->GetRange("K7").SetNumberFormat(kDateFormat);
  const std::string s = "R[-2]C:R[-1]C";
  ws->GetRange("B7:J7").SetFormulaR1C1(Variant("=SUM(" + s + ")"));
  ws->GetRange("K7").SetFormulaR1C1(
      Variant("=IF(AND(NOT(ISERROR(MAX(" + s + "))),MAX(" + s + ")>0),MAX(" + s + "),\"NA\")"));
}

// The lists: the time range's period names go below ptrPeriods (up to 1,200 months);
// lstPeriods starts on the first, still empty, cell so that a new book has no range.
void BuildListsSheet(const SheetPtr& ws) {
  Header(ws, "A1", "Periods", "ptrPeriods");
  Header(ws, "C1", "Transaction types");
  ws->GetRange("C2").SetValue(Variant("Bank statement"));
  ws->GetRange("C3").SetValue(Variant("Uncleared"));
  ws->GetRange("C4").SetValue(Variant("Accrual"));
  auto book = ws->Parent();
  book->WorkbookNames().Add("lstPeriods", "='" + ws->Name() + "'!$A$2", false);
  book->WorkbookNames().Add("forTrnTypeList", "='" + ws->Name() + "'!$C$2:$C$4", false);
}

void BuildTechSheet(const SheetPtr& ws) {
  ws->GetRange("A1").SetValue(Variant("ID counter"));
  ws->GetRange("B1").SetValue(Variant(0.0));
  ws->GetRange("A2").SetValue(Variant("ID date"));
  ws->GetRange("B2").SetValue(Variant(0.0));
  auto book = ws->Parent();
  book->WorkbookNames().Add("techIDCounter", "='" + ws->Name() + "'!$B$1", false);
  book->WorkbookNames().Add("techIDDate", "='" + ws->Name() + "'!$B$2", false);
}

// The category lists of a book without categories. lstISCategoriesFull names the count
// cell of the master list: the count, then one row per Income Statement row with its
// stored type code and its caption; the empty table is a blank placeholder above
// Unallocated. Below ptrISCategories stand the captions the transaction sheets validate
// against: none yet, then "Unallocated"; lstISCategories is the empty cell below it.
void BuildCategoryLists(const SheetPtr& ws) {
  Header(ws, "E1", "Income Statement rows");
  ws->GetRange("E2").SetValue(Variant(2.0));
  ws->GetRange("E4").SetConstant(Variant(velmora::sISRowTypeCode(velmora::rtUnallocated)));
  ws->GetRange("F4").SetConstant(Variant("Unallocated"));
  Header(ws, "H1", "Categories", "ptrISCategories");
  ws->GetRange("H2").SetConstant(Variant("Unallocated"));
  auto book = ws->Parent();
  const std::string sheet = "'" + ws->Name() + "'!";
  book->WorkbookNames().Add("lstISCategoriesFull", "=" + sheet + "$E$2", false);
  book->WorkbookNames().Add("lstISCategoriesExt", "=" + sheet + "$H$2", false);
  book->WorkbookNames().Add("lstISCategories", "=" + sheet + "$H$3", false);
}

// The technical settings of the Income Statement: the period sort options (time left to
// right, durations grouped) and the closing balance the calculation leaves.
void BuildIncomeSettings(const SheetPtr& ws) {
  ws->GetRange("A3").SetValue(Variant("Period sort options"));
  ws->GetRange("B3").SetValue(Variant(static_cast<double>(velmora::soLeftToRight | velmora::soGroupDurations)));
  ws->GetRange("A4").SetValue(Variant("Income Statement balance"));
  ws->GetRange("B4").SetValue(Variant(0.0));
  auto book = ws->Parent();
  book->WorkbookNames().Add("techSortPeriodsOptions", "='" + ws->Name() + "'!$B$3", false);
  book->WorkbookNames().Add("ptrISBalance", "='" + ws->Name() + "'!$B$4", false);
}

// The Income Statement of a book without categories or periods. Every marker stands in
// the categories column, so no marker occupies the period columns: the three header rows
// (account, duration, period name) above the category table, one blank category row,
// Unallocated, then the Net surplus and the two balance rows. Period columns are added
// right of column A by the period writer.
void BuildIncomeStatement(const SheetPtr& ws) {
  Title(ws, "Income Statement");
  Mark(ws, "ptrBeforeAccounts", "A4");
  Mark(ws, "ptrBeforePerDuration", "A5");
  Header(ws, "A6", "Category", "ptrColumnCategories");
  ws->GetRange("A5:A6").SetStyle("Header_Left");
  ws->GetRange("A7").SetStyle("TableCell");
  // Column B is the one empty period column a sheet without periods still shows, drawn as
  // the period formatter draws it: the header band reads as one box per column, without a
  // line between the duration and period rows. A rewrite of the period block (an Undo
  // back to no periods) then gives back the sheet exactly.
  ws->GetRange("B5:B6").SetStyle("Header_Right");
  ws->GetRange("A5:B6").SetBorder(platform::BorderEdge::InsideHorizontal, platform::Border{});
  ws->GetRange("B7").SetStyle("TableCell");
  ws->GetRange("B8:B11").SetStyle("TableCell_Grey");
  ws->GetRange("B9").SetStyle("TableCell_TotalGrey");
  struct Row {
    const char* cell;
    const char* text;
    const char* marker;
    const char* style;
  };
  const Row kRows[] = {
      {"A8", "Unallocated", "ptrRowUnallocated", "TableCell_Grey"},
      {"A9", "Net surplus", "ptrRowNetSurplus", "TableCell_TotalGrey"},
      {"A10", "Balance b/f", "ptrRowBalanceBF", "TableCell_Grey"},
      {"A11", "Balance c/f", "ptrRowBalanceCF", "TableCell_Grey"},
  };
  for (const Row& r : kRows) {
    ws->GetRange(r.cell).SetConstant(Variant(r.text));
    ws->GetRange(r.cell).SetStyle(r.style);
    Mark(ws, r.marker, r.cell);
  }
  ws->GetRange("A1").SetColumnWidth(28);
  // The table styles carry no number format, so the amounts of the period columns show
  // as their cells say: from the category rows to Balance c/f. Columns the period writer
  // inserts and rows of new categories take it from their neighbours.
  ws->GetRange("B7:B11").SetNumberFormat(kAmountFormat);
}

// The template data sheet, copied for every new account: the account's header with its
// totals over the table's names, then the table of transactions from row 10 on.
void BuildDataTemplate(const SheetPtr& ws) {
  Header(ws, "A1", "Account");
  Mark(ws, "ptrAccName", "B1");
  Header(ws, "A2", "Type");
  Mark(ws, "ptrAccType", "B2");
  ws->GetRange("B1:B2").SetFontBold(true);
  Mark(ws, "ptrHyperlinks", "I1");
  ws->GetRange("I1:I2").SetHorizontalAlignment(platform::HorizontalAlignment::Right);

  Header(ws, "A4", "Opening balance");
  Mark(ws, "ptrOpeningBalance", "B4");
  ws->GetRange("B4").SetStyle("TableCell_Number");
  ws->GetRange("B4").SetValue(Variant(0.0));
  ws->GetRange("B4").SetLocked(false);
  struct Total {
    const char* label_cell;
    const char* label;
    const char* cell;
    const char* marker;
    const char* formula;
  };
  const Total kTotals[] = {
      {"A5", "Bank statement", "B5", "ptrTotalBankStat", "=SUMIF(rngType,\"Bank statement\",rngAmount)"},
      {"A6", "Uncleared", "B6", "ptrTotalUncleared", "=SUMIF(rngType,\"Uncleared\",rngAmount)"},
      {"A7", "Accruals", "B7", "ptrTotalAccruals", "=SUMIF(rngType,\"Accrual\",rngAmount)"},
      {"A8", "Unallocated", "B8", "ptrUnallocated", "=SUMIF(rngCategory,\"\",rngAmount)"},
  };
  for (const Total& t : kTotals) {
    Header(ws, t.label_cell, t.label);
    Mark(ws, t.marker, t.cell);
    ws->GetRange(t.cell).SetFormula(Variant(t.formula));
    ws->GetRange(t.cell).SetStyle("TableCell_GreyNumber");
  }

  const int kHeaderRow = 10;
  Mark(ws, "ptrTableStart", "A10");
  struct Column {
    const char* cell;
    const char* text;
    const char* marker;
  };
  const Column kColumns[] = {
      {"A10", "ID", "ptrColumnID"},
      {"B10", "Date", "ptrColumnDate"},
      {"C10", "Type", "ptrColumnType"},
      {"D10", "Description", "ptrColumnDescription"},
      {"E10", "Amount", "ptrColumnAmount"},
      {"F10", "Period", "ptrColumnPeriod"},
      {"G10", "Category", "ptrColumnISCategory"},
      {"H10", "Comments", "ptrColumnComments"},
      {"I10", "\xE2\x80\xA2", "ptrColumnHighlighter"},
  };
  for (const Column& c : kColumns) Header(ws, c.cell, c.text, c.marker);
  // The latest date of the table: the largest number of the Date column from the header
  // row down. Not the whole column: the opening balance and the totals stand above the
  // table in that column too. An account without transactions shows nothing rather than
  // the zero date.
  const std::string dates =
      "'" + ws->Name() + "'!R" + std::to_string(kHeaderRow) + "C2:R" + std::to_string(ws->Limits().max_rows) + "C2";
  ws->SheetNames().AddR1C1("forLastTransaction", "=IF(MAX(" + dates + ")>0,MAX(" + dates + "),\"\")", false);

  // The input row: what a new transaction row looks like. It stays locked until the first
  // Add Transactions makes it a row with an ID: what a user typed into a row without one
  // would be counted on the Balance Sheet and then written over by that Add.
  ws->GetRange("A11:I11").SetLocked(true);
  ws->GetRange("A11").SetStyle("TableCell_Grey");
  ws->GetRange("B11").SetNumberFormat(kDateFormat);
  ws->GetRange("E11").SetNumberFormat(kAmountFormat);
  ws->GetRange("B11:H11").SetStyle("TableCell");
  velmora::SetListValidation(ws->GetRange("C11"), "forTrnTypeList",
                             "Please select a valid transaction type from the drop-down list.");
  velmora::SetListValidation(ws->GetRange("F11"), "lstPeriods", kPeriodMessage);
  velmora::SetListValidation(ws->GetRange("G11"), "lstISCategories", kCategoryMessage);

  const int first = kHeaderRow + 1;
  EmptyTableName(ws, "rngType", first, 3);
  EmptyTableName(ws, "rngAmount", first, 5);
  EmptyTableName(ws, "rngPeriod", first, 6);
  EmptyTableName(ws, "rngCategory", first, 7);
  EmptyTableName(ws, "ptrLastAmount", first, 5);
}

// The Adjustments sheet: its opening and closing balance, then the table from row 5 on.
void BuildAdjustmentsSheet(const SheetPtr& ws) {
  Title(ws, "Adjustments");
  Mark(ws, "ptrHyperlinks", "H1");
  ws->GetRange("H1:H2").SetHorizontalAlignment(platform::HorizontalAlignment::Right);
  Header(ws, "A2", "Opening balance");
  Mark(ws, "ptrOB", "C2");
  ws->GetRange("C2").SetStyle("TableCell_Number");
  ws->GetRange("C2").SetValue(Variant(0.0));
  ws->GetRange("C2").SetLocked(false);
  Header(ws, "A3", "Closing balance");
  Mark(ws, "ptrCB", "C3");
  // Each side counts as the Income Statement counts it: the plus side adds, the minus
  // side subtracts, so a row with both sides nets to nothing and a row with neither
  // counts nowhere. An amount with an empty minus side adds, one with an empty plus side
  // subtracts.
  ws->GetRange("C3").SetFormula(
      Variant("=ptrOB+SUMIF(rngCategoryMinus,\"\",rngAmount)-SUMIF(rngCategoryPlus,\"\",rngAmount)"));
  ws->GetRange("C3").SetStyle("TableCell_GreyNumber");

  const int kHeaderRow = 5;
  Mark(ws, "ptrTableStart", "A5");
  struct Column {
    const char* cell;
    const char* text;
    const char* marker;
  };
  const Column kColumns[] = {
      {"A5", "ID", "ptrColumnID"},
      {"B5", "Date", "ptrColumnDate"},
      {"C5", "Amount", "ptrColumnAmount"},
      {"D5", "Period", "ptrColumnPeriod"},
      {"E5", "From category", "ptrColumnCategoryMinus"},
      {"F5", "To category", "ptrColumnCategoryPlus"},
      {"G5", "Comments", "ptrColumnComments"},
      {"H5", "\xE2\x80\xA2", "ptrColumnHighlighter"},
  };
  for (const Column& c : kColumns) Header(ws, c.cell, c.text, c.marker);

  ws->GetRange("A6:H6").SetLocked(true);
  ws->GetRange("A6").SetStyle("TableCell_Grey");
  ws->GetRange("B6").SetNumberFormat(kDateFormat);
  ws->GetRange("C6").SetNumberFormat(kAmountFormat);
  // Locked until the first Add Adjustments, as the data sheets' input row.
  ws->GetRange("B6:G6").SetStyle("TableCell");
  velmora::SetListValidation(ws->GetRange("D6"), "lstPeriods", kPeriodMessage);
  velmora::SetListValidation(ws->GetRange("E6"), "lstISCategories", kCategoryMessage);
  velmora::SetListValidation(ws->GetRange("F6"), "lstISCategories", kCategoryMessage);

  const int first = kHeaderRow + 1;
  EmptyTableName(ws, "rngAmount", first, 3);
  EmptyTableName(ws, "rngPeriod", first, 4);
  EmptyTableName(ws, "rngCategoryMinus", first, 5);
  EmptyTableName(ws, "rngCategoryPlus", first, 6);
  EmptyTableName(ws, "ptrLastAmount", first, 3);
}

// The Budgets sheet as a book without budgets or categories shows it: the category
// column with its two header rows, one blank category row above Unallocated, the summary
// rows below, and the budget placeholder (three columns headed Budget, Actual, Diff under
// an empty merged label cell). The budget writer inserts and deletes whole columns right
// of the placeholder, so nothing else stands in the two header rows.
void BuildBudgetsSheet(const SheetPtr& ws) {
  constexpr int kBudgetGrey = 19;  // computed amounts
  constexpr int kEdgeGrey = 15;
  Title(ws, "Budgets");
  Mark(ws, "ptrHyperlinks", "H1");
  Mark(ws, "ptrRowUpperHeader", "A4");
  Mark(ws, "ptrColumnCategories", "A5");
  ws->GetRange("A5").SetConstant(Variant("Category"));
  ws->GetRange("A4:A5").SetStyle("Header_Left");

  // The placeholder: its three lower header labels, the label cell above them merged.
  ws->GetRange("B4:B5").SetStyle("Header_Left");
  ws->GetRange("C4:C5").SetStyle("Header_Middle");
  ws->GetRange("D4:D5").SetStyle("Header_Right");
  ws->GetRange("B4:D5").SetFontBold(false);
  ws->GetRange("B4:D4").Merge();
  ws->GetRange("B5").SetConstant(Variant("Budget"));
  ws->GetRange("C5").SetConstant(Variant("Actual"));
  ws->GetRange("D5").SetConstant(Variant("Diff"));

  // The blank category row, then Unallocated and the summary rows; Balance c/f directly
  // below Balance b/f, as the month links of a split budget expect.
  ws->GetRange("A6:D6").SetStyle("TableCell");
  Mark(ws, "ptrRowUnallocated", "A7");
  ws->GetRange("A7:D7").SetStyle("TableCell_Grey");
  Mark(ws, "ptrRowNetSurplus", "A8");
  ws->GetRange("A8:D8").SetStyle("TableCell_TotalGrey");
  Mark(ws, "ptrRowBalanceBF", "A9");
  Mark(ws, "ptrRowBalanceCF", "A10");
  ws->GetRange("A9:D10").SetStyle("TableCell_Grey");
  const struct {
    const char* cell;
    const char* caption;
  } kCaptions[] = {{"A7", "Unallocated"}, {"A8", "Net surplus"}, {"A9", "Balance b/f"}, {"A10", "Balance c/f"}};
  for (const auto& c : kCaptions) ws->GetRange(c.cell).SetConstant(Variant(c.caption));
  ws->GetRange("A6:D7").SetBorderColorIndex(platform::BorderEdge::Top, kEdgeGrey);

  // The header rows read as one box per column, as the budget formatter leaves the
  // placeholder; every row shows whole amounts, the totals style bringing no format of its own.
  ws->GetRange("A4:D5").SetBorder(platform::BorderEdge::InsideHorizontal, platform::Border{});
  ws->GetRange("B6:D10").SetNumberFormat("#,##0;(#,##0);-");
  ws->GetRange("C6:D9").SetInteriorColorIndex(kBudgetGrey);
  platform::Border edge;
  edge.line_style = platform::kXlContinuous;
  edge.color_index = kEdgeGrey;
  edge.color = platform::DefaultPaletteColor(kEdgeGrey);
  ws->GetRange("D6:D8").SetBorder(platform::BorderEdge::Right, edge);
  ws->GetRange("A6:D10").SetLocked(true);
  ws->GetRange("A1").EntireColumn().SetColumnWidth(30);
}

}  // namespace

const std::vector<std::string>& AccountsBookMacros() {
  static const std::vector<std::string> macros = {"IsConnected", "Workbook_Open"};
  return macros;
}

std::shared_ptr<Workbook> MakeAccountsBookTemplate(const platform::SheetLimits& limits) {
  constexpr int kSheets = sizeof kAccountsBookSheets / sizeof kAccountsBookSheets[0];
  auto book = Workbook::Create("Accounts Book", limits, kSheets);
  for (int i = 0; i < kSheets; ++i) {
    auto sheet = book->GetWorksheet(i + 1);
    sheet->SetName(kAccountsBookSheets[i].name);
    sheet->SetCodeName(kAccountsBookSheets[i].code_name);
  }
  // The name by which the add-in recognises an Accounts Book.
  book->WorkbookNames().Add("setIsVelmoraAccountsBook", "=TRUE", false);
  // The version that made the template; New Accounts Book stamps the running one over it.
  book->WorkbookNames().Add("setVAVersion", "=\"" + velmora::sAppVersion() + "\"", false);

  // The areas the context commands act on, empty in a new book.
  struct Selectable {
    const char* code_name;
    const char* name;
  };
  constexpr Selectable kSelectable[] = {
      {"wksAccounts", "rngSelectable"},
      {"wksBalanceSheet", "rngSelectable"},
      {"wksIncomeStatement", "rngSelectableCategories"},
      {"wksIncomeStatement", "rngSelectablePeriods"},
      {"wksBudgets", "rngSelectableCategories"},
      {"wksBudgets", "rngSelectableBudgets"},
      {"wksAdjustments", "rngSelectable"},
      {"wksDataTemplate", "rngSelectable"},
  };
  for (const Selectable& s : kSelectable)
    book->FindWorksheetByCodeName(s.code_name)->SheetNames().Add(s.name, "=FALSE", false);

  AddTableStyles(*book);
  AddHeaderStyles(*book);
  BuildAccountsSheet(book->FindWorksheetByCodeName("wksAccounts"));
  BuildBalanceSheet(book->FindWorksheetByCodeName("wksBalanceSheet"));
  BuildListsSheet(book->FindWorksheetByCodeName("wksLists"));
  BuildTechSheet(book->FindWorksheetByCodeName("wksTech"));
  BuildAdjustmentsSheet(book->FindWorksheetByCodeName("wksAdjustments"));
  Mark(book->FindWorksheetByCodeName("wksIncomeStatement"), "ptrHyperlinks", "H1");
  BuildIncomeStatement(book->FindWorksheetByCodeName("wksIncomeStatement"));
  BuildCategoryLists(book->FindWorksheetByCodeName("wksLists"));
  BuildIncomeSettings(book->FindWorksheetByCodeName("wksTech"));
  BuildBudgetsSheet(book->FindWorksheetByCodeName("wksBudgets"));

  // The template data sheet, copied for every new account, is one of them already; the
  // user never sees it.
  auto data_template = book->FindWorksheetByCodeName("wksDataTemplate");
  BuildDataTemplate(data_template);
  data_template->SheetNames().Add("setIsAccSheet", "=\"1\"", false);
  data_template->SetVisible(platform::SheetVisibility::VeryHidden);
  // The technical sheet is left unprotected, so it stays out of sight: a sort or an entry
  // there would change the ID counter and the settings the add-in reads from it.
  book->FindWorksheetByCodeName("wksTech")->SetVisible(platform::SheetVisibility::Hidden);

  for (const auto& ws : book->Worksheets())
    if (ws->SheetNames().Find("ptrHyperlinks")) AddNavigationLinks(ws);

  // Last, once the contents are written: the user types only where the kind allows.
  for (int i = 0; i < kSheets; ++i) velmora::ProtectSheetByType(book->GetWorksheet(i + 1), kAccountsBookSheets[i].type);

  book->GetWorksheet(1)->Activate();
  return book;
}

std::shared_ptr<Workbook> MakeBreakdownTemplate(const platform::SheetLimits& limits) {
  auto book = Workbook::Create("Breakdown", limits, 2);
  // The sheet every Breakdown sheet is copied from. Its name is not "Breakdown" followed
  // by a number, so no copy's name ever collides with it.
  auto sheet = book->GetWorksheet(1);
  sheet->SetName("Template");
  sheet->SetCodeName("wksBreakdown");
  auto lists = book->GetWorksheet(2);
  lists->SetName("Lists");
  lists->SetCodeName("wksBDLists");

  // The workbook's own marks: what it is, and the Accounts Book its rows come from (none yet).
  book->WorkbookNames().Add("setIsVelmoraBreakdown", "=TRUE", false);
  book->WorkbookNames().Add("setLinkedAccountsBook", "=\"\"", false);
  // Every Breakdown sheet, copies included, is typed by this name's value.
  sheet->SheetNames().Add("setCodeName", "=\"wksBreakdown\"", false);
  sheet->SheetNames().Add("rngSelectable", "=FALSE", false);

  AddTableStyles(*book);

  // The transaction types offered in the Type column, on a sheet the user never sees.
  Header(lists, "A1", "Transaction types");
  lists->GetRange("A2").SetValue(Variant("Bank statement"));
  lists->GetRange("A3").SetValue(Variant("Uncleared"));
  lists->GetRange("A4").SetValue(Variant("Accrual"));
  book->WorkbookNames().Add("valTrnTypes", "='" + lists->Name() + "'!$A$2:$A$4", false);

  // What the sheet shows: the four filter cells, written once when the sheet is filled.
  Title(sheet, "Breakdown");
  struct Filter {
    const char* label_cell;
    const char* label;
    const char* cell;
    const char* marker;
  };
  const Filter kFilters[] = {
      {"A3", "Category", "B3", "ptrCategory"},
      {"A4", "Period", "B4", "ptrPeriod"},
      {"A5", "Duration", "B5", "ptrDuration"},
      {"A6", "Account", "B6", "ptrAccount"},
  };
  for (const Filter& f : kFilters) {
    Header(sheet, f.label_cell, f.label);
    Mark(sheet, f.marker, f.cell);
    sheet->GetRange(f.cell).SetNumberFormat("@");
  }

  // The table: the four columns that link a row to its source, the seven the user edits,
  // then the highlighter. Their order is fixed: the writer styles and fills them as blocks.
  struct Column {
    const char* cell;
    const char* text;
    const char* marker;
    double width;
  };
  const Column kColumns[] = {
      {"A8", "ID", "ptrIDColumn", 14},
      {"B8", "Account", "ptrAccNameColumn", 18},
      {"C8", "Sheet", "ptrRelSheetColumn", 14},
      {"D8", "Row", "ptrSheetRowColumn", 6},
      {"E8", "Date", "ptrDateColumn", 11},
      {"F8", "Type", "ptrTypeColumn", 14},
      {"G8", "Description", "ptrDescriptionColumn", 30},
      {"H8", "Amount", "ptrAmountColumn", 12},
      {"I8", "Period", "ptrPeriodColumn", 10},
      {"J8", "Category", "ptrCategoryColumn", 20},
      {"K8", "Comments", "ptrCommentsColumn", 24},
      {"L8", "\xE2\x80\xA2", "ptrHighlighter", 3},
  };
  for (const Column& c : kColumns) {
    Header(sheet, c.cell, c.text, c.marker);
    sheet->GetRange(c.cell).SetColumnWidth(c.width);
  }
  // The table styles carry no number format: the date and amount show as their columns say.
  sheet->GetRange("E1").EntireColumn().SetNumberFormat(kDateFormat);
  sheet->GetRange("H1").EntireColumn().SetNumberFormat(kAmountFormat);
  sheet->GetRange("L1").EntireColumn().SetHorizontalAlignment(platform::HorizontalAlignment::Center);

  velmora::ProtectSheetByType(sheet, velmora::shtBreakdown);
  // The template sheet is the book's one visible sheet until the first copy is made.
  lists->SetVisible(platform::SheetVisibility::VeryHidden);
  sheet->Activate();
  return book;
}

void WriteTemplates(const std::string& folder) {
  // The classic templates are built on the classic sheet size: a name reaching a sheet's
  // last row must name a row an older host has.
  auto write = [&](auto make, const char* modern, const char* classic, const std::vector<std::string>& macros) {
    platform::SaveOptions options;
    options.macro_names = macros;
    platform::WriteWorkbookFile(*make(platform::SheetLimits::Modern()), folder + "/" + modern, options);
    platform::WriteWorkbookFile(*make(platform::SheetLimits::Classic()), folder + "/" + classic, options);
  };
  write(MakeAccountsBookTemplate, kAccountsBookTemplate, kAccountsBookTemplateClassic, AccountsBookMacros());
  write(MakeBreakdownTemplate, kBreakdownTemplate, kBreakdownTemplateClassic, {});
}

}  // namespace velmora_addin
