#include "budgets/budget_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/time_range.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "foundation/application_host.h"
#include "foundation/command_numbers.h"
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

// Two budgets over the same months: the same last month and as many months.
bool bSameMonths(const CPeriod& a, const CPeriod& b) {
  return a.lPeriod == b.lPeriod && a.lDuration() == b.lDuration();
}

// Two budgets of one shape: as many months, split by months or not alike.
bool bSameShape(const CPeriod& a, const CPeriod& b) {
  return a.lDuration() == b.lDuration() && a.bBrokendown == b.bBrokendown;
}

// An edit that changes nothing: the same months, split by months or not as before.
bool bSamePeriodSameShape(const CPeriod& a, const CPeriod& b) {
  return bSameMonths(a, b) && a.bBrokendown == b.bBrokendown;
}

// A budget split by months edited into one over the same months, not split: its months
// may become budgets of their own instead.
bool bSplitUndone(const CPeriod& clsOld, const CPeriod& clsNew) {
  return bSameMonths(clsOld, clsNew) && clsOld.bBrokendown && !clsNew.bBrokendown;
}

constexpr const char* kEditBudgetProcedure = "EP_BUEditBudget";

// One run of Edit Budget: what its steps read and decide, and what its exit section needs.
struct TEditBudget {
  explicit TEditBudget(bool bNewBudget) : bNew(bNewBudget) {}
  const bool bNew;
  long lFirst = -1, lLast = -1;
  bool bSet = false;  // this run set the time range
  TBUSheetParams p;
  long lOptions = 0;
  CollectionPtr<CPeriod> colBudgets;
  long lSelected = 0;               // the edited budget's position in colBudgets; 0 for none
  std::shared_ptr<CPeriod> clsOld;  // the edited budget as it stood
  std::shared_ptr<CPeriod> clsNew;
  bool bReplace = true;  // clsNew takes the edited budget's place (not when its months became budgets)
  std::unique_ptr<FISPeriodEdit> frm;
  TSavedSelection udtSelection;
  bool bRestore = false;  // the selection is put back unless the budgets changed
  bool bRecording = false;
  long lMark = 0;
  bool bGaveUp = false;  // recorded, then ended without a change
  bool bChanged = false;
  bool bScreenUpdating = true;
};

void ReadForBudgetEdit(TEditBudget& s) {
  Check(bReadAndCheckPeriods(s.lFirst, s.lLast, s.bSet, kEditBudgetProcedure));
  // The time range just set belongs to this command's recording, whatever follows.
  s.bRecording = s.bSet;
  Check(bBUReadSheetParams(s.p));
  ISReadSortOptions(s.lOptions);
  Check(bBUReadBudgets(s.colBudgets, true));
}

// The budget under the active cell of the Budgets sheet; False when there is none.
bool bFindBudgetUnderActiveCell(TEditBudget& s) {
  // Only the active cell counts, not the rest of the selection.
  const auto ws = ActiveSheet();
  if (!ws || ws != gwksBudgets) return false;
  const Range cell = ws->ActiveCell();
  const long lColumn = cell.Column();
  const long lRow = cell.Row();
  const TBUSheetParams& p = s.p;
  if (lColumn <= p.lKeyColumn || lColumn > p.lLastColumn || lRow < p.lFirstRow || lRow > p.lLastRow) return false;
  for (long i = 1; i <= s.colBudgets->Count() && s.lSelected == 0; ++i)
    if (bBudgetHasColumn(*s.colBudgets->Item(i), lColumn)) s.lSelected = i;
  if (s.lSelected == 0) return false;
  s.clsOld = s.colBudgets->Item(s.lSelected);
  return true;
}

// Shows the dialog over the edited budget's columns. False when the user cancelled, chose
// no period or left the budget as it was.
bool bAskForBudget(TEditBudget& s) {
  SaveSelection(s.udtSelection);
  s.bRestore = !s.bNew;
  if (!s.bNew) BudgetBlock(s.p, *s.clsOld, s.p.lUpperHeaderRow).Select();
  s.frm = std::make_unique<FISPeriodEdit>();
  LoadFormOverExcel(*s.frm);
  s.frm->SetParams(s.colBudgets, s.lSelected, s.lFirst, s.lLast + kMonthsLimit, s.bNew,
                   s.clsOld ? s.clsOld->bBrokendown : false, true);
  s.frm->Show();
  if (!s.frm->bOK()) return false;
  s.clsNew = std::make_shared<CPeriod>();
  bool bAddAll = false;
  s.frm->ReadParams(bAddAll, *s.clsNew);
  if (s.clsNew->lPeriod == -1) return false;
  return !(s.clsOld && bSamePeriodSameShape(*s.clsNew, *s.clsOld));
}

