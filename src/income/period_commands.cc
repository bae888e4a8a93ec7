#include "income/period_commands.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "book/accounts_sheet.h"
#include "book/time_range.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/undo.h"
#include "foundation/window_support.h"
#include "income/FISPeriodEdit.h"
#include "income/FISPeriodsSortOptions.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

using platform::Range;
using platform::Variant;

constexpr const char* kModule = "IS_IncStat";

CollectionPtr<CAccount> ReadAccountsWithAdj() {
  CollectionPtr<CAccount> colAccounts;
  Check(bACReadAccounts(colAccounts));
  ACAddAdjAccount(colAccounts);
  return colAccounts;
}

std::shared_ptr<platform::Worksheet> ActiveSheet() { return gxlApp != nullptr ? ActiveSheetOf(*gxlApp) : nullptr; }

// The cells of one period column from lTop down to lBottom.
Range ColumnCells(const TISSheetParams& p, long lPosition, long lTop, long lBottom) {
  auto& ws = Deref(gwksIncStat);
  const long lColumn = p.lColBeforePeriods + lPosition;
  return ws.GetRange(ws.Cells(lTop, lColumn), ws.Cells(lBottom, lColumn));
}

void Unite(std::optional<Range>& rng, const Range& part) { rng = rng ? platform::Union(*rng, part) : part; }

// The cell of the period row above position lPosition of the period block, on the
// Income Statement made the active sheet.
void SelectPeriodCell(const TISSheetParams& p, long lPosition) {
  if (gxlApp != nullptr && ActiveSheet() != gwksIncStat) ActivateSheet(*gxlApp, gwksIncStat);
  Deref(gwksIncStat).Cells(p.lRowHeader, p.lColBeforePeriods + lPosition).Select();
}

// Keeps the selected positions that the user can mean: those of the selection's first
// area (a selection of several areas counts by its first, as the host's columns of it
// do) that have a period column (an empty block or a book without a time range has
// none). The removal range is rebuilt when any position was left out.
void KeepFirstAreaPeriods(const TISSheetParams& p, const platform::Area& area, long nPeriods,
                          std::vector<long>& vColumns, long& lCount, std::optional<Range>& rngRemove) {
  const long lLeft = area.left - p.lColBeforePeriods, lRight = area.right - p.lColBeforePeriods;
  const size_t nBefore = vColumns.size();
  std::erase_if(vColumns, [&](long lPos) { return lPos < lLeft || lPos > lRight || lPos > nPeriods; });
  lCount = static_cast<long>(vColumns.size());
  if (vColumns.size() == nBefore) return;
  rngRemove.reset();
  for (long lPos : vColumns) Unite(rngRemove, ColumnCells(p, lPos, p.lRowBeforePerDuration, p.lRowPeriodsLast));
}

bool bSamePeriod(const CPeriod& a, const CPeriod& b) {
  return a.lPeriod == b.lPeriod && a.lDuration() == b.lDuration();
}

// Removes the sub-columns of accounts no longer in the list, and of equal records the
// later ones.
void RemoveRepeatsAndLostAccounts(Collection<CPeriod>& colPeriods) {
  std::set<std::tuple<long, long, long>> seen;
  std::vector<bool> remove(colPeriods.Count() + 1, false);
  for (long i = 1; i <= colPeriods.Count(); ++i) {
    const CPeriod& period = *colPeriods.Item(i);
    remove[i] = period.lAccNumber == -1 || !seen.insert({period.lPeriod, period.lDuration(), period.lAccNumber}).second;
  }
  for (long i = colPeriods.Count(); i >= 1; --i)
    if (remove[i]) colPeriods.Remove(i);
}

std::shared_ptr<CPeriod> NewPeriod(long lPeriod, long lDuration, long lAccNumber) {
  auto period = std::make_shared<CPeriod>();
  period->lPeriod = lPeriod;
  period->lDuration(lDuration);
  period->lAccNumber = lAccNumber;
  period->lOrdNumber = 0;
  return period;
}

constexpr const char* kEditProcedure = "EP_ISEditPeriod";

