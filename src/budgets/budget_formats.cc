/*
 * Formats the budgets worksheet: its grey right edge, the category rows, the header bands, each
 * budget's column group and which cells stay unlocked for input. bBUFormatBudgetColumns reads the
 * sheet parameters first, and every row and column it touches comes from them. If there are no
 * budgets, it lays out a three-column placeholder. Otherwise it styles each budget's label, month
 * columns and Diff column. A last pass locks the category rows that are not items or Unallocated,
 * overriding any unlocking done earlier. Screen updating is switched off while it runs and
 * restored afterwards, even after a failure.
 */
#include "budgets/budget_columns.h"
#include "budgets/category_table.h"
#include "budgets/services.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"

namespace velmora {
namespace {

using platform::BorderEdge;
using platform::Range;
using platform::Variant;

constexpr int kEdgeGrey = 15;
constexpr int kComputedFill = 19;  // cells whose amounts the system computes
constexpr int kMonthsFill = 28;    // the header over a budget's months
constexpr const char* kAmounts = "#,##0;(#,##0);-";
constexpr const char* kDifferences = "#,##0;[Red](#,##0);-";

// Reads the edge's current border and changes only its line style, so the colour the edge already
// has is kept.
void SetLineStyle(const Range& rng, BorderEdge edge, int lLineStyle) {
  platform::Border border = rng.GetBorder(edge);
  border.line_style = lLineStyle;
  rng.SetBorder(edge, border);
}

}  // namespace

// With bBorderOnly set, only the right edge is drawn. The rest of the layout runs only when it is
// false.
bool bBUFormatBudgetColumns(const CollectionPtr<CISCategory>& colCategories, const CollectionPtr<CPeriod>& colBudgets,
                            bool bBorderOnly) {
  bool bScreen = false;
  // The lambda's work runs inside RunInErrorFrame, and that frame's result is what this function
  // returns.
  const bool bResult = RunInErrorFrame("BU_Budgets", "bBUFormatBudgetColumns", false, [&] {
    DisableScreenUpdating(bScreen);
    TBUSheetParams p;
    Check(bBUReadSheetParams(p));
    auto& ws = Deref(gwksBudgets);
    // The sheet is unprotected first so that the style, merge and lock calls below can change its
    // cells.
    ws.Unprotect("");
    const long K = p.lKeyColumn;
    const long L = p.lLastColumn;
    const long lLower = p.lLowerHeaderRow;
    const long lUpper = p.lUpperHeaderRow;
    // Takes inclusive corners, so block(5, 3, 7, 4) is Cells(5, 3) resized to 3 rows by 2 columns.
    auto block = [&](long lRow1, long lCol1, long lRow2, long lCol2) {
      return ws.Cells(lRow1, lCol1).Resize(lRow2 - lRow1 + 1, lCol2 - lCol1 + 1);
    };
    auto headers = [&](long lCol1, long lCol2) { return block(lUpper, lCol1, lLower, lCol2); };

    // The table's right edge, down to the Net surplus row.
    platform::Border edge;
    edge.line_style = platform::kXlContinuous;
    edge.color_index = kEdgeGrey;
    edge.color = platform::DefaultPaletteColor(kEdgeGrey);
    block(lLower + 1, L, p.lNetSurplusRow, L).SetBorder(BorderEdge::Right, edge);
    // The right edge is drawn before this return, so border-only calls still get it.
    if (bBorderOnly) return;

    const Collection<CISCategory>& cats = Deref(colCategories);
    // Each category takes one row after the lower header row. With the lower header on row 4 and
    // Unallocated on row 10, at most 6 categories fit, on rows 5 to 10.
    if (cats.Count() > p.lUnallocatedRow - lLower) Raise(kErrSubscriptOutOfRange);
    for (long i = 1; i <= cats.Count(); ++i)
      FormatCategoryRow(block(lLower + i, p.lCategoriesColumn, lLower + i, L), cats.Item(i)->enType);

    const Range categoriesHeader = headers(p.lCategoriesColumn, p.lCategoriesColumn);
    categoriesHeader.SetStyle("Header_Left");
    SetLineStyle(categoriesHeader, BorderEdge::InsideHorizontal, platform::kXlNone);

    const Range header = headers(K + 1, L);
    // Old merges are removed across the whole header before restyling; the placeholder and
    // per-budget branches merge again only what they need.
    header.UnMerge();
    header.SetStyle("Header_Middle");
    SetLineStyle(header, BorderEdge::InsideHorizontal, platform::kXlNone);
    header.SetFontBold(false);

    const Range data = block(lLower + 1, K + 1, p.lLastRow, L);
    // The whole data area starts locked; the budget loop below unlocks only the input cells.
    data.SetLocked(true);
    data.SetNumberFormat(kAmounts);
    data.SetFontItalic(false);
    data.SetHorizontalAlignment(platform::HorizontalAlignment::General);

    block(p.lNetSurplusRow, p.lCategoriesColumn, p.lNetSurplusRow, L).SetStyle("TableCell_TotalGrey");
    block(p.lBalanceBFRow, p.lCategoriesColumn, p.lBalanceBFRow, L).SetStyle("TableCell_Grey");
    block(p.lBalanceCFRow, p.lCategoriesColumn, p.lBalanceCFRow, L).SetStyle("TableCell_Grey");

    if (!colBudgets || colBudgets->Count() == 0) {
      // The placeholder: three columns headed Budget, Actual and Diff under an empty label.
      headers(K + 1, K + 1).SetStyle("Header_Left");
      headers(K + 2, K + 2).SetStyle("Header_Middle");
      headers(K + 3, K + 3).SetStyle("Header_Right");
      const Range placeholder = headers(K + 1, K + 3);
      placeholder.ClearContents();
      SetLineStyle(placeholder, BorderEdge::InsideHorizontal, platform::kXlNone);
      SetLineStyle(placeholder, BorderEdge::InsideVertical, platform::kXlNone);
      placeholder.SetFontBold(false);
      ws.SetColumnsHidden(static_cast<int>(K + 1), static_cast<int>(K + 3), false);
      block(lUpper, K + 1, lUpper, K + 3).Merge();
      block(lLower + 1, K + 1, p.lLastRow, K + 3).ClearContents();
      // The second and third placeholder columns get the computed fill down to the row above the
      // last row.
      block(lLower + 1, K + 2, p.lLastRow - 1, K + 3).SetInteriorColorIndex(kComputedFill);
      ws.Cells(lLower, K + 1).SetConstant(Variant("Budget"));
      ws.Cells(lLower, K + 2).SetConstant(Variant("Actual"));
      ws.Cells(lLower, K + 3).SetConstant(Variant("Diff"));
    } else {
      for (const auto& budget : *colBudgets) {
        const long c = budget->lColumn;
        const long lMonths = budget->colMonths->Count();
        long lFirstMonthColumn = 0;
        long lLastMonthColumn = 0;
        if (lMonths > 0) {
          lFirstMonthColumn = budget->colMonths->Item(1)->lColumn;
          lLastMonthColumn = budget->colMonths->Item(lMonths)->lColumn;
          // The month headers get their own fill, and one merged upper cell spans all the months.
          headers(lFirstMonthColumn, lLastMonthColumn).SetInteriorColorIndex(kMonthsFill);
          block(lUpper, lFirstMonthColumn, lUpper, lLastMonthColumn).Merge();
        }
        const Range budgetHeader = headers(c, c);
        if (lMonths == 0) budgetHeader.SetStyle("Header_Left");
        SetLineStyle(budgetHeader, BorderEdge::InsideHorizontal, platform::kXlNone);
        SetLineStyle(budgetHeader, BorderEdge::Right, platform::kXlNone);
        budgetHeader.SetFontBold(false);
        const Range diffHeader = headers(c + 2, c + 2);
        diffHeader.SetStyle("Header_Right");
        SetLineStyle(diffHeader, BorderEdge::InsideHorizontal, platform::kXlNone);
        diffHeader.SetFontBold(false);
        const Range label = block(lUpper, c, lUpper, c + 2);
        label.SetFontBold(true);
        label.Merge();
        SetLineStyle(headers(c, c + 2), BorderEdge::InsideVertical, platform::kXlNone);
        // The two columns after the budget column get the computed fill down to the row above Net
        // surplus.
        block(lLower + 1, c + 1, p.lNetSurplusRow - 1, c + 2).SetInteriorColorIndex(kComputedFill);
        if (lMonths > 0) {
          // Month cells take input down to the Unallocated row. Only the first month's opening
          // balance is unlocked, because the formulas file links every other month's opening
          // balance to a neighbouring month.
          block(lLower + 1, lFirstMonthColumn, p.lUnallocatedRow, lLastMonthColumn).SetLocked(false);
          if (budget->lFirstMonth < 1 || budget->lFirstMonth > lMonths) Raise(kErrSubscriptOutOfRange);
          ws.Cells(p.lBalanceBFRow, budget->colMonths->Item(budget->lFirstMonth)->lColumn).SetLocked(false);
          // When a budget has months, its own column holds sums of those months, so it also gets
          // the computed fill.
          block(lLower + 1, c, p.lNetSurplusRow - 1, c).SetInteriorColorIndex(kComputedFill);
        } else {
          // A budget without months takes input directly in its own column, including its opening
          // balance.
          block(lLower + 1, c, p.lUnallocatedRow, c).SetLocked(false);
          ws.Cells(p.lBalanceBFRow, c).SetLocked(false);
        }
        // The Diff column shows negatives in red brackets, from the lower header row down to the
        // closing balance.
        const Range diff = block(lLower, c + 2, p.lBalanceCFRow, c + 2);
        diff.SetNumberFormat(kDifferences);
        diff.SetFontItalic(true);
        diff.SetFontBold(false);
      }
      if (p.bNoCategories) block(lLower + 1, K + 1, lLower + 1, L).SetLocked(true);
    }

    // This runs after the budget loop on purpose, so header and total rows are locked again even
    // inside unlocked month blocks. Header rows also lose their fill.
    for (long i = 1; i <= cats.Count(); ++i) {
      const long t = cats.Item(i)->enType;
      if (t == rtItem || t == rtUnallocated) continue;
      const Range row = block(lLower + i, K + 1, lLower + i, L);
      row.SetLocked(true);
      if (t == rtHeader) row.SetInteriorColorIndex(platform::kXlNone);
    }
  });
  // Errors here are ignored so that restoring the screen cannot replace the result already
  // obtained.
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

}  // namespace velmora
