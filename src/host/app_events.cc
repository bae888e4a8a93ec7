#include "host/app_events.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>

#include "book/entry_points.h"
#include "breakdown/entry_points.h"
#include "breakdown/save_back.h"
#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/window_support.h"
#include "host/command_bar_table.h"
#include "host/control_events.h"
#include "host/main.h"
#include "host/ribbon_callbacks.h"
#include "host/selection_states.h"
#include "host/toolbar_settings.h"
#include "income/entry_points.h"
#include "platform/forms/ui_driver.h"
#include "platform/office/ribbon.h"

namespace velmora {

namespace {

// The toolbar's control 2 is the book menu, control 3 the sheet menu.
constexpr int kBookMenu = 2;
constexpr int kSheetMenu = 3;

std::shared_ptr<platform::CommandBar> BarOrNone(platform::Application* app, const char* sName) {
  std::shared_ptr<platform::CommandBar> bar;
  // A bar that is not there (never built, or deleted by the user) is simply none.
  IgnoreErrors([&] { bar = app->GetCommandBars().Item(sName); });
  return bar;
}

void InvalidateRibbonMenus() {
  if (!gRibbonUI) return;
  auto ribbon = std::static_pointer_cast<platform::RibbonUI>(gRibbonUI);
  ribbon->InvalidateControl(kRibbonMenuBook);
  ribbon->InvalidateControl(kRibbonMenuSheet);
}

// Whether a control's Parameter text puts it on the current sheet kind. An empty code is
// contained in every non-empty text.
bool bParameterMatches(const std::string& sParameter, const std::string& sCode, const std::string& sCode2) {
  return !sParameter.empty() &&
         (sParameter.find(sCode) != std::string::npos || sParameter.find(sCode2) != std::string::npos);
}

const TSheetTypeInfo& SheetTypeInfo(long lType) {
  if (lType < 0 || static_cast<size_t>(lType) >= gaSheetTypes.size()) Raise(kErrSubscriptOutOfRange);
  return gaSheetTypes[static_cast<size_t>(lType)];
}

// Whether the book's Accounts sheet is found by its code name. The add-in finds every
// sheet of a book by its code name, and another program that saves the book keeps its
// names and data but drops those code names: such a book has nothing to bind.
bool bSheetsKeepTheirCodeNames(platform::Workbook& wkb) {
  const std::string& sAccounts = SheetTypeInfo(shtAccounts).sCodeName;
  const auto& sheets = wkb.Worksheets();
  return std::any_of(sheets.begin(), sheets.end(), [&](const auto& ws) { return ws->CodeName() == sAccounts; });
}

// An Accounts Book is bound by its sheets. Whether it answers its macro does not decide:
// the user is warned of that when it opens, and each context action asks again.
bool bIsBindableAccountsBook(platform::Workbook& wkb) {
  return bNameExists(wkb, kNameIsAccountsBook) && bSheetsKeepTheirCodeNames(wkb);
}

// Tells the user why a book that carries the name of an Accounts Book stays a plain
// workbook.
void TellSheetsLostTheirCodeNames(platform::Workbook& wkb) {
  lMsgBox("Spreadsheet " + wkb.Name() +
              " appears to be a Velmora Accounts Book, but its sheets have lost the code names that Velmora "
              "Accounts finds them by, as happens when another program saves the book. It is opened as an "
              "ordinary spreadsheet, without the commands of Velmora Accounts.",
          platform::kVbExclamation);
}

// What a book that carries the name of an Accounts Book lacks, told when it is first seen:
// the code names of its sheets, or else an answer from its macro.
void TellWhatTheAccountsBookLacks(platform::Workbook& wkb) {
  if (!bSheetsKeepTheirCodeNames(wkb)) {
    TellSheetsLostTheirCodeNames(wkb);
  } else {
    bBookIsConnected(wkb, false);
  }
}

// The global references to a bound book's sheets, each with the sheet kind whose code
// name binds it, in the order a sheet's code name is looked up. Binding, clearing and
// putting back a binding all go by this one list.
struct TBoundSheet {
  long lType;
  std::shared_ptr<platform::Worksheet>* ref;
};
constexpr TBoundSheet kBoundSheets[] = {{shtAccounts, &gwksAccounts},       {shtBudgets, &gwksBudgets},
                                        {shtIncomeStatement, &gwksIncStat}, {shtBalanceSheet, &gwksBalSheet},
                                        {shtAdjustments, &gwksAdjustments}, {shtDataTemplate, &gwksDataTemplate},
                                        {shtTechnical, &gwksTech},          {shtLists, &gwksLists}};

// Ends the pending cut or copy as the user's Esc would: the host's copy mode ends, nothing
// is pasted and nothing cleared (a pending cut moves nothing), and Enter, bound for the
// paste, is the host's own again.
void EndCutOrCopyAsEscDoes(platform::Application& app) {
  app.SetCutCopyMode(false);
  if (CContolEvents* events = ControlEvents()) events->UnhookEnter();
}

// Binds another book and its sheets for as long as it lives, then puts back the binding it
// found, whatever happens in between: a save may reach a book that is not the bound one.
class BookBoundForNow {
 public:
  BookBoundForNow(CAppEventHandler& events, const std::shared_ptr<platform::Workbook>& wkb) : book_(gwkbAccountsBook) {
    for (size_t i = 0; i < sheets_.size(); ++i) sheets_[i] = *kBoundSheets[i].ref;
    events.SetGlobalSheetRefs(wkb);
  }
  ~BookBoundForNow() {
    gwkbAccountsBook = book_;
    for (size_t i = 0; i < sheets_.size(); ++i) *kBoundSheets[i].ref = sheets_[i];
    // The calculation's end refreshed the command states with the other book bound.
    IgnoreErrors([] { UpdateControlsForCurrentSelection(); });
  }
  BookBoundForNow(const BookBoundForNow&) = delete;
  BookBoundForNow& operator=(const BookBoundForNow&) = delete;

