/*
 * Reads, asks for and sets the book's time range. bGEReadPeriods scans the cells of lstPeriods for
 * the earliest and latest month. bCheckAndSetPeriods and bReadAndCheckPeriods use it when a
 * command needs a range, and they turn to EP_GESetupPeriods when the user agrees to set one.
 * EP_GESetupPeriods gathers the months used by every account and the Adjustments sheet and
 * proposes a range in the FSetupPeriods dialog. It then checks the choice, cuts transactions
 * outside it through CutPeriods and rewrites the list and its name, all inside one undo recording.
 * The public functions first hand the call to a function installed in gBookServices or
 * gBookEntryPoints, when there is one.
 */
#include "book/time_range.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "book/FSetupPeriods.h"
#include "book/accounts_sheet.h"
#include "book/entry_points.h"
#include "book/services.h"
#include "budgets/budget_columns.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/periods.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/window_support.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/conversions.h"
#include "transactions/collect.h"
#include "transactions/delete_collected.h"

namespace velmora {

namespace {

constexpr const char* kModule = "GE_General";

// The cells of lstPeriods; none when the book lacks the name or it resolves to no range.
std::optional<platform::Range> PeriodListRange() {
  // Starts empty, so a missing name, or a name whose reference fails inside IgnoreErrors, yields
  // no range rather than an error.
  std::optional<platform::Range> rng;
  IgnoreErrors([&] {
    auto name = Deref(gwkbAccountsBook).WorkbookNames().Find("lstPeriods");
    if (name) rng = name->RefersToRange();
  });
  return rng;
}

long lCurrentMonth() {
  int iYear = 0, iMonth = 0, iDay = 0;
  platform::SplitDateSerial(static_cast<double>(lToday()), &iYear, &iMonth, &iDay);
  // Months count as year * 12 + month - 1, the numbering the period names use: January 2026 is
  // 2026 * 12 + 0 = 24312.
  return iYear * 12L + iMonth - 1;
}

// Deletes the transactions and adjustments of the months the filter passes, from every
// data sheet and the Adjustments sheet (the last entry of the list).
void CutPeriods(const CollectionPtr<CAccount>& colAccounts, const TCollectFilter& udtFilter, bool bToOpeningBalance) {
  // Items 1 to n - 1 are data-sheet accounts, and item n is the Adjustments entry that
  // ACAddAdjAccount appends, so the collection must already hold that entry.
  const long n = colAccounts->Count();
  for (long i = 1; i <= n; ++i) {
    auto clsAccount = colAccounts->Item(i);
    // Each cut collects into a fresh collection, so the second cut of a run starts without the
    // rows of the first.
    clsAccount->colTransactions = NewCollection<CTransaction>();
    if (i < n) {
      Check(bASCollectTransactions(clsAccount, clsAccount->colTransactions, i, udtFilter, nullptr));
      Check(bASDeleteCollected(clsAccount, clsAccount->colTransactions, bToOpeningBalance, true));
    } else {
      Check(bADJCollectTransactions(clsAccount->colTransactions, i, udtFilter, nullptr));
      // The months in use count every dated row, so the cut takes rows without sides too.
      Check(bADJCollectRowsWithoutSides(clsAccount->colTransactions, i, udtFilter));
      Check(bAdjDeleteCollected(clsAccount->colTransactions, bToOpeningBalance, true));
    }
  }
}

}  // namespace

bool bGEReadPeriods(long& lFirst, long& lLast, bool& bUseCurrentMonth) {
  if (gBookServices.bGEReadPeriods) return gBookServices.bGEReadPeriods(lFirst, lLast, bUseCurrentMonth);
  // Set before the frame, so an error while reading still leaves both ends unset.
  lFirst = -1;
  lLast = -1;
  return RunInErrorFrame(kModule, "bGEReadPeriods", false, [&] {
    if (auto rng = PeriodListRange()) {
      const long lRows = rng->RowsCount();
      for (long r = 1; r <= lRows; ++r) {
        // lPeriodFromName gives -1 for a text that is no month name, such as a blank or "Total".
        // With "2011 May", "Total", "", "2011 Mar" the ends become 24134 and 24136.
        const long n = lPeriodFromName(sFromVariant(rng->Cells(r, 1).Value(), false));
        if (n == -1) continue;
        // The first month found sets both ends, so after the loop both are -1 or both are set.
        if (lFirst == -1 || n < lFirst) lFirst = n;
        if (lLast == -1 || n > lLast) lLast = n;
      }
    }
    // Only with bUseCurrentMonth does an empty list turn into the current month, for example 24312
    // at both ends in January 2026.
    if (bUseCurrentMonth) {
      if (lFirst == -1 && lLast == -1) {
        lFirst = lLast = lCurrentMonth();
      } else if (lFirst == -1) {
        lFirst = lLast;
      } else if (lLast == -1) {
        lLast = lFirst;
      }
    }
  });
}

bool bReadAndCheckPeriods(long& lFirst, long& lLast, bool& bSet, const std::string& sCallerName) {
  bSet = false;
  bool bUseCurrentMonth = false;
  // bUseCurrentMonth stays false here, so an empty list keeps -1 at both ends and leads to the
  // question in bCheckAndSetPeriods.
  return bGEReadPeriods(lFirst, lLast, bUseCurrentMonth) && bCheckAndSetPeriods(lFirst, lLast, bSet, sCallerName);
}

bool bCheckAndSetPeriods(long& lFirst, long& lLast, bool& bSet, const std::string& sCallerName) {
  if (gBookServices.bCheckAndSetPeriods) return gBookServices.bCheckAndSetPeriods(lFirst, lLast, bSet, sCallerName);
  bSet = false;
  return RunInErrorFrame(kModule, "bCheckAndSetPeriods", false, [&] {
    // Returning from the lambda ends the frame without error: both bounds set means True with bSet
    // False.
    if (lFirst != -1 && lLast != -1) return;
    if (lMsgBox("The time range for this Accounts Book is not set. Do you want to set it now?",
                platform::kVbYesNo + platform::kVbQuestion) != platform::kVbYes) {
      // The interrupt makes the frame return False, which tells the calling command to end.
      Raise(glUSER_INTERRUPT);
    }
    // With a caller name the command continues that caller's undo recording, and a Cancel raises
    // instead of returning.
    Check(EP_GESetupPeriods(sCallerName));
    bSet = true;
    bool bUseCurrentMonth = false;
    // Read again without the current month, so the bounds are exactly what the dialog wrote.
    Check(bGEReadPeriods(lFirst, lLast, bUseCurrentMonth));
  });
}

bool EP_GESetupPeriods(const std::string& sCallerName) {
  if (gBookEntryPoints.EP_GESetupPeriods) return gBookEntryPoints.EP_GESetupPeriods(sCallerName);
  // An empty caller name means the user ran the command directly. Only such a run owns the long
  // operation and its own Undo entry, and only it trims budgets and the Income Statement.
  const bool bAsCommand = sCallerName.empty();
  // With no Accounts Book bound there is no range to set; the dispatcher runs this
  // command without a book.
  if (!gwkbAccountsBook || !gwksLists) return false;
  std::unique_ptr<FSetupPeriods> frm;
  bool bScreenUpdating = true;
  bool bConfirmed = false;
  bool bStarted = false;
  const bool bResult = RunInErrorFrame(kModule, "EP_GESetupPeriods", bAsCommand, [&] {
    if (bAsCommand) BeginLongOperation(false);
    // Saved so that a run on behalf of a caller can put back the caller's setting at the end.
    bScreenUpdating = BoundHost().bScreenUpdating();

    CollectionPtr<CAccount> colAccounts;
    Check(bACReadAccounts(colAccounts));
    ACAddAdjAccount(colAccounts);
    long lMin = -1;
    long lMax = -1;
    const long lCount = colAccounts->Count();
    for (long i = 1; i <= lCount; ++i) {
      long lAccMin = -1;
      long lAccMax = -1;
      if (i < lCount) {
        Check(bACFindMinMaxPeriods(colAccounts->Item(i), lAccMin, lAccMax));
      } else {
        Check(bAdjFindMinMaxPeriods(lAccMin, lAccMax));
      }
      // An account that returns -1 uses no month and leaves lMin and lMax alone.
      if (lAccMin != -1 && (lMin == -1 || lAccMin < lMin)) lMin = lAccMin;
      if (lAccMax != -1 && (lMax == -1 || lAccMax > lMax)) lMax = lAccMax;
    }

    long lFirst = -1;
    long lLast = -1;
    bool bUseCurrentMonth = true;
    Check(bGEReadPeriods(lFirst, lLast, bUseCurrentMonth));
    // With no month in use, lMin becomes the last known period and lMax the first, so bCut can
    // never be true. Otherwise the proposal widens to cover the used months. With Mar..Jun 2011 in
    // use and a list of Apr..May, lFirst = min(24135, 24134) and lLast = max(24136, 24137), which
    // proposes Mar..Jun.
    if (lMin == -1) lMin = kLastKnownPeriod;
    lMin = std::max(lMin, kFirstKnownPeriod);
    lFirst = std::max(std::min(lFirst, lMin), kFirstKnownPeriod);
    if (lMax == -1) lMax = kFirstKnownPeriod;
    lMax = std::min(lMax, kLastKnownPeriod);
    lLast = std::min(std::max(lLast, lMax), kLastKnownPeriod);

    frm = std::make_unique<FSetupPeriods>();
    LoadFormOverExcel(*frm);
    frm->SetParams(lFirst, lLast, lMin, lMax);
    frm->Show();
    if (!frm->bOK()) {
      // A cancelled command run ends with True and nothing changed; for a caller the interrupt
      // stops the caller as well.
      if (bAsCommand) return;
      Raise(glUSER_INTERRUPT);
    }
    bConfirmed = true;

    UNStartRecording(bAsCommand ? "EP_GESetupPeriods" : sCallerName, "Nothing");
    // Only a run of its own starts a recording that it must finish; on behalf of a caller, the
    // caller finishes it.
    bStarted = bAsCommand;
    bool bAllowCutting = false;
    frm->ReadParams(lFirst, lLast, bAllowCutting);
    BoundHost().SetScreenUpdating(false);

    // Everything is checked before the first change, so a refused range leaves the book,
    // its budgets and its Income Statement as they were.
    const bool bCut = lFirst > lMin || lLast < lMax;
    if (lFirst < kFirstKnownPeriod || lLast > kLastKnownPeriod || lFirst > lLast || (bCut && !bAllowCutting)) {
      Raise(glUSER_ERROR, "Sorry, unexpected error has occurred.");
    }
    if (bAsCommand) {
      // A refusal while trimming raises before any cut or list change, so the book stays as it
      // was.
      Check(enBURemoveExcessPeriods(lFirst, lLast, nullptr));
      Check(bISRemoveExcessPeriods(lFirst, lLast, nullptr, nullptr));
    }

    if (bCut) {
      if (lFirst > lMin) {
        TCollectFilter udtFilter;
        // Months before lFirst go into the opening balances: choosing Apr 2011 gives the filter
        // -1..24134, everything up to March.
        udtFilter.lPeriodTo = lFirst - 1;
        CutPeriods(colAccounts, udtFilter, true);
      }
      if (lLast < lMax) {
        TCollectFilter udtFilter;
        // Months after lLast are deleted outright, and the Balance Sheet's hand-entered balances
        // are cleared.
        udtFilter.lPeriodFrom = lLast + 1;
        CutPeriods(colAccounts, udtFilter, false);
        EP_BSClearManualInput(false);
      }
      Deref(gwksBalSheet).Calculate();
    }

    // The list, latest month first, directly below ptrPeriods.
    const long n = lLast - lFirst + 1;
    platform::VariantArray names(n, 1);
    // Latest first: Mar..Jun 2011 gives n = 4 and the names Jun, May, Apr, Mar.
    for (long i = 0; i < n; ++i) names(i + 1, 1) = platform::Variant(sPeriodName(lLast - i));
    gwksLists->Unprotect("");
    if (auto rngOld = PeriodListRange()) {
      // The old cells are recorded before clearing so that Undo restores them; clearing keeps a
      // shorter list from leaving stale names below it.
      UNRecordRangeFormulas(*rngOld, false);
      rngOld->ClearContents();
    }
    const platform::Range rngNew = gwksLists->GetRange("ptrPeriods").Offset(1, 0).Resize(static_cast<int>(n), 1);
    // Recorded before the write, so Undo puts back whatever stood in the new cells.
    UNRecordRangeFormulas(rngNew, false);
    rngNew.SetConstant(platform::Variant(std::move(names)));
    // The name's old definition is recorded before it changes, keeping the whole run one Undo
    // step.
    UNRecordDefinedName(gwkbAccountsBook, "lstPeriods");
    SetNamedValue(NamesOf(*gwkbAccountsBook), "lstPeriods",
                  rngNew.Address(true, true, platform::ReferenceStyle::A1, true), false);
    ProtectSheetByType(gwksLists, shtLists);
  });
  // Runs whatever the frame's outcome, like every step below.
  IgnoreErrors([&] { UnloadForm(frm); });
  if (bAsCommand) {
    IgnoreErrors([&] { EndLongOperation(false, true); });
    // Only this run's recording gets an Undo entry: a cancelled run must not register
    // again the entry of an earlier one.
    if (bStarted)
      IgnoreErrors([&] { UNFinishRecordingOnAccountsSheet("EP_GESetupPeriods", sUndoCaption(kCmdTimeRange)); });
    IgnoreErrors([&] { BoundHost().SetScreenUpdating(true); });
  } else if (bConfirmed) {
    IgnoreErrors([&] { BoundHost().SetScreenUpdating(bScreenUpdating); });
  }
  return bResult;
}

}  // namespace velmora
