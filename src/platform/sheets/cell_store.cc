#include "platform/sheets/cell_store.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace platform {

namespace {
// Rows up to this many cells grow one cell at a time.
constexpr size_t kShortRow = 32;
}  // namespace

// Cells are most of a sheet's memory, and a book opened or saved spends its time mostly
// on bringing that memory in: an entry is no larger than its cell, and a cell four words.
static_assert(sizeof(CellStore::Entry) == sizeof(Cell));
static_assert(sizeof(Cell) <= 32);

CellStore::Row::iterator CellStore::LowerBound(Row& row, int column) {
  if (!row.empty() && row.back().column < column) return row.end();
  return std::lower_bound(row.begin(), row.end(), column, [](const Entry& e, int c) { return e.column < c; });
}

CellStore::Row::const_iterator CellStore::LowerBound(const Row& row, int column) {
  if (!row.empty() && row.back().column < column) return row.end();
  return std::lower_bound(row.begin(), row.end(), column, [](const Entry& e, int c) { return e.column < c; });
}

namespace {
// The first row at or below `row` of `rows` (a store's row map, const or not). A block
// written down the sheet asks about its last row, or the rows below it, again and again:
// those are found without a search.
template <typename Rows>
auto RowsFrom(Rows& rows, int row) {
  if (rows.empty() || std::prev(rows.end())->first < row) return rows.end();
  if (std::prev(rows.end())->first == row) return std::prev(rows.end());
  return rows.lower_bound(row);
}
}  // namespace

const Cell* CellStore::Find(int row, int column) const {
  auto r = RowsFrom(rows_, row);
  if (r == rows_.end() || r->first != row) return nullptr;
  auto it = LowerBound(r->second, column);
  return it != r->second.end() && it->column == column ? &it->cell : nullptr;
}

Cell* CellStore::Find(int row, int column) {
  Touch(row, column);
  return FindForValue(row, column);
}

Cell* CellStore::FindForValue(int row, int column) {
  return const_cast<Cell*>(static_cast<const CellStore*>(this)->Find(row, column));
}

void CellStore::TightenRow(int row) {
  auto r = rows_.find(row);
  if (r != rows_.end()) TightenRow(r->second);
}

void CellStore::TightenRow(Row& cells) {
  if (cells.capacity() > cells.size()) {
    cells.shrink_to_fit();
    layout_.Renew();
  }
}

CellStore::Row* CellStore::FindRow(int row) {
  auto r = rows_.find(row);
  return r != rows_.end() ? &r->second : nullptr;
}

Cell* CellStore::FindIn(Row* cells, int row, int column) {
  Touch(row, column);
  if (cells == nullptr) return nullptr;
  auto it = LowerBound(*cells, column);
  return it != cells->end() && it->column == column ? &it->cell : nullptr;
}

Cell& CellStore::ObtainIn(Row*& cells, int row, int column, uint32_t format, size_t row_cells) {
  Touch(row, column);
  if (cells == nullptr) cells = &RowFor(row);
  return ObtainInRow(*cells, column, format, row_cells);
}

void CellStore::AppendRow(int row, Row cells) {
  if (cells.empty()) return;
  if (!rows_.empty() && std::prev(rows_.end())->first >= row)
    throw std::logic_error("CellStore::AppendRow: the row is not below the last one");
  rows_.emplace_hint(rows_.end(), row, std::move(cells));
  TouchAll();
}

void CellStore::ReplaceWith(CellStore&& other) {
  const uint64_t version = std::max(formula_version_, other.formula_version_);
  rows_ = std::move(other.rows_);
  other.rows_.clear();
  other.layout_.Renew();
  formula_version_ = version;
  TouchAll();
}

Cell& CellStore::Obtain(int row, int column, uint32_t format, size_t row_cells) {
  Touch(row, column);
  return ObtainInRow(RowFor(row), column, format, row_cells);
}

CellStore::Row& CellStore::RowFor(int row) {
  // Appending rows in order, and writing the last row again, are the common cases.
  const auto at = RowsFrom(rows_, row);
  if (at != rows_.end() && at->first == row) return at->second;
  return rows_.emplace_hint(at, row, Row())->second;
}

