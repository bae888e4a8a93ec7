#include "income/calculation.h"

#include <algorithm>
#include <functional>

#include "book/accounts_sheet.h"
#include "book/time_range.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/periods.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "foundation/utilities.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "platform/sheets/range.h"
#include "platform/values/case_fold.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

TCalcArray::TCalcArray(long nCat, long nMonths, long nAcc)
    : nCat_(nCat),
      nMonths_(nMonths),
      nAcc_(nAcc),
      cells_(static_cast<size_t>(nCat + 2) * static_cast<size_t>(nMonths + 1) * static_cast<size_t>(nAcc + 1), 0.0) {}

void TCalcArray::Add(long c, long m, long a, double x) {
  (*this)(c, m, a) += x;
  (*this)(0, m, a) += x;
  (*this)(c, m, 0) += x;
  (*this)(0, 0, a) += x;
  (*this)(0, m, 0) += x;
}

void TCalcArray::CloseAccount(long a, double dOpeningBalance) {
  const long b = nCat_ + 1;
  (*this)(b, 1, a) = dOpeningBalance;
  (*this)(b, 1, 0) += dOpeningBalance;
  // The all-accounts balances are rolled again after every sheet from what has been
  // counted so far, so after the last sheet they are complete.
  for (long m = 2; m <= nMonths_; ++m) {
    (*this)(b, m, a) = (*this)(b, m - 1, a) + (*this)(0, m - 1, a);
    (*this)(b, m, 0) = (*this)(b, m - 1, 0) + (*this)(0, m - 1, 0);
  }
  (*this)(0, 0, 0) += (*this)(0, 0, a);
}

TCategoryLookup::TCategoryLookup(const CollectionPtr<CISCategory>& colCategories) {
  if (!colCategories) return;
  for (long i = 1; i <= colCategories->Count(); ++i) {
    const CISCategory& category = *colCategories->Item(i);
    if (category.enType != rtItem || category.sCaption.empty()) continue;
    folded_.emplace(platform::FoldCase(category.sCaption), i);  // the first of equal captions stays
  }
  // Each caption as written finds the first row equal to it ignoring case.
  for (long i = 1; i <= colCategories->Count(); ++i) {
    const CISCategory& category = *colCategories->Item(i);
    if (category.enType != rtItem || category.sCaption.empty()) continue;
    exact_.emplace(category.sCaption, folded_.find(platform::FoldCase(category.sCaption))->second);
  }
}

long TCategoryLookup::Find(std::string_view sCaption) const {
  if (sCaption.empty()) return 0;
  // Most cells hold the caption as the list does; folding is needed only for the rest.
  if (auto it = exact_.find(sCaption); it != exact_.end()) return it->second;
  auto it = folded_.find(platform::FoldCase(sCaption));
  return it == folded_.end() ? 0 : it->second;
}

