/*
 * Parses and formats range addresses in A1 and R1C1 notation, and splits an area around another.
 * ParseAddress walks the text with a Cursor: it skips spaces, reads an optional workbook and sheet
 * prefix with ReadPrefix, then one area with ReadA1Area or ReadR1C1Area, and repeats after each
 * comma. Every reader returns false on malformed text. The result is moved into `out` only at the
 * end, so a failed parse leaves `out` as it was. FormatArea writes an area back as the header
 * describes, and AreasOutside cuts one area into the pieces that lie outside another.
 */
#include "platform/sheets/address.h"

#include <algorithm>
#include <cctype>

#include "fmt/format.h"

namespace platform {

namespace {

// Peek returns '\0' past the end, so the readers' isdigit and isalpha loops stop there without a
// separate bounds check. EatIgnoringCase upper-cases only the text, so callers must pass an
// upper-case letter.
struct Cursor {
  std::string_view text;
  size_t pos = 0;
  bool AtEnd() const { return pos >= text.size(); }
  char Peek() const { return AtEnd() ? '\0' : text[pos]; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++pos;
    return true;
  }
  bool EatIgnoringCase(char c) {
    if (std::toupper(static_cast<unsigned char>(Peek())) != c) return false;
    ++pos;
    return true;
  }
};

// Takes at most nine digits and fails when a tenth follows, so "1234567890" is rejected instead of
// overflowing. Leading zeros count toward the nine: "000000001" reads as 1, but "0000000001"
// fails.
bool ReadNumber(Cursor& c, long long* value) {
  size_t start = c.pos;
  long long v = 0;
  while (std::isdigit(static_cast<unsigned char>(c.Peek())) && c.pos - start < 9) v = v * 10 + (c.text[c.pos++] - '0');
  if (c.pos == start || std::isdigit(static_cast<unsigned char>(c.Peek()))) return false;
  *value = v;
  return true;
}

// Takes one sign at most: "-3" gives -3, "+3" gives 3, and "+-3" fails because ReadNumber then
// finds no digit.
bool ReadSignedNumber(Cursor& c, long long* value) {
  bool negative = c.Eat('-');
  if (!negative) c.Eat('+');
  if (!ReadNumber(c, value)) return false;
  if (negative) *value = -*value;
  return true;
}

// A1 pieces: an optional "$", then letters (column) and/or digits (row).
struct A1Part {
  int column = 0;
  int row = 0;
};

// The '$' signs are consumed but not recorded, so "$B$2" and "B2" give the same part. Letters
// beyond three fail before ColumnNumber is reached, and the column and row must each lie within
// `limits`. A lone "$" yields neither column nor row and fails.
bool ReadA1Part(Cursor& c, A1Part* part, const SheetLimits& limits) {
  c.Eat('$');
  size_t start = c.pos;
  while (std::isalpha(static_cast<unsigned char>(c.Peek()))) ++c.pos;
  if (c.pos > start) {
    if (c.pos - start > 3) return false;
    part->column = ColumnNumber(c.text.substr(start, c.pos - start));
    if (part->column < 1 || part->column > limits.max_columns) return false;
    c.Eat('$');
  }
  if (std::isdigit(static_cast<unsigned char>(c.Peek()))) {
    long long row = 0;
    if (!ReadNumber(c, &row) || row < 1 || row > limits.max_rows) return false;
    part->row = static_cast<int>(row);
  }
  return part->column != 0 || part->row != 0;
}

// The two corners are ordered, so "C3:A1" gives rows 1-3 and columns 1-3. "B:D" spans every row,
// "10:25" spans every column, and a mix such as "A1:B" fails.
bool ReadA1Area(Cursor& c, const SheetLimits& limits, Area* area) {
  A1Part a, b;
  if (!ReadA1Part(c, &a, limits)) return false;
  bool has_second = c.Eat(':');
  if (has_second && !ReadA1Part(c, &b, limits)) return false;
  if (!has_second) {
    if (a.column == 0 || a.row == 0) return false;  // "A" or "5" alone are not addresses
    *area = Area::Cell(a.row, a.column);
    return true;
  }
  if (a.column != 0 && a.row != 0 && b.column != 0 && b.row != 0) {
    *area = {std::min(a.row, b.row), std::min(a.column, b.column), std::max(a.row, b.row),
             std::max(a.column, b.column)};
  } else if (a.row == 0 && b.row == 0 && a.column != 0 && b.column != 0) {
    *area = {1, std::min(a.column, b.column), limits.max_rows, std::max(a.column, b.column)};
  } else if (a.column == 0 && b.column == 0 && a.row != 0 && b.row != 0) {
    *area = {std::min(a.row, b.row), 1, std::max(a.row, b.row), limits.max_columns};
  } else {
    return false;
  }
  return true;
}

// R1C1 pieces: "R", "R5", "R[-1]", then "C", "C3", "C[2]"; a missing number means the
// base row or column (relative 0).
struct R1C1Part {
  bool has_row = false;
  bool has_column = false;
  int row = 0;
  int column = 0;
};

// "[n]" is relative to `base`, a bare number is absolute, and nothing at all means `base`. For
// example, with base 10, "[-1]" gives 9, "[-10]" gives 0 and fails, and "12" gives 12. The range
// check comes after the base is added, so a relative index may not leave the sheet.
bool ReadR1C1Index(Cursor& c, int base, int max, int* value) {
  long long v = 0;
  if (c.Eat('[')) {
    if (!ReadSignedNumber(c, &v) || !c.Eat(']')) return false;
    v += base;
  } else if (std::isdigit(static_cast<unsigned char>(c.Peek()))) {
    if (!ReadNumber(c, &v)) return false;
  } else {
    v = base;
  }
  if (v < 1 || v > max) return false;
  *value = static_cast<int>(v);
  return true;
}

// R must come before C: "C3R2" reads only "C3" and leaves "R2", which ParseAddress then rejects
// because it is neither a comma nor the end. "RC" gives the base cell.
bool ReadR1C1Part(Cursor& c, R1C1Part* part, const SheetLimits& limits, int base_row, int base_column) {
  if (c.EatIgnoringCase('R')) {
    part->has_row = true;
    if (!ReadR1C1Index(c, base_row, limits.max_rows, &part->row)) return false;
  }
  if (c.EatIgnoringCase('C')) {
    part->has_column = true;
    if (!ReadR1C1Index(c, base_column, limits.max_columns, &part->column)) return false;
  }
  return part->has_row || part->has_column;
}

// A single part stands for itself, so "R5" is row 5 across every column and "C3" is column 3 down
// every row. Both parts must name the same kinds of index, so "R1C1:R2" fails.
bool ReadR1C1Area(Cursor& c, const SheetLimits& limits, int base_row, int base_column, Area* area) {
  R1C1Part a, b;
  if (!ReadR1C1Part(c, &a, limits, base_row, base_column)) return false;
  bool has_second = c.Eat(':');
  if (has_second && !ReadR1C1Part(c, &b, limits, base_row, base_column)) return false;
  if (!has_second) b = a;
  if (a.has_row != b.has_row || a.has_column != b.has_column) return false;
  int top = a.has_row ? std::min(a.row, b.row) : 1;
  int bottom = a.has_row ? std::max(a.row, b.row) : limits.max_rows;
  int left = a.has_column ? std::min(a.column, b.column) : 1;
  int right = a.has_column ? std::max(a.column, b.column) : limits.max_columns;
  *area = {top, left, bottom, right};
  return true;
}

// "Sheet!", "'My Sheet'!", "[Book]Sheet!", "'[Book 1]My Sheet'!"; nothing when absent.
bool ReadPrefix(Cursor& c, std::string* workbook, std::string* sheet) {
  // A quoted prefix reads up to the closing quote, with '' standing for one quote, and must be
  // followed by '!'. An unquoted prefix is everything before a '!' that comes before any comma.
  // With no such '!', nothing is consumed, so in "A1,Sheet!B2" the first area has no prefix.
  size_t start = c.pos;
  std::string text;
  if (c.Eat('\'')) {
    while (true) {
      if (c.AtEnd()) return false;
      char ch = c.text[c.pos++];
      if (ch == '\'') {
        if (c.Eat('\'')) {
          text += '\'';
          continue;
        }
        break;
      }
      text += ch;
    }
    if (!c.Eat('!')) return false;
  } else {
    size_t bang = c.text.find('!', c.pos);
    size_t comma = c.text.find(',', c.pos);
    if (bang == std::string_view::npos || (comma != std::string_view::npos && comma < bang)) return true;
    text = std::string(c.text.substr(c.pos, bang - c.pos));
    if (text.empty()) return false;
    c.pos = bang + 1;
  }
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    *workbook = text.substr(1, close - 1);
    text = text.substr(close + 1);
  }
  // A prefix that was consumed but names no sheet fails, as in "''!A1" or "'[Book]'!A1".
  if (text.empty() && c.pos != start) return false;
  *sheet = text;
  return true;
}

// For example, with relative_to 10: absolute 8 gives "R8", relative 10 gives "R", and relative 8
// gives "R[-2]".
std::string IndexText(bool absolute, int value, int relative_to, char letter) {
  if (absolute) return fmt::format("{}{}", letter, value);
  if (value == relative_to) return std::string(1, letter);
  return fmt::format("{}[{}]", letter, value - relative_to);
}

}  // namespace

