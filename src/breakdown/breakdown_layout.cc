#include "breakdown/breakdown_layout.h"

#include "book/sheet_refs.h"
#include "breakdown/services.h"
#include "foundation/table_ranges.h"
#include "platform/sheets/range.h"

namespace velmora {
namespace {

constexpr const char* kModule = "BD_Breakdown";

// Up to this many empty ID cells in a row still belong to the table; one more ends it.
constexpr long kTableGap = 5;

}  // namespace

bool bBDReadSheetParams(const std::shared_ptr<platform::Worksheet>& ws, TBDSheetParams& udtParams) {
  if (gBreakdownServices.bBDReadSheetParams) return gBreakdownServices.bBDReadSheetParams(ws, udtParams);
  return bRunLayoutReader(kModule, "bBDReadSheetParams", ws, [&] {
    auto& s = *ws;
    auto& p = udtParams;
    auto cell = [&](const char* sMarker, long& lRow, long& lColumn) {
      platform::Range r = s.GetRange(sMarker);
      lRow = r.Row();
      lColumn = r.Column();
    };
    auto column = [&](const char* sMarker) { return static_cast<long>(s.GetRange(sMarker).Column()); };
    cell("ptrCategory", p.lCategoryCellRow, p.lCategoryCellColumn);
    cell("ptrPeriod", p.lPeriodCellRow, p.lPeriodCellColumn);
    cell("ptrDuration", p.lDurationCellRow, p.lDurationCellColumn);
    cell("ptrAccount", p.lAccountCellRow, p.lAccountCellColumn);
    cell("ptrAccNameColumn", p.lHeaderRow, p.lAccNameColumn);
    p.lIDColumn = column("ptrIDColumn");
    p.lRelSheetColumn = column("ptrRelSheetColumn");
    p.lSheetRowColumn = column("ptrSheetRowColumn");
    p.lDateColumn = column("ptrDateColumn");
    p.lTypeColumn = column("ptrTypeColumn");
    p.lDescriptionColumn = column("ptrDescriptionColumn");
    p.lAmountColumn = column("ptrAmountColumn");
    p.lPeriodColumn = column("ptrPeriodColumn");
    p.lCategoryColumn = column("ptrCategoryColumn");
    p.lCommentsColumn = column("ptrCommentsColumn");
    p.lHighlighterColumn = column("ptrHighlighter");
    // Only the ID column decides where the table ends.
    p.lLastRow = lLastUsedRow(s.Cells(p.lHeaderRow, p.lIDColumn), kTableGap);
    p.lFirstColumn = p.lIDColumn;
    p.lLastColumn = p.lHighlighterColumn;
    p.lColumnCount = p.lLastColumn - p.lFirstColumn + 1;
    p.lRowCount = p.lLastRow - p.lHeaderRow;
  });
}

}  // namespace velmora
