// The global state of the running add-in: one set of values per loaded component, read
// directly by every part of the system. This header holds the state that is made of plain
// values (month names, flags, the add-in folder, template names, the sort settings, the
// rows of the sheet-type and command tables); the references to host objects join it
// where the host model provides them.
//
// Not thread-safe: everything runs on the host's UI thread, so the globals need no lock.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "platform/system/services.h"
#include "platform/values/variant.h"

namespace velmora {

// One row of the sheet-type table; the entry's index equals the SheetType it describes.
struct TSheetTypeInfo {
  long lIndex = 0;
  std::string sColumn3;   // not used by any operation
  std::string sCodeName;  // code name of the book sheet of this type
  std::string sMenuLabel;
  bool bMenuEnabled = false;
  std::string sCodeName2;
  std::string sImage;
};

// One row of the command table; the entry's index is the command number.
struct TCommandInfo {
  std::string sCaption;  // with its "&" accelerator; buttons find their command by it
  std::string sRibbonID;
  std::string sImage;
  std::string sSheetCodes;
  bool bEnabled = true;
  bool bBeginGroup = false;
  std::string sScreentip;
  std::string sSupertip;
};

// "Jan" .. "Dec", index 0..11; the period conversions read them.
extern std::array<std::string, 12> gsMonthNames;
// The number of accounts the CPeriod sort key uses; callers set it before sorting.
extern long glSortAccountCount;
// SortOptions flags the sort keys of CTransaction and CPeriod read.
extern long glSortOptions;

extern bool gbToolbarHideRequested;
extern bool gbToolbarHidden;
// The book whose Income Statement and budget actuals are current; "" = recalculation due.
extern std::string gsCalculatedBook;
// The add-in is idle and accepts events; False inside the long-operation frame.
extern bool gbReady;
extern bool gbHyperlinksRemoved;
extern bool gbRehookClipboardKeys;
extern long glSheetType;  // SheetType of the active sheet
// The host is version 12 or later (Ribbon instead of the classic toolbar).
extern bool gbExcel12;
// Folder of the add-in workbook, always ending in "\".
extern std::string gsAddinPath;
extern std::string gsBookTemplate;
extern std::string gsBreakdownTemplate;

// The machine as the add-in sees it (settings, clock, keyboard, files folder, version),
// handed over by the host integration at start; tests hand over platform::FakeSystem.
extern platform::SystemServices gSystem;
// The host's main window; the keyboard queue of the host model has only this one.
extern long glExcelHwnd;

// The sheet-type table, index = SheetType (0-based), and the command table, index =
// command number: gaCommands[0] is unused so that command i is gaCommands[i].
extern std::vector<TSheetTypeInfo> gaSheetTypes;
extern std::vector<TCommandInfo> gaCommands;

// The parts of start-up that stand on values alone; InitGlobals runs them with the value
// arrays it reads from the add-in workbook.
//
// Fills gaSheetTypes from the rows of the sheet-type table (entry k from row k + 1, columns
// 3 to 8) and gaCommands from the rows of the command table (command i from row i, columns
// 2 to 8, every command enabled). Texts are converted to strings and the flag columns to
// Booleans; a cell that does not convert raises the run time's error.
void LoadStartupTables(const platform::VariantArray& sheet_types, const platform::VariantArray& commands);
// gsBookTemplate and gsBreakdownTemplate as gbExcel12 decides: ".xltm" from version 12 on,
// ".xlt" before.
void SetTemplateNames();

}  // namespace velmora