// A prefix is read before every area but kept only for the first, so "S1!A1,S2!B2" reports sheet
// S1. Spaces may lead, trail, or sit on either side of a comma.
bool ParseAddress(std::string_view text, const SheetLimits& limits, ReferenceStyle style, ParsedAddress* out,
                  int base_row, int base_column) {
  ParsedAddress result;
  Cursor c{text};
  while (c.Peek() == ' ') ++c.pos;
  // Empty or all-space text is not an address.
  if (c.AtEnd()) return false;
  bool first = true;
  while (true) {
    std::string workbook, sheet;
    if (!ReadPrefix(c, &workbook, &sheet)) return false;
    if (first) {
      result.workbook = workbook;
      result.sheet = sheet;
    }
    Area area;
    bool ok = style == ReferenceStyle::A1 ? ReadA1Area(c, limits, &area)
                                          : ReadR1C1Area(c, limits, base_row, base_column, &area);
    if (!ok) return false;
    result.areas.push_back(area);
    first = false;
    while (c.Peek() == ' ') ++c.pos;
    if (c.AtEnd()) break;
    if (!c.Eat(',')) return false;
    while (c.Peek() == ' ') ++c.pos;
  }
  *out = std::move(result);
  return true;
}

// Whole rows are tested before whole columns, so an area covering the entire sheet is written as
// rows. In A1, rows 10-25 at full width give "$10:$25", even a single row is written as "$5:$5",
// and a single cell gives "$A$1". In R1C1, a single whole row is just "R10".
std::string FormatArea(const Area& area, const SheetLimits& limits, const AddressOptions& options) {
  bool whole_columns = area.top == 1 && area.bottom == limits.max_rows;
  bool whole_rows = area.left == 1 && area.right == limits.max_columns;
  const char* row_dollar = options.row_absolute ? "$" : "";
  const char* column_dollar = options.column_absolute ? "$" : "";
  if (options.style == ReferenceStyle::A1) {
    if (whole_rows) return fmt::format("{0}{1}:{0}{2}", row_dollar, area.top, area.bottom);
    if (whole_columns)
      return fmt::format("{0}{1}:{0}{2}", column_dollar, ColumnLetters(area.left), ColumnLetters(area.right));
    std::string first = fmt::format("{}{}{}{}", column_dollar, ColumnLetters(area.left), row_dollar, area.top);
    if (area.Rows() == 1 && area.Columns() == 1) return first;
    return fmt::format("{}:{}{}{}{}", first, column_dollar, ColumnLetters(area.right), row_dollar, area.bottom);
  }
  auto row = [&](int r) { return IndexText(options.row_absolute, r, options.relative_row, 'R'); };
  auto column = [&](int c) { return IndexText(options.column_absolute, c, options.relative_column, 'C'); };
  if (whole_rows) return area.top == area.bottom ? row(area.top) : row(area.top) + ":" + row(area.bottom);
  if (whole_columns) return area.left == area.right ? column(area.left) : column(area.left) + ":" + column(area.right);
  std::string first = row(area.top) + column(area.left);
  if (area.Rows() == 1 && area.Columns() == 1) return first;
  return first + ":" + row(area.bottom) + column(area.right);
}

// Full-width bands above and below `inner` come first; the left and right pieces span only the
// rows shared with `inner`, so no two pieces overlap. For example, (1,1,5,5) around (3,3,3,3)
// gives (1,1,2,5), (4,1,5,5), (3,1,3,2) and (3,4,3,5). When `inner` covers `from`, the result is
// empty.
std::vector<Area> AreasOutside(const Area& from, const Area& inner) {
  if (!from.Intersects(inner)) return {from};
  std::vector<Area> parts;
  if (from.top < inner.top) parts.push_back({from.top, from.left, inner.top - 1, from.right});
  if (from.bottom > inner.bottom) parts.push_back({inner.bottom + 1, from.left, from.bottom, from.right});
  const int top = std::max(from.top, inner.top), bottom = std::min(from.bottom, inner.bottom);
  if (from.left < inner.left) parts.push_back({top, from.left, bottom, inner.left - 1});
  if (from.right > inner.right) parts.push_back({top, inner.right + 1, bottom, from.right});
  return parts;
}

}  // namespace platform
