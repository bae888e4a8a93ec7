/*
 * Implements the concrete controls on top of Control. Each setter checks its value as the host
 * does, raising HostError 380, 381, 383 or 5, and raises OnChange or OnClick only when the value
 * really changes. Text positions are counted in characters and turned into byte offsets through
 * text_positions. ListControl holds the rows and the current index shared by ComboBox and ListBox,
 * which follow changes of the current row through CurrentRowChanged. Keys that no handler
 * swallowed reach each control's DefaultKeyAction and DefaultCharAction.
 */
#include "platform/forms/controls.h"

#include <algorithm>

#include "platform/forms/form.h"
#include "platform/forms/text_positions.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

using text_positions::ByteOffset;
using text_positions::CountCharacters;

namespace {

// Marked noreturn because it always throws; the setters that reject a value with error 380 use it
// as their guard.
[[noreturn]] void ThrowInvalidPropertyValue() {
  throw HostError(form_errors::kInvalidPropertyValue, "Invalid property value");
}

}  // namespace

// --- Label ---

Label::Label(Form& parent, std::string name) : Control(parent, ControlKind::kLabel, std::move(name)) {
  SetTabStop(false);
}

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  // While AutoSize is on, the size follows the caption by the nominal metrics; otherwise the size
  // is left alone.
  if (auto_size_) {
    SetWidth(NominalTextWidth(caption_, Font()));
    SetHeight(NominalTextHeight(caption_, Font()));
  }
}

void Label::SetAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  // Turning AutoSize on resizes at once by setting the current caption again; turning it off keeps
  // the size.
  if (auto_size_) SetCaption(caption_);
}

// --- TextBox ---

TextBox::TextBox(Form& parent, std::string name) : Control(parent, ControlKind::kTextBox, std::move(name)) {
  SetBackColor(kSysColorWindowBackground);
}

void TextBox::SetText(std::string text) {
  // The selection collapses even when the text is unchanged; OnChange is raised only for new text.
  sel_start_ = 0;
  sel_length_ = 0;
  if (text == text_) return;
  text_ = std::move(text);
  OnChange();
}

void TextBox::SetSelStart(int start) {
  if (start < 0) ThrowInvalidPropertyValue();
  sel_start_ = std::min(start, CountCharacters(text_));
  sel_length_ = 0;
}

void TextBox::SetSelLength(int length) {
  if (length < 0) ThrowInvalidPropertyValue();
  // The length is cut at the end of the text: with 5 characters and start 3, a length of 10
  // becomes 2.
  sel_length_ = std::min(length, CountCharacters(text_) - sel_start_);
}

std::string TextBox::SelText() const {
  size_t from = ByteOffset(text_, sel_start_);
  size_t to = ByteOffset(text_, sel_start_ + sel_length_);
  return text_.substr(from, to - from);
}

void TextBox::SetSelText(std::string_view text) { ReplaceSelection(text); }

void TextBox::SelectAll() {
  sel_start_ = 0;
  sel_length_ = CountCharacters(text_);
}

void TextBox::SetMaxLength(int length) {
  if (length < 0) ThrowInvalidPropertyValue();
  max_length_ = length;
}

// Every edit goes through here (typing, Delete, Backspace, SelText). Selecting "el" in "hello" and
// typing "X" gives "hXlo", with the caret at 2.
void TextBox::ReplaceSelection(std::string_view text) {
  size_t from = ByteOffset(text_, sel_start_);
  size_t to = ByteOffset(text_, sel_start_ + sel_length_);
  std::string changed = text_.substr(0, from);
  changed += text;
  changed += text_.substr(to);
  sel_start_ += CountCharacters(text);
  sel_length_ = 0;
  // The caret has already moved, but a replacement that leaves the text as it was raises no
  // OnChange.
  if (changed == text_) return;
  text_ = std::move(changed);
  OnChange();
}

