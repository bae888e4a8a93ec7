// The budgets of the Budgets sheet: one CPeriod per budget, in sheet order. A budget is a
// group of three columns, Budget (Total when split), Actual and Diff, preceded, when it
// is split by months, by one column per month; groups follow one another without gaps
// from the column right of the categories. The label above the Budget column names the
// budget's last month and its length ("12m to 2011 Dec", "All m to 2011 Dec", "2011 Dec").
// The whole budget area is laid out by one writer from a complete, sorted collection
// read with its data; the formulas and formats follow from the collection and the
// category rows.
//
// b-procedures and en-procedures log their failure in their own frame and return False
// (rcError); the others have no frame. Not thread-safe.
#pragma once

#include <string>
#include <vector>

#include "budgets/budgets_layout.h"
#include "foundation/collection.h"
#include "foundation/report_records.h"
#include "foundation/types.h"
#include "platform/values/variant.h"

namespace velmora {

// The label above a budget's Budget column.
std::string sBudgetLabel(const CPeriod& clsBudget);
// Sets the duration and the period of clsBudget from a label; sLabel keeps the period
// text. A prefix before "m to " that is "All " gives DURATION_ALL, a whole number that
// converts gives that number, anything else 1.
void ParseBudgetLabel(std::string& sLabel, CPeriod& clsBudget);

// A new collection in sheet order, left to right. bReadData also reads each budget's and
// month's data column (formula texts where a cell's formula refers to no cell of the
// Budgets sheet, values otherwise) and the opening balance overrides. A label whose
// period is no period name fails the read, naming its column: the sheet is corrupt, and a
// command that writes the sheet must not go on. With bSkipUnnamed such a budget is left
// out instead, for the readers that only locate budgets (the calculation, a Breakdown),
// so that the other budgets still get their figures.
bool bBUReadBudgets(CollectionPtr<CPeriod>& colBudgets, bool bReadData, bool bSkipUnnamed = false);
// Puts data row lRow of every budget and month of colBudgets (read with data) into the
// category's vBudDataRowFormula, element t standing for the column lCategoriesColumn + t,
// and sets bHasBudgets when a budget cell of that row holds an entry.
bool bExtractBudgetRow(long lRow, CISCategory& clsCategory, const CollectionPtr<CPeriod>& colBudgets,
                       long lCategoriesColumn);
// Sets glSortOptions to lOptions and sorts the budgets in place, stably.
void SortBudgets(CollectionPtr<CPeriod>& colBudgets, long& lOptions);

// True when no cell of vData (a block when bIsArray, else one value) holds data: a
// formula text that is not empty, not "0" and does not begin with "=SUBTOTAL".
bool bIsBudgetDataEmpty(const platform::Variant& vData, bool bIsArray);
// bEmpty: none of the budgets at the 1-based vIndexes holds data in its budget cells
// (the month columns of a split budget) of the category rows above Unallocated.
bool bAreBudgetsEmpty(const CollectionPtr<CPeriod>& colBudgets, const std::vector<long>& vIndexes,
                      const TBUSheetParams& udtParams, bool& bEmpty);

// Rewrites the Budgets sheet's formulas for the category list: subtotals, Net surplus,
// Balance c/f, the month links and sums of split budgets, the opening balances and the
// Diff columns. Null colBudgets reads them with their data.
bool bBAUpdateFormulae(const CollectionPtr<CISCategory>& colCategories, const CollectionPtr<CPeriod>& colBudgets);
// Formats the whole table from the collections (the placeholder when there are no
// budgets); bBorderOnly draws only the table's right edge. Leaves the sheet unprotected.
bool bBUFormatBudgetColumns(const CollectionPtr<CISCategory>& colCategories, const CollectionPtr<CPeriod>& colBudgets,
                            bool bBorderOnly);

// Lays out the budget area from the collection, in its order: gives every budget and
// month its column (months sorted by the period sort options), fits the width, writes
// the labels and data, then the formulas, formats and names. rcDone, rcError after a
// logged failure, rcMessageShown when the table would not fit the sheet (told the user).
ResultCode enBUWriteBudgets(CollectionPtr<CPeriod>& colBudgets);
// Removes the budgets that end before lFirstPeriod or more than 60 months after
// lLastPeriod (asking when one holds data; No raises glUSER_INTERRUPT), recording the
// list for undo; null colBudgets reads them from the sheet. True when done.
bool enBURemoveExcessPeriods(long lFirstPeriod, long lLastPeriod, const CollectionPtr<CPeriod>& colBudgets);

}  // namespace velmora
