/*
 * Deletes the selected rows of the category table on the Income Statement or the Budgets sheet.
 * RunDeleteCategoriesCommand reads the selection and the categories, asks for confirmation, starts
 * an undo recording and calls enISDeleteCategories. That call has two halves. enISAskReplacements
 * collects each Category's uses across all accounts and the adjustments, then asks for a
 * replacement. bISApplyReplacements then reallocates those uses, merges the data rows and updates
 * Breakdowns. The command then removes the entries, writes the collection back and re-protects
 * both sheets.
 */
#include "income/category_delete.h"

#include <memory>
#include <optional>
#include <string>

#include "book/accounts_sheet.h"
#include "breakdown/category_replacement.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/undo.h"
#include "foundation/window_support.h"
#include "income/FISCatDelete.h"
#include "income/category_merge.h"
#include "income/income_layout.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/conversions.h"
#include "transactions/collect.h"
#include "transactions/update_collected.h"

namespace velmora {

namespace {

// The two halves are one procedure to the user and to the error log: their errors carry
// its name, whichever caller runs them.
constexpr const char* kDeleteProcedure = "enISDeleteCategories";

// The uses of one category: every account (the Adjustments pseudo-account last) that
// carries its caption, with the rows concerned; returns the number of uses.
long CollectUses(CISCategory& cat, const CollectionPtr<CAccount>& colAccounts,
                 const CollectionPtr<CISCategory>& colCategories, long& lAccountsUsing) {
  TCollectFilter udtFilter;
  udtFilter.enMode = cfmCategoryEquals;
  udtFilter.sCategory = cat.sCaption;
  // Cleared before collecting, so asking about the same category again does not append to accounts
  // from an earlier run.
  cat.ClearRelAccounts();
  long lUses = 0;
  lAccountsUsing = 0;
  const long lCount = colAccounts->Count();
  for (long k = 1; k <= lCount; ++k) {
    // The collected rows go into a fresh copy per account; colRelAccounts keeps those copies so
    // bISApplyReplacements can rewrite exactly these rows.
    auto entry = std::make_shared<CAccount>();
    entry->Copy(*colAccounts->Item(k));
    // The last account is the adjustments pseudo-account added by ACAddAdjAccount, so it is
    // collected through the adjustments path.
    const bool bDone = k < lCount ? bASCollectTransactions(entry, entry->colTransactions, k, udtFilter, colCategories)
                                  : bADJCollectTransactions(entry->colTransactions, k, udtFilter, colCategories);
    Check(bDone);
    if (entry->colTransactions->Count() > 0) {
      cat.colRelAccounts->Add(entry);
      lUses += entry->colTransactions->Count();
      ++lAccountsUsing;
    }
  }
  return lUses;
}

}  // namespace

ResultCode enISAskReplacements(const CollectionPtr<CISCategory>& colCategories, const std::vector<long>& vRows) {
  bool bCancelled = false;
  const bool bScreenWas = BoundHost().bScreenUpdating();
  auto frm = std::make_unique<FISCatDelete>();
  const bool bDone = RunInErrorFrame("IS_IncStat", kDeleteProcedure, false, [&] {
    LoadFormOverExcel(*frm);
    frm->SetReplaceCats(colCategories, vRows);
    CollectionPtr<CAccount> colAccounts;
    Check(bACReadAccounts(colAccounts));
    ACAddAdjAccount(colAccounts);
    bool bConfirmAll = false;
    long lRemembered = 0;
    for (size_t i = 0; i < vRows.size() && !bCancelled; ++i) {
      CISCategory& cat = *colCategories->Item(vRows[i]);
      if (cat.enType != rtItem) continue;
      long lAccountsUsing = 0;
      const long lUses = CollectUses(cat, colAccounts, colCategories, lAccountsUsing);
      // A Category with neither budget amounts nor uses needs no replacement; 0 makes
      // bISApplyReplacements skip it.
      if (!cat.bHasBudgets && lUses < 1) {
        cat.lReplaceTo = 0;
      } else if (bConfirmAll) {
        cat.lReplaceTo = lRemembered;
      } else {
        // The last argument is true while more rows follow, which decides whether the all-rows
        // button shows.
        frm->SetInfo(cat.sCaption, lUses, lAccountsUsing, i + 1 < vRows.size());
        // The dialog must be visible even when the caller had screen updating off; it is restored
        // below.
        if (!bScreenWas) BoundHost().SetScreenUpdating(true);
        frm->Show();
        cat.lReplaceTo = frm->lReplaceTo();
        lRemembered = cat.lReplaceTo;
        switch (frm->lResult()) {
          case FISCatDelete::kCancel: bCancelled = true; break;
          case FISCatDelete::kConfirmAll: bConfirmAll = true; break;
          default: break;
        }
      }
    }
  });
  // Runs whether or not the frame failed; each step ignores its own errors so one failure does not
  // skip the other.
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenWas); });
  IgnoreErrors([&] { UnloadForm(frm); });
  if (!bDone) return rcError;
  return bCancelled ? rcCancelled : rcDone;
}

