/*
 * Gives a worksheet of a Workbook its identity, cells, row and column settings, protection,
 * validation, hyperlinks, AutoFilter and selection. Each public member first calls CheckAlive, so
 * a sheet of a closed book raises HostError 424. A structural change is first checked against
 * protection and formula blocks, then made on the cell store and line maps, and finally handed to
 * the workbook as a ReferenceAdjustment, which rewrites every reference and calls back
 * AdjustOwnReferences. Changes clear the book's Saved flag and reach WorkbookObservers through the
 * Notify* helpers, with OnCellsChanging sent before cell contents change. Cells taken away and put
 * back carry their calculator figures with them.
 */
#include "platform/sheets/worksheet.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/formula/formula_ast.h"
#include "platform/formula/written_names.h"
#include "platform/sheets/address.h"
#include "platform/sheets/external_links.h"
#include "platform/sheets/workbook.h"
#include "platform/values/case_fold.h"
#include "platform/values/collation.h"
#include "platform/values/conversions.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

namespace {

// Every object-model refusal in this file goes through here, so each one carries kErrObjectModel
// together with the host's message text.
[[noreturn]] void ThrowObjectModel(const std::string& message) { throw HostError(kErrObjectModel, message); }

// Re-keys a map of row or column settings for an insertion or deletion of entire lines.
void ShiftLines(std::map<int, LineInfo>& lines, int first, int count, bool insert, int max) {
  std::map<int, LineInfo> shifted;
  for (auto& [index, info] : lines) {
    if (index < first) {
      shifted.emplace(index, info);
    } else if (insert) {
      if (index + count <= max) shifted.emplace(index + count, info);
    } else if (index >= first + count) {
      shifted.emplace(index - count, info);
    }
  }
  lines.swap(shifted);
}

// The host's error for a change that would leave part of a block: it keeps each whole.
[[noreturn]] void ThrowPartOfBlock(const FormulaBlock& block) {
  // The message depends on the block's kind: an array and a data table each have the host's own
  // wording.
  ThrowObjectModel(block.kind == FormulaBlock::Kind::Array ? "You can't change part of an array."
                                                           : "Cannot change part of a data table.");
}

// Whether inserting or deleting lines (rows, or columns) moves or removes only part of
// the cells of `block`: the lines from change.first on move, within the band of columns
// (rows) from change.band_first to `band_last`, and deleted lines go.
bool SplitsBlock(const ReferenceAdjustment& change, int band_last, const Area& block) {
  using Kind = ReferenceAdjustment::Kind;
  // For a row change the changed lines are rows and the band is a span of columns, so the block's
  // rows are compared with the lines and its columns with the band. A column change swaps the two.
  const bool rows = change.kind == Kind::InsertRows || change.kind == Kind::DeleteRows;
  const int first = rows ? block.top : block.left, last = rows ? block.bottom : block.right;
  const int band_top = rows ? block.left : block.top, band_bottom = rows ? block.right : block.bottom;
  // A block wholly outside the band, or ending before the first changed line, is untouched. For an
  // insert, a block starting before change.first would have lines put inside it. Example: block
  // rows 5-8 with an insert at 7 splits. A block that would end past the sheet's end also splits:
  // rows 5-8 with 3 rows inserted at 3 on a 10-row sheet reach 11.
  if (band_bottom < change.band_first || band_top > band_last || last < change.first) return false;  // stays
  // Across the band's edge, the part inside it moves and the rest stays.
  if (band_top < change.band_first || band_bottom > band_last) return true;
  // Inserted lines push the block down (right) whole, unless part of it would go past
  // the sheet's end.
  if (change.kind == Kind::InsertRows || change.kind == Kind::InsertColumns)
    return first < change.first || last + change.count > (rows ? change.limits.max_rows : change.limits.max_columns);
  // A deletion leaves a block whole only if the block lies wholly after the deleted lines, which
  // just moves it, or wholly inside them, which removes it. Example: deleting rows 4-6 moves a
  // block at 7-9, removes one at 5-6, and splits one at 6-8.
  const int deleted_last = change.first + change.count - 1;
  const bool moves_whole = first > deleted_last, removed_whole = first >= change.first && last <= deleted_last;
  return !moves_whole && !removed_whole;
}

}  // namespace

// The sheet keeps a raw pointer to its book; the workbook holds its sheets by shared_ptr.
Worksheet::Worksheet(Workbook* book, std::string name, std::string code_name)
    : book_(book), name_(std::move(name)), code_name_(std::move(code_name)) {}

void Worksheet::CheckAlive() const {
  // Covers both a sheet with no book and one whose book has been closed.
  if (book_ == nullptr || book_->IsClosed()) throw HostError(kErrObjectRequired, "Object required");
}

// ---------------------------------------------------------------- identity

const std::string& Worksheet::Name() const {
  CheckAlive();
  return name_;
}

void Worksheet::SetName(const std::string& name, bool from_file) {
  CheckAlive();
  // Only an exact match returns early, so a change of letter case alone still goes through the
  // checks and the rename adjustment.
  if (name == name_) return;
  // With from_file the reserved name is accepted, as the workbook's CheckSheetName allows.
  book_->CheckSheetName(name, this, from_file);
  ReferenceAdjustment change;
  change.kind = ReferenceAdjustment::Kind::RenameSheet;
  change.sheet = name_;
  change.new_name = name;
  change.limits = Limits();
  // Made before anything changes: if an unread block would have to follow the rename, the
  // exception leaves both the name and the name index as they were.
  book_->CheckUnreadBlocksFollow(change);
  book_->RenameInSheetIndex(name_, name);
  name_ = name;
  // Sheet-level names sort by their sheet's name, so renaming the sheet leaves names_ out of order
  // until the next sort.
  book_->names_sorted_ = false;
  // Rewrites every stored reference that uses the old name across the book and the other open
  // books, clears Saved and tells observers.
  book_->ApplyReferenceAdjustment(change);
}

const std::string& Worksheet::CodeName() const {
  CheckAlive();
  return code_name_;
}

void Worksheet::SetCodeName(const std::string& code_name) {
  CheckAlive();
  // Code names must differ from every other sheet's code name without regard to case. This sheet
  // itself is skipped, so it may change the case of its own code name.
  for (const auto& sheet : book_->Worksheets())
    if (sheet.get() != this && EqualsIgnoringCase(sheet->code_name_, code_name))
      ThrowObjectModel("Application-defined or object-defined error");
  code_name_ = code_name;
  book_->MarkChanged();
}

// Sets the code name with neither the uniqueness check nor a change mark, so the book's Saved flag
// stays as it is.
void Worksheet::RestoreCodeName(const std::string& code_name) {
  CheckAlive();
  code_name_ = code_name;
}

SheetVisibility Worksheet::Visible() const {
  CheckAlive();
  return visible_;
}

void Worksheet::SetVisible(SheetVisibility visibility) {
  CheckAlive();
  if (visibility == visible_) return;
  if (visibility != SheetVisibility::Visible) {
    // Only a visible sheet that is the last visible one is refused. Example: in a book of three
    // sheets with two hidden, hiding the third throws, while moving a hidden sheet between Hidden
    // and VeryHidden passes because its current state is not Visible.
    int visible = 0;
    for (const auto& sheet : book_->Worksheets())
      if (sheet->visible_ == SheetVisibility::Visible) ++visible;
    if (visible_ == SheetVisibility::Visible && visible <= 1)
      ThrowObjectModel("Unable to set the Visible property of the Worksheet class");
  }
  visible_ = visibility;
  book_->MarkChanged();
  // The notice follows MarkChanged, after the new state is stored.
  book_->Notify([&](WorkbookObserver& o) { o.OnSheetVisibilityChanged(*this); });
}

int Worksheet::Index() const {
  CheckAlive();
  // PositionOf counts from 0; the host's Index counts from 1.
  return book_->PositionOf(this) + 1;
}

std::shared_ptr<Workbook> Worksheet::Parent() const {
  CheckAlive();
  // Relies on the workbook being owned by a shared_ptr, as Workbook::Create makes it.
  return book_->shared_from_this();
}

Workbook& Worksheet::Book() const {
  CheckAlive();
  return *book_;
}

const SheetLimits& Worksheet::Limits() const {
  CheckAlive();
  return book_->Limits();
}

int Worksheet::TabColorIndex() const {
  CheckAlive();
  return tab_color_index_;
}

const ThemeColor& Worksheet::TabThemeColor() const {
  CheckAlive();
  return tab_theme_color_;
}

void Worksheet::SetTabColorIndex(int color_index, const ThemeColor& theme) {
  CheckAlive();
  // No early return when nothing changes: the book is marked changed on every call.
  tab_color_index_ = color_index;
  tab_theme_color_ = theme;
  book_->MarkChanged();
}

bool Worksheet::DisplayPageBreaks() const {
  CheckAlive();
  return display_page_breaks_;
}

void Worksheet::SetDisplayPageBreaks(bool display) {
  CheckAlive();
  if (display_page_breaks_ == display) return;
  display_page_breaks_ = display;
  book_->MarkChanged();
}

int Worksheet::Zoom() const {
  CheckAlive();
  return zoom_;
}

void Worksheet::SetZoom(int percent) {
  CheckAlive();
  // Accepts 10 to 400 percent. The zoom is stored without MarkChanged or any notice.
  if (percent < 10 || percent > 400) ThrowObjectModel("Unable to set the Zoom property of the Window class");
  zoom_ = percent;
}

// ---------------------------------------------------------------- ranges

