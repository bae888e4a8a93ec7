#include "testing/book_invariants.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "platform/sheets/autofilter.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

// An account's data sheet: a copy of the template (its code name numbered after the
// template's, or none), not one of the book's own sheets.
bool IsAccountSheet(const std::string& code) {
  return code.rfind("wks", 0) != 0 || (code.rfind("wksDataTemplate", 0) == 0 && code != "wksDataTemplate");
}

// What a promised cell holds when it may hold anything but nothing.
constexpr const char* kAny = "(anything)";

// Whether `actual` is what `promised` promises.
bool Kept(const SheetCells& promised, const SheetCells& actual) {
  if (promised.size() != actual.size()) return false;
  for (auto p = promised.begin(), a = actual.begin(); p != promised.end(); ++p, ++a) {
    if (p->first != a->first || (p->second != a->second && p->second != kAny)) return false;
  }
  return true;
}

// Whether each cell of `actual` holds what it held `before` or what `written` promises it.
bool PartlyWritten(const SheetCells& before, const SheetCells& written, const SheetCells& actual) {
  std::set<std::pair<int, int>> cells;
  for (const SheetCells* sheet : {&before, &written, &actual})
    for (const auto& [at, held] : *sheet) cells.insert(at);
  auto in = [](const SheetCells& sheet, const std::pair<int, int>& at) -> std::optional<std::string> {
    auto it = sheet.find(at);
    if (it == sheet.end()) return std::nullopt;
    return it->second;
  };
  for (const auto& at : cells) {
    const std::optional<std::string> now = in(actual, at), promised = in(written, at);
    if (now == in(before, at) || now == promised || (now && promised == kAny)) continue;
    return false;
  }
  return true;
}

// The rows of a table start below its header, which is row 10 on every account sheet.
constexpr int kFirstTableRow = 11;
constexpr int kAmountColumn = 5;

// A row of the table as what its cells hold, column by column.
std::string RowText(const SheetCells& cells, int row) {
  std::string text;
  for (auto it = cells.lower_bound({row, 0}); it != cells.end() && it->first.first == row; ++it)
    text += fmt::format("{}:{}\t", it->first.second, it->second);
  return text;
}

std::multiset<std::string> Rows(const SheetCells& cells) {
  std::multiset<std::string> rows;
  int last = 0;
  for (const auto& [at, held] : cells) {
    if (at.first < kFirstTableRow || at.first == last) continue;
    last = at.first;
    rows.insert(RowText(cells, at.first));
  }
  return rows;
}

// The transactions of a sheet: the rows of its table with anything in them, and the sum of
// the numbers in their Amount column.
std::string Figures(const SheetCells& cells) {
  long count = 0;
  double sum = 0;
  int last = 0;
  for (const auto& [at, held] : cells) {
    if (at.first < kFirstTableRow) continue;
    if (at.first != last) ++count;
    last = at.first;
    if (at.second == kAmountColumn) sum += std::strtod(held.c_str(), nullptr);
  }
  return fmt::format("{} rows, amounts summing to {:.2f}", count, sum);
}

