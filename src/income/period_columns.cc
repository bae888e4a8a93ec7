#include "income/period_columns.h"

#include <algorithm>
#include <variant>

#include "book/time_range.h"
#include "budgets/category_table.h"
#include "budgets/sheet_blocks.h"
#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "income/income_layout.h"
#include "income/services.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

using platform::Range;
using platform::Variant;
using platform::VariantArray;

constexpr const char* kModule = "IS_IncStat";

// What the duration row shows for a period of all months.
constexpr const char* kDurationAllText = "All m to";

platform::Worksheet& IncomeStatement() { return Deref(gwksIncStat); }

// The data rows of every period column: from the row below the header to Balance c/f.
Range PeriodDataRange(const TISSheetParams& p) {
  return IncomeStatement()
      .Cells(p.lRowHeader + 1, p.lColBeforePeriods + 1)
      .Resize(p.lRowPeriodsLast - p.lRowHeader, p.lColLastPeriod - p.lColBeforePeriods);
}

// The first three characters are "All" in any letter case: the duration of all months.
bool bIsAllMonths(const std::string& sText) {
  if (sText.size() < 3) return false;
  static constexpr char kAll[] = "all";
  for (int i = 0; i < 3; ++i) {
    const char c = sText[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kAll[i]) return false;
  }
  return true;
}

long lDurationOf(const Variant& vCell) {
  if (vCell.IsError()) return 1;
  if (bIsAllMonths(sFromVariant(vCell, false))) return DURATION_ALL;
  if (platform::IsNumericValue(vCell)) return platform::CLng(vCell);
  return 1;
}

// 1-based position of the first account named sName (letter case ignored); -1 when none.
long lAccountNumber(const CollectionPtr<CAccount>& colAccounts, const std::string& sName) {
  if (!colAccounts) return -1;
  const long n = colAccounts->Count();
  for (long k = 1; k <= n; ++k)
    if (platform::EqualsFoldingCase(colAccounts->Item(k)->sName, sName)) return k;
  return -1;
}

// One pass over the three header rows of the period block, read in one operation.
void ReadPeriodHeaders(const TISSheetParams& p, const CollectionPtr<CAccount>& colAccounts, Collection<CPeriod>& col) {
  const long n = p.lColLastPeriod - p.lColBeforePeriods;
  const VariantArray header =
      AsBlock(IncomeStatement().Cells(p.lRowBeforeAccounts, p.lColBeforePeriods + 1).Resize(3, n).Value());
  if (header.Rows() < 3 || header.Columns() < n) Raise(kErrSubscriptOutOfRange);
  for (long i = 1; i <= n; ++i) {
    auto period = std::make_shared<CPeriod>();
    period->sAccName = sFromVariant(header(1, i), false);
    period->lAccNumber = period->sAccName.empty() ? 0 : lAccountNumber(colAccounts, period->sAccName);
    period->bBrokendown = false;
    period->sPeriod(sFromVariant(header(3, i), false));
    period->lDuration(lDurationOf(header(2, i)));
    period->lOrdNumber = i;
    col.Add(period);
  }
  // A column without account next to an account sub-column of the same period is the
  // group's total column; only direct neighbours count.
  for (long i = 1; i <= n; ++i) {
    CPeriod& period = *col.Item(i);
    if (period.lAccNumber != 0) continue;
    auto bSameGroup = [&](long j) {
      const CPeriod& other = *col.Item(j);
      return other.lPeriod == period.lPeriod && other.lDuration() == period.lDuration() && !other.sAccName.empty();
    };
    period.bBrokendown = (i > 1 && bSameGroup(i - 1)) || (i < n && bSameGroup(i + 1));
  }
}

bool bOutsideRange(const CPeriod& period, long lFirst, long lLast) {
  return period.lPeriod < lFirst || period.lPeriod > lLast;
}

// The account row of a column: the account's current name when the record points into
// the list, else the name the record holds.
Variant vAccountCell(const CPeriod& period, const Collection<CAccount>& colAccounts) {
  if (period.lAccNumber >= 1 && period.lAccNumber <= colAccounts.Count())
    return vStringOrEmpty(colAccounts.Item(period.lAccNumber)->sName);
  return vStringOrEmpty(period.sAccName);
}

Variant vDurationCell(long lDuration) {
  if (lDuration == DURATION_ALL) return Variant(kDurationAllText);
  if (lDuration <= 1) return Variant();
  return Variant(lDuration);
}

