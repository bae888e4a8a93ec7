/*
 * Routes a double click on the add-in's sheets either to the editor that fits the clicked cell or
 * back to the host. HandleDoubleClick first checks that a book is bound, the sheet type is in
 * range with its menu enabled, the add-in is ready and the book answers. Any failure there returns
 * with bCancel untouched. It then dispatches on glSheetType. The Income Statement and Budgets
 * handlers classify the cell by intersections with named ranges and by its category row type, then
 * start one editor or show a popup through ShowEditPopup. Lookups run under IgnoreErrors, so a
 * failed lookup counts as false or rtNone.
 */
#include "host/double_click.h"

#include <functional>
#include <memory>
#include <string>

#include "book/entry_points.h"
#include "budgets/entry_points.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "foundation/window_support.h"
#include "host/dispatcher.h"
#include "host/main.h"
#include "host/selection_states.h"
#include "income/entry_points.h"
#include "platform/app/application.h"

namespace velmora {

namespace {

// The stored row type of the category row the target lies on; 0 above the first category.
long lRowTypeAt(const std::shared_ptr<platform::Worksheet>& ws, const platform::Range& rngTarget) {
  // k counts rows below the categories' pointer row; with the pointer on row 5 and the target on
  // row 7, k = 2.
  long k = rngTarget.Row() - Deref(ws).GetRange("ptrColumnCategories").Row();
  // On or above the pointer row there is no category, so the list is not read.
  if (k <= 0) return rtNone;
  platform::Range first = Deref(gwksLists).GetRange("lstISCategoriesFull").Cells(1, 1);
  // The code for the k-th category row sits k cells below the list's top-left cell, so with k = 2
  // the cell two below it is read and converted to a row type.
  return enISRowTypeFromCode(sFromVariant(first.Offset(static_cast<int>(k), 0).Value(), false));
}

// Shows an edit popup whose buttons fit the cell: Breakdown only where it is possible, the
// category editor only on a category, and one button that edits the sheet's own column
// kind (period or budget) under that command's caption, so that it runs that command.
void ShowEditPopup(const std::string& sBar, long lOwnCommand, bool bBreakdown, bool bInCategories) {
  platform::Application* app = &HostOrRaise();
  std::shared_ptr<platform::CommandBar> bar;
  // If the bar is missing, bar stays null, each step below fails inside its own IgnoreErrors, and
  // no popup is shown.
  IgnoreErrors([&] { bar = app->GetCommandBars().Item(sBar); });
  IgnoreErrors([&] {
    std::shared_ptr<platform::CommandBarControl> ctrl;
    // Each control is set in its own IgnoreErrors block, so a control that cannot be found leaves
    // the other buttons still set.
    FindCommandBarControl(bar, sCommandCaption(10), ctrl);
    ctrl->SetVisible(bBreakdown);
    ctrl->SetEnabled(bBreakdown);
  });
  IgnoreErrors([&] {
    std::shared_ptr<platform::CommandBarControl> ctrl;
    FindCommandBarControl(bar, sCommandCaption(13), ctrl);
    ctrl->SetEnabled(bInCategories);
  });
  IgnoreErrors([&] {
    std::shared_ptr<platform::CommandBarControl> ctrl;
    FindCommandBarControl(bar, sCommandCaption(16), ctrl);
    // An earlier call may have renamed this button to either the command 16 or the command 19
    // caption, so both are tried before it is renamed to lOwnCommand's caption.
    if (!ctrl) FindCommandBarControl(bar, sCommandCaption(19), ctrl);
    ctrl->SetCaption(sCommandCaption(lOwnCommand));
  });
  // The popup is shown only after every button has been set.
  IgnoreErrors([&] { bar->ShowPopup(); });
}

// bCancel is set first, so the host's in-place editing is stopped on this sheet even when nothing
// is started.
void IncomeStatementDoubleClick(const platform::Range& rngTarget, bool& bCancel) {
  bCancel = true;
  bool bInCategories = false, bInColumns = false, bBreakdown = false;
  IgnoreErrors([&] { bInCategories = bIntersects(gwksIncStat, "rngSelectableCategories", rngTarget); });
  IgnoreErrors([&] { bInColumns = bIntersects(gwksIncStat, "rngSelectablePeriods", rngTarget); });
  // A cell in the categories area but outside the periods opens the category editor at once,
  // before any row type is read.
  if (bInCategories && !bInColumns) {
    EP_ISEditCategories(false);
    return;
  }
  long lRowType = rtNone;
  IgnoreErrors([&] { lRowType = lRowTypeAt(gwksIncStat, rngTarget); });
  // Breakdown needs exactly one cell; a multi-cell selection on an item row falls through to the
  // period editor or the popup.
  bBreakdown = rngTarget.Count() == 1 && (lRowType == rtItem || lRowType == rtUnallocated) && bInColumns;
  if (!bBreakdown && !bInCategories && bInColumns) {
    EP_ISEditPeriod(false);
    return;
  }
  // Outside both areas nothing is started, but bCancel stays true.
  if (!bBreakdown && !bInCategories && !bInColumns) return;
  // Reached when Breakdown is possible or the cell lies in both areas; a period cell on an item
  // row inside rngSelectableCategories offers all three buttons.
  ShowEditPopup("Velmora Accounts IS Edit", 16, bBreakdown, bInCategories);
}

void BudgetsDoubleClick(const platform::Range& rngTarget, bool& bCancel) {
  bool bLocked = false;
  // A failure reading Locked counts as unlocked, which leaves the click to the host.
  IgnoreErrors([&] { bLocked = rngTarget.Locked(); });
  bCancel = bLocked;
  if (!bLocked) return;  // the host edits an unlocked cell in place
  bool bInCategories = false, bInColumns = false, bBreakdown = false;
  IgnoreErrors([&] { bInCategories = bIntersects(gwksBudgets, "rngSelectableCategories", rngTarget); });
  IgnoreErrors([&] { bInColumns = bIntersects(gwksBudgets, "rngSelectableBudgets", rngTarget); });
  if (bInCategories && !bInColumns) {
    EP_ISEditCategories(false);
    return;
  }
  long lRowType = rtNone;
  IgnoreErrors([&] { lRowType = lRowTypeAt(gwksBudgets, rngTarget); });
  std::string sLabel;
  IgnoreErrors([&] {
    platform::Range upperHeader = Deref(gwksBudgets).GetRange("ptrRowUpperHeader");
    // The sub-column label comes from the row just below ptrRowUpperHeader in the target's column.
    sLabel = sFromVariant(gwksBudgets->Cells(upperHeader.Row() + 1, rngTarget.Column()).Value(), false);
  });
  // Breakdown depends on the Actual label rather than on rngSelectableBudgets, so the budget-area
  // test does not gate it.
  bBreakdown = rngTarget.Count() == 1 && (lRowType == rtItem || lRowType == rtUnallocated) && sLabel == "Actual";
  if (!bBreakdown && !bInCategories && bInColumns) {
    EP_BUEditBudget(false);
    return;
  }
  if (!bBreakdown && !bInCategories && !bInColumns) return;
  // Here the renamed button carries command 19's caption, so clicking it runs the budget command.
  ShowEditPopup("Velmora Accounts Budgets Edit", 19, bBreakdown, bInCategories);
}

}  // namespace

void HandleDoubleClick(platform::Worksheet* Sheet, const platform::Range& rngTarget, bool& bCancel) {
  (void)Sheet;
  // Before the entry conditions pass, a failure ends the procedure without a word.
  try {
    if (!gwkbAccountsBook) return;
    // The type is range-checked before it indexes gaSheetTypes, so a negative or too large
    // glSheetType returns before the lookup.
    if (glSheetType < 0 || glSheetType >= static_cast<long>(gaSheetTypes.size()) ||
        !gaSheetTypes[static_cast<size_t>(glSheetType)].bMenuEnabled) {
      return;
    }
    if (!gbReady) return;
  } catch (const std::exception&) {
    // Returning here leaves bCancel as the caller passed it, so the host handles the click.
    return;
  }
  bool bConnected = false;
  // A connection check that raises counts as not connected.
  IgnoreErrors([&] { bConnected = bBookIsConnected(*gwkbAccountsBook, true); });
  if (!bConnected) return;

  switch (glSheetType) {
    case shtAccounts: {
      // On the Accounts sheet every double click is cancelled, whether or not it lands on an
      // account.
      bCancel = true;
      bool bOnAccount = false;
      IgnoreErrors([&] { bOnAccount = bIntersects(gwksAccounts, "rngSelectable", rngTarget); });
      if (bOnAccount) EP_ACEditAccounts(false);
      break;
    }
    case shtBalanceSheet: {
      bool bLocked = false;
      IgnoreErrors([&] { bLocked = rngTarget.Locked(); });
      // On the Balance Sheet only locked cells are taken over; an unlocked cell is edited by the
      // host.
      bCancel = bLocked;
      if (!bLocked) return;
      bool bOnAccount = false;
      IgnoreErrors([&] { bOnAccount = bIntersects(gwksBalSheet, "rngSelectable", rngTarget); });
      if (bOnAccount) EP_ACEditAccounts(false);
      break;
    }
    case shtIncomeStatement: IncomeStatementDoubleClick(rngTarget, bCancel); break;
    case shtBudgets: BudgetsDoubleClick(rngTarget, bCancel); break;
    default: break;  // data, adjustments, Breakdown and other sheets: the host's own double click
  }
}

}  // namespace velmora
