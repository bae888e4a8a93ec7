// The commands that change the account list: add, edit or move, delete, and drop the
// accounts whose data sheets are gone. The list read from the Accounts sheet is the
// master; after every change both the Accounts sheet and the Balance Sheet are written
// again from it.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/FAccountEdit.h"
#include "book/account_changes.h"
#include "book/account_sheets.h"
#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "book/entry_points.h"
#include "book/services.h"
#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "foundation/window_support.h"
#include "income/account_columns.h"
#include "income/entry_points.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/case_fold.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

namespace {

constexpr const char* kModule = "AC_Accounts";

// The account table of the Accounts sheet or of the Balance Sheet; an empty Balance
// Sheet (its one blank row) counts as no rows.
std::shared_ptr<platform::Worksheet> ReadTable(bool bBalanceSheet, TTableExtent& udtExtent) {
  if (bBalanceSheet) {
    TBSSheetParams udtParams;
    Check(bBSReadSheetParams(udtParams));
    BSGetTableExtent(udtParams, udtExtent);
    if (udtParams.bEmpty) {
      udtExtent.lNumRows = 0;
      udtExtent.lLastRow = udtExtent.lFirstRow;
    }
    return gwksBalSheet;
  }
  TACSheetParams udtParams;
  Check(bACReadSheetParams(udtParams));
  ACGetTableExtent(udtParams, udtExtent);
  return gwksAccounts;
}

// The selected account positions of the table; glHANDLED_ERROR when they cannot be read.
std::vector<long> SelectedPositions(const TTableExtent& udtExtent) {
  long lCount = 0;
  std::vector<long> vRows;
  std::optional<platform::Range> rngSelected;
  bool bFragmented = false;
  if (udtExtent.lNumRows > 0) {
    Check(bGetSelectedRows(lCount, vRows, rngSelected, bFragmented, udtExtent.lFirstRow + 1, udtExtent.lLastRow));
    if (lCount == -1) Raise(glHANDLED_ERROR);
    vRows.resize(static_cast<size_t>(std::max(0L, lCount)));
  }
  return vRows;
}

// Selects the whole sheet rows of the positions.
void SelectRows(const std::shared_ptr<platform::Worksheet>& ws, const TTableExtent& udtExtent,
                const std::vector<long>& vRows) {
  std::vector<platform::Area> areas;
  const int lLastCol = ws->Limits().max_columns;
  for (long p : vRows) {
    const int r = static_cast<int>(udtExtent.lFirstRow + p);
    areas.push_back(platform::Area{r, 1, r, lLastCol});
  }
  if (!areas.empty()) platform::Range(ws, areas).Select();
}

void WriteBothSheets(const CollectionPtr<CAccount>& colAccounts) {
  Check(bACWriteAccounts(colAccounts));
  Check(bBSWriteAccounts(colAccounts));
}

// After accounts were removed: a shown Income Statement or Budgets sheet is recalculated
// at once, any other sheet leaves the book to be recalculated when one is shown.
void RecalculateAfterRemoval() {
  if (glSheetType == shtIncomeStatement || glSheetType == shtBudgets) {
    Check(EP_CACalculate(false));
  } else {
    gsCalculatedBook.clear();
  }
}

std::shared_ptr<platform::Worksheet> FindSheet(const std::string& sName) {
  std::shared_ptr<platform::Worksheet> ws;
  if (sName.empty() || !gwkbAccountsBook) return ws;
  IgnoreErrors([&] { ws = gwkbAccountsBook->FindWorksheet(sName); });
  return ws;
}

}  // namespace

