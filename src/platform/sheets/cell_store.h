// The cells of one worksheet, stored sparsely: only cells that hold a value, a formula or
// a format of their own exist. Rows are kept in an ordered map of row number to a
// column-sorted vector of cells, which gives:
//   - an empty sheet costs next to nothing, whatever the sheet size;
//   - reading or writing a block visits only the rows of the block (O(cells of the block));
//   - inserting or deleting entire rows re-keys only the rows below (O(rows moved)), and a
//     partial shift moves only the cells of its band.
// The store knows nothing of formulas' meaning, protection or notifications: Worksheet
// wraps it with the host's rules.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/formula/formula.h"
#include "platform/formula/reference.h"
#include "platform/sheets/node_pool.h"
#include "platform/values/variant.h"

namespace platform {

// What one cell holds: a constant, or a formula with its last computed value, and the
// index of its format in the workbook's FormatTable.
struct Cell {
  Variant value;        // the constant or the formula's cached value (a Date in its book's date system)
  CellFormula formula;  // null for a constant; often a tree shared down a column
  uint32_t format = 0;

  bool HasFormula() const { return formula != nullptr; }
  // The host's notion of a used cell: a formula (even one showing "") or a non-empty value.
  bool IsFilled() const { return formula != nullptr || !value.IsEmpty(); }
};

class CellStore {
 public:
  // The column sits in the cell's tail padding: a row of cells is most of a sheet's
  // memory, and a separate column word would cost every cell 8 bytes.
  struct Entry {
    Entry(int column_index, Cell cell_value) : cell(std::move(cell_value)), column(column_index) {}
    // An empty cell with its format.
    Entry(int column_index, uint32_t format) : column(column_index) { cell.format = format; }
    [[no_unique_address]] Cell cell;
    int column;
  };
  using Row = std::vector<Entry>;  // sorted by column
  // The rows by number. Their nodes lie side by side in a pool of the store's own, in the
  // order they were made (see node_pool.h).
  using RowMap = std::map<int, Row, std::less<int>, PoolAllocator<std::pair<const int, Row>>>;

  const Cell* Find(int row, int column) const;
  Cell* Find(int row, int column);
  // For changing what a cell shows (its value or format), never its formula: unlike
  // Find, it leaves FormulaVersion as it is, so a recalculation keeps indexes of the
  // formula cells valid.
  Cell* FindForValue(int row, int column);
  // The cell, created with `format` when missing.
  // `row_cells` is how many cells the row is about to hold when it is new (a block
  // written a row at a time): it then takes exactly that room at once.
  Cell& Obtain(int row, int column, uint32_t format, size_t row_cells = 0);
  // Gives the cells of `area` new formats in one walk down its rows, without a lookup
  // per cell: an existing cell's format becomes reformat(format), handed out as Find
  // would; where no cell is, one is created (as Obtain would) only when
  // reformat(shown(row, column)) differs from the format shown there. Row by row, left to
  // right.
  void Reformat(const Area& area, const std::function<uint32_t(uint32_t)>& reformat,
                const std::function<uint32_t(int row, int column)>& shown);
  void Erase(int row, int column);
  // Removes every cell of `area`.
  void EraseArea(const Area& area);
  // Gives back the spare capacity of `row` once a block has been written into it: cells
  // arrive one by one, and a doubled vector would hold up to twice what it needs.
  void TightenRow(int row);
  void TightenRow(Row& cells);
  // Writing a block a row at a time looks each row up once, not once per cell (in a large
  // sheet every step down the row map is a miss of the cache): FindRow gives the row's
  // cells, null when it holds none; FindIn and ObtainIn act as Find and Obtain on them,
  // ObtainIn creating the row when `cells` is null. `cells` stays valid while nothing
  // else changes the store's rows (Erase may remove the row).
  Row* FindRow(int row);
  Cell* FindIn(Row* cells, int row, int column);
  Cell& ObtainIn(Row*& cells, int row, int column, uint32_t format, size_t row_cells);
  // Adds `cells` (sorted by column, at least one) as `row`, below every row the store
  // holds: a store built a row at a time, as a sheet read from a file is, takes no lookup
  // per cell and no spare room.
  void AppendRow(int row, Row cells);
  // Every cell becomes `other`'s; the version moves past both stores' own, so that no
  // index built on either passes for current.
  void ReplaceWith(CellStore&& other);

  // Changes whenever a formula may have been written or a cell moved: every access
  // that hands out a mutable cell, and every structural move. Removing cells does not
  // change it (a cell that is gone has no formula to find). An index of formula cells
  // built at one version is valid as long as the version is unchanged.
  uint64_t FormulaVersion() const { return formula_version_; }

