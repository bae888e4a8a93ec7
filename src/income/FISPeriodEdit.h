// FISPeriodEdit lets the user choose a period: its last month (the period end), its
// duration in months (1 to 60, or "All": every month from the first of the time range)
// and whether it is broken down, by accounts for an Income Statement period column or by
// months for a budget. For a new Income Statement period it also offers to add every
// monthly period of the time range at once.
//
// It knows the periods that exist already and offers as ends only months at which no
// other period of the chosen duration ends, so no second period with the same end and
// duration can be made through it. In budget mode it refuses an "All" budget broken down
// by months that would cover more than 60 months. It writes nothing to the book.
//
// Calling order: create, LoadFormOverExcel, SetParams, Show, bOK, ReadParams (only after
// OK), UnloadForm. OK and Cancel only hide it; the close box counts as Cancel.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "foundation/collection.h"
#include "foundation/report_records.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace velmora {

class FISPeriodEdit : public platform::Form {
 public:
  FISPeriodEdit();

  // colPeriods: the existing periods (only lPeriod and lDuration are read; repeats do no
  // harm). lPos: the position in colPeriods of the period to edit, below 1 for a new one.
  // lFirstPeriod and lLastPeriod bound the ends offered. bNew chooses the caption and
  // whether "Add all" is offered; bBrokendown is the breakdown box's first state.
  void SetParams(const CollectionPtr<CPeriod>& colPeriods, long lPos, long lFirstPeriod, long lLastPeriod, bool bNew,
                 bool bBrokendown, bool bBudget);
  bool bOK() const { return mbOK; }
  // bAddAll: the add-all box is ticked. Otherwise clsPeriod receives the chosen end (-1
  // when none), the duration (DURATION_ALL for "All"), the breakdown (ticked and enabled)
  // and account number 0; with bAddAll clsPeriod stays as it is.
  void ReadParams(bool& bAddAll, CPeriod& clsPeriod) const;

  platform::Label* lblEnd = nullptr;
  platform::ComboBox* cmbPeriod = nullptr;
  platform::Label* lblDuration = nullptr;
  platform::ComboBox* cmbDuration = nullptr;
  platform::CheckBox* cheBreakdown = nullptr;
  platform::CheckBox* cheAddAll = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;

 private:
  void RefreshPeriodEnds();
  void ExpandDurations();
  // False (after telling the user and unticking the box) when a budget broken down by
  // months would last more than 60 months.
  bool bCheckDuration();
  // The duration selected now: DURATION_ALL for "All", 0 when none is selected.
  long lSelectedDuration() const;
  bool bPeriodChosen() const { return !cmbPeriod->Text().empty(); }

  void cheAddAll_Click();
  void cheBreakdown_Click();
  void cmbDuration_Click();
  void cmbPeriod_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

  bool mbOK = false;
  bool mbBudget = false;
  long mlFirstPeriod = 0;
  long mlLastPeriod = 0;
  // Each pair of end and duration once, by end ascending.
  std::vector<CSimplePeriod> mcolPeriods;
  CSimplePeriod mclsCurrent;   // lPeriod -1 for a new period
  std::string msLastDuration;  // the last duration shown other than "more"
};

}  // namespace velmora
