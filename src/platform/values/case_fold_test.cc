#include "platform/values/case_fold.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CaseFold, FoldsEveryLetterOneToOne) {
  struct Case {
    const char* label;
    std::string_view text;
    std::string_view folded;
  };
  const Case kCases[] = {
      {"ascii", "Food & DRINK 42", "food & drink 42"},
      {"latin-1", "CAFÉ MÜLLER", "café müller"},
      {"greek final sigma", "ΟΔΟΣ οδος", "οδοσ οδοσ"},
      {"cyrillic", "ПРОДУКТЫ", "продукты"},
      {"capital sharp s folds to sharp s", "STRAẞE", "straße"},
      {"dotted capital I has no simple folding", "İ", "İ"},
      {"invalid bytes kept",
       "A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(FoldCase(c.text), c.folded) << c.label;
}

TEST(CaseFold, EqualsAgreesWithFoldedForms) {
  struct Case {
    const char* label;
    std::string_view a, b;
    bool equal;
  };
  const Case kCases[] = {
      {"accented", "Café Müller", "CAFÉ MÜLLER", true},
      {"different letters", "Café", "Cafe", false},
      {"prefix only", "Food", "Foods", false},
      {"invalid byte equal", "x\xFF", "X\xFF", true},
      {"invalid against valid", "\xC3", "\xC3\xA9", false},
      {"two-byte against three-byte fold", "K", "\xE2\x84\xAA", true},  // Kelvin sign
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(EqualsFoldingCase(c.a, c.b), c.equal) << c.label;
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.equal) << c.label << " (folded)";
  }
}

TEST(CaseFold, UpperCasesWholeCharacters) {
  EXPECT_EQ(ToUpperText("é"), "É");
  EXPECT_EQ(ToUpperText("straße"), "STRAßE");
  EXPECT_EQ(ToUpperText("&datei ö"), "&DATEI Ö");
}

}  // namespace
}  // namespace platform
