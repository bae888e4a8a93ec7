#include "platform/values/visible_text.h"

#include <fmt/core.h>

namespace platform {
namespace {

// The code point of a complete sequence of `Utf8SequenceLength(sequence[0])` bytes.
char32_t CodePoint(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  char32_t code = sequence.size() == 2 ? lead & 0x1F : sequence.size() == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t i = 1; i < sequence.size(); ++i) code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  return code;
}

// Characters that act on the output instead of showing: C1 controls, the separators that
// break a line as a line feed does, and the marks, embeddings, overrides and isolates that
// change the order in which a line is shown.
bool IsShownEscaped(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void AppendVisibleAscii(std::string& out, unsigned char c) {
  switch (c) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
  }
  if (c < 0x20 || c == 0x7F) {
    out += fmt::format("\\x{:02X}", c);
  } else {
    out += static_cast<char>(c);
  }
}

void AppendVisibleSequence(std::string& out, std::string_view sequence) {
  const char32_t code = CodePoint(sequence);
  if (IsShownEscaped(code)) {
    out += fmt::format("\\u{:04X}", static_cast<unsigned>(code));
  } else {
    out += sequence;
  }
}

void AppendVisibleInvalid(std::string& out, std::string_view bytes) {
  for (char c : bytes) out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
}

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      AppendVisibleAscii(out, c);
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(c);
    size_t j = i + 1;
    while (j < i + length && j < text.size() && IsUtf8Continuation(static_cast<unsigned char>(text[j]))) ++j;
    if (length == 0 || j != i + length) {
      AppendVisibleInvalid(out, text.substr(i, 1));
      ++i;
      continue;
    }
    AppendVisibleSequence(out, text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace platform