Range Worksheet::Cells(int row, int column) {
  CheckAlive();
  const SheetLimits& limits = Limits();
  // Rows and columns count from 1 and must lie within the book's fixed SheetLimits.
  if (row < 1 || column < 1 || row > limits.max_rows || column > limits.max_columns)
    ThrowObjectModel("Application-defined or object-defined error");
  return Range(shared_from_this(), Area::Cell(row, column));
}

Range Worksheet::AllCells() {
  CheckAlive();
  return Range(shared_from_this(), Area{1, 1, Limits().max_rows, Limits().max_columns});
}

Range Worksheet::RangeOf(const Area& area) { return RangeOf(std::vector<Area>{area}); }

// Each area must lie on the sheet with top <= bottom and left <= right; areas are not reordered or
// merged.
Range Worksheet::RangeOf(std::vector<Area> areas) {
  CheckAlive();
  const SheetLimits& limits = Limits();
  for (const Area& a : areas)
    if (a.top < 1 || a.left < 1 || a.bottom > limits.max_rows || a.right > limits.max_columns || a.top > a.bottom ||
        a.left > a.right)
      ThrowObjectModel("Application-defined or object-defined error");
  return Range(shared_from_this(), std::move(areas));
}

Range Worksheet::GetRange(const std::string& address_or_name) {
  CheckAlive();
  const std::string kFailed = "Method 'Range' of object '_Worksheet' failed";
  ParsedAddress parsed;
  // First tried as an address. A book or sheet qualifier must name this book and this sheet, so
  // Range on one sheet never returns another sheet's cells.
  if (ParseAddress(address_or_name, Limits(), ReferenceStyle::A1, &parsed)) {
    if (!parsed.workbook.empty() && !EqualsFoldingCase(parsed.workbook, book_->Name())) ThrowObjectModel(kFailed);
    if (!parsed.sheet.empty() && !SameSheetName(parsed.sheet, name_)) ThrowObjectModel(kFailed);
    return Range(shared_from_this(), parsed.areas);
  }
  std::shared_ptr<platform::Name> name;
  // Text with '!' is looked up among all the book's names in its qualified form. Bare text tries
  // this sheet's own name first, then the workbook-level one.
  size_t bang = address_or_name.rfind('!');
  if (bang != std::string::npos) {
    name = book_->WorkbookNames().Find(address_or_name);
  } else {
    name = book_->FindName(address_or_name, this);
    if (name == nullptr) name = book_->FindName(address_or_name, nullptr);
  }
  if (name == nullptr) ThrowObjectModel(kFailed);
  // Any HostError from RefersToRange, such as a name that is not a range, becomes the single
  // Range-method failure.
  Range range = [&] {
    try {
      return name->RefersToRange();
    } catch (const HostError&) {
      ThrowObjectModel(kFailed);
    }
  }();
  // A name whose cells lie on another sheet is refused here.
  if (range.Parent().get() != this) ThrowObjectModel(kFailed);
  return range;
}

Range Worksheet::GetRange(const Range& from, const Range& to) {
  CheckAlive();
  if (from.Parent().get() != this || to.Parent().get() != this)
    ThrowObjectModel("Method 'Range' of object '_Worksheet' failed");
  const Area& a = from.FirstArea();
  const Area& b = to.FirstArea();
  // The bounding rectangle of the first areas of both ranges. Example: B2 and D5 give B2:D5, and
  // C3:C4 with A6 give A3:C6.
  return Range(shared_from_this(), Area{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                                        std::max(a.right, b.right)});
}

// Goes through RangeOf, so row numbers outside the sheet raise the object-model error.
Range Worksheet::Rows(int first, int last) { return RangeOf(Area{first, 1, last, Limits().max_columns}); }

Range Worksheet::Columns(int first, int last) { return RangeOf(Area{1, first, Limits().max_rows, last}); }

Range Worksheet::UsedRange() {
  CheckAlive();
  Area extent;
  // An empty sheet's used range is A1.
  if (!cells_.Extent(&extent)) return Range(shared_from_this(), Area::Cell(1, 1));
  return Range(shared_from_this(), extent);
}

// ---------------------------------------------------------------- cells

const Cell* Worksheet::CellAt(int row, int column) const {
  CheckAlive();
  return cells_.Find(row, column);
}

const CellStore& Worksheet::Store() const {
  CheckAlive();
  return cells_;
}

void Worksheet::ForEachCell(const Area& area, const std::function<void(int, int, const Cell&)>& visit) const {
  CheckAlive();
  cells_.ForEach(area, visit);
}

void Worksheet::ForEachFormulaCell(const std::function<void(int, int, const Cell&)>& visit) const {
  CheckAlive();
  cells_.ForEachCell([&](int row, int column, const Cell& cell) {
    // Only cells with a formula reach `visit`.
    if (cell.HasFormula()) visit(row, column, cell);
  });
}

void Worksheet::AdoptCells(CellStore&& cells, bool keeps_values) {
  CheckAlive();
  // A programming error rather than a host error: cells can be adopted only into an empty store.
  if (!cells_.Empty()) throw std::logic_error("Worksheet::AdoptCells: the sheet already has cells");
  cells_.ReplaceWith(std::move(cells));
  // The flag lets KeptCellsIn and HeldCellsIn skip asking the calculator on sheets that cannot
  // hold such cells.
  holds_kept_values_ = keeps_values;
}

void Worksheet::SetCachedValue(int row, int column, const Variant& value) {
  CheckAlive();
  // Only an existing formula cell takes the value. Nothing is marked changed and no observer is
  // told, since the value is the calculator's own output.
  Cell* cell = cells_.FindForValue(row, column);
  if (cell != nullptr && cell->HasFormula()) cell->value = value;
}

void Worksheet::RestoreOpaqueFormula(int row, int column, const Formula& formula, const Variant& value) {
  CheckAlive();
  // Accepts only formulas whose value the model keeps; others would be computed and need no
  // restored value.
  if (!formula.KeepsValue()) throw std::logic_error("Worksheet::RestoreOpaqueFormula: a formula the model computes");
  // A missing cell is created with its line's format, so it looks like the rest of its row or
  // column.
  Cell& cell = cells_.Obtain(row, column, LineFormat(row, column));
  cell.formula = formula;
  cell.value = value;
  NoteHeldFormula(cell.formula);
}

void Worksheet::RestoreEmptyText(int row, int column) {
  CheckAlive();
  // Stores an empty string, which is a value, unlike an empty cell.
  cells_.Obtain(row, column, LineFormat(row, column)).value = Variant(std::string());
}

std::vector<Worksheet::HeldCell> Worksheet::KeptCellsIn(const Area& area) const {
  CheckAlive();
  std::vector<HeldCell> kept;
  // A sheet holding neither kept-value formulas nor blocks has nothing to keep, so the area is not
  // scanned.
  if (!holds_kept_values_ && !holds_blocks_) return kept;
  Calculator* calculator = book_->GetCalculator();
  // Only formulas that keep their value are taken. Their figure comes from the calculator, or is
  // null when none is registered.
  cells_.ForEach(area, [&](int row, int column, const Cell& cell) {
    if (cell.formula && cell.formula->KeepsValue())
      kept.push_back(
          {row, column, cell, calculator != nullptr ? calculator->KeptFigureAt(*this, row, column) : nullptr});
  });
  return kept;
}

void Worksheet::PutBackKeptCells(const std::vector<HeldCell>& cells, const std::vector<Area>& areas) {
  CheckAlive();
  if (cells.empty()) return;
  // The order follows the Calculator contract: OnCellsChanging while the old contents stand, then
  // the cells, then their figures, and only then OnCellsChanged, which announces the change after
  // PutBackKeptFigure.
  NotifyCellsChanging(areas);
  for (const HeldCell& kept : cells) RestoreOpaqueFormula(kept.row, kept.column, *kept.cell.formula, kept.cell.value);
  if (Calculator* calculator = book_->GetCalculator())
    for (const HeldCell& kept : cells)
      if (kept.figure) calculator->PutBackKeptFigure(*this, kept.row, kept.column, kept.figure);
  NotifyCells(areas);
}

std::vector<Worksheet::HeldCell> Worksheet::HeldCellsIn(const Area& area) const {
  CheckAlive();
  std::vector<HeldCell> held;
  // The calculator is consulted only when the sheet may hold kept-value formulas or blocks.
  Calculator* calculator = holds_kept_values_ || holds_blocks_ ? book_->GetCalculator() : nullptr;
  cells_.ForEach(area, [&](int row, int column, const Cell& cell) {
    std::shared_ptr<const KeptFigure> figure;
    if (calculator != nullptr && cell.formula && cell.formula->KeepsValue())
      figure = calculator->KeptFigureAt(*this, row, column);
    // Every stored cell of the area is captured, format-only cells included, so PutBackAsHeld can
    // restore formats too.
    held.push_back({row, column, cell, std::move(figure)});
  });
  return held;
}

