// FISPeriodsSortOptions asks how the period columns of the Income Statement and the
// budgets of the Budgets sheet are ordered: time running left to right or right to left,
// and periods of the same duration grouped together or not (the SortOptions bits
// soLeftToRight and soGroupDurations). It writes nothing to the book; the caller passes
// the stored bits in, reads them back after OK and unloads it. The close box counts as
// Cancel.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace velmora {

class FISPeriodsSortOptions : public platform::Form {
 public:
  FISPeriodsSortOptions();

  // Shows the two bits of lOptions.
  void SetParams(long lOptions);
  // Sets or clears the two bits in lOptions as chosen; other bits stay as they were.
  void ReadParams(long& lOptions) const;
  bool bOK() const { return mbOK; }

  platform::Label* Label4 = nullptr;
  platform::OptionButton* optAscending = nullptr;
  platform::OptionButton* optDescending = nullptr;
  platform::CheckBox* cheGroupDurations = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;

 private:
  bool mbOK = false;
};

}  // namespace velmora
