// FAddCategory lets the user add, rename and delete the captions of the categories in
// one list, edited in place, with an undo of its own for those edits. It changes nothing
// in the book: after OK the command reads the edited list back with GetNewCategories,
// each item still knowing which category of the collection it came from (its key
// "old<index>"), and applies the differences.
//
// A caption typed in follows the rules of the category row dialog: not empty for an
// existing item, no leading "=", not "Unallocated" in any letter case, and no other
// item's caption in any letter case; a refused text leaves the item as it was.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "foundation/collection.h"
#include "foundation/report_records.h"
#include "foundation/window_support.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/list_view.h"

namespace velmora {

class FAddCategory : public platform::Form, public LabelEditCallback {
 public:
  FAddCategory();

  // One item per entry of type Category, keyed "old" and its index.
  void SetCategories(const CollectionPtr<CISCategory>& colCategories);
  bool bOK() const { return mbOK; }
  // One new entry per item in list order: type Category, the item's text and, in
  // lOrdNumber, the index of the entry it came from (0 for an item the user added).
  CollectionPtr<CISCategory> GetNewCategories() const;
  void AfterLabelEvent() override;

  platform::Label* Label1 = nullptr;
  platform::ListView* lsvCats = nullptr;
  platform::CommandButton* cmdAdd = nullptr;
  platform::CommandButton* cmdEdit = nullptr;
  platform::CommandButton* cmdDelete = nullptr;
  platform::CommandButton* cmdUndo = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;
  platform::Timer* tmrTimer = nullptr;

 private:
  // One edit the dialog's Undo takes back.
  enum StepKind : long { kAdded = 16, kEdited = 17, kDeleted = 18 };
  struct TUndoStep {
    long enType = kAdded;
    long lNum = 0;        // the item's index when recorded
    std::string sKey;     // the item's key then
    std::string sString;  // the item's text before the step
  };

  void UpdateButtons();
  void FitColumn();
  void AddItem();
  void EditItem();
  void DeleteItem();
  void UndoStep();
  void StartEdit();
  void RecordStep(long enKind, const std::string& sText);
  void lsvCats_AfterLabelEdit(bool& bCancel, std::string& sNewText);
  // The message that refuses sText for the item being edited, or "" when it is accepted.
  std::string sCaptionProblem(const std::string& sText) const;

  bool mbOK = false;
  std::vector<TUndoStep> mcolUndo;
};

}  // namespace velmora
