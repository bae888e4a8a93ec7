/*
 * Cuts a single-area block of cells to another place on the same sheet, another sheet, or another
 * book. The constructor fixes the row and column offsets and a destination the size of the source,
 * then runs Check, which throws HostError before anything has changed. Make snapshots the affected
 * state with Keep, then runs MoveCells, MoveMergedAreas, MoveHyperlinks, MoveValidation and
 * FollowReferences in that order. If any step throws, PutBack restores the snapshot and the
 * references recorded in rewritten_, and the first error is rethrown. A CellMove can be made only
 * once.
 */
#include "platform/sheets/cell_move.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/sheets/address.h"
#include "platform/sheets/external_links.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

constexpr const char* kPartOfMergedCellMessage = "Cannot change part of a merged cell.";

// The most positions whose row and column formats the move carries over one by one: a
// cell that holds nothing takes the format its row or column gives it, and a block cut
// from whole rows or columns would otherwise cost every position of the sheet.
constexpr long long kMostLineFormatPositions = 1LL << 20;

// Every refusal is a HostError carrying kErrObjectModel and the given message.
[[noreturn]] void Fail(const std::string& text) { throw HostError(kErrObjectModel, text); }

Area Shifted(const Area& area, int rows, int columns) {
  return {area.top + rows, area.left + columns, area.bottom + rows, area.right + columns};
}

// Whether every merged area meeting `area` lies within one of `whole`.
bool MergedAreasWhole(const MergedAreaIndex& merged, const Area& area, const std::vector<Area>& whole) {
  // A merged area that does not meet `area` passes. For example, with `whole` = {to, from}, a
  // merged area meeting the destination passes only if it lies entirely inside `to` or inside
  // `from`.
  return std::all_of(merged.List().begin(), merged.List().end(), [&](const Area& m) {
    return !m.Intersects(area) || std::any_of(whole.begin(), whole.end(), [&](const Area& w) { return w.Contains(m); });
  });
}

}  // namespace

// Only the destination's top-left corner counts; the destination takes the source's shape. For
// example, cutting B2:C3 to E10 gives offsets 8 and 3, and a destination of E10:F11.
CellMove::CellMove(const Range& source, const Range& destination, WriteOrigin origin)
    : source_(source.Parent(), source.FirstArea()), destination_(destination) {
  if (source.AreasCount() > 1) Fail("This action won't work on multiple selections.");
  const Area& from = source_.FirstArea();
  const Area& at = destination.FirstArea();
  row_offset_ = at.top - from.top;
  column_offset_ = at.left - from.left;
  const Area to = Shifted(from, row_offset_, column_offset_);
  const SheetLimits& limits = destination.Sheet().Limits();
  // Only the bottom and right edges are checked, since the destination corner already lies on the
  // sheet.
  if (to.bottom > limits.max_rows || to.right > limits.max_columns)
    Fail("The information cannot be pasted because the Copy area and the paste area are not the same size and shape.");
  destination_ = Range(destination.Parent(), to);
  Check(origin);
}

void CellMove::Check(WriteOrigin origin) const {
  Worksheet& src = source_.Sheet();
  Worksheet& dst = destination_.Sheet();
  const Area& from = source_.FirstArea();
  const Area& to = destination_.FirstArea();
  const bool same_sheet = &src == &dst;
  // Unlocked cells of a protected sheet move, their formats too, as the host lets them.
  src.CheckCanEdit({from}, origin);
  // Locked destination cells block the move unless the origin is not User and the protection is
  // user_interface_only.
  if (dst.protected_ && (origin == WriteOrigin::User || !dst.protection_.user_interface_only) && dst.AnyLocked(to))
    Fail(kProtectedCellMessage);
  // A block or a merged area goes whole, or is overwritten whole; one that the block
  // leaves from may be overwritten in part, as it goes along.
  const std::vector<Area> whole = same_sheet ? std::vector<Area>{to, from} : std::vector<Area>{to};
  // On one sheet the source counts as a whole too, so a block may be cut from where it will be
  // overwritten.
  dst.CheckWholeBlocks(whole);
  if (!MergedAreasWhole(src.merged_, from, {from}) || !MergedAreasWhole(dst.merged_, to, whole))
    Fail(kPartOfMergedCellMessage);
  // Gets the same adjustment that FollowReferences later applies, so a refusal here comes before
  // any change.
  src.Book().CheckUnreadBlocksFollow(Adjustment(false));
}

