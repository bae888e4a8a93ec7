#include "platform/calc/cell_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

using Cells = std::map<std::pair<int, int>, uint32_t>;

Cells Contents(const CellKeyMap& map) {
  Cells cells;
  map.ForEach([&](int row, int column, uint32_t value) {
    EXPECT_TRUE(cells.emplace(std::pair{row, column}, value).second);
  });
  return cells;
}

TEST(CellKeyMapTest, InsertKeepsTheFirstValueAndFindsWhatWasInserted) {
  CellKeyMap map;
  EXPECT_EQ(map.Find(1, 1), nullptr);
  EXPECT_FALSE(map.Erase(1, 1));
  EXPECT_TRUE(map.Insert(1, 1, 7).second);
  const auto [value, added] = map.Insert(1, 1, 9);
  EXPECT_FALSE(added);
  EXPECT_EQ(*value, 7u);
  *value = 8;
  ASSERT_NE(map.Find(1, 1), nullptr);
  EXPECT_EQ(*map.Find(1, 1), 8u);
  EXPECT_EQ(map.Find(1, 2), nullptr);
  EXPECT_EQ(map.Find(2, 1), nullptr);
  // The largest row and column of a sheet are cells like any other.
  map.Insert(1048576, 16384, 3);
  EXPECT_EQ(*map.Find(1048576, 16384), 3u);
  EXPECT_EQ(map.size(), 2u);
}

// Removal closes the gap it leaves in a run of occupied slots; a wrong move there loses
// entries further along the run, so compare with an ordinary map over shapes that make
// long runs: whole columns, whole rows, scattered cells, and removal in every order.
TEST(CellKeyMapTest, AgreesWithAnOrdinaryMapThroughInsertsAndRemovals) {
  struct Case {
    std::string label;
    int rows, columns;
    bool remove_from_the_end;
  };
  const Case kCases[] = {
      {"a column, removed top-down", 5000, 1, false},
      {"a column, removed bottom-up", 5000, 1, true},
      {"a row", 1, 5000, false},
      {"a block", 100, 50, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    CellKeyMap map;
    Cells expected;
    uint32_t next = 0;
    for (int r = 1; r <= c.rows; ++r)
      for (int col = 1; col <= c.columns; ++col) {
        map.Insert(r, col, next);
        expected[{r, col}] = next++;
      }
    EXPECT_EQ(Contents(map), expected);
    // Every other cell goes, then the rest, checking all that remain after each half.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::pair<int, int>> gone;
      for (const auto& [cell, value] : expected)
        if (value % 2 == static_cast<uint32_t>(pass)) gone.push_back(cell);
      if (c.remove_from_the_end) std::reverse(gone.begin(), gone.end());
      for (const auto& [r, col] : gone) {
        EXPECT_TRUE(map.Erase(r, col));
        expected.erase({r, col});
      }
      EXPECT_EQ(map.size(), expected.size());
      EXPECT_EQ(Contents(map), expected);
      for (const auto& [cell, value] : expected) {
        const uint32_t* found = map.Find(cell.first, cell.second);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, value);
      }
    }
    EXPECT_TRUE(map.empty());
  }

  // Random inserts and removals over a small area, so that slots are reused often.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> pick(1, 60);
  CellKeyMap map;
  Cells expected;
  for (uint32_t step = 0; step < 200000; ++step) {
    const int r = pick(random), col = pick(random) % 8 + 1;
    if (step % 3 == 0) {
      EXPECT_EQ(map.Erase(r, col), expected.erase({r, col}) == 1);
    } else {
      const bool added = map.Insert(r, col, step).second;
      EXPECT_EQ(added, expected.emplace(std::pair{r, col}, step).second);
    }
  }
  EXPECT_EQ(Contents(map), expected);
}

using Readers = std::vector<std::pair<uint32_t, uint32_t>>;  // (node, generation)

Readers ReadersAt(const CellReaders& readers, int row, int column) {
  Readers found;
  readers.ForEachAt(row, column, [&](uint32_t node, uint32_t generation) { found.push_back({node, generation}); });
  return found;
}

// A cell's readers come back in the order they were added, however many there are and
// however the cells' additions interleave, before and after a sweep.
TEST(CellReadersTest, ListsEachCellsReadersInTheOrderAdded) {
  CellReaders readers;
  std::map<std::pair<int, int>, Readers> expected;
  // Cell (r, 1) gets r readers, added round-robin over the cells.
  constexpr int kCells = 40;
  for (uint32_t round = 0; round < kCells; ++round)
    for (int r = 1; r <= kCells; ++r)
      if (static_cast<int>(round) < r) {
        readers.Add(r, 1, round * 100 + static_cast<uint32_t>(r), round);
        expected[{r, 1}].push_back({round * 100 + static_cast<uint32_t>(r), round});
      }
  EXPECT_EQ(readers.size(), static_cast<size_t>(kCells));
  for (const auto& [cell, list] : expected) EXPECT_EQ(ReadersAt(readers, cell.first, cell.second), list) << cell.first;
  EXPECT_TRUE(ReadersAt(readers, 1, 2).empty());

  std::map<std::pair<int, int>, Readers> all;
  readers.ForEach([&](int row, int column, uint32_t node, uint32_t generation) {
    all[{row, column}].push_back({node, generation});
  });
  EXPECT_EQ(all, expected);

  // Odd generations go; a cell left with none is no longer listed.
  const size_t kept = readers.Sweep([](uint32_t, uint32_t generation) { return generation % 2 == 0; });
  size_t expected_kept = 0;
  for (auto& [cell, list] : expected) {
    std::erase_if(list, [](const auto& reader) { return reader.second % 2 == 1; });
    expected_kept += list.size();
    EXPECT_EQ(ReadersAt(readers, cell.first, cell.second), list) << cell.first;
  }
  EXPECT_EQ(kept, expected_kept);
  EXPECT_EQ(readers.size(), static_cast<size_t>(kCells));  // cell 1 keeps its reader of generation 0
  EXPECT_EQ(readers.Sweep([](uint32_t, uint32_t) { return false; }), 0u);
  EXPECT_EQ(readers.size(), 0u);
  EXPECT_TRUE(ReadersAt(readers, 5, 1).empty());
}

}  // namespace
}  // namespace platform
