// The global state of the running add-in: one set of values per loaded component, read
// directly by every part of the system: the host application and the workbooks and sheets
// it is working with, month names, flags, the add-in folder, template names, the sort
// settings and the rows of the sheet-type and command tables. InitGlobals fills it at
// start from the add-in workbook; ClearGlobals empties the undo recording and lets go of
// every host object at shut-down.
//
// Not thread-safe: everything runs on the host's UI thread, so the globals need no lock.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/application_host.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"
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

// ---- Host objects
// The application; none before start and after ClearGlobals.
extern ApplicationHost* gxlApp;
// gxlApp itself; raises "Object variable or With block variable not set" when there is none.
ApplicationHost& BoundHost();
// Shows a message box through the bound application and returns the button chosen. With
// no application bound nobody can answer, so the box counts as dismissed: kVbCancel.
long lMsgBox(const std::string& sPrompt, long lStyle);
extern std::shared_ptr<platform::Workbook> gwkbAddin;
extern std::shared_ptr<platform::Worksheet> gwksCommandBars;  // the menu definition table
extern std::shared_ptr<platform::Worksheet> gwksData;         // the sheet-type and command tables
// The bound Accounts Book and its sheets of types 1, 2, 3, 9, 8, 7, 6 and 5, and the
// active account data sheet; none when no book is bound.
extern std::shared_ptr<platform::Workbook> gwkbAccountsBook;
extern std::shared_ptr<platform::Worksheet> gwksAccounts, gwksBalSheet, gwksIncStat, gwksBudgets, gwksDataTemplate,
    gwksTech, gwksLists, gwksAdjustments, gwksAccount;
// The host integration's own objects (event sinks, the entry object, the Ribbon). They
// are held here without their types, which belong to the host integration.
extern std::shared_ptr<void> gclsAppEvents, gclsControlEvents, gclsMain, gRibbonUI;
// A sheet unprotected for a built-in sort, to be protected again by the next command.
extern TSheetProtection gudtPendingProtection;
// The component's default help file.
extern std::string gsHelpFile;

// Fills the global state at start. Requires gwkbAddin, gwksData and gbExcel12 to be set;
// reads the ranges "rngBookSheetsData" and "rngCC" of gwksData, each in one read. No error
// frame: a missing range reaches the caller.
void InitGlobals();
// Empties the undo recording, then releases every host object reference but gclsMain and
// gRibbonUI. Strings, flags and tables stay as they are.
void ClearGlobals();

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
