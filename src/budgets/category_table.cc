#include "budgets/category_table.h"

#include <algorithm>

#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/services.h"
#include "budgets/sheet_blocks.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "income/income_layout.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

constexpr const char* kModule = "BU_Budgets";
constexpr int kEdgeGrey = 15;

// A caption or code as a text constant; the empty text as an empty cell, which is what
// the placeholder row and the emptiness checks look for.
Variant vText(const std::string& s) { return s.empty() ? Variant() : Variant(s); }

bool bCarriesData(long enType) { return enType == rtItem || enType == rtUnallocated; }

// The text of a caption cell; an error value reads as "".
std::string sCaptionText(const Variant& v) { return v.IsError() ? "" : sFromVariant(v, false); }

platform::Range CountCell() { return Deref(gwksLists).GetRange("lstISCategoriesFull"); }

// The list's entries, or the empty table when the list is not valid or holds fewer than
// two. Only a number counts as a count.
CollectionPtr<CISCategory> ReadList() {
  auto col = NewCollection<CISCategory>();
  const platform::Range count = CountCell();
  const Variant vCount = count.Value();
  const long n = vCount.IsNumeric() ? lFromVariant(vCount, false) : 0;
  const long lRows = count.Sheet().Limits().max_rows;
  if (n > 0 && n < lRows - count.Row() - 1) {
    const VariantArray block = AsBlock(count.Offset(1, 0).Resize(n, 2).Value());
    for (long i = 1; i <= n; ++i) {
      if (block(i, 1).IsError() || block(i, 2).IsError()) Raise(kErrTypeMismatch);
      auto category = std::make_shared<CISCategory>();
      category->lOrdNumber = i;
      category->sType(sFromVariant(block(i, 1), false));
      category->sCaption = sFromVariant(block(i, 2), false);
      category->enOldType = category->enType;
      col->Add(category);
    }
  }
  if (col->Count() < 2) BUCreateDefaultCategories(col);
  return col;
}

// What the checks of one reading share.
struct TCheck {
  CollectionPtr<CISCategory>& colCategories;
  CollectionPtr<CPeriod>& colBudgets;
  bool& bMatchBudgets;
};

// Switches matching on; the caller then scans its sheet again from the first row.
void StartMatching(TCheck& c) {
  c.bMatchBudgets = true;
  if (!c.colBudgets) Check(bBUReadBudgets(c.colBudgets, true));
}

// Compares the category rows of one sheet with the list, entry i with the row i below
// the header; gives True when they differ. A row belongs to the entry of its caption
// (exact) or else to the first entry of that caption ignoring case; fnAttach gives the
// entry the row's data while matching is on.
bool bSheetDiffers(TCheck& c, platform::Worksheet& ws, long lHeaderRow, long lCategoriesColumn, long lRows,
                   const std::function<void(long lRow, CISCategory& entry)>& fnAttach) {
  const long n = std::min(lRows, c.colCategories->Count());
  if (n <= 0) return false;
  const VariantArray captions = AsBlock(ws.Cells(lHeaderRow + 1, lCategoriesColumn).Resize(n, 1).Value());
  for (;;) {
    bool bDiffers = false;
    bool bRestart = false;
    for (long i = 1; i <= n; ++i) {
      const std::string sText = sCaptionText(captions(i, 1));
      long lEntry = i;
      if (sText != c.colCategories->Item(i)->sCaption) {
        lEntry = lISFindCategory(c.colCategories, sText, false);
        bDiffers = true;
        if (!c.bMatchBudgets) {
          StartMatching(c);
          bRestart = true;
          break;
        }
      }
      if (lEntry > 0 && c.bMatchBudgets) {
        CISCategory& entry = *c.colCategories->Item(lEntry);
        if (bCarriesData(entry.enType)) fnAttach(i, entry);
      }
    }
    if (!bRestart) return bDiffers;
  }
}

bool bIncomeStatementDiffers(TCheck& c) {
  TISSheetParams p;
  Check(bISReadSheetParams(p));
  auto& ws = Deref(gwksIncStat);
  return bSheetDiffers(c, ws, p.lRowHeader, p.lColCategories, p.lRowUnallocated - p.lRowHeader,
                       [&](long i, CISCategory& entry) {
                         entry.vIncDataRow = ws.Cells(p.lRowHeader + i, p.lColBeforePeriods + 1)
                                                 .Resize(1, p.lColLastPeriod - p.lColBeforePeriods)
                                                 .Value();
                       });
}

bool bBudgetsSheetDiffers(TCheck& c) {
  TBUSheetParams p;
  Check(bBUReadSheetParams(p));
  auto& ws = Deref(gwksBudgets);
  return bSheetDiffers(
      c, ws, p.lLowerHeaderRow, p.lCategoriesColumn, p.lUnallocatedRow - p.lLowerHeaderRow,
      [&](long i, CISCategory& entry) {
        Check(bExtractBudgetRow(i, entry, c.colBudgets, p.lCategoriesColumn));
        entry.vBudDataRowValue =
            ws.Cells(p.lLowerHeaderRow + i, p.lKeyColumn + 1).Resize(1, p.lLastColumn - p.lKeyColumn).Value();
      });
}