void CellMove::Make() {
  if (made_) throw std::logic_error("CellMove::Make: the move is made already");
  made_ = true;
  // The snapshot must be taken before the first write, because PutBack can only restore what Keep
  // recorded.
  Keep();
  try {
    MoveCells();
    MoveMergedAreas();
    MoveHyperlinks();
    MoveValidation();
    FollowReferences();
  } catch (...) {
    // The first error is the one to report: taking the move back must not hide it.
    try {
      PutBack();
    } catch (...) {
    }
    throw;
  }
}

void CellMove::Keep() {
  Worksheet& src = source_.Sheet();
  Worksheet& dst = destination_.Sheet();
  // before_ gets the source first and then the destination; MoveCells relies on front() being the
  // source. On one sheet, both entries refer to the same sheet.
  for (const Range* range : {&source_, &destination_}) {
    SheetBefore kept;
    kept.sheet = range->Parent();
    kept.area = range->FirstArea();
    kept.sheet->cells_.ForEach(kept.area,
                               [&](int row, int column, const Cell& cell) { kept.cells.emplace_back(row, column, cell); });
    // The figures are moved out of the held cells, not copied, and later handed back by
    // HandFigures.
    for (Worksheet::HeldCell& cell : kept.sheet->KeptCellsIn(kept.area))
      if (cell.figure) kept.figures.emplace_back(cell.row, cell.column, std::move(cell.figure));
    kept.merged = kept.sheet->merged_.List();
    kept.hyperlinks = kept.sheet->hyperlinks_;
    before_.push_back(std::move(kept));
  }
  // The two sheets' rules change, and rule formulas anywhere in the source book, or in
  // the destination book that read the cells overwritten.
  for (const auto& sheet : src.Book().Worksheets())
    if (!sheet->validations_.empty() || sheet.get() == &src || sheet.get() == &dst)
      validations_.emplace_back(sheet, sheet->validations_);
  if (&dst.Book() != &src.Book())
    for (const auto& sheet : dst.Book().Worksheets())
      if (!sheet->validations_.empty() || sheet.get() == &dst) validations_.emplace_back(sheet, sheet->validations_);
}

void CellMove::MoveCells() {
  Worksheet& src = source_.Sheet();
  Worksheet& dst = destination_.Sheet();
  const Area& from = source_.FirstArea();
  const Area& to = destination_.FirstArea();
  const bool same_sheet = &src == &dst;
  // Formats are numbered in each book's own table.
  const bool same_book = &src.Book() == &dst.Book();
  auto format_there = [&](uint32_t format) {
    return same_book ? format : dst.Book().Formats().Intern(src.Book().Formats().Get(format));
  };

  // A copy, so the snapshot in before_ stays intact for PutBack.
  std::vector<std::tuple<int, int, Cell>> moving = before_.front().cells;
  if (!same_sheet) {
    // Formulas going to another sheet go on reading the cells they read, and into another
    // book the other books they read.
    const ReferenceAdjustment going = Adjustment(true);
    for (auto& [row, column, cell] : moving) {
      if (!cell.formula) continue;
      Formula formula = *cell.formula;
      // Adjust runs in the source cell's context, and the formula is replaced only when Adjust
      // reports a change.
      if (formula.Adjust(going, src.ContextAt(row, column))) cell.formula = std::move(formula);
      if (!same_book) cell.formula = FormulaForBook(*cell.formula, src.Book(), dst.Book());
    }
  }
  // A position that holds no cell shows its row's or column's format, which goes along.
  std::vector<std::tuple<int, int, uint32_t>> line_formats;
  // Beyond kMostLineFormatPositions positions, row and column formats do not go along.
  if (from.Count() <= kMostLineFormatPositions) {
    size_t next = 0;
    for (int row = from.top; row <= from.bottom; ++row)
      for (int column = from.left; column <= from.right; ++column) {
        // This merge walk assumes the snapshot lists cells row by row and column by column, as the
        // loops visit positions.
        if (next < moving.size() && std::get<0>(moving[next]) == row && std::get<1>(moving[next]) == column) {
          ++next;
          continue;
        }
        const uint32_t format = format_there(src.LineFormat(row, column));
        // Only a format that differs from the destination's own row or column format needs a cell
        // to carry it.
        if (format != dst.LineFormat(row + row_offset_, column + column_offset_))
          line_formats.emplace_back(row + row_offset_, column + column_offset_, format);
      }
  }

  // Observers hear of the change before anything is erased.
  src.NotifyCellsChanging({from});
  dst.NotifyCellsChanging({to});
  // Both areas are erased before anything is written, so an overlapping move on one sheet does not
  // erase cells it has just placed.
  src.cells_.EraseArea(from);
  dst.cells_.EraseArea(to);
  // Line formats are placed first; moved cells then overwrite any position they share.
  for (const auto& [row, column, format] : line_formats) dst.cells_.Obtain(row, column, format);
  for (auto& [row, column, cell] : moving) {
    cell.format = format_there(cell.format);
    dst.NoteHeldFormula(cell.formula);
    dst.cells_.Obtain(row + row_offset_, column + column_offset_, cell.format) = std::move(cell);
  }
  HandFigures(dst, before_.front().figures, row_offset_, column_offset_);
  src.NotifyCells({from});
  dst.NotifyCells({to});
  src.NotifyFormats({from});
  dst.NotifyFormats({to});
}

