// FTransactionAdd asks how many empty rows to add to a transaction table (1 to 9999),
// where (before the selected row or at the bottom) and, on account data sheets, which
// transaction type they get. It writes nothing to the book: choosing "before the selected
// row" selects that entire row so the user sees where the rows will go, and OK and Cancel
// give the user's own selection back before hiding the dialog. The close box counts as
// Cancel.
//
// The caller loads it over the host window, fills the type list (SetTrnTypeList, maybe
// DisableTrnTypeBox), decides whether optBeforeSelected is available, shows it, reads bOK
// and, after OK, sTrnType, lQuantity and lBeforeRow, and unloads it.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "foundation/sheet_protection.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace velmora {

class FTransactionAdd : public platform::Form {
 public:
  FTransactionAdd();

  bool bOK() const { return mbOK; }
  // Fills the type box with the texts and selects the item lIndex (0-based).
  void SetTrnTypeList(const std::vector<std::string>& vTrnTypeList, long lIndex);
  // Greys the type box and its label and takes the box out of the tab order.
  void DisableTrnTypeBox();
  std::string sTrnType() const;
  // The number in the quantity box when it is valid, otherwise 1.
  long lQuantity() const;
  // The row chosen with optBeforeSelected; 0 when the rows go to the bottom.
  long lBeforeRow() const;

  platform::Label* lblTrnType = nullptr;
  platform::ComboBox* cboTrnType = nullptr;
  platform::Label* lblQuantity = nullptr;
  platform::TextBox* txtQuantity = nullptr;
  platform::ScrollBar* scrlUpDown = nullptr;
  platform::Label* Label1 = nullptr;
  platform::OptionButton* optBeforeSelected = nullptr;
  platform::OptionButton* optBottom = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;

 private:
  void Form_Activate();
  void txtQuantity_KeyPress(int& iKeyAscii);
  void txtQuantity_KeyDown(int& iKeyCode);
  void txtQuantity_Change();
  void scrlUpDown_Change();
  void optBeforeSelected_Click();
  void optBottom_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  // Whether the quantity box holds a whole number from 1 to 9999, and which.
  bool bValidQuantity(long& lValue) const;

  bool mbOK = false;
  long mlRow = 0;
  TSavedSelection mudtSelection;
  // Set while the quantity box moves the spin control, so the spin does not write back.
  bool mbBusy = false;
};

}  // namespace velmora
