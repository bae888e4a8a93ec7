/*
 * Keeps, per worksheet, an ordered map from (row, column) to a cell's figure and stale flag, and
 * updates it as cells are written, handed back or shifted. Forget and Follow drop a sheet's map
 * once it holds no cells, so Empty holds again.
 */
#include "platform/calc/kept_figures.h"

#include <optional>
#include <vector>

namespace platform {

KeptFigures::Entry* KeptFigures::Find(const Worksheet* sheet, int row, int column) {
  auto s = sheets_.find(sheet);
  if (s == sheets_.end()) return nullptr;
  auto found = s->second.find({row, column});
  return found == s->second.end() ? nullptr : &found->second;
}

KeptFigures::Entry& KeptFigures::At(const Worksheet* sheet, int row, int column) {
  // operator[] makes the sheet's map and a default Entry (null figure, not stale) when either is
  // missing.
  return sheets_[sheet][{row, column}];
}

void KeptFigures::Hand(const Worksheet* sheet, int row, int column, std::shared_ptr<const KeptFigure> figure) {
  if (figure == nullptr) {
    Forget(sheet, Area::Cell(row, column));
    return;
  }
  At(sheet, row, column) = Entry{std::move(figure), false};
}

void KeptFigures::Forget(const Worksheet* sheet, const Area& area) {
  auto s = sheets_.find(sheet);
  if (s == sheets_.end()) return;
  Cells& cells = s->second;
  // Keys sort by row, then column, so the scan starts at the area's top-left and ends past its
  // bottom row, stepping over cells outside its columns.
  for (auto it = cells.lower_bound({area.top, area.left}); it != cells.end() && it->first.first <= area.bottom;) {
    const int column = it->first.second;
    if (column >= area.left && column <= area.right)
      it = cells.erase(it);
    else
      ++it;
  }
  if (cells.empty()) sheets_.erase(s);
}

void KeptFigures::ForgetSheet(const Worksheet* sheet) { sheets_.erase(sheet); }

void KeptFigures::Follow(const Worksheet* sheet, const std::string& sheet_name, const ReferenceAdjustment& change) {
  auto s = sheets_.find(sheet);
  if (s == sheets_.end()) return;
  Cells moved;
  for (auto& [place, entry] : s->second)
    if (std::optional<Area> to = AdjustArea(Area::Cell(place.first, place.second), sheet_name, change))
      moved.emplace(std::make_pair(to->top, to->left), std::move(entry));
  if (moved.empty())
    sheets_.erase(s);
  else
    s->second = std::move(moved);
}

}  // namespace platform
