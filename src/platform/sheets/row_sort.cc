#include "platform/sheets/row_sort.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>

#include "platform/sheets/address.h"
#include "platform/sheets/workbook.h"
#include "platform/values/case_fold.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& text) { throw HostError(kErrObjectModel, text); }

// A key cell as the sort compares it: its kind's rank in the ascending order, and its
// number or case-folded text. Read once per row, not at every comparison.
struct KeyValue {
  enum Rank : uint8_t { kNumber, kText, kBoolean, kError, kBlank };
  Rank rank = kBlank;
  double number = 0;
  std::string text;
};

KeyValue KeyOf(const Cell* cell) {
  KeyValue key;
  if (cell == nullptr) return key;
  const Variant& value = cell->value;
  switch (value.Type()) {
    case VarType::Double:
    case VarType::Date:
      key.rank = KeyValue::kNumber;
      key.number = value.Number();
      break;
    case VarType::String:
      key.rank = KeyValue::kText;
      key.text = FoldCase(value.String());
      break;
    case VarType::Boolean:
      key.rank = KeyValue::kBoolean;
      key.number = value.Boolean() ? 1 : 0;
      break;
    case VarType::Error: key.rank = KeyValue::kError; break;
    default: break;  // a blank, or what no cell holds
  }
  return key;
}

// Negative when `a` goes before `b` in the key's direction; blanks after everything else
// in either direction. Errors are all equal.
int Compare(const KeyValue& a, const KeyValue& b, bool descending) {
  if (a.rank == KeyValue::kBlank || b.rank == KeyValue::kBlank)
    return (a.rank == KeyValue::kBlank) - (b.rank == KeyValue::kBlank);
  int order = 0;
  if (a.rank != b.rank) {
    order = a.rank < b.rank ? -1 : 1;
  } else if (a.rank == KeyValue::kText) {
    order = a.text.compare(b.text);
    order = (order > 0) - (order < 0);
  } else {
    order = (a.number > b.number) - (a.number < b.number);
  }
  return descending ? -order : order;
}

// The rows and column spans of `cells` joined into areas: runs of consecutive rows with the
// same span.
std::vector<Area> AreasOf(std::vector<std::tuple<int, int, int>> cells) {  // (left, right, row)
  std::sort(cells.begin(), cells.end());
  std::vector<Area> areas;
  for (const auto& [left, right, row] : cells) {
    if (!areas.empty()) {
      Area& last = areas.back();
      if (last.left == left && last.right == right && last.bottom + 1 == row) {
        last.bottom = row;
        continue;
      }
    }
    areas.push_back(Area{row, left, row, right});
  }
  std::sort(areas.begin(), areas.end(),
            [](const Area& a, const Area& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
  return areas;
}

}  // namespace

bool LooksLikeHeaderRow(const Worksheet& sheet, const Area& area) {
  if (area.Rows() < 2) return false;
  bool over_data = false;
  for (int column = area.left; column <= area.right; ++column) {
    const Cell* top = sheet.CellAt(area.top, column);
    if (top == nullptr || !top->IsFilled()) continue;
    if (!top->value.IsString()) return false;
    // The first entry below the title, past any blank cells: a table whose first row of
    // data was emptied still has its column titles over its data.
    const int row = sheet.Store().NextFilledRowDown(area.top, column, area.bottom);
    const Cell* below = row > 0 ? sheet.CellAt(row, column) : nullptr;
    if (below != nullptr && !below->value.IsString()) over_data = true;
  }
  return over_data;
}

RowSort::RowSort(Worksheet& sheet, const Area& area, std::vector<SortKey> keys)
    : sheet_(sheet.shared_from_this()), area_(area) {
  if (keys.empty()) throw std::logic_error("RowSort: no key");
  for (const SortKey& key : keys)
    if (key.column < area.left || key.column > area.right) throw std::logic_error("RowSort: a key outside the rows");
  Check();
  FindOrder(keys);
}

void RowSort::Check() const {
  const Worksheet& sheet = *sheet_;
  for (const Area& merged : sheet.merged_.List())
    if (merged.Intersects(area_)) Fail(kSortMergedCellsMessage);
  if (!sheet.holds_blocks_) return;
  sheet.cells_.ForEach(area_, [&](int, int, const Cell& cell) {
    if (const FormulaBlockPlace* place = cell.formula ? cell.formula->Block() : nullptr)
      Fail(place->block->kind == FormulaBlock::Kind::Array ? "You can't change part of an array."
                                                           : "Cannot change part of a data table.");
  });
}

void RowSort::FindOrder(const std::vector<SortKey>& keys) {
  const Worksheet& sheet = *sheet_;
  destination_.resize(static_cast<size_t>(area_.Rows()));
  std::iota(destination_.begin(), destination_.end(), area_.top);
  // The rows shown, which are all that move; the keys of each, key by key.
  std::vector<int> shown;
  for (int row = area_.top; row <= area_.bottom; ++row)
    if (!sheet.RowHidden(row)) shown.push_back(row);
  const size_t count = shown.size();
  std::vector<KeyValue> values(count * keys.size());
  for (size_t i = 0; i < count; ++i)
    for (size_t k = 0; k < keys.size(); ++k) values[i * keys.size() + k] = KeyOf(sheet.CellAt(shown[i], keys[k].column));
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    for (size_t k = 0; k < keys.size(); ++k) {
      const int c = Compare(values[a * keys.size() + k], values[b * keys.size() + k], keys[k].descending);
      if (c != 0) return c < 0;
    }
    return false;
  });
  // The row sorted k-th takes the k-th place shown.
  for (size_t k = 0; k < count; ++k) {
    destination_[static_cast<size_t>(shown[order[k]] - area_.top)] = shown[k];
    moves_any_ = moves_any_ || order[k] != k;
  }
}

