/*
 * Reads an account's totals from its data sheet and sets its opening balance. When
 * gTransactionServices installs a handler for either call, that handler does the work instead.
 * Otherwise DataSheet finds the sheet and reads its layout. A missing sheet makes both calls do
 * nothing, while a layout that cannot be read raises an error through Check.
 */
#include "transactions/account_totals.h"

#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

// The account's data sheet and its layout; none when the book has no such sheet.
std::shared_ptr<platform::Worksheet> DataSheet(const std::shared_ptr<CAccount>& clsAccount, TASSheetParams& p) {
  // A book without the sheet is not an error: both callers return quietly on null.
  if (!bWorksheetExists(Deref(gwkbAccountsBook), Deref(clsAccount).sRelSheet)) return nullptr;
  auto ws = gwkbAccountsBook->GetWorksheet(clsAccount->sRelSheet);
  Check(bASReadSheetParams(ws, p));
  return ws;
}

}  // namespace

void ASReadTotals(const std::shared_ptr<CAccount>& clsAccount, TAccountTotals& udtTotals,
                  std::optional<TASSheetParams>* pLayout) {
  // With a service handler installed, pLayout is not filled.
  if (gTransactionServices.ASReadTotals) return gTransactionServices.ASReadTotals(clsAccount, udtTotals);
  // Resetting first means a missing sheet leaves zeros rather than the caller's old values.
  udtTotals = TAccountTotals{};
  TASSheetParams p;
  auto ws = DataSheet(clsAccount, p);
  if (!ws) return;
  // The totals are formulas, and the book may calculate manually.
  ws->Calculate();
  auto read = [&](long lRow, long lCol) { return dFromVariant(ws->Cells(lRow, lCol).Value(), false); };
  udtTotals.dOpeningBalance = read(p.lOpeningBalanceRow, p.lOpeningBalanceCol);
  udtTotals.dBankStatement = read(p.lTotalBankStatRow, p.lTotalBankStatCol);
  udtTotals.dUncleared = read(p.lTotalUnclearedRow, p.lTotalUnclearedCol);
  udtTotals.dAccruals = read(p.lTotalAccrualsRow, p.lTotalAccrualsCol);
  // For example, bank statement 80, opening balance 1000, uncleared -30 and accruals 5 give 1055.
  udtTotals.dTotal = udtTotals.dBankStatement + udtTotals.dOpeningBalance + udtTotals.dUncleared + udtTotals.dAccruals;
  // The row count comes from the layout, not from the cells.
  udtTotals.lNumRows = p.lNumRows;
  if (pLayout != nullptr) *pLayout = p;
}

void ASSetOpeningBalance(const std::shared_ptr<CAccount>& clsAccount, const platform::Variant& vValue) {
  if (gTransactionServices.ASSetOpeningBalance) return gTransactionServices.ASSetOpeningBalance(clsAccount, vValue);
  TASSheetParams p;
  auto ws = DataSheet(clsAccount, p);
  if (!ws) return;
  WithSheetUnprotected(ws, [&] {
    const platform::Range cell = ws->Cells(p.lOpeningBalanceRow, p.lOpeningBalanceCol);
    // Recording before the write lets undo bring back a formula that the value replaces.
    UNRecordRangeFormulas(cell, true);
    // A new opening balance changes every balance the book has calculated.
    gsCalculatedBook.clear();
    // Runs inside WithSheetUnprotected, so the protected sheet accepts the write.
    cell.SetValue(vValue);
  });
}

}  // namespace velmora
