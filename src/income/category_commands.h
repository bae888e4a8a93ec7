// The Edit Categories command on the category table shared by the Income Statement and
// the Budgets sheet, as EP_ISEditCategories runs it from whichever of the two is active:
// a new row (above the active row, or directly above "Unallocated") or the selected rows,
// edited in FISCatEdit. Moves happen while the dialog is open; caption and type apply
// on OK: a Category that stops being one hands its uses and amounts to a replacement the
// user chooses, a Category's new caption reaches every transaction that carries the old
// one, and the list is written back to both sheets. One Undo entry covers the command;
// a cancelled one leaves the book as it was and no Undo entry.
//
// Runs in its own error frame (module "IS_IncStat") and never passes an error on.
// Not thread-safe.
#pragma once

namespace velmora {

void RunEditCategoriesCommand(bool bNew);

}  // namespace velmora
