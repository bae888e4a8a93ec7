#include "budgets/budget_columns.h"

#include <exception>

#include "book/sheet_refs.h"
#include "budgets/services.h"
#include "budgets/sheet_blocks.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/sort.h"
#include "platform/formula/reference.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"
#include "platform/values/wildcard.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

constexpr const char* kModule = "BU_Budgets";
constexpr std::string_view kDurationMark = "m to ";

// The block read of the budget area: rows lFirstRow to lLastRow, columns lKeyColumn + 1
// to lLastColumn; table row 1 is the upper header row, row 2 the lower, data row j is
// table row j + 2.
struct TBudgetBlock {
  VariantArray vValues, vFormulas, vFormulasR1C1;
};

// An element of the block; a position outside it means the layout and the sheet disagree.
const Variant& At(const VariantArray& block, long lRow, long lColumn) {
  if (lRow < 1 || lRow > block.Rows() || lColumn < 1 || lColumn > block.Columns()) Raise(kErrSubscriptOutOfRange);
  return block(lRow, lColumn);
}

std::string sElementText(const Variant& v) { return v.IsError() ? "" : sFromVariant(v, false); }

// A value as the text a formula takes it back from: numbers in the invariant form.
std::string sEntryText(const Variant& v) {
  if (v.IsDouble()) return platform::FormatInvariant(v.Number());
  return sElementText(v);
}

// Does a formula, in R1C1 form with the Budgets sheet's own prefix removed, refer to a
// cell of this sheet? A reference follows a character that is no "!", letter or digit:
// "RC" (this row) or "R" and "[" or a digit, then a "C" (another row).
bool bRefersToThisSheet(std::string_view sFormula) {
  static const platform::WildcardPattern kSameRow = platform::WildcardPattern::Like("*[!!A-Za-z0-9]RC*", false);
  static const platform::WildcardPattern kOtherRow = platform::WildcardPattern::Like("*[!!A-Za-z0-9]R[[0-9]*C*", false);
  return kSameRow.Matches(sFormula) || kOtherRow.Matches(sFormula);
}

void RemoveAll(std::string& s, const std::string& sPart) {
  if (sPart.empty()) return;
  for (size_t p = s.find(sPart); p != std::string::npos; p = s.find(sPart, p)) s.erase(p, sPart.size());
}

// The data of lColCount columns from table column lFirstCol: Empty for an empty cell; the
// formula text (A1) of a formula that refers to no cell of the Budgets sheet, in the
// first lFormulaCols columns; the cell's value otherwise. The sheet's own prefix counts
// in both its forms, with and without quotes.
void LoadBudgetData(long lFirstCol, long lColCount, long lFormulaCols, const TBudgetBlock& b, CPeriod& clsPeriod) {
  const long n = b.vValues.Rows() - 2;
  const std::string sName = Deref(gwksBudgets).Name();
  const std::string sQuoted = sQuotedSheetName(sName) + "!";
  const std::string sPlain = sName + "!";
  VariantArray data(n, lColCount);
  for (long i = 1; i <= lColCount; ++i) {
    const long t = lFirstCol + i - 1;
    for (long j = 1; j <= n; ++j) {
      std::string s = sElementText(At(b.vFormulasR1C1, j + 2, t));
      if (s.empty()) continue;
      if (s[0] != '=' || i > lFormulaCols) {
        data(j, i) = At(b.vValues, j + 2, t);
        continue;
      }
      RemoveAll(s, sQuoted);
      RemoveAll(s, sPlain);
      data(j, i) = bRefersToThisSheet(s) ? At(b.vValues, j + 2, t) : At(b.vFormulas, j + 2, t);
    }
  }
  clsPeriod.vDataColumn = Variant(std::move(data));
}

bool bColumnHidden(long lColumn) { return Deref(gwksBudgets).ColumnHidden(static_cast<int>(lColumn)); }

// Raised for a label that names no budget: the sheet has been changed by hand. The
// column tells the user which label to mend.
[[noreturn]] void RaiseCorruptSheet(long lColumn) {
  Raise(glUSER_ERROR, "A worksheet in this Accounts Book appears to be corrupt (" + Deref(gwksBudgets).Name() +
                          ", column " + platform::ColumnLetters(static_cast<int>(lColumn)) + ")");
}

}  // namespace

std::string sBudgetLabel(const CPeriod& clsBudget) {
  const long d = clsBudget.lDuration();
  if (d <= 1) return clsBudget.sPeriod();
  const std::string sLength = d == DURATION_ALL ? "All " : platform::FormatValue(Variant(d), "#,#");
  return sLength + std::string(kDurationMark) + clsBudget.sPeriod();
}

