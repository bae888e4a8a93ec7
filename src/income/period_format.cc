// The look of the Income Statement's period block: cell styles by row kind, the header
// band over the duration and period rows, and the account sub-columns set apart.

#include <algorithm>

#include "budgets/category_table.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "platform/sheets/range.h"
#include "platform/sheets/styles.h"

namespace velmora {
namespace {

using platform::BorderEdge;
using platform::Range;

constexpr int kGridColorIndex = 15;
constexpr int kAccountBandColorIndex = 28;

}  // namespace

bool bISFormatPeriodColumns(const CollectionPtr<CISCategory>& colCategories) {
  bool bScreenUpdating = true;
  const bool bDone = RunInErrorFrame("IS_IncStat", "bISFormatPeriodColumns", false, [&] {
    DisableScreenUpdating(bScreenUpdating);
    TISSheetParams p;
    Check(bISReadSheetParams(p));
    auto& ws = Deref(gwksIncStat);
    // An Income Statement without periods still has its one empty period column.
    const long n = std::max(1L, p.lColLastPeriod - p.lColBeforePeriods);
    const long lColFirst = p.lColBeforePeriods + 1;
    const long lColLast = p.lColBeforePeriods + n;
    auto block = [&](long lRow1, long lRow2, long lCol1, long lCol2) {
      return ws.Cells(lRow1, lCol1).Resize(lRow2 - lRow1 + 1, lCol2 - lCol1 + 1);
    };
    ws.Unprotect("");

    if (p.lRowUnallocated - 1 > p.lRowHeader)
      block(p.lRowHeader + 1, p.lRowUnallocated - 1, lColFirst, lColLast).SetStyle("TableCell");
    if (colCategories) {
      // Only the rows of the table: a longer list must not restyle the rows below it.
      const long lRows = std::min(colCategories->Count(), p.lRowUnallocated - p.lRowHeader);
      for (long i = 1; i <= lRows; ++i)
        FormatCategoryRow(block(p.lRowHeader + i, p.lRowHeader + i, p.lColCategories, p.lColLastPeriod),
                          colCategories->Item(i)->enType);
    }
    block(p.lRowUnallocated, p.lRowBalanceCF, lColFirst, lColLast).SetStyle("TableCell_Grey");
    block(p.lRowNetSurplus, p.lRowNetSurplus, lColFirst, lColLast).SetStyle("TableCell_TotalGrey");
    block(p.lRowHeader + 1, p.lRowUnallocated, lColLast, lColLast)
        .SetBorder(BorderEdge::Right,
                   platform::Border{platform::kXlContinuous, platform::kXlThin,
                                    platform::DefaultPaletteColor(kGridColorIndex), kGridColorIndex});

    // The header band: the duration and period-name rows read as one header cell per column.
    const long lBand = p.lRowBeforePerDuration;
    block(lBand, p.lRowHeader, p.lColCategories, p.lColCategories).SetStyle("Header_Left");
    block(lBand, p.lRowHeader, p.lColCategories, lColLast - 1).SetStyle("Header_Middle");
    block(lBand, p.lRowHeader, lColLast, lColLast).SetStyle("Header_Right");
    block(lBand, p.lRowHeader, p.lColCategories, p.lColCategories).SetStyle("Header_Left");
    block(lBand, p.lRowHeader, p.lColCategories, lColLast).SetBorder(BorderEdge::InsideHorizontal, platform::Border{});

    // Account sub-columns: a wrapped name above a tinted band, their header right-aligned
    // and not bold; plain periods and total columns have a plain account cell.
    const Range accountRow = block(p.lRowBeforeAccounts, p.lRowBeforeAccounts, lColFirst, lColLast);
    const platform::Variant vNames = accountRow.Value();
    for (long j = 1; j <= n; ++j) {
      const platform::Variant& vName = vNames.IsArray() ? vNames.Array()(1, j) : vNames;
      const long lCol = p.lColBeforePeriods + j;
      const Range cell = ws.Cells(p.lRowBeforeAccounts, lCol);
      // Read as the period reader reads it: an error value names no account.
      if (sFromVariant(vName, false).empty()) {
        cell.SetStyle("Normal");
        continue;
      }
      cell.SetStyle("TableCell");
      cell.SetWrapText(true);
      const Range header = block(p.lRowBeforeAccounts, p.lRowHeader, lCol, lCol);
      header.SetHorizontalAlignment(platform::HorizontalAlignment::Right);
      header.SetFontBold(false);
      block(lBand, lBand + 1, lCol, lCol).SetInteriorColorIndex(kAccountBandColorIndex);
    }
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  return bDone;
}

}  // namespace velmora
