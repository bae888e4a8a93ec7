// Copy, Cut and the pastes of the Application, by code and by the user.
#include <algorithm>
#include <new>
#include <tuple>

#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

constexpr const char* kRangePasteFailed = "PasteSpecial method of Range class failed";
constexpr const char* kSheetPasteFailed = "PasteSpecial method of Worksheet class failed";
constexpr const char* kPasteShapeMessage =
    "The information cannot be pasted because the Copy area and the paste area are not the same size and shape.";

[[noreturn]] void Fail(const std::string& text) { throw HostError(kErrObjectModel, text); }

// The most positions the text of one copy may span (a quarter of a gigabyte of tabs).
constexpr long long kMostCopiedPositions = 1LL << 28;

// One side of the paste area: a single row (column) takes the source's size, a multiple
// of the source's size tiles it; anything else does not fit.
int PasteSide(int target, int source, const char* failure) {
  if (target == 1) return source;
  if (target % source == 0) return target;
  Fail(failure);
}

// Writes `rows` of text fields from the top left of `dest`, the area they span, as typed
// entries; empty fields clear their cell. The blocks of array formulas and data tables
// the paste takes whole go, as typing over them does; protection and the blocks taken in
// part are checked by the caller.
void WriteFields(Worksheet& sheet, const Area& dest, const std::vector<std::vector<std::string>>& rows) {
  sheet.DissolveBlocks({dest});
  const int row = dest.top, column = dest.left;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      Range cell = sheet.Cells(row + static_cast<int>(r), column + static_cast<int>(c));
      if (rows[r][c].empty()) {
        cell.ClearContents();
      } else {
        cell.SetValue(Variant(rows[r][c]));
      }
    }
  }
}

// Whether every field of `rows` written from the top left of `dest` that is a formula is
// one the host can take in its cell.
bool AllFormulasRead(Worksheet& sheet, const Area& dest, const std::vector<std::vector<std::string>>& rows) {
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& field = rows[r][c];
      if (field.empty() || !ParseTypedEntry(field).is_formula) continue;
      const Range cell = sheet.Cells(dest.top + static_cast<int>(r), dest.left + static_cast<int>(c));
      if (!HostReadsTypedFormula(sheet, cell, field)) return false;
    }
  }
  return true;
}

bool PastesContents(PasteType type) {
  return type == PasteType::All || type == PasteType::Values || type == PasteType::Formulas;
}

// Copy marks are numbered for the whole process, so that a number remembered from one
// application never names another's copy.
long NextCopyMark() {
  static long last = 0;
  return ++last;
}

// Where the copied cells `area` of sheet `sheet_name` lie after `change`, or nullopt when
// the change deleted any of them, inserted cells among them, moved only part of them or
// pushed them off the sheet: the mark would then hold other cells than those copied.
std::optional<Area> FollowedCells(const Area& area, const std::string& sheet_name, const ReferenceAdjustment& change) {
  using Kind = ReferenceAdjustment::Kind;
  if (change.kind == Kind::MoveCells) {
    // Cells moved away from the copy, or onto it, take or overwrite what it copied.
    const std::string& landing_sheet = change.to_sheet.empty() ? change.sheet : change.to_sheet;
    const bool taken = SameSheetName(sheet_name, change.sheet) && change.from.Intersects(area);
    const bool overwritten =
        change.to_workbook.empty() && SameSheetName(sheet_name, landing_sheet) && change.Landing().Intersects(area);
    if (taken || overwritten) return std::nullopt;
    return area;
  }
  const bool rows = change.kind == Kind::InsertRows || change.kind == Kind::DeleteRows;
  const bool insert = change.kind == Kind::InsertRows || change.kind == Kind::InsertColumns;
  // Renames, and another sheet deleted, move no cell here.
  if (!rows && change.kind != Kind::InsertColumns && change.kind != Kind::DeleteColumns) return area;
  if (!SameSheetName(sheet_name, change.sheet)) return area;
  // Lines along the change (rows when rows move) and the band across them that moves.
  const int first = rows ? area.top : area.left;
  const int last = rows ? area.bottom : area.right;
  const int across_first = rows ? area.left : area.top;
  const int across_last = rows ? area.right : area.bottom;
  const int max_line = rows ? change.limits.max_rows : change.limits.max_columns;
  const int band_last =
      change.band_last != 0 ? change.band_last : (rows ? change.limits.max_columns : change.limits.max_rows);
  if (change.band_first > across_last || band_last < across_first) return area;          // beside the band
  if (last < change.first) return area;                                                  // before what moves
  if (change.band_first > across_first || band_last < across_last) return std::nullopt;  // torn apart
  int shift = 0;
  if (insert) {
    if (change.first > first || last + change.count > max_line) return std::nullopt;  // among them, or off the sheet
    shift = change.count;
  } else {
    if (change.first + change.count - 1 >= first) return std::nullopt;  // some of them deleted
    shift = -change.count;
  }
  Area moved = area;
  (rows ? moved.top : moved.left) += shift;
  (rows ? moved.bottom : moved.right) += shift;
  return moved;
}

