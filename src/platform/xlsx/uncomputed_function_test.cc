// A formula with a function the model does not compute, in a book another program saved,
// shows the figure the file stores, of whatever type, through every calculation; the
// formulas that read it compute from that figure; a save writes the formula and the figure
// back; and opening the book says the model does not recalculate such formulas, their
// figures showing while what they read is unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform {
namespace {

using xlsx_test::BookWithRows;
using xlsx_test::CalculateFull;
using xlsx_test::ReadParts;
using xlsx_test::TempFolder;

constexpr const char* kSheet = "xl/worksheets/sheet1.xml";
const std::string kKept =
    "the book holds formulas with functions the model does not compute (sheet 'Sheet1'), which the model does not "
    "recalculate: their figures show while what they read is unchanged";

const xlsx::SheetReading kWays[] = {{}, {.threads = 1, .through_ranges = true}};

// A1 is 1 January 2026. Row 1 holds figures of numbers, among them E1, a SUM the model
// computes over two kept figures; row 2 a text, a Boolean and an error, and F2, which the
// model computes from two kept figures.
const char* const kRows =
    "<row r=\"1\"><c r=\"A1\"><v>46023</v></c><c r=\"B1\"><f>YEAR(A1)</f><v>2026</v></c>"
    "<c r=\"C1\"><f>AVERAGE(2,4)</f><v>3</v></c><c r=\"D1\"><f>VLOOKUP(46023,A1:C1,3,FALSE)</f><v>3</v></c>"
    "<c r=\"E1\"><f>SUM(B1:C1)</f><v>2029</v></c><c r=\"F1\"><f>BESSELJ(1.5,1)</f><v>0.5579365079</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"str\"><f>TEXT(A1,\"yyyy\")</f><v>2026</v></c>"
    "<c r=\"B2\" t=\"b\"><f>ISBLANK(Z1)</f><v>1</v></c><c r=\"C2\" t=\"e\"><f>NA()</f><v>#N/A</v></c>"
    "<c r=\"D2\"><f>_xlfn.IFNA(C2,0)</f><v>0</v></c><c r=\"E2\"><f>ABS(-12.5)*-1</f><v>-12.5</v></c>"
    "<c r=\"F2\"><f>B1+E2</f><v>0</v></c></row>";

struct Shown {
  const char* cell;
  const char* formula;
  Variant value;
};
const Shown kShown[] = {
    {"B1", "=YEAR(A1)", 2026.0},
    {"C1", "=AVERAGE(2,4)", 3.0},
    {"D1", "=VLOOKUP(46023,A1:C1,3,FALSE)", 3.0},
    {"E1", "=SUM(B1:C1)", 2029.0},
    {"F1", "=BESSELJ(1.5,1)", 0.5579365079},
    {"A2", "=TEXT(A1,\"yyyy\")", "2026"},
    {"B2", "=ISBLANK(Z1)", true},
    {"C2", "=NA()", CellError::NA},
    {"D2", "=_xlfn.IFNA(C2,0)", 0.0},
    {"E2", "=ABS(-12.5)*-1", -12.5},
    {"F2", "=B1+E2", 2013.5},
};
const char* const kSaved[] = {
    "<c r=\"B1\"><f>YEAR(A1)</f><v>2026</v></c>",
    "<c r=\"C1\"><f>AVERAGE(2,4)</f><v>3</v></c>",
    "<c r=\"D1\"><f>VLOOKUP(46023,A1:C1,3,FALSE)</f><v>3</v></c>",
    "<c r=\"E1\"><f>SUM(B1:C1)</f><v>2029</v></c>",
    "<c r=\"F1\"><f>BESSELJ(1.5,1)</f><v>0.5579365079</v></c>",
    "<c r=\"A2\" t=\"str\"><f>TEXT(A1,&quot;yyyy&quot;)</f><v>2026</v></c>",
    "<c r=\"B2\" t=\"b\"><f>ISBLANK(Z1)</f><v>1</v></c>",
    "<c r=\"C2\" t=\"e\"><f>NA()</f><v>#N/A</v></c>",
    "<c r=\"D2\"><f>_xlfn.IFNA(C2,0)</f><v>0</v></c>",
    "<c r=\"E2\"><f>ABS(-12.5)*-1</f><v>-12.5</v></c>",
    "<c r=\"F2\"><f>B1+E2</f><v>2013.5</v></c>",
};

// An engine that keeps `book` calculated while it lives, as an open book is kept.
class Calculated {
 public:
  explicit Calculated(std::shared_ptr<Workbook> book) : book_(std::move(book)), engine_(registry_) {
    registry_.Add(book_);
    engine_.Attach(*book_);
  }
  ~Calculated() { engine_.Detach(*book_); }
  CalculationEngine& Engine() { return engine_; }