void TextBox::DefaultKeyAction(int key_code, int) {
  int length = CountCharacters(text_);
  switch (key_code) {
    case kKeyDelete:
      if (locked_) return;
      // With no selection, Delete takes the character after the caret; Locked blocks it, but the
      // arrow keys still move the caret.
      if (sel_length_ == 0 && sel_start_ < length) sel_length_ = 1;
      ReplaceSelection("");
      break;
    case kKeyLeft: SetSelStart(std::max(0, sel_start_ - 1)); break;
    // Right goes one past the end of the selection, so start 2 with length 3 puts the caret at 6;
    // both arrows clear the selection.
    case kKeyRight: SetSelStart(std::min(length, sel_start_ + sel_length_ + 1)); break;
    default: break;
  }
}

void TextBox::DefaultCharAction(int char_code) {
  if (locked_) return;
  if (char_code == kKeyBack) {
    // With no selection, Backspace selects the character before the caret and deletes it; at
    // position 0 nothing changes and no event is raised.
    if (sel_length_ == 0 && sel_start_ > 0) {
      --sel_start_;
      sel_length_ = 1;
    }
    ReplaceSelection("");
    return;
  }
  std::string typed;
  if (char_code == kKeyReturn) {
    if (!multi_line_) return;
    typed = "\r\n";
  } else if (char_code >= 32 || char_code == kKeyTab) {
    typed = text_positions::EncodeCodePoint(char_code);
  } else {
    return;  // control characters other than the ones above type nothing
  }
  // MaxLength 0 means no limit. Typed text counts as one character that replaces the selection:
  // with a limit of 5, 5 characters held and 2 selected, 5 - 2 + 1 = 4 passes.
  if (max_length_ > 0 && CountCharacters(text_) - sel_length_ + 1 > max_length_) return;
  ReplaceSelection(typed);
}

// --- ListControl ---

ListControl::ListControl(Form& parent, ControlKind kind, std::string name) : Control(parent, kind, std::move(name)) {
  SetBackColor(kSysColorWindowBackground);
}

void ListControl::SetColumnCount(int count) {
  if (count < 1) ThrowInvalidPropertyValue();
  column_count_ = count;
}

void ListControl::CheckRow(int row) const {
  // Rows outside 0..ListCount()-1 raise error 381.
  if (row < 0 || row >= ListCount()) {
    throw HostError(form_errors::kInvalidPropertyIndex, "Invalid property array index");
  }
}

std::string ListControl::List(int row, int column) const {
  CheckRow(row);
  if (column < 0) throw HostError(form_errors::kInvalidPropertyIndex, "Invalid property array index");
  const auto& columns = rows_[row].columns;
  // Columns never set read as empty for any column that is not negative; SetList accepts only
  // columns below ColumnCount and grows the row as needed.
  return column < static_cast<int>(columns.size()) ? columns[column] : std::string();
}

void ListControl::SetList(int row, int column, std::string text) {
  CheckRow(row);
  if (column < 0 || column >= column_count_) {
    throw HostError(form_errors::kInvalidPropertyIndex, "Invalid property array index");
  }
  auto& columns = rows_[row].columns;
  if (static_cast<int>(columns.size()) <= column) columns.resize(column + 1);
  columns[column] = std::move(text);
  // A change to the first column of the current row lets the subclass refresh what it shows.
  if (row == list_index_ && column == 0) CurrentRowChanged();
}

long ListControl::ItemData(int row) const {
  CheckRow(row);
  return rows_[row].data;
}

void ListControl::SetItemData(int row, long value) {
  CheckRow(row);
  rows_[row].data = value;
}

void ListControl::AddItem(std::string text, int index) {
  if (index == -1) index = ListCount();
  if (index < 0 || index > ListCount()) {
    throw HostError(form_errors::kInvalidProcedureCall, "Invalid procedure call or argument");
  }
  Row row;
  row.columns.push_back(std::move(text));
  rows_.insert(rows_.begin() + index, std::move(row));
  // Inserting at or before the current row moves list_index_ down so it still names the same item;
  // -1 stays, as index is never negative.
  if (list_index_ >= index) ++list_index_;
}