void Worksheet::PutBackAsHeld(const std::vector<Area>& areas, const std::vector<HeldCell>& cells, bool formats) {
  CheckAlive();
  for (const HeldCell& held : cells)
    if (held.cell.formula) LinkBooksNamed(*book_, *held.cell.formula);
  NotifyCellsChanging(areas);
  // Each stored cell of the areas loses its value and formula, and with `formats` also its own
  // format. Cells left with only their line's format are collected and erased after the walk
  // rather than during it.
  for (const Area& area : areas) {
    std::vector<std::pair<int, int>> emptied;
    cells_.ForEachMutable(area, [&](int row, int column, Cell& cell) {
      cell.value = Variant();
      cell.formula.reset();
      if (formats) cell.format = LineFormat(row, column);
      if (cell.format == LineFormat(row, column)) emptied.emplace_back(row, column);
    });
    for (const auto& [row, column] : emptied) cells_.Erase(row, column);
  }
  for (const HeldCell& held : cells) {
    // A held cell with no contents is skipped, unless formats are put back and it had a format
    // other than its line's.
    if (!held.cell.IsFilled() && (!formats || held.cell.format == LineFormat(held.row, held.column))) continue;
    Cell& cell = cells_.Obtain(held.row, held.column, LineFormat(held.row, held.column));
    cell.value = held.cell.value;
    cell.formula = held.cell.formula;
    if (formats) cell.format = held.cell.format;
    NoteHeldFormula(cell.formula);
  }
  // After the notice of the change, which forgets the figures of every cell of the areas,
  // and before anything calculates, which compares what each figure read with what the
  // cells now hold.
  if (Calculator* calculator = book_->GetCalculator())
    for (const HeldCell& held : cells)
      if (held.figure) calculator->PutBackKeptFigure(*this, held.row, held.column, held.figure);
  NotifyCells(areas);
}

// A row format wins over a column format, which wins over the default. Example: row 3 formatted F1
// and column B formatted F2 give B3 the format F1.
uint32_t Worksheet::LineFormat(int row, int column) const {
  auto r = rows_.find(row);
  if (r != rows_.end() && r->second.has_format) return r->second.format;
  auto c = columns_.find(column);
  if (c != columns_.end() && c->second.has_format) return c->second.format;
  return FormatTable::kDefault;
}

uint32_t Worksheet::FormatIndexAt(int row, int column) const {
  CheckAlive();
  const Cell* cell = cells_.Find(row, column);
  // A cell with no stored entry shows its line's format.
  return cell != nullptr ? cell->format : LineFormat(row, column);
}

const CellFormat& Worksheet::FormatAt(int row, int column) const {
  return book_->Formats().Get(FormatIndexAt(row, column));
}

// The context in which formulas at (row, column) are read and written. Relative references count
// from this cell, and book names are resolved through the workbook's BookNaming.
FormulaContext Worksheet::ContextAt(int row, int column) const {
  FormulaContext context;
  context.sheet = name_;
  context.workbook = book_->Name();
  context.books = &book_->BookNaming();
  context.row = row;
  context.column = column;
  context.limits = book_->Limits();
  return context;
}

// Keeps the store sparse. No cell is created when the format equals the line's, and a cell with no
// contents is erased once its format returns to the line's. This method neither checks the sheet
// nor notifies; its callers do.
void Worksheet::SetFormatIndex(int row, int column, uint32_t format) {
  Cell* cell = cells_.FindForValue(row, column);
  if (cell == nullptr) {
    if (format == LineFormat(row, column)) return;
    cells_.Obtain(row, column, format);
  } else {
    cell->format = format;
    if (!cell->IsFilled() && format == LineFormat(row, column)) cells_.Erase(row, column);
  }
}

// ---------------------------------------------------------------- rows and columns

double Worksheet::StandardHeight() const {
  CheckAlive();
  return standard_height_;
}

bool Worksheet::StandardHeightIsOwn() const {
  CheckAlive();
  return standard_height_own_;
}

void Worksheet::SetStandardHeight(double height, bool own) {
  CheckAlive();
  // The negated test also refuses NaN. Zero is refused as a standard height, while a standard
  // width of 0 is allowed.
  if (!(height > 0 && height <= kMaxRowHeight))
    ThrowObjectModel("Unable to set the StandardHeight property of the Worksheet class");
  standard_height_ = height;
  standard_height_own_ = own;
  // The whole sheet is reported as reformatted, since every row without a height of its own
  // changes.
  NotifyFormats({Area{1, 1, Limits().max_rows, Limits().max_columns}});
}

double Worksheet::StandardWidth() const {
  CheckAlive();
  return standard_width_;
}

std::optional<double> Worksheet::StandardWidthBase() const {
  CheckAlive();
  return standard_width_base_;
}

void Worksheet::SetStandardWidth(double width, std::optional<double> base) {
  CheckAlive();
  if (!(width >= 0 && width <= kMaxColumnWidth))
    ThrowObjectModel("Unable to set the StandardWidth property of the Worksheet class");
  standard_width_ = width;
  standard_width_base_ = base;
  NotifyFormats({Area{1, 1, Limits().max_rows, Limits().max_columns}});
}

double Worksheet::RowHeight(int row) const {
  CheckAlive();
  auto it = rows_.find(row);
  // A missing entry or a size of 0 reads as the standard height, so a row hidden by a height of 0
  // still reports the standard height.
  return it != rows_.end() && it->second.size > 0 ? it->second.size : standard_height_;
}

double Worksheet::ColumnWidth(int column) const {
  CheckAlive();
  auto it = columns_.find(column);
  return it != columns_.end() && it->second.size > 0 ? it->second.size : standard_width_;
}

bool Worksheet::RowHidden(int row) const {
  CheckAlive();
  auto it = rows_.find(row);
  return it != rows_.end() && it->second.hidden;
}

bool Worksheet::ColumnHidden(int column) const {
  CheckAlive();
  auto it = columns_.find(column);
  return it != columns_.end() && it->second.hidden;
}

namespace {

// operator[] creates a default entry for each line. Entries that end equal to a default LineInfo
// are erased, so the maps hold only lines with settings of their own. The cost is linear in the
// number of lines.
void SetLines(std::map<int, LineInfo>& lines, int first, int last, const std::function<void(LineInfo&)>& change) {
  for (int i = first; i <= last; ++i) {
    LineInfo& info = lines[i];
    change(info);
    if (info == LineInfo()) lines.erase(i);
  }
}

}  // namespace

void Worksheet::SetRowHeight(int first, int last, double height) {
  CheckAlive();
  // Size bounds come first, then protection. A sheet protected for the user interface only lets
  // code through.
  if (height < 0 || height > kMaxRowHeight) ThrowObjectModel("Unable to set the RowHeight property of the Range class");
  if (protected_ && !protection_.user_interface_only && !protection_.allow_formatting_rows)
    ThrowObjectModel("Unable to set the RowHeight property of the Range class");
  SetLines(rows_, first, last, [&](LineInfo& info) {
    info.size = height;
    info.fitted = false;
    // A height of 0 hides the row; a nonzero height leaves the hidden flag as it was.
    if (height == 0) info.hidden = true;
  });
  NotifyFormats({Area{first, 1, last, Limits().max_columns}});
}

// Marks the height as fitted, with no protection check and no notice.
void Worksheet::RestoreFittedRowHeight(int row, double height) {
  CheckAlive();
  LineInfo& info = rows_[row];
  info.size = height;
  info.fitted = true;
}

void Worksheet::SetColumnWidth(int first, int last, double width) {
  CheckAlive();
  if (width < 0 || width > kMaxColumnWidth) ThrowObjectModel("Unable to set the ColumnWidth property of the Range class");
  if (protected_ && !protection_.user_interface_only && !protection_.allow_formatting_columns)
    ThrowObjectModel("Unable to set the ColumnWidth property of the Range class");
  SetLines(columns_, first, last, [&](LineInfo& info) {
    info.size = width;
    // Columns have no fitted flag to clear; a width of 0 hides the column.
    if (width == 0) info.hidden = true;
  });
  NotifyFormats({Area{1, first, Limits().max_rows, last}});
}

void Worksheet::SetRowsHidden(int first, int last, bool hidden) {
  CheckAlive();
  if (protected_ && !protection_.user_interface_only && !protection_.allow_formatting_rows)
    ThrowObjectModel("Unable to set the Hidden property of the Range class");
  // Hiding or showing leaves each line's size unchanged.
  SetLines(rows_, first, last, [&](LineInfo& info) { info.hidden = hidden; });
  NotifyFormats({Area{first, 1, last, Limits().max_columns}});
}

void Worksheet::SetColumnsHidden(int first, int last, bool hidden) {
  CheckAlive();
  if (protected_ && !protection_.user_interface_only && !protection_.allow_formatting_columns)
    ThrowObjectModel("Unable to set the Hidden property of the Range class");
  SetLines(columns_, first, last, [&](LineInfo& info) { info.hidden = hidden; });
  NotifyFormats({Area{1, first, Limits().max_rows, last}});
}

const std::map<int, LineInfo>& Worksheet::RowInfos() const {
  CheckAlive();
  return rows_;
}

const std::map<int, LineInfo>& Worksheet::ColumnInfos() const {
  CheckAlive();
  return columns_;
}

namespace {

// Entire rows or columns: the band is the whole sheet.
ReferenceAdjustment WholeLines(ReferenceAdjustment::Kind kind, int first, int count) {
  // Leaves the band fields at their defaults. ShiftCells turns a band_first below 1 into 1 and a
  // band_last of 0 into the sheet's far edge.
  ReferenceAdjustment change;
  change.kind = kind;
  change.first = first;
  change.count = count;
  return change;
}

}  // namespace

void Worksheet::InsertRows(int first, int count) {
  ShiftCells(WholeLines(ReferenceAdjustment::Kind::InsertRows, first, count));
}

void Worksheet::DeleteRows(int first, int count) {
  ShiftCells(WholeLines(ReferenceAdjustment::Kind::DeleteRows, first, count));
}

void Worksheet::InsertColumns(int first, int count) {
  ShiftCells(WholeLines(ReferenceAdjustment::Kind::InsertColumns, first, count));
}

void Worksheet::DeleteColumns(int first, int count) {
  ShiftCells(WholeLines(ReferenceAdjustment::Kind::DeleteColumns, first, count));
}

