#include "platform/values/text.h"

#include <gtest/gtest.h>

#include "platform/values/host_error.h"
#include "platform/values/wildcard.h"

namespace platform {
namespace {

TEST(TextTest, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(ToLowerAscii("AbC-1é"), "abc-1é");
  EXPECT_EQ(ToUpperAscii("AbC-1"), "ABC-1");
  EXPECT_TRUE(EqualsIgnoringCase("TableCell", "tablecell"));
  EXPECT_FALSE(EqualsIgnoringCase("Table", "Tables"));
  EXPECT_TRUE(StartsWithIgnoringCase("!type:Bank", "!Type:"));
  EXPECT_FALSE(StartsWithIgnoringCase("!Ty", "!Type:"));
}

TEST(LikeMatchTest, FollowsTheRunTimesLikeOperator) {
  struct Case {
    const char* label;
    const char* text;
    const char* pattern;
    bool match;
  } kCases[] = {
      {"star matches anything", "abc", "*", true},
      {"star matches nothing", "", "*", true},
      {"literal", "abc", "abc", true},
      {"binary compare is case-sensitive", "ABC", "abc", false},
      {"question mark is one character", "abc", "a?c", true},
      {"question mark is not zero characters", "ac", "a?c", false},
      {"hash is a digit", "a1c", "a#c", true},
      {"hash is not a letter", "abc", "a#c", false},
      {"eight digits", "20240315", "########", true},
      {"seven digits", "2024031", "########", false},
      {"char list", "b", "[abc]", true},
      {"range", "Q", "*[A-Za-z]*", true},
      {"no letter", "12/03/2024", "*[A-Za-z]*", false},
      {"negated list", "x", "[!abc]", true},
      {"negated list excludes", "a", "[!abc]", false},
      {"ends with separator and two digits", "1.234,56", "*[,.]##", true},
      {"comma then three digits", "1,234.5", "*,###*", true},
      {"year-first date shape", "2024-3-15", "####?#*#", true},
      {"bracketed star is literal", "a*", "a[*]", true},
      {"bracketed star is not a wildcard", "ab", "a[*]", false},
      {"bracketed bracket", "[x", "[[]x", true},
      {"star backtracks", "abcbc", "*bc", true},
      {"stars between", "a-b-c", "a*b*c", true},
      {"text longer than pattern", "abcd", "abc", false},
      {"hyphen at end of list is literal", "-", "[a-]", true},
      {"question mark is one whole character", "é", "?", true},
      {"list holds a non-ASCII character", "ü", "[äöü]", true},
      // Many stars against a long text that nearly matches: a matcher that tries every
      // split of the text between the stars never finishes.
      {"many stars, no match", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*a*a*b", false},
      {"many stars, match at the end", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*b", true},
      {"many stars with lists", "1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a", "*[0-9]*#*[a-c]*#*[a-c]*#*[a-c]*#*z",
       false},
  };
  for (const auto& c : kCases) EXPECT_EQ(LikeMatch(c.text, c.pattern), c.match) << c.label;
}

TEST(LikeMatchTest, TextCompareIgnoresCase) {
  EXPECT_TRUE(LikeMatch("ABC", "a?c", true));
  EXPECT_TRUE(LikeMatch("ÉTÉ", "été", true));
  EXPECT_TRUE(LikeMatch("Ö", "[ä-ü]", true));
  EXPECT_FALSE(LikeMatch("ÉTÉ", "été"));
  EXPECT_TRUE(LikeMatch("q", "[A-Z]", true));
  EXPECT_FALSE(LikeMatch("q", "[A-Z]"));
}

// Plain ASCII text is matched in place, other text decoded and folded first. A literal
// "é" after both pattern and text sends the same question down the decoding path, so the
// two paths must agree on every pair.
TEST(WildcardPatternTest, AsciiTextMatchesAsDecodedTextDoes) {
  const char* const patterns[] = {"",     "*",   "?",      "a",    "A?c",  "*bc", "a*b*c", "~*",  "~?x", "a~~",
                                  "*?*?", "B*K", "*a*a*b", "FOOD", "f?od", "*-*", "??",    "* *", "1*"};
  const char* const texts[] = {"",     "a",    "abc",  "ABC",  "abcbc", "a-b-c", "*",   "?x", "a~", "bank",
                               "BOOK", "food", "Food", "fOOd", "1,000", "aab",   "a b", "  ", "ab"};
  for (const char* pattern : patterns) {
    const WildcardPattern criteria = WildcardPattern::Criteria(pattern);
    const WildcardPattern decoded = WildcardPattern::Criteria(std::string(pattern) + "é");
    const WildcardPattern like = WildcardPattern::Like(pattern, false);
    const WildcardPattern like_decoded = WildcardPattern::Like(std::string(pattern) + "é", false);
    const WildcardPattern like_folded = WildcardPattern::Like(pattern, true);
    const WildcardPattern like_folded_decoded = WildcardPattern::Like(std::string(pattern) + "é", true);
    for (const char* text : texts) {
      const std::string with_accent = std::string(text) + "é";
      EXPECT_EQ(criteria.Matches(text), decoded.Matches(with_accent)) << pattern << " / " << text;
      EXPECT_EQ(like.Matches(text), like_decoded.Matches(with_accent)) << pattern << " / " << text;
      EXPECT_EQ(like_folded.Matches(text), like_folded_decoded.Matches(with_accent)) << pattern << " / " << text;
    }
  }
  // Case folds both ways, also when the pattern's letter is not ASCII: the Kelvin sign
  // folds to "k".
  EXPECT_TRUE(WildcardPattern::Criteria("food").Matches("FOOD"));
  EXPECT_TRUE(WildcardPattern::Criteria("\u212Aey").Matches("key"));
  EXPECT_FALSE(WildcardPattern::Like("food", false).Matches("FOOD"));
}

// A pattern without wildcards is looked up by key among texts grouped by theirs (SUMIF
// totals by category that way), so the keys must say exactly what Matches says: case
// folded for every letter, escapes taken literally, a letter that folds to ASCII (the
// Kelvin sign) meeting its ASCII text, a malformed byte read as Matches reads it.
TEST(WildcardPatternTest, LiteralKeyAgreesWithMatches) {
  const char* const texts[] = {"",    "food",  "FOOD",  "Food ", "café",     "CAFÉ",   "cafe", "*",
                               "a?b", "a~b",   "key",   "KEY",   "\u212Aey", "\u212A", "k",    "ß",
                               "SS",  "x\xff", "x\xc3", "10",    "straße",   "STRASSE"};
  for (const char* pattern : texts) {
    const WildcardPattern criteria = WildcardPattern::Criteria(pattern);
    const bool has_wildcard = std::string_view(pattern).find_first_of("*?") != std::string_view::npos;
    EXPECT_EQ(criteria.IsLiteral(), !has_wildcard) << pattern;
    if (has_wildcard) continue;
    for (const char* text : texts)
      EXPECT_EQ(criteria.MatchKey(text) == criteria.LiteralKey(), criteria.Matches(text)) << pattern << " / " << text;
  }
  for (const char* pattern : {"~*", "a~?b", "a~~b", "~x"}) {
    const WildcardPattern criteria = WildcardPattern::Criteria(pattern);
    ASSERT_TRUE(criteria.IsLiteral()) << pattern;
    for (const char* text : texts)
      EXPECT_EQ(criteria.MatchKey(text) == criteria.LiteralKey(), criteria.Matches(text)) << pattern << " / " << text;
  }
}

TEST(LikeMatchTest, UnclosedBracketIsAnInvalidPattern) {
  for (const char* pattern : {"[abc", "a[", "[z-a]"}) {
    try {
      LikeMatch("anything", pattern);
      ADD_FAILURE() << pattern << " raised nothing";
    } catch (const HostError& e) {
      EXPECT_EQ(e.Number(), 93) << pattern;
    }
  }
}

TEST(Utf8Test, InvalidBytesBecomeTheReplacementCharacter) {
  const struct {
    const char* label;
    std::string bytes;
    bool valid;
    std::string repaired;
  } kCases[] = {
      {"ASCII and accents", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true,
       "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"the replacement character itself", "\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},
      {"Windows-1252 byte", "Caf\xE9!", false, "Caf\xEF\xBF\xBD!"},
      {"stray continuation byte",
       "a\x80"
       "b",
       false,
       "a\xEF\xBF\xBD"
       "b"},
      {"truncated sequence at the end", "a\xE2\x82", false, "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"non-characters are valid UTF-8", "\xEF\xBF\xBE\xEF\xBF\xBF", true, "\xEF\xBF\xBE\xEF\xBF\xBF"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.label;
    EXPECT_EQ(ValidUtf8(c.bytes), c.repaired) << c.label;
  }
}

// Text is scanned eight bytes at a time: a byte above ASCII is found at every place in a
// word and in the tail after the last whole word.
TEST(Utf8Test, AByteAboveAsciiIsFoundWhereverItStands) {
  for (size_t length : {0, 1, 7, 8, 9, 16, 23}) {
    const std::string ascii(length, 'a');
    EXPECT_TRUE(IsAscii(ascii)) << length;
    EXPECT_TRUE(IsValidUtf8(ascii)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string text = ascii;
      text[at] = '\xE9';  // é in Windows-1252: neither ASCII nor UTF-8
      EXPECT_FALSE(IsAscii(text)) << length << " at " << at;
      EXPECT_FALSE(IsValidUtf8(text)) << length << " at " << at;
      text.replace(at, 1, "\xC3\xA9");  // é in UTF-8
      EXPECT_FALSE(IsAscii(text)) << length << " at " << at;
      EXPECT_TRUE(IsValidUtf8(text)) << length << " at " << at;
    }
  }
}

// A character shows nothing when Unicode counts it White_Space or Default_Ignorable, when
// it is a control character, or when it is drawn as a blank filler; the table's edges are
// pinned by a visible neighbour on each side.
TEST(InvisibleTextTest, WhiteSpaceIgnorableControlAndFillerCharactersShowNothing) {
  struct Case {
    const char* label;
    char32_t code_point;
    bool invisible;
  } const kCases[] = {
      {"space", U' ', true},
      {"tab", U'\t', true},
      {"carriage return", U'\r', true},
      {"another control character", 0x01, true},
      {"a letter", U'A', false},
      {"tilde before delete", U'~', false},
      {"delete", 0x7F, true},
      {"first C1 control", 0x80, true},
      {"a C1 control", 0x81, true},
      {"next line", 0x85, true},
      {"last C1 control", 0x9F, true},
      {"no-break space", 0xA0, true},
      {"soft hyphen", 0xAD, true},
      {"combining grapheme joiner", 0x34F, true},
      {"Arabic letter mark", 0x61C, true},
      {"Arabic semicolon beside it", 0x61B, false},
      {"Hangul choseong filler", 0x115F, true},
      {"Hangul jungseong filler", 0x1160, true},
      {"Hangul letter after them", 0x1161, false},
      {"Mongolian vowel separator", 0x180E, true},
      {"zero-width space", 0x200B, true},
      {"left-to-right mark", 0x200E, true},
      {"right-to-left mark", 0x200F, true},
      {"hyphen after the marks", 0x2010, false},
      {"left-to-right embedding", 0x202A, true},
      {"narrow no-break space", 0x202F, true},
      {"per mille sign after it", 0x2030, false},
      {"function application", 0x2061, true},
      {"nominal digit shapes", 0x206F, true},
      {"superscript zero after them", 0x2070, false},
      {"arrow before the braille block", 0x27FF, false},
      {"braille pattern blank", 0x2800, true},
      {"braille pattern dots-1", 0x2801, false},
      {"ideographic space", 0x3000, true},
      {"Hangul filler", 0x3164, true},
      {"Hangul letter before it", 0x3163, false},
      {"variation selector 16", 0xFE0F, true},
      {"byte-order mark", 0xFEFF, true},
      {"halfwidth Hangul filler", 0xFFA0, true},
      {"replacement character", 0xFFFD, false},
      {"musical end phrase", 0x1D17A, true},
      {"last of the tags block", 0xE0FFF, true},
      {"first beyond it", 0xE1000, false},
      {"last code point", 0x10FFFF, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsInvisibleCharacter(c.code_point), c.invisible) << c.label;
    std::string text;
    AppendUtf8(text, c.code_point);
    EXPECT_EQ(IsInvisibleText(text + "\u200B"), c.invisible) << c.label;
  }
  EXPECT_TRUE(IsInvisibleText(""));
  EXPECT_FALSE(IsInvisibleText("\xA0")) << "a byte that is no UTF-8";
}

}  // namespace
}  // namespace platform