void CellMove::MoveMergedAreas() {
  Worksheet& src = source_.Sheet();
  Worksheet& dst = destination_.Sheet();
  const Area& from = source_.FirstArea();
  const Area& to = destination_.FirstArea();
  std::vector<Area> moved, left;
  // Only merged areas lying wholly inside the source move. Check has already refused any merged
  // area that straddles the source.
  for (const Area& m : src.merged_.List()) (from.Contains(m) ? moved : left).push_back(m);
  if (moved.empty() && !std::any_of(dst.merged_.List().begin(), dst.merged_.List().end(),
                                    [&](const Area& m) { return to.Intersects(m); }))
    return;
  // Across sheets, the source keeps the rest and the destination's own list is what gets cut.
  if (&src != &dst) {
    src.merged_.Assign(left);
    left = dst.merged_.List();
  }
  // Whatever was merged where the block lands is dropped before the moved areas are added.
  std::erase_if(left, [&](const Area& m) { return to.Intersects(m); });
  for (const Area& m : moved) left.push_back(Shifted(m, row_offset_, column_offset_));
  dst.merged_.Assign(left);
}

void CellMove::MoveHyperlinks() {
  Worksheet& src = source_.Sheet();
  Worksheet& dst = destination_.Sheet();
  const Area& from = source_.FirstArea();
  const Area& to = destination_.FirstArea();
  std::vector<Hyperlink> moved;
  // The source is cleared first, so on one sheet the moved links are already out of the list when
  // the destination is cleared, and survive.
  std::erase_if(src.hyperlinks_, [&](const Hyperlink& link) {
    if (!from.Contains(link.anchor)) return false;
    moved.push_back(link);
    moved.back().anchor = Shifted(link.anchor, row_offset_, column_offset_);
    return true;
  });
  std::erase_if(dst.hyperlinks_, [&](const Hyperlink& link) { return to.Contains(link.anchor); });
  for (Hyperlink& link : moved) dst.hyperlinks_.push_back(std::move(link));
  if (!moved.empty()) {
    src.NotifySettings();
    if (&src != &dst) dst.NotifySettings();
  }
}

