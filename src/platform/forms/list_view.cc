/*
 * Implements a list view control whose items and columns are numbered from 1, plus the ListItem
 * type that reads and writes its owner's state directly. The view tracks one selected_ item and
 * one editing_ item. Removing or clearing items resets both pointers, so neither refers to a
 * removed item. Clicks, checks and label edits change this state first and then raise the matching
 * events.
 */
#include "platform/forms/list_view.h"

#include <algorithm>
#include <cmath>

#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

namespace {

[[noreturn]] void ThrowIndexOutOfBounds() { throw HostError(form_errors::kIndexOutOfBounds, "Index out of bounds"); }

}  // namespace

// --- ListItem ---

int ListItem::Index() const { return owner_->IndexOf(*this); }

// Sub-items are numbered from 1; an index past the stored ones reads as an empty string rather
// than an error.
std::string ListItem::SubItem(int i) const {
  if (i < 1) ThrowIndexOutOfBounds();
  return i <= static_cast<int>(sub_items_.size()) ? sub_items_[i - 1] : std::string();
}

void ListItem::SetSubItem(int i, std::string text) {
  if (i < 1) ThrowIndexOutOfBounds();
  // Grows on demand: SetSubItem(3, ...) on an item without sub-items stores two empty ones before
  // it.
  if (static_cast<int>(sub_items_.size()) < i) sub_items_.resize(i);
  sub_items_[i - 1] = std::move(text);
}

void ListItem::SetSelected(bool selected) {
  if (selected) {
    // In single-select mode, selecting an item clears every other item's flag first.
    if (!owner_->multi_select_) {
      for (auto& item : owner_->items_) item->selected_ = false;
    }
    selected_ = true;
    owner_->selected_ = this;
    return;
  }
  selected_ = false;
  // In multi-select mode the owner keeps its selected_ pointer when this item is deselected.
  if (owner_->selected_ == this && !owner_->multi_select_) owner_->selected_ = nullptr;
}

// --- ListView ---

ListView::ListView(Form& parent, std::string name) : Control(parent, ControlKind::kListView, std::move(name)) {
  SetBackColor(kSysColorWindowBackground);
}

ColumnHeader& ListView::AddColumn(std::string text, double width) {
  columns_.push_back(ColumnHeader{std::move(text), width});
  return columns_.back();
}

ColumnHeader& ListView::Column(int index) {
  CheckIndex(index, ColumnCount());
  return columns_[index - 1];
}

void ListView::CheckIndex(int index, int limit) const {
  if (index < 1 || index > limit) ThrowIndexOutOfBounds();
}

// Returns the 1-based position of the item, or 0 when it is not in this view.
int ListView::IndexOf(const ListItem& item) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == &item) return static_cast<int>(i) + 1;
  }
  return 0;
}

ListItem& ListView::AddItem(std::string text, std::string key, int index) {
  // Index 0 appends. Otherwise 1 to count+1 is valid, and count+1 also appends.
  if (index == 0) index = ItemCount() + 1;
  CheckIndex(index, ItemCount() + 1);
  // Empty keys skip the uniqueness check, so any number of items can have no key.
  if (!key.empty() && FindKey(key) != nullptr) {
    throw HostError(form_errors::kKeyNotUnique, "Key is not unique in collection");
  }
  std::unique_ptr<ListItem> item(new ListItem(*this, std::move(key), std::move(text)));
  ListItem& added = *item;
  // The item sits behind a unique_ptr, so the returned reference stays valid while later inserts
  // move the vector's pointers.
  items_.insert(items_.begin() + (index - 1), std::move(item));
  return added;
}

void ListView::RemoveItem(int index) {
  CheckIndex(index, ItemCount());
  ListItem* removed = items_[index - 1].get();
  if (editing_ == removed) editing_ = nullptr;
  bool was_selected = selected_ == removed;
  items_.erase(items_.begin() + (index - 1));
  if (!was_selected) return;
  selected_ = nullptr;
  if (items_.empty()) return;
  // The item now at the removed one's place, or the new last item, takes the selection.
  int next = std::min(index, ItemCount());
  items_[next - 1]->SetSelected(true);
}

