// A ListView shows items in rows under column headers (the report view): each item has a
// text (the first column), sub-item texts for the further columns, an optional unique key,
// a tag, and selected and checked states. Its labels (item texts) can be edited in place:
//
//   1. an edit starts by code (StartLabelEdit) or by the user (F2, or a second click when
//      LabelEdit is automatic); BeforeLabelEdit may cancel it;
//   2. the user ends it (the driver calls EndLabelEdit with the new text, or
//      CancelLabelEdit for Esc). AfterLabelEdit(cancel, newText) is raised while the item
//      still shows its old text; unless cancelled the item then takes newText (which the
//      handler may change). Esc raises no AfterLabelEdit;
//   3. after the list has applied or refused the text, LabelEditEnded is raised: the
//      end-of-edit notification, the place for work that must see the final text.
//
// Items are numbered from 1, as the host's ListItems collection is. Items keep their
// identity while others are added and removed, so a ListItem& stays valid until that item
// is removed. Changes made by code (selection, checks, texts) raise no events.
//
// Not thread-safe: dialogs run on the one UI thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"

namespace platform {

class ListView;

struct ColumnHeader {
  std::string text;
  double width = 1440;  // twips
};

class ListItem {
 public:
  ListItem(const ListItem&) = delete;
  ListItem& operator=(const ListItem&) = delete;

  // Position in the list, from 1.
  int Index() const;
  const std::string& Key() const { return key_; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  // Sub-item i (from 1) is the text of column i + 1; unset ones read as "".
  std::string SubItem(int i) const;
  void SetSubItem(int i, std::string text);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool Selected() const { return selected_; }
  // Selecting an item of a single-selection list clears the others; the item also becomes
  // the list's SelectedItem. No event.
  void SetSelected(bool selected);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  // Scrolls the item into view; nothing to do without a screen.
  void EnsureVisible() {}

 private:
  friend class ListView;
  ListItem(ListView& owner, std::string key, std::string text)
      : owner_(&owner), key_(std::move(key)), text_(std::move(text)) {}
  ListView* owner_;
  std::string key_;
  std::string text_;
  std::vector<std::string> sub_items_;
  std::string tag_;
  bool selected_ = false;
  bool checked_ = false;
};

enum class LabelEditMode { kAutomatic = 0, kManual = 1 };
enum class ListViewStyle { kIcon = 0, kSmallIcon = 1, kList = 2, kReport = 3 };

class ListView : public Control {
 public:
  ListViewStyle View() const { return view_; }
  void SetView(ListViewStyle view) { view_ = view; }
  LabelEditMode LabelEdit() const { return label_edit_; }
  void SetLabelEdit(LabelEditMode mode) { label_edit_ = mode; }
  bool MultiSelect() const { return multi_select_; }
  void SetMultiSelect(bool multi_select) { multi_select_ = multi_select; }
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool checkboxes) { checkboxes_ = checkboxes; }
  bool FullRowSelect() const { return full_row_select_; }
  void SetFullRowSelect(bool value) { full_row_select_ = value; }
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool value) { hide_selection_ = value; }

  // Column headers, numbered from 1.
  ColumnHeader& AddColumn(std::string text, double width = 1440);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  ColumnHeader& Column(int index);
  void ClearColumns() { columns_.clear(); }

  // Adds an item at `index` (1 .. Count + 1; 0 appends). A non-empty key must be unique
  // (HostError 35602); an index outside the list raises HostError 35600.
  ListItem& AddItem(std::string text, std::string key = "", int index = 0);
  // Removes an item (HostError 35600 outside the list). When it was the selected item, the
  // item that takes its place (or the new last item) becomes the selected one. Removing
  // the item being edited ends the edit without events.
  void RemoveItem(int index);
  void ClearItems();
  int ItemCount() const { return static_cast<int>(items_.size()); }
  ListItem& Item(int index);
  const ListItem& Item(int index) const;
  ListItem* FindKey(std::string_view key);
  // The first item whose text equals `text`, ignoring the case of ASCII letters.
  ListItem* FindItem(std::string_view text);

  // The item with the selection mark (the focused one in a multi-selection list), or none.
  ListItem* SelectedItem() const { return selected_; }
  // Makes `item` (of this list, or none) the selected item; no event.
  void SetSelectedItem(ListItem* item);

  // Starts editing the selected item's text: BeforeLabelEdit may cancel. Raises HostError
  // 5 when no item is selected. Returns whether the edit started.
  bool StartLabelEdit();
  bool EditingLabel() const { return editing_ != nullptr; }
  ListItem* EditedItem() const { return editing_; }
  // The user's end of the edit in progress (see the header comment). Raises HostError 5
  // when no edit is in progress.
  void EndLabelEdit(std::string new_text);
  void CancelLabelEdit();

  // What a user does on an item: selects it (ItemClick, then Click) or ticks it
  // (ItemCheck).
  void ClickItem(ListItem& item);
  void CheckItem(ListItem& item, bool checked);

  // The window's rows and scroll bar, from nominal metrics: a header row and one row per
  // item, each a line of the font plus a small gap.
  int VisibleRowCount() const;
  bool VerticalScrollBarShown() const;
  // Repaints; nothing to do without a screen.
  void Refresh() {}

  bool CanTakeFocus() const override { return true; }
  std::string DisplayValue() const override;

  Event<ListItem&> OnItemClick;
  Event<ListItem&> OnItemCheck;
  Event<ColumnHeader&> OnColumnClick;
  Event<bool&> OnBeforeLabelEdit;               // (cancel)
  Event<bool&, std::string&> OnAfterLabelEdit;  // (cancel, new text)
  Event<> OnLabelEditEnded;

 protected:
  void DefaultKeyAction(int key_code, int shift) override;

 private:
  friend class Form;
  friend class ListItem;
  ListView(Form& parent, std::string name);
  int IndexOf(const ListItem& item) const;
  void CheckIndex(int index, int limit) const;
  double RowHeight() const;

  ListViewStyle view_ = ListViewStyle::kReport;
  LabelEditMode label_edit_ = LabelEditMode::kAutomatic;
  bool multi_select_ = false;
  bool checkboxes_ = false;
  bool full_row_select_ = false;
  bool hide_selection_ = true;
  std::vector<ColumnHeader> columns_;
  std::vector<std::unique_ptr<ListItem>> items_;
  ListItem* selected_ = nullptr;
  ListItem* editing_ = nullptr;
};

}  // namespace platform