void Worksheet::CheckStructureAllowed(bool rows, bool insert) const {
  // User-interface-only protection never restricts code. Otherwise each of the four insert and
  // delete permissions must be granted.
  if (!protected_ || protection_.user_interface_only) return;
  bool allowed = rows ? (insert ? protection_.allow_inserting_rows : protection_.allow_deleting_rows)
                      : (insert ? protection_.allow_inserting_columns : protection_.allow_deleting_columns);
  if (!allowed) ThrowObjectModel(kProtectedCellMessage);
}

void Worksheet::ShiftCells(ReferenceAdjustment change) {
  CheckAlive();
  using Kind = ReferenceAdjustment::Kind;
  const SheetLimits& limits = Limits();
  const bool rows = change.kind == Kind::InsertRows || change.kind == Kind::DeleteRows;
  const bool insert = change.kind == Kind::InsertRows || change.kind == Kind::InsertColumns;
  const int max_line = rows ? limits.max_rows : limits.max_columns;
  const int max_band = rows ? limits.max_columns : limits.max_rows;
  // The sheet and limits are filled in here, so callers give only the kind, first line, count and
  // band.
  change.sheet = name_;
  change.limits = limits;
  if (change.band_first < 1) change.band_first = 1;
  // A band_last of 0 means the band runs to the sheet's far edge.
  int band_last = change.band_last == 0 ? max_band : change.band_last;
  // Only whole lines carry their row or column settings (height, width, hidden, line format)
  // along.
  const bool entire = change.band_first == 1 && band_last == max_band;
  // An insert may start at any line of the sheet, but a deleted span must end on it. Example: on a
  // 100-row sheet, deleting 3 rows from row 99 is refused.
  if (change.count < 1 || change.first < 1 || change.first > max_line ||
      (!insert && change.first + change.count - 1 > max_line))
    ThrowObjectModel("Application-defined or object-defined error");

  // Every check runs before any cell moves, so a refusal leaves the sheet and every reference as
  // they were: protection first, then this sheet's blocks, then unread blocks in every open book.
  CheckStructureAllowed(rows, insert);
  CheckBlocksMoveWhole(change, band_last);
  book_->CheckUnreadBlocksFollow(change);
  // Deleting under Allow...Deleting still needs every deleted cell unlocked, as the host asks.
  if (protected_ && !protection_.user_interface_only && !insert) {
    // The cells being deleted, within the band.
    Area gone = rows ? Area{change.first, change.band_first, change.first + change.count - 1, band_last}
                     : Area{change.band_first, change.first, band_last, change.first + change.count - 1};
    if (AnyLocked(gone)) ThrowObjectModel(kProtectedCellMessage);
  }
  if (insert) {
    // Cells that would be pushed off the sheet must be empty.
    int count = std::min(change.count, max_line);
    // Count is capped at the line count so the edge area stays on the sheet. Example: inserting 5
    // rows on a 100-row sheet needs rows 96-100 of the band to be empty.
    Area edge = rows ? Area{max_line - count + 1, change.band_first, max_line, band_last}
                     : Area{change.band_first, max_line - count + 1, band_last, max_line};
    if (cells_.AnyFilled(edge))
      ThrowObjectModel("To prevent possible loss of data, the host cannot shift nonblank cells off of the worksheet.");
  }

  // The formats the inserted lines take: those of the line before them, as the host does.
  std::vector<std::pair<int, uint32_t>> inherited;  // band position -> format
  LineInfo inherited_line;
  bool has_inherited_line = false;
  // Only stored cells of the line before are collected, each with its position along the band.
  if (insert && change.first > 1) {
    int before = change.first - 1;
    if (rows) {
      cells_.ForEach(Area{before, change.band_first, before, band_last},
                     [&](int, int column, const Cell& cell) { inherited.emplace_back(column, cell.format); });
    } else {
      cells_.ForEach(Area{change.band_first, before, band_last, before},
                     [&](int row, int, const Cell& cell) { inherited.emplace_back(row, cell.format); });
    }
    if (entire) {
      auto& lines = rows ? rows_ : columns_;
      auto it = lines.find(before);
      if (it != lines.end()) {
        inherited_line = it->second;
        // Hiddenness is not inherited. A line whose remaining settings are the defaults gives
        // nothing to copy.
        inherited_line.hidden = false;
        has_inherited_line = !(inherited_line == LineInfo());
      }
    }
  }

  // Move the cells and the line settings.
  switch (change.kind) {
    case Kind::InsertRows:
      cells_.InsertRows(change.first, change.count, change.band_first, band_last, limits.max_rows, limits.max_columns);
      break;
    case Kind::DeleteRows:
      cells_.DeleteRows(change.first, change.count, change.band_first, band_last, limits.max_columns);
      break;
    case Kind::InsertColumns:
      cells_.InsertColumns(change.first, change.count, change.band_first, band_last, limits.max_columns);
      break;
    case Kind::DeleteColumns: cells_.DeleteColumns(change.first, change.count, change.band_first, band_last); break;
    default: break;
  }
  // Partial bands move cells only: row heights and column widths stay where they are.
  if (entire) ShiftLines(rows ? rows_ : columns_, change.first, change.count, insert, max_line);
  // Runs after ShiftLines, so the new lines overwrite the holes the shift left.
  if (has_inherited_line) {
    for (int i = 0; i < change.count; ++i) (rows ? rows_ : columns_)[change.first + i] = inherited_line;
  }
  // SetFormatIndex creates no cell where the format equals the line's. Example: inserting 2 rows
  // at 5 with B4 in format 7 gives B5 and B6 format 7.
  for (const auto& [position, format] : inherited) {
    for (int i = 0; i < change.count; ++i) {
      int line = change.first + i;
      if (rows)
        SetFormatIndex(line, position, format);
      else
        SetFormatIndex(position, line, format);
    }
  }
  // A band reaching the far edge is sent back as 0, the same form callers use for the whole sheet.
  change.band_last = band_last == max_band ? 0 : band_last;
  // Rewrites every stored reference, this sheet's own settings included through
  // AdjustOwnReferences, and tells observers.
  book_->ApplyReferenceAdjustment(change);
}

std::optional<Area> Worksheet::LandedFromElsewhere(const ReferenceAdjustment& change) const {
  // Only a MoveCells to another sheet lands anything. An empty to_sheet means the cells moved
  // within their own sheet.
  if (change.kind != ReferenceAdjustment::Kind::MoveCells || change.to_sheet.empty()) return std::nullopt;
  const bool within_book = change.to_workbook.empty();
  // Within a book the change reaches the book's own sheets with no book's name.
  const bool book_landed_on =
      within_book ? change.workbook.empty() : EqualsFoldingCase(book_->Name(), change.to_workbook);
  // The destination must be this book, named or implied, and this sheet.
  if (!book_landed_on || !SameSheetName(name_, change.to_sheet)) return std::nullopt;
  if (within_book && SameSheetName(change.to_sheet, change.sheet)) return std::nullopt;
  // The area where the moved cells now stand.
  return change.Landing();
}

void Worksheet::AdjustOwnReferences(const ReferenceAdjustment& change) {
  using Kind = ReferenceAdjustment::Kind;
  // Moved cells take their own validation, hyperlinks and merged areas along (CellMove);
  // the sheet's other settings stay where they are.
  bool structural =
      change.kind != Kind::RenameSheet && change.kind != Kind::DeleteSheet && change.kind != Kind::MoveCells;
  // The landing area, when this sheet received the moved cells from another sheet or book.
  const std::optional<Area> landed = LandedFromElsewhere(change);
  // Validation: areas on this sheet, formulas wherever they point.
  for (auto it = validations_.begin(); it != validations_.end();) {
    // A rule that came with moved cells lies wholly where they landed; no other meets it.
    if (landed && !it->areas.empty() && landed->Contains(it->areas.front())) {
      ++it;
      continue;
    }
    if (structural) {
      std::vector<Area> kept;
      // Areas removed by a deletion are dropped, and a rule left with none is erased.
      for (const Area& a : it->areas)
        if (auto moved = AdjustArea(a, name_, change)) kept.push_back(*moved);
      it->areas = std::move(kept);
    }
    if (it->areas.empty()) {
      it = validations_.erase(it);
      continue;
    }
    // A rule's formulas are relative to the top-left cell of its first area, the same cell Render
    // reads them at.
    FormulaContext where = ContextAt(it->areas.front().top, it->areas.front().left);
    if (it->formula1) it->formula1->Adjust(change, where);
    if (it->formula2) it->formula2->Adjust(change, where);
    ++it;
  }
  // Renames, sheet deletions and moves change only validation formulas; hyperlinks, merges, the
  // filter and the selection stay in place.
  if (!structural) return;
  for (auto it = hyperlinks_.begin(); it != hyperlinks_.end();) {
    auto moved = AdjustArea(it->anchor, name_, change);
    if (!moved) {
      it = hyperlinks_.erase(it);
    } else {
      it->anchor = *moved;
      ++it;
    }
  }
  std::vector<Area> merged;
  // A merge that shrinks to a single cell is no merge and is dropped. Example: deleting row 3
  // turns B2:B3 into B2 alone.
  for (const Area& a : merged_.List())
    if (auto moved = AdjustArea(a, name_, change); moved && moved->Count() > 1) merged.push_back(*moved);
  // The merged set is replaced in one assignment with the adjusted areas.
  merged_.Assign(merged);
  if (autofilter_) {
    auto moved = AdjustArea(autofilter_->range, name_, change);
    if (!moved) {
      autofilter_.reset();
    } else {
      // Columns of the filter follow the columns of its range.
      const Area old = autofilter_->range;
      // Each old column's header cell is adjusted to find its new place. Filters of deleted
      // columns are lost, and new columns get a default ColumnFilter. Example: range A1:D10 with
      // column B deleted becomes A1:C10, and old column C's filter moves to index 1.
      if (moved->Columns() != old.Columns()) {
        std::vector<ColumnFilter> filters(moved->Columns());
        for (int c = old.left; c <= old.right; ++c) {
          auto cell = AdjustArea(Area{old.top, c, old.top, c}, name_, change);
          if (cell && cell->left >= moved->left && cell->left <= moved->right)
            filters[cell->left - moved->left] = autofilter_->filters[c - old.left];
        }
        autofilter_->filters = std::move(filters);
      }
      autofilter_->range = *moved;
    }
  }
  std::vector<Area> selection;
  for (const Area& a : selection_)
    if (auto moved = AdjustArea(a, name_, change)) selection.push_back(*moved);
  // When every selected area was deleted, the selection falls back to the active cell, its row
  // capped to the sheet.
  if (selection.empty()) selection.push_back(Area::Cell(std::min(active_row_, Limits().max_rows), active_column_));
  selection_ = std::move(selection);
  // The active cell follows the change. If it was deleted, it becomes the top-left of the first
  // selected area.
  if (auto moved = AdjustArea(Area::Cell(active_row_, active_column_), name_, change)) {
    active_row_ = moved->top;
    active_column_ = moved->left;
  } else {
    active_row_ = selection_.front().top;
    active_column_ = selection_.front().left;
  }
}