namespace {

constexpr const char* kModule = "CA_Calculations";
constexpr const char* kInterruptPrompt = "Interrupt the calculation?";
// Rows of a table read at once: large enough that a read costs little per row, small
// enough that a sheet of any length needs only a bounded block in memory.
constexpr long kBlockRows = 4096;

double dRound(double x) { return RoundHalfEven(x, 2); }

// An Amount cell counts only when it holds a number: a text there ("2,000.00") is no
// amount to the sheet's own totals or the Balance Sheet, so it is none here either.
double dCountedAmount(const platform::Variant& v) { return v.IsNumeric() ? dRound(v.Number()) : 0.0; }

// The text of a cell as sFromVariant gives it, without copying a text cell.
std::string_view svCellText(const platform::Variant& v, std::string& sBuffer) {
  if (v.IsString()) return v.String();
  sBuffer = sFromVariant(v, false);
  return sBuffer;
}

// A range's contents always as a block, so one cell and many are handled alike (a block
// is shared, not copied).
platform::Variant vAsBlock(platform::Variant v) {
  if (v.IsArray()) return v;
  platform::VariantArray block(1, 1);
  block(1, 1) = std::move(v);
  return platform::Variant(std::move(block));
}

// Walks the rows of a table's columns lFirstCol..lLastCol below lHeaderRow, kBlockRows at
// a time; fnRow gets the block, the row within it and the row's number in the table.
// Every 1000th row polls Esc.
void ForEachTableRow(platform::Worksheet& ws, long lHeaderRow, long lNumRows, long lFirstCol, long lLastCol,
                     const std::function<void(const platform::VariantArray&, long, long)>& fnRow) {
  const long lNumCols = lLastCol - lFirstCol + 1;
  for (long lTop = 1; lTop <= lNumRows; lTop += kBlockRows) {
    const long lRows = std::min(kBlockRows, lNumRows - lTop + 1);
    const platform::Variant vBlock = vAsBlock(ws.Cells(static_cast<int>(lHeaderRow + lTop), static_cast<int>(lFirstCol))
                                                  .Resize(static_cast<int>(lRows), static_cast<int>(lNumCols))
                                                  .Value());
    const platform::VariantArray& block = vBlock.Array();
    for (long i = 1; i <= lRows; ++i) {
      const long r = lTop + i - 1;
      if (r % 1000 == 0) CheckUserInterrupt(kInterruptPrompt);
      fnRow(block, i, r);
    }
  }
}

// Period names as a sheet's rows repeat them: a table holds a few distinct texts, so each
// is converted once.
class TPeriodNames {
 public:
  long Find(std::string_view sText) {
    if (auto it = known_.find(sText); it != known_.end()) return it->second;
    const long p = lPeriodFromName(sText);
    if (known_.size() < kMaxKnown) known_.emplace(std::string(sText), p);
    return p;
  }

 private:
  static constexpr size_t kMaxKnown = 4096;  // texts that are no period names need not pile up
  TTextMap known_;
};

// The month index of a row that counts, or 0 when the row is skipped.
long lCountedMonth(const platform::Variant& vPeriod, long lFirst, long lLast, TPeriodNames& names,
                   std::string& sBuffer) {
  const long p = names.Find(svCellText(vPeriod, sBuffer));
  if (p < 1 || p < lFirst || p > lLast) return 0;
  return p - lFirst + 1;
}

}  // namespace

bool bCACalculateAccount(long lAccNumber, const CollectionPtr<CAccount>& colAccounts,
                         const CollectionPtr<CISCategory>& colCategories, long lFirst, long lLast, TCalcArray& aCalc) {
  return RunInErrorFrame(kModule, "bCACalculateAccount", false, [&] {
    const std::string sSheet = Deref(colAccounts->Item(lAccNumber)).sRelSheet;
    auto& wkb = Deref(gwkbAccountsBook);
    if (!bWorksheetExists(wkb, sSheet)) return;  // nothing counts, not even its opening balance
    auto ws = wkb.GetWorksheet(sSheet);
    TASSheetParams p;
    Check(bASReadSheetParams(ws, p));

    const TCategoryLookup lookup(colCategories);
    const long nCat = aCalc.nCat();
    const long lLeft = std::min({p.lColPeriod, p.lColISCategory, p.lColAmount});
    const long lRight = std::max({p.lColPeriod, p.lColISCategory, p.lColAmount});
    const long cPeriod = p.lColPeriod - lLeft + 1, cCategory = p.lColISCategory - lLeft + 1,
               cAmount = p.lColAmount - lLeft + 1;
    std::string sBuffer;
    TPeriodNames names;
    if (p.lNumRows > 0) {
      ForEachTableRow(*ws, p.lFirstRow, p.lNumRows, lLeft, lRight, [&](const platform::VariantArray& b, long i, long) {
        const double x = dCountedAmount(b(i, cAmount));
        if (x == 0) return;
        const long m = lCountedMonth(b(i, cPeriod), lFirst, lLast, names, sBuffer);
        if (m == 0) return;
        long c = lookup.Find(svCellText(b(i, cCategory), sBuffer));
        if (c == 0) c = nCat;  // no category, or not a Category row: Unallocated
        aCalc.Add(c, m, lAccNumber, x);
      });
    }
    const double dOpening = dRound(dFromVariant(
        ws->Cells(static_cast<int>(p.lOpeningBalanceRow), static_cast<int>(p.lOpeningBalanceCol)).Value(), false));
    aCalc.CloseAccount(lAccNumber, dOpening);
  });
}

