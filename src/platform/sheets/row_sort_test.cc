#include "platform/sheets/row_sort.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sheets/snapshot.h"
#include "platform/sheets/validation.h"
#include "platform/sheets/workbook.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

std::shared_ptr<Workbook> NewBook() { return Workbook::Create("sort.xlsx", SheetLimits::Modern(), 1); }

// Column A from row 1 down: each entry a number, a text ("t:..."), TRUE/FALSE, an error
// ("#N/A") or a blank (""); column B numbers the rows 1, 2, ... so that the order shows.
void Fill(Worksheet& sheet, const std::vector<std::string>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const std::string& key = keys[i];
    Range cell = sheet.Cells(row, 1);
    if (key.empty()) {
    } else if (key.rfind("t:", 0) == 0) {
      cell.SetValue(Variant(key.substr(2)));
    } else if (key == "TRUE" || key == "FALSE") {
      cell.SetValue(Variant(key == "TRUE"));
    } else if (key == "#N/A") {
      cell.SetValue(Variant(CellError::NA));
    } else {
      cell.SetValue(Variant(std::stod(key)));
    }
    sheet.Cells(row, 2).SetValue(Variant(static_cast<double>(row)));
  }
}

// The row numbers of column B, top down; 0 for a blank.
std::vector<int> Order(Worksheet& sheet, int rows) {
  std::vector<int> order;
  for (int row = 1; row <= rows; ++row) {
    const Variant number = sheet.Cells(row, 2).Value();
    order.push_back(number.IsEmpty() ? 0 : static_cast<int>(number.Number()));
  }
  return order;
}

// The order of one key: numbers, texts without case, FALSE, TRUE, errors, reversed when
// descending; blanks last both ways; equal keys keep their order.
TEST(RowSortTest, OrdersByTheKindsOfTheKeyThenTheirValues) {
  struct Case {
    const char* label;
    std::vector<std::string> keys;  // column A, rows 1 down
    bool descending;
    std::vector<int> order;  // the rows as they stand after the sort
  };
  const Case kCases[] = {
      {"numbers", {"3", "-1", "2.5"}, false, {2, 3, 1}},
      {"numbers descending", {"3", "-1", "2.5"}, true, {1, 3, 2}},
      {"kinds ascending", {"#N/A", "TRUE", "t:b", "FALSE", "7"}, false, {5, 3, 4, 2, 1}},
      {"kinds descending", {"#N/A", "TRUE", "t:b", "FALSE", "7"}, true, {1, 2, 4, 3, 5}},
      {"text without case", {"t:banana", "t:Apple", "t:cherry", "t:apple"}, false, {2, 4, 1, 3}},
      {"accented letters beside their base letter", {"t:Zucker", "t:Äpfel", "t:brot", "t:Éclair"}, false,
       {2, 3, 4, 1}},
      {"accented letters descending", {"t:Zed", "t:Ärger", "t:Apple"}, true, {1, 2, 3}},
      {"punctuation, then digits, then letters", {"t:b", "t:1st", "t:_under"}, false, {3, 2, 1}},
      {"blanks last ascending", {"", "2", "", "1"}, false, {4, 2, 1, 3}},
      {"blanks last descending", {"", "2", "", "1"}, true, {2, 4, 1, 3}},
      {"equal keys stay in order", {"1", "0", "1", "0", "1"}, false, {2, 4, 1, 3, 5}},
      {"equal keys stay in order descending", {"1", "0", "1", "0", "1"}, true, {1, 3, 5, 2, 4}},
      {"errors are equal", {"#N/A", "1", "#N/A"}, true, {1, 3, 2}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = NewBook();
    Worksheet& sheet = *book->GetWorksheet(1);
    Fill(sheet, c.keys);
    const int rows = static_cast<int>(c.keys.size());
    RowSort(sheet, Area{1, 1, rows, 2}, {SortKey{1, c.descending}}).Make();
    EXPECT_EQ(Order(sheet, rows), c.order);
  }
}

// A second key decides among rows the first finds equal, in its own direction.
TEST(RowSortTest, ALaterKeyOrdersTheRowsTheFirstFindsEqual) {
  auto book = NewBook();
  Worksheet& sheet = *book->GetWorksheet(1);
  Fill(sheet, {"t:b", "t:a", "t:b", "t:a"});
  for (int row = 1; row <= 4; ++row) sheet.Cells(row, 3).SetValue(Variant(static_cast<double>(row % 3)));
  RowSort(sheet, Area{1, 1, 4, 3}, {SortKey{1, false}, SortKey{3, true}}).Make();
  EXPECT_EQ(Order(sheet, 4), (std::vector<int>{2, 4, 1, 3}));
}

// Each row moves whole within the sorted columns: values, formats, validation and
// hyperlinks; a moved formula reads as its copy would, one outside keeps its reference,
// and cells beside the columns stay. PutBack gives the sheet back exactly.
TEST(RowSortTest, RowsMoveWholeAndPutBackIsExact) {
  auto book = NewBook();
  Worksheet& sheet = *book->GetWorksheet(1);
  for (int row = 1; row <= 3; ++row) {
    sheet.Cells(row, 1).SetValue(Variant(static_cast<double>(4 - row)));  // 3, 2, 1
    sheet.Cells(row, 2).SetFormula(Variant("=A" + std::to_string(row) + "*10+$A$1"));
    sheet.Cells(row, 4).SetValue(Variant("beside " + std::to_string(row)));
  }
  sheet.GetRange("C1").SetNumberFormat("0.00%");
  ValidationRule list;
  list.formula1 = "x,y";
  sheet.GetRange("C1").SetValidation(list);
  sheet.GetRange("A1").AddHyperlink("", "Sheet1!A1");
  sheet.GetRange("E1").SetFormula(Variant("=B1"));
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);

  RowSort sort(sheet, Area{1, 1, 3, 3}, {SortKey{1, false}});
  sort.Make();
  EXPECT_EQ(sheet.GetRange("A3").Value(), Variant(3.0));
  EXPECT_EQ(sheet.GetRange("B3").Formula().String(), "=A3*10+$A$1");
  EXPECT_EQ(sheet.GetRange("B1").Formula().String(), "=A1*10+$A$1");
  EXPECT_EQ(sheet.GetRange("C3").NumberFormat(), "0.00%");
  EXPECT_EQ(sheet.GetRange("C1").NumberFormat(), "General");
  EXPECT_TRUE(sheet.ValidationAt(3, 3).has_value());
  EXPECT_FALSE(sheet.ValidationAt(1, 3).has_value());
  ASSERT_EQ(sheet.Hyperlinks().size(), 1u);
  EXPECT_EQ(sheet.Hyperlinks()[0].anchor, Area::Cell(3, 1));
  EXPECT_EQ(sheet.GetRange("E1").Formula().String(), "=B1");  // reads whatever stands there now
  EXPECT_EQ(sheet.GetRange("D1").Value(), Variant("beside 1"));

  sort.PutBack();
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
}

