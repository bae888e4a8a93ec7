#include "breakdown/save_back.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "book/accounts_sheet.h"
#include "book/time_range.h"
#include "breakdown/breakdown_build.h"
#include "breakdown/breakdown_changes.h"
#include "breakdown/breakdown_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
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
constexpr long kSaveBackCommand = 11;

// A transaction as the book holds it: its account, its row and, for an adjustment, its side.
using TWrittenKey = std::tuple<long, long, bool>;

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

std::string sInvalidRowsMessage(const std::vector<long>& vRows, const std::string& sSheet) {
  std::string sList;
  for (long r : vRows) sList += (sList.empty() ? "" : ", ") + std::to_string(r);
  if (vRows.size() == 1) {
    return "The date or amount in row " + sList + " of '" + sSheet +
           "' is not a valid value, so this row is not saved back.";
  }
  return "The dates or amounts in rows " + sList + " of '" + sSheet +
         "' are not valid values, so these rows are not saved back.";
}

// Rows edited on the Breakdown whose transaction the book no longer holds as the sheet
// showed it: moved to another category or removed since, or just written from another
// sheet of this run.
std::string sChangedInBookMessage(const std::vector<long>& vRows, const std::string& sSheet, const std::string& sBook) {
  std::string sList;
  for (long r : vRows) sList += (sList.empty() ? "" : ", ") + std::to_string(r);
  if (vRows.size() == 1) {
    return "The transaction in row " + sList + " of '" + sSheet + "' has changed in '" + sBook +
           "' since this Breakdown showed it, so this row is not saved back.";
  }
  return "The transactions in rows " + sList + " of '" + sSheet + "' have changed in '" + sBook +
         "' since this Breakdown showed them, so these rows are not saved back.";
}

