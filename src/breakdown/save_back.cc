#include "breakdown/save_back.h"

#include <string>
#include <vector>

#include "book/accounts_sheet.h"
#include "book/time_range.h"
#include "breakdown/breakdown_build.h"
#include "breakdown/breakdown_changes.h"
#include "breakdown/breakdown_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "income/entry_points.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "platform/values/text.h"
#include "transactions/update_collected.h"

namespace velmora {

namespace {

constexpr const char* kModule = "BD_Breakdown";
constexpr const char* kOperation = "EP_BDSaveBreakdown";

std::shared_ptr<platform::Workbook> OpenWorkbookNamed(const std::string& sName) {
  std::shared_ptr<platform::Workbook> wkb;
  IgnoreErrors([&] { wkb = gxlApp->Workbook(sName); });
  return wkb;
}

bool bIsBreakdownSheet(const std::shared_ptr<platform::Worksheet>& ws) {
  if (ws->Visible() != platform::SheetVisibility::Visible) return false;
  std::string sCodeName;
  IgnoreErrors([&] { sCodeName = sGetNamedValue(ws->SheetNames(), "setCodeName", false); });
  return sCodeName == "wksBreakdown";
}

// "9", "9, 12": the sheet rows a message names.
std::string sRowList(const std::vector<long>& vRows) {
  std::string sList;
  for (long r : vRows) sList += (sList.empty() ? "" : ", ") + std::to_string(r);
  return sList;
}

// Rows whose cells named by sOne ("date or amount") or sMany ("dates or amounts") hold
// no value the book takes.
std::string sInvalidRowsMessage(const std::vector<long>& vRows, const std::string& sSheet, const std::string& sOne,
                                const std::string& sMany) {
  if (vRows.size() == 1) {
    return "The " + sOne + " in row " + sRowList(vRows) + " of '" + sSheet +
           "' is not a valid value, so this row is not saved back.";
  }
  return "The " + sMany + " in rows " + sRowList(vRows) + " of '" + sSheet +
         "' are not valid values, so these rows are not saved back.";
}

// Rows edited on the Breakdown whose transaction was moved to another category or removed
// since: there is nothing to write them into.
std::string sChangedInBookMessage(const std::vector<long>& vRows, const std::string& sSheet, const std::string& sBook) {
  if (vRows.size() == 1) {
    return "The transaction in row " + sRowList(vRows) + " of '" + sSheet + "' has changed in '" + sBook +
           "' since this Breakdown showed it, so this row is not saved back.";
  }
  return "The transactions in rows " + sRowList(vRows) + " of '" + sSheet + "' have changed in '" + sBook +
         "' since this Breakdown showed them, so these rows are not saved back.";
}

// Rows that are the two sides of one adjustment (two rows for each adjustment) edited to
// values that disagree in a field the sides share: which one the user meant is not known.
std::string sSidesDisagreeMessage(const std::vector<long>& vRows, const std::string& sSheet, const std::string& sBook) {
  if (vRows.size() == 2) {
    return "The rows " + sRowList(vRows) + " of '" + sSheet + "' are the two sides of one adjustment in '" + sBook +
           "' and were given values that disagree, so these rows are not saved back.";
  }
  return "The rows " + sRowList(vRows) + " of '" + sSheet + "' are the sides of adjustments in '" + sBook +
         "' whose two sides were given values that disagree, so these rows are not saved back.";
}

void ShowWarning(const std::string& sMessage) {
  gxlApp->SetScreenUpdating(true);
  lMsgBox(sMessage, platform::kVbExclamation);
  gxlApp->SetScreenUpdating(false);
}

// One run of Save Back: the linked book's lists, what was written so far, and what the
// exit section needs.
struct TSaveBack {
  TSaveBack(const std::shared_ptr<platform::Workbook>& wkb, long lRunMode) : wkbBreakdown(wkb), lMode(lRunMode) {}
  const std::shared_ptr<platform::Workbook> wkbBreakdown;
  const long lMode;
  std::shared_ptr<platform::Workbook> wkbBook;
  std::string sBook;
  CollectionPtr<CAccount> colAccounts;
  CollectionPtr<CISCategory> colCategories;
  long lFirstPeriod = -1, lLastPeriod = -1;
  bool bModifiedFound = false;
  bool bInvalidFound = false;
  bool bMarkSaved = true;
  bool bRecorded = false;
  bool bLongOperation = false;
  long lLastAnswer = platform::kVbYes;
  TSavedSelection udtSelection;
  TSavedSelection udtSheetSelection;  // the Breakdown sheet's own, while its rows are shown
};

// What one Breakdown sheet holds that differs from the book.
struct TSheetChanges {
  CollectionPtr<CTransaction> colRows;
  std::vector<std::shared_ptr<CTransaction>> vKeptOf;
  std::vector<long> vUnsavableRows;
  std::vector<long> vBadTypeRows;
  std::vector<long> vDisagreeingSideRows;
};

// Binds the Accounts Book the Breakdown was built from. A workbook that is no unsaved
// Breakdown, or whose book is not open, ends the run silently.
void BindLinkedBook(TSaveBack& s) {
  const auto& wkbBreakdown = s.wkbBreakdown;
  // A workbook that was saved to a file, or never was a Breakdown, is not ours to write from.
  if (!wkbBreakdown || wkbBreakdown->IsAddin() || !wkbBreakdown->Path().empty() ||
      !bNameExists(*wkbBreakdown, "setIsVelmoraBreakdown")) {
    Raise(glUSER_INTERRUPT);
  }
  const std::string sLinked = sBDLinkedAccountsBook(*wkbBreakdown);
  s.wkbBook = sLinked.empty() ? nullptr : OpenWorkbookNamed(sLinked);
  if (!s.wkbBook) Raise(glUSER_INTERRUPT);
  if (!bNameExists(*s.wkbBook, "setIsVelmoraAccountsBook")) {
    Raise(glUSER_ERROR, "The source workbook appears invalid: '" + sLinked + "'");
  }
  if (s.wkbBook == gwkbAccountsBook) return;
  if (gHooks.SetGlobalSheetRefs) {
    gHooks.SetGlobalSheetRefs(s.wkbBook);
  } else {
    gwkbAccountsBook = s.wkbBook;
  }
}

// Calculates the book when it is not the one calculated last, and reads its accounts,
// categories and time range.
void ReadLinkedBook(TSaveBack& s) {
  BeginLongOperation(false);
  s.bLongOperation = true;
  gxlApp->SetScreenUpdating(false);
  SaveSelection(s.udtSelection);
  s.sBook = s.wkbBook->Name();
  if (s.sBook != gsCalculatedBook) {
    gxlApp->ActivateWorkbook(s.wkbBook);
    Check(EP_CACalculate(false));
    gxlApp->ActivateWorkbook(s.wkbBreakdown);
  }
  Check(bACReadAccounts(s.colAccounts));
  ACAddAdjAccount(s.colAccounts);
  Check(bBUReadISCategories(s.colCategories, CollectionPtr<CPeriod>{}, false));
  bool bUseCurrentMonth = false;
  Check(bGEReadPeriods(s.lFirstPeriod, s.lLastPeriod, bUseCurrentMonth));
}

// The book's Category (or "Unallocated") that a sheet's filter names.
std::shared_ptr<CISCategory> FindFilterCategory(const TSaveBack& s, const CISCategory& clsFilterCategory) {
  for (const auto& c : *s.colCategories) {
    if ((c->enType == rtItem || c->enType == rtUnallocated) &&
        platform::EqualsIgnoringCase(c->sCaption, clsFilterCategory.sCaption)) {
      return c;
    }
  }
  Raise(glUSER_ERROR, "Category '" + clsFilterCategory.sCaption + "' is not found in Accounts Book '" + s.sBook + "'");
}

// Reads a Breakdown sheet's rows and compares them with the book's transactions of its
// category and period; rows whose date, amount or type is not a value are named to the
// user.
TSheetChanges ReadSheetChanges(TSaveBack& s, const std::shared_ptr<platform::Worksheet>& ws) {
  TBDSheetParams p;
  Check(bBDReadSheetParams(ws, p));
  CISCategory clsFilterCategory;
  CPeriod clsFilterPeriod;
  Check(bBDReadWriteFilterData(ws, p, clsFilterCategory, clsFilterPeriod, s.colAccounts, false));
  const std::shared_ptr<CISCategory> clsCategory = FindFilterCategory(s, clsFilterCategory);
  if (clsFilterPeriod.lPeriod < s.lFirstPeriod || clsFilterPeriod.lPeriod > s.lLastPeriod) {
    Raise(glUSER_ERROR, "Invalid period: " + clsFilterPeriod.sPeriod());
  }
  CollectionPtr<CTransaction> colSource;
  Check(bBDCollectBreakdown(colSource, *clsCategory, clsFilterPeriod, s.colAccounts, s.colCategories));
  TSheetChanges changes;
  std::vector<long> vInvalidRows;
  Check(bBDReadBreakdown(ws, changes.colRows, p, vInvalidRows));
  if (!bBDProcessTrnForDif(changes.colRows, colSource, s.colAccounts, BDKeptRows(ws), changes.vKeptOf,
                           &changes.vUnsavableRows, &changes.vBadTypeRows, &changes.vDisagreeingSideRows)) {
    Raise(PendingError().lNumber == glUSER_INTERRUPT ? glUSER_INTERRUPT : glHANDLED_ERROR);
  }
  if (!vInvalidRows.empty()) {
    s.bInvalidFound = true;
    ShowWarning(sInvalidRowsMessage(vInvalidRows, ws->Name(), "date or amount", "dates or amounts"));
  }
  if (!changes.vBadTypeRows.empty()) {
    s.bInvalidFound = true;
    ShowWarning(sInvalidRowsMessage(changes.vBadTypeRows, ws->Name(), "type", "types"));
  }
  return changes;
}

// Names the rows whose edits cannot be written, each cause in its own message: their
// transaction left the sheet's filter, or their adjustment's sides disagree.
void NameUnsavableRows(TSaveBack& s, const std::shared_ptr<platform::Worksheet>& ws, const TSheetChanges& changes) {
  if (!changes.vUnsavableRows.empty()) {
    s.bInvalidFound = true;
    ShowWarning(sChangedInBookMessage(changes.vUnsavableRows, ws->Name(), s.sBook));
  }
  if (!changes.vDisagreeingSideRows.empty()) {
    s.bInvalidFound = true;
    ShowWarning(sSidesDisagreeMessage(changes.vDisagreeingSideRows, ws->Name(), s.sBook));
  }
}

// Shows the changed rows and asks whether to save them back; the sheet's selection goes
// back afterwards. Returns the button chosen.
long lAskToSaveRows(TSaveBack& s, const std::shared_ptr<platform::Worksheet>& ws,
                    const Collection<CTransaction>& colChanged) {
  auto rowOf = [&](const CTransaction& t) { return ws->Rows(static_cast<int>(t.lBdRow), static_cast<int>(t.lBdRow)); };
  platform::Range rngRows = rowOf(*colChanged.Item(1));
  for (const auto& t : colChanged) rngRows = platform::Union(rngRows, rowOf(*t));
  SaveSelection(s.udtSheetSelection);
  gxlApp->SetScreenUpdating(true);
  rngRows.Select();
  const std::string sPrompt = std::string(colChanged.Count() > 1 ? "The selected transactions have been changed."
                                                                 : "The selected transaction has been changed.") +
                              "\r\nDo you want to save the changes back to '" + s.sBook + "'?";
  const long lAnswer = lMsgBox(sPrompt, platform::kVbYesNoCancel | platform::kVbQuestion);
  RestoreSelection(s.udtSheetSelection);
  return lAnswer;
}

// Writes the rows into the book as one undoable step; what was written is what the sheet
// is measured against from now on.
void WriteRowsBack(TSaveBack& s, const CollectionPtr<CTransaction>& colChanged,
                   const std::vector<std::shared_ptr<CTransaction>>& vKeptOf) {
  UNStartRecording(kOperation, "Nothing");
  // Finished even when the writing fails part way, so what was written can be undone.
  s.bRecorded = true;
  gxlApp->SetScreenUpdating(false);
  Check(bBDSaveBackTransactions(colChanged, s.colAccounts));
  gsCalculatedBook.clear();
  for (const auto& clsKept : vKeptOf) BDKeptRowWritten(clsKept);
}

// Offers one Breakdown sheet's changed rows for saving back. False when the user cancelled
// the run.
bool bSaveBackSheet(TSaveBack& s, const std::shared_ptr<platform::Worksheet>& ws) {
  ActivateSheet(*gxlApp, ws);
  const TSheetChanges changes = ReadSheetChanges(s, ws);
  NameUnsavableRows(s, ws, changes);
  const CollectionPtr<CTransaction>& colChanged = changes.colRows;
  if (colChanged->Count() == 0) return true;
  s.bModifiedFound = true;
  s.lLastAnswer = lAskToSaveRows(s, ws, *colChanged);
  if (s.lLastAnswer == platform::kVbCancel) {
    s.bMarkSaved = false;
    return false;
  }
  if (s.lLastAnswer == platform::kVbYes) {
    WriteRowsBack(s, colChanged, changes.vKeptOf);
  } else {
    gxlApp->SetScreenUpdating(false);
    if (s.lMode == kSaveBackBeforeSave) s.bMarkSaved = false;
  }
  return true;
}

}  // namespace

bool bBDSaveBackTransactions(const CollectionPtr<CTransaction>& colTransactions,
                             const CollectionPtr<CAccount>& colAccounts) {
  bool bScreen = false;
  std::shared_ptr<platform::Worksheet> wksStart, wksBookActive;
  const bool bResult = RunInErrorFrame(kModule, "bBDSaveBackTransactions", false, [&] {
    DisableScreenUpdating(bScreen);
    wksStart = ActiveSheetOf(*gxlApp);
    auto& book = Deref(gwkbAccountsBook);
    wksBookActive = book.ActiveSheet();
    // Each account's rows of this call only: the account collection lives through the whole
    // run, and rows of a sheet written before must not be written again.
    const long n = colAccounts->Count();
    std::vector<CollectionPtr<CTransaction>> vPerAccount(static_cast<size_t>(n + 1));
    for (const auto& t : *colTransactions) {
      auto& col = vPerAccount.at(static_cast<size_t>(t->lAccNumber));
      if (!col) col = NewCollection<CTransaction>();
      col->Add(t);
    }
    for (long k = 1; k < n; ++k) {
      const auto& col = vPerAccount[static_cast<size_t>(k)];
      if (!col) continue;
      const std::string& sSheet = colAccounts->Item(k)->sRelSheet;
      if (!bWorksheetExists(book, sSheet)) Raise(glUSER_ERROR, "Invalid sheet name: '" + sSheet + "'!");
      auto ws = book.GetWorksheet(sSheet);
      ActivateSheet(*gxlApp, ws);
      Check(bASUpdateCollected(ws, col));
    }
    if (n >= 1 && vPerAccount[static_cast<size_t>(n)]) {
      ActivateSheet(*gxlApp, gwksAdjustments);
      Check(bADJUpdateCollected(vPerAccount[static_cast<size_t>(n)]));
    }
  });
  IgnoreErrors([&] {
    if (wksBookActive) ActivateSheet(*gxlApp, wksBookActive);
  });
  IgnoreErrors([&] {
    if (wksStart) ActivateSheet(*gxlApp, wksStart);
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

void BDSaveBreakdown(const std::shared_ptr<platform::Workbook>& wkbBreakdown, long lMode, bool& bCancel) {
  TSaveBack s(wkbBreakdown, lMode);
  RunInErrorFrame(
      kModule, kOperation, true,
      [&] {
        BindLinkedBook(s);
        ReadLinkedBook(s);
        // The list is taken first: nothing here adds or removes sheets.
        const std::vector<std::shared_ptr<platform::Worksheet>> vSheets = wkbBreakdown->Worksheets();
        for (const auto& ws : vSheets)
          if (bIsBreakdownSheet(ws) && !bSaveBackSheet(s, ws)) break;
        // Rows left out (for their values, or because the book changed under them) are edits
        // not saved: the workbook keeps them as unsaved.
        if (s.bInvalidFound) s.bMarkSaved = false;
        if (!s.bModifiedFound && !s.bInvalidFound) {
          if (lMode == kSaveBackBeforeSave) s.bMarkSaved = false;
          if (lMode == kSaveBackCommand) lMsgBox("No modified transactions found.", platform::kVbInformation);
        }
      },
      [&] { s.bMarkSaved = false; });
  IgnoreErrors([&] { RestoreSelection(s.udtSheetSelection); });
  IgnoreErrors([&] { RestoreSelection(s.udtSelection); });
  if (s.bLongOperation) IgnoreErrors([] { EndLongOperation(false, true); });
  if (s.bRecorded) IgnoreErrors([] { UNFinishRecordingOnAccountsSheet(kOperation, sUndoCaption(kCmdSaveBack)); });
  if (s.lLastAnswer == platform::kVbCancel) bCancel = true;
  if (s.bMarkSaved) {
    IgnoreErrors([&] { wkbBreakdown->SetSaved(true); });
    if (lMode == kSaveBackBeforeSave) bCancel = true;
  }
  IgnoreErrors([] { gxlApp->SetScreenUpdating(true); });
}

}  // namespace velmora
