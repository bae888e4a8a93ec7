#include "platform/values/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/values/wildcard.h"

namespace platform {

namespace {

struct CodePointRange {
  std::uint32_t first;
  std::uint32_t last;
};

#include "platform/values/invisible_ranges.inc"

}  // namespace

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ToLowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToLowerAscii(c);
  return result;
}

std::string ToUpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToUpperAscii(c);
  return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool LikeMatch(std::string_view text, std::string_view pattern, bool ignore_case) {
  return WildcardPattern::Like(pattern, ignore_case).Matches(text);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t NextUtf8(std::string_view bytes, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(pos);
  size_t length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (bytes.size() - pos < length) {
    ++pos;
    return 0xFFFD;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return value;
}

namespace {

// Where the first byte at or after `pos` of 0x80 or above is, or the size. Eight bytes at
// a time: text is mostly ASCII.
size_t SkipAscii(std::string_view bytes, size_t pos) {
  constexpr uint64_t kHighBits = 0x8080808080808080;
  for (uint64_t word; pos + sizeof word <= bytes.size(); pos += sizeof word) {
    std::memcpy(&word, bytes.data() + pos, sizeof word);
    if (word & kHighBits) break;
  }
  while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

bool IsAscii(std::string_view bytes) { return SkipAscii(bytes, 0) == bytes.size(); }

bool IsValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  while ((pos = SkipAscii(bytes, pos)) < bytes.size()) {
    size_t start = pos;
    // A U+FFFD read from three bytes is the character itself; from one byte, a fault.
    if (NextUtf8(bytes, pos) == 0xFFFD && pos - start != 3) return false;
  }
  return true;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) AppendUtf8(out, NextUtf8(bytes, pos));
  return out;
}

std::string QuotedExcerpt(std::string_view text) {
  constexpr size_t kQuotedChars = 40;
  size_t pos = 0;
  for (size_t chars = 0; pos < text.size() && chars < kQuotedChars; ++chars) NextUtf8(text, pos);
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + "\xE2\x80\xA6";
}

bool IsInvisibleCharacter(char32_t code_point) {
  const auto* end = std::end(kInvisibleRanges);
  const auto* range = std::lower_bound(std::begin(kInvisibleRanges), end, code_point,
                                       [](const CodePointRange& r, char32_t cp) { return r.last < cp; });
  return range != end && range->first <= code_point;
}

bool IsInvisibleText(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    if (!IsInvisibleCharacter(NextUtf8(text, pos))) return false;
  }
  return true;
}

}  // namespace platform
