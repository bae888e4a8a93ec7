#include "book/accounts_sheet.h"

#include <vector>

#include "book/balance_sheet.h"
#include "book/services.h"
#include "book/sheet_refs.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/utilities.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

constexpr char kModule[] = "AC_Accounts";
constexpr char kAdjAccount[] = "<Adj>";

// The cells of a block read as one value; a single cell reads as a scalar.
platform::VariantArray BlockOf(const platform::Variant& v) {
  if (v.IsArray()) return v.Array();
  platform::VariantArray block(1, 1);
  block(1, 1) = v;
  return block;
}

}  // namespace

bool bACReadSheetParams(TACSheetParams& udtParams) {
  if (gBookServices.bACReadSheetParams) return gBookServices.bACReadSheetParams(udtParams);
  return bRunLayoutReader(kModule, "bACReadSheetParams", gwksAccounts, [&] {
    if (!gwksAccounts) Raise(glUSER_ERROR, "This Accounts Book is corrupt.\r\n(the Accounts sheet is missing)");
    auto& ws = *gwksAccounts;
    const platform::Range name = ws.GetRange("ptrColumnName");
    udtParams.lColName = name.Column();
    udtParams.lFirstRow = name.Row();
    udtParams.lColSheet = ws.GetRange("ptrColumnSheet").Column();
    udtParams.lColNumber = ws.GetRange("ptrColumnNumber").Column();
    udtParams.lColBankID = ws.GetRange("ptrColumnBankID").Column();
    udtParams.lColType = ws.GetRange("ptrColumnType").Column();
    udtParams.lColComment = ws.GetRange("ptrColumnComment").Column();
    // The first empty Name cell below the header ends the table.
    udtParams.lLastRow = lLastUsedRow(ws.Cells(udtParams.lFirstRow, udtParams.lColName), 0);
    udtParams.lNumRows = udtParams.lLastRow - udtParams.lFirstRow;
    udtParams.lFirstCol = udtParams.lColName;
    udtParams.lLastCol = udtParams.lColComment;
    udtParams.lNumCols = udtParams.lLastCol - udtParams.lFirstCol + 1;
  });
}

void ACGetTableExtent(const TACSheetParams& udtParams, TTableExtent& udtExtent) {
  udtExtent.lFirstRow = udtParams.lFirstRow;
  udtExtent.lLastRow = udtParams.lLastRow;
  udtExtent.lFirstCol = udtParams.lFirstCol;
  udtExtent.lLastCol = udtParams.lLastCol;
  udtExtent.lNumRows = udtParams.lLastRow - udtParams.lFirstRow;
  udtExtent.lNumCols = udtParams.lLastCol - udtParams.lFirstCol + 1;
}