bool bISApplyReplacements(const CollectionPtr<CISCategory>& colCategories, const std::vector<long>& vRows) {
  const bool bScreenWas = BoundHost().bScreenUpdating();
  std::optional<long> lCursorWas;
  const bool bDone = RunInErrorFrame("IS_IncStat", kDeleteProcedure, false, [&] {
    // Read inside the frame; if the frame failed before this, lCursorWas stays empty and the
    // cursor is not touched afterwards.
    lCursorWas = BoundHost().lCursor();
    BoundHost().SetCursor(xlWait);
    BoundHost().SetScreenUpdating(false);
    for (long lRow : vRows) {
      CISCategory& cat = *colCategories->Item(lRow);
      // Non-Category rows and Categories with lReplaceTo 0 have nothing to rewrite.
      if (cat.lReplaceTo <= 0 || cat.enType != rtItem) continue;
      CISCategory& target = *colCategories->Item(cat.lReplaceTo);
      // Taken as the target's caption stands now, before the merge and the Breakdown update.
      const std::string sNewCaption = target.sCaption;
      for (const auto& entry : *cat.colRelAccounts) {
        // Entries named "<Adj>" are the adjustments pseudo-account and go through the adjustments
        // path.
        const bool bWritten = entry->sName != "<Adj>"
                                  ? bASReallocateCollected(entry, entry->colTransactions, sNewCaption)
                                  : bADJReallocateCollected(entry->colTransactions, sNewCaption);
        Check(bWritten);
      }
      // The source's caption is still intact here, so Breakdowns can find it to replace it.
      Check(bISMergeCategoryData(cat, target));
      Check(bBDReplaceCategoryOnBreakdowns(cat.sCaption, sNewCaption));
    }
  });
  if (lCursorWas) IgnoreErrors([&] { BoundHost().SetCursor(*lCursorWas); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenWas); });
  return bDone;
}

ResultCode enISDeleteCategories(const CollectionPtr<CISCategory>& colCategories, const std::vector<long>& vRows) {
  const ResultCode enAsked = enISAskReplacements(colCategories, vRows);
  // rcCancelled and rcError pass straight through, so nothing is written after a cancelled dialog.
  if (enAsked != rcDone) return enAsked;
  return bISApplyReplacements(colCategories, vRows) ? rcDone : rcError;
}

namespace {

// "Are you sure you want to delete " and what: n categories among m other rows.
std::string sDeleteQuestion(long n, long m) {
  // Thousands are grouped, so 1200 reads "1,200".
  const std::string sN = platform::FormatValue(platform::Variant(static_cast<double>(n)), "#,#");
  std::string s = "Are you sure you want to delete ";
  // For example n=0,m=1 gives "this row?", n=3,m=1 "these rows (including 3 categories)?", n=2,m=0
  // "these 2 categories?", n=1,m=0 "this category?".
  if (n == 0) {
    s += m == 1 ? "this row?" : "these rows?";
  } else if (m >= 1) {
    s += "these rows (including " + sN + (n == 1 ? " category" : " categories") + ")?";
  } else if (n >= 2) {
    s += "these " + sN + " categories?";
  } else {
    s += "this category?";
  }
  return s;
}

}  // namespace

