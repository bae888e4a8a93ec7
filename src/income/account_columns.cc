#include "income/account_columns.h"

#include "book/accounts_sheet.h"
#include "foundation/application_host.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "income/services.h"
#include "platform/values/case_fold.h"

namespace velmora {
namespace {

constexpr const char* kModule = "IS_IncStat";
constexpr const char* kAdjAccountName = "<Adj>";

// Sorts by the book's stored options and writes the block; rcError raises.
ResultCode SortAndWrite(const CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts) {
  long lOptions = 0;
  ISReadSortOptions(lOptions);
  ISSortPeriods(colPeriods, lOptions, colAccounts);
  const ResultCode rc = bISWritePeriods(colPeriods, colAccounts, platform::Variant());
  Check(rc != rcError);
  return rc;
}

bool bIsActive(const std::shared_ptr<platform::Worksheet>& ws) { return ws && gxlApp && ActiveSheetOf(*gxlApp) == ws; }

}  // namespace

bool bISAddNewAccount(const CollectionPtr<CAccount>& colAccounts, long lPosition) {
  if (gIncomeServices.bISAddNewAccount) return gIncomeServices.bISAddNewAccount(colAccounts, lPosition);
  CollectionPtr<CAccount> list = colAccounts;
  bool bAppended = false;
  const bool bResult = RunInErrorFrame(kModule, "bISAddNewAccount", false, [&] {
    const long lCame = Deref(list).Count();
    ACAddAdjAccount(list);
    bAppended = list->Count() > lCame;
    if (lPosition < 1 || lPosition > list->Count()) Raise(kErrSubscriptOutOfRange);
    CollectionPtr<CPeriod> colPeriods;
    Check(bISReadPeriods(colPeriods, list, -1, -1));
    bool bBrokendown = false;
    for (const auto& period : *colPeriods) bBrokendown = bBrokendown || period->bBrokendown;
    if (!bBrokendown) return;
    // The period block as it stands before the first change of the running command.
    ISRecordPeriods(*colPeriods, list);
    const long lCount = colPeriods->Count();
    long lAdded = 0;
    for (long i = 1; i <= lCount; ++i) {
      const CPeriod& total = *colPeriods->Item(i);
      if (!total.bBrokendown) continue;
      auto column = std::make_shared<CPeriod>();
      column->lPeriod = total.lPeriod;
      column->lDuration(total.lDuration());
      column->lAccNumber = lPosition;
      // An account whose name a sub-column of this period already shows keeps that one.
      if (lISFindPeriod(colPeriods, *column) > 0) continue;
      colPeriods->Add(column);
      ++lAdded;
    }
    if (lAdded == 0) return;
    if (SortAndWrite(colPeriods, list) != rcDone) return;  // the column limit, already told
    if (bIsActive(gwksIncStat) || bIsActive(gwksBudgets)) {
      Check(EP_CACalculate(false));
    } else {
      gsCalculatedBook.clear();
    }
  });
  // Only what was appended here comes off: a list that came with "<Adj>" keeps it.
  if (bAppended) IgnoreErrors([&] { ISRemoveAdjAccount(list); });
  return bResult;
}

bool bISUpdateAccount(const std::string& sOldName, const std::string& sNewName) {
  if (gIncomeServices.bISUpdateAccount) return gIncomeServices.bISUpdateAccount(sOldName, sNewName);
  if (sOldName.empty()) return true;
  return RunInErrorFrame(kModule, "bISUpdateAccount", false, [&] {
    // Without accounts every sub-column keeps the name its account row shows, and the
    // writer writes back exactly the names of the records.
    const auto none = NewCollection<CAccount>();
    CollectionPtr<CPeriod> colPeriods;
    Check(bISReadPeriods(colPeriods, none, -1, -1));
    long lLast = colPeriods->Count();
    while (lLast > 0 && !platform::EqualsFoldingCase(colPeriods->Item(lLast)->sAccName, sOldName)) --lLast;
    if (lLast == 0) return;
    ISRecordPeriods(*colPeriods, none);
    for (long i = lLast; i >= 1; --i) {
      if (!platform::EqualsFoldingCase(colPeriods->Item(i)->sAccName, sOldName)) continue;
      if (sNewName.empty()) {
        colPeriods->Remove(i);
      } else {
        colPeriods->Item(i)->sAccName = sNewName;
      }
    }
    // The columns keep their order: no sort.
    Check(bISWritePeriods(colPeriods, none, platform::Variant()) != rcError);
  });
}

void ISRefreshPeriods(const CollectionPtr<CAccount>& colAccounts) {
  if (gIncomeServices.ISRefreshPeriods) return gIncomeServices.ISRefreshPeriods(colAccounts);
  CollectionPtr<CAccount> list = colAccounts;
  ACAddAdjAccount(list);
  CollectionPtr<CPeriod> colPeriods;
  Check(bISReadPeriods(colPeriods, list, -1, -1));
  // Without period columns there is nothing to reorder, and nothing to record.
  if (colPeriods->Count() == 0) return;
  ISRecordPeriods(*colPeriods, list);
  SortAndWrite(colPeriods, list);
}

void ISRemoveAdjAccount(const CollectionPtr<CAccount>& colAccounts) {
  auto& list = Deref(colAccounts);
  if (list.Count() > 0 && platform::EqualsFoldingCase(list.Item(list.Count())->sName, kAdjAccountName))
    list.Remove(list.Count());
}

}  // namespace velmora
