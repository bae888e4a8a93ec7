#include "platform/calc/workbook_context.h"

#include <algorithm>

#include "platform/calc/workbook_registry.h"
#include "platform/sheets/workbook.h"
#include "platform/values/text.h"

namespace platform {

WorkbookEvaluationContext::WorkbookEvaluationContext(const WorkbookRegistry& registry, Workbook& home)
    : registry_(registry), home_(&home) {}

void WorkbookEvaluationContext::SetHome(Workbook& home) {
  if (home_ != &home) has_last_ = false;
  home_ = &home;
}

void WorkbookEvaluationContext::Reset() {
  has_last_ = false;
  last_found_ = nullptr;
  used_areas_.clear();
  cursor_sheet_ = nullptr;
  sheet_rows_.clear();
  flat_sheet_ = nullptr;
  flat_ = nullptr;
}

const Cell* WorkbookEvaluationContext::FlatLookup(int row, int column) {
  const std::vector<FlatRow>& rows = flat_->rows;
  // Gallops forward from the last row found (or from the top when the row is above it).
  size_t low = flat_at_ < rows.size() && rows[flat_at_].row <= row ? flat_at_ : 0;
  size_t high = low, step = 1;
  while (high < rows.size() && rows[high].row < row) {
    low = high;
    high = low + step;
    step *= 2;
  }
  high = std::min(high + 1, rows.size());
  auto it = std::lower_bound(rows.begin() + static_cast<std::ptrdiff_t>(low), rows.begin() + static_cast<std::ptrdiff_t>(high),
                             row, [](const FlatRow& f, int r) { return f.row < r; });
  flat_at_ = static_cast<size_t>(it - rows.begin());
  if (it == rows.end() || it->row != row) return nullptr;
  const CellStore::Entry* end = it->cells + it->count;
  const CellStore::Entry* entry =
      std::lower_bound(it->cells, end, column, [](const CellStore::Entry& e, int c) { return e.column < c; });
  return entry != end && entry->column == column ? &entry->cell : nullptr;
}

const Cell* WorkbookEvaluationContext::Lookup(const Worksheet& sheet, int row, int column) {
  if (&sheet == flat_sheet_) return FlatLookup(row, column);
  const auto& rows = sheet.Store().Rows();
  auto it = rows.end();
  if (cursor_sheet_ == &sheet) {
    // A couple of stored rows either way from the last one read: a column read down, a
    // formula reading the row above or below its own, a chain calculated from the bottom
    // up. Further away, the row is searched for.
    constexpr int kMoves = 2;
    auto at = cursor_;
    if (at->first <= row) {
      for (int move = 0; move <= kMoves; ++move) {
        if (at->first == row) {
          it = at;
          break;
        }
        auto next = std::next(at);
        if (next == rows.end() || next->first > row) return nullptr;  // no cell stored in that row
        at = next;
      }
    } else {
      for (int move = 0; move < kMoves; ++move) {
        if (at == rows.begin()) return nullptr;  // above every stored row
        auto previous = std::prev(at);
        if (previous->first < row) return nullptr;  // no cell stored in that row
        at = previous;
        if (at->first == row) {
          it = at;
          break;
        }
      }
    }
    if (it == rows.end()) it = rows.find(row);
  } else {
    it = rows.find(row);
  }
  if (it == rows.end()) return nullptr;
  cursor_sheet_ = &sheet;
  cursor_ = it;
  const CellStore::Row& cells = it->second;
  auto entry = std::lower_bound(cells.begin(), cells.end(), column,
                                [](const CellStore::Entry& e, int c) { return e.column < c; });
  return entry != cells.end() && entry->column == column ? &entry->cell : nullptr;
}

Workbook* WorkbookEvaluationContext::ResolveWorkbook(const std::string& workbook) {
  if (workbook.empty() || ToLowerAscii(workbook) == ToLowerAscii(home_->Name())) return home_;
  std::shared_ptr<Workbook> book = registry_.Find(workbook);
  return book ? book.get() : nullptr;
}

Worksheet* WorkbookEvaluationContext::ResolveSheet(const std::string& workbook, const std::string& sheet) {
  if (has_last_ && last_workbook_ == workbook && last_sheet_ == sheet) return last_found_;
  Worksheet* found = nullptr;
  if (Workbook* book = ResolveWorkbook(workbook); book != nullptr && !book->IsClosed()) {
    std::shared_ptr<Worksheet> ws = book->FindWorksheet(sheet);
    if (ws && !ws->IsDeleted()) found = ws.get();
  }
  last_workbook_ = workbook;
  last_sheet_ = sheet;
  last_found_ = found;
  has_last_ = true;
  return found;
}

Variant WorkbookEvaluationContext::CellValue(const std::string& workbook, const std::string& sheet, int row,
                                             int column) {
  Worksheet* ws = ResolveSheet(workbook, sheet);
  if (ws == nullptr) return CellError::Ref;
  const Cell* cell = Lookup(*ws, row, column);
  if (cell == nullptr) return Variant();
  if (cell->HasFormula()) return FormulaCellValue(*ws, row, column, *cell);
  return cell->value;
}

void WorkbookEvaluationContext::ForEachCellValue(const std::string& workbook, const std::string& sheet,
                                                 const Area& area,
                                                 const std::function<bool(int, int, const Variant&)>& visit) {
  Worksheet* ws = ResolveSheet(workbook, sheet);
  if (ws == nullptr) {
    EvaluationContext::ForEachCellValue(workbook, sheet, area, visit);
    return;
  }
  const Variant empty;
  // Visits row `r` of the area, whose stored cells are [cells, end) (none when null).
  const auto visit_row = [&](int r, const CellStore::Entry* cells, const CellStore::Entry* end) {
    const CellStore::Entry* entry =
        cells != nullptr ? std::lower_bound(cells, end, area.left,
                                            [](const CellStore::Entry& e, int c) { return e.column < c; })
                         : nullptr;
    for (int c = area.left; c <= area.right; ++c) {
      if (cells == nullptr || entry == end || entry->column != c) {
        if (!visit(r, c, empty)) return false;
        continue;
      }
      const Cell& cell = entry->cell;
      ++entry;
      if (cell.HasFormula()) {
        if (!visit(r, c, FormulaCellValue(*ws, r, c, cell))) return false;
      } else if (!visit(r, c, cell.value)) {
        return false;
      }
    }
    return true;
  };
  const auto& rows = ws->Store().Rows();
  SheetRows& flat = sheet_rows_[ws];
  if (flat.rows.empty()) {
    if (flat.rows_read > static_cast<long long>(rows.size())) {
      flat.rows.reserve(rows.size());
      for (const auto& [r, cells] : rows) flat.rows.push_back({r, static_cast<uint32_t>(cells.size()), cells.data()});
    }
    flat.rows_read += area.Rows();
  }
  if (!flat.rows.empty()) {
    if (flat_sheet_ != ws) {
      flat_sheet_ = ws;
      flat_ = &flat;
      flat_at_ = 0;
    }
    auto next = std::lower_bound(flat.rows.begin(), flat.rows.end(), area.top,
                                 [](const FlatRow& f, int r) { return f.row < r; });
    const auto last = flat.rows.end();
    constexpr std::ptrdiff_t kAhead = 8;
    for (int r = area.top; r <= area.bottom; ++r) {
      const CellStore::Entry* cells = nullptr;
      const CellStore::Entry* end = nullptr;
      if (next != last && next->row == r) {
        cells = next->cells;
        end = cells + next->count;
        ++next;
        if (last - next > kAhead) {
          // Where the area's first column most likely stands in a row that starts at A.
          const FlatRow& ahead = next[kAhead];
          __builtin_prefetch(ahead.cells + std::min<long>(ahead.count - 1, area.left - 1));
        }
      }
      if (!visit_row(r, cells, end)) return;
    }
    return;
  }
  auto next_row = rows.lower_bound(area.top);
  for (int r = area.top; r <= area.bottom; ++r) {
    const CellStore::Row* cells = nullptr;
    if (next_row != rows.end() && next_row->first == r) cells = &(next_row++)->second;
    const bool go_on = cells != nullptr ? visit_row(r, cells->data(), cells->data() + cells->size())
                                        : visit_row(r, nullptr, nullptr);
    if (!go_on) return;
  }
}

Variant WorkbookEvaluationContext::FormulaCellValue(Worksheet&, int, int, const Cell& cell) { return cell.value; }

std::optional<Area> WorkbookEvaluationContext::UsedArea(const std::string& workbook, const std::string& sheet) {
  Worksheet* ws = ResolveSheet(workbook, sheet);
  if (ws == nullptr) return std::nullopt;
  auto it = used_areas_.find(ws);
  if (it != used_areas_.end()) return it->second;
  Area extent;
  std::optional<Area> used;
  if (ws->Store().Extent(&extent)) used = extent;
  used_areas_.emplace(ws, used);
  return used;
}

FormulaContext WorkbookEvaluationContext::NameDefinedAt(const Name& name) {
  FormulaContext where;
  if (std::shared_ptr<Worksheet> scope = name.Parent()) {
    where.sheet = scope->Name();
    where.limits = scope->Limits();
  }
  return where;
}

std::optional<NameDefinition> WorkbookEvaluationContext::FindName(const std::string& workbook,
                                                                  const std::string& sheet,
                                                                  const std::string& name) {
  const auto broken_link = [] { return NameDefinition{Formula::ParseA1("=#REF!", FormulaContext{}), {}, {}}; };
  Workbook* book = ResolveWorkbook(workbook);
  if (book == nullptr || book->IsClosed()) return broken_link();
  std::shared_ptr<Worksheet> ws = book->FindWorksheet(sheet);
  std::shared_ptr<Name> found;
  std::string other_book;
  if (!ws && workbook.empty() && !sheet.empty()) {
    // 'Accounts Book1'!lstPeriods: no sheet of that name, so another book's name; a
    // book that is not open, or lacks the name, gives #REF! as the host's broken links do.
    std::shared_ptr<Workbook> other = registry_.Find(sheet);
    if (other) found = other->ResolveName(name, nullptr);
    if (!found || found->IsDeleted()) return broken_link();
    book = other.get();
    other_book = book->Name();
  } else {
    found = book->ResolveName(name, ws && !ws->IsDeleted() ? ws.get() : nullptr);
  }
  if (!found || found->IsDeleted()) {
    if (book != home_) return broken_link();
    return std::nullopt;
  }
  FormulaContext where = NameDefinedAt(*found);
  where.limits = book->Limits();
  if (book != home_) other_book = book->Name();
  return NameDefinition{found->Definition(), where, other_book};
}

std::string WorkbookEvaluationContext::WorkbookName(const std::string& workbook) {
  Workbook* book = ResolveWorkbook(workbook);
  return book != nullptr ? book->Name() : workbook;
}

bool WorkbookEvaluationContext::RowHidden(const std::string& workbook, const std::string& sheet, int row) {
  Worksheet* ws = ResolveSheet(workbook, sheet);
  return ws != nullptr && ws->RowHidden(row);
}

// Rows hidden inside an active AutoFilter's data rows count as filtered out; other hidden
// rows as hidden by hand.
bool WorkbookEvaluationContext::RowFilteredOut(const std::string& workbook, const std::string& sheet, int row) {
  Worksheet* ws = ResolveSheet(workbook, sheet);
  if (ws == nullptr || !ws->FilterMode()) return false;
  const AutoFilterState* filter = ws->AutoFilter();
  if (filter == nullptr || row <= filter->range.top || row > filter->range.bottom) return false;
  return ws->RowHidden(row);
}

bool WorkbookEvaluationContext::CellIsSubtotalFormula(const std::string& workbook, const std::string& sheet, int row,
                                                      int column) {
  Worksheet* ws = ResolveSheet(workbook, sheet);
  if (ws == nullptr) return false;
  const Cell* cell = ws->CellAt(row, column);
  return cell != nullptr && cell->HasFormula() && cell->formula->IsSubtotal();
}

}  // namespace platform