 private:
  std::shared_ptr<Workbook> book_;
  WorkbookRegistry registry_;
  CalculationEngine engine_;
};

void ExpectShown(Workbook& book) {
  Worksheet& sheet = *book.GetWorksheet(1);
  for (const Shown& s : kShown) {
    EXPECT_EQ(sheet.GetRange(s.cell).Formula(), Variant(s.formula)) << s.cell;
    EXPECT_EQ(sheet.GetRange(s.cell).Value(), s.value) << s.cell;
  }
}

TEST(UncomputedFunctionTest, AFormulaTheModelDoesNotComputeShowsTheFileFigureAndIsSavedWithIt) {
  TempFolder folder;
  const std::string path = BookWithRows(folder, "others.xlsx", kRows);
  for (const xlsx::SheetReading& way : kWays) {
    SCOPED_TRACE(way.through_ranges ? "through ranges" : "decoded");
    LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{kKept});
    CalculateFull(loaded.book);
    ExpectShown(*loaded.book);

    const std::string saved = folder / "saved.xlsx", again = folder / "again.xlsx";
    SaveWorkbook(*loaded.book, saved);
    const std::string part = ReadParts(saved)[kSheet];
    for (const char* cell : kSaved) EXPECT_THAT(part, ::testing::HasSubstr(cell));
    LoadedWorkbook reopened = xlsx::LoadWorkbookWith(saved, LoadOptions(), way);
    EXPECT_EQ(reopened.warnings, std::vector<std::string>{kKept});
    CalculateFull(reopened.book);
    ExpectShown(*reopened.book);
    SaveWorkbook(*reopened.book, again);
    EXPECT_EQ(ReadParts(again)[kSheet], part);

    // A change of what it reads makes the figure stale: the formula shows what it shows
    // when typed, and so does what is computed from it; the others keep their figures.
    Calculated calculated(loaded.book);
    Worksheet& sheet = *loaded.book->GetWorksheet(1);
    sheet.GetRange("A1").SetValue(1.0);
    sheet.GetRange("E2").SetFormula(Variant("=-1"));
    for (const char* cell : {"B1", "D1", "E1", "F2", "A2"})
      EXPECT_EQ(sheet.GetRange(cell).Value(), Variant(CellError::Name)) << cell;
    EXPECT_EQ(sheet.GetRange("C1").Value(), Variant(3.0));
    EXPECT_EQ(sheet.GetRange("C2").Value(), Variant(CellError::NA));
  }
}

// Once what a kept formula reads has changed, a save writes it and what is computed from
// it without a figure and asks for a full calculation on load, so that the next program
// computes them; opened again, the formula shows no old figure. Taken back, the change
// leaves the book to be saved as it was read.
TEST(UncomputedFunctionTest, AFormulaWhoseFigureWentStaleIsSavedWithoutOne) {
  TempFolder folder;
  const std::string path = BookWithRows(folder, "stale.xlsx",
                                        "<row r=\"1\"><c r=\"A1\"><v>5</v></c>"
                                        "<c r=\"B1\"><f>COMBIN(A1,2)</f><v>10</v></c>"
                                        "<c r=\"C1\"><f>B1+1</f><v>11</v></c><c r=\"D1\"><f>A1*2</f><v>10</v></c></row>");
  LoadedWorkbook loaded = LoadWorkbook(path);
  Calculated calculated(loaded.book);
  Worksheet& sheet = *loaded.book->GetWorksheet(1);
  sheet.GetRange("A1").SetValue(9.0);
  EXPECT_EQ(sheet.GetRange("B1").Value(), Variant(CellError::Name));
  EXPECT_EQ(sheet.GetRange("C1").Value(), Variant(CellError::Name));

  const std::string saved = folder / "saved.xlsx";
  SaveWorkbook(*loaded.book, saved);
  xlsx_test::Parts parts = ReadParts(saved);
  EXPECT_THAT(parts[kSheet], ::testing::HasSubstr("<c r=\"B1\"><f>COMBIN(A1,2)</f></c>"));
  EXPECT_THAT(parts[kSheet], ::testing::HasSubstr("<c r=\"C1\"><f>B1+1</f></c>"));
  EXPECT_THAT(parts[kSheet], ::testing::HasSubstr("<c r=\"D1\"><f>A1*2</f><v>18</v></c>"));
  EXPECT_THAT(parts["xl/workbook.xml"], ::testing::HasSubstr("fullCalcOnLoad=\"1\""));

  LoadedWorkbook reopened = LoadWorkbook(saved);
  Calculated recalculated(reopened.book);
  EXPECT_EQ(reopened.book->GetWorksheet(1)->GetRange("B1").Value(), Variant(CellError::Name));
  EXPECT_EQ(reopened.book->GetWorksheet(1)->GetRange("C1").Value(), Variant(CellError::Name));

  sheet.GetRange("A1").SetValue(5.0);
  SaveWorkbook(*loaded.book, saved);
  parts = ReadParts(saved);
  EXPECT_THAT(parts[kSheet], ::testing::HasSubstr("<c r=\"B1\"><f>COMBIN(A1,2)</f><v>10</v></c>"));
  EXPECT_THAT(parts[kSheet], ::testing::HasSubstr("<c r=\"C1\"><f>B1+1</f><v>11</v></c>"));
  EXPECT_THAT(parts["xl/workbook.xml"], ::testing::Not(::testing::HasSubstr("fullCalcOnLoad")));
}

