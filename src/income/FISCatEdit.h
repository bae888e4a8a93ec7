// FISCatEdit shows one or more rows of the category table shared by the Income Statement
// and the Budgets sheet, lets the user give them one caption and one row type, and moves
// them a row up or down per click. Moves happen at once, on the active sheet (which the
// caller has unprotected) and in the caller's category list, and are not recorded for
// undo: the caller recorded the whole list before showing the dialog. Caption and type
// are only collected: OK checks them against the whole list (an empty caption only for
// a Group header, no leading "=", no Category named Unallocated or with a caption a cell
// would not keep as text, no two Categories of the same caption ignoring case) and hands
// them back; the caller applies them.
//
// The caller loads it, calls SetParams, shows it, reads ReadResult and bOK, and unloads
// it. OK and Cancel only hide it; the close box counts as Cancel.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/collection.h"
#include "foundation/report_records.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"

namespace velmora {

// The change flags ReadResult gives.
// The refusal of a Category caption that a cell turns into a number, a date, a truth value
// or an error value when it is typed or chosen from a list ("12", "1/2", "TRUE", "#N/A"):
// the transactions' category cells would then hold a value that no longer reads as the
// caption, and their amounts would go elsewhere. "" when the caption stays a text.
std::string sCaptionNotTextProblem(const std::string& sCaption);

enum CatEditChange : long { cecMoved = 1, cecCaption = 2, cecType = 4 };

class FISCatEdit : public platform::Form {
 public:
  FISCatEdit();

  // vRows: list positions (at least one; entry k of colCategories stands in sheet row
  // lHeaderRow + k of the active sheet). The list is shared, not copied.
  void SetParams(const std::vector<long>& vRows, const CollectionPtr<CISCategory>& colCategories, long lHeaderRow);
  // The rows' positions after any moves, the confirmed caption and type (type 0: keep
  // each row's own), and the change flags.
  void ReadResult(std::vector<long>& vRows, std::shared_ptr<CISCategory>& clsResult, long& lChanges) const;
  bool bOK() const { return mbOK; }
  const CISCategory& StoredISCategory() const { return *mclsStored; }

  platform::Label* Label1 = nullptr;
  platform::TextBox* txtCaption = nullptr;
  platform::Label* Label2 = nullptr;
  platform::ComboBox* cboType = nullptr;
  platform::CommandButton* cmdUp = nullptr;
  platform::CommandButton* cmdDown = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::CommandButton* cmdCancel = nullptr;

 private:
  void Form_Activate();
  void txtCaption_Change();
  void cboType_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void MoveRows(bool bUp);
  void UpdateButtons();
  long lChosenType() const;
  bool bValidate(std::string& sMessage) const;

  std::vector<long> mvRows;
  CollectionPtr<CISCategory> mcolCategories;
  long mlHeaderRow = 0;
  std::shared_ptr<CISCategory> mclsStored = std::make_shared<CISCategory>();
  std::shared_ptr<CISCategory> mclsResult = std::make_shared<CISCategory>();
  bool mbOK = false;
  long mlChanges = 0;
  std::vector<long> mvTypes;
  bool mbMixed = false;
};

}  // namespace velmora
