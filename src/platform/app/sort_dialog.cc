/*
 * Sets up a sort dialog of three key groups, each a frame holding a dropdown list of columns and
 * an ascending/descending pair, plus a header-row choice and OK/Cancel buttons. SetColumns stores
 * the columns and their first-row texts, then NameColumns rebuilds every list. Keys turns the
 * lists' choices into sort keys. OK and Cancel set `confirmed_` and hide the form.
 */
#include "platform/app/sort_dialog.h"

#include "platform/formula/reference.h"

namespace platform {
namespace {

constexpr const char* kNoKey = "(none)";

}  // namespace

SortDialog::SortDialog() : Form("SortDialog", "Sort") {
  struct KeyControls {
    Frame& frame;
    ComboBox& list;
    OptionButton& ascending;
    OptionButton& descending;
    const char* caption;
  };
  const KeyControls keys[] = {{fraKey1, cboKey1, optAscending1, optDescending1, "Sort by"},
                              {fraKey2, cboKey2, optAscending2, optDescending2, "Then by"},
                              {fraKey3, cboKey3, optAscending3, optDescending3, "Then by"}};
  for (const KeyControls& key : keys) {
    key.frame.SetCaption(key.caption);
    key.list.SetStyle(ComboStyle::kDropdownList);
    key.list.SetContainer(&key.frame);
    key.ascending.SetContainer(&key.frame);
    key.descending.SetContainer(&key.frame);
    key.ascending.SetCaption("&Ascending");
    key.descending.SetCaption("&Descending");
    key.ascending.SetValue(true);
  }
  fraHeader.SetCaption("My data range has");
  optHeaderRow.SetContainer(&fraHeader);
  optNoHeaderRow.SetContainer(&fraHeader);
  optHeaderRow.SetCaption("Header &row");
  optNoHeaderRow.SetCaption("No header ro&w");
  optNoHeaderRow.SetValue(true);
  cmdOK.SetCaption("OK");
  cmdOK.SetDefault(true);
  cmdCancel.SetCaption("Cancel");
  cmdCancel.SetCancel(true);

  optHeaderRow.OnClick = [this] { NameColumns(); };
  optNoHeaderRow.OnClick = [this] { NameColumns(); };
  cmdOK.OnClick = [this] {
    confirmed_ = true;
    Hide();
  };
  cmdCancel.OnClick = [this] {
    confirmed_ = false;
    Hide();
  };
  // Closing from the window's control menu is cancelled and handled as Cancel, so the form hides
  // with `confirmed_` false; any other unload mode passes through.
  OnQueryUnload = [this](bool& cancel, UnloadMode mode) {
    if (mode != UnloadMode::kFormControlMenu) return;
    cancel = true;
    cmdCancel.OnClick();
  };
}

void SortDialog::SetColumns(std::vector<int> columns, std::vector<std::string> first_row, bool header,
                            int key_column) {
  columns_ = std::move(columns);
  first_row_ = std::move(first_row);
  // Pads missing header texts with empty strings so `first_row_[i]` exists for every column; an
  // empty text falls back to the column's letters.
  first_row_.resize(columns_.size());
  (header ? optHeaderRow : optNoHeaderRow).SetValue(true);
  NameColumns();
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i] == key_column) cboKey1.SetListIndex(static_cast<int>(i));
  // Index 0 of the later lists is "(none)".
  cboKey2.SetListIndex(0);
  cboKey3.SetListIndex(0);
}

void SortDialog::NameColumns() {
  const bool header = optHeaderRow.Value();
  int lists = 0;
  for (ComboBox* list : {&cboKey1, &cboKey2, &cboKey3}) {
    const int chosen = list->ListIndex();
    list->Clear();
    // Only the second and third lists get a "(none)" entry, because `lists` is 0 on the first
    // pass.
    if (lists++ > 0) list->AddItem(kNoKey);
    for (size_t i = 0; i < columns_.size(); ++i)
      list->AddItem(header && !first_row_[i].empty() ? first_row_[i] : "Column " + ColumnLetters(columns_[i]));
    // Restores each list's earlier index, silently, so switching header mode keeps the chosen
    // keys.
    list->SetListIndexSilently(chosen);
  }
}

std::vector<SortKey> SortDialog::Keys() const {
  std::vector<SortKey> keys;
  const ComboBox* lists[] = {&cboKey1, &cboKey2, &cboKey3};
  const OptionButton* descending[] = {&optDescending1, &optDescending2, &optDescending3};
  for (int k = 0; k < 3; ++k) {
    // The later lists start with "(none)".
    const int index = lists[k]->ListIndex() - (k > 0 ? 1 : 0);
    // The first unset key ends the list: if the second list's index is 0 ("(none)"), it becomes -1
    // and the third list is ignored even when set.
    if (index < 0 || index >= static_cast<int>(columns_.size())) break;
    keys.push_back(SortKey{columns_[static_cast<size_t>(index)], descending[k]->Value()});
  }
  return keys;
}

}  // namespace platform
