// The host's Sort Warning: a sort of a selection that is part of a larger block of data
// asks first whether the block is meant (expand the selection, the default) or only the
// cells selected, as sorting one column apart from its rows would scramble them. Cancel,
// Esc and the close box sort nothing. The caller shows it, reads the answer and drops it.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <string>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace platform {

class SortWarning : public Form {
 public:
  enum class Answer { kExpand, kCurrentSelection, kCancel };

  // `sort_caption`: "&Sort" for the Sort buttons, "&Sort..." when the Sort dialog follows.
  explicit SortWarning(const std::string& sort_caption = "&Sort");
  Answer GetAnswer() const { return answer_; }

  Label& lblFound = AddControl<Label>("lblFound");
  Label& lblQuestion = AddControl<Label>("lblQuestion");
  OptionButton& optExpand = AddControl<OptionButton>("optExpand");
  OptionButton& optContinue = AddControl<OptionButton>("optContinue");
  CommandButton& cmdSort = AddControl<CommandButton>("cmdSort");
  CommandButton& cmdCancel = AddControl<CommandButton>("cmdCancel");

 private:
  Answer answer_ = Answer::kCancel;
};

}  // namespace platform
