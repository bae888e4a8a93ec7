#include "transactions/new_rows.h"

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/stored_autofilter.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "platform/formula/reference.h"
#include "platform/sheets/names.h"
#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"
#include "transactions/delete_collected.h"
#include "transactions/row_insertion.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

const char* const kHighlightMark = "\xE2\x80\xA2";

// The book's names that refer to the sheet, as [full name, R1C1 definition] rows, read
// before a block of rows is opened there. Rows opened inside the table move such a name
// down and deleting them moves it back. Rows taken from below the table move nothing, and
// a name held at the sheet's last row does not grow, yet deleting those rows shortens the
// name all the same: so the Undo gives these definitions back once the rows are gone.
platform::Variant NamesOfSheet(const platform::Worksheet& ws) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& name : ws.Parent()->WorkbookNames().All()) {
    const platform::Worksheet* own = name->Parent().get();
    bool bRefers = false;
    name->Definition().ForEachReference([&](const platform::FormulaReference& ref) {
      if (ref.workbook.empty() && !ref.is_ref_error)
        bRefers = bRefers || (ref.sheet.empty() ? own == &ws : platform::SameSheetName(ref.sheet, ws.Name()));
    });
    if (bRefers) found.emplace_back(name->FullName(), name->RefersToR1C1());
  }
  VariantArray v(static_cast<long>(found.size()), 2);
  for (size_t i = 0; i < found.size(); ++i) {
    v(static_cast<long>(i) + 1, 1) = Variant(found[i].first);
    v(static_cast<long>(i) + 1, 2) = Variant(found[i].second);
  }
  return Variant(std::move(v));
}

// Walks the records in collection order and writes each run of consecutive lRow values as
// one block: fnInsert opens it (and may move its first row), every record of the block is
// given its actual row and recorded for undo before the values go in, so a failure while
// writing still leaves the opened rows to the Undo entry.
template <typename Params>
void WriteBlocks(const std::shared_ptr<platform::Worksheet>& ws, const CollectionPtr<CTransaction>& colTransactions,
                 Params& p, const std::function<bool(long&, long, Params&)>& fnInsert,
                 const std::function<void(VariantArray&, long, const CTransaction&)>& fnFill) {
  long lFirstRow = 0, lFirstItem = 0, lCount = 0;
  const auto close = [&] {
    long lRow = lFirstRow;
    platform::Variant vNames = NamesOfSheet(*ws);
    Check(fnInsert(lRow, lCount, p));
    auto colBlock = NewCollection<CTransaction>();
    for (long k = 0; k < lCount; ++k) {
      const auto& clsTrn = colTransactions->Item(lFirstItem + k);
      clsTrn->lRow = lRow + k;
      colBlock->Add(clsTrn);
    }
    UNRecordInsertedRows(colBlock, ws, std::move(vNames));
    VariantArray vBlock(lCount, p.lNumCols);
    for (long k = 0; k < lCount; ++k) fnFill(vBlock, k + 1, *colBlock->Item(k + 1));
    ws->Cells(static_cast<int>(lRow), static_cast<int>(p.lFirstCol))
        .Resize(static_cast<int>(lCount), static_cast<int>(p.lNumCols))
        .SetConstant(Variant(std::move(vBlock)));
  };
  for (long i = 1; i <= colTransactions->Count(); ++i) {
    const long lRow = colTransactions->Item(i)->lRow;
    if (lCount > 0 && lRow == lFirstRow + lCount) {
      ++lCount;
      continue;
    }
    if (lCount > 0) close();
    lFirstRow = lRow;
    lFirstItem = i;
    lCount = 1;
  }
  if (lCount > 0) close();
}

