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
#include "foundation/command_numbers.h"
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
    Check(lCount != -1);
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

// Accounts are added and removed by inserting rows and hiding sheets, which a protected
// workbook structure would stop half-way.
void RefuseProtectedStructure() {
  if (Deref(gwkbAccountsBook).ProtectStructure()) {
    Raise(glUSER_ERROR, "Please unprotect the structure of this workbook. Velmora Accounts cannot manipulate it.");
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
    if (lAction == aaEdited) {
      const CAccount& old = Deref(clsOldAccount);
      if ((clsAccount->sName != old.sName || clsAccount->enType != old.enType) && ws) {
        UNRecordAccountHeader(ws, clsOldAccount);
        ASWriteAccountHeader(ws, clsAccount->sName, clsAccount->sType());
      }
      if (!platform::EqualsFoldingCase(clsAccount->sName, old.sName)) {
        Check(bISUpdateAccount(old.sName, clsAccount->sName));
      }
    } else if (lAction == aaRemoved) {
      Check(bISUpdateAccount(clsAccount->sName, ""));
    }
  });
  if (bDisabled) IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

namespace {

constexpr const char* kEditProcedure = "EP_ACEditAccounts";

// One run of Edit Accounts: the table it works on, what the dialog returned, and what its
// exit section needs.
struct TEditAccounts {
  explicit TEditAccounts(bool bNewAccount) : bNew(bNewAccount) {}
  const bool bNew;
  std::unique_ptr<FAccountEdit> frm;
  TSavedSelection udtSelection;
  std::shared_ptr<platform::Worksheet> wksTable;
  TTableExtent udtExtent;
  CollectionPtr<CAccount> colAccounts;
  std::vector<long> vRows;  // the edited accounts' positions
  long lInserted = 0;       // where a new account's row was inserted
  std::shared_ptr<CAccount> clsChanges;
  long lFlags = 0;
  std::string sMessage;
  bool bStarted = false;
  bool bCancelled = false;
  bool bMoved = false;