void ListView::ClearItems() {
  items_.clear();
  selected_ = nullptr;
  editing_ = nullptr;
}

ListItem& ListView::Item(int index) {
  CheckIndex(index, ItemCount());
  return *items_[index - 1];
}

const ListItem& ListView::Item(int index) const {
  CheckIndex(index, ItemCount());
  return *items_[index - 1];
}

// Keys compare exactly, while FindItem below matches text ignoring case.
ListItem* ListView::FindKey(std::string_view key) {
  for (auto& item : items_) {
    if (item->key_ == key) return item.get();
  }
  return nullptr;
}

ListItem* ListView::FindItem(std::string_view text) {
  for (auto& item : items_) {
    if (EqualsIgnoringCase(item->text_, text)) return item.get();
  }
  return nullptr;
}

void ListView::SetSelectedItem(ListItem* item) {
  if (item == nullptr) {
    for (auto& each : items_) each->selected_ = false;
    selected_ = nullptr;
    return;
  }
  // Only items of this view may be selected through it.
  if (item->owner_ != this) {
    throw HostError(form_errors::kInvalidProcedureCall, "Invalid procedure call or argument");
  }
  item->SetSelected(true);
}

// Requires a selection. A BeforeLabelEdit handler that sets cancel prevents the edit from
// starting.
bool ListView::StartLabelEdit() {
  if (selected_ == nullptr) {
    throw HostError(form_errors::kInvalidProcedureCall, "Invalid procedure call or argument");
  }
  bool cancel = false;
  OnBeforeLabelEdit(cancel);
  if (cancel) return false;
  editing_ = selected_;
  return true;
}

void ListView::EndLabelEdit(std::string new_text) {
  if (editing_ == nullptr) {
    throw HostError(form_errors::kInvalidProcedureCall, "Invalid procedure call or argument");
  }
  ListItem* item = editing_;
  bool cancel = false;
  OnAfterLabelEdit(cancel, new_text);
  // The handler may have removed the item or ended the edit itself.
  if (editing_ == item) {
    editing_ = nullptr;
    if (!cancel) item->text_ = std::move(new_text);
  }
  OnLabelEditEnded();
}

void ListView::CancelLabelEdit() {
  if (editing_ == nullptr) {
    throw HostError(form_errors::kInvalidProcedureCall, "Invalid procedure call or argument");
  }
  editing_ = nullptr;
  OnLabelEditEnded();
}

// Selection changes first, so ItemClick and Click handlers see the clicked item as selected.
void ListView::ClickItem(ListItem& item) {
  SetSelectedItem(&item);
  OnItemClick(item);
  OnClick();
}

void ListView::CheckItem(ListItem& item, bool checked) {
  item.checked_ = checked;
  OnItemCheck(item);
}

double ListView::RowHeight() const { return NominalTextHeight("", Font()) + 30; }

int ListView::VisibleRowCount() const {
  // One row goes to the column headers. With Height 3000 and RowHeight 300, (3000 - 300) / 300
  // gives 9 rows.
  double rows = (Height() - RowHeight()) / RowHeight();  // less the header row
  // A view shorter than one row would give a negative count, so the result is clamped to 0.
  return std::max(0, static_cast<int>(std::floor(rows)));
}

bool ListView::VerticalScrollBarShown() const { return ItemCount() > VisibleRowCount(); }

std::string ListView::DisplayValue() const { return selected_ != nullptr ? selected_->text_ : std::string(); }

void ListView::DefaultKeyAction(int key_code, int) {
  // F2 starts a label edit only in automatic mode and only with an item selected.
  if (key_code == kKeyF2 && label_edit_ == LabelEditMode::kAutomatic && selected_ != nullptr) {
    StartLabelEdit();
    return;
  }
  if (items_.empty() || (key_code != kKeyUp && key_code != kKeyDown)) return;
  // With no selection current is 0, so both Up and Down select item 1. Up on item 1 stays at 1, so
  // no click is raised.
  int current = selected_ != nullptr ? IndexOf(*selected_) : 0;
  int next = key_code == kKeyUp ? std::max(1, current - 1) : std::min(ItemCount(), current + 1);
  if (next != current) ClickItem(*items_[next - 1]);
}

}  // namespace platform