Area TextArea(int row, int column, const std::vector<std::vector<std::string>>& rows) {
  size_t width = 1;
  for (const auto& fields : rows) width = std::max(width, fields.size());
  return Area{row, column, row + static_cast<int>(rows.size()) - 1, column + static_cast<int>(width) - 1};
}

// A copied block's source areas, each with its (row, column) offset in the block.
using BlockParts = std::vector<std::pair<Area, std::pair<int, int>>>;

// The rows of a block, counted from 0 and ascending, that lie on rows the sheet's
// AutoFilter hides. While one of its criteria is on, every hidden data row of the filter
// range counts as one it hid: the file keeps no difference between those and rows hidden
// there by hand, and the desktop takes them alike. A row hidden outside the filter range,
// or while no criterion is on, was hidden by hand.
std::vector<int> FilteredBlockRows(const Worksheet& sheet, const BlockParts& parts) {
  std::vector<int> rows;
  const AutoFilterState* filter = sheet.AutoFilter();
  if (filter == nullptr || !sheet.FilterMode()) return rows;
  for (const auto& [area, offset] : parts) {
    const int last = std::min(area.bottom, filter->range.bottom);
    for (int row = std::max(area.top, filter->range.top + 1); row <= last; ++row) {
      if (sheet.RowHidden(row)) rows.push_back(offset.first + row - area.top);
    }
  }
  // Areas side by side share their rows.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// `parts` without the block rows `left_out` (ascending): each area split into its runs of
// rows that stay, each run moved up by the rows left out above it.
BlockParts WithoutRows(const BlockParts& parts, const std::vector<int>& left_out) {
  BlockParts kept;
  for (const auto& [area, offset] : parts) {
    int top = area.top;
    while (top <= area.bottom) {
      const int block_row = offset.first + top - area.top;
      const auto next = std::lower_bound(left_out.begin(), left_out.end(), block_row);
      if (next != left_out.end() && *next == block_row) {
        ++top;
        continue;
      }
      const int bottom =
          next == left_out.end() ? area.bottom : std::min(area.bottom, area.top + *next - offset.first - 1);
      const int above = static_cast<int>(next - left_out.begin());
      kept.push_back({Area{top, area.left, bottom, area.right}, {block_row - above, offset.second}});
      top = bottom + 1;
    }
  }
  return kept;
}

// How a block is pasted: the order of its parts for the first tile, and whether the other
// tiles are copies of the first rather than of the source.
struct PastePlan {
  std::vector<size_t> order;
  bool from_first_tile = false;
};

// A paste writes its block part by part and tile by tile, while the source it reads may lie
// under the paste area (a cut pasted over itself, a filtered list whose rows close up over
// rows it left out). Each part is read before any write covers it: the parts of the first
// tile go in an order that reads every part before another part is written over it, and
// when the tiles cover the source, the later tiles copy the first instead. Parts that
// could only be written over one another before being read cannot be pasted: nothing is
// written, and `failure` is raised.
PastePlan PlanPaste(const Worksheet& from, const Worksheet& to, const BlockParts& parts, int rows, int columns,
                    const Area& dest, const char* failure) {
  PastePlan plan;
  const size_t n = parts.size();
  auto landing = [&](size_t i, int top, int left) {
    const auto& [area, offset] = parts[i];
    return Area{top + offset.first, left + offset.second, top + offset.first + area.Rows() - 1,
                left + offset.second + area.Columns() - 1};
  };
  if (&from != &to) {
    for (size_t i = 0; i < n; ++i) plan.order.push_back(i);
    return plan;
  }
  // Part j must be read before part i is written when i lands on j's cells.
  std::vector<std::vector<size_t>> after(n);
  std::vector<int> waiting(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const Area lands = landing(i, dest.top, dest.left);
    for (size_t j = 0; j < n; ++j) {
      if (i != j && lands.Intersects(parts[j].first)) {
        after[j].push_back(i);
        ++waiting[i];
      }
    }
  }
  std::vector<size_t> ready;
  for (size_t i = n; i-- > 0;)
    if (waiting[i] == 0) ready.push_back(i);
  while (!ready.empty()) {
    const size_t i = ready.back();
    ready.pop_back();
    plan.order.push_back(i);
    for (size_t k : after[i])
      if (--waiting[k] == 0) ready.push_back(k);
  }
  if (plan.order.size() != n) Fail(failure);
  // Once a tile has written over the source, the tiles after it would read what it wrote.
  const bool tiled = dest.Rows() > rows || dest.Columns() > columns;
  for (const auto& part : parts) {
    if (tiled && part.first.Intersects(dest)) plan.from_first_tile = true;
  }
  return plan;
}

// Pastes `block` of `source` into `dest` as planned (PlanPaste), each tile's cells from the
// source or from the first tile.
void PasteTiles(const Range& source, const BlockParts& parts, int rows, int columns, Worksheet& sheet, const Area& dest,
                PasteType type, const PastePlan& plan) {
  // The rules are read before any tile is written, and come over once for every tile.
  if (type == PasteType::All || type == PasteType::Validation) {
    std::vector<BlockPart> block;
    for (const auto& [area, offset] : parts) block.push_back(BlockPart{area, offset.first, offset.second});
    PasteValidation(source.Sheet(), block, rows, columns, sheet, dest);
  }
  for (size_t i : plan.order) {
    const auto& [area, offset] = parts[i];
    source.Sheet().RangeOf(area).CopyCellsTo(sheet.Cells(dest.top + offset.first, dest.left + offset.second), type);
  }
  const Area first{dest.top, dest.left, dest.top + rows - 1, dest.left + columns - 1};
  for (int top = dest.top; top <= dest.bottom; top += rows) {
    for (int left = dest.left; left <= dest.right; left += columns) {
      if (top == dest.top && left == dest.left) continue;
      if (plan.from_first_tile) {
        sheet.RangeOf(first).CopyCellsTo(sheet.Cells(top, left), type);
        continue;
      }
      for (const auto& [area, offset] : parts) {
        source.Sheet().RangeOf(area).CopyCellsTo(sheet.Cells(top + offset.first, left + offset.second), type);
      }
    }
  }
}

}  // namespace