// ---------------------------------------------------------------- merged areas

const std::vector<Area>& Worksheet::MergedAreas() const {
  CheckAlive();
  // The merged areas as the last adjustment or assignment left them.
  return merged_.List();
}

// ---------------------------------------------------------------- protection

void Worksheet::Protect(const std::string& password, const ProtectionOptions& options) {
  CheckAlive();
  // Re-protecting a protected sheet needs its current password. Whether contents are protected
  // comes from options.contents, and the password and options are stored either way.
  if (protected_ && !PasswordOpens(password_, password)) ThrowObjectModel(kWrongPasswordMessage);
  protected_ = options.contents;
  password_ = password;
  protection_ = options;
  NotifySettings();
}

void Worksheet::Unprotect(const std::string& password) {
  CheckAlive();
  // Unprotecting an unprotected sheet is silent, even with a wrong password.
  if (!protected_) return;
  if (!PasswordOpens(password_, password)) ThrowObjectModel(kWrongPasswordMessage);
  protected_ = false;
  password_.clear();
  protection_ = ProtectionOptions();
  NotifySettings();
}

bool Worksheet::ProtectContents() const {
  CheckAlive();
  return protected_;
}

bool Worksheet::ProtectionMode() const {
  CheckAlive();
  // True only for protection that restricts the user but not code.
  return protected_ && protection_.user_interface_only;
}

const ProtectionOptions& Worksheet::Protection() const {
  CheckAlive();
  return protection_;
}

const std::string& Worksheet::ProtectionPassword() const {
  CheckAlive();
  return password_;
}

void Worksheet::CheckCanEdit(const std::vector<Area>& areas, WriteOrigin origin) const {
  CheckAlive();
  // User writes are always checked against locked cells; code writes only when protection is not
  // for the user interface alone.
  if (protected_ && (origin == WriteOrigin::User || !protection_.user_interface_only))
    for (const Area& a : areas)
      if (AnyLocked(a)) ThrowObjectModel(kProtectedCellMessage);
  // The whole-block rule applies whether or not the sheet is protected.
  CheckWholeBlocks(areas);
}

void Worksheet::CheckWholeBlocks(const std::vector<Area>& areas) const {
  // Skips the scan on sheets without blocks.
  if (!holds_blocks_) return;
  for (const Area& area : areas)
    cells_.ForEach(area, [&](int row, int column, const Cell& cell) {
      const FormulaBlockPlace* place = cell.formula ? cell.formula->Block() : nullptr;
      if (place == nullptr) return;
      // What remains of the block once each changed area is taken away. Several areas may cover
      // one block together. Example: array A1:B2 with only A1:A2 changed leaves B1:B2 and throws.
      std::vector<Area> outside{place->Cells(row, column)};
      for (const Area& changed : areas) {
        std::vector<Area> rest;
        for (const Area& part : outside)
          for (const Area& left : AreasOutside(part, changed)) rest.push_back(left);
        outside = std::move(rest);
      }
      if (!outside.empty()) ThrowPartOfBlock(*place->block);
    });
}

// Removes block formulas from the areas while keeping their cells' values. The whole-block check
// comes first, and the notices are sent only if some block cell is found.
void Worksheet::DissolveBlocks(const std::vector<Area>& areas) {
  if (!holds_blocks_) return;
  CheckWholeBlocks(areas);
  bool any = false;
  for (const Area& area : areas)
    cells_.ForEach(area, [&](int, int, const Cell& cell) { any = any || (cell.formula && cell.formula->Block()); });
  if (!any) return;
  NotifyCellsChanging(areas);
  std::vector<std::pair<int, int>> emptied;  // cells left with neither contents nor a format of their own
  for (const Area& area : areas)
    cells_.ForEachMutable(area, [&](int row, int column, Cell& cell) {
      if (!cell.formula || !cell.formula->Block()) return;
      cell.formula.reset();
      // A cell left with no contents and its line's format is erased, keeping the store sparse.
      if (!cell.IsFilled() && cell.format == LineFormat(row, column)) emptied.emplace_back(row, column);
    });
  for (const auto& [row, column] : emptied) cells_.Erase(row, column);
  NotifyCells(areas);
}

void Worksheet::CheckBlocksMoveWhole(const ReferenceAdjustment& change, int band_last) const {
  if (!holds_blocks_) return;
  // Only each block's first cell is tested, so every block is checked once.
  cells_.ForEachCell([&](int row, int column, const Cell& cell) {
    const FormulaBlockPlace* place = cell.formula ? cell.formula->Block() : nullptr;
    if (place != nullptr && place->IsFirst() && SplitsBlock(change, band_last, place->Cells(row, column)))
      ThrowPartOfBlock(*place->block);
  });
}

void Worksheet::CheckUnreadBlocksFollow(const ReferenceAdjustment& change) const {
  if (!holds_unread_blocks_) return;
  cells_.ForEachCell([&](int row, int column, const Cell& cell) {
    const FormulaBlockPlace* place = cell.formula ? cell.formula->Block() : nullptr;
    // Only unread blocks matter: those whose formula the model kept as text (IsOpaque) and so
    // cannot rewrite.
    if (place == nullptr || !place->IsFirst() || !cell.formula->IsOpaque()) return;
    const Area cells = place->Cells(row, column);
    if (!UnreadBlockMustFollow(change, cells, cell.formula->Root().text)) return;
    // Named with its book when the change is another book's.
    const std::string sheet = QuoteSheetName(name_, change.workbook.empty() ? std::string() : book_->Name());
    ThrowObjectModel(fmt::format(
        "Cannot make this change: the {} in {}!{} could not be read, so its references would not follow it.",
        place->block->kind == FormulaBlock::Kind::Array ? "array formula" : "data table", sheet,
        FormatArea(cells, Limits(), {.row_absolute = false, .column_absolute = false})));
  });
}

// Which references a change rewrites is known only for a formula read. One kept as
// written must follow a change that could reach what it reads: made where it stands (its
// references without a sheet's name mean its own sheet), to a sheet it names, or, from
// another book, to a book it names. A structured reference finds its table by name.
bool Worksheet::UnreadBlockMustFollow(const ReferenceAdjustment& change, const Area& cells,
                                      const std::string& text) const {
  using Kind = ReferenceAdjustment::Kind;
  std::vector<std::string> linked;
  for (const LinkedBook& link : book_->Links()) linked.push_back(link.name);
  // Reads which sheets and books the formula text names, given this book's name and the names of
  // the books it links.
  const WrittenNames names(text, book_->Name(), std::move(linked));
  const bool own_book = change.workbook.empty();
  const bool on_changed_sheet = own_book && SameSheetName(name_, change.sheet);
  // Whether it could read `sheet` of `book` (empty: the book the change is made in), with
  // `standing` its own sheet counted.
  auto reads = [&](const std::string& book, const std::string& sheet, bool standing) {
    // A reference to another book counts if the text names that book. In this book, its own sheet
    // counts when `standing` is set, since unqualified references mean it; otherwise the text must
    // name the sheet.
    const bool this_book = book.empty() ? own_book : EqualsFoldingCase(book_->Name(), book);
    if (!this_book) return names.NamesBook(book.empty() ? change.workbook : book);
    return (standing && SameSheetName(name_, sheet)) || names.NamesSheet(sheet);
  };
  switch (change.kind) {
    case Kind::DeleteSheet:
      // Deleting the block's own sheet takes the block with it.
      if (on_changed_sheet) return false;  // it goes with its sheet
      return reads("", change.sheet, false);
    // A rename touches only references written with the sheet's name, never the unqualified ones
    // standing on it.
    case Kind::RenameSheet: return reads("", change.sheet, false);  // only the name changes
    case Kind::MoveCells: {
      // A block the moved cells overwrite is gone, not rewritten.
      const bool destination_book =
          change.to_workbook.empty() ? own_book : EqualsFoldingCase(book_->Name(), change.to_workbook);
      // An empty to_sheet means the move stays on the source sheet.
      const std::string& destination = change.to_sheet.empty() ? change.sheet : change.to_sheet;
      // A block wholly inside the landing area is overwritten, not rewritten, unless it is itself
      // among the moved cells on the source sheet.
      if (destination_book && SameSheetName(name_, destination) && change.Landing().Contains(cells) &&
          !(on_changed_sheet && change.from.Intersects(cells)))
        return false;
      // What lay where the cells land is overwritten, and references to it change too.
      return reads("", change.sheet, true) || reads(change.to_workbook, destination, true);
    }
    // Inserting or deleting lines reaches the block if it stands on the changed sheet or names it.
    default: return reads("", change.sheet, true);
  }
}

