#include "platform/formula/reference.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

bool IsLetter(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Moves the span [first, last] along one axis for `count` lines inserted at `at`.
// Returns false when nothing of the span is left on the sheet.
bool InsertIntoSpan(int* first, int* last, int at, int count, int max) {
  if (*first >= at) {
    *first += count;
    *last += count;
  } else if (*last >= at) {
    *last += count;  // inserting inside a block widens it
  }
  if (*first > max) return false;
  *last = std::min(*last, max);  // what is pushed past the end is dropped
  return true;
}

// The span [first, last] after the lines `at` .. `at + count - 1` are deleted.
bool DeleteFromSpan(int* first, int* last, int at, int count) {
  const int end = at + count - 1;
  if (*last < at) return true;
  if (*first > end) {
    *first -= count;
    *last -= count;
    return true;
  }
  const int new_first = *first < at ? *first : at;
  const int new_last = *last > end ? *last - count : at - 1;
  if (new_last < new_first) return false;
  *first = new_first;
  *last = new_last;
  return true;
}

// The cell-reference shapes a sheet name must not take unquoted, or the formula
// would read it as a reference: A1-style cells and R1C1-style rows, columns and cells.
bool LooksLikeCellReference(const std::string& name) {
  const size_t n = name.size();
  size_t i = 0;
  while (i < n && std::isalpha(static_cast<unsigned char>(name[i]))) ++i;
  size_t letters = i;
  size_t j = i;
  while (j < n && IsDigit(name[j])) ++j;
  if (j == n && letters >= 1 && letters <= 3 && j > letters) {
    if (ColumnNumber(std::string_view(name).substr(0, letters)) > 0) return true;
  }
  // R1C1: R, R12, C, C3, RC, R1C1 (any letter case)
  auto upper = [&](size_t k) { return static_cast<char>(std::toupper(static_cast<unsigned char>(name[k]))); };
  size_t k = 0;
  bool any = false;
  if (k < n && upper(k) == 'R') {
    ++k;
    any = true;
    while (k < n && IsDigit(name[k])) ++k;
  }
  if (k < n && upper(k) == 'C') {
    ++k;
    any = true;
    while (k < n && IsDigit(name[k])) ++k;
  }
  return any && k == n;
}

// Reads a row or column number of at most eight digits at `*i` (as a formula reads
// one); 0 when there is none or it lies beyond `max`.
int NumberAt(std::string_view text, size_t* i, int max) {
  const size_t start = *i;
  long value = 0;
  while (*i < text.size() && IsDigit(text[*i])) {
    if (*i - start < 9) value = value * 10 + (text[*i] - '0');
    ++*i;
  }
  const size_t digits = *i - start;
  return digits == 0 || digits > 8 || value < 1 || value > max ? 0 : static_cast<int>(value);
}

bool NeedsQuotes(const std::string& name, bool check_reference_shape) {
  if (name.empty()) return false;
  // Unquoted, a leading digit or dot would start a number.
  if (IsDigit(name[0]) || name[0] == '.') return true;
  for (unsigned char c : name) {
    if (!(IsLetter(c) || IsDigit(c) || c == '_' || c == '.')) return true;
  }
  return check_reference_shape && LooksLikeCellReference(name);
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

}  // namespace

std::optional<Area> AdjustArea(const Area& area, const std::string& area_sheet, const ReferenceAdjustment& change) {
  if (!SameSheetName(area_sheet, change.sheet)) return area;
  using Kind = ReferenceAdjustment::Kind;
  const SheetLimits& limits = change.limits;
  Area result = area;
  switch (change.kind) {
    case Kind::RenameSheet:
    case Kind::RenameBook: return area;
    case Kind::DeleteSheet: return std::nullopt;
    case Kind::MoveCells:
      if (!change.from.Contains(area)) return area;
      return Area{area.top + change.row_offset, area.left + change.column_offset, area.bottom + change.row_offset,
                  area.right + change.column_offset};
    case Kind::InsertRows:
    case Kind::DeleteRows: {
      if (area.top == 1 && area.bottom == limits.max_rows) return area;  // whole columns
      const int band_last = change.band_last == 0 ? limits.max_columns : change.band_last;
      if (change.band_first > area.left || band_last < area.right) return area;
      const bool kept = change.kind == Kind::InsertRows
                            ? InsertIntoSpan(&result.top, &result.bottom, change.first, change.count, limits.max_rows)
                            : DeleteFromSpan(&result.top, &result.bottom, change.first, change.count);
      if (!kept) return std::nullopt;
      return result;
    }
    case Kind::InsertColumns:
    case Kind::DeleteColumns: {
      if (area.left == 1 && area.right == limits.max_columns) return area;  // whole rows
      const int band_last = change.band_last == 0 ? limits.max_rows : change.band_last;
      if (change.band_first > area.top || band_last < area.bottom) return area;
      const bool kept =
          change.kind == Kind::InsertColumns
              ? InsertIntoSpan(&result.left, &result.right, change.first, change.count, limits.max_columns)
              : DeleteFromSpan(&result.left, &result.right, change.first, change.count);
      if (!kept) return std::nullopt;
      return result;
    }
  }
  return area;
}

bool SameSheetName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string QuoteSheetName(const std::string& sheet, const std::string& workbook) {
  if (workbook.empty()) return NeedsQuotes(sheet, true) ? Quoted(sheet) : sheet;
  // A book known by its path: the path, then its file name in brackets. A path that
  // holds a bracket itself could not be told from that form: it stays whole in brackets.
  const size_t slash = workbook.find_last_of("/\\");
  if (slash != std::string::npos && workbook.find('[') > slash)
    return Quoted(workbook.substr(0, slash + 1) + "[" + workbook.substr(slash + 1) + "]" + sheet);
  const std::string whole = "[" + workbook + "]" + sheet;
  // Within its brackets a workbook name may start with a digit: [1]Sheet1!A1, the way
  // files number the books they link to, needs no quotes.
  const bool workbook_needs_quotes = std::any_of(workbook.begin(), workbook.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return !(IsLetter(u) || IsDigit(c) || c == '_' || c == '.');
  });
  if (NeedsQuotes(sheet, true) || workbook_needs_quotes) return Quoted(whole);
  return whole;
}

