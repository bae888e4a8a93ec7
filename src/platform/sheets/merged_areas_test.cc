#include "platform/sheets/merged_areas.h"

#include <random>

#include <gtest/gtest.h>

namespace platform {
namespace {

// The plain list the index must answer as: a merge drops every area it meets and goes
// last; a cell's area is the first that holds it.
struct PlainList {
  std::vector<Area> areas;

  void Merge(const Area& area) {
    UnmergeMeeting(area);
    areas.push_back(area);
  }
  void UnmergeMeeting(const Area& area) {
    std::erase_if(areas, [&](const Area& m) { return m.Intersects(area); });
  }
  std::optional<Area> Holding(int row, int column) const {
    for (const Area& m : areas)
      if (m.Contains(row, column)) return m;
    return std::nullopt;
  }
};

// Random merges and unmerges of areas from one cell to whole columns, with the areas
// shifted (and so overlapping) now and then, answer as the plain list does.
TEST(MergedAreaIndexTest, AnswersAsAPlainList) {
  std::mt19937 random(7);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto some_area = [&] {
    const int height = between(0, 9) == 0 ? between(1, 5000) : between(1, 6);
    const int width = between(0, 9) == 0 ? between(1, 300) : between(1, 6);
    const int top = between(1, 1048576 - height + 1), left = between(1, 16384 - width + 1);
    // Most areas near the top left, where they meet each other.
    if (between(0, 3) > 0) return Area{top % 200 + 1, left % 40 + 1, top % 200 + height, left % 40 + width};
    return Area{top, left, top + height - 1, left + width - 1};
  };
  MergedAreaIndex index;
  PlainList plain;
  for (int step = 0; step < 20000; ++step) {
    const Area area = some_area();
    const int action = between(0, 99);
    if (action < 70 && area.Count() > 1) {
      index.Merge(area);
      plain.Merge(area);
    } else if (action < 80) {
      index.UnmergeMeeting(area);
      plain.UnmergeMeeting(area);
    } else if (action < 81) {
      // As a structural change may leave them: moved, some over others.
      for (Area& m : plain.areas) m.top = m.bottom = std::max(1, m.top - 3);
      std::erase_if(plain.areas, [](const Area& m) { return m.Count() < 2; });
      index.Assign(plain.areas);
    } else {
      const int row = between(0, 1) ? area.top : between(1, 1048576);
      const int column = between(0, 1) ? area.left : between(1, 16384);
      ASSERT_EQ(index.Holding(row, column), plain.Holding(row, column)) << "step " << step;
    }
    ASSERT_EQ(index.List(), plain.areas) << "step " << step;
  }
}

}  // namespace
}  // namespace platform
