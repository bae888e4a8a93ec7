/*
 * Sets up the Sort Warning's captions and buttons, with Expand chosen and Sort as the default
 * button. Sort records Expand or the current selection from the option buttons and hides the form;
 * Cancel records kCancel and hides it.
 */
#include "platform/app/sort_warning.h"

namespace platform {

SortWarning::SortWarning(const std::string& sort_caption) : Form("SortWarning", "Sort Warning") {
  lblFound.SetCaption(
      "Microsoft Excel found data next to your selection. Since you have not selected this data, it will not be "
      "sorted.");
  lblQuestion.SetCaption("What do you want to do?");
  optExpand.SetCaption("&Expand the selection");
  optContinue.SetCaption("&Continue with the current selection");
  optExpand.SetValue(true);
  cmdSort.SetCaption(sort_caption);
  cmdSort.SetDefault(true);
  cmdCancel.SetCaption("Cancel");
  cmdCancel.SetCancel(true);
  cmdSort.OnClick = [this] {
    answer_ = optExpand.Value() ? Answer::kExpand : Answer::kCurrentSelection;
    Hide();
  };
  cmdCancel.OnClick = [this] {
    answer_ = Answer::kCancel;
    Hide();
  };
  OnQueryUnload = [this](bool& cancel, UnloadMode mode) {
    // Only the close box is intercepted: its unload is cancelled and it acts as Cancel, so the
    // form is hidden rather than unloaded. Other unload modes go ahead unchanged.
    if (mode != UnloadMode::kFormControlMenu) return;
    cancel = true;
    cmdCancel.OnClick();
  };
}

}  // namespace platform
