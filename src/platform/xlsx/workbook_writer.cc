// Writing a Workbook as an Office Open XML package. The large parts (worksheets, shared
// strings) are written as text directly, which keeps saving a book of a million cells
// well under the time a DOM would take; the format's element order is kept exactly,
// since other programs reject parts whose children are out of sequence.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/sheets/workbook.h"
#include "platform/values/conversions.h"
#include "platform/xlsx/external_link_parts.h"
#include "platform/xlsx/kept_parts.h"
#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform {

using namespace xlsx;
using xlsx::internal::KeptPartPlace;
using xlsx::internal::kKeptPartPlaces;
using xlsx::internal::kContentTypeExternalLink;
using xlsx::internal::kRelExternalLink;
using xlsx::internal::LinkPartRels;
using xlsx::internal::LinkPartXml;
using xlsx::internal::LinksToSave;

namespace {

constexpr const char* kXmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

const char* MainContentType(WorkbookFileFormat format) {
  switch (format) {
    case WorkbookFileFormat::Workbook: return kContentTypeWorkbook;
    case WorkbookFileFormat::MacroEnabledWorkbook: return kContentTypeMacroWorkbook;
    case WorkbookFileFormat::Template: return kContentTypeTemplate;
    case WorkbookFileFormat::MacroEnabledTemplate: return kContentTypeMacroTemplate;
  }
  return kContentTypeWorkbook;
}

std::string Attr(const char* name, std::string_view value) {
  std::string out = " ";
  out += name;
  out += "=\"";
  // A reader turns a line break or tab written as such in an attribute into a blank (the
  // attribute value normalisation of XML): they go as character references.
  for (char c : Escaped(value)) {
    if (c == '\n') {
      out += "&#10;";
    } else if (c == '\t') {
      out += "&#9;";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// The arguments of a data table's formula as rendered, "=TABLE(A1,)" -> {"A1", ""}; none
// for a formula of another form (one kept as written). A sheet name in quotes may hold a
// comma.
std::vector<std::string> DataTableArguments(std::string_view text) {
  constexpr std::string_view kStart = "=TABLE(";
  if (!text.starts_with(kStart) || !text.ends_with(')')) return {};
  text = text.substr(kStart.size(), text.size() - kStart.size() - 1);
  std::vector<std::string> arguments(1);
  bool quoted = false;
  for (char c : text) {
    if (c == '\'') quoted = !quoted;  // a doubled apostrophe leaves and enters again
    if (c == ',' && !quoted)
      arguments.emplace_back();
    else
      arguments.back() += c;
  }
  return arguments;
}

// A data table's settings as they stand: its input cells (r1, then r2) are the ones its
// formula names now, after whatever moved them; one whose cells were deleted keeps its
// last address and is marked deleted (del1, del2).
std::vector<std::pair<std::string, std::string>> DataTableSettings(const FormulaBlock& block,
                                                                   const std::string& formula_text) {
  std::vector<std::pair<std::string, std::string>> settings = block.settings;
  auto set = [&](const std::string& name, const std::string& value) {
    auto found = std::find_if(settings.begin(), settings.end(), [&](const auto& s) { return s.first == name; });
    if (found == settings.end())
      settings.emplace_back(name, value);
    else
      found->second = value;
  };
  int input = 0;
  for (const std::string& argument : DataTableArguments(formula_text)) {
    if (argument.empty()) continue;
    const std::string number = std::to_string(++input);
    if (argument == "#REF!")
      set("del" + number, "1");
    else
      set("r" + number, argument);
  }
  return settings;
}

// A protection's password attributes, as the file it was read from had them; the
// salted hash's algorithm goes even when empty, so that it reads back as one.
std::string PasswordAttributes(const std::string& password, const PasswordAttributeNames& names) {
  FilePassword file = FilePasswordOf(password);
  std::string out;
  if (!file.legacy.empty()) out += Attr(names.legacy, file.legacy);
  if (file.salted) out += Attr(names.algorithm, file.algorithm);
  if (!file.hash.empty()) out += Attr(names.hash, file.hash);
  if (!file.salt.empty()) out += Attr(names.salt, file.salt);
  if (!file.spin_count.empty()) out += Attr(names.spin_count, file.spin_count);
  return out;
}

// ---- Styles

class StylesWriter {
 public:
  explicit StylesWriter(const Workbook& book) : book_(book), themed_(!book.FileParts().theme.empty()) {}

  std::string Write() {
    const FormatTable& formats = book_.Formats();
    std::vector<const Style*> styles = book_.Styles().All();
    // "Normal" is cellStyleXfs 0, as every reader expects.
    std::stable_partition(styles.begin(), styles.end(), [](const Style* s) { return s->name == "Normal"; });
    for (size_t i = 0; i < styles.size(); ++i) style_xf_[ToLower(styles[i]->name)] = static_cast<int>(i);

    std::string style_xfs, cell_xfs, cell_styles;
    for (const Style* style : styles) style_xfs += Xf(style->format, -1, style);
    for (size_t i = 0; i < formats.Size(); ++i) {
      const CellFormat& format = formats.Get(static_cast<uint32_t>(i));
      auto it = style_xf_.find(ToLower(format.style));
      cell_xfs += Xf(format, it == style_xf_.end() ? 0 : it->second);
    }
    for (size_t i = 0; i < styles.size(); ++i) {
      cell_styles += "<cellStyle" + Attr("name", styles[i]->name) + fmt::format(" xfId=\"{}\"", i);
      int builtin = BuiltInStyleId(styles[i]->name);
      if (styles[i]->built_in && builtin >= 0) cell_styles += fmt::format(" builtinId=\"{}\"", builtin);
      cell_styles += "/>";
    }

    std::string out = kXmlHeader;
    out += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!num_fmts_.empty()) {
      out += fmt::format("<numFmts count=\"{}\">", num_fmts_.size());
      for (const auto& [code, id] : num_fmt_order_)
        out += fmt::format("<numFmt numFmtId=\"{}\"", id) + Attr("formatCode", code) + "/>";
      out += "</numFmts>";
    }
    out += fmt::format("<fonts count=\"{}\">{}</fonts>", font_count_, fonts_);
    out += fmt::format(
        "<fills count=\"{}\"><fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>{}</fills>",
        fill_count_ + 2, fills_);
    out += fmt::format("<borders count=\"{}\">{}</borders>", border_count_, borders_);
    out += fmt::format("<cellStyleXfs count=\"{}\">{}</cellStyleXfs>", styles.size(), style_xfs);
    out += fmt::format("<cellXfs count=\"{}\">{}</cellXfs>", formats.Size(), cell_xfs);
    out += fmt::format("<cellStyles count=\"{}\">{}</cellStyles>", styles.size(), cell_styles);
    out += "<dxfs count=\"0\"/><tableStyles count=\"0\"/>";
    if (!book_.HasDefaultPalette()) {
      // The legacy list: eight fixed colours, then the book's Colors(1..56).
      out += "<colors><indexedColors>";
      static constexpr int kFixed[] = {1, 2, 3, 4, 5, 6, 7, 8};
      for (int index : kFixed) out += "<rgbColor" + Attr("rgb", ArgbText(DefaultPaletteColor(index))) + "/>";
      for (int i = 1; i <= kPaletteSize; ++i) out += "<rgbColor" + Attr("rgb", ArgbText(book_.Colors(i))) + "/>";
      out += "</indexedColors></colors>";
    }
    out += "</styleSheet>";
    return out;
  }

 private:
  static std::string ToLower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }

  static int BuiltInStyleId(const std::string& name) {
    static const std::map<std::string, int> kIds = {
        {"normal", 0},    {"comma", 3},        {"currency", 4},  {"percent", 5},
        {"comma [0]", 6}, {"currency [0]", 7}, {"hyperlink", 8}, {"followed hyperlink", 9}};
    auto it = kIds.find(ToLower(name));
    return it == kIds.end() ? -1 : it->second;
  }

  int NumFmtId(const std::string& code) {
    if (code == "General") return 0;
    if (code == "@") return 49;
    auto it = num_fmts_.find(code);
    if (it != num_fmts_.end()) return it->second;
    int id = 164 + static_cast<int>(num_fmts_.size());
    num_fmts_.emplace(code, id);
    num_fmt_order_.emplace_back(code, id);
    return id;
  }

  // A colour element: RGB, with the palette index beside it when it was given so (other
  // programs take the RGB; this model and the host keep the index); a theme colour as
  // such where the book's theme is written with it, else as the RGB it shows.
  std::string ColorXml(const char* tag, long color, int color_index, const ThemeColor& theme = {}) const {
    if (themed_ && theme.Given())
      return fmt::format("<{} theme=\"{}\"{}/>", tag, theme.index,
                         theme.tint == 0 ? std::string() : fmt::format(" tint=\"{}\"", theme.tint));
    if (color_index >= 1 && color_index <= kPaletteSize)
      return fmt::format("<{} rgb=\"{}\" indexed=\"{}\"/>", tag, ArgbText(color), color_index + 7);
    if (color_index == kXlColorIndexAutomatic) return fmt::format("<{} auto=\"1\"/>", tag);
    return fmt::format("<{} rgb=\"{}\"/>", tag, ArgbText(color));
  }

  int FontId(const CellFormat& f) {
    std::string xml = "<font>";
    if (f.bold) xml += "<b/>";
    if (f.italic) xml += "<i/>";
    xml += fmt::format("<sz val=\"{}\"/>", NumberText(f.font_size)) +
           ColorXml("color", f.font_color, 0, f.font_theme_color);
    xml += "<name" + Attr("val", f.font_name) + "/></font>";
    return Intern(xml, fonts_index_, fonts_, font_count_);
  }

  int FillId(const CellFormat& f) {
    if (!f.has_fill) return 0;
    std::string xml = "<fill><patternFill patternType=\"solid\">" +
                      ColorXml("fgColor", f.fill_color, f.fill_color_index, f.fill_theme_color) +
                      "<bgColor indexed=\"64\"/></patternFill></fill>";
    return 2 + Intern(xml, fills_index_, fills_, fill_count_);
  }

  int BorderId(const CellFormat& f) {
    std::string xml = "<border>";
    static constexpr std::pair<const char*, BorderEdge> kEdges[] = {{"left", BorderEdge::Left},
                                                                    {"right", BorderEdge::Right},
                                                                    {"top", BorderEdge::Top},
                                                                    {"bottom", BorderEdge::Bottom}};
    for (const auto& [tag, edge] : kEdges) {
      const Border& border = f.GetBorder(edge);
      std::string style = BorderStyleName(border);
      if (style.empty()) {
        xml += fmt::format("<{}/>", tag);
      } else {
        xml += fmt::format("<{} style=\"{}\">{}</{}>", tag, style, ColorXml("color", border.color, border.color_index, border.theme_color),
                           tag);
      }
    }
    xml += "<diagonal/></border>";
    return Intern(xml, borders_index_, borders_, border_count_);
  }

  static int Intern(const std::string& xml, std::unordered_map<std::string, int>& index, std::string& all, int& count) {
    auto [it, added] = index.emplace(xml, count);
    if (added) {
      all += xml;
      ++count;
    }
    return it->second;
  }

  // A cell xf (xf_id: its style's cellStyleXfs entry) or, with `style`, a style xf whose
  // apply flags say what the style includes.
  std::string Xf(const CellFormat& f, int xf_id, const Style* style = nullptr) {
    std::string xml = fmt::format("<xf numFmtId=\"{}\" fontId=\"{}\" fillId=\"{}\" borderId=\"{}\"",
                                  NumFmtId(f.number_format), FontId(f), FillId(f), BorderId(f));
    if (style != nullptr) {
      const std::pair<const char*, bool> kApply[] = {
          {"applyNumberFormat", style->include_number}, {"applyFont", style->include_font},
          {"applyFill", style->include_patterns},       {"applyBorder", style->include_border},
          {"applyAlignment", style->include_alignment}, {"applyProtection", style->include_protection}};
      for (const auto& [attribute, included] : kApply)
        if (!included) xml += fmt::format(" {}=\"0\"", attribute);
    }
    if (xf_id >= 0) {
      xml += fmt::format(
          " xfId=\"{}\" applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\" applyAlignment=\"1\""
          " applyProtection=\"1\"",
          xf_id);
    }
    xml += ">";
    std::string alignment;
    switch (f.horizontal_alignment) {
      case HorizontalAlignment::Left: alignment = " horizontal=\"left\""; break;
      case HorizontalAlignment::Center: alignment = " horizontal=\"center\""; break;
      case HorizontalAlignment::Right: alignment = " horizontal=\"right\""; break;
      case HorizontalAlignment::Fill: alignment = " horizontal=\"fill\""; break;
      case HorizontalAlignment::CenterAcrossSelection: alignment = " horizontal=\"centerContinuous\""; break;
      case HorizontalAlignment::General: break;
    }
    if (f.wrap_text) alignment += " wrapText=\"1\"";
    if (!alignment.empty()) xml += "<alignment" + alignment + "/>";
    xml += fmt::format("<protection locked=\"{}\" hidden=\"{}\"/></xf>", f.locked ? 1 : 0, f.formula_hidden ? 1 : 0);
    return xml;
  }

  const Workbook& book_;
  const bool themed_;  // the book's theme is written with it
  std::map<std::string, int> style_xf_;
  std::map<std::string, int> num_fmts_;
  std::vector<std::pair<std::string, int>> num_fmt_order_;
  std::unordered_map<std::string, int> fonts_index_, fills_index_, borders_index_;
  std::string fonts_, fills_, borders_;
  int font_count_ = 0, fill_count_ = 0, border_count_ = 0;
};

// ---- Shared strings

// Runs job(i) for every i below `count` on at most `threads` threads, this one among them;
// rethrows what the job of the lowest i that failed threw.
template <typename Job>
void ForEachInParallel(size_t count, unsigned threads, const Job& job) {
  const size_t workers = std::min<size_t>(threads, count);
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) job(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::mutex failure_lock;
  std::exception_ptr failure;
  size_t failed_at = count;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        job(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failure_lock);
        if (i < failed_at) {
          failed_at = i;
          failure = std::current_exception();
        }
      }
    }
  };
  std::vector<std::thread> pool;
  try {
    for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those there are share the work.
  }
  work();
  for (std::thread& thread : pool) thread.join();
  if (failure) std::rethrow_exception(failure);
}

