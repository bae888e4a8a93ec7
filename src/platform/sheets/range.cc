#include "platform/sheets/range.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sheets/entry_rows.h"
#include "platform/sheets/external_links.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"
#include "platform/values/date_formats.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

namespace {

[[noreturn]] void Fail(const std::string& message = "Application-defined or object-defined error") {
  throw HostError(kErrObjectModel, message);
}

enum class WriteMode { Typed, FormulaA1, FormulaR1C1, Constant };

// The block element for cell (i, j) of an area: single rows and columns repeat, cells
// beyond the block get #N/A, as the host fills a range from a smaller array.
const Variant& Pick(const Variant& value, int i, int j) {
  static const Variant kNA(CellError::NA);
  if (!value.IsArray()) return value;
  const VariantArray& block = value.Array();
  int r = block.Rows() == 1 ? 1 : i;
  int c = block.Columns() == 1 ? 1 : j;
  if (r > block.Rows() || c > block.Columns()) return kNA;
  return block(r, c);
}

// A cell cannot hold infinity or a NaN: the host raises its overflow rather than store
// a number no file or formula could write back.
void RefuseNonFinite(const Variant& value) {
  auto check = [](const Variant& v) {
    if (v.IsNumeric() && !std::isfinite(v.Number())) throw HostError(kErrOverflow, "Overflow");
  };
  if (!value.IsArray()) return check(value);
  const VariantArray& block = value.Array();
  for (long i = 1; i <= block.Rows(); ++i)
    for (long j = 1; j <= block.Columns(); ++j) check(block(i, j));
}

// Typed text is a formula when it starts with "=", as ParseTypedEntry reads it. Such text
// is parsed before anything is written, other typed text once, as its cell takes it.
bool IsFormulaText(const std::string& text) { return !text.empty() && text[0] == '='; }

// The first serial past 31 December 9999, the last day a date format shows.
constexpr double kFirstSerialPastYear9999 = 2958466;

std::string ConstantFormulaText(const Variant& value, const CellFormat& format, DateSystem dates) {
  switch (value.Type()) {
    case VarType::Empty: return "";
    case VarType::Double: return FormatInvariant(value.Number());
    case VarType::Boolean: return value.Boolean() ? "TRUE" : "FALSE";
    case VarType::Error: return std::string(ErrorText(value.Error()));
    case VarType::Date: {
      double serial = value.DateValue();
      // A serial no date shows ("########" in the cell) reads back as its number, which a
      // date-formatted cell takes as the same date again.
      if (serial < 0 || DateSerialOf(serial, dates) >= kFirstSerialPastYear9999) return FormatInvariant(serial);
      return FormatValue(value, serial == std::floor(serial) ? "m/d/yyyy" : "m/d/yyyy h:mm:ss", dates,
                         RegionalSettings::English());
    }
    case VarType::String: {
      const std::string& text = value.String();
      if (format.number_format == "@") return text;
      TypedEntry entry = ParseTypedEntry(text, RegionalSettings::English());
      if (!entry.is_formula && entry.value.IsString() && entry.value.String() == text) return text;
      return "'" + text;  // typed back in, the apostrophe keeps it the same text
    }
    case VarType::Array: break;
  }
  return "";
}

}  // namespace

// The formats a paste of `from` onto `to` gives, taken before anything changes (the two
// may overlap). Positions are set one by one only where a format shows on either side: a
// cell, or a formatted row or column crossing the area. Every other position shows the
// default format on both sides already. Entire rows (columns) carry their rows' (columns')
// own formats across instead, so a paste of a whole sheet costs what its sheets hold, not
// the billions of positions it spans.
struct FormatsToCopy {
  bool whole_rows = false, whole_columns = false;
  std::vector<LineInfo> rows, columns;         // of each line of `from`, when whole
  std::vector<std::pair<int, int>> positions;  // from the areas' top-left, ascending
  std::vector<uint32_t> formats;               // the source's, of each position
};

// Range's access to the sheet's internals lives in this one helper, a friend of Worksheet.
class RangeAccess {
 public:
  static void Write(const Range& range, const Variant& value, WriteMode mode);
  static Variant Read(const Range& range, bool dates_as_numbers, int formula_mode);
  static void Modify(const Range& range, const std::function<void(CellFormat&)>& change, const char* property);
  static int LastEntryRowDown(const Range& cell, int max_gap);
  static FormatsToCopy TakeFormats(const Worksheet& src, const Area& from, const Worksheet& dst, const Area& to);
  static void PasteValidation(const Worksheet& src, const std::vector<BlockPart>& parts, int rows, int columns,
                              Worksheet& dst, const Area& dest);

 private:
  // Write's steps: parse the formulas, then clear the range or store the value.
  static std::vector<Formula> ParseFormulas(const Range& range, const Variant& value, WriteMode mode);
  static void ClearCells(const Range& range);
  static void StoreCells(const Range& range, const Variant& value, WriteMode mode, std::vector<Formula>& formulas);
  static bool IsTextCell(const Worksheet& s, int row, int column);
  static void ShareWithNeighbour(const Worksheet& s, int row, int column, Formula* formula);
};

Range::Range(std::shared_ptr<platform::Worksheet> sheet, std::vector<Area> areas)
    : sheet_(std::move(sheet)), areas_(std::move(areas)) {
  if (!sheet_ || areas_.empty()) throw HostError(kErrObjectRequired, "Object required");
}

Range::Range(std::shared_ptr<platform::Worksheet> sheet, const Area& area)
    : Range(std::move(sheet), std::vector<Area>{area}) {}

Worksheet& Range::Sheet() const {
  sheet_->CheckAlive();
  return *sheet_;
}

Range Range::Areas(int index) const {
  Sheet();
  if (index < 1 || index > AreasCount()) throw HostError(kErrSubscriptOutOfRange, "Subscript out of range");
  return Range(sheet_, areas_[index - 1]);
}

long long Range::Count() const {
  Sheet();
  long long count = 0;
  for (const Area& a : areas_) count += a.Count();
  return count;
}

std::vector<Range> Range::EachRow() const {
  Sheet();
  std::vector<Range> rows;
  for (const Area& a : areas_)
    for (int r = a.top; r <= a.bottom; ++r) rows.emplace_back(sheet_, Area{r, a.left, r, a.right});
  return rows;
}

std::vector<Range> Range::EachColumn() const {
  Sheet();
  std::vector<Range> columns;
  for (const Area& a : areas_)
    for (int c = a.left; c <= a.right; ++c) columns.emplace_back(sheet_, Area{a.top, c, a.bottom, c});
  return columns;
}

std::vector<Range> Range::EachCell() const {
  Sheet();
  std::vector<Range> cells;
  for (const Area& a : areas_)
    for (int r = a.top; r <= a.bottom; ++r)
      for (int c = a.left; c <= a.right; ++c) cells.emplace_back(sheet_, Area::Cell(r, c));
  return cells;
}

Range Range::Rows(int index) const {
  const Area& a = FirstArea();
  return Sheet().RangeOf(Area{a.top + index - 1, a.left, a.top + index - 1, a.right});
}

Range Range::Columns(int index) const {
  const Area& a = FirstArea();
  return Sheet().RangeOf(Area{a.top, a.left + index - 1, a.bottom, a.left + index - 1});
}

bool Range::IsEntireRows() const {
  const SheetLimits& limits = Sheet().Limits();
  for (const Area& a : areas_)
    if (a.left != 1 || a.right != limits.max_columns) return false;
  return true;
}

bool Range::IsEntireColumns() const {
  const SheetLimits& limits = Sheet().Limits();
  for (const Area& a : areas_)
    if (a.top != 1 || a.bottom != limits.max_rows) return false;
  return true;
}

Range Range::Cells(int row, int column) const {
  const Area& a = FirstArea();
  return Sheet().RangeOf(Area::Cell(a.top + row - 1, a.left + column - 1));
}

