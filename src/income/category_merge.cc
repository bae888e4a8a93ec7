#include "income/category_merge.h"

#include <algorithm>
#include <map>

#include "book/accounts_sheet.h"
#include "breakdown/category_replacement.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/sheet_blocks.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/long_operation.h"
#include "foundation/utilities.h"
#include "platform/values/case_fold.h"
#include "transactions/collect.h"
#include "transactions/update_collected.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

constexpr const char* kModule = "IS_IncStat";

// Two cells add up when neither holds text (an empty cell counts as 0) and they are not
// both empty.
bool bAddable(const Variant& a, const Variant& b) {
  auto numeric = [](const Variant& v) { return v.IsEmpty() || v.IsNumeric(); };
  return numeric(a) && numeric(b) && !(a.IsEmpty() && b.IsEmpty());
}

double dSum(const Variant& a, const Variant& b) {
  auto number = [](const Variant& v) { return v.IsEmpty() ? 0.0 : v.Number(); };
  return RoundHalfEven(number(a) + number(b), 2);
}

// The positions of a Budgets data row that take a sum: element t stands for the column
// lKeyColumn + t.
std::vector<bool> SummedBudgetPositions(long lWidth) {
  std::vector<bool> vSummed(static_cast<size_t>(lWidth) + 1, false);
  CollectionPtr<CPeriod> colBudgets;
  Check(bBUReadBudgets(colBudgets, false));
  if (colBudgets->Count() == 0) return vSummed;
  TBUSheetParams p;
  Check(bBUReadSheetParams(p));
  auto mark = [&](long lColumn) {
    const long t = lColumn - p.lKeyColumn;
    if (t >= 1 && t <= lWidth) vSummed[static_cast<size_t>(t)] = true;
  };
  for (const auto& budget : *colBudgets) {
    // The total of a split budget sums its months by formula.
    if (budget->colMonths->Count() == 0) mark(budget->lColumn);
    mark(budget->lColumn + 1);
    for (const auto& month : *budget->colMonths) mark(month->lColumn);
  }
  return vSummed;
}

// A row as a block; an empty row as an empty one of lWidth cells.
VariantArray RowOrEmpty(const Variant& v, long lWidth) {
  if (v.IsEmpty()) return VariantArray(1, lWidth);
  return AsBlock(v);
}

void MergeBudgetRows(const CISCategory& s, CISCategory& t) {
  // Without a budget row in the source there is nothing to add.
  if (!s.vBudDataRowFormula.IsArray()) return;
  const VariantArray vs = AsBlock(s.vBudDataRowValue);
  const long lWidth = s.vBudDataRowFormula.Array().Columns();
  VariantArray ft = RowOrEmpty(t.vBudDataRowFormula, lWidth);
  VariantArray vt = RowOrEmpty(t.vBudDataRowValue, std::max(lWidth, vs.Columns()));
  const long n = std::min({lWidth, vs.Columns(), ft.Columns(), vt.Columns()});
  const std::vector<bool> vSummed = SummedBudgetPositions(n);
  for (long j = 1; j <= n; ++j) {
    if (!vSummed[static_cast<size_t>(j)] || !bAddable(vt(1, j), vs(1, j))) continue;
    const Variant vTotal(dSum(vt(1, j), vs(1, j)));
    ft(1, j) = vTotal;
    vt(1, j) = vTotal;
  }
  t.vBudDataRowFormula = Variant(std::move(ft));
  t.vBudDataRowValue = Variant(std::move(vt));
}

void MergeIncomeRows(const CISCategory& s, CISCategory& t) {
  const Variant& is = s.vIncDataRow;
  Variant& it = t.vIncDataRow;
  if (!is.IsArray() && !it.IsArray()) {
    if (bAddable(it, is)) it = Variant(dSum(it, is));
    return;
  }
  const VariantArray vs = AsBlock(is);
  VariantArray vt = RowOrEmpty(it, vs.Columns());
  const long n = std::min(vs.Columns(), vt.Columns());
  for (long j = 1; j <= n; ++j)
    if (bAddable(vt(1, j), vs(1, j))) vt(1, j) = Variant(dSum(vt(1, j), vs(1, j)));
  it = Variant(std::move(vt));
}

// The filter that collects the rows an old entry's caption stands for; false for a row
// type no transaction carries.
bool bRenameFilter(const CISCategory& clsOld, TCollectFilter& udtFilter) {
  udtFilter = TCollectFilter{};
  if (clsOld.enType == rtItem) {
    udtFilter.enMode = cfmCategoryEquals;
    udtFilter.sCategory = clsOld.sCaption;
    return true;
  }
  if (clsOld.enType == rtUnallocated) {
    udtFilter.enMode = cfmOtherCategories;
    return true;
  }
  return false;
}