// One sheet's text constants, as its cells are written (row by row, left to right).
struct SheetStrings {
  std::vector<std::string_view> texts;  // the sheet's distinct texts, first use first
  std::vector<uint32_t> cells;          // each text cell's place in `texts`
  std::vector<uint32_t> book_index;     // each of `texts`' index in the book's table
};

// The book's shared-string table. A text's index is the order in which writing the sheets
// one after another, each row by row, first meets it: each sheet's texts are gathered on
// their own (on several threads), then numbered sheet by sheet, so that the sheets can be
// written in any order and on any thread with the indexes a serial writer gives them. The
// texts are the cells' own: the book must not change until the table is written.
class SharedStrings {
 public:
  explicit SharedStrings(const std::vector<std::shared_ptr<Worksheet>>& sheets, unsigned threads)
      : sheets_(sheets.size()) {
    std::vector<const CellStore*> stores;  // taken here: the object model is for this thread
    for (const auto& sheet : sheets) stores.push_back(&sheet->Store());
    ForEachInParallel(stores.size(), threads, [&](size_t i) { Gather(*stores[i], sheets_[i]); });
    std::unordered_map<std::string_view, uint32_t> index;
    for (SheetStrings& sheet : sheets_) {
      sheet.book_index.resize(sheet.texts.size());
      for (size_t i = 0; i < sheet.texts.size(); ++i) {
        auto [it, added] = index.emplace(sheet.texts[i], static_cast<uint32_t>(order_.size()));
        if (added) order_.push_back(sheet.texts[i]);
        sheet.book_index[i] = it->second;
      }
      uses_ += static_cast<long long>(sheet.cells.size());
      std::vector<std::string_view>().swap(sheet.texts);
    }
  }

