#include "transactions/collect.h"

#include <algorithm>

#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/utilities.h"
#include "income/income_layout.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"
#include "transactions/table_block.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

constexpr const char* kASModule = "AS_AccSheets";
constexpr const char* kADModule = "AD_AdjSheet";
constexpr const char* kUnallocated = "Unallocated";
// A large table is read a few hundred rows at a time: read whole, its values would take as
// much fresh memory again as the records collected from them, where a small block reuses
// the same memory from one read to the next.
constexpr long kRowsPerRead = 512;

// Both ends of a range are inclusive; a date below 1 and a negative period leave their end open.
bool bDateSet(long lDate) { return lDate >= 1; }
bool bPeriodSet(long lPeriod) { return lPeriod >= 0; }

bool bPassesPeriod(const TCollectFilter& f, long lPeriod) {
  if (lPeriod == -1) return !bPeriodSet(f.lPeriodFrom) && !bPeriodSet(f.lPeriodTo);
  if (bPeriodSet(f.lPeriodFrom) && f.lPeriodFrom > lPeriod) return false;
  return !(bPeriodSet(f.lPeriodTo) && f.lPeriodTo < lPeriod);
}

// An undated row fails only a filter that bounds the dates on both ends.
bool bPassesDate(const TCollectFilter& f, long lDate) {
  if (lDate == NULL_LONG) return !(bDateSet(f.lDateFrom) && bDateSet(f.lDateTo));
  if (bDateSet(f.lDateFrom) && f.lDateFrom > lDate) return false;
  return !(bDateSet(f.lDateTo) && f.lDateTo < lDate);
}

bool bPassesCategory(const TCollectFilter& f, const std::string& sCategory,
                     const CollectionPtr<CISCategory>& colCategories) {
  switch (f.enMode) {
    case cfmCategoryEquals: return platform::EqualsFoldingCase(sCategory, f.sCategory);
    case cfmOtherCategories:
      // Keeps what no listed category claims: "Unallocated" and every unknown text.
      if (!colCategories) Raise(kErrObjectNotSet);
      return sCategory == kUnallocated || lISFindCategory(colCategories, sCategory, true) == 0;
    default: return true;
  }
}

std::string sText(const Variant& v) { return sFromVariant(v, false); }

// The smallest and largest valid period of one column block; -1 each when none.
void FindMinMax(const VariantArray& vPeriods, long& lMin, long& lMax) {
  for (long i = 1; i <= vPeriods.Rows(); ++i) {
    const long lPeriod = lPeriodFromName(sText(vPeriods(i, 1)));
    if (lPeriod == -1) continue;
    if (lMin == -1 || lPeriod < lMin) lMin = lPeriod;
    if (lMax == -1 || lPeriod > lMax) lMax = lPeriod;
  }
}

// The Adjustments table's rows read as one block, addressed by sheet column.
struct AdjustmentRows {
  TADJSheetParams p;
  VariantArray v;
  const Variant& at(long i, long lCol) const { return v(i, lCol - p.lFirstCol + 1); }
};

// Reads the table's layout and rows; false when the table has none.
bool bReadAdjustmentRows(AdjustmentRows& rows) {
  Check(bADJReadSheetParams(rows.p));
  if (rows.p.lNumRows == 0) return false;
  const TADJSheetParams& p = rows.p;
  rows.v = BlockValues(gwksAdjustments->Cells(p.lFirstRow + 1, p.lFirstCol).Resize(p.lNumRows, p.lNumCols));
  return true;
}

}  // namespace

void ASReadTableRow(const TASSheetParams& p, const VariantArray& v, long i, CTransaction& trn) {
  auto at = [&](long lCol) -> const Variant& { return v(i, lCol - p.lFirstCol + 1); };
  trn.sID = sText(at(p.lColID));
  trn.lDate = lFromVariant(at(p.lColDate), true);
  trn.enType = enTransactionTypeFromName(sText(at(p.lColType)));
  trn.sDescription = sText(at(p.lColDescription));
  trn.dAmount = dFromVariant(at(p.lColAmount), true);
  trn.sPeriod(sText(at(p.lColPeriod)));
  trn.sCategory = sText(at(p.lColISCategory));
  trn.sComments = sText(at(p.lColComments));
  trn.bHighlight = !sText(at(p.lColHighlighter)).empty();
}