 private:
  std::shared_ptr<platform::Workbook> book_;
  std::array<std::shared_ptr<platform::Worksheet>, std::size(kBoundSheets)> sheets_;
};

CContolEvents& ControlEventsOrRaise() {
  CContolEvents* events = ControlEvents();
  if (events == nullptr) Raise(91, "Object variable or With block variable not set");
  return *events;
}

}  // namespace

CAppEventHandler::CAppEventHandler() {
  mxlApp = HostApplication();
  mwkbAddin = gwkbAddin;
  if (mxlApp != nullptr) mxlApp->AddEventSink(this);
  CountOpenBooks(true);
  std::shared_ptr<platform::Workbook> active = mxlApp != nullptr ? mxlApp->ActiveWorkbook() : nullptr;
  if (miAccountsBooksCount >= 1 && active && bNameExists(*active, kNameIsAccountsBook)) {
    UpdateToolbar(active, std::nullopt);
  } else {
    DeactivateToolbar(false);
  }
}

CAppEventHandler::~CAppEventHandler() {
  if (mxlApp != nullptr) mxlApp->RemoveEventSink(this);
  mxlApp = nullptr;
  mwkbAddin = nullptr;
}

void CAppEventHandler::DeactivateToolbar(bool bKeepVisible) {
  if (!gbExcel12) {
    std::shared_ptr<platform::CommandBar> toolbar = BarOrNone(mxlApp, kBarToolbar);
    if (toolbar) {
      toolbar->Controls().Item(kSheetMenu)->SetCaption(SheetTypeInfo(shtNone).sMenuLabel);
      toolbar->Controls().Item(kBookMenu)->SetEnabled(false);
      toolbar->Controls().Item(kSheetMenu)->SetEnabled(false);
      if (!bKeepVisible && gbToolbarHidden) toolbar->SetVisible(false);
    }
    if (gbToolbarHideRequested) gbToolbarHidden = true;
    gbToolbarHideRequested = false;
  } else if (glSheetType != shtNone) {
    InvalidateRibbonMenus();
  }
  glSheetType = shtNone;
  ClearGlobalRefs();
}

void CAppEventHandler::UpdateToolbar(const std::shared_ptr<platform::Workbook>& wkbBook,
                                     const std::optional<platform::Window>& wndNew) {
  if (!wkbBook) return;
  std::shared_ptr<platform::CommandBar> toolbar;
  if (!gbExcel12) toolbar = BarOrNone(mxlApp, kBarToolbar);
  std::shared_ptr<platform::CommandBar> popup = BarOrNone(mxlApp, kBarPopup);
  if (!popup || (!gbExcel12 && !toolbar)) return;

  const long lOldType = glSheetType;
  // The user's own choice at the moment a context begins.
  if (!gbExcel12 && glSheetType == shtNone) gbToolbarHidden = !toolbar->Visible();

  // What the workbook is.
  const bool bBook = bIsBindableAccountsBook(*wkbBook);
  bool bBreakdown = false;
  std::shared_ptr<platform::Workbook> wkbLinked;
  if (!bBook) {
    // A Breakdown saved once is the user's own file from then on.
    bBreakdown = wkbBook->Path().empty() && bNameExists(*wkbBook, kNameIsBreakdown);
    if (bBreakdown) {
      // A linked book that cannot be found leaves the Breakdown unbound.
      IgnoreErrors([&] {
        std::string sLinked = sGetNamedValue(NamesOf(*wkbBook), kNameLinkedAccountsBook, false);
        wkbLinked = mxlApp->GetWorkbook(sLinked);
      });
      bBreakdown = static_cast<bool>(wkbLinked);
    }
  }
  if (!bBook && !bBreakdown) {
    if (glSheetType != shtNone) DeactivateToolbar(bNameExists(*wkbBook, kNameIsSupport));
    msLastBookName.clear();
    ControlEventsOrRaise().UpdatePasteOnToolbar();
    return;
  }

  // The kind of the active sheet.
  std::shared_ptr<platform::Worksheet> active = wkbBook->ActiveSheet();
  std::string sCode;
  if (active) sCode = bBook ? active->CodeName() : sGetNamedValue(NamesOf(*active), kNameSheetCodeName, false);
  if (bBook && active && bIsAccountSheet(*active)) {
    gwksAccount = active;
    glSheetType = shtAccountData;
  } else {
    gwksAccount = nullptr;
    glSheetType = shtOther;
    if (!sCode.empty()) {
      for (size_t i = 1; i < gaSheetTypes.size(); ++i) {
        if (gaSheetTypes[i].sCodeName == sCode) {
          glSheetType = static_cast<long>(i);
          break;
        }
      }
    }
  }
  const TSheetTypeInfo& info = SheetTypeInfo(glSheetType);

  // The menus of the sheet kind.
  if (gbExcel12) {
    if (glSheetType != lOldType) InvalidateRibbonMenus();
  } else {
    toolbar->Controls().Item(kBookMenu)->SetEnabled(true);
    auto sheet_menu = toolbar->Controls().Item(kSheetMenu);
    sheet_menu->SetCaption(info.sMenuLabel);
    sheet_menu->SetEnabled(info.bMenuEnabled);
    if (sheet_menu->Enabled()) {
      for (const auto& child : sheet_menu->Controls()) {
        child->SetVisible(bParameterMatches(child->Parameter(), sCode, info.sCodeName2));
        child->SetEnabled(true);
      }
    }
  }
  for (const auto& ctl : popup->Controls()) {
    if (ctl->Tag() != kstButton) continue;
    ctl->SetVisible((ctl->Parameter().empty() || bParameterMatches(ctl->Parameter(), sCode, info.sCodeName2)) &&
                    info.bMenuEnabled);
    ctl->SetEnabled(true);
  }

  // A Breakdown binds its Accounts Book.
  SetGlobalSheetRefs(bBook ? wkbBook : wkbLinked);
  if (bBook && std::none_of(mvCountedBooks.begin(), mvCountedBooks.end(),
                            [&](const auto& counted) { return counted.lock() == wkbBook; })) {
    CountOpenBooks(false);
  }

  // Account data sheets the user deleted by hand leave their accounts behind.
  bool bSameBook = false;
  if (bBook) {
    const long n = gwkbAccountsBook->WorksheetCount();
    if (msLastBookName == gwkbAccountsBook->Name()) {
      if (n < mlLastSheetCount) EP_ACDeleteAccountsWithoutSheets();
      mlLastSheetCount = n;
      bSameBook = true;
    } else {
      msLastBookName = gwkbAccountsBook->Name();
      mlLastSheetCount = n;
    }
  }

  // A stale Income Statement or Budgets sheet is recalculated when it is shown, unless the
  // user keeps calculation manual or has a cut or copy pending (it would be lost).
  if (gwkbAccountsBook->Name() != gsCalculatedBook && mxlApp->Calculation() != kCalculationManual &&
      mxlApp->CutCopyMode() == 0 && (glSheetType == shtIncomeStatement || glSheetType == shtBudgets)) {
    CACalculateOnItsOwn();
  }

  // The command states for the selection of the window.
  std::optional<platform::Window> window = wndNew;
  if (!window) {
    for (const platform::Window& w : mxlApp->Windows()) {
      if (w.Parent() == wkbBook) {
        window = w;
        break;
      }
    }
  }
  if (window) {
    platform::Selection selection = window->GetSelection();
    if (selection.IsRange()) {
      UpdateControlsForSelection(wkbBook->ActiveSheet().get(), selection.AsRange());
    } else {
      UpdateControlsForSelection(wkbBook->ActiveSheet().get(), window->ActiveCell());
    }
  }

  if (!gbExcel12 && !gbToolbarHideRequested) toolbar->SetVisible(true);
  ControlEventsOrRaise().HookCopyPaste();
  if (bBook && !bSameBook) EP_CheckUpdates(false);
  ControlEventsOrRaise().UpdatePasteOnToolbar();
}

void CAppEventHandler::SetGlobalSheetRefs(const std::shared_ptr<platform::Workbook>& wkb) {
  if (!wkb) return;
  gwkbAccountsBook = wkb;
  for (const TBoundSheet& b : kBoundSheets) *b.ref = nullptr;
  for (const auto& ws : wkb->Worksheets()) {
    for (const TBoundSheet& b : kBoundSheets) {
      if (static_cast<size_t>(b.lType) < gaSheetTypes.size() &&
          gaSheetTypes[static_cast<size_t>(b.lType)].sCodeName == ws->CodeName()) {
        *b.ref = ws;
        break;
      }
    }
  }
}

void CAppEventHandler::ClearGlobalRefs() {
  gwkbAccountsBook = nullptr;
  for (const TBoundSheet& b : kBoundSheets) *b.ref = nullptr;
  gwksAccount = nullptr;
}

void CAppEventHandler::WorkbookBeforePrint(platform::Workbook& Wb, bool& Cancel) {
  (void)Cancel;  // printing is never cancelled
  if (gbReady && gwkbAccountsBook.get() == &Wb && miAccountsBooksCount > 0 && !gbHyperlinksRemoved) {
    EP_GECreateRemoveHyperlinks(false);
    gbHyperlinksRemoved = true;
  }
}

void CAppEventHandler::WorkbookOpen(platform::Workbook& Wb) {
  if (Wb.IsAddin() && gbReady) return;
  gbToolbarHideRequested = false;
  UpdateToolbar(Wb.shared_from_this(), std::nullopt);
  if (bNameExists(Wb, kNameIsAccountsBook) && !bSheetsKeepTheirCodeNames(Wb)) {
    // Unbound, but counted by its name as every count does.
    CountOpenBooks(false);
    TellSheetsLostTheirCodeNames(Wb);
  } else if (glSheetType != shtNone) {
    CountOpenBooks(false);
    bBookIsConnected(Wb, false);
  }
}

void CAppEventHandler::WorkbookBeforeSave(platform::Workbook& Wb, bool SaveAsUI, bool& Cancel) {
  (void)SaveAsUI;
  if (miBreakdownsCount > 0 && gbReady && bNameExists(Wb, kNameIsBreakdown)) {
    EP_BDSaveBreakdown(Wb.shared_from_this(), kSaveBackBeforeSave, Cancel);
  }
  if (!Cancel) CalculateBeforeSave(Wb);
  if (UndoState().mwkbUndoBook.get() == &Wb) UNDiscardUndo();
}

void CAppEventHandler::CalculateBeforeSave(platform::Workbook& Wb) {
  if (!gbReady || Wb.Name() == gsCalculatedBook || !bIsBindableAccountsBook(Wb)) return;
  // Unlike the figures shown on activation, which wait for a pending cut or copy, what the
  // file holds outlives it, and other programs and the books linked to it read it: the cut
  // or copy ends first, as Esc ends it, since the calculation's writes would end it anyway.
  if (mxlApp->CutCopyMode() != 0) EndCutOrCopyAsEscDoes(*mxlApp);
  std::shared_ptr<platform::Workbook> wkb = Wb.shared_from_this();
  std::optional<BookBoundForNow> bound;
  if (gwkbAccountsBook != wkb) bound.emplace(*this, wkb);
  // A failure has been shown and an interrupt was the user's own answer: either way the save
  // the user asked for goes on, since it keeps their transactions, and the book stays stale.
  CACalculateOnItsOwn();
}

void CAppEventHandler::WorkbookBeforeClose(platform::Workbook& Wb, bool& Cancel) {
  if (!Wb.Saved() && miBreakdownsCount > 0 && gbReady && bNameExists(Wb, kNameIsBreakdown)) {
    EP_BDSaveBreakdown(Wb.shared_from_this(), kSaveBackBeforeClose, Cancel);
  }
  mbBookClosing = true;
}

void CAppEventHandler::WindowActivate(platform::Workbook& Wb, platform::Window& Wn) {
  if (!gbReady) return;
  mbHadAccountsBooks = miAccountsBooksCount > 0;
  if (mbBookClosing) CountOpenBooks(false);
  if (miAccountsBooksCount > 0) {
    UpdateToolbar(Wb.shared_from_this(), Wn);
  } else if (mbHadAccountsBooks) {
    // The last Accounts Book was closed.
    DeactivateToolbar(false);
  }
}

void CAppEventHandler::WorkbookDeactivate(platform::Workbook& Wb) {
  // Closing the last window leaves nothing to activate, so no window activation follows
  // to find the last book gone: the menus go now, and the Ribbon asks its callbacks again.
  if (!gbReady || !mbBookClosing || glSheetType == shtNone || mxlApp == nullptr) return;
  for (const platform::Window& window : mxlApp->Windows()) {
    if (window.Parent().get() != &Wb) return;  // the next window's activation decides
  }
  DeactivateToolbar(false);
}

void CAppEventHandler::SheetActivate(platform::Worksheet& Sh) {
  (void)Sh;  // the active workbook decides, as for every activation
  if (gbReady && glSheetType != shtNone) UpdateToolbar(mxlApp->ActiveWorkbook(), std::nullopt);
}

void CAppEventHandler::WorkbookAddinInstall(platform::Workbook& Wb) {
  if (&Wb != mwkbAddin.get()) return;
  gSystem.settings->SaveSetting(kSettingsApp, kSettingsSection, "ToolbarVisible", "1");
}

void CAppEventHandler::WorkbookAddinUninstall(platform::Workbook& Wb) {
  if (&Wb != mwkbAddin.get()) return;
  std::shared_ptr<CMain> main = MainInstance();
  if (main) main->ShutDown();
}

void CAppEventHandler::CountOpenBooks(bool bCheckConnected) {
  miAccountsBooksCount = 0;
  miBreakdownsCount = 0;
  mvCountedBooks.clear();
  if (mxlApp != nullptr) {
    // A copy: asking a book whether it answers may run its macro, which must not change
    // the list being walked.
    const std::vector<std::shared_ptr<platform::Workbook>> books = mxlApp->Workbooks();
    for (const auto& wkb : books) {
      if (bNameExists(*wkb, kNameIsAccountsBook)) {
        ++miAccountsBooksCount;
        mvCountedBooks.push_back(wkb);
        if (bCheckConnected) TellWhatTheAccountsBookLacks(*wkb);
      } else if (bNameExists(*wkb, kNameIsBreakdown)) {
        ++miBreakdownsCount;
      }
    }
  }
  mbBookClosing = false;
  if (miAccountsBooksCount == 0) {
    ControlEventsOrRaise().UnhookCopyPaste();
    UNResetRecording();
  }
}

CAppEventHandler* AppEvents() { return static_cast<CAppEventHandler*>(gclsAppEvents.get()); }

}  // namespace velmora
