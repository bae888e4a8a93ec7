/*
 * Gives the control kinds their host class names, estimates text sizes in twips without a screen,
 * and implements the base Control state that depends on its form. Enabled and visible are judged
 * through the chain of containing frames. The tab position is this control's index in the form's
 * tab_order_ list, and focus changes are handed to the form.
 */
#include "platform/forms/control.h"

#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/text_positions.h"
#include "platform/values/host_error.h"

namespace platform {

std::string_view ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel: return "Label";
    case ControlKind::kTextBox: return "TextBox";
    case ControlKind::kComboBox: return "ComboBox";
    case ControlKind::kListBox: return "ListBox";
    case ControlKind::kListView: return "ListView";
    case ControlKind::kCheckBox: return "CheckBox";
    case ControlKind::kOptionButton: return "OptionButton";
    case ControlKind::kCommandButton: return "CommandButton";
    case ControlKind::kFrame: return "Frame";
    case ControlKind::kScrollBar: return "ScrollBar";
    case ControlKind::kImage: return "Image";
    case ControlKind::kPictureBox: return "PictureBox";
    case ControlKind::kTimer: return "Timer";
  }
  // Reached only by a value outside the listed enumerators.
  return "Control";
}

using text_positions::CountCharacters;

// A point is 20 twips; an average character of the usual dialog fonts is a little over
// half the font size wide, and a line a little more than the font size high.
double NominalTextWidth(std::string_view text, const Font& font) {
  // The widest line decides the width, e.g. "ab\r\ncde" in 8.25 pt regular gives 3 * 8.25 * 20 *
  // 0.55 = 272.25 twips.
  int widest = 0;
  size_t start = 0;
  // The test is `<=` so that empty text, or text ending in '\n', still yields a last empty line;
  // start then passes size() and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A trailing '\r' is trimmed, so CRLF and LF lines measure the same.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    widest = std::max(widest, CountCharacters(line));
    start = end + 1;
  }
  double factor = font.bold ? 0.6 : 0.55;
  return widest * font.size * 20 * factor;
}

double NominalTextHeight(std::string_view text, const Font& font) {
  // One line more than there are '\n' characters, so empty text is one line: 8.25 * 20 * 1.2 = 198
  // twips each.
  int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return lines * font.size * 20 * 1.2;
}

Control::Control(Form& parent, ControlKind kind, std::string name)
    : parent_(&parent), kind_(kind), name_(std::move(name)) {}

Control::~Control() = default;

bool Control::EffectivelyEnabled() const {
  // A disabled form disables every control on it.
  if (!enabled_ || !parent_->Enabled()) return false;
  for (const Control* frame = container_; frame != nullptr; frame = frame->Container()) {
    if (!frame->Enabled()) return false;
  }
  return true;
}

bool Control::EffectivelyVisible() const {
  if (!visible_) return false;
  for (const Control* frame = container_; frame != nullptr; frame = frame->Container()) {
    if (!frame->Visible()) return false;
  }
  return true;
}

int Control::TabIndex() const {
  const auto& order = parent_->tab_order_;
  // A control missing from the list gets the list's size.
  return static_cast<int>(std::find(order.begin(), order.end(), this) - order.begin());
}

void Control::SetTabIndex(int index) {
  if (index < 0) {
    throw HostError(form_errors::kInvalidPropertyValue, "Invalid property value");
  }
  auto& order = parent_->tab_order_;
  // Removing and reinserting shifts the others: moving A to 2 in [A,B,C,D] gives [B,C,A,D].
  order.erase(std::find(order.begin(), order.end(), this));
  size_t place = std::min(static_cast<size_t>(index), order.size());
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(place), this);
}

void Control::Move(double left, double top, double width, double height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void Control::SetFocus() {
  // Any failed check raises error 5 before the form is asked to move the focus.
  if (!parent_->Visible() || !CanTakeFocus() || !EffectivelyEnabled() || !EffectivelyVisible()) {
    throw HostError(form_errors::kInvalidProcedureCall, "Invalid procedure call or argument");
  }
  parent_->MoveFocus(this);
}

// The focus is read from the form, not stored in the control.
bool Control::HasFocus() const { return parent_->ActiveControl() == this; }

void Control::DefaultKeyAction(int, int) {}
void Control::DefaultCharAction(int) {}

}  // namespace platform
