#include "income/income_layout.h"

#include <string>

#include "book/sheet_refs.h"
#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "income/services.h"
#include "platform/sheets/range.h"
#include "platform/values/case_fold.h"

namespace velmora {
namespace {

constexpr const char* kModule = "IS_IncStat";

long lRowOf(platform::Worksheet& ws, const char* sMarker) { return ws.GetRange(sMarker).Row(); }

std::string sR1C1(const platform::Range& rng) { return rng.Address(true, true, platform::ReferenceStyle::R1C1); }

bool bIsBlank(const platform::Variant& v) { return v.IsEmpty() || (v.IsString() && v.String().empty()); }

}  // namespace

bool bISReadSheetParams(TISSheetParams& udtParams) {
  if (gIncomeServices.bISReadSheetParams) return gIncomeServices.bISReadSheetParams(udtParams);
  return bRunLayoutReader(kModule, "bISReadSheetParams", gwksIncStat, [&] {
    if (!gwksIncStat) Raise(glUSER_ERROR, "This Accounts Book is corrupt.\r\n(the Income Statement sheet is missing)");
    auto& s = *gwksIncStat;
    TISSheetParams p;
    p.lColCategories = s.GetRange("ptrColumnCategories").Column();
    p.lColBeforePeriods = p.lColCategories;
    p.lRowBeforePerDuration = lRowOf(s, "ptrBeforePerDuration");
    p.lRowBeforeAccounts = lRowOf(s, "ptrBeforeAccounts");
    p.lRowHeader = lRowOf(s, "ptrColumnCategories");
    p.lRowUnallocated = lRowOf(s, "ptrRowUnallocated");
    p.lRowNetSurplus = lRowOf(s, "ptrRowNetSurplus");
    p.lRowBalanceCF = lRowOf(s, "ptrRowBalanceCF");
    p.lRowBalanceBF = lRowOf(s, "ptrRowBalanceBF");
    p.lColLastPeriod = lLastUsedColumn(s.Cells(p.lRowHeader, p.lColBeforePeriods));
    p.bNoPeriods = p.lColLastPeriod <= p.lColBeforePeriods;
    if (p.bNoPeriods) p.lColLastPeriod = p.lColBeforePeriods + 1;
    p.bNoCategories =
        p.lRowUnallocated - p.lRowHeader == 2 && bIsBlank(s.Cells(p.lRowHeader + 1, p.lColCategories).Value());
    p.lRowPeriodsFirst = p.lRowBeforeAccounts;
    p.lRowPeriodsLast = p.lRowBalanceCF;
    udtParams = p;
  });
}

long lISCountCategories(const CollectionPtr<CISCategory>& colCategories) {
  long count = 0;
  if (colCategories) {
    for (const auto& category : *colCategories) count += category->enType == rtItem ? 1 : 0;
  }
  return count;
}

long lISFindCategory(const CollectionPtr<CISCategory>& colCategories, const std::string& sCaption,
                     bool bCategoriesOnly) {
  if (gIncomeServices.lISFindCategory) return gIncomeServices.lISFindCategory(colCategories, sCaption, bCategoriesOnly);
  if (!colCategories) return 0;
  for (long i = 1; i <= colCategories->Count(); ++i) {
    const CISCategory& entry = *colCategories->Item(i);
    if (bCategoriesOnly && entry.enType != rtItem) continue;
    if (platform::EqualsFoldingCase(entry.sCaption, sCaption)) return i;
  }
  return 0;
}

bool bISUpdateListOfCategories(const CollectionPtr<CISCategory>& colCategories) {
  if (gIncomeServices.bISUpdateListOfCategories) return gIncomeServices.bISUpdateListOfCategories(colCategories);
  const bool bResult = RunInErrorFrame(kModule, "bISUpdateListOfCategories", false, [&] {
    const long n = lISCountCategories(colCategories);
    auto& lists = Deref(gwksLists);
    lists.Unprotect("");
    // A book whose list has never been written has no such name yet.
    IgnoreErrors([&] { lists.GetRange("lstISCategoriesExt").ClearContents(); });
    const platform::Range first = lists.GetRange("ptrISCategories").Offset(1, 0);
    if (first.Row() + n > lists.Limits().max_rows)
      Raise(kErrSubscriptOutOfRange, "The list of categories does not fit on the lists sheet");
    platform::VariantArray block(n + 1, 1);
    long k = 0;
    for (const auto& category : *colCategories)
      if (category->enType == rtItem) block(++k, 1) = platform::Variant(category->sCaption);
    block(n + 1, 1) = platform::Variant("Unallocated");
    // Captions go in as text: one that looks like a number or a date stays the caption.
    const platform::Range list = first.Resize(n + 1, 1);
    list.SetConstant(platform::Variant(std::move(block)));
    const std::string sPrefix = sQuotedSheetName(lists.Name()) + "!";
    platform::Names names = NamesOf(Deref(lists.Parent()));
    SetNamedValue(names, "lstISCategoriesExt", sPrefix + list.Address(), false);
    // Without categories the list validation offers the one empty cell below Unallocated.
    const platform::Range items = n > 0 ? first.Resize(n, 1) : first.Offset(1, 0);
    SetNamedValue(names, "lstISCategories", sPrefix + items.Address(), false);
  });
  IgnoreErrors([] { ProtectSheetByType(gwksLists, shtLists); });
  return bResult;
}

void ISUpdateNames() {
  if (gIncomeServices.ISUpdateNames) return gIncomeServices.ISUpdateNames();
  TISSheetParams p;
  Check(bISReadSheetParams(p));
  auto& s = *gwksIncStat;
  const std::string sPrefix = sQuotedSheetName(s.Name()) + "!";
  // A table whose blank row was deleted by hand has no category row either.
  const long lCategoryRows = p.lRowUnallocated - p.lRowHeader - 1;
  const std::string sCategories =
      p.bNoCategories || lCategoryRows < 1
          ? "FALSE"
          : sPrefix + sR1C1(s.Cells(p.lRowHeader + 1, 1).Resize(lCategoryRows, 1).EntireRow());
  SetNamedValue(NamesOf(s), "rngSelectableCategories", sCategories, true);
  const std::string sPeriods = p.bNoPeriods ? "FALSE"
                                            : sPrefix + sR1C1(s.Cells(p.lRowBeforeAccounts, p.lColBeforePeriods + 1)
                                                                  .Resize(p.lRowBalanceCF - p.lRowBeforeAccounts + 1,
                                                                          p.lColLastPeriod - p.lColBeforePeriods));
  SetNamedValue(NamesOf(s), "rngSelectablePeriods", sPeriods, true);
}

bool ISUpdateFormulae(const CollectionPtr<CISCategory>& colCategories) {
  if (gIncomeServices.ISUpdateFormulae) return gIncomeServices.ISUpdateFormulae(colCategories);
  bool bScreen = false;
  const bool bResult = RunInErrorFrame(kModule, "ISUpdateFormulae", false, [&] {
    DisableScreenUpdating(bScreen);
    TISSheetParams p;
    Check(bISReadSheetParams(p));
    if (p.bNoPeriods) return;
    const long lCount = colCategories ? colCategories->Count() : 0;
    // Entry i stands in row lRowHeader + i: a list longer than the table would write its
    // totals over the Net surplus and balance rows.
    if (lCount > p.lRowUnallocated - p.lRowHeader)
      Raise(kErrSubscriptOutOfRange, "The list of categories is longer than the Income Statement's table");
    auto& s = *gwksIncStat;
    s.Unprotect("");
    const long lColumns = p.lColLastPeriod - p.lColBeforePeriods;
    auto row = [&](long lRow) { return s.Cells(lRow, p.lColBeforePeriods + 1).Resize(1, lColumns); };
    auto sum = [&](long lFirst, long lLast) {
      return "=SUBTOTAL(9,R" + std::to_string(lFirst) + "C:R" + std::to_string(lLast) + "C)";
    };
    long lSubtotalStart = 1;
    long lGroupStart = 1;
    for (long i = 1; i <= lCount; ++i) {
      const long enType = colCategories->Item(i)->enType;
      long lStart = 0;
      if (enType == rtTotal1)
        lStart = lSubtotalStart;
      else if (enType == rtTotal2)
        lStart = lGroupStart;
      else if (enType == rtTotal3)
        lStart = 1;
      if (lStart > 0) {
        // A total with nothing above it to add stays empty.
        const std::string sFormula = i > lStart ? sum(p.lRowHeader + lStart, p.lRowHeader + i - 1) : "";
        const platform::Range target = row(p.lRowHeader + i);
        target.SetFormulaR1C1(platform::Variant(sFormula));
        target.SetLocked(true);
      }
      if (enType != rtItem) lSubtotalStart = i + 1;
      if (enType == rtHeader) lGroupStart = i + 1;
    }
    row(p.lRowNetSurplus).SetFormulaR1C1(platform::Variant(sum(p.lRowHeader + 1, p.lRowUnallocated)));
    row(p.lRowBalanceCF)
        .SetFormulaR1C1(
            platform::Variant("=R" + std::to_string(p.lRowNetSurplus) + "C+R" + std::to_string(p.lRowBalanceBF) + "C"));
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

void ISGetTableExtent(const TISSheetParams& udtParams, TTableExtent& udtExtent) {
  udtExtent.lFirstRow = udtParams.lRowHeader;
  udtExtent.lLastRow = udtParams.lRowUnallocated;
  udtExtent.lFirstCol = udtParams.lColCategories;
  udtExtent.lLastCol = udtParams.lColLastPeriod;
  udtExtent.lKeyCol = udtParams.lColBeforePeriods;
  udtExtent.lNumRows = udtExtent.lLastRow - udtExtent.lFirstRow;
  udtExtent.lNumCols = udtExtent.lLastCol - udtExtent.lFirstCol + 1;
}

}  // namespace velmora