Cell& CellStore::ObtainInRow(Row& cells, int column, uint32_t format, size_t row_cells) {
  auto it = LowerBound(cells, column);
  if (it != cells.end() && it->column == column) return it->cell;
  layout_.Renew();
  if (cells.capacity() == 0 && row_cells > 0) {
    cells.reserve(row_cells);
    it = cells.begin();
  } else if (cells.size() == cells.capacity()) {
    // A row gains its cells a few at a time (a formula column beside a block of
    // constants), and any spare room stays in every row of a large sheet: a short row
    // grows by exactly the cell it gains (copying a few cells is cheap), a long one by a
    // quarter so that filling it stays linear.
    const size_t at = static_cast<size_t>(it - cells.begin());
    cells.reserve(cells.size() + (cells.size() < kShortRow ? 1 : cells.size() / 4));
    it = cells.begin() + static_cast<std::ptrdiff_t>(at);
  }
  if (extent_known_) {
    extent_left_ = std::min(extent_left_, column);
    extent_right_ = std::max(extent_right_, column);
  }
  return cells.emplace(it, column, format)->cell;
}

void CellStore::Reformat(const Area& area, const std::function<uint32_t(uint32_t)>& reformat,
                         const std::function<uint32_t(int, int)>& shown) {
  // `next` is the first stored row at or after the one visited: rows are found by walking
  // down beside the area, and a row created for it goes in just before `next`.
  auto next = rows_.lower_bound(area.top);
  const auto width = static_cast<size_t>(area.right - area.left + 1);
  for (int row = area.top; row <= area.bottom; ++row) {
    while (next != rows_.end() && next->first < row) ++next;
    Row* cells = next != rows_.end() && next->first == row ? &next->second : nullptr;
    for (int column = area.left; column <= area.right; ++column) {
      if (cells != nullptr) {
        auto it = LowerBound(*cells, column);
        if (it != cells->end() && it->column == column) {
          Touch(row, column);
          it->cell.format = reformat(it->cell.format);
          continue;
        }
      }
      const uint32_t base = shown(row, column);
      const uint32_t changed = reformat(base);
      if (changed == base) continue;
      Touch(row, column);
      if (cells == nullptr) cells = &rows_.emplace_hint(next, row, Row())->second;
      ObtainInRow(*cells, column, changed, width);
    }
  }
}

void CellStore::Erase(int row, int column) {
  extent_known_ = false;
  layout_.Renew();
  auto r = rows_.find(row);
  if (r == rows_.end()) return;
  auto it = LowerBound(r->second, column);
  if (it != r->second.end() && it->column == column) r->second.erase(it);
  if (r->second.empty()) rows_.erase(r);
}

void CellStore::EraseArea(const Area& area) {
  extent_known_ = false;
  layout_.Renew();
  for (auto r = rows_.lower_bound(area.top); r != rows_.end() && r->first <= area.bottom;) {
    Row& cells = r->second;
    auto from = LowerBound(cells, area.left);
    auto to = LowerBound(cells, area.right + 1);
    cells.erase(from, to);
    r = cells.empty() ? rows_.erase(r) : std::next(r);
  }
}

long long CellStore::CellCount() const {
  long long count = 0;
  for (const auto& [row, cells] : rows_) count += static_cast<long long>(cells.size());
  return count;
}

bool CellStore::Extent(Area* extent) const {
  if (rows_.empty()) return false;
  if (!extent_known_) {
    int left = 1 << 30, right = 0;
    for (const auto& [row, cells] : rows_) {
      left = std::min(left, cells.front().column);
      right = std::max(right, cells.back().column);
    }
    extent_left_ = left;
    extent_right_ = right;
    extent_known_ = true;
  }
  *extent = Area{rows_.begin()->first, extent_left_, std::prev(rows_.end())->first, extent_right_};
  return true;
}

void CellStore::ForEach(const Area& area, const std::function<void(int, int, const Cell&)>& visit) const {
  for (auto r = RowsFrom(rows_, area.top); r != rows_.end() && r->first <= area.bottom; ++r) {
    for (auto it = LowerBound(r->second, area.left); it != r->second.end() && it->column <= area.right; ++it)
      visit(r->first, it->column, it->cell);
  }
}

void CellStore::ForEachMutable(const Area& area, const std::function<void(int, int, Cell&)>& visit) {
  TouchAll();
  for (auto r = RowsFrom(rows_, area.top); r != rows_.end() && r->first <= area.bottom; ++r) {
    for (auto it = LowerBound(r->second, area.left); it != r->second.end() && it->column <= area.right; ++it)
      visit(r->first, it->column, it->cell);
  }
}