  const SheetStrings& Sheet(size_t i) const { return sheets_[i]; }
  bool Empty() const { return order_.empty(); }
  std::string Write() const {
    std::string out = kXmlHeader;
    out += fmt::format(
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"{}\" uniqueCount=\"{}\">",
        uses_, order_.size());
    for (std::string_view text : order_) AppendText(out, text);
    out += "</sst>";
    return out;
  }
  static void AppendText(std::string& out, std::string_view text) {
    bool preserve = !text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) ||
                                      std::isspace(static_cast<unsigned char>(text.back())));
    out += preserve ? "<si><t xml:space=\"preserve\">" : "<si><t>";
    AppendEscaped(out, text);
    out += "</t></si>";
  }

 private:
  // The same cells, in the same order, as SheetWriter::CellXml gives a shared string.
  static void Gather(const CellStore& store, SheetStrings& sheet) {
    std::unordered_map<std::string_view, uint32_t> seen;
    for (const auto& [row, entries] : store.Rows()) {
      for (const CellStore::Entry& entry : entries) {
        const Cell& cell = entry.cell;
        if (cell.HasFormula() || !cell.value.IsString()) continue;
        auto [it, added] = seen.emplace(cell.value.String(), static_cast<uint32_t>(sheet.texts.size()));
        if (added) sheet.texts.push_back(it->first);
        sheet.cells.push_back(it->second);
      }
    }
  }

  std::vector<SheetStrings> sheets_;
  std::vector<std::string_view> order_;
  long long uses_ = 0;
};

// ---- Worksheets

std::string CriterionText(const Variant& criterion) {
  if (criterion.IsString()) return criterion.String();
  if (criterion.IsNumeric()) return "=" + NumberText(criterion.Number());
  if (criterion.IsBoolean()) return criterion.Boolean() ? "=TRUE" : "=FALSE";
  return "";
}

void AppendCustomFilter(std::string& out, const std::string& criterion) {
  static constexpr std::pair<const char*, const char*> kOperators[] = {
      {"<>", "notEqual"},        {">=", "greaterThanOrEqual"},
      {"<=", "lessThanOrEqual"}, {">", "greaterThan"},
      {"<", "lessThan"},         {"=", nullptr}};
  std::string value = criterion;
  const char* op = nullptr;
  for (const auto& [prefix, name] : kOperators) {
    if (criterion.rfind(prefix, 0) == 0) {
      value = criterion.substr(std::string_view(prefix).size());
      op = name;
      break;
    }
  }
  // Non-blank cells are "not equal to a space", as the host writes them.
  if (op != nullptr && std::string_view(op) == "notEqual" && value.empty()) value = " ";
  out += "<customFilter";
  if (op != nullptr) out += fmt::format(" operator=\"{}\"", op);
  out += Attr("val", value) + "/>";
}

void AppendFilterColumn(std::string& out, int col_id, const ColumnFilter& filter) {
  out += fmt::format("<filterColumn colId=\"{}\">", col_id);
  std::string c1 = CriterionText(filter.criteria1);
  if (filter.op == FilterOperator::FilterValues && filter.criteria1.IsArray()) {
    const VariantArray& values = filter.criteria1.Array();
    bool blank = false;
    std::string items;
    for (long r = 1; r <= values.Rows(); ++r)
      for (long c = 1; c <= values.Columns(); ++c) {
        std::string text = CriterionText(values(r, c));
        if (!text.empty() && text[0] == '=') text.erase(0, 1);
        if (text.empty())
          blank = true;
        else
          items += "<filter" + Attr("val", text) + "/>";
      }
    out += blank ? "<filters blank=\"1\">" : "<filters>";
    out += items + "</filters>";
  } else if (filter.op == FilterOperator::None && c1 == "=") {
    out += "<filters blank=\"1\"/>";
  } else {
    out += filter.op == FilterOperator::And ? "<customFilters and=\"1\">" : "<customFilters>";
    AppendCustomFilter(out, c1);
    if (!filter.criteria2.IsEmpty()) AppendCustomFilter(out, CriterionText(filter.criteria2));
    out += "</customFilters>";
  }
  out += "</filterColumn>";
}