// The user's filter of the whole table reaches its last row. Rows added below that row
// would stay outside it, shown whatever it asks, until the Undo of a later deletion (which
// puts the filter back over the whole table) or the saved file stretched it over them and
// hid some after all. So a filter that reached the old last row is stretched to the new
// one; the Undo of the added rows deletes them from it, leaving it as it was.
// The stretch judges no row: the rows a command adds show wherever they go, as rows
// inserted into a filtered range do, and every other row shows or stays hidden as before,
// a row the user changed since filtering among them. The filter judges them all when the
// user filters again. Taking added rows back off an account's sheet applies the filter
// again, which does judge every row, so the rows' hidden state is recorded before any row
// is added, and the Undo puts it back once the added rows are gone.
class TFilterFollowsTable {
 public:
  TFilterFollowsTable(const std::shared_ptr<platform::Worksheet>& ws, long lLastRow)
      : bToEnd_(ws->AutoFilter() != nullptr && ws->AutoFilter()->range.bottom >= lLastRow) {
    if (ws->FilterMode()) {
      const platform::Area& range = ws->AutoFilter()->range;
      UNRecordHiddenRows(ws, range.top + 1, range.bottom);
    }
  }

  // The sheet is unprotected; lLastRow is the table's last row now.
  void Follow(const std::shared_ptr<platform::Worksheet>& ws, long lLastRow) const {
    if (!bToEnd_ || ws->AutoFilter() == nullptr) return;
    const platform::Area range = ws->AutoFilter()->range;
    const long lShort = lLastRow - range.bottom;
    if (lShort <= 0) return;
    // Rows inserted inside the filter show already; those taken from below it are shown.
    VariantArray vHidden = vHiddenRows(*ws, range.top + 1, lLastRow);
    for (long r = range.bottom + 1; r <= lLastRow; ++r) vHidden(r - range.top, 1) = Variant(false);
    CStoredAutoFilter filter;
    filter.Store(ws);
    ws->SetAutoFilterMode(false);
    filter.ExtendRows(lShort);
    filter.Restore();
    PutBackHiddenRows(ws, range.top + 1, vHidden);
  }

 private:
  bool bToEnd_;
};

}  // namespace

void ASCheckRowLimit(const platform::Worksheet& ws, long lLastRow, long lCount) {
  const long lMaxRows = ws.Limits().max_rows;
  if (lLastRow + lCount > lMaxRows) {
    Raise(glUSER_ERROR, "The table would exceed the maximum number of rows the spreadsheet can hold (" +
                            platform::FormatValue(Variant(lMaxRows), "#,#") + ")");
  }
}

