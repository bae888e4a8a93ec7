#include "platform/sheets/merged_areas.h"

#include <algorithm>
#include <bit>

namespace platform {
namespace {

int Log2(int n) { return static_cast<int>(std::bit_width(static_cast<unsigned>(n))) - 1; }

int SizeClass(const Area& area) { return Log2(area.Rows()) << 5 | Log2(area.Columns()); }

// The grid cells of size class `size_class` that `area` covers.
struct GridSpan {
  int64_t first_row, last_row, first_column, last_column;

  GridSpan(int size_class, const Area& area) {
    const int64_t rows = int64_t{4} << (size_class >> 5), columns = int64_t{4} << (size_class & 31);
    first_row = (area.top - 1) / rows;
    last_row = (area.bottom - 1) / rows;
    first_column = (area.left - 1) / columns;
    last_column = (area.right - 1) / columns;
  }
  uint64_t Count() const {
    return static_cast<uint64_t>(last_row - first_row + 1) * static_cast<uint64_t>(last_column - first_column + 1);
  }
  template <typename Visit>
  void ForEach(int size_class, Visit visit) const {
    for (int64_t row = first_row; row <= last_row; ++row)
      for (int64_t column = first_column; column <= last_column; ++column)
        visit(static_cast<uint64_t>(size_class) << 48 | static_cast<uint64_t>(row) << 24 |
              static_cast<uint64_t>(column));
  }
};

}  // namespace

const std::vector<Area>& MergedAreaIndex::List() const {
  if (!list_current_) {
    list_.clear();
    list_.reserve(by_order_.size());
    for (const auto& [order, area] : by_order_) list_.push_back(area);
    list_current_ = true;
  }
  return list_;
}

std::optional<Area> MergedAreaIndex::Holding(int row, int column) const {
  std::vector<uint64_t> found = Meeting(Area::Cell(row, column));
  if (found.empty()) return std::nullopt;
  return by_order_.at(found.front());
}

void MergedAreaIndex::Merge(const Area& area) {
  UnmergeMeeting(area);
  Insert(area);
}

void MergedAreaIndex::UnmergeMeeting(const Area& area) {
  for (uint64_t order : Meeting(area)) Erase(order);
}

void MergedAreaIndex::Assign(const std::vector<Area>& areas) {
  by_order_.clear();
  grid_.clear();
  classes_.clear();
  for (const Area& area : areas) Insert(area);
  list_current_ = false;
}

std::vector<uint64_t> MergedAreaIndex::Meeting(const Area& area) const {
  std::vector<uint64_t> found;
  uint64_t cells = 0;
  for (const auto& [size_class, count] : classes_) cells += GridSpan(size_class, area).Count();
  if (cells >= by_order_.size()) {
    for (const auto& [order, merged] : by_order_)
      if (merged.Intersects(area)) found.push_back(order);
    return found;
  }
  for (const auto& [size_class, count] : classes_) {
    GridSpan(size_class, area).ForEach(size_class, [&](uint64_t key) {
      auto cell = grid_.find(key);
      if (cell == grid_.end()) return;
      for (const Filed& filed : cell->second)
        if (filed.area.Intersects(area)) found.push_back(filed.order);
    });
  }
  // An area filed in several grid cells is found in each.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void MergedAreaIndex::Insert(const Area& area) {
  const uint64_t order = next_order_++;
  by_order_.emplace(order, area);
  const int size_class = SizeClass(area);
  ++classes_[size_class];
  GridSpan(size_class, area).ForEach(size_class, [&](uint64_t key) { grid_[key].push_back({order, area}); });
  list_current_ = false;
}

void MergedAreaIndex::Erase(uint64_t order) {
  auto it = by_order_.find(order);
  const Area area = it->second;
  by_order_.erase(it);
  const int size_class = SizeClass(area);
  if (--classes_[size_class] == 0) classes_.erase(size_class);
  GridSpan(size_class, area).ForEach(size_class, [&](uint64_t key) {
    auto cell = grid_.find(key);
    std::erase_if(cell->second, [order](const Filed& filed) { return filed.order == order; });
    if (cell->second.empty()) grid_.erase(cell);
  });
  list_current_ = false;
}

}  // namespace platform
