#include "platform/values/collation.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Texts in the order the desktop sorts them: case ignored, an accented letter beside its
// base letter, spaces and punctuation before digits, digits before letters.
TEST(Collation, KeysOrderTextsAsTheDesktopSorts) {
  struct Case {
    const char* label;
    std::string_view first, second;  // `first` sorts before `second`
  };
  const Case kCases[] = {
      {"an umlaut beside its letter", "\u00c4pfel", "brot"},
      {"after the plain letter", "Apple", "\u00c4rger"},
      {"before the next letter", "\u00c4rger", "Zed"},
      {"an acute accent", "brot", "\u00c9clair"},
      {"a ring", "\u00c5ngstr\u00f6m", "b"},
      {"case ignored", "apple", "Banana"},
      {"the accent decides before the case", "eclair", "\u00c9clair"},
      {"punctuation before digits", "_under", "0"},
      {"a hyphen before digits", "-5", "1"},
      {"a space before punctuation", " x", "_x"},
      {"digits before letters", "9", "a"},
      {"digits by character, not by number", "10", "9"},
      {"a shorter text first", "Food", "Foods"},
  };
  for (const Case& c : kCases) EXPECT_LT(TextSortKey(c.first), TextSortKey(c.second)) << c.label;
}

TEST(Collation, TextsThatDifferInCaseAloneAreEqual) {
  struct Case {
    const char* label;
    std::string_view a, b;
  };
  const Case kCases[] = {
      {"ascii", "Apple", "aPPLE"},
      {"accented", "\u00c9CLAIR", "\u00e9clair"},
      {"empty", "", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(TextSortKey(c.a), TextSortKey(c.b)) << c.label;
}

}  // namespace
}  // namespace platform
