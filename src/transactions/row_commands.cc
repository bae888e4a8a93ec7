// The commands on the rows a user selects in the table of an account data sheet or of the
// Adjustments sheet: delete them, mark or unmark them with the highlight bullet, and
// switch the AutoFilter over the table. Each command has an account and an Adjustments
// twin that differ only in the sheet, its layout reader, their texts and undo captions;
// one body serves both.
//
// The rows always come from the selection's visible rows: rows a filter hides are never
// deleted or marked, whatever the selection spans, so what the undo records is exactly
// what changed.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/application_host.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "transactions/entry_points.h"
#include "transactions/row_insertion.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using WorksheetPtr = std::shared_ptr<platform::Worksheet>;

// The bullet that marks a highlighted row.
constexpr const char* kHighlightMark = "\xE2\x80\xA2";

// What the account and the Adjustments twin of a command differ in.
struct TTableKind {
  bool bAdjustments;
  const char* sModule;
  long lSheetType;
  const char* sNoneSelected;
  const char* sNoneToDelete;
  const char* sNoneExist;
  const char* sAskOne;
  const char* sAskMany;
  CommandNumber lDeleteCaption;  // command whose caption names the delete's undo
  CommandNumber lClearCaption;   // the same for removing the highlight
};

constexpr TTableKind kAccountTable = {false,
                                      "AS_AccSheets",
                                      shtAccountData,
                                      "No transactions selected",
                                      "No transactions to delete",
                                      "No transactions exist",
                                      "Do you want to delete the selected transaction?",
                                      "Do you want to delete the selected transactions?",
                                      kCmdDeleteTransactions,
                                      kCmdRemoveHighlightFromTransactions};
constexpr TTableKind kAdjustmentsTable = {true,
                                          "AD_AdjSheet",
                                          shtAdjustments,
                                          "No adjustments selected",
                                          "No adjustments to delete",
                                          "No adjustments exist",
                                          "Do you want to delete the selected adjustment?",
                                          "Do you want to delete the selected adjustments?",
                                          kCmdDeleteAdjustments,
                                          kCmdRemoveHighlightFromAdjustments};

// The part of either layout record the commands use.
struct TTable {
  long lFirstRow = 0, lLastRow = 0, lNumRows = 0;
  long lFirstCol = 0, lLastCol = 0;
  long lColID = 0, lColDate = 0, lColAmount = 0, lColComments = 0, lColHighlighter = 0;
};

// The table of the sheet; glHANDLED_ERROR when its layout cannot be read.
TTable ReadTable(const TTableKind& kind, const WorksheetPtr& ws) {
  TTable t;
  if (kind.bAdjustments) {
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    t = {p.lFirstRow, p.lLastRow, p.lNumRows,   p.lFirstCol,    p.lLastCol,
         p.lColID,    p.lColDate, p.lColAmount, p.lColComments, p.lColHighlighter};
  } else {
    TASSheetParams p;
    Check(bASReadSheetParams(ws, p));
    t = {p.lFirstRow, p.lLastRow, p.lNumRows,   p.lFirstCol,    p.lLastCol,
         p.lColID,    p.lColDate, p.lColAmount, p.lColComments, p.lColHighlighter};
  }
  return t;
}

// Gives row lRow, directly below the header of an empty table, the table's row format;
// an empty table takes its new rows there without moving anything.
void FormatInputRow(const TTableKind& kind, const WorksheetPtr& ws, long lRow) {
  bool bDone;
  if (kind.bAdjustments) {
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    bDone = bAdjInsertAdjustmentRows(lRow, 1, p);
    if (bDone) LockInputRow(*ws, lRow, p.lFirstCol, p.lNumCols);
  } else {
    TASSheetParams p;
    Check(bASReadSheetParams(ws, p));
    bDone = bASInsertTransactionRows(ws, lRow, 1, p);
    if (bDone) LockInputRow(*ws, lRow, p.lFirstCol, p.lNumCols);
  }
  Check(bDone);
}

void UpdateNames(const TTableKind& kind, const WorksheetPtr& ws) {
  if (kind.bAdjustments) {
    ADJUpdateNames();
  } else {
    ASUpdateNames(ws);
  }
}

// The current selection, when it is a cell range of `ws`.
std::optional<platform::Range> SelectionOn(const WorksheetPtr& ws) {
  std::optional<platform::Range> selection = BoundHost().Selection();
  if (!ws || !selection || selection->Parent() != ws) return std::nullopt;
  return selection;
}

// The visible selected table rows as positions below the header (1 = the first data
// row), sorted, each once; bFragmented when they form more than 2000 separate blocks.
std::vector<long> SelectedRows(const TTable& t, bool& bFragmented) {
  long lCount = 0;
  std::vector<long> vRows;
  std::optional<platform::Range> rngSelected;
  bFragmented = false;
  Check(bGetSelectedRows(lCount, vRows, rngSelected, bFragmented, t.lFirstRow + 1, t.lLastRow));
  vRows.resize(static_cast<size_t>(std::max(0L, lCount)));
  return vRows;
}