Range Range::Offset(int rows, int columns) const {
  std::vector<Area> moved;
  for (const Area& a : areas_) moved.push_back({a.top + rows, a.left + columns, a.bottom + rows, a.right + columns});
  return Sheet().RangeOf(std::move(moved));
}

Range Range::Resize(int rows, int columns) const {
  const Area& a = FirstArea();
  if (rows < 1 || columns < 1) Fail();
  return Sheet().RangeOf(Area{a.top, a.left, a.top + rows - 1, a.left + columns - 1});
}

Range Range::EntireRow() const {
  const SheetLimits& limits = Sheet().Limits();
  std::vector<Area> rows;
  for (const Area& a : areas_) rows.push_back({a.top, 1, a.bottom, limits.max_columns});
  return Range(sheet_, std::move(rows));
}

Range Range::EntireColumn() const {
  const SheetLimits& limits = Sheet().Limits();
  std::vector<Area> columns;
  for (const Area& a : areas_) columns.push_back({1, a.left, limits.max_rows, a.right});
  return Range(sheet_, std::move(columns));
}

Range Range::MergeArea() const {
  std::optional<Area> merged = Sheet().merged_.Holding(Row(), Column());
  return Range(sheet_, merged ? *merged : Area::Cell(Row(), Column()));
}

Range Range::CurrentRegion() const {
  Worksheet& s = Sheet();
  const SheetLimits& limits = s.Limits();
  Area a = Area::Cell(Row(), Column());
  if (FirstArea().Count() > 1) a = FirstArea();
  // Each side grows as far as it goes before the next is looked at: a table of many rows
  // is one walk down, not a look at its sides for every row.
  bool grown = true;
  while (grown) {
    grown = false;
    const int left = std::max(1, a.left - 1), right = std::min(limits.max_columns, a.right + 1);
    if (a.top > 1) {
      const int top = s.cells_.FilledRunUp(a.top - 1, left, right);
      grown = grown || top < a.top;
      a.top = top;
    }
    if (a.bottom < limits.max_rows) {
      const int bottom = std::min(limits.max_rows, s.cells_.FilledRunDown(a.bottom + 1, left, right));
      grown = grown || bottom > a.bottom;
      a.bottom = bottom;
    }
    const int top = std::max(1, a.top - 1), bottom = std::min(limits.max_rows, a.bottom + 1);
    while (a.left > 1 && s.cells_.AnyFilled(Area{top, a.left - 1, bottom, a.left - 1})) {
      --a.left;
      grown = true;
    }
    while (a.right < limits.max_columns && s.cells_.AnyFilled(Area{top, a.right + 1, bottom, a.right + 1})) {
      ++a.right;
      grown = true;
    }
  }
  return Range(sheet_, a);
}

Range Range::End(Direction direction) const {
  Worksheet& s = Sheet();
  const SheetLimits& limits = s.Limits();
  const CellStore& cells = s.cells_;
  int row = Row(), column = Column();
  auto filled = [&](int r, int c) { return cells.IsFilled(r, c); };
  switch (direction) {
    case Direction::Down: {
      if (row == limits.max_rows) break;
      if (filled(row, column) && filled(row + 1, column)) {
        // Walk the run of filled cells through the row map, without a lookup per row.
        const auto& rows = cells.Rows();
        auto it = rows.find(row);
        while (true) {
          auto next = std::next(it);
          if (next == rows.end() || next->first != row + 1 || !cells.IsFilled(row + 1, column)) break;
          it = next;
          ++row;
        }
      } else {
        int next = cells.NextFilledRowDown(row, column, limits.max_rows);
        row = next != 0 ? next : limits.max_rows;
      }
      break;
    }
    case Direction::Up: {
      if (row == 1) break;
      if (filled(row, column) && filled(row - 1, column)) {
        while (row > 1 && filled(row - 1, column)) --row;
      } else {
        int next = cells.NextFilledRowUp(row, column);
        row = next != 0 ? next : 1;
      }
      break;
    }
    case Direction::ToRight: {
      if (column == limits.max_columns) break;
      if (filled(row, column) && filled(row, column + 1)) {
        while (column < limits.max_columns && filled(row, column + 1)) ++column;
      } else {
        int next = cells.NextFilledColumnRight(row, column, limits.max_columns);
        column = next != 0 ? next : limits.max_columns;
      }
      break;
    }
    case Direction::ToLeft: {
      if (column == 1) break;
      if (filled(row, column) && filled(row, column - 1)) {
        while (column > 1 && filled(row, column - 1)) --column;
      } else {
        int next = cells.NextFilledColumnLeft(row, column);
        column = next != 0 ? next : 1;
      }
      break;
    }
  }
  return Range(sheet_, Area::Cell(row, column));
}

std::string Range::Address(bool row_absolute, bool column_absolute, ReferenceStyle style, bool external) const {
  AddressOptions options;
  options.row_absolute = row_absolute;
  options.column_absolute = column_absolute;
  options.style = style;
  return Address(options, external);
}

std::string Range::Address(const AddressOptions& options, bool external) const {
  Worksheet& s = Sheet();
  std::string prefix = external ? QuoteSheetName(s.Name(), s.Book().Name()) + "!" : "";
  std::string text;
  for (const Area& a : areas_) {
    if (!text.empty()) text += ",";
    text += prefix + FormatArea(a, s.Limits(), options);
  }
  return text;
}

// ---------------------------------------------------------------- contents

Variant RangeAccess::Read(const Range& range, bool dates_as_numbers, int formula_mode) {
  Worksheet& s = range.Sheet();
  const Area& a = range.FirstArea();
  const DateSystem dates = s.book_->Dates();
  // Whether each number format of the book shows a date, found out once per read.
  std::vector<signed char> shows_date;
  auto date_format = [&](uint32_t format) {
    if (shows_date.size() <= format) shows_date.resize(s.book_->Formats().Size(), -1);
    if (shows_date[format] < 0) shows_date[format] = IsDateFormat(s.book_->Formats().Get(format).number_format);
    return shows_date[format] == 1;
  };
  auto convert = [&](int row, int column, const Cell* cell) -> Variant {
    if (formula_mode == 0) {
      if (cell == nullptr) return Variant();
      if (dates_as_numbers && cell->value.IsDate()) return Variant(cell->value.DateValue());
      // Code gets the calendar day, whatever system the book counts it in.
      if (cell->value.IsDate() && dates != DateSystem::From1900)
        return Variant::Date(DateSerialOf(cell->value.DateValue(), dates));
      // A number shown as a date is a date to Value, however it got into the cell (code
      // wrote it, a formula gave it); a serial no date shows stays a number.
      if (!dates_as_numbers && cell->value.IsDouble() && date_format(cell->format)) {
        const double serial = DateSerialOf(cell->value.Number(), dates);
        if (cell->value.Number() >= 0 && serial < kFirstSerialPastYear9999) return Variant::Date(serial);
      }
      return cell->value;
    }
    if (cell != nullptr && cell->formula) {
      FormulaContext where = s.ContextAt(row, column);
      return Variant(formula_mode == 1 ? cell->formula->ToA1(where) : cell->formula->ToR1C1(where));
    }
    if (cell == nullptr) return Variant(std::string());
    return Variant(ConstantFormulaText(cell->value, s.book_->Formats().Get(cell->format), dates));
  };
  if (a.Count() == 1) return convert(a.top, a.left, s.cells_.Find(a.top, a.left));
  VariantArray block(a.Rows(), a.Columns());
  if (formula_mode != 0) {
    for (long i = 1; i <= block.Rows(); ++i)
      for (long j = 1; j <= block.Columns(); ++j) block(i, j) = Variant(std::string());
  }
  s.cells_.ForEach(a, [&](int row, int column, const Cell& cell) {
    block(row - a.top + 1, column - a.left + 1) = convert(row, column, &cell);
  });
  return Variant(std::move(block));
}

