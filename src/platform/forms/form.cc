/*
 * Keeps the dialog window's life cycle (load, modeless or modal display, hide, unload) and routes
 * keyboard input to its controls. A process-wide stack holds the modal forms that are displayed.
 * Show pushes onto it, hands the form to the current UI driver, and pops it when the driver
 * returns or throws. Key presses go through PressKey, which gives Enter and Esc to the dialog's
 * buttons first, then hands the key to the form (with KeyPreview) and the focused control. Keys
 * that produce a character continue into PressCharacter. Focus changes all pass through MoveFocus,
 * so Exit can veto them.
 */
#include "platform/forms/form.h"

#include <algorithm>
#include <stdexcept>

#include "platform/forms/text_positions.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

namespace {

// Function-local static, so the stack is created on first use and shared by every Form in the
// process.
std::vector<Form*>& MutableModalStack() {
  static std::vector<Form*> stack;
  return stack;
}

// Each call returns a larger value than the last, starting above zero and stepping by 4, so
// handles are distinct and never 0.
std::intptr_t NextHwnd() {
  static std::intptr_t next = 0x10000;
  next += 4;
  return next;
}

// The character a key produces, as the keyboard translates it; 0 for keys that produce
// none (arrows, function keys, Delete).
int CharacterOfKey(int key_code, int shift) {
  bool ctrl = (shift & kCtrlMask) != 0;
  if (key_code >= 'A' && key_code <= 'Z') {
    // With Ctrl a letter gives its control code (Ctrl+A is 1, Ctrl+Z is 26); otherwise Shift keeps
    // the upper case and no Shift gives lower case ('A' becomes 97).
    if (ctrl) return key_code - 'A' + 1;
    return (shift & kShiftMask) != 0 ? key_code : key_code - 'A' + 'a';
  }
  // Ctrl with any non-letter key produces no character.
  if (ctrl) return 0;
  if (key_code >= '0' && key_code <= '9') return key_code;
  switch (key_code) {
    case kKeyBack:
    case kKeyTab:
    case kKeyReturn:
    case kKeyEscape:
    case kKeySpace: return key_code;
    default: return 0;
  }
}

}  // namespace

Form::Form(std::string name, std::string caption)
    : name_(std::move(name)), caption_(std::move(caption)), hwnd_(NextHwnd()) {}

