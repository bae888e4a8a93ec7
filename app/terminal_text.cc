#include "terminal_text.h"

#include <fmt/core.h>

namespace velmora_app {
namespace {

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One byte below 0x80 as it is shown.
void AppendAscii(std::string& out, unsigned char c) {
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

// A complete UTF-8 sequence as it is shown: C1 controls (two bytes, C2 80..C2 9F) escaped.
void AppendSequence(std::string& out, std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  const auto next = static_cast<unsigned char>(sequence[1]);
  if (lead == 0xC2 && next <= 0x9F) {
    out += fmt::format("\\u{:04X}", next);
  } else {
    out += sequence;
  }
}

void AppendInvalid(std::string& out, std::string_view bytes) {
  for (char c : bytes) out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
}

}  // namespace

std::string Visible(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      AppendAscii(out, c);
      ++i;
      continue;
    }
    const size_t length = SequenceLength(c);
    size_t j = i + 1;
    while (j < i + length && j < text.size() && IsContinuation(static_cast<unsigned char>(text[j]))) ++j;
    if (length == 0 || j != i + length) {
      AppendInvalid(out, text.substr(i, 1));
      ++i;
      continue;
    }
    AppendSequence(out, text.substr(i, length));
    i += length;
  }
  return out;
}

TerminalGuard::TerminalGuard(std::ostream& stream) : stream_(stream), target_(stream.rdbuf(this)) {}

TerminalGuard::~TerminalGuard() {
  FlushPending(false);
  stream_.rdbuf(target_);
}

void TerminalGuard::FlushPending(bool complete) {
  if (pending_.empty()) return;
  std::string out;
  if (complete) {
    AppendSequence(out, pending_);
  } else {
    AppendInvalid(out, pending_);
  }
  target_->sputn(out.data(), static_cast<std::streamsize>(out.size()));
  pending_.clear();
  expected_ = 0;
}

TerminalGuard::int_type TerminalGuard::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const auto c = static_cast<unsigned char>(traits_type::to_char_type(ch));
  if (!pending_.empty()) {
    if (IsContinuation(c)) {
      pending_ += static_cast<char>(c);
      if (pending_.size() == expected_) FlushPending(true);
      return ch;
    }
    FlushPending(false);
  }
  std::string out;
  if (c == '\n') {
    out = "\n";
  } else if (c < 0x80) {
    AppendAscii(out, c);
  } else if (size_t length = SequenceLength(c); length != 0) {
    pending_ = static_cast<char>(c);
    expected_ = length;
    return ch;
  } else {
    AppendInvalid(out, std::string(1, static_cast<char>(c)));
  }
  if (target_->sputn(out.data(), static_cast<std::streamsize>(out.size())) !=
      static_cast<std::streamsize>(out.size())) {
    return traits_type::eof();
  }
  return ch;
}

int TerminalGuard::sync() { return target_->pubsync(); }

}  // namespace velmora_app
