// How far a sheet's table really extends, and the user's selection turned into table
// rows and columns: the last used row and column (read in blocks of 500 rows or 50
// columns, never cell by cell; a formula showing "" counts as used), the selected rows
// and columns as sorted lists without repeats relative to the table's first row or column
// (which is 1), mass deletion of rows from the bottom up with progress and an Esc check,
// and bringing a row into view.
//
// bGetSelectedRows, bGetSelectedColumns and bDeleteManyRows run in the standard error
// frame of module "MSupport" and report failure by returning False (logged, not shown);
// the others have no frame. They act on the application bound to gxlApp. Not thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

// The visible selected rows between lFirstRow and lLastRow (0: the sheet's last row),
// numbered from lFirstRow = 1. rngSelected covers the entire sheet rows of every
// contiguous selected block, hidden rows included. bFragmented: more than 2000 gaps.
// When the selection is no cell range, no rows and vRows, bFragmented are left alone.
bool bGetSelectedRows(long& lCount, std::vector<long>& vRows, std::optional<platform::Range>& rngSelected,
                      bool& bFragmented, long lFirstRow, long lLastRow);
// The selected columns between lFirstColumn and lLastColumn (0: the sheet's last),
// numbered from lFirstColumn = 1. With lBottomRow not 0, each column's range in
// rngSelected reaches from the smaller of lTopRow and the column's first filled row to
// the larger of lBottomRow and its last filled row; otherwise it is the selected part.
bool bGetSelectedColumns(long& lCount, std::vector<long>& vColumns, std::optional<platform::Range>& rngSelected,
                         long lFirstColumn, long lLastColumn, long lTopRow, long lBottomRow);
// Deletes the sheet rows vRows[i] + lRowOffset (sorted ascending), each block of
// consecutive rows in one deletion, bottom block first, asking "Interrupt deleting
// rows?" at every 1000th row when Esc is pressed. A failure (or Yes to the question)
// records the topmost row deleted so far for the undo (uaValue).
bool bDeleteManyRows(const std::vector<long>& vRows, long lRowOffset, const std::shared_ptr<platform::Worksheet>& ws);

// The last used row of the columns of rng's cells, scanning down from below rng's first
// row and stopping a column after more than lMaxGap (below 500) empty cells in a row; at
// least rng's first row.
long lLastUsedRow(const platform::Range& rng, long lMaxGap);
// The last used column of the rows of rng's cells, from rng's first column on.
long lLastUsedColumn(const platform::Range& rng);

// Brings row lRow of ws into view (selecting a cell in it when it lies below the
// selection), coming back to the active sheet and its selection when ws was not active.
void ScrollRowIntoView(const std::shared_ptr<platform::Worksheet>& ws, long lRow);

}  // namespace velmora
