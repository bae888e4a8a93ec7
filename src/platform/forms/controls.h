// The standard controls of the toolkit: label, text box, combo box and list box, check box,
// option button, command button, frame, scroll bar, image, picture box and timer (the list
// view has its own header, list_view.h). Each holds its state and raises its events; a
// form creates them with Form::AddControl.
//
// Events raised by code, as the host's controls raise them (each only when the value
// really changes):
//   TextBox::SetText, SetSelText          Change
//   ComboBox/ListBox::SetListIndex        Click   (SetListIndexSilently: none)
//   ComboBox::SetText                     Change (editable combo); Click (drop-down list)
//   ListBox::SetSelected                  Click
//   CheckBox::SetValue                    Click
//   OptionButton::SetValue(true)          Click (the other buttons of its group go off
//                                         without an event)
//   ScrollBar::SetValue, Min, Max         Change
//   CommandButton::Press                  Click
// Text positions (SelStart, SelLength, MaxLength) count characters, not UTF-8 bytes.
//
// Not thread-safe: dialogs run on the one UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"

namespace platform {

class Label : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  // With AutoSize the width follows the caption (nominal text width).
  void SetCaption(std::string caption);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool word_wrap) { word_wrap_ = word_wrap; }
  std::string DisplayValue() const override { return caption_; }

 private:
  friend class Form;
  Label(Form& parent, std::string name);
  std::string caption_;
  bool auto_size_ = false;
  bool word_wrap_ = false;
};

class TextBox : public Control {
 public:
  const std::string& Text() const { return text_; }
  // Replaces the text; the caret goes to the start. Change when the text differs.
  void SetText(std::string text);
  // The text is the box's value.
  const std::string& Value() const { return text_; }
  void SetValue(std::string text) { SetText(std::move(text)); }

  // The selection, in characters. SelStart past the end means the end; a negative start
  // or length raises HostError 380. Setting SelStart empties the selection.
  int SelStart() const { return sel_start_; }
  void SetSelStart(int start);
  int SelLength() const { return sel_length_; }
  void SetSelLength(int length);
  std::string SelText() const;
  // Replaces the selection (Change), leaving the caret after the new text.
  void SetSelText(std::string_view text);
  // Selects the whole text (SelStart 0, SelLength the text's length).
  void SelectAll();

  // The most characters a user can type (0: no limit); text set by code is not cut.
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int length);
  // A locked box shows its text but the user cannot change it.
  bool Locked() const { return locked_; }
  void SetLocked(bool locked) { locked_ = locked; }
  bool MultiLine() const { return multi_line_; }
  void SetMultiLine(bool multi_line) { multi_line_ = multi_line; }
  // Whether the box currently shows its vertical scroll bar (switched by code).
  bool VerticalScrollBarShown() const { return scroll_bar_shown_; }
  void ShowVerticalScrollBar(bool shown) { scroll_bar_shown_ = shown; }

  bool CanTakeFocus() const override { return true; }
  std::string DisplayValue() const override { return text_; }

  Event<> OnChange;

 protected:
  void DefaultKeyAction(int key_code, int shift) override;
  void DefaultCharAction(int char_code) override;

 private:
  friend class Form;
  TextBox(Form& parent, std::string name);
  void ReplaceSelection(std::string_view text);
  std::string text_;
  int sel_start_ = 0;
  int sel_length_ = 0;
  int max_length_ = 0;
  bool locked_ = false;
  bool multi_line_ = false;
  bool scroll_bar_shown_ = false;
};