void Worksheet::CheckFormattingAllowed(const std::vector<Area>& areas, const char* property) const {
  // No restriction without full protection, or when formatting cells is allowed.
  if (!protected_ || protection_.user_interface_only || protection_.allow_formatting_cells) return;
  for (const Area& a : areas)
    if (AnyLocked(a)) ThrowObjectModel(std::string("Unable to set the ") + property + " property of the Range class");
}

// Avoids visiting every cell of a large area. Rows with stored cells or a row format are checked
// one by one, and every other row is settled through the column fallbacks.
bool Worksheet::AnyLocked(const Area& area) const {
  const FormatTable& formats = book_->Formats();
  const int width = area.Columns();
  // Columns whose fallback (column format, else default) is unlocked.
  int unlocked_columns = 0;
  // Counts the area's columns whose own column format is unlocked.
  for (auto it = columns_.lower_bound(area.left); it != columns_.end() && it->first <= area.right; ++it)
    if (it->second.has_format && !formats.Get(it->second.format).locked) ++unlocked_columns;
  const bool default_locked = formats.Get(FormatTable::kDefault).locked;
  const bool any_column_fallback_locked = default_locked ? unlocked_columns < width : unlocked_columns < width;
  auto column_fallback_locked = [&](int column) {
    auto it = columns_.find(column);
    if (it != columns_.end() && it->second.has_format) return formats.Get(it->second.format).locked;
    return default_locked;
  };

  // Rows with cells or a row format of their own.
  std::vector<int> special;
  // Rows with stored cells in the area, joined with rows having a format of their own, sorted
  // without repeats.
  for (auto it = cells_.Rows().lower_bound(area.top); it != cells_.Rows().end() && it->first <= area.bottom; ++it)
    special.push_back(it->first);
  for (auto it = rows_.lower_bound(area.top); it != rows_.end() && it->first <= area.bottom; ++it)
    if (it->second.has_format) special.push_back(it->first);
  std::sort(special.begin(), special.end());
  special.erase(std::unique(special.begin(), special.end()), special.end());

  for (int row : special) {
    std::vector<int> covered;
    bool locked = false;
    // Any locked stored cell in the row settles the answer.
    cells_.ForEach(Area{row, area.left, row, area.right}, [&](int, int column, const Cell& cell) {
      covered.push_back(column);
      if (formats.Get(cell.format).locked) locked = true;
    });
    if (locked) return true;
    // Every column of the row has a stored cell, so no fallback applies.
    if (static_cast<int>(covered.size()) == width) continue;
    auto r = rows_.find(row);
    // A row format governs every cell of the row that has no stored cell.
    if (r != rows_.end() && r->second.has_format) {
      if (formats.Get(r->second.format).locked) return true;
      continue;
    }
    if (!any_column_fallback_locked) continue;
    // More uncovered cells than unlocked columns means at least one falls back to a locked column.
    // Example: width 5, 2 unlocked columns and 1 stored cell leave 4 uncovered cells, so at least
    // 2 are locked.
    if (width - static_cast<int>(covered.size()) > unlocked_columns) return true;
    for (int column = area.left; column <= area.right; ++column)
      if (!std::binary_search(covered.begin(), covered.end(), column) && column_fallback_locked(column)) return true;
  }
  // Rows with neither cells nor a row format take only the column fallbacks. Computed in long long
  // so a whole-sheet area does not overflow.
  long long plain_rows = static_cast<long long>(area.Rows()) - static_cast<long long>(special.size());
  return plain_rows > 0 && any_column_fallback_locked;
}

// ---------------------------------------------------------------- names

Names Worksheet::SheetNames() {
  CheckAlive();
  // A view of the book's names scoped to this sheet.
  return Names(book_, this);
}

// ---------------------------------------------------------------- validation

ValidationEntry Worksheet::Render(const StoredValidation& stored) const {
  ValidationEntry entry;
  entry.areas = stored.areas;
  entry.rule = stored.rule;
  // Precondition: a stored rule has at least one area; AdjustOwnReferences erases rules left with
  // none. A rule without a formula shows its literal text.
  FormulaContext where = ContextAt(stored.areas.front().top, stored.areas.front().left);
  entry.rule.formula1 = stored.formula1 ? stored.formula1->ToA1(where) : stored.literal1;
  entry.rule.formula2 = stored.formula2 ? stored.formula2->ToA1(where) : stored.literal2;
  return entry;
}

std::vector<ValidationEntry> Worksheet::Validations() const {
  CheckAlive();
  std::vector<ValidationEntry> result;
  for (const StoredValidation& stored : validations_) result.push_back(Render(stored));
  return result;
}

std::optional<ValidationRule> Worksheet::ValidationAt(int row, int column) const {
  CheckAlive();
  // The first rule containing the cell wins.
  for (const StoredValidation& stored : validations_)
    for (const Area& a : stored.areas)
      if (a.Contains(row, column)) {
        ValidationEntry entry = Render(stored);
        // Relative references read relative to the asked cell, as the host shows them.
        FormulaContext where = ContextAt(row, column);
        // Relative references are re-read at the asked cell. Example: a rule on B2:B10 stored as
        // =A2>0 reads =A5>0 at B5.
        if (stored.formula1) entry.rule.formula1 = stored.formula1->ToA1(where);
        if (stored.formula2) entry.rule.formula2 = stored.formula2->ToA1(where);
        return entry.rule;
      }
  return std::nullopt;
}

std::vector<Variant> Worksheet::ValidationList(int row, int column) const {
  CheckAlive();
  const StoredValidation* found = nullptr;
  for (const StoredValidation& stored : validations_)
    for (const Area& a : stored.areas)
      if (a.Contains(row, column)) found = &stored;
  std::vector<Variant> items;
  if (found == nullptr || found->rule.type != ValidationType::List) return items;
  if (!found->formula1) {
    // A literal list: "a,b,c".
    std::string item;
    // A comma is appended so the last item is flushed too. Leading spaces are trimmed and trailing
    // ones kept. Example: "a, b ,c" gives "a", "b " and "c".
    for (char c : found->literal1 + ",") {
      if (c == ',') {
        size_t start = item.find_first_not_of(' ');
        items.emplace_back(start == std::string::npos ? std::string() : item.substr(start));
        item.clear();
      } else {
        item += c;
      }
    }
    return items;
  }
  // A reference or a name that is one: the values of its cells.
  // A name may be another open book's ('Accounts Book1'!lstPeriods); its references
  // then read that book's cells.
  const Formula* formula = &*found->formula1;
  // Formula and node follow through chains of names, each name moving to its own book and sheet.
  const FormulaNode* node = &formula->Root();
  std::shared_ptr<Workbook> book = book_->shared_from_this();
  std::string default_sheet = name_;
  // Follows at most 16 names, stripping parentheses each time, and stops at the first node that is
  // not a name.
  for (int depth = 0; depth < 16; ++depth) {
    while (node->kind == FormulaNodeKind::Paren && !node->children.empty()) node = node->children[0].get();
    if (node->kind == FormulaNodeKind::Name) {
      // This sheet is passed only while resolving in its own book, so its sheet-level names apply
      // there alone.
      std::shared_ptr<platform::Name> name = book->ResolveQualifiedName(
          node->name_workbook, node->name_sheet, node->text, book.get() == book_ ? this : nullptr);
      if (name == nullptr) return items;
      book = name->workbook_->shared_from_this();
      default_sheet = name->Context().sheet;
      formula = &name->Definition();
      node = &formula->Root();
      continue;
    }
    break;
  }
  // A string constant gives a list of one item.
  if (node->kind == FormulaNodeKind::String) {
    items.emplace_back(node->text);
    return items;
  }
  if (node->kind != FormulaNodeKind::Reference || node->reference.is_ref_error) return items;
  // An empty book name resolves to the book reached so far, whose own references mean itself.
  book = book->FindBook(node->reference.workbook);
  if (!book) return items;
  auto sheet = book->FindWorksheet(node->reference.sheet.empty() ? default_sheet : node->reference.sheet.str());
  if (!sheet) return items;
  const Area a = formula->AreaOf(node->reference);
  // Values are taken as stored, not as formatted; empty cells are skipped.
  for (int r = a.top; r <= a.bottom; ++r)
    for (int c = a.left; c <= a.right; ++c) {
      const Cell* cell = sheet->cells_.Find(r, c);
      if (cell != nullptr && !cell->value.IsEmpty()) items.push_back(cell->value);
    }
  return items;
}