bool bCACalculateAdjustments(long lAccNumber, const CollectionPtr<CISCategory>& colCategories, long lFirst, long lLast,
                             TCalcArray& aCalc) {
  return RunInErrorFrame(kModule, "bCACalculateAdjustments", false, [&] {
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    auto& ws = *gwksAdjustments;

    const TCategoryLookup lookup(colCategories);
    const long nCat = aCalc.nCat();
    const long lLeft = std::min({p.lColPeriod, p.lColCategoryMinus, p.lColCategoryPlus, p.lColAmount});
    const long lRight = std::max({p.lColPeriod, p.lColCategoryMinus, p.lColCategoryPlus, p.lColAmount});
    const long cPeriod = p.lColPeriod - lLeft + 1, cMinus = p.lColCategoryMinus - lLeft + 1,
               cPlus = p.lColCategoryPlus - lLeft + 1, cAmount = p.lColAmount - lLeft + 1;
    std::string sBuffer;
    TPeriodNames names;
    // An empty side does not exist; a side naming no Category row counts as Unallocated.
    auto side = [&](const platform::Variant& v) -> long {
      const std::string_view s = svCellText(v, sBuffer);
      if (s.empty()) return 0;
      const long c = lookup.Find(s);
      return c == 0 ? nCat : c;
    };
    if (p.lNumRows > 0) {
      ForEachTableRow(ws, p.lFirstRow, p.lNumRows, lLeft, lRight, [&](const platform::VariantArray& b, long i, long) {
        const double x = dCountedAmount(b(i, cAmount));
        if (x == 0) return;
        const long m = lCountedMonth(b(i, cPeriod), lFirst, lLast, names, sBuffer);
        if (m == 0) return;
        if (const long k = side(b(i, cMinus)); k > 0) aCalc.Add(k, m, lAccNumber, -x);
        if (const long k = side(b(i, cPlus)); k > 0) aCalc.Add(k, m, lAccNumber, x);
      });
    }
    const double dOpening =
        dRound(dFromVariant(ws.Cells(static_cast<int>(p.lOBRow), static_cast<int>(p.lOBCol)).Value(), false));
    aCalc.CloseAccount(lAccNumber, dOpening);
  });
}

namespace {

bool mbCalculating = false;

// A computed figure leaves a cell alone only when the cell holds that very number; an
// empty cell, a text or a formula gets the figure.
bool bHoldsNumber(const platform::Variant& vValue, const platform::Variant& vFormula, double dValue) {
  if (!vValue.IsDouble() || vValue.Number() != dValue) return false;
  return !(vFormula.IsString() && !vFormula.String().empty() && vFormula.String()[0] == '=');
}

// The figures of one target block: read as Formula (to write back) and as Value (to
// compare); Set replaces a cell's content only when it does not hold the figure already.
struct TTargetBlock {
  platform::Range rng;
  platform::VariantArray vFormula, vValue;
  bool bChanged = false;

