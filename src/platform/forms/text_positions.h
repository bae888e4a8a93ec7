// Character positions in UTF-8 text, for the text boxes' selection (the run time counts
// characters, the strings here hold UTF-8 bytes). Internal to the forms library.
#pragma once

#include <string>
#include <string_view>

#include "platform/values/text.h"

namespace platform::text_positions {

inline int CountCharacters(std::string_view text) {
  int count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The byte offset of character `index` (the size for an index at or past the end).
inline size_t ByteOffset(std::string_view text, int index) {
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == index) return i;
      ++seen;
    }
  }
  return text.size();
}

inline std::string EncodeCodePoint(int code) {
  std::string out;
  AppendUtf8(out, static_cast<char32_t>(code));
  return out;
}

// Decodes the code point starting at `text[*pos]` and advances *pos past it. Malformed
// bytes are taken one by one as they are.
inline int DecodeCodePoint(std::string_view text, size_t* pos) {
  auto lead = static_cast<unsigned char>(text[*pos]);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (*pos + length > text.size()) length = 1;
  int code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (int i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[*pos + i]);
    if ((next & 0xC0) != 0x80) {
      length = 1;
      code = lead;
      break;
    }
    code = (code << 6) | (next & 0x3F);
  }
  *pos += length;
  return code;
}

}  // namespace platform::text_positions
