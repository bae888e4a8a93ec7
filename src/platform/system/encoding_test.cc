/*
 * Tests decoding and encoding case by case: byte-order marks and their lengths, UTF-16 pairing and
 * its edge cases, UTF-8 validation after a mark, the Windows-1252 table byte by byte, a round trip
 * of every byte, what encoding to the code page replaces, and the range AppendUtf8 accepts.
 */
#include "platform/system/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

// Each case goes through DecodeText, so removing the mark and choosing the decoder are tested
// together with the decoding itself.
TEST(EncodingTest, DecodeTextByByteOrderMark) {
  struct Case {
    const char* label;
    std::string bytes;
    std::string text;
  };
  // The UTF-16 cases cover odd lengths, a mark alone, pairs in both byte orders, and lone
  // surrogates at the end, before a letter and without a high half; the unmarked cases show UTF-8
  // text read byte by byte as Windows-1252.
  const Case kCases[] = {
      {"UTF-16 BE Ab", "\xFE\xFF\x00\x41\x00\x62"s, "Ab"},
      {"UTF-16 LE Ab", "\xFF\xFE\x41\x00\x62\x00"s, "Ab"},
      {"UTF-16 LE odd trailing byte ignored", "\xFF\xFE\x41\x00\x62"s, "A"},
      {"UTF-16 BE odd trailing byte ignored", "\xFE\xFF\x00\x41\x00"s, "A"},
      {"UTF-16 mark only", "\xFF\xFE"s, ""},
      {"UTF-16 LE mark and one byte", "\xFF\xFE\x41"s, ""},
      {"UTF-16 LE surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {"UTF-16 BE surrogate pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80"},
      {"UTF-16 LE lone high surrogate at end", "\xFF\xFE\x41\x00\x3D\xD8"s, "A\xEF\xBF\xBD"},
      {"UTF-16 LE high surrogate before a letter", "\xFF\xFE\x3D\xD8\x41\x00"s,
       "\xEF\xBF\xBD"
       "A"},
      {"UTF-16 LE lone low surrogate", "\xFF\xFE\x00\xDE\x41\x00"s,
       "\xEF\xBF\xBD"
       "A"},
      {"UTF-16 LE euro sign", "\xFF\xFE\xAC\x20"s, "\xE2\x82\xAC"},
      {"UTF-8 mark dropped",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9"s,
       "caf\xC3\xA9"},
      {"UTF-8 mark, invalid byte",
       "\xEF\xBB\xBF"
       "a\xFF"
       "b"s,
       "a\xEF\xBF\xBD"
       "b"},
      {"UTF-8 mark, truncated sequence",
       "\xEF\xBB\xBF"
       "a\xE2\x82"s,
       "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"UTF-8 mark, overlong slash", "\xEF\xBB\xBF\xC0\xAF"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"UTF-8 mark, encoded surrogate", "\xEF\xBB\xBF\xED\xA0\x80"s, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"no mark: Windows-1252", "caf\xE9 \x80 \x85"s, "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\xA6"},
      {"no mark: UTF-8 text reads as pairs", "caf\xC3\xA9"s, "caf\xC3\x83\xC2\xA9"},
      {"empty", "", ""},
      {"partial UTF-8 mark is Windows-1252", "\xEF\xBB"s, "\xC3\xAF\xC2\xBB"},
  };
  for (const auto& c : kCases) EXPECT_EQ(DecodeText(c.bytes), c.text) << c.label;
}

// A mark needs all of its own bytes and nothing after them: FE FF followed by one more byte is
// still UTF-16 big-endian, while FE alone is no mark.
TEST(EncodingTest, DetectReportsMarkLength) {
  struct Case {
    std::string bytes;
    TextEncoding encoding;
    size_t mark_length;
  };
  const Case kCases[] = {
      {"\xEF\xBB\xBFx"s, TextEncoding::Utf8, 3},   {"\xFF\xFE"s, TextEncoding::Utf16LE, 2},
      {"\xFE\xFF\x00"s, TextEncoding::Utf16BE, 2}, {"\xFE"s, TextEncoding::Windows1252, 0},
      {"plain"s, TextEncoding::Windows1252, 0},
  };
  for (const auto& c : kCases) {
    const DetectedEncoding detected = DetectEncoding(c.bytes);
    EXPECT_EQ(detected.encoding, c.encoding) << c.bytes;
    EXPECT_EQ(detected.mark_length, c.mark_length) << c.bytes;
  }
}

// Each of the 32 bytes 80..9F is checked against its table entry, plus three bytes outside that
// range that map to themselves.
TEST(EncodingTest, Windows1252TableOfHighControls) {
  struct Case {
    unsigned char byte;
    char32_t code_point;
  };
  const Case kCases[] = {
      {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
      {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D},
      {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D},
      {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
      {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0x41, 0x41},   {0xA0, 0xA0},   {0xFF, 0xFF},
  };
  for (const auto& c : kCases) {
    std::string expected;
    AppendUtf8(expected, c.code_point);
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(DecodeWindows1252(byte), expected) << "byte " << int{c.byte};
  }
}

// All 256 bytes, the undefined ones included, must come back unchanged; this holds only because
// each byte decodes to a code point that the encoder's table maps back.
TEST(EncodingTest, EveryWindows1252ByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(EncodeWindows1252(DecodeWindows1252(all)), all);
}

// Invalid UTF-8 and characters the code page lacks both become the default replacement '?', which
// is why the ASCII case checks that a real '?' passes through untouched.
TEST(EncodingTest, EncodeWindows1252ReplacesWhatTheCodePageLacks) {
  struct Case {
    const char* label;
    std::string utf8;
    std::string bytes;
  };
  const Case kCases[] = {
      {"ASCII", "Interrupt?", "Interrupt?"},   {"Latin-1 letter", "caf\xC3\xA9", "caf\xE9"s},
      {"ellipsis", "a\xE2\x80\xA6", "a\x85"s}, {"Cyrillic", "\xD0\x96", "?"},
      {"emoji", "\xF0\x9F\x98\x80", "?"},      {"U+0080 is not in the code page", "\xC2\x80", "?"},
      {"invalid UTF-8", "a\xFF", "a?"},
  };
  for (const auto& c : kCases) EXPECT_EQ(EncodeWindows1252(c.utf8), c.bytes) << c.label;
}

// A surrogate and a value past 0x10FFFF each become the replacement's three bytes, while 0x10FFFF,
// the largest code point, is written in four bytes.
TEST(EncodingTest, AppendUtf8RefusesSurrogatesAndOutOfRange) {
  std::string out;
  AppendUtf8(out, 0xD800);
  AppendUtf8(out, 0x110000);
  AppendUtf8(out, 0x10FFFF);
  EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD\xF4\x8F\xBF\xBF");
}

}  // namespace
}  // namespace platform
