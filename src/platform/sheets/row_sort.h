// A RowSort is the host's sort of a block of rows on one sheet (Sort Ascending, Sort
// Descending, the Sort dialog): the rows of the block are put in the order of up to three
// key columns, each ascending or descending.
//
// What it promises, as the desktop host sorts:
//  - The order of one key, ascending: numbers (dates among them), then texts in the
//    desktop's order (collation.h: case ignored, an accented letter beside its base letter,
//    punctuation before digits), then FALSE before TRUE, then errors; descending reverses it.
//    Blank cells come last in either direction. Rows whose keys are all equal keep their
//    order (the sort is stable).
//  - A row moves whole within the block's columns: values, formulas, formats (also the
//    format a position without a cell shows through its row), validation and hyperlinks.
//    A formula that moves reads as a copy of it would: its relative references move with
//    it, absolute ones stay. Formulas elsewhere keep their references, so one that read a
//    cell of the block reads whatever stands there after the sort.
//  - Rows the sheet hides (a filter's, or by hand) stay where they are: the rows shown are
//    sorted among the places they hold. Row heights and the hidden state stay with the
//    places, not the rows.
//  - It is checked before anything changes: a merged area or a block of an array formula
//    or data table meeting the rows is refused with the host's message (HostError 1004).
//    Protection is the caller's to check, as it depends on who sorts.
//  - PutBack restores the sheet exactly as it was before Make: the host's Undo of a sort.
//    Both move the rows by the sort's order, as a permutation of the rows: no cell is
//    copied: what the sort keeps for PutBack is a few bytes a row and the formulas that
//    moved.
//
// LooksLikeHeaderRow is the host's guess whether the block a sort takes (the current
// region around a cell, Range::CurrentRegion) starts with a row naming its columns.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/sheets/cell_store.h"
#include "platform/sheets/hyperlinks.h"
#include "platform/sheets/worksheet.h"

namespace platform {

struct SortKey {
  int column = 0;  // a column of the sheet
  bool descending = false;
};

// The host's message for a sort meeting merged cells of differing sizes.
inline constexpr const char* kSortMergedCellsMessage = "To do this, all the merged cells need to be the same size.";

// Whether the first row of `area` looks like a header row, as the host guesses it: every
// filled cell of it holds text, and in some column text stands over a number, date,
// Boolean or error, the first entry below it in the area. An area of one row has none.
bool LooksLikeHeaderRow(const Worksheet& sheet, const Area& area);

class RowSort {
 public:
  // The sort of the rows of `area` by `keys` (at least one, each a column of `area`). The
  // order is found here; nothing changes before Make. HostError 1004 as above.
  RowSort(Worksheet& sheet, const Area& area, std::vector<SortKey> keys);

  Worksheet& Sheet() const { return *sheet_; }
  const Area& Rows() const { return area_; }
  // Makes the sort; once.
  void Make();
  // Puts back everything Make changed, as it was.
  void PutBack();

 private:
  void Check() const;
  void FindOrder(const std::vector<SortKey>& keys);
  int Destination(int row) const { return destination_[static_cast<size_t>(row - area_.top)]; }
  void Keep();
  void MoveCells();
  void MoveHyperlinks();
  void MoveValidation();

  std::shared_ptr<Worksheet> sheet_;
  Area area_;
  // Where each row of the area goes, by its offset from the area's top: PutBack moves the
  // rows back by it, so no cell is copied for Undo.
  std::vector<int> destination_;
  bool moves_any_ = false;
  bool made_ = false;
  bool permuted_ = false;
  // What the sheet held, for PutBack: the texts of the formulas that moved, by where
  // they stood, top down; the cells made to carry a row's format, where they stand.
  std::vector<std::tuple<int, int, CellFormula>> formulas_;
  std::vector<std::pair<int, int>> made_for_formats_;
  std::vector<std::tuple<int, int, std::shared_ptr<const KeptFigure>>> figures_;
  std::vector<Hyperlink> hyperlinks_;
  std::vector<Worksheet::StoredValidation> validations_;
};

}  // namespace platform
