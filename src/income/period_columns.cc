#include "income/period_columns.h"

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/sort.h"
#include "income/services.h"

namespace velmora {

bool bISReadPeriods(CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts, long lFirstPeriod,
                    long lLastPeriod) {
  if (gIncomeServices.bISReadPeriods)
    return gIncomeServices.bISReadPeriods(colPeriods, colAccounts, lFirstPeriod, lLastPeriod);
  colPeriods = NewCollection<CPeriod>();  // filled by the period columns work
  return true;
}

long lISFindPeriod(const CollectionPtr<CPeriod>& colPeriods, const CPeriod& clsPeriod) {
  if (!colPeriods) return 0;
  for (long i = 1; i <= colPeriods->Count(); ++i) {
    const CPeriod& entry = *colPeriods->Item(i);
    if (entry.lPeriod == clsPeriod.lPeriod && entry.lDuration() == clsPeriod.lDuration() &&
        entry.lAccNumber == clsPeriod.lAccNumber) {
      return i;
    }
  }
  return 0;
}

void ISReadSortOptions(long& lOptions) {
  if (gIncomeServices.ISReadSortOptions) return gIncomeServices.ISReadSortOptions(lOptions);
  lOptions = soLeftToRight | soGroupDurations;  // filled by the period columns work
}

void ISSortPeriods(const CollectionPtr<CPeriod>& colPeriods, long lOptions, const CollectionPtr<CAccount>& colAccounts) {
  glSortOptions = lOptions;
  glSortAccountCount = colAccounts ? colAccounts->Count() : 0;
  StableSortCollection(Deref(colPeriods), (lOptions & soLeftToRight) != 0);
}

ResultCode bISWritePeriods(const CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts,
                           const platform::Variant& vData) {
  if (gIncomeServices.bISWritePeriods) return gIncomeServices.bISWritePeriods(colPeriods, colAccounts, vData);
  return rcDone;  // filled by the period columns work
}

bool bISRemoveExcessPeriods(long lFirst, long lLast, const CollectionPtr<CPeriod>& colPeriods,
                            const CollectionPtr<CAccount>& colAccounts) {
  if (gIncomeServices.bISRemoveExcessPeriods)
    return gIncomeServices.bISRemoveExcessPeriods(lFirst, lLast, colPeriods, colAccounts);
  return true;  // filled by the period columns work
}

}  // namespace velmora
