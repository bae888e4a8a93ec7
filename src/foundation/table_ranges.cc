#include "foundation/table_ranges.h"

#include <algorithm>

#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/sort.h"
#include "foundation/undo.h"
#include "platform/sheets/entry_rows.h"
#include "platform/values/host_error.h"

namespace velmora {
namespace {

using platform::Area;
using platform::Range;
using platform::Variant;

constexpr const char* kModule = "MSupport";
constexpr long kRowBlock = 500;
constexpr long kColumnBlock = 50;
constexpr long kFragmentedGaps = 2000;

void Unite(std::optional<Range>& target, const Range& add) { target = target ? platform::Union(*target, add) : add; }

// Sorts, drops repeats, and gives the number of gaps between neighbours.
long SortUnique(std::vector<long>& numbers) {
  QuickSortArray(numbers, true);
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  long gaps = 0;
  for (size_t i = 1; i < numbers.size(); ++i) gaps += numbers[i] > numbers[i - 1] + 1 ? 1 : 0;
  return gaps;
}

// A cell counts as used when it holds a formula (even one showing "") or a value; the
// Formula block gives both in one read.
bool bUsed(const Variant& formula) { return !(formula.IsEmpty() || (formula.IsString() && formula.String().empty())); }

const Variant& Element(const Variant& block, long row, long column) {
  return block.IsArray() ? block.Array()(row, column) : block;
}

}  // namespace

bool bGetSelectedRows(long& lCount, std::vector<long>& vRows, std::optional<Range>& rngSelected, bool& bFragmented,
                      long lFirstRow, long lLastRow) {
  lCount = 0;
  rngSelected.reset();
  return RunInErrorFrame(kModule, "bGetSelectedRows", false, [&] {
    std::optional<Range> selection = gxlApp->Selection();
    if (!selection) return;
    auto ws = selection->Parent();
    if (lLastRow == 0) lLastRow = ws->Limits().max_rows;
    std::vector<long> rows;
    long top = 0, bottom = -1;  // the open block; none while bottom < top
    auto close_block = [&] {
      if (bottom >= top) Unite(rngSelected, ws->Rows(static_cast<int>(top), static_cast<int>(bottom)));
    };
    for (const Area& area : selection->AreaList()) {
      // Rows outside the table take no part, so only the table's part of the area is visited.
      const long from = std::max<long>(area.top, lFirstRow);
      const long to = std::min<long>(area.bottom, lLastRow);
      for (long r = from; r <= to; ++r) {
        // Rows hidden by a filter are never reported, but stay inside their block.
        if (!ws->RowHidden(static_cast<int>(r))) rows.push_back(r - lFirstRow + 1);
        if (bottom < top) {
          top = bottom = r;
        } else if (r == bottom + 1) {
          bottom = r;
        } else if (r == top - 1) {
          top = r;
        } else {
          close_block();
          top = bottom = r;
        }
      }
    }
    close_block();
    if (rows.empty()) {
      bFragmented = false;
      return;
    }
    const long gaps = SortUnique(rows);
    vRows = std::move(rows);
    lCount = static_cast<long>(vRows.size());
    bFragmented = gaps > kFragmentedGaps;
  });
}

bool bGetSelectedColumns(long& lCount, std::vector<long>& vColumns, std::optional<Range>& rngSelected,
                         long lFirstColumn, long lLastColumn, long lTopRow, long lBottomRow) {
  lCount = 0;
  rngSelected.reset();
  return RunInErrorFrame(kModule, "bGetSelectedColumns", false, [&] {
    std::optional<Range> selection = gxlApp->Selection();
    if (!selection) throw platform::HostError(platform::kErrObjectRequired, "Object required");
    auto ws = selection->Parent();
    const int max_rows = ws->Limits().max_rows;
    if (lLastColumn == 0) lLastColumn = ws->Limits().max_columns;
    std::vector<long> columns;
    for (const Area& area : selection->AreaList()) {
      const long from = std::max<long>(area.left, lFirstColumn);
      const long to = std::min<long>(area.right, lLastColumn);
      for (long c = from; c <= to; ++c) {
        const int col = static_cast<int>(c);
        Area part{area.top, col, area.bottom, col};
        if (lBottomRow != 0) {
          const long first_filled = ws->Cells(1, col).End(platform::Direction::Down).Row();
          const long last_filled = ws->Cells(max_rows, col).End(platform::Direction::Up).Row();
          part.top = static_cast<int>(std::min(lTopRow, first_filled));
          part.bottom = static_cast<int>(std::max(lBottomRow, last_filled));
        }
        Unite(rngSelected, ws->RangeOf(part));
        columns.push_back(c - lFirstColumn + 1);
      }
    }
    if (columns.empty()) return;
    SortUnique(columns);
    vColumns = std::move(columns);
    lCount = static_cast<long>(vColumns.size());
  });
}

bool bDeleteManyRows(const std::vector<long>& vRows, long lRowOffset, const std::shared_ptr<platform::Worksheet>& ws) {
  bool screen = true;
  long topmost = vRows.empty() ? 0 : vRows.back() + lRowOffset + 1;
  const bool ok = RunInErrorFrame(
      kModule, "bDeleteManyRows", false,
      [&] {
        gxlApp->SetStatusBar(Variant("Deleting a large number of rows..."));
        DisableScreenUpdating(screen);
        long top = 0, count = 0;  // the open block: rows top .. top + count - 1
        auto delete_block = [&] {
          ws->DeleteRows(static_cast<int>(top), static_cast<int>(count));
          topmost = top;
        };
        for (long i = static_cast<long>(vRows.size()); i >= 1; --i) {
          if (i % 1000 == 0) CheckUserInterrupt("Interrupt deleting rows?");
          const long row = vRows[i - 1] + lRowOffset;
          if (count > 0 && row == top - 1) {
            top = row;
            ++count;
          } else {
            if (count > 0) delete_block();
            top = row;
            count = 1;
          }
        }
        if (count > 0) delete_block();
      },
      // What was deleted stays deleted; the undo learns where the deletion stopped.
      [&] { UNRecordValue(Variant(topmost)); });
  IgnoreErrors([&] { RestoreScreenUpdating(screen); });
  IgnoreErrors([] { gxlApp->SetStatusBar(Variant(false)); });
  return ok;
}

long lLastUsedRow(const Range& rng, long lMaxGap) {
  // A run of empty cells as long as a block (kRowBlock) always ends a column, whatever
  // lMaxGap says.
  const int gap = static_cast<int>(std::clamp(lMaxGap, 0L, kRowBlock - 1));
  long result = rng.Row();
  for (const Range& cell : rng.EachCell()) result = std::max<long>(result, platform::LastEntryRowDown(cell, gap));
  return result;
}

long lLastUsedColumn(const Range& rng) {
  auto& ws = rng.Sheet();
  const long max_columns = ws.Limits().max_columns;
  long result = 0;
  for (const Range& cell : rng.EachCell()) {
    const int row = cell.Row();
    Range last_cell = ws.Cells(row, static_cast<int>(max_columns));
    if (bUsed(last_cell.Formula())) {
      result = std::max(result, max_columns);
      continue;
    }
    long column = std::max<long>(rng.Column(), last_cell.End(platform::Direction::ToLeft).Column());
    while (column < max_columns) {
      const long end = std::min(column + kColumnBlock, max_columns);
      Variant block = ws.RangeOf(Area{row, static_cast<int>(column + 1), row, static_cast<int>(end)}).Formula();
      long last = 0;
      for (long c = column + 1; c <= end; ++c) {
        if (bUsed(Element(block, 1, c - column))) last = c;
      }
      if (last == 0) break;
      column = last;
    }
    result = std::max(result, column);
  }
  return result;
}

void ScrollRowIntoView(const std::shared_ptr<platform::Worksheet>& ws, long lRow) {
  TSavedSelection previous;
  Deref(ws);
  const bool other_sheet = ActiveSheetOf(*gxlApp) != ws;
  if (other_sheet) {
    SaveSelection(previous);
    previous.objPrevSheet = ActiveSheetOf(*gxlApp);
    ActivateSheet(*gxlApp, ws);
  }
  if (std::optional<Range> selection = gxlApp->Selection()) {
    if (lRow > selection->Row() + selection->RowsCount())
      ws->Cells(static_cast<int>(lRow), selection->Column()).Select();
  }
  if (gxlApp->lScrollRow() > lRow) gxlApp->SetScrollRow(std::max(1L, lRow - gxlApp->lVisibleRowCount() + 3));
  if (other_sheet) {
    ActivateSheet(*gxlApp, previous.objPrevSheet);
    RestoreSelection(previous);
  }
}

}  // namespace velmora
