// KeptFigures is the one place that knows the figures of formulas whose values the model
// keeps (Formula::KeepsValue): for each such cell, the figure it was read with and a print
// of what its formula read while that figure was current, and whether the cell showed an
// error for it at its last calculation (stale). The calculation engine owns it.
//
// How it works:
//   - A figure belongs to the cell it stands in, not to its formula's text. A rewrite of
//     the text (rows inserted or deleted, cells moved, a sheet renamed, on any sheet or in
//     any book) leaves it where it is; the print of what the formula now reads tells
//     whether the figure still holds: the same values in the same places of areas of the
//     same size print the same.
//   - The engine notes a figure the first time it calculates a cell that has none here.
//   - Any write to a cell forgets its figure: what is written there is another formula.
//     Code that takes cells away and puts them back (a cut and its Undo, the host's Undo,
//     the add-in's own) takes their figures first and hands them back with the cells
//     (Calculator::KeptFigureAt, Calculator::PutBackKeptFigure), so that a cell put back
//     shows its figure again once what it reads is as it was.
//   - Rows and columns inserted or deleted carry the figures of the sheet's cells along;
//     a deleted sheet's, or a closed book's, go.
// A book without such formulas has no entry here, and every call on it returns at once.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/formula/reference.h"
#include "platform/sheets/workbook_observer.h"

namespace platform {

class Worksheet;

class KeptFigures {
 public:
  struct Entry {
    std::shared_ptr<const KeptFigure> figure;  // an Empty figure in it: none, an error shows
    bool stale = false;                        // at its last calculation: an error shown for it
  };

  bool Empty() const { return sheets_.empty(); }
  Entry* Find(const Worksheet* sheet, int row, int column);
  // The cell's entry, made empty when it has none.
  Entry& At(const Worksheet* sheet, int row, int column);
  // Puts `figure` at the cell, as handed back with it; null forgets the cell's.
  void Hand(const Worksheet* sheet, int row, int column, std::shared_ptr<const KeptFigure> figure);
  // Cells written: their figures go.
  void Forget(const Worksheet* sheet, const Area& area);
  void ForgetSheet(const Worksheet* sheet);
  // Rows or columns of `sheet` (named `sheet_name`) inserted or deleted: the figures go
  // with their cells, those of deleted cells go.
  void Follow(const Worksheet* sheet, const std::string& sheet_name, const ReferenceAdjustment& change);

  template <typename Visit>  // visit(const Worksheet*, int row, int column, const Entry&)
  void ForEach(Visit&& visit) const {
    for (const auto& [sheet, cells] : sheets_)
      for (const auto& [place, entry] : cells) visit(sheet, place.first, place.second, entry);
  }

 private:
  using Cells = std::map<std::pair<int, int>, Entry>;
  std::unordered_map<const Worksheet*, Cells> sheets_;
};

}  // namespace platform