// One run of Edit Period: what its steps read and decide, and what its exit section needs.
struct TEditPeriod {
  explicit TEditPeriod(bool bNewPeriod) : bNew(bNewPeriod) {}
  const bool bNew;
  long lFirst = -1, lLast = -1;
  bool bSet = false;  // this run set the time range
  long lOptions = 0;
  CollectionPtr<CAccount> colAccounts;
  CollectionPtr<CPeriod> colPeriods;
  TISSheetParams p;
  // The columns of the chosen period, ascending; a single 0 for a new period.
  std::vector<long> vColumns{0};
  bool bInitialBreakdown = false;
  long lActiveAccount = 0;
  std::unique_ptr<FISPeriodEdit> frm;
  std::shared_ptr<CPeriod> clsPeriod;  // the period the dialog returned
  bool bAddAll = false;
  TSavedSelection udtSelection;
  bool bRecording = false;
  bool bValid = true;  // false: the selection is put back
  bool bScreenUpdating = true;
};

void ReadForPeriodEdit(TEditPeriod& s) {
  Check(bReadAndCheckPeriods(s.lFirst, s.lLast, s.bSet, kEditProcedure));
  // The time range just set belongs to this command's recording, whatever follows.
  s.bRecording = s.bSet;
  ISReadSortOptions(s.lOptions);
  s.colAccounts = ReadAccountsWithAdj();
  Check(bISReadPeriods(s.colPeriods, s.colAccounts, s.lFirst, s.lLast));
  // Read after the periods: their read may have removed columns outside the time range.
  Check(bISReadSheetParams(s.p));
}

// The period under the active cell and every column of it (its total and its account
// sub-columns). False when the active cell is on none.
bool bFindPeriodUnderActiveCell(TEditPeriod& s) {
  const auto ws = ActiveSheet();
  if (!ws || ws != gwksIncStat) return false;
  const Range cell = ws->ActiveCell();
  const long lPos = cell.Column() - s.p.lColBeforePeriods;
  const long lRow = cell.Row();
  if (lPos < 1 || lPos > s.colPeriods->Count() || lRow < s.p.lRowPeriodsFirst || lRow > s.p.lRowPeriodsLast)
    return false;
  const CPeriod& chosen = *s.colPeriods->Item(lPos);
  s.vColumns = {lPos};
  for (long i = 1; i <= s.colPeriods->Count(); ++i)
    if (i != lPos && bSamePeriod(*s.colPeriods->Item(i), chosen)) s.vColumns.push_back(i);
  // The selection afterwards stays under the account of the active cell.
  s.lActiveAccount = chosen.lAccNumber;
  std::sort(s.vColumns.begin(), s.vColumns.end());
  s.bInitialBreakdown = s.vColumns.size() > 1;
  return true;
}

// Shows the dialog over the edited period's columns. False when the user cancelled or
// chose no period.
bool bAskForPeriod(TEditPeriod& s) {
  SaveSelection(s.udtSelection);
  if (!s.bNew) {
    // Every column the edit concerns, so the user sees them while choosing.
    std::optional<Range> rngPeriod;
    for (long lPos : s.vColumns) {
      const long lTop = s.colPeriods->Item(lPos)->lAccNumber != 0 ? s.p.lRowBeforeAccounts : s.p.lRowBeforePerDuration;
      Unite(rngPeriod, ColumnCells(s.p, lPos, lTop, s.p.lRowBalanceCF));
    }
    rngPeriod->Select();
  }
  s.frm = std::make_unique<FISPeriodEdit>();
  LoadFormOverExcel(*s.frm);
  s.frm->SetParams(s.colPeriods, s.vColumns.front(), s.lFirst, s.lLast, s.bNew, s.bInitialBreakdown, false);
  s.frm->Show();
  s.clsPeriod = std::make_shared<CPeriod>();
  if (!s.frm->bOK()) return false;
  s.frm->ReadParams(s.bAddAll, *s.clsPeriod);
  return s.clsPeriod->lPeriod != -1 || s.bAddAll;
}