std::string ValidationFormula(const std::string& text, ValidationType type) {
  if (!text.empty() && text[0] == '=') return text.substr(1);
  if (type == ValidationType::List) {
    std::string quoted = "\"";
    for (char c : text) {
      quoted += c;
      if (c == '"') quoted += '"';
    }
    return quoted + "\"";
  }
  return text;
}

// A sheet's part, in two steps. The writer is made on the saving thread, which writes
// everything but the cells: that reads parts of the object model (the active cell, the
// validation list) that are not for other threads. Write then runs on a worker thread and
// reads only what does not change during the save: the cell store, the row settings,
// the formulas (whose rendering keeps no state) and the shared-string table.
class SheetWriter {
 public:
  // `left_to_compute`: the formula cells written without a value (Calculator::CellsLeftToCompute);
  // `linked_books`: the other books as the file numbers them in formulas.
  SheetWriter(Worksheet& sheet, const SheetStrings& strings, bool active,
              std::vector<std::pair<int, int>> left_to_compute, const BookNames* linked_books)
      : sheet_(sheet),
        store_(sheet.Store()),
        row_infos_(sheet.RowInfos()),
        strings_(strings),
        active_(active),
        left_to_compute_(std::move(left_to_compute)),
        formula_context_(sheet.ContextAt(1, 1)) {
    formula_context_.books = linked_books;
    head_ = kXmlHeader;
    head_ +=
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    SheetProperties(head_);
    SheetViews(middle_);
    middle_ += "<sheetFormatPr";
    // A width read as a base width is written as one: other programs make their own width
    // of it, which a default width written in its place would not match.
    if (const std::optional<double> base = sheet.StandardWidthBase())
      middle_ += fmt::format(" baseColWidth=\"{}\"", NumberText(*base));
    else if (sheet.StandardWidth() != kDefaultColumnWidth)
      middle_ += fmt::format(" defaultColWidth=\"{}\"", NumberText(StandardWidthToFile(sheet.StandardWidth())));
    middle_ += fmt::format(" defaultRowHeight=\"{}\"{}/>", NumberText(sheet.StandardHeight()),
                           sheet.StandardHeightIsOwn() ? " customHeight=\"1\"" : "");
    Columns(middle_);
    Protection(tail_);
    AutoFilter(tail_);
    MergeCells(tail_);
    DataValidations(tail_);
    Hyperlinks(tail_, rels_);
    tail_ += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
    tail_ += "</worksheet>";
  }

  // The sheet's relationships (its external hyperlinks); empty when it has none.
  const std::string& Rels() const { return rels_; }

  void Write(PartSink& sink) {
    std::string& out = sink.Text();
    out += head_;
    Area extent;
    out += "<dimension ref=\"" + (store_.Extent(&extent) ? AreaName(extent) : std::string("A1")) + "\"/>";
    out += middle_;
    SheetData(sink);
    out += tail_;
  }

 private:
  void SheetProperties(std::string& out) {
    out += "<sheetPr" + Attr("codeName", sheet_.CodeName());
    if (sheet_.FilterMode()) out += " filterMode=\"1\"";
    int tab = sheet_.TabColorIndex();
    const ThemeColor& theme = sheet_.TabThemeColor();
    if (theme.Given() && tab >= 1 && tab <= 56 && !sheet_.Book().FileParts().theme.empty()) {
      out += fmt::format("><tabColor theme=\"{}\"{}/></sheetPr>", theme.index,
                         theme.tint == 0 ? std::string() : fmt::format(" tint=\"{}\"", theme.tint));
    } else if (tab >= 1 && tab <= 56) {
      out += fmt::format("><tabColor rgb=\"{}\"/></sheetPr>", ArgbText(PaletteColor(tab)));
    } else {
      out += "/>";
    }
  }

  void SheetViews(std::string& out) {
    out += "<sheetViews><sheetView";
    if (active_) out += " tabSelected=\"1\"";
    if (sheet_.Zoom() != 100) out += fmt::format(" zoomScale=\"{}\"", sheet_.Zoom());
    out += " workbookViewId=\"0\">";
    Range active = sheet_.ActiveCell();
    out += "<selection" + Attr("activeCell", CellName(active.Row(), active.Column())) +
           Attr("sqref", AreaListName(sheet_.SelectionAreas())) + "/>";
    out += "</sheetView></sheetViews>";
  }

  void Columns(std::string& out) {
    const auto& columns = sheet_.ColumnInfos();
    if (columns.empty()) return;
    out += "<cols>";
    auto it = columns.begin();
    while (it != columns.end()) {
      int first = it->first, last = it->first;
      const LineInfo& info = it->second;
      auto next = std::next(it);
      while (next != columns.end() && next->first == last + 1 && next->second == info) {
        last = next->first;
        ++next;
      }
      double width = info.size > 0 ? info.size : sheet_.StandardWidth();
      out += fmt::format("<col min=\"{}\" max=\"{}\" width=\"{}\"", first, last, NumberText(ColumnWidthToFile(width)));
      if (info.has_format) out += fmt::format(" style=\"{}\"", info.format);
      if (info.hidden) out += " hidden=\"1\"";
      if (info.size > 0) out += " customWidth=\"1\"";
      out += "/>";
      it = next;
    }
    out += "</cols>";
  }

  // Cells are nearly all of a large sheet, so this path makes no temporary strings and no
  // formatting-library calls: numbers go straight into `out`, each row's number is made
  // once, and column letters come from a table.
  static void AppendInt(std::string& out, long long value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
  }

  const std::string& Letters(int column) {
    if (static_cast<size_t>(column) >= letters_.size()) letters_.resize(static_cast<size_t>(column) + 1);
    std::string& letters = letters_[static_cast<size_t>(column)];
    if (letters.empty()) letters = ColumnLetters(column);
    return letters;
  }

  void RowStart(std::string& out, std::string_view row_text, const LineInfo* line) {
    out += "<row r=\"";
    out += row_text;
    out += '"';
    if (line != nullptr) {
      if (line->has_format) out += fmt::format(" s=\"{}\" customFormat=\"1\"", line->format);
      if (line->size > 0)
        out += fmt::format(" ht=\"{}\"{}", NumberText(line->size), line->fitted ? "" : " customHeight=\"1\"");
      if (line->hidden) out += " hidden=\"1\"";
    }
  }