Application::CopyBlock Application::BlockOf(const Range& source, bool cut) const {
  CopyBlock block;
  std::vector<Area> areas = source.AreaList();
  if (areas.size() == 1) {
    block.rows = areas[0].Rows();
    block.columns = areas[0].Columns();
    block.parts.push_back({areas[0], {0, 0}});
  } else {
    block = BlockOfAreas(std::move(areas), cut);
  }
  // A copy or cut of a filtered list takes the rows it shows, as the desktop's copy does.
  // A selection of hidden rows alone is taken as it stands: a copy holds a row at least.
  const std::vector<int> filtered = FilteredBlockRows(source.Sheet(), block.parts);
  if (filtered.empty() || static_cast<int>(filtered.size()) == block.rows) return block;
  block.parts = WithoutRows(block.parts, filtered);
  block.rows -= static_cast<int>(filtered.size());
  // The rows shown of a cut are one block to move, or they are several areas.
  if (cut && block.parts.size() > 1) Fail(kMultipleSelectionsMessage);
  return block;
}

Application::CopyBlock Application::BlockOfAreas(std::vector<Area> areas, bool cut) const {
  CopyBlock block;
  if (cut) Fail(kMultipleSelectionsMessage);
  auto same = [&](auto key) {
    return std::all_of(areas.begin(), areas.end(), [&](const Area& a) { return key(a) == key(areas[0]); });
  };
  bool side_by_side = same([](const Area& a) { return std::make_pair(a.top, a.bottom); });
  bool stacked = same([](const Area& a) { return std::make_pair(a.left, a.right); });
  if (!side_by_side && !stacked) Fail(kMultipleSelectionsMessage);
  // The host copies the areas in sheet order, whatever order they were selected in.
  if (side_by_side) {
    std::sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) { return a.left < b.left; });
    block.rows = areas[0].Rows();
    for (const Area& a : areas) {
      block.parts.push_back({a, {0, block.columns}});
      block.columns += a.Columns();
    }
  } else {
    std::sort(areas.begin(), areas.end(), [](const Area& a, const Area& b) { return a.top < b.top; });
    block.columns = areas[0].Columns();
    for (const Area& a : areas) {
      block.parts.push_back({a, {block.rows, 0}});
      block.rows += a.Rows();
    }
  }
  return block;
}

