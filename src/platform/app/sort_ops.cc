// The user's sorts: Sort Ascending, Sort Descending and the Sort dialog (row_sort.h).
#include <algorithm>

#include "platform/app/application.h"
#include "platform/app/sort_dialog.h"
#include "platform/app/sort_warning.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

constexpr const char* kNothingToSortMessage =
    "This can't be applied to the selected range. Select a single cell in a range and try again.";

// The user sorts on a protected sheet only where its protection allows sorting, and then
// only cells that are not locked.
bool SortAllowed(const Worksheet& sheet, const Area& rows) {
  if (!sheet.ProtectContents()) return true;
  return sheet.Protection().allow_sorting && !sheet.AnyLocked(rows);
}

// The rows of an AutoFilter list as far as they reach sideways. The desktop sorts the
// filter's columns alone, which tears a row apart where the list's filter leaves out some
// of its columns (an ID column beside the filtered ones): the cells filled next to the
// list in its rows go along.
Area WholeRowsOf(const Worksheet& sheet, Area list) {
  const CellStore& cells = sheet.Store();
  while (list.left > 1 && cells.AnyFilled({list.top, list.left - 1, list.bottom, list.left - 1})) --list.left;
  while (list.right < sheet.Limits().max_columns &&
         cells.AnyFilled({list.top, list.right + 1, list.bottom, list.right + 1}))
    ++list.right;
  return list;
}

}  // namespace

bool Application::MaySort(const SortCheck& may_sort, const Worksheet& sheet, const Area& rows) {
  if (!may_sort || may_sort(sheet, rows)) return true;
  UserMessage(kProtectedCellMessage, kVbExclamation);
  return false;
}

std::optional<Application::SortTarget> Application::SortTargetOf(Worksheet& sheet, const Area& selection,
                                                                 const std::string& sort_caption) {
  // A list with an AutoFilter is sorted whole from any of its cells, and from the cells
  // filled beside it that go along with its rows, less its header row.
  const AutoFilterState* filter = sheet.AutoFilter();
  const std::optional<Area> list =
      filter != nullptr ? std::optional<Area>(WholeRowsOf(sheet, filter->range)) : std::nullopt;
  auto filtered_list = [&](const Area& cells) -> std::optional<SortTarget> {
    if (list && list->Contains(cells)) return SortTarget{*list, true, true};
    return std::nullopt;
  };
  auto guessed = [&](const Area& cells) { return SortTarget{cells, LooksLikeHeaderRow(sheet, cells)}; };
  if (selection.Count() == 1) {
    if (auto in_list = filtered_list(selection)) return in_list;
    const Area region = sheet.RangeOf(selection).CurrentRegion().FirstArea();
    if (region == selection && !sheet.Store().IsFilled(selection.top, selection.left)) {
      UserMessage(kNothingToSortMessage, kVbExclamation);
      return std::nullopt;
    }
    return guessed(region);
  }
  // A selection of whole rows or columns sorts what they hold.
  Area used;
  if (!sheet.Store().Extent(&used) || !used.Intersects(selection)) {
    UserMessage(kNothingToSortMessage, kVbExclamation);
    return std::nullopt;
  }
  const Area cells{std::max(selection.top, used.top), std::max(selection.left, used.left),
                   std::min(selection.bottom, used.bottom), std::min(selection.right, used.right)};
  const Area region = sheet.RangeOf(cells).CurrentRegion().FirstArea();
  if (region == cells) {
    if (auto in_list = filtered_list(cells)) return in_list;
    return guessed(cells);
  }
  // Part of a larger block: sorting it alone would tear its rows apart, so the user is
  // asked first.
  SortWarning warning(sort_caption);
  warning.Show();
  switch (warning.GetAnswer()) {
    case SortWarning::Answer::kExpand:
      if (auto in_list = filtered_list(cells)) return in_list;
      return guessed(region);
    case SortWarning::Answer::kCurrentSelection: return guessed(cells);
    case SortWarning::Answer::kCancel: break;
  }
  Show("sort cancelled");
  return std::nullopt;
}