// What a combo box and a list box share: rows of one or more columns, a current row
// (ListIndex, -1 for none) and a number per row (ItemData).
class ListControl : public Control {
 public:
  int ListCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return column_count_; }
  void SetColumnCount(int count);

  // The text of a row's column, both from 0. A row outside the list raises HostError 381;
  // a column beyond the row's values reads as "".
  std::string List(int row, int column = 0) const;
  void SetList(int row, int column, std::string text);
  void SetList(int row, std::string text) { SetList(row, 0, std::move(text)); }
  long ItemData(int row) const;
  void SetItemData(int row, long value);

  // Adds a row (first column) at `index`, or at the end when index is -1. An index beyond
  // the end raises HostError 5. The current row keeps pointing at its item.
  void AddItem(std::string text, int index = -1);
  // Removes a row; removing the current row leaves none current.
  void RemoveItem(int index);
  // Empties the list; no row is current. No event.
  void Clear();

  int ListIndex() const { return list_index_; }
  // Makes `index` the current row (-1: none), raising Click when it changes. An index
  // outside -1 .. ListCount-1 raises HostError 380.
  void SetListIndex(int index);
  // Makes `index` current the way a window message does: no Click event; an index
  // outside the list selects nothing.
  void SetListIndexSilently(int index);

  // The index of the first row whose first column equals `text` (ignoring the case of
  // ASCII letters, as the list's own search does), or -1.
  int FindItem(std::string_view text) const;

  bool CanTakeFocus() const override { return true; }

 protected:
  ListControl(Form& parent, ControlKind kind, std::string name);
  void DefaultKeyAction(int key_code, int shift) override;
  // Hook for the current row changing (the combo box updates its text).
  virtual void CurrentRowChanged() {}
  // Hook for a row removed or the list cleared.
  virtual void RowsChanged() {}

  struct Row {
    std::vector<std::string> columns;
    long data = 0;
    bool selected = false;
  };
  std::vector<Row> rows_;
  int list_index_ = -1;

 private:
  void CheckRow(int row) const;
  int column_count_ = 1;
};

enum class ComboStyle { kDropdownCombo = 0, kSimpleCombo = 1, kDropdownList = 2 };

class ComboBox : public ListControl {
 public:
  ComboStyle Style() const { return style_; }
  void SetStyle(ComboStyle style) { style_ = style; }

  // The text shown: the edit text of an editable combo, the current row's text of a
  // drop-down list ("" when none).
  std::string Text() const;
  // Editable combo: the edit text becomes `text` (Change) and the current row the item
  // equal to it, or none (no Click). Drop-down list: selects the item equal to `text`
  // (Click); a text that is no item raises HostError 383.
  void SetText(std::string text);

  std::string DisplayValue() const override { return Text(); }

  Event<> OnChange;

 protected:
  void CurrentRowChanged() override;

 private:
  friend class Form;
  ComboBox(Form& parent, std::string name);
  ComboStyle style_ = ComboStyle::kDropdownCombo;
  std::string edit_text_;
};

enum class MultiSelectMode { kNone = 0, kSimple = 1, kExtended = 2 };

class ListBox : public ListControl {
 public:
  MultiSelectMode MultiSelect() const { return multi_select_; }
  void SetMultiSelect(MultiSelectMode mode);

  // The current row's first column, or "".
  std::string Text() const;

  // Row selection. Without multi-select a row is selected exactly when it is current.
  // Setting it raises Click when it changes (and, without multi-select, moves ListIndex).
  bool Selected(int row) const;
  void SetSelected(int row, bool selected);
  int SelCount() const;

  std::string DisplayValue() const override;

 protected:
  void CurrentRowChanged() override;

 private:
  friend class Form;
  ListBox(Form& parent, std::string name);
  MultiSelectMode multi_select_ = MultiSelectMode::kNone;
};

inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;
inline constexpr int kGrayed = 2;

class CheckBox : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  // 0 unchecked, 1 checked, 2 grayed; other values raise HostError 380. Click on change.
  int Value() const { return value_; }
  void SetValue(int value);

  bool CanTakeFocus() const override { return true; }
  std::string DisplayValue() const override;

 protected:
  void DefaultCharAction(int char_code) override;

 private:
  friend class Form;
  CheckBox(Form& parent, std::string name);
  std::string caption_;
  int value_ = kUnchecked;
};

class OptionButton : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  bool Value() const { return value_; }
  // True chooses this button: the others of its group (same container) go off silently,
  // this one raises Click when it was off. False just clears it.
  void SetValue(bool value);

  bool CanTakeFocus() const override { return true; }
  std::string DisplayValue() const override { return value_ ? "True" : "False"; }

 protected:
  void DefaultCharAction(int char_code) override;

 private:
  friend class Form;
  OptionButton(Form& parent, std::string name);
  std::string caption_;
  bool value_ = false;
};