Area Application::PasteArea(const Range& target, const CopyBlock& block, const char* failure) const {
  if (target.AreasCount() > 1) Fail(kMultipleSelectionsMessage);
  const Area& t = target.FirstArea();
  int rows = PasteSide(t.Rows(), block.rows, failure);
  int columns = PasteSide(t.Columns(), block.columns, failure);
  const SheetLimits& limits = target.Sheet().Limits();
  if (t.top + rows - 1 > limits.max_rows || t.left + columns - 1 > limits.max_columns) Fail(failure);
  return Area{t.top, t.left, t.top + rows - 1, t.left + columns - 1};
}

void Application::Copy(const Range& source) { PutOnClipboard(source, BlockOf(source, false)); }

void Application::Cut(const Range& source) {
  PutOnClipboard(source, BlockOf(source, true));
  cut_copy_mode_ = kXlCutMode;
}

void Application::CopyAgain(const CopiedCells& taken) {
  PutOnClipboard(taken.cells, CopyBlock{taken.rows, taken.columns, taken.parts});
}

// The text of a copy stops at the last row and column of the sheet's used range, as the
// desktop host's does: Select All then Copy costs what the sheet holds, not the billions
// of positions a whole sheet spans. Only the cells that exist are read.
void Application::PutOnClipboard(const Range& source, CopyBlock block) {
  Worksheet& sheet = source.Sheet();
  Area used;
  const bool any = sheet.Store().Extent(&used);
  int rows = 1, columns = 1;
  std::vector<PlacedText> texts;
  for (const auto& part : block.parts) {
    // Named, not bound: a lambda below reads them, and clang 14 captures no structured binding.
    const Area& area = part.first;
    const auto& offset = part.second;
    if (!any) continue;
    rows = std::max(rows, offset.first + std::min(area.bottom, used.bottom) - area.top + 1);
    columns = std::max(columns, offset.second + std::min(area.right, used.right) - area.left + 1);
    sheet.ForEachCell(area, [&](int row, int column, const Cell&) {
      std::string text = sheet.Cells(row, column).Text();
      if (!text.empty())
        texts.push_back({offset.first + row - area.top, offset.second + column - area.left, std::move(text)});
    });
  }
  std::sort(texts.begin(), texts.end(), [](const PlacedText& a, const PlacedText& b) {
    return std::tie(a.row, a.column) < std::tie(b.row, b.column);
  });
  // A block this large takes a byte per position at least: more than the host can hold.
  if (static_cast<long long>(rows) * columns > kMostCopiedPositions) throw std::bad_alloc();
  clipboard_.SetHostText(CellTextBlock(rows, columns, texts));
  copy_source_ = source;
  copy_block_ = std::move(block);
  copy_mark_ = NextCopyMark();
  cut_copy_mode_ = kXlCopyMode;
}