bool bACReadAccounts(CollectionPtr<CAccount>& colAccounts) {
  if (gBookServices.bACReadAccounts) return gBookServices.bACReadAccounts(colAccounts);
  colAccounts = NewCollection<CAccount>();
  return RunInErrorFrame(kModule, "bACReadAccounts", false, [&] {
    // Calculation is manual inside commands: the Sheet column must show current names.
    if (gwksAccounts) gwksAccounts->Calculate();
    TACSheetParams ac;
    Check(bACReadSheetParams(ac));

    // The account data sheets with the account each names in its ptrAccName cell, taken
    // once per read and only when an account has lost its sheet.
    bool bScanned = false;
    std::vector<std::pair<std::string, std::string>> vDataSheets;  // sheet, account
    auto scan = [&] {
      bScanned = true;
      for (const auto& ws : Deref(gwkbAccountsBook).Worksheets()) {
        // The template data sheet carries the mark too, but belongs to no account.
        if (ws == gwksDataTemplate || !bIsAccountSheet(*ws)) continue;
        std::string sOwner;
        IgnoreErrors([&] { sOwner = sFromVariant(ws->GetRange("ptrAccName").Value(), false); });
        vDataSheets.emplace_back(ws->Name(), sOwner);
      }
    };

    if (ac.lNumRows >= 1) {
      const platform::VariantArray block =
          BlockOf(gwksAccounts->Cells(ac.lFirstRow + 1, ac.lFirstCol).Resize(ac.lNumRows, ac.lNumCols).Value());
      const long offset = 1 - ac.lFirstCol;
      for (long i = 1; i <= ac.lNumRows; ++i) {
        auto account = std::make_shared<CAccount>();
        account->sName = platform::CStr(block(i, ac.lColName + offset));
        account->sRelSheet = sFromVariant(block(i, ac.lColSheet + offset), false);
        account->sNumber = platform::CStr(block(i, ac.lColNumber + offset));
        account->sBankID = platform::CStr(block(i, ac.lColBankID + offset));
        account->sType(platform::CStr(block(i, ac.lColType + offset)));
        account->sComment = platform::CStr(block(i, ac.lColComment + offset));
        if (!account->sRelSheet.empty() && !bWorksheetExists(*gwkbAccountsBook, account->sRelSheet)) {
          if (!bScanned) scan();
          account->sRelSheet.clear();
          for (const auto& [sSheet, sOwner] : vDataSheets) {
            if (sOwner == account->sName) {
              account->sRelSheet = sSheet;
              break;
            }
          }
        }
        colAccounts->Add(account);
      }
    }

    TBSSheetParams bs;
    Check(bBSReadSheetParams(bs));
    if (colAccounts->Count() > 0 && !bs.bEmpty && bs.lNumRows >= 1) {
      const platform::VariantArray block =
          BlockOf(Deref(gwksBalSheet).Cells(bs.lFirstRow + 1, bs.lFirstCol).Resize(bs.lNumRows, bs.lNumCols).Value());
      const long offset = 1 - bs.lFirstCol;
      for (long r = 1; r <= bs.lNumRows; ++r) {
        const long lIndex = lACFindAccount(sFromVariant(block(r, bs.lColAccount + offset), false), colAccounts);
        if (lIndex > 0) colAccounts->Item(lIndex)->vBalanceManual = block(r, bs.lColManEntered + offset);
      }
    }
  });
}