bool StartsWithDriveRoot(std::string_view path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

bool ReadsAsCellReference(std::string_view text) {
  const SheetLimits limits = SheetLimits::Modern();
  const size_t n = text.size();
  size_t letters = 0;
  while (letters < n && std::isalpha(static_cast<unsigned char>(text[letters]))) ++letters;
  size_t i = letters;
  if (letters >= 1 && ColumnNumber(text.substr(0, letters)) > 0 && NumberAt(text, &i, limits.max_rows) > 0 && i == n)
    return true;
  // R1C1: an R part, a C part or both, each with an optional absolute number.
  auto part = [&](size_t* k, char letter, int max) {
    if (*k >= n || std::toupper(static_cast<unsigned char>(text[*k])) != letter) return false;
    ++*k;
    if (*k < n && IsDigit(text[*k]) && NumberAt(text, k, max) == 0) *k = n + 1;  // a number off the sheet
    return true;
  };
  size_t k = 0;
  const bool row = part(&k, 'R', limits.max_rows);
  const bool column = part(&k, 'C', limits.max_columns);
  return (row || column) && k == n;
}

std::string ColumnLetters(int column) {
  std::string letters;
  while (column > 0) {
    const int digit = (column - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>('A' + digit));
    column = (column - 1) / 26;
  }
  return letters;
}

int ColumnNumber(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return 0;
  int number = 0;
  for (char c : letters) {
    const int upper = std::toupper(static_cast<unsigned char>(c));
    if (upper < 'A' || upper > 'Z') return 0;
    number = number * 26 + (upper - 'A' + 1);
  }
  return number <= SheetLimits::Modern().max_columns ? number : 0;
}

}  // namespace platform
