#include "sheet_printer.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/sheets/range.h"
#include "terminal_text.h"

namespace velmora_app {
namespace {

// Display width in characters: UTF-8 continuation bytes take no column.
size_t DisplayWidth(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void Pad(std::string& line, const std::string& text, size_t width, bool right) {
  std::string fill(width - std::min(width, DisplayWidth(text)), ' ');
  line += right ? fill + text : text + fill;
}

// Lines end without trailing blanks, so printed tables compare cleanly in tests.
void Emit(std::ostream& out, std::string& line) {
  line.erase(line.find_last_not_of(' ') + 1);
  out << line << "\n";
  line.clear();
}

struct Shown {
  std::string text;
  bool right;
};

// The most lines without a cell printed in a row: a longer run between two filled lines
// (or at the used range's edge, where formats alone reach) is left out, and the row
// numbers or column letters show the jump. A sheet with cells in A1 and XFD1048576 prints
// as two rows of two columns, not as the seventeen billion positions between them.
constexpr int kMostEmptyLines = 20;

// The lines from `first` to `last` to print, given those holding a cell (ascending).
std::vector<int> PrintedLines(int first, int last, const std::vector<int>& filled) {
  std::vector<int> lines;
  int from = first;          // the first line not yet looked at
  auto gap = [&](int end) {  // the empty lines from `from` to before `end`
    if (end - from <= kMostEmptyLines)
      for (int i = from; i < end; ++i) lines.push_back(i);
  };
  for (int line : filled) {
    gap(line);
    lines.push_back(line);
    from = line + 1;
  }
  gap(last + 1);
  return lines;
}

}  // namespace

void PrintUsedRange(platform::Worksheet& sheet, std::ostream& out) {
  out << "Sheet " << Visible(sheet.Name()) << "\n";
  platform::Range used = sheet.UsedRange();
  const platform::Area area = used.FirstArea();

  // Only the cells that exist are read, each once.
  std::map<int, std::vector<std::pair<int, Shown>>> texts;  // by row, in column order
  std::vector<int> filled_rows, filled_columns;
  sheet.ForEachCell(area, [&](int r, int c, const platform::Cell&) {
    platform::Range cell = sheet.Cells(r, c);
    texts[r].push_back({c, {Visible(cell.Text()), cell.Value().IsNumeric()}});
    filled_columns.push_back(c);
  });
  for (const auto& [r, cells] : texts) filled_rows.push_back(r);
  std::sort(filled_columns.begin(), filled_columns.end());
  filled_columns.erase(std::unique(filled_columns.begin(), filled_columns.end()), filled_columns.end());

  std::vector<int> rows, columns;
  for (int r : PrintedLines(area.top, area.bottom, filled_rows))
    if (!sheet.RowHidden(r)) rows.push_back(r);
  for (int c : PrintedLines(area.left, area.right, filled_columns))
    if (!sheet.ColumnHidden(c)) columns.push_back(c);

  std::vector<size_t> widths;
  std::map<int, size_t> index_of;  // a printed column's place
  for (int c : columns) {
    index_of[c] = widths.size();
    widths.push_back(platform::ColumnLetters(c).size());
  }
  for (int r : rows) {
    auto found = texts.find(r);
    if (found == texts.end()) continue;
    for (const auto& [c, shown] : found->second)
      if (auto i = index_of.find(c); i != index_of.end())
        widths[i->second] = std::max(widths[i->second], DisplayWidth(shown.text));
  }

  size_t row_width = std::to_string(area.bottom).size();
  std::string line;
  Pad(line, "", row_width, true);
  for (size_t i = 0; i < columns.size(); ++i) {
    line += " | ";
    Pad(line, platform::ColumnLetters(columns[i]), widths[i], false);
  }
  Emit(out, line);
  static const std::vector<std::pair<int, Shown>> kNoCells;
  for (int r : rows) {
    auto found = texts.find(r);
    const auto& cells = found != texts.end() ? found->second : kNoCells;
    auto next = cells.begin();
    Pad(line, std::to_string(r), row_width, true);
    for (size_t i = 0; i < columns.size(); ++i) {
      while (next != cells.end() && next->first < columns[i]) ++next;
      const bool here = next != cells.end() && next->first == columns[i];
      line += " | ";
      Pad(line, here ? next->second.text : "", widths[i], here && next->second.right);
    }
    Emit(out, line);
  }
}

}  // namespace velmora_app