void RangeAccess::Write(const Range& range, const Variant& value, WriteMode mode) {
  Worksheet& s = range.Sheet();
  s.CheckCanEdit(range.AreaList(), WriteOrigin::Code);
  RefuseNonFinite(value);
  const bool clears = !value.IsArray() && (value.IsEmpty() || (value.IsString() && value.String().empty()));
  std::vector<Formula> formulas = clears ? std::vector<Formula>() : ParseFormulas(range, value, mode);
  const FormulaNode* linked = nullptr;  // formulas filled from one share its tree
  for (const Formula& formula : formulas)
    if (&formula.Root() != std::exchange(linked, &formula.Root())) LinkBooksNamed(*s.book_, formula);
  s.NotifyCellsChanging(range.AreaList());
  if (clears)
    ClearCells(range);
  else
    StoreCells(range, value, mode, formulas);
  s.NotifyCells(range.AreaList());
}

bool RangeAccess::IsTextCell(const Worksheet& s, int row, int column) {
  return s.book_->Formats().Get(s.FormatIndexAt(row, column)).number_format == "@";
}

// A formula that says what the one above (below, to the left) says, one cell on, takes
// that cell's tree: a column of formulas written cell by cell -- typed, read from a
// file -- then holds one tree, not one per cell.
void RangeAccess::ShareWithNeighbour(const Worksheet& s, int row, int column, Formula* formula) {
  const CellStore& stored_cells = s.cells_;  // read only: a mutable Find counts as a change
  auto share = [&](int r, int c) {
    const Cell* cell = r >= 1 && c >= 1 ? stored_cells.Find(r, c) : nullptr;
    return cell != nullptr && cell->formula && formula->ShareTreeOf(*cell->formula, row - r, column - c);
  };
  if (!share(row - 1, column) && !share(row + 1, column)) share(row, column - 1);
}

// Every formula is parsed before anything is written, so that bad text (or a block inside
// the block) fails with the sheet as it was; the formulas come in the order of their
// cells. One A1 formula for many cells is read at the first cell and moved to each other
// cell, so its relative references follow the cell as in a filled-down column; R1C1 text
// already says the same thing in every cell and is read where it stands.
std::vector<Formula> RangeAccess::ParseFormulas(const Range& range, const Variant& value, WriteMode mode) {
  std::vector<Formula> parsed;
  if (mode == WriteMode::Constant) {
    if (value.IsArray()) {
      const VariantArray& block = value.Array();
      for (long i = 1; i <= block.Rows(); ++i)
        for (long j = 1; j <= block.Columns(); ++j)
          if (block(i, j).IsArray()) throw HostError(kErrTypeMismatch, "Type mismatch");
    }
    return parsed;
  }
  Worksheet& s = range.Sheet();
  const bool r1c1 = mode == WriteMode::FormulaR1C1;
  std::optional<Formula> anchored;
  std::optional<std::pair<int, int>> previous;  // the cell of the last formula read where it stands
  const Area& anchor = range.FirstArea();
  for (const Area& a : range.AreaList())
    for (int row = a.top; row <= a.bottom; ++row)
      for (int column = a.left; column <= a.right; ++column) {
        const Variant& element = Pick(value, row - a.top + 1, column - a.left + 1);
        if (element.IsArray()) throw HostError(kErrTypeMismatch, "Type mismatch");
        if (!element.IsString() || !IsFormulaText(element.String()) || IsTextCell(s, row, column)) continue;
        const std::string& text = element.String();
        if (!r1c1 && !value.IsArray()) {
          if (!anchored) {
            anchored = Formula::ParseA1(text, s.ContextAt(anchor.top, anchor.left));
            ShareWithNeighbour(s, anchor.top, anchor.left, &*anchored);
          }
          const int rows = row - anchor.top, columns = column - anchor.left;
          parsed.push_back(rows == 0 && columns == 0 ? *anchored : anchored->Moved(rows, columns, s.Limits()));
          continue;
        }
        FormulaContext where = s.ContextAt(row, column);
        Formula formula = r1c1 ? Formula::ParseR1C1(text, where) : Formula::ParseA1(text, where);
        // The cell read just before is above or to the left when this one follows it
        // down a column or along a row: R1C1 text for a block says one thing throughout.
        const bool follows = previous && ((previous->first == row - 1 && previous->second == column) ||
                                          (previous->first == row && previous->second == column - 1));
        if (!follows || !formula.ShareTreeOf(parsed.back(), row - previous->first, column - previous->second))
          ShareWithNeighbour(s, row, column, &formula);
        previous = {row, column};
        parsed.push_back(std::move(formula));
      }
  return parsed;
}

// Clearing visits only the cells that exist, so clearing a whole sheet costs what its
// used cells cost, not the billions of positions it spans.
void RangeAccess::ClearCells(const Range& range) {
  Worksheet& s = range.Sheet();
  for (const Area& a : range.AreaList()) {
    std::vector<std::pair<int, int>> emptied;
    s.cells_.ForEachMutable(a, [&](int row, int column, Cell& cell) {
      cell.value = Variant();
      cell.formula.reset();
      if (cell.format == s.LineFormat(row, column)) emptied.emplace_back(row, column);
    });
    for (const auto& [row, column] : emptied) s.cells_.Erase(row, column);
  }
}

// Each cell takes its element: its formula from ParseFormulas, what other typed text reads
// as (with the number format it implies), or a constant as it is.
void RangeAccess::StoreCells(const Range& range, const Variant& value, WriteMode mode, std::vector<Formula>& formulas) {
  Worksheet& s = range.Sheet();
  const RegionalSettings& settings = mode == WriteMode::Typed ? CurrentRegionalSettings() : RegionalSettings::English();
  FormatTable& formats = s.book_->Formats();
  const DateSystem dates = s.book_->Dates();
  size_t next_formula = 0;
  std::unordered_map<std::string, std::unordered_map<uint32_t, uint32_t>> implied_cache;
  for (const Area& a : range.AreaList())
    for (int row = a.top; row <= a.bottom; ++row) {
      CellStore::Row* cells = s.cells_.FindRow(row);
      for (int column = a.left; column <= a.right; ++column) {
        const Variant& element = Pick(value, row - a.top + 1, column - a.left + 1);
        CellFormula formula;
        Variant stored;
        std::string implied;
        if (element.IsString() && mode != WriteMode::Constant && !IsTextCell(s, row, column)) {
          const std::string& text = element.String();
          if (IsFormulaText(text)) {
            formula = std::move(formulas[next_formula++]);
          } else if (!text.empty()) {
            TypedEntry entry = ParseTypedEntry(text, settings);
            stored = std::move(entry.value);
            implied = std::move(entry.implied_format);
          }
        } else if (!(element.IsString() && element.String().empty())) {
          stored = element;
        }
        // Text enters a cell as valid UTF-8: whatever reads it later (comparison, files,
        // other programs) may rely on that.
        if (stored.IsString() && !IsValidUtf8(stored.String())) stored = Variant(ValidUtf8(stored.String()));
        // A Date, handed over or typed, is a calendar day: the cell holds its book's serial of it.
        if (stored.IsDate() && dates != DateSystem::From1900)
          stored = Variant::Date(SystemSerialOf(stored.DateValue(), dates));
        if (!formula && stored.IsEmpty()) {
          if (Cell* cell = s.cells_.FindIn(cells, row, column)) {
            cell->value = Variant();
            cell->formula.reset();
            if (cell->format == s.LineFormat(row, column)) {
              s.cells_.Erase(row, column);
              cells = s.cells_.FindRow(row);  // the row goes with its last cell
            }
          }
          continue;
        }
        Cell& cell =
            s.cells_.ObtainIn(cells, row, column, s.LineFormat(row, column), static_cast<size_t>(a.right - column + 1));
        cell.value = std::move(stored);
        cell.formula = std::move(formula);
        if (!implied.empty() && formats.Get(cell.format).number_format == "General") {
          auto& cache = implied_cache[implied];
          auto it = cache.find(cell.format);
          if (it == cache.end()) {
            CellFormat f = formats.Get(cell.format);
            f.number_format = implied;
            it = cache.emplace(cell.format, formats.Intern(f)).first;
          }
          cell.format = it->second;
        }
      }
      if (a.right > a.left && cells != nullptr) s.cells_.TightenRow(*cells);
    }
}