  void CellXml(std::string& out, int row, std::string_view row_text, int column, const Cell& cell) {
    out += "<c r=\"";
    out += Letters(column);
    out += row_text;
    out += '"';
    if (cell.format != 0) {
      out += " s=\"";
      AppendInt(out, cell.format);
      out += '"';
    }
    const Variant& value = cell.value;
    if (cell.HasFormula()) {
      // A value that stands for no figure of its own is left out, for the program that
      // opens the file to compute.
      const bool left = !left_to_compute_.empty() &&
                        std::binary_search(left_to_compute_.begin(), left_to_compute_.end(), std::make_pair(row, column));
      const char* type = left                ? nullptr
                         : value.IsString()  ? "str"
                         : value.IsBoolean() ? "b"
                         : value.IsError()   ? "e"
                                             : nullptr;
      if (type != nullptr) {
        out += " t=\"";
        out += type;
        out += '"';
      }
      out += '>';
      const FormulaBlockPlace* block = cell.formula->Block();
      if (block == nullptr) {
        out += "<f>";
        AppendFormula(out, row, column, *cell.formula);
        out += "</f>";
      } else if (block->IsFirst()) {
        AppendBlockFormula(out, row, column, *block, *cell.formula);
      }  // the block's other cells hold only their values, as the file holds them
      if (left) {
        out += "</c>";
        return;
      }
      if (value.IsString()) {
        out += "<v>";
        AppendEscaped(out, value.String());
        out += "</v>";
      } else {
        AppendScalar(out, value);
      }
      out += "</c>";
      return;
    }
    switch (value.Type()) {
      case VarType::String:
        out += " t=\"s\"><v>";
        AppendInt(out, strings_.book_index[strings_.cells[next_string_++]]);
        out += "</v></c>";
        return;
      case VarType::Boolean: out += " t=\"b\""; break;
      case VarType::Error: out += " t=\"e\""; break;
      case VarType::Empty:
      case VarType::Array: out += "/>"; return;
      default: break;
    }
    out += '>';
    AppendScalar(out, value);
    out += "</c>";
  }

  // A formula cell's formula, without its "=", escaped. The one place a cell's formula
  // is rendered; the context it renders in is made once per sheet and moved from cell to
  // cell: building it anew copies the sheet's and the book's names for every formula.
  void AppendFormula(std::string& out, int row, int column, const Formula& formula) {
    formula_context_.row = row;
    formula_context_.column = column;
    const std::string text = formula.ToA1(formula_context_);
    AppendEscaped(out, std::string_view(text).substr(text.empty() || text[0] != '=' ? 0 : 1));
  }

  // The formula of a block's first cell: the block's kind and cells, its settings as
  // they were read, and an array formula's text (a data table's formula has none).
  void AppendBlockFormula(std::string& out, int row, int column, const FormulaBlockPlace& place,
                          const Formula& formula) {
    const bool array = place.block->kind == FormulaBlock::Kind::Array;
    out += array ? "<f t=\"array\"" : "<f t=\"dataTable\"";
    out += Attr("ref", AreaName(place.Cells(row, column)));
    if (!array) {
      // One kept as written names its input cells as it was read.
      formula_context_.row = row;
      formula_context_.column = column;
      const auto settings =
          formula.IsOpaque() ? place.block->settings : DataTableSettings(*place.block, formula.ToA1(formula_context_));
      for (const auto& [name, setting] : settings) out += Attr(name.c_str(), setting);
      out += "/>";
      return;
    }
    for (const auto& [name, setting] : place.block->settings) out += Attr(name.c_str(), setting);
    out += '>';
    AppendFormula(out, row, column, formula);
    out += "</f>";
  }

  static void AppendScalar(std::string& out, const Variant& value) {
    switch (value.Type()) {
      case VarType::Double:
      case VarType::Date:
        out += "<v>";
        AppendNumberText(out, value.Number());
        out += "</v>";
        break;
      case VarType::Boolean: out += value.Boolean() ? "<v>1</v>" : "<v>0</v>"; break;
      case VarType::Error:
        out += "<v>";
        out += ErrorText(value.Error());
        out += "</v>";
        break;
      default: break;
    }
  }

  void SheetData(PartSink& sink) {
    std::string& out = sink.Text();
    out += "<sheetData>";
    const auto& cell_rows = store_.Rows();
    const auto& row_infos = row_infos_;
    auto cells = cell_rows.begin();
    auto infos = row_infos.begin();
    char row_buffer[16];
    while (cells != cell_rows.end() || infos != row_infos.end()) {
      int row;
      if (infos == row_infos.end() || (cells != cell_rows.end() && cells->first <= infos->first))
        row = cells->first;
      else
        row = infos->first;
      std::string_view row_text(
          row_buffer,
          static_cast<size_t>(std::to_chars(row_buffer, row_buffer + sizeof row_buffer, row).ptr - row_buffer));
      const bool has_info = infos != row_infos.end() && infos->first == row;
      RowStart(out, row_text, has_info ? &infos->second : nullptr);
      if (cells != cell_rows.end() && cells->first == row && !cells->second.empty()) {
        out += '>';
        for (const CellStore::Entry& entry : cells->second) CellXml(out, row, row_text, entry.column, entry.cell);
        out += "</row>";
      } else {
        out += "/>";
      }
      if (cells != cell_rows.end() && cells->first == row) ++cells;
      if (has_info) ++infos;
      sink.Flush();
    }
    out += "</sheetData>";
  }

  void Protection(std::string& out) {
    if (!sheet_.ProtectContents() && !sheet_.ProtectionMode()) return;
    const ProtectionOptions& p = sheet_.Protection();
    out += "<sheetProtection";
    out += PasswordAttributes(sheet_.ProtectionPassword(), kSheetPasswordNames);
    out += p.contents ? " sheet=\"1\"" : " sheet=\"0\"";
    if (p.drawing_objects) out += " objects=\"1\"";
    if (p.scenarios) out += " scenarios=\"1\"";
    // The file's flags say what is locked: an allowance is written as "0".
    const std::pair<const char*, bool> kAllow[] = {{"formatCells", p.allow_formatting_cells},
                                                   {"formatColumns", p.allow_formatting_columns},
                                                   {"formatRows", p.allow_formatting_rows},
                                                   {"insertColumns", p.allow_inserting_columns},
                                                   {"insertRows", p.allow_inserting_rows},
                                                   {"insertHyperlinks", p.allow_inserting_hyperlinks},
                                                   {"deleteColumns", p.allow_deleting_columns},
                                                   {"deleteRows", p.allow_deleting_rows},
                                                   {"sort", p.allow_sorting},
                                                   {"autoFilter", p.allow_filtering},
                                                   {"pivotTables", p.allow_using_pivot_tables}};
    for (const auto& [name, allowed] : kAllow)
      if (allowed) out += fmt::format(" {}=\"0\"", name);
    if (p.no_selecting_locked_cells) out += " selectLockedCells=\"1\"";
    if (p.no_selecting_unlocked_cells) out += " selectUnlockedCells=\"1\"";
    out += "/>";
  }

