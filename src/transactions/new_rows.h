// Writing new transactions and adjustments as new table rows. Each record's lRow names
// the row it is to occupy once the records before it stand in theirs (records in
// ascending lRow; a row above the table means its first data row, a row below it the
// first row below the table), and comes back as the row written. Each run of consecutive
// rows is opened (row_insertion.h), recorded for undo as added rows and written with one
// assignment of values, the texts as text constants. The book is marked for
// recalculation before the first change, and the sheet's names follow the grown table.
// A filter that reached the table's last row reaches its new last row and is applied
// again, so rows added at the bottom are filtered as the rows it covered.
//
// A failure part-way leaves the blocks already written in place, each recorded, so the
// command's Undo entry takes them back. Both writers log their failure in their own frame
// and return False. Not thread-safe.
#pragma once

#include <memory>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "platform/sheets/worksheet.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

// Writes the records as new rows of the account data sheet ws; bChangeSign negates the
// amounts. Refuses, writing nothing, when the table would exceed the sheet's rows. The
// sheet's protection ends as it was. pRead, when given, is the sheet's layout as the
// caller has just read it, nothing written to the sheet since: reading it costs a walk
// down the whole table.
bool bASAddTransactions(const std::shared_ptr<platform::Worksheet>& ws,
                        const CollectionPtr<CTransaction>& colTransactions, bool bChangeSign,
                        const TASSheetParams* pRead = nullptr);
// Raises glUSER_ERROR, with the message bASAddTransactions refuses with, when a table whose
// last row is lLastRow cannot take lCount more rows on ws. A command that changes the book
// before adding rows checks first, so that a refusal leaves nothing changed.
void ASCheckRowLimit(const platform::Worksheet& ws, long lLastRow, long lCount);

// Writes the records as new rows of the Adjustments sheet: sCategory into the minus
// category, sCategory2 into the plus category, sDescription into the Comments. The sheet
// ends protected.
bool bAdjInsertAdjustments(const CollectionPtr<CTransaction>& colTransactions);

// Registers the undo of added rows (uaInsertedRows): the rows go through the delete
// procedures of the sheet they were added to.
void RegisterInsertedRowsRollback();

}  // namespace velmora