bool bReadCategories(CollectionPtr<CISCategory>& colCategories, CollectionPtr<CPeriod>& colBudgets,
                     bool bMatchBudgets) {
  return RunInErrorFrame(kModule, "bBUReadISCategories", false, [&] {
    colCategories = NewCollection<CISCategory>();
    colCategories = ReadList();
    TCheck c{colCategories, colBudgets, bMatchBudgets};
    if (bMatchBudgets && !colBudgets) Check(bBUReadBudgets(colBudgets, true));
    for (int lCheck = 1;; ++lCheck) {
      const bool bIncomeDiffers = bIncomeStatementDiffers(c);
      const bool bBudgetsDiffer = bBudgetsSheetDiffers(c);
      if (!bIncomeDiffers && !bBudgetsDiffer) return;
      if (lCheck > 1) Raise(glUSER_ERROR, "This Accounts Book is corrupt.");
      Check(bBUWriteISCategories(colCategories, bIncomeDiffers ? 0L : static_cast<long>(shtIncomeStatement)));
      // The rewrite moved the Budgets rows: the budgets read before it no longer match them.
      if (bMatchBudgets) Check(bBUReadBudgets(colBudgets, true));
    }
  });
}

// The block of one entry's data, as a row of cells: a block's one row, or one cell.
VariantArray DataRow(const Variant& vData) {
  VariantArray row = AsBlock(vData);
  if (row.Rows() != 1) Raise(kErrSubscriptOutOfRange);
  return row;
}

// Rewrites the category rows of one sheet from the collection, by position.
void WriteRows(platform::Worksheet& ws, const TTableExtent& e, const Collection<CISCategory>& cats, bool bIncome,
               long lLastFormatColumn) {
  const long n = cats.Count();
  long lRowCount = e.lNumRows;
  long lUnallocatedRow = e.lLastRow;
  const std::shared_ptr<platform::Worksheet> sheet = ws.shared_from_this();
  if (lRowCount < n) {
    ws.Rows(lUnallocatedRow, lUnallocatedRow + n - lRowCount - 1).Insert();
    lUnallocatedRow += n - lRowCount;
    lRowCount = n;
  }
  if (lRowCount > n) {
    const long lExcess = lRowCount - n;
    const long lFirst = std::max(e.lFirstRow + 1, lUnallocatedRow - lExcess);
    if (lFirst < lUnallocatedRow) {
      ws.Rows(lFirst, lUnallocatedRow - 1).Delete();
      ScrollRowIntoView(sheet, lFirst);
    }
    if (cats.Item(1)->enType == rtNone) {
      // Contents only: the row keeps the number formats of its cells (the Income
      // Statement's period cells), which nothing else gives back; its look is set below.
      ws.Rows(e.lFirstRow + 1, e.lFirstRow + 1).ClearContents();
      FormatCategoryRow(ws.Cells(e.lFirstRow + 1, e.lFirstCol).Resize(1, e.lNumCols), rtNone);
    }
  }
  const long lDataColumns = e.lLastCol - e.lKeyCol;
  for (long i = 1; i <= n; ++i) {
    const CISCategory& entry = *cats.Item(i);
    const long lRow = e.lFirstRow + i;
    ws.Cells(lRow, e.lFirstCol).SetConstant(vText(entry.sCaption));
    if (bIncome)
      FormatCategoryRow(ws.Cells(lRow, e.lFirstCol).Resize(1, lLastFormatColumn - e.lFirstCol + 1), entry.enType);
    if (lDataColumns > 0) ws.Cells(lRow, e.lKeyCol + 1).Resize(1, lDataColumns).ClearContents();
    if (!bCarriesData(entry.enType)) continue;
    const Variant& vData = bIncome ? entry.vIncDataRow : entry.vBudDataRowFormula;
    if (vData.IsEmpty()) continue;
    const VariantArray row = DataRow(vData);
    // Amounts wider than the table would land on whatever stands right of it.
    if (row.Columns() > std::max(1L, lDataColumns)) Raise(kErrSubscriptOutOfRange);
    const platform::Range target = ws.Cells(lRow, e.lKeyCol + 1).Resize(1, row.Columns());
    target.SetFormula(row.Columns() == 1 && !vData.IsArray() ? vData : Variant(row));
  }
}

}  // namespace

void BUCreateDefaultCategories(CollectionPtr<CISCategory>& colCategories) {
  colCategories = NewCollection<CISCategory>();
  auto placeholder = std::make_shared<CISCategory>();
  placeholder->enType = rtNone;
  placeholder->lOrdNumber = 1;
  colCategories->Add(placeholder);
  auto unallocated = std::make_shared<CISCategory>();
  unallocated->sCaption = "Unallocated";
  unallocated->enType = rtUnallocated;
  unallocated->lOrdNumber = 2;
  colCategories->Add(unallocated);
}

