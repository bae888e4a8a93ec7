/*
 * Turns file bytes into UTF-8 and back. DetectEncoding reads only a leading byte-order mark,
 * Decode sends the bytes to one decoder per encoding, and DecodeText chains the two after cutting
 * the mark off. EncodeWindows1252 runs the other way over the same table of bytes 80..9F, so any
 * byte decoded through that table maps back to itself.
 */
#include "platform/system/encoding.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the undefined ones map to the C1 control of their number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Outside 80..9F each byte is the code point of the same number, so E9 becomes U+00E9.
char32_t Windows1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

}  // namespace

DetectedEncoding DetectEncoding(std::string_view bytes) {
  // Only a whole mark counts: the first two bytes of the three-byte UTF-8 mark fall through to
  // Windows-1252, and nothing is skipped.
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return {TextEncoding::Utf16LE, 2};
  if (bytes.starts_with("\xFE\xFF")) return {TextEncoding::Utf16BE, 2};
  return {TextEncoding::Windows1252, 0};
}

std::string DecodeWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) AppendUtf8(out, Windows1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string DecodeUtf8(std::string_view bytes) { return ValidUtf8(bytes); }

std::string DecodeUtf16(std::string_view bytes, bool big_endian) {
  const size_t units = bytes.size() / 2;  // an odd trailing byte is not part of any unit
  const auto unit = [&](size_t i) -> char16_t {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return big_endian ? static_cast<char16_t>((first << 8) | second) : static_cast<char16_t>((second << 8) | first);
  };
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // A high surrogate pairs only with a following unit that exists and is a low surrogate;
    // otherwise it is written alone, and the next unit is read on its own in the next pass.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each surrogate carries ten bits: D800 with DC00 gives 0x10000, and DBFF with DFFF gives
        // 0x10000 + (0x3FF << 10) + 0x3FF = 0x10FFFF.
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, u);  // an unpaired surrogate becomes U+FFFD there
  }
  return out;
}

std::string Decode(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return DecodeUtf8(bytes);
    case TextEncoding::Utf16LE: return DecodeUtf16(bytes, false);
    case TextEncoding::Utf16BE: return DecodeUtf16(bytes, true);
    // Windows-1252 breaks out to the shared return below, which also takes any value outside the
    // listed enumerators.
    case TextEncoding::Windows1252: break;
  }
  return DecodeWindows1252(bytes);
}

std::string DecodeText(std::string_view bytes) {
  const DetectedEncoding detected = DetectEncoding(bytes);
  return Decode(bytes.substr(detected.mark_length), detected.encoding);
}

std::string EncodeWindows1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t cp = NextUtf8(utf8, pos);
    // NextUtf8 reports invalid input as U+FFFD, so the character is taken as invalid bytes only
    // when the input does not spell EF BF BD itself.
    if (cp == kReplacement && !utf8.substr(start).starts_with("\xEF\xBF\xBD")) {
      out += replacement;  // not valid UTF-8
    } else if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
    } else {
      char mapped = replacement;
      // A linear scan of the 32 entries; a code point missing from the table, such as U+0080,
      // keeps the replacement.
      for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == cp) mapped = static_cast<char>(0x80 + i);
      }
      out += mapped;
    }
  }
  return out;
}

}  // namespace platform