void ParseBudgetLabel(std::string& sLabel, CPeriod& clsBudget) {
  clsBudget.lDuration(1);
  const size_t p = sLabel.find(kDurationMark);
  if (p != std::string::npos) {
    const std::string sPrefix = sLabel.substr(0, p);
    if (platform::EqualsFoldingCase(sPrefix, "All ")) {
      clsBudget.lDuration(DURATION_ALL);
    } else if (platform::IsNumericValue(Variant(sPrefix))) {
      // A prefix that reads as a number but does not fit a whole number counts as none.
      try {
        clsBudget.lDuration(platform::CLng(Variant(sPrefix)));
      } catch (const std::exception&) {
        clsBudget.lDuration(1);
      }
    }
    sLabel = sLabel.substr(p + kDurationMark.size());
  }
  clsBudget.sPeriod(sLabel);
}

bool bBUReadBudgets(CollectionPtr<CPeriod>& colBudgets, bool bReadData, bool bSkipUnnamed) {
  if (gBudgetServices.bBUReadBudgets) return gBudgetServices.bBUReadBudgets(colBudgets, bReadData);
  colBudgets = NewCollection<CPeriod>();
  return RunInErrorFrame(kModule, "bBUReadBudgets", false, [&] {
    TBUSheetParams p;
    Check(bBUReadSheetParams(p));
    if (p.bNoBudgets) return;
    auto& ws = Deref(gwksBudgets);
    const platform::Range area =
        ws.Cells(p.lFirstRow, p.lKeyColumn + 1).Resize(p.lLastRow - p.lFirstRow + 1, p.lLastColumn - p.lKeyColumn);
    TBudgetBlock b{AsBlock(area.Value()), AsBlock(area.Formula()), AsBlock(area.FormulaR1C1())};
    const long K = p.lKeyColumn;
    const std::string sDefaultBF = "=R" + std::to_string(p.lBalanceBFRow) + "C";
    const long lBFRow = p.lBalanceBFRow - p.lFirstRow + 1;  // table row
    long c = p.lLastColumn;
    while (c > K) {
      // Every group has three columns; a budget column left of the table is no group.
      if (c - 2 <= K) Raise(kErrSubscriptOutOfRange);
      std::string sLabel = sElementText(At(b.vValues, 1, c - 2 - K));
      if (sLabel.empty()) {
        c -= 3;
        continue;
      }
      auto budget = std::make_shared<CPeriod>();
      ParseBudgetLabel(sLabel, *budget);
      const bool bUnnamed = budget->lPeriod == -1;
      if (bUnnamed && !bSkipUnnamed) RaiseCorruptSheet(c - 2);
      budget->lColumn = c - 2;
      budget->bBrokendown = false;
      budget->lColVisibility =
          (bColumnHidden(c - 2) ? 1 : 0) | (bColumnHidden(c - 1) ? 2 : 0) | (bColumnHidden(c) ? 4 : 0);
      c -= 3;
      long lEarliest = 0;
      while (c > K) {
        const long lMonth = lPeriodFromName(sElementText(At(b.vValues, 2, c - K)));
        if (lMonth == -1) break;
        budget->bBrokendown = true;
        auto month = std::make_shared<CPeriod>();
        month->lPeriod = lMonth;
        month->lDuration(1);
        month->lColumn = c;
        if (bReadData) LoadBudgetData(c - K, 1, 1, b, *month);
        month->lColVisibility = bColumnHidden(c) ? 1 : 0;
        if (budget->colMonths->Count() == 0) {
          budget->colMonths->Add(month);
          budget->lFirstMonth = 1;
          lEarliest = lMonth;
        } else {
          budget->colMonths->AddBefore(1, month);
          if (lMonth < lEarliest) {
            budget->lFirstMonth = 1;
            lEarliest = lMonth;
          } else {
            ++budget->lFirstMonth;
          }
        }
        --c;
      }
      if (bReadData) {
        const bool bSplit = budget->colMonths->Count() > 0;
        LoadBudgetData(budget->lColumn - K, 2, bSplit ? 0 : 1, b, *budget);
        CPeriod& record = bSplit ? *budget->colMonths->Item(budget->lFirstMonth) : *budget;
        const std::string sBF = sElementText(At(b.vFormulasR1C1, lBFRow, record.lColumn - K));
        if (sBF != sDefaultBF + std::to_string(budget->lColumn + 1)) {
          record.sBalanceBF = sEntryText(At(record.vDataColumn.Array(), p.lBalanceBFRow - p.lLowerHeaderRow, 1));
        }
        if (bSplit) budget->sBalanceBF = record.sBalanceBF;
      }
      // Its months are read all the same, so that the columns left of them are taken as
      // the groups they are.
      if (bUnnamed) continue;
      if (colBudgets->Count() == 0) {
        colBudgets->Add(budget);
      } else {
        colBudgets->AddBefore(1, budget);
      }
    }
  });
}

