#include "platform/sheets/node_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using Pooled = std::map<int, std::string, std::less<int>, PoolAllocator<std::pair<const int, std::string>>>;
using Plain = std::map<int, std::string>;

bool Same(const Pooled& pooled, const Plain& plain) { return Plain(pooled.begin(), pooled.end()) == plain; }

TEST(NodePoolTest, APooledMapDoesWhatAPlainOneDoesThroughCopiesMovesAndSwaps) {
  uint64_t state = 7;
  auto below = [&](uint64_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<int>(state % n);
  };
  // Two pairs of maps, so that moves and swaps between two pools happen.
  Pooled pooled[2];
  Plain plain[2];
  for (int step = 0; step < 20000; ++step) {
    const int m = below(2), key = below(300);
    // A text too long for the string's own room, so that a node freed too early shows.
    const std::string value(40, static_cast<char>('a' + below(26)));
    switch (below(9)) {
      case 0:
      case 1:
      case 2:
        pooled[m][key] = value;
        plain[m][key] = value;
        break;
      case 3:
      case 4:
        pooled[m].erase(key);
        plain[m].erase(key);
        break;
      case 5:  // re-keying a row, as moving rows does
        if (auto it = pooled[m].find(key); it != pooled[m].end() && !pooled[m].count(key + 1)) {
          std::string moved = std::move(it->second);
          pooled[m].erase(it);
          pooled[m].emplace(key + 1, std::move(moved));
          plain[m][key + 1] = plain[m][key];
          plain[m].erase(key);
        }
        break;
      case 6:  // a copy starts a pool of its own; the original stays as it was
        if (below(10) == 0) {
          Pooled copy = pooled[m];
          copy[key] = "changed in the copy";
          pooled[1 - m] = copy;
          plain[1 - m] = plain[m];
          plain[1 - m][key] = "changed in the copy";
        }
        break;
      case 7:  // the moved-from map must still take new rows
        if (below(10) == 0) {
          pooled[1 - m] = std::move(pooled[m]);
          plain[1 - m] = std::move(plain[m]);
          pooled[m].clear();
          plain[m].clear();
          pooled[m][key] = value;
          plain[m][key] = value;
        }
        break;
      default:
        if (below(10) == 0) {
          std::swap(pooled[0], pooled[1]);
          std::swap(plain[0], plain[1]);
        }
    }
    ASSERT_TRUE(Same(pooled[m], plain[m])) << "step " << step;
  }
  EXPECT_TRUE(Same(pooled[0], plain[0]));
  EXPECT_TRUE(Same(pooled[1], plain[1]));
}

TEST(NodePoolTest, NodesMadeInOrderLieTogetherAndFreedOnesAreUsedAgain) {
  if (!kNodePoolsKeepNodes) GTEST_SKIP() << "the sanitizer build takes nodes from the heap";
  Pooled rows;
  std::vector<const void*> nodes;
  for (int row = 1; row <= 20; ++row) nodes.push_back(&*rows.emplace(row, "").first);
  // The first block holds the first rows, one after another at a constant step.
  const auto step = static_cast<const char*>(nodes[1]) - static_cast<const char*>(nodes[0]);
  EXPECT_GT(step, 0);
  for (size_t i = 1; i < 8; ++i)
    EXPECT_EQ(static_cast<const char*>(nodes[i]) - static_cast<const char*>(nodes[i - 1]), step) << i;

  rows.erase(5);
  EXPECT_EQ(&*rows.emplace(100, "").first, nodes[4]);
}

}  // namespace
}  // namespace platform