// Rows and columns inserted or deleted around a kept formula move its references as any
// formula's, and its figure stays; a column inserted inside the block one reads changes
// what it reads, and its figure is stale. The saved book holds the formulas as they now
// read.
TEST(UncomputedFunctionTest, AKeptFormulaFollowsRowsAndColumnsInsertedAndDeleted) {
  TempFolder folder;
  const std::string path = BookWithRows(folder, "moved.xlsx", kRows);
  for (const xlsx::SheetReading& way : kWays) {
    SCOPED_TRACE(way.through_ranges ? "through ranges" : "decoded");
    LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
    Calculated calculated(loaded.book);
    Worksheet& sheet = *loaded.book->GetWorksheet(1);
    sheet.GetRange("1:2").Insert();
    sheet.GetRange("A:A").Insert();
    sheet.GetRange("4:4").Delete();  // the second row as read
    sheet.GetRange("C:C").Insert();  // inside the block VLOOKUP reads, which grows
    calculated.Engine().CalculateFull();
    EXPECT_EQ(sheet.GetRange("D3").Formula(), Variant("=YEAR(B3)"));
    EXPECT_EQ(sheet.GetRange("D3").Value(), Variant(2026.0));
    EXPECT_EQ(sheet.GetRange("F3").Formula(), Variant("=VLOOKUP(46023,B3:E3,3,FALSE)"));
    EXPECT_EQ(sheet.GetRange("F3").Value(), Variant(CellError::Name));
    const std::string saved = folder / "saved.xlsx";
    SaveWorkbook(*loaded.book, saved);
    const std::string part = ReadParts(saved)[kSheet];
    EXPECT_THAT(part, ::testing::HasSubstr("<c r=\"D3\"><f>YEAR(B3)</f><v>2026</v></c>"));
    EXPECT_THAT(part, ::testing::HasSubstr("<c r=\"F3\"><f>VLOOKUP(46023,B3:E3,3,FALSE)</f></c>"));
  }
}

// SUBTOTAL with any function number, and CELL with an info type that follows from its
// reference and the cell's value, are computed: each shows the figure the file stores
// and follows the cells it reads. CELL with another info type, or without a reference,
// keeps the figure the file stores, and the book says so when it opens.
TEST(UncomputedFunctionTest, CellInFormsTheModelDoesNotComputeKeepsTheFileFigure) {
  TempFolder folder;
  const std::string path = BookWithRows(
      folder, "forms.xlsx",
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>SUBTOTAL(1,A1:A3)</f><v>2</v></c>"
      "<c r=\"C1\"><f>CELL(\"row\",A2)</f><v>2</v></c><c r=\"D1\" t=\"str\"><f>CELL(\"format\",A1)</f><v>G</v></c>"
      "<c r=\"E1\" t=\"str\"><f>CELL(\"filename\")</f><v>C:\\Books\\[forms.xlsx]Sheet1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>");
  const Shown kFigures[] = {
      {"B1", "=SUBTOTAL(1,A1:A3)", 2.0},
      {"C1", "=CELL(\"row\",A2)", 2.0},
      {"D1", "=CELL(\"format\",A1)", "G"},
      {"E1", "=CELL(\"filename\")", "C:\\Books\\[forms.xlsx]Sheet1"},
  };
  const char* const kSavedFigures[] = {
      "<c r=\"B1\"><f>SUBTOTAL(1,A1:A3)</f><v>2</v></c>",
      "<c r=\"C1\"><f>CELL(&quot;row&quot;,A2)</f><v>2</v></c>",
      "<c r=\"D1\" t=\"str\"><f>CELL(&quot;format&quot;,A1)</f><v>G</v></c>",
      "<c r=\"E1\" t=\"str\"><f>CELL(&quot;filename&quot;)</f><v>C:\\Books\\[forms.xlsx]Sheet1</v></c>",
  };
  const std::vector<std::string> kNotice = {
      "the book holds formulas with forms of CELL the model does not compute (sheet 'Sheet1'), which the model does "
      "not recalculate: their figures show while what they read is unchanged"};
  for (const xlsx::SheetReading& way : kWays) {
    SCOPED_TRACE(way.through_ranges ? "through ranges" : "decoded");
    LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
    EXPECT_EQ(loaded.warnings, kNotice);
    CalculateFull(loaded.book);
    Worksheet& sheet = *loaded.book->GetWorksheet(1);
    for (const Shown& s : kFigures) {
      EXPECT_EQ(sheet.GetRange(s.cell).Formula(), Variant(s.formula)) << s.cell;
      EXPECT_EQ(sheet.GetRange(s.cell).Value(), s.value) << s.cell;
    }
    const std::string saved = folder / "saved.xlsx";
    SaveWorkbook(*loaded.book, saved);
    const std::string part = ReadParts(saved)[kSheet];
    for (const char* cell : kSavedFigures) EXPECT_THAT(part, ::testing::HasSubstr(cell));
    EXPECT_EQ(xlsx::LoadWorkbookWith(saved, LoadOptions(), way).warnings, kNotice);

    Calculated calculated(loaded.book);
    sheet.GetRange("A1").SetValue(4.0);
    sheet.GetRange("2:2").Insert();
    EXPECT_EQ(sheet.GetRange("B1").Value(), Variant(3.0));
    EXPECT_EQ(sheet.GetRange("C1").Value(), Variant(3.0));
    // A1, which it reads, changed: its figure is stale.
    EXPECT_EQ(sheet.GetRange("D1").Value(), Variant(CellError::Name));
  }
}

