// The Add Category command behind EP_ASAddCategory: the category list editor FAddCategory
// shows the captions of every category; the captions added, changed and deleted there
// are applied to the category table shared by the Income Statement and the Budgets sheet
// and to every transaction and adjustment side that carries a changed or deleted caption.
// Rows of the other types keep their places. Cancel in the editor, or in the replacement
// dialog of a deleted category, writes nothing.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

namespace velmora {

// Reports its own failures, as an entry point does.
void RunAddCategoryCommand();

}  // namespace velmora
