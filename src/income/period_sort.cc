// The period sort order kept in the book and the sort of a period collection by it.

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/sort.h"
#include "foundation/undo.h"
#include "income/period_columns.h"
#include "income/services.h"
#include "platform/sheets/range.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

constexpr const char* kSortOptionsCell = "techSortPeriodsOptions";
constexpr long kAllSortOptions = soLeftToRight | soGroupDurations;

platform::Range SortOptionsCell() { return Deref(gwksTech).GetRange(kSortOptionsCell); }

// Anything but a number reads as no option; a number outside the valid bits as all of them.
long lSortOptionsFrom(const platform::Variant& v) {
  const bool bNumber = v.IsNumeric() || v.IsBoolean() || (v.IsString() && platform::IsNumericValue(v));
  if (!bNumber) return 0;
  const double d = platform::CDbl(v);
  if (d < -1 || d > kAllSortOptions + 1) return kAllSortOptions;
  const long l = platform::CLng(platform::Variant(d));
  return l < 0 || l > kAllSortOptions ? kAllSortOptions : l;
}

}  // namespace

void ISReadSortOptions(long& lOptions) {
  if (gIncomeServices.ISReadSortOptions) return gIncomeServices.ISReadSortOptions(lOptions);
  lOptions = lSortOptionsFrom(SortOptionsCell().Value());
}

void ISWriteSortOptions(long lOptions) {
  auto& tech = Deref(gwksTech);
  // The technical sheet is never protected by its type, so it stays open afterwards.
  if (tech.ProtectContents()) tech.Unprotect("");
  const platform::Range cell = SortOptionsCell();
  UNRecordRangeFormulas(cell, false);
  cell.SetValue(platform::Variant(lOptions));
}

void ISSortPeriods(const CollectionPtr<CPeriod>& colPeriods, long lOptions,
                   const CollectionPtr<CAccount>& colAccounts) {
  glSortOptions = lOptions;
  glSortAccountCount = colAccounts ? colAccounts->Count() : 0;
  // Stable, so that columns of equal key (an account sub-column whose account appears
  // twice, say) keep the order they stood in instead of changing places on every write.
  StableSortCollection(Deref(colPeriods), (lOptions & soLeftToRight) != 0);
}

}  // namespace velmora