Application::CopiedCells Application::CellsOf(const Range& source, const CopyBlock& block) {
  std::vector<Area> areas;
  for (const auto& part : block.parts) areas.push_back(part.first);
  return CopiedCells{Range(source.Parent(), std::move(areas)), block.rows, block.columns, block.parts};
}

std::optional<Application::CopiedCells> Application::CopyTaken() const {
  if (cut_copy_mode_ == 0 || !copy_source_) return std::nullopt;
  return CellsOf(*copy_source_, copy_block_);
}

std::optional<Range> Application::CopySource() const {
  if (cut_copy_mode_ == 0) return std::nullopt;
  return copy_source_;
}

void Application::EndCopyMode() {
  cut_copy_mode_ = 0;
  copy_source_.reset();
  copy_block_ = CopyBlock{};
  copy_mark_ = 0;
  // The host's copy leaves the clipboard with its copy mode: pasted afterwards as text, a
  // cut would land a second time while its cells stay where they were. Another program's
  // text stays.
  if (clipboard_.OwnedByHost()) clipboard_.Clear();
}

void Application::FollowCopyMark(const Workbook& book, const ReferenceAdjustment& change) {
  if (cut_copy_mode_ == 0 || !copy_source_) return;
  const std::shared_ptr<Worksheet> sheet = copy_source_->Parent();
  // A sheet deleted takes the copied cells with it.
  if (sheet->IsDeleted()) return EndCopyMode();
  // Another book's change moves nothing here; a rename of this book's sheet or of the book
  // leaves the cells where they are.
  if (&sheet->Book() != &book || !change.workbook.empty()) return;
  const std::string& name = sheet->Name();
  std::vector<Area> areas;
  for (const Area& area : copy_source_->AreaList()) {
    std::optional<Area> followed = FollowedCells(area, name, change);
    if (!followed) return EndCopyMode();
    areas.push_back(*followed);
  }
  CopyBlock block = copy_block_;
  for (auto& part : block.parts) {
    std::optional<Area> followed = FollowedCells(part.first, name, change);
    if (!followed) return EndCopyMode();
    part.first = *followed;
  }
  copy_source_ = Range(sheet, std::move(areas));
  copy_block_ = std::move(block);
}

void Application::PasteSpecial(const Range& target, PasteType type) {
  // A cut cannot be pasted special: the host only moves it with a plain paste.
  if (cut_copy_mode_ != kXlCopyMode || !copy_source_) Fail(kRangePasteFailed);
  Range source = *copy_source_;
  const CopyBlock& block = copy_block_;
  Area dest = PasteArea(target, block, kRangePasteFailed);
  Worksheet& sheet = target.Sheet();
  sheet.CheckCanEdit({dest}, WriteOrigin::Code);
  const PastePlan plan =
      PlanPaste(source.Sheet(), sheet, block.parts, block.rows, block.columns, dest, kRangePasteFailed);
  {
    ChangeBatch batch(*this);
    if (PastesContents(type)) sheet.DissolveBlocks({dest});
    PasteTiles(source, block.parts, block.rows, block.columns, sheet, dest, type, plan);
  }
  RaiseSheetChange(sheet, sheet.RangeOf(dest));
}