  // Changes whenever a cell or row may have been added, removed or moved in memory, and
  // differs between any two stores: an index holding pointers into the rows (the
  // evaluator's array of rows, kept from one calculation to the next) is valid as long as
  // the stamp is unchanged. Writing a cell that exists keeps it.
  uint64_t LayoutStamp() const { return layout_.value; }

  bool Empty() const { return rows_.empty(); }
  long long CellCount() const;
  // The used extent (rows and columns holding any cell), or nullopt for an empty store.
  bool Extent(Area* extent) const;

  // Visits the existing cells of `area` row by row, left to right.
  void ForEach(const Area& area, const std::function<void(int row, int column, const Cell&)>& visit) const;
  void ForEachMutable(const Area& area, const std::function<void(int row, int column, Cell&)>& visit);
  void ForEachCell(const std::function<void(int row, int column, const Cell&)>& visit) const;

  // The rows that hold at least one cell, from `first` to `last`, ascending.
  const RowMap& Rows() const { return rows_; }
  RowMap& MutableRows() {
    TouchAll();
    return rows_;
  }

  // The cells handed out for change after version `since` (some more than once), when
  // the store still knows them: an index of formula cells catches up from them instead
  // of walking the whole store. False when it must walk (too many changes, or moves).
  bool ChangedSince(uint64_t since, std::vector<std::pair<int, int>>* cells) const;

  // Filled cells (IsFilled) only, for End and the used-range rules.
  bool IsFilled(int row, int column) const;
  // The first filled cell after (before) `row` in `column`, or 0.
  int NextFilledRowDown(int row, int column, int max_row) const;
  int NextFilledRowUp(int row, int column) const;
  int NextFilledColumnRight(int row, int column, int max_column) const;
  int NextFilledColumnLeft(int row, int column) const;
  // True when any cell of `area` is filled.
  bool AnyFilled(const Area& area) const;
  // The last row of the run of rows from `row` down (up) that each hold a filled cell in
  // columns left..right, in one walk of the rows; `row` - 1 (+ 1) when `row` holds none.
  int FilledRunDown(int row, int left, int right) const;
  int FilledRunUp(int row, int left, int right) const;

  // Structural moves. Cells of rows [first, first+count) and below, within the columns
  // band_left..band_right, move down by `count`; cells pushed below `max_row` are dropped.
  void InsertRows(int first, int count, int band_left, int band_right, int max_row, int max_column);
  // Cells of the deleted rows within the band are removed; those below move up.
  void DeleteRows(int first, int count, int band_left, int band_right, int max_column);
  void InsertColumns(int first, int count, int band_top, int band_bottom, int max_column);
  void DeleteColumns(int first, int count, int band_top, int band_bottom);
  // Puts the rows of `area` in another order within its columns: the row `area.top + p`
  // receives the cells row `sources[p]` held (a permutation of the area's rows, one entry
  // per row). No cell is copied: a row whose cells all lie within the columns changes
  // places whole, others by the cells of those columns, which then move one by one;
  // cells outside the columns stay. The room this takes is made before any cell moves,
  // so that an allocation that fails leaves every cell where it was.
  void PermuteRows(const Area& area, const std::vector<int>& sources);

 private:
  static Row::iterator LowerBound(Row& row, int column);
  // Obtain within a row already found.
  Cell& ObtainInRow(Row& cells, int column, uint32_t format, size_t row_cells);
  // The row, created empty when missing.
  Row& RowFor(int row);
  static Row::const_iterator LowerBound(const Row& row, int column);

  // A new version for a change of one cell, remembered; for any other change, not.
  void Touch(int row, int column);
  void TouchAll();

  // A stamp drawn from one counter for all stores (stores are filled on several threads
  // while a file is read); a copy draws its own.
  struct Stamp {
    static uint64_t Next() {
      static std::atomic<uint64_t> counter{0};
      return counter.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    uint64_t value = Next();
    Stamp() = default;
    Stamp(const Stamp&) : value(Next()) {}
    Stamp& operator=(const Stamp&) {
      value = Next();
      return *this;
    }
    void Renew() { value = Next(); }
  };

  RowMap rows_;
  Stamp layout_;
  // The first and last columns holding a cell, kept while cells are only added; any
  // removal or move forgets them until the next Extent. Evaluation asks for the extent of
  // every sheet it reads once per calculation, and a walk of all rows each time would
  // cost as much as the sums it serves.
  mutable int extent_left_ = 0;
  mutable int extent_right_ = 0;
  mutable bool extent_known_ = false;
  uint64_t formula_version_ = 0;
  // The cells of the versions after touched_from_, in order; a bounded record.
  static constexpr size_t kMaxTouched = 1024;
  std::vector<std::pair<int, int>> touched_;
  uint64_t touched_from_ = 0;
};

}  // namespace platform