bool bACActionAccount(const std::shared_ptr<CAccount>& clsAccount, long& lAction,
                      const std::shared_ptr<CAccount>& clsOldAccount) {
  if (gBookServices.bACActionAccount) return gBookServices.bACActionAccount(clsAccount, lAction, clsOldAccount);
  bool bScreen = true;
  bool bDisabled = false;
  const bool bResult = RunInErrorFrame(kModule, "bACActionAccount", false, [&] {
    DisableScreenUpdating(bScreen);
    bDisabled = true;
    auto ws = FindSheet(clsAccount->sRelSheet);
    if (lAction == 1) {
      const CAccount& old = Deref(clsOldAccount);
      if ((clsAccount->sName != old.sName || clsAccount->enType != old.enType) && ws) {
        UNRecordAccountHeader(ws, clsOldAccount);
        ASWriteAccountHeader(ws, clsAccount->sName, clsAccount->sType());
      }
      if (!platform::EqualsFoldingCase(clsAccount->sName, old.sName)) {
        Check(bISUpdateAccount(old.sName, clsAccount->sName));
      }
    } else if (lAction == 2) {
      Check(bISUpdateAccount(clsAccount->sName, ""));
    }
  });
  if (bDisabled) IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

void EP_ACEditAccounts(bool bNew) {
  if (gBookEntryPoints.EP_ACEditAccounts) {
    gBookEntryPoints.EP_ACEditAccounts(bNew);
    return;
  }
  std::unique_ptr<FAccountEdit> frm;
  TSavedSelection udtSelection;
  std::shared_ptr<platform::Worksheet> wksTable;
  TTableExtent udtExtent;
  std::vector<long> vRows;
  std::string sMessage;
  bool bStarted = false;
  bool bCancelled = false;
  bool bMoved = false;
  const bool bDone = RunInErrorFrame(kModule, "EP_ACEditAccounts", true, [&] {
    BeginLongOperation(false);
    if (Deref(gwkbAccountsBook).ProtectStructure()) {
      Raise(glUSER_ERROR, "Please unprotect the structure of this workbook. Velmora Accounts cannot manipulate it.");
    }
    SaveSelection(udtSelection);
    if (glSheetType != shtAccounts && glSheetType != shtBalanceSheet) Raise(glHANDLED_ERROR);
    wksTable = ReadTable(glSheetType == shtBalanceSheet, udtExtent);

    CollectionPtr<CAccount> colAccounts;
    Check(bACReadAccounts(colAccounts));
    // An edit without a selected account is refused before the recording starts, so the
    // Undo entry of the user's previous command stays.
    if (!bNew) {
      vRows = SelectedPositions(udtExtent);
      if (vRows.empty()) Raise(glUSER_ERROR, "No accounts selected.");
    }
    UNStartRecording("EP_ACEditAccounts", "");
    bStarted = true;
    UNRecordAccounts(*colAccounts, wksTable);
    wksTable->Unprotect("");

    long p = 0;
    if (bNew) {
      auto rngActive = BoundHost().Selection();
      p = rngActive ? wksTable->ActiveCell().Row() - udtExtent.lFirstRow : 0;
      if (p < 1 || p > colAccounts->Count() + 1) p = colAccounts->Count() + 1;
      BoundHost().SetScreenUpdating(false);
      const bool bHasRows = udtExtent.lNumRows > 0;
      const int r = static_cast<int>(udtExtent.lFirstRow + p);
      if (bHasRows) wksTable->Cells(r, 1).EntireRow().Insert();
      const platform::Range rngNew =
          wksTable->Cells(r, static_cast<int>(udtExtent.lFirstCol)).Resize(1, static_cast<int>(udtExtent.lNumCols));
      // A row inserted above the first account would take the header's formats.
      if (p == 1 && bHasRows) rngNew.Offset(1, 0).CopyTo(rngNew, platform::PasteType::Formats);
      // An inserted Balance Sheet row keeps an account row's formats: writing the list
      // restyles only some of its columns, so a row styled as a whole would hand its
      // formats to an existing account when an Undo takes the surplus row off the end.
      if (wksTable != gwksBalSheet || !bHasRows) rngNew.SetStyle("TableCell");
      auto clsNew = std::make_shared<CAccount>();
      clsNew->enType = atBanking;
      if (p > colAccounts->Count()) {
        colAccounts->Add(clsNew);
      } else {
        colAccounts->AddBefore(p, clsNew);
      }
      vRows = {p};
    }

    SelectRows(wksTable, udtExtent, vRows);
    frm = std::make_unique<FAccountEdit>();
    LoadFormOverExcel(*frm);
    frm->SetCaption(bNew ? "Add New Account" : "Edit/Move Accounts");
    frm->SetParams(vRows, colAccounts, true);

    std::shared_ptr<CAccount> clsChanges;
    long lFlags = 0;
    const bool bOK = bShowAccountEdit(*frm, bNew, colAccounts, vRows, clsChanges, lFlags, sMessage);
    bMoved = (lFlags & acfMoved) != 0;

    if (!bOK) {
      bCancelled = true;
      if (bNew) {
        // The dialog's moves took the new row along: it is removed where it now stands,
        // which leaves the other accounts' rows in their first order.
        const long q = vRows.empty() ? p : vRows.front();
        if (colAccounts->Count() > 1) {
          wksTable->Cells(static_cast<int>(udtExtent.lFirstRow + q), 1).EntireRow().Delete();
        } else {
          wksTable->Cells(static_cast<int>(udtExtent.lFirstRow + q), static_cast<int>(udtExtent.lFirstCol))
              .Resize(1, static_cast<int>(udtExtent.lNumCols))
              .SetStyle("TableCell");
        }
        colAccounts->Remove(q);
        // The moves also shifted the table's names and rebuilt its rows by copying; the
        // recorded list puts the other accounts' rows back as they were.
        if (bMoved) EP_UNUndo(false);
        UNResetRecording();
      } else {
        if (bMoved) EP_UNUndo(false);
        UNResetRecording();
      }
      return;
    }

    BoundHost().SetScreenUpdating(false);
    if (lFlags != acfMoved) {
      for (long lPos : vRows) {
        auto clsAccount = colAccounts->Item(lPos);
        // Each account keeps its own record of former values: the undo of its data sheet
        // header holds on to it.
        auto clsOld = std::make_shared<CAccount>();
        clsOld->Copy(*clsAccount);
        if (lFlags & acfName) clsAccount->sName = clsChanges->sName;
        if (lFlags & acfRelSheet) clsAccount->sRelSheet = clsChanges->sRelSheet;
        if (lFlags & acfNumber) clsAccount->sNumber = clsChanges->sNumber;
        if (lFlags & acfBankID) clsAccount->sBankID = clsChanges->sBankID;
        if ((lFlags & acfType) && clsChanges->enType != atNone) clsAccount->enType = clsChanges->enType;
        if (lFlags & acfComment) clsAccount->sComment = clsChanges->sComment;
        if (lFlags & (acfName | acfType)) {
          long lAction = 1;
          Check(bACActionAccount(clsAccount, lAction, clsOld));
        }
      }
      WriteBothSheets(colAccounts);
    }
    if (bNew) {
      // Where the dialog's moves left the new account, not where it was inserted.
      Check(bISAddNewAccount(colAccounts, vRows.front()));
      gsCalculatedBook.clear();
      if (wksTable == gwksBalSheet) {
        BSUpdateNames();
      } else {
        ACUpdateNames();
      }
    } else if (bMoved) {
      if (wksTable == gwksBalSheet) {
        if (lFlags == acfMoved) Check(bACWriteAccounts(colAccounts));
        Check(bBSUpdateFormula());
        BSUpdateNames();
        BSRefreshAccountLinks();
      } else {
        if (lFlags == acfMoved) Check(bBSWriteAccounts(colAccounts));
        ACUpdateNames();
        ACSetAccountHyperlink();
      }
      ISRefreshPeriods(colAccounts);
    }
  });
  IgnoreErrors([&] { BoundHost().SetScreenUpdating(true); });
  if (bDone && wksTable) {
    IgnoreErrors([&] {
      if (!bCancelled && (bNew || bMoved)) {
        wksTable->Activate();
        wksTable->Cells(static_cast<int>(udtExtent.lFirstRow + vRows.front()), static_cast<int>(udtExtent.lFirstCol))
            .Select();
      } else {
        RestoreSelection(udtSelection);
      }
    });
    IgnoreErrors([&] { ProtectSheetByType(wksTable, wksTable == gwksBalSheet ? shtBalanceSheet : shtAccounts); });
    if (!sMessage.empty() && !bCancelled) {
      IgnoreErrors([&] { BoundHost().lMsgBox(sMessage, platform::kVbInformation); });
    }
  }
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([&] { EndLongOperation(false, false); });
  // Only this run's recording gets an Undo entry: a run that failed before starting one
  // must not register again the entry of an earlier run.
  if (bStarted) IgnoreErrors([&] { UNFinishRecording("EP_ACEditAccounts", sUndoCaption(bNew ? 24 : 27)); });
}

namespace {

// Hides the data sheets of the accounts at the positions vRows, for undo and for deleting
// when the book is saved; a sheet that an account staying in the list still names stays
// as it is, with that account's transactions.
void HideDeletedAccountsSheets(const Collection<CAccount>& colAccounts, const std::vector<long>& vRows) {
  auto bStays = [&](long lPosition) { return std::find(vRows.begin(), vRows.end(), lPosition) == vRows.end(); };
  auto bNamedByStayingAccount = [&](const std::string& sSheet) {
    for (long i = 1; i <= colAccounts.Count(); ++i)
      if (bStays(i) && platform::EqualsFoldingCase(colAccounts.Item(i)->sRelSheet, sSheet)) return true;
    return false;
  };
  std::vector<std::shared_ptr<platform::Worksheet>> vHidden;
  for (long p : vRows) {
    const std::string& sSheet = colAccounts.Item(p)->sRelSheet;
    if (sSheet.empty() || bNamedByStayingAccount(sSheet)) continue;
    auto ws = FindSheet(sSheet);
    if (!ws || std::find(vHidden.begin(), vHidden.end(), ws) != vHidden.end()) continue;
    UNRecordHiddenSheet(ws);
    ws->SetVisible(platform::SheetVisibility::Hidden);
    vHidden.push_back(ws);
  }
}

}  // namespace

void EP_ACDeleteAccounts(bool bBalanceSheet) {
  if (gBookEntryPoints.EP_ACDeleteAccounts) {
    gBookEntryPoints.EP_ACDeleteAccounts(bBalanceSheet);
    return;
  }
  bool bStarted = false;
  RunInErrorFrame(kModule, "EP_ACDeleteAccounts", true, [&] {
    BeginLongOperation(false);
    // Sheets are hidden and rows rewritten below: a protected structure would stop that
    // half-way, so it is refused before anything changes.
    if (Deref(gwkbAccountsBook).ProtectStructure()) {
      Raise(glUSER_ERROR, "Please unprotect the structure of this workbook. Velmora Accounts cannot manipulate it.");
    }
    TTableExtent udtExtent;
    auto wksTable = ReadTable(bBalanceSheet, udtExtent);
    TSavedSelection udtSelection;
    SaveSelection(udtSelection);
    if (udtExtent.lNumRows <= 0) Raise(glUSER_ERROR, "No accounts to delete.");
    const std::vector<long> vRows = SelectedPositions(udtExtent);
    if (vRows.empty()) Raise(glUSER_ERROR, "No accounts selected");

    CollectionPtr<CAccount> colAccounts;
    Check(bACReadAccounts(colAccounts));
    SelectRows(wksTable, udtExtent, vRows);
    const std::string sPrompt = vRows.size() == 1
                                    ? "Are you sure you want to delete account '" +
                                          colAccounts->Item(vRows.front())->sName + "' together with its data sheet?"
                                    : "Are you sure you want to delete these " + std::to_string(vRows.size()) +
                                          " accounts\r\ntogether with their data sheets?";
    if (BoundHost().lMsgBox(sPrompt, platform::kVbYesNo + platform::kVbExclamation + platform::kVbDefaultButton2) !=
        platform::kVbYes) {
      RestoreSelection(udtSelection);
      return;
    }

    UNStartRecording("EP_ACDeleteAccounts", "");
    bStarted = true;
    HideDeletedAccountsSheets(*colAccounts, vRows);
    UNRecordAccounts(*colAccounts, wksTable);
    BoundHost().SetScreenUpdating(false);
    for (auto it = vRows.rbegin(); it != vRows.rend(); ++it) {
      long lAction = 2;
      Check(bACActionAccount(colAccounts->Item(*it), lAction, nullptr));
      colAccounts->Remove(*it);
    }
    WriteBothSheets(colAccounts);
    RecalculateAfterRemoval();
    BoundHost().SetScreenUpdating(true);
    wksTable->Activate();
    wksTable->Cells(static_cast<int>(udtExtent.lFirstRow + vRows.front()), static_cast<int>(udtExtent.lFirstCol))
        .Select();
  });
  IgnoreErrors([&] { EndLongOperation(false, false); });
  if (bStarted) IgnoreErrors([&] { UNFinishRecording("EP_ACDeleteAccounts", sUndoCaption(28)); });
}

void EP_ACDeleteAccountsWithoutSheets() {
  if (gBookEntryPoints.EP_ACDeleteAccountsWithoutSheets) {
    gBookEntryPoints.EP_ACDeleteAccountsWithoutSheets();
    return;
  }
  if (!gwkbAccountsBook) return;  // the system's own call: no book, nothing to look at
  bool bBegun = false;
  RunInErrorFrame(kModule, "EP_ACDeleteAccountsWithoutSheets", true, [&] {
    CollectionPtr<CAccount> colAccounts;
    Check(bACReadAccounts(colAccounts));
    long lFirst = 0;
    for (long i = 1; i <= colAccounts->Count() && lFirst == 0; ++i) {
      if (colAccounts->Item(i)->sRelSheet.empty()) lFirst = i;
    }
    if (lFirst == 0) return;
    BeginLongOperation(false);
    bBegun = true;
    BoundHost().SetScreenUpdating(false);
    for (long i = colAccounts->Count(); i >= lFirst; --i) {
      if (!colAccounts->Item(i)->sRelSheet.empty()) continue;
      long lAction = 2;
      Check(bACActionAccount(colAccounts->Item(i), lAction, nullptr));
      colAccounts->Remove(i);
    }
    WriteBothSheets(colAccounts);
    RecalculateAfterRemoval();
  });
  if (bBegun) IgnoreErrors([&] { EndLongOperation(false, false); });
}

}  // namespace velmora