// Starts (or goes on with) the recording, records the budget list and gives a new budget
// split by months its months.
void StartBudgetRecording(TEditBudget& s) {
  if (!s.bSet) UNStartRecording(kEditBudgetProcedure, "");
  s.bRecording = true;
  // Giving up cuts the recording back to here, so a time range set on the way keeps its undo.
  s.lMark = UNRecordingMark();
  UNRecordBudgetPeriods(*s.colBudgets, gwksBudgets);
  s.bGaveUp = true;
  CPeriod& clsNew = *s.clsNew;
  if (clsNew.lDuration() == DURATION_ALL && clsNew.bBrokendown)
    clsNew.lDuration(lMax(1, clsNew.lPeriod - s.lFirst + 1));
  if (clsNew.bBrokendown) clsNew.CreateMonths();
}

// Asks before a one-month budget of `month` that exists already is overwritten, and takes
// it out of the list on Yes. bLeaveOut: the user keeps the existing one. False on Cancel.
bool bMakeRoomForMonth(TEditBudget& s, const CPeriod& month, bool& bLeaveOut) {
  for (long i = 1; i <= s.colBudgets->Count(); ++i) {
    const CPeriod& other = *s.colBudgets->Item(i);
    if (other.lPeriod != month.lPeriod || other.lDuration() != 1) continue;
    const long lOverwrite = lMsgBox("Budget for " + month.sPeriod() + " already exists. Overwrite?",
                                    platform::kVbQuestion + platform::kVbYesNoCancel);
    if (lOverwrite == platform::kVbCancel) return false;
    if (lOverwrite == platform::kVbYes) {
      s.colBudgets->Remove(i);
      if (i < s.lSelected)
        --s.lSelected;
      else if (i == s.lSelected)
        s.lSelected = 0;
      return true;
    }
    bLeaveOut = true;
  }
  return true;
}

// Offers to make each month of the edited budget a budget of its own. False on Cancel.
bool bOfferMonthsAsBudgets(TEditBudget& s) {
  const long lAnswer = lMsgBox("Do you want to split the months into separate budgets?",
                               platform::kVbQuestion + platform::kVbYesNoCancel);
  if (lAnswer == platform::kVbCancel) return false;
  if (lAnswer != platform::kVbYes) return true;
  for (const auto& month : *s.clsOld->colMonths) {
    bool bLeaveOut = false;
    if (!bMakeRoomForMonth(s, *month, bLeaveOut)) return false;
    if (bLeaveOut) continue;
    // The month's cells, notes included, as they stand.
    auto single = std::make_shared<CPeriod>();
    single->lPeriod = month->lPeriod;
    single->lDuration(1);
    single->CopyBudgetData(*month);
    s.colBudgets->Add(single);
  }
  s.bReplace = false;
  return true;
}

// Copies the edited budget's amounts into the new one, month by month where either is
// split by months.
void CopyBudgetAmounts(CPeriod& clsOld, CPeriod& clsNew, bool bOverlap) {
  if (!clsOld.bBrokendown && !clsNew.bBrokendown) {
    clsNew.CopyBudgetData(clsOld);
    return;
  }
  if (!clsNew.bBrokendown) {
    clsNew.CopyBudgetDataByMonths(clsOld);
    return;
  }
  clsOld.SplitByMonths();
  const Collection<CPeriod>& oldMonths = *clsOld.colMonths;
  const long lCount = oldMonths.Count();
  if (clsNew.lDuration() != clsOld.lDuration() || bOverlap) {
    const long lNewFirst = clsNew.lPeriod - clsNew.lDuration() + 1;
    for (const auto& month : oldMonths)
      if (month->lPeriod >= lNewFirst && month->lPeriod <= clsNew.lPeriod)
        clsNew.colMonths->Item(month->lPeriod - clsNew.lPeriod + clsNew.lDuration())->CopyBudgetData(*month);
    return;
  }
  // Month by month to the new place in time, earliest first. The old months stand in
  // sheet order, which the sort options gave them; a budget just split here has them
  // earliest first whatever the options.
  const bool bEarliestFirst = clsOld.lFirstMonth <= 1;
  for (long i = 1; i <= clsNew.colMonths->Count() && i <= lCount; ++i)
    clsNew.colMonths->Item(i)->CopyBudgetData(*oldMonths.Item(bEarliestFirst ? i : lCount - i + 1));
}

