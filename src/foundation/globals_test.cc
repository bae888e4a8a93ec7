#include "foundation/globals.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

TEST(GlobalsTest, TemplateNamesFollowTheHostVersion) {
  struct Case {
    bool excel12;
    const char* book;
    const char* breakdown;
  };
  const Case kCases[] = {{true, "Accounts Book.xltm", "Breakdown.xltm"}, {false, "Accounts Book.xlt", "Breakdown.xlt"}};
  const bool saved = gbExcel12;
  for (const auto& c : kCases) {
    gbExcel12 = c.excel12;
    SetTemplateNames();
    EXPECT_EQ(gsBookTemplate, c.book) << c.excel12;
    EXPECT_EQ(gsBreakdownTemplate, c.breakdown) << c.excel12;
  }
  gbExcel12 = saved;
}

TEST(GlobalsTest, StartupTablesAreIndexedBySheetTypeAndCommandNumber) {
  VariantArray types(12, 8);
  for (long row = 1; row <= 12; ++row) {
    types(row, 3) = Variant("c3");
    types(row, 4) = Variant("wks" + std::to_string(row - 1));
    types(row, 5) = Variant("Menu " + std::to_string(row - 1));
    types(row, 6) = Variant(row % 2 == 0);
    types(row, 7) = Variant();
    types(row, 8) = Variant("img");
  }
  VariantArray commands(3, 8);
  for (long row = 1; row <= 3; ++row) {
    commands(row, 1) = Variant("not read");
    commands(row, 2) = Variant("&Command " + std::to_string(row) + "...");
    commands(row, 3) = Variant("rxCmd" + std::to_string(row));
    commands(row, 8) = Variant(row == 2);
  }
  LoadStartupTables(types, commands);

  ASSERT_EQ(gaSheetTypes.size(), 12u);
  for (long k = 0; k < 12; ++k) {
    EXPECT_EQ(gaSheetTypes[k].lIndex, k);
    EXPECT_EQ(gaSheetTypes[k].sCodeName, "wks" + std::to_string(k));
    EXPECT_EQ(gaSheetTypes[k].bMenuEnabled, k % 2 == 1) << k;
  }
  EXPECT_EQ(gaSheetTypes[shtBreakdown].sMenuLabel, "Menu 10");
  ASSERT_EQ(gaCommands.size(), 4u);  // commands 1..3
  for (long i = 1; i <= 3; ++i) {
    EXPECT_EQ(gaCommands[i].sCaption, "&Command " + std::to_string(i) + "...");
    EXPECT_EQ(gaCommands[i].sRibbonID, "rxCmd" + std::to_string(i));
    EXPECT_TRUE(gaCommands[i].bEnabled);
    EXPECT_EQ(gaCommands[i].bBeginGroup, i == 2);
  }
}

}  // namespace
}  // namespace velmora