ValidationOutcome Worksheet::ValidateEntry(int row, int column, const Variant& entry) const {
  CheckAlive();
  ValidationOutcome outcome;
  std::optional<ValidationRule> rule = ValidationAt(row, column);
  if (!rule || rule->type == ValidationType::InputOnly) return outcome;
  // An empty string counts as blank, like an empty entry.
  bool blank = entry.IsEmpty() || (entry.IsString() && entry.String().empty());
  if (blank && rule->ignore_blank) return outcome;
  bool ok = true;
  if (rule->type == ValidationType::List) {
    ok = false;
    // A typed date is a calendar day; the list's dates are the book's serials of theirs.
    const DateSystem dates = Book().Dates();
    // A typed date is turned into the book's own serial so it compares with the dates the list
    // holds.
    const Variant typed_value = entry.IsDate() ? Variant::Date(SystemSerialOf(entry.DateValue(), dates)) : entry;
    std::string typed = typed_value.IsString() ? typed_value.String() : FormatValue(typed_value, "General", dates);
    for (const Variant& item : ValidationList(row, column)) {
      // An item matches by case-folded text or, when both are numeric, by equal number. Example:
      // the typed text "5" matches the number 5 through its General text "5".
      std::string text = item.IsString() ? item.String() : FormatValue(item, "General", dates);
      // The host's lists ignore the case of every letter, not only of ASCII ones.
      if (EqualsFoldingCase(text, typed) ||
          (item.IsNumeric() && typed_value.IsNumeric() && item.Number() == typed_value.Number())) {
        ok = true;
        break;
      }
    }
  }
  // Other types are not used by the books; they accept everything.
  if (ok || !rule->show_error) return outcome;
  // Reached only when the entry failed and the rule shows an error; otherwise the default outcome
  // accepts.
  outcome.accepted = false;
  outcome.alert_style = rule->alert_style;
  // The host's default title and message apply when the rule gives none.
  outcome.error_title = rule->error_title.empty() ? "Microsoft Excel" : rule->error_title;
  outcome.error_message = rule->error_message.empty()
                              ? "This value doesn't match the data validation restrictions defined for this cell."
                              : rule->error_message;
  return outcome;
}

// ---------------------------------------------------------------- hyperlinks

const std::vector<Hyperlink>& Worksheet::Hyperlinks() const {
  CheckAlive();
  return hyperlinks_;
}

void Worksheet::RestoreHyperlink(const Hyperlink& link) {
  CheckAlive();
  // A new hyperlink replaces every hyperlink whose anchor overlaps its own.
  std::erase_if(hyperlinks_, [&](const Hyperlink& h) { return h.anchor.Intersects(link.anchor); });
  hyperlinks_.push_back(link);
  NotifySettings();
}

// ---------------------------------------------------------------- AutoFilter

bool Worksheet::AutoFilterMode() const {
  CheckAlive();
  return autofilter_.has_value();
}

void Worksheet::SetAutoFilterMode(bool mode) {
  CheckAlive();
  // The AutoFilter can only be turned off here; turning it on is refused.
  if (mode) ThrowObjectModel("Unable to set the AutoFilterMode property of the Worksheet class");
  if (!autofilter_) return;
  if (protected_ && !protection_.user_interface_only)
    ThrowObjectModel("Unable to set the AutoFilterMode property of the Worksheet class");
  Area range = autofilter_->range;
  autofilter_.reset();
  // Every row below the header is shown again, whatever hid it.
  if (range.bottom > range.top)
    SetLines(rows_, range.top + 1, range.bottom, [](LineInfo& info) { info.hidden = false; });
  NotifySettings();
}

const AutoFilterState* Worksheet::AutoFilter() const {
  CheckAlive();
  return autofilter_ ? &*autofilter_ : nullptr;
}

bool Worksheet::FilterMode() const {
  CheckAlive();
  if (!autofilter_) return false;
  for (const ColumnFilter& f : autofilter_->filters)
    if (f.on) return true;
  return false;
}

void Worksheet::ShowAllData() {
  CheckAlive();
  if (!autofilter_) ThrowObjectModel("ShowAllData method of Worksheet class failed");
  if (protected_ && !protection_.user_interface_only && !protection_.allow_filtering)
    ThrowObjectModel("ShowAllData method of Worksheet class failed");
  for (ColumnFilter& f : autofilter_->filters) f = ColumnFilter();
  RefilterRows();
  NotifySettings();
}

void Worksheet::ApplyFilter() {
  CheckAlive();
  RefilterRows();
  NotifySettings();
}

int Worksheet::AutoFilterBottomTakingIn() const {
  const Area& range = autofilter_->range;
  // Takes in the rows that follow the range while each has a filled cell in the range's columns.
  // Example: range A1:C5 with A6 and B7 filled and row 8 empty gives 7.
  int bottom = range.bottom;
  while (bottom < Limits().max_rows && cells_.AnyFilled(Area{bottom + 1, range.left, bottom + 1, range.right}))
    ++bottom;
  return bottom;
}

bool Worksheet::PassesColumnFilter(int row, int column, const ColumnFilter& f) const {
  if (!f.on) return true;
  const Cell* cell = cells_.Find(row, column);
  Variant value = cell != nullptr ? cell->value : Variant();
  // Criteria compare against the text as shown, with the cell's number format and the book's date
  // system.
  std::string text = FormatValue(value, FormatAt(row, column).number_format, Book().Dates());
  auto matches = [&](const Variant& criterion) {
    if (criterion.IsEmpty()) return true;
    // An empty criterion matches everything. A non-text criterion becomes "=" followed by its
    // General text.
    std::string c = criterion.IsString() ? criterion.String() : "=" + FormatValue(criterion, "General");
    return MatchesFilterCriterion(value, text, c);
  };
  // A value list matches through MatchesFilterValues rather than as criteria.
  if (f.op == FilterOperator::FilterValues && f.criteria1.IsArray())
    return MatchesFilterValues(value, text, f.criteria1.Array());
  bool first = matches(f.criteria1);
  // And or Or combine with the second criterion only when one is given.
  if (f.op == FilterOperator::And && !f.criteria2.IsEmpty()) return first && matches(f.criteria2);
  if (f.op == FilterOperator::Or && !f.criteria2.IsEmpty()) return first || matches(f.criteria2);
  return first;
}

bool Worksheet::PassesFilters(int row, int except_field) const {
  const AutoFilterState& filter = *autofilter_;
  // Fields count from 1. An except_field of 0 skips none, and any other number skips that field's
  // filter.
  for (int i = 0; i < static_cast<int>(filter.filters.size()); ++i) {
    if (i + 1 != except_field && !PassesColumnFilter(row, filter.range.left + i, filter.filters[i])) return false;
  }
  return true;
}

void Worksheet::RefilterRows() {
  if (!autofilter_) return;
  const Area& range = autofilter_->range;
  // A range that is only a header row has no data rows to filter.
  if (range.bottom <= range.top) return;
  for (int row = range.top + 1; row <= range.bottom; ++row) {
    const bool visible = PassesFilters(row, 0);
    auto it = rows_.find(row);
    bool hidden = it != rows_.end() && it->second.hidden;
    // Only rows whose hidden state differs are touched, so other settings stay as they are.
    if (hidden == !visible) continue;
    SetLines(rows_, row, row, [&](LineInfo& info) { info.hidden = !visible; });
  }
}

std::vector<std::string> Worksheet::AutoFilterValues(int field) const {
  CheckAlive();
  // An out-of-range field or no AutoFilter gives no values.
  if (!autofilter_ || field < 1 || field > autofilter_->range.Columns()) return {};
  // The drop-down's order is the sort's: numbers (dates among them), texts, FALSE and TRUE,
  // errors, and blanks last; a text offered once whatever its letter case.
  struct Offered {
    int rank;
    double number;
    std::string key;
    std::string text;
  };
  std::vector<Offered> offered;
  std::unordered_set<std::string> seen;
  const int column = autofilter_->range.left + field - 1;
  const int bottom = AutoFilterBottomTakingIn();
  for (int row = autofilter_->range.top + 1; row <= bottom; ++row) {
    // Rows hidden by the other fields' filters are not offered; this field's own filter is
    // ignored.
    if (!PassesFilters(row, field)) continue;
    const Cell* cell = cells_.Find(row, column);
    const Variant value = cell != nullptr ? cell->value : Variant();
    const bool blank = value.IsEmpty() || (value.IsString() && value.String().empty());
    std::string text = blank ? "" : FormatValue(value, FormatAt(row, column).number_format, Book().Dates());
    // One entry per case-folded text, the first one seen kept.
    if (!seen.insert(FoldCase(text)).second) continue;
    if (blank) {
      offered.push_back({4, 0, "", text});
    } else if (value.IsNumeric()) {
      offered.push_back({0, value.Number(), "", text});
    } else if (value.IsString()) {
      offered.push_back({1, 0, TextSortKey(value.String()), text});
    } else if (value.IsBoolean()) {
      offered.push_back({2, value.Boolean() ? 1.0 : 0.0, "", text});
    } else {
      offered.push_back({3, 0, "", text});
    }
  }
  // A stable sort keeps first-seen order among equal keys. FALSE sorts before TRUE through its
  // number 0.
  std::stable_sort(offered.begin(), offered.end(), [](const Offered& a, const Offered& b) {
    return std::tie(a.rank, a.number, a.key) < std::tie(b.rank, b.number, b.key);
  });
  std::vector<std::string> texts;
  for (Offered& item : offered) texts.push_back(std::move(item.text));
  return texts;
}

bool Worksheet::AutoFilterShowsAny(int field, const std::string& criterion) const {
  CheckAlive();
  // False for a missing field or no AutoFilter; an empty criterion shows everything.
  if (!autofilter_ || field < 1 || field > autofilter_->range.Columns()) return false;
  if (criterion.empty()) return true;
  ColumnFilter choice;
  choice.on = true;
  choice.criteria1 = NormalizeFilterCriterion(Variant(criterion));
  const int column = autofilter_->range.left + field - 1;
  const int bottom = AutoFilterBottomTakingIn();
  // True as soon as one row passes both the other fields' filters and the trial criterion.
  for (int row = autofilter_->range.top + 1; row <= bottom; ++row)
    if (PassesFilters(row, field) && PassesColumnFilter(row, column, choice)) return true;
  return false;
}

