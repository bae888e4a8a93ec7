// The Load Bank Statement command: the user picks an OFX or QIF file, its statements are
// matched to the book's accounts, analysed against the data sheets (FLoadAnalysis) and,
// when the user goes ahead, loaded. Loading a statement highlights the data-sheet rows the
// analysis found redundant, inserts the new transactions among the existing rows in date
// order, and gives an empty data sheet of an OFX statement its opening balance. The whole
// command is one Undo entry, registered with the Accounts sheet active; Undo removes
// exactly the rows the load added and takes the highlight marks away again.
//
// The command reports its own failure in its frame (module GE_General) and never raises to
// its caller. Cancelling the file dialog leaves the host's settings as they were.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <memory>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "import/readers/qif_reader.h"

namespace velmora {

// The command itself; EP_LoadBankStatement runs it.
void RunLoadBankStatement();

// Gives each new transaction (colNew, in ascending date order) its target row: directly
// above the first existing row, in date order, dated later than it (after any new rows
// already placed there and below existing rows of its own date), or below the last
// existing row when none is later; below the table's last row (lLastTableRow, the header
// row of an empty table) when there are no existing rows. colExisting holds the collected
// rows with their current rows, in any order: a data sheet that is not sorted by date
// still gets rows that are ascending and consistent with it. colNew is reordered into
// ascending target rows, each lRow the row it occupies once the ones before it are in
// place, as the writer of new rows expects. Returns the lowest target row, -1 when colNew
// is empty.
long lPlaceNewRows(Collection<CTransaction>& colNew, const Collection<CTransaction>& colExisting, long lLastTableRow);

// Moves a statement as the readers hand it on into the book's record.
std::shared_ptr<CBankStatement> NewBankStatement(ImportedStatement&& udtStatement);

}  // namespace velmora