void RowSort::Make() {
  if (made_) throw std::logic_error("RowSort::Make: the sort is made already");
  made_ = true;
  if (!moves_any_) return;
  sheet_->NotifyCellsChanging({area_});
  Keep();
  try {
    MoveCells();
    MoveHyperlinks();
    MoveValidation();
  } catch (...) {
    // The first error is the one to report: taking the sort back must not hide it.
    try {
      PutBack();
    } catch (...) {
    }
    throw;
  }
}

void RowSort::Keep() {
  Worksheet& sheet = *sheet_;
  for (Worksheet::KeptCell& cell : sheet.KeptCellsIn(area_))
    if (cell.figure) figures_.emplace_back(cell.row, cell.column, std::move(cell.figure));
  // The cells are taken out of the store, which the sort empties of them next; the room
  // for them is made first, so that none is lost half way.
  size_t count = 0;
  sheet.cells_.ForEach(area_, [&](int, int, const Cell&) { ++count; });
  cells_.reserve(count);
  sheet.cells_.ForEachMutable(area_,
                              [&](int row, int column, Cell& cell) { cells_.emplace_back(row, column, std::move(cell)); });
  hyperlinks_ = sheet.hyperlinks_;
  validations_ = sheet.validations_;
}

void RowSort::MoveCells() {
  Worksheet& sheet = *sheet_;
  const SheetLimits& limits = sheet.Limits();
  const size_t rows = static_cast<size_t>(area_.Rows());
  // The row each place receives, and where each row's cells start among those kept (which
  // are in row order): the new rows are then written top down, each left to right, with no
  // sort of the cells themselves.
  std::vector<int> source(rows);
  for (int row = area_.top; row <= area_.bottom; ++row) source[static_cast<size_t>(Destination(row) - area_.top)] = row;
  std::vector<size_t> first(rows + 1, cells_.size());
  for (size_t i = cells_.size(); i-- > 0;) first[static_cast<size_t>(std::get<0>(cells_[i]) - area_.top)] = i;
  for (size_t r = rows; r-- > 0;) first[r] = std::min(first[r], first[r + 1]);
  // A position without a cell shows its row's format, which goes with the row; only rows
  // with a format of their own make a difference.
  const auto line_first = sheet.rows_.lower_bound(area_.top), line_last = sheet.rows_.upper_bound(area_.bottom);
  const bool row_formats =
      std::any_of(line_first, line_last, [](const auto& line) { return line.second.has_format; });

  sheet.cells_.EraseArea(area_);
  for (size_t place = 0; place < rows; ++place) {
    const int to = area_.top + static_cast<int>(place), from = source[place];
    const size_t begin = first[static_cast<size_t>(from - area_.top)], end = first[static_cast<size_t>(from - area_.top) + 1];
    CellStore::Row* cells = sheet.cells_.FindRow(to);
    for (size_t i = begin; i < end; ++i) {
      const auto& [row, column, cell] = cells_[i];
      Cell& now = sheet.cells_.ObtainIn(cells, to, column, cell.format, end - begin);
      now = cell;
      // A formula that moves reads as a copy of it would.
      if (to != from && now.formula) now.formula = now.formula->Moved(to - from, 0, limits);
      sheet.NoteHeldFormula(now.formula);
    }
    if (!row_formats || to == from) continue;
    for (int column = area_.left; column <= area_.right; ++column) {
      const bool held = std::any_of(cells_.begin() + static_cast<std::ptrdiff_t>(begin),
                                    cells_.begin() + static_cast<std::ptrdiff_t>(end),
                                    [&](const auto& kept) { return std::get<1>(kept) == column; });
      const uint32_t format = sheet.LineFormat(from, column);
      if (!held && format != sheet.LineFormat(to, column)) sheet.cells_.ObtainIn(cells, to, column, format, 0);
    }
  }
  // The figures of cells whose values the model keeps go along with them, while their
  // formulas still keep them.
  if (Calculator* calculator = sheet.Book().GetCalculator())
    for (const auto& [row, column, figure] : figures_) {
      const Cell* now = sheet.cells_.Find(Destination(row), column);
      if (now != nullptr && now->formula && now->formula->KeepsValue())
        calculator->PutBackKeptFigure(sheet, Destination(row), column, figure);
    }
  sheet.NotifyCells({area_});
  sheet.NotifyFormats({area_});
}

