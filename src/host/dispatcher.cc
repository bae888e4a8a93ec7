#include "host/dispatcher.h"

#include <string>

#include "book/entry_points.h"
#include "breakdown/entry_points.h"
#include "budgets/entry_points.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "host/app_events.h"
#include "host/command_bar_table.h"
#include "host/control_events.h"
#include "host/help.h"
#include "host/main.h"
#include "import/entry_points.h"
#include "income/entry_points.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"
#include "transactions/entry_points.h"

namespace velmora {

namespace {

long lFirstCommandWhere(const std::string& sKey, std::string TCommandInfo::*field) {
  for (size_t i = 1; i < gaCommands.size(); ++i) {
    if (gaCommands[i].*field == sKey) return static_cast<long>(i);
  }
  return 0;
}

// The commands that work without a book context (new book, toolbar, help, About, shut
// down, time range).
void RunCommandWithoutBook(long lCommand) {
  switch (lCommand) {
    case 1: EP_NewAccountsBook(); break;
    case 2: {
      platform::Application* app = HostApplication();
      if (app == nullptr) Raise(91, "Object variable or With block variable not set");
      app->GetCommandBars().Item(kBarToolbar)->SetVisible(false);
      gbToolbarHidden = true;
      // A hide made inside a book context must survive that book's sheet changes.
      gbToolbarHideRequested = glSheetType != shtNone;
      break;
    }
    case 3:
      gbToolbarHidden = false;
      ShowHelp(kHelpContents);
      break;
    case 5:
      gbToolbarHidden = false;
      EP_ABAbout();
      break;
    case 6: {
      std::shared_ptr<CMain> main = MainInstance();
      if (!main) Raise(91, "Object variable or With block variable not set");
      main->ShutDown();
      break;
    }
    case 8: EP_GESetupPeriods(""); break;
    default: break;
  }
}

bool bBookContext() {
  return gwkbAccountsBook && gxlApp != nullptr && gxlApp->ActiveWorkbook() && glSheetType != shtNone;
}

// The commands that act on the bound book; gwksAccount is the active account data sheet.
void RunBookCommand(long lCommand) {
  const bool bAccount = static_cast<bool>(gwksAccount);
  switch (lCommand) {
    case 7: EP_LoadBankStatement(); break;
    case 9: EP_CACalculate(true); break;
    case 10: {
      long lAction = glSheetType;
      EP_Breakdown(lAction);
      break;
    }
    case 11: {
      bool bCancel = false;
      EP_BDSaveBreakdown(gxlApp->ActiveWorkbook(), 2, bCancel);
      break;
    }
    case 12: EP_ISEditCategories(true); break;
    case 13: EP_ISEditCategories(false); break;
    case 14: EP_ISDeleteCategories(); break;
    case 15: EP_ISEditPeriod(true); break;
    case 16: EP_ISEditPeriod(false); break;
    case 17: EP_ISRemovePeriods(); break;
    case 18: EP_BUEditBudget(true); break;
    case 19: EP_BUEditBudget(false); break;
    case 20: EP_BUCombineBudgets(); break;
    case 21: EP_BURemoveBudgets(); break;
    case 22: EP_BSClearManualInput(true); break;
    case 23: EP_ISPeriodsSortOptions(); break;
    case 24: EP_ACEditAccounts(true); break;
    case 25:
      if (bAccount) EP_ASAddTransaction(gwksAccount);
      break;
    case 26: EP_ADJAddAdjustments(); break;
    case 27: EP_ACEditAccounts(false); break;
    case 28: EP_ACDeleteAccounts(glSheetType == shtBalanceSheet); break;
    case 29: EP_ADJDeleteAdjustments(); break;
    case 30:
      if (bAccount) EP_ASDeleteTransactions(gwksAccount);
      break;
    case 31: EP_AdjHighlighAdjustments(false); break;
    case 32:
      if (glSheetType == shtAccountData && bAccount)
        EP_ASHighlighTransactions(gwksAccount, false);
      else if (glSheetType == shtBreakdown)
        EP_BDHighlighTransactions(false);
      break;
    case 33:
      if (glSheetType == shtAccountData && bAccount)
        EP_ASHighlighTransactions(gwksAccount, true);
      else if (glSheetType == shtAdjustments)
        EP_AdjHighlighAdjustments(true);
      else if (glSheetType == shtBreakdown)
        EP_BDHighlighTransactions(true);
      break;
    case 34: EP_ASAddCategory(); break;
    case 35:
      if (glSheetType == shtAccountData)
        EP_ASToggleAutoFilter(gwksAccount);
      else if (glSheetType == shtAdjustments)
        EP_AdjToggleAutoFilter();
      else if (glSheetType == shtBreakdown)
        EP_BDToggleAutoFilter();
      break;
    case 36: ShowContextHelp(); break;
    case 37:
      if (glSheetType == shtAccounts) EP_ACEditAccounts(false);
      break;
    case 38:
      if (glSheetType == shtAccounts)
        EP_ACDeleteAccounts(false);
      else if (glSheetType == shtAccountData && bAccount)
        EP_ASDeleteTransactions(gwksAccount);
      else if (glSheetType == shtAdjustments)
        EP_ADJDeleteAdjustments();
      break;
    case 39:
      if (glSheetType == shtAccountData && bAccount)
        EP_ASHighlighTransactions(gwksAccount, false);
      else if (glSheetType == shtAdjustments)
        EP_AdjHighlighAdjustments(false);
      else if (glSheetType == shtBreakdown)
        EP_BDHighlighTransactions(false);
      break;
    default: break;
  }
}

}  // namespace

long lCommandIndexByCaption(const std::string& sCaption) {
  return lFirstCommandWhere(sCaption, &TCommandInfo::sCaption);
}

long lCommandIndexByRibbonID(const std::string& sRibbonID) {
  return lFirstCommandWhere(sRibbonID, &TCommandInfo::sRibbonID);
}

std::string sCommandCaption(long lCommand) {
  if (lCommand < 0 || static_cast<size_t>(lCommand) >= gaCommands.size()) Raise(kErrSubscriptOutOfRange);
  return gaCommands[static_cast<size_t>(lCommand)].sCaption;
}

void FindCommandBarControl(const std::shared_ptr<platform::CommandBar>& bar, const std::string& sCaption,
                           std::shared_ptr<platform::CommandBarControl>& ctlFound) {
  ctlFound = nullptr;
  if (!bar || sCaption.empty()) return;
  // A deleted bar or control raises; the search then just finds nothing.
  IgnoreErrors([&] {
    for (const auto& ctl : bar->Controls()) {
      if (platform::EqualsFoldingCase(ctl->Caption(), sCaption)) {
        ctlFound = ctl;
        return;
      }
      if (ctl->Type() == platform::kControlButtonPopup) {
        for (const auto& child : ctl->Controls()) {
          if (platform::EqualsFoldingCase(child->Caption(), sCaption)) {
            ctlFound = child;
            return;
          }
        }
      }
    }
  });
}

void RunCommand(long lCommand) {
  try {
    RunCommandWithoutBook(lCommand);
    if (!bBookContext()) {
      CAppEventHandler* events = AppEvents();
      if (events == nullptr) Raise(91, "Object variable or With block variable not set");
      events->DeactivateToolbar(false);
      return;
    }
    RunBookCommand(lCommand);
  } catch (...) {
    // Entry points report their own failures in their frames; what reaches here is dropped.
  }
}

void ClearPendingStates() {
  // Each step goes on after a failure of the one before, as the flags must be consumed.
  if (gbHyperlinksRemoved) {
    IgnoreErrors([] { EP_GECreateRemoveHyperlinks(true); });
    gbHyperlinksRemoved = false;
  }
  IgnoreErrors([] {
    if (gudtPendingProtection.bActive) ReprotectSheet(gudtPendingProtection);
  });
  if (gbRehookClipboardKeys) {
    IgnoreErrors([] {
      if (glSheetType != shtNone) {
        CContolEvents* events = ControlEvents();
        if (events != nullptr) events->HookCopyPasteKeys();
      }
    });
    gbRehookClipboardKeys = false;
  }
}

}  // namespace velmora
