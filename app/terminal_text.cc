/*
 * Escapes control characters in text bound for the terminal. Visible() escapes one piece whole;
 * VisibleLines() splits at line ends and escapes each piece. TerminalGuard installs itself as the
 * stream's buffer and filters byte by byte, holding a multi-byte UTF-8 start in pending_ until it
 * is complete or broken.
 */
#include "terminal_text.h"

#include "platform/values/visible_text.h"

namespace velmora_app {

std::string Visible(std::string_view text) { return platform::VisibleText(text); }

std::string VisibleLines(std::string_view text, std::string_view line_break) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of("\r\n", start);
    out += Visible(text.substr(start, end - start));  // to the end when there is no break
    if (end == std::string_view::npos) return out;
    out += line_break;
    // A CR LF is skipped as one break and a lone CR or LF as one, so "a\r\r\nb" gives two breaks.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

// rdbuf(this) returns the stream's previous buffer, kept in target_ and restored by the
// destructor.
TerminalGuard::TerminalGuard(std::ostream& stream) : stream_(stream), target_(stream.rdbuf(this)) {}

TerminalGuard::~TerminalGuard() {
  // A sequence still cut off at the end is written escaped, byte by byte.
  FlushPending(false);
  stream_.rdbuf(target_);
}

void TerminalGuard::FlushPending(bool complete) {
  if (pending_.empty()) return;
  std::string out;
  if (complete) {
    platform::AppendVisibleSequence(out, pending_);
  } else {
    platform::AppendVisibleInvalid(out, pending_);
  }
  target_->sputn(out.data(), static_cast<std::streamsize>(out.size()));
  pending_.clear();
  expected_ = 0;
}

TerminalGuard::int_type TerminalGuard::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const auto c = static_cast<unsigned char>(traits_type::to_char_type(ch));
  if (!pending_.empty()) {
    if (platform::IsUtf8Continuation(c)) {
      pending_ += static_cast<char>(c);
      if (pending_.size() == expected_) FlushPending(true);
      return ch;
    }
    // A non-continuation byte ends the held sequence as invalid; the byte itself is then handled
    // below.
    FlushPending(false);
  }
  std::string out;
  if (c == '\n') {
    out = "\n";
  } else if (c < 0x80) {
    platform::AppendVisibleAscii(out, c);
  } else if (size_t length = platform::Utf8SequenceLength(c); length != 0) {
    pending_ = static_cast<char>(c);
    expected_ = length;
    return ch;
  } else {
    platform::AppendVisibleInvalid(out, std::string(1, static_cast<char>(c)));
  }
  // A short write returns eof, which the stream reports as a failure.
  if (target_->sputn(out.data(), static_cast<std::streamsize>(out.size())) !=
      static_cast<std::streamsize>(out.size())) {
    return traits_type::eof();
  }
  return ch;
}

int TerminalGuard::sync() { return target_->pubsync(); }

}  // namespace velmora_app