// Removes the form from the modal stack, so the stack never keeps a pointer to a destroyed form.
Form::~Form() {
  auto& stack = MutableModalStack();
  stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

const std::vector<Form*>& Form::ModalStack() { return MutableModalStack(); }

void Form::Load() {
  // Loading is idempotent: the Load event fires only on the first call, or again after an Unload.
  if (loaded_) return;
  loaded_ = true;
  OnLoad();
}

void Form::Show(ShowMode mode) {
  Load();
  if (!loaded_) return;  // the Load handler unloaded it
  auto& stack = MutableModalStack();
  if (mode == ShowMode::kModeless) {
    // A modeless show is refused only while another form is the innermost modal one; the innermost
    // modal form itself may pass.
    if (!stack.empty() && stack.back() != this) {
      throw HostError(form_errors::kModelessOverModal, "Can't show non-modal form when modal form is displayed");
    }
    if (visible_) return;
    visible_ = true;
    OnActivate();
    if (visible_ && active_ == nullptr) FocusFirstControl();
    return;
  }
  // A visible form cannot start a nested modal display of itself (HostError 400).
  if (visible_) {
    throw HostError(form_errors::kFormAlreadyDisplayed, "Form already displayed; can't show modally");
  }
  // The form beneath, if any, is deactivated now and reactivated after this one closes.
  Form* outer = stack.empty() ? nullptr : stack.back();
  if (outer != nullptr) outer->OnDeactivate();
  visible_ = true;
  modal_ = true;
  stack.push_back(this);
  // Captures the stack by reference; it removes this form wherever it sits, even if handlers
  // changed the stack meanwhile.
  auto end_modal = [this, &stack] {
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    modal_ = false;
  };
  try {
    OnActivate();
    // Default focus only when Activate left no control focused, and only if Activate did not hide
    // or unload the form.
    if (visible_ && loaded_ && active_ == nullptr) FocusFirstControl();
    if (visible_ && loaded_) {
      CurrentUiDriver().ShowModal(*this);
      // The driver must return only after the form is hidden or unloaded; returning earlier is
      // reported as a logic error.
      if (visible_ && loaded_) {
        throw std::logic_error("The UI driver returned while the form '" + caption_ + "' (" + name_ +
                               ") was still displayed");
      }
    }
  } catch (...) {
    // A display that ends in an error leaves no window on screen.
    visible_ = false;
    end_modal();
    throw;
  }
  end_modal();
  // Closing a modal form gives the activation back to the form beneath it.
  if (outer != nullptr && outer->visible_ && !stack.empty() && stack.back() == outer) outer->OnActivate();
}

// Hiding an unloaded form loads it first, raising the Load event.
void Form::Hide() {
  Load();
  visible_ = false;
}

// QueryUnload runs before Unload, and either may set cancel; a refusal leaves loaded_, visible_
// and the focus untouched.
bool Form::Unload(UnloadMode mode) {
  if (!loaded_) return false;
  bool cancel = false;
  OnQueryUnload(cancel, mode);
  if (cancel) return false;
  OnUnload(cancel);
  if (cancel) return false;
  loaded_ = false;
  visible_ = false;
  // The focus is forgotten, so the next Show focuses the first tab stop again. The controls and
  // their values stay.
  active_ = nullptr;
  return true;
}

// The name is checked, ignoring case, before the form takes ownership. New controls join the end
// of the tab order.
void Form::AdoptControl(std::unique_ptr<Control> control) {
  if (FindControl(control->Name()) != nullptr) {
    throw std::invalid_argument("The form " + name_ + " already has a control named " + control->Name());
  }
  tab_order_.push_back(control.get());
  controls_.push_back(std::move(control));
}

Control* Form::FindControl(std::string_view name) const {
  for (const auto& control : controls_) {
    if (EqualsIgnoringCase(control->Name(), name)) return control.get();
  }
  return nullptr;
}

// Reached after a failed cast in ControlAs. A missing control gives HostError
// kErrSubscriptOutOfRange; a control of another kind gives kErrTypeMismatch.
void ThrowControlTypeMismatch(const Form& form, std::string_view name) {
  Control* control = form.FindControl(name);
  if (control == nullptr) {
    throw HostError(kErrSubscriptOutOfRange,
                    "Subscript out of range: the form " + form.Name() + " has no control " + std::string(name));
  }
  throw HostError(kErrTypeMismatch,
                  "Type mismatch: " + std::string(name) + " is a " + std::string(ControlKindName(control->Kind())));
}

std::vector<Control*> Form::Controls() const {
  std::vector<Control*> all;
  all.reserve(controls_.size());
  for (const auto& control : controls_) all.push_back(control.get());
  return all;
}

// The first button in creation order whose Default flag is set; CancelButton below searches the
// same way for Cancel.
CommandButton* Form::DefaultButton() const {
  for (const auto& control : controls_) {
    auto* button = dynamic_cast<CommandButton*>(control.get());
    if (button != nullptr && button->Default()) return button;
  }
  return nullptr;
}

CommandButton* Form::CancelButton() const {
  for (const auto& control : controls_) {
    auto* button = dynamic_cast<CommandButton*>(control.get());
    if (button != nullptr && button->Cancel()) return button;
  }
  return nullptr;
}

// Refocusing the active control raises no events. The order is Exit (may veto), then LostFocus on
// the old control, then GotFocus on the new one.
bool Form::MoveFocus(Control* target) {
  if (target == active_) return true;
  if (active_ != nullptr) {
    bool cancel = false;
    active_->OnExit(cancel);
    if (cancel) return false;
    Control* leaving = active_;
    // active_ is null while LostFocus runs, so its handlers see no focused control.
    active_ = nullptr;
    leaving->OnLostFocus();
  }
  active_ = target;
  if (target != nullptr) target->OnGotFocus();
  return true;
}

namespace {

// A control is reachable by Tab or by default focus only when it can focus, is a tab stop, and is
// enabled and visible.
bool CanTabTo(const Control* control) {
  return control->CanTakeFocus() && control->TabStop() && control->EffectivelyEnabled() &&
         control->EffectivelyVisible();
}

}  // namespace

void Form::FocusFirstControl() {
  for (Control* control : tab_order_) {
    if (CanTabTo(control)) {
      MoveFocus(control);
      return;
    }
  }
}

void Form::MoveFocusInTabOrder(bool backwards) {
  if (tab_order_.empty()) return;
  int count = static_cast<int>(tab_order_.size());
  // With nothing focused, the start sits one step before the first candidate. Forward from count-1
  // reaches index 0 first; backward from 0 reaches count-1 first.
  int start = active_ != nullptr ? active_->TabIndex() : (backwards ? 0 : count - 1);
  for (int step = 1; step <= count; ++step) {
    // Double modulo wraps negatives: with count 4, start 0 and step 1 backwards, (-1 % 4 + 4) % 4
    // is 3.
    int index = ((start + (backwards ? -step : step)) % count + count) % count;
    if (CanTabTo(tab_order_[index])) {
      MoveFocus(tab_order_[index]);
      return;
    }
  }
}

// Order: Enter and Esc go to buttons, then the form's KeyDown (with KeyPreview), then the
// control's KeyDown, then Tab navigation, then the character or the control's default key action.
// A handler stops the chain by zeroing the code.
void Form::PressKey(int key_code, int shift) {
  Control* target = active_;
  // The dialog's buttons take Enter and Esc before any control sees them.
  if (key_code == kKeyReturn && (shift & (kCtrlMask | kAltMask)) == 0) {
    // A button disabled while it had the focus (a Move Up at the top of its list) takes
    // no keys: Enter goes to the default button as from any other control.
    auto* focused_button = dynamic_cast<CommandButton*>(target);
    if (focused_button != nullptr && focused_button->EffectivelyEnabled() && focused_button->EffectivelyVisible()) {
      focused_button->RaiseClick();
      return;
    }
    auto* text_box = dynamic_cast<TextBox*>(target);
    CommandButton* button = DefaultButton();
    if (button != nullptr && button->EffectivelyEnabled() && button->EffectivelyVisible() &&
        !(text_box != nullptr && text_box->MultiLine())) {
      button->RaiseClick();
      return;
    }
  }
  // Esc counts only with no modifier at all. When no enabled, visible cancel button exists, it
  // falls through as character 27.
  if (key_code == kKeyEscape && shift == 0) {
    CommandButton* button = CancelButton();
    if (button != nullptr && button->EffectivelyEnabled() && button->EffectivelyVisible()) {
      button->RaiseClick();
      return;
    }
  }
  int code = key_code;
  // The form's handler may replace the code as well as cancel it; the control then sees the
  // replaced value.
  if (key_preview_) {
    OnKeyDown(code, shift);
    if (code == 0) return;
  }
  if (target != nullptr) {
    target->OnKeyDown(code, shift);
    if (code == 0) return;
  }
  // A multiline text box keeps Tab for itself; everywhere else Tab moves the focus, and Shift+Tab
  // moves it backwards.
  if (code == kKeyTab && (dynamic_cast<TextBox*>(target) == nullptr || !static_cast<TextBox*>(target)->MultiLine())) {
    MoveFocusInTabOrder((shift & kShiftMask) != 0);
    return;
  }
  // An Enter that no button took also arrives here and becomes a Return character.
  int character = CharacterOfKey(code, shift);
  if (character != 0) {
    PressCharacter(character);
  } else if (target != nullptr && active_ == target) {
    // Skipped when a handler moved the focus, so the key does not act on a control that no longer
    // has it.
    target->DefaultKeyAction(code, shift);
  }
}

// Runs the same chain as PressKey for characters: the form's KeyPress with KeyPreview, then the
// control's, then the default character action.
void Form::PressCharacter(int char_code) {
  Control* target = active_;
  int code = char_code;
  if (key_preview_) {
    OnKeyPress(code);
    if (code == 0) return;
  }
  if (target != nullptr) {
    target->OnKeyPress(code);
    if (code == 0) return;
  }
  // A Tab arriving as a character, such as one typed through TypeText, also moves the focus
  // forwards.
  if (code == kKeyTab) {
    if (dynamic_cast<TextBox*>(target) == nullptr || !static_cast<TextBox*>(target)->MultiLine()) {
      MoveFocusInTabOrder(false);
      return;
    }
  }
  if (target != nullptr && active_ == target) target->DefaultCharAction(code);
}

// DecodeCodePoint reads one code point at pos and moves pos past it, so multi-byte UTF-8
// characters arrive as single characters.
void Form::TypeText(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    int code = text_positions::DecodeCodePoint(text, &pos);
    // Line breaks type as Return, and a carriage return is dropped, so "\r\n" gives one Return.
    if (code == '\n') code = kKeyReturn;
    if (code == '\r') continue;
    PressCharacter(code);
  }
}

}  // namespace platform