void CellMove::MoveValidation() {
  Worksheet& src = source_.Sheet();
  Worksheet& dst = destination_.Sheet();
  const Area& from = source_.FirstArea();
  const Area& to = destination_.FirstArea();
  // True when any area of any rule meets `area`.
  auto meets = [](const std::vector<Worksheet::StoredValidation>& rules, const Area& area) {
    return std::any_of(rules.begin(), rules.end(), [&](const Worksheet::StoredValidation& rule) {
      return std::any_of(rule.areas.begin(), rule.areas.end(), [&](const Area& a) { return a.Intersects(area); });
    });
  };
  if (!meets(src.validations_, from) && !meets(dst.validations_, to)) return;
  // A rule's formula stands at its first cell: the part that goes reads, from its own first
  // cell, what that cell read where it stood.
  const ReferenceAdjustment going = Adjustment(true);
  // The formula moves by the distance from the rule's first cell to the part's first cell. For
  // example, a rule starting at A1 whose part starts at B3 moves by 2 rows and 1 column.
  auto moved_formula = [&](std::optional<Formula>& formula, const Area& first, const Area& part) {
    if (!formula) return;
    formula = formula->Moved(part.top - first.top, part.left - first.left, src.Limits());
    if (&src != &dst) formula->Adjust(going, src.ContextAt(part.top, part.left));
  };
  // A rule left with other cells has its formula stand at its new first cell.
  auto rebase = [&](Worksheet::StoredValidation& rule, const Area& first) {
    // The formulas move from the old first cell `first` to the first remaining area.
    if (rule.areas.empty()) return;
    const Area& now = rule.areas.front();
    for (std::optional<Formula>* formula : {&rule.formula1, &rule.formula2})
      if (*formula) *formula = (*formula)->Moved(now.top - first.top, now.left - first.left, src.Limits());
  };
  std::vector<Worksheet::StoredValidation> moved;
  // Each area is split into its overlap with the source, which goes, and the pieces around it from
  // AreasOutside, which stay.
  for (Worksheet::StoredValidation& rule : src.validations_) {
    std::vector<Area> staying, parts;
    for (const Area& a : rule.areas) {
      if (!a.Intersects(from)) {
        staying.push_back(a);
        continue;
      }
      const Area part{std::max(a.top, from.top), std::max(a.left, from.left), std::min(a.bottom, from.bottom),
                      std::min(a.right, from.right)};
      parts.push_back(part);
      for (const Area& rest : AreasOutside(a, part)) staying.push_back(rest);
    }
    if (parts.empty()) continue;
    Worksheet::StoredValidation going_rule = rule;
    // Formulas are based on the first part, which becomes the first area of the moved rule.
    moved_formula(going_rule.formula1, rule.areas.front(), parts.front());
    moved_formula(going_rule.formula2, rule.areas.front(), parts.front());
    going_rule.areas.clear();
    for (const Area& part : parts) going_rule.areas.push_back(Shifted(part, row_offset_, column_offset_));
    moved.push_back(std::move(going_rule));
    // The old first area is taken before the areas are replaced, since rebase measures from it.
    const Area first = rule.areas.front();
    rule.areas = std::move(staying);
    rebase(rule, first);
  }
  // What stood at the destination is overwritten; a rule left with no cells is gone.
  for (Worksheet::StoredValidation& rule : dst.validations_) {
    if (rule.areas.empty()) continue;
    std::vector<Area> kept;
    for (const Area& a : rule.areas)
      for (const Area& rest : a.Intersects(to) ? AreasOutside(a, to) : std::vector<Area>{a}) kept.push_back(rest);
    const Area first = rule.areas.front();
    rule.areas = std::move(kept);
    rebase(rule, first);
  }
  auto no_cells = [](const Worksheet::StoredValidation& rule) { return rule.areas.empty(); };
  std::erase_if(src.validations_, no_cells);
  std::erase_if(dst.validations_, no_cells);
  for (Worksheet::StoredValidation& rule : moved) dst.validations_.push_back(std::move(rule));
  src.NotifySettings();
  if (&src != &dst) dst.NotifySettings();
}

// With formula_moves false, the adjustment rewrites references that point into the source. With
// true, it is used for formulas that travel with the block. Across books, it also lists the source
// book's sheet names and the source sheet's names.
ReferenceAdjustment CellMove::Adjustment(bool formula_moves) const {
  Worksheet& src = source_.Sheet();
  Worksheet& dst = destination_.Sheet();
  ReferenceAdjustment change;
  change.kind = ReferenceAdjustment::Kind::MoveCells;
  change.sheet = src.Name();
  if (&src != &dst) change.to_sheet = dst.Name();
  change.from = source_.FirstArea();
  change.row_offset = row_offset_;
  change.column_offset = column_offset_;
  change.limits = src.Limits();
  change.formula_moves = formula_moves;
  if (&src.Book() != &dst.Book()) {
    change.to_workbook = dst.Book().Name();
    for (const auto& sheet : src.Book().Worksheets()) change.from_book_sheets.push_back(sheet->Name());
    for (const auto& name : src.SheetNames().All()) change.from_sheet_names.push_back(name->LocalName());
  }
  return change;
}

// rewritten_ records each rewritten formula and name as it stood before, for PutBack.
void CellMove::FollowReferences() { source_.Sheet().Book().ApplyReferenceAdjustment(Adjustment(false), &rewritten_); }

