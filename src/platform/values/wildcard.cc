#include "platform/values/wildcard.h"

#include <algorithm>

#include "platform/values/case_fold.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

constexpr int kErrInvalidPattern = 93;

[[noreturn]] void ThrowInvalidPattern() { throw HostError(kErrInvalidPattern, "Invalid pattern string"); }

// Texts compared without regard to case are folded whole before matching, so that the
// pattern's literals and list ranges and the text meet in one case.
std::string FoldForMatching(std::string_view text) { return FoldCase(text); }

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A code point as key bytes: ASCII as itself, any other as 0xFF and its four bytes, so
// that equal keys are equal code point sequences however the text was spelled.
void AppendKey(char32_t c, std::string* key) {
  if (c < 0x80) {
    key->push_back(static_cast<char>(c));
    return;
  }
  key->push_back('\xFF');
  for (int shift = 24; shift >= 0; shift -= 8) key->push_back(static_cast<char>((c >> shift) & 0xFF));
}

}  // namespace

std::u32string DecodeCodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t code = extra == 0 ? c : (c & (0x3F >> extra));
    ++i;
    for (; extra > 0 && i < text.size(); --extra, ++i)
      code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    out += code;
  }
  return out;
}

WildcardPattern WildcardPattern::Criteria(std::string_view pattern) {
  WildcardPattern compiled;
  compiled.ignore_case_ = true;
  const std::u32string p = DecodeCodePoints(FoldForMatching(pattern));
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '*') {
      compiled.tokens_.push_back({Kind::Star});
    } else if (p[i] == '?') {
      compiled.tokens_.push_back({Kind::AnyChar});
    } else {
      if (p[i] == '~' && i + 1 < p.size()) ++i;
      compiled.tokens_.push_back({Kind::Literal, p[i]});
    }
  }
  return compiled;
}

WildcardPattern WildcardPattern::Like(std::string_view pattern, bool ignore_case) {
  WildcardPattern compiled;
  compiled.ignore_case_ = ignore_case;
  const std::u32string p = DecodeCodePoints(ignore_case ? FoldForMatching(pattern) : std::string(pattern));
  for (size_t i = 0; i < p.size(); ++i) {
    switch (p[i]) {
      case '*': compiled.tokens_.push_back({Kind::Star}); continue;
      case '?': compiled.tokens_.push_back({Kind::AnyChar}); continue;
      case '#': compiled.tokens_.push_back({Kind::Digit}); continue;
      case '[': break;
      default: compiled.tokens_.push_back({Kind::Literal, p[i]}); continue;
    }
    Token list{Kind::List};
    list.first_range = compiled.ranges_.size();
    size_t pos = i + 1;
    if (pos < p.size() && p[pos] == '!') {
      list.negate = true;
      ++pos;
    }
    while (true) {
      if (pos >= p.size()) ThrowInvalidPattern();
      const char32_t first = p[pos];
      if (first == ']') break;
      if (pos + 2 < p.size() && p[pos + 1] == '-' && p[pos + 2] != ']') {
        // The run time rejects a descending range as an invalid pattern.
        if (p[pos + 2] < first) ThrowInvalidPattern();
        compiled.ranges_.push_back({first, p[pos + 2]});
        pos += 3;
      } else {
        compiled.ranges_.push_back({first, first});
        ++pos;
      }
    }
    list.range_count = compiled.ranges_.size() - list.first_range;
    compiled.tokens_.push_back(list);
    i = pos;  // the closing "]"
  }
  return compiled;
}

bool WildcardPattern::TokenMatches(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Kind::Star: return false;
    case Kind::AnyChar: return true;
    case Kind::Digit: return c >= '0' && c <= '9';
    case Kind::Literal: return c == token.literal;
    case Kind::List: {
      bool found = false;
      for (size_t r = token.first_range; r < token.first_range + token.range_count && !found; ++r)
        found = c >= ranges_[r].first && c <= ranges_[r].last;
      return found != token.negate;
    }
  }
  return false;
}

// The greedy walk over the text's code points, however they are read: a star is tried
// taking nothing and, on a mismatch, the most recent star takes one more character.
template <typename CodePoints>
bool WildcardPattern::Walk(size_t size, CodePoints&& at) const {
  const size_t npos = std::u32string::npos;
  size_t p = 0, i = 0;
  size_t star = npos;  // the most recent star, and where the text stood after it
  size_t resume = 0;
  while (i < size) {
    if (p < tokens_.size() && tokens_[p].kind == Kind::Star) {
      star = p++;
      resume = i;
    } else if (p < tokens_.size() && TokenMatches(tokens_[p], at(i))) {
      ++p;
      ++i;
    } else if (star != npos) {
      p = star + 1;
      i = ++resume;
    } else {
      return false;
    }
  }
  while (p < tokens_.size() && tokens_[p].kind == Kind::Star) ++p;
  return p == tokens_.size();
}

bool WildcardPattern::Matches(std::string_view text) const {
  // Plain ASCII text (most cells a criterion meets) is read in place: its bytes are its
  // code points and folding it is lower-casing A-Z, so nothing is copied per cell.
  if (IsAscii(text)) {
    if (ignore_case_)
      return Walk(text.size(), [&](size_t i) {
        const auto c = static_cast<char32_t>(text[i]);
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
      });
    return Walk(text.size(), [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); });
  }
  const std::u32string t = DecodeCodePoints(ignore_case_ ? FoldForMatching(text) : std::string(text));
  return Walk(t.size(), [&](size_t i) { return t[i]; });
}

bool WildcardPattern::IsLiteral() const {
  return std::all_of(tokens_.begin(), tokens_.end(), [](const Token& t) { return t.kind == Kind::Literal; });
}

std::string WildcardPattern::LiteralKey() const {
  std::string key;
  if (!IsLiteral()) return key;
  for (const Token& token : tokens_) AppendKey(token.literal, &key);
  return key;
}

// Reads the text exactly as Matches does, ASCII in place included.
std::string WildcardPattern::MatchKey(std::string_view text) const {
  std::string key;
  if (IsAscii(text)) {
    key.assign(text);
    if (ignore_case_)
      for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return key;
  }
  const std::u32string t = DecodeCodePoints(ignore_case_ ? FoldForMatching(text) : std::string(text));
  key.reserve(t.size());
  for (char32_t c : t) AppendKey(c, &key);
  return key;
}

}  // namespace platform
