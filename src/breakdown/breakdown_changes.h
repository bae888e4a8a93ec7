// Reading a Breakdown sheet back into CTransaction records and finding the rows the user
// changed there. Reading never changes a workbook; it turns each table row into one
// record (the account name travels in sMemo, the sheet row in lBdRow) and passes over rows
// without an ID, an account name or a source row. A type is read in any letter case; a row
// whose type is none of the three is read with enType 0. A row whose date or amount
// cell holds an error value or a text that is no number is not read as a zero: it is left
// out and its sheet row reported, so the caller can name it and nothing writes the zero.
//
// Every Breakdown sheet keeps the rows as they were when it was built (BDKeepBuiltRows).
// A field counts as edited only when the user changed it on the Breakdown since then, and
// only edited fields are written: every other field keeps what the book holds now, so a
// transaction changed in the book after the Breakdown was made is not overwritten by the
// Breakdown's older copy. A field edited on the sheet that the book has changed since is
// an edit like any other: the user is asked about the row, and Yes writes the sheet's
// value. The two sides of an adjustment are one row of the Adjustments sheet: their
// shared edits (date, amount, period, description, highlighter) are merged, each side
// keeps its own category, and neither has a type or comments of its own to edit.
// Rows are paired with their built values and with the book's
// transactions by ID and account name; where several share them (the two sides of an
// adjustment) the best match decides — all compared fields, then the category, then the
// signed amount — and the order of the rows only last, so a re-sorted Breakdown never
// swaps the sides.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <vector>

#include "breakdown/breakdown_layout.h"
#include "foundation/collection.h"
#include "foundation/records.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/variant.h"

namespace velmora {

// The rows of a table block (lRowCount x lColumnCount values from the ID column of the
// header row + 1), in sheet order. Rows whose date or amount does not convert go to
// vInvalidRows as sheet rows instead.
CollectionPtr<CTransaction> BDRowsFromBlock(const platform::Variant& vBlock, const TBDSheetParams& udtParams,
                                            std::vector<long>& vInvalidRows);

// Reads the table of the sheet as one block (BDRowsFromBlock). False after a logged failure.
bool bBDReadBreakdown(const std::shared_ptr<platform::Worksheet>& ws, CollectionPtr<CTransaction>& colBreakdown,
                      const TBDSheetParams& udtParams, std::vector<long>& vInvalidRows);
bool bBDReadBreakdown(const std::shared_ptr<platform::Worksheet>& ws, CollectionPtr<CTransaction>& colBreakdown,
                      const TBDSheetParams& udtParams);

// Replaces colBreakdown by the records to write back: for each row with edits, its
// source as the book holds it with the edited fields (and, on an adjustment side, the
// other side's shared edits) laid over it, with the source's lAccNumber, bAdjMinus and
// current lRow and the row's lBdRow; every source paired with a row leaves colSource.
// colKept, the rows as built, is the baseline of the edits; without it (null) every field
// that differs from the source counts as edited. colAccounts ends with "<Adj>".
// vKeptOf receives, for each record, its row's kept row (null without colKept), which the
// caller brings up to date once the record is written (BDKeptRowWritten). The edits that
// cannot be written and must be named go to sheet rows (ascending), each list when given:
// pvUnmatchedRows, rows whose transaction is no longer among colSource (recategorised or
// removed in the book); pvBadTypeRows, edited rows of a transaction whose type is none of
// the three; pvDisagreeingSideRows, the two sides of an adjustment that edit one field
// they share to values that disagree. False after a logged failure (an Esc interrupt
// answered Yes among them).
bool bBDProcessTrnForDif(CollectionPtr<CTransaction>& colBreakdown, CollectionPtr<CTransaction>& colSource,
                         const CollectionPtr<CAccount>& colAccounts, const CollectionPtr<CTransaction>& colKept,
                         std::vector<std::shared_ptr<CTransaction>>& vKeptOf,
                         std::vector<long>* pvUnmatchedRows = nullptr, std::vector<long>* pvBadTypeRows = nullptr,
                         std::vector<long>* pvDisagreeingSideRows = nullptr);
bool bBDProcessTrnForDif(CollectionPtr<CTransaction>& colBreakdown, CollectionPtr<CTransaction>& colSource,
                         const CollectionPtr<CAccount>& colAccounts);

// Whether a Breakdown row and a transaction hold the same values in the fields a user
// edits there: date, type, description, amount in cents, period, category, comments and
// the highlighter mark (texts case-sensitive).
bool bBDSameValues(const CTransaction& a, const CTransaction& b);

// The rows a Breakdown sheet holds now become its built values: the Breakdown writer
// calls it once the sheet is filled, the save back after writing a sheet's rows.
void BDKeepBuiltRows(const std::shared_ptr<platform::Worksheet>& ws, const CollectionPtr<CTransaction>& colRows);
// A row the save back has just written: its kept row becomes the row as the sheet showed
// it, the baseline of later edits, and the values the write overwrote in the book are
// remembered with it. When the book's transaction holds those values again (the save back
// was undone), the row's edits count against the former baseline once more, so that the
// edits still on the Breakdown can be saved back again.
void BDKeptRowWritten(const std::shared_ptr<CTransaction>& clsKept);
// Reads the sheet and keeps what it holds. False after a logged failure.
bool bBDKeepBuiltRows(const std::shared_ptr<platform::Worksheet>& ws);
// The kept rows of the sheet; null when the sheet has none (it was not built here).
CollectionPtr<CTransaction> BDKeptRows(const std::shared_ptr<platform::Worksheet>& ws);

}  // namespace velmora
