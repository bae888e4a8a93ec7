// Array formulas and data tables, which the model does not calculate, give the figures
// the book holds: every cell of their block keeps the value the file gives it while what
// it reads stays as it was; a save writes each block back as it came (its kind, its cells,
// its settings and every cell's value), so that another program computes it again; and
// opening the book says they are not recalculated, their figures showing while what they
// read is unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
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
using xlsx_test::Parts;
using xlsx_test::ReadParts;
using xlsx_test::TempFolder;
using xlsx_test::WriteParts;

constexpr const char* kSheet = "xl/worksheets/sheet1.xml";
const std::string kArraysKept =
    "the book holds array formulas (sheet 'Sheet1'), which the model does not recalculate: their figures show "
    "while what they read is unchanged";
const std::string kDataTablesKept =
    "the book holds data tables (sheet 'Sheet1'), which the model does not recalculate: their figures show "
    "while what they read is unchanged";

const xlsx::SheetReading kWays[] = {{}, {.threads = 1, .through_ranges = true}};

std::string WayName(const xlsx::SheetReading& way) { return way.through_ranges ? "through ranges" : "decoded"; }

// The example of the fault: SUM(A1:A2*A1:A2) with A1 = 2, A2 = 3 is 13 as an array
// formula, and 4 when read as an ordinary one. Beside it a formula that reads it, and a
// shared formula, which still reads as before.
TEST(ArrayFormulaTest, AnArrayFormulaShowsTheValueTheBookHoldsAndIsSavedAsOne) {
  TempFolder folder;
  const std::string path = BookWithRows(
      folder, "array.xlsx",
      "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1\">SUM(A1:A2*A1:A2)</f><v>13</v></c>"
      "<c r=\"C1\"><f>B1*2</f><v>26</v></c><c r=\"D1\"><f t=\"shared\" ref=\"D1:D2\" si=\"0\">A1*10</f><v>20</v></c>"
      "</row><row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"D2\"><f t=\"shared\" si=\"0\"/><v>30</v></c></row>");
  for (const xlsx::SheetReading& way : kWays) {
    SCOPED_TRACE(WayName(way));
    LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{kArraysKept});
    Worksheet& sheet = *loaded.book->GetWorksheet(1);
    CalculateFull(loaded.book);
    // Worked out by hand: 2*2 + 3*3 = 13, read by C1 as 13*2 = 26; D1:D2 are 2*10 and 3*10.
    EXPECT_EQ(sheet.GetRange("B1").Value(), Variant(13.0));
    EXPECT_EQ(sheet.GetRange("C1").Value(), Variant(26.0));
    EXPECT_EQ(sheet.GetRange("D2").Value(), Variant(30.0));
    EXPECT_EQ(sheet.GetRange("B1").Formula(), Variant("=SUM(A1:A2*A1:A2)"));

    const std::string saved = folder / "saved.xlsx";
    SaveWorkbook(*loaded.book, saved);
    const std::string part = ReadParts(saved)[kSheet];
    EXPECT_THAT(part, ::testing::HasSubstr("<c r=\"B1\"><f t=\"array\" ref=\"B1\">SUM(A1:A2*A1:A2)</f><v>13</v></c>"));
    EXPECT_THAT(part, ::testing::HasSubstr("<c r=\"D2\"><f>A2*10</f><v>30</v></c>"));
    LoadedWorkbook reopened = xlsx::LoadWorkbookWith(saved, LoadOptions(), way);
    EXPECT_EQ(reopened.warnings, std::vector<std::string>{kArraysKept});
    CalculateFull(reopened.book);
    EXPECT_EQ(reopened.book->GetWorksheet(1)->GetRange("C1").Value(), Variant(26.0));

    // Once a cell it reads changes, the model, which cannot calculate it, no longer shows
    // the book's value as its own: the block and what reads it show an error, and a save
    // leaves them for the next program to compute. The value is back with what it read.
    WorkbookRegistry registry;
    registry.Add(loaded.book);
    CalculationEngine engine(registry);
    engine.Attach(*loaded.book);
    sheet.GetRange("A1").SetValue(5.0);
    EXPECT_EQ(sheet.GetRange("B1").Value(), Variant(CellError::NA));
    EXPECT_EQ(sheet.GetRange("C1").Value(), Variant(CellError::NA));
    EXPECT_EQ(sheet.GetRange("D1").Value(), Variant(50.0));
    SaveWorkbook(*loaded.book, saved);
    EXPECT_THAT(ReadParts(saved)[kSheet],
                ::testing::HasSubstr("<c r=\"B1\"><f t=\"array\" ref=\"B1\">SUM(A1:A2*A1:A2)</f></c>"));
    sheet.GetRange("A1").SetValue(2.0);
    EXPECT_EQ(sheet.GetRange("B1").Value(), Variant(13.0));
    EXPECT_EQ(sheet.GetRange("C1").Value(), Variant(26.0));
    engine.Detach(*loaded.book);
  }
}