// A formula that uses a name whose own formula, directly or through another name, calls
// a function the model does not compute keeps the figure the file stores, is saved with
// it, and the book names such formulas when it opens.
TEST(UncomputedFunctionTest, AFormulaUsingANameThatCallsWhatTheModelCannotComputeKeepsTheFileFigure) {
  TempFolder folder;
  const std::string path = folder / "names.xlsx";
  {
    auto book = Workbook::Create("names.xlsx");
    Worksheet& sheet = *book->GetWorksheet(1);
    sheet.SetName("S");
    book->WorkbookNames().Add("Yr", "=YEAR(S!$A$1)");
    book->WorkbookNames().Add("NextYr", "=Yr+1");
    book->WorkbookNames().Add("Start", "=S!$A$1");
    sheet.Cells(1, 1).SetConstant(1.0);
    SaveWorkbook(*book, path);
  }
  xlsx_test::Parts parts = ReadParts(path);
  std::string& rows = parts[kSheet];
  const size_t begin = rows.find("<sheetData>"), end = rows.find("</sheetData>");
  rows.replace(begin, end - begin,
               "<sheetData><row r=\"1\"><c r=\"A1\"><v>46023</v></c><c r=\"B1\"><f>Yr+1</f><v>2027</v></c>"
               "<c r=\"C1\"><f>NextYr*1</f><v>2027</v></c><c r=\"D1\"><f>Start+1</f><v>0</v></c>"
               "<c r=\"E1\"><f>B1+1</f><v>0</v></c></row>");
  xlsx_test::WriteParts(parts, path);
  const std::vector<std::string> kNotice = {
      "the book holds formulas with names whose formulas the model does not compute (sheet 'S'), which the model "
      "does not recalculate: their figures show while what they read is unchanged"};
  const Shown kFigures[] = {
      {"B1", "=Yr+1", 2027.0},
      {"C1", "=NextYr*1", 2027.0},
      {"D1", "=Start+1", 46024.0},
      {"E1", "=B1+1", 2028.0},
  };
  for (const xlsx::SheetReading& way : kWays) {
    SCOPED_TRACE(way.through_ranges ? "through ranges" : "decoded");
    LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
    EXPECT_EQ(loaded.warnings, kNotice);
    CalculateFull(loaded.book);
    Worksheet& sheet = *loaded.book->GetWorksheet(1);
    for (const Shown& s : kFigures) {
      EXPECT_EQ(sheet.GetRange(s.cell).Formula(), Variant(s.formula)) << s.cell;
      EXPECT_EQ(sheet.GetRange(s.cell).Value(), s.value) << s.cell;
    }
    const std::string saved = folder / "saved.xlsx";
    SaveWorkbook(*loaded.book, saved);
    const std::string part = ReadParts(saved)[kSheet];
    EXPECT_THAT(part, ::testing::HasSubstr("<c r=\"B1\"><f>Yr+1</f><v>2027</v></c>"));
    EXPECT_THAT(part, ::testing::HasSubstr("<c r=\"C1\"><f>NextYr*1</f><v>2027</v></c>"));
    LoadedWorkbook reopened = xlsx::LoadWorkbookWith(saved, LoadOptions(), way);
    EXPECT_EQ(reopened.warnings, kNotice);
    CalculateFull(reopened.book);
    EXPECT_EQ(reopened.book->GetWorksheet(1)->GetRange("B1").Value(), Variant(2027.0));
  }
}

}  // namespace
}  // namespace platform
