#include "host/clipboard.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/book_settings.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "host/control_events.h"
#include "host/dispatcher.h"
#include "host/main.h"
#include "platform/app/application.h"
#include "platform/app/clipboard.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

namespace {

constexpr const char* kOperation = "DoPaste";
constexpr const char* kUndoCaption = "&Undo Paste";

CContolEvents& Events() {
  CContolEvents* events = ControlEvents();
  if (events == nullptr) Raise(91, "Object variable or With block variable not set");
  return *events;
}

// The shape of a copied block, from its areas as GetRangeShape reads them.
void ShapeOf(const platform::Range& rng, long& lRows, long& lColumns) {
  lRows = 0;
  lColumns = 0;
  int first_row = 0;
  bool first = true;
  for (const platform::Area& area : rng.AreaList()) {
    if (first) {
      lRows = area.Rows();
      lColumns = area.Columns();
      first_row = area.top;
      first = false;
    } else if (area.top != first_row) {
      lRows += area.Rows();  // stacked vertically
    } else {
      lColumns += area.Columns();  // side by side
    }
  }
}

// The source an own paste takes: the remembered cut or copy while it is the range the
// host has marked, else the host's marked range as a plain copy (a copy made outside the
// add-in's keys must not move or clear the stale remembered range). The host's mark
// follows its cells when rows or columns are inserted or deleted: while it is the mark
// made for the remembered range, the range is taken where the mark now lies, so that a
// cut stays a cut and pastes the cells that were cut. Marked again by Undo, the remembered
// range is known by its address.
struct TPasteSource {
  std::optional<platform::Range> rng;
  bool bCut = false;
  long lRows = 0;
  long lColumns = 0;
};

TPasteSource PasteSource() {
  TPasteSource source;
  TCopiedState& state = CopiedState();
  platform::Application& app = HostOrRaise();
  std::optional<platform::Range> marked = app.CopySource();
  if (!marked) return source;
  if (state.mrngCopied && (state.mlCopyMark == app.CopyMark() || *state.mrngCopied == *marked)) {
    state.mrngCopied = marked;
    state.mlCopyMark = app.CopyMark();
    source.rng = state.mrngCopied;
    source.bCut = state.mbCut;
    source.lRows = state.mlCopiedRows;
    source.lColumns = state.mlCopiedColumns;
  } else {
    source.rng = marked;
    ShapeOf(*marked, source.lRows, source.lColumns);
  }
  return source;
}

// The cells of a cut that the paste took, without those it has just written on `sheet`:
// clearing those would destroy the pasted data when source and target overlap.
std::vector<platform::Area> SourceOutsideWritten(const platform::Range& source,
                                                 const std::shared_ptr<platform::Worksheet>& sheet,
                                                 const std::vector<platform::Area>& written) {
  std::vector<platform::Area> rest = source.AreaList();
  if (source.Parent() != sheet) return rest;
  for (const platform::Area& cut : written) {
    std::vector<platform::Area> next;
    for (const platform::Area& area : rest) {
      for (const platform::Area& piece : platform::AreasOutside(area, cut)) next.push_back(piece);
    }
    rest = std::move(next);
  }
  return rest;
}

// What a paste writes into a table whose AutoFilter is set (or whose filter state cannot
// be read): the rows shown only. kOneCell is the single copied cell written into each row
// shown of the paste area; kShownRows the rows a copy took, each into the next row shown;
// kPlain a paste whose area meets no hidden row, which the host pastes as it stands.
enum class TFilteredPath { kPlain, kOneCell, kShownRows };

struct TLanding {
  TFilteredPath path = TFilteredPath::kPlain;
  std::vector<int> rows;  // kShownRows: the row each row written lands on, in order
};

bool bFilteredTableSheet(const platform::Worksheet& sheet) {
  if (glSheetType != shtAccountData && glSheetType != shtBreakdown && glSheetType != shtAdjustments) return false;
  try {
    return sheet.AutoFilterMode();
  } catch (const std::exception&) {
    return true;  // when in doubt, do not write into rows a filter hides
  }
}

// Where a paste of `taken` into `target` (already sized to the block or a whole multiple
// of it) lands. Each row taken goes into the next row shown, counting from the area's
// first row, so a block meeting hidden rows runs on below them; an area of several blocks
// repeats the block over the rows it shows, as many whole times as they hold (once at
// least). Rows shown that run past the sheet fail before anything is written.
// `block_rows` by `block_columns` is the block a copy took, or the text of another program
// (which is pasted once, at the area's first cell: `target` is then the block's size).
TLanding LandingOf(const platform::Range& target, long block_rows, long block_columns, bool bCopy) {
  TLanding landing;
  platform::Worksheet& sheet = target.Sheet();
  if (!bFilteredTableSheet(sheet)) return landing;
  if (bCopy && block_rows == 1 && block_columns == 1) {
    landing.path = TFilteredPath::kOneCell;
    return landing;
  }
  if (target.AreasCount() > 1 || block_rows < 1) return landing;  // the host refuses it
  const platform::Area& area = target.FirstArea();
  int shown = 0;
  for (int row = area.top; row <= area.bottom; ++row) shown += sheet.RowHidden(row) ? 0 : 1;
  const size_t wanted = static_cast<size_t>(std::max<long>(1, shown / block_rows) * block_rows);
  const int last = sheet.Limits().max_rows;
  for (int row = area.top; landing.rows.size() < wanted; ++row) {
    if (row > last) Raise(1004, "PasteSpecial method of Range class failed");
    if (!sheet.RowHidden(row)) landing.rows.push_back(row);
  }
  if (landing.rows.size() != static_cast<size_t>(area.Rows()) || landing.rows.back() != area.bottom) {
    landing.path = TFilteredPath::kShownRows;
  }
  return landing;
}

// The cells a kShownRows paste writes: its rows across the paste area's columns.
platform::Range LandingRange(const platform::Range& target, const std::vector<int>& rows) {
  const platform::Area& area = target.FirstArea();
  std::vector<platform::Area> areas;
  for (int row : rows) {
    if (!areas.empty() && areas.back().bottom + 1 == row) {
      ++areas.back().bottom;
    } else {
      areas.push_back(platform::Area{row, area.left, row, area.right});
    }
  }
  return platform::Range(target.Parent(), std::move(areas));
}

// The cells of `target` in rows shown.
std::vector<platform::Area> RowsShownOf(const platform::Range& target) {
  platform::Worksheet& sheet = target.Sheet();
  std::vector<platform::Area> areas;
  for (const platform::Area& area : target.AreaList()) {
    for (int row = area.top; row <= area.bottom; ++row) {
      if (sheet.RowHidden(row)) continue;
      if (!areas.empty() && areas.back().bottom + 1 == row && areas.back().left == area.left &&
          areas.back().right == area.right) {
        ++areas.back().bottom;
      } else {
        areas.push_back(platform::Area{row, area.left, row, area.right});
      }
    }
  }
  return areas;
}

// Writes the rows `taken` into `rows` of the paste area, formulas only, the block
// repeated down the rows and across the area's columns. Every cell is read before a write
// covers it: where a row lands on a source row, the row reading it goes first, and the
// repeats copy the first block once the paste has written over its source.
void WriteShownRows(const platform::Application::CopiedCells& taken, const platform::Range& target,
                    const std::vector<int>& rows) {
  using platform::Area;
  platform::Worksheet& sheet = target.Sheet();
  const Area& area = target.FirstArea();
  const int block_rows = taken.rows;
  const int block_columns = taken.columns;
  const bool same_sheet = taken.cells.Parent() == target.Parent();

  // Each block row: the source row it is read from, and its pieces with their columns.
  std::vector<int> source_row(block_rows, 0);
  std::vector<std::vector<std::pair<Area, int>>> pieces(block_rows);
  for (const auto& [part, offset] : taken.parts) {
    for (int row = part.top; row <= part.bottom; ++row) {
      const int b = offset.first + row - part.top;
      source_row[b] = row;
      pieces[b].push_back({Area{row, part.left, row, part.right}, offset.second});
    }
  }
  sheet.CheckCanEdit(LandingRange(target, rows).AreaList(), platform::WriteOrigin::Code);

  // The first block: a row whose landing covers another's source waits for that one.
  std::vector<std::vector<int>> after(block_rows);
  std::vector<int> waiting(block_rows, 0);
  bool covers_source = false;
  if (same_sheet) {
    std::map<int, std::vector<int>> read_from;  // source row -> the block rows read there
    for (int i = 0; i < block_rows; ++i) read_from[source_row[i]].push_back(i);
    for (size_t j = 0; j < rows.size(); ++j) {
      const auto readers = read_from.find(rows[j]);
      if (readers == read_from.end()) continue;
      covers_source = true;
      if (j >= static_cast<size_t>(block_rows)) continue;
      for (int i : readers->second) {
        if (i == static_cast<int>(j)) continue;
        after[i].push_back(static_cast<int>(j));
        ++waiting[j];
      }
    }
  }
  std::vector<int> order, ready;
  for (int i = block_rows; i-- > 0;)
    if (waiting[i] == 0) ready.push_back(i);
  while (!ready.empty()) {
    const int i = ready.back();
    ready.pop_back();
    order.push_back(i);
    for (int k : after[i])
      if (--waiting[k] == 0) ready.push_back(k);
  }
  if (static_cast<int>(order.size()) != block_rows) Raise(1004, "PasteSpecial method of Range class failed");

  platform::Worksheet& from = taken.cells.Sheet();
  auto write_row = [&](size_t j) {
    const int row = rows[j];
    const int b = static_cast<int>(j % block_rows);
    if (j >= static_cast<size_t>(block_rows) && covers_source) {
      sheet.RangeOf(Area{rows[b], area.left, rows[b], area.right})
          .CopyTo(sheet.Cells(row, area.left), platform::PasteType::Formulas);
      return;
    }
    for (const auto& [piece, column] : pieces[b]) {
      from.RangeOf(piece).CopyTo(sheet.Cells(row, area.left + column), platform::PasteType::Formulas);
    }
    const Area first{row, area.left, row, area.left + block_columns - 1};
    for (int left = area.left + block_columns; left <= area.right; left += block_columns) {
      sheet.RangeOf(first).CopyTo(sheet.Cells(row, left), platform::PasteType::Formulas);
    }
  };
  for (int i : order) write_row(static_cast<size_t>(i));
  for (size_t j = block_rows; j < rows.size(); ++j) write_row(j);
}

// Writes the lines of another program's text into `rows` from column `left`, a line to a
// row, each field a typed entry as the host's text paste makes it; an empty field clears
// its cell.
void WriteTextRows(const std::string& sText, platform::Worksheet& sheet, const platform::Range& block,
                   const std::vector<int>& rows) {
  const std::vector<std::vector<std::string>> lines = platform::SplitTextBlock(sText);
  sheet.CheckCanEdit(LandingRange(block, rows).AreaList(), platform::WriteOrigin::Code);
  const int left = block.FirstArea().left;
  for (size_t i = 0; i < lines.size() && i < rows.size(); ++i) {
    for (size_t j = 0; j < lines[i].size(); ++j) {
      platform::Range cell = sheet.Cells(rows[i], left + static_cast<int>(j));
      if (lines[i][j].empty()) {
        cell.ClearContents();
      } else {
        cell.SetValue(platform::Variant(lines[i][j]));
      }
    }
  }
}

// Hands a clipboard key back to the host: its own action for `sKey`, with the clipboard
// keys bound again before the next command or selection change.
void HandKeyToHost(const char* sKey) {
  platform::Application& app = HostOrRaise();
  app.OnKey(sKey);
  app.SendKeys(sKey);
  gbRehookClipboardKeys = true;
}

void HandPasteToHost() { HandKeyToHost("+{INSERT}"); }

// Whether the own paste takes a paste now: cells selected on a protected sheet of a known
// kind, with something to paste. Everywhere else the host pastes by itself.
bool bOwnPasteApplies(platform::Application& app) {
  std::shared_ptr<platform::Worksheet> active = app.ActiveSheet();
  bool bProtected = false;
  try {
    bProtected = active && active->ProtectContents();
  } catch (const std::exception&) {
    bProtected = false;  // a sheet without protection state counts as unprotected
  }
  return app.GetSelection().IsRange() && glSheetType != shtNone && glSheetType != shtOther && bProtected &&
         (app.CutCopyMode() != 0 || app.Clipboard().HasText());
}

}  // namespace

