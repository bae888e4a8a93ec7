// The host's Sort dialog (Data > Sort): up to three keys, each a column of the data with
// its direction, and whether the data's first row is a header row, which the sort then
// leaves where it is. The columns are offered by their headers' texts while the data has a
// header row, else as "Column E"; switching the header choice renames them and keeps the
// keys chosen. The second and third keys start at "(none)". The caller fills it with
// SetColumns, shows it, reads the choice after OK and drops it; Cancel, Esc and the close
// box sort nothing.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/sheets/row_sort.h"

namespace platform {

class SortDialog : public Form {
 public:
  SortDialog();

  // The data's columns (sheet columns, left to right) with the texts of its first row,
  // whether that row is taken as a header row, and the column of the first key.
  void SetColumns(std::vector<int> columns, std::vector<std::string> first_row, bool header, int key_column);
  bool Confirmed() const { return confirmed_; }
  bool HasHeaderRow() const { return optHeaderRow.Value(); }
  // The keys chosen, the first one first; a "(none)" key and those after it left out.
  std::vector<SortKey> Keys() const;

  Frame& fraKey1 = AddControl<Frame>("fraKey1");
  ComboBox& cboKey1 = AddControl<ComboBox>("cboKey1");
  OptionButton& optAscending1 = AddControl<OptionButton>("optAscending1");
  OptionButton& optDescending1 = AddControl<OptionButton>("optDescending1");
  Frame& fraKey2 = AddControl<Frame>("fraKey2");
  ComboBox& cboKey2 = AddControl<ComboBox>("cboKey2");
  OptionButton& optAscending2 = AddControl<OptionButton>("optAscending2");
  OptionButton& optDescending2 = AddControl<OptionButton>("optDescending2");
  Frame& fraKey3 = AddControl<Frame>("fraKey3");
  ComboBox& cboKey3 = AddControl<ComboBox>("cboKey3");
  OptionButton& optAscending3 = AddControl<OptionButton>("optAscending3");
  OptionButton& optDescending3 = AddControl<OptionButton>("optDescending3");
  Frame& fraHeader = AddControl<Frame>("fraHeader");
  OptionButton& optHeaderRow = AddControl<OptionButton>("optHeaderRow");
  OptionButton& optNoHeaderRow = AddControl<OptionButton>("optNoHeaderRow");
  CommandButton& cmdOK = AddControl<CommandButton>("cmdOK");
  CommandButton& cmdCancel = AddControl<CommandButton>("cmdCancel");

 private:
  // Fills the three lists with the columns' names for the header choice, keeping each
  // list's choice.
  void NameColumns();

  std::vector<int> columns_;
  std::vector<std::string> first_row_;
  bool confirmed_ = false;
};

}  // namespace platform
