// The Income Statement's period columns: one CPeriod per column, a period broken down by
// accounts being a group of columns with one sub-column per account. Every change reads
// the periods, records the whole block once for undo, changes the list, sorts it and
// writes it back once with bISWritePeriods; the undo rollback writes the recorded copy
// the same way.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/report_records.h"
#include "foundation/types.h"
#include "platform/values/variant.h"

namespace velmora {

// A new collection, one CPeriod per period column; periods outside lFirstPeriod ..
// lLastPeriod are removed from the sheet first.
bool bISReadPeriods(CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts, long lFirstPeriod,
                    long lLastPeriod);
// The 1-based index of the entry with the same lPeriod, lDuration and lAccNumber; 0 when none.
long lISFindPeriod(const CollectionPtr<CPeriod>& colPeriods, const CPeriod& clsPeriod);
// The SortOptions bits stored in the book; a value outside 0 to 3 gives 3.
void ISReadSortOptions(long& lOptions);
// Puts the periods in the column order lOptions asks for (SortOptions bits), the account
// sub-columns by their place in colAccounts (only its count is read); equal keys keep
// their order.
void ISSortPeriods(const CollectionPtr<CPeriod>& colPeriods, long lOptions, const CollectionPtr<CAccount>& colAccounts);
// Rewrites the period columns (a missing account list counts as empty). When vData is
// an array it is written back as the period data block. rcDone, rcMessageShown or
// rcError after a reported failure.
ResultCode bISWritePeriods(const CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts,
                           const platform::Variant& vData);
// After the accounts were only moved: sorts the periods again and rewrites them;
// raises glHANDLED_ERROR on failure.
void ISRefreshPeriods(const CollectionPtr<CAccount>& colAccounts);
// Removes the period columns outside lFirst .. lLast (null collections are read from the book).
bool bISRemoveExcessPeriods(long lFirst, long lLast, const CollectionPtr<CPeriod>& colPeriods,
                            const CollectionPtr<CAccount>& colAccounts);

}  // namespace velmora
