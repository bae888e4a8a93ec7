// Double-click editing: a double click on the Accounts sheet or the Balance Sheet edits
// the account of the row; on the Income Statement and the Budgets sheet it edits a
// category row, a period column or a budget directly, or shows the edit popup
// ("Velmora Accounts IS Edit", "Velmora Accounts Budgets Edit") when more than one action
// fits, setting that popup's buttons itself. bCancel True stops the host's own in-place
// editing.
//
// Not thread-safe.
#pragma once

#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

// `Sheet` is not used; `rngTarget` is the double-clicked cell.
void HandleDoubleClick(platform::Worksheet* Sheet, const platform::Range& rngTarget, bool& bCancel);

}  // namespace velmora
