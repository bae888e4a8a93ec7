#include "host/clipboard.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/book_settings.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "host/control_events.h"
#include "host/main.h"
#include "platform/app/application.h"
#include "platform/forms/ui_driver.h"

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
// add-in's keys must not move or clear the stale remembered range).
struct TPasteSource {
  std::optional<platform::Range> rng;
  bool bCut = false;
  long lRows = 0;
  long lColumns = 0;
};

TPasteSource PasteSource() {
  TPasteSource source;
  const TCopiedState& state = CopiedState();
  std::optional<platform::Range> marked = HostOrRaise().CopySource();
  if (!marked) return source;
  if (state.mrngCopied && *state.mrngCopied == *marked) {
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

// The cells of a cut that the paste took, without those it has just written: clearing
// those would destroy the pasted data when source and target overlap.
std::vector<platform::Area> SourceOutsideTarget(const platform::Range& source, const platform::Range& target) {
  std::vector<platform::Area> rest = source.AreaList();
  if (source.Parent() != target.Parent()) return rest;
  for (const platform::Area& cut : target.AreaList()) {
    std::vector<platform::Area> next;
    for (const platform::Area& area : rest) {
      for (const platform::Area& piece : platform::AreasOutside(area, cut)) next.push_back(piece);
    }
    rest = std::move(next);
  }
  return rest;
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
  platform::Application& app = HostOrRaise();
  TCopiedState& state = CopiedState();
  platform::Selection selection = app.GetSelection();
  if (selection.IsRange()) {
    state.mbCut = true;
    state.mrngCopied = selection.AsRange();
    GetRangeShape(*state.mrngCopied);
    // On a book sheet the move happens at paste time, so the host only sees a copy.
    if (glSheetType != shtNone) {
      app.Copy(*state.mrngCopied);
    } else {
      app.Cut(*state.mrngCopied);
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
  platform::Application& app = HostOrRaise();
  TCopiedState& state = CopiedState();
  platform::Selection selection = app.GetSelection();
  if (selection.IsRange()) {
    state.mbCut = false;
    state.mrngCopied = selection.AsRange();
    GetRangeShape(*state.mrngCopied);
    Events().HookEnter();
    app.Copy(*state.mrngCopied);
  } else {
    state.mrngCopied.reset();
    state.mlCopiedRows = 0;
    state.mlCopiedColumns = 0;
    // A chart or shape is copied by the host itself: the own clipboard keeps no objects.
    HandKeyToHost("^c");
  }
}

void DoPaste() {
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
    std::optional<platform::Range> rngTaken;
    long lRows = 0;
    long lColumns = 0;
    if (bCopyMode) {
      source = PasteSource();
      lRows = source.lRows;
      lColumns = source.lColumns;
      if (source.rng) {
        // The host's copy of a filtered list takes the rows it shows: the paste is sized to
        // those, pastes each once, and a cut clears only those, so that the rows the filter
        // hides stay where they are. Sized from the whole source, the rows shown would tile
        // it and the cut would clear rows never pasted.
        const platform::Application::CopiedCells taken = app.CopyTakes(*source.rng);
        rngTaken = taken.cells;
        lRows = taken.rows;
        lColumns = taken.columns;
      }
    } else {
      GetTextBlockSize(app.Clipboard().Text(), state.mlCopiedRows, state.mlCopiedColumns);
      lRows = state.mlCopiedRows;
      lColumns = state.mlCopiedColumns;
    }
    if (lRows >= 1 && lColumns >= 1 && (target.RowsCount() % lRows != 0 || target.ColumnsCount() % lColumns != 0)) {
      target = target.Cells(1, 1).Resize(static_cast<int>(lRows), static_cast<int>(lColumns));
    }
    UNStartRecording(kOperation, target.Address());
    if (bCopyMode && source.rng) UNRecordClipboard(*source.rng, source.bCut ? xlCut : xlCopy);
    UNRecordRangeFormulas(target, glSheetType == shtAccountData);
    if (bCopyMode) {
      if (source.rng && source.bCut) {
        app.Copy(*source.rng);
        Check(bPasteIntoFilteredRange(target));
        std::vector<platform::Area> rest = SourceOutsideTarget(*rngTaken, target);
        if (!rest.empty()) {
          platform::Range cleared(source.rng->Parent(), rest);
          UNRecordRangeFormulas(cleared, bIsAccountSheet(cleared.Sheet()));
          cleared.ClearContents();
        }
      } else {
        Check(bPasteIntoFilteredRange(target));
      }
    } else {
      app.PasteText(*active);
    }
    if (glSheetType == shtAccountData) gsCalculatedBook = "";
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
    TPasteSource source = PasteSource();
    bool bFiltered = false;
    if (source.rng && (glSheetType == shtAccountData || glSheetType == shtBreakdown) && source.lRows == 1 &&
        source.lColumns == 1) {
      try {
        bFiltered = rngTarget.Sheet().AutoFilterMode();
      } catch (const std::exception&) {
        bFiltered = true;  // when in doubt, do not write into rows a filter hides
      }
    }
    if (bFiltered) {
      app.SetEnableEvents(false);
      app.SetEnableCancelKey(platform::kXlCancelErrorHandler);
      bRestore = true;
      platform::Variant vFormula = source.rng->Cells(1, 1).Formula();
      platform::Worksheet& sheet = rngTarget.Sheet();
      for (const platform::Range& cell : rngTarget.EachCell()) {
        if (!sheet.RowHidden(cell.Row())) cell.SetFormula(vFormula);
      }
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