// ---------------------------------------------------------------- selection

const std::vector<Area>& Worksheet::SelectionAreas() const {
  CheckAlive();
  return selection_;
}

Range Worksheet::Selection() {
  CheckAlive();
  return Range(shared_from_this(), selection_);
}

Range Worksheet::ActiveCell() {
  CheckAlive();
  return Range(shared_from_this(), Area::Cell(active_row_, active_column_));
}

void Worksheet::SetSelection(const std::vector<Area>& areas, int active_row, int active_column) {
  CheckAlive();
  // An empty selection is refused.
  if (areas.empty()) ThrowObjectModel("Select method of Range class failed");
  selection_ = areas;
  // A zero or negative active coordinate takes the top-left of the first area. The active cell is
  // not required to lie inside the selection.
  active_row_ = active_row > 0 ? active_row : areas.front().top;
  active_column_ = active_column > 0 ? active_column : areas.front().left;
}

// ---------------------------------------------------------------- workbook-level operations

void Worksheet::Activate() {
  CheckAlive();
  book_->SetActiveSheet(shared_from_this());
}

void Worksheet::Calculate() {
  CheckAlive();
  // Does nothing when no calculator is registered.
  if (Calculator* calculator = book_->GetCalculator()) calculator->CalculateSheet(*this);
}

void Worksheet::Delete() {
  CheckAlive();
  // The workbook removes the sheet and adjusts every reference to it.
  book_->RemoveSheet(this);
}

void Worksheet::Move(const std::shared_ptr<Worksheet>& before, const std::shared_ptr<Worksheet>& after) {
  CheckAlive();
  if (book_->ProtectStructure()) ThrowObjectModel("Move method of Worksheet class failed");
  // Exactly one of before and after must be given, and it must belong to this book; an anchor of
  // this sheet itself is a no-op.
  if ((before == nullptr) == (after == nullptr)) ThrowObjectModel("Move method of Worksheet class failed");
  const auto& anchor = before ? before : after;
  if (anchor->book_ != book_) ThrowObjectModel("Move method of Worksheet class failed");
  if (anchor.get() == this) return;
  auto self = shared_from_this();
  auto& sheets = book_->sheets_;
  // The anchor's position is read after the erase, since erasing shifts later sheets. Example: A B
  // C D with B moved after D leaves A C D, D at 2, so B goes in at 3: A C D B.
  sheets.erase(sheets.begin() + book_->PositionOf(this));
  int at = book_->PositionOf(anchor.get()) + (after ? 1 : 0);
  sheets.insert(sheets.begin() + at, self);
  book_->MarkChanged();
  book_->Notify([&](WorkbookObserver& o) { o.OnSheetMoved(*this); });
}

std::shared_ptr<Worksheet> Worksheet::Copy(const std::shared_ptr<Worksheet>& before,
                                           const std::shared_ptr<Worksheet>& after) {
  CheckAlive();
  const char* kFailed = "Copy method of Worksheet class failed";
  // A very hidden sheet, or a book with structure protection, cannot be copied.
  if (book_->ProtectStructure() || visible_ == SheetVisibility::VeryHidden) ThrowObjectModel(kFailed);
  if ((before == nullptr) == (after == nullptr)) ThrowObjectModel(kFailed);
  if ((before ? before : after)->book_ != book_) ThrowObjectModel(kFailed);

  // "Name (2)", "(3)"...: an existing " (n)" suffix is replaced, the base cut to fit 31.
  std::string base = name_;
  // Detects a trailing " (n)" with at least one digit and strips it. Example: "Data (2)" gives the
  // base "Data", and the loop then tries "Data (2)" and takes "Data (3)" when it is free.
  if (size_t open = base.rfind(" ("); open != std::string::npos && base.back() == ')' && open + 3 < base.size()) {
    bool digits = true;
    for (size_t i = open + 2; i + 1 < base.size(); ++i)
      digits = digits && std::isdigit(static_cast<unsigned char>(base[i]));
    if (digits) base = base.substr(0, open);
  }
  std::string copy_name;
  for (int n = 2;; ++n) {
    std::string suffix = " (" + std::to_string(n) + ")";
    // The base is cut so the name fits 31 characters. Example: a 30-character base with " (2)"
    // keeps 27 characters.
    copy_name = base.substr(0, 31 - suffix.size()) + suffix;
    if (!book_->FindWorksheet(copy_name)) break;
  }
  // References to this sheet written on it are to mean the copy (below).
  ReferenceAdjustment rename;
  // Renaming this sheet to the copy's name, so that references to this sheet written in the copy
  // point to the copy.
  rename.kind = ReferenceAdjustment::Kind::RenameSheet;
  rename.sheet = name_;
  rename.new_name = copy_name;
  rename.limits = Limits();
  // Checked before the copy exists, so a refusal leaves the book unchanged.
  CheckUnreadBlocksFollow(rename);
  // NextCodeName with always_number set gives the copy a numbered code name derived from this
  // sheet's.
  auto copy = std::make_shared<Worksheet>(book_, copy_name, book_->NextCodeName(code_name_, true));
  copy->visible_ = visible_;
  copy->tab_color_index_ = tab_color_index_;
  copy->tab_theme_color_ = tab_theme_color_;
  copy->display_page_breaks_ = display_page_breaks_;
  copy->zoom_ = zoom_;
  copy->cells_ = cells_;
  copy->holds_blocks_ = holds_blocks_;
  copy->holds_unread_blocks_ = holds_unread_blocks_;
  copy->holds_kept_values_ = holds_kept_values_;
  copy->rows_ = rows_;
  copy->columns_ = columns_;
  copy->standard_height_ = standard_height_;
  copy->standard_height_own_ = standard_height_own_;
  copy->standard_width_ = standard_width_;
  copy->standard_width_base_ = standard_width_base_;
  copy->merged_ = merged_;
  copy->protected_ = protected_;
  copy->password_ = password_;
  copy->protection_ = protection_;
  copy->validations_ = validations_;
  copy->hyperlinks_ = hyperlinks_;
  copy->autofilter_ = autofilter_;
  copy->selection_ = selection_;
  copy->active_row_ = active_row_;
  copy->active_column_ = active_column_;

  // Each formula is replaced only when Adjust reports that it rewrote something.
  for (auto& [row, entries] : copy->cells_.MutableRows())
    for (auto& entry : entries)
      if (entry.cell.formula) {
        Formula f = *entry.cell.formula;
        if (f.Adjust(rename, copy->ContextAt(row, entry.column))) entry.cell.formula = std::move(f);
      }
  // With a RenameSheet only the copy's validation formulas change.
  copy->AdjustOwnReferences(rename);

  // Inserted before the names are copied, so FindName can look names up on the copy.
  book_->InsertSheet(copy, before, after);

  // Sheet-level names come along, pointing at the copy; workbook-level names that refer
  // to this sheet become sheet-level names of the copy, as the host makes them.
  std::vector<std::shared_ptr<platform::Name>> names = book_->names_;
  // Loops over a snapshot of names_, because new names are pushed to the book's list inside the
  // loop.
  for (const auto& name : names) {
    bool mine = name->sheet_ == this;
    bool refers_here = false;
    if (name->sheet_ == nullptr) {
      name->definition_.ForEachReference([&](const FormulaReference& ref) {
        if (ref.workbook.empty() && !ref.sheet.empty() && SameSheetName(ref.sheet, name_)) refers_here = true;
      });
      // A workbook-level name that refers to this sheet becomes the copy's sheet-level name,
      // unless the copy already has a name of that name.
      if (refers_here && book_->FindName(name->name_, copy.get())) refers_here = false;
    }
    if (!mine && !refers_here) continue;
    Formula definition = name->definition_;
    // The definition is rewritten from the copy's A1 so its references to this sheet mean the
    // copy.
    FormulaContext where = copy->ContextAt(1, 1);
    definition.Adjust(rename, where);
    auto added = std::make_shared<platform::Name>(book_, copy.get(), name->name_, definition, name->visible_);
    book_->names_.push_back(added);
  }
  // One sort after all the names are added, instead of one per name.
  book_->SortNames();
  // The copy of a hidden sheet stays hidden, and a hidden sheet is never the active one.
  if (copy->visible_ == SheetVisibility::Visible) book_->SetActiveSheet(copy);
  book_->MarkChanged();
  book_->Notify([&](WorkbookObserver& o) { o.OnSheetAdded(*copy); });
  return copy;
}

// ---------------------------------------------------------------- notifications

void Worksheet::NotifyCellsChanging(const std::vector<Area>& areas) {
  // Sent before the change, without MarkChanged; OnCellsChanged follows once the cells are
  // written.
  book_->Notify([&](WorkbookObserver& o) { o.OnCellsChanging(*this, areas); });
}

void Worksheet::NotifyCells(const std::vector<Area>& areas) {
  // Every notice below clears Saved first, so observers see the book as changed.
  book_->MarkChanged();
  book_->Notify([&](WorkbookObserver& o) { o.OnCellsChanged(*this, areas); });
}

void Worksheet::NotifyFormats(const std::vector<Area>& areas) {
  book_->MarkChanged();
  book_->Notify([&](WorkbookObserver& o) { o.OnFormatsChanged(*this, areas); });
}

void Worksheet::NotifySettings() {
  book_->MarkChanged();
  book_->Notify([&](WorkbookObserver& o) { o.OnSheetSettingsChanged(*this); });
}

}  // namespace platform
