#include "book/FSetupPeriods.h"

#include <algorithm>

#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/window_support.h"
#include "platform/forms/ui_driver.h"

namespace velmora {

namespace {

// Rewrites the list in place so that it holds, latest first, the names of lTop down to
// lBottom: only items whose text differs are touched, the rest is added or removed at the
// end, so a long list does not flicker through a full refill.
void UpdateList(platform::ComboBox& cmb, const std::string* names, long lTop, long lBottom) {
  SetListIndexSilently(cmb, -1);
  const int n = lTop >= lBottom ? static_cast<int>(lTop - lBottom + 1) : 0;
  for (int k = 0; k < n; ++k) {
    const std::string& wanted = names[lTop - k - kFirstKnownPeriod];
    if (k < cmb.ListCount()) {
      if (cmb.List(k) != wanted) cmb.SetList(k, wanted);
    } else {
      cmb.AddItem(wanted);
    }
  }
  while (cmb.ListCount() > n) cmb.RemoveItem(cmb.ListCount() - 1);
}

}  // namespace

FSetupPeriods::FSetupPeriods() : platform::Form("FSetupPeriods", "Set Time Range") {
  lblFirst = &AddControl<platform::Label>("lblFirst");
  lblFirst->SetCaption("&Start month:");
  cmbFirstPeriod = &AddControl<platform::ComboBox>("cmbFirstPeriod");
  cmbFirstPeriod->SetStyle(platform::ComboStyle::kDropdownList);
  lblLast = &AddControl<platform::Label>("lblLast");
  lblLast->SetCaption("&End month:");
  cmbLastPeriod = &AddControl<platform::ComboBox>("cmbLastPeriod");
  cmbLastPeriod->SetStyle(platform::ComboStyle::kDropdownList);
  cheAllowCutting = &AddControl<platform::CheckBox>("cheAllowCutting");
  cheAllowCutting->SetCaption("&Delete redundant data");
  cmdOK = &AddOKButton(*this);
  cmdCancel = &AddCancelButton(*this);

  for (long k = 0; k < static_cast<long>(msNames.size()); ++k) msNames[k] = sPeriodName(kFirstKnownPeriod + k);

  cmbFirstPeriod->OnClick = [this] { cmbFirstPeriod_Click(); };
  cmbLastPeriod->OnClick = [this] { cmbLastPeriod_Click(); };
  cheAllowCutting->OnClick = [this] { cheAllowCutting_Click(); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  // The close box counts as Cancel; the form stays loaded for the caller to read.
  CloseBoxCancels(*this, [this] { cmdCancel_Click(); });
}

void FSetupPeriods::SetParams(long lFirstPeriod, long lLastPeriod, long lMinPeriod, long lMaxPeriod) {
  mlMinPeriod = lMinPeriod;
  mlMaxPeriod = lMaxPeriod;
  mlFirst = lFirstPeriod;
  mlLast = lLastPeriod;
  if (lMaxPeriod == kFirstKnownPeriod && lMinPeriod == kLastKnownPeriod) cheAllowCutting->SetEnabled(false);
  FillPeriodLists();
}

void FSetupPeriods::ReadParams(long& lFirstPeriod, long& lLastPeriod, bool& bAllowCutting) const {
  lFirstPeriod = mlFirst;
  lLastPeriod = mlLast;
  bAllowCutting = cheAllowCutting->Value() == 1;
}

void FSetupPeriods::FillPeriodLists() {
  long lTop = 0;
  long lBottom = 0;
  if (cheAllowCutting->Value() != 1) {
    lTop = mlMinPeriod;
    if (mlLast != -1 && mlLast < lTop) lTop = mlLast;
    lBottom = mlMaxPeriod;
    if (mlFirst != -1 && mlFirst > lBottom) lBottom = mlFirst;
  } else {
    lTop = mlLast != -1 ? mlLast : kLastKnownPeriod;
    lBottom = mlFirst != -1 ? mlFirst : kFirstKnownPeriod;
  }
  // Bounds from the caller always lie among the known months; keep the lists inside them
  // all the same, since an index outside would read past the names.
  lTop = std::min(std::max(lTop, kFirstKnownPeriod - 1), kLastKnownPeriod);
  lBottom = std::max(std::min(lBottom, kLastKnownPeriod + 1), kFirstKnownPeriod);
  UpdateList(*cmbFirstPeriod, msNames.data(), lTop, kFirstKnownPeriod);
  UpdateList(*cmbLastPeriod, msNames.data(), kLastKnownPeriod, lBottom);
  SetListIndexSilently(*cmbFirstPeriod, mlFirst >= kFirstKnownPeriod && mlFirst <= lTop ? lTop - mlFirst : -1);
  SetListIndexSilently(*cmbLastPeriod,
                       mlLast >= lBottom && mlLast <= kLastKnownPeriod ? kLastKnownPeriod - mlLast : -1);
  cmdOK->SetEnabled(cmbFirstPeriod->ListIndex() != -1 && cmbLastPeriod->ListIndex() != -1);
}

void FSetupPeriods::cmbFirstPeriod_Click() {
  if (cmbFirstPeriod->ListIndex() == -1) return;
  const long l = lPeriodFromName(cmbFirstPeriod->Text());
  if (l == -1) return;
  mlFirst = l;
  FillPeriodLists();
}

void FSetupPeriods::cmbLastPeriod_Click() {
  if (cmbLastPeriod->ListIndex() == -1) return;
  const long l = lPeriodFromName(cmbLastPeriod->Text());
  if (l == -1) return;
  mlLast = l;
  FillPeriodLists();
}

void FSetupPeriods::cheAllowCutting_Click() { FillPeriodLists(); }

void FSetupPeriods::cmdOK_Click() {
  mlFirst = lPeriodFromName(cmbFirstPeriod->Text());
  mlLast = lPeriodFromName(cmbLastPeriod->Text());
  const bool bCutting = cheAllowCutting->Value() == 1;
  if (mlFirst == -1 || mlLast == -1) return;  // OK is enabled only with both chosen
  if (mlLast < mlFirst) {
    lMsgBox("The last month must be greater than the first one.", platform::kVbExclamation);
    return;
  }
  if (mlMinPeriod != -1 && mlFirst > mlMinPeriod) {
    if (!bCutting) return;
    if (lMsgBox("The first month you have selected is after the earliest one already used in the book (" +
                    sPeriodName(mlMinPeriod) + ")\nDo you want to delete all transactions allocated to months before " +
                    sPeriodName(mlFirst) + "\nand move them into the opening balances?",
                platform::kVbYesNo + platform::kVbExclamation) != platform::kVbYes) {
      return;
    }
  }
  if (mlMaxPeriod != -1 && mlLast < mlMaxPeriod) {
    if (!bCutting) return;
    if (lMsgBox("The last month you have selected is before the latest one already used in the book (" +
                    sPeriodName(mlMaxPeriod) + ")\nDo you want to delete all transactions allocated to months after " +
                    sPeriodName(mlLast) + "?",
                platform::kVbYesNo + platform::kVbExclamation) != platform::kVbYes) {
      return;
    }
  }
  mbOK = true;
  Hide();
}

void FSetupPeriods::cmdCancel_Click() {
  mbOK = false;
  Hide();
}

}  // namespace velmora
