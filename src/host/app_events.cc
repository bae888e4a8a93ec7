#include "host/app_events.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

CAppEventHandler::CAppEventHandler() {
  NotBuilt("CAppEventHandler::CAppEventHandler");
}

CAppEventHandler::~CAppEventHandler() = default;

void CAppEventHandler::DeactivateToolbar(bool bKeepVisible) {
  (void)bKeepVisible;
  NotBuilt("CAppEventHandler::DeactivateToolbar");
}

void CAppEventHandler::UpdateToolbar(const std::shared_ptr<platform::Workbook>& wkbBook, const std::optional<platform::Window>& wndNew) {
  (void)wkbBook; (void)wndNew;
  NotBuilt("CAppEventHandler::UpdateToolbar");
}

void CAppEventHandler::SetGlobalSheetRefs(const std::shared_ptr<platform::Workbook>& wkb) {
  (void)wkb;
  NotBuilt("CAppEventHandler::SetGlobalSheetRefs");
}

void CAppEventHandler::ClearGlobalRefs() {
  NotBuilt("CAppEventHandler::ClearGlobalRefs");
}

void CAppEventHandler::WorkbookBeforePrint(platform::Workbook& Wb, bool& Cancel) {
  (void)Wb; (void)Cancel;
  NotBuilt("CAppEventHandler::WorkbookBeforePrint");
}

void CAppEventHandler::WorkbookOpen(platform::Workbook& Wb) {
  (void)Wb;
  NotBuilt("CAppEventHandler::WorkbookOpen");
}

void CAppEventHandler::WorkbookBeforeSave(platform::Workbook& Wb, bool SaveAsUI, bool& Cancel) {
  (void)Wb; (void)SaveAsUI; (void)Cancel;
  NotBuilt("CAppEventHandler::WorkbookBeforeSave");
}

void CAppEventHandler::WorkbookBeforeClose(platform::Workbook& Wb, bool& Cancel) {
  (void)Wb; (void)Cancel;
  NotBuilt("CAppEventHandler::WorkbookBeforeClose");
}

void CAppEventHandler::WindowActivate(platform::Workbook& Wb, platform::Window& Wn) {
  (void)Wb; (void)Wn;
  NotBuilt("CAppEventHandler::WindowActivate");
}

void CAppEventHandler::SheetActivate(platform::Worksheet& Sh) {
  (void)Sh;
  NotBuilt("CAppEventHandler::SheetActivate");
}

void CAppEventHandler::WorkbookAddinInstall(platform::Workbook& Wb) {
  (void)Wb;
  NotBuilt("CAppEventHandler::WorkbookAddinInstall");
}

void CAppEventHandler::WorkbookAddinUninstall(platform::Workbook& Wb) {
  (void)Wb;
  NotBuilt("CAppEventHandler::WorkbookAddinUninstall");
}

void CAppEventHandler::CountOpenBooks(bool bCheckConnected) {
  (void)bCheckConnected;
  NotBuilt("CAppEventHandler::CountOpenBooks");
}

CAppEventHandler* AppEvents() {
  NotBuilt("AppEvents");
}

}  // namespace velmora
