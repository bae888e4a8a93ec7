#include "platform/calc/workbook_context.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/calc/workbook_registry.h"
#include "platform/sheets/workbook.h"
#include "platform/values/case_fold.h"
#include "platform/values/text.h"
#include "platform/values/wildcard.h"

namespace platform {

namespace {

// The first cell of [cells, end) at or right of `column`. A row that starts at column A
// without gaps holds it at index column - 1: looking there first reads one cache line of
// a row where a binary search reads several, and the rows of a large sheet are rarely in
// cache.
const CellStore::Entry* FirstAtOrAfter(const CellStore::Entry* cells, const CellStore::Entry* end, int column) {
  if (end - cells >= column && cells[column - 1].column == column) return cells + column - 1;
  return std::lower_bound(cells, end, column, [](const CellStore::Entry& e, int c) { return e.column < c; });
}

// Asks for the line where `column` most likely stands in a row of `count` cells.
void PrefetchColumn(const CellStore::Entry* cells, uint32_t count, int column) {
  __builtin_prefetch(cells + std::min<long>(static_cast<long>(count) - 1, column - 1));
}

}  // namespace

WorkbookEvaluationContext::WorkbookEvaluationContext(const WorkbookRegistry& registry, Workbook& home)
    : registry_(registry), home_(&home) {}

void WorkbookEvaluationContext::SetHome(Workbook& home) {
  if (home_ != &home) has_last_ = false;
  home_ = &home;
}

void WorkbookEvaluationContext::Reset() {
  has_last_ = false;
  linked_open_.clear();
  last_found_ = nullptr;
  used_areas_.clear();
  cursor_sheet_ = nullptr;
  // The next pass most likely reads what this one read; the rest is memory held for
  // nothing.
  for (auto it = sheet_rows_.begin(); it != sheet_rows_.end();)
    it = std::exchange(it->second.read_in_pass, false) ? std::next(it) : sheet_rows_.erase(it);
  flat_sheet_ = nullptr;
  flat_ = nullptr;
  // Totals made are kept up to date between passes; those no pass asked for in a long
  // while (their formulas gone, or calculated no more) give their memory back.
  constexpr int kIdlePasses = 1024;
  for (auto it = criteria_totals_.begin(); it != criteria_totals_.end();) {
    TotalsEntry& entry = it->second;
    entry.asked_before = entry.requests > 0;
    entry.idle_passes = entry.requests > 0 ? 0 : entry.idle_passes + 1;
    entry.requests = 0;
    // Totals not made yet are remembered for one pass: asked again (after a change, most
    // likely the same SUMIFs again), they are made at the first SUMIF.
    const bool keep = entry.usable && (entry.built || entry.asked_before) && entry.idle_passes < kIdlePasses &&
                      FollowsChangesOf(*it->first.criteria_sheet) && FollowsChangesOf(*it->first.sum_sheet);
    it = keep ? std::next(it) : criteria_totals_.erase(it);
  }
}

void WorkbookEvaluationContext::ForgetSheet(const Worksheet* sheet) {
  if (flat_sheet_ == sheet) {
    flat_sheet_ = nullptr;
    flat_ = nullptr;
  }
  if (cursor_sheet_ == sheet) cursor_sheet_ = nullptr;
  sheet_rows_.erase(sheet);
  used_areas_.erase(sheet);
  has_last_ = false;
  ForgetTotals(sheet);
}

void WorkbookEvaluationContext::ForgetTotals(const Worksheet* sheet) {
  const auto names_sheet = [&](const TotalsKey& key) { return key.criteria_sheet == sheet || key.sum_sheet == sheet; };
  std::erase_if(criteria_totals_, [&](const auto& item) { return names_sheet(item.first); });
  if (pending_change_)
    std::erase_if(pending_change_->taken_out, [&](const auto& item) { return names_sheet(item.first); });
}

const WorkbookEvaluationContext::SheetRows* WorkbookEvaluationContext::FlatRowsFor(const Worksheet& sheet,
                                                                                   long long rows) {
  const CellStore& store = sheet.Store();
  SheetRows& flat = sheet_rows_[&sheet];
  flat.read_in_pass = true;
  if (flat.layout != store.LayoutStamp()) {
    if (flat_ == &flat) {
      flat_sheet_ = nullptr;
      flat_ = nullptr;
    }
    flat.layout = store.LayoutStamp();
    flat.rows_read = 0;
    flat.rows.clear();
    flat.rows.shrink_to_fit();
  }
  if (flat.rows.empty()) {
    const auto& stored = store.Rows();
    // Counting the read at hand: a read over a table that fills most of its sheet (the
    // first SUMIF after rows moved) walks the row map once, to make the array, and not
    // once more before it.
    flat.rows_read += rows;
    if (2 * flat.rows_read >= static_cast<long long>(stored.size())) {
      flat.rows.reserve(stored.size());
      for (const auto& [r, cells] : stored) flat.rows.push_back({r, static_cast<uint32_t>(cells.size()), cells.data()});
    }
  }
  return flat.rows.empty() ? nullptr : &flat;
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
  auto it = std::lower_bound(rows.begin() + static_cast<std::ptrdiff_t>(low),
                             rows.begin() + static_cast<std::ptrdiff_t>(high), row,
                             [](const FlatRow& f, int r) { return f.row < r; });
  flat_at_ = static_cast<size_t>(it - rows.begin());
  if (it == rows.end() || it->row != row) return nullptr;
  const CellStore::Entry* end = it->cells + it->count;
  const CellStore::Entry* entry = FirstAtOrAfter(it->cells, end, column);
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
  const CellStore::Entry* end = cells.data() + cells.size();
  const CellStore::Entry* entry = FirstAtOrAfter(cells.data(), end, column);
  return entry != end && entry->column == column ? &entry->cell : nullptr;
}

Workbook* WorkbookEvaluationContext::ResolveWorkbook(const std::string& workbook) {
  if (workbook.empty() || EqualsFoldingCase(workbook, home_->Name())) return home_;
  return OpenBook(workbook);
}

Workbook* WorkbookEvaluationContext::OpenBook(const std::string& workbook) const {
  // A book that links to none finds the others by name alone, at no cost of its own.
  if (home_->Links().empty()) {
    std::shared_ptr<Workbook> book = registry_.Find(workbook);
    return book ? book.get() : nullptr;
  }
  const auto key = std::make_pair(static_cast<const Workbook*>(home_), FoldCase(workbook));
  auto it = linked_open_.find(key);
  if (it == linked_open_.end()) it = linked_open_.emplace(key, OpenLinkedBook(*home_, workbook).get()).first;
  return it->second;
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

const LinkedBook* WorkbookEvaluationContext::Linked(const std::string& workbook) const {
  if (workbook.empty() || home_->Links().empty() || EqualsFoldingCase(workbook, home_->Name())) return nullptr;
  if (OpenBook(workbook) != nullptr) return nullptr;  // open: read there
  const LinkedBook* link = FindLinkedBook(home_->Links(), workbook);
  return link != nullptr && !link->damaged ? link : nullptr;
}

Variant WorkbookEvaluationContext::CellValue(const std::string& workbook, const std::string& sheet, int row,
                                             int column) {
  Worksheet* ws = ResolveSheet(workbook, sheet);
  if (ws == nullptr) {
    const LinkedBook* link = Linked(workbook);
    const int index = link != nullptr ? link->SheetIndex(sheet) : -1;
    return index >= 0 ? link->Figure(index, row, column) : Variant(CellError::Ref);
  }
  const Cell* cell = Lookup(*ws, row, column);
  if (cell == nullptr) return Variant();
  if (cell->HasFormula()) return FormulaCellValue(*ws, row, column, *cell);
  return cell->value;
}

bool WorkbookEvaluationContext::Known(const std::string& workbook, const std::string& sheet, const Area& area) {
  if (ResolveSheet(workbook, sheet) != nullptr) return true;
  const LinkedBook* link = Linked(workbook);
  // A book neither open nor linked, or a sheet its link lacks, has no figure at all.
  if (link == nullptr) return false;
  return link->Knows(link->SheetIndex(sheet), area);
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
    const CellStore::Entry* entry = cells != nullptr ? FirstAtOrAfter(cells, end, area.left) : nullptr;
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
  if (const SheetRows* found = FlatRowsFor(*ws, area.Rows())) {
    const SheetRows& flat = *found;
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
        if (last - next > kAhead) PrefetchColumn(next[kAhead].cells, next[kAhead].count, area.left);
      }
      if (!visit_row(r, cells, end)) return;
    }
    return;
  }
  auto next_row = rows.lower_bound(area.top);
  for (int r = area.top; r <= area.bottom; ++r) {
    const CellStore::Row* cells = nullptr;
    if (next_row != rows.end() && next_row->first == r) cells = &(next_row++)->second;
    const bool go_on =
        cells != nullptr ? visit_row(r, cells->data(), cells->data() + cells->size()) : visit_row(r, nullptr, nullptr);
    if (!go_on) return;
  }
}

