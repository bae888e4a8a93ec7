#include "host/dispatcher.h"

#include <string>

#include "book/entry_points.h"
#include "breakdown/entry_points.h"
#include "breakdown/save_back.h"
#include "budgets/entry_points.h"
#include "foundation/command_numbers.h"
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
    case kCmdNewAccountsBook: EP_NewAccountsBook(); break;
    case kCmdHideToolbar: {
      platform::Application* app = HostApplication();
      if (app == nullptr) Raise(91, "Object variable or With block variable not set");
      app->GetCommandBars().Item(kBarToolbar)->SetVisible(false);
      gbToolbarHidden = true;
      // A hide made inside a book context must survive that book's sheet changes.
      gbToolbarHideRequested = glSheetType != shtNone;
      break;
    }
    case kCmdHelp:
      gbToolbarHidden = false;
      ShowHelp(kHelpContents);
      break;
    case kCmdAbout:
      gbToolbarHidden = false;
      EP_ABAbout();
      break;
    case kCmdShutDown: {
      std::shared_ptr<CMain> main = MainInstance();
      if (!main) Raise(91, "Object variable or With block variable not set");
      main->ShutDown();
      break;
    }
    case kCmdTimeRange: EP_GESetupPeriods(""); break;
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
    case kCmdLoadBankStatement: EP_LoadBankStatement(); break;
    case kCmdCalculate: EP_CACalculate(true); break;
    case kCmdBreakdown: {
      long lAction = glSheetType;
      EP_Breakdown(lAction);
      break;
    }
    case kCmdSaveBack: {
      bool bCancel = false;
      EP_BDSaveBreakdown(gxlApp->ActiveWorkbook(), kSaveBackCommand, bCancel);
      break;
    }
    case kCmdInsertCategory: EP_ISEditCategories(true); break;
    case kCmdEditCategories: EP_ISEditCategories(false); break;
    case kCmdDeleteCategories: EP_ISDeleteCategories(); break;
    case kCmdAddPeriod: EP_ISEditPeriod(true); break;
    case kCmdEditPeriod: EP_ISEditPeriod(false); break;
    case kCmdRemovePeriods: EP_ISRemovePeriods(); break;
    case kCmdNewBudget: EP_BUEditBudget(true); break;
    case kCmdEditBudget: EP_BUEditBudget(false); break;
    case kCmdCombineBudgets: EP_BUCombineBudgets(); break;
    case kCmdRemoveBudgets: EP_BURemoveBudgets(); break;
    case kCmdClearManualInput: EP_BSClearManualInput(true); break;
    case kCmdPeriodSortOptions: EP_ISPeriodsSortOptions(); break;
    case kCmdAddAccount: EP_ACEditAccounts(true); break;
    case kCmdAddTransactions:
      if (bAccount) EP_ASAddTransaction(gwksAccount);
      break;
    case kCmdAddAdjustments: EP_ADJAddAdjustments(); break;
    case kCmdEditAccounts: EP_ACEditAccounts(false); break;
    case kCmdDeleteAccounts: EP_ACDeleteAccounts(glSheetType == shtBalanceSheet); break;
    case kCmdDeleteAdjustments: EP_ADJDeleteAdjustments(); break;
    case kCmdDeleteTransactions:
      if (bAccount) EP_ASDeleteTransactions(gwksAccount);
      break;
    case kCmdRemoveHighlightFromAdjustments: EP_AdjHighlighAdjustments(false); break;
    case kCmdRemoveHighlightFromTransactions:
      if (glSheetType == shtAccountData && bAccount)
        EP_ASHighlighTransactions(gwksAccount, false);
      else if (glSheetType == shtBreakdown)
        EP_BDHighlighTransactions(false);
      break;
    case kCmdHighlight:
      if (glSheetType == shtAccountData && bAccount)
        EP_ASHighlighTransactions(gwksAccount, true);
      else if (glSheetType == shtAdjustments)
        EP_AdjHighlighAdjustments(true);
      else if (glSheetType == shtBreakdown)
        EP_BDHighlighTransactions(true);
      break;
    case kCmdAddCategory: EP_ASAddCategory(); break;
    case kCmdAutoFilter:
      if (glSheetType == shtAccountData)
        EP_ASToggleAutoFilter(gwksAccount);
      else if (glSheetType == shtAdjustments)
        EP_AdjToggleAutoFilter();
      else if (glSheetType == shtBreakdown)
        EP_BDToggleAutoFilter();
      break;
    case kCmdHelpSheet: ShowContextHelp(); break;
    case kCmdEdit:
      if (glSheetType == shtAccounts) EP_ACEditAccounts(false);
      break;
    case kCmdDelete:
      if (glSheetType == shtAccounts)
        EP_ACDeleteAccounts(false);
      else if (glSheetType == shtAccountData && bAccount)
        EP_ASDeleteTransactions(gwksAccount);
      else if (glSheetType == shtAdjustments)
        EP_ADJDeleteAdjustments();
      break;
    case kCmdRemoveHighlight:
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

void ReprotectPendingSheet() {
  IgnoreErrors([] {
    if (gudtPendingProtection.bActive) ReprotectSheet(gudtPendingProtection);
  });
}

void ClearPendingStates() {
  // Each step goes on after a failure of the one before, as the flags must be consumed.
  if (gbHyperlinksRemoved) {
    IgnoreErrors([] { EP_GECreateRemoveHyperlinks(true); });
    gbHyperlinksRemoved = false;
  }
  ReprotectPendingSheet();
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
