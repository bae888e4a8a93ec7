#include "breakdown/breakdown_build.h"

#include "breakdown/breakdown_changes.h"

#include <utility>
#include <vector>

#include "book/accounts_sheet.h"
#include "book/sheet_refs.h"
#include "book/time_range.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "foundation/window_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "transactions/collect.h"

namespace velmora {
namespace {

constexpr const char* kModule = "BD_Breakdown";
constexpr const char* kNothing = "Nothing to break down.";
constexpr const char* kNoTransactions = "No transactions found.";
constexpr const char* kBullet = "\xE2\x80\xA2";

const std::string kTypeMessage = "Please select a valid transaction type from the drop-down list.";
const std::string kPeriodMessage =
    "Please select a valid period from the drop-down list.\r\n\r\nUse the Active Book > Set Time Range command to "
    "change the list.";
const std::string kCategoryMessage =
    "Please select a valid transaction category from the drop-down list.\r\n\r\nUse the Add/Edit Categories "
    "command or add rows to the Income Statement to change the list.";

}  // namespace

bool bBDCollectBreakdown(CollectionPtr<CTransaction>& colRecords, const CISCategory& clsCategory,
                         const CPeriod& clsPeriod, const CollectionPtr<CAccount>& colAccounts,
                         const CollectionPtr<CISCategory>& colCategories) {
  return RunInErrorFrame(kModule, "bBDCollectBreakdown", false, [&] {
    TCollectFilter filter;
    filter.lDateFrom = -1;
    filter.lDateTo = -1;
    filter.lPeriodTo = clsPeriod.lPeriod;
    filter.lPeriodFrom = clsPeriod.lDuration() == DURATION_ALL ? -1 : clsPeriod.lPeriod - clsPeriod.lDuration() + 1;
    filter.sCategory = clsCategory.sCaption;
    filter.enMode = clsCategory.enType == rtUnallocated ? cfmOtherCategories : cfmCategoryEquals;

    const long lCount = colAccounts->Count();
    std::vector<long> vChosen;
    if (clsPeriod.lAccNumber != 0) {
      vChosen.push_back(clsPeriod.lAccNumber);
    } else {
      for (long k = 1; k <= lCount; ++k) vChosen.push_back(k);
    }
    colRecords = NewCollection<CTransaction>();
    for (long k : vChosen) {
      const bool bOk = k < lCount ? bASCollectTransactions(colAccounts->Item(k), colRecords, k, filter, colCategories)
                                  : bADJCollectTransactions(colRecords, k, filter, colCategories);
      Check(bOk);
    }
  });
}

bool bBDWriteToBreakdown(const std::shared_ptr<platform::Worksheet>& ws, const CollectionPtr<CTransaction>& colRecords,
                         const CollectionPtr<CAccount>& colAccounts, CISCategory& clsCategory, CPeriod& clsPeriod) {
  if (!ws) return true;
  bool bScreen = false;
  bool bUnprotected = false;
  const bool bResult = RunInErrorFrame(kModule, "bBDWriteToBreakdown", false, [&] {
    DisableScreenUpdating(bScreen);
    const long n = colRecords ? colRecords->Count() : 0;
    if (n == 0) return;
    auto& s = *ws;
    s.Unprotect("");
    bUnprotected = true;
    TBDSheetParams p;
    Check(bBDReadSheetParams(ws, p));
    const long lFirst = p.lHeaderRow + 1;

    platform::Range editable = s.Cells(lFirst, p.lDateColumn).Resize(n, p.lCommentsColumn - p.lDateColumn + 1);
    editable.SetStyle("TableCell");
    editable.SetLocked(false);

    const long lAdj = colAccounts->Count();
    platform::VariantArray rows(n, p.lColumnCount);
    auto at = [&](long i, long lColumn) -> platform::Variant& { return rows(i, lColumn - p.lFirstColumn + 1); };
    for (long i = 1; i <= n; ++i) {
      const auto& t = *colRecords->Item(i);
      const auto& account = *colAccounts->Item(t.lAccNumber);
      // Texts typed by the user elsewhere go in as texts: a description like "=1+1" or a
      // category like "1" must not turn into a formula or a number.
      at(i, p.lIDColumn) = platform::Variant(t.sID);
      at(i, p.lAccNameColumn) = platform::Variant(account.sName);
      at(i, p.lRelSheetColumn) = platform::Variant(account.sRelSheet);
      at(i, p.lSheetRowColumn) = platform::Variant(static_cast<double>(t.lRow));
      at(i, p.lDateColumn) = vDateOrEmpty(t.lDate);
      at(i, p.lTypeColumn) = platform::Variant(sTransactionTypeName(t.enType));
      at(i, p.lDescriptionColumn) = vStringOrEmpty(t.sDescription);
      at(i, p.lAmountColumn) = vDoubleOrEmpty(t.dAmount);
      at(i, p.lPeriodColumn) = vStringOrEmpty(t.sPeriod());
      at(i, p.lCategoryColumn) = vStringOrEmpty(t.sCategory);
      at(i, p.lCommentsColumn) = vStringOrEmpty(t.sComments);
      at(i, p.lHighlighterColumn) = t.bHighlight ? platform::Variant(kBullet) : platform::Variant();
      if (t.lAccNumber == lAdj) {
        platform::Range comments = s.Cells(p.lHeaderRow + i, p.lCommentsColumn);
        comments.SetStyle("TableCell_Grey");
        comments.SetLocked(true);
      }
    }
    // One block, as constants: a text stays text whatever it looks like.
    platform::Range block = s.Cells(lFirst, p.lFirstColumn).Resize(n, p.lColumnCount);
    block.SetConstant(platform::Variant(std::move(rows)));
    SetNamedValue(
        NamesOf(s), "rngSelectable",
        sQuotedSheetName(s.Name()) + "!" + block.EntireRow().Address(true, true, platform::ReferenceStyle::R1C1), true);
    s.Cells(lFirst, p.lIDColumn).Resize(n, p.lSheetRowColumn - p.lIDColumn + 1).SetStyle("TableCell_Grey");

    Check(bBDReadWriteFilterData(ws, p, clsCategory, clsPeriod, colAccounts, true));

    SetListValidation(s.Cells(lFirst, p.lTypeColumn).Resize(n, 1), "valTrnTypes", kTypeMessage);
    SetListValidation(s.Cells(lFirst, p.lPeriodColumn).Resize(n, 1), "lstPeriods", kPeriodMessage);
    SetListValidation(s.Cells(lFirst, p.lCategoryColumn).Resize(n, 1), "lstISCategories", kCategoryMessage);
    s.Calculate();
    // The save back measures the user's edits against the rows as written here.
    Check(bBDKeepBuiltRows(ws));
  });
  // A sheet whose writing failed part way is protected all the same.
  if (bUnprotected) IgnoreErrors([&] { ProtectSheetByType(ws, shtBreakdown); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

void BDBreakdown(long lAction) {
  bool bSaved = false;
  std::shared_ptr<platform::Worksheet> wksBreakdown;
  RunInErrorFrame(kModule, "EP_Breakdown", true, [&] {
    BeginLongOperation(false);
    TTableExtent extent;
    CollectionPtr<CPeriod> colBudgets;
    if (lAction == shtIncomeStatement) {
      TISSheetParams p;
      Check(bISReadSheetParams(p));
      ISGetTableExtent(p, extent);
    } else if (lAction == shtBudgets) {
      TBUSheetParams p;
      Check(bBUReadSheetParams(p));
      BUGetTableExtent(p, extent);
      // A budget whose label was typed over by hand gets no figures; the others still do.
      Check(bBUReadBudgets(colBudgets, false, true));
    } else {
      Raise(glUSER_ERROR, "Invalid action!");
    }
    if (Deref(gwkbAccountsBook).Name() != gsCalculatedBook) {
      Check(EP_CACalculate(false));
    }
    CollectionPtr<CAccount> colAccounts;
    Check(bACReadAccounts(colAccounts));
    ACAddAdjAccount(colAccounts);
    long lFirstPeriod = -1, lLastPeriod = -1;
    bool bUseCurrentMonth = false;
    Check(bGEReadPeriods(lFirstPeriod, lLastPeriod, bUseCurrentMonth));
    if (lFirstPeriod == -1 || lLastPeriod == -1) Raise(glUSER_ERROR, kNothing);
    CollectionPtr<CPeriod> colPeriods;
    if (lAction == shtIncomeStatement) {
      Check(bISReadPeriods(colPeriods, colAccounts, lFirstPeriod, lLastPeriod));
    }
    CollectionPtr<CISCategory> colCategories;
    Check(bBUReadISCategories(colCategories, CollectionPtr<CPeriod>{}, false));

    if (colAccounts->Count() < 2) {
      lMsgBox(kNoTransactions, platform::kVbInformation);
      return;
    }
    auto wksActive = ActiveSheetOf(*gxlApp);
    if (!wksActive) Raise(glUSER_ERROR, kNothing);
    platform::Range cell = wksActive->ActiveCell();
    const long lCategory = cell.Row() - extent.lFirstRow;
    const long lColumn = cell.Column() - extent.lKeyCol;
    if (lCategory < 1 || lCategory > colCategories->Count()) Raise(glUSER_ERROR, kNothing);
    auto category = colCategories->Item(lCategory);
    if (category->enType != rtItem && category->enType != rtUnallocated) Raise(glUSER_ERROR, kNothing);

    std::shared_ptr<CPeriod> period;
    if (lColumn == 0) {
      period = std::make_shared<CPeriod>();
      period->lDuration(DURATION_ALL);
      period->lPeriod = lLastPeriod;
      period->lAccNumber = 0;
    } else if (lAction == shtIncomeStatement) {
      if (lColumn < 1 || lColumn > colPeriods->Count()) Raise(glUSER_ERROR, kNothing);
      period = colPeriods->Item(lColumn);
    } else {
      for (long k = 1; k <= colBudgets->Count() && !period; ++k)
        if (colBudgets->Item(k)->lColumn + 1 - extent.lKeyCol == lColumn) period = colBudgets->Item(k);
      if (!period) Raise(glUSER_ERROR, kNothing);
    }
    const long lZoom = gxlApp->lZoom();

    CollectionPtr<CTransaction> colRecords;
    Check(bBDCollectBreakdown(colRecords, *category, *period, colAccounts, colCategories));
    if (colRecords->Count() == 0) {
      lMsgBox(kNoTransactions, platform::kVbInformation);
      return;
    }
    gxlApp->SetScreenUpdating(false);
    Check(bBDOpenBreakdownSheet(wksBreakdown, bSaved));
    Check(bBDWriteToBreakdown(wksBreakdown, colRecords, colAccounts, *category, *period));
    ActivateSheet(*gxlApp, wksBreakdown);
    gxlApp->SetZoom(lZoom);
    gxlApp->SetScrollRow(1);
  });
  IgnoreErrors([] { EndLongOperation(false, false); });
  IgnoreErrors([] {
    if (gHooks.UpdateToolbar) gHooks.UpdateToolbar(gxlApp->ActiveWorkbook());
  });
  // Only the Breakdown workbook's own saved state is put back, and only when it had no
  // unsaved edits before the new sheet.
  IgnoreErrors([&] {
    if (bSaved && wksBreakdown) wksBreakdown->Parent()->SetSaved(true);
  });
}

}  // namespace velmora