class CommandButton : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  // The default button answers Enter, the cancel button Esc; a form has at most one of
  // each, so setting one clears the flag on the others.
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool value);
  // Clicks the button from code (the host's `Value = True`), enabled or not.
  void Press() { RaiseClick(); }

  bool CanTakeFocus() const override { return true; }
  std::string DisplayValue() const override { return caption_; }

 protected:
  void DefaultCharAction(int char_code) override;

 private:
  friend class Form;
  CommandButton(Form& parent, std::string name);
  std::string caption_;
  bool default_ = false;
  bool cancel_ = false;
};

class Frame : public Control {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  std::string DisplayValue() const override { return caption_; }

 private:
  friend class Form;
  Frame(Form& parent, std::string name);
  std::string caption_;
};

enum class Orientation { kHorizontal, kVertical };

// A scroll bar's Value runs from Min to Max, and Min may be the larger of the two. The
// top (left) arrow moves the value towards Min, the bottom (right) arrow towards Max.
class ScrollBar : public Control {
 public:
  Orientation GetOrientation() const { return orientation_; }
  void SetOrientation(Orientation orientation) { orientation_ = orientation; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  // A new bound pulls the value inside the range (Change when it moves).
  void SetMin(int value);
  void SetMax(int value);
  int Value() const { return value_; }
  // A value outside the range raises HostError 380. Change when it changes.
  void SetValue(int value);
  int SmallChange() const { return small_change_; }
  void SetSmallChange(int value);
  int LargeChange() const { return large_change_; }
  void SetLargeChange(int value);

  // What the user does: an arrow (lines < 0 towards Min) or the track (pages), clamped to
  // the range, raising Change; dragging the thumb raises Scroll, then Change when the
  // value differs from where the drag began.
  void ScrollLines(int lines);
  void ScrollPages(int pages);
  void DragTo(int value);

  bool CanTakeFocus() const override { return true; }
  std::string DisplayValue() const override { return std::to_string(value_); }

  Event<> OnChange;
  Event<> OnScroll;

 protected:
  void DefaultKeyAction(int key_code, int shift) override;

 private:
  friend class Form;
  ScrollBar(Form& parent, std::string name);
  int Clamp(int value) const;
  int min_ = 0, max_ = 32767, value_ = 0, small_change_ = 1, large_change_ = 1;
  Orientation orientation_ = Orientation::kVertical;
};

// A picture shown on the form; the bytes are the picture file's content.
class Image : public Control {
 public:
  const std::string& Picture() const { return picture_; }
  void SetPicture(std::string bytes) { picture_ = std::move(bytes); }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch) { stretch_ = stretch; }
  std::string DisplayValue() const override;

 private:
  friend class Form;
  Image(Form& parent, std::string name);
  std::string picture_;
  bool stretch_ = false;
};

// A drawing surface; here it only measures text in its font (nominal metrics).
class PictureBox : public Control {
 public:
  double TextWidth(std::string_view text) const { return NominalTextWidth(text, Font()); }
  double TextHeight(std::string_view text) const { return NominalTextHeight(text, Font()); }

 private:
  friend class Form;
  PictureBox(Form& parent, std::string name);
};

// Raises Timer every Interval milliseconds while enabled. There is no clock here: the UI
// driver fires it (Fire), as time passing would.
class Timer : public Control {
 public:
  int Interval() const { return interval_; }
  // A negative interval raises HostError 380; 0 stops the timer.
  void SetInterval(int milliseconds);
  // Whether the timer would tick: enabled with a positive interval.
  bool Running() const { return Enabled() && interval_ > 0; }
  // One tick: raises Timer when running; returns whether it did.
  bool Fire();
  std::string DisplayValue() const override;

  Event<> OnTimer;

 private:
  friend class Form;
  Timer(Form& parent, std::string name);
  int interval_ = 0;
};

}  // namespace platform
