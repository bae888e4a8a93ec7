// The commands that change the budgets of the Budgets sheet: Edit Budget (a new budget, or
// a new end, length or month breakdown for the budget under the active cell, carrying its
// amounts over when the user wants), Remove Budgets (the budgets whose columns are
// selected) and Combine Budgets (selected budgets without common months into one budget
// split by months). Each changes the budget list in memory and has the area rewritten by
// the one budget writer, except Remove, which deletes the columns of the removed budgets
// while others remain. Each is one undo recording of the whole budget list.
//
// The entry points in entry_points.h run these. Not thread-safe.
#pragma once

namespace velmora {

// bNew True creates a budget; False edits the budget under the active cell.
void RunEditBudgetCommand(bool bNew);
void RunRemoveBudgetsCommand();
void RunCombineBudgetsCommand();

}  // namespace velmora
