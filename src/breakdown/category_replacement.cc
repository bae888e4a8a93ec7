#include "breakdown/category_replacement.h"

#include <optional>
#include <utility>
#include <vector>

#include "breakdown/breakdown_layout.h"
#include "breakdown/services.h"
#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "platform/sheets/range.h"
#include "platform/values/case_fold.h"

namespace velmora {
namespace {

constexpr const char* kModule = "BD_Breakdown";
constexpr const char* kUnallocated = "Unallocated";
constexpr const char* kBullet = "\xE2\x80\xA2";

// An empty category and "Unallocated" are the same category here.
bool bMatches(const std::string& sCell, const std::string& sOld) {
  return platform::EqualsFoldingCase(sCell, sOld) || bBDUnallocatedEitherWay(sCell, sOld);
}

// One cell a replacement changed, kept on its undo action so that the undo writes back
// exactly these cells and no other: sName the workbook, sMemo the sheet, lRow and lBdRow
// the cell, sDescription the text before, sComments the formula before when the user had
// typed one there, sCategory the text written.
std::shared_ptr<CTransaction> ChangedCell(platform::Worksheet& ws, long lRow, long lColumn, const std::string& sBefore,
                                          const std::string& sAfter) {
  auto cell = std::make_shared<CTransaction>();
  cell->sName = ws.Parent()->Name();
  cell->sMemo = ws.Name();
  cell->lRow = lRow;
  cell->lBdRow = lColumn;
  cell->sDescription = sBefore;
  cell->sCategory = sAfter;
  const platform::Range range = ws.Cells(lRow, lColumn);
  if (range.HasFormula()) cell->sComments = sFromVariant(range.Formula(), false);
  return cell;
}

platform::Variant vTextOrEmpty(const std::string& s) { return s.empty() ? platform::Variant() : platform::Variant(s); }

// The Breakdown sheets of the open Breakdowns of the bound book, workbook by workbook,
// each in sheet order; hidden sheets are left alone.
std::vector<std::shared_ptr<platform::Worksheet>> OpenBreakdownSheets() {
  std::vector<std::shared_ptr<platform::Worksheet>> sheets;
  if (!gwkbAccountsBook || !gxlApp) return sheets;
  const std::string sBook = gwkbAccountsBook->Name();
  for (const auto& wkb : gxlApp->Workbooks()) {
    if (wkb == gwkbAccountsBook || !bBDIsBreakdownOf(*wkb, sBook)) continue;
    for (const auto& ws : wkb->Worksheets())
      if (ws->Visible() == platform::SheetVisibility::Visible &&
          sGetNamedValue(ws->SheetNames(), "setCodeName", false) == "wksBreakdown")
        sheets.push_back(ws);
  }
  return sheets;
}

// Writes back the cells a replacement changed, each sheet protected again afterwards.
void RestoreChangedCells(const CollectionPtr<CTransaction>& colCells) {
  std::vector<std::shared_ptr<platform::Worksheet>> touched;
  try {
    for (long i = colCells->Count(); i >= 1; --i) {
      const auto& cell = *colCells->Item(i);
      auto wkb = gxlApp->Workbook(cell.sName);
      if (!wkb) continue;  // closed since: nothing left to restore there
      std::shared_ptr<platform::Worksheet> ws;
      for (const auto& candidate : wkb->Worksheets())
        if (candidate->Name() == cell.sMemo) ws = candidate;
      if (!ws) continue;
      if (touched.empty() || touched.back() != ws) {
        ws->Unprotect("");
        touched.push_back(ws);
      }
      const platform::Range range = ws->Cells(cell.lRow, cell.lBdRow);
      if (cell.sComments.empty()) {
        range.SetConstant(vTextOrEmpty(cell.sDescription));
      } else {
        range.SetFormula(platform::Variant(cell.sComments));
      }
    }
  } catch (...) {
    for (const auto& ws : touched) IgnoreErrors([&] { ProtectSheetByType(ws, shtBreakdown); });
    throw;
  }
  for (const auto& ws : touched) ProtectSheetByType(ws, shtBreakdown);
}

// Writes the replaced cells of a column back, each run of neighbouring ones as one block:
// the whole column at once when every row matched. A cell left out keeps what it holds,
// a formula a user typed there included, which writing its value back would lose.
void WriteChangedRuns(platform::Worksheet& ws, long lFirst, long lColumn, const platform::Variant& v,
                      const std::vector<bool>& vChanged) {
  const long lCount = static_cast<long>(vChanged.size());
  for (long i = 0; i < lCount;) {
    if (!vChanged[i]) {
      ++i;
      continue;
    }
    long lEnd = i;
    while (lEnd < lCount && vChanged[lEnd]) ++lEnd;
    const platform::Range run = ws.Cells(lFirst + i, lColumn).Resize(lEnd - i, 1);
    if (!v.IsArray() || lEnd - i == lCount) {
      run.SetConstant(v);
    } else {
      platform::VariantArray part(lEnd - i, 1);
      for (long r = i; r < lEnd; ++r) part(r - i + 1, 1) = v.Array()(r + 1, 1);
      run.SetConstant(platform::Variant(std::move(part)));
    }
    i = lEnd;
  }
}

bool bReplaceCategory(const std::shared_ptr<platform::Worksheet>& ws, const TBDSheetParams& udtParams,
                      const std::string& sOldCaption, std::string sNewCaption,
                      const CollectionPtr<CTransaction>& colChanged) {
  const bool bResult = RunInErrorFrame(kModule, "bBDReplaceCategory", false, [&] {
    const auto& p = udtParams;
    if (sNewCaption.empty()) sNewCaption = kUnallocated;
    const std::string sWrite = sNewCaption == kUnallocated ? std::string() : sNewCaption;
    ws->Unprotect("");
    if (p.lRowCount >= 1) {
      const long lFirst = p.lHeaderRow + 1;
      platform::Range column = ws->Cells(lFirst, p.lCategoryColumn).Resize(p.lRowCount, 1);
      platform::Variant v = column.Value();
      std::vector<bool> vChanged(p.lRowCount, false);
      auto visit = [&](platform::Variant& cell, long lRow) {
        const std::string sCell = sFromVariant(cell, false);
        if (!bMatches(sCell, sOldCaption) || sCell == sWrite) return;
        if (colChanged) colChanged->Add(ChangedCell(*ws, lRow, p.lCategoryColumn, sCell, sWrite));
        cell = vTextOrEmpty(sWrite);
        vChanged[lRow - lFirst] = true;
      };
      if (v.IsArray()) {
        auto& block = v.MutableArray();
        for (long r = 1; r <= block.Rows(); ++r) visit(block(r, 1), p.lHeaderRow + r);
      } else {
        visit(v, lFirst);
      }
      WriteChangedRuns(*ws, lFirst, p.lCategoryColumn, v, vChanged);
    }
    platform::Range filter = ws->Cells(p.lCategoryCellRow, p.lCategoryCellColumn);
    const std::string sFilter = sFromVariant(filter.Value(), false);
    if (bMatches(sFilter, sOldCaption) && sFilter != sNewCaption) {
      if (colChanged)
        colChanged->Add(ChangedCell(*ws, p.lCategoryCellRow, p.lCategoryCellColumn, sFilter, sNewCaption));
      filter.SetConstant(platform::Variant(sNewCaption));
    }
  });
  // Protected again on every path, failures included.
  IgnoreErrors([&] { ProtectSheetByType(ws, shtBreakdown); });
  return bResult;
}

bool bReplaceOnBreakdowns(const std::string& sOldCaption, const std::string& sNewCaption,
                          const CollectionPtr<CTransaction>& colChanged) {
  bool bScreen = false;
  const bool bResult = RunInErrorFrame(kModule, "bBDReplaceCategoryOnBreakdowns", false, [&] {
    DisableScreenUpdating(bScreen);
    for (const auto& ws : OpenBreakdownSheets()) {
      TBDSheetParams p;
      Check(bBDReadSheetParams(ws, p));
      Check(bReplaceCategory(ws, p, sOldCaption, sNewCaption, colChanged));
    }
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

}  // namespace

bool bBDReplaceCategory(const std::shared_ptr<platform::Worksheet>& ws, TBDSheetParams& udtParams,
                        const std::string& sOldCaption, std::string sNewCaption) {
  return bReplaceCategory(ws, udtParams, sOldCaption, std::move(sNewCaption), nullptr);
}

bool bBDReplaceCategoryOnBreakdowns(const std::string& sOldCaption, const std::string& sNewCaption) {
  if (gBreakdownServices.bBDReplaceCategoryOnBreakdowns) {
    return gBreakdownServices.bBDReplaceCategoryOnBreakdowns(sOldCaption, sNewCaption);
  }
  // The action is recorded before anything changes; the cells the replacement changes
  // are then kept on it, so its undo restores those and leaves alone the cells that
  // already held the new caption.
  auto& state = UndoState();
  const long lBefore = state.mcolActions ? state.mcolActions->Count() : 0;
  UNRecordCategoryRename(sOldCaption, sNewCaption);
  CollectionPtr<CTransaction> colChanged;
  if (state.mcolActions && state.mcolActions->Count() > lBefore) {
    auto& action = *state.mcolActions->Item(state.mcolActions->Count());
    if (action.enType == uaCategoryRename) {
      colChanged = NewCollection<CTransaction>();
      action.colCollection = colChanged;
    }
  }
  return bReplaceOnBreakdowns(sOldCaption, sNewCaption, colChanged);
}

void BDRegisterCategoryRenameRollback() {
  RegisterRollback(uaCategoryRename, [](CAction& action, TRollbackState&) {
    if (const auto* cells = std::get_if<CollectionPtr<CTransaction>>(&action.colCollection); cells && *cells) {
      RestoreChangedCells(*cells);
      return;
    }
    // Recorded without its cells: the replacement run backwards.
    const std::string sReplacement = sFromVariant(action.vVariant, false);
    Check(bReplaceOnBreakdowns(sReplacement, action.sString, nullptr));
  });
}

// ---- Highlight and AutoFilter

void BDHighlightTransactions(bool bOn) {
  bool bScreen = false;
  bool bScreenOff = false;
  std::shared_ptr<platform::Worksheet> wksUnprotected;
  RunInErrorFrame(kModule, "EP_BDHighlighTransactions", true, [&] {
    BeginLongOperation(false);
    auto ws = ActiveSheetOf(*gxlApp);
    if (!ws) Raise(glUSER_INTERRUPT);
    TBDSheetParams p;
    Check(bBDReadSheetParams(ws, p));
    if (p.lLastRow < p.lHeaderRow + 1) Raise(glUSER_ERROR, "No transactions found.");
    long lCount = 0;
    std::vector<long> vRows;
    std::optional<platform::Range> rngSelected;
    bool bFragmented = false;
    Check(bGetSelectedRows(lCount, vRows, rngSelected, bFragmented, p.lHeaderRow + 1, p.lLastRow));
    if (lCount == 0) Raise(glUSER_ERROR, "No transactions selected.");
    if (lCount > 20) {
      DisableScreenUpdating(bScreen);
      bScreenOff = true;
    }
    ws->Unprotect("");
    wksUnprotected = ws;
    const platform::Variant vMark = bOn ? platform::Variant(kBullet) : platform::Variant();
    for (long k = 0; k < lCount; ++k) ws->Cells(p.lHeaderRow + vRows[k], p.lHighlighterColumn).SetConstant(vMark);
    ProtectSheetByType(ws, shtBreakdown);
    wksUnprotected.reset();
    ws->Calculate();
  });
  // A failure part way still leaves the sheet protected as a Breakdown sheet.
  if (wksUnprotected) IgnoreErrors([&] { ProtectSheetByType(wksUnprotected, shtBreakdown); });
  if (bScreenOff) IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  IgnoreErrors([] { EndLongOperation(false, false); });
}

void BDToggleAutoFilter() {
  std::shared_ptr<platform::Worksheet> wksUnprotected;
  RunInErrorFrame(kModule, "EP_BDToggleAutoFilter", true, [&] {
    auto ws = ActiveSheetOf(*gxlApp);
    if (!ws) Raise(glUSER_INTERRUPT);
    TBDSheetParams p;
    Check(bBDReadSheetParams(ws, p));
    ws->Unprotect("");
    wksUnprotected = ws;
    // The header and every data row, from the account name to the comments.
    ws->Cells(p.lHeaderRow, p.lAccNameColumn)
        .Resize(p.lRowCount + 1, p.lCommentsColumn - p.lAccNameColumn + 1)
        .AutoFilter();
  });
  if (wksUnprotected) IgnoreErrors([&] { ProtectSheetByType(wksUnprotected, shtBreakdown); });
}

}  // namespace velmora