  // The first cell of the table row at position lPosition.
  platform::Range RowStart(long lPosition) const {
    return wksTable->Cells(static_cast<int>(udtExtent.lFirstRow + lPosition), static_cast<int>(udtExtent.lFirstCol));
  }
};

// Reads the account table of the active sheet (the Accounts sheet or the Balance Sheet)
// and the account list; an edit needs selected accounts.
void ReadAccountTable(TEditAccounts& a) {
  RefuseProtectedStructure();
  SaveSelection(a.udtSelection);
  if (glSheetType != shtAccounts && glSheetType != shtBalanceSheet) Raise(glHANDLED_ERROR);
  a.wksTable = ReadTable(glSheetType == shtBalanceSheet, a.udtExtent);
  Check(bACReadAccounts(a.colAccounts));
  // An edit without a selected account is refused before the recording starts, so the
  // Undo entry of the user's previous command stays.
  if (!a.bNew) {
    a.vRows = SelectedPositions(a.udtExtent);
    if (a.vRows.empty()) Raise(glUSER_ERROR, "No accounts selected.");
  }
}

// Inserts a row for the new account above the active row, or under the last account.
void InsertNewAccountRow(TEditAccounts& a) {
  auto& accounts = *a.colAccounts;
  auto rngActive = BoundHost().Selection();
  long p = rngActive ? a.wksTable->ActiveCell().Row() - a.udtExtent.lFirstRow : 0;
  if (p < 1 || p > accounts.Count() + 1) p = accounts.Count() + 1;
  BoundHost().SetScreenUpdating(false);
  const bool bHasRows = a.udtExtent.lNumRows > 0;
  if (bHasRows) a.wksTable->Cells(static_cast<int>(a.udtExtent.lFirstRow + p), 1).EntireRow().Insert();
  const platform::Range rngNew = a.RowStart(p).Resize(1, static_cast<int>(a.udtExtent.lNumCols));
  // A row inserted above the first account would take the header's formats.
  if (p == 1 && bHasRows) rngNew.Offset(1, 0).CopyTo(rngNew, platform::PasteType::Formats);
  // A Balance Sheet row, inserted or the empty table's blank one, keeps an account row's
  // formats: writing the list restyles only some of its columns, so a row styled as a
  // whole would keep the wrong formats after a Cancel, or hand them to an existing
  // account when an Undo takes the surplus row off the end.
  if (a.wksTable != gwksBalSheet) rngNew.SetStyle("TableCell");
  auto clsNew = std::make_shared<CAccount>();
  clsNew->enType = atBanking;
  if (p > accounts.Count()) {
    accounts.Add(clsNew);
  } else {
    accounts.AddBefore(p, clsNew);
  }
  a.lInserted = p;
  a.vRows = {p};
}

// Shows the dialog over the accounts' rows. False when the user cancelled.
bool bAskForAccountChanges(TEditAccounts& a) {
  SelectRows(a.wksTable, a.udtExtent, a.vRows);
  a.frm = std::make_unique<FAccountEdit>();
  LoadFormOverExcel(*a.frm);
  a.frm->SetCaption(a.bNew ? "Add New Account" : "Edit/Move Accounts");
  a.frm->SetParams(a.vRows, a.colAccounts, true);
  const bool bOK = bShowAccountEdit(*a.frm, a.bNew, a.colAccounts, a.vRows, a.clsChanges, a.lFlags, a.sMessage);
  a.bMoved = (a.lFlags & acfMoved) != 0;
  return bOK;
}

// A cancelled run leaves the table as it was and no Undo entry.
void DropCancelledEdit(TEditAccounts& a) {
  a.bCancelled = true;
  if (a.bNew) {
    // The dialog's moves took the new row along: it is removed where it now stands,
    // which leaves the other accounts' rows in their first order.
    const long q = a.vRows.empty() ? a.lInserted : a.vRows.front();
    if (a.colAccounts->Count() > 1) {
      a.wksTable->Cells(static_cast<int>(a.udtExtent.lFirstRow + q), 1).EntireRow().Delete();
    } else if (a.wksTable != gwksBalSheet) {
      a.RowStart(q).Resize(1, static_cast<int>(a.udtExtent.lNumCols)).SetStyle("TableCell");
    }
    a.colAccounts->Remove(q);
  }
  // The moves also shifted the table's names and rebuilt its rows by copying; the
  // recorded list puts the other accounts' rows back as they were.
  if (a.bMoved) EP_UNUndo(false);
  UNResetRecording();
}

// Gives the edited accounts the dialog's values, carries a new name or type into the
// book, and writes both account tables.
void ApplyAccountChanges(TEditAccounts& a) {
  const long lFlags = a.lFlags;
  const CAccount& changes = *a.clsChanges;
  for (long lPos : a.vRows) {
    auto clsAccount = a.colAccounts->Item(lPos);
    // Each account keeps its own record of former values: the undo of its data sheet
    // header holds on to it.
    auto clsOld = std::make_shared<CAccount>();
    clsOld->Copy(*clsAccount);
    if (lFlags & acfName) clsAccount->sName = changes.sName;
    if (lFlags & acfRelSheet) clsAccount->sRelSheet = changes.sRelSheet;
    if (lFlags & acfNumber) clsAccount->sNumber = changes.sNumber;
    if (lFlags & acfBankID) clsAccount->sBankID = changes.sBankID;
    if ((lFlags & acfType) && changes.enType != atNone) clsAccount->enType = changes.enType;
    if (lFlags & acfComment) clsAccount->sComment = changes.sComment;
    if (lFlags & (acfName | acfType)) {
      long lAction = aaEdited;
      Check(bACActionAccount(clsAccount, lAction, clsOld));
    }
  }
  WriteBothSheets(a.colAccounts);
}

// A new account reaches the Income Statement; moved accounts reach the other table, the
// names, the links and the period columns.
void UpdateAfterAccountEdit(TEditAccounts& a) {
  const bool bBalanceSheet = a.wksTable == gwksBalSheet;
  if (a.bNew) {
    // Where the dialog's moves left the new account, not where it was inserted.
    Check(bISAddNewAccount(a.colAccounts, a.vRows.front()));
    gsCalculatedBook.clear();
    if (bBalanceSheet) {
      BSUpdateNames();
    } else {
      ACUpdateNames();
    }
  } else if (a.bMoved) {
    if (bBalanceSheet) {
      if (a.lFlags == acfMoved) Check(bACWriteAccounts(a.colAccounts));
      Check(bBSUpdateFormula());
      BSUpdateNames();
      BSRefreshAccountLinks();
    } else {
      if (a.lFlags == acfMoved) Check(bBSWriteAccounts(a.colAccounts));
      ACUpdateNames();
      ACSetAccountHyperlink();
    }
    ISRefreshPeriods(a.colAccounts);
  }
}

// Selects the new or moved account's first cell (any other run puts the selection back),
// protects the table again and tells the user what the dialog left to say.
void ShowAccountEditResult(TEditAccounts& a) {
  IgnoreErrors([&] {
    if (!a.bCancelled && (a.bNew || a.bMoved)) {
      a.wksTable->Activate();
      a.RowStart(a.vRows.front()).Select();
    } else {
      RestoreSelection(a.udtSelection);
    }
  });
  IgnoreErrors([&] { ProtectSheetByType(a.wksTable, a.wksTable == gwksBalSheet ? shtBalanceSheet : shtAccounts); });
  if (!a.sMessage.empty() && !a.bCancelled) IgnoreErrors([&] { lMsgBox(a.sMessage, platform::kVbInformation); });
}

}  // namespace