Variant WorkbookEvaluationContext::FormulaCellValue(Worksheet&, int, int, const Cell& cell) { return cell.value; }

std::optional<Area> WorkbookEvaluationContext::UsedArea(const std::string& workbook, const std::string& sheet) {
  Worksheet* ws = ResolveSheet(workbook, sheet);
  if (ws == nullptr) return LinkedArea(workbook, sheet);
  auto it = used_areas_.find(ws);
  if (it != used_areas_.end()) return it->second;
  Area extent;
  std::optional<Area> used;
  if (ws->Store().Extent(&extent)) used = extent;
  used_areas_.emplace(ws, used);
  return used;
}

std::optional<Area> WorkbookEvaluationContext::LinkedArea(const std::string& workbook, const std::string& sheet) const {
  const LinkedBook* link = Linked(workbook);
  const int index = link != nullptr ? link->SheetIndex(sheet) : -1;
  if (index < 0 || static_cast<size_t>(index) >= link->figures.size()) return std::nullopt;
  std::optional<Area> used;
  for (const auto& [cell, value] : link->figures[static_cast<size_t>(index)]) {
    const Area one = Area::Cell(cell.first, cell.second);
    used = used ? Area{std::min(used->top, one.top), std::min(used->left, one.left),
                       std::max(used->bottom, one.bottom), std::max(used->right, one.right)}
                : one;
  }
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

std::optional<NameDefinition> WorkbookEvaluationContext::FindName(const std::string& workbook, const std::string& sheet,
                                                                  const std::string& name) {
  const auto broken_link = [] { return NameDefinition{Formula::ParseA1("=#REF!", FormulaContext{}), {}, {}}; };
  Workbook* book = ResolveWorkbook(workbook);
  if (book == nullptr || book->IsClosed()) {
    // A name of a book that is not open reads as the link records it.
    const LinkedBook* link = Linked(workbook);
    if (link == nullptr) return broken_link();
    // The sheet's own name first, as in an open book; an unqualified use comes with the
    // sheet of the formula, which the linked book most likely lacks.
    const int sheet_index = link->SheetIndex(sheet);
    const LinkedName* found = nullptr;
    for (const LinkedName& linked : link->names) {
      if (!EqualsIgnoringCase(linked.name, name)) continue;
      if (linked.sheet == sheet_index && sheet_index >= 0) found = &linked;
      if (linked.sheet < 0 && found == nullptr) found = &linked;
    }
    if (found != nullptr) {
      const LinkedName& linked = *found;
      FormulaContext where;
      where.limits = home_->Limits();
      where.workbook = link->name;
      // LibreOffice writes the book by its number among the links ([1]Data!$A$1), the
      // desktop spreadsheet not at all (=Data!$A$1).
      std::vector<std::string> books;
      for (const LinkedBook& listed : home_->Links()) books.push_back(listed.name);
      where.linked_books = &books;
      try {
        const bool has_sign = !linked.refers_to.empty() && linked.refers_to[0] == '=';
        const std::string text = has_sign ? linked.refers_to : "=" + linked.refers_to;
        return NameDefinition{Formula::ParseA1(text, where), where, link->name};
      } catch (const HostError&) {
        return broken_link();
      }
    }
    return broken_link();
  }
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

DateSystem WorkbookEvaluationContext::Dates() { return home_->Dates(); }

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

size_t WorkbookEvaluationContext::TotalsKeyHash::operator()(const TotalsKey& k) const {
  size_t h = std::hash<const void*>()(k.criteria_sheet) ^ (std::hash<const void*>()(k.sum_sheet) << 1);
  for (int v : {k.criteria.top, k.criteria.left, k.criteria.bottom, k.criteria.right, k.row_offset, k.column_offset,
                k.max_rows, k.max_columns})
    h = h * 1000003u ^ std::hash<int>()(v);
  return h;
}

const CriteriaTextTotals* WorkbookEvaluationContext::CriteriaTotals(const std::string& criteria_workbook,
                                                                    const std::string& criteria_sheet,
                                                                    const Area& criteria,
                                                                    const std::string& sum_workbook,
                                                                    const std::string& sum_sheet, int row_offset,
                                                                    int column_offset, const SheetLimits& limits) {
  Worksheet* sums = ResolveSheet(sum_workbook, sum_sheet);
  if (sums == nullptr) return nullptr;
  Worksheet* criteria_ws = ResolveSheet(criteria_workbook, criteria_sheet);
  if (criteria_ws == nullptr) return nullptr;
  const TotalsKey key{criteria_ws, criteria, sums, row_offset, column_offset, limits.max_rows, limits.max_columns};
  auto found = criteria_totals_.find(key);
  TotalsEntry* entry = found != criteria_totals_.end() ? &found->second : FromNeighbour(key);
  if (entry == nullptr) entry = &criteria_totals_[key];
  if (!entry->usable) return nullptr;
  ++entry->requests;
  if (!entry->built) {
    if (entry->requests < 2 && !entry->asked_before) return nullptr;
    TotalCriteria(key, *criteria_ws, *sums, entry);
    entry->built = entry->usable;
  }
  return entry->usable ? &entry->totals : nullptr;
}

WorkbookEvaluationContext::TotalsEntry* WorkbookEvaluationContext::FromNeighbour(const TotalsKey& key) {
  // Stretching totals costs the rows between; past this many, totalling afresh is as cheap.
  constexpr int kMostRows = 65536;
  for (auto it = criteria_totals_.begin(); it != criteria_totals_.end(); ++it) {
    const TotalsKey& kept = it->first;
    if (!it->second.built || kept.criteria_sheet != key.criteria_sheet || kept.sum_sheet != key.sum_sheet ||
        kept.row_offset != key.row_offset || kept.column_offset != key.column_offset || kept.max_rows != key.max_rows ||
        kept.max_columns != key.max_columns || kept.criteria.top != key.criteria.top ||
        kept.criteria.left != key.criteria.left || kept.criteria.right != key.criteria.right ||
        std::abs(kept.criteria.bottom - key.criteria.bottom) > kMostRows)
      continue;
    auto node = criteria_totals_.extract(it);
    const Area& from = node.key().criteria;
    const bool longer = key.criteria.bottom > from.bottom;
    const Area between = longer ? Area{from.bottom + 1, from.left, key.criteria.bottom, from.right}
                                : Area{key.criteria.bottom + 1, from.left, from.bottom, from.right};
    if (!Retotal(node.key(), between, longer ? 1 : -1, &node.mapped().totals)) return nullptr;
    node.key() = key;
    return &criteria_totals_.insert(std::move(node)).position->second;
  }
  return nullptr;
}

std::optional<Area> WorkbookEvaluationContext::Reached(const TotalsKey& key, const Worksheet& sheet,
                                                       const std::vector<Area>& areas) {
  std::optional<Area> box;
  const auto reach = [&](const Area& a) {
    const Area& c = key.criteria;
    if (!a.Intersects(c)) return;
    const Area part{std::max(a.top, c.top), std::max(a.left, c.left), std::min(a.bottom, c.bottom),
                    std::min(a.right, c.right)};
    box = !box ? part
               : Area{std::min(box->top, part.top), std::min(box->left, part.left), std::max(box->bottom, part.bottom),
                      std::max(box->right, part.right)};
  };
  for (const Area& a : areas) {
    if (&sheet == key.criteria_sheet) reach(a);
    // An addend changed: the criteria cell it stands beside.
    if (&sheet == key.sum_sheet)
      reach(Area{a.top - key.row_offset, a.left - key.column_offset, a.bottom - key.row_offset,
                 a.right - key.column_offset});
  }
  return box;
}

void WorkbookEvaluationContext::CellsChanging(const Worksheet& sheet, const std::vector<Area>& areas) {
  // A change announced and never reported leaves totals without its rows.
  if (pending_change_)
    for (const auto& [key, part] : pending_change_->taken_out) criteria_totals_.erase(key);
  pending_change_ = PendingChange{&sheet, areas, {}};
  // Past this many rows a change costs more to follow than the totals cost to make.
  constexpr long long kMostRows = 65536;
  for (auto it = criteria_totals_.begin(); it != criteria_totals_.end();) {
    const std::optional<Area> part = it->second.built ? Reached(it->first, sheet, areas) : std::nullopt;
    if (!part) {
      ++it;
      continue;
    }
    if (part->Rows() <= kMostRows && Retotal(it->first, *part, -1, &it->second.totals)) {
      pending_change_->taken_out.emplace_back(it->first, *part);
      ++it;
    } else {
      it = criteria_totals_.erase(it);
    }
  }
}

void WorkbookEvaluationContext::CellsChanged(const Worksheet& sheet, const std::vector<Area>& areas) {
  std::optional<PendingChange> pending = std::exchange(pending_change_, std::nullopt);
  if (!pending || pending->sheet != &sheet || pending->areas != areas) {
    if (pending)
      for (const auto& [key, part] : pending->taken_out) criteria_totals_.erase(key);
    std::erase_if(criteria_totals_, [&](const auto& item) { return Reached(item.first, sheet, areas).has_value(); });
    return;
  }
  for (const auto& [key, part] : pending->taken_out) {
    auto it = criteria_totals_.find(key);
    if (it != criteria_totals_.end() && !Retotal(key, part, 1, &it->second.totals)) criteria_totals_.erase(it);
  }
}

bool WorkbookEvaluationContext::Retotal(const TotalsKey& key, const Area& part, int sign, CriteriaTextTotals* totals) {
  static const WildcardPattern kCriteria = WildcardPattern::Criteria("");
  const Worksheet& criteria_sheet = *key.criteria_sheet;
  const Worksheet& sum_sheet = *key.sum_sheet;
  const auto& rows = criteria_sheet.Store().Rows();
  for (auto row = rows.lower_bound(part.top); row != rows.end() && row->first <= part.bottom; ++row) {
    const CellStore::Entry* end = row->second.data() + row->second.size();
    for (const CellStore::Entry* cell = FirstAtOrAfter(row->second.data(), end, part.left);
         cell != end && cell->column <= part.right; ++cell) {
      ++totalled_cells_;
      // The same rule as TotalCriteria, cell for cell.
      if (cell->cell.HasFormula()) return false;
      if (!cell->cell.value.IsString()) continue;
      const int r = row->first + key.row_offset, c = cell->column + key.column_offset;
      if (r > key.max_rows || c > key.max_columns) continue;
      const Cell* addend = sum_sheet.CellAt(r, c);
      if (addend != nullptr && addend->HasFormula()) return false;
      CriteriaTextTotals::Total& total = totals->by_key[kCriteria.MatchKey(cell->cell.value.String())];
      if (addend == nullptr) continue;
      // Which error comes first in row order is not known from the totals alone.
      if (addend->value.IsError()) return false;
      // Sums behind an error are not read while the error stays, and it stays until its
      // own cell changes (which drops the totals).
      if (total.error.IsError()) continue;
      if (addend->value.IsNumeric()) {
        total.sum.Add(sign * addend->value.Number());
        if (total.sum.Overflowed()) return false;
      }
    }
  }
  return true;
}

void WorkbookEvaluationContext::TotalCriteria(const TotalsKey& key, Worksheet& criteria_sheet, Worksheet& sum_sheet,
                                              TotalsEntry* entry) {
  static const WildcardPattern kCriteria = WildcardPattern::Criteria("");
  const Area& area = key.criteria;
  // Takes the criteria cells of one stored row; false once a formula stands among the cells.
  // The addends of the usual SUMIF stand in the criteria cell's own row.
  const bool same_row = &sum_sheet == &criteria_sheet && key.row_offset == 0;
  const auto total_row = [&](int row, const CellStore::Entry* cells, const CellStore::Entry* end) {
    const CellStore::Entry* cell = FirstAtOrAfter(cells, end, area.left);
    for (; cell != end && cell->column <= area.right; ++cell) {
      ++totalled_cells_;
      if (cell->cell.HasFormula()) return false;
      if (!cell->cell.value.IsString()) continue;  // a plain text criterion matches texts only
      const int r = row + key.row_offset, c = cell->column + key.column_offset;
      if (r > key.max_rows || c > key.max_columns) continue;
      const Cell* addend = nullptr;
      if (same_row) {
        const CellStore::Entry* beside = FirstAtOrAfter(cells, end, c);
        if (beside != end && beside->column == c) addend = &beside->cell;
      } else {
        addend = Lookup(sum_sheet, r, c);
      }
      if (addend != nullptr && addend->HasFormula()) return false;
      CriteriaTextTotals::Total& total = entry->totals.by_key[kCriteria.MatchKey(cell->cell.value.String())];
      if (addend == nullptr || total.error.IsError()) continue;
      if (addend->value.IsError()) {
        total.error = addend->value;
      } else if (addend->value.IsNumeric()) {
        total.sum.Add(addend->value.Number());
      }
    }
    return true;
  };
  bool usable = true;
  if (const SheetRows* flat = FlatRowsFor(criteria_sheet, area.Rows())) {
    auto row = std::lower_bound(flat->rows.begin(), flat->rows.end(), area.top,
                                [](const FlatRow& f, int r) { return f.row < r; });
    const auto last = flat->rows.end();
    constexpr std::ptrdiff_t kAhead = 8;
    for (; usable && row != last && row->row <= area.bottom; ++row) {
      if (last - row > kAhead) {
        const FlatRow& ahead = row[kAhead];
        PrefetchColumn(ahead.cells, ahead.count, area.left);
        if (same_row) PrefetchColumn(ahead.cells, ahead.count, area.left + key.column_offset);
      }
      usable = total_row(row->row, row->cells, row->cells + row->count);
    }
  } else {
    const auto& rows = criteria_sheet.Store().Rows();
    for (auto row = rows.lower_bound(area.top); usable && row != rows.end() && row->first <= area.bottom; ++row)
      usable = total_row(row->first, row->second.data(), row->second.data() + row->second.size());
  }
  entry->usable = usable;
  if (!usable) entry->totals.by_key.clear();
}

}  // namespace platform