// Adds the new period, or every month of the time range, at the end of the list.
void AddNewPeriods(TEditPeriod& s) {
  if (s.bAddAll) {
    const long lMaxColumns = Deref(gwksIncStat).Limits().max_columns;
    if (s.p.lColBeforePeriods + (s.lLast - s.lFirst + 1) > lMaxColumns) {
      UNResetRecording();
      Raise(glUSER_ERROR, "The table would exceed the maximum number of columns the spreadsheet can hold (" +
                              platform::FormatValue(Variant(lMaxColumns), "#,#") + ")");
    }
    for (long m = s.lFirst; m <= s.lLast; ++m) s.colPeriods->Add(NewPeriod(m, 1, 0));
  } else {
    s.clsPeriod->lOrdNumber = 0;
    s.colPeriods->Add(s.clsPeriod);
  }
  s.vColumns.front() = s.colPeriods->Count();
}

// Gives every column of the edited period the new period.
void ChangePeriodColumns(TEditPeriod& s) {
  const CPeriod& clsPeriod = *s.clsPeriod;
  for (long lPos : s.vColumns) {
    CPeriod& period = *s.colPeriods->Item(lPos);
    // Figures of another period no longer fit: the recalculation fills the column.
    if (!bSamePeriod(period, clsPeriod)) period.lOrdNumber = 0;
    period.lPeriod = clsPeriod.lPeriod;
    period.lDuration(clsPeriod.lDuration());
    if (period.lAccNumber == 0) period.bBrokendown = clsPeriod.bBrokendown;
  }
}

// A period broken down by accounts gets a sub-column for every account; one no longer
// broken down loses its sub-columns.
void MatchAccountSubColumns(TEditPeriod& s) {
  const CPeriod& clsPeriod = *s.clsPeriod;
  if (clsPeriod.bBrokendown) {
    for (long k = 1; k <= s.colAccounts->Count(); ++k) {
      auto sub = NewPeriod(clsPeriod.lPeriod, clsPeriod.lDuration(), k);
      // An existing sub-column keeps its figures.
      if (lISFindPeriod(s.colPeriods, *sub) == 0) s.colPeriods->Add(sub);
    }
  } else if (!s.bAddAll) {
    for (auto it = s.vColumns.rbegin(); it != s.vColumns.rend(); ++it)
      if (s.colPeriods->Item(*it)->lAccNumber > 0) s.colPeriods->Remove(*it);
  }
  RemoveRepeatsAndLostAccounts(*s.colPeriods);
}

// Sorts and writes the period block, selects the edited period's column and recalculates.
void WriteEditedPeriods(TEditPeriod& s) {
  CPeriod clsSelect;
  if (s.bAddAll) {
    if (s.colPeriods->Count() > 0) clsSelect.Copy(*s.colPeriods->Item(s.colPeriods->Count()));
  } else {
    clsSelect.lPeriod = s.clsPeriod->lPeriod;
    clsSelect.lDuration(s.clsPeriod->lDuration());
    clsSelect.lAccNumber = !s.bNew && s.clsPeriod->bBrokendown ? s.lActiveAccount : 0;
  }
  ISSortPeriods(s.colPeriods, s.lOptions, s.colAccounts);
  DisableScreenUpdating(s.bScreenUpdating);
  const ResultCode rc = bISWritePeriods(s.colPeriods, s.colAccounts, Variant());
  Check(rc != rcError);
  if (rc != rcDone) {
    // The writer has told the user why nothing changed.
    s.bValid = false;
    UNResetRecording();
    return;
  }
  long lPos = lISFindPeriod(s.colPeriods, clsSelect);
  if (lPos == 0 && clsSelect.lAccNumber != 0) {
    // The active cell's sub-column is gone (its account no longer exists): the total.
    clsSelect.lAccNumber = 0;
    lPos = lISFindPeriod(s.colPeriods, clsSelect);
  }
  SelectPeriodCell(s.p, lPos);
  Check(EP_CACalculate(false));
}

}  // namespace

