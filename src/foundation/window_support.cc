#include "foundation/window_support.h"

#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "platform/values/conversions.h"

namespace velmora {

void SetListValidation(const platform::Range& rng, const std::string& sSource, const std::string& sErrorMessage) {
  rng.DeleteValidation();
  platform::ValidationRule rule;
  rule.type = platform::ValidationType::List;
  rule.alert_style = platform::ValidationAlertStyle::Stop;
  rule.formula1 = "=" + sSource;
  rule.ignore_blank = true;
  rule.in_cell_dropdown = true;
  rule.input_title = "";
  rule.error_title = "Velmora Accounts";
  rule.input_message = "";
  rule.error_message = sErrorMessage;
  rule.show_input = false;
  rule.show_error = true;
  rng.SetValidation(rule);
}

bool bBookIsConnected(platform::Workbook& wkb, bool bSilent) {
  gxlApp->SetEnableCancelKey(xlDisabled);
  bool connected = false;
  // No such macro, or macros switched off, simply means the book does not answer.
  IgnoreErrors([&] {
    std::string book = wkb.Name();
    std::string quoted;
    for (char c : book) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    connected = platform::CBool(gxlApp->Run("'" + quoted + "'!IsConnected"));
  });
  if (!connected && !bSilent) {
    gxlApp->lMsgBox("Spreadsheet " + wkb.Name() + " appears to be an Velmora Accounts Book, but " +
                        "it does not respond to macro requests. Please ensure that macros are allowed to run in "
                        "this spreadsheet.",
                    16);
  }
  gxlApp->SetEnableCancelKey(xlErrorHandler);
  return connected;
}

}  // namespace velmora