  explicit TTargetBlock(platform::Range r)
      : rng(std::move(r)), vFormula(vAsBlock(rng.Formula()).Array()), vValue(vAsBlock(rng.Value()).Array()) {}
  void Set(long lRow, long lCol, double dValue) {
    if (bHoldsNumber(vValue(lRow, lCol), vFormula(lRow, lCol), dValue)) return;
    vFormula(lRow, lCol) = platform::Variant(dValue);
    bChanged = true;
  }
  void Write() const {
    if (vFormula.Count() == 1) {
      rng.SetFormula(vFormula(1, 1));
    } else {
      rng.SetFormula(platform::Variant(vFormula));
    }
  }
};

bool bCountedRow(const CISCategory& category) { return category.enType == rtItem || category.enType == rtUnallocated; }

double dSumMonths(const TCalcArray& a, long c, long lFromMonth, long lToMonth, long lAcc) {
  double d = 0;
  for (long m = lFromMonth; m <= lToMonth; ++m) d += a(c, m, lAcc);
  return d;
}

void WriteIncomeStatement(const TCalcArray& a, const CollectionPtr<CISCategory>& colCategories,
                          const CollectionPtr<CPeriod>& colPeriods, long lFirst) {
  TISSheetParams p;
  Check(bISReadSheetParams(p));
  auto ws = gwksIncStat;
  const long nCat = a.nCat(), M = a.nMonths(), nAcc = a.nAcc();
  const long nPeriods = colPeriods->Count();
  if (p.lRowUnallocated != p.lRowHeader + nCat)
    Raise(glUSER_ERROR,
          "This Accounts Book is corrupt.\r\n(the categories of the Income Statement do not match its rows)");
  TTargetBlock data(Deref(ws)
                        .Cells(static_cast<int>(p.lRowHeader + 1), static_cast<int>(p.lColBeforePeriods + 1))
                        .Resize(static_cast<int>(nCat), static_cast<int>(nPeriods)));
  TTargetBlock balance(Deref(ws)
                           .Cells(static_cast<int>(p.lRowBalanceBF), static_cast<int>(p.lColBeforePeriods + 1))
                           .Resize(1, static_cast<int>(nPeriods)));
  for (long j = 1; j <= nPeriods; ++j) {
    const CPeriod& period = *colPeriods->Item(j);
    const long lLastIdx = std::min(period.lPeriod - lFirst + 1, M);
    const long lFirstIdx =
        period.lDuration() == DURATION_ALL ? 1 : std::max(1L, period.lPeriod - lFirst + 1 - period.lDuration() + 1);
    const long lAcc = period.lAccNumber;
    // A sub-column whose account no longer exists (-1) shows zeros.
    const bool bKnownAccount = lAcc >= 0 && lAcc <= nAcc;
    for (long i = 1; i <= nCat; ++i) {
      if (!bCountedRow(*colCategories->Item(i))) continue;
      data.Set(i, j, bKnownAccount ? dRound(dSumMonths(a, i, lFirstIdx, lLastIdx, lAcc)) : 0.0);
    }
    const long lBalanceIdx = std::clamp(lFirstIdx, 1L, M);
    balance.Set(1, j, bKnownAccount ? dRound(a(nCat + 1, lBalanceIdx, lAcc)) : 0.0);
  }
  if (!data.bChanged && !balance.bChanged) return;
  Deref(ws).Unprotect("");
  if (data.bChanged) data.Write();
  if (balance.bChanged) balance.Write();
  ProtectSheetByType(ws, shtIncomeStatement);
}

void WriteBudgetActuals(const TCalcArray& a, const CollectionPtr<CISCategory>& colCategories,
                        const CollectionPtr<CPeriod>& colBudgets, long lFirst, long lLast) {
  TBUSheetParams p;
  Check(bBUReadSheetParams(p));
  auto ws = gwksBudgets;
  const long nCat = a.nCat(), M = a.nMonths();
  const long lBlockRows = p.lBalanceBFRow - p.lLowerHeaderRow;
  if (lBlockRows < nCat + 1)
    Raise(glUSER_ERROR,
          "This Accounts Book is corrupt.\r\n(the categories of the Budgets sheet do not match its rows)");
  bool bWritten = false;
  for (const auto& budget : *colBudgets) {
    const long lLastMonth = budget->lPeriod;
    const long lFirstMonth = budget->lDuration() == DURATION_ALL
                                 ? lFirst
                                 : std::min(lLastMonth, std::max(lFirst, lLastMonth - budget->lDuration() + 1));
    const bool bInside =
        (lLastMonth >= lFirst && lLastMonth <= lLast) || (lFirstMonth >= lFirst && lFirstMonth <= lLast);
    TTargetBlock actual(Deref(ws)
                            .Cells(static_cast<int>(p.lLowerHeaderRow + 1), static_cast<int>(budget->lColumn + 1))
                            .Resize(static_cast<int>(lBlockRows), 1));
    const long lLastIdx = std::min(lLastMonth, lLast) - lFirst + 1;
    const long lFirstIdx = std::max(1L, lFirstMonth - lFirst + 1);
    for (long i = 1; i <= nCat; ++i) {
      if (!bCountedRow(*colCategories->Item(i))) continue;
      actual.Set(i, 1, bInside ? dRound(dSumMonths(a, i, lFirstIdx, lLastIdx, 0)) : 0.0);
    }
    double dBalance;
    if (lLastIdx < 1) {
      dBalance = a(nCat + 1, 1, 0);  // ends before the time range: the opening balance
    } else if (lFirstIdx > lLastIdx) {
      dBalance = a(nCat + 1, lLastIdx, 0) + a(0, lLastIdx, 0);  // starts after it: the closing balance
    } else {
      dBalance = a(nCat + 1, std::min(lFirstIdx, M), 0);
    }
    actual.Set(lBlockRows, 1, dRound(dBalance));
    if (!actual.bChanged) continue;
    if (Deref(ws).ProtectContents()) ws->Unprotect("");
    actual.Write();
    bWritten = true;
  }
  if (bWritten) ProtectSheetByType(ws, shtBudgets);
}

}  // namespace

