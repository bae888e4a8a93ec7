/*
 * Builds the delete dialog's controls and sends all three buttons and the close box through
 * Answer. Answer records the pressed button, disables Confirm and hides the form, so the caller's
 * Show returns. SetReplaceCats fills the list once, storing each category's collection index as
 * item data. SetInfo rewrites the labels for each category shown, and lReplaceTo and lResult are
 * read after Show returns.
 */
#include "income/FISCatDelete.h"

#include <algorithm>

#include "foundation/types.h"
#include "foundation/window_support.h"

namespace velmora {

namespace {

constexpr const char* kPromptUses = "All the occurrences will be replaced with:";
constexpr const char* kPromptBudgets = "Its budget amounts will be added to:";

}  // namespace

FISCatDelete::FISCatDelete() : platform::Form("FISCatDelete", "Confirm Deleteting Category") {
  lblCategory = &AddControl<platform::Label>("lblCategory");
  lblCategory->SetCaption("Category");
  lblCatName = &AddControl<platform::Label>("lblCatName");
  lblCatName->SetCaption("xxx");
  lblInfoTimes = &AddControl<platform::Label>("lblInfoTimes");
  lblInfoTimes->SetCaption("is used Y times on Z accounts");
  lblOccurrences = &AddControl<platform::Label>("lblOccurrences");
  lblOccurrences->SetCaption(kPromptUses);
  cboReplace = &AddControl<platform::ComboBox>("cboReplace");
  cboReplace->SetStyle(platform::ComboStyle::kDropdownList);
  cmdConfirm = &AddControl<platform::CommandButton>("cmdConfirm");
  cmdConfirm->SetCaption("C&onfirm");
  cmdConfirm->SetDefault(true);
  cmdAll = &AddControl<platform::CommandButton>("cmdAll");
  cmdAll->SetCaption("Confirm &All");
  cmdCancel = &AddCancelButton(*this);
  UseDialogFont(*this);

  // Answer disables Confirm on every press, and SetInfo enables it again for the next category.
  cmdConfirm->OnClick = [this] { Answer(kConfirm); };
  cmdAll->OnClick = [this] { Answer(kConfirmAll); };
  cmdCancel->OnClick = [this] { Answer(kCancel); };
  CloseBoxCancels(*this, [this] { Answer(kCancel); });
}

void FISCatDelete::SetReplaceCats(const CollectionPtr<CISCategory>& colCategories, const std::vector<long>& vRows) {
  cboReplace->Clear();
  // The Unallocated entry is taken to be the collection's last entry. With 6 entries, for example,
  // row 0 answers 6.
  mlUnallocated = colCategories->Count();
  cboReplace->AddItem("Unallocated");
  cboReplace->SetItemData(0, mlUnallocated);
  // Starting at 1 and stopping before Count leaves out the last entry, which is already offered as
  // row 0. Group headers, totals and the categories in vRows are skipped.
  for (long i = 1; i < colCategories->Count(); ++i) {
    const CISCategory& cat = *colCategories->Item(i);
    if (cat.enType != rtItem || std::find(vRows.begin(), vRows.end(), i) != vRows.end()) continue;
    cboReplace->AddItem(cat.sCaption);
    cboReplace->SetItemData(cboReplace->ListCount() - 1, i);
  }
  SetListIndexSilently(*cboReplace, 0);
}

void FISCatDelete::SetInfo(const std::string& sCaption, long lUses, long lAccounts, bool bMoreRows) {
  lblCatName->SetCaption(sCaption);
  std::string sInfo;
  // With no counted uses, the category is shown as used only on the Budgets sheet, so the prompt
  // says its amounts are added rather than its occurrences replaced.
  if (lUses < 1) {
    sInfo = "is used on the Budgets sheet";
    lblOccurrences->SetCaption(kPromptBudgets);
  } else {
    sInfo = "is used " + std::to_string(lUses) + (lUses == 1 ? " time" : " times") + " on " +
            std::to_string(lAccounts) + (lAccounts == 1 ? " account" : " accounts");
    lblOccurrences->SetCaption(kPromptUses);
  }
  lblInfoTimes->SetCaption(sInfo);
  cmdAll->SetVisible(bMoreRows);
  cmdConfirm->SetEnabled(true);
}

long FISCatDelete::lReplaceTo() const {
  const int lIndex = cboReplace->ListIndex();
  // No selection (-1) also falls back to Unallocated.
  if (lIndex < 1) return mlUnallocated;
  return cboReplace->ItemData(lIndex);
}

void FISCatDelete::Answer(long lResult) {
  mlResult = lResult;
  cmdConfirm->SetEnabled(false);
  Hide();
}

}  // namespace velmora