// Blocks of several cells: the file gives the formula in the first cell and only values
// in the others, which keep theirs (of every type) through a calculation, a save and a
// second opening.
TEST(ArrayFormulaTest, EveryCellOfABlockKeepsItsValueAndTheBlockRoundTrips) {
  struct Case {
    const char* label;
    std::string rows;
    std::map<std::string, Variant> values;  // every cell of the block
    std::string first_formula;              // what the block's first cell shows as its formula
    std::vector<std::string> saved;         // cells as the saved sheet holds them
    std::string warning;
  };
  const Case kCases[] = {
      {"an array of two rows and three columns",
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1:D2\">A1:A2*{1,2}</f><v>2</v></c>"
       "<c r=\"C1\"><v>4</v></c><c r=\"D1\" t=\"e\"><v>#N/A</v></c></row>"
       "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>3</v></c><c r=\"C2\"><v>6</v></c>"
       "<c r=\"D2\" t=\"e\"><v>#N/A</v></c></row>",
       {{"B1", 2.0}, {"C1", 4.0}, {"D1", CellError::NA}, {"B2", 3.0}, {"C2", 6.0}, {"D2", CellError::NA}},
       "=A1:A2*{1,2}",
       {"<c r=\"B1\"><f t=\"array\" ref=\"B1:D2\">A1:A2*{1,2}</f><v>2</v></c><c r=\"C1\"><v>4</v></c>"
        "<c r=\"D1\" t=\"e\"><v>#N/A</v></c>",
        "<c r=\"B2\"><v>3</v></c><c r=\"C2\"><v>6</v></c><c r=\"D2\" t=\"e\"><v>#N/A</v></c>"},
       kArraysKept},
      {"an array of texts",
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\" t=\"str\"><f t=\"array\" ref=\"B1:B2\">IF(A1:A2&gt;2,\"big\","
       "\"small\")</f><v>small</v></c></row><row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\" t=\"str\"><v>big</v></c>"
       "</row>",
       {{"B1", "small"}, {"B2", "big"}},
       "=IF(A1:A2>2,\"big\",\"small\")",
       {"<c r=\"B1\" t=\"str\"><f t=\"array\" ref=\"B1:B2\">IF(A1:A2&gt;2,&quot;big&quot;,&quot;small&quot;)</f>"
        "<v>small</v></c>",
        "<c r=\"B2\" t=\"str\"><v>big</v></c>"},
       kArraysKept},
      // The input values 5 and 7 down C2:C3 go into A1 in turn; D1 gives A1*10 for each.
      {"a data table of one input",
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"D1\"><f>A1*10</f><v>20</v></c></row>"
       "<row r=\"2\"><c r=\"C2\"><v>5</v></c><c r=\"D2\"><f t=\"dataTable\" ref=\"D2:D3\" dt2D=\"0\" dtr=\"0\" "
       "r1=\"A1\"/><v>50</v></c></row><row r=\"3\"><c r=\"C3\"><v>7</v></c><c r=\"D3\"><v>70</v></c></row>",
       {{"D2", 50.0}, {"D3", 70.0}},
       "=TABLE(,A1)",
       {"<c r=\"D2\"><f t=\"dataTable\" ref=\"D2:D3\" dt2D=\"0\" dtr=\"0\" r1=\"A1\"/><v>50</v></c>",
        "<c r=\"D3\"><v>70</v></c>"},
       kDataTablesKept},
      // Rows 5 and 7 go into A1, columns 1 and 3 into A2; B1 gives A1*A2.
      {"a data table of two inputs",
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1*A2</f><v>6</v></c></row>"
       "<row r=\"2\"><c r=\"A2\"><v>3</v></c></row>"
       "<row r=\"3\"><c r=\"B3\"><f>B1</f><v>6</v></c><c r=\"C3\"><v>1</v></c><c r=\"D3\"><v>3</v></c></row>"
       "<row r=\"4\"><c r=\"B4\"><v>5</v></c><c r=\"C4\"><f t=\"dataTable\" ref=\"C4:D5\" dt2D=\"1\" dtr=\"1\" "
       "r1=\"A1\" r2=\"A2\" del1=\"0\" ca=\"1\"/><v>5</v></c><c r=\"D4\"><v>15</v></c></row>"
       "<row r=\"5\"><c r=\"B5\"><v>7</v></c><c r=\"C5\"><v>7</v></c><c r=\"D5\"><v>21</v></c></row>",
       {{"C4", 5.0}, {"D4", 15.0}, {"C5", 7.0}, {"D5", 21.0}},
       "=TABLE(A1,A2)",
       {"<c r=\"C4\"><f t=\"dataTable\" ref=\"C4:D5\" dt2D=\"1\" dtr=\"1\" r1=\"A1\" r2=\"A2\" del1=\"0\" ca=\"1\"/>"
        "<v>5</v></c><c r=\"D4\"><v>15</v></c>",
        "<c r=\"C5\"><v>7</v></c><c r=\"D5\"><v>21</v></c>"},
       kDataTablesKept},
  };
  TempFolder folder;
  for (const Case& c : kCases) {
    const std::string path = BookWithRows(folder, "block.xlsx", c.rows);
    for (const xlsx::SheetReading& way : kWays) {
      SCOPED_TRACE(fmt::format("{}, {}", c.label, WayName(way)));
      LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
      EXPECT_EQ(loaded.warnings, std::vector<std::string>{c.warning});
      CalculateFull(loaded.book);
      Worksheet& sheet = *loaded.book->GetWorksheet(1);
      EXPECT_EQ(sheet.GetRange(c.values.begin()->first).Formula(), Variant(c.first_formula));
      for (const auto& [cell, value] : c.values) {
        EXPECT_EQ(sheet.GetRange(cell).Value(), value) << cell;
        EXPECT_TRUE(sheet.GetRange(cell).HasFormula()) << cell;
      }
      const std::string saved = folder / "saved.xlsx", again = folder / "again.xlsx";
      SaveWorkbook(*loaded.book, saved);
      const std::string part = ReadParts(saved)[kSheet];
      for (const std::string& cells : c.saved) EXPECT_THAT(part, ::testing::HasSubstr(cells));
      LoadedWorkbook reopened = xlsx::LoadWorkbookWith(saved, LoadOptions(), way);
      EXPECT_EQ(reopened.warnings, std::vector<std::string>{c.warning});
      CalculateFull(reopened.book);
      for (const auto& [cell, value] : c.values)
        EXPECT_EQ(reopened.book->GetWorksheet(1)->GetRange(cell).Value(), value) << cell;
      SaveWorkbook(*reopened.book, again);
      EXPECT_EQ(ReadParts(again)[kSheet], part);
    }
  }
}