// A caption that neither a category nor a rename uses, to park a caption in a cycle.
std::string sParkingCaption(const Collection<CISCategory>& colCategories, const std::vector<std::string>& vTaken,
                            const std::string& sFrom) {
  auto taken = [&](const std::string& s) {
    for (const auto& category : colCategories)
      if (platform::EqualsFoldingCase(category->sCaption, s)) return true;
    for (const std::string& t : vTaken)
      if (platform::EqualsFoldingCase(t, s)) return true;
    return false;
  };
  std::string s = sFrom + " ~";
  while (taken(s)) s += "~";
  return s;
}

// Open Breakdowns replace captions one at a time, so a rename runs only once no other
// pending rename still looks for its new caption; in a cycle one caption is parked under
// a free caption first. Undo replays the replacements backwards, each swapped, which
// brings every caption back.
void ReplaceOnBreakdowns(const Collection<CISCategory>& colCategories,
                         std::vector<std::pair<std::string, std::string>> vPending) {
  while (!vPending.empty()) {
    size_t k = 0;
    for (; k < vPending.size(); ++k) {
      bool bBlocked = false;
      for (size_t i = 0; i < vPending.size(); ++i)
        if (i != k && platform::EqualsFoldingCase(vPending[i].first, vPending[k].second)) bBlocked = true;
      if (!bBlocked) break;
    }
    if (k == vPending.size()) {
      std::vector<std::string> vTaken;
      for (const auto& [sOld, sNew] : vPending) {
        vTaken.push_back(sOld);
        vTaken.push_back(sNew);
      }
      const std::string sParked = sParkingCaption(colCategories, vTaken, vPending.front().first);
      Check(bBDReplaceCategoryOnBreakdowns(vPending.front().first, sParked));
      vPending.front().first = sParked;
      continue;
    }
    Check(bBDReplaceCategoryOnBreakdowns(vPending[k].first, vPending[k].second));
    vPending.erase(vPending.begin() + static_cast<long>(k));
  }
}

}  // namespace

bool bISMergeCategoryData(CISCategory& clsSource, CISCategory& clsTarget) {
  return RunInErrorFrame(kModule, "bISMergeCategoryData", false, [&] {
    MergeBudgetRows(clsSource, clsTarget);
    MergeIncomeRows(clsSource, clsTarget);
  });
}

bool bISRenameCategories(const CollectionPtr<CISCategory>& colCategories, const std::vector<TCategoryRename>& vRenames,
                         long lAccount, long& lCount, CollectionPtr<CAccount>& colAccounts) {
  bool bScreen = false;
  const bool bResult = RunInErrorFrame(kModule, "bISRenameCategory", false, [&] {
    DisableScreenUpdating(bScreen);
    if (!colAccounts) {
      Check(bACReadAccounts(colAccounts));
      ACAddAdjAccount(colAccounts);
    }
    lCount = 0;
    std::vector<std::pair<TCollectFilter, const TCategoryRename*>> vFilters;
    for (const TCategoryRename& r : vRenames) {
      TCollectFilter f;
      if (bRenameFilter(Deref(r.clsOld), f)) vFilters.emplace_back(f, &r);
    }
    const long n = colAccounts->Count();
    for (long k = 1; k <= n; ++k) {
      if (lAccount != 0 && lAccount != k) continue;
      const auto& account = colAccounts->Item(k);
      const bool bAdj = k == n;
      // Every caption's rows first: a row given a new caption must not be taken again
      // by a later rename whose old caption that is.
      std::vector<CollectionPtr<CTransaction>> vCollected;
      for (const auto& [f, r] : vFilters) {
        CollectionPtr<CTransaction> col = NewCollection<CTransaction>();
        const bool bOK = bAdj ? bADJCollectTransactions(col, k, f, colCategories)
                              : bASCollectTransactions(account, col, k, f, colCategories);
        Check(bOK);
        vCollected.push_back(col);
      }
      for (size_t i = 0; i < vFilters.size(); ++i) {
        const CollectionPtr<CTransaction>& col = vCollected[i];
        if (col->Count() == 0) continue;
        const std::string& sNew = vFilters[i].second->sNewCaption;
        const bool bOK = bAdj ? bADJReallocateCollected(col, sNew) : bASReallocateCollected(account, col, sNew);
        Check(bOK);
        lCount += col->Count();
      }
    }
    if (lAccount == 0) {
      std::vector<std::pair<std::string, std::string>> vPending;
      for (const auto& [f, r] : vFilters)
        if (r->clsOld->sCaption != r->sNewCaption) vPending.emplace_back(r->clsOld->sCaption, r->sNewCaption);
      ReplaceOnBreakdowns(Deref(colCategories), std::move(vPending));
    }
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

bool bISRenameCategory(const CollectionPtr<CISCategory>& colCategories, const CISCategory& clsOldCategory,
                       const CISCategory& clsNewCategory, long lAccount, long& lCount,
                       CollectionPtr<CAccount>& colAccounts) {
  auto clsOld = std::make_shared<CISCategory>();
  clsOld->Copy(clsOldCategory);
  return bISRenameCategories(colCategories, {TCategoryRename{clsOld, clsNewCategory.sCaption}}, lAccount, lCount,
                             colAccounts);
}

}  // namespace velmora
