// The layout of a Breakdown sheet: four filter cells recording what it shows, and a
// table of transaction rows below its header row, each linked back to its source sheet
// and row. Every operation reads it afresh into TBDSheetParams.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/report_records.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace velmora {

// A Breakdown sheet's layout.
struct TBDSheetParams {
  long lCategoryCellRow = 0;
  long lCategoryCellColumn = 0;
  long lPeriodCellRow = 0;
  long lPeriodCellColumn = 0;
  long lDurationCellRow = 0;
  long lDurationCellColumn = 0;
  long lAccountCellRow = 0;
  long lAccountCellColumn = 0;
  long lHeaderRow = 0;
  long lIDColumn = 0;
  long lAccNameColumn = 0;
  long lRelSheetColumn = 0;
  long lSheetRowColumn = 0;
  long lDateColumn = 0;
  long lTypeColumn = 0;
  long lDescriptionColumn = 0;
  long lAmountColumn = 0;
  long lPeriodColumn = 0;
  long lCategoryColumn = 0;
  long lCommentsColumn = 0;
  long lHighlighterColumn = 0;
  long lFirstColumn = 0;  // = lIDColumn
  long lLastColumn = 0;   // = lHighlighterColumn
  long lColumnCount = 0;
  long lRowCount = 0;
  long lLastRow = 0;  // = lHeaderRow when the table is empty
};

// Whether one of two category cells is empty and the other says "Unallocated" (in any
// case): the two ways a Breakdown shows an unallocated transaction.
bool bBDUnallocatedEitherWay(const std::string& a, const std::string& b);

// False after a logged failure; the record may then be partly filled.
bool bBDReadSheetParams(const std::shared_ptr<platform::Worksheet>& ws, TBDSheetParams& udtParams);

// The name of the workbook's first worksheet whose code name is sCodeName (case-sensitive);
// "" when none. No error frame: failures reach the caller.
std::string sSheetNameByCodeName(platform::Workbook& wkb, const std::string& sCodeName);

// The name of the Accounts Book a Breakdown workbook is linked to ("" when none). The
// name is stored as a text constant, so its double quotes are doubled there.
std::string sBDLinkedAccountsBook(platform::Workbook& wkb);
// True for an open, never-saved Breakdown workbook linked to the book named sBookName.
bool bBDIsBreakdownOf(platform::Workbook& wkb, const std::string& sBookName);

// Finds the Breakdown workbook of the bound Accounts Book (or makes one from the
// template), points its names at the book and adds a new empty Breakdown sheet, the
// copy of the template sheet, named with the next free "Breakdown" number. bSaved: the
// workbook had no unsaved changes before (True for a new one).
bool bBDOpenBreakdownSheet(std::shared_ptr<platform::Worksheet>& wksBreakdown, bool& bSaved);

// Writes (bWrite) or reads back the four filter cells: the category's caption, the
// period's last month, its duration and its account (an index into colAccounts, 0 for
// all). Reading text that is not what the writer writes fails with "Data of the
// breadkown sheet appears to be invalid.".
bool bBDReadWriteFilterData(const std::shared_ptr<platform::Worksheet>& ws, const TBDSheetParams& udtParams,
                            CISCategory& clsCategory, CPeriod& clsPeriod, const CollectionPtr<CAccount>& colAccounts,
                            bool bWrite);

}  // namespace velmora