  void AutoFilter(std::string& out) {
    const AutoFilterState* filter = sheet_.AutoFilter();
    if (filter == nullptr) return;
    out += "<autoFilter" + Attr("ref", AreaName(filter->range));
    std::string columns;
    for (size_t i = 0; i < filter->filters.size(); ++i)
      if (filter->filters[i].on) AppendFilterColumn(columns, static_cast<int>(i), filter->filters[i]);
    out += columns.empty() ? "/>" : ">" + columns + "</autoFilter>";
  }

  void MergeCells(std::string& out) {
    const auto& merged = sheet_.MergedAreas();
    if (merged.empty()) return;
    out += fmt::format("<mergeCells count=\"{}\">", merged.size());
    for (const Area& area : merged) out += "<mergeCell" + Attr("ref", AreaName(area)) + "/>";
    out += "</mergeCells>";
  }

  void DataValidations(std::string& out) {
    std::vector<ValidationEntry> entries = sheet_.Validations();
    if (entries.empty()) return;
    out += fmt::format("<dataValidations count=\"{}\">", entries.size());
    for (const ValidationEntry& entry : entries) {
      const ValidationRule& rule = entry.rule;
      out += "<dataValidation";
      if (rule.type != ValidationType::InputOnly) out += fmt::format(" type=\"{}\"", ValidationTypeName(rule.type));
      if (rule.alert_style != ValidationAlertStyle::Stop)
        out += fmt::format(" errorStyle=\"{}\"", AlertStyleName(rule.alert_style));
      if (rule.op != ValidationOperator::Between)
        out += fmt::format(" operator=\"{}\"", ValidationOperatorName(rule.op));
      if (rule.ignore_blank) out += " allowBlank=\"1\"";
      // The file's flag says the drop-down is *suppressed*: the opposite of the host's
      // InCellDropdown.
      if (!rule.in_cell_dropdown) out += " showDropDown=\"1\"";
      if (rule.show_input) out += " showInputMessage=\"1\"";
      if (rule.show_error) out += " showErrorMessage=\"1\"";
      if (!rule.error_title.empty()) out += Attr("errorTitle", rule.error_title);
      if (!rule.error_message.empty()) out += Attr("error", rule.error_message);
      if (!rule.input_title.empty()) out += Attr("promptTitle", rule.input_title);
      if (!rule.input_message.empty()) out += Attr("prompt", rule.input_message);
      out += Attr("sqref", AreaListName(entry.areas)) + ">";
      if (!rule.formula1.empty())
        out += "<formula1>" + Escaped(ValidationFormula(rule.formula1, rule.type)) + "</formula1>";
      if (!rule.formula2.empty())
        out += "<formula2>" + Escaped(ValidationFormula(rule.formula2, rule.type)) + "</formula2>";
      out += "</dataValidation>";
    }
    out += "</dataValidations>";
  }

  void Hyperlinks(std::string& out, std::string& rels) {
    const auto& links = sheet_.Hyperlinks();
    if (links.empty()) return;
    out += "<hyperlinks>";
    int next_id = 1;
    for (const Hyperlink& link : links) {
      out += "<hyperlink" + Attr("ref", AreaName(link.anchor));
      if (!link.address.empty()) {
        std::string id = fmt::format("rId{}", next_id++);
        out += Attr("r:id", id);
        rels += "<Relationship" + Attr("Id", id) + Attr("Type", kRelHyperlink) + Attr("Target", link.address) +
                " TargetMode=\"External\"/>";
      }
      if (!link.sub_address.empty()) out += Attr("location", link.sub_address);
      if (!link.screen_tip.empty()) out += Attr("tooltip", link.screen_tip);
      if (!link.text_to_display.empty()) out += Attr("display", link.text_to_display);
      out += "/>";
    }
    out += "</hyperlinks>";
  }

  Worksheet& sheet_;  // on the saving thread only
  const CellStore& store_;
  const std::map<int, LineInfo>& row_infos_;
  const SheetStrings& strings_;
  size_t next_string_ = 0;  // the next text cell's place in strings_.cells
  bool active_;
  std::vector<std::pair<int, int>> left_to_compute_;  // by row, then column
  FormulaContext formula_context_;
  std::vector<std::string> letters_;
  std::string head_, middle_, tail_;  // the part before, between and after the cells
  std::string rels_;
};

// ---- Workbook part

std::string DefinedNames(const Workbook& book, const BookNames& linked_books) {
  // Listing the names changes nothing; the collection view is only handed out non-const.
  Names names = const_cast<Workbook&>(book).WorkbookNames();
  std::string out;
  for (const auto& name : names.All()) {
    std::shared_ptr<Worksheet> scope = name->Parent();
    FormulaContext where{scope ? scope->Name() : std::string(), 1, 1, book.Limits(), book.Name()};
    where.books = &linked_books;
    std::string text = name->Definition().ToA1(where);
    if (!text.empty() && text[0] == '=') text.erase(0, 1);
    out += "<definedName" + Attr("name", name->LocalName());
    if (scope) out += fmt::format(" localSheetId=\"{}\"", scope->Index() - 1);
    if (!name->Visible()) out += " hidden=\"1\"";
    out += ">" + Escaped(text) + "</definedName>";
  }
  for (const auto& sheet : book.Worksheets()) {
    const AutoFilterState* filter = sheet->AutoFilter();
    if (filter == nullptr) continue;
    // Other programs find the filtered range under this built-in name.
    Area a = filter->range;
    out += fmt::format("<definedName name=\"{}\" localSheetId=\"{}\" hidden=\"1\">{}</definedName>",
                       kFilterDatabaseName, sheet->Index() - 1,
                       Escaped(QuoteSheetName(sheet->Name()) + "!$" + ColumnLetters(a.left) + "$" +
                               std::to_string(a.top) + ":$" + ColumnLetters(a.right) + "$" + std::to_string(a.bottom)));
  }
  return out.empty() ? out : "<definedNames>" + out + "</definedNames>";
}