// Beside content a save leaves out, the notice says what is kept and not recalculated.
TEST(ArrayFormulaTest, TheNoticeTellsKeptFormulasApartFromWhatASaveLeavesOut) {
  TempFolder folder;
  const std::string path =
      BookWithRows(folder, "both.xlsx",
                   "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1\">1</f><v>1</v></c></row>"
                   "<row r=\"2\"><c r=\"B2\"><f t=\"dataTable\" ref=\"B2\" r1=\"A1\"/><v>1</v></c></row>",
                   "<pageSetup paperSize=\"9\"/>");
  EXPECT_EQ(LoadWorkbook(path).warnings,
            std::vector<std::string>{"the book holds page setup (sheet 'Sheet1'), which the model does not keep; "
                                     "saving the book leaves it out; it also holds array formulas (sheet 'Sheet1') "
                                     "and data tables (sheet 'Sheet1'), which the model does not recalculate: their "
                                     "figures show while what they read is unchanged"});
}

// A block whose formula does not begin it, or that reaches past the sheet, cannot be kept
// as the file holds it, nor its formula, which as a block of its cell alone would compute
// there what the file never showed. The value the file gives that cell is the formula's
// figure, not what the cell holds: without the formula the cell holds nothing, and
// LibreOffice shows the file so (a figure kept as a constant was shown there as a value the
// original never showed). The book opens with that cell empty, the other cells the block
// named as plain cells, and the notice names the block as left out, as the saved book shows.
TEST(ArrayFormulaTest, ABlockThatCannotBeKeptLeavesItsCellEmpty) {
  struct Case {
    const char* label;
    std::string rows;
  };
  const Case kCases[] = {
      {"a block that begins elsewhere",
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"array\" ref=\"A1:B2\">A1:A2*2</f><v>4</v></c>"
       "</row><row r=\"2\"><c r=\"B2\"><v>6</v></c></row>"},
      {"a block past the sheet's end",
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"dataTable\" ref=\"B1:B1048577\" r1=\"A1\"/>"
       "<v>4</v></c></row><row r=\"2\"><c r=\"B2\"><v>6</v></c></row>"},
      {"a block showing text",
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\" t=\"str\"><f t=\"array\" ref=\"A1:B1\">\"x\"</f>"
       "<v>x</v></c></row><row r=\"2\"><c r=\"B2\"><v>6</v></c></row>"},
      {"a block showing nothing",
       "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"array\" ref=\"A1:B1\">1+2</f></c></row>"
       "<row r=\"2\"><c r=\"B2\"><v>6</v></c></row>"},
  };
  TempFolder folder;
  for (const Case& c : kCases) {
    const std::string path = BookWithRows(folder, "damaged.xlsx", c.rows);
    for (const xlsx::SheetReading& way : kWays) {
      SCOPED_TRACE(fmt::format("{}, {}", c.label, WayName(way)));
      LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
      EXPECT_EQ(loaded.warnings,
                std::vector<std::string>{"the book holds misplaced formula blocks (sheet 'Sheet1'), which the model "
                                         "does not keep; saving the book leaves them out"});
      CalculateFull(loaded.book);
      Worksheet& sheet = *loaded.book->GetWorksheet(1);
      EXPECT_FALSE(sheet.GetRange("B1").HasFormula());
      EXPECT_EQ(sheet.GetRange("B1").Value(), Variant());
      EXPECT_EQ(sheet.GetRange("A1").Value(), Variant(2.0));
      EXPECT_EQ(sheet.GetRange("B2").Value(), Variant(6.0));
      EXPECT_FALSE(sheet.GetRange("B2").HasFormula());

      const std::string saved = folder / "saved.xlsx";
      SaveWorkbook(*loaded.book, saved);
      EXPECT_THAT(ReadParts(saved)[kSheet], ::testing::Not(::testing::HasSubstr("<f")));
      LoadedWorkbook reopened = xlsx::LoadWorkbookWith(saved, LoadOptions(), way);
      EXPECT_EQ(reopened.warnings, std::vector<std::string>{});
      EXPECT_EQ(reopened.book->GetWorksheet(1)->GetRange("B1").Value(), Variant());
      EXPECT_EQ(reopened.book->GetWorksheet(1)->GetRange("B2").Value(), Variant(6.0));
    }
  }
}