// Runs of adjacent positions: (first position, number of rows), top run first.
std::vector<std::pair<long, long>> Runs(const std::vector<long>& vRows) {
  std::vector<std::pair<long, long>> runs;
  for (long p : vRows) {
    if (!runs.empty() && runs.back().first + runs.back().second == p) {
      ++runs.back().second;
    } else {
      runs.emplace_back(p, 1);
    }
  }
  return runs;
}

// The entire sheet rows of the positions, one area per run.
platform::Range EntireRows(const WorksheetPtr& ws, const TTable& t, const std::vector<long>& vRows) {
  std::vector<platform::Area> areas;
  const int lLastCol = ws->Limits().max_columns;
  for (const auto& [first, count] : Runs(vRows)) {
    const int top = static_cast<int>(t.lFirstRow + first);
    areas.push_back(platform::Area{top, 1, top + static_cast<int>(count) - 1, lLastCol});
  }
  return platform::Range(ws, areas);
}

void DeleteSelectedRows(const TTableKind& kind, const WorksheetPtr& wsAccount, const char* sEntryPoint) {
  bool bStarted = false;
  WorksheetPtr wsChanged;  // set once rows may have gone
  const bool bDone = RunInErrorFrame(kind.sModule, sEntryPoint, true, [&] {
    BeginLongOperation(false);
    const WorksheetPtr ws = kind.bAdjustments ? gwksAdjustments : wsAccount;
    // Without its sheet the Adjustments command goes on to the layout reader, which tells
    // the user that the book is corrupt.
    std::optional<platform::Range> selection = SelectionOn(ws);
    if (ws && !selection) {
      lMsgBox(kind.sNoneSelected, platform::kVbExclamation);
      return;
    }
    const TTable t = ReadTable(kind, ws);
    if (t.lLastRow < t.lFirstRow + 1) {
      lMsgBox(kind.sNoneToDelete, platform::kVbExclamation);
      return;
    }
    bool bFragmented = false;
    const std::vector<long> vRows = SelectedRows(t, bFragmented);
    if (vRows.empty()) {
      lMsgBox(kind.sNoneSelected, platform::kVbExclamation);
      return;
    }

    TSavedSelection udtSelection;
    SaveSelection(udtSelection);
    const long lSelectionCol = selection->Column();
    // Only the visible rows: a selection across filtered rows must not take the hidden
    // ones with it, since the undo records the visible ones alone.
    const platform::Range rngRows = EntireRows(ws, t, vRows);
    rngRows.Select();
    const char* sPrompt = vRows.size() == 1 ? kind.sAskOne : kind.sAskMany;
    if (lMsgBox(sPrompt, platform::kVbYesNo + platform::kVbQuestion) != platform::kVbYes) {
      RestoreSelection(udtSelection);
      return;
    }

    UNStartRecording(sEntryPoint, udtSelection.sAddress);
    bStarted = true;
    UNRecordDeletedRowBlocks(vRows, t.lFirstRow, t.lFirstCol, t.lLastCol, ws);
    BoundHost().SetScreenUpdating(false);
    wsChanged = ws;
    ws->Unprotect("");
    // The totals computed from these rows are stale from the first deleted row on.
    gsCalculatedBook.clear();
    if (bFragmented) {
      Check(bDeleteManyRows(vRows, t.lFirstRow, ws));
    } else {
      rngRows.Delete();
    }

    const TTable after = ReadTable(kind, ws);
    if (after.lLastRow != after.lFirstRow) {
      ws->Cells(static_cast<int>(after.lFirstRow + vRows.front()), static_cast<int>(lSelectionCol)).Select();
    } else {
      // An emptied table keeps its input row under the header. The row that moved up was
      // below the table, so it takes the table's whole row format (styles, number formats,
      // drop-down lists), as in a new sheet, its cells locked until the next Add.
      const int r = static_cast<int>(after.lFirstRow + 1);
      FormatInputRow(kind, ws, r);
      ws->Cells(r, static_cast<int>(after.lColAmount)).Select();
    }
    UpdateNames(kind, ws);
    ProtectSheetByType(ws, kind.lSheetType);
    if (!kind.bAdjustments) ws->Calculate();
    BoundHost().SetScreenUpdating(true);
  });
  // Stopped part-way (Esc in a mass deletion, a host refusal): the rows deleted so far
  // stay deleted, so the names must follow the shorter table and the sheet be protected
  // again, as after a full run.
  if (!bDone && wsChanged) {
    IgnoreErrors([&] { UpdateNames(kind, wsChanged); });
    IgnoreErrors([&] { ProtectSheetByType(wsChanged, kind.lSheetType); });
  }
  IgnoreErrors([] { EndLongOperation(false, false); });
  // A run that ended at a message leaves the previous command's Undo entry alone.
  if (bStarted) IgnoreErrors([&] { UNFinishRecording(sEntryPoint, sUndoCaption(kind.lDeleteCaption)); });
}