Variant Range::Value() const { return RangeAccess::Read(*this, false, 0); }
Variant Range::Value2() const { return RangeAccess::Read(*this, true, 0); }
Variant Range::Formula() const { return RangeAccess::Read(*this, false, 1); }
Variant Range::FormulaR1C1() const { return RangeAccess::Read(*this, false, 2); }
void Range::SetValue(const Variant& value) const { RangeAccess::Write(*this, value, WriteMode::Typed); }
void Range::SetFormula(const Variant& formula) const { RangeAccess::Write(*this, formula, WriteMode::FormulaA1); }
void Range::SetFormulaR1C1(const Variant& formula) const { RangeAccess::Write(*this, formula, WriteMode::FormulaR1C1); }
void Range::SetConstant(const Variant& value) const { RangeAccess::Write(*this, value, WriteMode::Constant); }

bool Range::HasFormula() const {
  const Cell* cell = Sheet().cells_.Find(Row(), Column());
  return cell != nullptr && cell->HasFormula();
}

std::string Range::Text() const {
  Worksheet& s = Sheet();
  const Cell* cell = s.cells_.Find(Row(), Column());
  if (cell == nullptr) return "";
  return FormatValue(cell->value, s.FormatAt(Row(), Column()).number_format, s.Book().Dates());
}

void Range::ClearContents() const { RangeAccess::Write(*this, Variant(), WriteMode::Constant); }

void Range::ClearFormats() const {
  ModifyFormat([](CellFormat& f) { f = CellFormat(); }, "Style");
}

void Range::Clear() const {
  Worksheet& s = Sheet();
  s.CheckCanEdit(areas_, WriteOrigin::Code);
  // Formats first: emptying the contents then finds cells with nothing of their own and
  // lets them go, so a cleared cell leaves the used range (and the saved file) as one
  // that never held anything.
  ClearFormats();
  ClearContents();
  DeleteHyperlinks();
  (void)s;
}

// ---------------------------------------------------------------- formats

void RangeAccess::Modify(const Range& range, const std::function<void(CellFormat&)>& change, const char* property) {
  Worksheet& s = range.Sheet();
  s.CheckFormattingAllowed(range.AreaList(), property);
  const SheetLimits& limits = s.Limits();
  FormatTable& table = s.book_->Formats();
  std::unordered_map<uint32_t, uint32_t> cache;
  auto convert = [&](uint32_t old) {
    auto it = cache.find(old);
    if (it != cache.end()) return it->second;
    CellFormat f = table.Get(old);
    change(f);
    uint32_t index = table.Intern(f);
    cache.emplace(old, index);
    return index;
  };
  for (const Area& a : range.AreaList()) {
    const bool whole_columns = a.top == 1 && a.bottom == limits.max_rows;
    const bool whole_rows = a.left == 1 && a.right == limits.max_columns;
    if (whole_columns || whole_rows) {
      // Cells where another line's format shows through get a cell of their own first.
      if (whole_columns) {
        for (auto& [row, info] : s.rows_)
          if (info.has_format)
            for (int c = a.left; c <= a.right; ++c)
              if (s.cells_.Find(row, c) == nullptr) s.cells_.Obtain(row, c, info.format);
      } else {
        for (auto& [column, info] : s.columns_)
          if (info.has_format && column >= a.left && column <= a.right)
            for (int r = a.top; r <= a.bottom; ++r)
              if (s.cells_.Find(r, column) == nullptr) s.cells_.Obtain(r, column, s.LineFormat(r, column));
      }
      s.cells_.ForEachMutable(a, [&](int, int, Cell& cell) { cell.format = convert(cell.format); });
      auto& lines = whole_columns ? s.columns_ : s.rows_;
      int first = whole_columns ? a.left : a.top, last = whole_columns ? a.right : a.bottom;
      for (int i = first; i <= last; ++i) {
        LineInfo& info = lines[i];
        info.format = convert(info.has_format ? info.format : FormatTable::kDefault);
        info.has_format = true;
      }
      continue;
    }
    s.cells_.Reformat(a, convert, [&](int row, int column) { return s.LineFormat(row, column); });
  }
  s.NotifyFormats(range.AreaList());
}

void Range::ModifyFormat(const std::function<void(CellFormat&)>& change, const char* property) const {
  RangeAccess::Modify(*this, change, property);
}

CellFormat Range::Format() const { return Sheet().FormatAt(Row(), Column()); }
std::string Range::NumberFormat() const { return Format().number_format; }
void Range::SetNumberFormat(const std::string& format) const {
  ModifyFormat([&](CellFormat& f) { f.number_format = format; }, "NumberFormat");
}
std::string Range::Style() const { return Format().style; }
void Range::SetStyle(const std::string& style_name) const {
  const platform::Style* style = Sheet().Book().Styles().Find(style_name);
  if (style == nullptr) Fail("Unable to set the Style property of the Range class");
  const platform::Style copy = *style;
  ModifyFormat([&](CellFormat& f) { copy.ApplyTo(f); }, "Style");
}
bool Range::Locked() const { return Format().locked; }
void Range::SetLocked(bool locked) const {
  ModifyFormat([&](CellFormat& f) { f.locked = locked; }, "Locked");
}
bool Range::FormulaHidden() const { return Format().formula_hidden; }
void Range::SetFormulaHidden(bool hidden) const {
  ModifyFormat([&](CellFormat& f) { f.formula_hidden = hidden; }, "FormulaHidden");
}
bool Range::FontBold() const { return Format().bold; }
void Range::SetFontBold(bool bold) const {
  ModifyFormat([&](CellFormat& f) { f.bold = bold; }, "Bold");
}
bool Range::FontItalic() const { return Format().italic; }
void Range::SetFontItalic(bool italic) const {
  ModifyFormat([&](CellFormat& f) { f.italic = italic; }, "Italic");
}
long Range::FontColor() const { return Format().font_color; }
void Range::SetFontColor(long color) const {
  ModifyFormat(
      [&](CellFormat& f) {
        f.font_color = color;
        f.font_theme_color = ThemeColor();
      },
      "Color");
}
long Range::InteriorColor() const { return Sheet().Book().FillColor(Format()); }
void Range::SetInteriorColor(long color) const {
  ModifyFormat(
      [&](CellFormat& f) {
        f.has_fill = color != kXlNone;
        f.fill_color = f.has_fill ? (color & 0xFFFFFF) : kColorWhite;
        f.fill_color_index = 0;
        f.fill_theme_color = ThemeColor();
      },
      "Color");
}

namespace {

bool IsPaletteIndex(int color_index) { return color_index >= 1 && color_index <= kPaletteSize; }

int NearestColorIndex(const Workbook& book, long color) {
  return NearestPaletteIndex(color, [&](int i) { return book.Colors(i); });
}

bool IsInside(BorderEdge edge) { return edge == BorderEdge::InsideVertical || edge == BorderEdge::InsideHorizontal; }

}  // namespace

int Range::InteriorColorIndex() const {
  CellFormat f = Format();
  if (!f.has_fill) return kXlNone;
  return f.fill_color_index >= 1 ? f.fill_color_index : NearestColorIndex(Sheet().Book(), f.fill_color);
}

