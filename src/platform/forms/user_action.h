// A UserAction is one thing a user does on a displayed dialog: type into a box, pick a
// list item, tick a box, click a button, edit a list view label, press a key, close the
// window, or let a timer tick. Drivers build them (the scripted driver from its script,
// the terminal driver from what the user types) and run them with PerformUserAction,
// which does what the screen would: it refuses what a user could not do (a disabled or
// hidden control, a locked box, an item that is not in the list) and otherwise changes
// the control the way the user's input does, raising the same events.
//
// Not thread-safe: dialogs run on the one UI thread.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Form;

struct UserAction {
  enum class Kind {
    kSetText,          // replace a text box's (or editable combo's) whole text
    kTypeText,         // type characters into a control, key by key
    kSelect,           // pick the list / combo / list view item with this text
    kSelectIndex,      // pick by number: ListIndex (from 0), or list view item (from 1)
    kSetSelected,      // mark or unmark a row of a multi-select list box (number, flag)
    kCheck,            // set a check box (flag), by clicking it when it differs
    kCheckItem,        // tick or untick the list view item with this text (flag)
    kClick,            // click a control (button, option, check box, label, ...)
    kDblClick,         // double-click a control
    kFocus,            // move the focus into a control
    kPressKey,         // press a key (number: key code, shift) on a control, or the form
    kEditLabel,        // end a list view label edit with this text (starting one if needed)
    kCancelLabelEdit,  // press Esc in the label edit of a list view
    kScrollTo,         // drag a scroll bar's thumb to a value (number)
    kScrollLines,      // click a scroll bar's arrows (number: lines, negative towards Min)
    kFireTimer,        // let a timer tick once
    kClose,            // the window's close box
  };

  Kind kind = Kind::kClick;
  std::string control;  // empty for form-level actions (keys, close)
  std::string text;
  int number = 0;
  int shift = 0;
  bool flag = true;

  static UserAction SetText(std::string control, std::string text);
  static UserAction TypeText(std::string control, std::string text);
  static UserAction Select(std::string control, std::string item_text);
  static UserAction SelectIndex(std::string control, int index);
  static UserAction SetSelected(std::string control, int row, bool selected);
  static UserAction Check(std::string control, bool checked);
  static UserAction CheckItem(std::string control, std::string item_text, bool checked);
  static UserAction Click(std::string control);
  static UserAction DblClick(std::string control);
  static UserAction Focus(std::string control);
  static UserAction PressKey(std::string control, int key_code, int shift = 0);
  static UserAction EditLabel(std::string control, std::string new_text);
  static UserAction CancelLabelEdit(std::string control);
  static UserAction ScrollTo(std::string control, int value);
  static UserAction ScrollLines(std::string control, int lines);
  static UserAction FireTimer(std::string control);
  static UserAction Close();
};

// "click cmdOK", "set txtName to \"Savings\"", "press Enter", ...
std::string Describe(const UserAction& action);

// What a user could not do; the message names the control and the reason.
class UserActionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Performs the action on the form as the user would (see the header comment). Throws
// UserActionError when the user could not do it; errors raised by the form's own event
// handlers pass through unchanged.
void PerformUserAction(Form& form, const UserAction& action);

}  // namespace platform
