/*
 * Implements the add/edit dialog for a period or budget. SetParams removes duplicate existing
 * periods, sets the caption and boxes for the mode, and preselects an end and a duration. Each
 * duration choice rebuilds the list of free period ends through RefreshPeriodEnds, which then
 * updates OK and the breakdown box through cmbPeriod_Click. The add-all box disables the other
 * inputs. OK checks the end and, for budgets broken down by months, the length of an All period;
 * ReadParams turns the choices into a CPeriod afterwards.
 */
#include "income/FISPeriodEdit.h"

#include <algorithm>

#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/types.h"
#include "foundation/window_support.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

constexpr const char* kAll = "All";
constexpr const char* kMore = "more";
// The longest numeric duration offered, and the longest budget broken down by months.
constexpr long kMaxDuration = 60;
constexpr double kDesignedHeight = 2775;

void Place(platform::Control& ctl, double left, double top, double width, double height) {
  ctl.SetLeft(left);
  ctl.SetTop(top);
  ctl.SetWidth(width);
  ctl.SetHeight(height);
}

// Counts months from year 0: year Y, month M gives Y*12+M-1, so year 2, month 3 gives 26.
long lCurrentMonth() {
  int iYear = 0, iMonth = 0, iDay = 0;
  platform::SplitDateSerial(static_cast<double>(lToday()), &iYear, &iMonth, &iDay);
  return iYear * 12L + iMonth - 1;
}

std::string sDurationText(long lDuration) {
  // DURATION_ALL shows as "All", so it matches that entry in either duration list.
  return lDuration == DURATION_ALL ? std::string(kAll) : std::to_string(lDuration);
}

}  // namespace