void ADJReadTableSide(const TADJSheetParams& p, const VariantArray& v, long i, bool bMinus, CTransaction& trn) {
  auto at = [&](long lCol) -> const Variant& { return v(i, lCol - p.lFirstCol + 1); };
  const double dAmount = dFromVariant(at(p.lColAmount), true);
  trn.sID = sText(at(p.lColID));
  trn.lDate = lFromVariant(at(p.lColDate), true);
  trn.enType = ttAccrual;
  trn.sDescription = sText(at(p.lColComments));
  trn.dAmount = !bMinus || dAmount == NULL_DOUBLE ? dAmount : -dAmount;
  trn.sPeriod(sText(at(p.lColPeriod)));
  trn.sCategory = sText(at(bMinus ? p.lColCategoryMinus : p.lColCategoryPlus));
  trn.bHighlight = !sText(at(p.lColHighlighter)).empty();
  trn.bAdjMinus = bMinus;
}

bool bASCollectTransactions(const std::shared_ptr<CAccount>& clsAccount, CollectionPtr<CTransaction>& colOut,
                            long lAccNumber, const TCollectFilter& udtFilter,
                            const CollectionPtr<CISCategory>& colCategories, const TASSheetParams* pRead) {
  if (gTransactionServices.bASCollectTransactions)
    return gTransactionServices.bASCollectTransactions(clsAccount, colOut, lAccNumber, udtFilter, colCategories);
  return RunInErrorFrame(kASModule, "bASCollectTransactions", false, [&] {
    if (!colOut) colOut = NewCollection<CTransaction>();
    // An account whose data sheet is gone simply has nothing to give.
    if (!bWorksheetExists(Deref(gwkbAccountsBook), Deref(clsAccount).sRelSheet)) return;
    auto ws = gwkbAccountsBook->GetWorksheet(clsAccount->sRelSheet);
    TASSheetParams p;
    if (pRead != nullptr)
      p = *pRead;
    else
      Check(bASReadSheetParams(ws, p));
    if (p.lNumRows == 0) return;
    // Room for every row when the collection starts here; one that gathers several
    // accounts' rows grows as usual.
    if (colOut->Count() == 0) colOut->Reserve(p.lNumRows);
    VariantArray v;
    long lBlockStart = 1;  // the table row of the block's first row
    auto at = [&](long i, long lCol) -> const Variant& { return v(i - lBlockStart + 1, lCol - p.lFirstCol + 1); };
    for (long i = 1; i <= p.lNumRows; ++i) {
      if (i % 1000 == 0) CheckUserInterrupt("Interrupt the operation?");
      if (i == 1 || i - lBlockStart == kRowsPerRead) {
        lBlockStart = i;
        const long lRows = std::min(kRowsPerRead, p.lNumRows - i + 1);
        v = BlockValues(ws->Cells(p.lFirstRow + i, p.lFirstCol).Resize(lRows, p.lNumCols));
      }
      const long lDate = lFromVariant(at(i, p.lColDate), true);
      const std::string sPeriod = sText(at(i, p.lColPeriod));
      const std::string sCategory = sText(at(i, p.lColISCategory));
      if (!bPassesPeriod(udtFilter, lPeriodFromName(sPeriod)) ||
          !bPassesCategory(udtFilter, sCategory, colCategories) || !bPassesDate(udtFilter, lDate))
        continue;
      auto trn = std::make_shared<CTransaction>();
      ASReadTableRow(p, v, i - lBlockStart + 1, *trn);
      trn->lRow = p.lFirstRow + i;
      trn->lAccNumber = lAccNumber;
      colOut->Add(trn);
    }
    // The sheet in front may show figures over the table; a failure to refresh them is no failure to collect.
    IgnoreErrors([] { Deref(ActiveSheetOf(*gxlApp)).Calculate(); });
  });
}

