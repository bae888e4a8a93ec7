#include "platform/values/exact_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace platform {
namespace {

double Total(const std::vector<double>& values) {
  ExactSum sum;
  for (double v : values) sum.Add(v);
  return sum.Value();
}

TEST(ExactSumTest, RoundsTheExactTotalOnce) {
  struct Case {
    const char* what;
    std::vector<double> values;
    double total;
  } const kCases[] = {
      {"nothing", {}, 0.0},
      {"a thousand times 0.1", std::vector<double>(1000, 0.1), 100.0},
      {"0.1 + 0.2 + 0.3", {0.1, 0.2, 0.3}, 0.6},
      {"large and small cancelling", {1e16, 1.0, -1e16}, 1.0},
      {"a half-way case rounded to even", {1.0, 0x1p-53, 0x1p-106}, 1.0 + 0x1p-52},
      {"amounts taken away again", {19.99, 5.01, -19.99, -5.01}, 0.0},
      {"an overflow", {1.7e308, 1.7e308}, HUGE_VAL},
  };
  for (const Case& c : kCases) EXPECT_EQ(Total(c.values), c.total) << c.what;
}

// A total kept up to date by changes equals the total of the values as they end up.
TEST(ExactSumTest, ChangesInAnyOrderGiveTheTotalAddedAfresh) {
  std::mt19937 random(7);
  std::vector<double> values(500);
  ExactSum kept;
  for (double& v : values) {
    v = static_cast<double>(static_cast<int>(random() % 2000001) - 1000000) / 100.0;
    kept.Add(v);
  }
  for (int change = 0; change < 5000; ++change) {
    double& v = values[random() % values.size()];
    kept.Subtract(v);
    v = static_cast<double>(static_cast<int>(random() % 2000001) - 1000000) / 100.0 * (change % 7 == 0 ? 1e6 : 1);
    kept.Add(v);
  }
  std::vector<double> reversed(values.rbegin(), values.rend());
  EXPECT_EQ(kept.Value(), Total(values));
  EXPECT_EQ(kept.Value(), Total(reversed));
  EXPECT_FALSE(kept.Overflowed());
}

}  // namespace
}  // namespace platform
