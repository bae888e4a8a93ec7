// Inserting empty table rows with the table's row format: cell styles, locked and
// unlocked cells, the date and amount formats and the drop-down list validations. A
// block goes before lBeforeRow inside the table; a position below the table (or any
// position in an empty table) takes the sheet rows directly below the table as they are,
// moving nothing, unless those rows hold anything: they are the user's and move down. The insertion writes no values
// and records nothing for undo; the caller fills the rows and records them. It brings the caller's layout record up to
// date (the table grew by lCount rows), so a caller inserting several blocks reads the
// layout once.
//
// The caller unprotects the sheet first. Both procedures log their failure in their own
// frame and return False; the rows already inserted and formatted stay. Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

// The number formats of the Date and Amount cells of a table row, the same as the
// template's input row, so new rows show dates and amounts as the table does. Dates show
// as the host's short date, in the order the user's regional setting reads them typed.
inline constexpr const char* kTableDateFormat = platform::kRegionalShortDate.data();
inline constexpr const char* kTableAmountFormat = "#,##0.00;[Red]-#,##0.00";

// lBeforeRow comes back as the sheet row of the first of the lCount new rows (a row
// above the first data row means the first data row; a row below the table, the first
// row below it). lCount must be at least 1. With bInsertSheetRows the block always opens
// sheet rows at lBeforeRow, also below the table, and ends the table there when it lies
// below: the undo of deleted rows puts them back where they were, moving down what lay
// below them (and the names reaching over it) as the deletion had moved it up.
bool bASInsertTransactionRows(const std::shared_ptr<platform::Worksheet>& ws, long& lBeforeRow, long lCount,
                              TASSheetParams& udtParams, bool bInsertSheetRows = false);
// The same on the Adjustments sheet (gwksAdjustments).
bool bAdjInsertAdjustmentRows(long& lBeforeRow, long lCount, TADJSheetParams& udtParams, bool bInsertSheetRows = false);

// The input row of an empty table, formatted as a table row, is locked until an Add gives
// the table its first row: a row typed without an ID would be written over by that Add.
void LockInputRow(platform::Worksheet& ws, long lRow, long lFirstCol, long lNumCols);
// Whether any of the lNumCols cells of row lRow from lFirstCol holds a value or formula.
bool bRowHoldsAnything(platform::Worksheet& ws, long lRow, long lFirstCol, long lNumCols);

}  // namespace velmora
