#include "sheet_printer.h"

#include <algorithm>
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

}  // namespace

void PrintUsedRange(platform::Worksheet& sheet, std::ostream& out) {
  out << "Sheet " << Visible(sheet.Name()) << "\n";
  platform::Range used = sheet.UsedRange();
  const platform::Area area = used.FirstArea();

  std::vector<int> rows, columns;
  for (int r = area.top; r <= area.bottom; ++r)
    if (!sheet.RowHidden(r)) rows.push_back(r);
  for (int c = area.left; c <= area.right; ++c)
    if (!sheet.ColumnHidden(c)) columns.push_back(c);

  struct Shown {
    std::string text;
    bool right;
  };
  std::vector<std::vector<Shown>> table;
  std::vector<size_t> widths;
  for (int c : columns) widths.push_back(platform::ColumnLetters(c).size());
  for (int r : rows) {
    auto& line = table.emplace_back();
    for (size_t i = 0; i < columns.size(); ++i) {
      platform::Range cell = sheet.Cells(r, columns[i]);
      platform::Variant value = cell.Value();
      line.push_back({Visible(cell.Text()), value.IsNumeric()});
      widths[i] = std::max(widths[i], DisplayWidth(line.back().text));
    }
  }

  size_t row_width = std::to_string(area.bottom).size();
  std::string line;
  Pad(line, "", row_width, true);
  for (size_t i = 0; i < columns.size(); ++i) {
    line += " | ";
    Pad(line, platform::ColumnLetters(columns[i]), widths[i], false);
  }
  Emit(out, line);
  for (size_t j = 0; j < rows.size(); ++j) {
    Pad(line, std::to_string(rows[j]), row_width, true);
    for (size_t i = 0; i < columns.size(); ++i) {
      line += " | ";
      Pad(line, table[j][i].text, widths[i], table[j][i].right);
    }
    Emit(out, line);
  }
}

}  // namespace velmora_app
