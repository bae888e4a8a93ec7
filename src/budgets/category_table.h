// The category rows shared by the Income Statement and the Budgets sheet: one list of
// CISCategory in table order (entry k in the k-th row below the header row on both
// sheets, the last entry the Unallocated row), stored in the name lstISCategoriesFull.
// Every category change reads it, records it once for undo, changes it in memory and
// writes it back to both sheets.
//
// Not thread-safe.
#pragma once

#include "foundation/collection.h"
#include "foundation/report_records.h"
#include "platform/sheets/range.h"

namespace velmora {

// The empty table: a placeholder (empty caption, rtNone) and "Unallocated".
void BUCreateDefaultCategories(CollectionPtr<CISCategory>& colCategories);

// A new collection from lstISCategoriesFull, both sheets checked against it. With
// bMatchBudgets every rtItem and rtUnallocated entry also carries its Income Statement
// row and its Budgets row matched against colBudgets (read with data when null). A sheet
// that differs from the list is rewritten from it (its rows' amounts carried along, so
// matching is switched on) and both sheets are checked again; a sheet still differing
// fails the read with "This Accounts Book is corrupt.".
bool bBUReadISCategories(CollectionPtr<CISCategory>& colCategories, const CollectionPtr<CPeriod>& colBudgets,
                         bool bMatchBudgets);
// The same, handing the caller the budgets it read (or read again after a repair).
bool bBUReadISCategories(CollectionPtr<CISCategory>& colCategories, CollectionPtr<CPeriod>& colBudgets,
                         bool bMatchBudgets);
// Writes the list and the category rows of both sheets in collection order, with the
// amounts the entries carry, then the formulas, formats and names that follow from them.
// lSheetTypeDone names the sheet whose rows are already current: 3 (the Income
// Statement) rewrites only the Budgets sheet, 9 (the Budgets sheet) only the Income
// Statement, any other value both, the Income Statement first. A collection of fewer than
// two entries writes the empty table.
bool bBUWriteISCategories(const CollectionPtr<CISCategory>& colCategories, long lSheetTypeDone);
// Gives one table row the look of its ISRowType; a type outside 0 to 6 gets only the
// top edge colour.
void FormatCategoryRow(const platform::Range& rngRow, long lType);

}  // namespace velmora
