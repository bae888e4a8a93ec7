#include "foundation/application_adapter.h"

#include "foundation/errors.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/host_error.h"

namespace velmora {

std::string ApplicationHostAdapter::sHostVersion() { return app_.Version(); }

std::string ApplicationHostAdapter::sAddinBookName() {
  auto book = app_.ThisWorkbook();
  return book ? book->Name() : std::string();
}

bool ApplicationHostAdapter::bScreenUpdating() { return app_.ScreenUpdating(); }
void ApplicationHostAdapter::SetScreenUpdating(bool bOn) { app_.SetScreenUpdating(bOn); }

long ApplicationHostAdapter::lMsgBox(const std::string& sPrompt, long lStyle) {
  return platform::MsgBox(sPrompt, static_cast<int>(lStyle), "Velmora Accounts");
}

long ApplicationHostAdapter::lCursor() { return app_.Cursor(); }
void ApplicationHostAdapter::SetCursor(long lCursor) { app_.SetCursor(static_cast<int>(lCursor)); }
bool ApplicationHostAdapter::bDisplayAlerts() { return app_.DisplayAlerts(); }
void ApplicationHostAdapter::SetDisplayAlerts(bool bOn) { app_.SetDisplayAlerts(bOn); }
bool ApplicationHostAdapter::bEnableEvents() { return app_.EnableEvents(); }
void ApplicationHostAdapter::SetEnableEvents(bool bOn) { app_.SetEnableEvents(bOn); }
long ApplicationHostAdapter::lEnableCancelKey() { return app_.EnableCancelKey(); }
void ApplicationHostAdapter::SetEnableCancelKey(long lMode) { app_.SetEnableCancelKey(static_cast<int>(lMode)); }
long ApplicationHostAdapter::lCalculation() { return app_.Calculation(); }
void ApplicationHostAdapter::SetCalculation(long lMode) { app_.SetCalculation(static_cast<int>(lMode)); }

long ApplicationHostAdapter::lReferenceStyle() { return static_cast<long>(app_.GetReferenceStyle()); }
void ApplicationHostAdapter::SetReferenceStyle(long lStyle) { app_.SetReferenceStyle(static_cast<int>(lStyle)); }

void ApplicationHostAdapter::SetStatusBar(const platform::Variant& vText) { app_.SetStatusBar(vText); }

std::shared_ptr<platform::Workbook> ApplicationHostAdapter::ActiveWorkbook() { return app_.ActiveWorkbook(); }

void ApplicationHostAdapter::ActivateWorkbook(const std::shared_ptr<platform::Workbook>& wkb) {
  app_.Activate(Deref(wkb));
}

std::optional<platform::Range> ApplicationHostAdapter::Selection() {
  platform::Selection selection = app_.GetSelection();
  if (!selection.IsRange()) return std::nullopt;
  return selection.AsRange();
}

platform::Window ApplicationHostAdapter::ActiveWindow() {
  std::optional<platform::Window> window = app_.ActiveWindow();
  if (!window) throw platform::HostError(91, "Object variable or With block variable not set");
  return *window;
}

long ApplicationHostAdapter::lScrollRow() { return ActiveWindow().ScrollRow(); }
void ApplicationHostAdapter::SetScrollRow(long lRow) { ActiveWindow().SetScrollRow(static_cast<int>(lRow)); }
long ApplicationHostAdapter::lVisibleRowCount() { return ActiveWindow().VisibleRowCount(); }

long ApplicationHostAdapter::lZoom() { return ActiveWindow().Zoom(); }
void ApplicationHostAdapter::SetZoom(long lPercent) { ActiveWindow().SetZoom(static_cast<int>(lPercent)); }

std::shared_ptr<platform::Workbook> ApplicationHostAdapter::AddWorkbookFromTemplate(const std::string& sTemplatePath) {
  return app_.AddWorkbook(sTemplatePath);
}

std::vector<std::shared_ptr<platform::Workbook>> ApplicationHostAdapter::Workbooks() { return app_.Workbooks(); }

std::shared_ptr<platform::Workbook> ApplicationHostAdapter::Workbook(const std::string& sName) {
  // The host finds a book by its name regardless of letter case and raises for none.
  try {
    return app_.GetWorkbook(sName);
  } catch (const platform::HostError&) {
    return nullptr;
  }
}

void ApplicationHostAdapter::EndCopyMode() { app_.SetCutCopyMode(false); }

void ApplicationHostAdapter::OnUndo(const std::string& sText, const std::string& sProcedure) {
  app_.OnUndo(sText, sProcedure);
}
void ApplicationHostAdapter::OnRepeat(const std::string& sText, const std::string& sProcedure) {
  app_.OnRepeat(sText, sProcedure);
}

void ApplicationHostAdapter::MarkForPaste(const platform::Range& rng, long lMode) {
  if (lMode == xlCut) {
    app_.Cut(rng);
  } else {
    app_.Copy(rng);
  }
}

platform::Variant ApplicationHostAdapter::Run(const std::string& sMacro) { return app_.Run(sMacro); }

}  // namespace velmora
