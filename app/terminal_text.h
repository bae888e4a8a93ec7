// Text on its way to the terminal. Whatever velmora prints may hold text from outside (a
// bank statement's payee, a workbook's cell, a file name), and a terminal obeys control
// characters: ESC and BEL sequences set the window title, clear the screen or recolour
// the output, and bidirectional controls reorder the line. Everything printed is
// therefore shown with its control characters escaped and visible, by the rule of
// platform/values/visible_text.h that the error log follows too:
//
//   - Visible() escapes one piece of text completely (a cell, a dialog value): tab, line
//     feed and carriage return as \t \n \r, other C0 controls, DEL and bytes that are no
//     UTF-8 as \xHH, C1 controls (U+0080..U+009F), the line and paragraph separators
//     (U+2028, U+2029) and bidirectional controls (U+202E...) as \u0080.
//   - VisibleLines() does the same for a text of several lines (a dialog's label or
//     report): a CR LF, a lone LF or a lone CR ends a line, and the lines are joined by a
//     break of the caller's (a line feed and an indent, "<br>" in a table). Every other
//     control character is escaped as Visible() escapes it.
//   - TerminalGuard filters a whole stream the same way, but lets line feeds through: it
//     stands between the program and the terminal, so that nothing printed anywhere can
//     reach the terminal raw.
//
// Printable text, UTF-8 included, is left as it is. Not thread-safe: one per stream.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace velmora_app {

std::string Visible(std::string_view text);
std::string VisibleLines(std::string_view text, std::string_view line_break);

class TerminalGuard : public std::streambuf {
 public:
  // Filters everything written to `stream` from now on, until the guard is destroyed.
  explicit TerminalGuard(std::ostream& stream);
  ~TerminalGuard() override;
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes the bytes held of an unfinished UTF-8 sequence, escaped when they are none.
  void FlushPending(bool complete_or_not);

  std::ostream& stream_;
  std::streambuf* target_;
  std::string pending_;  // the start of a multi-byte UTF-8 sequence
  size_t expected_ = 0;  // its full length
};

}  // namespace velmora_app
