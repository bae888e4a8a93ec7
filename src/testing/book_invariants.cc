#include "testing/book_invariants.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "platform/sheets/autofilter.h"
#include "platform/values/date_formats.h"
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
constexpr int kIDColumn = 1;
constexpr int kAmountColumn = 5;

// The table's last row, as the add-in reads it: the last row with an ID before more than
// five empty ID cells in a row; the header row while there is none.
int LastTableRow(const SheetCells& cells) {
  int last = kFirstTableRow - 1;
  for (auto it = cells.lower_bound({kFirstTableRow, 0}); it != cells.end(); ++it) {
    if (it->first.second != kIDColumn) continue;
    if (it->first.first - last > 6) break;
    last = it->first.first;
  }
  return last;
}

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

// The rows of the source a cut or copy took: those the filter showed when it was made (all
// of them when it hid every one), whatever the filter shows at its paste.
std::vector<int> TakenRows(const PasteGesture& paste) {
  const platform::Area& from = paste.source;
  std::vector<int> rows;
  for (int r = from.top; r <= from.bottom; ++r)
    if (std::find(paste.filtered_rows.begin(), paste.filtered_rows.end(), r) == paste.filtered_rows.end())
      rows.push_back(r);
  if (rows.empty())
    for (int r = from.top; r <= from.bottom; ++r) rows.push_back(r);
  return rows;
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
  const std::vector<int> rows = TakenRows(paste);
  if (paste.host_cut) {
    // The host's own cut moves the cells of the rows it took, one block (it refuses rows
    // shown apart), to the paste's first cell.
    for (int r : rows)
      for (int c = from.left; c <= from.right; ++c) put(r, c, std::nullopt);
    for (int r : rows)
      for (int c = from.left; c <= from.right; ++c)
        put(paste.selection.top + r - rows.front(), paste.selection.left + c - from.left, held(r, c));
    return after;
  }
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
  auto hidden = [&](int r) {
    return std::find(paste.hidden_rows.begin(), paste.hidden_rows.end(), r) != paste.hidden_rows.end();
  };
  // The rows the paste writes, each with the block row it gets. In a table with an
  // AutoFilter the add-in writes the rows shown only: one cell taken goes into each row
  // shown of the selection, as its formula's text (a formula or a text may read otherwise
  // there); the rows of a block each into the next row shown from the area's first row,
  // an area of several blocks taking as many whole blocks as its rows shown hold.
  const bool filtered = paste.own_paste && paste.autofilter;
  const bool one_cell = filtered && block_rows == 1 && block_columns == 1;
  std::vector<std::pair<int, int>> landing;  // row written, block row
  if (filtered && !one_cell) {
    int shown = 0;
    for (int r = area.top; r <= area.bottom; ++r) shown += hidden(r) ? 0 : 1;
    const int wanted = std::max(1, shown / block_rows) * block_rows;
    for (int r = area.top; static_cast<int>(landing.size()) < wanted; ++r) {
      if (!hidden(r)) landing.push_back({r, static_cast<int>(landing.size()) % block_rows});
    }
  } else {
    for (int r = area.top; r <= area.bottom; ++r) {
      if (!one_cell || !hidden(r)) landing.push_back({r, (r - area.top) % block_rows});
    }
  }
  std::set<std::pair<int, int>> written;
  for (const auto& [r, block_row] : landing) {
    for (int c = area.left; c <= area.right; ++c) {
      std::optional<std::string> value = held(rows[block_row], from.left + (c - area.left) % block_columns);
      if (one_cell && value && !value->empty() && (value->front() == '=' || value->front() == '"')) value = kAny;
      put(r, c, value);
      written.insert({r, c});
    }
  }
  if (paste.cut && paste.own_paste && clear) {
    for (int r : rows)
      for (int c = from.left; c <= from.right; ++c)
        if (!written.count({r, c})) put(r, c, std::nullopt);
  }
  return after;
}

