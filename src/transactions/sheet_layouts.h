// The layouts of the account data sheets and the Adjustments sheet: every cell and column
// that matters is marked by a name in the template, and every procedure reads the
// positions afresh into TASSheetParams or TADJSheetParams before touching the sheet. A
// layout record describes the sheet only until the next insertion or deletion of rows.
// The name procedures keep the tables' sheet-level names (rngSelectable, ptrLastAmount,
// the column ranges) over the current rows.
//
// b-procedures log their failure in their own frame and return False; the caller raises
// glHANDLED_ERROR. Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "platform/sheets/worksheet.h"

namespace velmora {

// An account data sheet's layout.
struct TASSheetParams {
  long lAccNameRow = 0, lAccNameCol = 0;
  long lAccTypeRow = 0, lAccTypeCol = 0;
  long lOpeningBalanceRow = 0, lOpeningBalanceCol = 0;
  long lTotalBankStatRow = 0, lTotalBankStatCol = 0;
  long lTotalUnclearedRow = 0, lTotalUnclearedCol = 0;
  long lTotalAccrualsRow = 0, lTotalAccrualsCol = 0;
  long lTableStartRow = 0, lTableStartCol = 0;
  long lColID = 0;
  long lColDate = 0;
  long lColType = 0;
  long lColDescription = 0;
  long lColAmount = 0;
  long lColPeriod = 0;
  long lColISCategory = 0;
  long lColComments = 0;
  long lColHighlighter = 0;
  long lFirstCol = 0;  // = lColID
  long lLastCol = 0;   // = lColHighlighter
  long lFirstRow = 0;  // the header row
  long lLastRow = 0;   // = lFirstRow when the table is empty
  long lNumCols = 0;
  long lNumRows = 0;
};

// The Adjustments sheet's layout.
struct TADJSheetParams {
  long lTableStartRow = 0, lTableStartCol = 0;
  long lOBRow = 0, lOBCol = 0;
  long lCBRow = 0, lCBCol = 0;
  long lColID = 0;
  long lColDate = 0;
  long lColAmount = 0;
  long lColPeriod = 0;
  long lColCategoryMinus = 0;
  long lColCategoryPlus = 0;
  long lColComments = 0;
  long lColHighlighter = 0;
  long lFirstRow = 0;  // the header row
  long lLastRow = 0;   // = lFirstRow when the table is empty
  long lNumRows = 0;
  long lFirstCol = 0;  // = lColID
  long lLastCol = 0;   // = lColHighlighter
  long lNumCols = 0;
};

bool bASReadSheetParams(const std::shared_ptr<platform::Worksheet>& ws, TASSheetParams& udtParams);
bool bADJReadSheetParams(TADJSheetParams& udtParams);
// Writes the account's name and type text into the header where they differ and styles
// the total cells for the type; raises glHANDLED_ERROR when the layout cannot be read,
// and glHANDLED_ERROR with "Unknown account type '...'" before writing anything when
// sType is no account type text ("Banking", "Credit card", "Manual" or "").
void ASWriteAccountHeader(const std::shared_ptr<platform::Worksheet>& ws, const std::string& sName,
                          const std::string& sType);
// Redefine the sheet's names over the current table; ASUpdateNames raises
// glHANDLED_ERROR when the layout cannot be read, ADJUpdateNames never raises.
void ASUpdateNames(const std::shared_ptr<platform::Worksheet>& ws);
void ADJUpdateNames();

}  // namespace velmora
