/*
 * Builds the category caption editor: a list view holding the item-type categories, edited in
 * place. Each item's key ties it to its position in the source collection, and GetNewCategories
 * parses that position back into lOrdNumber. StartEdit hooks the label edit with the dialog as its
 * callback. lsvCats_AfterLabelEdit then checks the typed text and records an undo step, and
 * AfterLabelEvent drops an item left empty. Accepted adds and renames, and deletes of non-empty
 * items, push steps on mcolUndo, and UndoStep pops the latest first. OK and Cancel only set mbOK
 * and hide the dialog.
 */
#include "income/FAddCategory.h"

#include <memory>

#include "foundation/application_host.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "foundation/window_support.h"
#include "income/FISCatEdit.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/case_fold.h"

namespace velmora {

namespace {

// Virtual-key codes seen in the list's KeyDown: F2 113, Insert 45, Delete 46. Ctrl+Z reaches
// KeyPress as the control character 26.
constexpr int kKeyF2 = 113;
constexpr int kKeyInsert = 45;
constexpr int kKeyDelete = 46;
constexpr int kCharCtrlZ = 26;
// GetNewCategories reads the index after these three characters; items added in the dialog carry
// an empty key.
constexpr const char* kKeyPrefix = "old";

}  // namespace

FAddCategory::FAddCategory() : platform::Form("FAddCategory", "Add/Edit Categories") {
  Label1 = &AddControl<platform::Label>("Label1");
  Label1->SetCaption("Transaction categories:");
  lsvCats = &AddControl<platform::ListView>("lsvCats");
  // Edits start only from the dialog, which hooks the end of each one.
  lsvCats->SetLabelEdit(platform::LabelEditMode::kManual);
  lsvCats->SetHideSelection(false);
  cmdAdd = &AddControl<platform::CommandButton>("cmdAdd");
  cmdAdd->SetCaption("&Add");
  cmdEdit = &AddControl<platform::CommandButton>("cmdEdit");
  cmdEdit->SetCaption("&Edit");
  cmdDelete = &AddControl<platform::CommandButton>("cmdDelete");
  cmdDelete->SetCaption("&Delete");
  cmdUndo = &AddControl<platform::CommandButton>("cmdUndo");
  cmdUndo->SetCaption("&Undo");
  cmdOK = &AddControl<platform::CommandButton>("cmdOK");
  cmdOK->SetCaption("OK");
  cmdCancel = &AddCancelButton(*this);  // Esc anywhere in the dialog
  tmrTimer = &AddControl<platform::Timer>("tmrTimer");
  // The form's OnKeyPress sees Ctrl+Z whichever control has the focus.
  SetKeyPreview(true);

  OnLoad = [this] {
    lsvCats->ClearColumns();
    lsvCats->AddColumn("");
    tmrTimer->SetEnabled(false);
    tmrTimer->SetInterval(25);
    mcolUndo.clear();
  };
  OnActivate = [this] {
    UpdateButtons();
    FitColumn();
  };
  OnKeyPress = [this](int& iKeyAscii) {
    if (iKeyAscii == kCharCtrlZ) {
      // Zeroing the character swallows it, so the focused control does not receive it.
      iKeyAscii = 0;
      UndoStep();
    }
  };
  cmdAdd->OnClick = [this] { AddItem(); };
  cmdEdit->OnClick = [this] { EditItem(); };
  cmdDelete->OnClick = [this] { DeleteItem(); };
  cmdUndo->OnClick = [this] { UndoStep(); };
  cmdOK->OnClick = [this] {
    mbOK = true;
    Hide();
  };
  cmdCancel->OnClick = [this] {
    mbOK = false;
    Hide();
  };
  CloseBoxCancels(*this, [this] { cmdCancel->OnClick(); });
  lsvCats->OnKeyDown = [this](int& iKeyCode, int) {
    switch (iKeyCode) {
      case kKeyF2: EditItem(); break;
      case kKeyInsert: AddItem(); break;
      case kKeyDelete: DeleteItem(); break;
      default: return;
    }
    // Zeroing the code marks the key handled; any other key returns early and reaches the list
    // view unchanged.
    iKeyCode = 0;
  };
  // The edit starts on the timer's first tick, 25 ms after the double click, rather than inside
  // the double-click event; the tick disables the timer so it fires once.
  lsvCats->OnDblClick = [this] { tmrTimer->SetEnabled(true); };
  tmrTimer->OnTimer = [this] {
    tmrTimer->SetEnabled(false);
    EditItem();
  };
  lsvCats->OnAfterLabelEdit = [this](bool& bCancel, std::string& sNewText) {
    lsvCats_AfterLabelEdit(bCancel, sNewText);
  };
}

void FAddCategory::SetCategories(const CollectionPtr<CISCategory>& colCategories) {
  lsvCats->ClearItems();
  for (long i = 1; i <= colCategories->Count(); ++i) {
    const CISCategory& cat = *colCategories->Item(i);
    // The key carries the position in the whole collection. With a header first, the first item
    // "Salary" becomes "old2".
    if (cat.enType == rtItem) lsvCats->AddItem(cat.sCaption, kKeyPrefix + std::to_string(i));
  }
}

CollectionPtr<CISCategory> FAddCategory::GetNewCategories() const {
  auto col = NewCollection<CISCategory>();
  for (int i = 1; i <= lsvCats->ItemCount(); ++i) {
    const platform::ListItem& item = lsvCats->Item(i);
    auto cat = std::make_shared<CISCategory>();
    cat->enType = rtItem;
    cat->sCaption = item.Text();
    const std::string& sKey = item.Key();
    // "old3" gives 3. A key of "old" alone makes stol throw and yields 0. An empty key leaves
    // lOrdNumber as constructed.
    if (sKey.compare(0, 3, kKeyPrefix) == 0) {
      try {
        cat->lOrdNumber = std::stol(sKey.substr(3));
      } catch (const std::exception&) {
        cat->lOrdNumber = 0;
      }
    }
    col->Add(cat);
  }
  return col;
}

void FAddCategory::UpdateButtons() {
  const bool bAny = lsvCats->ItemCount() > 0;
  cmdEdit->SetEnabled(bAny);
  cmdDelete->SetEnabled(bAny);
  cmdUndo->SetEnabled(!mcolUndo.empty());
}

void FAddCategory::FitColumn() {
  if (lsvCats->ColumnCount() < 1) return;
  // The column fills the list's width less a margin, which is larger when the vertical scroll bar
  // takes room.
  const double dMargin = lsvCats->VerticalScrollBarShown() ? 350 : 125;
  lsvCats->Column(1).width = lsvCats->Width() - dMargin;
}

void FAddCategory::StartEdit() {
  lsvCats->Refresh();
  HookLabelEdit(*lsvCats, *this);
  // When no edit starts, the hook is removed at once, so none is left waiting for an edit that
  // never ends.
  if (!lsvCats->StartLabelEdit()) UnhookLabelEdit();
}

void FAddCategory::AddItem() {
  platform::ListItem& item = lsvCats->AddItem("");
  // Selecting the new empty item lets the edit start on it, and lets AfterLabelEvent delete it if
  // it stays empty.
  lsvCats->SetSelectedItem(&item);
  FitColumn();
  lsvCats->SetFocus();
  StartEdit();
}

void FAddCategory::EditItem() {
  if (lsvCats->SelectedItem() == nullptr) return;
  lsvCats->SetFocus();
  StartEdit();
}

std::string FAddCategory::sCaptionProblem(const std::string& sText) const {
  if (sText.rfind('=', 0) == 0) return "The caption can not start with \"=\"";
  if (platform::EqualsFoldingCase(sText, "Unallocated"))
    return "Invalid category: \"" + sText + "\" - the caption is reserved for unallocated transactions.";
  if (std::string sProblem = sCaptionNotTextProblem(sText); !sProblem.empty()) return sProblem;
  // Skipping the edited item lets it take its own caption in other letter case, such as "FOOD" for
  // "Food".
  const platform::ListItem* edited = lsvCats->EditedItem();
  for (int i = 1; i <= lsvCats->ItemCount(); ++i) {
    const platform::ListItem& item = lsvCats->Item(i);
    if (&item != edited && platform::EqualsFoldingCase(item.Text(), sText)) return "Duplicate category: " + sText;
  }
  return {};
}

void FAddCategory::lsvCats_AfterLabelEdit(bool& bCancel, std::string& sNewText) {
  // Empty text skips the caption rules; the branches below decide what emptiness means.
  if (!sNewText.empty()) {
    const std::string sProblem = sCaptionProblem(sNewText);
    if (!sProblem.empty()) {
      lMsgBox(sProblem, platform::kVbExclamation);
      bCancel = true;
    }
  }
  if (bCancel) return;
  const platform::ListItem* item = lsvCats->EditedItem();
  const std::string sOld = item != nullptr ? item->Text() : std::string();
  if (!sOld.empty() && !sNewText.empty()) {
    // The exact comparison counts a change of letter case as a rename. When an empty new item
    // stays empty, nothing is recorded.
    if (sOld != sNewText) RecordStep(kEdited, sOld);
  } else if (!sOld.empty()) {
    bCancel = true;  // an existing caption cannot be emptied
  } else if (!sNewText.empty()) {
    RecordStep(kAdded, "");
  }
}

void FAddCategory::AfterLabelEvent() {
  const platform::ListItem* item = lsvCats->SelectedItem();
  // An item still empty after its edit, such as one added and then cancelled, is removed here.
  if (item != nullptr && item->Text().empty()) DeleteItem();
  UpdateButtons();
}

void FAddCategory::DeleteItem() {
  platform::ListItem* item = lsvCats->SelectedItem();
  if (lsvCats->ItemCount() == 0 || item == nullptr) return;
  // An empty item goes without an undo step.
  if (!item->Text().empty()) RecordStep(kDeleted, item->Text());
  lsvCats->RemoveItem(item->Index());
  FitColumn();
  UpdateButtons();
}

void FAddCategory::RecordStep(long enKind, const std::string& sText) {
  // During an edit the edited item supplies the index and key, otherwise the selected one does;
  // with neither, the step records index 0 and an empty key.
  const platform::ListItem* item = lsvCats->EditedItem() != nullptr ? lsvCats->EditedItem() : lsvCats->SelectedItem();
  TUndoStep step;
  step.enType = enKind;
  step.lNum = item != nullptr ? item->Index() : 0;
  step.sKey = item != nullptr ? item->Key() : std::string();
  step.sString = sText;
  mcolUndo.push_back(std::move(step));
  cmdUndo->SetEnabled(true);
}

void FAddCategory::UndoStep() {
  if (mcolUndo.empty()) return;
  const TUndoStep step = mcolUndo.back();
  platform::ListItem* selected = nullptr;
  switch (step.enType) {
    case kAdded:
      lsvCats->RemoveItem(static_cast<int>(step.lNum));
      // Undoing an add removes the item at its recorded index and selects the one above it, if
      // any.
      if (step.lNum >= 2) selected = &lsvCats->Item(static_cast<int>(step.lNum - 1));
      break;
    case kEdited:
      selected = &lsvCats->Item(static_cast<int>(step.lNum));
      selected->SetText(step.sString);
      break;
    // A deleted caption returns at its old index with its old key, so GetNewCategories again
    // reports where it came from.
    default: selected = &lsvCats->AddItem(step.sString, step.sKey, static_cast<int>(step.lNum)); break;
  }
  if (selected != nullptr) lsvCats->SetSelectedItem(selected);
  mcolUndo.pop_back();
  FitColumn();
  if (lsvCats->SelectedItem() != nullptr) lsvCats->SelectedItem()->EnsureVisible();
  UpdateButtons();
}

}  // namespace velmora