void RowSort::MoveHyperlinks() {
  Worksheet& sheet = *sheet_;
  bool moved = false;
  for (Hyperlink& link : sheet.hyperlinks_) {
    // A link on one row goes with it; one across several rows has no one row to follow.
    if (!area_.Contains(link.anchor) || link.anchor.top != link.anchor.bottom) continue;
    const int to = Destination(link.anchor.top);
    if (to == link.anchor.top) continue;
    link.anchor.top = link.anchor.bottom = to;
    moved = true;
  }
  if (moved) sheet.NotifySettings();
}

void RowSort::MoveValidation() {
  Worksheet& sheet = *sheet_;
  bool changed = false;
  for (Worksheet::StoredValidation& rule : sheet.validations_) {
    if (std::none_of(rule.areas.begin(), rule.areas.end(), [&](const Area& a) { return a.Intersects(area_); })) continue;
    std::vector<Area> areas;
    std::vector<std::tuple<int, int, int>> inside;  // (left, right, row) where the rule's cells go
    for (const Area& a : rule.areas) {
      if (!a.Intersects(area_)) {
        areas.push_back(a);
        continue;
      }
      const Area part{std::max(a.top, area_.top), std::max(a.left, area_.left), std::min(a.bottom, area_.bottom),
                      std::min(a.right, area_.right)};
      for (const Area& rest : AreasOutside(a, part)) areas.push_back(rest);
      for (int row = part.top; row <= part.bottom; ++row) inside.emplace_back(part.left, part.right, Destination(row));
    }
    for (const Area& a : AreasOf(std::move(inside))) areas.push_back(a);
    std::sort(areas.begin(), areas.end(),
              [](const Area& a, const Area& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
    if (areas == rule.areas) continue;
    // The rule's formulas stand at its first cell, which may have moved.
    const Area was = rule.areas.front(), now = areas.front();
    for (std::optional<Formula>* formula : {&rule.formula1, &rule.formula2})
      if (*formula && (now.top != was.top || now.left != was.left))
        *formula = (*formula)->Moved(now.top - was.top, now.left - was.left, sheet.Limits());
    rule.areas = std::move(areas);
    changed = true;
  }
  if (changed) sheet.NotifySettings();
}

void RowSort::PutBack() {
  if (!moves_any_ || !made_) return;
  Worksheet& sheet = *sheet_;
  sheet.NotifyCellsChanging({area_});
  sheet.cells_.EraseArea(area_);
  CellStore::Row* cells = nullptr;
  int current = 0;
  for (const auto& [row, column, cell] : cells_) {
    if (row != current) {
      current = row;
      cells = sheet.cells_.FindRow(row);
    }
    sheet.NoteHeldFormula(cell.formula);
    sheet.cells_.ObtainIn(cells, row, column, cell.format, 0) = cell;
  }
  sheet.hyperlinks_ = hyperlinks_;
  sheet.validations_ = validations_;
  if (Calculator* calculator = sheet.Book().GetCalculator())
    for (const auto& [row, column, figure] : figures_) calculator->PutBackKeptFigure(sheet, row, column, figure);
  sheet.NotifyCells({area_});
  sheet.NotifyFormats({area_});
  sheet.NotifySettings();
}

}  // namespace platform