void RunDeleteCategoriesCommand() {
  std::shared_ptr<platform::Worksheet> wsActive;
  // Only a recording this run began may be offered: one left by an earlier Delete
  // Categories carries the same name, and offering it after a refusal or a No would roll
  // that command back over whatever the book holds now.
  bool bStarted = false;
  RunInErrorFrame("IS_IncStat", "EP_ISDeleteCategories", true, [&] {
    BeginLongOperation(false);
    TTableExtent udtExtent;
    if (glSheetType == shtIncomeStatement) {
      TISSheetParams p;
      Check(bISReadSheetParams(p));
      if (p.bNoCategories) Raise(glUSER_ERROR, "Nothing to delete.");
      ISGetTableExtent(p, udtExtent);
      wsActive = gwksIncStat;
    } else if (glSheetType == shtBudgets) {
      TBUSheetParams p;
      Check(bBUReadSheetParams(p));
      if (p.bNoCategories) Raise(glUSER_ERROR, "Nothing to delete.");
      BUGetTableExtent(p, udtExtent);
      wsActive = gwksBudgets;
    } else {
      Raise(glHANDLED_ERROR);
    }

    long lCount = 0;
    std::vector<long> vRows;
    std::optional<platform::Range> rngSelected;
    bool bFragmented = false;
    // Only rows strictly between the table's first and last rows can be selected.
    Check(bGetSelectedRows(lCount, vRows, rngSelected, bFragmented, udtExtent.lFirstRow + 1, udtExtent.lLastRow - 1));
    if (lCount <= 0 || !rngSelected)
      Raise(glUSER_ERROR, "Please select a row between the table header and \"Unallocated\", that you wish to delete");
    // Keeps only the lCount row indexes that were found.
    vRows.resize(static_cast<size_t>(lCount));

    CollectionPtr<CPeriod> colBudgets;
    Check(bBUReadBudgets(colBudgets, true));
    CollectionPtr<CISCategory> colCategories;
    Check(bBUReadISCategories(colCategories, colBudgets, true));

    TSavedSelection udtSelection;
    SaveSelection(udtSelection);
    // Whole rows are selected so the user sees what the question is about.
    rngSelected->EntireRow().Select();

    long n = 0, m = 0;
    // Categories count towards n, every other row type towards m.
    for (long lRow : vRows) (colCategories->Item(lRow)->enType == rtItem ? n : m) += 1;
    if (lMsgBox(sDeleteQuestion(n, m), platform::kVbYesNo + platform::kVbQuestion) != platform::kVbYes) {
      RestoreSelection(udtSelection);
      return;
    }

    // The recording begins only after Yes, so a No leaves no recording to finish.
    UNStartRecording("EP_ISDeleteCategories", "");
    bStarted = true;
    UNRecordISCategories(*colCategories, wsActive);
    wsActive->Unprotect("");
    const ResultCode enDeleted = enISDeleteCategories(colCategories, vRows);
    Check(enDeleted != rcError);
    if (enDeleted != rcDone) {
      // On a cancel, the recording is reset and the original selection comes back; nothing else
      // has been written.
      UNResetRecording();
      RestoreSelection(udtSelection);
      return;
    }
    // Removed from the back so each removal leaves the lower indexes valid: for {3, 4}, 4 goes
    // first, then 3.
    for (auto it = vRows.rbegin(); it != vRows.rend(); ++it) colCategories->Remove(*it);
    // When a single entry remains, a placeholder of type rtNone goes in ahead of it, leaving two
    // entries.
    if (colCategories->Count() == 1) {
      auto placeholder = std::make_shared<CISCategory>();
      placeholder->enType = rtNone;
      colCategories->AddBefore(1, placeholder);
    }
    BoundHost().SetScreenUpdating(false);
    Check(bBUWriteISCategories(colCategories, 0));
    IgnoreErrors([&] {
      // The cell at the first deleted row's position now holds the row that moved up into its
      // place.
      wsActive->Cells(static_cast<int>(udtExtent.lFirstRow + vRows.front()), static_cast<int>(udtExtent.lFirstCol))
          .Select();
    });
    BoundHost().SetScreenUpdating(true);
  });
  // Both sheets are protected, whichever one was active and unprotected.
  IgnoreErrors([&] { ProtectSheetByType(gwksIncStat, shtIncomeStatement); });
  IgnoreErrors([&] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([&] {
    if (gwksBalSheet) gwksBalSheet->Calculate();
  });
  IgnoreErrors([&] { EndLongOperation(false, false); });
  // Finished only when this run started a recording.
  if (bStarted) IgnoreErrors([&] { UNFinishRecording("EP_ISDeleteCategories", sUndoCaption(kCmdDeleteCategories)); });
}

}  // namespace velmora