std::string CellName(int row, int column) {
  std::string letters;
  for (int c = column; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

// The cells of `expected` and `actual` that differ, a few of them, as lines.
std::vector<std::string> CellDifferences(const std::string& sheet, const SheetCells& expected,
                                         const SheetCells& actual) {
  std::vector<std::string> lines;
  std::map<std::pair<int, int>, std::pair<std::string, std::string>> differ;
  for (const auto& [at, held] : expected) {
    auto it = actual.find(at);
    if (it == actual.end() || (it->second != held && held != kAny))
      differ[at] = {held, it == actual.end() ? "nothing" : it->second};
  }
  for (const auto& [at, held] : actual) {
    if (!expected.count(at)) differ[at] = {"nothing", held};
  }
  for (const auto& [at, pair] : differ) {
    if (lines.size() == 12) {
      lines.push_back(fmt::format("  ... {} cells in all", differ.size()));
      break;
    }
    lines.push_back(
        fmt::format("  '{}'!{}: expected {}, holds {}", sheet, CellName(at.first, at.second), pair.first, pair.second));
  }
  return lines;
}

// The cells of the sheet after `paste` as it promises them, from the cells before; none
// when the paste does not fit, and `clear` false for a cut whose paste was written but
// whose source was not emptied.
std::optional<SheetCells> Promised(const SheetCells& before, const PasteGesture& paste, bool clear) {
  SheetCells after = before;
  const platform::Area& from = paste.source;
  auto held = [&](int row, int column) -> std::optional<std::string> {
    auto it = before.find({row, column});
    if (it == before.end()) return std::nullopt;
    return it->second;
  };
  auto put = [&](int row, int column, const std::optional<std::string>& value) {
    if (value) {
      after[{row, column}] = *value;
    } else {
      after.erase({row, column});
    }
  };
  if (paste.host_cut) {
    // The host's own cut moves every cell of its source, hidden or not, to the paste's
    // first cell.
    for (int r = from.top; r <= from.bottom; ++r)
      for (int c = from.left; c <= from.right; ++c) put(r, c, std::nullopt);
    for (int r = from.top; r <= from.bottom; ++r)
      for (int c = from.left; c <= from.right; ++c)
        put(paste.selection.top + r - from.top, paste.selection.left + c - from.left, held(r, c));
    return after;
  }
  // A copy takes the rows the filter shows (all of them when it hides every one).
  std::vector<int> rows;
  for (int r = from.top; r <= from.bottom; ++r)
    if (std::find(paste.filtered_rows.begin(), paste.filtered_rows.end(), r) == paste.filtered_rows.end())
      rows.push_back(r);
  if (rows.empty())
    for (int r = from.top; r <= from.bottom; ++r) rows.push_back(r);
  const int block_rows = static_cast<int>(rows.size()), block_columns = from.Columns();
  const platform::Area& aim = paste.selection;
  int height = block_rows, width = block_columns;
  if (paste.own_paste) {
    // The add-in keeps a selection that the block tiles, else pastes one block at its
    // first cell.
    if (aim.Rows() % block_rows == 0 && aim.Columns() % block_columns == 0) {
      height = aim.Rows();
      width = aim.Columns();
    }
  } else {
    // The host: a single row or column takes the block's size, a multiple tiles it.
    if (aim.Rows() != 1) {
      if (aim.Rows() % block_rows != 0) return std::nullopt;
      height = aim.Rows();
    }
    if (aim.Columns() != 1) {
      if (aim.Columns() % block_columns != 0) return std::nullopt;
      width = aim.Columns();
    }
  }
  const platform::Area area{aim.top, aim.left, aim.top + height - 1, aim.left + width - 1};
  // One cell the add-in pastes into a table with an AutoFilter is written, as its formula's
  // text, into the rows shown only: a formula or a text may read otherwise there.
  const bool rows_shown_only = paste.own_paste && paste.autofilter && from.Rows() == 1 && from.Columns() == 1;
  for (int r = area.top; r <= area.bottom; ++r) {
    const bool hidden = std::find(paste.hidden_rows.begin(), paste.hidden_rows.end(), r) != paste.hidden_rows.end();
    if (rows_shown_only && hidden) continue;
    for (int c = area.left; c <= area.right; ++c) {
      std::optional<std::string> value =
          held(rows[(r - area.top) % block_rows], from.left + (c - area.left) % block_columns);
      if (rows_shown_only && value && !value->empty() && (value->front() == '=' || value->front() == '"')) value = kAny;
      put(r, c, value);
    }
  }
  if (paste.cut && paste.own_paste && clear) {
    for (int r : rows)
      for (int c = from.left; c <= from.right; ++c)
        if (!area.Contains(r, c)) put(r, c, std::nullopt);
  }
  return after;
}

}  // namespace

AccountCells TakeAccountCells(const platform::WorkbookSnapshot& book) {
  AccountCells cells;
  for (const auto& sheet : book.sheets) {
    // The data sheets of deleted accounts, kept hidden for an Undo, are no longer the user's.
    if (!IsAccountSheet(sheet.code_name) || sheet.visible != platform::SheetVisibility::Visible) continue;
    SheetCells& held = cells[sheet.name];
    for (const auto& [at, cell] : sheet.cells) {
      if (!cell.formula.empty()) {
        held[at] = cell.formula;
      } else if (cell.value.IsDate()) {
        // A date is the number a file holds, whether its cell's format shows it as a date
        // or, pasted without its format, does not.
        held[at] = platform::Variant(cell.value.DateValue()).DebugString();
      } else if (!cell.value.IsEmpty()) {
        held[at] = cell.value.DebugString();
      }
    }
  }
  return cells;
}

std::vector<std::string> TransactionsNotKept(const AccountCells& before, const AccountCells& after) {
  std::vector<std::string> lines;
  for (const auto& [sheet, cells] : before) {
    auto it = after.find(sheet);
    const SheetCells none;
    const SheetCells& now = it == after.end() ? none : it->second;
    if (Rows(cells) == Rows(now)) continue;
    lines.push_back(fmt::format("  '{}' held {}, holds {}", sheet, Figures(cells), Figures(now)));
  }
  for (const auto& [sheet, cells] : after) {
    if (!before.count(sheet)) lines.push_back(fmt::format("  '{}' is new, with {}", sheet, Figures(cells)));
  }
  return lines;
}

std::vector<std::string> FiguresNotKept(const AccountCells& before, const AccountCells& after) {
  std::vector<std::string> lines;
  for (const auto& [sheet, cells] : before) {
    auto it = after.find(sheet);
    const SheetCells none;
    const std::string now = Figures(it == after.end() ? none : it->second);
    if (Figures(cells) != now) lines.push_back(fmt::format("  '{}' held {}, holds {}", sheet, Figures(cells), now));
  }
  for (const auto& [sheet, cells] : after) {
    if (!before.count(sheet)) lines.push_back(fmt::format("  '{}' is new, with {}", sheet, Figures(cells)));
  }
  return lines;
}

std::vector<int> FilteredRows(const platform::Worksheet& sheet, const platform::Area& area) {
  std::vector<int> rows;
  const platform::AutoFilterState* filter = sheet.AutoFilter();
  if (filter == nullptr || !sheet.FilterMode()) return rows;
  for (int r = std::max(area.top, filter->range.top + 1); r <= std::min(area.bottom, filter->range.bottom); ++r)
    if (sheet.RowHidden(r)) rows.push_back(r);
  return rows;
}

std::vector<std::string> PasteNotAsPromised(const AccountCells& before, const AccountCells& after,
                                            const PasteGesture& paste) {
  std::vector<std::string> lines;
  for (const auto& [sheet, cells] : before) {
    if (sheet == paste.sheet) continue;
    auto it = after.find(sheet);
    if (it == after.end() || it->second != cells) lines.push_back(fmt::format("  '{}' changed too", sheet));
  }
  const auto in_before = before.find(paste.sheet);
  const auto in_after = after.find(paste.sheet);
  if (in_before == before.end() || in_after == after.end()) {
    lines.push_back(fmt::format("  '{}' is gone", paste.sheet));
    return lines;
  }
  const SheetCells& was = in_before->second;
  const SheetCells& now = in_after->second;
  const std::optional<SheetCells> promised = Promised(was, paste, true);
  if (!promised) {
    // A paste that does not fit is refused and writes nothing.
    if (now == was) return lines;
    lines.push_back(fmt::format("  the paste does not fit, yet '{}' changed:", paste.sheet));
    const auto cells = CellDifferences(paste.sheet, was, now);
    lines.insert(lines.end(), cells.begin(), cells.end());
    return lines;
  }
  if (Kept(*promised, now)) return lines;
  // A paste refused (a locked cell) writes nothing, or, written cell by cell into the rows
  // a filter shows, what it wrote before the locked cell; the add-in's paste of a cut may
  // be written before the source turns out locked, and then leaves the source as it was.
  // Each cell holds what it held or what the paste promised it, and the Undo takes back
  // whatever was written.
  if (paste.refused) {
    const std::optional<SheetCells> written = Promised(was, paste, false);
    if (written && PartlyWritten(was, *written, now)) return lines;
  }
  lines.push_back(fmt::format("  '{}' held {}, holds {}; where it differs from the paste promised:", paste.sheet,
                              Figures(was), Figures(now)));
  const auto cells = CellDifferences(paste.sheet, *promised, now);
  lines.insert(lines.end(), cells.begin(), cells.end());
  return lines;
}

void RandomClipboardAreas(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& source,
                          std::string& target) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, std::max(low, high))(rng); };
  TASSheetParams p;
  int first = kFirstTableRow, last = kFirstTableRow;
  if (bASReadSheetParams(ws, p)) {
    first = static_cast<int>(p.lFirstRow) + 1;
    last = std::max(first, static_cast<int>(p.lLastRow));
  }
  // Mostly whole rows of the table (Date to Comments), now and then a few columns.
  int left = 2, right = 8;
  if (pick(0, 3) == 0) {
    left = pick(1, 9);
    right = std::min(9, left + pick(0, 2));
  }
  const int top = pick(first, last);
  // Mostly rows of the table, now and then reaching below it.
  const int bottom = top + pick(0, pick(0, 3) == 0 ? 3 : std::min(3, last - top));
  source = fmt::format("{}:{}", CellName(top, left), CellName(bottom, right));
  // Mostly a cell of the same column in the table, now and then one of the rows below it
  // (locked, so the paste is refused); now and then a larger selection, tiled by the
  // block or not.
  const int row = pick(0, 4) == 0 ? pick(last + 1, last + 3) : pick(first, last);
  const int column = pick(0, 3) == 0 ? pick(1, 9) : left;
  if (pick(0, 3) != 0) {
    target = CellName(row, column);
  } else {
    target = fmt::format("{}:{}", CellName(row, column),
                         CellName(row + pick(0, 2 * (bottom - top + 1)), column + pick(0, 1) * (right - left)));
  }
}

}  // namespace velmora
