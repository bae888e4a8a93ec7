/*
 * Lays out the Budgets sheet's budget columns from a collection of budgets, and drops budgets
 * whose end period falls outside a time range. enBUWriteBudgets plans the columns: a split
 * budget's month columns come first, then the budget's three columns. It then resizes the sheet's
 * column span to that plan and writes the captions and data in one block. After that it runs the
 * category, formula, format and name updates. enBURemoveExcessPeriods picks the out-of-range
 * budgets, asks before deleting any that hold data, and rewrites the rest through
 * enBUWriteBudgets. Both entries defer to a gBudgetServices hook when one is set.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "budgets/budget_columns.h"
#include "budgets/category_table.h"
#include "budgets/services.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/sort.h"
#include "foundation/undo.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

// Both writers report their error frames under this module name.
constexpr const char* kModule = "BU_Budgets";
// Budgets may end this many months after the time range, as Edit Budget offers.
constexpr long kMonthsBeyondRange = 60;

// Copies a data column into the block from row 2: column lDataColumn of vData into block
// column lBlockColumn, R rows. A column shorter than the table is a broken record.
void PutData(VariantArray& block, const VariantArray& data, long lDataColumn, long lBlockColumn, long R) {
  // Extra rows in the data are ignored; only a shorter column raises.
  if (data.Rows() < R) Raise(kErrSubscriptOutOfRange);
  // Data row j lands in block row j + 1, because block row 1 lines up with the lower header row.
  for (long j = 1; j <= R; ++j) block(j + 1, lBlockColumn) = data(j, lDataColumn);
}

}  // namespace

ResultCode enBUWriteBudgets(CollectionPtr<CPeriod>& colBudgets) {
  if (gBudgetServices.enBUWriteBudgets) return gBudgetServices.enBUWriteBudgets(colBudgets);
  bool bScreen = false;
  ResultCode enResult = rcDone;
  const bool bOK = RunInErrorFrame(kModule, "enBUWriteBudgets", false, [&] {
    DisableScreenUpdating(bScreen);
    TBUSheetParams p;
    Check(bBUReadSheetParams(p));
    ISReadSortOptions(glSortOptions);
    const bool bLeftToRight = (glSortOptions & soLeftToRight) != 0;
    const long K = p.lKeyColumn;
    const Collection<CPeriod>& budgets = Deref(colBudgets);

    // The column plan: a budget's months in front of its group of three.
    long c = 0;
    for (const auto& budget : budgets) {
      Collection<CPeriod>& months = Deref(budget->colMonths);
      if (months.Count() > 0) {
        StableSortCollection(months, bLeftToRight);
        budget->lFirstMonth = bLeftToRight ? 1 : months.Count();
        for (const auto& month : months) month->lColumn = K + ++c;
      }
      // Example with K = 1: a budget with two months puts them in columns 2 and 3, and c becomes
      // 5. Its own columns then start at 1 + 5 - 2 = 4, with Total, Actual and Diff in 4 to 6. An
      // unsplit budget after it raises c to 8 and starts at 7.
      c += 3;
      budget->lColumn = K + c - 2;
    }
    // N counts every planned column, month columns included; it is 0 for an empty collection.
    const long N = c;

    auto& ws = Deref(gwksBudgets);
    const long lMaxColumns = ws.Limits().max_columns;
    if (K + N > lMaxColumns) {
      lMsgBox("The table would exceed the maximum number of columns the spreadsheet can hold (" +
                  platform::FormatValue(Variant(lMaxColumns), "#,#") + ")",
              platform::kVbCritical);
      // This exit leaves the lambda normally, so bOK stays true and the caller gets
      // rcMessageShown. Only an error raised in the frame yields rcError.
      enResult = rcMessageShown;
      return;
    }
    // ProtectSheetByType runs after the frame whatever the outcome, so protection is put back.
    ws.Unprotect("");

    // Exactly N budget columns, never fewer than the placeholder's three.
    long L = p.lLastColumn;
    if (L - K < N) {
      // Columns are inserted to the right of the last one, so existing columns keep their
      // positions.
      ws.InsertColumns(static_cast<int>(L + 1), static_cast<int>(N - (L - K)));
      L = K + N;
    }
    const long E = L - K - N;
    if (E > 0) {
      // Excess columns go from the right end, but D never starts before K + 4, so the
      // placeholder's columns K + 1 to K + 3 remain. Example: K = 1, L = 10, N = 6 gives E = 3 and
      // D = max(5, 8) = 8, deleting 8 to 10. With N = 0, D = 5 and columns 2 to 4 remain.
      const long D = std::max(K + 4, L - E + 1);
      if (D <= L) ws.DeleteColumns(static_cast<int>(D), static_cast<int>(L - D + 1));
    }

    if (N > 0 && budgets.Count() > 0) {
      const platform::Range upper = ws.Cells(p.lUpperHeaderRow, K + 1).Resize(1, N);
      // Unmerging and clearing the whole span first keeps no merge or label from the previous
      // layout.
      upper.UnMerge();
      upper.ClearContents();
      // R covers every row from the first category row down to Balance c/f.
      const long R = p.lLastRow - p.lLowerHeaderRow;
      VariantArray captions(1, N);
      VariantArray block(R + 1, N);
      auto hide = [&](long lColumn, bool bHidden) {
        ws.SetColumnsHidden(static_cast<int>(lColumn), static_cast<int>(lColumn), bHidden);
      };
      for (const auto& budget : budgets) {
        const long t = budget->lColumn - K;
        const bool bSplit = budget->colMonths->Count() > 0;
        ws.Cells(p.lUpperHeaderRow, budget->lColumn).SetConstant(Variant(sBudgetLabel(*budget)));
        captions(1, t) = Variant(bSplit ? "Total" : "Budget");
        captions(1, t + 1) = Variant("Actual");
        captions(1, t + 2) = Variant("Diff");
        // A broken-down budget's budget column and every Diff column get nothing from the data, so
        // they stay empty entries of the block.
        if (budget->vDataColumn.IsArray()) {
          const VariantArray& data = budget->vDataColumn.Array();
          if (!budget->bBrokendown) PutData(block, data, 1, t, R);
          if (data.Columns() > 1) PutData(block, data, 2, t + 1, R);
        }
        // Bits 1, 2 and 4 of lColVisibility hide the budget, Actual and Diff columns.
        hide(budget->lColumn, (budget->lColVisibility & 1) != 0);
        hide(budget->lColumn + 1, (budget->lColVisibility & 2) != 0);
        hide(budget->lColumn + 2, (budget->lColVisibility & 4) != 0);
        if (!bSplit) continue;
        // The label goes above the first month in collection order, which is after the sort.
        ws.Cells(p.lUpperHeaderRow, budget->colMonths->Item(1)->lColumn).SetConstant(Variant("Budget"));
        for (const auto& month : *budget->colMonths) {
          captions(1, month->lColumn - K) = Variant(month->sPeriod());
          if (month->vDataColumn.IsArray()) PutData(block, month->vDataColumn.Array(), 1, month->lColumn - K, R);
          // Any nonzero visibility value hides a month column.
          hide(month->lColumn, month->lColVisibility != 0);
        }
      }
      // The captions as text, so that a month's name never turns into a date; the data as
      // formulas and values.
      for (long t = 1; t <= N; ++t) block(1, t) = Variant();
      ws.Cells(p.lLowerHeaderRow, K + 1).Resize(1, N).SetConstant(Variant(captions));
      if (R > 0) {
        VariantArray rows(R, N);
        for (long j = 1; j <= R; ++j)
          for (long t = 1; t <= N; ++t) rows(j, t) = block(j + 1, t);
        ws.Cells(p.lLowerHeaderRow + 1, K + 1).Resize(R, N).SetFormula(Variant(std::move(rows)));
      }
    }

    // The category table is read without budget matching, and the later updates work on the new
    // column plan. A failing Check ends the frame with rcError.
    CollectionPtr<CISCategory> categories;
    Check(bBUReadISCategories(categories, CollectionPtr<CPeriod>(), false));
    Check(bBAUpdateFormulae(categories, colBudgets));
    Check(bBUFormatBudgetColumns(categories, colBudgets, false));
    BUUpdateNames();
  });
  // Each cleanup runs in its own IgnoreErrors, so one failure does not stop the other.
  IgnoreErrors([] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bOK ? enResult : rcError;
}

bool enBURemoveExcessPeriods(long lFirstPeriod, long lLastPeriod, const CollectionPtr<CPeriod>& colBudgets) {
  if (gBudgetServices.enBURemoveExcessPeriods)
    return gBudgetServices.enBURemoveExcessPeriods(lFirstPeriod, lLastPeriod, colBudgets);
  // Without an application object, the state to restore defaults to on.
  const bool bScreen = gxlApp ? gxlApp->bScreenUpdating() : true;
  const bool bOK = RunInErrorFrame(kModule, "enBURemoveExcessPeriods", false, [&] {
    CollectionPtr<CPeriod> budgets = colBudgets;
    // When no collection is given, the budgets are read from the sheet with their data.
    if (!budgets) Check(bBUReadBudgets(budgets, true));
    std::vector<long> vOutside;
    for (long i = 1; i <= budgets->Count(); ++i) {
      const long lEnd = budgets->Item(i)->lPeriod;
      // vOutside holds 1-based indexes in ascending order. Example: with periods 100 to 111,
      // budgets ending at 99 or 172 are listed and one ending at 171 is kept.
      if (lEnd < lFirstPeriod || lEnd > lLastPeriod + kMonthsBeyondRange) vOutside.push_back(i);
    }
    if (vOutside.empty()) return;
    TBUSheetParams p;
    Check(bBUReadSheetParams(p));
    bool bEmpty = true;
    Check(bAreBudgetsEmpty(budgets, vOutside, p, bEmpty));
    if (!bEmpty) {
      gxlApp->SetScreenUpdating(true);
      // A refusal raises glUSER_INTERRUPT, which ends the frame before anything is removed.
      if (lMsgBox("Some budgets with data fall beyond the new time range. Do you want to delete them?",
                  platform::kVbYesNo + platform::kVbExclamation) != platform::kVbYes) {
        lMsgBox("The operation has been cancelled", platform::kVbInformation);
        Raise(glUSER_INTERRUPT);
      }
    }
    UNRecordBudgetPeriods(*budgets, gwksBudgets);
    // Removing from the highest index down keeps the indexes still to come valid.
    for (auto it = vOutside.rbegin(); it != vOutside.rend(); ++it) budgets->Remove(*it);
    gxlApp->SetScreenUpdating(false);
    // Any result other than rcDone fails the check, including the too-many-columns message.
    Check(enBUWriteBudgets(budgets) == rcDone);
  });
  IgnoreErrors([&] { gxlApp->SetScreenUpdating(bScreen); });
  return bOK;
}

}  // namespace velmora