void ListControl::RemoveItem(int index) {
  if (index < 0 || index >= ListCount()) {
    throw HostError(form_errors::kInvalidProcedureCall, "Invalid procedure call or argument");
  }
  rows_.erase(rows_.begin() + index);
  // Removing the current row leaves no row current and tells the subclass; removing a row above it
  // moves the index up by one.
  if (index == list_index_) {
    list_index_ = -1;
    CurrentRowChanged();
  } else if (index < list_index_) {
    --list_index_;
  }
  RowsChanged();
}

void ListControl::Clear() {
  rows_.clear();
  list_index_ = -1;
  RowsChanged();
}

void ListControl::SetListIndex(int index) {
  // -1 (no row) is accepted. Setting the same index does nothing; otherwise CurrentRowChanged runs
  // before OnClick.
  if (index < -1 || index >= ListCount()) ThrowInvalidPropertyValue();
  if (index == list_index_) return;
  list_index_ = index;
  CurrentRowChanged();
  OnClick();
}

void ListControl::SetListIndexSilently(int index) {
  // Unlike SetListIndex, a bad index becomes -1 instead of raising an error, no OnClick is raised,
  // and CurrentRowChanged runs even when nothing changed.
  if (index < -1 || index >= ListCount()) index = -1;
  list_index_ = index;
  CurrentRowChanged();
}

int ListControl::FindItem(std::string_view text) const {
  for (int i = 0; i < ListCount(); ++i) {
    // Only the first column is compared, without regard to case; the first match wins.
    if (EqualsIgnoringCase(List(i), text)) return i;
  }
  return -1;
}

void ListControl::DefaultKeyAction(int key_code, int) {
  // Moves go through SetListIndex, so Click fires. With no current row, Down goes to row 0 and Up
  // does nothing.
  if (key_code == kKeyUp && list_index_ > 0) SetListIndex(list_index_ - 1);
  if (key_code == kKeyDown && list_index_ < ListCount() - 1) SetListIndex(list_index_ + 1);
}

// --- ComboBox ---

ComboBox::ComboBox(Form& parent, std::string name) : ListControl(parent, ControlKind::kComboBox, std::move(name)) {}

std::string ComboBox::Text() const {
  // A dropdown list has no edit part: Text is the current item, or empty.
  if (style_ != ComboStyle::kDropdownList) return edit_text_;
  return list_index_ >= 0 ? List(list_index_) : std::string();
}

void ComboBox::SetText(std::string text) {
  if (style_ == ComboStyle::kDropdownList) {
    int index = FindItem(text);
    // Only an existing item's text can be set; any other raises 383.
    if (index < 0) throw HostError(form_errors::kTextReadOnly, "'Text' property is read-only");
    SetListIndex(index);
    return;
  }
  if (text == edit_text_) return;
  edit_text_ = std::move(text);
  // In the editable styles, typed text makes the matching item current, or -1, without raising
  // Click.
  list_index_ = FindItem(edit_text_);
  OnChange();
}

void ComboBox::CurrentRowChanged() {
  // Picking an item shows its text in the edit part; losing the current row keeps it.
  if (style_ != ComboStyle::kDropdownList && list_index_ >= 0) edit_text_ = List(list_index_);
}

// --- ListBox ---

ListBox::ListBox(Form& parent, std::string name) : ListControl(parent, ControlKind::kListBox, std::move(name)) {}

void ListBox::SetMultiSelect(MultiSelectMode mode) {
  multi_select_ = mode;
  // Switching modes clears every row's selected flag; list_index_ is kept.
  for (auto& row : rows_) row.selected = false;
}

std::string ListBox::Text() const { return list_index_ >= 0 ? List(list_index_) : std::string(); }

bool ListBox::Selected(int row) const {
  // Called only for its index check, which raises 381.
  List(row);  // checks the index
  if (multi_select_ == MultiSelectMode::kNone) return row == list_index_;
  return rows_[row].selected;
}

