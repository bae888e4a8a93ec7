// The undo of what the transaction sheets change in table rows: collected rows written
// back (uaReallocated), and the table services the foundation's rollback of deleted rows
// needs to put rows back into either kind of table. Without them every undo of a
// deletion fails.
//
// Not thread-safe.
#pragma once

namespace velmora {

// Registers the rollback of reallocated rows and the table-row services of account data sheets
// and the Adjustments sheet with the foundation.
void RegisterTableRowUndo();

}  // namespace velmora
