#include "transactions/sheet_layouts.h"

#include <algorithm>

#include "book/sheet_refs.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/types.h"
#include "platform/sheets/range.h"
#include "transactions/services.h"

namespace velmora {
namespace {

// Up to this many empty ID cells between two rows do not end a table.
constexpr long kIDGapTolerance = 5;

void ReadCell(platform::Worksheet& ws, const char* sMarker, long& lRow, long& lCol) {
  const platform::Range cell = ws.GetRange(sMarker);
  lCol = cell.Column();
  lRow = cell.Row();
}

long lColumnOf(platform::Worksheet& ws, const char* sMarker) { return ws.GetRange(sMarker).Column(); }

// The last data row: the last filled ID cell below the header before a longer run of
// empty ones; the header row when there is none.
long lTableLastRow(platform::Worksheet& ws, long lFirstRow, long lColID) {
  return lLastUsedRow(ws.Cells(lFirstRow, lColID), kIDGapTolerance);
}

std::string sR1C1(const platform::Range& rng) { return rng.Address(true, true, platform::ReferenceStyle::R1C1); }

// The extent of a table and the columns its names cover, shared by both kinds of sheet.
struct TNamedTable {
  long lFirstRow, lLastRow, lNumRows;
  long lColAmount;
};

// Defines rngSelectable, one column name per entry of vColumns and ptrLastAmount; each
// definition runs through fnDefine so the Adjustments twin can skip a failing one.
void DefineTableNames(platform::Worksheet& ws, const TNamedTable& t,
                      const std::vector<std::pair<const char*, long>>& vColumns,
                      const std::function<void(const std::function<void()>&)>& fnDefine) {
  // Quoted with apostrophes doubled, so a sheet named with blanks or an apostrophe reads back.
  const std::string sPrefix = "=" + sQuotedSheetName(ws.Name()) + "!";
  const long lFirstData = t.lFirstRow + 1;
  fnDefine([&] {
    const std::string s =
        t.lNumRows > 0 ? sPrefix + sR1C1(ws.Cells(lFirstData, 1).Resize(t.lNumRows, 1).EntireRow()) : "";
    SetNamedValue(NamesOf(ws), "rngSelectable", s, true);
  });
  const long lRows = std::max(1L, t.lNumRows);
  for (const auto& [sName, lCol] : vColumns)
    fnDefine([&, sName = sName, lCol = lCol] {
      SetNamedValue(NamesOf(ws), sName, sPrefix + sR1C1(ws.Cells(lFirstData, lCol).Resize(lRows, 1)), true);
    });
  fnDefine([&] {
    SetNamedValue(NamesOf(ws), "ptrLastAmount",
                  sPrefix + sR1C1(ws.Cells(std::max(lFirstData, t.lLastRow), t.lColAmount)), true);
  });
}

}  // namespace

namespace {

// Both tables run from their header row to the last filled ID cell and span the columns
// from ID to the highlighter.
template <typename Params>
void SetTableExtent(platform::Worksheet& s, Params& p) {
  p.lFirstRow = p.lTableStartRow;
  p.lLastRow = lTableLastRow(s, p.lFirstRow, p.lColID);
  p.lNumRows = p.lLastRow - p.lFirstRow;
  p.lFirstCol = p.lColID;
  p.lLastCol = p.lColHighlighter;
  p.lNumCols = p.lLastCol - p.lFirstCol + 1;
}

}  // namespace

bool bASReadSheetParams(const std::shared_ptr<platform::Worksheet>& ws, TASSheetParams& udtParams) {
  if (gTransactionServices.bASReadSheetParams) return gTransactionServices.bASReadSheetParams(ws, udtParams);
  return bRunLayoutReader("AS_AccSheets", "bASReadSheetParams", ws, [&] {
    auto& s = Deref(ws);
    auto& p = udtParams;
    ReadCell(s, "ptrAccName", p.lAccNameRow, p.lAccNameCol);
    ReadCell(s, "ptrAccType", p.lAccTypeRow, p.lAccTypeCol);
    ReadCell(s, "ptrTableStart", p.lTableStartRow, p.lTableStartCol);
    ReadCell(s, "ptrOpeningBalance", p.lOpeningBalanceRow, p.lOpeningBalanceCol);
    ReadCell(s, "ptrTotalBankStat", p.lTotalBankStatRow, p.lTotalBankStatCol);
    ReadCell(s, "ptrTotalUncleared", p.lTotalUnclearedRow, p.lTotalUnclearedCol);
    ReadCell(s, "ptrTotalAccruals", p.lTotalAccrualsRow, p.lTotalAccrualsCol);
    p.lColID = lColumnOf(s, "ptrColumnID");
    p.lColDate = lColumnOf(s, "ptrColumnDate");
    p.lColType = lColumnOf(s, "ptrColumnType");
    p.lColDescription = lColumnOf(s, "ptrColumnDescription");
    p.lColAmount = lColumnOf(s, "ptrColumnAmount");
    p.lColPeriod = lColumnOf(s, "ptrColumnPeriod");
    p.lColISCategory = lColumnOf(s, "ptrColumnISCategory");
    p.lColComments = lColumnOf(s, "ptrColumnComments");
    p.lColHighlighter = lColumnOf(s, "ptrColumnHighlighter");
    SetTableExtent(s, p);
  });
}

bool bADJReadSheetParams(TADJSheetParams& udtParams) {
  if (gTransactionServices.bADJReadSheetParams) return gTransactionServices.bADJReadSheetParams(udtParams);
  return bRunLayoutReader("AD_AdjSheet", "bADJReadSheetParams", gwksAdjustments, [&] {
    if (!gwksAdjustments) Raise(glUSER_ERROR, "This Accounts Book is corrupt.\r\n(the Adjustments sheet is missing)");
    auto& s = *gwksAdjustments;
    auto& p = udtParams;
    ReadCell(s, "ptrTableStart", p.lTableStartRow, p.lTableStartCol);
    ReadCell(s, "ptrOB", p.lOBRow, p.lOBCol);
    ReadCell(s, "ptrCB", p.lCBRow, p.lCBCol);
    p.lColID = lColumnOf(s, "ptrColumnID");
    p.lColDate = lColumnOf(s, "ptrColumnDate");
    p.lColAmount = lColumnOf(s, "ptrColumnAmount");
    p.lColPeriod = lColumnOf(s, "ptrColumnPeriod");
    p.lColCategoryMinus = lColumnOf(s, "ptrColumnCategoryMinus");
    p.lColCategoryPlus = lColumnOf(s, "ptrColumnCategoryPlus");
    p.lColComments = lColumnOf(s, "ptrColumnComments");
    p.lColHighlighter = lColumnOf(s, "ptrColumnHighlighter");
    SetTableExtent(s, p);
  });
}

void ASWriteAccountHeader(const std::shared_ptr<platform::Worksheet>& ws, const std::string& sName,
                          const std::string& sType) {
  if (gTransactionServices.ASWriteAccountHeader) return gTransactionServices.ASWriteAccountHeader(ws, sName, sType);
  TASSheetParams p;
  Check(bASReadSheetParams(ws, p));
  const platform::Range name = ws->Cells(p.lAccNameRow, p.lAccNameCol);
  const platform::Range type = ws->Cells(p.lAccTypeRow, p.lAccTypeCol);
  if (sFromVariant(name.Value(), false) != sName || sFromVariant(type.Value(), false) != sType) {
    // The type decides the totals' style; a text that is no account type is refused before
    // anything is written, so the header never shows a type the account list cannot read.
    const long enType = enAccountTypeFromName(sType);
    ws->Unprotect("");
    name.SetConstant(platform::Variant(sName));
    type.SetConstant(platform::Variant(sType));
    // A manual account has no bank statement: its totals of that kind are shown disabled.
    const std::string sStyle = enType == atManual ? "TableCell_Disabled" : "TableCell_GreyNumber";
    ws->Cells(p.lTotalBankStatRow, p.lTotalBankStatCol).SetStyle(sStyle);
    ws->Cells(p.lTotalUnclearedRow, p.lTotalUnclearedCol).SetStyle(sStyle);
  }
  ProtectSheetByType(ws, shtAccountData);
}

void ASUpdateNames(const std::shared_ptr<platform::Worksheet>& ws) {
  if (gTransactionServices.ASUpdateNames) return gTransactionServices.ASUpdateNames(ws);
  TASSheetParams p;
  Check(bASReadSheetParams(ws, p));
  DefineTableNames(*ws, {p.lFirstRow, p.lLastRow, p.lNumRows, p.lColAmount},
                   {{"rngType", p.lColType},
                    {"rngAmount", p.lColAmount},
                    {"rngPeriod", p.lColPeriod},
                    {"rngCategory", p.lColISCategory}},
                   [](const std::function<void()>& step) { step(); });
}

void ADJUpdateNames() {
  if (gTransactionServices.ADJUpdateNames) return gTransactionServices.ADJUpdateNames();
  // The reader has logged a failed read; the names then stay as they were.
  IgnoreErrors([] {
    TADJSheetParams p;
    if (!bADJReadSheetParams(p)) return;
    DefineTableNames(*gwksAdjustments, {p.lFirstRow, p.lLastRow, p.lNumRows, p.lColAmount},
                     {{"rngAmount", p.lColAmount},
                      {"rngPeriod", p.lColPeriod},
                      {"rngCategoryMinus", p.lColCategoryMinus},
                      {"rngCategoryPlus", p.lColCategoryPlus}},
                     [](const std::function<void()>& step) { IgnoreErrors(step); });
  });
}

}  // namespace velmora
