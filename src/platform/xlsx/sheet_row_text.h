// A sheet's rows read straight from their text, without a tree: RowTextReader takes the
// <row> elements of a run of <sheetData>'s content one at a time and gives each row's
// attributes and its cells' parts as the texts the XML parser would give (its escapes
// undone). It takes only the plain shape of rows, the one every common writer uses: rows
// of <c> cells holding <v>, <f> and an <is> of one <t>, whitespace between elements, the
// five named escapes. At anything else (other elements or text in a row, character
// references, line ends or escapes in attribute values, markup the parser would refuse)
// it declines the row, untouched, and the rest of the run is read as a tree instead; a
// row it takes reads exactly as the same row parsed into a tree.
//
// Internal to the reader. One reader reads one sheet's runs on one thread.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xlsx::internal {

// A row's attributes the decoder reads (the first of each local name), absent or as text.
struct RowAttributes {
  std::optional<std::string_view> r, custom_height, height, hidden, custom_format, outline_level;

  // Takes an attribute of the row by its local name, unless one of that name came first.
  void Attribute(std::string_view name, std::string_view value) {
    std::optional<std::string_view>* slot = name == "r"              ? &r
                                            : name == "customHeight" ? &custom_height
                                            : name == "ht"           ? &height
                                            : name == "hidden"       ? &hidden
                                            : name == "customFormat" ? &custom_format
                                            : name == "outlineLevel" ? &outline_level
                                                                     : nullptr;
    if (slot != nullptr && !*slot) *slot = value;
  }
};

// The parts of a <c> a cell is read from (the first of each local name), absent or as text.
struct CellParts {
  std::optional<std::string_view> r, s, t;          // attributes
  std::optional<std::string_view> v;                // <v>'s text, when the cell has a <v>
  std::optional<std::string_view> f;                // <f>'s text, when the cell has an <f>
  std::optional<std::string_view> f_type, f_index;  // <f>'s t and si
  bool has_inline = false;                          // the cell has an <is>
  // Only where t is "inlineStr": the string item's text, its "_xHHHH_" escapes undone,
  // and whether its runs carry formatting of their own (only read from a tree).
  std::string inline_text;
  bool rich_inline = false;

  // Takes an attribute of the <c> by its local name, unless one of that name came first.
  void Attribute(std::string_view name, std::string_view value) {
    std::optional<std::string_view>* slot = name == "r" ? &r : name == "s" ? &s : name == "t" ? &t : nullptr;
    if (slot != nullptr && !*slot) *slot = value;
  }
};

class RowTextReader {
 public:
  enum class Result {
    kRow,      // a row is read: Row() and Cells() until the next call
    kEnd,      // the text holds no more rows
    kDecline,  // the text from `at` on is to be read as a tree
  };

  // Reads the row that starts at `at` in `text` (after whitespace); on kRow moves `at`
  // past it, else leaves it where the row or the end starts.
  Result Next(std::string_view text, size_t& at);

  const RowAttributes& Row() const { return row_; }
  // The cells, whose inline texts the caller may take.
  std::vector<CellParts>& Cells() { return cells_; }

 private:
  struct Cursor;
  bool ReadRow(Cursor& in);
  bool ReadCell(Cursor& in, CellParts& cell);
  // An element of text only (its attributes to `attribute`): the text, "" when empty.
  template <typename F>
  bool ReadText(Cursor& in, F&& attribute, std::optional<std::string_view>& text);
  bool ReadInline(Cursor& in, CellParts& cell);
  // `raw` with the XML's escapes undone, in storage that lasts until the next row; false
  // for an escape the reader leaves to the tree.
  bool Unescaped(std::string_view raw, std::string_view& text);

  RowAttributes row_;
  std::vector<CellParts> cells_;
  std::deque<std::string> unescaped_;  // texts whose escapes were undone, for this row
  size_t unescaped_count_ = 0;
};

}  // namespace platform::xlsx::internal