bool bACWriteAccounts(const CollectionPtr<CAccount>& colAccounts) {
  if (gBookServices.bACWriteAccounts) return gBookServices.bACWriteAccounts(colAccounts);
  bool bScreen = false;
  std::shared_ptr<platform::Worksheet> wksActive;
  const bool bResult = RunInErrorFrame(kModule, "bACWriteAccounts", false, [&] {
    DisableScreenUpdating(bScreen);
    TACSheetParams ac;
    Check(bACReadSheetParams(ac));
    auto& accounts = Deref(colAccounts);
    if (accounts.Count() > 0 && accounts.Item(accounts.Count())->sName == kAdjAccount)
      accounts.Remove(accounts.Count());
    const long lCount = accounts.Count();

    wksActive = ActiveSheetOf(*gxlApp);
    auto& ws = *gwksAccounts;
    ws.Activate();
    WithSheetUnprotected(gwksAccounts, shtAccounts, [&] {
      if (lCount > ac.lNumRows) {
        ac.lLastRow += lCount - ac.lNumRows;
        ac.lNumRows = lCount;
      }
      if (ac.lNumRows > lCount) {
        // One table row always stays, even for an empty list.
        const long lFirst = lMax(ac.lFirstRow + 2, ac.lFirstRow + lCount + 1);
        if (lFirst <= ac.lLastRow) ws.Rows(lFirst, ac.lLastRow).Delete();
      }

      if (lCount == 0) {
        const platform::Range row = ws.Rows(ac.lFirstRow + 1, ac.lFirstRow + 1);
        row.ClearContents();
        ws.Cells(ac.lFirstRow + 1, ac.lColSheet).DeleteHyperlinks();
      } else {
        const long offset = 1 - ac.lFirstCol;
        platform::VariantArray block(lCount, ac.lNumCols);
        platform::VariantArray sheets(lCount, 1);
        for (long i = 1; i <= lCount; ++i) {
          const auto& account = accounts.Item(i);
          account->bParameter = bSetAccountLink(i, account->sRelSheet);
          block(i, ac.lColName + offset) = vStringOrEmpty(account->sName);
          block(i, ac.lColNumber + offset) = vStringOrEmpty(account->sNumber);
          block(i, ac.lColBankID + offset) = vStringOrEmpty(account->sBankID);
          block(i, ac.lColType + offset) = vStringOrEmpty(account->sType());
          block(i, ac.lColComment + offset) = vStringOrEmpty(account->sComment);
          sheets(i, 1) = account->bParameter ? platform::Variant(sSheetNameFormula(account->sRelSheet))
                                             : platform::Variant(platform::CellError::Value);
          SetAccountHyperlink(ws.Cells(ac.lFirstRow + i, ac.lColSheet), i, account->bParameter, account->sRelSheet);
        }
        // Formats first, so that every text arrives as the text it is.
        const platform::Range rows = ws.Cells(ac.lFirstRow + 1, ac.lFirstCol).Resize(lCount, ac.lNumCols);
        rows.SetStyle("TableCell");
        rows.SetLocked(true);
        // Every column but Sheet, whose formula must stay a formula.
        ws.Cells(ac.lFirstRow + 1, ac.lColName).Resize(lCount, 1).SetNumberFormat("@");
        for (long col = ac.lColNumber; col <= ac.lLastCol; ++col) {
          if (col != ac.lColSheet) ws.Cells(ac.lFirstRow + 1, col).Resize(lCount, 1).SetNumberFormat("@");
        }
        ws.Cells(ac.lFirstRow + 1, ac.lColComment).Resize(lCount, 1).SetLocked(false);
        const platform::Range sheet_column = ws.Cells(ac.lFirstRow + 1, ac.lColSheet).Resize(lCount, 1);
        sheet_column.SetFormulaHidden(true);
        // Names, numbers, bank IDs and comments may come from statement files: they stay
        // texts whatever they look like.
        rows.SetConstant(platform::Variant(block));
        sheet_column.SetFormula(platform::Variant(sheets));
      }
      RemoveAccountLinksFrom(lCount + 1);
      ACUpdateNames();
    });
  });
  IgnoreErrors([&] {
    if (wksActive) ActivateSheet(*gxlApp, wksActive);
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

long lACFindAccount(const std::string& sName, const CollectionPtr<CAccount>& colAccounts) {
  if (gBookServices.lACFindAccount) return gBookServices.lACFindAccount(sName, colAccounts);
  if (!colAccounts) return 0;
  for (long i = 1; i <= colAccounts->Count(); ++i) {
    if (platform::EqualsFoldingCase(colAccounts->Item(i)->sName, sName)) return i;
  }
  return 0;
}

void ACAddAdjAccount(CollectionPtr<CAccount>& colAccounts) {
  if (gBookServices.ACAddAdjAccount) return gBookServices.ACAddAdjAccount(colAccounts);
  if (!colAccounts) colAccounts = NewCollection<CAccount>();
  if (colAccounts->Count() > 0 &&
      platform::EqualsFoldingCase(colAccounts->Item(colAccounts->Count())->sName, kAdjAccount))
    return;
  auto adj = std::make_shared<CAccount>();
  adj->sName = kAdjAccount;
  adj->sRelSheet = Deref(gwksAdjustments).Name();
  colAccounts->Add(adj);
}

void ACUpdateNames() {
  TACSheetParams ac;
  Check(bACReadSheetParams(ac));
  std::string sValue = "FALSE";
  if (ac.lLastRow - ac.lFirstRow >= 1) {
    sValue = sQuotedSheetName(gwksAccounts->Name()) + "!" +
             gwksAccounts->Rows(ac.lFirstRow + 1, ac.lLastRow).Address(true, true, platform::ReferenceStyle::R1C1);
  }
  SetNamedValue(NamesOf(*gwksAccounts), "rngSelectable", sValue, true);
}

void ACSetAccountHyperlink() {
  TACSheetParams ac;
  Check(bACReadSheetParams(ac));
  if (ac.lNumRows < 1) return;
  WithSheetUnprotected(gwksAccounts, [&] {
    for (long i = 1; i <= ac.lNumRows; ++i) {
      const platform::Range cell = gwksAccounts->Cells(ac.lFirstRow + i, ac.lColSheet);
      // A row whose Sheet cell shows an error has no data sheet to go to. The link carries
      // the sheet name it shows, as writing the list gives it, so that a later rewrite of
      // the list (an Undo) finds the link unchanged; the cell keeps its formula.
      const bool bLink = !cell.Value().IsError();
      const platform::Variant vFormula = cell.Formula();
      SetAccountHyperlink(cell, i, bLink, bLink ? cell.Text() : "");
      cell.SetFormula(vFormula);
      cell.SetStyle("TableCell");
    }
  });
}

}  // namespace velmora
