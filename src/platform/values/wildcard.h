// A wildcard pattern compiled once and matched against many texts in time proportional to
// the pattern's length times the text's, however many stars it holds: a star is tried
// greedily and, on a mismatch, only the most recent star takes one more character (what
// an earlier star would have taken a later one can take as well).
//
// Two dialects: the worksheet's criteria ("*" any run, "?" one character, "~" makes the
// next character literal; always without regard to case) and the run time's `Like`
// ("*", "?", "#" one digit, "[abc]" / "[a-z]" / "[!abc]" one character of a list).
// Characters are Unicode code points of UTF-8 text.
//
// A compiled pattern is immutable; matching may run from several threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The code points of UTF-8 `text` (a malformed sequence reads as what its bits give, one
// code point per lead byte).
std::u32string DecodeCodePoints(std::string_view text);

class WildcardPattern {
 public:
  // A worksheet criterion: "*", "?", "~" escapes the next character; folds case.
  static WildcardPattern Criteria(std::string_view pattern);
  // The run time's `Like` pattern, case-sensitive unless `ignore_case`. A "[" without its
  // "]" or a descending range ("[z-a]") raises HostError 93 "Invalid pattern string".
  static WildcardPattern Like(std::string_view pattern, bool ignore_case);

  bool Matches(std::string_view text) const;

  // A pattern without wildcards matches exactly the texts whose MatchKey equals its
  // LiteralKey, so one pattern can be looked up among many texts grouped by key instead
  // of being matched against each. LiteralKey is empty when the pattern has a wildcard.
  bool IsLiteral() const;
  std::string LiteralKey() const;
  // The code points Matches compares of `text` (folded when the pattern ignores case),
  // encoded one-to-one as bytes.
  std::string MatchKey(std::string_view text) const;

 private:
  enum class Kind { Star, AnyChar, Digit, Literal, List };
  struct Token {
    Kind kind;
    char32_t literal = 0;
    bool negate = false;     // a "[!...]" list
    size_t first_range = 0;  // the list's ranges in ranges_
    size_t range_count = 0;
  };
  struct Range {
    char32_t first;
    char32_t last;
  };

  bool TokenMatches(const Token& token, char32_t c) const;
  // Matches the text whose i-th code point `at(i)` gives (of `size`).
  template <typename CodePoints>
  bool Walk(size_t size, CodePoints&& at) const;

  std::vector<Token> tokens_;
  std::vector<Range> ranges_;
  bool ignore_case_ = false;
};

}  // namespace platform
