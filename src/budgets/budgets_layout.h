// The Budgets sheet's layout: the category column shared with the Income Statement's
// rows and, to its right, the budget columns (each budget's group of three, preceded by
// its month columns when it is split). Marker names of the sheet give every row and
// column that matters; every procedure reads them afresh into TBUSheetParams.
//
// b-procedures log their failure in their own frame and return False. Not thread-safe.
#pragma once

#include "foundation/types.h"

namespace velmora {

// The Budgets sheet's layout.
struct TBUSheetParams {
  long lCategoriesColumn = 0;
  long lKeyColumn = 0;       // = lCategoriesColumn; budget columns are counted from it
  long lLowerHeaderRow = 0;  // the upper header row + 1: the category table's header row
  long lUnallocatedRow = 0;
  long lNetSurplusRow = 0;
  long lBalanceCFRow = 0;
  long lBalanceBFRow = 0;
  long lUpperHeaderRow = 0;
  long lFirstRow = 0;  // = lUpperHeaderRow
  long lLastRow = 0;   // = lBalanceCFRow
  long lLastColumn = 0;
  bool bNoBudgets = false;
  bool bNoCategories = false;
};

// A missing Budgets sheet raises glUSER_ERROR ("This Accounts Book is corrupt.").
bool bBUReadSheetParams(TBUSheetParams& udtParams);
void BUGetTableExtent(const TBUSheetParams& udtParams, TTableExtent& udtExtent);
// Redefines rngSelectableCategories and rngSelectableBudgets; never fails its caller.
void BUUpdateNames();

}  // namespace velmora