void CellMove::PutBack() {
  // Tell the observers of every cell about to change back first, as for any write.
  std::vector<std::pair<Worksheet*, std::vector<Area>>> changing;
  // Gathers areas per sheet, so each sheet is told once.
  auto note = [&](Worksheet& sheet, const Area& area) {
    auto found = std::find_if(changing.begin(), changing.end(), [&](const auto& p) { return p.first == &sheet; });
    if (found == changing.end()) found = changing.insert(changing.end(), {&sheet, {}});
    found->second.push_back(area);
  };
  for (const SheetBefore& kept : before_) note(*kept.sheet, kept.area);
  for (const auto& cell : rewritten_.cells)
    if (!cell.sheet->IsDeleted()) note(*cell.sheet, Area::Cell(cell.row, cell.column));
  // The figures of formulas rewritten in place, which the write back would forget.
  std::vector<std::pair<std::shared_ptr<Worksheet>, Figures>> rewritten_figures;
  for (const auto& cell : rewritten_.cells) {
    // Rewritten cells inside a snapshot area get their figures from the snapshot instead.
    if (cell.sheet->IsDeleted() || !cell.formula->KeepsValue()) continue;
    if (std::any_of(before_.begin(), before_.end(), [&](const SheetBefore& kept) {
          return kept.sheet == cell.sheet && kept.area.Contains(cell.row, cell.column);
        }))
      continue;
    for (Worksheet::HeldCell& kept : cell.sheet->KeptCellsIn(Area::Cell(cell.row, cell.column)))
      if (kept.figure) rewritten_figures.push_back({cell.sheet, {{kept.row, kept.column, std::move(kept.figure)}}});
  }
  for (const auto& [sheet, areas] : changing) sheet->NotifyCellsChanging(areas);

  // Applied in reverse order, so a cell recorded twice ends with its earliest formula.
  for (auto it = rewritten_.cells.rbegin(); it != rewritten_.cells.rend(); ++it)
    if (Cell* cell = it->sheet->IsDeleted() ? nullptr : it->sheet->cells_.Find(it->row, it->column))
      cell->formula = it->formula;
  for (auto it = rewritten_.names.rbegin(); it != rewritten_.names.rend(); ++it)
    if (!it->first->IsDeleted()) it->first->definition_ = it->second;
  // All snapshot areas are erased before any is refilled, because on one sheet the two areas may
  // overlap.
  for (const SheetBefore& kept : before_) kept.sheet->cells_.EraseArea(kept.area);
  for (const SheetBefore& kept : before_) {
    Worksheet& sheet = *kept.sheet;
    for (const auto& [row, column, cell] : kept.cells) {
      sheet.cells_.Obtain(row, column, cell.format) = cell;
      sheet.NoteHeldFormula(cell.formula);
    }
    sheet.merged_.Assign(kept.merged);
    sheet.hyperlinks_ = kept.hyperlinks;
  }
  for (const auto& [sheet, validations] : validations_) sheet->validations_ = validations;
  for (const auto& [sheet, figures] : rewritten_figures) HandFigures(*sheet, figures, 0, 0);
  for (const SheetBefore& kept : before_) HandFigures(*kept.sheet, kept.figures, 0, 0);

  for (const auto& [sheet, areas] : changing) sheet->NotifyCells(areas);
  for (const SheetBefore& kept : before_) {
    kept.sheet->NotifyFormats({kept.area});
    kept.sheet->NotifySettings();
  }
  for (const auto& rewritten : rewritten_.names) {
    const auto& name = rewritten.first;
    if (name->IsDeleted()) continue;
    Workbook& book = *name->workbook_;
    book.MarkChanged();
    book.Notify([&](WorkbookObserver& o) { o.OnNameChanged(book, name->FullName()); });
  }
  // Cleared, so a later PutBack does not restore these references again.
  rewritten_ = RewrittenReferences();
}

void CellMove::HandFigures(Worksheet& sheet, const Figures& figures, int row_offset, int column_offset) {
  if (figures.empty()) return;
  // Without a calculator, the figures are dropped.
  if (Calculator* calculator = sheet.Book().GetCalculator())
    for (const auto& [row, column, figure] : figures)
      calculator->PutBackKeptFigure(sheet, row + row_offset, column + column_offset, figure);
}

// Cuts this range to `destination` as a code-origin move, which applies the same checks and
// restores everything if a step fails.
void Range::Cut(const Range& destination) const { CellMove(*this, destination, WriteOrigin::Code).Make(); }

}  // namespace platform
