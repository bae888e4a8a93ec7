#include "foundation/long_operation.h"

#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"

namespace velmora {
namespace {

long mlSavedCalculation = 0;
bool mbCalculationSaved = false;
long mlSavedReferenceStyle = 0;  // 0 until the first Begin

}  // namespace

TFoundationHooks gHooks;

void BeginLongOperation(bool bKeepCalculation) {
  gxlApp->SetCursor(xlDefault);
  gxlApp->SetDisplayAlerts(false);
  gxlApp->SetEnableEvents(false);
  gxlApp->SetEnableCancelKey(xlErrorHandler);
  // A nested Begin keeps the mode the outermost one saved.
  if (!bKeepCalculation && !mbCalculationSaved) {
    mlSavedCalculation = gxlApp->lCalculation();
    mbCalculationSaved = true;
    gxlApp->SetCalculation(xlCalculationManual);
  }
  mlSavedReferenceStyle = gxlApp->lReferenceStyle();
  gbReady = false;
}

void EndLongOperation(bool bKeepCalculation, bool bKeepScreenOff) {
  // An Esc pressed at the end of the command must not reach the host afterwards.
  IgnoreErrors([] { sFlushKeyPress(glExcelHwnd); });
  IgnoreErrors([] { gxlApp->SetStatusBar(platform::Variant(false)); });
  if (!bKeepCalculation) {
    IgnoreErrors([] {
      if (mbCalculationSaved) {
        gxlApp->SetCalculation(mlSavedCalculation);
        mbCalculationSaved = false;
      } else {
        gxlApp->SetCalculation(xlCalculationAutomatic);
      }
    });
  }
  // The command states follow a cell selection only; with a chart or shape selected the
  // refresh is skipped.
  IgnoreErrors([] {
    if (gHooks.UpdateControlsForSelection && gxlApp->Selection()) gHooks.UpdateControlsForSelection();
  });
  if (!bKeepScreenOff) IgnoreErrors([] { gxlApp->SetScreenUpdating(true); });
  IgnoreErrors([] { gxlApp->SetDisplayAlerts(true); });
  IgnoreErrors([] { gxlApp->SetEnableEvents(true); });
  IgnoreErrors([] { gxlApp->SetEnableCancelKey(xlInterrupt); });
  IgnoreErrors([] { gxlApp->SetCursor(xlDefault); });
  IgnoreErrors([] {
    bool known = mlSavedReferenceStyle == xlA1 || mlSavedReferenceStyle == xlR1C1;
    gxlApp->SetReferenceStyle(known ? mlSavedReferenceStyle : xlA1);
  });
  gbReady = true;
}

void DisableScreenUpdating(bool& bSaved) {
  bSaved = gxlApp->bScreenUpdating();
  gxlApp->SetScreenUpdating(false);
}

void RestoreScreenUpdating(bool bSaved) { gxlApp->SetScreenUpdating(bSaved); }

void ResetLongOperationFrame() {
  mlSavedCalculation = 0;
  mbCalculationSaved = false;
  mlSavedReferenceStyle = 0;
}

}  // namespace velmora
