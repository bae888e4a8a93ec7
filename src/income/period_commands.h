// The commands on the Income Statement's period columns, as the entry points in
// entry_points.h run them: Edit Period (add a period, all monthly periods at once, or
// change the period under the active cell), Remove Periods (delete the selected period
// columns, completing broken-down groups) and Sort Columns (the order of the period
// columns and of the budgets).
//
// Each runs in its own error frame (module "IS_IncStat"), never passes an error to its
// caller, and records one Undo entry that puts the period block (and, for the sort, the
// budgets and the stored options) back as it was. Not thread-safe.
#pragma once

namespace velmora {

// bNew: a new period column; otherwise the period under the active cell, which must lie
// on the Income Statement between the account row and the Balance c/f row.
void RunEditPeriodCommand(bool bNew);
void RunRemovePeriodsCommand();
void RunPeriodsSortOptionsCommand();

}  // namespace velmora
