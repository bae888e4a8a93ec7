#include "book/balance_sheet.h"

#include "book/services.h"
#include "book/sheet_refs.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"

namespace velmora {
namespace {

constexpr char kModule[] = "BS_BalSheet";

// The relative A1 address of column lCol in the row of the formula.
std::string A(platform::Worksheet& ws, long lRow, long lCol) { return ws.Cells(lRow, lCol).Address(false, false); }

}  // namespace

bool bBSReadSheetParams(TBSSheetParams& udtParams) {
  if (gBookServices.bBSReadSheetParams) return gBookServices.bBSReadSheetParams(udtParams);
  return bRunLayoutReader(kModule, "bBSReadSheetParams", gwksBalSheet, [&] {
    if (!gwksBalSheet) Raise(glUSER_ERROR, "This Accounts Book is corrupt.\r\n(the Balance Sheet is missing)");
    auto& ws = *gwksBalSheet;
    const platform::Range account = ws.GetRange("ptrColumnAccount");
    udtParams.lFirstRow = account.Row();
    udtParams.lColAccount = account.Column();
    udtParams.lColUnallocated = ws.GetRange("ptrColumnUnallocated").Column();
    udtParams.lColOB = ws.GetRange("ptrColumnOB").Column();
    udtParams.lColBankStatement = ws.GetRange("ptrColumnBankStatement").Column();
    udtParams.lColUncleared = ws.GetRange("ptrColumnUncleared").Column();
    udtParams.lColBank = ws.GetRange("ptrColumnBank").Column();
    udtParams.lColManEntered = ws.GetRange("ptrColumnManEntered").Column();
    udtParams.lColDifference = ws.GetRange("ptrColumnDifference").Column();
    udtParams.lColAccruals = ws.GetRange("ptrColumnAccruals").Column();
    udtParams.lColRealBalance = ws.GetRange("ptrColumnRealBalance").Column();
    udtParams.lColLastTransaction = ws.GetRange("ptrColumnLastTransaction").Column();
    udtParams.lRowAdjustments = ws.GetRange("ptrRowAdjustments").Row();
    udtParams.lRowTotal = ws.GetRange("ptrRowTotal").Row();
    udtParams.lFirstCol = udtParams.lColAccount;
    udtParams.lLastCol = udtParams.lColLastTransaction;
    udtParams.lNumCols = udtParams.lLastCol - udtParams.lFirstCol + 1;
    udtParams.lLastRow = udtParams.lRowAdjustments - 1;
    udtParams.lNumRows = udtParams.lLastRow - udtParams.lFirstRow;
    udtParams.bEmpty =
        udtParams.lNumRows < 2 && ws.Cells(udtParams.lFirstRow + 1, udtParams.lColAccount).Value().IsEmpty();
  });
}

void BSGetTableExtent(const TBSSheetParams& udtParams, TTableExtent& udtExtent) {
  udtExtent.lFirstRow = udtParams.lFirstRow;
  udtExtent.lLastRow = udtParams.lLastRow;
  udtExtent.lFirstCol = udtParams.lFirstCol;
  udtExtent.lLastCol = udtParams.lLastCol;
  udtExtent.lNumRows = udtParams.lLastRow - udtParams.lFirstRow;
  udtExtent.lNumCols = udtParams.lLastCol - udtParams.lFirstCol + 1;
}

bool bBSUpdateFormula() {
  const bool bResult = RunInErrorFrame(kModule, "bBSUpdateFormula", false, [&] {
    TBSSheetParams bs;
    Check(bBSReadSheetParams(bs));
    auto& ws = *gwksBalSheet;
    WithSheetUnprotected(gwksBalSheet, shtBalanceSheet, [&] {
      // From the first account row down to the row above the Total row, the Adjustments
      // row included.
      const std::string s = "R[" + std::to_string(bs.lFirstRow + 1 - bs.lRowTotal) + "]C:R[-1]C";
      ws.Cells(bs.lRowTotal, bs.lColOB)
          .Resize(1, bs.lColUnallocated - bs.lColOB + 1)
          .SetFormulaR1C1(platform::Variant("=SUM(" + s + ")"));
      ws.Cells(bs.lRowTotal, bs.lColLastTransaction)
          .SetFormulaR1C1(
              platform::Variant("=IF(AND(NOT(ISERROR(MAX(" + s + "))),MAX(" + s + ")>0),MAX(" + s + "),\"NA\")"));
    });
  });
  return bResult;
}

bool bBSWriteAccounts(const CollectionPtr<CAccount>& colAccounts) {
  if (gBookServices.bBSWriteAccounts) return gBookServices.bBSWriteAccounts(colAccounts);
  bool bScreen = false;
  const bool bResult = RunInErrorFrame(kModule, "bBSWriteAccounts", false, [&] {
    DisableScreenUpdating(bScreen);
    TBSSheetParams bs;
    Check(bBSReadSheetParams(bs));
    auto& ws = *gwksBalSheet;
    WithSheetUnprotected(gwksBalSheet, shtBalanceSheet, [&] {
      const auto& accounts = Deref(colAccounts);
      const long lCount = accounts.Count();

      if (bs.lNumRows < lCount) {
        // New rows take the formats of the account row above them.
        const long lAdd = lCount - bs.lNumRows;
        ws.Rows(bs.lRowAdjustments, bs.lRowAdjustments + lAdd - 1).Insert();
        bs.lNumRows += lAdd;
        bs.lRowAdjustments += lAdd;
        bs.lRowTotal += lAdd;
        bs.lLastRow += lAdd;
      }
      const long lSurplus = bs.lNumRows - lCount;
      if (lSurplus > 0) {
        const long lFirst = lMax(bs.lRowAdjustments - lSurplus, bs.lFirstRow + 2);
        if (lFirst <= bs.lRowAdjustments - 1) ws.Rows(lFirst, bs.lRowAdjustments - 1).Delete();
        // The first account row always stays.
        if (lCount == 0) {
          ws.Rows(bs.lFirstRow + 1, bs.lFirstRow + 1).ClearContents();
          ws.Cells(bs.lFirstRow + 1, bs.lColAccount).DeleteHyperlinks();
          // A Manual account greyed its balance cells; the empty row is the template's again.
          for (long lCol : {bs.lColBankStatement, bs.lColUncleared, bs.lColBank}) {
            ws.Cells(bs.lFirstRow + 1, lCol).SetStyle("TableCell_Number");
          }
        }
      }

      for (long n = 1; n <= lCount; ++n) {
        const auto& account = accounts.Item(n);
        const long r = bs.lFirstRow + n;
        const bool bSheet = bSetAccountLink(n, account->sRelSheet);
        const std::string sheet = sQuotedSheetName(account->sRelSheet) + "!";
        auto cross = [&](long lCol, const char* sName) {
          const platform::Range cell = ws.Cells(r, lCol);
          if (bSheet) {
            cell.SetFormula(platform::Variant("=" + sheet + sName));
          } else {
            cell.ClearContents();
          }
        };
        const bool bManual = account->enType == atManual;
        const char* sStyle = bManual ? "TableCell_Disabled" : "TableCell_Number";

        const platform::Range name = ws.Cells(r, bs.lColAccount);
        name.SetStyle("TableCell");
        name.SetNumberFormat("@");
        name.SetConstant(vStringOrEmpty(account->sName));
        SetAccountHyperlink(name, n, bSheet, account->sName);
        cross(bs.lColUnallocated, "ptrUnallocated");
        cross(bs.lColOB, "ptrOpeningBalance");
        cross(bs.lColBankStatement, "ptrTotalBankStat");
        ws.Cells(r, bs.lColBankStatement).SetStyle(sStyle);
        cross(bs.lColUncleared, "ptrTotalUncleared");
        ws.Cells(r, bs.lColUncleared).SetStyle(sStyle);
        const platform::Range bank = ws.Cells(r, bs.lColBank);
        bank.SetStyle(sStyle);
        if (bManual) {
          bank.ClearContents();
        } else {
          bank.SetFormula(platform::Variant("=SUM(" + A(ws, r, bs.lColOB) + "," + A(ws, r, bs.lColBankStatement) + "," +
                                            A(ws, r, bs.lColUncleared) + ")"));
        }
        ws.Cells(r, bs.lColManEntered).SetConstant(account->vBalanceManual);
        const std::string sBank = A(ws, r, bs.lColBank), sHand = A(ws, r, bs.lColManEntered);
        ws.Cells(r, bs.lColDifference)
            .SetFormula(platform::Variant("=IF(AND(ISNUMBER(" + sBank + "),ISNUMBER(" + sHand + ")),ROUND(" + sBank +
                                          ",)-ROUND(" + sHand + ",),\"\")"));
        cross(bs.lColAccruals, "ptrTotalAccruals");
        ws.Cells(r, bs.lColRealBalance)
            .SetFormula(platform::Variant("=SUM(" + A(ws, r, bs.lColOB) + "," + A(ws, r, bs.lColBankStatement) + "," +
                                          A(ws, r, bs.lColUncleared) + "," + A(ws, r, bs.lColAccruals) + ")"));
        cross(bs.lColLastTransaction, "forLastTransaction");
      }

      RemoveAccountLinksFrom(lCount + 1);
      Check(bBSUpdateFormula());
      BSUpdateNames();
    });
  });
  IgnoreErrors([&] { Deref(gwksBalSheet).Calculate(); });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

void BSUpdateNames() {
  TBSSheetParams bs;
  Check(bBSReadSheetParams(bs));
  std::string sValue = "FALSE";
  if (!bs.bEmpty) {
    sValue = sQuotedSheetName(gwksBalSheet->Name()) + "!" +
             gwksBalSheet->Rows(bs.lFirstRow + 1, bs.lFirstRow + bs.lNumRows)
                 .Address(true, true, platform::ReferenceStyle::R1C1);
  }
  SetNamedValue(NamesOf(*gwksBalSheet), "rngSelectable", sValue, true);
}

void BSRefreshAccountLinks() {
  TBSSheetParams bs;
  Check(bBSReadSheetParams(bs));
  if (bs.bEmpty) return;
  WithSheetUnprotected(gwksBalSheet, [&] {
    for (long n = 1; n <= bs.lNumRows; ++n) {
      const platform::Range cell = gwksBalSheet->Cells(bs.lFirstRow + n, bs.lColAccount);
      // The row's own name leads somewhere only while its account has a data sheet.
      const bool bLink = bNameExists(*gwkbAccountsBook, sAccountLinkName(n));
      // The link carries the account name the cell shows, as writing the list gives it.
      SetAccountHyperlink(cell, n, bLink, bLink ? cell.Text() : "");
      cell.SetStyle("TableCell");
      cell.SetNumberFormat("@");
    }
  });
}

void BSClearManualInput(bool bAsCommand) {
  // Only a recording this run began may be offered: an earlier clearing's carries the same
  // name, and offering it after a failure would roll that one back over the book now.
  bool bStarted = false;
  if (bAsCommand) BeginLongOperation(false);
  RunInErrorFrame(kModule, "EP_BSClearManualInput", true, [&] {
    TBSSheetParams bs;
    Check(bBSReadSheetParams(bs));
    auto& ws = *gwksBalSheet;
    WithSheetUnprotected(gwksBalSheet, shtBalanceSheet, [&] {
      const platform::Range column = ws.Cells(bs.lFirstRow + 1, bs.lColManEntered).Resize(bs.lNumRows, 1);
      if (bAsCommand) {
        UNStartRecording("EP_BSClearManualInput", "");
        bStarted = true;
      }
      UNRecordRangeFormulas(column, false);
      column.ClearContents();
    });
  });
  if (bAsCommand) {
    IgnoreErrors([&] { EndLongOperation(false, false); });
    if (bStarted) IgnoreErrors([&] { UNFinishRecording("EP_BSClearManualInput", sUndoCaption(kCmdClearManualInput)); });
  }
}

}  // namespace velmora
