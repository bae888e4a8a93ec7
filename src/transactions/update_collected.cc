#include "transactions/update_collected.h"

#include <functional>
#include <vector>

#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "foundation/utilities.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"
#include "transactions/table_block.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

constexpr const char* kASModule = "AS_AccSheets";
constexpr const char* kADModule = "AD_AdjSheet";
constexpr const char* kUnallocated = "Unallocated";
constexpr const char* kHighlightMark = "\xE2\x80\xA2";  // •

bool bIsEmpty(const CollectionPtr<CTransaction>& col) { return !col || col->Count() == 0; }

// Hands each run of records whose rows follow one another (first row, records) to fnWrite,
// in the collection's order: a collection in row order costs one write per block.
void ForEachRun(const Collection<CTransaction>& col,
                const std::function<void(long, const std::vector<const CTransaction*>&)>& fnWrite) {
  std::vector<const CTransaction*> run;
  long lFirst = 0;
  for (const auto& trn : col) {
    if (!run.empty() && trn->lRow != lFirst + static_cast<long>(run.size())) {
      fnWrite(lFirst, run);
      run.clear();
    }
    if (run.empty()) lFirst = trn->lRow;
    run.push_back(trn.get());
  }
  if (!run.empty()) fnWrite(lFirst, run);
}

// The category cells a reallocation is about to write, one row per record in the
// collection's order: a cell with a formula as True and its formula, any other as False
// and its value, so that a text that reads as a number goes back as that text. lColumn
// gives each record's own category column.
VariantArray FormerCategories(platform::Worksheet& ws, const Collection<CTransaction>& col,
                              const std::function<long(const CTransaction&)>& lColumn) {
  VariantArray v(col.Count(), 2);
  long i = 0;
  for (const auto& trn : col) {
    const platform::Range cell = ws.Cells(trn->lRow, lColumn(*trn));
    const bool bFormula = cell.HasFormula();
    v(++i, 1) = Variant(bFormula);
    v(i, 2) = bFormula ? cell.Formula() : cell.Value();
  }
  return v;
}

Variant vHighlight(bool bHighlight) { return bHighlight ? Variant(kHighlightMark) : Variant(); }

// One adjustment side back into its row, when the row still holds that adjustment.
bool bAdjUpdateTransaction(const TADJSheetParams& p, CTransaction& trn, bool& bUpdated) {
  bUpdated = false;
  return RunInErrorFrame(kADModule, "bAdjUpdateTransaction", false, [&] {
    if (trn.lRow <= p.lFirstRow || trn.lRow > p.lLastRow) return;
    const platform::Range row = gwksAdjustments->Cells(trn.lRow, p.lFirstCol).Resize(1, p.lNumCols);
    VariantArray v = BlockValues(row);
    auto at = [&](long lCol) -> Variant& { return v(1, lCol - p.lFirstCol + 1); };
    if (sFromVariant(at(p.lColID), false) != trn.sID) return;
    at(p.lColDate) = vLongOrEmpty(trn.lDate);
    // A minus side carries the negated amount: the cell gets the adjustment's own back.
    at(p.lColAmount) = trn.dAmount == NULL_DOUBLE ? Variant() : Variant(trn.bAdjMinus ? -trn.dAmount : trn.dAmount);
    at(p.lColPeriod) = vStringOrEmpty(trn.sPeriod());
    if (trn.sCategory.empty()) trn.sCategory = kUnallocated;
    at(trn.bAdjMinus ? p.lColCategoryMinus : p.lColCategoryPlus) = vStringOrEmpty(trn.sCategory);
    at(p.lColComments) = vStringOrEmpty(trn.sDescription);
    at(p.lColHighlighter) = vHighlight(trn.bHighlight);
    UNRecordRangeFormulas(row, true);
    row.SetConstant(Variant(std::move(v)));
    bUpdated = true;
  });
}

}  // namespace

