#include "platform/values/number_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NumberAsTextTest, WritesOutWhatFifteenDigitsHoldAndTheRestScientific) {
  struct Case {
    const char* label;
    double value;
    const char* text;
  } kCases[] = {
      {"millionth", 0.000001, "0.000001"},
      {"small with digits", -0.00001234, "-0.00001234"},
      {"fifteen decimals", 1.0 / 3, "0.333333333333333"},
      {"binary noise", 0.1 + 0.2, "0.3"},
      {"sixteenth decimal", 1.0 / 30, "3.33333333333333E-02"},
      {"tiny", 1e-20, "1E-20"},
      {"fifteen integer digits", 123456789012345, "123456789012345"},
      {"sixteen integer digits", 1e15, "1E+15"},
      {"rounded to fifteen", 123456789012345678.0, "1.23456789012346E+17"},
      {"huge negative", -1.5e300, "-1.5E+300"},
      {"integer", 45306, "45306"},
      {"fraction", -2.5, "-2.5"},
      {"rounds up to a power of ten", 9.999999999999999, "10"},
      {"zero", 0, "0"},
  };
  for (const auto& c : kCases) EXPECT_EQ(NumberAsText(c.value), c.text) << c.label;
}

}  // namespace
}  // namespace platform