void ShowWarning(const std::string& sMessage) {
  gxlApp->SetScreenUpdating(true);
  gxlApp->lMsgBox(sMessage, 48);
  gxlApp->SetScreenUpdating(false);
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
      if (!bASUpdateCollected(ws, col)) Raise(glHANDLED_ERROR);
    }
    if (n >= 1 && vPerAccount[static_cast<size_t>(n)]) {
      ActivateSheet(*gxlApp, gwksAdjustments);
      if (!bADJUpdateCollected(vPerAccount[static_cast<size_t>(n)])) Raise(glHANDLED_ERROR);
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
  bool bMarkSaved = true;
  bool bRecorded = false;
  bool bLongOperation = false;
  long lLastAnswer = platform::kVbYes;
  TSavedSelection udtSelection;
  TSavedSelection udtSheetSelection;  // the Breakdown sheet's own, while its rows are shown
  RunInErrorFrame(
      kModule, kOperation, true,
      [&] {
        // A workbook that was saved to a file, or never was a Breakdown, is not ours to write from.
        if (!wkbBreakdown || wkbBreakdown->IsAddin() || !wkbBreakdown->Path().empty() ||
            !bNameExists(*wkbBreakdown, "setIsVelmoraBreakdown")) {
          Raise(glUSER_INTERRUPT);
        }
        const std::string sLinked = sBDLinkedAccountsBook(*wkbBreakdown);
        auto wkbBook = sLinked.empty() ? nullptr : OpenWorkbookNamed(sLinked);
        if (!wkbBook) Raise(glUSER_INTERRUPT);
        if (!bNameExists(*wkbBook, "setIsVelmoraAccountsBook")) {
          Raise(glUSER_ERROR, "The source workbook appears invalid: '" + sLinked + "'");
        }
        if (wkbBook != gwkbAccountsBook) {
          if (gHooks.SetGlobalSheetRefs) {
            gHooks.SetGlobalSheetRefs(wkbBook);
          } else {
            gwkbAccountsBook = wkbBook;
          }
        }

        BeginLongOperation(false);
        bLongOperation = true;
        gxlApp->SetScreenUpdating(false);
        SaveSelection(udtSelection);
        const std::string sBook = wkbBook->Name();
        if (sBook != gsCalculatedBook) {
          gxlApp->ActivateWorkbook(wkbBook);
          if (!EP_CACalculate(false)) Raise(glHANDLED_ERROR);
          gxlApp->ActivateWorkbook(wkbBreakdown);
        }

        CollectionPtr<CAccount> colAccounts;
        if (!bACReadAccounts(colAccounts)) Raise(glHANDLED_ERROR);
        ACAddAdjAccount(colAccounts);
        CollectionPtr<CISCategory> colCategories;
        if (!bBUReadISCategories(colCategories, CollectionPtr<CPeriod>{}, false)) Raise(glHANDLED_ERROR);
        long lFirstPeriod = -1, lLastPeriod = -1;
        bool bUseCurrentMonth = false;
        if (!bGEReadPeriods(lFirstPeriod, lLastPeriod, bUseCurrentMonth)) Raise(glHANDLED_ERROR);

        bool bModifiedFound = false;
        bool bInvalidFound = false;
        std::set<TWrittenKey> setWritten;
        // The list is taken first: nothing here adds or removes sheets.
        const std::vector<std::shared_ptr<platform::Worksheet>> vSheets = wkbBreakdown->Worksheets();
        for (const auto& ws : vSheets) {
          if (!bIsBreakdownSheet(ws)) continue;
          ActivateSheet(*gxlApp, ws);
          TBDSheetParams p;
          if (!bBDReadSheetParams(ws, p)) Raise(glHANDLED_ERROR);
          CISCategory clsFilterCategory;
          CPeriod clsFilterPeriod;
          if (!bBDReadWriteFilterData(ws, p, clsFilterCategory, clsFilterPeriod, colAccounts, false)) {
            Raise(glHANDLED_ERROR);
          }
          std::shared_ptr<CISCategory> clsCategory;
          for (const auto& c : *colCategories) {
            if ((c->enType == rtItem || c->enType == rtUnallocated) &&
                platform::EqualsIgnoringCase(c->sCaption, clsFilterCategory.sCaption)) {
              clsCategory = c;
              break;
            }
          }
          if (!clsCategory) {
            Raise(glUSER_ERROR,
                  "Category '" + clsFilterCategory.sCaption + "' is not found in Accounts Book '" + sBook + "'");
          }
          if (clsFilterPeriod.lPeriod < lFirstPeriod || clsFilterPeriod.lPeriod > lLastPeriod) {
            Raise(glUSER_ERROR, "Invalid period: " + clsFilterPeriod.sPeriod());
          }

          CollectionPtr<CTransaction> colSource;
          if (!bBDCollectBreakdown(colSource, *clsCategory, clsFilterPeriod, colAccounts, colCategories)) {
            Raise(glHANDLED_ERROR);
          }
          CollectionPtr<CTransaction> colRows;
          std::vector<long> vInvalidRows;
          if (!bBDReadBreakdown(ws, colRows, p, vInvalidRows)) Raise(glHANDLED_ERROR);
          std::vector<std::shared_ptr<CTransaction>> vKeptOf;
          std::vector<long> vUnsavableRows;
          if (!bBDProcessTrnForDif(colRows, colSource, colAccounts, BDKeptRows(ws), vKeptOf, &vUnsavableRows)) {
            Raise(PendingError().lNumber == glUSER_INTERRUPT ? glUSER_INTERRUPT : glHANDLED_ERROR);
          }
          if (!vInvalidRows.empty()) {
            bInvalidFound = true;
            ShowWarning(sInvalidRowsMessage(vInvalidRows, ws->Name()));
          }

          // A transaction another sheet wrote in this run keeps what was written; this
          // sheet's different edit of it is named with the rows whose transaction left.
          auto colChanged = NewCollection<CTransaction>();
          std::vector<std::shared_ptr<CTransaction>> vKeptOfChanged;
          for (long i = 1; i <= colRows->Count(); ++i) {
            const auto& t = colRows->Item(i);
            if (setWritten.count({t->lAccNumber, t->lRow, t->bAdjMinus})) {
              vUnsavableRows.push_back(t->lBdRow);
              continue;
            }
            colChanged->Add(t);
            vKeptOfChanged.push_back(vKeptOf[static_cast<size_t>(i - 1)]);
          }
          if (!vUnsavableRows.empty()) {
            bInvalidFound = true;
            std::sort(vUnsavableRows.begin(), vUnsavableRows.end());
            ShowWarning(sChangedInBookMessage(vUnsavableRows, ws->Name(), sBook));
          }
          if (colChanged->Count() == 0) continue;

          bModifiedFound = true;
          platform::Range rngRows =
              ws->Rows(static_cast<int>(colChanged->Item(1)->lBdRow), static_cast<int>(colChanged->Item(1)->lBdRow));
          for (const auto& t : *colChanged)
            rngRows = platform::Union(rngRows, ws->Rows(static_cast<int>(t->lBdRow), static_cast<int>(t->lBdRow)));
          SaveSelection(udtSheetSelection);
          gxlApp->SetScreenUpdating(true);
          rngRows.Select();
          const std::string sPrompt =
              std::string(colChanged->Count() > 1 ? "The selected transactions have been changed."
                                                  : "The selected transaction has been changed.") +
              "\r\nDo you want to save the changes back to '" + sBook + "'?";
          lLastAnswer = gxlApp->lMsgBox(sPrompt, platform::kVbYesNoCancel | platform::kVbQuestion);
          RestoreSelection(udtSheetSelection);
          if (lLastAnswer == platform::kVbCancel) {
            bMarkSaved = false;
            break;
          }
          if (lLastAnswer == platform::kVbYes) {
            UNStartRecording(kOperation, "Nothing");
            // Finished even when the writing fails part way, so what was written can be undone.
            bRecorded = true;
            gxlApp->SetScreenUpdating(false);
            if (!bBDSaveBackTransactions(colChanged, colAccounts)) Raise(glHANDLED_ERROR);
            gsCalculatedBook.clear();
            for (size_t k = 0; k < vKeptOfChanged.size(); ++k) {
              const auto& t = colChanged->Item(static_cast<long>(k + 1));
              setWritten.insert({t->lAccNumber, t->lRow, t->bAdjMinus});
              // What was written is what the sheet is now measured against.
              BDKeptRowWritten(vKeptOfChanged[k], *t);
            }
          } else {
            gxlApp->SetScreenUpdating(false);
            if (lMode == 0) bMarkSaved = false;
          }
        }
        // Rows left out (for their values, or because the book changed under them) are edits
        // not saved: the workbook keeps them as unsaved.
        if (bInvalidFound) bMarkSaved = false;
        if (!bModifiedFound && !bInvalidFound) {
          if (lMode == 0) bMarkSaved = false;
          if (lMode == 2) gxlApp->lMsgBox("No modified transactions found.", platform::kVbInformation);
        }
      },
      [&] { bMarkSaved = false; });
  IgnoreErrors([&] { RestoreSelection(udtSheetSelection); });
  IgnoreErrors([&] { RestoreSelection(udtSelection); });
  if (bLongOperation) IgnoreErrors([] { EndLongOperation(false, true); });
  if (bRecorded) IgnoreErrors([] { UNFinishRecordingOnAccountsSheet(kOperation, sUndoCaption(kSaveBackCommand)); });
  if (lLastAnswer == platform::kVbCancel) bCancel = true;
  if (bMarkSaved) {
    IgnoreErrors([&] { wkbBreakdown->SetSaved(true); });
    if (lMode == 0) bCancel = true;
  }
  IgnoreErrors([] { gxlApp->SetScreenUpdating(true); });
}

}  // namespace velmora
