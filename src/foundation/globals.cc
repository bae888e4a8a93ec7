#include "foundation/globals.h"

#include "foundation/errors.h"
#include "foundation/undo.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/conversions.h"

namespace velmora {

// The month names are in place before start-up fills them again, so that the period
// conversions work in code that runs without a started add-in (tests, tools).
std::array<std::string, 12> gsMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
long glSortAccountCount = 0;
long glSortOptions = 0;
bool gbToolbarHideRequested = false;
bool gbToolbarHidden = false;
std::string gsCalculatedBook;
bool gbReady = false;
bool gbHyperlinksRemoved = false;
bool gbRehookClipboardKeys = false;
long glSheetType = shtNone;
bool gbExcel12 = true;
std::string gsAddinPath;
std::string gsBookTemplate;
std::string gsBreakdownTemplate;
platform::SystemServices gSystem;
long glExcelHwnd = 0;
std::vector<TSheetTypeInfo> gaSheetTypes;
std::vector<TCommandInfo> gaCommands;
ApplicationHost* gxlApp = nullptr;
std::shared_ptr<platform::Workbook> gwkbAddin;
std::shared_ptr<platform::Worksheet> gwksCommandBars;
std::shared_ptr<platform::Worksheet> gwksData;
std::shared_ptr<platform::Workbook> gwkbAccountsBook;
std::shared_ptr<platform::Worksheet> gwksAccounts, gwksBalSheet, gwksIncStat, gwksBudgets, gwksDataTemplate, gwksTech,
    gwksLists, gwksAdjustments, gwksAccount;
std::shared_ptr<void> gclsAppEvents, gclsControlEvents, gclsMain, gRibbonUI;
TSheetProtection gudtPendingProtection;
std::string gsHelpFile;

void InitGlobals() {
  gsAddinPath = gwkbAddin->Path();
  // The host model's paths use "/"; a folder already ending in either separator keeps it.
  if (gsAddinPath.empty() || (gsAddinPath.back() != '/' && gsAddinPath.back() != '\\')) gsAddinPath += "/";
  gbToolbarHideRequested = false;
  glSheetType = shtNone;
  gsMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  platform::Variant sheet_types = gwksData->GetRange("rngBookSheetsData").Value();
  platform::Variant commands = gwksData->GetRange("rngCC").Value();
  if (!sheet_types.IsArray() || !commands.IsArray()) Raise(kErrTypeMismatch);
  LoadStartupTables(sheet_types.Array(), commands.Array());
  gbHyperlinksRemoved = false;
  gbRehookClipboardKeys = false;
  gudtPendingProtection.bActive = false;
  gbReady = true;
  gsHelpFile = gsAddinPath + "Velmora Accounts.chm";
  SetTemplateNames();
}

ApplicationHost& BoundHost() {
  if (gxlApp == nullptr) Raise(kErrObjectNotSet);
  return *gxlApp;
}

long lMsgBox(const std::string& sPrompt, long lStyle) {
  return gxlApp != nullptr ? gxlApp->lMsgBox(sPrompt, lStyle) : platform::kVbCancel;
}

void ClearGlobals() {
  UNClearAll();
  gclsAppEvents = nullptr;
  gclsControlEvents = nullptr;
  gxlApp = nullptr;
  gwkbAddin = nullptr;
  gwksCommandBars = nullptr;
  gwksData = nullptr;
  gwkbAccountsBook = nullptr;
  gwksAccounts = nullptr;
  gwksBalSheet = nullptr;
  gwksIncStat = nullptr;
  gwksBudgets = nullptr;
  gwksDataTemplate = nullptr;
  gwksTech = nullptr;
  gwksLists = nullptr;
  gwksAdjustments = nullptr;
  gwksAccount = nullptr;
}

void LoadStartupTables(const platform::VariantArray& sheet_types, const platform::VariantArray& commands) {
  using platform::CBool;
  using platform::CStr;
  std::vector<TSheetTypeInfo> types(sheet_types.Rows());
  for (long k = 0; k < sheet_types.Rows(); ++k) {
    const long row = k + 1;
    TSheetTypeInfo& info = types[k];
    info.lIndex = k;
    info.sColumn3 = CStr(sheet_types(row, 3));
    info.sCodeName = CStr(sheet_types(row, 4));
    info.sMenuLabel = CStr(sheet_types(row, 5));
    info.bMenuEnabled = CBool(sheet_types(row, 6));
    info.sCodeName2 = CStr(sheet_types(row, 7));
    info.sImage = CStr(sheet_types(row, 8));
  }
  std::vector<TCommandInfo> table(commands.Rows() + 1);
  for (long i = 1; i <= commands.Rows(); ++i) {
    TCommandInfo& command = table[i];
    command.sCaption = CStr(commands(i, 2));
    command.sRibbonID = CStr(commands(i, 3));
    command.sImage = CStr(commands(i, 4));
    command.sSheetCodes = CStr(commands(i, 5));
    command.sScreentip = CStr(commands(i, 6));
    command.sSupertip = CStr(commands(i, 7));
    command.bBeginGroup = CBool(commands(i, 8));
    command.bEnabled = true;
  }
  // Both tables are replaced only when both were read through.
  gaSheetTypes = std::move(types);
  gaCommands = std::move(table);
}

void SetTemplateNames() {
  gsBookTemplate = gbExcel12 ? "Accounts Book.xltm" : "Accounts Book.xlt";
  gsBreakdownTemplate = gbExcel12 ? "Breakdown.xltm" : "Breakdown.xlt";
}

}  // namespace velmora
