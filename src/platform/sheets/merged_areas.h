// The merged areas of one sheet, in the order they were merged (the order a saved book
// lists them and a snapshot compares them), with an index that finds the areas meeting a
// cell or a rectangle without looking at the others: a sheet of many merged areas opens,
// merges and answers MergeArea in time that grows with the areas, not with their square.
//
// Each area is filed under its size class (its height and its width, each rounded down to
// a power of two) in a grid of that class whose cells are four times the class's least
// area each way, so that an area lies in at most two by two grid cells and a grid cell
// meets only a few areas of its class that do not overlap. A lookup asks each class in
// use for the grid cells the rectangle covers, or looks at every area when that is less
// work. Areas that overlap (a structural change can leave some) are found all the same.
// Not for use from several threads at once; List is const but may rebuild its list.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/formula/reference.h"

namespace platform {

class MergedAreaIndex {
 public:
  // The merged areas in the order they were merged.
  const std::vector<Area>& List() const;

  // The first merged area holding the cell, if any.
  std::optional<Area> Holding(int row, int column) const;

  // Merges `area`, after unmerging every merged area it meets.
  void Merge(const Area& area);

  // Unmerges every merged area that meets `area`.
  void UnmergeMeeting(const Area& area);

  // The merged areas become `areas`, in their order.
  void Assign(const std::vector<Area>& areas);

 private:
  struct Filed {
    uint64_t order;
    Area area;
  };

  // The merged areas meeting `area`, by the order they were merged.
  std::vector<uint64_t> Meeting(const Area& area) const;
  void Insert(const Area& area);
  void Erase(uint64_t order);

  std::map<uint64_t, Area> by_order_;
  std::unordered_map<uint64_t, std::vector<Filed>> grid_;  // by class and grid cell
  std::map<int, size_t> classes_;                          // the size classes in use, with their counts
  uint64_t next_order_ = 0;
  mutable std::vector<Area> list_;
  mutable bool list_current_ = true;
};

}  // namespace platform