void Application::SortRows(Worksheet& sheet, const Area& rows, const std::vector<SortKey>& keys) {
  if (!SortAllowed(sheet, rows)) {
    UserMessage(kProtectedCellMessage, kVbExclamation);
    return;
  }
  std::shared_ptr<RowSort> sort;
  try {
    sort = std::make_shared<RowSort>(sheet, rows, keys);
  } catch (const HostError& e) {
    UserMessage(e.what(), kVbExclamation);
    return;
  }
  EndCopyMode();
  MakeUndoable("&Undo Sort", sort, &UndoState::sort);
  const Range sorted = sheet.RangeOf(rows);
  RaiseSheetChange(sheet, sorted);
  Show("sort " + sorted.Address());
}

std::optional<Application::SortTarget> Application::SelectionToSort(const std::string& sort_caption) {
  const Selection selection = GetSelection();
  if (!selection.IsRange()) {
    Show("sort: no cells selected");
    return std::nullopt;
  }
  const Range& range = selection.AsRange();
  Worksheet& sheet = range.Sheet();
  if (range.AreasCount() > 1) {
    UserMessage(kMultipleSelectionsMessage, kVbExclamation);
    return std::nullopt;
  }
  // Refused at once, before the user is asked anything.
  if (sheet.ProtectContents() && !sheet.Protection().allow_sorting) {
    UserMessage(kProtectedCellMessage, kVbExclamation);
    return std::nullopt;
  }
  return SortTargetOf(sheet, range.FirstArea(), sort_caption);
}

void Application::UserSort(bool descending) { SortSelection(descending, nullptr); }

void Application::SortSelection(bool descending, const SortCheck& may_sort) {
  const std::optional<SortTarget> target = SelectionToSort("&Sort");
  if (!target) return;
  Worksheet& sheet = GetSelection().AsRange().Sheet();
  Area rows = target->cells;
  if (target->header) ++rows.top;
  if (rows.top > rows.bottom) return Show("sort: no rows below the header");
  const int key = sheet.ActiveCell().FirstArea().left;
  // A selection wider than what it holds sorts by the active cell's column even where that
  // column is empty: blank in every row, the key leaves the order as it was.
  rows.left = std::min(rows.left, key);
  rows.right = std::max(rows.right, key);
  if (!MaySort(may_sort, sheet, rows)) return;
  SortRows(sheet, rows, {SortKey{key, descending}});
}

void Application::UserSortDialog() { SortSelectionByDialog(nullptr); }

void Application::SortSelectionByDialog(const SortCheck& may_sort) {
  const std::optional<SortTarget> target = SelectionToSort("&Sort...");
  if (!target) return;
  Worksheet& sheet = GetSelection().AsRange().Sheet();
  const Area& cells = target->cells;
  std::vector<int> columns;
  std::vector<std::string> first_row;
  for (int column = cells.left; column <= cells.right; ++column) {
    columns.push_back(column);
    first_row.push_back(sheet.Cells(cells.top, column).Text());
  }
  SortDialog dialog;
  dialog.SetColumns(columns, first_row, target->header, sheet.ActiveCell().FirstArea().left);
  // A list's header row holds its filter's drop-downs: sorted into the rows, it would
  // leave the first row of data above the list, where nothing that reads the list counts it.
  dialog.fraHeader.SetEnabled(!target->filter_list);
  dialog.Show();
  if (!dialog.Confirmed()) return Show("sort cancelled");
  const std::vector<SortKey> keys = dialog.Keys();
  Area rows = cells;
  if (dialog.HasHeaderRow()) ++rows.top;
  if (keys.empty() || rows.top > rows.bottom) return Show("sort: nothing to sort");
  if (!MaySort(may_sort, sheet, rows)) return;
  SortRows(sheet, rows, keys);
}

}  // namespace platform
