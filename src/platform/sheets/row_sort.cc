#include "platform/sheets/row_sort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/sheets/address.h"
#include "platform/sheets/workbook.h"
#include "platform/values/collation.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

[[noreturn]] void Fail(const std::string& text) { throw HostError(kErrObjectModel, text); }

// A key cell as the sort compares it: its kind's rank in the ascending order, and its
// number, or where its text's collation key stands among the sort's key bytes. Read once
// per row, not at every comparison, and small: a sort holds one per row and key. The
// first key's values carry their rows and are what the sort moves, so that it reads them
// one after another rather than from all over.
struct KeyValue {
  enum Rank : uint8_t { kNumber, kText, kBoolean, kError, kBlank };
  union {
    double number = 0;  // a number's value, a Boolean's 0 or 1
    struct {
      uint32_t start, length;
    } text;
  };
  uint32_t row = 0;  // the row's offset from the area's top
  Rank rank = kBlank;
};

// The cell of `column` in a row of the store, or null.
template <typename Row>
auto CellIn(Row& cells, int column) -> decltype(&cells.front().cell) {
  const auto it = std::lower_bound(cells.begin(), cells.end(), column,
                                   [](const CellStore::Entry& e, int c) { return e.column < c; });
  return it != cells.end() && it->column == column ? &it->cell : nullptr;
}

// The keys of the rows a sort compares.
class SortKeys {
 public:
  explicit SortKeys(const std::vector<SortKey>& keys) : keys_(keys) {}

  // The first key's value of each row shown, in the order the sort gives them.
  std::vector<KeyValue>& First() { return first_; }
  void ReserveLater(size_t rows) { later_.resize(rows * (keys_.size() - 1)); }
  KeyValue& Later(uint32_t row, size_t key) { return later_[row * (keys_.size() - 1) + key - 1]; }

  void Read(KeyValue& key, const Cell& cell) {
    const Variant& value = cell.value;
    switch (value.Type()) {
      case VarType::Double:
      case VarType::Date:
        key.rank = KeyValue::kNumber;
        key.number = value.Number();
        break;
      case VarType::String: {
        key.rank = KeyValue::kText;
        const std::string text = TextSortKey(value.String());
        if (bytes_.size() + text.size() > UINT32_MAX) throw std::length_error("RowSort: the texts' keys are too long");
        key.text = {static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(text.size())};
        bytes_ += text;
        break;
      }
      case VarType::Boolean:
        key.rank = KeyValue::kBoolean;
        key.number = value.Boolean() ? 1 : 0;
        break;
      case VarType::Error: key.rank = KeyValue::kError; break;
      default: break;  // a blank
    }
  }

  // Whether the row of `a` goes before that of `b`: by each key in its direction, blanks
  // after everything else in either direction. Errors are all equal.
  bool Before(const KeyValue& a, const KeyValue& b) const {
    int order = Compare(a, b, keys_.front().descending);
    for (size_t k = 1; order == 0 && k < keys_.size(); ++k)
      order = Compare(later_[a.row * (keys_.size() - 1) + k - 1], later_[b.row * (keys_.size() - 1) + k - 1],
                      keys_[k].descending);
    return order < 0;
  }

 private:
  int Compare(const KeyValue& a, const KeyValue& b, bool descending) const {
    if (a.rank == KeyValue::kBlank || b.rank == KeyValue::kBlank)
      return (a.rank == KeyValue::kBlank) - (b.rank == KeyValue::kBlank);
    int order = 0;
    if (a.rank != b.rank) {
      order = a.rank < b.rank ? -1 : 1;
    } else if (a.rank == KeyValue::kText) {
      order = Text(a).compare(Text(b));
      order = (order > 0) - (order < 0);
    } else if (a.rank != KeyValue::kError) {
      order = (a.number > b.number) - (a.number < b.number);
    }
    return descending ? -order : order;
  }
  std::string_view Text(const KeyValue& key) const {
    return std::string_view(bytes_).substr(key.text.start, key.text.length);
  }