// The rows change places whatever they hold: rows without cells, a row with cells beside
// the columns, a row's own format, a formula whose moved reference leaves the sheet. The
// sort shows in column B; PutBack gives the sheet back exactly.
TEST(RowSortTest, PutBackIsExactWhateverTheRowsHold) {
  struct Case {
    const char* label;
    std::vector<std::string> keys;  // column A, rows 1 down
    void (*prepare)(Worksheet&);
    std::vector<int> order;                // column B after the sort, 0 for a row without it
    std::string (*after)(Worksheet&);      // what the case looks at after the sort, if anything
    std::string shows;
  };
  const Case kCases[] = {
      {"rows without cells", {"2", "", "1", ""}, [](Worksheet& s) { s.Cells(2, 2).ClearContents(); }, {3, 1, 0, 4},
       nullptr, ""},
      {"cells beside the columns stay",
       {"3", "1", "2"},
       [](Worksheet& s) {
         s.GetRange("D1").SetValue(Variant("beside"));
         s.GetRange("C2").SetValue(Variant("with 2"));
       },
       {2, 3, 1},
       [](Worksheet& s) { return s.GetRange("C1").Text() + ", " + s.GetRange("D1").Text(); },
       "with 2, beside"},
      {"a row's own format goes with the row",
       {"2", "1"},
       [](Worksheet& s) { s.GetRange("1:1").SetNumberFormat("0.00%"); },
       {2, 1},
       [](Worksheet& s) { return s.GetRange("C2").NumberFormat() + ", " + s.GetRange("C1").NumberFormat(); },
       "0.00%, General"},
      {"a formula whose reference leaves the sheet",
       {"2", "3", "1"},
       [](Worksheet& s) { s.GetRange("C3").SetFormula(Variant("=A1")); },
       {3, 1, 2},
       [](Worksheet& s) { return s.GetRange("C1").Formula().String(); },
       "=#REF!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = NewBook();
    Worksheet& sheet = *book->GetWorksheet(1);
    Fill(sheet, c.keys);
    c.prepare(sheet);
    const int rows = static_cast<int>(c.keys.size());
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    RowSort sort(sheet, Area{1, 1, rows, 3}, {SortKey{1, false}});
    sort.Make();
    EXPECT_EQ(Order(sheet, rows), c.order);
    if (c.after != nullptr) {
      EXPECT_EQ(c.after(sheet), c.shows);
    }
    sort.PutBack();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
  }
}

// Hidden rows keep their places; the rows shown are sorted among the places they hold.
TEST(RowSortTest, HiddenRowsStayWhereTheyAre) {
  auto book = NewBook();
  Worksheet& sheet = *book->GetWorksheet(1);
  Fill(sheet, {"5", "4", "3", "2", "1"});
  sheet.SetRowsHidden(2, 2, true);
  sheet.SetRowsHidden(4, 4, true);
  RowSort(sheet, Area{1, 1, 5, 2}, {SortKey{1, false}}).Make();
  EXPECT_EQ(Order(sheet, 5), (std::vector<int>{5, 2, 3, 4, 1}));
  EXPECT_TRUE(sheet.RowHidden(2) && sheet.RowHidden(4));
}

// What a sort cannot take apart is refused before anything changes.
TEST(RowSortTest, RefusesMergedCellsAndArrays) {
  struct Case {
    const char* label;
    void (*prepare)(Worksheet&);
    std::string message;
  };
  const Case kCases[] = {
      {"merged cells", [](Worksheet& s) { s.GetRange("C1:C2").Merge(); }, kSortMergedCellsMessage},
      {"an array",
       [](Worksheet& s) {
         auto block = std::make_shared<FormulaBlock>();
         block->rows = 2;
         block->columns = 1;
         const Formula formula = Formula::ParseA1("=A1:A2*2", s.ContextAt(1, 3));
         for (int row = 1; row <= 2; ++row) s.RestoreOpaqueFormula(row, 3, formula.InBlock({block, row - 1, 0}), 0.0);
       },
       "You can't change part of an array."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = NewBook();
    Worksheet& sheet = *book->GetWorksheet(1);
    Fill(sheet, {"2", "1"});
    c.prepare(sheet);
    try {
      RowSort(sheet, Area{1, 1, 2, 3}, {SortKey{1, false}});
      ADD_FAILURE() << "not refused";
    } catch (const HostError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(Order(sheet, 2), (std::vector<int>{1, 2}));
  }
}

// The block around a cell, and whether its first row is a header.
TEST(RowSortTest, GuessesTheRegionAndItsHeaderRow) {
  auto book = NewBook();
  Worksheet& sheet = *book->GetWorksheet(1);
  // A title, then a table B3:D6 whose last row reaches E7 corner to corner.
  sheet.GetRange("A1").SetValue(Variant("Title"));
  sheet.GetRange("B3:D3").SetValue(Variant("Name"));
  sheet.GetRange("B4:B6").SetValue(Variant("x"));
  sheet.GetRange("C4:C6").SetValue(Variant(1.0));
  sheet.GetRange("D5").SetValue(Variant(2.0));
  sheet.GetRange("E7").SetValue(Variant(3.0));
  sheet.GetRange("G10").SetValue(Variant("alone"));
  struct RegionCase {
    const char* label;
    Area start;
    Area region;
  };
  const RegionCase kRegions[] = {
      {"from inside", Area::Cell(5, 3), Area{3, 2, 7, 5}},
      {"from a blank cell beside it, meeting the title corner to corner", Area::Cell(2, 5), Area{1, 1, 7, 5}},
      {"the title alone", Area::Cell(1, 1), Area{1, 1, 1, 1}},
      {"a cell alone", Area::Cell(10, 7), Area::Cell(10, 7)},
  };
  for (const RegionCase& c : kRegions) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(sheet.RangeOf(c.start).CurrentRegion().FirstArea(), c.region);
  }
  struct HeaderCase {
    const char* label;
    Area area;
    bool header;
  };
  const HeaderCase kHeaders[] = {
      {"text over numbers", Area{3, 2, 6, 4}, true},
      {"text over text only", Area{3, 2, 6, 2}, false},
      {"text over a blank, then a number", Area{3, 4, 6, 4}, true},
      {"numbers first", Area{4, 3, 6, 3}, false},
      {"one row", Area{3, 2, 3, 4}, false},
  };
  for (const HeaderCase& c : kHeaders) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LooksLikeHeaderRow(sheet, c.area), c.header);
  }
}

}  // namespace
}  // namespace platform