// `links`: the books the formulas read, as the file numbers them, and the relationship
// of each one's part.
std::string WorkbookXml(const Workbook& book, bool full_calc_on_load, bool has_macros,
                        const BookNames& linked_books, const std::vector<std::string>& link_ids) {
  std::string out = kXmlHeader;
  out +=
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  out +=
      "<workbookPr" + std::string(book.Date1904() ? " date1904=\"1\"" : "") + Attr("codeName", book.CodeName()) + "/>";
  if (book.ProtectStructure() || book.ProtectWindows() || book.LockRevision() || !book.RevisionsPassword().empty()) {
    out += "<workbookProtection";
    if (book.ProtectStructure() || book.ProtectWindows())
      out += PasswordAttributes(book.StructurePassword(), kWorkbookPasswordNames);
    out += PasswordAttributes(book.RevisionsPassword(), kRevisionsPasswordNames);
    if (book.ProtectStructure()) out += " lockStructure=\"1\"";
    if (book.ProtectWindows()) out += " lockWindows=\"1\"";
    if (book.LockRevision()) out += " lockRevision=\"1\"";
    out += "/>";
  }
  int active = 0;
  if (auto sheet = book.ActiveSheet()) active = sheet->Index() - 1;
  out += fmt::format("<bookViews><workbookView activeTab=\"{}\"/></bookViews><sheets>", active);
  int index = 1;
  for (const auto& sheet : book.Worksheets()) {
    out += "<sheet" + Attr("name", sheet->Name()) + fmt::format(" sheetId=\"{}\"", index);
    if (sheet->Visible() == SheetVisibility::Hidden) out += " state=\"hidden\"";
    if (sheet->Visible() == SheetVisibility::VeryHidden) out += " state=\"veryHidden\"";
    out += fmt::format(" r:id=\"rId{}\"/>", index);
    ++index;
  }
  out += "</sheets>";
  if (!link_ids.empty()) {
    out += "<externalReferences>";
    for (const std::string& id : link_ids) out += "<externalReference" + Attr("r:id", id) + "/>";
    out += "</externalReferences>";
  }
  out += DefinedNames(book, linked_books);
  out += full_calc_on_load ? "<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>" : "<calcPr calcId=\"191029\"/>";
  (void)has_macros;
  out += "</workbook>";
  return out;
}

std::string MacroPart(const std::vector<std::string>& names) {
  std::string out = kXmlHeader;
  out += fmt::format("<macros xmlns=\"{}\">", kMacroNamespace);
  for (const std::string& name : names) out += "<macro" + Attr("name", name) + "/>";
  out += "</macros>";
  return out;
}

void Fail(const std::string& path, const std::string& reason) {
  throw HostError(kErrObjectModel, fmt::format("Cannot save the workbook as '{}': {}.", path, reason));
}

}  // namespace

// The salted hash's fields go each after its length, so that no text a file can hold in
// them is taken for the end of one.
std::string xlsx::PasswordText(const FilePassword& file) {
  if (!file.salted) return file.legacy.empty() ? "" : kHashedPasswordMarker + file.legacy;
  std::string text = kSaltedHashMarker;
  for (const std::string* field : {&file.algorithm, &file.hash, &file.salt, &file.spin_count, &file.legacy})
    text += fmt::format("{}:{}", field->size(), *field);
  return text;
}

xlsx::FilePassword xlsx::FilePasswordOf(const std::string& password) {
  FilePassword file;
  if (password.rfind(kHashedPasswordMarker, 0) == 0) {
    file.legacy = password.substr(std::string_view(kHashedPasswordMarker).size());
  } else if (password.rfind(kSaltedHashMarker, 0) == 0) {
    file.salted = true;
    std::string_view rest = std::string_view(password).substr(std::string_view(kSaltedHashMarker).size());
    for (std::string* field : {&file.algorithm, &file.hash, &file.salt, &file.spin_count, &file.legacy}) {
      size_t size = 0;
      auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), size);
      size_t start = end - rest.data() + 1;
      if (error != std::errc() || start > rest.size() || *end != ':' || size > rest.size() - start) break;
      *field = rest.substr(start, size);
      rest.remove_prefix(start + size);
    }
  } else {
    file.legacy = PasswordHash(password);
  }
  return file;
}

