// Collecting transactions by filter: one CTransaction per table row (or adjustment side)
// that passes the filter, with lRow its sheet row and lAccNumber the given number. The
// other subsystems reach the transaction tables only through these and their twins in
// update_collected.h and delete_collected.h.
//
// Not thread-safe.
#pragma once

#include <memory>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/report_records.h"
#include "foundation/types.h"
#include "platform/values/variant.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

// Appends to colOut (created when null) the passing rows of the account's data sheet.
// pRead, when given, is the sheet's layout as the caller has just read it, nothing written
// to the sheet since: reading it costs a walk down the whole table.
bool bASCollectTransactions(const std::shared_ptr<CAccount>& clsAccount, CollectionPtr<CTransaction>& colOut,
                            long lAccNumber, const TCollectFilter& udtFilter,
                            const CollectionPtr<CISCategory>& colCategories, const TASSheetParams* pRead = nullptr);
// Appends the passing sides of the Adjustments rows.
bool bADJCollectTransactions(CollectionPtr<CTransaction>& colOut, long lAccNumber, const TCollectFilter& udtFilter,
                             const CollectionPtr<CISCategory>& colCategories);
// Appends a record (amount 0, no category) for every passing Adjustments row whose sides
// are both empty: such a row counts nowhere, yet it is dated in a month, and a cut of that
// month must remove it like any other row.
bool bADJCollectRowsWithoutSides(CollectionPtr<CTransaction>& colOut, long lAccNumber, const TCollectFilter& udtFilter);
// The fields of row i of v, a block of an account table's cells from column lFirstCol, as
// collecting reads them: sID to bHighlight; lRow, lAccNumber and the rest stay as they
// are. The update procedures read a row through it to tell the fields a record changes.
void ASReadTableRow(const TASSheetParams& udtParams, const platform::VariantArray& v, long i, CTransaction& trn);
// The fields of one side of an Adjustments row as collecting reads them (v and i as
// above): enType Accrual, the Comments text as sDescription, the side's own category and,
// on the minus side (bAdjMinus, which it sets), the negated amount.
void ADJReadTableSide(const TADJSheetParams& udtParams, const platform::VariantArray& v, long i, bool bMinus,
                      CTransaction& trn);
// The smallest and largest period in use on the account's data sheet, -1 each when none
// (a missing data sheet is no failure).
bool bACFindMinMaxPeriods(const std::shared_ptr<CAccount>& clsAccount, long& lMin, long& lMax);
bool bAdjFindMinMaxPeriods(long& lMin, long& lMax);

}  // namespace velmora
