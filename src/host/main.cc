#include "host/main.h"

#include <cctype>
#include <memory>
#include <string>

#include "foundation/application_adapter.h"
#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/long_operation.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "host/app_events.h"
#include "host/bar_builder.h"
#include "host/clipboard.h"
#include "host/command_bar_table.h"
#include "host/control_events.h"
#include "host/double_click.h"
#include "host/registration.h"
#include "host/ribbon_callbacks.h"
#include "host/selection_states.h"
#include "host/toolbar_settings.h"
#include "income/entry_points.h"

namespace velmora {

namespace {

platform::Application* g_host_application = nullptr;

// Whether a book is bound and still open. Closing the last window tells the add-in nothing
// (no other window activates), so the binding outlives the book it names; the next book's
// events must not reach through it.
bool bBoundBookOpen() { return gwkbAccountsBook && !gwkbAccountsBook->IsClosed(); }

// The foundation's view of the application AutoOpen received. It outlives ShutDown (the
// error handler may still report through it) and is replaced by the next AutoOpen.
std::unique_ptr<ApplicationHostAdapter>& HostAdapter() {
  static std::unique_ptr<ApplicationHostAdapter> adapter;
  return adapter;
}

// The number the run time's Val reads from the start of a text: "11" gives 11, "9." 9.
long lLeadingNumber(const std::string& s) {
  long n = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The calls the foundation makes upwards into the host integration and the calculation.
void FillFoundationHooks() {
  gHooks.UpdateControlsForSelection = [] { UpdateControlsForCurrentSelection(); };
  gHooks.SetGlobalSheetRefs = [](const std::shared_ptr<platform::Workbook>& wkb) {
    if (CAppEventHandler* events = AppEvents()) {
      events->SetGlobalSheetRefs(wkb);
    } else {
      gwkbAccountsBook = wkb;
    }
  };
  gHooks.UpdateToolbar = [](const std::shared_ptr<platform::Workbook>& wkb) {
    if (CAppEventHandler* events = AppEvents()) events->UpdateToolbar(wkb, std::nullopt);
  };
  gHooks.EP_CACalculate = [](bool bAsCommand) { return EP_CACalculate(bAsCommand); };
  gHooks.BreakdownCreated = [] {
    if (CAppEventHandler* events = AppEvents()) ++events->miBreakdownsCount;
  };
}

[[noreturn]] void RaiseNoObject() { Raise(kErrObjectNotSet); }

}  // namespace

platform::Application& HostOrRaise() {
  if (g_host_application == nullptr) RaiseNoObject();
  return *g_host_application;
}

platform::Application* HostApplication() { return g_host_application; }
void SetHostApplication(platform::Application* xlApp) { g_host_application = xlApp; }

void CMain::AutoOpen(platform::Application& xlApp, const std::shared_ptr<platform::Workbook>& wkbAccountsAddin) {
  // The error handler must be able to show and log from the first step on.
  auto& adapter = HostAdapter();
  auto next = std::make_unique<ApplicationHostAdapter>(xlApp);
  SetErrorReportingHost(next.get());
  adapter = std::move(next);

  const bool bOpened = RunInErrorFrame("CMain", "Auto_Open", true, [&] {
    gclsMain = shared_from_this();
    SetHostApplication(&xlApp);
    gxlApp = adapter.get();
    gSystem = xlApp.Services();
    FillFoundationHooks();
    RegisterSubsystemServices();
    gbExcel12 = lLeadingNumber(xlApp.Version().substr(0, 2)) >= 12;
    glExcelHwnd = xlApp.FindWindow(xlApp.Caption());
    xlApp.SetStatusBar(platform::Variant("Loading Velmora Accounts, please wait..."));

    gwkbAddin = wkbAccountsAddin;
    if (!gwkbAddin) RaiseNoObject();
    gwksCommandBars = gwkbAddin->GetWorksheet("wksCommandBars");
    gwksData = gwkbAddin->GetWorksheet("wksData");
    InitGlobals();

    xlApp.SetScreenUpdating(false);
    xlApp.SetEnableEvents(false);
    gbReady = false;

    // A toolbar left over from an earlier run would be built twice.
    if (!gbExcel12) IgnoreErrors([&] { xlApp.GetCommandBars().Item(kBarToolbar)->Delete(); });
    // The builder has logged the cause.
    Check(bBuildCommandBars());
    if (!gbExcel12) RestoreToolbarSettings(*xlApp.GetCommandBars().Item(kBarToolbar));

    // The application sink evaluates the active workbook at once and may hook the
    // clipboard controls, so the control sink must exist first.
    gclsControlEvents = std::make_shared<CContolEvents>();
    gclsAppEvents = std::make_shared<CAppEventHandler>();
  });

  EndLongOperation(true, false);
  if (!bOpened) IgnoreErrors([&] { ShutDown(); });
}

void CMain::AutoClose() { SaveApplicationSettings(); }

void CMain::SaveApplicationSettings() {
  // The toolbar state is a convenience; failing to keep it must not stop a close.
  IgnoreErrors([] {
    if (!gbExcel12) SaveToolbarSettings(*HostOrRaise().GetCommandBars().Item(kBarToolbar));
  });
}

void CMain::ReCheckActiveBook(const std::shared_ptr<platform::Workbook>& wkb) {
  if (!gclsAppEvents) gclsAppEvents = std::make_shared<CAppEventHandler>();
  AppEvents()->UpdateToolbar(wkb, std::nullopt);
}

void CMain::AccountsBookCalculate(platform::Worksheet& Sheet) {
  (void)Sheet;  // the active sheet type decides
  if (!bBoundBookOpen() || gwkbAccountsBook->Name() == gsCalculatedBook || !gbReady) return;
  if (HostOrRaise().Calculation() == kCalculationManual &&
      (glSheetType == shtIncomeStatement || glSheetType == shtBudgets)) {
    CACalculateOnItsOwn();
  }
}

void CMain::AccountsBookSheetChange(platform::Worksheet& Sheet) {
  if (!bBoundBookOpen() || gwkbAccountsBook->Name() != gsCalculatedBook || !gbReady) return;
  if (&Sheet == gwksAdjustments.get() || bIsAccountSheet(Sheet)) gsCalculatedBook.clear();
}

void CMain::AccountsBookRightClick(platform::Worksheet& Sheet, const platform::Range& rngTarget, bool& bCancel) {
  (void)Sheet;
  (void)rngTarget;
  if (!gclsAppEvents || !gbReady || !gwkbAccountsBook || glSheetType == shtNone || glSheetType == shtOther) return;
  HostOrRaise().GetCommandBars().Item(kBarPopup)->ShowPopup();
  bCancel = true;
}

void CMain::AccountsSelectionChange(platform::Worksheet& Sheet, const platform::Range& rngTarget) {
  if (!gwkbAccountsBook || !gbReady) return;
  UpdateControlsForSelection(&Sheet, rngTarget);
}

void CMain::AccountsBookDoubleClick(platform::Worksheet& Sheet, const platform::Range& rngTarget, bool& bCancel) {
  if (!gwkbAccountsBook || !gbReady) return;
  HandleDoubleClick(&Sheet, rngTarget, bCancel);
}

void CMain::AccountsUndo() { EP_UNUndo(true); }
void CMain::AccountsCut() { DoCut(); }
void CMain::AccountsCopy() { DoCopy(); }
void CMain::AccountsPaste() { DoPaste(); }
void CMain::AccountsEnter() { DoEnter(); }

void CMain::RibbonOnLoad(const std::shared_ptr<platform::RibbonUI>& ribbon) { velmora::RibbonOnLoad(ribbon); }

void CMain::RibbonGetMenuEnabled(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  velmora::RibbonGetMenuEnabled(control, returnedVal);
}

void CMain::RibbonGetMenuLabel(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  velmora::RibbonGetMenuLabel(control, returnedVal);
}

void CMain::RibbonGetMenuImage(const platform::RibbonControl& control, platform::RibbonAnswer& returnedVal) {
  velmora::RibbonGetMenuImage(control, returnedVal);
}

void CMain::RibbonVelmoraButtonClicked(const platform::RibbonControl& control) {
  velmora::RibbonVelmoraButtonClicked(control);
}

void CMain::RibbonCommandClicked(const platform::RibbonControl& control, platform::Variant& cancelDefault) {
  velmora::RibbonCommandClicked(control, cancelDefault);
}

void CMain::RibbonGetMenuContent(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  velmora::RibbonGetMenuContent(control, returnedVal);
}

void CMain::ShutDown() {
  // Each step runs even when an earlier one failed: whatever was set up must be let go.
  IgnoreErrors([] { UNResetRecording(); });
  IgnoreErrors([] {
    CContolEvents* events = ControlEvents();
    if (events == nullptr) RaiseNoObject();
    events->UnhookCopyPaste();
  });
  IgnoreErrors([this] { SaveApplicationSettings(); });
  IgnoreErrors([] { ResetCommandBars(); });
  IgnoreErrors([] {
    CAppEventHandler* events = AppEvents();
    if (events == nullptr) RaiseNoObject();
    events->ClearGlobalRefs();
  });
  IgnoreErrors([] { ClearGlobals(); });
  // The host application is one of the global references ClearGlobals lets go of.
  SetHostApplication(nullptr);
}

std::shared_ptr<CMain> MainInstance() { return std::static_pointer_cast<CMain>(gclsMain); }

}  // namespace velmora