// An array block cut and moved elsewhere is saved as the array it is, over its new cells,
// and reads back as one.
TEST(ArrayFormulaTest, AMovedBlockIsSavedWhereItStands) {
  TempFolder folder;
  const std::string path = BookWithRows(
      folder, "moved.xlsx",
      "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><v>3</v></c><c r=\"C1\"><f t=\"array\" ref=\"C1:C2\">"
      "A1:A2*B1:B2</f><v>6</v></c></row><row r=\"2\"><c r=\"A2\"><v>4</v></c><c r=\"B2\"><v>5</v></c>"
      "<c r=\"C2\"><v>20</v></c></row>");
  LoadedWorkbook loaded = LoadWorkbook(path);
  Worksheet& sheet = *loaded.book->GetWorksheet(1);
  sheet.GetRange("C1:C2").Cut(sheet.GetRange("E5"));
  const std::string saved = folder / "saved.xlsx";
  SaveWorkbook(*loaded.book, saved);
  const std::string part = ReadParts(saved)[kSheet];
  EXPECT_THAT(part, ::testing::HasSubstr("<c r=\"E5\"><f t=\"array\" ref=\"E5:E6\">A1:A2*B1:B2</f><v>6</v></c>"));
  EXPECT_THAT(part, ::testing::Not(::testing::HasSubstr("r=\"C1\"")));
  LoadedWorkbook reopened = LoadWorkbook(saved);
  Worksheet& again = *reopened.book->GetWorksheet(1);
  EXPECT_EQ(again.GetRange("E6").Value(), Variant(20.0));
  EXPECT_EQ(again.GetRange("E6").Formula(), Variant("=A1:A2*B1:B2"));
}