void CellStore::ForEachCell(const std::function<void(int, int, const Cell&)>& visit) const {
  for (const auto& [row, cells] : rows_)
    for (const Entry& e : cells) visit(row, e.column, e.cell);
}

bool CellStore::IsFilled(int row, int column) const {
  const Cell* cell = Find(row, column);
  return cell != nullptr && cell->IsFilled();
}

int CellStore::NextFilledRowDown(int row, int column, int max_row) const {
  for (auto r = rows_.upper_bound(row); r != rows_.end() && r->first <= max_row; ++r) {
    auto it = LowerBound(r->second, column);
    if (it != r->second.end() && it->column == column && it->cell.IsFilled()) return r->first;
  }
  return 0;
}

int CellStore::NextFilledRowUp(int row, int column) const {
  auto r = rows_.lower_bound(row);
  while (r != rows_.begin()) {
    --r;
    auto it = LowerBound(r->second, column);
    if (it != r->second.end() && it->column == column && it->cell.IsFilled()) return r->first;
  }
  return 0;
}

int CellStore::NextFilledColumnRight(int row, int column, int max_column) const {
  auto r = rows_.find(row);
  if (r == rows_.end()) return 0;
  for (auto it = LowerBound(r->second, column + 1); it != r->second.end() && it->column <= max_column; ++it)
    if (it->cell.IsFilled()) return it->column;
  return 0;
}

int CellStore::NextFilledColumnLeft(int row, int column) const {
  auto r = rows_.find(row);
  if (r == rows_.end()) return 0;
  auto it = LowerBound(r->second, column);
  while (it != r->second.begin()) {
    --it;
    if (it->cell.IsFilled()) return it->column;
  }
  return 0;
}

bool CellStore::AnyFilled(const Area& area) const {
  for (auto r = rows_.lower_bound(area.top); r != rows_.end() && r->first <= area.bottom; ++r) {
    for (auto it = LowerBound(r->second, area.left); it != r->second.end() && it->column <= area.right; ++it)
      if (it->cell.IsFilled()) return true;
  }
  return false;
}

namespace {

bool FilledIn(const CellStore::Row& row, int left, int right) {
  auto it =
      std::lower_bound(row.begin(), row.end(), left, [](const CellStore::Entry& e, int c) { return e.column < c; });
  for (; it != row.end() && it->column <= right; ++it)
    if (it->cell.IsFilled()) return true;
  return false;
}

}  // namespace

int CellStore::FilledRunDown(int row, int left, int right) const {
  int last = row - 1;
  for (auto r = rows_.find(row); r != rows_.end() && r->first == last + 1 && FilledIn(r->second, left, right); ++r)
    last = r->first;
  return last;
}

int CellStore::FilledRunUp(int row, int left, int right) const {
  int first = row + 1;
  auto r = rows_.find(row);
  if (r == rows_.end()) return first;
  while (r->first == first - 1 && FilledIn(r->second, left, right)) {
    first = r->first;
    if (r == rows_.begin()) break;
    --r;
  }
  return first;
}

namespace {

// Takes the cells of columns [left, right] out of `row`.
CellStore::Row TakeBand(CellStore::Row& row, int left, int right) {
  auto from =
      std::lower_bound(row.begin(), row.end(), left, [](const CellStore::Entry& e, int c) { return e.column < c; });
  auto to = std::lower_bound(from, row.end(), right + 1, [](const CellStore::Entry& e, int c) { return e.column < c; });
  CellStore::Row band(std::make_move_iterator(from), std::make_move_iterator(to));
  row.erase(from, to);
  return band;
}

// Puts `band` (cells of a column range that `row` holds none of) back into `row`.
void PutBand(CellStore::Row& row, CellStore::Row band) {
  if (band.empty()) return;
  auto at = std::lower_bound(row.begin(), row.end(), band.front().column,
                             [](const CellStore::Entry& e, int c) { return e.column < c; });
  row.insert(at, std::make_move_iterator(band.begin()), std::make_move_iterator(band.end()));
}

}  // namespace

