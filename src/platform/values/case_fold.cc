#include "platform/values/case_fold.h"

#include <algorithm>
#include <cstdint>

#include "platform/values/text.h"

namespace platform {
namespace {

struct CasePair {
  std::uint32_t from;
  std::uint32_t to;
};

#include "platform/values/case_tables.inc"

template <size_t N>
char32_t Map(const CasePair (&table)[N], char32_t code_point) {
  const auto* end = table + N;
  const auto* it = std::lower_bound(table, end, code_point, [](const CasePair& p, char32_t cp) { return p.from < cp; });
  return it != end && it->from == code_point ? static_cast<char32_t>(it->to) : code_point;
}

// Decodes the code point at `text[i]`, advancing `i`; returns false (consuming one byte)
// for a byte that does not start a well-formed sequence, which the caller keeps as it is.
bool DecodeAt(std::string_view text, size_t& i, char32_t& out) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    out = lead;
    ++i;
    return true;
  }
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) {
    ++i;
    return false;
  }
  char32_t cp = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  out = cp;
  i += length;
  return true;
}

template <size_t N>
std::string MapText(std::string_view text, const CasePair (&table)[N]) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    char32_t cp;
    if (!DecodeAt(text, i, cp)) {
      out += text[start];
    } else if (cp < 0x80 && !(cp >= 'A' && cp <= 'Z') && !(cp >= 'a' && cp <= 'z')) {
      out += static_cast<char>(cp);
    } else {
      AppendUtf8(out, Map(table, cp));
    }
  }
  return out;
}

}  // namespace

std::string FoldCase(std::string_view utf8) { return MapText(utf8, kFoldPairs); }

std::string ToUpperText(std::string_view utf8) { return MapText(utf8, kUpperPairs); }

bool EqualsFoldingCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (ca < 0x80 && cb < 0x80) {
      if (ToLowerAscii(static_cast<char>(ca)) != ToLowerAscii(static_cast<char>(cb))) return false;
      ++i, ++j;
      continue;
    }
    char32_t x, y;
    const bool valid_a = DecodeAt(a, i, x);
    const bool valid_b = DecodeAt(b, j, y);
    if (valid_a != valid_b) return false;
    if (!valid_a) {
      if (ca != cb) return false;
    } else if (Map(kFoldPairs, x) != Map(kFoldPairs, y)) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

}  // namespace platform