bool bBUReadISCategories(CollectionPtr<CISCategory>& colCategories, const CollectionPtr<CPeriod>& colBudgets,
                         bool bMatchBudgets) {
  if (gBudgetServices.bBUReadISCategories)
    return gBudgetServices.bBUReadISCategories(colCategories, colBudgets, bMatchBudgets);
  CollectionPtr<CPeriod> budgets = colBudgets;
  return bReadCategories(colCategories, budgets, bMatchBudgets);
}

bool bBUReadISCategories(CollectionPtr<CISCategory>& colCategories, CollectionPtr<CPeriod>& colBudgets,
                         bool bMatchBudgets) {
  if (gBudgetServices.bBUReadISCategories)
    return gBudgetServices.bBUReadISCategories(colCategories, colBudgets, bMatchBudgets);
  return bReadCategories(colCategories, colBudgets, bMatchBudgets);
}

bool bBUWriteISCategories(const CollectionPtr<CISCategory>& colCategories, long lSheetTypeDone) {
  if (gBudgetServices.bBUWriteISCategories) return gBudgetServices.bBUWriteISCategories(colCategories, lSheetTypeDone);
  bool bScreen = false;
  const bool bResult = RunInErrorFrame(kModule, "bBUWriteISCategories", false, [&] {
    DisableScreenUpdating(bScreen);
    CollectionPtr<CISCategory> cats = colCategories;
    if (!cats || cats->Count() < 2) BUCreateDefaultCategories(cats);
    const long n = cats->Count();

    // The list: codes and captions as text constants, nothing left below them.
    VariantArray block(n, 2);
    for (long i = 1; i <= n; ++i) {
      block(i, 1) = vText(cats->Item(i)->sType());
      block(i, 2) = vText(cats->Item(i)->sCaption);
    }
    auto& lists = Deref(gwksLists);
    lists.Unprotect("");
    const platform::Range count = CountCell();
    const long lLastRow = lists.Limits().max_rows;
    count.Resize(lLastRow - count.Row(), 2).ClearContents();
    count.SetValue(Variant(n));
    count.Offset(1, 0).Resize(n, 2).SetConstant(Variant(block));

    const bool bIncome = lSheetTypeDone != shtIncomeStatement;
    const bool bBudgets = lSheetTypeDone != shtBudgets;
    TISSheetParams is;
    TBUSheetParams bu;
    if (bIncome) Check(bISReadSheetParams(is));
    if (bBudgets) Check(bBUReadSheetParams(bu));
    bool bFirst = true;
    auto after_first = [&] {
      if (bFirst) Check(bISUpdateListOfCategories(cats));
      bFirst = false;
    };
    if (bIncome) {
      TTableExtent e;
      ISGetTableExtent(is, e);
      auto& ws = Deref(gwksIncStat);
      ws.Unprotect("");
      WriteRows(ws, e, *cats, true, is.lColLastPeriod);
      Check(ISUpdateFormulae(cats));
      ISUpdateNames();
      after_first();
    }
    if (bBudgets) {
      TTableExtent e;
      BUGetTableExtent(bu, e);
      auto& ws = Deref(gwksBudgets);
      ws.Unprotect("");
      WriteRows(ws, e, *cats, false, bu.lLastColumn);
      // Read with data, so that every opening balance override is written back.
      CollectionPtr<CPeriod> budgets;
      Check(bBUReadBudgets(budgets, true));
      Check(bBAUpdateFormulae(cats, budgets));
      Check(bBUFormatBudgetColumns(cats, budgets, false));
      BUUpdateNames();
      after_first();
    }
  });
  IgnoreErrors([] { ProtectSheetByType(gwksIncStat, shtIncomeStatement); });
  IgnoreErrors([] { ProtectSheetByType(gwksBudgets, shtBudgets); });
  IgnoreErrors([] { ProtectSheetByType(gwksLists, shtLists); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

void FormatCategoryRow(const platform::Range& rngRow, long lType) {
  if (gBudgetServices.FormatCategoryRow) return gBudgetServices.FormatCategoryRow(rngRow, lType);
  rngRow.SetBorderColorIndex(platform::BorderEdge::Top, kEdgeGrey);
  if (lType < rtNone || lType > rtUnallocated) return;
  rngRow.SetStyle(lType == rtUnallocated ? "TableCell_Grey" : "TableCell");
  const bool bHeader = lType == rtHeader;
  const bool bTotal = lType == rtTotal1 || lType == rtTotal2 || lType == rtTotal3;
  rngRow.SetFontBold(bHeader || bTotal);
  rngRow.SetFontItalic(bHeader);
  platform::Border inside = rngRow.GetBorder(platform::BorderEdge::InsideVertical);
  inside.line_style = bHeader ? platform::kXlNone : platform::kXlContinuous;
  rngRow.SetBorder(platform::BorderEdge::InsideVertical, inside);
}

}  // namespace velmora