void Range::SetInteriorColorIndex(int color_index) const {
  if (color_index == kXlNone || color_index == kXlColorIndexAutomatic) {
    SetInteriorColor(kXlNone);
    return;
  }
  if (!IsPaletteIndex(color_index)) Fail("Unable to set the ColorIndex property of the Interior class");
  long color = Sheet().Book().Colors(color_index);
  ModifyFormat(
      [&](CellFormat& f) {
        f.has_fill = true;
        f.fill_color = color;
        f.fill_color_index = color_index;
        f.fill_theme_color = ThemeColor();
      },
      "ColorIndex");
}

Border Range::GetBorder(BorderEdge edge) const {
  if (!IsInside(edge)) return Format().GetBorder(edge);
  const Area& a = FirstArea();
  bool vertical = edge == BorderEdge::InsideVertical;
  if ((vertical ? a.Columns() : a.Rows()) < 2) return Border();
  return Format().GetBorder(vertical ? BorderEdge::Right : BorderEdge::Bottom);
}

void Range::SetBorder(BorderEdge edge, const Border& border) const {
  if (!IsInside(edge)) {
    ModifyFormat([&](CellFormat& f) { f.GetBorder(edge) = border; }, "LineStyle");
    return;
  }
  // A line between two cells is a side of each: both are set, so that reading either
  // cell's edge shows it and removing it leaves no half behind.
  bool vertical = edge == BorderEdge::InsideVertical;
  for (const Area& a : areas_) {
    if (vertical && a.Columns() >= 2) {
      Range(sheet_, Area{a.top, a.left, a.bottom, a.right - 1}).SetBorder(BorderEdge::Right, border);
      Range(sheet_, Area{a.top, a.left + 1, a.bottom, a.right}).SetBorder(BorderEdge::Left, border);
    } else if (!vertical && a.Rows() >= 2) {
      Range(sheet_, Area{a.top, a.left, a.bottom - 1, a.right}).SetBorder(BorderEdge::Bottom, border);
      Range(sheet_, Area{a.top + 1, a.left, a.bottom, a.right}).SetBorder(BorderEdge::Top, border);
    }
  }
}

int Range::BorderColorIndex(BorderEdge edge) const {
  Border b = GetBorder(edge);
  if (b.line_style == kXlNone) return kXlNone;
  if (b.color_index != 0) return b.color_index;
  return NearestColorIndex(Sheet().Book(), b.color);
}

void Range::SetBorderColorIndex(BorderEdge edge, int color_index) const {
  if (color_index != kXlNone && color_index != kXlColorIndexAutomatic && !IsPaletteIndex(color_index))
    Fail("Unable to set the ColorIndex property of the Border class");
  Border b = GetBorder(edge);
  if (color_index == kXlNone) {
    b = Border();
  } else {
    if (b.line_style == kXlNone) {
      b.line_style = kXlContinuous;
      b.weight = kXlThin;
    }
    b.color_index = color_index;
    b.color = IsPaletteIndex(color_index) ? Sheet().Book().Colors(color_index) : kColorBlack;
    b.theme_color = ThemeColor();
  }
  SetBorder(edge, b);
}

void Range::BorderAround(const Border& border) const {
  for (const Area& a : areas_) {
    Range area(sheet_, a);
    area.Rows(1).SetBorder(BorderEdge::Top, border);
    area.Rows(a.Rows()).SetBorder(BorderEdge::Bottom, border);
    area.Columns(1).SetBorder(BorderEdge::Left, border);
    area.Columns(a.Columns()).SetBorder(BorderEdge::Right, border);
  }
}
HorizontalAlignment Range::GetHorizontalAlignment() const { return Format().horizontal_alignment; }
void Range::SetHorizontalAlignment(HorizontalAlignment alignment) const {
  ModifyFormat([&](CellFormat& f) { f.horizontal_alignment = alignment; }, "HorizontalAlignment");
}
bool Range::WrapText() const { return Format().wrap_text; }
void Range::SetWrapText(bool wrap) const {
  ModifyFormat([&](CellFormat& f) { f.wrap_text = wrap; }, "WrapText");
}

// ---------------------------------------------------------------- rows and columns

bool Range::Hidden() const {
  Worksheet& s = Sheet();
  if (IsEntireColumns() && !IsEntireRows()) {
    for (const Area& a : areas_)
      for (int c = a.left; c <= a.right; ++c)
        if (!s.ColumnHidden(c)) return false;
    return true;
  }
  // Rows: entire rows, and (leniently) any range, read by its rows.
  for (const Area& a : areas_)
    for (int r = a.top; r <= a.bottom; ++r)
      if (!s.RowHidden(r)) return false;
  return true;
}

void Range::SetHidden(bool hidden) const {
  Worksheet& s = Sheet();
  if (IsEntireRows()) {
    for (const Area& a : areas_) s.SetRowsHidden(a.top, a.bottom, hidden);
  } else if (IsEntireColumns()) {
    for (const Area& a : areas_) s.SetColumnsHidden(a.left, a.right, hidden);
  } else {
    Fail("Unable to set the Hidden property of the Range class");
  }
}

double Range::RowHeight() const { return Sheet().RowHeight(Row()); }
void Range::SetRowHeight(double height) const {
  for (const Area& a : areas_) Sheet().SetRowHeight(a.top, a.bottom, height);
}
double Range::ColumnWidth() const { return Sheet().ColumnWidth(Column()); }
void Range::SetColumnWidth(double width) const {
  for (const Area& a : areas_) Sheet().SetColumnWidth(a.left, a.right, width);
}

// ---------------------------------------------------------------- structure

namespace {

std::vector<Area> BottomRightFirst(std::vector<Area> areas) {
  std::sort(areas.begin(), areas.end(),
            [](const Area& x, const Area& y) { return x.top != y.top ? x.top > y.top : x.left > y.left; });
  return areas;
}

}  // namespace

namespace {

// The structural change that inserting (or deleting) area `a` makes: entire rows always
// move rows and entire columns columns; otherwise the shift asked for, or with Auto the
// one the host picks from the area's shape (rows when it is at least as wide as tall).
ReferenceAdjustment StructuralChange(const Area& a, Shift shift, bool insert, const SheetLimits& limits) {
  const Shift along_rows = insert ? Shift::Down : Shift::Up;
  const Shift along_columns = insert ? Shift::ToRight : Shift::ToLeft;
  Shift chosen = shift;
  if (a.left == 1 && a.right == limits.max_columns)
    chosen = along_rows;
  else if (a.top == 1 && a.bottom == limits.max_rows)
    chosen = along_columns;
  else if (chosen == Shift::Auto)
    chosen = a.Columns() >= a.Rows() ? along_rows : along_columns;

  ReferenceAdjustment change;
  if (chosen == along_rows) {
    change.kind = insert ? ReferenceAdjustment::Kind::InsertRows : ReferenceAdjustment::Kind::DeleteRows;
    change.first = a.top;
    change.count = a.Rows();
    change.band_first = a.left;
    change.band_last = a.right;
  } else if (chosen == along_columns) {
    change.kind = insert ? ReferenceAdjustment::Kind::InsertColumns : ReferenceAdjustment::Kind::DeleteColumns;
    change.first = a.left;
    change.count = a.Columns();
    change.band_first = a.top;
    change.band_last = a.bottom;
  } else {
    Fail(insert ? "Insert method of Range class failed" : "Delete method of Range class failed");
  }
  return change;
}

}  // namespace

void Range::Insert(Shift shift) const {
  Worksheet& s = Sheet();
  for (const Area& a : BottomRightFirst(areas_)) s.ShiftCells(StructuralChange(a, shift, true, s.Limits()));
}

void Range::Delete(Shift shift) const {
  Worksheet& s = Sheet();
  for (const Area& a : BottomRightFirst(areas_)) s.ShiftCells(StructuralChange(a, shift, false, s.Limits()));
}

