#include "budgets/budget_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/time_range.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "foundation/window_support.h"
#include "income/FISPeriodEdit.h"
#include "income/entry_points.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"

namespace velmora {
namespace {

using platform::Range;

constexpr const char* kModule = "BU_Budgets";
// Budgets may end this many months after the time range, and a budget split by months
// may last at most this many months.
constexpr long kMonthsLimit = 60;

std::shared_ptr<platform::Worksheet> ActiveSheet() { return gxlApp != nullptr ? ActiveSheetOf(*gxlApp) : nullptr; }

// A column belongs to a budget within its group of three or between its first and its
// last month column.
bool bBudgetHasColumn(const CPeriod& budget, long lColumn) {
  if (lColumn >= budget.lColumn && lColumn <= budget.lColumn + 2) return true;
  const long n = budget.colMonths->Count();
  return n > 0 && lColumn >= budget.colMonths->Item(1)->lColumn && lColumn <= budget.colMonths->Item(n)->lColumn;
}

// The whole block of a budget, month columns included, from the upper header row (or
// lTop) to the Balance c/f row.
Range BudgetBlock(const TBUSheetParams& p, const CPeriod& budget, long lTop) {
  auto& ws = Deref(gwksBudgets);
  return ws.GetRange(ws.Cells(lTop, budget.lFirstColumn()), ws.Cells(p.lLastRow, budget.lLastColumn()));
}

// The first month of a budget; a budget over all months starts at the time range's first.
long lFirstMonthOf(const CPeriod& budget, long lFirstPeriod) {
  if (budget.lDuration() == DURATION_ALL) return lFirstPeriod;
  return budget.lPeriod - budget.lDuration() + 1;
}

// The cell of the lower header row at lColumn, on the Budgets sheet made active.
void SelectHeaderCell(const TBUSheetParams& p, long lColumn) {
  if (gxlApp != nullptr && ActiveSheet() != gwksBudgets) ActivateSheet(*gxlApp, gwksBudgets);
  Deref(gwksBudgets).Cells(p.lLowerHeaderRow, lColumn).Select();
}

// The budgets whose columns the user has selected on the Budgets sheet, shared by Remove
// and Combine.
struct TSelectedBudgets {
  TBUSheetParams p;
  std::vector<long> vColumns;  // positions counted from lKeyColumn
  CollectionPtr<CPeriod> colBudgets;
  std::vector<long> vIndexes;  // ascending
  std::optional<Range> rngBlocks;
};

// Reads the layout, refuses a sheet without budgets (sNothing) or a selection outside the
// budget area, and collects the selected columns. False when no column is selected (the
// caller tells the user); otherwise the budgets are read with their data and the selected
// ones found.
bool bFindSelectedBudgets(TSelectedBudgets& s, const std::string& sNothing) {
  Check(bBUReadSheetParams(s.p));
  const TBUSheetParams& p = s.p;
  if (p.bNoBudgets) Raise(glUSER_ERROR, sNothing);
  const std::optional<Range> rngSelection = gxlApp != nullptr ? gxlApp->Selection() : std::nullopt;
  // A selection on another sheet shares no cell with the budget area.
  if (!rngSelection || rngSelection->Parent() != gwksBudgets ||
      !platform::Intersect(*rngSelection, Deref(gwksBudgets).GetRange("rngSelectableBudgets")))
    Raise(glUSER_ERROR, "No budget columns selected.");
  long lCount = 0;
  std::optional<Range> rngColumns;
  Check(bGetSelectedColumns(lCount, s.vColumns, rngColumns, p.lKeyColumn + 1, p.lLastColumn, p.lUpperHeaderRow,
                            p.lLastRow));
  if (lCount == 0) return false;
  Check(bBUReadBudgets(s.colBudgets, true));
  for (long i = 1; i <= s.colBudgets->Count(); ++i) {
    const CPeriod& budget = *s.colBudgets->Item(i);
    for (long lPos : s.vColumns) {
      if (!bBudgetHasColumn(budget, p.lKeyColumn + lPos)) continue;
      s.vIndexes.push_back(i);
      const Range block = BudgetBlock(p, budget, p.lFirstRow);
      s.rngBlocks = s.rngBlocks ? platform::Union(*s.rngBlocks, block) : block;
      break;
    }
  }
  return true;
}

}  // namespace

void RunEditBudgetCommand(bool bNew) {
  constexpr const char* kProcedure = "EP_BUEditBudget";
  std::unique_ptr<FISPeriodEdit> frm;
  bool bRecording = false;
  long lMark = 0;
  bool bChanged = false;  // the step after the recording ended without a change
  bool bGaveUp = false;
  bool bRestore = false;
  bool bScreenUpdating = true;
  TSavedSelection udtSelection;
  const bool bDone = RunInErrorFrame(kModule, kProcedure, true, [&] {
    BeginLongOperation(false);
    long lFirst = -1, lLast = -1;
    bool bSet = false;
    Check(bReadAndCheckPeriods(lFirst, lLast, bSet, kProcedure));
    // The time range just set belongs to this command's recording, whatever follows.
    bRecording = bSet;
    TBUSheetParams p;
    Check(bBUReadSheetParams(p));
    long lOptions = 0;
    ISReadSortOptions(lOptions);
    CollectionPtr<CPeriod> colBudgets;
    Check(bBUReadBudgets(colBudgets, true));

    long lSelected = 0;
    std::shared_ptr<CPeriod> clsOld;
    if (!bNew) {
      // Only the active cell counts, not the rest of the selection.
      const auto ws = ActiveSheet();
      if (!ws || ws != gwksBudgets) return;
      const Range cell = ws->ActiveCell();
      const long lColumn = cell.Column();
      const long lRow = cell.Row();
      if (lColumn <= p.lKeyColumn || lColumn > p.lLastColumn || lRow < p.lFirstRow || lRow > p.lLastRow) return;
      for (long i = 1; i <= colBudgets->Count() && lSelected == 0; ++i)
        if (bBudgetHasColumn(*colBudgets->Item(i), lColumn)) lSelected = i;
      if (lSelected == 0) return;
      clsOld = colBudgets->Item(lSelected);
    }

    SaveSelection(udtSelection);
    bRestore = !bNew;
    if (!bNew) BudgetBlock(p, *clsOld, p.lUpperHeaderRow).Select();
    frm = std::make_unique<FISPeriodEdit>();
    LoadFormOverExcel(*frm);
    frm->SetParams(colBudgets, lSelected, lFirst, lLast + kMonthsLimit, bNew, clsOld ? clsOld->bBrokendown : false,
                   true);
    frm->Show();
    if (!frm->bOK()) return;
    auto clsNew = std::make_shared<CPeriod>();
    bool bAddAll = false;
    frm->ReadParams(bAddAll, *clsNew);
    if (clsNew->lPeriod == -1) return;
    if (clsOld && clsNew->lPeriod == clsOld->lPeriod && clsNew->lDuration() == clsOld->lDuration() &&
        clsNew->bBrokendown == clsOld->bBrokendown)
      return;

    if (!bSet) UNStartRecording(kProcedure, "");
    bRecording = true;
    // Giving up cuts the recording back to here, so a time range set on the way keeps its undo.
    lMark = UNRecordingMark();
    UNRecordBudgetPeriods(*colBudgets, gwksBudgets);
    bGaveUp = true;

    if (clsNew->lDuration() == DURATION_ALL && clsNew->bBrokendown)
      clsNew->lDuration(lMax(1, clsNew->lPeriod - lFirst + 1));
    if (clsNew->bBrokendown) clsNew->CreateMonths();
    bool bReplace = true;

    if (clsOld && clsNew->lPeriod == clsOld->lPeriod && clsNew->lDuration() == clsOld->lDuration() &&
        clsOld->bBrokendown && !clsNew->bBrokendown) {
      const long lAnswer = lMsgBox("Do you want to split the months into separate budgets?",
                                   platform::kVbQuestion + platform::kVbYesNoCancel);
      if (lAnswer == platform::kVbCancel) return;
      if (lAnswer == platform::kVbYes) {
        for (const auto& month : *clsOld->colMonths) {
          bool bLeaveOut = false;
          for (long i = 1; i <= colBudgets->Count(); ++i) {
            const CPeriod& other = *colBudgets->Item(i);
            if (other.lPeriod != month->lPeriod || other.lDuration() != 1) continue;
            const long lOverwrite = lMsgBox("Budget for " + month->sPeriod() + " already exists. Overwrite?",
                                            platform::kVbQuestion + platform::kVbYesNoCancel);
            if (lOverwrite == platform::kVbCancel) return;
            if (lOverwrite == platform::kVbYes) {
              colBudgets->Remove(i);
              if (i < lSelected)
                --lSelected;
              else if (i == lSelected)
                lSelected = 0;
              break;
            }
            bLeaveOut = true;
          }
          if (bLeaveOut) continue;
          // The month's cells, notes included, as they stand.
          auto single = std::make_shared<CPeriod>();
          single->lPeriod = month->lPeriod;
          single->lDuration(1);
          single->CopyBudgetData(*month);
          colBudgets->Add(single);
        }
        bReplace = false;
      }
    }

    if (clsOld && bReplace) {
      bool bEmpty = true;
      Check(bAreBudgetsEmpty(colBudgets, {lSelected}, p, bEmpty));
      if (!bEmpty) {
        if (clsOld->lDuration() == DURATION_ALL) clsOld->lDuration(clsOld->lPeriod - lFirst + 1);
        const long lOldFirst = clsOld->lPeriod - clsOld->lDuration() + 1;
        const long lNewFirst = clsNew->lPeriod - clsNew->lDuration() + 1;
        const bool bOverlap = lNewFirst <= clsOld->lPeriod && clsNew->lPeriod >= lOldFirst;
        const bool bSameShape =
            clsNew->lDuration() == clsOld->lDuration() && clsNew->bBrokendown == clsOld->bBrokendown;
        const bool bNeitherSplit = !clsOld->bBrokendown && !clsNew->bBrokendown;
        long lAnswer = platform::kVbNo;
        if (bOverlap || bSameShape || bNeitherSplit)
          lAnswer =
              lMsgBox("Do you want to keep the budgeted amounts?", platform::kVbQuestion + platform::kVbYesNoCancel);
        if (lAnswer == platform::kVbCancel) return;
        if (lAnswer == platform::kVbYes) {
          if (bNeitherSplit) {
            clsNew->CopyBudgetData(*clsOld);
          } else if (!clsNew->bBrokendown) {
            clsNew->CopyBudgetDataByMonths(*clsOld);
          } else {
            clsOld->SplitByMonths();
            const Collection<CPeriod>& oldMonths = *clsOld->colMonths;
            const long lCount = oldMonths.Count();
            if (clsNew->lDuration() != clsOld->lDuration() || bOverlap) {
              for (const auto& month : oldMonths)
                if (month->lPeriod >= lNewFirst && month->lPeriod <= clsNew->lPeriod)
                  clsNew->colMonths->Item(month->lPeriod - clsNew->lPeriod + clsNew->lDuration())
                      ->CopyBudgetData(*month);
            } else {
              // Month by month to the new place in time, earliest first. The old months
              // stand in sheet order, which the sort options gave them; a budget just
              // split here has them earliest first whatever the options.
              const bool bEarliestFirst = clsOld->lFirstMonth <= 1;
              for (long i = 1; i <= clsNew->colMonths->Count() && i <= lCount; ++i)
                clsNew->colMonths->Item(i)->CopyBudgetData(*oldMonths.Item(bEarliestFirst ? i : lCount - i + 1));
            }
          }
        }
      }
    }

    if (bReplace) colBudgets->Add(clsNew);
    if (lSelected >= 1) colBudgets->Remove(lSelected);
    SortBudgets(colBudgets, lOptions);
    DisableScreenUpdating(bScreenUpdating);
    const ResultCode rc = enBUWriteBudgets(colBudgets);
    if (rc == rcError) Raise(glHANDLED_ERROR);
    // Otherwise the writer has told the user why nothing changed.
    if (rc != rcDone) return;
    bGaveUp = false;
    bChanged = true;
    const long lPos = lISFindPeriod(colBudgets, *clsNew);
    Check(EP_CACalculate(false));
    Deref(gwksBudgets).Calculate();
    SelectHeaderCell(p, lPos > 0 ? colBudgets->Item(lPos)->lFirstColumn() : p.lKeyColumn + 1);
  });
  // A failure keeps what was recorded before it, for the user to undo.
  if (bDone && bGaveUp) IgnoreErrors([&] { UNResetRecordingTo(lMark); });
  if (bDone && bRestore && !bChanged) IgnoreErrors([&] { RestoreSelection(udtSelection); });
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  // Only this run's recording gets an Undo entry, never again an earlier command's.
  if (bRecording) IgnoreErrors([&] { UNFinishRecording(kProcedure, sUndoCaption(bNew ? 18 : 19)); });
}

void RunRemoveBudgetsCommand() {
  constexpr const char* kProcedure = "EP_BURemoveBudgets";
  bool bRecording = false;
  bool bScreenUpdating = true;
  RunInErrorFrame(kModule, kProcedure, true, [&] {
    BeginLongOperation(false);
    TSelectedBudgets s;
    if (!bFindSelectedBudgets(s, "Nothing to delete.")) {
      lMsgBox("No budget columns selected.", platform::kVbExclamation);
      return;
    }
    const TBUSheetParams& p = s.p;
    if (s.vIndexes.empty()) Raise(glUSER_ERROR, "Nothing to delete");

    TSavedSelection udtSelection;
    SaveSelection(udtSelection);
    s.rngBlocks->Select();
    bool bEmpty = true;
    Check(bAreBudgetsEmpty(s.colBudgets, s.vIndexes, p, bEmpty));
    const bool bOne = s.vIndexes.size() == 1;
    long lAnswer;
    if (bEmpty) {
      lAnswer = lMsgBox(std::string("Do you want to delete the selected budget") + (bOne ? "?" : "s?"),
                        platform::kVbQuestion + platform::kVbYesNo);
    } else {
      lAnswer = lMsgBox(bOne ? "The selected budget contains data. Are you sure you want to delete it?"
                             : "Some of the selected budgets contain data. Are you sure you want to delete them?",
                        platform::kVbExclamation + platform::kVbYesNo + platform::kVbDefaultButton2);
    }
    if (lAnswer != platform::kVbYes) {
      RestoreSelection(udtSelection);
      return;
    }

    UNStartRecording(kProcedure, "");
    bRecording = true;
    UNRecordBudgetPeriods(*s.colBudgets, gwksBudgets);
    auto& ws = Deref(gwksBudgets);
    ws.Unprotect("");
    DisableScreenUpdating(bScreenUpdating);
    for (auto it = s.vIndexes.rbegin(); it != s.vIndexes.rend(); ++it) s.colBudgets->Remove(*it);
    if (s.colBudgets->Count() > 0) {
      // The remaining budgets keep their cells and formulas as they stand: nothing needs
      // recalculating.
      s.rngBlocks->EntireColumn().Delete();
      Check(bBUFormatBudgetColumns(nullptr, s.colBudgets, true));
    } else if (enBUWriteBudgets(s.colBudgets) == rcError) {
      Raise(glHANDLED_ERROR);
    }
    SelectHeaderCell(p, p.lKeyColumn + s.vColumns.front());
    BUUpdateNames();
    RestoreScreenUpdating(bScreenUpdating);
  });
  IgnoreErrors([] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bRecording) IgnoreErrors([&] { UNFinishRecording(kProcedure, sUndoCaption(21)); });
}

void RunCombineBudgetsCommand() {
  constexpr const char* kProcedure = "EP_BUCombineBudgets";
  constexpr const char* kSelectTwo = "Please select at least two budgets that you want to combine together.";
  constexpr const char* kTooLong = "Cannot create a budget longer than 60 months.";
  bool bRecording = false;
  bool bScreenUpdating = true;
  RunInErrorFrame(kModule, kProcedure, true, [&] {
    BeginLongOperation(false);
    TSelectedBudgets s;
    if (!bFindSelectedBudgets(s, "Nothing to combine.") || s.vIndexes.size() < 2) {
      lMsgBox(kSelectTwo, platform::kVbInformation);
      return;
    }
    const TBUSheetParams& p = s.p;
    Collection<CPeriod>& budgets = *s.colBudgets;

    TSavedSelection udtSelection;
    SaveSelection(udtSelection);
    s.rngBlocks->Select();
    if (lMsgBox("Do you want to combine the selected budgets into one?", platform::kVbQuestion + platform::kVbYesNo) !=
        platform::kVbYes) {
      RestoreSelection(udtSelection);
      return;
    }
    long lFirst = -1, lLast = -1;
    bool bUseCurrentMonth = false;
    Check(bGEReadPeriods(lFirst, lLast, bUseCurrentMonth));

    long lEarliest = 0, lLatest = 0;
    for (size_t k = 0; k < s.vIndexes.size(); ++k) {
      const CPeriod& budget = *budgets.Item(s.vIndexes[k]);
      const long lStart = lFirstMonthOf(budget, lFirst);
      if (budget.lDuration() == DURATION_ALL && budget.lPeriod - lStart + 1 > kMonthsLimit)
        Raise(glUSER_ERROR, kTooLong);
      if (lEarliest == 0 || lStart < lEarliest) lEarliest = lStart;
      if (lLatest == 0 || budget.lPeriod > lLatest) lLatest = budget.lPeriod;
      for (size_t j = k + 1; j < s.vIndexes.size(); ++j) {
        const CPeriod& later = *budgets.Item(s.vIndexes[j]);
        if (lFirstMonthOf(later, lFirst) <= budget.lPeriod && later.lPeriod >= lStart) {
          lMsgBox("Cannot combine budgets that have common months.", platform::kVbCritical);
          RestoreSelection(udtSelection);
          return;
        }
      }
    }
    auto clsNew = std::make_shared<CPeriod>();
    clsNew->lPeriod = lLatest;
    clsNew->lDuration(lLatest - lEarliest + 1);
    if (clsNew->lDuration() > kMonthsLimit) {
      lMsgBox(kTooLong, platform::kVbCritical);
      RestoreSelection(udtSelection);
      return;
    }
    long lOverwrite = lISFindPeriod(s.colBudgets, *clsNew);
    if (lOverwrite > 0) {
      const long lAnswer = lMsgBox("Budget \"" + sBudgetLabel(*clsNew) + "\" already exists. Overwrite?",
                                   platform::kVbQuestion + platform::kVbYesNo);
      RestoreSelection(udtSelection);
      if (lAnswer != platform::kVbYes) return;
    }

    UNStartRecording(kProcedure, "");
    bRecording = true;
    UNRecordBudgetPeriods(budgets, gwksBudgets);
    clsNew->bBrokendown = true;
    clsNew->CreateMonths();
    // Each month takes the cells of the one budget covering it, as they stand: no month is
    // shared, so nothing is added up and notes stay as typed.
    auto monthAt = [&](long lPeriod) { return clsNew->colMonths->Item(lPeriod - lEarliest + 1); };
    for (auto it = s.vIndexes.rbegin(); it != s.vIndexes.rend(); ++it) {
      const long i = *it;
      CPeriod& budget = *budgets.Item(i);
      if (budget.lDuration() == DURATION_ALL) budget.lDuration(budget.lPeriod - lFirst + 1);
      if (!budget.bBrokendown && budget.lDuration() >= 2) budget.SplitByMonths();
      if (budget.colMonths->Count() == 0) {
        monthAt(budget.lPeriod)->CopyBudgetData(budget);
      } else {
        for (const auto& month : *budget.colMonths) monthAt(month->lPeriod)->CopyBudgetData(*month);
      }
      if (lOverwrite == i)
        lOverwrite = 0;
      else if (i < lOverwrite)
        --lOverwrite;
      budgets.Remove(i);
    }
    if (lOverwrite > 0) budgets.Remove(lOverwrite);
    budgets.Add(clsNew);
    long lOptions = 0;
    ISReadSortOptions(lOptions);
    SortBudgets(s.colBudgets, lOptions);
    DisableScreenUpdating(bScreenUpdating);
    const ResultCode rc = enBUWriteBudgets(s.colBudgets);
    if (rc == rcError) Raise(glHANDLED_ERROR);
    if (rc != rcDone) {
      // The writer has told the user why nothing changed.
      UNResetRecording();
      return;
    }
    const long lPos = lISFindPeriod(s.colBudgets, *clsNew);
    Check(EP_CACalculate(false));
    Deref(gwksBudgets).Calculate();
    SelectHeaderCell(p, lPos > 0 ? budgets.Item(lPos)->lFirstColumn() : p.lKeyColumn + 1);
  });
  IgnoreErrors([] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bRecording) IgnoreErrors([&] { UNFinishRecording(kProcedure, sUndoCaption(20)); });
}

}  // namespace velmora