// Offers to keep the edited budget's amounts when it holds any and they can fit the new
// budget. False on Cancel.
bool bCarryAmountsOver(TEditBudget& s) {
  bool bEmpty = true;
  Check(bAreBudgetsEmpty(s.colBudgets, {s.lSelected}, s.p, bEmpty));
  if (bEmpty) return true;
  CPeriod& clsOld = *s.clsOld;
  const CPeriod& clsNew = *s.clsNew;
  if (clsOld.lDuration() == DURATION_ALL) clsOld.lDuration(clsOld.lPeriod - s.lFirst + 1);
  const long lOldFirst = clsOld.lPeriod - clsOld.lDuration() + 1;
  const long lNewFirst = clsNew.lPeriod - clsNew.lDuration() + 1;
  const bool bOverlap = lNewFirst <= clsOld.lPeriod && clsNew.lPeriod >= lOldFirst;
  const bool bNeitherSplit = !clsOld.bBrokendown && !clsNew.bBrokendown;
  long lAnswer = platform::kVbNo;
  if (bOverlap || bSameShape(clsNew, clsOld) || bNeitherSplit)
    lAnswer = lMsgBox("Do you want to keep the budgeted amounts?", platform::kVbQuestion + platform::kVbYesNoCancel);
  if (lAnswer == platform::kVbCancel) return false;
  if (lAnswer == platform::kVbYes) CopyBudgetAmounts(clsOld, *s.clsNew, bOverlap);
  return true;
}

// Puts the new budget in the edited one's place, writes the list and selects the new
// budget's header.
void WriteEditedBudgets(TEditBudget& s) {
  if (s.bReplace) s.colBudgets->Add(s.clsNew);
  if (s.lSelected >= 1) s.colBudgets->Remove(s.lSelected);
  SortBudgets(s.colBudgets, s.lOptions);
  DisableScreenUpdating(s.bScreenUpdating);
  const ResultCode rc = enBUWriteBudgets(s.colBudgets);
  Check(rc != rcError);
  // Otherwise the writer has told the user why nothing changed.
  if (rc != rcDone) return;
  s.bGaveUp = false;
  s.bChanged = true;
  const long lPos = lISFindPeriod(s.colBudgets, *s.clsNew);
  Check(EP_CACalculate(false));
  Deref(gwksBudgets).Calculate();
  SelectHeaderCell(s.p, lPos > 0 ? s.colBudgets->Item(lPos)->lFirstColumn() : s.p.lKeyColumn + 1);
}

}  // namespace

