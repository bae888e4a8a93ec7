/*
 * Writes the worksheet formulas that make the budget table add up: subtotals on total rows, Net
 * surplus, closing balances, month sums, opening-balance links and Diff columns. bBAUpdateFormulae
 * hands the whole job to gBudgetServices when that hook is set. Otherwise it reads the sheet
 * parameters and, if no collection is passed in, the budgets as well. It then writes row formulas
 * across all budget columns first, followed by each budget's own column formulas.
 */
#include <string>

#include "budgets/budget_columns.h"
#include "budgets/services.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

using platform::Variant;

// Builds an absolute R1C1 row reference; R(12) gives "R12", and R(12) + "C" gives row 12 in the
// formula's own column.
std::string R(long lRow) { return "R" + std::to_string(lRow); }

// An opening balance override goes back as it was read: a number as a number (it was
// read into invariant text), anything else as typed A1 entry, so formulas stay formulas.
void WriteOverride(const platform::Range& cell, const std::string& sEntry) {
  double d = 0;
  if (platform::ParseInvariant(sEntry, &d)) {
    cell.SetValue(Variant(d));
  } else {
    cell.SetFormula(Variant(sEntry));
  }
}

}  // namespace

bool bBAUpdateFormulae(const CollectionPtr<CISCategory>& colCategories, const CollectionPtr<CPeriod>& colBudgets) {
  // When the service hook is set, none of the work below runs, including the screen-updating
  // handling.
  if (gBudgetServices.bBAUpdateFormulae) return gBudgetServices.bBAUpdateFormulae(colCategories, colBudgets);
  bool bScreen = false;
  const bool bResult = RunInErrorFrame("BU_Budgets", "bBAUpdateFormulae", false, [&] {
    DisableScreenUpdating(bScreen);
    TBUSheetParams p;
    Check(bBUReadSheetParams(p));
    CollectionPtr<CPeriod> budgets = colBudgets;
    if (!budgets) Check(bBUReadBudgets(budgets, true));
    // The budgets are read before this check, but nothing is written when the sheet has no
    // budgets.
    if (p.bNoBudgets) return;
    const Collection<CISCategory>& cats = Deref(colCategories);
    // One entry per category row: more entries than rows would write below the table.
    if (cats.Count() > p.lUnallocatedRow - p.lLowerHeaderRow) Raise(kErrSubscriptOutOfRange);
    auto& ws = Deref(gwksBudgets);
    ws.Unprotect("");
    const long K = p.lKeyColumn;
    auto band = [&](long lRow) { return ws.Cells(lRow, K + 1).Resize(1, p.lLastColumn - K); };

    long lRunStart = 1;
    long lGroupStart = 1;
    for (long i = 1; i <= cats.Count(); ++i) {
      const long t = cats.Item(i)->enType;
      // A Total1 row sums back to the last non-item row, a Total2 to the last header, and a Total3
      // to the first category. With the lower header on row 4 and categories header, item, item,
      // Total1, f is 2, so row 8 gets SUBTOTAL(9,R6C:R7C). When there is nothing above to sum (i
      // <= f), the band is cleared instead.
      if (t == rtTotal1 || t == rtTotal2 || t == rtTotal3) {
        const long f = t == rtTotal1 ? lRunStart : (t == rtTotal2 ? lGroupStart : 1);
        const std::string s =
            i <= f ? std::string()
                   : "=SUBTOTAL(9," + R(p.lLowerHeaderRow + f) + "C:" + R(p.lLowerHeaderRow + i - 1) + "C)";
        const platform::Range rng = band(p.lLowerHeaderRow + i);
        rng.SetFormulaR1C1(Variant(s));
        rng.SetLocked(true);
      }
      if (t != rtItem) lRunStart = i + 1;
      if (t == rtHeader) lGroupStart = i + 1;
    }
    // SUBTOTAL skips cells that hold SUBTOTAL themselves, so the total rows inside this range are
    // not counted twice.
    band(p.lNetSurplusRow)
        .SetFormulaR1C1(Variant("=SUBTOTAL(9," + R(p.lLowerHeaderRow + 1) + "C:" + R(p.lUnallocatedRow) + "C)"));
    band(p.lBalanceCFRow).SetFormulaR1C1(Variant("=" + R(p.lNetSurplusRow) + "C+" + R(p.lBalanceBFRow) + "C"));

    for (const auto& budget : Deref(budgets)) {
      const CPeriod* record = budget.get();
      const long lMonths = budget->colMonths->Count();
      if (lMonths > 0) {
        if (budget->lFirstMonth < 1 || budget->lFirstMonth > lMonths) Raise(kErrSubscriptOutOfRange);
        // Each month opens with the closing balance of the month before it.
        const std::string sLink = std::string("=R[1]C[") + (budget->lFirstMonth == 1 ? "-" : "") + "1]";
        for (long j = 1; j <= lMonths; ++j)
          if (j != budget->lFirstMonth)
            ws.Cells(p.lBalanceBFRow, budget->colMonths->Item(j)->lColumn).SetFormulaR1C1(Variant(sLink));
        // The sum spans from the first month's column up to the column just before the budget
        // column. With months in columns 5 to 16 and the budget in 17, n is 12.
        const long n = budget->lColumn - budget->colMonths->Item(1)->lColumn;
        const Variant vSum("=SUM(RC[-" + std::to_string(n) + "]:RC[-1])");
        for (long i = 1; i <= cats.Count(); ++i)
          if (cats.Item(i)->enType == rtItem) ws.Cells(p.lLowerHeaderRow + i, budget->lColumn).SetFormulaR1C1(vSum);
        // The months take Unallocated amounts too; without their sum the Total column's
        // Net surplus and balances would disagree with its months.
        ws.Cells(p.lUnallocatedRow, budget->lColumn).SetFormulaR1C1(vSum);
        // The opening-balance override now belongs to the first month, and the budget column
        // simply mirrors that month's cell.
        record = budget->colMonths->Item(budget->lFirstMonth).get();
        ws.Cells(p.lBalanceBFRow, budget->lColumn)
            .SetFormulaR1C1(Variant("=RC[" + std::to_string(record->lColumn - budget->lColumn) + "]"));
      }
      const platform::Range bf = ws.Cells(p.lBalanceBFRow, record->lColumn);
      if (record->sBalanceBF.empty()) {
        // With no override, the opening balance refers to its own row in the column after the
        // budget column.
        bf.SetFormulaR1C1(Variant("=" + R(p.lBalanceBFRow) + "C" + std::to_string(budget->lColumn + 1)));
      } else {
        WriteOverride(bf, record->sBalanceBF);
      }
      // The Diff column is the column just left of it minus the budget column, from the first
      // category row through the closing balance row.
      ws.Cells(p.lLowerHeaderRow + 1, budget->lColumn + 2)
          .Resize(p.lBalanceCFRow - p.lLowerHeaderRow, 1)
          .SetFormulaR1C1(Variant("=RC[-1]-RC[-2]"));
    }
    // Header rows are emptied last, which removes anything the band formulas above may have
    // written there.
    for (long i = 1; i <= cats.Count(); ++i)
      if (cats.Item(i)->enType == rtHeader) band(p.lLowerHeaderRow + i).SetFormulaR1C1(Variant(""));
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

}  // namespace velmora
