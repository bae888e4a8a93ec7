#include "host/main.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

platform::Application* g_host_application = nullptr;

}  // namespace

platform::Application* HostApplication() { return g_host_application; }
void SetHostApplication(platform::Application* xlApp) { g_host_application = xlApp; }

void CMain::AutoOpen(platform::Application& xlApp, const std::shared_ptr<platform::Workbook>& wkbAccountsAddin) {
  (void)xlApp; (void)wkbAccountsAddin;
  NotBuilt("CMain::AutoOpen");
}

void CMain::AutoClose() {
  NotBuilt("CMain::AutoClose");
}

void CMain::SaveApplicationSettings() {
  NotBuilt("CMain::SaveApplicationSettings");
}

void CMain::ReCheckActiveBook(const std::shared_ptr<platform::Workbook>& wkb) {
  (void)wkb;
  NotBuilt("CMain::ReCheckActiveBook");
}

void CMain::AccountsBookCalculate(platform::Worksheet& Sheet) {
  (void)Sheet;
  NotBuilt("CMain::AccountsBookCalculate");
}

void CMain::AccountsBookSheetChange(platform::Worksheet& Sheet) {
  (void)Sheet;
  NotBuilt("CMain::AccountsBookSheetChange");
}

void CMain::AccountsBookRightClick(platform::Worksheet& Sheet, const platform::Range& rngTarget, bool& bCancel) {
  (void)Sheet; (void)rngTarget; (void)bCancel;
  NotBuilt("CMain::AccountsBookRightClick");
}

void CMain::AccountsSelectionChange(platform::Worksheet& Sheet, const platform::Range& rngTarget) {
  (void)Sheet; (void)rngTarget;
  NotBuilt("CMain::AccountsSelectionChange");
}

void CMain::AccountsBookDoubleClick(platform::Worksheet& Sheet, const platform::Range& rngTarget, bool& bCancel) {
  (void)Sheet; (void)rngTarget; (void)bCancel;
  NotBuilt("CMain::AccountsBookDoubleClick");
}

void CMain::AccountsUndo() {
  NotBuilt("CMain::AccountsUndo");
}

void CMain::AccountsCut() {
  NotBuilt("CMain::AccountsCut");
}

void CMain::AccountsCopy() {
  NotBuilt("CMain::AccountsCopy");
}

void CMain::AccountsPaste() {
  NotBuilt("CMain::AccountsPaste");
}

void CMain::AccountsEnter() {
  NotBuilt("CMain::AccountsEnter");
}

void CMain::RibbonOnLoad(const std::shared_ptr<platform::RibbonUI>& ribbon) {
  (void)ribbon;
  NotBuilt("CMain::RibbonOnLoad");
}

void CMain::RibbonGetMenuEnabled(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  (void)control; (void)returnedVal;
  NotBuilt("CMain::RibbonGetMenuEnabled");
}

void CMain::RibbonGetMenuLabel(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  (void)control; (void)returnedVal;
  NotBuilt("CMain::RibbonGetMenuLabel");
}

void CMain::RibbonGetMenuImage(const platform::RibbonControl& control, platform::RibbonAnswer& returnedVal) {
  (void)control; (void)returnedVal;
  NotBuilt("CMain::RibbonGetMenuImage");
}

void CMain::RibbonVelmoraButtonClicked(const platform::RibbonControl& control) {
  (void)control;
  NotBuilt("CMain::RibbonVelmoraButtonClicked");
}

void CMain::RibbonCommandClicked(const platform::RibbonControl& control, platform::Variant& cancelDefault) {
  (void)control; (void)cancelDefault;
  NotBuilt("CMain::RibbonCommandClicked");
}

void CMain::RibbonGetMenuContent(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  (void)control; (void)returnedVal;
  NotBuilt("CMain::RibbonGetMenuContent");
}

void CMain::ShutDown() {
  NotBuilt("CMain::ShutDown");
}

std::shared_ptr<CMain> MainInstance() {
  NotBuilt("MainInstance");
}

}  // namespace velmora
