// Two services of category maintenance. Merging adds one category's budget and Income
// Statement amounts into another's, in memory, so that writing the category list back
// shows the deleted category's amounts in its replacement's row. Renaming rewrites
// category captions in the transactions that carry them, on every account data sheet and
// the Adjustments sheet, and in the open Breakdown workbooks; every write is recorded
// for undo in the caller's recording.
//
// b-procedures log their failure in their own frame (module "IS_IncStat") and return
// False. Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/report_records.h"

namespace velmora {

// Adds the source's data rows into the target's; the source is not changed. What a
// Budgets column takes is decided by the budgets on the sheet: a budget cell and a month
// cell (the user's amounts) and an Actual cell (the calculation's, which the moved
// transactions would give again) get the sum of the two values, rounded to cents, halves
// to even, as a constant; a Diff cell and the total of a budget split by months are
// formulas and stay as they are. Every Income Statement cell is summed. A cell holding
// text on either side is left alone. A target without a data row first gets an empty
// one of the source's shape; rows of different widths are merged as far as the narrower
// one reaches.
bool bISMergeCategoryData(CISCategory& clsSource, CISCategory& clsTarget);

// One caption change: the category as read (its caption and type choose the rows) and
// the caption it gets.
struct TCategoryRename {
  std::shared_ptr<CISCategory> clsOld;
  std::string sNewCaption;
};

// Gives every transaction and adjustment side that carries an old caption (ignoring
// letter case; for the Unallocated row, the rows that count as unallocated) the new
// caption, exactly as written. The rows of every old caption are collected on a sheet
// before any of them is written, so a chain (A to B, B to C) or a swap of captions never
// merges two categories. lAccount 0 covers every account, the Adjustments sheet and the
// open Breakdowns; k > 0 only account k of colAccounts (its last entry, "<Adj>", the
// Adjustments sheet). colAccounts, when null, is read (with "<Adj>") and handed back, so
// a caller renaming in several steps reads the accounts once. lCount receives the
// number of rows and sides rewritten. An old entry of another row type renames nothing.
bool bISRenameCategories(const CollectionPtr<CISCategory>& colCategories, const std::vector<TCategoryRename>& vRenames,
                         long lAccount, long& lCount, CollectionPtr<CAccount>& colAccounts);
// One rename: clsOldCategory's caption becomes clsNewCategory's caption.
bool bISRenameCategory(const CollectionPtr<CISCategory>& colCategories, const CISCategory& clsOldCategory,
                       const CISCategory& clsNewCategory, long lAccount, long& lCount,
                       CollectionPtr<CAccount>& colAccounts);

}  // namespace velmora
