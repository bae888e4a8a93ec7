#include "platform/sheets/snapshot.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "platform/sheets/workbook.h"

namespace platform {

namespace {

std::string CellName(int row, int column) { return ColumnLetters(column) + std::to_string(row); }

std::string AreaText(const Area& a) {
  return a.Count() == 1 ? CellName(a.top, a.left) : CellName(a.top, a.left) + ":" + CellName(a.bottom, a.right);
}

std::string AreasText(const std::vector<Area>& areas) {
  std::string text;
  for (const Area& a : areas) text += (text.empty() ? "" : ",") + AreaText(a);
  return text;
}

std::string FormatText(const CellFormat& f) {
  auto color = [](long rgb, int index, const ThemeColor& theme) {
    std::string text = index == 0 ? fmt::format("{:06X}", rgb) : fmt::format("{:06X}#{}", rgb, index);
    if (theme.Given()) text += fmt::format("~theme{}{:+}", theme.index, theme.tint);
    return text;
  };
  std::string borders;
  for (const Border& b : f.borders)
    borders += (borders.empty() ? "" : "/") +
               (b.line_style == kXlNone
                    ? std::string("none")
                    : fmt::format("{},{},{}", b.line_style, b.weight, color(b.color, b.color_index, b.theme_color)));
  return fmt::format(
      "style={} numfmt={} font={} {} bold={} italic={} color={} fill={} align={} wrap={} locked={} "
      "hidden={} borders={}",
      f.style, f.number_format, f.font_name, f.font_size, f.bold, f.italic, color(f.font_color, 0, f.font_theme_color),
      f.has_fill ? color(f.fill_color, f.fill_color_index, f.fill_theme_color) : "none",
      static_cast<int>(f.horizontal_alignment),
      f.wrap_text, f.locked, f.formula_hidden, borders);
}

std::string LineText(const LineInfo& info, const FormatTable&) {
  return fmt::format("size={}{} hidden={} format={}", info.size, info.fitted ? " (fitted)" : "", info.hidden,
                     info.has_format ? "own" : "none");
}

std::string RuleText(const ValidationEntry& v) {
  const ValidationRule& r = v.rule;
  return fmt::format("{} type={} alert={} f1={} f2={} blank={} dropdown={} input={} error={} '{}' '{}' '{}' '{}'",
                     AreasText(v.areas), static_cast<int>(r.type), static_cast<int>(r.alert_style), r.formula1,
                     r.formula2, r.ignore_blank, r.in_cell_dropdown, r.show_input, r.show_error, r.input_title,
                     r.input_message, r.error_title, r.error_message);
}

// The cells a set of areas covers, written one way only: column spans whose columns have
// the same row runs, left to right, each as its rectangles top to bottom. Overlapping or
// split areas over the same cells give the same text.
std::string CanonicalAreasText(const std::vector<Area>& areas) {
  if (areas.empty()) return "";
  int first = areas.front().left, last = areas.front().right;
  for (const Area& a : areas) first = std::min(first, a.left), last = std::max(last, a.right);
  auto runs_of = [&](int column) {
    std::vector<std::pair<int, int>> runs;
    for (const Area& a : areas)
      if (a.left <= column && column <= a.right) runs.emplace_back(a.top, a.bottom);
    std::sort(runs.begin(), runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : runs) {
      if (!merged.empty() && r.first <= merged.back().second + 1) {
        merged.back().second = std::max(merged.back().second, r.second);
      } else {
        merged.push_back(r);
      }
    }
    return merged;
  };
  std::string text;
  int span_start = first;
  std::vector<std::pair<int, int>> span_runs = runs_of(first);
  auto close = [&](int span_end) {
    for (const auto& [top, bottom] : span_runs)
      text += (text.empty() ? "" : ",") + AreaText(Area{top, span_start, bottom, span_end});
  };
  for (int column = first + 1; column <= last + 1; ++column) {
    std::vector<std::pair<int, int>> runs = column <= last ? runs_of(column) : decltype(runs){};
    if (column <= last && runs == span_runs) continue;
    close(column - 1);
    span_start = column;
    span_runs = std::move(runs);
  }
  return text;
}

// A sheet's validations by rule, each with the cells it covers: how the host happens to
// split the rule's areas into records is no difference a user could see.
std::string ValidationsText(const std::vector<ValidationEntry>& entries) {
  std::map<std::string, std::vector<Area>> by_rule;
  for (const ValidationEntry& v : entries) {
    ValidationEntry rule_only{{}, v.rule};
    auto& areas = by_rule[RuleText(rule_only)];
    areas.insert(areas.end(), v.areas.begin(), v.areas.end());
  }
  std::string text;
  for (const auto& [rule, areas] : by_rule) text += "{" + CanonicalAreasText(areas) + rule + "}";
  return text;
}

std::string LinkText(const Hyperlink& h) {
  return fmt::format("{} address='{}' sub='{}' tip='{}' text='{}'", AreaText(h.anchor), h.address, h.sub_address,
                     h.screen_tip, h.text_to_display);
}

// A criterion, a list of values (FilterValues) item by item.
std::string CriterionText(const Variant& criterion) {
  if (!criterion.IsArray()) return criterion.DebugString();
  std::string text;
  const VariantArray& values = criterion.Array();
  for (long r = 1; r <= values.Rows(); ++r)
    for (long c = 1; c <= values.Columns(); ++c) text += (text.empty() ? "" : ",") + values(r, c).DebugString();
  return "{" + text + "}";
}

std::string FilterText(const SheetSnapshot& s) {
  if (!s.has_autofilter) return "none";
  std::string text = AreaText(s.autofilter.range);
  for (size_t i = 0; i < s.autofilter.filters.size(); ++i) {
    const ColumnFilter& f = s.autofilter.filters[i];
    if (f.on)
      text += fmt::format(" [{}: {} op={} {}]", i + 1, CriterionText(f.criteria1), static_cast<int>(f.op),
                          CriterionText(f.criteria2));
  }
  return text;
}

std::string ProtectionText(const SheetSnapshot& s) {
  if (!s.protected_contents) return "unprotected";
  const ProtectionOptions& p = s.protection;
  return fmt::format("protected ui_only={} allow={}{}{}{}{}{}{}{}{}{}{} no_select={}{}", p.user_interface_only,
                     p.allow_formatting_cells, p.allow_formatting_columns, p.allow_formatting_rows,
                     p.allow_inserting_columns, p.allow_inserting_rows, p.allow_inserting_hyperlinks,
                     p.allow_deleting_columns, p.allow_deleting_rows, p.allow_sorting, p.allow_filtering,
                     p.allow_using_pivot_tables, p.no_selecting_locked_cells, p.no_selecting_unlocked_cells);
}

template <typename Map, typename Text>
void CompareMaps(const Map& before, const Map& after, const std::string& prefix, Text text,
                 std::vector<std::string>* out) {
  auto b = before.begin();
  auto a = after.begin();
  while (b != before.end() || a != after.end()) {
    if (a == after.end() || (b != before.end() && b->first < a->first)) {
      out->push_back(fmt::format("{}{}: {} -> (none)", prefix, text(b->first), b->second));
      ++b;
    } else if (b == before.end() || a->first < b->first) {
      out->push_back(fmt::format("{}{}: (none) -> {}", prefix, text(a->first), a->second));
      ++a;
    } else {
      if (b->second != a->second)
        out->push_back(fmt::format("{}{}: {} -> {}", prefix, text(b->first), b->second, a->second));
      ++a;
      ++b;
    }
  }
}

}  // namespace

WorkbookSnapshot WorkbookSnapshot::Take(const Workbook& book) {
  WorkbookSnapshot snapshot;
  snapshot.structure_protected = book.ProtectStructure();
  const FormatTable& formats = book.Formats();
  for (const auto& sheet : book.Worksheets()) {
    SheetSnapshot s;
    s.name = sheet->Name();
    s.code_name = sheet->CodeName();
    s.visible = sheet->Visible();
    s.tab_color_index = sheet->TabColorIndex();
    s.display_page_breaks = sheet->DisplayPageBreaks();
    s.zoom = sheet->Zoom();
    sheet->Store().ForEachCell([&](int row, int column, const Cell& cell) {
      CellSnapshot c;
      c.value = cell.value;
      if (cell.formula) c.formula = cell.formula->ToR1C1(sheet->ContextAt(row, column));
      c.format = formats.Get(cell.format);
      if (!cell.IsFilled() && c.format == formats.Get(FormatTable::kDefault)) return;
      s.cells.emplace(std::make_pair(row, column), std::move(c));
    });
    s.rows = sheet->RowInfos();
    s.columns = sheet->ColumnInfos();
    s.merged = sheet->MergedAreas();
    s.protected_contents = sheet->ProtectContents();
    s.protection = sheet->Protection();
    s.validations = sheet->Validations();
    s.hyperlinks = sheet->Hyperlinks();
    if (const AutoFilterState* filter = sheet->AutoFilter()) {
      s.has_autofilter = true;
      s.autofilter = *filter;
    }
    snapshot.sheets.push_back(std::move(s));
  }
  for (const auto& name : const_cast<Workbook&>(book).WorkbookNames().All())
    snapshot.names[name->FullName()] = NameSnapshot{name->RefersToR1C1(), name->Visible()};
  for (const Style* style : book.Styles().All())
    snapshot.styles[style->name] =
        fmt::format("built_in={} includes={}{}{}{}{}{} [{}]", style->built_in, style->include_number,
                    style->include_font, style->include_alignment, style->include_border, style->include_patterns,
                    style->include_protection, FormatText(style->format));
  for (int i = 1; i <= kPaletteSize; ++i) snapshot.palette.push_back(book.Colors(i));
  return snapshot;
}

std::vector<std::string> Differences(const WorkbookSnapshot& before, const WorkbookSnapshot& after) {
  std::vector<std::string> out;
  auto sheet_names = [](const WorkbookSnapshot& s) {
    std::string text;
    for (const SheetSnapshot& sheet : s.sheets) text += (text.empty() ? "" : ", ") + sheet.name;
    return text;
  };
  if (sheet_names(before) != sheet_names(after))
    out.push_back(fmt::format("sheets: [{}] -> [{}]", sheet_names(before), sheet_names(after)));
  if (before.structure_protected != after.structure_protected)
    out.push_back(fmt::format("structure protected: {} -> {}", before.structure_protected, after.structure_protected));

  std::map<std::string, std::string> names_before, names_after;
  for (const auto& [name, n] : before.names)
    names_before[name] = fmt::format("{} visible={}", n.refers_to_r1c1, n.visible);
  for (const auto& [name, n] : after.names)
    names_after[name] = fmt::format("{} visible={}", n.refers_to_r1c1, n.visible);
  CompareMaps(
      names_before, names_after, "name ", [](const std::string& n) { return n; }, &out);
  CompareMaps(
      before.styles, after.styles, "style ", [](const std::string& n) { return n; }, &out);
  for (size_t i = 0; i < before.palette.size() && i < after.palette.size(); ++i)
    if (before.palette[i] != after.palette[i])
      out.push_back(fmt::format("palette {}: {:06X} -> {:06X}", i + 1, before.palette[i], after.palette[i]));

  for (const SheetSnapshot& b : before.sheets) {
    const SheetSnapshot* a = nullptr;
    for (const SheetSnapshot& candidate : after.sheets)
      if (candidate.code_name == b.code_name || candidate.name == b.name) {
        a = &candidate;
        break;
      }
    if (a == nullptr) continue;  // already reported in the sheet list
    std::string prefix = fmt::format("sheet '{}' ", b.name);
    auto field = [&](const std::string& what, const std::string& x, const std::string& y) {
      if (x != y) out.push_back(fmt::format("{}{}: {} -> {}", prefix, what, x, y));
    };
    field("name", b.name, a->name);
    field("code name", b.code_name, a->code_name);
    field("visible", std::to_string(static_cast<int>(b.visible)), std::to_string(static_cast<int>(a->visible)));
    field("tab colour", std::to_string(b.tab_color_index), std::to_string(a->tab_color_index));
    field("page breaks shown", std::to_string(b.display_page_breaks), std::to_string(a->display_page_breaks));
    field("zoom", std::to_string(b.zoom), std::to_string(a->zoom));

    std::map<std::pair<int, int>, std::string> cells_before, cells_after;
    auto cell_text = [](const CellSnapshot& c) {
      return fmt::format("{}{} [{}]", c.value.DebugString(), c.formula.empty() ? "" : " " + c.formula,
                         FormatText(c.format));
    };
    for (const auto& [key, c] : b.cells) cells_before[key] = cell_text(c);
    for (const auto& [key, c] : a->cells) cells_after[key] = cell_text(c);
    CompareMaps(
        cells_before, cells_after, prefix,
        [](const std::pair<int, int>& key) { return CellName(key.first, key.second); }, &out);

    FormatTable unused;
    std::map<int, std::string> rows_before, rows_after, columns_before, columns_after;
    for (const auto& [i, info] : b.rows) rows_before[i] = LineText(info, unused);
    for (const auto& [i, info] : a->rows) rows_after[i] = LineText(info, unused);
    for (const auto& [i, info] : b.columns) columns_before[i] = LineText(info, unused);
    for (const auto& [i, info] : a->columns) columns_after[i] = LineText(info, unused);
    CompareMaps(
        rows_before, rows_after, prefix + "row ", [](int i) { return std::to_string(i); }, &out);
    CompareMaps(
        columns_before, columns_after, prefix + "column ", [](int i) { return ColumnLetters(i); }, &out);

    field("merged", AreasText(b.merged), AreasText(a->merged));
    field("protection", ProtectionText(b), ProtectionText(*a));
    field("validation", ValidationsText(b.validations), ValidationsText(a->validations));
    auto links = [](const SheetSnapshot& s) {
      std::string text;
      for (const Hyperlink& h : s.hyperlinks) text += "{" + LinkText(h) + "}";
      return text;
    };
    field("hyperlinks", links(b), links(*a));
    field("AutoFilter", FilterText(b), FilterText(*a));
  }
  return out;
}

}  // namespace platform