void RunEditBudgetCommand(bool bNew) {
  TEditBudget s(bNew);
  const bool bDone = RunInErrorFrame(kModule, kEditBudgetProcedure, true, [&] {
    BeginLongOperation(false);
    ReadForBudgetEdit(s);
    if (!bNew && !bFindBudgetUnderActiveCell(s)) return;
    if (!bAskForBudget(s)) return;
    StartBudgetRecording(s);
    if (s.clsOld && bSplitUndone(*s.clsOld, *s.clsNew) && !bOfferMonthsAsBudgets(s)) return;
    if (s.clsOld && s.bReplace && !bCarryAmountsOver(s)) return;
    WriteEditedBudgets(s);
  });
  // A failure keeps what was recorded before it, for the user to undo.
  if (bDone && s.bGaveUp) IgnoreErrors([&] { UNResetRecordingTo(s.lMark); });
  if (bDone && s.bRestore && !s.bChanged) IgnoreErrors([&] { RestoreSelection(s.udtSelection); });
  IgnoreErrors([&] { UnloadForm(s.frm); });
  IgnoreErrors([&] { RestoreScreenUpdating(s.bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  // Only this run's recording gets an Undo entry, never again an earlier command's.
  if (s.bRecording) {
    IgnoreErrors([&] { UNFinishRecording(kEditBudgetProcedure, sUndoCaption(bNew ? kCmdNewBudget : kCmdEditBudget)); });
  }
}

namespace {

constexpr const char* kRemoveProcedure = "EP_BURemoveBudgets";

// Shows the selected budgets and asks, more sternly when any holds data; the selection
// goes back on No.
bool bConfirmRemoval(const TSelectedBudgets& s) {
  TSavedSelection udtSelection;
  SaveSelection(udtSelection);
  s.rngBlocks->Select();
  bool bEmpty = true;
  Check(bAreBudgetsEmpty(s.colBudgets, s.vIndexes, s.p, bEmpty));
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
  if (lAnswer == platform::kVbYes) return true;
  RestoreSelection(udtSelection);
  return false;
}

// Takes the selected budgets out of the list and their columns off the sheet.
void RemoveBudgetColumns(TSelectedBudgets& s, bool& bScreenUpdating) {
  Deref(gwksBudgets).Unprotect("");
  DisableScreenUpdating(bScreenUpdating);
  for (auto it = s.vIndexes.rbegin(); it != s.vIndexes.rend(); ++it) s.colBudgets->Remove(*it);
  if (s.colBudgets->Count() > 0) {
    // The remaining budgets keep their cells and formulas as they stand: nothing needs
    // recalculating.
    s.rngBlocks->EntireColumn().Delete();
    Check(bBUFormatBudgetColumns(nullptr, s.colBudgets, true));
  } else {
    Check(enBUWriteBudgets(s.colBudgets) != rcError);
  }
  SelectHeaderCell(s.p, s.p.lKeyColumn + s.vColumns.front());
  BUUpdateNames();
  RestoreScreenUpdating(bScreenUpdating);
}

}  // namespace

void RunRemoveBudgetsCommand() {
  bool bRecording = false;
  bool bScreenUpdating = true;
  RunInErrorFrame(kModule, kRemoveProcedure, true, [&] {
    BeginLongOperation(false);
    TSelectedBudgets s;
    if (!bFindSelectedBudgets(s, "Nothing to delete.")) {
      lMsgBox("No budget columns selected.", platform::kVbExclamation);
      return;
    }
    if (s.vIndexes.empty()) Raise(glUSER_ERROR, "Nothing to delete");
    if (!bConfirmRemoval(s)) return;
    UNStartRecording(kRemoveProcedure, "");
    bRecording = true;
    UNRecordBudgetPeriods(*s.colBudgets, gwksBudgets);
    RemoveBudgetColumns(s, bScreenUpdating);
  });
  IgnoreErrors([] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (bRecording) IgnoreErrors([] { UNFinishRecording(kRemoveProcedure, sUndoCaption(kCmdRemoveBudgets)); });
}

namespace {

constexpr const char* kCombineProcedure = "EP_BUCombineBudgets";
constexpr const char* kTooLong = "Cannot create a budget longer than 60 months.";

// One run of Combine Budgets: the selected budgets and the budget they become.
struct TCombineBudgets {
  TSelectedBudgets s;
  TSavedSelection udtSelection;
  long lFirst = -1;    // the time range's first month
  long lEarliest = 0;  // the combined budget's first month
  std::shared_ptr<CPeriod> clsNew;
  long lOverwrite = 0;  // the position of a budget over the combined months, replaced
  bool bRecording = false;
  bool bScreenUpdating = true;
};

// Shows the selected budgets and asks; the selection goes back on No.
bool bConfirmCombine(TCombineBudgets& c) {
  SaveSelection(c.udtSelection);
  c.s.rngBlocks->Select();
  if (lMsgBox("Do you want to combine the selected budgets into one?", platform::kVbQuestion + platform::kVbYesNo) !=
      platform::kVbYes) {
    RestoreSelection(c.udtSelection);
    return false;
  }
  long lLast = -1;
  bool bUseCurrentMonth = false;
  Check(bGEReadPeriods(c.lFirst, lLast, bUseCurrentMonth));
  return true;
}

// Finds the combined budget's first and last month. A budget over all months longer than
// the limit is refused; two selected budgets with common months are named to the user
// (False).
bool bFindCombinedMonths(TCombineBudgets& c, long& lLatest) {
  const Collection<CPeriod>& budgets = *c.s.colBudgets;
  const std::vector<long>& vIndexes = c.s.vIndexes;
  for (size_t k = 0; k < vIndexes.size(); ++k) {
    const CPeriod& budget = *budgets.Item(vIndexes[k]);
    const long lStart = lFirstMonthOf(budget, c.lFirst);
    if (budget.lDuration() == DURATION_ALL && budget.lPeriod - lStart + 1 > kMonthsLimit) Raise(glUSER_ERROR, kTooLong);
    if (c.lEarliest == 0 || lStart < c.lEarliest) c.lEarliest = lStart;
    if (lLatest == 0 || budget.lPeriod > lLatest) lLatest = budget.lPeriod;
    for (size_t j = k + 1; j < vIndexes.size(); ++j) {
      const CPeriod& later = *budgets.Item(vIndexes[j]);
      if (lFirstMonthOf(later, c.lFirst) <= budget.lPeriod && later.lPeriod >= lStart) {
        lMsgBox("Cannot combine budgets that have common months.", platform::kVbCritical);
        RestoreSelection(c.udtSelection);
        return false;
      }
    }
  }
  return true;
}

// Shapes the combined budget; refuses one longer than the limit and asks before an
// existing budget over the same months is overwritten. False when it is not made.
bool bShapeCombinedBudget(TCombineBudgets& c) {
  long lLatest = 0;
  if (!bFindCombinedMonths(c, lLatest)) return false;
  c.clsNew = std::make_shared<CPeriod>();
  c.clsNew->lPeriod = lLatest;
  c.clsNew->lDuration(lLatest - c.lEarliest + 1);
  if (c.clsNew->lDuration() > kMonthsLimit) {
    lMsgBox(kTooLong, platform::kVbCritical);
    RestoreSelection(c.udtSelection);
    return false;
  }
  c.lOverwrite = lISFindPeriod(c.s.colBudgets, *c.clsNew);
  if (c.lOverwrite > 0) {
    const long lAnswer = lMsgBox("Budget \"" + sBudgetLabel(*c.clsNew) + "\" already exists. Overwrite?",
                                 platform::kVbQuestion + platform::kVbYesNo);
    RestoreSelection(c.udtSelection);
    if (lAnswer != platform::kVbYes) return false;
  }
  return true;
}

// Moves the selected budgets' cells into the months of the combined budget and takes
// them, and a budget it overwrites, out of the list.
void MergeIntoCombinedMonths(TCombineBudgets& c) {
  Collection<CPeriod>& budgets = *c.s.colBudgets;
  c.clsNew->bBrokendown = true;
  c.clsNew->CreateMonths();
  // Each month takes the cells of the one budget covering it, as they stand: no month is
  // shared, so nothing is added up and notes stay as typed.
  auto monthAt = [&](long lPeriod) { return c.clsNew->colMonths->Item(lPeriod - c.lEarliest + 1); };
  for (auto it = c.s.vIndexes.rbegin(); it != c.s.vIndexes.rend(); ++it) {
    const long i = *it;
    CPeriod& budget = *budgets.Item(i);
    if (budget.lDuration() == DURATION_ALL) budget.lDuration(budget.lPeriod - c.lFirst + 1);
    if (!budget.bBrokendown && budget.lDuration() >= 2) budget.SplitByMonths();
    if (budget.colMonths->Count() == 0) {
      monthAt(budget.lPeriod)->CopyBudgetData(budget);
    } else {
      for (const auto& month : *budget.colMonths) monthAt(month->lPeriod)->CopyBudgetData(*month);
    }
    if (c.lOverwrite == i)
      c.lOverwrite = 0;
    else if (i < c.lOverwrite)
      --c.lOverwrite;
    budgets.Remove(i);
  }
  if (c.lOverwrite > 0) budgets.Remove(c.lOverwrite);
  budgets.Add(c.clsNew);
}

// Sorts and writes the list and selects the combined budget's header.
void WriteCombinedBudgets(TCombineBudgets& c) {
  long lOptions = 0;
  ISReadSortOptions(lOptions);
  SortBudgets(c.s.colBudgets, lOptions);
  DisableScreenUpdating(c.bScreenUpdating);
  const ResultCode rc = enBUWriteBudgets(c.s.colBudgets);
  Check(rc != rcError);
  if (rc != rcDone) {
    // The writer has told the user why nothing changed.
    UNResetRecording();
    return;
  }
  const long lPos = lISFindPeriod(c.s.colBudgets, *c.clsNew);
  Check(EP_CACalculate(false));
  Deref(gwksBudgets).Calculate();
  SelectHeaderCell(c.s.p, lPos > 0 ? c.s.colBudgets->Item(lPos)->lFirstColumn() : c.s.p.lKeyColumn + 1);
}

}  // namespace

void RunCombineBudgetsCommand() {
  TCombineBudgets c;
  RunInErrorFrame(kModule, kCombineProcedure, true, [&] {
    BeginLongOperation(false);
    if (!bFindSelectedBudgets(c.s, "Nothing to combine.") || c.s.vIndexes.size() < 2) {
      lMsgBox("Please select at least two budgets that you want to combine together.", platform::kVbInformation);
      return;
    }
    if (!bConfirmCombine(c) || !bShapeCombinedBudget(c)) return;
    UNStartRecording(kCombineProcedure, "");
    c.bRecording = true;
    UNRecordBudgetPeriods(*c.s.colBudgets, gwksBudgets);
    MergeIntoCombinedMonths(c);
    WriteCombinedBudgets(c);
  });
  IgnoreErrors([] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([&] { RestoreScreenUpdating(c.bScreenUpdating); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  if (c.bRecording) IgnoreErrors([] { UNFinishRecording(kCombineProcedure, sUndoCaption(kCmdCombineBudgets)); });
}

}  // namespace velmora