void Application::PasteText(Worksheet& sheet) {
  if (ActiveSheet().get() != &sheet || !clipboard_.HasText()) Fail(kSheetPasteFailed);
  std::vector<std::vector<std::string>> rows = SplitTextBlock(clipboard_.Text());
  if (rows.empty()) Fail(kSheetPasteFailed);
  const Area& at = sheet.SelectionAreas().front();
  Area dest = TextArea(at.top, at.left, rows);
  if (dest.bottom > sheet.Limits().max_rows || dest.right > sheet.Limits().max_columns) Fail(kSheetPasteFailed);
  sheet.CheckCanEdit({dest}, WriteOrigin::Code);
  // A paste is whole or not at all: a formula the host cannot read fails it before its
  // first field is written, as locked cells do.
  if (!AllFormulasRead(sheet, dest, rows)) Fail(kSheetPasteFailed);
  {
    ChangeBatch batch(*this);
    WriteFields(sheet, dest, rows);
  }
  RaiseSheetChange(sheet, sheet.RangeOf(dest));
}

// ---------------------------------------------------------------- the user's side

void Application::UserCopy(bool cut) {
  Selection selection = GetSelection();
  if (!selection.IsRange()) {
    Show(std::string(cut ? "cut" : "copy") + ": no cells selected");
    return;
  }
  const Range& range = selection.AsRange();
  try {
    cut ? Cut(range) : Copy(range);
  } catch (const HostError& e) {
    UserMessage(e.what(), kVbExclamation);
    return;
  }
  Show(std::string(cut ? "cut " : "copy ") + range.Address());
}

void Application::UserPasteText(Worksheet& sheet, const Area& at) {
  std::vector<std::vector<std::string>> rows = SplitTextBlock(clipboard_.Text());
  if (rows.empty()) {
    Show("paste: the clipboard is empty");
    return;
  }
  Area dest = TextArea(at.top, at.left, rows);
  try {
    sheet.CheckCanEdit({dest}, WriteOrigin::User);
  } catch (const HostError& e) {
    UserMessage(e.what(), kVbExclamation);
    return;
  }
  // A formula the host cannot read is told as typing it is, before anything is written:
  // the cells stay as they were and the Undo entry before the paste with them.
  if (!AllFormulasRead(sheet, dest, rows)) {
    UserMessage(kFormulaProblemMessage, kVbOKOnly + kVbExclamation);
    return;
  }
  // A field that reads as a date, a percentage or an amount gives a General cell a format
  // of its own, as typing it does: the Undo takes it back.
  MakeUndoableChange(
      "&Undo Paste", sheet, {dest},
      [&] {
        ChangeBatch batch(*this);
        WriteFields(sheet, dest, rows);
      },
      true);
  RaiseSheetChange(sheet, sheet.RangeOf(dest));
  Show("paste text " + sheet.RangeOf(dest).Address());
}

void Application::UserPaste() {
  Selection selection = GetSelection();
  if (!selection.IsRange()) {
    Show("paste: no cells selected");
    return;
  }
  Range target = selection.AsRange();
  Worksheet& sheet = target.Sheet();
  if (cut_copy_mode_ == 0 || !copy_source_) {
    if (clipboard_.HasText()) return UserPasteText(sheet, target.FirstArea());
    Show("paste: nothing to paste");
    return;
  }
  Range source = *copy_source_;
  // A cut moves the one block it took: its rows shown when it was made.
  if (cut_copy_mode_ == kXlCutMode) return UserMove(Range(source.Parent(), {copy_block_.parts.front().first}), target);
  CopyBlock block;
  Area dest;
  PastePlan plan;
  try {
    block = copy_block_;
    dest = PasteArea(target, block, kPasteShapeMessage);
    sheet.CheckCanEdit({dest}, WriteOrigin::User);
    plan = PlanPaste(source.Sheet(), sheet, block.parts, block.rows, block.columns, dest, kPasteShapeMessage);
  } catch (const HostError& e) {
    UserMessage(e.what(), kVbExclamation);
    return;
  }
  MakeUndoableChange("&Undo Paste", sheet, {dest}, [&] {
    ChangeBatch batch(*this);
    // The blocks the paste takes whole go, as typing over them does: each tile takes part
    // of one.
    sheet.DissolveBlocks({dest});
    PasteTiles(source, block.parts, block.rows, block.columns, sheet, dest, PasteType::All, plan);
  }, true);
  RaiseSheetChange(sheet, sheet.RangeOf(dest));
  Show("paste " + sheet.RangeOf(dest).Address());
}