// A block's formula follows the cells it reads as any formula does, and is saved reading
// them where they are now: after A1:A3 is cut to J1, {=A1:A3*2} is saved as {=J1:J3*2},
// and a data table's input cells are saved where rows put them. One the model cannot read
// is kept as written, and a change that would reach it is refused.
TEST(ArrayFormulaTest, ABlocksFormulaIsSavedReadingTheCellsItFollowed) {
  struct Case {
    const char* label;
    std::string rows;
    std::function<void(Worksheet&)> change;
    std::string saved;  // the block's first cell as the saved sheet holds it
    const char* cell;   // a cell of the block, as the reopened book shows it
    std::string formula;
    Variant value;
  };
  const std::string array =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1:B3\">A1:A3*2</f><v>2</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><v>4</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><v>3</v></c><c r=\"B3\"><v>6</v></c></row>";
  const std::string table =
      "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"D1\"><f>A1*10</f><v>20</v></c></row>"
      "<row r=\"2\"><c r=\"C2\"><v>5</v></c><c r=\"D2\"><f t=\"dataTable\" ref=\"D2:D3\" dt2D=\"0\" dtr=\"0\" "
      "r1=\"A1\"/><v>50</v></c></row><row r=\"3\"><c r=\"C3\"><v>7</v></c><c r=\"D3\"><v>70</v></c></row>";
  const std::string unread =
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1:B2\">SUM(Sheet1:Sheet1!A1)*{1;2}</f>"
      "<v>1</v></c></row><row r=\"2\"><c r=\"B2\"><v>2</v></c></row>";
  const Case kCases[] = {
      {"the cells an array reads cut", array, [](Worksheet& s) { s.GetRange("A1:A3").Cut(s.GetRange("J1")); },
       "<c r=\"B1\"><f t=\"array\" ref=\"B1:B3\">J1:J3*2</f><v>2</v></c>", "B3", "=J1:J3*2", 6.0},
      {"rows inserted above an array", array, [](Worksheet& s) { s.InsertRows(1, 2); },
       "<c r=\"B3\"><f t=\"array\" ref=\"B3:B5\">A3:A5*2</f><v>2</v></c>", "B4", "=A3:A5*2", 4.0},
      {"rows inserted above a data table", table, [](Worksheet& s) { s.InsertRows(1, 1); },
       "<c r=\"D3\"><f t=\"dataTable\" ref=\"D3:D4\" dt2D=\"0\" dtr=\"0\" r1=\"A2\"/><v>50</v></c>", "D4",
       "=TABLE(,A2)", 70.0},
      // Its last address stays, marked deleted.
      {"a data table's input cell deleted", table, [](Worksheet& s) { s.GetRange("A1").Delete(Shift::ToLeft); },
       "<c r=\"D2\"><f t=\"dataTable\" ref=\"D2:D3\" dt2D=\"0\" dtr=\"0\" r1=\"A1\" del1=\"1\"/><v>50</v></c>", "D3",
       "=TABLE(,#REF!)", 70.0},
      {"an array the model cannot read, under rows it refuses to insert", unread,
       [](Worksheet& s) { EXPECT_THROW(s.InsertRows(1, 1), HostError); },
       "<c r=\"B1\"><f t=\"array\" ref=\"B1:B2\">SUM(Sheet1:Sheet1!A1)*{1;2}</f><v>1</v></c>", "B2",
       "=SUM(Sheet1:Sheet1!A1)*{1;2}", 2.0},
  };
  TempFolder folder;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    LoadedWorkbook loaded = LoadWorkbook(BookWithRows(folder, "block.xlsx", c.rows));
    c.change(*loaded.book->GetWorksheet(1));
    const std::string saved = folder / "saved.xlsx";
    SaveWorkbook(*loaded.book, saved);
    EXPECT_THAT(ReadParts(saved)[kSheet], ::testing::HasSubstr(c.saved));
    LoadedWorkbook reopened = LoadWorkbook(saved);
    CalculateFull(reopened.book);
    Worksheet& again = *reopened.book->GetWorksheet(1);
    EXPECT_EQ(again.GetRange(c.cell).Formula(), Variant(c.formula));
    EXPECT_EQ(again.GetRange(c.cell).Value(), c.value);
  }
}

}  // namespace
}  // namespace platform
