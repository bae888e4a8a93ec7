// Deleting rows of the category table that the Income Statement and the Budgets sheet
// share. Rows of type Category are the delicate ones: transactions and adjustment sides
// may carry the caption and the Budgets sheet may hold amounts for it, so before such a
// category goes the user chooses a replacement (FISCatDelete); its uses are reallocated
// to the replacement, its budget and income data are added into the replacement's row,
// and open Breakdowns follow. Every question is asked before anything is written, so a
// Cancel leaves the book untouched.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <vector>

#include "foundation/collection.h"
#include "foundation/report_records.h"
#include "foundation/types.h"

namespace velmora {

// vRows: 1-based indexes into colCategories, ascending, each once, of any row type. Asks
// for the replacement of every Category among them that is used (transactions,
// adjustment sides or budget amounts), then rewrites those uses and merges the data rows
// into the replacements, in memory: the caller removes the entries and writes the
// collection back. Each Category of vRows gets lReplaceTo (0: none needed) and
// colRelAccounts. rcDone; rcCancelled when the user cancelled a dialog (nothing
// changed); rcError after a logged failure.
ResultCode enISDeleteCategories(const CollectionPtr<CISCategory>& colCategories, const std::vector<long>& vRows);
// The two halves of enISDeleteCategories, for a caller that has other writes to make in
// between. Asking only reads the sheets: it collects the uses of each Category of vRows
// and asks for the replacements (rcDone, rcCancelled, rcError). Applying writes the
// collected uses (found by their rows, so the rows must not have moved in between, though
// their other categories may have been renamed) with the replacement's caption as it
// stands then, merges the data rows and tells the Breakdowns. Both log their errors as
// enISDeleteCategories.
ResultCode enISAskReplacements(const CollectionPtr<CISCategory>& colCategories, const std::vector<long>& vRows);
bool bISApplyReplacements(const CollectionPtr<CISCategory>& colCategories, const std::vector<long>& vRows);

// The Delete Categories command on the selected rows of the Income Statement or the
// Budgets sheet; reports its own failures.
void RunDeleteCategoriesCommand();

}  // namespace velmora
