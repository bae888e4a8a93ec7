// Deleting the rows of collected transactions (collect.h), whatever the rows hold now:
// rows are found by lRow alone. Runs of adjacent rows go in one deletion each, from the
// bottom of the sheet up, each recorded for undo when a recording is open; the collection
// may come in any order and may name a row twice (both sides of an adjustment, say), the
// row going once. With bToOpeningBalance the deleted amounts are carried into the sheet's
// opening balance (an empty Amount carries nothing; on the Adjustments sheet both sides of
// one adjustment cancel out). Afterwards the table's names are redefined over the rows
// left, the sheet is protected again, and an account sheet's AutoFilter is back as it was,
// also after a failure.
//
// An empty collection, and an account whose data sheet is gone, change nothing. Not
// thread-safe.
#pragma once

#include <memory>

#include "foundation/collection.h"
#include "foundation/records.h"

namespace velmora {

// Deletes from the account's data sheet (sRelSheet) the rows lRow of the records.
bool bASDeleteCollected(const std::shared_ptr<CAccount>& clsAccount, const CollectionPtr<CTransaction>& colCollected,
                        bool bToOpeningBalance, bool bScrollIntoView);
bool bAdjDeleteCollected(const CollectionPtr<CTransaction>& colCollected, bool bToOpeningBalance, bool bScrollIntoView);

}  // namespace velmora
