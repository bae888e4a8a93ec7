// The feature book the xlsx tests save and reopen (declared in test_support.h).
#include "platform/sheets/snapshot.h"
#include "platform/values/conversions.h"
#include "platform/xlsx/test_support.h"

namespace platform::xlsx_test {

// Builds a four-sheet workbook that touches as much of the model as the xlsx tests save and
// reopen. It covers sheet names and code names, named styles and a changed palette entry,
// constants and formulas with cached results, cell, row and column formats, names at book and
// sheet scope, validation, hyperlinks, filters, protection and hidden sheets. Each step writes
// straight into a fresh workbook, which is returned unsaved. The four sheets are fetched by
// position 1 to 4 once, before renaming, and later steps go through those pointers rather than the
// names.
std::shared_ptr<Workbook> FeatureBook() {
  // Four sheets from the start, so each GetWorksheet call below finds one.
  auto book = Workbook::Create("Features.xlsx", SheetLimits::Modern(), 4);
  auto cash = book->GetWorksheet(1);
  auto bank = book->GetWorksheet(2);
  auto lists = book->GetWorksheet(3);
  auto tech = book->GetWorksheet(4);
  cash->SetName("Cash");
  // A name with a space, so formulas that point at it quote it, as in 'My Bank'!B2 on Cash and in
  // the sheet name ptrStart.
  bank->SetName("My Bank");
  lists->SetName("Lists");
  tech->SetName("Tech");
  cash->SetCodeName("wksCash");
  bank->SetCodeName("wksBank");
  lists->SetCodeName("wksLists");
  tech->SetCodeName("wksTech");
  book->SetCodeName("ThisWorkbook");
  bank->SetTabColorIndex(10);

  // Named styles and formats.
  Style& heading = book->Styles().Add("Heading Row");
  heading.format.bold = true;
  heading.format.font_size = 14;
  heading.format.has_fill = true;
  heading.format.fill_color = 0xCCFFFF;
  Style& amount = book->Styles().Add("Amount");
  // Two sections: positive amounts with thousands separators and two decimals, and negatives in
  // red with a minus sign.
  amount.format.number_format = "#,##0.00;[Red]-#,##0.00";
  amount.format.horizontal_alignment = HorizontalAlignment::Right;
  // A style that leaves the number format and protection to the cells.
  Style& grey = book->Styles().Add("TableCell_Grey");
  grey.format.has_fill = true;
  // The fill holds both the colour of default palette entry 15 and the index 15 itself.
  grey.format.fill_color = DefaultPaletteColor(15);
  grey.format.fill_color_index = 15;
  grey.format.wrap_text = true;
  // With these false the style brings no number format or protection, so cells keep their own, as
  // the dd/mm/yyyy set on My Bank row 14 just before the style.
  grey.include_number = false;
  grey.include_protection = false;
  // Palette entry 40 changes here, and B12 on My Bank uses index 40 below, so its fill depends on
  // this call.
  book->SetColors(40, 0x123456);

  // Values of every kind on "Cash".
  Range header = cash->RangeOf(Area{1, 1, 1, 5});
  header.SetValue(Variant("Date"));
  // A1 keeps the range's value, while B1:E1 are overwritten one by one.
  cash->Cells(1, 2).SetConstant("Text");
  cash->Cells(1, 3).SetConstant("Amount");
  cash->Cells(1, 4).SetConstant("Flag");
  cash->Cells(1, 5).SetConstant("Total");
  header.SetStyle("Heading Row");
  // Texts a round trip could alter: leading zeros, surrounding spaces, a newline and a tab, a
  // control character, text shaped like an escape sequence, markup characters and quotes,
  // non-ASCII letters and a currency sign, and text that looks like a number.
  const char* texts[] = {"00123",           " padded ", "line\nbreak\ttab", "bell\achar",
                         "_x0041_ literal", "<&\"'>",   "Grüße €",          "1.5E+3"};
  for (int i = 0; i < 8; ++i) {
    int row = i + 2;
    // Dates step by 31 from 40544 (row 2 holds 40544, row 3 holds 40575). Row 5 (i = 3) gets 0.75
    // more, a fraction of a day, and a format with hours and minutes.
    cash->Cells(row, 1).SetConstant(Variant::Date(40544 + i * 31 + (i == 3 ? 0.75 : 0)));
    cash->Cells(row, 1).SetNumberFormat(i == 3 ? "m/d/yyyy h:mm" : "dd/mm/yyyy");
    cash->Cells(row, 2).SetConstant(texts[i]);
    // Amounts i*12.5 - 30.125 run from -30.125 in row 2 to 57.375 in row 9.
    cash->Cells(row, 3).SetConstant(i * 12.5 - 30.125);
    cash->Cells(row, 3).SetStyle("Amount");
    // Flags are TRUE for even i, so in rows 2, 4, 6 and 8.
    cash->Cells(row, 4).SetConstant(i % 2 == 0);
    cash->Cells(row, 5).SetFormula(Variant("=C" + std::to_string(row) + "*2"));
    // The cached result is the formula's own answer, e.g. -60.25 in E2.
    cash->SetCachedValue(row, 5, (i * 12.5 - 30.125) * 2);
  }
  // Edge values under the amounts: an error constant, a tiny number, a 15-digit number and 0.1 +
  // 0.2, which is not exactly 0.3 as a double.
  cash->Cells(10, 3).SetConstant(CellError::NA);
  cash->Cells(11, 3).SetConstant(1e-9);
  cash->Cells(12, 3).SetConstant(123456789012345.0);
  cash->Cells(13, 3).SetConstant(0.1 + 0.2);
  // Cached results of each kind follow: number, empty text, error and boolean. E14's cross-sheet
  // formula gets none.
  cash->Cells(10, 5).SetFormula(Variant("=SUM(C2:C9)"));
  cash->SetCachedValue(10, 5, 100.0);
  cash->Cells(11, 5).SetFormula(Variant("=IF(C2>0,\"pos\",\"\")"));
  // C2 holds -30.125, so the IF yields empty text.
  cash->SetCachedValue(11, 5, "");
  cash->Cells(12, 5).SetFormula(Variant("=C10"));
  cash->SetCachedValue(12, 5, CellError::NA);
  cash->Cells(13, 5).SetFormula(Variant("=D2"));
  cash->SetCachedValue(13, 5, true);
  cash->Cells(14, 5).SetFormula(Variant("='My Bank'!B2*2"));

  // Formats of every kind on "My Bank".
  bank->Cells(2, 2).SetConstant(42.0);
  Range formatted = bank->RangeOf(Area{2, 2, 4, 3});
  formatted.SetFontItalic(true);
  formatted.SetFontColor(0x0000FF);
  formatted.SetInteriorColor(0x00FFFF);
  // A medium red border around B2:C4, then the top edge is set again as thin black.
  formatted.BorderAround(Border{kXlContinuous, kXlMedium, 0xFF0000});
  formatted.SetBorder(BorderEdge::Top, Border{kXlContinuous, kXlThin, kColorBlack});
  formatted.SetHorizontalAlignment(HorizontalAlignment::Center);
  // B10:D12 has several rows and columns, so it has inside edges: thin black across, palette index
  // 15 down.
  bank->RangeOf(Area{10, 2, 12, 4})
      .SetBorder(BorderEdge::InsideHorizontal, Border{kXlContinuous, kXlThin, kColorBlack});
  bank->RangeOf(Area{10, 2, 12, 4}).SetBorderColorIndex(BorderEdge::InsideVertical, 15);
  bank->RangeOf(Area{10, 2, 10, 4}).SetBorderColorIndex(BorderEdge::Top, kXlColorIndexAutomatic);
  bank->RangeOf(Area{11, 2, 11, 4}).SetInteriorColorIndex(28);  // the palette's second cyan
  bank->Cells(12, 2).SetInteriorColorIndex(40);                 // a changed palette entry
  bank->Cells(13, 2).SetWrapText(true);
  bank->Cells(13, 2).SetConstant("long text that wraps");
  bank->RangeOf(Area{14, 2, 14, 3}).SetNumberFormat("dd/mm/yyyy");
  bank->RangeOf(Area{14, 2, 14, 3}).SetStyle("TableCell_Grey");
  bank->SetZoom(85);
  // Unlocked and hidden-formula cells only matter under the sheet protection that Protect gives My
  // Bank at the end.
  bank->Cells(3, 3).SetLocked(false);
  bank->Cells(4, 3).SetFormulaHidden(true);
  bank->Cells(5, 2).SetNumberFormat("@");
  bank->Cells(5, 2).SetConstant("0042");
  bank->Cells(6, 2).SetNumberFormat("0.00%");
  bank->Columns(4, 4).SetNumberFormat("0.0");  // a column format, no cells
  bank->Rows(8, 8).SetFontBold(true);          // a row format, no cells
  bank->Cells(8, 2).SetConstant("bold by row");
  bank->SetColumnWidth(1, 1, 20.57);
  bank->SetColumnWidth(5, 7, 3.5);
  bank->SetColumnsHidden(6, 6, true);
  bank->SetRowHeight(3, 3, 30.75);
  // The hidden rows include B12, with the changed palette colour, and B13, with wrapped text.
  bank->SetRowsHidden(12, 13, true);
  // The value of the merged B15:D16 goes in its top-left cell.
  bank->RangeOf(Area{15, 2, 16, 4}).Merge();
  bank->Cells(15, 2).SetConstant("merged");
  // Two selected areas, with the active cell C3 inside the first.
  bank->SetSelection({Area{2, 2, 4, 3}, Area::Cell(10, 5)}, 3, 3);

  // Lists and names.
  lists->Cells(1, 1).SetConstant("Jan 2024");
  lists->Cells(2, 1).SetConstant("Feb 2024");
  lists->Cells(3, 1).SetConstant("Mar 2024");
  // lstPeriods points at the three month labels on Lists, and the validation on Cash takes its
  // list from it.
  book->WorkbookNames().Add("lstPeriods", "=Lists!$A$1:$A$3", false);
  book->WorkbookNames().Add("setIsVelmoraAccountsBook", "=TRUE", false);
  book->WorkbookNames().Add("setVAVersion", "=\"1.31.0\"", false);
  book->WorkbookNames().Add("TotalCash", "=SUM(Cash!$C$2:$C$9)");
  // The same name ptrStart is defined on two sheets, each at sheet scope.
  bank->SheetNames().Add("ptrStart", "='My Bank'!$B$2");
  cash->SheetNames().Add("ptrStart", "=Cash!$A$1", false);

  // Validation and hyperlinks.
  ValidationRule periods;
  periods.formula1 = "=lstPeriods";
  periods.input_title = "Period";
  periods.input_message = "Pick a month";
  periods.error_title = "Wrong period";
  periods.error_message = "Only months of the book";
  periods.alert_style = ValidationAlertStyle::Warning;
  cash->RangeOf(Area{2, 6, 9, 6}).SetValidation(periods);
  ValidationRule literal;
  // A list written into the rule rather than taken from a range.
  literal.formula1 = "Yes,No";
  literal.in_cell_dropdown = false;
  literal.ignore_blank = false;
  literal.show_input = false;
  // One rule over a range of two areas: B20:B22 and C25.
  bank->RangeOf(std::vector<Area>{Area{20, 2, 22, 2}, Area::Cell(25, 3)}).SetValidation(literal);
  ValidationRule whole;
  whole.type = ValidationType::WholeNumber;
  whole.op = ValidationOperator::GreaterEqual;
  whole.formula1 = "0";
  bank->Cells(20, 4).SetValidation(whole);
  // An empty address with a sub-address links inside the book. The next link is the reverse, an
  // address with no sub-address.
  cash->Cells(16, 1).AddHyperlink("", "'My Bank'!B2", "Go to the bank", "Bank");
  cash->Cells(17, 1).AddHyperlink("https://example.org/accounts", "", "", "Web");

  // AutoFilter with criteria (it hides rows 4 and 6).
  cash->RangeOf(Area{1, 1, 9, 5}).AutoFilter(4, Variant("TRUE"));
  // The same range A1:E9 is filtered again on field 3, with two criteria joined by And.
  cash->RangeOf(Area{1, 1, 9, 5}).AutoFilter(3, Variant(">=-30"), FilterOperator::And, Variant("<100"));

  // Protection last.
  ProtectionOptions allow;
  allow.allow_formatting_columns = true;
  allow.allow_sorting = true;
  allow.allow_filtering = true;
  // My Bank allows formatting columns, sorting and filtering, and Cash takes default options. Both
  // use an empty password.
  bank->Protect("", allow);
  cash->Protect("", ProtectionOptions{});
  lists->SetVisible(SheetVisibility::Hidden);
  // Lists gets the one hidden state and Tech the other, so both are saved.
  tech->SetVisible(SheetVisibility::VeryHidden);
  // My Bank, not the first sheet, is left active.
  bank->Activate();
  book->Protect("", true);
  return book;
}

}  // namespace platform::xlsx_test
