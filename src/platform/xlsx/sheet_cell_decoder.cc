// Decoding a sheet's cells (see sheet_cell_decoder.h).
#include "platform/xlsx/sheet_cell_decoder.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include <fmt/format.h>

#include "platform/formula/evaluate.h"
#include "platform/formula/formula_ast.h"
#include "platform/sheets/workbook.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"
#include "platform/xlsx/external_link_parts.h"
#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/package_xml.h"
#include "platform/xlsx/unkept_content.h"

namespace platform::xlsx::internal {

namespace {

// "2024-03-05", "2024-03-05T14:30:00", "2024-03-05T14:30:00.250Z" as a date serial.
std::optional<double> IsoDateTime(std::string_view text) {
  text = TrimNumber(text);
  auto field = [&](size_t at, size_t width) -> std::optional<int> {
    if (at + width > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + width; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (*year < 1900 || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  double serial = DateSerial(*year, *month, *day);
  int y = 0, m = 0, d = 0;
  SplitDateSerial(serial, &y, &m, &d);
  if (m != *month) return std::nullopt;  // 2023-02-30
  if (text.size() == 10) return serial;
  if (text[10] != 'T') return std::nullopt;
  auto hour = field(11, 2), minute = field(14, 2);
  if (!hour || !minute || text[13] != ':' || *hour > 23 || *minute > 59) return std::nullopt;
  double second = 0;
  std::string_view rest = text.substr(16);
  if (!rest.empty() && rest.back() == 'Z') rest.remove_suffix(1);
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    std::optional<double> s = StrictDouble(rest.substr(1));
    if (!s || *s < 0 || *s >= 61 || !std::isdigit(static_cast<unsigned char>(rest[1]))) return std::nullopt;
    second = *s;
  }
  return serial + TimeSerial(*hour, *minute, second);
}

// A cell that shares the formula of a first cell the file lacks, or whose formula cannot
// be read: the cell's own formula cannot be known, and keeping its value would lose it.
[[noreturn]] void ThrowSharedWithoutMaster(const std::string& sheet, int row, int column, int si) {
  throw CorruptFile(fmt::format("sheet '{}' {} shares formula {}, whose first cell is missing or cannot be read", sheet,
                                CellName(row, column), si));
}

// The formula of a cell whose file text (without "=") is `text`, parsed where the cell
// stands: what entering "=" and the text in the cell would store. The one place a cell's
// formula is parsed on the way into a cell store.
// `above` is the formula of the cell just above, if any: a column of one formula filled
// down then shares one tree, as it does when the formulas are written into the sheet.
// A formula that calls what the model cannot compute keeps the value the file gives it:
// `kept` is then set to the kind the notice names it by (KeptFormulaKind), unless the
// formula shares the tree of the one above, which was named already.
Formula CellFormula(const std::string& text, const FormulaContext& where, const Formula* above,
                    const UncomputedNames& names, std::optional<size_t>& kept) {
  Formula formula = Formula::ParseA1("=" + text, where);
  // A formula that says what the one above says calls what it calls.
  if (above != nullptr && formula.ShareTreeOf(*above, 1, 0)) return formula;
  kept = KeptFormulaKind(formula, where.sheet, names);
  if (kept) {
    formula = formula.WithValueKept();
    if (above != nullptr) formula.ShareTreeOf(*above, 1, 0);
  }
  return formula;
}

const UncomputedNames kNoUncomputedNames;
}  // namespace

bool ReadsWhatTheFileLacks(const Formula& formula, std::string_view text, const std::string& sheet,
                           const CellReadContext& book) {
  return (book.link_gaps != nullptr && text.find_first_of("[!") != std::string_view::npos &&
          book.link_gaps->Lacks(formula)) ||
         (book.names_lacking != nullptr && book.names_lacking->UsedBy(formula, sheet));
}

namespace {

// The attributes and children of a <c> a cell is read from, found in one pass over each
// (the first of a name, as Attribute and Child find it).
CellParts PartsOf(pugi::xml_node c) {
  CellParts parts;
  for (pugi::xml_attribute a : c.attributes()) parts.Attribute(LocalName(a.name()), a.value());
  pugi::xml_node is;
  for (pugi::xml_node child : c.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = LocalName(child.name());
    if (name == "v" && !parts.v) {
      parts.v = child.child_value();
    } else if (name == "f" && !parts.f) {
      parts.f = child.child_value();
      parts.f_type = OptionalValue(Attribute(child, "t"));
      parts.f_index = OptionalValue(Attribute(child, "si"));
    } else if (name == "is" && !is) {
      is = child;
    }
  }
  parts.has_inline = static_cast<bool>(is);
  if (parts.t == std::string_view("inlineStr")) {
    parts.inline_text = StringItemText(is);
    parts.rich_inline = HasRichRuns(is);
  }
  return parts;
}

// `value` as the file gives it to the cell at (row, column) of `sheet` as a constant
// (CheckConstantText). Empty text stays text, as a file holds it (RestoreEmptyText).
// False when the cell holds no value.
bool StoreConstant(Cell& cell, Variant value, const std::string& sheet, int row, int column) {
  if (value.IsEmpty()) return false;
  CheckConstantText(value, sheet, row, column);
  cell.value = std::move(value);
  return true;
}

// A text the file gives a cell, as the cell holds it, noting a byte that is not UTF-8.
Variant HeldText(std::string text, CellTextNotes& notes) {
  if (MendCellText(text)) notes.not_utf8 = true;
  return Variant(std::move(text));
}

}  // namespace

// A cell's value as the file stores it, without its formula. A value that does not
// read as its type says is kept as the text it is, with a warning.
Variant CellValue(const CellReadContext& book, pugi::xml_node v, pugi::xml_node is, bool has_formula,
                  std::string_view type, size_t xf, int row, int column, const std::string& sheet,
                  std::vector<std::string>& warnings, CellTextNotes& notes, const std::vector<Variant>* strings) {
  const bool inline_string = type == "inlineStr";
  if (inline_string && !is) return Variant();  // no string item: no text, not even empty text
  if (inline_string && HasRichRuns(is)) notes.rich = true;
  return CellValue(book, v ? std::optional<std::string_view>(v.child_value()) : std::nullopt,
                   inline_string ? StringItemText(is) : std::string(), has_formula, type, xf, row, column, sheet,
                   warnings, notes, strings);
}

Variant CellValue(const CellReadContext& book, std::optional<std::string_view> v, std::string inline_text,
                  bool has_formula, std::string_view type, size_t xf, int row, int column, const std::string& sheet,
                  std::vector<std::string>& warnings, CellTextNotes& notes, const std::vector<Variant>* strings) {
  if (type == "inlineStr") return HeldText(std::move(inline_text), notes);
  if (!v) return type == "str" && has_formula ? Variant(std::string()) : Variant();
  std::string_view text = *v;
  auto mistyped = [&](const char* expected) {
    Variant held = HeldText(UnescapeOoxml(text), notes);
    warnings.push_back(fmt::format("sheet '{}' {}: the value \"{}\" is not {}; kept as text", sheet,
                                   CellName(row, column), QuotedExcerpt(held.String()), expected));
    return held;
  };
  if (type == "s") {
    std::optional<int> index = StrictInt(text);
    if (strings == nullptr) strings = book.strings;
    if (!index || *index < 0 || static_cast<size_t>(*index) >= strings->size())
      throw CorruptFile(fmt::format("sheet '{}' {} refers to shared string {} that does not exist", sheet,
                                    CellName(row, column), text));
    const auto i = static_cast<size_t>(*index);
    if (book.rich_strings != nullptr && i < book.rich_strings->size() && (*book.rich_strings)[i]) notes.rich = true;
    if (book.not_utf8_strings != nullptr && i < book.not_utf8_strings->size() && (*book.not_utf8_strings)[i])
      notes.not_utf8 = true;
    return (*strings)[i];
  }
  if (type == "str") return HeldText(UnescapeOoxml(text), notes);
  if (type == "b") {
    std::string_view flag = TrimNumber(text);
    if (flag == "1" || flag == "true") return true;
    if (flag == "0" || flag == "false") return false;
    return mistyped("a Boolean");
  }
  if (type == "e") {
    CellError error;
    if (ParseErrorText(text, &error)) return error;
    return mistyped("an error value");
  }
  if (type == "d") {
    if (std::optional<double> serial = IsoDateTime(text))
      return Variant::Date(book.date1904 ? SystemSerialOf(*serial, DateSystem::From1904) : *serial);
    return mistyped("a date");
  }
  if (!type.empty() && type != "n") return mistyped(fmt::format("of a known type (t=\"{}\")", type).c_str());
  if (TrimNumber(text).empty()) return Variant();
  std::optional<double> number = StrictDouble(text);
  if (!number) return mistyped("a number");
  if (book.xf_is_date[xf]) return Variant::Date(*number);  // a serial of the book's own date system
  return *number;
}

// The warning for a formula the model cannot read, kept as the file wrote it.
std::string KeptFormulaWarning(const std::string& sheet, int row, int column, const std::string& text,
                               const char* reason) {
  return fmt::format(
      "sheet '{}' {}: formula ={} not understood ({}); kept as the file wrote it, with its cached "
      "value, and not calculated",
      sheet, CellName(row, column), QuotedExcerpt(text), reason);
}

// The text of a cell's shared formula `f` (its own text `text`, empty but in the first
// cell): the first cell records the formula for the cells that follow, which take it moved
// to their place. A first cell whose formula cannot be read is kept as written by the
// caller, and the cells sharing it are refused.
std::string SharedFormulaText(std::unordered_map<int, SharedFormula>& shared, pugi::xml_node f, std::string text,
                              int row, int column, const FormulaContext& where, const SheetLimits& limits,
                              const std::string& sheet_name) {
  return SharedFormulaText(shared, AttributeInt(f, "si", -1), std::move(text), row, column, where, limits, sheet_name);
}

std::string SharedFormulaText(std::unordered_map<int, SharedFormula>& shared, int si, std::string text, int row,
                              int column, const FormulaContext& where, const SheetLimits& limits,
                              const std::string& sheet_name) {
  if (!text.empty()) {
    try {
      shared.insert_or_assign(si, SharedFormula{Formula::ParseA1("=" + text, where), row, column});
    } catch (const HostError&) {
      shared.erase(si);
    }
    return text;
  }
  auto master = shared.find(si);
  if (master == shared.end()) ThrowSharedWithoutMaster(sheet_name, row, column, si);
  return master->second.formula.Moved(row - master->second.row, column - master->second.column, limits)
      .ToA1(where)
      .substr(1);
}

namespace {

// What the host shows as a data table's formula: TABLE(row input cell, column input
// cell), where a table of one input has only the one its direction takes. An input cell
// the file marks deleted is #REF!, as it was before the save.
std::string DataTableText(pugi::xml_node f) {
  auto input = [&](const char* cell, const char* deleted) {
    return AttributeBool(f, deleted, false) ? std::string("#REF!") : AttributeText(f, cell);
  };
  const std::string first = input("r1", "del1");
  if (AttributeBool(f, "dt2D", false)) return "TABLE(" + first + "," + input("r2", "del2") + ")";
  return AttributeBool(f, "dtr", false) ? "TABLE(" + first + ",)" : "TABLE(," + first + ")";
}

// Whether a data table's formula names each input as one cell (or #REF!): a save writes
// them back as its settings, which take nothing else.
bool NamesInputCells(const Formula& formula) {
  const FormulaNode& root = formula.Root();
  return root.kind == FormulaNodeKind::Function && root.children.size() == 2 &&
         std::all_of(root.children.begin(), root.children.end(), [](const auto& input) {
           return input->kind == FormulaNodeKind::Missing || input->kind == FormulaNodeKind::Reference ||
                  (input->kind == FormulaNodeKind::Error && input->error == CellError::Ref);
         });
}

// A block's formula as the model reads it, so that it follows moved cells, rows and
// sheets as any formula does; kept as written where the model cannot read it.
Formula BlockFormula(const std::string& text, bool data_table, const FormulaContext& where) {
  try {
    Formula formula = Formula::ParseA1("=" + text, where);
    if (!data_table || NamesInputCells(formula)) return formula;
  } catch (const HostError&) {
  }
  return Formula::Opaque(text);
}

}  // namespace

void CheckConstantText(const Variant& value, const std::string& sheet, int row, int column) {
  if (value.IsString() && LongerThanACellHolds(value.String()))
    throw CorruptFile(fmt::format("sheet '{}' {} holds a text of more than {} characters, more than a cell can hold",
                                  sheet, CellName(row, column), kMostCellTextLength));
}

void RestoreConstant(Worksheet& sheet, int row, int column, const Variant& value) {
  if (value.IsString() && value.String().empty())
    sheet.RestoreEmptyText(row, column);
  else if (!value.IsEmpty())
    sheet.Cells(row, column).SetConstant(value);
}

bool SheetBlocks::Read(Worksheet& sheet, pugi::xml_node f, int row, int column, const Variant& value) {
  std::erase_if(pending_, [&](const Pending& block) { return block.area.bottom < row; });
  for (const Pending& block : pending_) {
    // A cell with a formula of its own keeps it, as the file holds it.
    if (f || !block.area.Contains(row, column)) continue;
    sheet.RestoreOpaqueFormula(
        row, column, block.first.InBlock({block.first.Block()->block, row - block.area.top, column - block.area.left}),
        value);
    return true;
  }
  const std::string_view type = Attribute(f, "t").value();
  if (type != "array" && type != "dataTable") return false;
  auto block = std::make_shared<FormulaBlock>();
  block->kind = type == "array" ? FormulaBlock::Kind::Array : FormulaBlock::Kind::DataTable;
  const pugi::xml_attribute ref = Attribute(f, "ref");
  std::optional<Area> area = ref ? ParseAreaName(ref.value()) : Area::Cell(row, column);
  if (!area || area->top != row || area->left != column || area->bottom > limits_.max_rows ||
      area->right > limits_.max_columns) {
    // The block the file gives cannot be kept, nor its formula: as a block of its cell
    // alone it would compute there what the file never showed. The value the file gives
    // is that formula's figure, not the cell's content, and goes with it: the cell is left
    // empty, keeping its format, as other programs show it.
    misplaced_ = true;
    return true;
  }
  block->rows = area->Rows();
  block->columns = area->Columns();
  for (pugi::xml_attribute a : f.attributes()) {
    const std::string_view name = LocalName(a.name());
    const bool taken = std::any_of(block->settings.begin(), block->settings.end(),
                                   [&](const auto& setting) { return setting.first == name; });
    if (name != "t" && name != "ref" && !taken && !std::string_view(a.name()).starts_with("xmlns"))
      block->settings.emplace_back(std::string(name), UnescapeOoxml(a.value()));
  }
  const bool array = block->kind == FormulaBlock::Kind::Array;
  arrays_ = arrays_ || array;
  data_tables_ = data_tables_ || !array;
  const Formula first =
      BlockFormula(array ? ElementText(f) : DataTableText(f), !array, sheet.ContextAt(row, column)).InBlock({block});
  sheet.RestoreOpaqueFormula(row, column, first, value);
  if (area->Count() > 1) pending_.push_back({*area, first});
  return true;
}

bool SheetCellDecoder::Start(pugi::xml_node root) {
  standard_height_ = StandardRowHeight(Child(root, "sheetFormatPr")).value_or(kDefaultRowHeight);
  if (book_.default_is_text) return false;
  for (pugi::xml_node col : Child(root, "cols").children()) {
    if (col.type() != pugi::node_element || LocalName(col.name()) != "col") continue;
    pugi::xml_attribute style = Attribute(col, "style");
    if (style && StrictInt(style.value()) != 0) return false;
  }
  return true;
}

bool SheetCellDecoder::Rows(pugi::xml_node parent) {
  if (out_.cells_error) return true;  // the rows after an error are not read
  try {
    for (pugi::xml_node row : parent.children()) {
      if (row.type() != pugi::node_element || LocalName(row.name()) != "row") continue;
      if (stop_.load(std::memory_order_relaxed)) return false;
      if (!Row(row)) return false;
    }
  } catch (...) {
    out_.cells_error = std::current_exception();
  }
  return true;
}

bool SheetCellDecoder::Rows(std::string_view text, size_t& read) {
  read = 0;
  if (out_.cells_error) return true;  // the rest is for the tree to check
  size_t at = 0;
  for (;;) {
    const RowTextReader::Result result = row_text_.Next(text, at);
    read = at;
    if (result != RowTextReader::Result::kRow) return true;
    if (stop_.load(std::memory_order_relaxed)) return false;
    try {
      if (!Row(row_text_.Row(), row_text_.Cells())) return false;
    } catch (...) {
      out_.cells_error = std::current_exception();
      return true;
    }
  }
}

bool SheetCellDecoder::Row(pugi::xml_node row) {
  RowAttributes attributes;
  for (pugi::xml_attribute a : row.attributes()) attributes.Attribute(LocalName(a.name()), a.value());
  tree_cells_.clear();
  for (pugi::xml_node c : row.children())
    if (c.type() == pugi::node_element && LocalName(c.name()) == "c") tree_cells_.push_back(PartsOf(c));
  return Row(attributes, tree_cells_);
}

bool SheetCellDecoder::Row(const RowAttributes& attributes, std::vector<CellParts>& cells) {
  const SheetLimits& limits = book_.limits;
  row_number_ = IntOf("row", attributes.r, "r", row_number_ + 1);
  if (row_number_ < 1 || row_number_ > limits.max_rows)
    throw CorruptFile(fmt::format("sheet '{}' has a row {} outside the sheet", cell_sheet_, row_number_));
  if (row_number_ <= last_row_) return false;
  if (HasOutlineLevel(attributes.outline_level) && !out_.unkept.Has(UnkeptKind("row outline levels")))
    out_.unkept.Add(UnkeptKind("row outline levels"));
  const bool custom = BoolOf(attributes.custom_height, false);
  const bool hidden_row = BoolOf(attributes.hidden, false);
  const double height = custom ? ParseDouble(attributes.height.value_or(""), kDefaultRowHeight)
                              : FittedRowHeight(attributes.height, standard_height_);
  // A row of the default height, shown, is as the sheet leaves a row it never set; a
  // book's worth of such rows would otherwise be listed only to be passed over.
  if (custom || hidden_row || height > 0) out_.rows.push_back({row_number_, custom, height, hidden_row});
  if (BoolOf(attributes.custom_format, false)) return false;
  last_row_ = row_number_;
  const int row_number = row_number_;
  const size_t xf_count = book_.xf_is_date.size();
  int column = 0, last_column = 0;
  for (CellParts& parts : cells) {
    int cell_row = row_number;
    if (parts.r) {
      if (!ParseCellName(*parts.r, &cell_row, &column) || cell_row != row_number || column > limits.max_columns)
        throw CorruptFile(
            fmt::format("sheet '{}' has a cell '{}' out of place in row {}", cell_sheet_, *parts.r, row_number));
    } else {
      ++column;
    }
    if (column <= last_column || column > limits.max_columns) return false;
    // Blocks of array formulas and data tables are read through the object model.
    if (parts.f_type == std::string_view("array") || parts.f_type == std::string_view("dataTable")) return false;
    last_column = column;
    const size_t xf = IndexOf("c", parts.s, "s", xf_count, "cell format");
    CellTextNotes notes{.rich = parts.rich_inline};
    Variant value =
        parts.t == std::string_view("inlineStr") && !parts.has_inline
            ? Variant()  // no string item: no text, not even empty text
            : CellValue(book_, parts.v, std::move(parts.inline_text), static_cast<bool>(parts.f), parts.t.value_or(""),
                        xf, row_number, column, cell_sheet_, out_.warnings, notes, strings_);
    if (notes.rich && !out_.unkept.Has(UnkeptKind("rich text"))) out_.unkept.Add(UnkeptKind("rich text"));
    if (notes.not_utf8 && !out_.unkept.Has(UnkeptKind("texts with bytes that are not UTF-8")))
      out_.unkept.Add(UnkeptKind("texts with bytes that are not UTF-8"));
    Cell cell;
    bool stored = false;
    if (!parts.f) {
      stored = StoreConstant(cell, std::move(value), cell_sheet_, row_number, column);
    } else {
      // As the serial reader's ReadFormula, for a cell that is still empty.
      std::string text = UnescapeOoxml(*parts.f);
      // A formula's text is held as a save writes it, as a cell's text is.
      if (MendCellText(text) && !out_.unkept.Has(UnkeptKind("texts with bytes that are not UTF-8")))
        out_.unkept.Add(UnkeptKind("texts with bytes that are not UTF-8"));
      where_.row = row_number;
      where_.column = column;
      if (parts.f_type == std::string_view("shared")) {
        text = SharedFormulaText(shared_, IntOf("f", parts.f_index, "si", -1), std::move(text), row_number, column,
                                 where_, limits, cell_sheet_);
      }
      try {
        if (text.empty()) {
          stored = StoreConstant(cell, std::move(value), cell_sheet_, row_number, column);
        } else {
          const auto above = column_formulas_.find(column);
          const Formula* above_formula = above != column_formulas_.end() && above->second.first == row_number - 1
                                             ? &above->second.second
                                             : nullptr;
          std::optional<size_t> kept;
          Formula formula =
              CellFormula(text, where_, above_formula,
                          book_.uncomputed_names != nullptr ? *book_.uncomputed_names : kNoUncomputedNames, kept);
          const bool damaged_link = !formula.KeepsValue() && ReadsWhatTheFileLacks(formula, text, where_.sheet, book_);
          if (damaged_link) formula = formula.WithValueKeptForLinks();
          column_formulas_.insert_or_assign(column, std::make_pair(row_number, formula));
          if (formula.KeepsValue()) {
            out_.keeps_values = true;
            if (kept && !out_.unkept.Has(*kept)) out_.unkept.Add(*kept);
          }
          cell.formula = std::move(formula);
          cell.value = std::move(value);
          stored = true;
        }
      } catch (const HostError& error) {
        out_.warnings.push_back(KeptFormulaWarning(where_.sheet, row_number, column, text, error.what()));
        cell.formula = Formula::Opaque(text);
        cell.value = std::move(value);
        out_.keeps_values = true;
        stored = true;
      }
    }
    // A cell without a value exists only for a format other than the default, as
    // formatting an empty cell leaves it.
    if (!stored && book_.xf_is_default[xf]) continue;
    cell.format = static_cast<uint32_t>(xf);
    row_cells_.push_back(CellStore::Entry{column, std::move(cell)});
  }
  if (!row_cells_.empty()) {
    out_.cells.AppendRow(row_number, CellStore::Row(std::make_move_iterator(row_cells_.begin()),
                                                    std::make_move_iterator(row_cells_.end())));
    row_cells_.clear();
  }
  return true;
}

}  // namespace platform::xlsx::internal
