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

}  // namespace

void RunEditPeriodCommand(bool bNew) {
  constexpr const char* kProcedure = "EP_ISEditPeriod";
  std::unique_ptr<FISPeriodEdit> frm;
  bool bRecording = false;
  bool bValid = true;
  bool bScreenUpdating = true;
  TSavedSelection udtSelection;
  const bool bDone = RunInErrorFrame(kModule, kProcedure, true, [&] {
    BeginLongOperation(false);
    long lFirst = -1, lLast = -1;
    bool bSet = false;
    Check(bReadAndCheckPeriods(lFirst, lLast, bSet, kProcedure));
    // The time range just set belongs to this command's recording, whatever follows.
    bRecording = bSet;
    long lOptions = 0;
    ISReadSortOptions(lOptions);
    const CollectionPtr<CAccount> colAccounts = ReadAccountsWithAdj();
    CollectionPtr<CPeriod> colPeriods;
    Check(bISReadPeriods(colPeriods, colAccounts, lFirst, lLast));
    // Read after the periods: their read may have removed columns outside the time range.
    TISSheetParams p;
    Check(bISReadSheetParams(p));

    // The columns of the chosen period, ascending; a single 0 for a new period.
    std::vector<long> vColumns{0};
    bool bInitialBreakdown = false;
    long lActiveAccount = 0;
    if (!bNew) {
      const auto ws = ActiveSheet();
      if (!ws || ws != gwksIncStat) {
        bValid = false;
        return;
      }
      const Range cell = ws->ActiveCell();
      const long lPos = cell.Column() - p.lColBeforePeriods;
      const long lRow = cell.Row();
      if (lPos < 1 || lPos > colPeriods->Count() || lRow < p.lRowPeriodsFirst || lRow > p.lRowPeriodsLast) {
        bValid = false;
        return;
      }
      const CPeriod& chosen = *colPeriods->Item(lPos);
      vColumns = {lPos};
      for (long i = 1; i <= colPeriods->Count(); ++i)
        if (i != lPos && bSamePeriod(*colPeriods->Item(i), chosen)) vColumns.push_back(i);
      // The selection afterwards stays under the account of the active cell.
      lActiveAccount = chosen.lAccNumber;
      std::sort(vColumns.begin(), vColumns.end());
      bInitialBreakdown = vColumns.size() > 1;
    }

    SaveSelection(udtSelection);
    if (!bNew) {
      // Every column the edit concerns, so the user sees them while choosing.
      std::optional<Range> rngPeriod;
      for (long lPos : vColumns) {
        const long lTop = colPeriods->Item(lPos)->lAccNumber != 0 ? p.lRowBeforeAccounts : p.lRowBeforePerDuration;
        Unite(rngPeriod, ColumnCells(p, lPos, lTop, p.lRowBalanceCF));
      }
      rngPeriod->Select();
    }
    frm = std::make_unique<FISPeriodEdit>();
    LoadFormOverExcel(*frm);
    frm->SetParams(colPeriods, vColumns.front(), lFirst, lLast, bNew, bInitialBreakdown, false);
    frm->Show();
    bValid = frm->bOK();
    auto clsPeriod = std::make_shared<CPeriod>();
    bool bAddAll = false;
    if (bValid) {
      frm->ReadParams(bAddAll, *clsPeriod);
      bValid = clsPeriod->lPeriod != -1 || bAddAll;
    }
    if (!bValid) return;

    if (!bSet) UNStartRecording(kProcedure, "");
    bRecording = true;
    ISRecordPeriods(*colPeriods, colAccounts);

    if (bNew) {
      if (bAddAll) {
        const long lMaxColumns = Deref(gwksIncStat).Limits().max_columns;
        if (p.lColBeforePeriods + (lLast - lFirst + 1) > lMaxColumns) {
          UNResetRecording();
          Raise(glUSER_ERROR, "The table would exceed the maximum number of columns the spreadsheet can hold (" +
                                  platform::FormatValue(Variant(lMaxColumns), "#,#") + ")");
        }
        for (long m = lFirst; m <= lLast; ++m) colPeriods->Add(NewPeriod(m, 1, 0));
      } else {
        clsPeriod->lOrdNumber = 0;
        colPeriods->Add(clsPeriod);
      }
      vColumns.front() = colPeriods->Count();
    } else {
      for (long lPos : vColumns) {
        CPeriod& period = *colPeriods->Item(lPos);
        // Figures of another period no longer fit: the recalculation fills the column.
        if (!bSamePeriod(period, *clsPeriod)) period.lOrdNumber = 0;
        period.lPeriod = clsPeriod->lPeriod;
        period.lDuration(clsPeriod->lDuration());
        if (period.lAccNumber == 0) period.bBrokendown = clsPeriod->bBrokendown;
      }
    }

    if (clsPeriod->bBrokendown) {
      for (long k = 1; k <= colAccounts->Count(); ++k) {
        auto sub = NewPeriod(clsPeriod->lPeriod, clsPeriod->lDuration(), k);
        // An existing sub-column keeps its figures.
        if (lISFindPeriod(colPeriods, *sub) == 0) colPeriods->Add(sub);
      }
    } else if (!bAddAll) {
      for (auto it = vColumns.rbegin(); it != vColumns.rend(); ++it)
        if (colPeriods->Item(*it)->lAccNumber > 0) colPeriods->Remove(*it);
    }
    RemoveRepeatsAndLostAccounts(*colPeriods);

    CPeriod clsSelect;
    if (bAddAll) {
      if (colPeriods->Count() > 0) clsSelect.Copy(*colPeriods->Item(colPeriods->Count()));
    } else {
      clsSelect.lPeriod = clsPeriod->lPeriod;
      clsSelect.lDuration(clsPeriod->lDuration());
      clsSelect.lAccNumber = !bNew && clsPeriod->bBrokendown ? lActiveAccount : 0;
    }

    ISSortPeriods(colPeriods, lOptions, colAccounts);
    DisableScreenUpdating(bScreenUpdating);
    const ResultCode rc = bISWritePeriods(colPeriods, colAccounts, Variant());
    if (rc == rcError) Raise(glHANDLED_ERROR);
    if (rc != rcDone) {
      // The writer has told the user why nothing changed.
      bValid = false;
      UNResetRecording();
      return;
    }
    long lPos = lISFindPeriod(colPeriods, clsSelect);
    if (lPos == 0 && clsSelect.lAccNumber != 0) {
      // The active cell's sub-column is gone (its account no longer exists): the total.
      clsSelect.lAccNumber = 0;
      lPos = lISFindPeriod(colPeriods, clsSelect);
    }
    SelectPeriodCell(p, lPos);
    Check(EP_CACalculate(false));
  });
  if (bDone && !bNew && !bValid) IgnoreErrors([&] { RestoreSelection(udtSelection); });
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  // Only this run's recording gets an Undo entry, never again an earlier command's.
  if (bRecording) IgnoreErrors([&] { UNFinishRecording(kProcedure, sUndoCaption(bNew ? 15 : 16)); });
}

