// The Income Statement's period columns: one CPeriod per sheet column right of the
// categories column, read from three header rows above the data rows (account name,
// duration, period name). A plain period is one column with an empty account row; a
// period broken down by accounts is a group of adjacent columns with the same period and
// duration, one sub-column per account and one total column. The order of the columns
// is the book's period sort order.
//
// Every change reads the periods, records the whole block once for undo, changes the
// list, sorts it and writes it back once with bISWritePeriods, which carries each
// period's values along by its lOrdNumber and renews formats, total formulas and names;
// the undo rollback writes the recorded copy the same way.
//
// b-procedures run in their own error frame (module "IS_IncStat"), log a failure and
// return False (rcError). Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/report_records.h"
#include "foundation/types.h"
#include "platform/values/variant.h"

namespace velmora {

// A new collection, one CPeriod per period column in sheet order. lFirstPeriod or
// lLastPeriod -1: both are read from the book's time range; a book without a time range
// yields no periods. Columns outside the range (or without a period name) are removed
// from the sheet once (bISRemoveExcessPeriods) and the block read again.
bool bISReadPeriods(CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts, long lFirstPeriod,
                    long lLastPeriod);
// The 1-based index of the entry with the same lPeriod, lDuration and lAccNumber; 0 when none.
long lISFindPeriod(const CollectionPtr<CPeriod>& colPeriods, const CPeriod& clsPeriod);

// ---- Sort order (the SortOptions bits kept in the technical cell techSortPeriodsOptions)
// The stored bits; a number outside 0 to 3 gives 3, an empty cell, an error or a text
// that is no number 0. Raises when the cell is missing.
void ISReadSortOptions(long& lOptions);
// Stores the bits, recording the cell's former content for undo; the technical sheet is
// left unprotected.
void ISWriteSortOptions(long lOptions);
// Sorts the periods stably by their sort key under lOptions, colAccounts giving the
// number of accounts: time runs left to right with soLeftToRight, a broken-down period's
// sub-columns stand in account order with the total column at its later end in time.
void ISSortPeriods(const CollectionPtr<CPeriod>& colPeriods, long lOptions, const CollectionPtr<CAccount>& colAccounts);

// ---- Writing
// Rewrites the period columns, one per record in collection order (a missing account
// list counts as empty), and sets every record's lOrdNumber to its new position. Each
// record takes its data from column lOrdNumber of vData (the data rows, header row + 1 to
// Balance c/f), or of the sheet's current block when vData is no block; a new period
// (lOrdNumber 0) gets empty cells. Every written column is made visible; formats, total
// formulas and names are renewed and the sheet protected again. rcMessageShown when the
// sheet has too few columns (nothing changed), rcError after a reported failure
// (a vData smaller than the records need is one, found before anything changes).
ResultCode bISWritePeriods(const CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts,
                           const platform::Variant& vData);
// Gives the period block and the category rows of the Income Statement their formats;
// null categories leave the category rows plain. Leaves the sheet unprotected.
bool bISFormatPeriodColumns(const CollectionPtr<CISCategory>& colCategories);
// Records the period block for undo (uaPeriods): the periods, the account list and the
// values of the data rows of every period column. Raises glHANDLED_ERROR when the layout
// cannot be read.
void ISRecordPeriods(const Collection<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts);

// After the accounts were only moved: sorts the periods again and rewrites them;
// raises glHANDLED_ERROR on failure.
void ISRefreshPeriods(const CollectionPtr<CAccount>& colAccounts);
// Removes the period columns outside lFirst .. lLast, recording the block for undo once
// and writing it once. Null collections: the periods are read from the book (bounds of
// -1 then come from its time range). A collection passed in loses the removed records.
bool bISRemoveExcessPeriods(long lFirst, long lLast, const CollectionPtr<CPeriod>& colPeriods,
                            const CollectionPtr<CAccount>& colAccounts);

// Registers the undo branch of the period block (uaPeriods).
void RegisterPeriodRollback();

}  // namespace velmora
