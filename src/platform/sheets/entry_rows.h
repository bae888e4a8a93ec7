// Where a column's entries end, asked of the sheet's stored rows directly: the end of a
// table read from its key column, without reading any cell's text. It walks the stored
// rows in order from the cell down, so it costs the rows it passes, not the sheet's size.
#pragma once

#include "platform/sheets/range.h"

namespace platform {

// The last row below `cell` (a range's first cell), in its column, whose formula text is
// not empty, reached without passing more than `max_gap` rows in a row whose formula text
// is empty (rows holding only formats or other columns' cells count as empty); the cell's
// own row when there is none.
int LastEntryRowDown(const Range& cell, int max_gap);

}  // namespace platform