void RunRemovePeriodsCommand() {
  constexpr const char* kProcedure = "EP_ISRemovePeriods";
  bool bRecording = false;
  bool bScreenUpdating = true;
  RunInErrorFrame(kModule, kProcedure, true, [&] {
    BeginLongOperation(false);
    // The periods are read before the selection: the read may remove columns outside
    // the time range and so move the columns the selection points at.
    const CollectionPtr<CAccount> colAccounts = ReadAccountsWithAdj();
    CollectionPtr<CPeriod> colPeriods;
    Check(bISReadPeriods(colPeriods, colAccounts, -1, -1));
    TISSheetParams p;
    Check(bISReadSheetParams(p));
    const long n = colPeriods->Count();

    long lCount = 0;
    std::vector<long> vColumns;
    std::optional<Range> rngRemove;
    const std::optional<Range> rngSelection = gxlApp != nullptr ? gxlApp->Selection() : std::nullopt;
    // A selection on another sheet points at no period column of the Income Statement.
    if (rngSelection && rngSelection->Parent() == gwksIncStat && ActiveSheet() == gwksIncStat) {
      const platform::Area& area = rngSelection->FirstArea();
      if (area.bottom >= p.lRowPeriodsFirst && area.top <= p.lRowPeriodsLast) {
        Check(bGetSelectedColumns(lCount, vColumns, rngRemove, p.lColBeforePeriods + 1, p.lColLastPeriod,
                                  p.lRowBeforePerDuration, p.lRowPeriodsLast));
        KeepFirstAreaPeriods(p, area, n, vColumns, lCount, rngRemove);
      }
    }
    if (lCount == 0) {
      if (gxlApp != nullptr) gxlApp->lMsgBox("No period columns selected.", platform::kVbExclamation);
      return;
    }

    // A broken-down period loses all its account sub-columns or none.
    const size_t nSelected = vColumns.size();
    for (size_t e = 0; e < nSelected; ++e) {
      const long lPos = vColumns[e];
      const CPeriod& chosen = *colPeriods->Item(lPos);
      for (long j = 1; j <= n; ++j) {
        const CPeriod& other = *colPeriods->Item(j);
        if (j == lPos || other.lAccNumber == 0 || !bSamePeriod(other, chosen)) continue;
        if (std::find(vColumns.begin(), vColumns.end(), j) != vColumns.end()) continue;
        vColumns.push_back(j);
        Unite(rngRemove, ColumnCells(p, j, p.lRowBeforeAccounts, p.lRowBalanceCF));
      }
    }

    TSavedSelection udtSelection;
    SaveSelection(udtSelection);
    rngRemove->Select();
    const std::string sQuestion = vColumns.size() > 1 ? "Remove the selected periods from the income statement?"
                                                      : "Remove the selected period from the income statement?";
    const long lAnswer =
        gxlApp != nullptr ? gxlApp->lMsgBox(sQuestion, platform::kVbQuestion + platform::kVbYesNo) : platform::kVbNo;
    if (lAnswer != platform::kVbYes) {
      RestoreSelection(udtSelection);
      return;
    }

    UNStartRecording(kProcedure, "");
    bRecording = true;
    ISRecordPeriods(*colPeriods, colAccounts);
    auto& ws = Deref(gwksIncStat);
    ws.Unprotect("");
    DisableScreenUpdating(bScreenUpdating);
    // Whole columns go in one deletion: the others keep their headers, values and
    // formulas as they stand, so nothing needs recalculating.
    if (static_cast<long>(vColumns.size()) < n) {
      rngRemove->EntireColumn().Delete();
    } else {
      // The block keeps its first column, emptied, as the writer leaves a block without
      // periods: deleting it too would pull everything right of the block one column in.
      if (n > 1) ws.Columns(p.lColBeforePeriods + 2, p.lColBeforePeriods + n).Delete();
      ws.Cells(1, p.lColBeforePeriods + 1).EntireColumn().ClearContents();
    }
    // With the categories, so that the columns left keep the look of their rows (a total
    // row bold across), as the period writer and the category writer draw them.
    CollectionPtr<CISCategory> colCategories;
    Check(bBUReadISCategories(colCategories, nullptr, false));
    Check(bISFormatPeriodColumns(colCategories));
    SelectPeriodCell(p, vColumns.front());
    ISUpdateNames();
    RestoreScreenUpdating(bScreenUpdating);
  });
  IgnoreErrors([] { ProtectSheetByType(gwksIncStat, shtIncomeStatement); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bRecording) IgnoreErrors([&] { UNFinishRecording(kProcedure, sUndoCaption(17)); });
}

void RunPeriodsSortOptionsCommand() {
  constexpr const char* kProcedure = "EP_ISPeriodsSortOptions";
  std::unique_ptr<FISPeriodsSortOptions> frm;
  bool bRecording = false;
  bool bScreenUpdating = true;
  RunInErrorFrame(kModule, kProcedure, true, [&] {
    BeginLongOperation(false);
    long lOptions = 0;
    ISReadSortOptions(lOptions);
    const CollectionPtr<CAccount> colAccounts = ReadAccountsWithAdj();
    long lFirst = -1, lLast = -1;
    bool bSet = false;
    Check(bReadAndCheckPeriods(lFirst, lLast, bSet, kProcedure));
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

    // The column under the active cell, found again after the sort.
    std::optional<CPeriod> clsCurrentPeriod;
    std::shared_ptr<CPeriod> clsCurrentBudget;
    const auto ws = ActiveSheet();
    if (ws && (ws == gwksIncStat || ws == gwksBudgets)) {
      const Range cell = ws->ActiveCell();
      const long lColumn = cell.Column();
      const long lRow = cell.Row();
      if (ws == gwksBudgets) {
        // A budget split by months has its month columns in front of its three.
        if (lRow >= b.lUpperHeaderRow && lRow <= b.lBalanceCFRow) {
          for (const auto& budget : *colBudgets)
            if (lColumn >= budget->lFirstColumn() && lColumn <= budget->lLastColumn()) clsCurrentBudget = budget;
        }
      } else {
        const long k = lColumn - p.lColBeforePeriods;
        if (k >= 1 && k <= colPeriods->Count() && lRow >= p.lRowPeriodsFirst && lRow <= p.lRowPeriodsLast) {
          clsCurrentPeriod.emplace();
          clsCurrentPeriod->Copy(*colPeriods->Item(k));
        }
      }
    }

    frm = std::make_unique<FISPeriodsSortOptions>();
    LoadFormOverExcel(*frm);
    frm->SetParams(lOptions);
    frm->Show();
    if (!frm->bOK()) {
      RestoreSelection(udtSelection);
      return;
    }

    if (!bSet) UNStartRecording(kProcedure, "");
    bRecording = true;
    UNRecordBudgetPeriods(*colBudgets, gwksBudgets);
    ISRecordPeriods(*colPeriods, colAccounts);
    frm->ReadParams(lOptions);
    ISSortPeriods(colPeriods, lOptions, colAccounts);
    SortBudgets(colBudgets, lOptions);
    DisableScreenUpdating(bScreenUpdating);
    // Stored first: the budget writer orders split months by the stored options.
    ISWriteSortOptions(lOptions);

    const ResultCode rcPeriods = bISWritePeriods(colPeriods, colAccounts, Variant());
    if (rcPeriods == rcError) Raise(glHANDLED_ERROR);
    if (rcPeriods == rcDone && clsCurrentPeriod && ActiveSheet() == gwksIncStat)
      Deref(gwksIncStat)
          .Cells(p.lRowHeader, p.lColBeforePeriods + lISFindPeriod(colPeriods, *clsCurrentPeriod))
          .Select();
    const ResultCode rcBudgets = enBUWriteBudgets(colBudgets);
    if (rcBudgets == rcError) Raise(glHANDLED_ERROR);
    // The writer has given every budget its new columns.
    if (rcBudgets == rcDone && clsCurrentBudget && ActiveSheet() == gwksBudgets)
      Deref(gwksBudgets).Cells(b.lUpperHeaderRow, clsCurrentBudget->lFirstColumn()).Select();
  });
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bRecording) IgnoreErrors([&] { UNFinishRecording(kProcedure, sUndoCaption(23)); });
}

}  // namespace velmora