TCopiedState& CopiedState() {
  static TCopiedState state;
  return state;
}

void GetRangeShape(const platform::Range& rng) {
  TCopiedState& state = CopiedState();
  ShapeOf(rng, state.mlCopiedRows, state.mlCopiedColumns);
}

void DoCut() {
  ReprotectPendingSheet();
  platform::Application& app = HostOrRaise();
  TCopiedState& state = CopiedState();
  platform::Selection selection = app.GetSelection();
  if (selection.IsRange()) {
    state.mbCut = true;
    state.mrngCopied = selection.AsRange();
    GetRangeShape(*state.mrngCopied);
    // On a book sheet the move happens at paste time, so the host only sees a copy.
    // Elsewhere the cut is the host's own, key and all: a selection it cannot cut (rows a
    // filter shows in several blocks) gets its message box, not a run-time error.
    if (glSheetType != shtNone) {
      app.Copy(*state.mrngCopied);
      state.mlCopyMark = app.CopyMark();
    } else {
      // No mark of an earlier copy may pass for this cut's: the range names the cut.
      state.mlCopyMark = 0;
      HandKeyToHost("^x");
    }
    Events().HookEnter();
  } else {
    state.mrngCopied.reset();
    state.mlCopiedRows = 0;
    state.mlCopiedColumns = 0;
    // A chart or shape is cut by the host itself: the own clipboard keeps no objects.
    HandKeyToHost("^x");
  }
}