// A cut pasted moves the cells, within their book or into another (cell_move.h).
void Application::UserMove(const Range& source, const Range& target) {
  std::shared_ptr<CellMove> move;
  try {
    // A cut lands in one block at the target's first cell.
    if (target.AreasCount() > 1) Fail(kMultipleSelectionsMessage);
    move = std::make_shared<CellMove>(source, target, WriteOrigin::User);
  } catch (const HostError& e) {
    UserMessage(e.what(), kVbExclamation);
    return;
  }
  MakeUndoable("&Undo Paste", move, &UndoState::move);
  EndCopyMode();
  clipboard_.Clear();
  const Range& dest = move->Destination();
  RaiseSheetChange(dest.Sheet(), dest);
  RaiseSheetChange(source.Sheet(), move->Source());
  Show("paste " + dest.Address());
}

void Application::UserClear() {
  Selection selection = GetSelection();
  if (!selection.IsRange()) {
    Show("clear: no cells selected");
    return;
  }
  const Range& range = selection.AsRange();
  Worksheet& sheet = range.Sheet();
  try {
    sheet.CheckUserCanEdit(range);
  } catch (const HostError& e) {
    UserMessage(e.what(), kVbExclamation);
    return;
  }
  EndCopyMode();
  MakeUndoableChange("&Undo Clear", sheet, range.AreaList(), [&] {
    ChangeBatch batch(*this);
    range.ClearContents();
  });
  RaiseSheetChange(sheet, range);
  Show("clear " + range.Address());
}

void Application::UserEnter() {
  // With a copy pending, Enter pastes it and ends the copy mode.
  if (cut_copy_mode_ != 0) {
    Show("key Enter: paste");
    UserPaste();
    EndCopyMode();
    return;
  }
  std::shared_ptr<Worksheet> sheet = ActiveSheet();
  Selection selection = GetSelection();
  if (!sheet || !selection.IsRange()) {
    Show("key Enter: no cells selected");
    return;
  }
  const Range& range = selection.AsRange();
  Range active = sheet->ActiveCell();
  int row = active.Row(), column = active.Column();
  if (range.Count() == 1) {
    int next = std::min(row + 1, sheet->Limits().max_rows);
    Range cell = sheet->Cells(next, column);
    Show("key Enter: move to " + cell.Address());
    Select(cell);
    return;
  }
  // Inside a larger selection the active cell walks down, then to the next column, then
  // to the next area, without changing the selection.
  std::vector<Area> areas = sheet->SelectionAreas();
  size_t index = 0;
  while (index < areas.size() && !areas[index].Contains(row, column)) ++index;
  if (index == areas.size()) index = 0;
  const Area& a = areas[index];
  if (row < a.bottom) {
    ++row;
  } else if (column < a.right) {
    row = a.top;
    ++column;
  } else {
    const Area& n = areas[(index + 1) % areas.size()];
    row = n.top;
    column = n.left;
  }
  sheet->SetSelection(areas, row, column);
  Show("key Enter: active cell " + sheet->Cells(row, column).Address());
}

}  // namespace platform