bool bASAddTransactions(const std::shared_ptr<platform::Worksheet>& ws,
                        const CollectionPtr<CTransaction>& colTransactions, bool bChangeSign,
                        const TASSheetParams* pRead) {
  if (gTransactionServices.bASAddTransactions)
    return gTransactionServices.bASAddTransactions(ws, colTransactions, bChangeSign);
  bool bScreen = true;
  bool bScreenOff = false;
  TSheetProtection udtProtection;
  const bool bResult = RunInErrorFrame("AS_AccSheets", "bASAddTransactions", false, [&] {
    if (!colTransactions || colTransactions->Count() == 0) return;
    DisableScreenUpdating(bScreen);
    bScreenOff = true;
    TASSheetParams p;
    if (pRead != nullptr)
      p = *pRead;
    else
      Check(bASReadSheetParams(ws, p));
    ASCheckRowLimit(*ws, p.lLastRow, colTransactions->Count());
    // Stale from the first change on, so a failure part-way cannot leave the computed
    // tables counting as current.
    gsCalculatedBook.clear();
    UnprotectSheetTemporarily(ws, udtProtection);
    const TFilterFollowsTable filter(ws, p.lLastRow);
    const auto col = [&p](long lColumn) { return lColumn - p.lFirstCol + 1; };
    WriteBlocks<TASSheetParams>(
        ws, colTransactions, p,
        [&ws](long& lRow, long lCount, TASSheetParams& q) { return bASInsertTransactionRows(ws, lRow, lCount, q); },
        [&](VariantArray& v, long r, const CTransaction& t) {
          v(r, col(p.lColID)) = vStringOrEmpty(t.sID);
          v(r, col(p.lColDate)) = vDateOrEmpty(t.lDate);
          v(r, col(p.lColType)) = Variant(sTransactionTypeName(t.enType));
          v(r, col(p.lColDescription)) = vStringOrEmpty(t.sDescription);
          if (t.dAmount != NULL_DOUBLE) v(r, col(p.lColAmount)) = Variant(bChangeSign ? -t.dAmount : t.dAmount);
          v(r, col(p.lColPeriod)) = vStringOrEmpty(t.sPeriod());
          v(r, col(p.lColISCategory)) = vStringOrEmpty(t.sCategory);
          v(r, col(p.lColComments)) = vStringOrEmpty(t.sComments);
          if (t.bHighlight) v(r, col(p.lColHighlighter)) = Variant(kHighlightMark);
        });
    filter.Follow(ws, p.lLastRow);
  });
  IgnoreErrors([&] { ASUpdateNames(ws); });
  IgnoreErrors([&] { ReprotectSheet(udtProtection); });
  if (bScreenOff) IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

bool bAdjInsertAdjustments(const CollectionPtr<CTransaction>& colTransactions) {
  bool bScreen = true;
  bool bScreenOff = false;
  const bool bResult = RunInErrorFrame("AD_AdjSheet", "bAdjInsertAdjustments", false, [&] {
    if (!colTransactions || colTransactions->Count() == 0) return;
    DisableScreenUpdating(bScreen);
    bScreenOff = true;
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    auto& ws = gwksAdjustments;
    ASCheckRowLimit(*ws, p.lLastRow, colTransactions->Count());
    gsCalculatedBook.clear();
    ws->Unprotect("");
    const TFilterFollowsTable filter(ws, p.lLastRow);
    const auto col = [&p](long lColumn) { return lColumn - p.lFirstCol + 1; };
    WriteBlocks<TADJSheetParams>(
        ws, colTransactions, p,
        [](long& lRow, long lCount, TADJSheetParams& q) { return bAdjInsertAdjustmentRows(lRow, lCount, q); },
        [&](VariantArray& v, long r, const CTransaction& t) {
          v(r, col(p.lColID)) = vStringOrEmpty(t.sID);
          v(r, col(p.lColDate)) = vDateOrEmpty(t.lDate);
          v(r, col(p.lColAmount)) = vDoubleOrEmpty(t.dAmount);
          v(r, col(p.lColPeriod)) = vStringOrEmpty(t.sPeriod());
          v(r, col(p.lColCategoryMinus)) = vStringOrEmpty(t.sCategory);
          v(r, col(p.lColCategoryPlus)) = vStringOrEmpty(t.sCategory2);
          v(r, col(p.lColComments)) = vStringOrEmpty(t.sDescription);
          if (t.bHighlight) v(r, col(p.lColHighlighter)) = Variant(kHighlightMark);
        });
    filter.Follow(ws, p.lLastRow);
  });
  IgnoreErrors([] { ADJUpdateNames(); });
  IgnoreErrors([] { ProtectSheetByType(gwksAdjustments, shtAdjustments); });
  if (bScreenOff) IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bResult;
}

void RegisterInsertedRowsRollback() {
  RegisterRollback(uaInsertedRows, [](CAction& action, TRollbackState&) {
    const auto* colAdded = std::get_if<CollectionPtr<CTransaction>>(&action.colCollection);
    if (colAdded == nullptr || !*colAdded || !action.wksSheet) Raise(kErrObjectNotSet);
    if (gxlApp != nullptr) ActivateSheet(*gxlApp, action.wksSheet);
    const bool bAdjustments = action.wksSheet == gwksAdjustments;
    bool bDone = false;
    if (bAdjustments) {
      bDone = bAdjDeleteCollected(*colAdded, false, true);
    } else {
      auto clsAccount = std::make_shared<CAccount>();
      clsAccount->sRelSheet = action.wksSheet->Name();
      bDone = bASDeleteCollected(clsAccount, *colAdded, false, true);
    }
    // An emptied table got its input row's whole format back from the deletion, as the
    // user had it before the Add; a row there that holds something is the user's own,
    // which the Add moved down rather than take and which is back as it was.
    Check(bDone);
    const platform::Names names = action.wksSheet->Parent()->WorkbookNames();
    const platform::VariantArray& vNames = action.vVariant.Array();
    for (long i = 1; i <= vNames.Rows(); ++i) {
      const auto name = names.Find(platform::CStr(vNames(i, 1)));
      const std::string sDefinition = platform::CStr(vNames(i, 2));
      if (name && name->RefersToR1C1() != sDefinition) name->SetRefersToR1C1(sDefinition);
    }
  });
}

}  // namespace velmora