  const std::vector<SortKey>& keys_;
  std::vector<KeyValue> first_;
  std::vector<KeyValue> later_;  // the other keys' values, by row and key
  std::string bytes_;            // the texts' collation keys, one after another
};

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
  const size_t rows = static_cast<size_t>(area_.Rows());
  destination_.resize(rows);
  std::iota(destination_.begin(), destination_.end(), area_.top);
  // The rows shown, which are all that move, walked top down beside the rows the sheet
  // hides.
  auto shown_rows = [&](const auto& visit) {
    auto line = sheet.rows_.lower_bound(area_.top);
    for (int row = area_.top; row <= area_.bottom; ++row) {
      while (line != sheet.rows_.end() && line->first < row) ++line;
      if (line == sheet.rows_.end() || line->first != row || !line->second.hidden) visit(row);
    }
  };
  // The keys of every row, read in one walk down the area.
  SortKeys values(keys);
  std::vector<KeyValue>& first = values.First();
  shown_rows([&](int row) {
    KeyValue key;
    key.row = static_cast<uint32_t>(row - area_.top);
    first.push_back(key);
  });
  if (keys.size() > 1) values.ReserveLater(rows);
  const CellStore::RowMap& stored = sheet.cells_.Rows();
  auto r = stored.lower_bound(area_.top);
  for (KeyValue& key : first) {
    const int row = area_.top + static_cast<int>(key.row);
    while (r != stored.end() && r->first < row) ++r;
    if (r == stored.end() || r->first != row) continue;
    if (const Cell* cell = CellIn(r->second, keys.front().column)) values.Read(key, *cell);
    for (size_t k = 1; k < keys.size(); ++k)
      if (const Cell* cell = CellIn(r->second, keys[k].column)) values.Read(values.Later(key.row, k), *cell);
  }
  std::stable_sort(first.begin(), first.end(), [&](const KeyValue& a, const KeyValue& b) { return values.Before(a, b); });
  // The row sorted k-th takes the k-th place shown.
  size_t k = 0;
  shown_rows([&](int place) {
    const uint32_t row = first[k++].row;
    destination_[row] = place;
    moves_any_ = moves_any_ || area_.top + static_cast<int>(row) != place;
  });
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
  for (Worksheet::HeldCell& cell : sheet.KeptCellsIn(area_))
    if (cell.figure) figures_.emplace_back(cell.row, cell.column, std::move(cell.figure));
  hyperlinks_ = sheet.hyperlinks_;
  validations_ = sheet.validations_;
}

void RowSort::MoveCells() {
  Worksheet& sheet = *sheet_;
  const SheetLimits& limits = sheet.Limits();
  // A formula that moves reads as a copy of it would: it is rewritten where it stands,
  // in one walk down the rows as they lie, then moves. Its own text is kept for PutBack:
  // a reference moved off the sheet would not come back by moving it back.
  CellStore::RowMap& stored = sheet.cells_.MutableRows();
  for (auto r = stored.lower_bound(area_.top); r != stored.end() && r->first <= area_.bottom; ++r) {
    const int from = r->first, to = Destination(from);
    if (to == from) continue;
    for (CellStore::Entry& entry : r->second) {
      if (entry.column < area_.left || entry.column > area_.right || !entry.cell.formula) continue;
      formulas_.emplace_back(from, entry.column, entry.cell.formula);
      entry.cell.formula = entry.cell.formula->Moved(to - from, 0, limits);
      sheet.NoteHeldFormula(entry.cell.formula);
    }
  }
  // The row each place receives.
  std::vector<int> sources(destination_.size());
  for (int row = area_.top; row <= area_.bottom; ++row) sources[static_cast<size_t>(Destination(row) - area_.top)] = row;
  sheet.cells_.PermuteRows(area_, sources);
  permuted_ = true;
  // A position without a cell shows its row's format, which goes with the row; only rows
  // with a format of their own make a difference. A cell made to carry it is taken out
  // again by PutBack.
  const auto line_first = sheet.rows_.lower_bound(area_.top), line_last = sheet.rows_.upper_bound(area_.bottom);
  if (std::any_of(line_first, line_last, [](const auto& line) { return line.second.has_format; })) {
    auto own_format = [&](int row) {
      const auto line = sheet.rows_.find(row);
      return line != sheet.rows_.end() && line->second.has_format;
    };
    for (int to = area_.top; to <= area_.bottom; ++to) {
      const int from = sources[static_cast<size_t>(to - area_.top)];
      if (to == from || (!own_format(from) && !own_format(to))) continue;
      for (int column = area_.left; column <= area_.right; ++column) {
        const uint32_t format = sheet.LineFormat(from, column);
        if (format == sheet.LineFormat(to, column) || sheet.cells_.Find(to, column) != nullptr) continue;
        made_for_formats_.emplace_back(to, column);
        sheet.cells_.Obtain(to, column, format);
      }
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
      // A rule over every row of the area stays over every row, whatever their order.
      if (part.top == area_.top && part.bottom == area_.bottom) {
        areas.push_back(part);
        continue;
      }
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
  if (permuted_) {
    for (const auto& [row, column] : made_for_formats_) sheet.cells_.Erase(row, column);
    made_for_formats_.clear();
    // Each row goes back from the place the sort gave it.
    sheet.cells_.PermuteRows(area_, destination_);
    permuted_ = false;
  }
  // The formulas as they were, found in one walk down the rows (they were kept top down).
  CellStore::RowMap& stored = sheet.cells_.MutableRows();
  auto r = stored.begin();
  for (const auto& [row, column, formula] : formulas_) {
    if (r == stored.end() || r->first != row) r = stored.lower_bound(row);
    CellIn(r->second, column)->formula = formula;
  }
  formulas_.clear();
  sheet.hyperlinks_ = hyperlinks_;
  sheet.validations_ = validations_;
  if (Calculator* calculator = sheet.Book().GetCalculator())
    for (const auto& [row, column, figure] : figures_) calculator->PutBackKeptFigure(sheet, row, column, figure);
  sheet.NotifyCells({area_});
  sheet.NotifyFormats({area_});
  sheet.NotifySettings();
}

}  // namespace platform
