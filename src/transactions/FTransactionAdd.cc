/*
 * Builds the add-rows dialog and routes every control event to a handler, so all state changes go
 * through those handlers. The quantity box and the spin control mirror each other. The spin holds
 * the negated quantity, and a value of 0 means there is no valid quantity. mbBusy keeps the two
 * from echoing each other's updates. The caller's selection is saved when "before the selected
 * row" is clicked, and bottom, OK and Cancel restore it.
 */
#include "transactions/FTransactionAdd.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/window_support.h"
#include "platform/values/conversions.h"

namespace velmora {

namespace {

// Bounds both the text validation and the spin's range.
constexpr long kMaxQuantity = 9999;

}  // namespace

FTransactionAdd::FTransactionAdd() : platform::Form("FTransactionAdd", "Add Transactions") {
  lblTrnType = &AddControl<platform::Label>("lblTrnType");
  lblTrnType->SetCaption("&Transaction type:");
  cboTrnType = &AddControl<platform::ComboBox>("cboTrnType");
  cboTrnType->SetStyle(platform::ComboStyle::kDropdownList);
  lblQuantity = &AddControl<platform::Label>("lblQuantity");
  lblQuantity->SetCaption("&Quantity to add:");
  txtQuantity = &AddControl<platform::TextBox>("txtQuantity");
  txtQuantity->SetText("1");
  scrlUpDown = &AddControl<platform::ScrollBar>("scrlUpDown");
  scrlUpDown->SetOrientation(platform::Orientation::kVertical);
  Label1 = &AddControl<platform::Label>("Label1");
  Label1->SetCaption("Where to add:");
  optBeforeSelected = &AddControl<platform::OptionButton>("optBeforeSelected");
  optBeforeSelected->SetCaption("Before the &selected row");
  optBottom = &AddControl<platform::OptionButton>("optBottom");
  optBottom->SetCaption("At the &bottom");
  // Captions with & give Alt-key access to the controls.
  cmdOK = &AddOKButton(*this);
  cmdCancel = &AddCancelButton(*this);
  UseDialogFont(*this);

  OnActivate = [this] { Form_Activate(); };
  txtQuantity->OnKeyPress = [this](int& iKeyAscii) { txtQuantity_KeyPress(iKeyAscii); };
  txtQuantity->OnKeyDown = [this](int& iKeyCode, int) { txtQuantity_KeyDown(iKeyCode); };
  txtQuantity->OnChange = [this] { txtQuantity_Change(); };
  scrlUpDown->OnChange = [this] { scrlUpDown_Change(); };
  optBeforeSelected->OnClick = [this] { optBeforeSelected_Click(); };
  optBottom->OnClick = [this] { optBottom_Click(); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  // Closing the window takes the Cancel path, so bOK stays false.
  CloseBoxCancels(*this, [this] { cmdCancel_Click(); });
}

void FTransactionAdd::SetTrnTypeList(const std::vector<std::string>& vTrnTypeList, long lIndex) {
  // Clearing first keeps a second call from appending to the earlier list.
  cboTrnType->Clear();
  for (const std::string& sType : vTrnTypeList) cboTrnType->AddItem(sType);
  SetListIndexSilently(*cboTrnType, lIndex);
}

void FTransactionAdd::DisableTrnTypeBox() { EnableInputControl(false, *lblTrnType, *cboTrnType); }

std::string FTransactionAdd::sTrnType() const { return cboTrnType->Text(); }

long FTransactionAdd::lQuantity() const {
  long lValue = 1;
  return bValidQuantity(lValue) ? lValue : 1;
}

// When there was no selection to read, mlRow keeps its earlier value, which starts at 0 and then
// means the bottom.
long FTransactionAdd::lBeforeRow() const { return optBeforeSelected->Value() ? mlRow : 0; }

bool FTransactionAdd::bValidQuantity(long& lValue) const {
  const platform::Variant vText(txtQuantity->Text());
  if (!platform::IsNumericValue(vText)) return false;
  // Compared before converting, so a long run of digits cannot overflow.
  const double dValue = std::nearbyint(platform::CDbl(vText));
  // "0" and "10000" fail here; lValue is left untouched on failure.
  if (dValue < 1 || dValue > kMaxQuantity) return false;
  lValue = static_cast<long>(dValue);
  return true;
}

void FTransactionAdd::Form_Activate() {
  // The range from -9999 to 0 maps the quantities 1 to 9999 onto negative values; -1 stands for
  // the starting quantity of 1.
  scrlUpDown->SetMin(-static_cast<int>(kMaxQuantity));
  scrlUpDown->SetMax(0);
  scrlUpDown->SetValue(-1);
  // Dropping any saved selection keeps an earlier showing's selection from being restored.
  ClearSavedSelection(mudtSelection);
  optBottom->SetValue(true);
  // Selected text is replaced by the first keystroke.
  txtQuantity->SelectAll();
}

void FTransactionAdd::txtQuantity_KeyPress(int& iKeyAscii) {
  if (iKeyAscii == platform::kKeyBack) return;
  // Zeroing the key discards it, so only digits and Backspace can be typed; pasted text is still
  // checked in bValidQuantity.
  if (iKeyAscii < '0' || iKeyAscii > '9') iKeyAscii = 0;
}

void FTransactionAdd::txtQuantity_KeyDown(int& iKeyCode) {
  long lValue = 0;
  if (iKeyCode == platform::kKeyUp) {
    // For example, a box holding "12" moves the spin to -13. Invalid text starts again at 1.
    lValue = bValidQuantity(lValue) ? std::min(lValue + 1, kMaxQuantity) : 1;
  } else if (iKeyCode == platform::kKeyDown) {
    // lQuantity falls back to 1, so Down never goes below 1.
    lValue = std::max(lQuantity() - 1, 1L);
  } else {
    return;
  }
  // The arrow key is swallowed once it has been handled.
  iKeyCode = 0;
  scrlUpDown->SetValue(-static_cast<int>(lValue));
}

void FTransactionAdd::scrlUpDown_Change() {
  if (mbBusy) return;
  const int iValue = scrlUpDown->Value();
  // Values of 0 or more carry no quantity, so an invalid box is not overwritten.
  if (iValue >= 0) return;
  txtQuantity->SetText(std::to_string(-iValue));
  txtQuantity->SelectAll();
}

void FTransactionAdd::txtQuantity_Change() {
  long lValue = 0;
  const bool bValid = bValidQuantity(lValue);
  MarkInputValid(*txtQuantity, bValid);
  // Without mbBusy, scrlUpDown_Change would rewrite the text and select it all while the user is
  // typing.
  mbBusy = true;
  // Wrapped so that a failure here still lets mbBusy be cleared and the OK button be updated.
  IgnoreErrors([&] { scrlUpDown->SetValue(bValid ? -static_cast<int>(lValue) : 0); });
  mbBusy = false;
  cmdOK->SetEnabled(bValid);
}

void FTransactionAdd::optBeforeSelected_Click() {
  if (gxlApp == nullptr) return;
  // The selection is saved before the whole row is selected, so bottom, OK and Cancel can restore
  // it.
  SaveSelection(mudtSelection);
  const auto rngSelection = gxlApp->Selection();
  if (!rngSelection) return;
  // The first row of the selection decides where the rows go.
  mlRow = rngSelection->Row();
  rngSelection->Parent()->Cells(static_cast<int>(mlRow), 1).EntireRow().Select();
}

void FTransactionAdd::optBottom_Click() { RestoreSelection(mudtSelection); }

void FTransactionAdd::cmdOK_Click() {
  mbOK = true;
  IgnoreErrors([&] { RestoreSelection(mudtSelection); });
  // Hides rather than unloads, so the caller can still read the results.
  Hide();
}

void FTransactionAdd::cmdCancel_Click() {
  mbOK = false;
  IgnoreErrors([&] { RestoreSelection(mudtSelection); });
  Hide();
}

}  // namespace velmora
