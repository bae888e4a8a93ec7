/*
 * Reads the Budgets sheet's layout from its marker names into TBUSheetParams and turns it into a
 * TTableExtent. From that layout it also defines the selectable category and budget ranges as
 * sheet names. BUUpdateNames calls bBUReadSheetParams and leaves the names unchanged when that
 * read fails.
 */
#include "budgets/budgets_layout.h"

#include <algorithm>

#include "book/sheet_refs.h"
#include "budgets/services.h"
#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/table_ranges.h"
#include "foundation/utilities.h"
#include "platform/sheets/range.h"

namespace velmora {
namespace {

constexpr const char* kModule = "BU_Budgets";

long lRowOf(platform::Worksheet& ws, const char* sMarker) { return ws.GetRange(sMarker).Row(); }

// Gives the absolute R1C1 address, the form the names store; the caller adds the sheet prefix.
std::string sR1C1(const platform::Range& rng) { return rng.Address(true, true, platform::ReferenceStyle::R1C1); }

}  // namespace

bool bBUReadSheetParams(TBUSheetParams& udtParams) {
  if (gBudgetServices.bBUReadSheetParams) return gBudgetServices.bBUReadSheetParams(udtParams);
  return bRunLayoutReader(kModule, "bBUReadSheetParams", gwksBudgets, [&] {
    if (!gwksBudgets) Raise(glUSER_ERROR, "This Accounts Book is corrupt.\r\n(the Budgets sheet is missing)");
    auto& s = *gwksBudgets;
    auto& p = udtParams;
    p.lCategoriesColumn = s.GetRange("ptrColumnCategories").Column();
    p.lKeyColumn = p.lCategoriesColumn;
    p.lUpperHeaderRow = lRowOf(s, "ptrRowUpperHeader");
    p.lLowerHeaderRow = p.lUpperHeaderRow + 1;
    p.lUnallocatedRow = lRowOf(s, "ptrRowUnallocated");
    p.lNetSurplusRow = lRowOf(s, "ptrRowNetSurplus");
    p.lBalanceCFRow = lRowOf(s, "ptrRowBalanceCF");
    p.lBalanceBFRow = lRowOf(s, "ptrRowBalanceBF");
    // The last column with a value in the lower header row: every budget column has one.
    p.lLastColumn = std::max(p.lKeyColumn + 3, lLastUsedColumn(s.Cells(p.lLowerHeaderRow, p.lKeyColumn)));
    // There are no budgets when the span is exactly the placeholder and its first column has no
    // label in the upper header.
    p.bNoBudgets = p.lLastColumn == p.lKeyColumn + 3 && s.Cells(p.lUpperHeaderRow, p.lKeyColumn + 1).Value().IsEmpty();
    // There are no categories when exactly one row lies between the lower header and Unallocated
    // (rows 5 and 7 in the template) and its caption is empty.
    p.bNoCategories = p.lUnallocatedRow - p.lLowerHeaderRow == 2 &&
                      s.Cells(p.lLowerHeaderRow + 1, p.lCategoriesColumn).Value().IsEmpty();
    p.lFirstRow = p.lUpperHeaderRow;
    p.lLastRow = p.lBalanceCFRow;
  });
}

void BUUpdateNames() {
  if (gBudgetServices.BUUpdateNames) return gBudgetServices.BUUpdateNames();
  // The reader has logged a failed read; the names then stay as they were. A name that
  // cannot be defined does not keep the other from being defined.
  IgnoreErrors([] {
    TBUSheetParams p;
    if (!bBUReadSheetParams(p)) return;
    auto& ws = *gwksBudgets;
    const std::string sPrefix = sQuotedSheetName(ws.Name()) + "!";
    IgnoreErrors([&] {
      std::string s = "FALSE";
      if (!p.bNoCategories) {
        s.clear();
        // lRows counts the rows between the lower header and Unallocated. With categories only in
        // row 6 it is 1, and the name becomes R6.
        const long lRows = p.lUnallocatedRow - p.lLowerHeaderRow - 1;
        if (lRows > 0) s = sPrefix + sR1C1(ws.Cells(p.lLowerHeaderRow + 1, 1).Resize(lRows, 1).EntireRow());
      }
      SetNamedValue(NamesOf(ws), "rngSelectableCategories", s, true);
    });
    IgnoreErrors([&] {
      std::string s = "FALSE";
      // The range runs from the upper header down to Balance c/f and from column K + 1 to
      // lLastColumn, e.g. R4C2:R10C7.
      if (!p.bNoBudgets)
        s = sPrefix + sR1C1(ws.Cells(p.lFirstRow, p.lKeyColumn + 1)
                                .Resize(p.lLastRow - p.lFirstRow + 1, p.lLastColumn - p.lKeyColumn));
      SetNamedValue(NamesOf(ws), "rngSelectableBudgets", s, true);
    });
  });
}

void BUGetTableExtent(const TBUSheetParams& udtParams, TTableExtent& udtExtent) {
  udtExtent.lFirstRow = udtParams.lLowerHeaderRow;
  udtExtent.lLastRow = udtParams.lUnallocatedRow;
  udtExtent.lFirstCol = udtParams.lCategoriesColumn;
  udtExtent.lLastCol = udtParams.lLastColumn;
  udtExtent.lKeyCol = udtParams.lKeyColumn;
  // The extent spans the lower header through Unallocated, so lNumRows counts the category rows
  // plus Unallocated, which is 2 in the template.
  udtExtent.lNumRows = udtParams.lUnallocatedRow - udtParams.lLowerHeaderRow;
  udtExtent.lNumCols = udtParams.lLastColumn - udtParams.lCategoriesColumn + 1;
}

}  // namespace velmora