bool bCARunCalculation(bool bAsCommand) {
  if (mbCalculating) return true;
  bool bEventsBefore = true;
  long lCalculationBefore = xlCalculationAutomatic;
  bool bScreenSaved = false, bScreenOff = false;
  const bool bDone = RunInErrorFrame(kModule, "EP_CACalculate", bAsCommand, [&] {
    if (bAsCommand) {
      BeginLongOperation(false);
    } else {
      bEventsBefore = gxlApp->bEnableEvents();
      lCalculationBefore = gxlApp->lCalculation();
      gxlApp->SetEnableEvents(false);
    }
    mbCalculating = true;

    CollectionPtr<CAccount> colAccounts;
    Check(bACReadAccounts(colAccounts));
    ACAddAdjAccount(colAccounts);
    CollectionPtr<CISCategory> colCategories;
    Check(bBUReadISCategories(colCategories, nullptr, false));
    long lFirst = -1, lLast = -1;
    bool bUseCurrentMonth = false;
    Check(bGEReadPeriods(lFirst, lLast, bUseCurrentMonth));

    if (lFirst != -1 && lLast != -1) {
      DisableScreenUpdating(bScreenSaved);
      bScreenOff = true;
      gxlApp->SetStatusBar(platform::Variant("Calculating income statement..."));
      CollectionPtr<CPeriod> colBudgets, colPeriods;
      // A budget whose label was typed over by hand gets no figures; the others still do.
      Check(bBUReadBudgets(colBudgets, false, true));
      Check(bISReadPeriods(colPeriods, colAccounts, lFirst, lLast));

      const long nAcc = colAccounts->Count();
      const long nCat = colCategories->Count();
      if (nCat < 1) Raise(glUSER_ERROR, "This Accounts Book is corrupt.\r\n(the category list is empty)");
      TCalcArray aCalc(nCat, lLast - lFirst + 1, nAcc);
      for (long a = 1; a < nAcc; ++a) Check(bCACalculateAccount(a, colAccounts, colCategories, lFirst, lLast, aCalc));
      Check(bCACalculateAdjustments(nAcc, colCategories, lFirst, lLast, aCalc));

      if (colPeriods->Count() > 0) WriteIncomeStatement(aCalc, colCategories, colPeriods, lFirst);
      if (colBudgets->Count() > 0) WriteBudgetActuals(aCalc, colCategories, colBudgets, lFirst, lLast);

      auto& tech = Deref(gwksTech);
      if (tech.ProtectContents()) tech.Unprotect("");
      tech.GetRange("ptrISBalance").SetValue(platform::Variant(aCalc(nCat + 1, 1, 0) + aCalc(0, 0, 0)));
    }

    gsCalculatedBook = Deref(gwkbAccountsBook).Name();
    gxlApp->SetCalculation(xlCalculationAutomatic);
    Deref(gwksIncStat).Calculate();
    Deref(gwksBudgets).Calculate();
  });
  if (bAsCommand) {
    IgnoreErrors([] { EndLongOperation(false, false); });
  } else {
    IgnoreErrors([&] { gxlApp->SetCalculation(lCalculationBefore); });
    IgnoreErrors([&] { gxlApp->SetEnableEvents(bEventsBefore); });
    if (bScreenOff) IgnoreErrors([&] { RestoreScreenUpdating(bScreenSaved); });
    IgnoreErrors([] { gxlApp->SetStatusBar(platform::Variant(false)); });
  }
  mbCalculating = false;
  return bDone;
}

}  // namespace velmora
