/*
 * Holds the clipboard's optional text and whether the host owns it, and converts between a block
 * of placed cell texts and tab-separated text with CR LF line ends. Clipboard ownership passing
 * from the host to another program fires the on_lost_ callback.
 */
#include "platform/app/clipboard.h"

namespace platform {

void SystemClipboard::SetHostText(std::string text) {
  text_ = std::move(text);
  // Marking the text as the host's lets a later SetTextFromOtherProgram fire on_lost_.
  owned_by_host_ = true;
}

namespace {

// Every line end as CR LF: the desktop host hands clipboard text out that way, whatever
// line ends the program that copied it used.
std::string WithCrLfLineEnds(const std::string& text) {
  std::string out;
  // An extra sixteenth is reserved for the CR characters that get added.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      // A CR LF pair is consumed as one line end, and a lone CR or LF each becomes CR LF. For
      // example, "a\rb\nc" becomes "a\r\nb\r\nc".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

void SystemClipboard::SetTextFromOtherProgram(std::string text) {
  // Ownership is read before it is overwritten, so the callback fires only when the host actually
  // loses the clipboard, and only after the new text is in place.
  bool was_host = owned_by_host_;
  text_ = WithCrLfLineEnds(text);
  owned_by_host_ = false;
  if (was_host && on_lost_) on_lost_();
}

void SystemClipboard::Clear() {
  text_.reset();
  // Clear drops ownership without calling on_lost_.
  owned_by_host_ = false;
}

std::string CellTextBlock(int rows, int columns, const std::vector<PlacedText>& texts) {
  std::string out;
  // A single forward cursor relies on texts being ordered by row, then column. For example, 2 rows
  // by 2 columns with "x" at (1,0) gives "\t\r\nx\t\r\n".
  auto next = texts.begin();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (c > 0) out += '\t';
      if (next != texts.end() && next->row == r && next->column == c) out += (next++)->text;
    }
    out += "\r\n";
  }
  return out;
}

std::vector<std::vector<std::string>> SplitTextBlock(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    // A line with no end runs to the end of the text.
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
      size_t tab = line.find('\t', start);
      // Every line yields at least one field, so an empty line becomes one empty field.
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(fields));
    // A final line end leaves pos at the end of the text, so no empty row is added, and empty text
    // gives no rows at all.
    if (end == std::string::npos) break;
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return rows;
}

}  // namespace platform