bool bASReallocateCollected(const std::shared_ptr<CAccount>& clsAccount,
                            const CollectionPtr<CTransaction>& colCollected, const std::string& sNewCategory) {
  if (gTransactionServices.bASReallocateCollected)
    return gTransactionServices.bASReallocateCollected(clsAccount, colCollected, sNewCategory);
  if (bIsEmpty(colCollected)) return true;
  std::shared_ptr<platform::Worksheet> ws;
  bool bScreen = true;
  const bool bDone = RunInErrorFrame(kASModule, "bASReallocateCollected", false, [&] {
    const std::string& sSheet = Deref(clsAccount).sRelSheet;
    if (!bWorksheetExists(Deref(gwkbAccountsBook), sSheet))
      Raise(kErrSubscriptOutOfRange, "The data sheet of an account is missing (" + sSheet + ")");
    ws = gwkbAccountsBook->GetWorksheet(sSheet);
    TASSheetParams p;
    Check(bASReadSheetParams(ws, p));
    UNRecordReallocated(colCollected, ws,
                        FormerCategories(*ws, *colCollected, [&](const CTransaction&) { return p.lColISCategory; }));
    gsCalculatedBook.clear();
    WithSheetUnprotected(ws, shtAccountData, [&] {
      DisableScreenUpdating(bScreen);
      // On a data sheet an unallocated transaction has an empty Category cell.
      const Variant v = sNewCategory.empty() || sNewCategory == kUnallocated ? Variant() : Variant(sNewCategory);
      ForEachRun(*colCollected, [&](long lFirst, const std::vector<const CTransaction*>& run) {
        ws->Cells(lFirst, p.lColISCategory).Resize(static_cast<int>(run.size()), 1).SetConstant(v);
      });
    });
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bDone;
}

bool bADJReallocateCollected(const CollectionPtr<CTransaction>& colCollected, const std::string& sNewCategory) {
  if (gTransactionServices.bADJReallocateCollected)
    return gTransactionServices.bADJReallocateCollected(colCollected, sNewCategory);
  if (bIsEmpty(colCollected)) return true;
  bool bScreen = true;
  const bool bDone = RunInErrorFrame(kADModule, "bADJReallocateCollected", false, [&] {
    DisableScreenUpdating(bScreen);
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    UNRecordReallocated(colCollected, gwksAdjustments,
                        FormerCategories(*gwksAdjustments, *colCollected, [&](const CTransaction& trn) {
                          return trn.bAdjMinus ? p.lColCategoryMinus : p.lColCategoryPlus;
                        }));
    gsCalculatedBook.clear();
    WithSheetUnprotected(gwksAdjustments, shtAdjustments, [&] {
      // The Adjustments sheet always names the unallocated side.
      const Variant v(sNewCategory.empty() ? std::string(kUnallocated) : sNewCategory);
      for (const auto& trn : *colCollected)
        gwksAdjustments->Cells(trn->lRow, trn->bAdjMinus ? p.lColCategoryMinus : p.lColCategoryPlus).SetConstant(v);
    });
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bDone;
}

bool bASUpdateCollected(const std::shared_ptr<platform::Worksheet>& ws,
                        const CollectionPtr<CTransaction>& colCollected) {
  if (gTransactionServices.bASUpdateCollected) return gTransactionServices.bASUpdateCollected(ws, colCollected);
  if (bIsEmpty(colCollected)) return true;
  bool bScreen = true;
  const bool bDone = RunInErrorFrame(kASModule, "bASUpdateCollected", false, [&] {
    if (!ws) Raise(kErrObjectNotSet, "The data sheet to update is missing");
    TASSheetParams p;
    Check(bASReadSheetParams(ws, p));
    DisableScreenUpdating(bScreen);
    gsCalculatedBook.clear();
    WithSheetUnprotected(ws, [&] {
      ForEachRun(*colCollected, [&](long lFirst, const std::vector<const CTransaction*>& run) {
        VariantArray v(static_cast<long>(run.size()), p.lNumCols);
        for (long j = 1; j <= v.Rows(); ++j) {
          const CTransaction& trn = *run[j - 1];
          auto at = [&](long lCol) -> Variant& { return v(j, lCol - p.lFirstCol + 1); };
          at(p.lColID) = vStringOrEmpty(trn.sID);
          at(p.lColDate) = vLongOrEmpty(trn.lDate);
          at(p.lColType) = Variant(sTransactionTypeName(trn.enType));
          at(p.lColDescription) = vStringOrEmpty(trn.sDescription);
          at(p.lColAmount) = vDoubleOrEmpty(trn.dAmount);
          at(p.lColPeriod) = vStringOrEmpty(trn.sPeriod());
          at(p.lColISCategory) = vStringOrEmpty(trn.sCategory);
          at(p.lColComments) = vStringOrEmpty(trn.sComments);
          at(p.lColHighlighter) = vHighlight(trn.bHighlight);
        }
        const platform::Range block = ws->Cells(lFirst, p.lFirstCol).Resize(static_cast<int>(v.Rows()), p.lNumCols);
        UNRecordRangeFormulas(block, true);
        block.SetConstant(Variant(std::move(v)));
      });
    });
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bDone;
}

bool bADJUpdateCollected(const CollectionPtr<CTransaction>& colCollected) {
  if (gTransactionServices.bADJUpdateCollected) return gTransactionServices.bADJUpdateCollected(colCollected);
  if (bIsEmpty(colCollected)) return true;
  bool bScreen = true;
  const bool bDone = RunInErrorFrame(kADModule, "bADJUpdateCollected", false, [&] {
    DisableScreenUpdating(bScreen);
    TADJSheetParams p;
    Check(bADJReadSheetParams(p));
    gsCalculatedBook.clear();
    WithSheetUnprotected(gwksAdjustments, shtAdjustments, [&] {
      for (const auto& trn : *colCollected) {
        bool bUpdated = false;
        Check(bAdjUpdateTransaction(p, *trn, bUpdated));
      }
    });
  });
  IgnoreErrors([&] { RestoreScreenUpdating(bScreen); });
  return bDone;
}

}  // namespace velmora
