/*
 * Implements the edit/move dialog. SetParams takes the rows, the shared category list and the
 * sheet offset, derives a caption and type common to the rows, and fills the controls. Change
 * events and moves set bits in mlChanges, which UpdateButtons reads to enable Up, Down and OK. OK
 * copies the typed caption and chosen type into mclsResult and tests them against a trial copy of
 * the whole list; the form hides only when they pass. Moves act at once, swapping sheet rows and
 * list entries, and keep mvRows on the rows' new positions.
 */
#include "income/FISCatEdit.h"

#include <algorithm>
#include <optional>

#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/window_support.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"

namespace velmora {

FISCatEdit::FISCatEdit() : platform::Form("FISCatEdit", "Edit/Move Rows") {
  Label1 = &AddControl<platform::Label>("Label1");
  Label1->SetCaption("&Caption:");
  txtCaption = &AddControl<platform::TextBox>("txtCaption");
  Label2 = &AddControl<platform::Label>("Label2");
  Label2->SetCaption("&Type:");
  cboType = &AddControl<platform::ComboBox>("cboType");
  cboType->SetStyle(platform::ComboStyle::kDropdownList);
  cmdUp = &AddControl<platform::CommandButton>("cmdUp");
  cmdUp->SetCaption("Move &Up");
  cmdDown = &AddControl<platform::CommandButton>("cmdDown");
  cmdDown->SetCaption("Move &Down");
  cmdOK = &AddOKButton(*this);
  cmdCancel = &AddCancelButton(*this);
  // The caption box first, so it has the focus unless the rows are mixed.
  int iTab = 0;
  for (platform::Control* ctl :
       std::initializer_list<platform::Control*>{txtCaption, cboType, cmdUp, cmdDown, cmdOK, cmdCancel, Label1, Label2})
    ctl->SetTabIndex(iTab++);
  UseDialogFont(*this);

  OnActivate = [this] { Form_Activate(); };
  txtCaption->OnChange = [this] { txtCaption_Change(); };
  cboType->OnClick = [this] { cboType_Click(); };
  cmdUp->OnClick = [this] { MoveRows(true); };
  cmdDown->OnClick = [this] { MoveRows(false); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  CloseBoxCancels(*this, [this] { cmdCancel_Click(); });
}

void FISCatEdit::SetParams(const std::vector<long>& vRows, const CollectionPtr<CISCategory>& colCategories,
                           long lHeaderRow) {
  mvRows = vRows;
  // Sorting makes front() and back() the topmost and bottommost rows, which UpdateButtons and
  // MoveRows rely on. vRows must not be empty, because front() is read next.
  std::sort(mvRows.begin(), mvRows.end());
  mcolCategories = colCategories;
  mlHeaderRow = lHeaderRow;

  mclsStored->Copy(*mcolCategories->Item(mvRows.front()));
  bool bMixedCaptions = false;
  for (size_t i = 1; i < mvRows.size(); ++i) {
    const CISCategory& entry = *mcolCategories->Item(mvRows[i]);
    if (entry.sCaption != mclsStored->sCaption) bMixedCaptions = true;
    // Any type that differs from the first row's turns the stored type into rtNone, meaning no
    // common type. Differing captions blank the stored caption after the loop.
    if (entry.enType != mclsStored->enType) mclsStored->enType = rtNone;
  }
  if (bMixedCaptions) mclsStored->sCaption.clear();

  mvTypes = {rtItem, rtTotal1, rtHeader, rtTotal2, rtTotal3};
  // Only mixed types get the rtNone entry, placed first so the blank line opens selected; a single
  // common type gets the five real types only.
  if (mclsStored->enType == rtNone) mvTypes.insert(mvTypes.begin(), rtNone);
  cboType->Clear();
  for (long t : mvTypes) cboType->AddItem(sISRowTypeCaption(t));
  const auto it = std::find(mvTypes.begin(), mvTypes.end(), mclsStored->enType);
  SetListIndexSilently(*cboType, it == mvTypes.end() ? -1 : static_cast<long>(it - mvTypes.begin()));

  txtCaption->SetText(mclsStored->sCaption);
  txtCaption->SetSelStart(0);
  txtCaption->SetSelLength(static_cast<int>(txtCaption->Text().size()));
  mbMixed = mclsStored->enType == rtNone || bMixedCaptions;
  UpdateButtons();
  // Cleared after the controls are filled, so nothing set while filling them counts as a change by
  // the user.
  mlChanges = 0;
}

void FISCatEdit::ReadResult(std::vector<long>& vRows, std::shared_ptr<CISCategory>& clsResult, long& lChanges) const {
  vRows = mvRows;
  clsResult = mclsResult;
  lChanges = mlChanges;
}

long FISCatEdit::lChosenType() const {
  const int i = cboType->ListIndex();
  // Maps the combo position back through mvTypes, because the list may or may not start with the
  // rtNone entry. No selection reads as rtNone.
  return i >= 0 && i < static_cast<int>(mvTypes.size()) ? mvTypes[static_cast<size_t>(i)] : rtNone;
}

void FISCatEdit::UpdateButtons() {
  IgnoreErrors([&] { cmdUp->SetEnabled(mvRows.front() > 1); });
  // The last entry is the Unallocated row, so Down stops one row above it. With 6 entries, a block
  // ending at 5 cannot move down.
  IgnoreErrors([&] { cmdDown->SetEnabled(mvRows.back() < mcolCategories->Count() - 1); });
  IgnoreErrors([&] {
    // An empty caption blocks OK unless the type is Group header. For several rows it blocks only
    // once the caption has been edited, because an untouched blank caption means each row keeps
    // its own.
    const bool bDisabled = txtCaption->Text().empty() && lChosenType() != rtHeader &&
                           (mvRows.size() == 1 || (mlChanges & cecCaption) != 0);
    cmdOK->SetEnabled(!bDisabled);
  });
}

void FISCatEdit::Form_Activate() {
  // The blank row of an empty table is "mixed" too, but with OK disabled (no caption yet):
  // a disabled button cannot take the focus, which stays on the caption.
  if (mbMixed && cmdOK->Enabled()) cmdOK->SetFocus();
}

void FISCatEdit::txtCaption_Change() {
  // This flag is never cleared, so a caption typed and then erased still counts as changed.
  mlChanges |= cecCaption;
  UpdateButtons();
}

void FISCatEdit::cboType_Click() {
  if (lChosenType() != mclsStored->enType) {
    mlChanges |= cecType;
  } else {
    // Choosing the stored type again clears the flag, so a type that is changed and then changed
    // back counts as no change.
    mlChanges &= ~static_cast<long>(cecType);
  }
  UpdateButtons();
}

void FISCatEdit::cmdCancel_Click() {
  mbOK = false;
  Hide();
}

std::string sCaptionNotTextProblem(const std::string& sCaption) {
  const platform::TypedEntry entry = platform::ParseTypedEntry(sCaption);
  if (entry.is_formula || entry.value.IsString() || entry.value.IsEmpty()) return {};
  return "Invalid category: \"" + sCaption + "\" - a cell would not keep this caption as a text.";
}

bool FISCatEdit::bValidate(std::string& sMessage) const {
  // Applies the edit to the chosen rows of a copy of the whole list: the type only when one was
  // chosen, the caption only when it was edited. Checking the full copy catches clashes with rows
  // outside the selection.
  std::vector<CISCategory> vTest(static_cast<size_t>(mcolCategories->Count()));
  for (long i = 1; i <= mcolCategories->Count(); ++i) {
    CISCategory& entry = vTest[static_cast<size_t>(i - 1)];
    entry.Copy(*mcolCategories->Item(i));
    if (std::find(mvRows.begin(), mvRows.end(), i) == mvRows.end()) continue;
    if (mclsResult->enType != rtNone) entry.enType = mclsResult->enType;
    if (mlChanges & cecCaption) entry.sCaption = mclsResult->sCaption;
  }
  for (size_t i = 0; i < vTest.size(); ++i) {
    const CISCategory& entry = vTest[i];
    if (entry.sCaption.empty() && entry.enType != rtHeader) {
      sMessage = "The caption can not be empty";
      return false;
    }
    if (!entry.sCaption.empty() && entry.sCaption.front() == '=') {
      sMessage = "The caption can not start with \"=\"";
      return false;
    }
    // Only Category rows are checked for the reserved name, text-ness and duplicates, so headers
    // and totals may share captions.
    if (entry.enType != rtItem) continue;
    if (platform::EqualsFoldingCase(entry.sCaption, "Unallocated")) {
      sMessage = "Invalid category: \"" + entry.sCaption + "\" - the caption is reserved for unallocated transactions.";
      return false;
    }
    // Only the rows being changed: a book may already hold such a caption from before.
    const bool bChanged = std::find(mvRows.begin(), mvRows.end(), static_cast<long>(i + 1)) != mvRows.end();
    if (bChanged && !(sMessage = sCaptionNotTextProblem(entry.sCaption)).empty()) return false;
    for (size_t j = i + 1; j < vTest.size(); ++j) {
      // A case-insensitive pairwise check; the message names the earlier entry. For example,
      // renaming Food (4) to "rent" while Rent is at 3 gives "Duplicate category: Rent".
      if (vTest[j].enType == rtItem && platform::EqualsFoldingCase(vTest[j].sCaption, entry.sCaption)) {
        sMessage = "Duplicate category: " + entry.sCaption;
        return false;
      }
    }
  }
  return true;
}

void FISCatEdit::cmdOK_Click() {
  // Filled first, because bValidate reads mclsResult.
  mclsResult->sCaption = txtCaption->Text();
  mclsResult->enType = lChosenType();
  if ((mlChanges & (cecCaption | cecType)) == 0) {
    // Confirming nothing but moves counts; confirming nothing at all does not.
    mbOK = mlChanges != 0;
    Hide();
    return;
  }
  std::string sMessage;
  if (bValidate(sMessage)) {
    mbOK = true;
    Hide();
    return;
  }
  // On a refusal the dialog stays open, with the caption selected for retyping.
  lMsgBox(sMessage, platform::kVbExclamation);
  txtCaption->SelectAll();
  txtCaption->SetFocus();
}

void FISCatEdit::MoveRows(bool bUp) {
  bool bScreen = false;
  DisableScreenUpdating(bScreen);
  mlChanges |= cecMoved;
  (bUp ? cmdUp : cmdDown)->SetEnabled(false);
  const auto ws = ActiveSheetOf(*gxlApp);
  const long d = bUp ? -1 : 1;
  std::vector<long*> vOrder;
  // Pointers into mvRows let each position be updated in place. Moving down walks from the bottom,
  // so each row swaps with the neighbour the previous swap left next to it. Moving rows 3, 4, 5 up
  // passes the row above the block down one swap at a time: Salary, Home, Rent, Food, Home total
  // becomes Salary, Rent, Food, Home total, Home.
  for (long& p : mvRows) vOrder.push_back(&p);
  if (!bUp) std::reverse(vOrder.begin(), vOrder.end());
  CISCategory spare;
  for (long* pp : vOrder) {
    const long p = *pp;
    const int r = static_cast<int>(mlHeaderRow + p);
    // Whole rows change places without the clipboard, which stays the user's.
    if (bUp) {
      // Inserting at r-1 pushes the moving row to r+1. Copying it into the new blank row and
      // deleting its old place leaves it just above its former neighbour.
      ws->InsertRows(r - 1, 1);
      ws->Rows(r + 1, r + 1).CopyTo(ws->Rows(r - 1, r - 1), platform::PasteType::All);
      ws->DeleteRows(r + 1, 1);
    } else {
      // Moving down, the blank row at r pushes the neighbour below to r+2. That neighbour is
      // copied up and deleted, so it ends above the moving row.
      ws->InsertRows(r, 1);
      ws->Rows(r + 2, r + 2).CopyTo(ws->Rows(r, r), platform::PasteType::All);
      ws->DeleteRows(r + 2, 1);
    }
    CISCategory& here = *mcolCategories->Item(p);
    CISCategory& there = *mcolCategories->Item(p + d);
    // Entries swap their contents through a spare, so each position in the collection keeps its
    // object and only the data moves.
    spare.Copy(there);
    there.Copy(here);
    here.Copy(spare);
    *pp = p + d;
  }
  std::optional<platform::Range> rngRows;
  for (long p : mvRows) {
    const platform::Range row = ws->Cells(static_cast<int>(mlHeaderRow + p), 1).EntireRow();
    rngRows = rngRows ? platform::Union(*rngRows, row) : row;
  }
  rngRows->Select();
  // One row of context above the rows and three below them stay in view.
  const long f = mlHeaderRow + mvRows.front();
  const long l = mlHeaderRow + mvRows.back();
  if (gxlApp->lScrollRow() > f - 1) gxlApp->SetScrollRow(std::max(1L, f - 1));
  const long n = gxlApp->lVisibleRowCount();
  // The new scroll row puts the last row three rows above the visible count. For example, with 20
  // visible rows, scroll row 10 and last row 28, the scroll row becomes 11.
  if (l > n + gxlApp->lScrollRow() - 3) gxlApp->SetScrollRow(l + 3 - n);
  UpdateButtons();
  RestoreScreenUpdating(bScreen);
}

}  // namespace velmora
