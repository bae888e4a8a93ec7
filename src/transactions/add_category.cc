#include "transactions/add_category.h"

#include <memory>
#include <string>
#include <vector>

#include "budgets/budget_columns.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/window_support.h"
#include "income/FAddCategory.h"
#include "income/category_delete.h"
#include "income/category_merge.h"

namespace velmora {

namespace {

constexpr const char* kOperation = "EP_ASAddCategory";

}  // namespace

void RunAddCategoryCommand() {
  std::unique_ptr<FAddCategory> frm;
  std::shared_ptr<platform::Worksheet> wsRemembered;
  // Only a recording this run began may be offered: an earlier Add Category's carries the
  // same name, and offering it after a Cancel would roll that one back over the book now.
  bool bStarted = false;
  RunInErrorFrame("AS_AccSheets", kOperation, true, [&] {
    BeginLongOperation(false);
    CollectionPtr<CPeriod> colBudgets;
    Check(bBUReadBudgets(colBudgets, true));
    CollectionPtr<CISCategory> colCategories;
    Check(bBUReadISCategories(colCategories, colBudgets, true));

    frm = std::make_unique<FAddCategory>();
    LoadFormOverExcel(*frm);
    frm->SetCategories(colCategories);
    frm->Show();
    if (!frm->bOK()) return;

    UNStartRecording(kOperation, "Nothing");
    bStarted = true;
    UNRecordISCategories(*colCategories, ActiveSheetOf(BoundHost()));
    const CollectionPtr<CISCategory> colNew = frm->GetNewCategories();

    // Existing categories that no item refers to any more. The editor keeps the survivors
    // in their order, so each search goes on after the last match.
    std::vector<long> vDeleted;
    long lLastMatch = 0;
    for (long i = 1; i <= colCategories->Count(); ++i) {
      if (colCategories->Item(i)->enType != rtItem) continue;
      long lFound = 0;
      for (long j = lLastMatch + 1; j <= colNew->Count() && lFound == 0; ++j) {
        if (colNew->Item(j)->lOrdNumber == i) lFound = j;
      }
      if (lFound > 0) {
        lLastMatch = lFound;
      } else {
        vDeleted.push_back(i);
      }
    }
    bool bChanged = !vDeleted.empty();
    bool bAdded = false;

    // The entries take their new captions at once, so that the replacement dialogs offer
    // them; each rename keeps the old caption in its item.
    std::vector<TCategoryRename> vRenames;
    for (const auto& item : *colNew) {
      if (item->lOrdNumber > 0) {
        CISCategory& entry = *colCategories->Item(item->lOrdNumber);
        if (entry.sCaption != item->sCaption) {
          std::swap(entry.sCaption, item->sCaption);
          vRenames.push_back({item, entry.sCaption});
          bChanged = true;
        }
      } else {
        colCategories->AddBefore(colCategories->Count(), item);
        bAdded = true;
        bChanged = true;
      }
    }

    if (bChanged) {
      BoundHost().SetScreenUpdating(false);
      wsRemembered = gwkbAccountsBook ? gwkbAccountsBook->ActiveSheet() : nullptr;
      if (!vDeleted.empty()) {
        // Every question is asked, and the uses of the deleted categories collected,
        // before anything is written.
        const ResultCode enAsked = enISAskReplacements(colCategories, vDeleted);
        Check(enAsked != rcError);
        if (enAsked != rcDone) bChanged = false;
      }
    }
    if (!bChanged) {
      UNResetRecording();
      return;
    }
    // The renames collect the rows of every old caption before writing any, and run
    // before the deleted categories' uses are written: a use given the caption of a
    // replacement must not be taken by a rename whose old caption that caption was.
    if (!vRenames.empty()) {
      long lCount = 0;
      CollectionPtr<CAccount> colAccounts;
      Check(bISRenameCategories(colCategories, vRenames, 0, lCount, colAccounts));
    }
    if (!vDeleted.empty()) Check(bISApplyReplacements(colCategories, vDeleted));
    for (auto it = vDeleted.rbegin(); it != vDeleted.rend(); ++it) colCategories->Remove(*it);
    if (colCategories->Count() > 0 && colCategories->Item(1)->enType == rtNone) colCategories->Remove(1);
    if (colCategories->Count() == 1) {
      auto placeholder = std::make_shared<CISCategory>();
      placeholder->enType = rtNone;
      colCategories->AddBefore(1, placeholder);
    }
    Check(bBUWriteISCategories(colCategories, 0));
    // Transactions that already carried a new caption count under it from now on.
    if (bAdded) gsCalculatedBook.clear();
  });
  IgnoreErrors([&] {
    if (!wsRemembered || !gwkbAccountsBook) return;
    const std::shared_ptr<platform::Workbook> wkbActive = BoundHost().ActiveWorkbook();
    if (wkbActive == gwkbAccountsBook) return;
    ActivateSheet(BoundHost(), wsRemembered);
    if (wkbActive) BoundHost().ActivateWorkbook(wkbActive);
  });
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([&] { EndLongOperation(false, false); });
  if (bStarted) IgnoreErrors([&] { UNFinishRecording(kOperation, sUndoCaption(kCmdAddCategory)); });
}

}  // namespace velmora