void ListBox::SetSelected(int row, bool selected) {
  List(row);
  if (multi_select_ == MultiSelectMode::kNone) {
    if (selected) {
      // In single-select mode, selecting goes through SetListIndex, so Click fires only on a
      // change.
      SetListIndex(row);
    } else if (row == list_index_) {
      SetListIndex(-1);
    }
    return;
  }
  if (rows_[row].selected == selected) return;
  // In multi-select mode, toggling a row also makes it the current row.
  rows_[row].selected = selected;
  list_index_ = row;
  OnClick();
}

int ListBox::SelCount() const {
  if (multi_select_ == MultiSelectMode::kNone) return list_index_ >= 0 ? 1 : 0;
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; }));
}

std::string ListBox::DisplayValue() const {
  if (multi_select_ == MultiSelectMode::kNone) return Text();
  std::string shown;
  for (int i = 0; i < ListCount(); ++i) {
    if (!rows_[i].selected) continue;
    // Selected rows are joined in list order with "; ".
    if (!shown.empty()) shown += "; ";
    shown += List(i);
  }
  return shown;
}

void ListBox::CurrentRowChanged() {}

// --- CheckBox ---

CheckBox::CheckBox(Form& parent, std::string name) : Control(parent, ControlKind::kCheckBox, std::move(name)) {}

void CheckBox::SetValue(int value) {
  // Only kUnchecked through kGrayed are accepted; Click is raised only on a change.
  if (value < kUnchecked || value > kGrayed) ThrowInvalidPropertyValue();
  if (value == value_) return;
  value_ = value;
  OnClick();
}

std::string CheckBox::DisplayValue() const {
  return value_ == kChecked ? "Checked" : value_ == kGrayed ? "Grayed" : "Unchecked";
}

void CheckBox::DefaultCharAction(int char_code) {
  // Space toggles between checked and unchecked; a grayed box becomes checked.
  if (char_code == kKeySpace) SetValue(value_ == kChecked ? kUnchecked : kChecked);
}

// --- OptionButton ---

OptionButton::OptionButton(Form& parent, std::string name)
    : Control(parent, ControlKind::kOptionButton, std::move(name)) {}

void OptionButton::SetValue(bool value) {
  // Clearing a button touches no other button and raises no event.
  if (!value) {
    value_ = false;
    return;
  }
  // Setting a button clears every other option button with the same container, without their
  // events; this one raises Click only if it was off.
  for (Control* control : Parent().Controls()) {
    auto* other = dynamic_cast<OptionButton*>(control);
    if (other != nullptr && other != this && other->Container() == Container()) other->value_ = false;
  }
  bool was = value_;
  value_ = true;
  if (!was) OnClick();
}

void OptionButton::DefaultCharAction(int char_code) {
  if (char_code == kKeySpace) SetValue(true);
}

// --- CommandButton ---

CommandButton::CommandButton(Form& parent, std::string name)
    : Control(parent, ControlKind::kCommandButton, std::move(name)) {}

void CommandButton::SetDefault(bool value) {
  if (value) {
    // At most one button per form is Default, and one is Cancel: setting either flag first clears
    // it on every command button of the form.
    for (Control* control : Parent().Controls()) {
      if (auto* button = dynamic_cast<CommandButton*>(control)) button->default_ = false;
    }
  }
  default_ = value;
}

void CommandButton::SetCancel(bool value) {
  if (value) {
    for (Control* control : Parent().Controls()) {
      if (auto* button = dynamic_cast<CommandButton*>(control)) button->cancel_ = false;
    }
  }
  cancel_ = value;
}

void CommandButton::DefaultCharAction(int char_code) {
  // Disabled while it had the focus, the button takes no keys.
  if (char_code == kKeySpace && EffectivelyEnabled()) RaiseClick();
}

// --- Frame ---