void RunEditPeriodCommand(bool bNew) {
  TEditPeriod s(bNew);
  const bool bDone = RunInErrorFrame(kModule, kEditProcedure, true, [&] {
    BeginLongOperation(false);
    ReadForPeriodEdit(s);
    s.bValid = (bNew || bFindPeriodUnderActiveCell(s)) && bAskForPeriod(s);
    if (!s.bValid) return;
    if (!s.bSet) UNStartRecording(kEditProcedure, "");
    s.bRecording = true;
    ISRecordPeriods(*s.colPeriods, s.colAccounts);
    if (bNew) {
      AddNewPeriods(s);
    } else {
      ChangePeriodColumns(s);
    }
    MatchAccountSubColumns(s);
    WriteEditedPeriods(s);
  });
  if (bDone && !bNew && !s.bValid) IgnoreErrors([&] { RestoreSelection(s.udtSelection); });
  IgnoreErrors([&] { UnloadForm(s.frm); });
  IgnoreErrors([&] { RestoreScreenUpdating(s.bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  // Only this run's recording gets an Undo entry, never again an earlier command's.
  if (s.bRecording) {
    IgnoreErrors([&] { UNFinishRecording(kEditProcedure, sUndoCaption(bNew ? kCmdAddPeriod : kCmdEditPeriod)); });
  }
}

namespace {

constexpr const char* kRemoveProcedure = "EP_ISRemovePeriods";

// The period columns chosen for Remove Periods.
struct TPeriodColumns {
  long lCount = 0;
  std::vector<long> vColumns;
  std::optional<Range> rngRemove;
};

// The selected period columns of the Income Statement, by the selection's first area.
TPeriodColumns SelectedPeriodColumns(const TISSheetParams& p, long nPeriods) {
  TPeriodColumns c;
  const std::optional<Range> rngSelection = gxlApp != nullptr ? gxlApp->Selection() : std::nullopt;
  // A selection on another sheet points at no period column of the Income Statement.
  if (!rngSelection || rngSelection->Parent() != gwksIncStat || ActiveSheet() != gwksIncStat) return c;
  const platform::Area& area = rngSelection->FirstArea();
  if (area.bottom < p.lRowPeriodsFirst || area.top > p.lRowPeriodsLast) return c;
  Check(bGetSelectedColumns(c.lCount, c.vColumns, c.rngRemove, p.lColBeforePeriods + 1, p.lColLastPeriod,
                            p.lRowBeforePerDuration, p.lRowPeriodsLast));
  KeepFirstAreaPeriods(p, area, nPeriods, c.vColumns, c.lCount, c.rngRemove);
  return c;
}

// A broken-down period loses all its account sub-columns or none.
void CompleteBrokenDownGroups(const TISSheetParams& p, const Collection<CPeriod>& colPeriods, TPeriodColumns& c) {
  const long n = colPeriods.Count();
  const size_t nSelected = c.vColumns.size();
  for (size_t e = 0; e < nSelected; ++e) {
    const long lPos = c.vColumns[e];
    const CPeriod& chosen = *colPeriods.Item(lPos);
    for (long j = 1; j <= n; ++j) {
      const CPeriod& other = *colPeriods.Item(j);
      if (j == lPos || other.lAccNumber == 0 || !bSamePeriod(other, chosen)) continue;
      if (std::find(c.vColumns.begin(), c.vColumns.end(), j) != c.vColumns.end()) continue;
      c.vColumns.push_back(j);
      Unite(c.rngRemove, ColumnCells(p, j, p.lRowBeforeAccounts, p.lRowBalanceCF));
    }
  }
}

// Shows the columns and asks; the selection goes back on No.
bool bConfirmPeriodRemoval(const TPeriodColumns& c) {
  TSavedSelection udtSelection;
  SaveSelection(udtSelection);
  c.rngRemove->Select();
  const std::string sQuestion = c.vColumns.size() > 1 ? "Remove the selected periods from the income statement?"
                                                      : "Remove the selected period from the income statement?";
  if (lMsgBox(sQuestion, platform::kVbQuestion + platform::kVbYesNo) == platform::kVbYes) return true;
  RestoreSelection(udtSelection);
  return false;
}

// Deletes the columns and gives those left the look of their rows.
void DeletePeriodColumns(const TISSheetParams& p, long nPeriods, const TPeriodColumns& c, bool& bScreenUpdating) {
  auto& ws = Deref(gwksIncStat);
  ws.Unprotect("");
  DisableScreenUpdating(bScreenUpdating);
  // Whole columns go in one deletion: the others keep their headers, values and
  // formulas as they stand, so nothing needs recalculating.
  if (static_cast<long>(c.vColumns.size()) < nPeriods) {
    c.rngRemove->EntireColumn().Delete();
  } else {
    // The block keeps its first column, emptied, as the writer leaves a block without
    // periods: deleting it too would pull everything right of the block one column in.
    if (nPeriods > 1) ws.Columns(p.lColBeforePeriods + 2, p.lColBeforePeriods + nPeriods).Delete();
    ws.Cells(1, p.lColBeforePeriods + 1).EntireColumn().ClearContents();
  }
  // With the categories, so that the columns left keep the look of their rows (a total
  // row bold across), as the period writer and the category writer draw them.
  CollectionPtr<CISCategory> colCategories;
  Check(bBUReadISCategories(colCategories, nullptr, false));
  Check(bISFormatPeriodColumns(colCategories));
  SelectPeriodCell(p, c.vColumns.front());
  ISUpdateNames();
  RestoreScreenUpdating(bScreenUpdating);
}

}  // namespace

void RunRemovePeriodsCommand() {
  bool bRecording = false;
  bool bScreenUpdating = true;
  RunInErrorFrame(kModule, kRemoveProcedure, true, [&] {
    BeginLongOperation(false);
    // The periods are read before the selection: the read may remove columns outside
    // the time range and so move the columns the selection points at.
    const CollectionPtr<CAccount> colAccounts = ReadAccountsWithAdj();
    CollectionPtr<CPeriod> colPeriods;
    Check(bISReadPeriods(colPeriods, colAccounts, -1, -1));
    TISSheetParams p;
    Check(bISReadSheetParams(p));
    const long n = colPeriods->Count();
    TPeriodColumns c = SelectedPeriodColumns(p, n);
    if (c.lCount == 0) {
      lMsgBox("No period columns selected.", platform::kVbExclamation);
      return;
    }
    CompleteBrokenDownGroups(p, *colPeriods, c);
    if (!bConfirmPeriodRemoval(c)) return;
    UNStartRecording(kRemoveProcedure, "");
    bRecording = true;
    ISRecordPeriods(*colPeriods, colAccounts);
    DeletePeriodColumns(p, n, c, bScreenUpdating);
  });
  IgnoreErrors([] { ProtectSheetByType(gwksIncStat, shtIncomeStatement); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bRecording) IgnoreErrors([] { UNFinishRecording(kRemoveProcedure, sUndoCaption(kCmdRemovePeriods)); });
}

namespace {

constexpr const char* kSortProcedure = "EP_ISPeriodsSortOptions";

// The period or budget column under the active cell, found again after the sort.
struct TCurrentColumn {
  std::optional<CPeriod> clsPeriod;
  std::shared_ptr<CPeriod> clsBudget;
};

TCurrentColumn ColumnUnderActiveCell(const TISSheetParams& p, const TBUSheetParams& b,
                                     const CollectionPtr<CPeriod>& colPeriods,
                                     const CollectionPtr<CPeriod>& colBudgets) {
  TCurrentColumn current;
  const auto ws = ActiveSheet();
  if (!ws || (ws != gwksIncStat && ws != gwksBudgets)) return current;
  const Range cell = ws->ActiveCell();
  const long lColumn = cell.Column();
  const long lRow = cell.Row();
  if (ws == gwksBudgets) {
    // A budget split by months has its month columns in front of its three.
    if (lRow >= b.lUpperHeaderRow && lRow <= b.lBalanceCFRow) {
      for (const auto& budget : *colBudgets)
        if (lColumn >= budget->lFirstColumn() && lColumn <= budget->lLastColumn()) current.clsBudget = budget;
    }
    return current;
  }
  const long k = lColumn - p.lColBeforePeriods;
  if (k >= 1 && k <= colPeriods->Count() && lRow >= p.lRowPeriodsFirst && lRow <= p.lRowPeriodsLast) {
    current.clsPeriod.emplace();
    current.clsPeriod->Copy(*colPeriods->Item(k));
  }
  return current;
}

// Writes the sorted period block and budgets, each selecting the current column again
// on its sheet.
void WriteSortedColumns(const TISSheetParams& p, const TBUSheetParams& b, const CollectionPtr<CAccount>& colAccounts,
                        const CollectionPtr<CPeriod>& colPeriods, CollectionPtr<CPeriod>& colBudgets,
                        const TCurrentColumn& current) {
  const ResultCode rcPeriods = bISWritePeriods(colPeriods, colAccounts, Variant());
  Check(rcPeriods != rcError);
  if (rcPeriods == rcDone && current.clsPeriod && ActiveSheet() == gwksIncStat)
    Deref(gwksIncStat)
        .Cells(p.lRowHeader, p.lColBeforePeriods + lISFindPeriod(colPeriods, *current.clsPeriod))
        .Select();
  const ResultCode rcBudgets = enBUWriteBudgets(colBudgets);
  Check(rcBudgets != rcError);
  // The writer has given every budget its new columns.
  if (rcBudgets == rcDone && current.clsBudget && ActiveSheet() == gwksBudgets)
    Deref(gwksBudgets).Cells(b.lUpperHeaderRow, current.clsBudget->lFirstColumn()).Select();
}

}  // namespace

void RunPeriodsSortOptionsCommand() {
  std::unique_ptr<FISPeriodsSortOptions> frm;
  bool bRecording = false;
  bool bScreenUpdating = true;
  RunInErrorFrame(kModule, kSortProcedure, true, [&] {
    BeginLongOperation(false);
    long lOptions = 0;
    ISReadSortOptions(lOptions);
    const CollectionPtr<CAccount> colAccounts = ReadAccountsWithAdj();
    long lFirst = -1, lLast = -1;
    bool bSet = false;
    Check(bReadAndCheckPeriods(lFirst, lLast, bSet, kSortProcedure));
    // One Undo reverses the time range just set together with the sort.
    bRecording = bSet;
    CollectionPtr<CPeriod> colPeriods;
    Check(bISReadPeriods(colPeriods, colAccounts, lFirst, lLast));
    CollectionPtr<CPeriod> colBudgets;
    Check(bBUReadBudgets(colBudgets, true));
    TSavedSelection udtSelection;
    SaveSelection(udtSelection);
    TISSheetParams p;
    Check(bISReadSheetParams(p));
    TBUSheetParams b;
    Check(bBUReadSheetParams(b));
    const TCurrentColumn current = ColumnUnderActiveCell(p, b, colPeriods, colBudgets);

    frm = std::make_unique<FISPeriodsSortOptions>();
    LoadFormOverExcel(*frm);
    frm->SetParams(lOptions);
    frm->Show();
    if (!frm->bOK()) {
      RestoreSelection(udtSelection);
      return;
    }
    if (!bSet) UNStartRecording(kSortProcedure, "");
    bRecording = true;
    UNRecordBudgetPeriods(*colBudgets, gwksBudgets);
    ISRecordPeriods(*colPeriods, colAccounts);
    frm->ReadParams(lOptions);
    ISSortPeriods(colPeriods, lOptions, colAccounts);
    SortBudgets(colBudgets, lOptions);
    DisableScreenUpdating(bScreenUpdating);
    // Stored first: the budget writer orders split months by the stored options.
    ISWriteSortOptions(lOptions);
    WriteSortedColumns(p, b, colAccounts, colPeriods, colBudgets, current);
  });
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bRecording) IgnoreErrors([] { UNFinishRecording(kSortProcedure, sUndoCaption(kCmdPeriodSortOptions)); });
}

}  // namespace velmora
