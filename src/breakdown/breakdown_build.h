// Building a Breakdown: the transactions (and adjustment sides) behind one figure of the
// Income Statement or of a budget's Actual column, collected afresh and written as a new
// sheet of the bound book's Breakdown workbook, where the user reviews and edits them.
// EP_Breakdown (entry_points.h) is the command.
//
// Not thread-safe.
#pragma once

#include <memory>

#include "breakdown/breakdown_layout.h"
#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/report_records.h"

namespace velmora {

// The transactions of the category in the period (and its account, when it has one), the
// adjustment sides last; the "Unallocated" row takes every category that is no category
// row of colCategories.
bool bBDCollectBreakdown(CollectionPtr<CTransaction>& colRecords, const CISCategory& clsCategory,
                         const CPeriod& clsPeriod, const CollectionPtr<CAccount>& colAccounts,
                         const CollectionPtr<CISCategory>& colCategories);

// Fills a new, empty Breakdown sheet with one row per record, its filter cells, its
// selectable rows, its drop-down lists and its protection. No records: nothing written.
bool bBDWriteToBreakdown(const std::shared_ptr<platform::Worksheet>& ws, const CollectionPtr<CTransaction>& colRecords,
                         const CollectionPtr<CAccount>& colAccounts, CISCategory& clsCategory, CPeriod& clsPeriod);

// The command behind EP_Breakdown: lAction is the active sheet's type (3 or 9).
void BDBreakdown(long lAction);

}  // namespace velmora
