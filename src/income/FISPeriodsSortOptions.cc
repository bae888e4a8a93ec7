/*
 * Builds the sort-options dialog in code (two option buttons for the time direction, a grouping
 * check box, OK and Cancel) and maps the soLeftToRight and soGroupDurations bits to and from them.
 * OK and Cancel only record the answer in mbOK and hide the form, and the close box runs the
 * Cancel handler, so the caller reads bOK before ReadParams and unloads the form itself.
 */
#include "income/FISPeriodsSortOptions.h"

#include "foundation/types.h"
#include "foundation/window_support.h"

namespace velmora {
namespace {

// Sets the position first, then the size.
void Place(platform::Control& ctl, double left, double top, double width, double height) {
  ctl.SetLeft(left);
  ctl.SetTop(top);
  ctl.SetWidth(width);
  ctl.SetHeight(height);
}

}  // namespace

FISPeriodsSortOptions::FISPeriodsSortOptions() : platform::Form("FISPeriodsSortOptions", "Sort Columns") {
  SetWidth(3780);
  SetHeight(1890);
  // Created in tab order.
  optAscending = &AddControl<platform::OptionButton>("optAscending");
  optAscending->SetCaption("&Left to Right");
  Place(*optAscending, 480, 480, 1215, 315);
  optDescending = &AddControl<platform::OptionButton>("optDescending");
  optDescending->SetCaption("&Right to Left");
  Place(*optDescending, 2040, 480, 1350, 315);
  cheGroupDurations = &AddControl<platform::CheckBox>("cheGroupDurations");
  cheGroupDurations->SetCaption("&Group together periods of the same duration");
  cheGroupDurations->SetControlTipText("Periods of the same length (duration) will be near each other.");
  Place(*cheGroupDurations, 120, 960, 3720, 315);
  cmdOK = &AddOKButton(*this);
  Place(*cmdOK, 1425, 1440, 1080, 360);
  cmdCancel = &AddCancelButton(*this);
  Place(*cmdCancel, 2610, 1440, 1080, 360);
  Label4 = &AddControl<platform::Label>("Label4");
  Label4->SetCaption("Sort time periods ascending:");
  Place(*Label4, 120, 120, 2040, 195);
  UseDialogFont(*this);

  // Hiding rather than unloading keeps the controls alive, so ReadParams can still read them after
  // Show returns.
  cmdOK->OnClick = [this] {
    mbOK = true;
    Hide();
  };
  cmdCancel->OnClick = [this] {
    mbOK = false;
    Hide();
  };
  // The close box runs the Cancel button's own handler, so closing clears mbOK exactly as Cancel
  // does.
  CloseBoxCancels(*this, [this] { cmdCancel->OnClick(); });
}

void FISPeriodsSortOptions::SetParams(long lOptions) {
  // A set bit selects left to right and a clear one right to left, so exactly one of the two
  // buttons is set here.
  if (lOptions & soLeftToRight)
    optAscending->SetValue(true);
  else
    optDescending->SetValue(true);
  cheGroupDurations->SetValue((lOptions & soGroupDurations) ? platform::kChecked : platform::kUnchecked);
}

void FISPeriodsSortOptions::ReadParams(long& lOptions) const {
  // Only optAscending is read; when it is off, right to left is assumed and the bit is cleared.
  if (optAscending->Value())
    lOptions |= soLeftToRight;
  else
    lOptions &= ~static_cast<long>(soLeftToRight);
  // Any value other than kUnchecked counts as ticked and sets the bit.
  if (cheGroupDurations->Value() != platform::kUnchecked)
    lOptions |= soGroupDurations;
  else
    lOptions &= ~static_cast<long>(soGroupDurations);
}

}  // namespace velmora