void DoCopy() {
  ReprotectPendingSheet();
  platform::Application& app = HostOrRaise();
  TCopiedState& state = CopiedState();
  platform::Selection selection = app.GetSelection();
  if (selection.IsRange()) {
    state.mbCut = false;
    state.mrngCopied = selection.AsRange();
    GetRangeShape(*state.mrngCopied);
    Events().HookEnter();
    app.Copy(*state.mrngCopied);
    state.mlCopyMark = app.CopyMark();
  } else {
    state.mrngCopied.reset();
    state.mlCopiedRows = 0;
    state.mlCopiedColumns = 0;
    // A chart or shape is copied by the host itself: the own clipboard keeps no objects.
    HandKeyToHost("^c");
  }
}

void DoPaste() {
  ReprotectPendingSheet();
  platform::Application& app = HostOrRaise();
  TCopiedState& state = CopiedState();

  if (!bOwnPasteApplies(app)) {
    HandPasteToHost();
    return;
  }
  std::shared_ptr<platform::Worksheet> active = app.ActiveSheet();
  platform::Selection selection = app.GetSelection();
  const bool bCopyMode = app.CutCopyMode() != 0;

  bool bRecording = false;
  try {
    bRecording = true;
    platform::Range target = selection.AsRange();
    TPasteSource source;
    std::optional<platform::Application::CopiedCells> taken;
    long lRows = 0;
    long lColumns = 0;
    if (bCopyMode) {
      source = PasteSource();
      lRows = source.lRows;
      lColumns = source.lColumns;
      // The paste is sized to what the copy or cut took when it was made: a filtered
      // table's rows shown then, each pasted once, and a cut moves only those, so that a
      // row the filter hid stays where it is, whatever the filter shows now.
      if (source.rng) taken = app.CopyTaken();
      // A cut moves the cells it took; without them there is nothing to move, and the
      // paste ends in its failure message.
      if (source.rng && source.bCut && !taken) Raise(kErrObjectNotSet);
      if (taken) {
        lRows = taken->rows;
        lColumns = taken->columns;
      }
    } else {
      GetTextBlockSize(app.Clipboard().Text(), state.mlCopiedRows, state.mlCopiedColumns);
      lRows = state.mlCopiedRows;
      lColumns = state.mlCopiedColumns;
    }
    if (lRows >= 1 && lColumns >= 1 && (target.RowsCount() % lRows != 0 || target.ColumnsCount() % lColumns != 0)) {
      target = target.Cells(1, 1).Resize(static_cast<int>(lRows), static_cast<int>(lColumns));
    }
    // In a filtered table the rows written may run on below the paste area, past the
    // rows the filter hides: those are what is recorded. What the paste writes is what a
    // cut need not clear: a cut cell in a row now hidden is not written, and is cleared.
    // Text from another program is pasted once, at the target's first cell.
    const platform::Range block = bCopyMode || lRows < 1 || lColumns < 1
                                      ? target
                                      : target.Cells(1, 1).Resize(static_cast<int>(lRows), static_cast<int>(lColumns));
    platform::Range recorded = target;
    std::vector<platform::Area> written = target.AreaList();
    std::string sAddress = target.Address();
    TLanding landing;
    if (taken || !bCopyMode) landing = LandingOf(block, lRows, lColumns, bCopyMode);
    if (landing.path == TFilteredPath::kShownRows) {
      recorded = LandingRange(block, landing.rows);
      written = recorded.AreaList();
      const platform::Area& area = block.FirstArea();
      sAddress = block.Sheet().RangeOf(platform::Area{area.top, area.left, landing.rows.back(), area.right}).Address();
    } else if (landing.path == TFilteredPath::kOneCell) {
      written = RowsShownOf(target);
    }
    UNStartRecording(kOperation, sAddress);
    // After an Undo a cut is marked again as the cells it took, not as the range selected,
    // whose rows a filter may show otherwise by then.
    if (bCopyMode && source.rng)
      UNRecordClipboard(source.bCut ? taken->cells : *source.rng, source.bCut ? xlCut : xlCopy);
    UNRecordRangeFormulas(recorded, glSheetType == shtAccountData);
    if (bCopyMode) {
      if (source.rng && source.bCut) {
        // Copied again with what its cells hold now: the rows it took, hidden since or not.
        app.CopyAgain(*taken);
        state.mrngCopied = app.CopySource();
        state.mlCopyMark = app.CopyMark();
        Check(bPasteIntoFilteredRange(target));
        std::vector<platform::Area> rest = SourceOutsideWritten(taken->cells, target.Parent(), written);
        if (!rest.empty()) {
          platform::Range cleared(source.rng->Parent(), rest);
          UNRecordRangeFormulas(cleared, bIsAccountSheet(cleared.Sheet()));
          cleared.ClearContents();
        }
      } else {
        Check(bPasteIntoFilteredRange(target));
      }
    } else if (landing.path == TFilteredPath::kShownRows) {
      WriteTextRows(app.Clipboard().Text(), *active, block, landing.rows);
    } else {
      app.PasteText(*active);
    }
    // A filtered paste writes with the host's events off: the Adjustments sheet needs its
    // recalculation asked for here as well.
    if (glSheetType == shtAccountData || glSheetType == shtAdjustments) gsCalculatedBook = "";
    Events().UnhookEnter();
  } catch (const std::exception&) {
    // Any failure of the own paste gets one message; what was recorded can still be undone.
    platform::MsgBox("Cannot perform the Paste operation.\r\nMake sure that you are applying it to editable cells.",
                     platform::kVbExclamation, kMessageTitle);
  }
  if (bRecording) UNFinishRecording(kOperation, kUndoCaption);
}

