// A Form is a dialog window of the system. A dialog is a subclass that creates its
// controls in its constructor and attaches its event handlers to them:
//
//   class FSortOptions : public platform::Form {
//    public:
//     FSortOptions() : Form("FSortOptions", "Sort Columns") {
//       cmdOK.SetDefault(true);
//       cmdOK.OnClick = [this] { mbOK = true; Hide(); };
//     }
//     platform::CommandButton& cmdOK = AddControl<platform::CommandButton>("cmdOK");
//     bool mbOK = false;
//   };
//
// Life cycle, as the host runs it:
//   - construction is the form's creation (Initialize); destruction is Terminate;
//   - Load() loads the form (Load event) without showing it; Show and Hide load it first;
//   - Show() displays it modally: Activate is raised, the first control of the tab order
//     takes the focus unless a control has it already, and the form is handed to the UI
//     driver (ui_driver.h), which acts as the user until the form is hidden or unloaded;
//     Show then returns. A form that hides itself while activating never reaches the
//     driver. When a modal form shown over another ends, the other is activated again;
//   - Hide() ends the modal display and keeps every state, so the form can be shown again;
//   - Unload() raises QueryUnload(cancel, mode) and Unload(cancel); either may refuse.
//     An unloaded form is hidden and no longer loaded; its controls keep their values.
//     The user's close box is Unload(UnloadMode::kFormControlMenu).
//
// Keys reach the form through PressKey and TypeText (drivers call them): Enter clicks the
// focused command button or else the default button, Esc clicks the cancel button; other
// keys go to the form first when KeyPreview is set, then to the focused control.
//
// Not thread-safe: dialogs run on the one UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/controls.h"
#include "platform/forms/list_view.h"

namespace platform {

enum class UnloadMode {
  kFormControlMenu = 0,  // the user's close box or window menu
  kFormCode = 1,         // Unload from code
  kAppWindows = 2,
  kAppTaskManager = 3,
  kFormMdiForm = 4,
  kFormOwner = 5,
};

enum class ShowMode { kModeless = 0, kModal = 1 };

class Form {
 public:
  explicit Form(std::string name, std::string caption = "");
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }

  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void SetLeft(double value) { left_ = value; }
  void SetTop(double value) { top_ = value; }
  void SetWidth(double value) { width_ = value; }
  void SetHeight(double value) { height_ = value; }
  bool KeyPreview() const { return key_preview_; }
  void SetKeyPreview(bool value) { key_preview_ = value; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

  // The form's window handle (unique, never 0) and its owner window (0: none). A dialog
  // owned by the host's main window stays above it.
  std::intptr_t Hwnd() const { return hwnd_; }
  std::intptr_t OwnerHwnd() const { return owner_hwnd_; }
  void SetOwnerHwnd(std::intptr_t owner) { owner_hwnd_ = owner; }

  bool Loaded() const { return loaded_; }
  bool Visible() const { return visible_; }
  // Displayed modally right now.
  bool Modal() const { return modal_; }

  void Load();
  // Modal display (see the header comment). Raises HostError 400 when the form is already
  // displayed. Modeless display only shows and activates it (HostError 401 while a modal
  // form is displayed).
  void Show(ShowMode mode = ShowMode::kModal);
  void Hide();
  // Returns whether the form was unloaded (false when a handler refused, or when it was
  // not loaded).
  bool Unload(UnloadMode mode = UnloadMode::kFormCode);

  // Creates a control of this form. Names are unique on a form, ignoring case; a
  // duplicate raises std::invalid_argument.
  template <typename T>
  T& AddControl(std::string name);
  // The control named `name` (ignoring case), or none.
  Control* FindControl(std::string_view name) const;
  // The control named `name` of type T; HostError 9 "Subscript out of range" when missing
  // and 13 "Type mismatch" when of another type.
  template <typename T>
  T& ControlAs(std::string_view name) const;
  // Every control, in creation order / in tab order.
  std::vector<Control*> Controls() const;
  const std::vector<Control*>& TabOrder() const { return tab_order_; }

  Control* ActiveControl() const { return active_; }
  CommandButton* DefaultButton() const;
  CommandButton* CancelButton() const;

  // A key pressed while the form has the focus (key code and shift mask), and text typed
  // character by character into the focused control.
  void PressKey(int key_code, int shift = 0);
  void TypeText(std::string_view text);

  // The modal forms displayed now, the innermost last.
  static const std::vector<Form*>& ModalStack();

  Event<> OnLoad;
  Event<> OnActivate;
  Event<> OnDeactivate;
  Event<bool&, UnloadMode> OnQueryUnload;  // (cancel, mode)
  Event<bool&> OnUnload;                   // (cancel)
  Event<int&, int> OnKeyDown;              // with KeyPreview, before the control
  Event<int&> OnKeyPress;                  // with KeyPreview, before the control

 private:
  friend class Control;
  friend class CommandButton;
  friend class OptionButton;

  void AdoptControl(std::unique_ptr<Control> control);
  // Moves the focus; returns false when the control losing it refused (Exit).
  bool MoveFocus(Control* target);
  void FocusFirstControl();
  void MoveFocusInTabOrder(bool backwards);
  void PressCharacter(int char_code);

  std::string name_;
  std::string caption_;
  double left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
  bool key_preview_ = false;
  bool enabled_ = true;
  std::intptr_t hwnd_;
  std::intptr_t owner_hwnd_ = 0;
  bool loaded_ = false;
  bool visible_ = false;
  bool modal_ = false;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<Control*> tab_order_;
  Control* active_ = nullptr;
};

template <typename T>
T& Form::AddControl(std::string name) {
  T* control = new T(*this, std::move(name));
  AdoptControl(std::unique_ptr<Control>(control));
  return *control;
}

[[noreturn]] void ThrowControlTypeMismatch(const Form& form, std::string_view name);

template <typename T>
T& Form::ControlAs(std::string_view name) const {
  Control* control = FindControl(name);
  T* typed = dynamic_cast<T*>(control);
  if (typed == nullptr) ThrowControlTypeMismatch(*this, name);
  return *typed;
}

}  // namespace platform