void EP_ACEditAccounts(bool bNew) {
  if (gBookEntryPoints.EP_ACEditAccounts) {
    gBookEntryPoints.EP_ACEditAccounts(bNew);
    return;
  }
  TEditAccounts a(bNew);
  const bool bDone = RunInErrorFrame(kModule, kEditProcedure, true, [&] {
    BeginLongOperation(false);
    ReadAccountTable(a);
    UNStartRecording(kEditProcedure, "");
    a.bStarted = true;
    UNRecordAccounts(*a.colAccounts, a.wksTable);
    a.wksTable->Unprotect("");
    if (bNew) InsertNewAccountRow(a);
    if (!bAskForAccountChanges(a)) {
      DropCancelledEdit(a);
      return;
    }
    BoundHost().SetScreenUpdating(false);
    if (a.lFlags != acfMoved) ApplyAccountChanges(a);
    UpdateAfterAccountEdit(a);
  });
  IgnoreErrors([&] { BoundHost().SetScreenUpdating(true); });
  // A failure resumes at the dialog's unloading: the selection, protection and message
  // are the end of a run that finished.
  if (bDone && a.wksTable) ShowAccountEditResult(a);
  IgnoreErrors([&] { UnloadForm(a.frm); });
  IgnoreErrors([&] { EndLongOperation(false, false); });
  // Only this run's recording gets an Undo entry: a run that failed before starting one
  // must not register again the entry of an earlier run.
  if (a.bStarted) {
    IgnoreErrors([&] { UNFinishRecording(kEditProcedure, sUndoCaption(bNew ? kCmdAddAccount : kCmdEditAccounts)); });
  }
}

namespace {

constexpr const char* kDeleteProcedure = "EP_ACDeleteAccounts";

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

bool bConfirmAccountDeletion(const Collection<CAccount>& colAccounts, const std::vector<long>& vRows) {
  const std::string sPrompt = vRows.size() == 1
                                  ? "Are you sure you want to delete account '" +
                                        colAccounts.Item(vRows.front())->sName + "' together with its data sheet?"
                                  : "Are you sure you want to delete these " + std::to_string(vRows.size()) +
                                        " accounts\r\ntogether with their data sheets?";
  return lMsgBox(sPrompt, platform::kVbYesNo + platform::kVbExclamation + platform::kVbDefaultButton2) ==
         platform::kVbYes;
}

}  // namespace

void EP_ACDeleteAccounts(bool bBalanceSheet) {
  if (gBookEntryPoints.EP_ACDeleteAccounts) {
    gBookEntryPoints.EP_ACDeleteAccounts(bBalanceSheet);
    return;
  }
  bool bStarted = false;
  RunInErrorFrame(kModule, kDeleteProcedure, true, [&] {
    BeginLongOperation(false);
    // Sheets are hidden and rows rewritten below: a protected structure would stop that
    // half-way, so it is refused before anything changes.
    RefuseProtectedStructure();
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
    if (!bConfirmAccountDeletion(*colAccounts, vRows)) {
      RestoreSelection(udtSelection);
      return;
    }

    UNStartRecording(kDeleteProcedure, "");
    bStarted = true;
    HideDeletedAccountsSheets(*colAccounts, vRows);
    UNRecordAccounts(*colAccounts, wksTable);
    BoundHost().SetScreenUpdating(false);
    for (auto it = vRows.rbegin(); it != vRows.rend(); ++it) {
      long lAction = aaRemoved;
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
  if (bStarted) IgnoreErrors([&] { UNFinishRecording(kDeleteProcedure, sUndoCaption(kCmdDeleteAccounts)); });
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
      long lAction = aaRemoved;
      Check(bACActionAccount(colAccounts->Item(i), lAction, nullptr));
      colAccounts->Remove(i);
    }
    WriteBothSheets(colAccounts);
    RecalculateAfterRemoval();
  });
  if (bBegun) IgnoreErrors([&] { EndLongOperation(false, false); });
}

}  // namespace velmora