bool bExtractBudgetRow(long lRow, CISCategory& clsCategory, const CollectionPtr<CPeriod>& colBudgets,
                       long lCategoriesColumn) {
  return RunInErrorFrame(kModule, "bExtractBudgetRow", false, [&] {
    clsCategory.bHasBudgets = false;
    if (!colBudgets || colBudgets->Count() == 0) {
      clsCategory.vBudDataRowFormula = Variant();
      return;
    }
    const long w = colBudgets->Item(colBudgets->Count())->lColumn + 2 - lCategoriesColumn;
    if (w < 1) Raise(kErrSubscriptOutOfRange);
    VariantArray row(1, w);
    auto put = [&](long t, const Variant& v) {
      if (t < 1 || t > w) Raise(kErrSubscriptOutOfRange);
      row(1, t) = v;
    };
    auto element = [&](const CPeriod& record, long lCol) -> Variant {
      if (!record.vDataColumn.IsArray()) return Variant();
      const VariantArray& data = record.vDataColumn.Array();
      if (lCol > data.Columns()) return Variant();
      return At(data, lRow, lCol);
    };
    for (const auto& budget : *colBudgets) {
      const long t = budget->lColumn - lCategoriesColumn;
      const Variant vBudget = element(*budget, 1);
      put(t, vBudget);
      put(t + 1, element(*budget, 2));
      if (!clsCategory.bHasBudgets && budget->colMonths->Count() == 0 && !sElementText(vBudget).empty())
        clsCategory.bHasBudgets = true;
      for (const auto& month : *budget->colMonths) {
        const Variant vMonth = element(*month, 1);
        put(month->lColumn - lCategoriesColumn, vMonth);
        if (!clsCategory.bHasBudgets && !sElementText(vMonth).empty()) clsCategory.bHasBudgets = true;
      }
    }
    clsCategory.vBudDataRowFormula = Variant(std::move(row));
  });
}

void SortBudgets(CollectionPtr<CPeriod>& colBudgets, long& lOptions) {
  if (gBudgetServices.SortBudgets) return gBudgetServices.SortBudgets(colBudgets, lOptions);
  glSortOptions = lOptions;
  glSortAccountCount = 0;
  StableSortCollection(Deref(colBudgets), (lOptions & soLeftToRight) != 0);
}

bool bIsBudgetDataEmpty(const Variant& vData, bool bIsArray) {
  auto holds = [](const Variant& v) {
    const std::string s = sElementText(v);
    return !s.empty() && s != "0" && s.rfind("=SUBTOTAL", 0) != 0;
  };
  if (!bIsArray) return !holds(vData);
  const VariantArray block = AsBlock(vData);
  for (long r = 1; r <= block.Rows(); ++r)
    for (long c = 1; c <= block.Columns(); ++c)
      if (holds(block(r, c))) return false;
  return true;
}

bool bAreBudgetsEmpty(const CollectionPtr<CPeriod>& colBudgets, const std::vector<long>& vIndexes,
                      const TBUSheetParams& udtParams, bool& bEmpty) {
  bEmpty = true;
  return RunInErrorFrame(kModule, "bAreBudgetsEmpty", false, [&] {
    // The category rows and Unallocated: amounts typed into any of them are the user's.
    const long n = udtParams.lUnallocatedRow - udtParams.lLowerHeaderRow;
    if (n < 1) return;
    auto& ws = Deref(gwksBudgets);
    for (long lIndex : vIndexes) {
      const CPeriod& budget = *Deref(colBudgets).Item(lIndex);
      // A typed opening balance (read with the data) is the user's too.
      if (!bIsBudgetDataEmpty(Variant(budget.sBalanceBF), false)) {
        bEmpty = false;
        return;
      }
      const long lMonths = budget.colMonths->Count();
      const long lColumn = lMonths > 0 ? budget.colMonths->Item(1)->lColumn : budget.lColumn;
      const Variant v = ws.Cells(udtParams.lLowerHeaderRow + 1, lColumn).Resize(n, std::max(1L, lMonths)).Formula();
      if (!bIsBudgetDataEmpty(v, v.IsArray())) {
        bEmpty = false;
        return;
      }
    }
  });
}

}  // namespace velmora