FISPeriodEdit::FISPeriodEdit() : platform::Form("FISPeriodEdit", "Edit Period") {
  SetHeight(kDesignedHeight);
  SetWidth(3000);
  lblEnd = &AddControl<platform::Label>("lblEnd");
  lblEnd->SetCaption("Period &end:");
  Place(*lblEnd, 120, 200, 840, 240);
  lblEnd->SetHelpContextId(300);
  cmbPeriod = &AddControl<platform::ComboBox>("cmbPeriod");
  cmbPeriod->SetStyle(platform::ComboStyle::kDropdownList);
  Place(*cmbPeriod, 1080, 120, 1320, 315);
  cmbPeriod->SetHelpContextId(300);
  lblDuration = &AddControl<platform::Label>("lblDuration");
  lblDuration->SetCaption("Period &duration (months):");
  Place(*lblDuration, 120, 680, 1920, 240);
  lblDuration->SetHelpContextId(310);
  cmbDuration = &AddControl<platform::ComboBox>("cmbDuration");
  cmbDuration->SetStyle(platform::ComboStyle::kDropdownList);
  Place(*cmbDuration, 2040, 600, 720, 315);
  cmbDuration->SetHelpContextId(310);
  cheBreakdown = &AddControl<platform::CheckBox>("cheBreakdown");
  cheBreakdown->SetCaption("&Breakdown by accounts");
  Place(*cheBreakdown, 120, 1080, 2175, 315);
  cheBreakdown->SetHelpContextId(320);
  cheAddAll = &AddControl<platform::CheckBox>("cheAddAll");
  cheAddAll->SetCaption("&Add all available monthly periods");
  Place(*cheAddAll, 120, 1440, 2685, 315);
  cheAddAll->SetHelpContextId(330);
  cmdOK = &AddOKButton(*this);
  Place(*cmdOK, 480, 1920, 1080, 360);
  cmdCancel = &AddCancelButton(*this);
  Place(*cmdCancel, 1680, 1920, 1080, 360);
  UseDialogFont(*this);

  cheAddAll->OnClick = [this] { cheAddAll_Click(); };
  cheBreakdown->OnClick = [this] { cheBreakdown_Click(); };
  cmbDuration->OnClick = [this] { cmbDuration_Click(); };
  cmbPeriod->OnClick = [this] { cmbPeriod_Click(); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  cmdCancel->OnClick = [this] { cmdCancel_Click(); };
  CloseBoxCancels(*this, [this] { cmdCancel_Click(); });
}

void FISPeriodEdit::SetParams(const CollectionPtr<CPeriod>& colPeriods, long lPos, long lFirstPeriod, long lLastPeriod,
                              bool bNew, bool bBrokendown, bool bBudget) {
  cmbPeriod->Clear();
  cmbDuration->Clear();
  mbBudget = false;

  mcolPeriods.clear();
  const long n = colPeriods ? colPeriods->Count() : 0;
  // Keeps one entry for each pair of end and duration; later duplicates are skipped.
  for (long i = 1; i <= n; ++i) {
    const CPeriod& period = *colPeriods->Item(i);
    const bool bKnown = std::any_of(mcolPeriods.begin(), mcolPeriods.end(), [&](const CSimplePeriod& s) {
      return s.lPeriod == period.lPeriod && s.lDuration == period.lDuration();
    });
    if (bKnown) continue;
    CSimplePeriod simple;
    simple.lPeriod = period.lPeriod;
    simple.lDuration = period.lDuration();
    mcolPeriods.push_back(simple);
  }
  // stable_sort keeps collection order among equal ends. Sorting also makes back() the latest end,
  // which the new-period default uses.
  std::stable_sort(mcolPeriods.begin(), mcolPeriods.end(),
                   [](const CSimplePeriod& a, const CSimplePeriod& b) { return a.lPeriod < b.lPeriod; });

  mclsCurrent = CSimplePeriod();
  if (lPos < 1) {
    // -1 marks a new period. No existing period matches it, so RefreshPeriodEnds removes every
    // taken end.
    mclsCurrent.lPeriod = -1;
  } else {
    mclsCurrent.lPeriod = colPeriods->Item(lPos)->lPeriod;
    mclsCurrent.lDuration = colPeriods->Item(lPos)->lDuration();
  }
  mlFirstPeriod = lFirstPeriod;
  mlLastPeriod = lLastPeriod;
  cheBreakdown->SetValue(bBrokendown ? platform::kChecked : platform::kUnchecked);

  SetCaption(std::string(bNew ? "Add New " : "Edit ") + (bBudget ? "Budget" : "Period"));
  if (bBudget || !bNew) {
    // Without the add-all box the buttons move up into its place.
    cheAddAll->SetEnabled(false);
    cheAddAll->SetVisible(false);
    // The box's own height is the shift, so the form shrinks by that amount and OK and Cancel move
    // up together.
    const double dShift = cheAddAll->Height();
    SetHeight(kDesignedHeight - dShift);
    cmdOK->SetTop(1920 - dShift);
    cmdCancel->SetTop(cmdOK->Top());
  }
  if (bBudget) {
    cheBreakdown->SetCaption("Breakdown by months");
    cheBreakdown->SetHelpContextId(325);
    mbBudget = true;
  }

  for (const char* sDuration : {"1", "2", "3", "4", "5", "6", "9", "12", kAll, kMore}) cmbDuration->AddItem(sDuration);

  if (lPos < 1) {
    // The default end is the month after the latest existing end, or the current month when there
    // are none. Outside the first and last allowed periods, nothing is preselected.
    const long lDefault = mcolPeriods.empty() ? lCurrentMonth() : mcolPeriods.back().lPeriod + 1;
    if (lDefault >= mlFirstPeriod && lDefault <= mlLastPeriod) {
      cmbPeriod->AddItem(sPeriodName(lDefault));
      cmbPeriod->SetListIndex(0);
    }
    SetListIndexSilently(*cmbDuration, 0);
  } else {
    cmbPeriod->AddItem(mclsCurrent.sPeriod());
    cmbPeriod->SetListIndex(0);
    SetListIndexSilently(*cmbDuration, 0);
    const std::string sCurrent = sDurationText(mclsCurrent.lDuration);
    // A duration missing from the short list, such as 7, switches to the full 1-to-60 list before
    // it is searched again.
    long lIndex = cmbDuration->FindItem(sCurrent);
    if (lIndex < 0) {
      ExpandDurations();
      lIndex = cmbDuration->FindItem(sCurrent);
    }
    SetListIndexSilently(*cmbDuration, lIndex);
  }
  // "more" keeps the duration shown: an edited 3-month period must not turn monthly just
  // because the long list was opened.
  if (cmbDuration->ListIndex() >= 0) msLastDuration = cmbDuration->Text();
  // Rebuilds the end list for the chosen duration and selects again the end shown a moment ago, if
  // it is still free.
  RefreshPeriodEnds();
}

void FISPeriodEdit::ReadParams(bool& bAddAll, CPeriod& clsPeriod) const {
  bAddAll = cheAddAll->Value() == platform::kChecked;
  // With add-all checked, clsPeriod is left untouched.
  if (bAddAll) return;
  const std::string sEnd = cmbPeriod->Text();
  clsPeriod.lPeriod = sEnd.empty() ? -1 : lPeriodFromName(sEnd);
  const std::string sDuration = cmbDuration->Text();
  if (sDuration == kAll) {
    clsPeriod.lDuration(DURATION_ALL);
  } else {
    const platform::Variant v(sDuration);
    // A duration text that is not a number reads as 1, and an empty end reads as -1.
    clsPeriod.lDuration(platform::IsNumericValue(v) ? platform::CLng(v) : 1);
  }
  // A breakdown box that is checked but disabled counts as unchecked.
  clsPeriod.bBrokendown = cheBreakdown->Value() == platform::kChecked && cheBreakdown->Enabled();
  clsPeriod.lAccNumber = 0;
}

long FISPeriodEdit::lSelectedDuration() const {
  if (cmbDuration->ListIndex() < 0) return 0;
  const std::string sText = cmbDuration->Text();
  if (sText == kAll) return DURATION_ALL;
  const platform::Variant v(sText);
  // Zero when nothing is chosen or the text is not a number, as with "more".
  return platform::IsNumericValue(v) ? platform::CLng(v) : 0;
}

void FISPeriodEdit::RefreshPeriodEnds() {
  const long lDuration = lSelectedDuration();
  const std::string sShown = cmbPeriod->Text();

  cmbPeriod->Clear();
  for (long p = mlLastPeriod; p >= mlFirstPeriod; --p) cmbPeriod->AddItem(sPeriodName(p));
  for (const CSimplePeriod& s : mcolPeriods) {
    if (s.lDuration != lDuration) continue;
    // Removes ends already taken by a period of the chosen duration, except the period being
    // edited, so it can keep its own end. With a 1-month period ending at 120 and a 3-month one
    // ending at 125, choosing 1 removes 120 only.
    if (s.lPeriod == mclsCurrent.lPeriod && s.lDuration == mclsCurrent.lDuration) continue;
    const int i = cmbPeriod->FindItem(sPeriodName(s.lPeriod));
    if (i >= 0) cmbPeriod->RemoveItem(i);
  }
  if (!sShown.empty()) SetListIndexSilently(*cmbPeriod, cmbPeriod->FindItem(sShown));

  // Every month has a monthly period already: nothing is left to add, and nothing in
  // the dialog offers it again.
  if (cmbPeriod->ListCount() == 0 && lDuration == 1) cheAddAll->SetEnabled(false);

  if (mbBudget) {
    // A budget can be broken down by months only over more than one month, so a 1-month duration
    // disables and unchecks the box.
    cheBreakdown->SetEnabled(lDuration > 1);
    if (cheBreakdown->Value() == platform::kChecked && lDuration == 1) cheBreakdown->SetValue(platform::kUnchecked);
  }
  // Runs last, so OK and, outside budgets, the breakdown box follow the rebuilt end list.
  cmbPeriod_Click();
}

void FISPeriodEdit::ExpandDurations() {
  cmbDuration->Clear();
  // The full list has no "more" entry, so it is expanded at most once until SetParams clears it.
  for (long d = 1; d <= kMaxDuration; ++d) cmbDuration->AddItem(std::to_string(d));
  cmbDuration->AddItem(kAll);
}

bool FISPeriodEdit::bCheckDuration() {
  if (!mbBudget || cheBreakdown->Value() != platform::kChecked || cmbDuration->Text() != kAll) return true;
  const long lEnd = lPeriodFromName(cmbPeriod->Text());
  // An All period spans from mlFirstPeriod to the chosen end, so anything beyond 60 months is
  // refused. With a first period of 100, an end of 159 passes and 160 does not. An end that cannot
  // be read passes here, and OK reports it separately.
  if (lEnd < 0 || lEnd - mlFirstPeriod <= kMaxDuration - 1) return true;
  // Without a host application the message is skipped, but the box is still unchecked.
  if (gxlApp != nullptr)
    lMsgBox("The duration of this period would exceed " + std::to_string(kMaxDuration) +
                " months.\r\nThis is the maxium allowed duration for budgets broken down by months.",
            platform::kVbInformation);
  cheBreakdown->SetValue(platform::kUnchecked);
  return false;
}

void FISPeriodEdit::cheAddAll_Click() {
  // e is true while add-all is unchecked. Checking add-all disables end, duration and breakdown,
  // and enables OK whatever the end.
  const bool e = cheAddAll->Value() != platform::kChecked;
  EnableInputControl(e, *lblEnd, *cmbPeriod);
  EnableInputControl(e, *lblDuration, *cmbDuration);
  cheBreakdown->SetEnabled(bPeriodChosen() && e);
  cmdOK->SetEnabled(bPeriodChosen() || !e);
}

// A breakdown just checked may be unchecked again at once by bCheckDuration.
void FISPeriodEdit::cheBreakdown_Click() { bCheckDuration(); }

void FISPeriodEdit::cmbDuration_Click() {
  if (cmbDuration->ListIndex() < 0) return;
  const std::string sText = cmbDuration->Text();
  if (sText == kMore) {
    ExpandDurations();
    // After expanding, the duration shown before "more" is selected again. When there was none, or
    // it is missing, the first entry is selected.
    const int i = msLastDuration.empty() ? 0 : cmbDuration->FindItem(msLastDuration);
    SetListIndexSilently(*cmbDuration, std::max(i, 0));
    return;
  }
  msLastDuration = sText;
  RefreshPeriodEnds();
}

void FISPeriodEdit::cmbPeriod_Click() {
  // OK needs an end or the add-all box. Outside budgets, the breakdown box also needs an end; for
  // budgets, RefreshPeriodEnds sets it by duration.
  cmdOK->SetEnabled(bPeriodChosen() || cheAddAll->Value() == platform::kChecked);
  if (!mbBudget) cheBreakdown->SetEnabled(bPeriodChosen());
}

void FISPeriodEdit::cmdOK_Click() {
  std::string sError;
  if (bPeriodChosen() && lPeriodFromName(cmbPeriod->Text()) < 0) {
    sError = "Invalid period value";
    cmbPeriod->SetFocus();
  }
  // bCheckDuration runs even when the end is invalid, so both problems show in one press. Either
  // problem keeps the dialog open with mbOK false.
  const bool bDurationOK = bCheckDuration();
  if (sError.empty() && bDurationOK) {
    mbOK = true;
    Hide();
    return;
  }
  if (!sError.empty()) lMsgBox(sError, platform::kVbExclamation);
  mbOK = false;
}

void FISPeriodEdit::cmdCancel_Click() {
  mbOK = false;
  Hide();
}

}  // namespace velmora
