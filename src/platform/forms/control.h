// A Control is one element of a dialog form: a label, a text box, a list, a button... It
// holds the state the form's code and the user see (enabled, visible, colours, place,
// tab order, tag) and raises the events the form's code handles. The toolkit draws
// nothing: a UI driver (ui_driver.h) stands in for the screen and the user.
//
// Events are slots: a form assigns one handler per event of a control, as the dialog's
// code module would have one event procedure (`cmdOK.OnClick = [this] { cmdOK_Click(); };`).
// An event without a handler does nothing. Whether a change made by code raises an event
// follows the host's controls: see each control's setter.
//
// Controls belong to their form (form.h creates them) and live as long as it does.
// Not thread-safe: dialogs run on the one UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class Form;
class Frame;

// The run-time errors the toolkit raises (as HostError), with the host's numbers.
namespace form_errors {
inline constexpr int kInvalidProcedureCall = 5;    // "Invalid procedure call or argument"
inline constexpr int kInvalidPropertyValue = 380;  // "Invalid property value"
inline constexpr int kInvalidPropertyIndex = 381;  // "Invalid property array index"
inline constexpr int kTextReadOnly = 383;          // "'Text' property is read-only"
inline constexpr int kFormAlreadyDisplayed = 400;  // "Form already displayed; can't show modally"
inline constexpr int kModelessOverModal = 401;     // "Can't show non-modal form when modal form is displayed"
inline constexpr int kIndexOutOfBounds = 35600;    // "Index out of bounds"
inline constexpr int kKeyNotUnique = 35602;        // "Key is not unique in collection"
}  // namespace form_errors

// Colours are OLE colours: 0x00BBGGRR, or a system colour with the high bit set.
using OleColor = std::uint32_t;
constexpr OleColor Rgb(int red, int green, int blue) {
  return static_cast<OleColor>(red & 0xFF) | (static_cast<OleColor>(green & 0xFF) << 8) |
         (static_cast<OleColor>(blue & 0xFF) << 16);
}
inline constexpr OleColor kSysColorWindowBackground = 0x80000005;
inline constexpr OleColor kSysColorWindowText = 0x80000008;
inline constexpr OleColor kSysColorButtonFace = 0x8000000F;
inline constexpr OleColor kSysColor3DLight = 0x80000016;
inline constexpr OleColor kColorYellow = 0x0000FFFF;

// Key codes (KeyDown) and the shift mask, as the host numbers them.
inline constexpr int kKeyBack = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyInsert = 45;
inline constexpr int kKeyDelete = 46;
inline constexpr int kKeyF1 = 112;
inline constexpr int kKeyF2 = 113;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

// One event of a control or form: at most one handler, assigned by the form's code.
template <typename... Args>
class Event {
 public:
  Event& operator=(std::function<void(Args...)> handler) {
    handler_ = std::move(handler);
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(handler_); }
  void operator()(Args... args) const {
    if (handler_) handler_(std::forward<Args>(args)...);
  }

 private:
  std::function<void(Args...)> handler_;
};

enum class ControlKind {
  kLabel,
  kTextBox,
  kComboBox,
  kListBox,
  kListView,
  kCheckBox,
  kOptionButton,
  kCommandButton,
  kFrame,
  kScrollBar,
  kImage,
  kPictureBox,
  kTimer,
};

// "Label", "TextBox", ... as the host names the control classes.
std::string_view ControlKindName(ControlKind kind);

struct Font {
  std::string name = "MS Sans Serif";
  double size = 8.25;  // points
  bool bold = false;
  bool italic = false;
};

// Text metrics without a screen: a nominal average character width and line height for
// the font, so that layouts computed from text sizes (labels sized to their text, a
// report box deciding on its scroll bar) keep their order and proportions. In twips.
double NominalTextWidth(std::string_view text, const Font& font);
double NominalTextHeight(std::string_view text, const Font& font);

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }
  Form& Parent() const { return *parent_; }

  // The frame the control sits in, or none (the form itself). Option buttons form one
  // group per container; a disabled or hidden frame disables or hides what it contains.
  Frame* Container() const { return container_; }
  void SetContainer(Frame* frame) { container_ = frame; }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Enabled (visible) itself and in every containing frame: what a user can reach.
  bool EffectivelyEnabled() const;
  bool EffectivelyVisible() const;

  OleColor BackColor() const { return back_color_; }
  void SetBackColor(OleColor color) { back_color_ = color; }
  OleColor ForeColor() const { return fore_color_; }
  void SetForeColor(OleColor color) { fore_color_ = color; }
  const platform::Font& Font() const { return font_; }
  platform::Font& MutableFont() { return font_; }

  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool tab_stop) { tab_stop_ = tab_stop; }
  // Position in the form's tab order, from 0. Setting it moves the control there and
  // renumbers the others, as the host does; values past the end mean the last place.
  int TabIndex() const;
  void SetTabIndex(int index);

  // Place and size in twips, relative to the container.
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void SetLeft(double left) { left_ = left; }
  void SetTop(double top) { top_ = top; }
  void SetWidth(double width) { width_ = width; }
  void SetHeight(double height) { height_ = height; }
  void Move(double left, double top, double width, double height);

  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  const std::string& ControlTipText() const { return tip_text_; }
  void SetControlTipText(std::string text) { tip_text_ = std::move(text); }
  int HelpContextId() const { return help_context_id_; }
  void SetHelpContextId(int id) { help_context_id_ = id; }

  // Whether this kind of control can hold the focus at all (labels, frames, images and
  // timers cannot).
  virtual bool CanTakeFocus() const { return false; }
  // Gives the control the focus: the control that had it gets Exit (which may cancel the
  // move) and LostFocus, this one GotFocus. Raises HostError 5 when the form is not
  // displayed or the control cannot take the focus (disabled, hidden, a label).
  void SetFocus();
  bool HasFocus() const;

  // What a user sees of the control's value, one line, for drivers and transcripts.
  virtual std::string DisplayValue() const { return {}; }

  Event<> OnClick;
  Event<> OnDblClick;
  Event<> OnMouseMove;
  Event<> OnGotFocus;
  Event<> OnLostFocus;
  Event<bool&> OnExit;         // (cancel): the focus is about to leave; cancel keeps it
  Event<int&, int> OnKeyDown;  // (key code, shift); setting the code to 0 swallows the key
  Event<int&> OnKeyPress;      // (character code); setting it to 0 drops the character

  // Raised by code paths that click (a command button's Press, a driver's click).
  void RaiseClick() { OnClick(); }

 protected:
  Control(Form& parent, ControlKind kind, std::string name);

  // What the control does with a key that no handler swallowed: a key (KeyDown code) and
  // then, for keys that produce one, a character (KeyPress code).
  virtual void DefaultKeyAction(int key_code, int shift);
  virtual void DefaultCharAction(int char_code);

 private:
  friend class Form;

  Form* parent_;
  ControlKind kind_;
  std::string name_;
  Frame* container_ = nullptr;
  bool enabled_ = true;
  bool visible_ = true;
  OleColor back_color_ = kSysColorButtonFace;
  OleColor fore_color_ = kSysColorWindowText;
  platform::Font font_;
  bool tab_stop_ = true;
  double left_ = 0, top_ = 0, width_ = 1215, height_ = 315;
  std::string tag_;
  std::string tip_text_;
  int help_context_id_ = 0;
};

}  // namespace platform