void ShowColumnLimit(long lMaxColumns) {
  if (gxlApp == nullptr) return;
  lMsgBox("The table would exceed the maximum number of columns the spreadsheet can hold (" +
              platform::FormatValue(Variant(lMaxColumns), "#,#") + ")",
          platform::kVbCritical);
}

}  // namespace

bool bISReadPeriods(CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts, long lFirstPeriod,
                    long lLastPeriod) {
  if (gIncomeServices.bISReadPeriods)
    return gIncomeServices.bISReadPeriods(colPeriods, colAccounts, lFirstPeriod, lLastPeriod);
  return RunInErrorFrame(kModule, "bISReadPeriods", false, [&] {
    long lFirst = lFirstPeriod;
    long lLast = lLastPeriod;
    if (lFirst == -1 || lLast == -1) {
      bool bUseCurrentMonth = false;
      Check(bGEReadPeriods(lFirst, lLast, bUseCurrentMonth));
    }
    const bool bRangeSet = lFirst != -1 && lLast != -1;
    bool bRemoved = false;
    for (;;) {
      colPeriods = NewCollection<CPeriod>();
      TISSheetParams p;
      Check(bISReadSheetParams(p));
      // A book without a time range has no periods, whatever the sheet shows.
      if (!bRangeSet) return;
      if (!p.bNoPeriods) ReadPeriodHeaders(p, colAccounts, *colPeriods);
      const bool bAnyOutside = std::any_of(colPeriods->begin(), colPeriods->end(),
                                           [&](const auto& period) { return bOutsideRange(*period, lFirst, lLast); });
      if (!bAnyOutside) return;
      if (bRemoved) Raise(glUSER_ERROR, "This Accounts Book is corrupt.");
      Check(bISRemoveExcessPeriods(lFirst, lLast, colPeriods, colAccounts));
      bRemoved = true;
    }
  });
}

long lISFindPeriod(const CollectionPtr<CPeriod>& colPeriods, const CPeriod& clsPeriod) {
  if (!colPeriods) return 0;
  const long n = colPeriods->Count();
  for (long i = 1; i <= n; ++i) {
    const CPeriod& entry = *colPeriods->Item(i);
    if (entry.lPeriod == clsPeriod.lPeriod && entry.lDuration() == clsPeriod.lDuration() &&
        entry.lAccNumber == clsPeriod.lAccNumber) {
      return i;
    }
  }
  return 0;
}

void ISRecordPeriods(const Collection<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts) {
  TISSheetParams p;
  Check(bISReadSheetParams(p));
  UNRecordPeriods(colPeriods, colAccounts, PeriodDataRange(p));
}