void CellStore::InsertRows(int first, int count, int band_left, int band_right, int max_row, int max_column) {
  TouchAll();
  if (count <= 0) return;
  if (band_left <= 1 && band_right >= max_column) {
    // Entire rows: re-key the rows below, from the bottom up so keys never collide;
    // each re-keyed row goes back just before the one moved previously (O(1) per row).
    // A row is moved out of its node rather than the node extracted: the node goes back
    // to the pool and is taken again at once, and no node handle holds on to the pool
    // (see node_pool.h).
    auto it = rows_.end();
    while (it != rows_.begin()) {
      auto current = std::prev(it);
      if (current->first < first) break;
      const int row = current->first;
      Row cells = std::move(current->second);
      rows_.erase(current);
      if (row + count > max_row) continue;  // pushed off the sheet
      it = rows_.emplace_hint(it, row + count, std::move(cells));
    }
    return;
  }
  // A band of columns: move its cells row by row, bottom up.
  std::vector<int> keys;
  for (auto r = rows_.lower_bound(first); r != rows_.end(); ++r) keys.push_back(r->first);
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
    auto r = rows_.find(*k);
    Row band = TakeBand(r->second, band_left, band_right);
    if (r->second.empty()) rows_.erase(r);
    if (band.empty() || *k + count > max_row) continue;
    PutBand(rows_[*k + count], std::move(band));
  }
}

void CellStore::DeleteRows(int first, int count, int band_left, int band_right, int max_column) {
  TouchAll();
  if (count <= 0) return;
  int end = first + count;  // first row that moves up
  if (band_left <= 1 && band_right >= max_column) {
    rows_.erase(rows_.lower_bound(first), rows_.lower_bound(end));
    for (auto it = rows_.lower_bound(end); it != rows_.end();) {
      auto next = std::next(it);
      const int row = it->first;
      Row cells = std::move(it->second);
      rows_.erase(it);
      rows_.emplace_hint(next, row - count, std::move(cells));
      it = next;
    }
    return;
  }
  for (auto r = rows_.lower_bound(first); r != rows_.end() && r->first < end;) {
    TakeBand(r->second, band_left, band_right);
    r = r->second.empty() ? rows_.erase(r) : std::next(r);
  }
  std::vector<int> keys;
  for (auto r = rows_.lower_bound(end); r != rows_.end(); ++r) keys.push_back(r->first);
  for (int key : keys) {
    auto r = rows_.find(key);
    Row band = TakeBand(r->second, band_left, band_right);
    if (r->second.empty()) rows_.erase(r);
    if (!band.empty()) PutBand(rows_[key - count], std::move(band));
  }
}

void CellStore::InsertColumns(int first, int count, int band_top, int band_bottom, int max_column) {
  TouchAll();
  if (count <= 0) return;
  for (auto r = rows_.lower_bound(band_top); r != rows_.end() && r->first <= band_bottom;) {
    Row& cells = r->second;
    for (auto it = LowerBound(cells, first); it != cells.end(); ++it) it->column += count;
    while (!cells.empty() && cells.back().column > max_column) cells.pop_back();
    r = cells.empty() ? rows_.erase(r) : std::next(r);
  }
}

void CellStore::DeleteColumns(int first, int count, int band_top, int band_bottom) {
  TouchAll();
  if (count <= 0) return;
  for (auto r = rows_.lower_bound(band_top); r != rows_.end() && r->first <= band_bottom;) {
    Row& cells = r->second;
    auto from = LowerBound(cells, first);
    auto to = LowerBound(cells, first + count);
    auto rest = cells.erase(from, to);
    for (; rest != cells.end(); ++rest) rest->column -= count;
    r = cells.empty() ? rows_.erase(r) : std::next(r);
  }
}

namespace {

// The cells of columns [left, right] in `row`, as a range of it.
template <typename Row>
auto BandOf(Row& row, int left, int right) {
  auto from =
      std::lower_bound(row.begin(), row.end(), left, [](const CellStore::Entry& e, int c) { return e.column < c; });
  auto to = std::lower_bound(from, row.end(), right + 1, [](const CellStore::Entry& e, int c) { return e.column < c; });
  return std::pair(from, to);
}

// Moves the cells of columns [left, right] from `from` into `to`, which holds none of them
// and has the room for them; `from` keeps the rest.
void MoveBand(CellStore::Row& from, CellStore::Row& to, int left, int right) {
  const auto [first, last] = BandOf(from, left, right);
  if (first == last) return;
  const auto at = BandOf(to, left, right).first;
  to.insert(at, std::make_move_iterator(first), std::make_move_iterator(last));
  from.erase(first, last);
}

}  // namespace

