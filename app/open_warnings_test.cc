/*
 * Checks the printed form of open warnings: two warnings give a counted heading with each on its
 * own indented line, and an empty list writes nothing at all.
 */
#include "open_warnings.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velmora_app {
namespace {

TEST(OpenWarnings, EachWarningOnALineUnderTheBooksName) {
  std::ostringstream out;
  PrintOpenWarnings("Cash.xlsx",
                    {"sheet 'Cash' C4: formula =SUM(T[A]) not understood", "sheet 'Chart1' is no worksheet"}, out);
  EXPECT_EQ(out.str(),
            "Opened Cash.xlsx with 2 warnings:\n"
            "  sheet 'Cash' C4: formula =SUM(T[A]) not understood\n"
            "  sheet 'Chart1' is no worksheet\n");
  // A separate stream shows that an empty list leaves the output empty, with no heading either.
  std::ostringstream quiet;
  PrintOpenWarnings("Clean.xlsx", {}, quiet);
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace velmora_app