// bMark True writes the bullet into the Highlighter cells of the selected rows, False
// empties them.
void HighlightSelectedRows(const TTableKind& kind, const WorksheetPtr& wsAccount, bool bMark, const char* sEntryPoint) {
  bool bStarted = false;
  WorksheetPtr ws;
  RunInErrorFrame(kind.sModule, sEntryPoint, true, [&] {
    BeginLongOperation(false);
    const WorksheetPtr wsTable = kind.bAdjustments ? gwksAdjustments : wsAccount;
    if (wsTable && !SelectionOn(wsTable)) Raise(glUSER_ERROR, kind.sNoneSelected);
    const TTable t = ReadTable(kind, wsTable);
    if (t.lLastRow < t.lFirstRow + 1) Raise(glUSER_ERROR, kind.sNoneExist);
    bool bFragmented = false;
    const std::vector<long> vRows = SelectedRows(t, bFragmented);
    if (vRows.empty()) Raise(glUSER_ERROR, kind.sNoneSelected);

    UNStartRecording(sEntryPoint, "");
    bStarted = true;
    ws = wsTable;
    ws->Unprotect("");
    const platform::Variant vMark = bMark ? platform::Variant(kHighlightMark) : platform::Variant();
    for (const auto& [first, count] : Runs(vRows)) {
      const platform::Range rng = ws->Cells(static_cast<int>(t.lFirstRow + first), static_cast<int>(t.lColHighlighter))
                                      .Resize(static_cast<int>(count), 1);
      UNRecordRangeFormulas(rng, false);
      rng.SetConstant(vMark);
    }
  });
  if (ws) {
    IgnoreErrors([&] { ProtectSheetByType(ws, kind.lSheetType); });
    IgnoreErrors([&] { ws->Calculate(); });
  }
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bStarted) {
    const long lCaption = bMark ? kCmdHighlight : kind.lClearCaption;
    IgnoreErrors([&] { UNFinishRecording(sEntryPoint, sUndoCaption(lCaption)); });
  }
}

// Switches the AutoFilter on over the table from the Date to the Comments column, header
// row included, or off when the sheet has one. The ID and Highlighter columns stay
// outside: the ID is no data to filter by, and the mark column is set by command.
void ToggleAutoFilter(const TTableKind& kind, const WorksheetPtr& wsAccount, const char* sEntryPoint) {
  TSheetProtection udtProtection;
  RunInErrorFrame(kind.sModule, sEntryPoint, true, [&] {
    const WorksheetPtr ws = kind.bAdjustments ? gwksAdjustments : wsAccount;
    const TTable t = ReadTable(kind, ws);
    UnprotectSheetTemporarily(ws, udtProtection);
    ws->Cells(static_cast<int>(t.lFirstRow), static_cast<int>(t.lColDate))
        .Resize(static_cast<int>(t.lNumRows + 1), static_cast<int>(t.lColComments - t.lColDate + 1))
        .AutoFilter();
  });
  IgnoreErrors([&] { ReprotectSheet(udtProtection); });
}

}  // namespace

void EP_ASDeleteTransactions(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASDeleteTransactions) {
    gTransactionsEntryPoints.EP_ASDeleteTransactions(wsAccount);
    return;
  }
  DeleteSelectedRows(kAccountTable, wsAccount, "EP_ASDeleteTransactions");
}

void EP_ADJDeleteAdjustments() {
  if (gTransactionsEntryPoints.EP_ADJDeleteAdjustments) {
    gTransactionsEntryPoints.EP_ADJDeleteAdjustments();
    return;
  }
  DeleteSelectedRows(kAdjustmentsTable, nullptr, "EP_ADJDeleteAdjustments");
}

void EP_ASHighlighTransactions(const std::shared_ptr<platform::Worksheet>& wsAccount, bool bOn) {
  if (gTransactionsEntryPoints.EP_ASHighlighTransactions) {
    gTransactionsEntryPoints.EP_ASHighlighTransactions(wsAccount, bOn);
    return;
  }
  HighlightSelectedRows(kAccountTable, wsAccount, bOn, "EP_ASHighlighTransactions");
}

void EP_AdjHighlighAdjustments(bool bOn) {
  if (gTransactionsEntryPoints.EP_AdjHighlighAdjustments) {
    gTransactionsEntryPoints.EP_AdjHighlighAdjustments(bOn);
    return;
  }
  HighlightSelectedRows(kAdjustmentsTable, nullptr, bOn, "EP_AdjHighlighAdjustments");
}

void EP_ASToggleAutoFilter(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  if (gTransactionsEntryPoints.EP_ASToggleAutoFilter) {
    gTransactionsEntryPoints.EP_ASToggleAutoFilter(wsAccount);
    return;
  }
  ToggleAutoFilter(kAccountTable, wsAccount, "EP_ASToggleAutoFilter");
}

void EP_AdjToggleAutoFilter() {
  if (gTransactionsEntryPoints.EP_AdjToggleAutoFilter) {
    gTransactionsEntryPoints.EP_AdjToggleAutoFilter();
    return;
  }
  ToggleAutoFilter(kAdjustmentsTable, nullptr, "EP_AdjToggleAutoFilter");
}

}  // namespace velmora