void Range::Merge() const {
  Worksheet& s = Sheet();
  s.CheckFormattingAllowed(areas_, "MergeCells");
  // Only the top-left cell keeps its contents, as in the host: the rest are emptied.
  for (const Area& a : areas_) s.CheckWholeBlocks(AreasOutside(a, Area::Cell(a.top, a.left)));
  s.NotifyCellsChanging(areas_);
  for (const Area& a : areas_) {
    if (a.Count() < 2) continue;
    s.merged_.Merge(a);
    Area rest_right{a.top, a.left + 1, a.top, a.right};
    if (a.right > a.left)
      s.cells_.ForEachMutable(rest_right, [](int, int, Cell& c) {
        c.value = Variant();
        c.formula.reset();
      });
    if (a.bottom > a.top)
      s.cells_.ForEachMutable(Area{a.top + 1, a.left, a.bottom, a.right}, [](int, int, Cell& c) {
        c.value = Variant();
        c.formula.reset();
      });
  }
  s.NotifyCells(areas_);
}

void Range::UnMerge() const {
  Worksheet& s = Sheet();
  for (const Area& a : areas_) s.merged_.UnmergeMeeting(a);
  s.NotifyFormats(areas_);
}

bool Range::MergeCells() const { return Sheet().merged_.Holding(Row(), Column()).has_value(); }

namespace {

// Gives lines first.. the formats of `lines` (a format only where has_format says).
void SetLineFormats(std::map<int, LineInfo>& target, int first, const std::vector<LineInfo>& lines) {
  const int last = first + static_cast<int>(lines.size()) - 1;
  for (auto it = target.lower_bound(first); it != target.end() && it->first <= last;) {
    it->second.has_format = false;
    it->second.format = 0;
    it = it->second == LineInfo() ? target.erase(it) : std::next(it);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].has_format) continue;
    LineInfo& info = target[first + static_cast<int>(i)];
    info.has_format = true;
    info.format = lines[i].format;
  }
}

}  // namespace

FormatsToCopy RangeAccess::TakeFormats(const Worksheet& src, const Area& from, const Worksheet& dst, const Area& to) {
  FormatsToCopy copied;
  const SheetLimits& limits = dst.Limits();
  copied.whole_rows = from.left == 1 && from.right == limits.max_columns;
  copied.whole_columns = from.top == 1 && from.bottom == limits.max_rows;
  auto lines_of = [](const std::map<int, LineInfo>& lines, int first, int last) {
    std::vector<LineInfo> taken(static_cast<size_t>(last - first + 1));
    for (auto it = lines.lower_bound(first); it != lines.end() && it->first <= last; ++it)
      if (it->second.has_format) taken[static_cast<size_t>(it->first - first)] = it->second;
    return taken;
  };
  if (copied.whole_rows) copied.rows = lines_of(src.rows_, from.top, from.bottom);
  if (copied.whole_columns) copied.columns = lines_of(src.columns_, from.left, from.right);

  std::vector<std::pair<int, int>>& positions = copied.positions;
  auto cells = [&](const Worksheet& s, const Area& a) {
    s.cells_.ForEach(a, [&](int r, int c, const Cell&) { positions.emplace_back(r - a.top, c - a.left); });
  };
  auto crossing = [&](const Worksheet& s, const Area& a) {
    if (!copied.whole_rows)
      for (auto it = s.rows_.lower_bound(a.top); it != s.rows_.end() && it->first <= a.bottom; ++it)
        if (it->second.has_format)
          for (int c = 0; c < a.Columns(); ++c) positions.emplace_back(it->first - a.top, c);
    if (!copied.whole_columns)
      for (auto it = s.columns_.lower_bound(a.left); it != s.columns_.end() && it->first <= a.right; ++it)
        if (it->second.has_format)
          for (int r = 0; r < a.Rows(); ++r) positions.emplace_back(r, it->first - a.left);
  };
  cells(src, from);
  cells(dst, to);
  crossing(src, from);
  crossing(dst, to);
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  copied.formats.reserve(positions.size());
  for (const auto& [r, c] : positions) copied.formats.push_back(src.FormatIndexAt(from.top + r, from.left + c));
  return copied;
}

void Range::CopyTo(const Range& destination, PasteType type) const {
  CopyCellsTo(destination, type);
  if (type != PasteType::All && type != PasteType::Validation) return;
  const Area from = FirstArea();
  const Area to{destination.Row(), destination.Column(), destination.Row() + from.Rows() - 1,
                destination.Column() + from.Columns() - 1};
  RangeAccess::PasteValidation(Sheet(), {BlockPart{from}}, from.Rows(), from.Columns(), destination.Sheet(), to);
}

void Range::CopyCellsTo(const Range& destination, PasteType type) const {
  Worksheet& src = Sheet();
  Worksheet& dst = destination.Sheet();
  const Area from = FirstArea();
  const SheetLimits& limits = dst.Limits();
  const int dr = destination.Row() - from.top, dc = destination.Column() - from.left;
  const Area to{from.top + dr, from.left + dc, from.bottom + dr, from.right + dc};
  if (to.bottom > limits.max_rows || to.right > limits.max_columns) Fail("Copy method of Range class failed");
  const bool contents = type == PasteType::All || type == PasteType::Values || type == PasteType::Formulas;
  const bool formats = type == PasteType::All || type == PasteType::Formats;
  if (contents) dst.CheckCanEdit({to}, WriteOrigin::Code);
  if (formats) dst.CheckFormattingAllowed({to}, "Format");

  // Take the source first: source and destination may overlap.
  struct Item {
    int row, column;
    Cell cell;
  };
  std::vector<Item> items;
  src.cells_.ForEach(from, [&](int r, int c, const Cell& cell) { items.push_back({r, c, cell}); });
  FormatsToCopy copied;
  if (formats) copied = RangeAccess::TakeFormats(src, from, dst, to);
  const bool same_book = src.book_ == dst.book_;
  auto map_format = [&](uint32_t f) {
    return same_book ? f : dst.book_->Formats().Intern(src.book_->Formats().Get(f));
  };

  if (contents) dst.NotifyCellsChanging({to});
  if (contents)
    dst.cells_.ForEachMutable(to, [](int, int, Cell& c) {
      c.value = Variant();
      c.formula.reset();
    });
  if (formats) {
    for (LineInfo& line : copied.rows) line.format = map_format(line.format);
    for (LineInfo& line : copied.columns) line.format = map_format(line.format);
    if (copied.whole_rows) SetLineFormats(dst.rows_, to.top, copied.rows);
    if (copied.whole_columns) SetLineFormats(dst.columns_, to.left, copied.columns);
    for (size_t i = 0; i < copied.positions.size(); ++i) {
      const auto [r, c] = copied.positions[i];
      dst.SetFormatIndex(to.top + r, to.left + c, map_format(copied.formats[i]));
    }
  }
  for (Item& item : items) {
    int row = item.row + dr, column = item.column + dc;
    if (!contents || !item.cell.IsFilled()) continue;
    Cell& cell = dst.cells_.Obtain(row, column, dst.LineFormat(row, column));
    // A cell of a block pastes its value: the block's formula is kept only where it
    // was read, as the model cannot calculate it anywhere.
    if (type == PasteType::Values || !item.cell.formula || item.cell.formula->Block()) {
      cell.value = item.cell.value;
      cell.formula.reset();
      // A date is a number its format shows as a date: pasted without its format into a
      // cell that shows no date, it is that number, as a file would read it back.
      if (!formats && cell.value.IsDate() && !IsDateFormat(dst.book_->Formats().Get(cell.format).number_format))
        cell.value = Variant(cell.value.DateValue());
    } else {
      cell.value = item.cell.value;
      cell.formula = item.cell.formula->Moved(dr, dc, limits);
      // Into another book a formula goes on reading what it read: its own book's sheets
      // and names by that book's name, the other books as the destination names them.
      if (!same_book) cell.formula = FormulaForBook(cell.formula->InBook(src.book_->Name()), *src.book_, *dst.book_);
    }
  }
  if (contents) {
    // Drop cells left with neither contents nor a format of their own.
    std::vector<std::pair<int, int>> empty;
    dst.cells_.ForEach(to, [&](int r, int c, const Cell& cell) {
      if (!cell.IsFilled() && cell.format == dst.LineFormat(r, c)) empty.emplace_back(r, c);
    });
    for (auto [r, c] : empty) dst.cells_.Erase(r, c);
  }
  if (contents) dst.NotifyCells({to});
  if (formats) dst.NotifyFormats({to});
}