Frame::Frame(Form& parent, std::string name) : Control(parent, ControlKind::kFrame, std::move(name)) {
  SetTabStop(false);
}

// --- ScrollBar ---

ScrollBar::ScrollBar(Form& parent, std::string name) : Control(parent, ControlKind::kScrollBar, std::move(name)) {}

// Min may exceed Max; the clamp uses the smaller and the larger bound. With Min 10 and Max 0, 15
// becomes 10.
int ScrollBar::Clamp(int value) const { return std::clamp(value, std::min(min_, max_), std::max(min_, max_)); }

void ScrollBar::SetMin(int value) {
  min_ = value;
  // Moving a bound pulls the value back inside, raising OnChange if it moved.
  int clamped = Clamp(value_);
  if (clamped == value_) return;
  value_ = clamped;
  OnChange();
}

void ScrollBar::SetMax(int value) {
  max_ = value;
  int clamped = Clamp(value_);
  if (clamped == value_) return;
  value_ = clamped;
  OnChange();
}

void ScrollBar::SetValue(int value) {
  // An out-of-range value raises 380 rather than being clamped.
  if (Clamp(value) != value) ThrowInvalidPropertyValue();
  if (value == value_) return;
  value_ = value;
  OnChange();
}

void ScrollBar::SetSmallChange(int value) {
  if (value < 0) ThrowInvalidPropertyValue();
  small_change_ = value;
}

void ScrollBar::SetLargeChange(int value) {
  if (value < 0) ThrowInvalidPropertyValue();
  large_change_ = value;
}

void ScrollBar::ScrollLines(int lines) {
  // On a reversed bar, scrolling forward lowers the number: with Min 10, Max 0 and value 5,
  // ScrollLines(1) gives 4.
  int direction = min_ <= max_ ? 1 : -1;
  int target = Clamp(value_ + lines * small_change_ * direction);
  if (target == value_) return;
  value_ = target;
  OnChange();
}

void ScrollBar::ScrollPages(int pages) {
  int direction = min_ <= max_ ? 1 : -1;
  int target = Clamp(value_ + pages * large_change_ * direction);
  if (target == value_) return;
  value_ = target;
  OnChange();
}

void ScrollBar::DragTo(int value) {
  // Dragging clamps instead of throwing. Each call raises OnScroll, and OnChange only when the
  // value ended up different.
  int target = Clamp(value);
  int before = value_;
  value_ = target;
  OnScroll();
  if (value_ != before) OnChange();
}

void ScrollBar::DefaultKeyAction(int key_code, int) {
  // Arrow keys scroll by SmallChange, so a SmallChange of 0 leaves the value where it is.
  if (key_code == kKeyUp || key_code == kKeyLeft) ScrollLines(-1);
  if (key_code == kKeyDown || key_code == kKeyRight) ScrollLines(1);
}

// --- Image, PictureBox ---

Image::Image(Form& parent, std::string name) : Control(parent, ControlKind::kImage, std::move(name)) {
  SetTabStop(false);
}

std::string Image::DisplayValue() const {
  return picture_.empty() ? "(no picture)" : "(picture, " + std::to_string(picture_.size()) + " bytes)";
}

PictureBox::PictureBox(Form& parent, std::string name) : Control(parent, ControlKind::kPictureBox, std::move(name)) {
  SetTabStop(false);
}

// --- Timer ---

Timer::Timer(Form& parent, std::string name) : Control(parent, ControlKind::kTimer, std::move(name)) {
  SetTabStop(false);
}

void Timer::SetInterval(int milliseconds) {
  if (milliseconds < 0) ThrowInvalidPropertyValue();
  interval_ = milliseconds;
}

bool Timer::Fire() {
  // The result tells whether OnTimer was raised.
  if (!Running()) return false;
  OnTimer();
  return true;
}

std::string Timer::DisplayValue() const {
  return (Enabled() ? "enabled, " : "disabled, ") + std::to_string(interval_) + " ms";
}

}  // namespace platform