bool bADJCollectTransactions(CollectionPtr<CTransaction>& colOut, long lAccNumber, const TCollectFilter& udtFilter,
                             const CollectionPtr<CISCategory>& colCategories) {
  if (gTransactionServices.bADJCollectTransactions)
    return gTransactionServices.bADJCollectTransactions(colOut, lAccNumber, udtFilter, colCategories);
  return RunInErrorFrame(kADModule, "bADJCollectTransactions", false, [&] {
    if (!colOut) colOut = NewCollection<CTransaction>();
    AdjustmentRows rows;
    if (!bReadAdjustmentRows(rows)) return;
    const TADJSheetParams& p = rows.p;
    auto at = [&](long i, long lCol) -> const Variant& { return rows.at(i, lCol); };
    for (long i = 1; i <= p.lNumRows; ++i) {
      const long lDate = lFromVariant(at(i, p.lColDate), true);
      const std::string sPeriod = sText(at(i, p.lColPeriod));
      if (!bPassesPeriod(udtFilter, lPeriodFromName(sPeriod)) || !bPassesDate(udtFilter, lDate)) continue;
      // A side stands only where its own category is set, and the category test is its own.
      for (const bool bMinus : {false, true}) {
        const std::string sCategory = sText(at(i, bMinus ? p.lColCategoryMinus : p.lColCategoryPlus));
        if (sCategory.empty() || !bPassesCategory(udtFilter, sCategory, colCategories)) continue;
        auto trn = std::make_shared<CTransaction>();
        ADJReadTableSide(p, rows.v, i, bMinus, *trn);
        trn->lRow = p.lFirstRow + i;
        trn->lAccNumber = lAccNumber;
        colOut->Add(trn);
      }
    }
  });
}

bool bADJCollectRowsWithoutSides(CollectionPtr<CTransaction>& colOut, long lAccNumber,
                                 const TCollectFilter& udtFilter) {
  return RunInErrorFrame(kADModule, "bADJCollectRowsWithoutSides", false, [&] {
    if (!colOut) colOut = NewCollection<CTransaction>();
    AdjustmentRows rows;
    if (!bReadAdjustmentRows(rows)) return;
    const TADJSheetParams& p = rows.p;
    auto at = [&](long i, long lCol) -> const Variant& { return rows.at(i, lCol); };
    for (long i = 1; i <= p.lNumRows; ++i) {
      if (!sText(at(i, p.lColCategoryMinus)).empty() || !sText(at(i, p.lColCategoryPlus)).empty()) continue;
      const long lDate = lFromVariant(at(i, p.lColDate), true);
      const std::string sPeriod = sText(at(i, p.lColPeriod));
      if (!bPassesPeriod(udtFilter, lPeriodFromName(sPeriod)) || !bPassesDate(udtFilter, lDate)) continue;
      auto trn = std::make_shared<CTransaction>();
      trn->sID = sText(at(i, p.lColID));
      trn->lDate = lDate;
      trn->enType = ttAccrual;
      trn->dAmount = 0;  // no side, no effect anywhere
      trn->sPeriod(sPeriod);
      trn->lRow = p.lFirstRow + i;
      trn->lAccNumber = lAccNumber;
      colOut->Add(trn);
    }
  });
}

bool bACFindMinMaxPeriods(const std::shared_ptr<CAccount>& clsAccount, long& lMin, long& lMax) {
  if (gTransactionServices.bACFindMinMaxPeriods)
    return gTransactionServices.bACFindMinMaxPeriods(clsAccount, lMin, lMax);
  lMin = -1;
  lMax = -1;
  return RunInErrorFrame(kASModule, "bACFindMinMaxPeriods", false, [&] {
    if (!bWorksheetExists(Deref(gwkbAccountsBook), Deref(clsAccount).sRelSheet)) return;
    auto ws = gwkbAccountsBook->GetWorksheet(clsAccount->sRelSheet);
    TASSheetParams p;
    Check(bASReadSheetParams(ws, p));
    if (p.lNumRows == 0) return;
    FindMinMax(BlockValues(ws->Cells(p.lFirstRow + 1, p.lColPeriod).Resize(p.lNumRows, 1)), lMin, lMax);
  });
}

bool bAdjFindMinMaxPeriods(long& lMin, long& lMax) {
  if (gTransactionServices.bAdjFindMinMaxPeriods) return gTransactionServices.bAdjFindMinMaxPeriods(lMin, lMax);
  lMin = -1;
  lMax = -1;
  return RunInErrorFrame(kADModule, "bAdjFindMinMaxPeriods", false, [&] {
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    if (p.lNumRows == 0) return;
    FindMinMax(BlockValues(gwksAdjustments->Cells(p.lFirstRow + 1, p.lColPeriod).Resize(p.lNumRows, 1)), lMin, lMax);
  });
}

}  // namespace velmora