bool bPasteIntoFilteredRange(const platform::Range& rngTarget) {
  platform::Application& app = HostOrRaise();
  bool bResult = true;
  bool bRestore = false;
  try {
    const std::optional<platform::Application::CopiedCells> taken = app.CopyTaken();
    const TLanding landing = taken ? LandingOf(rngTarget, taken->rows, taken->columns, true) : TLanding{};
    if (landing.path != TFilteredPath::kPlain) {
      app.SetEnableEvents(false);
      app.SetEnableCancelKey(platform::kXlCancelErrorHandler);
      bRestore = true;
    }
    if (landing.path == TFilteredPath::kOneCell) {
      // The one cell the copy took, whatever the shape of the range copied.
      platform::Variant vFormula = taken->cells.Cells(1, 1).Formula();
      platform::Worksheet& sheet = rngTarget.Sheet();
      // A locked cell among the rows shown refuses the paste before any cell is written.
      sheet.CheckCanEdit(RowsShownOf(rngTarget), platform::WriteOrigin::Code);
      for (const platform::Range& cell : rngTarget.EachCell()) {
        if (sheet.RowHidden(cell.Row())) continue;
        // Formulas only, as the paste of the rows shown: a date or a percentage written as
        // its text would also format the cell, which the Undo (formulas only) leaves behind.
        const std::string sFormat = cell.NumberFormat();
        cell.SetFormula(vFormula);
        if (cell.NumberFormat() != sFormat) {
          cell.SetNumberFormat(sFormat);
          // Without its format a date is the number it stands for.
          if (!cell.HasFormula() && cell.Value().IsDate()) cell.SetConstant(cell.Value2());
        }
      }
    } else if (landing.path == TFilteredPath::kShownRows) {
      WriteShownRows(*taken, rngTarget, landing.rows);
    } else {
      app.PasteSpecial(rngTarget, platform::PasteType::Formulas);
    }
  } catch (const std::exception&) {
    bResult = false;  // the caller reports it
  }
  if (bRestore) {
    app.SetEnableEvents(true);
    app.SetEnableCancelKey(platform::kXlCancelInterrupt);
  }
  return bResult;
}

void DoEnter() {
  ReprotectPendingSheet();
  platform::Application& app = HostOrRaise();
  if (app.CutCopyMode() != 0 && bOwnPasteApplies(app)) {
    DoPaste();
    app.SetCutCopyMode(false);
  } else if (app.CutCopyMode() != 0) {
    // The host's own Enter pastes the marked source, formulas and all, and ends the copy
    // mode itself; ending it here first would leave it only the displayed text to paste.
    Events().UnhookEnter();
    app.SendKeys("{ENTER}");
  } else {
    Events().UnhookEnter();
    app.SendKeys("{ENTER}");
  }
}

}  // namespace velmora