ResultCode bISWritePeriods(const CollectionPtr<CPeriod>& colPeriods, const CollectionPtr<CAccount>& colAccounts,
                           const platform::Variant& vData) {
  if (gIncomeServices.bISWritePeriods) return gIncomeServices.bISWritePeriods(colPeriods, colAccounts, vData);
  ResultCode result = rcDone;
  bool bScreenUpdating = true;
  const bool bDone = RunInErrorFrame(kModule, "bISWritePeriods", false, [&] {
    DisableScreenUpdating(bScreenUpdating);
    const CollectionPtr<CAccount> colKnown = colAccounts ? colAccounts : NewCollection<CAccount>();
    const Collection<CAccount>& accounts = *colKnown;
    const Collection<CPeriod>& periods = Deref(colPeriods);
    TISSheetParams p;
    Check(bISReadSheetParams(p));
    auto& ws = IncomeStatement();
    const long lCount = periods.Count();
    const long lMaxColumns = ws.Limits().max_columns;
    // Checked before anything changes: a refused write leaves the sheet as it was.
    if (p.lColBeforePeriods + lCount > lMaxColumns) {
      ShowColumnLimit(lMaxColumns);
      result = rcMessageShown;
      return;
    }
    const long r = p.lRowPeriodsLast - p.lRowHeader;
    const VariantArray data = AsBlock(vData.IsArray() ? vData : PeriodDataRange(p).Value());
    // Every record must find its column in the data, and every column all its rows,
    // before the sheet is touched.
    for (const auto& period : periods) {
      if (period->lOrdNumber < 0 ||
          (period->lOrdNumber > 0 && (period->lOrdNumber > data.Columns() || data.Rows() < r)))
        Raise(kErrSubscriptOutOfRange);
    }

    ws.Unprotect("");
    long lColLast = p.lColLastPeriod;
    const long lColumns = lColLast - p.lColBeforePeriods;
    if (lColumns < lCount) {
      ws.Columns(lColLast + 1, lColLast + (lCount - lColumns)).Insert();
      lColLast += lCount - lColumns;
    } else if (lColumns > lCount) {
      // The first period column stays, so the block keeps at least one column.
      const long lFirstDeleted = std::max(p.lColBeforePeriods + 2, lColLast - (lColumns - lCount) + 1);
      if (lFirstDeleted <= lColLast) ws.Columns(lFirstDeleted, lColLast).Delete();
      lColLast = lFirstDeleted - 1;
    }

    if (lCount == 0) {
      ws.Cells(1, p.lColBeforePeriods + 1).EntireColumn().ClearContents();
    } else {
      VariantArray block(r + 3, lCount);
      for (long i = 1; i <= lCount; ++i) {
        CPeriod& period = *periods.Item(i);
        block(1, i) = vAccountCell(period, accounts);
        block(2, i) = vDurationCell(period.lDuration());
        block(3, i) = vStringOrEmpty(period.sPeriod());
        if (period.lOrdNumber > 0)
          for (long row = 1; row <= r; ++row) block(row + 3, i) = data(row, period.lOrdNumber);
        period.lOrdNumber = i;
      }
      // Names and period names are text whatever they look like: typed entry would turn
      // "2011 Mar" into a date.
      ws.Cells(p.lRowBeforeAccounts, p.lColBeforePeriods + 1).Resize(r + 3, lCount).SetConstant(Variant(block));
      ws.Columns(p.lColBeforePeriods + 1, p.lColBeforePeriods + lCount).SetHidden(false);
    }

    CollectionPtr<CISCategory> colCategories;
    Check(bBUReadISCategories(colCategories, nullptr, false));
    Check(bISFormatPeriodColumns(colCategories));
    Check(ISUpdateFormulae(colCategories));
    ISUpdateNames();
  });
  IgnoreErrors([] { ProtectSheetByType(gwksIncStat, shtIncomeStatement); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  return bDone ? result : rcError;
}

bool bISRemoveExcessPeriods(long lFirst, long lLast, const CollectionPtr<CPeriod>& colPeriods,
                            const CollectionPtr<CAccount>& colAccounts) {
  if (gIncomeServices.bISRemoveExcessPeriods)
    return gIncomeServices.bISRemoveExcessPeriods(lFirst, lLast, colPeriods, colAccounts);
  bool bScreenUpdating = true;
  const bool bDone = RunInErrorFrame(kModule, "bISRemoveExcessPeriods", false, [&] {
    DisableScreenUpdating(bScreenUpdating);
    if (lFirst == -1 && lLast != -1) return;
    CollectionPtr<CPeriod> periods = colPeriods;
    CollectionPtr<CAccount> accounts = colAccounts;
    if (!periods || !accounts) {
      // With an empty account list every sub-column keeps the name its account row shows.
      accounts = NewCollection<CAccount>();
      if (lFirst == -1 || lLast == -1) {
        bool bUseCurrentMonth = false;
        Check(bGEReadPeriods(lFirst, lLast, bUseCurrentMonth));
      }
      // The read removes what lies outside itself, through a call of this procedure
      // with both collections.
      Check(bISReadPeriods(periods, accounts, lFirst, lLast));
    }
    if (lFirst == -1 || lLast == -1) return;
    bool bRecorded = false;
    for (long i = periods->Count(); i >= 1; --i) {
      if (!bOutsideRange(*periods->Item(i), lFirst, lLast)) continue;
      if (!bRecorded) {
        ISRecordPeriods(*periods, accounts);
        bRecorded = true;
      }
      periods->Remove(i);
    }
    if (bRecorded) Check(bISWritePeriods(periods, accounts, Variant()) == rcDone);
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreenUpdating); });
  return bDone;
}

void RegisterPeriodRollback() {
  // The recorded periods go back with the values they had, so the Income Statement is
  // as it was without a recalculation.
  RegisterRollback(uaPeriods, [](CAction& action, TRollbackState& state) {
    const auto* periods = std::get_if<CollectionPtr<CPeriod>>(&action.colCollection);
    const auto* accounts = std::get_if<CollectionPtr<CAccount>>(&action.objObject);
    if (!periods || !*periods) Raise(kErrObjectNotSet);
    const ResultCode rc = bISWritePeriods(*periods, accounts ? *accounts : nullptr, action.vVariant);
    Check(rc != rcError);
    if (rc == rcDone) state.bISRestored = true;
  });
}

}  // namespace velmora
