// FISCatDelete asks, for one category about to be deleted that is still used (by
// transactions, adjustments or budget amounts), which category takes over its uses. One
// instance serves a whole deletion: SetReplaceCats fills the replacement list once, and
// the dialog is shown once per category that needs a replacement, SetInfo telling which;
// the choice made for one category stays selected for the next. It never touches the book.
//
// Each list row carries the collection index of its category (ItemData), so the answer
// is that index, never a lookup by caption: a group header or a category being deleted
// can never be the answer, even when one has the same caption as a row of the list.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "foundation/collection.h"
#include "foundation/report_records.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace velmora {

class FISCatDelete : public platform::Form {
 public:
  // What the user pressed.
  enum Result : long { kCancel = 0, kConfirm = 1, kConfirmAll = 2 };

  FISCatDelete();

  // "Unallocated" (the collection's last entry), then every Category entry of the
  // collection that is not among vRows (1-based indexes), in table order; the first row
  // is selected.
  void SetReplaceCats(const CollectionPtr<CISCategory>& colCategories, const std::vector<long>& vRows);
  // Shows the category and how it is used; "Confirm All" only when bMoreRows.
  void SetInfo(const std::string& sCaption, long lUses, long lAccounts, bool bMoreRows);

  // 1-based index in the collection of the chosen replacement; the last entry (the
  // Unallocated row) when "Unallocated" is chosen.
  long lReplaceTo() const;
  long lResult() const { return mlResult; }

  platform::Label* lblCategory = nullptr;
  platform::Label* lblCatName = nullptr;
  platform::Label* lblInfoTimes = nullptr;
  platform::Label* lblOccurrences = nullptr;
  platform::ComboBox* cboReplace = nullptr;
  platform::CommandButton* cmdConfirm = nullptr;
  platform::CommandButton* cmdAll = nullptr;
  platform::CommandButton* cmdCancel = nullptr;

 private:
  void Answer(long lResult);

  long mlResult = kCancel;
  long mlUnallocated = 0;  // the index of the Unallocated row
};

}  // namespace velmora