// The rows of the table that the add-in's paste found hidden and wrote all the same. A cut
// whose own rows the filter hid by the time of its paste still moves them: those cells are
// the cut's, not the paste's. A row the filter hid when the cut was made is not the cut's.
std::vector<std::string> HiddenRowsWritten(const SheetCells& was, const SheetCells& now, const PasteGesture& paste) {
  std::vector<std::string> lines;
  if (!paste.own_paste || paste.host_cut) return lines;
  const std::vector<int> taken = TakenRows(paste);
  auto cut_cell = [&](int r, int c) {
    return paste.cut && paste.source.Contains(r, c) && std::find(taken.begin(), taken.end(), r) != taken.end();
  };
  auto row_text = [&](const SheetCells& cells, int r) {
    SheetCells row;
    for (auto it = cells.lower_bound({r, 0}); it != cells.end() && it->first.first == r; ++it)
      if (!cut_cell(r, it->first.second)) row.insert(*it);
    return RowText(row, r);
  };
  for (int r : paste.hidden_rows) {
    if (r < kFirstTableRow || row_text(was, r) == row_text(now, r)) continue;
    lines.push_back(fmt::format("  the paste wrote row {} of '{}', which was hidden: {}-> {}", r, paste.sheet,
                                row_text(was, r), row_text(now, r)));
  }
  return lines;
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

std::vector<std::string> SortNotAsPromised(const AccountCells& before, const AccountCells& after) {
  std::vector<std::string> lines = FiguresNotKept(before, after);
  for (const auto& [sheet, cells] : before) {
    auto it = after.find(sheet);
    if (it == after.end()) continue;
    const int last = LastTableRow(cells);
    auto outside = [last](const SheetCells& all) {
      SheetCells kept;
      for (const auto& [at, held] : all)
        if (at.first < kFirstTableRow || at.first > last) kept.emplace(at, held);
      return kept;
    };
    const std::vector<std::string> moved = CellDifferences(sheet, outside(cells), outside(it->second));
    if (moved.empty()) continue;
    lines.push_back(fmt::format("  '{}' changed outside its table's rows 11 to {}:", sheet, last));
    lines.insert(lines.end(), moved.begin(), moved.end());
  }
  return lines;
}

std::vector<std::string> AddedRowsHidden(const platform::WorkbookSnapshot& before,
                                         const platform::WorkbookSnapshot& after) {
  // The ID stands in the first column of both kinds of table.
  constexpr int kIDColumn = 1;
  const auto ids = [](const platform::SheetSnapshot& sheet) {
    std::set<std::string> held;
    for (const auto& [at, cell] : sheet.cells)
      if (at.second == kIDColumn && !cell.value.IsEmpty()) held.insert(cell.value.DebugString());
    return held;
  };
  std::vector<std::string> lines;
  for (const auto& sheet : after.sheets) {
    if (!(IsAccountSheet(sheet.code_name) || sheet.code_name == "wksAdjustments") ||
        sheet.visible != platform::SheetVisibility::Visible)
      continue;
    std::set<std::string> held;
    for (const auto& was : before.sheets)
      if (was.name == sheet.name) held = ids(was);
    for (const auto& [at, cell] : sheet.cells) {
      if (at.second != kIDColumn || cell.value.IsEmpty() || held.count(cell.value.DebugString()) != 0) continue;
      const auto row = sheet.rows.find(at.first);
      if (row != sheet.rows.end() && row->second.hidden)
        lines.push_back(
            fmt::format("  '{}' row {} ({}) was added hidden", sheet.name, at.first, cell.value.DebugString()));
    }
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
  // Whatever else it does, a paste never writes a row the filter hides.
  const std::vector<std::string> hidden_written = HiddenRowsWritten(was, now, paste);
  lines.insert(lines.end(), hidden_written.begin(), hidden_written.end());
  const std::optional<SheetCells> promised = Promised(was, paste, true);
  if (!promised) {
    // A paste that does not fit is refused and writes nothing.
    if (now == was) return lines;
    lines.push_back(fmt::format("  the paste does not fit, yet '{}' changed:", paste.sheet));
    const auto cells = CellDifferences(paste.sheet, was, now);
    lines.insert(lines.end(), cells.begin(), cells.end());
    return lines;
  }
  if (Kept(*promised, now) && hidden_written.empty()) return lines;
  // A paste refused (a locked cell) writes nothing, or, written cell by cell into the rows
  // a filter shows, what it wrote before the locked cell; the add-in's paste of a cut may
  // be written before the source turns out locked, and then leaves the source as it was.
  // Each cell holds what it held or what the paste promised it, and the Undo takes back
  // whatever was written.
  if (paste.refused) {
    const std::optional<SheetCells> written = Promised(was, paste, false);
    if (written && PartlyWritten(was, *written, now) && hidden_written.empty()) return lines;
  }
  lines.push_back(fmt::format("  '{}' held {}, holds {}; where it differs from the paste promised:", paste.sheet,
                              Figures(was), Figures(now)));
  const auto cells = CellDifferences(paste.sheet, *promised, now);
  lines.insert(lines.end(), cells.begin(), cells.end());
  return lines;
}

bool IsPastedDateFormat(const std::string& difference, const PasteGesture& paste) {
  if (!paste.own_paste || !paste.autofilter || paste.source.Columns() != 1) return false;
  // The copy took one cell: one row shown, or a single row.
  const int shown = paste.source.Rows() - static_cast<int>(paste.filtered_rows.size());
  if ((shown > 0 ? shown : paste.source.Rows()) != 1) return false;
  // "sheet 'S' H13: <cell before> -> <cell after>", each cell "<value> [... numfmt=F ...]".
  const std::string prefix = "sheet '" + paste.sheet + "' ";
  if (difference.rfind(prefix, 0) != 0) return false;
  const size_t colon = difference.find(": ", prefix.size());
  const size_t arrow = difference.find(" -> ", colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || arrow == std::string::npos) return false;
  const std::string cell = difference.substr(prefix.size(), colon - prefix.size());
  const size_t digits = cell.find_first_of("0123456789");
  if (digits == 0 || digits == std::string::npos) return false;
  int column = 0;
  for (size_t i = 0; i < digits; ++i) column = column * 26 + (cell[i] - 'A' + 1);
  const int row = std::atoi(cell.c_str() + digits);
  if (!paste.selection.Contains(row, column)) return false;
  // The two sides alike but for the number format, which became a date's.
  auto without_format = [](std::string side, std::string& format) {
    const size_t at = side.find(" numfmt=");
    if (at == std::string::npos) return side;
    const size_t end = side.find(' ', at + 1);
    format = side.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    side.erase(at, end == std::string::npos ? std::string::npos : end - at);
    return side;
  };
  std::string format_before, format_after;
  const std::string before = without_format(difference.substr(colon + 2, arrow - colon - 2), format_before);
  const std::string after = without_format(difference.substr(arrow + 4), format_after);
  return before == after && format_before != format_after && platform::IsDateFormat(format_after) &&
         !platform::IsDateFormat(format_before);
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