void CellStore::PermuteRows(const Area& area, const std::vector<int>& sources) {
  const size_t count = sources.size();
  if (count != static_cast<size_t>(area.Rows())) throw std::logic_error("CellStore::PermuteRows: not one source a row");
  TouchAll();
  // Each place's row, made (empty) where a place without cells receives some; an empty
  // row is taken out again at the end. Whether some row also holds cells outside the
  // columns, whose rows then cannot change places whole.
  std::vector<Row*> rows(count, nullptr);
  bool partial = false;
  for (auto r = rows_.lower_bound(area.top); r != rows_.end() && r->first <= area.bottom; ++r) {
    rows[static_cast<size_t>(r->first - area.top)] = &r->second;
    const Row& cells = r->second;
    partial = partial || (!cells.empty() && (cells.front().column < area.left || cells.back().column > area.right));
  }
  auto band_size = [&](const Row* row) -> size_t {
    if (row == nullptr) return 0;
    const auto [first, last] = BandOf(*row, area.left, area.right);
    return static_cast<size_t>(last - first);
  };
  auto erase_empty_rows = [&] {
    for (auto r = rows_.lower_bound(area.top); r != rows_.end() && r->first <= area.bottom;)
      r = r->second.empty() ? rows_.erase(r) : std::next(r);
  };
  // A row held apart while the rows of its cycle move up to its place.
  Row held;
  try {
    for (size_t place = 0; place < count; ++place) {
      const size_t from = static_cast<size_t>(sources[place] - area.top);
      if (rows[place] == nullptr && rows[from] != nullptr && band_size(rows[from]) > 0)
        rows[place] = &rows_.try_emplace(area.top + static_cast<int>(place)).first->second;
    }
    if (partial) {
      // Every row moves by its cells, into room made beforehand.
      size_t widest = 0;
      for (size_t place = 0; place < count; ++place) {
        if (rows[place] == nullptr) continue;
        const size_t from = static_cast<size_t>(sources[place] - area.top);
        const size_t own = band_size(rows[place]), incoming = band_size(rows[from]);
        rows[place]->reserve(rows[place]->size() - own + incoming);
        widest = std::max(widest, own);
      }
      held.reserve(widest);
    }
  } catch (...) {
    erase_empty_rows();
    throw;
  }
  // Each cycle of the permutation: the first place's row is held apart, each place then
  // receives its source's row, and the last the one held.
  std::vector<bool> done(count);
  for (size_t start = 0; start < count; ++start) {
    if (done[start]) continue;
    done[start] = true;
    size_t place = start;
    size_t from = static_cast<size_t>(sources[place] - area.top);
    if (from == start) continue;
    auto take = [&](Row* row, Row& into) {
      if (row == nullptr) return;
      if (partial) {
        MoveBand(*row, into, area.left, area.right);
      } else {
        into = std::move(*row);
        row->clear();
      }
    };
    if (rows[start] != nullptr) take(rows[start], held);
    while (from != start) {
      if (rows[place] != nullptr) take(rows[from], *rows[place]);
      done[from] = true;
      place = from;
      from = static_cast<size_t>(sources[place] - area.top);
    }
    if (rows[place] != nullptr) take(&held, *rows[place]);
    held.clear();
  }
  erase_empty_rows();
}

void CellStore::Touch(int row, int column) {
  ++formula_version_;
  if (touched_.size() >= kMaxTouched) {
    touched_.clear();
    touched_from_ = formula_version_ - 1;
  }
  touched_.emplace_back(row, column);
}

void CellStore::TouchAll() {
  extent_known_ = false;  // rows and columns may have moved or gone
  layout_.Renew();
  ++formula_version_;
  touched_.clear();
  touched_from_ = formula_version_;
}

bool CellStore::ChangedSince(uint64_t since, std::vector<std::pair<int, int>>* cells) const {
  if (since < touched_from_ || since > formula_version_) return false;
  cells->assign(touched_.begin() + static_cast<std::ptrdiff_t>(since - touched_from_), touched_.end());
  return true;
}

}  // namespace platform