namespace {

// Writes the file; returns the links to other books it records.
std::vector<LinkedBook> WriteBookFile(const Workbook& book, const std::string& path, const SaveOptions& options) {
  book.CheckAlive();
  WorkbookFileFormat format = options.format.value_or(FileFormatForPath(path));
  const auto& sheets = book.Worksheets();
  std::shared_ptr<Worksheet> active = book.ActiveSheet();
  bool has_macros = !options.macro_names.empty();

  // What the package's threads read is made before it and outlives it: a failure on
  // this thread leaves the package's destructor to wait for them.
  const unsigned threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  SharedStrings strings(sheets, threads);
  std::vector<std::unique_ptr<SheetWriter>> writers;
  writers.reserve(sheets.size());
  PackageWriter package(threads);
  std::string workbook_rels = kXmlHeader;
  workbook_rels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::string overrides;
  std::vector<LinkedBook> links = LinksToSave(book, path);
  std::vector<std::string> link_parts;
  for (const LinkedBook& link : links) link_parts.push_back(LinkPartXml(link));
  // A link with no part to write is left out at the end: a formula that reads it names
  // a link the file does not hold.
  size_t links_written = links.size();
  while (links_written > 0 && link_parts[links_written - 1].empty()) --links_written;
  const std::vector<LinkedBook> numbered(links.begin(), links.begin() + static_cast<std::ptrdiff_t>(links_written));
  const NumberedBookNames linked_books(book, numbered);
  int rel = 1;
  // Formulas whose figures are stale go without one, and the program that opens the file
  // is asked to calculate everything: it cannot tell which formulas depend on them.
  Calculator* calculator = book.GetCalculator();
  bool left_to_compute = false;
  for (const auto& sheet : sheets) {
    // Each sheet's cells are written and deflated on a thread of their own, as many sheets
    // at a time as there are threads; only the deflated bytes stay.
    std::vector<std::pair<int, int>> left;
    if (calculator != nullptr) left = calculator->CellsLeftToCompute(*sheet);
    left_to_compute = left_to_compute || !left.empty();
    writers.push_back(
        std::make_unique<SheetWriter>(*sheet, strings.Sheet(writers.size()), sheet == active, std::move(left),
                                                     &linked_books));
    SheetWriter* writer = writers.back().get();
    std::string part = fmt::format("worksheets/sheet{}.xml", rel);
    package.AddWritten("xl/" + part, [writer](PartSink& sink) { writer->Write(sink); });
    if (!writer->Rels().empty()) {
      package.Add(fmt::format("xl/worksheets/_rels/sheet{}.xml.rels", rel),
                  std::string(kXmlHeader) +
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                      writer->Rels() + "</Relationships>");
    }
    workbook_rels += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}\" Target=\"{}\"/>", rel, kRelWorksheet, part);
    overrides += fmt::format("<Override PartName=\"/xl/{}\" ContentType=\"{}\"/>", part, kContentTypeWorksheet);
    ++rel;
  }
  // The rest reads the object model freely: the sheets are done first.
  try {
    package.Wait();
  } catch (const PackageError& error) {
    Fail(path, error.what());
  }
  writers.clear();
  package.Add("xl/styles.xml", StylesWriter(book).Write());
  workbook_rels += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}\" Target=\"styles.xml\"/>", rel++, kRelStyles);
  overrides += fmt::format("<Override PartName=\"/xl/styles.xml\" ContentType=\"{}\"/>", kContentTypeStyles);
  if (!strings.Empty()) {
    package.Add("xl/sharedStrings.xml", strings.Write());
    workbook_rels +=
        fmt::format("<Relationship Id=\"rId{}\" Type=\"{}\" Target=\"sharedStrings.xml\"/>", rel++, kRelSharedStrings);
    overrides +=
        fmt::format("<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"{}\"/>", kContentTypeSharedStrings);
  }
  if (has_macros) {
    package.Add("customXml/item1.xml", MacroPart(options.macro_names));
    package.Add("customXml/itemProps1.xml",
                std::string(kXmlHeader) +
                    "<ds:datastoreItem ds:itemID=\"{6F1D7C7A-3B2E-4C55-9E0B-6A4C1D2E8F31}\" "
                    "xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\">"
                    "<ds:schemaRefs><ds:schemaRef ds:uri=\"" +
                    kMacroNamespace + "\"/></ds:schemaRefs></ds:datastoreItem>");
    package.Add("customXml/_rels/item1.xml.rels",
                std::string(kXmlHeader) +
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" +
                    kRelCustomXmlProps + "\" Target=\"itemProps1.xml\"/></Relationships>");
    workbook_rels +=
        fmt::format("<Relationship Id=\"rId{}\" Type=\"{}\" Target=\"../customXml/item1.xml\"/>", rel++, kRelCustomXml);
    overrides += fmt::format("<Override PartName=\"/customXml/itemProps1.xml\" ContentType=\"{}\"/>",
                             kContentTypeCustomXmlProps);
  }
  std::string root_rels;
  int kept = 1;
  for (const KeptPartPlace& place : kKeptPartPlaces) {
    const std::string& text = book.FileParts().*place.text;
    if (text.empty()) continue;
    package.Add(place.part, xlsx::internal::StampedKeptPart(place, text, options.stamp));
    if (place.from_workbook) {
      workbook_rels += fmt::format("<Relationship Id=\"rId{}\" Type=\"{}\" Target=\"{}\"/>", rel++,
                                   place.relationship, std::string_view(place.part).substr(3));  // from xl/
    } else {
      root_rels += fmt::format("<Relationship Id=\"rIdKept{}\" Type=\"{}\" Target=\"{}\"/>", kept++,
                               place.relationship, place.part);
    }
    overrides += fmt::format("<Override PartName=\"/{}\" ContentType=\"{}\"/>", place.part, place.content_type);
  }
  std::vector<std::string> link_ids;
  for (size_t i = 0; i < links_written; ++i) {
    const std::string part = fmt::format("externalLinks/externalLink{}.xml", i + 1);
    link_ids.push_back(fmt::format("rId{}", rel++));
    workbook_rels += "<Relationship" + Attr("Id", link_ids.back()) + Attr("Type", kRelExternalLink) +
                     Attr("Target", part) + "/>";
    // Before a link written, one with no part keeps its place, as the file had it, so
    // that the formulas number the links after it as they did.
    if (link_parts[i].empty()) continue;
    overrides += fmt::format("<Override PartName=\"/xl/{}\" ContentType=\"{}\"/>", part, kContentTypeExternalLink);
    package.Add("xl/" + part, std::move(link_parts[i]));
    if (std::string rels = LinkPartRels(links[i]); !rels.empty())
      package.Add(fmt::format("xl/externalLinks/_rels/externalLink{}.xml.rels", i + 1), std::move(rels));
  }
  workbook_rels += "</Relationships>";
  package.Add("xl/workbook.xml", WorkbookXml(book, options.full_calc_on_load || left_to_compute, has_macros,
                                             linked_books, link_ids));
  package.Add("xl/_rels/workbook.xml.rels", std::move(workbook_rels));
  for (const PackageRelationship& extra : options.package_relationships) {
    root_rels +=
        "<Relationship" + Attr("Id", extra.id) + Attr("Type", extra.type) + Attr("Target", extra.target) + "/>";
  }
  for (const DefaultContentType& extra : options.default_content_types) {
    overrides += "<Default" + Attr("Extension", extra.extension) + Attr("ContentType", extra.content_type) + "/>";
  }
  package.Add("_rels/.rels",
              std::string(kXmlHeader) +
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" Type=\"" +
                  kRelOfficeDocument + "\" Target=\"xl/workbook.xml\"/>" + root_rels + "</Relationships>");
  package.Add(
      "[Content_Types].xml",
      std::string(kXmlHeader) +
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
          MainContentType(format) + "\"/>" + overrides + "</Types>");
  for (const PackagePart& extra : options.extra_parts) package.Add(extra.name, extra.content);
  try {
    package.Commit(path);
  } catch (const ReadOnlyTarget&) {
    throw HostError(kErrObjectModel, fmt::format("Cannot access read-only document '{}'.",
                                                 std::filesystem::path(path).filename().string()));
  } catch (const PackageError& error) {
    Fail(path, error.what());
  }
  return links;
}

}  // namespace

void WriteWorkbookFile(const Workbook& book, const std::string& path, const SaveOptions& options) {
  WriteBookFile(book, path, options);
}

void SaveWorkbook(Workbook& book, const std::string& path, const SaveOptions& options) {
  std::vector<LinkedBook> links = WriteBookFile(book, path, options);
  std::filesystem::path file = std::filesystem::absolute(path).lexically_normal();
  book.SetFileName(file.parent_path().string(), file.filename().string());
  // A book linked to reads from now on as the file records it, when it is not open; the
  // formulas of links written as one read that one.
  for (LinkedBook& link : links) {
    for (const std::string& merged : link.merged) {
      ReferenceAdjustment change;
      change.kind = ReferenceAdjustment::Kind::RenameBook;
      change.workbook = merged;
      change.new_name = link.name;
      change.limits = book.Limits();
      book.RenameLinkedBook(change);
    }
    link.merged.clear();
  }
  book.SetLinks(std::move(links));
  book.SetSaved(true);
}

}  // namespace platform
