// The system clipboard, as far as the host model needs it: it holds a text or nothing.
// The application puts the tab-separated text of a copied range on it; a test (or the
// console host program) fills it "by another program" with SetTextFromOtherProgram, which,
// as on the desktop, takes the clipboard away from the host and so ends its copy mode.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class SystemClipboard {
 public:
  bool HasText() const { return text_.has_value(); }
  // The text, or "" when the clipboard holds none.
  std::string Text() const { return text_.value_or(""); }
  // True while the text is the host's own copy of a range.
  bool OwnedByHost() const { return owned_by_host_; }

  // The host's copy.
  void SetHostText(std::string text);
  // Another program copies: the host loses the clipboard (and its copy mode). The text is
  // kept with every line ended by CR LF, as the desktop host hands it out.
  void SetTextFromOtherProgram(std::string text);
  void Clear();

  // Called when another program takes the clipboard; the application ends its copy mode.
  void SetOnLostByHost(std::function<void()> lost) { on_lost_ = std::move(lost); }

 private:
  std::optional<std::string> text_;
  bool owned_by_host_ = false;
  std::function<void()> on_lost_;
};

// A cell's text at its place in a copied block, counted from 0.
struct PlacedText {
  int row;
  int column;
  std::string text;
};

// The host's text for a block of `rows` by `columns` cells, of which only those in
// `texts` (ordered by row, then column) show anything: fields separated by TAB, each row
// ended by CR LF (the last one too), as the desktop host copies a range.
std::string CellTextBlock(int rows, int columns, const std::vector<PlacedText>& texts);

// Splits clipboard text into rows of fields: lines end at CR LF, CR or LF (a final line
// end adds no empty row), fields at TAB.
std::vector<std::vector<std::string>> SplitTextBlock(const std::string& text);

}  // namespace platform
