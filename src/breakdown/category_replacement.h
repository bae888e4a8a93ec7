// Open Breakdown workbooks show category captions of their Accounts Book; when a category
// is deleted or renamed there, they follow. The Breakdown sheet's own commands that touch
// no Accounts Book live here too: marking rows and switching the AutoFilter.
// Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "breakdown/breakdown_layout.h"

namespace velmora {

// Records the rename for undo (uaCategoryRename; nothing while a rollback runs), then in
// every open Breakdown workbook linked to the bound book replaces sOldCaption by
// sNewCaption (empty or "Unallocated": the rows become unallocated). The undo writes back
// exactly the cells the replacement changed.
bool bBDReplaceCategoryOnBreakdowns(const std::string& sOldCaption, const std::string& sNewCaption);

// Replaces the caption in one Breakdown sheet's category column and category filter cell;
// the sheet is protected again afterwards, failures included.
bool bBDReplaceCategory(const std::shared_ptr<platform::Worksheet>& ws, TBDSheetParams& udtParams,
                        const std::string& sOldCaption, std::string sNewCaption);

// Registers the undo branch of uaCategoryRename.
void BDRegisterCategoryRenameRollback();

// The commands behind EP_BDHighlighTransactions and EP_BDToggleAutoFilter, on the active
// Breakdown sheet.
void BDHighlightTransactions(bool bOn);
void BDToggleAutoFilter();

}  // namespace velmora
