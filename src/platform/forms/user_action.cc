/*
 * Builds UserAction records, puts them into words, and performs them on a Form as a user would.
 * The static factories all fill the same record through Make. PerformUserAction first requires the
 * form to be shown. It handles close, key presses and timers on their own, then looks up the named
 * control, requires it visible and enabled, and hands the change to that control's setters. Each
 * refusal goes through Refuse, which throws UserActionError with Describe's phrase and a reason,
 * for example "Cannot click cmdOK: cmdOK is disabled".
 */
#include "platform/forms/user_action.h"

#include <fmt/format.h>

#include <limits>

#include "platform/forms/form.h"

namespace platform {

namespace {

// The one place each factory fills the fields. `number` carries an index, row, key code or scroll
// value depending on the kind, and `shift` is only set for keys. `flag` defaults to true, so kinds
// without a flag leave it true.
UserAction Make(UserAction::Kind kind, std::string control, std::string text = {}, int number = 0, int shift = 0,
                bool flag = true) {
  UserAction action;
  action.kind = kind;
  action.control = std::move(control);
  action.text = std::move(text);
  action.number = number;
  action.shift = shift;
  action.flag = flag;
  return action;
}

}  // namespace

UserAction UserAction::SetText(std::string control, std::string text) {
  return Make(Kind::kSetText, std::move(control), std::move(text));
}
UserAction UserAction::TypeText(std::string control, std::string text) {
  return Make(Kind::kTypeText, std::move(control), std::move(text));
}
UserAction UserAction::Select(std::string control, std::string item_text) {
  return Make(Kind::kSelect, std::move(control), std::move(item_text));
}
UserAction UserAction::SelectIndex(std::string control, int index) {
  return Make(Kind::kSelectIndex, std::move(control), {}, index);
}
UserAction UserAction::SetSelected(std::string control, int row, bool selected) {
  // The row goes into `number` and the selected state into `flag`, which Describe and
  // PerformUserAction read back.
  return Make(Kind::kSetSelected, std::move(control), {}, row, 0, selected);
}
UserAction UserAction::Check(std::string control, bool checked) {
  return Make(Kind::kCheck, std::move(control), {}, 0, 0, checked);
}
UserAction UserAction::CheckItem(std::string control, std::string item_text, bool checked) {
  return Make(Kind::kCheckItem, std::move(control), std::move(item_text), 0, 0, checked);
}
UserAction UserAction::Click(std::string control) { return Make(Kind::kClick, std::move(control)); }
UserAction UserAction::DblClick(std::string control) { return Make(Kind::kDblClick, std::move(control)); }
UserAction UserAction::Focus(std::string control) { return Make(Kind::kFocus, std::move(control)); }
UserAction UserAction::PressKey(std::string control, int key_code, int shift) {
  // The key code is kept in `number` and the modifier mask in `shift`.
  return Make(Kind::kPressKey, std::move(control), {}, key_code, shift);
}
UserAction UserAction::EditLabel(std::string control, std::string new_text) {
  return Make(Kind::kEditLabel, std::move(control), std::move(new_text));
}
UserAction UserAction::CancelLabelEdit(std::string control) { return Make(Kind::kCancelLabelEdit, std::move(control)); }
UserAction UserAction::ScrollTo(std::string control, int value) {
  return Make(Kind::kScrollTo, std::move(control), {}, value);
}
UserAction UserAction::ScrollLines(std::string control, int lines) {
  return Make(Kind::kScrollLines, std::move(control), {}, lines);
}
UserAction UserAction::FireTimer(std::string control) { return Make(Kind::kFireTimer, std::move(control)); }
// The control name stays empty; PerformUserAction handles kClose before any control lookup.
UserAction UserAction::Close() { return Make(Kind::kClose, {}); }

namespace {

// Builds the modifier prefix in Ctrl, Alt, Shift order, then the key's name. For example, kKeyF1 +
// 4 with kCtrlMask gives "Ctrl+F5", and an unnamed code 300 gives "key 300".
std::string KeyName(int key_code, int shift) {
  std::string name;
  if (shift & kCtrlMask) name += "Ctrl+";
  if (shift & kAltMask) name += "Alt+";
  if (shift & kShiftMask) name += "Shift+";
  switch (key_code) {
    case kKeyReturn: return name + "Enter";
    case kKeyEscape: return name + "Esc";
    case kKeyTab: return name + "Tab";
    case kKeyBack: return name + "Backspace";
    case kKeySpace: return name + "Space";
    case kKeyUp: return name + "Up";
    case kKeyDown: return name + "Down";
    case kKeyLeft: return name + "Left";
    case kKeyRight: return name + "Right";
    case kKeyInsert: return name + "Insert";
    case kKeyDelete: return name + "Delete";
    default: break;
  }
  // Only the twelve codes from kKeyF1 on are named as function keys F1 to F12.
  if (key_code >= kKeyF1 && key_code < kKeyF1 + 12) return name + fmt::format("F{}", key_code - kKeyF1 + 1);
  if ((key_code >= 'A' && key_code <= 'Z') || (key_code >= '0' && key_code <= '9')) {
    // Upper-case letters and digits are printed as the character their code stands for.
    return name + static_cast<char>(key_code);
  }
  return name + fmt::format("key {}", key_code);
}

}  // namespace

// These phrases serve both as a driver's log text and as the head of every refusal message. A key
// press without a control leaves out the "in ..." part.
std::string Describe(const UserAction& action) {
  using Kind = UserAction::Kind;
  const std::string& c = action.control;
  switch (action.kind) {
    case Kind::kSetText: return fmt::format("set {} to \"{}\"", c, action.text);
    case Kind::kTypeText: return fmt::format("type \"{}\" into {}", action.text, c);
    case Kind::kSelect: return fmt::format("select \"{}\" in {}", action.text, c);
    case Kind::kSelectIndex: return fmt::format("select item {} of {}", action.number, c);
    case Kind::kSetSelected:
      return fmt::format("{} row {} of {}", action.flag ? "select" : "deselect", action.number, c);
    case Kind::kCheck: return fmt::format("{} {}", action.flag ? "tick" : "untick", c);
    case Kind::kCheckItem: return fmt::format("{} \"{}\" in {}", action.flag ? "tick" : "untick", action.text, c);
    case Kind::kClick: return "click " + c;
    case Kind::kDblClick: return "double-click " + c;
    case Kind::kFocus: return "focus " + c;
    case Kind::kPressKey:
      return c.empty() ? "press " + KeyName(action.number, action.shift)
                       : fmt::format("press {} in {}", KeyName(action.number, action.shift), c);
    case Kind::kEditLabel: return fmt::format("edit the label in {} to \"{}\"", c, action.text);
    case Kind::kCancelLabelEdit: return "cancel the label edit in " + c;
    case Kind::kScrollTo: return fmt::format("scroll {} to {}", c, action.number);
    case Kind::kScrollLines: return fmt::format("scroll {} by {} lines", c, action.number);
    case Kind::kFireTimer: return "let timer " + c + " tick";
    case Kind::kClose: return "close the window";
  }
  // Reached only for a Kind value outside the enumerators.
  return "act";
}

namespace {

[[noreturn]] void Refuse(const UserAction& action, const std::string& reason) {
  throw UserActionError("Cannot " + Describe(action) + ": " + reason);
}

// Finds the control by the action's name and casts it to T. A missing control and a control of
// another type give different reasons. `kind_name` is used only in the message, beside the
// control's actual kind.
template <typename T>
T& Require(Form& form, const UserAction& action, std::string_view kind_name) {
  Control* control = form.FindControl(action.control);
  if (control == nullptr) Refuse(action, "the dialog has no control " + action.control);
  T* typed = dynamic_cast<T*>(control);
  if (typed == nullptr) {
    Refuse(action, fmt::format("{} is a {}, not a {}", action.control, ControlKindName(control->Kind()), kind_name));
  }
  return *typed;
}

// A user reaches only what is shown and enabled.
void RequireReachable(const Control& control, const UserAction& action) {
  // Hidden is tested first, so a control that is both hidden and disabled is reported as hidden.
  if (!control.EffectivelyVisible()) Refuse(action, control.Name() + " is hidden");
  if (!control.EffectivelyEnabled()) Refuse(action, control.Name() + " is disabled");
}

// Clicking into a control gives it the focus (when it can take it).
void FocusAsUser(Control& control) {
  // Does nothing when the control already has the focus or cannot take it, so callers that need
  // the focus check HasFocus afterwards.
  if (control.CanTakeFocus() && !control.HasFocus()) control.SetFocus();
}

std::string ItemList(const ListControl& list) {
  std::string items;
  // List items count from 0 here and list view items from 1 below. Items "A" and "B" give: its
  // items are "A", "B".
  for (int i = 0; i < list.ListCount(); ++i) items += (i ? ", \"" : "\"") + list.List(i) + "\"";
  return items.empty() ? "it is empty" : "its items are " + items;
}

std::string ItemList(const ListView& view) {
  std::string items;
  for (int i = 1; i <= view.ItemCount(); ++i) items += (i > 1 ? ", \"" : "\"") + view.Item(i).Text() + "\"";
  return items.empty() ? "it is empty" : "its items are " + items;
}

// A click on a row of a multi-selection list toggles it; otherwise it makes it current.
void SelectInList(ListControl& list, int index) {
  FocusAsUser(list);
  // Only a ListBox with a multi-select mode toggles the row; every other list, and a single-select
  // box, just sets ListIndex.
  if (auto* box = dynamic_cast<ListBox*>(&list); box != nullptr && box->MultiSelect() != MultiSelectMode::kNone) {
    box->SetSelected(index, !box->Selected(index));
    return;
  }
  list.SetListIndex(index);
}

}  // namespace

void PerformUserAction(Form& form, const UserAction& action) {
  using Kind = UserAction::Kind;
  // Checked before every kind, close included.
  if (!form.Visible()) Refuse(action, "the dialog is not displayed");
  switch (action.kind) {
    // Unloads as the window's close box would, with the control-menu mode.
    case Kind::kClose: form.Unload(UnloadMode::kFormControlMenu); return;
    case Kind::kPressKey:
      // With a named control, the focus moves there first, as a click would, and the key goes to
      // the form afterwards.
      if (!action.control.empty()) {
        Control* control = form.FindControl(action.control);
        if (control == nullptr) Refuse(action, "the dialog has no control " + action.control);
        RequireReachable(*control, action);
        FocusAsUser(*control);
        // When the focus does not land, the key press is dropped silently rather than refused.
        if (!control->HasFocus()) return;  // the focus could not move there
      }
      form.PressKey(action.number, action.shift);
      return;
    case Kind::kFireTimer: {
      auto& timer = Require<Timer>(form, action, "Timer");
      // A stopped timer is refused, and its DisplayValue is put into the message.
      if (!timer.Running()) Refuse(action, "the timer is not running (" + timer.DisplayValue() + ")");
      timer.Fire();
      return;
    }
    default: break;
  }

  // Every remaining kind needs a named, reachable control.
  Control* control = form.FindControl(action.control);
  if (control == nullptr) Refuse(action, "the dialog has no control " + action.control);
  RequireReachable(*control, action);

  switch (action.kind) {
    case Kind::kSetText: {
      // Combos are handled before the TextBox lookup, which would refuse them as the wrong type. A
      // dropdown-list combo only accepts text that names one of its items.
      if (auto* combo = dynamic_cast<ComboBox*>(control)) {
        FocusAsUser(*combo);
        if (combo->Style() == ComboStyle::kDropdownList) {
          int index = combo->FindItem(action.text);
          if (index < 0) Refuse(action, "the list has no such item; " + ItemList(*combo));
          combo->SetListIndex(index);
        } else {
          combo->SetText(action.text);
        }
        return;
      }
      auto& box = Require<TextBox>(form, action, "TextBox");
      // A locked box is refused before the focus moves.
      if (box.Locked()) Refuse(action, box.Name() + " is locked");
      FocusAsUser(box);
      box.SetText(action.text);
      return;
    }
    case Kind::kTypeText: {
      // Typing works on any control that takes the focus; only a TextBox can be refused as locked.
      // The characters go to the form, which receives them after the focus move.
      if (auto* box = dynamic_cast<TextBox*>(control); box != nullptr && box->Locked()) {
        Refuse(action, box->Name() + " is locked");
      }
      FocusAsUser(*control);
      if (!control->HasFocus()) Refuse(action, control->Name() + " cannot take the focus");
      form.TypeText(action.text);
      return;
    }
    case Kind::kSelect: {
      // A list view is tried first, because its items are ListItems found by text rather than list
      // indices.
      if (auto* view = dynamic_cast<ListView*>(control)) {
        ListItem* item = view->FindItem(action.text);
        if (item == nullptr) Refuse(action, "no such item; " + ItemList(*view));
        FocusAsUser(*view);
        view->ClickItem(*item);
        return;
      }
      auto& list = Require<ListControl>(form, action, "list");
      int index = -1;
      // The comparison is exact and the loop stops at the first match, so with duplicate texts the
      // lowest index is picked.
      for (int i = 0; i < list.ListCount() && index < 0; ++i) {
        if (list.List(i) == action.text) index = i;
      }
      if (index < 0) Refuse(action, "no such item; " + ItemList(list));
      SelectInList(list, index);
      return;
    }
    case Kind::kSelectIndex: {
      if (auto* view = dynamic_cast<ListView*>(control)) {
        // List view items count from 1 to ItemCount, while lists below count from 0. A list of 3
        // items accepts 0 to 2.
        if (action.number < 1 || action.number > view->ItemCount()) {
          Refuse(action, fmt::format("the list view has {} items", view->ItemCount()));
        }
        FocusAsUser(*view);
        view->ClickItem(view->Item(action.number));
        return;
      }
      auto& list = Require<ListControl>(form, action, "list");
      if (action.number < 0 || action.number >= list.ListCount()) {
        Refuse(action, fmt::format("the list has {} items", list.ListCount()));
      }
      SelectInList(list, action.number);
      return;
    }
    case Kind::kSetSelected: {
      // Sets the row to the asked state directly, unlike the toggling click in SelectInList.
      auto& box = Require<ListBox>(form, action, "ListBox");
      if (action.number < 0 || action.number >= box.ListCount()) {
        Refuse(action, fmt::format("the list has {} items", box.ListCount()));
      }
      FocusAsUser(box);
      box.SetSelected(action.number, action.flag);
      return;
    }
    case Kind::kCheck: {
      auto& box = Require<CheckBox>(form, action, "CheckBox");
      FocusAsUser(box);
      // A click ticks a clear or grey box and clears a ticked one. The user clicks once: a
      // click the program takes back in its Click handler (refusing the tick, with a
      // message) is what they see, and clicking on would show the refusal for ever.
      if ((box.Value() == kChecked) != action.flag) box.SetValue(box.Value() == kChecked ? kUnchecked : kChecked);
      return;
    }
    case Kind::kCheckItem: {
      auto& view = Require<ListView>(form, action, "ListView");
      if (!view.Checkboxes()) Refuse(action, view.Name() + " has no check boxes");
      ListItem* item = view.FindItem(action.text);
      if (item == nullptr) Refuse(action, "no such item; " + ItemList(view));
      FocusAsUser(view);
      view.CheckItem(*item, action.flag);
      return;
    }
    case Kind::kClick: {
      FocusAsUser(*control);
      if (auto* option = dynamic_cast<OptionButton*>(control)) {
        // A plain click always turns an option on. It toggles a check box, sending a grey one to
        // kChecked.
        option->SetValue(true);
      } else if (auto* check = dynamic_cast<CheckBox*>(control)) {
        check->SetValue(check->Value() == kChecked ? kUnchecked : kChecked);
      } else if (auto* box = dynamic_cast<TextBox*>(control)) {
        // A click without dragging places the caret (here: at the end) and so ends any
        // selection made before.
        box->SetSelStart(std::numeric_limits<int>::max());
        box->RaiseClick();
      } else {
        // Every other control only raises its Click event, after the focus move above.
        control->RaiseClick();
      }
      return;
    }
    case Kind::kDblClick:
      FocusAsUser(*control);
      // Calls OnDblClick directly, without a Click first.
      control->OnDblClick();
      return;
    case Kind::kFocus:
      // Unlike the silent FocusAsUser used by clicks, an explicit focus move is refused when the
      // control cannot take the focus.
      if (!control->CanTakeFocus()) Refuse(action, control->Name() + " cannot take the focus");
      control->SetFocus();
      return;
    case Kind::kEditLabel:
    case Kind::kCancelLabelEdit: {
      auto& view = Require<ListView>(form, action, "ListView");
      // When no edit is running, one is started only in automatic mode with a selected item. The
      // edit is then ended or cancelled, so both kinds work whether or not an edit was already
      // open.
      if (!view.EditingLabel()) {
        if (view.LabelEdit() != LabelEditMode::kAutomatic) {
          Refuse(action, "no label edit is in progress and the list view starts them only from code");
        }
        if (view.SelectedItem() == nullptr) Refuse(action, "no item is selected");
        FocusAsUser(view);
        if (!view.StartLabelEdit()) Refuse(action, "the list view refused to start the edit");
      }
      if (action.kind == Kind::kEditLabel) {
        view.EndLabelEdit(action.text);
      } else {
        view.CancelLabelEdit();
      }
      return;
    }
    // ScrollTo moves the thumb to a value, and ScrollLines clicks the arrows a number of lines,
    // negative towards Min.
    case Kind::kScrollTo:
    case Kind::kScrollLines: {
      auto& bar = Require<ScrollBar>(form, action, "ScrollBar");
      FocusAsUser(bar);
      if (action.kind == Kind::kScrollTo) {
        bar.DragTo(action.number);
      } else {
        bar.ScrollLines(action.number);
      }
      return;
    }
    // Close, key presses and timers returned in the first switch; any other kind does nothing
    // here.
    default: return;
  }
}

}  // namespace platform
