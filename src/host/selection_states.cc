#include "host/selection_states.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "foundation/window_support.h"
#include "host/command_bar_table.h"
#include "host/control_events.h"
#include "host/dispatcher.h"
#include "host/main.h"
#include "platform/app/application.h"

namespace velmora {

namespace {

// One context command of the working list: the caption its buttons are matched by, the
// command-table row that receives its flag, and the flag.
struct TEntry {
  std::string sCaption;
  long lRibbonCommand = 0;
  bool bEnabled = false;
};

// The row type stored for the category k rows below the list's first cell.
long lCategoryRowType(long k) {
  platform::Range first = Deref(gwksLists).GetRange("lstISCategoriesFull").Cells(1, 1);
  return enISRowTypeFromCode(sFromVariant(first.Offset(static_cast<int>(k), 0).Value(), false));
}

// The breakdown rule of the Income Statement and the Budgets sheet: one cell, in the
// period (budget) block or the categories column, on a category or the Unallocated row.
// On the Budgets sheet only the "Actual" sub-column breaks down.
bool bBreakdownPossible(const std::shared_ptr<platform::Worksheet>& ws, const platform::Range& rngTarget,
                        bool bInColumns, bool bBudgets) {
  platform::Range columnCategories = Deref(ws).GetRange("ptrColumnCategories");
  platform::Range rowUnallocated = ws->GetRange("ptrRowUnallocated");
  const bool bInCategoriesColumn =
      rngTarget.Column() == columnCategories.Column() && rngTarget.Row() <= rowUnallocated.Row();
  if (!(bInColumns || bInCategoriesColumn) || rngTarget.Count() != 1) return false;
  if (bBudgets) {
    platform::Range upperHeader = ws->GetRange("ptrRowUpperHeader");
    std::string sLabel = sFromVariant(ws->Cells(upperHeader.Row() + 1, rngTarget.Column()).Value(), false);
    if (sLabel != "Actual" && !bInCategoriesColumn) return false;
  }
  long k = rngTarget.Row() - columnCategories.Row();
  if (k <= 0) return false;
  long lType = lCategoryRowType(k);
  return lType == rtItem || lType == rtUnallocated;
}

void AddEntry(std::vector<TEntry>& entries, long lCaptionCommand, long lRibbonCommand, bool bEnabled) {
  entries.push_back({sCommandCaption(lCaptionCommand), lRibbonCommand, bEnabled});
}

// The context commands of the active sheet kind, each with the state the selection gives it.
std::vector<TEntry> EntriesFor(const platform::Range& rngTarget) {
  std::vector<TEntry> entries;
  bool b1 = false, b3 = false, b5 = false;
  switch (glSheetType) {
    case shtAccounts:
      IgnoreErrors([&] { b1 = bIntersects(gwksAccounts, "rngSelectable", rngTarget); });
      AddEntry(entries, 37, 37, b1);
      AddEntry(entries, 27, 27, b1);
      AddEntry(entries, 38, 28, b1);
      break;
    case shtBalanceSheet:
      IgnoreErrors([&] { b1 = bIntersects(gwksBalSheet, "rngSelectable", rngTarget); });
      AddEntry(entries, 27, 27, b1);
      AddEntry(entries, 28, 28, b1);
      break;
    case shtIncomeStatement:
      IgnoreErrors([&] { b1 = bIntersects(gwksIncStat, "rngSelectableCategories", rngTarget); });
      IgnoreErrors([&] { b3 = bIntersects(gwksIncStat, "rngSelectablePeriods", rngTarget); });
      IgnoreErrors([&] { b5 = bBreakdownPossible(gwksIncStat, rngTarget, b3, false); });
      AddEntry(entries, 13, 13, b1);
      AddEntry(entries, 14, 14, b1);
      AddEntry(entries, 16, 16, b3);
      AddEntry(entries, 17, 17, b3);
      AddEntry(entries, 10, 10, b5);
      break;
    case shtAccountData:
      IgnoreErrors([&] { b1 = bIntersects(gwksAccount, "rngSelectable", rngTarget); });
      AddEntry(entries, 38, 30, b1);
      AddEntry(entries, 39, 32, b1);
      AddEntry(entries, 33, 33, b1);
      break;
    case shtAdjustments:
      IgnoreErrors([&] { b1 = bIntersects(gwksAdjustments, "rngSelectable", rngTarget); });
      AddEntry(entries, 38, 29, b1);
      AddEntry(entries, 39, 31, b1);
      AddEntry(entries, 33, 33, b1);
      break;
    case shtBudgets: {
      bool b6 = false;
      IgnoreErrors([&] { b1 = bIntersects(gwksBudgets, "rngSelectableCategories", rngTarget); });
      IgnoreErrors([&] { b3 = bIntersects(gwksBudgets, "rngSelectableBudgets", rngTarget); });
      IgnoreErrors([&] { b5 = bBreakdownPossible(gwksBudgets, rngTarget, b3, true); });
      b6 = b3 && (rngTarget.ColumnsCount() >= 2 || rngTarget.AreasCount() >= 2);
      AddEntry(entries, 13, 13, b1);
      AddEntry(entries, 14, 14, b1);
      AddEntry(entries, 19, 19, b3);
      AddEntry(entries, 21, 21, b3);
      AddEntry(entries, 10, 10, b5);
      AddEntry(entries, 20, 20, b6);
      break;
    }
    case shtBreakdown:
      IgnoreErrors([&] { b1 = bIntersects(HostOrRaise().ActiveSheet(), "rngSelectable", rngTarget); });
      AddEntry(entries, 39, 32, b1);
      AddEntry(entries, 33, 33, b1);
      break;
    default: break;  // the lists, technical, template data and other sheets have no context commands
  }
  return entries;
}

// Sets each tagged, visible control whose caption contains an entry's caption; a disabled
// button shows its caption without its icon.
void ApplyToControls(const platform::CommandBarControls& controls, const std::vector<TEntry>& entries) {
  for (const std::shared_ptr<platform::CommandBarControl>& ctrl : controls) {
    for (const TEntry& entry : entries) {
      if (ctrl->Tag() == kstButton && ctrl->Visible() && ctrl->Caption().find(entry.sCaption) != std::string::npos) {
        ctrl->SetEnabled(entry.bEnabled);
        ctrl->SetStyle(entry.bEnabled ? platform::kButtonIconAndCaption : platform::kButtonCaption);
      }
    }
  }
}

}  // namespace

void UpdateControlsForSelection(platform::Worksheet* Sheet, const platform::Range& rngTarget) {
  (void)Sheet;
  if (!gwkbAccountsBook) return;
  if (glSheetType < 0 || glSheetType >= static_cast<long>(gaSheetTypes.size()) ||
      !gaSheetTypes[static_cast<size_t>(glSheetType)].bMenuEnabled) {
    return;
  }
  ClearPendingStates();

  if (gbExcel12) {
    for (TCommandInfo& command : gaCommands) command.bEnabled = true;
  }
  bool bConnected = false;
  IgnoreErrors([&] { bConnected = bBookIsConnected(*gwkbAccountsBook, true); });

  const platform::CommandBarControls* toolbarControls = nullptr;
  const platform::CommandBarControls* popupControls = nullptr;
  std::shared_ptr<platform::CommandBarControl> toolbarMenu;
  std::shared_ptr<platform::CommandBar> popup;
  if (!gbExcel12) {
    IgnoreErrors([&] {
      toolbarMenu = HostOrRaise().GetCommandBars().Item(kBarToolbar)->Controls().Item(3);
      toolbarControls = &toolbarMenu->Controls();
    });
  }
  IgnoreErrors([&] {
    popup = HostOrRaise().GetCommandBars().Item(kBarPopup);
    popupControls = &popup->Controls();
  });
  if (!bConnected || !popupControls || (!gbExcel12 && !toolbarControls)) return;

  std::vector<TEntry> entries;
  IgnoreErrors([&] { entries = EntriesFor(rngTarget); });
  for (const TEntry& entry : entries) {
    if (!gaCommands.empty() && entry.lRibbonCommand < static_cast<long>(gaCommands.size())) {
      gaCommands[static_cast<size_t>(entry.lRibbonCommand)].bEnabled = entry.bEnabled;
    }
  }

  // A failure while the controls change ends the refresh; those already set keep it.
  IgnoreErrors([&] {
    if (!gbExcel12) ApplyToControls(*toolbarControls, entries);
    ApplyToControls(*popupControls, entries);
  });
}

void UpdateControlsForCurrentSelection() {
  platform::Application* app = HostApplication();
  if (!app) return;
  platform::Selection selection = app->GetSelection();
  if (!selection.IsRange()) return;  // a chart or shape selected: no cells to judge
  std::shared_ptr<platform::Worksheet> ws = app->ActiveSheet();
  UpdateControlsForSelection(ws.get(), selection.AsRange());
}

bool bIntersects(const std::shared_ptr<platform::Worksheet>& ws, const std::string& sName,
                 const platform::Range& rngTarget) {
  return platform::Intersect(rngTarget, Deref(ws).GetRange(sName)).has_value();
}

}  // namespace velmora