void PasteValidation(const Worksheet& from, const std::vector<BlockPart>& parts, int rows, int columns, Worksheet& to,
                     const Area& dest) {
  RangeAccess::PasteValidation(from, parts, rows, columns, to, dest);
}

namespace {

Area Overlap(const Area& a, const Area& b) {
  return Area{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
}

Area ShiftedBy(const Area& a, int rows, int columns) {
  return Area{a.top + rows, a.left + columns, a.bottom + rows, a.right + columns};
}

// Adds `area` to `areas`, joined to the last one when it goes on from it down or across,
// so that a block pasted down a column gives its rules one area each, not one a row.
void AddJoined(std::vector<Area>& areas, const Area& area) {
  if (!areas.empty()) {
    Area& last = areas.back();
    if (last.left == area.left && last.right == area.right && last.bottom + 1 == area.top) {
      last.bottom = area.bottom;
      return;
    }
    if (last.top == area.top && last.bottom == area.bottom && last.right + 1 == area.left) {
      last.right = area.right;
      return;
    }
  }
  areas.push_back(area);
}

}  // namespace

void RangeAccess::PasteValidation(const Worksheet& src, const std::vector<BlockPart>& parts, int rows, int columns,
                                  Worksheet& dst, const Area& dest) {
  using Rule = Worksheet::StoredValidation;
  src.CheckAlive();
  const SheetLimits& limits = dst.Limits();
  const auto meets = [&](const Rule& rule) {
    return std::any_of(rule.areas.begin(), rule.areas.end(), [&](const Area& a) {
      return std::any_of(parts.begin(), parts.end(), [&](const BlockPart& part) { return a.Intersects(part.area); });
    });
  };
  // A rule's formulas stand at its first cell; where a copy of it stands they read what
  // the rule read from the cell copied there.
  const auto moved = [&](const Rule& rule, int row_shift, int column_shift) {
    Rule copy;
    copy.rule = rule.rule;
    copy.literal1 = rule.literal1;
    copy.literal2 = rule.literal2;
    if (rule.formula1) copy.formula1 = rule.formula1->Moved(row_shift, column_shift, limits);
    if (rule.formula2) copy.formula2 = rule.formula2->Moved(row_shift, column_shift, limits);
    return copy;
  };
  const auto reading = [&](const Rule& rule) {
    const Area& first = rule.areas.front();
    const FormulaContext where = dst.ContextAt(first.top, first.left);
    return std::make_pair(rule.formula1 ? rule.formula1->ToR1C1(where) : std::string(),
                          rule.formula2 ? rule.formula2->ToR1C1(where) : std::string());
  };
  // Every rule is read before any changes: the source may lie under `dest`.
  std::vector<Rule> pasted;
  const int down = dest.Rows() / rows, across = dest.Columns() / columns;
  for (const Rule& rule : src.validations_) {
    if (!meets(rule)) continue;
    const Area& anchor = rule.areas.front();
    const bool formulas = rule.formula1 || rule.formula2;
    // The copies gather in one rule while their formulas read alike from where they stand;
    // one pushed off the sheet (#REF!) where the others are not starts a rule of its own.
    std::optional<Rule> gathering;
    std::pair<std::string, std::string> gathered_reading;
    for (const BlockPart& part : parts) {
      for (const Area& a : rule.areas) {
        if (!a.Intersects(part.area)) continue;
        const Area piece = Overlap(a, part.area);
        for (int j = 0; j < across; ++j) {
          for (int i = 0; i < down; ++i) {
            const int dr = dest.top + part.row_offset + i * rows - part.area.top;
            const int dc = dest.left + part.column_offset + j * columns - part.area.left;
            const Area landing = ShiftedBy(piece, dr, dc);
            if (gathering && !formulas) {
              AddJoined(gathering->areas, landing);
              continue;
            }
            Rule copy = moved(rule, landing.top - anchor.top, landing.left - anchor.left);
            copy.areas.push_back(landing);
            if (gathering && reading(copy) == gathered_reading) {
              AddJoined(gathering->areas, landing);
              continue;
            }
            if (gathering) pasted.push_back(std::move(*gathering));
            if (formulas) gathered_reading = reading(copy);
            gathering = std::move(copy);
          }
        }
      }
    }
    if (gathering) pasted.push_back(std::move(*gathering));
  }
  // The rules on `dest` give way; one left with other cells has its formulas stand at its
  // new first cell.
  bool changed = !pasted.empty();
  for (Rule& rule : dst.validations_) {
    if (!std::any_of(rule.areas.begin(), rule.areas.end(), [&](const Area& a) { return a.Intersects(dest); }))
      continue;
    changed = true;
    const Area first = rule.areas.front();
    std::vector<Area> kept;
    for (const Area& a : rule.areas)
      for (const Area& rest : a.Intersects(dest) ? AreasOutside(a, dest) : std::vector<Area>{a}) kept.push_back(rest);
    rule.areas = std::move(kept);
    if (rule.areas.empty()) continue;
    const Area& now = rule.areas.front();
    for (std::optional<Formula>* formula : {&rule.formula1, &rule.formula2})
      if (*formula) *formula = (*formula)->Moved(now.top - first.top, now.left - first.left, limits);
  }
  std::erase_if(dst.validations_, [](const Rule& rule) { return rule.areas.empty(); });
  for (Rule& rule : pasted) dst.validations_.push_back(std::move(rule));
  if (changed) dst.NotifySettings();
}

// ---------------------------------------------------------------- validation

std::optional<ValidationRule> Range::Validation() const { return Sheet().ValidationAt(Row(), Column()); }

namespace {

void RemoveAreas(std::vector<Area>& areas, const std::vector<Area>& removed) {
  for (const Area& r : removed) {
    std::vector<Area> kept;
    for (const Area& a : areas) {
      if (!a.Intersects(r)) {
        kept.push_back(a);
        continue;
      }
      if (r.Contains(a)) continue;
      // Keep what lies outside `r`: up to four pieces.
      if (a.top < r.top) kept.push_back({a.top, a.left, r.top - 1, a.right});
      if (a.bottom > r.bottom) kept.push_back({r.bottom + 1, a.left, a.bottom, a.right});
      int top = std::max(a.top, r.top), bottom = std::min(a.bottom, r.bottom);
      if (a.left < r.left) kept.push_back({top, a.left, bottom, r.left - 1});
      if (a.right > r.right) kept.push_back({top, r.right + 1, bottom, a.right});
    }
    areas = std::move(kept);
  }
}

}  // namespace

void Range::SetValidation(const ValidationRule& rule) const {
  Worksheet& s = Sheet();
  if (s.protected_ && !s.protection_.user_interface_only) Fail();
  if (rule.type != ValidationType::InputOnly && rule.formula1.empty()) Fail();
  Worksheet::StoredValidation stored;
  stored.areas = areas_;
  stored.rule = rule;
  stored.rule.formula1.clear();
  stored.rule.formula2.clear();
  FormulaContext where = s.ContextAt(Row(), Column());
  if (!rule.formula1.empty() && rule.formula1[0] == '=')
    stored.formula1 = platform::Formula::ParseA1(rule.formula1, where);
  else
    stored.literal1 = rule.formula1;
  if (!rule.formula2.empty() && rule.formula2[0] == '=')
    stored.formula2 = platform::Formula::ParseA1(rule.formula2, where);
  else
    stored.literal2 = rule.formula2;
  for (auto& existing : s.validations_) RemoveAreas(existing.areas, areas_);
  std::erase_if(s.validations_, [](const Worksheet::StoredValidation& v) { return v.areas.empty(); });
  s.validations_.push_back(std::move(stored));
  s.NotifySettings();
}

void Range::DeleteValidation() const {
  Worksheet& s = Sheet();
  if (s.protected_ && !s.protection_.user_interface_only) Fail();
  for (auto& existing : s.validations_) RemoveAreas(existing.areas, areas_);
  std::erase_if(s.validations_, [](const Worksheet::StoredValidation& v) { return v.areas.empty(); });
  s.NotifySettings();
}

// ---------------------------------------------------------------- hyperlinks

std::vector<Hyperlink> Range::Hyperlinks() const {
  Worksheet& s = Sheet();
  std::vector<Hyperlink> result;
  for (const Hyperlink& link : s.hyperlinks_)
    for (const Area& a : areas_)
      if (a.Intersects(link.anchor)) {
        result.push_back(link);
        break;
      }
  return result;
}

Hyperlink Range::AddHyperlink(const std::string& address, const std::string& sub_address, const std::string& screen_tip,
                              const std::string& text_to_display) const {
  Worksheet& s = Sheet();
  if (s.protected_ && !s.protection_.user_interface_only && !s.protection_.allow_inserting_hyperlinks)
    Fail(kProtectedCellMessage);
  Hyperlink link{FirstArea(), address, sub_address, screen_tip, text_to_display};
  std::erase_if(s.hyperlinks_, [&](const Hyperlink& h) { return h.anchor.Intersects(link.anchor); });
  s.hyperlinks_.push_back(link);
  // The anchor cell shows the display text (or, when it is empty, the address).
  Range anchor(sheet_, Area::Cell(Row(), Column()));
  if (!text_to_display.empty()) {
    anchor.SetConstant(Variant(text_to_display));
  } else if (!s.cells_.IsFilled(Row(), Column())) {
    anchor.SetConstant(Variant(address.empty() ? sub_address : address));
  }
  s.NotifySettings();
  return link;
}

void Range::DeleteHyperlinks() const {
  Worksheet& s = Sheet();
  size_t before = s.hyperlinks_.size();
  std::erase_if(s.hyperlinks_, [&](const Hyperlink& h) {
    for (const Area& a : areas_)
      if (a.Intersects(h.anchor)) return true;
    return false;
  });
  if (s.hyperlinks_.size() != before) s.NotifySettings();
}

// ---------------------------------------------------------------- AutoFilter

void Range::AutoFilter() const {
  Worksheet& s = Sheet();
  if (s.protected_ && !s.protection_.user_interface_only) Fail("AutoFilter method of Range class failed");
  if (s.autofilter_) {
    s.SetAutoFilterMode(false);
    return;
  }
  Area area = FirstArea().Count() == 1 ? CurrentRegion().FirstArea() : FirstArea();
  if (area.Count() == 1 && !s.cells_.IsFilled(area.top, area.left)) Fail("AutoFilter method of Range class failed");
  s.autofilter_ = AutoFilterState{area, std::vector<ColumnFilter>(area.Columns())};
  s.NotifySettings();
}

void Range::AutoFilter(int field, const Variant& criteria1, FilterOperator op, const Variant& criteria2) const {
  Worksheet& s = Sheet();
  const bool unprotected = !s.protected_ || s.protection_.user_interface_only;
  if (!unprotected && !s.protection_.allow_filtering) Fail("AutoFilter method of Range class failed");
  if (!s.autofilter_) {
    if (!unprotected) Fail("AutoFilter method of Range class failed");
    AutoFilter();
  }
  AutoFilterState& filter = *s.autofilter_;
  if (field < 1 || field > filter.range.Columns()) Fail("AutoFilter method of Range class failed");
  // The filter takes in the data rows that follow on directly below its range.
  filter.range.bottom = s.AutoFilterBottomTakingIn();
  ColumnFilter& column = filter.filters[field - 1];
  if (criteria1.IsEmpty() && criteria2.IsEmpty()) {
    column = ColumnFilter();
  } else {
    column.on = true;
    column.criteria1 = NormalizeFilterCriterion(criteria1);
    column.criteria2 = criteria2.IsEmpty() ? Variant() : NormalizeFilterCriterion(criteria2);
    column.op = op;
    if (op == FilterOperator::None && !criteria2.IsEmpty()) column.op = FilterOperator::And;
  }
  s.RefilterRows();
  s.NotifySettings();
}

void Range::Select() const { Sheet().SetSelection(areas_); }

void Range::Calculate() const { Sheet().Calculate(); }

bool Range::operator==(const Range& other) const { return sheet_ == other.sheet_ && areas_ == other.areas_; }

// ---------------------------------------------------------------- Union, Intersect

Range Union(const Range& a, const Range& b) {
  if (a.Parent() != b.Parent()) Fail("Method 'Union' of object '_Global' failed");
  a.Sheet();
  std::vector<Area> areas = a.AreaList();
  for (const Area& add : b.AreaList()) {
    Area merged = add;
    bool again = true;
    // Neighbouring blocks of the same width (or height) join, as the host's Union does.
    while (again) {
      again = false;
      for (auto it = areas.begin(); it != areas.end(); ++it) {
        const Area& x = *it;
        bool joins = x.Contains(merged) || merged.Contains(x) ||
                     (x.left == merged.left && x.right == merged.right &&
                      (x.bottom + 1 == merged.top || merged.bottom + 1 == x.top)) ||
                     (x.top == merged.top && x.bottom == merged.bottom &&
                      (x.right + 1 == merged.left || merged.right + 1 == x.left));
        if (!joins) continue;
        merged = Area{std::min(x.top, merged.top), std::min(x.left, merged.left), std::max(x.bottom, merged.bottom),
                      std::max(x.right, merged.right)};
        areas.erase(it);
        again = true;
        break;
      }
    }
    areas.push_back(merged);
  }
  return Range(a.Parent(), std::move(areas));
}

std::optional<Range> Intersect(const Range& a, const Range& b) {
  if (a.Parent() != b.Parent()) Fail("Method 'Intersect' of object '_Global' failed");
  a.Sheet();
  std::vector<Area> areas;
  for (const Area& x : a.AreaList())
    for (const Area& y : b.AreaList())
      if (x.Intersects(y))
        areas.push_back({std::max(x.top, y.top), std::max(x.left, y.left), std::min(x.bottom, y.bottom),
                         std::min(x.right, y.right)});
  if (areas.empty()) return std::nullopt;
  return Range(a.Parent(), std::move(areas));
}

// A cell whose formula text (what Formula reads) is not empty: a formula, even one
// showing "", or a constant other than empty text.
static bool HasEntry(const Cell& cell) {
  if (cell.HasFormula()) return true;
  const Variant& v = cell.value;
  return !(v.IsEmpty() || v.IsArray() || (v.IsString() && v.String().empty()));
}

int RangeAccess::LastEntryRowDown(const Range& cell, int max_gap) {
  Worksheet& s = cell.Sheet();
  const int column = cell.Column(), max_row = s.Limits().max_rows;
  const auto& rows = s.cells_.Rows();
  int last = cell.Row();
  for (auto r = rows.upper_bound(last); r != rows.end() && r->first <= max_row; ++r) {
    if (r->first - last - 1 > max_gap) break;  // the rows between hold no entry
    const CellStore::Row& cells = r->second;
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const CellStore::Entry& e, int c) { return e.column < c; });
    if (it != cells.end() && it->column == column && HasEntry(it->cell)) last = r->first;
  }
  return last;
}

int LastEntryRowDown(const Range& cell, int max_gap) {
  return RangeAccess::LastEntryRowDown(cell, std::max(0, max_gap));
}

}  // namespace platform
