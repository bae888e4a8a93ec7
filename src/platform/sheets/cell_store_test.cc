#include "platform/sheets/cell_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Cells = std::map<std::pair<int, int>, std::string>;  // (row, column) -> the text it holds

CellStore StoreOf(const Cells& cells) {
  CellStore store;
  for (const auto& [at, text] : cells) store.Obtain(at.first, at.second, 0).value = Variant(text);
  return store;
}

Cells CellsOf(const CellStore& store) {
  Cells cells;
  store.ForEachCell([&](int row, int column, const Cell& cell) { cells[{row, column}] = cell.value.String(); });
  return cells;
}

// Each cell named by where it starts: "r3c2".
Cells Named(const std::vector<std::pair<int, int>>& positions) {
  Cells cells;
  for (const auto& [row, column] : positions) cells[{row, column}] = "r" + std::to_string(row) + "c" + std::to_string(column);
  return cells;
}

// Where each cell should be once the rows of `area` are put in the order `sources` gives:
// a cell within the area's columns goes to the place whose source is its row; any other
// cell stays.
Cells Permuted(const Cells& cells, const Area& area, const std::vector<int>& sources) {
  Cells expected;
  for (const auto& [at, text] : cells) {
    auto [row, column] = at;
    if (area.Contains(row, column)) {
      const auto place = std::find(sources.begin(), sources.end(), row) - sources.begin();
      row = area.top + static_cast<int>(place);
    }
    expected[{row, column}] = text;
  }
  return expected;
}

// The rows of a permutation that put each row back: the place each row went to.
std::vector<int> Inverse(const Area& area, const std::vector<int>& sources) {
  std::vector<int> back(sources.size());
  for (size_t place = 0; place < sources.size(); ++place)
    back[static_cast<size_t>(sources[place] - area.top)] = area.top + static_cast<int>(place);
  return back;
}

// The rows of `area` change places within its columns: rows wholly within them by whole
// rows, others by their cells of those columns, while cells beside the columns and outside
// the rows stay. Every cycle (of one row, two, several) and every empty row comes out
// right, no row is left empty in the store, and the inverse order (as a sort's Undo gives
// it) puts every cell back.
TEST(CellStorePermuteRowsTest, EveryCellLandsInItsSourcesPlaceAndTheInverseRestoresIt) {
  struct Case {
    const char* label;
    Area area;
    std::vector<int> sources;  // the row each place of the area receives, top down
    Cells cells;
  };
  const Area rows_2_to_5{2, 1, 5, 4};
  const Case kCases[] = {
      // Whole rows: no cell lies beside the columns.
      {"whole rows, every row a cycle of one", rows_2_to_5, {2, 3, 4, 5},
       Named({{2, 1}, {3, 2}, {4, 4}, {5, 1}, {5, 3}})},
      {"whole rows, two rows swapped", rows_2_to_5, {3, 2, 4, 5}, Named({{2, 1}, {2, 4}, {3, 2}, {4, 3}, {5, 1}})},
      {"whole rows, a cycle of four", rows_2_to_5, {3, 4, 5, 2}, Named({{2, 1}, {3, 2}, {3, 3}, {4, 4}, {5, 1}})},
      {"whole rows, a cycle of four the other way", rows_2_to_5, {5, 2, 3, 4}, Named({{2, 1}, {3, 2}, {4, 4}, {5, 3}})},
      {"whole rows, two swaps", rows_2_to_5, {3, 2, 5, 4}, Named({{2, 1}, {3, 2}, {4, 3}, {5, 4}})},
      {"whole rows, a cycle of three beside a row that stays", Area{1, 1, 6, 4}, {3, 1, 2, 4, 6, 5},
       Named({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 1}, {6, 2}})},
      {"whole rows, an empty row in a cycle", rows_2_to_5, {4, 2, 3, 5}, Named({{2, 1}, {4, 2}, {5, 3}})},
      {"whole rows, a cycle whose first row is empty", rows_2_to_5, {3, 4, 2, 5}, Named({{3, 2}, {4, 3}})},
      {"whole rows, two empty rows swapped", rows_2_to_5, {2, 4, 3, 5}, Named({{2, 1}, {5, 1}})},
      {"whole rows, one row holds cells", rows_2_to_5, {5, 4, 3, 2}, Named({{3, 2}})},
      {"whole rows, rows above and below stay", rows_2_to_5, {5, 4, 3, 2},
       Named({{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 1}})},
      // A band of columns: some row holds cells beside it.
      {"band, two rows swapped with cells on both sides", Area{2, 2, 3, 3}, {3, 2},
       Named({{2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 4}})},
      {"band, every row a cycle of one", Area{2, 2, 4, 3}, {2, 3, 4}, Named({{2, 1}, {2, 2}, {3, 3}, {4, 4}})},
      {"band, a cycle of three", Area{2, 2, 4, 3}, {3, 4, 2},
       Named({{2, 1}, {2, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}})},
      {"band, a cycle of three the other way", Area{2, 2, 4, 3}, {4, 2, 3},
       Named({{2, 1}, {2, 2}, {3, 3}, {3, 4}, {4, 2}, {4, 3}})},
      {"band, a row with cells only beside it gives none and receives some", Area{2, 2, 4, 3}, {3, 4, 2},
       Named({{2, 1}, {2, 4}, {3, 2}, {4, 3}})},
      {"band, an empty row receives cells and keeps none", Area{2, 2, 4, 3}, {4, 3, 2}, Named({{3, 1}, {4, 2}, {4, 3}})},
      {"band, a cycle whose first row has nothing in it", Area{2, 2, 5, 3}, {3, 4, 2, 5},
       Named({{2, 4}, {3, 2}, {4, 3}, {5, 1}})},
      {"band, two cycles and empty rows", Area{1, 2, 6, 3}, {2, 1, 5, 6, 4, 3},
       Named({{1, 2}, {1, 5}, {2, 3}, {3, 1}, {4, 2}, {4, 3}, {5, 4}, {6, 2}})},
      {"band, rows above and below stay", Area{2, 2, 3, 3}, {3, 2}, Named({{1, 2}, {2, 1}, {2, 2}, {3, 3}, {4, 2}})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    CellStore store = StoreOf(c.cells);
    store.PermuteRows(c.area, c.sources);
    EXPECT_EQ(CellsOf(store), Permuted(c.cells, c.area, c.sources));
    for (const auto& [row, cells] : store.Rows()) EXPECT_FALSE(cells.empty()) << "row " << row;
    store.PermuteRows(c.area, Inverse(c.area, c.sources));
    EXPECT_EQ(CellsOf(store), c.cells);
    for (const auto& [row, cells] : store.Rows()) EXPECT_FALSE(cells.empty()) << "row " << row;
  }
}

}  // namespace
}  // namespace platform
