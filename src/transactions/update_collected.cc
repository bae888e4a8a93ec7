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
#include "transactions/collect.h"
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
// gives each record's own category column. The cells whose figures the model keeps go to
// vKept as well, since their formulas' texts would be calculated anew.
VariantArray FormerCategories(platform::Worksheet& ws, const Collection<CTransaction>& col,
                              const std::function<long(const CTransaction&)>& lColumn,
                              std::vector<platform::Worksheet::HeldCell>& vKept) {
  VariantArray v(col.Count(), 2);
  long i = 0;
  for (const auto& trn : col) {
    const platform::Range cell = ws.Cells(trn->lRow, lColumn(*trn));
    const bool bFormula = cell.HasFormula();
    v(++i, 1) = Variant(bFormula);
    v(i, 2) = bFormula ? cell.Formula() : cell.Value();
    if (bFormula)
      for (auto& kept : ws.KeptCellsIn(cell.FirstArea())) vKept.push_back(std::move(kept));
  }
  return v;
}

Variant vHighlight(bool bHighlight) { return bHighlight ? Variant(kHighlightMark) : Variant(); }

// The table columns a record's fields are written to; 0 where the record writes none.
struct TFieldColumns {
  long lID = 0, lDate = 0, lType = 0, lDescription = 0, lAmount = 0, lPeriod = 0, lCategory = 0, lComments = 0,
       lHighlighter = 0;
};

// The changes writing a record makes to a block of table cells: new values, and which
// cells take them. Every other cell keeps what it holds.
struct TCellChanges {
  VariantArray vValues;
  std::vector<bool> vChanged;  // by row, then column
  TCellChanges(long lRows, long lCols) : vValues(lRows, lCols), vChanged(static_cast<size_t>(lRows * lCols)) {}
  bool bChanged(long i, long j) const { return vChanged[static_cast<size_t>((i - 1) * vValues.Columns() + j - 1)]; }
  void Set(long i, long j, Variant v) {
    vValues(i, j) = std::move(v);
    vChanged[static_cast<size_t>((i - 1) * vValues.Columns() + j - 1)] = true;
  }
};

// A period cell that names the record's period already holds it, whatever its spelling.
bool bSamePeriod(const CTransaction& trn, const CTransaction& now) {
  return trn.sPeriod() == now.sPeriod() || (trn.lPeriod() != -1 && trn.lPeriod() == now.lPeriod());
}

// Puts into row i of the changes each field in which trn differs from now, the row as
// collecting reads it at this moment. A field that reads as the record holds it is no
// change: its cell keeps what the user put there, a text that reads as a number or as no
// date, a formula, though the record holds only what the cell converts to. dAmountSign
// turns the record's amount into the cell's (-1 for the minus side of an adjustment).
void FindChangedFields(const TFieldColumns& c, long lFirstCol, const CTransaction& trn, const CTransaction& now,
                       double dAmountSign, TCellChanges& changes, long i) {
  auto put = [&](long lCol, bool bSame, Variant v) {
    if (lCol != 0 && !bSame) changes.Set(i, lCol - lFirstCol + 1, std::move(v));
  };
  put(c.lID, trn.sID == now.sID, vStringOrEmpty(trn.sID));
  put(c.lDate, trn.lDate == now.lDate, vDateOrEmpty(trn.lDate));
  put(c.lType, trn.enType == now.enType, Variant(sTransactionTypeName(trn.enType)));
  put(c.lDescription, trn.sDescription == now.sDescription, vStringOrEmpty(trn.sDescription));
  put(c.lAmount, trn.dAmount == now.dAmount,
      trn.dAmount == NULL_DOUBLE ? Variant() : Variant(dAmountSign * trn.dAmount));
  put(c.lPeriod, bSamePeriod(trn, now), vStringOrEmpty(trn.sPeriod()));
  put(c.lCategory, trn.sCategory == now.sCategory, vStringOrEmpty(trn.sCategory));
  put(c.lComments, trn.sComments == now.sComments, vStringOrEmpty(trn.sComments));
  put(c.lHighlighter, trn.bHighlight == now.bHighlight, vHighlight(trn.bHighlight));
}

// Writes the changed cells of block, each column's changed cells that follow one another
// down the column in one write; no other cell of the block is written, so none is
// converted or loses its formula.
void WriteChangedCells(const platform::Range& block, const TCellChanges& changes) {
  const VariantArray& v = changes.vValues;
  for (long j = 1; j <= v.Columns(); ++j) {
    for (long i = 1; i <= v.Rows();) {
      if (!changes.bChanged(i, j)) {
        ++i;
        continue;
      }
      long k = i;
      while (k < v.Rows() && changes.bChanged(k + 1, j)) ++k;
      VariantArray run(k - i + 1, 1);
      for (long r = i; r <= k; ++r) run(r - i + 1, 1) = v(r, j);
      block.Cells(static_cast<int>(i), static_cast<int>(j))
          .Resize(static_cast<int>(run.Rows()), 1)
          .SetConstant(Variant(std::move(run)));
      i = k + 1;
    }
  }
}

// One adjustment side back into its row, when the row still holds that adjustment.
bool bAdjUpdateTransaction(const TADJSheetParams& p, CTransaction& trn, bool& bUpdated) {
  bUpdated = false;
  return RunInErrorFrame(kADModule, "bAdjUpdateTransaction", false, [&] {
    if (trn.lRow <= p.lFirstRow || trn.lRow > p.lLastRow) return;
    const platform::Range row = gwksAdjustments->Cells(trn.lRow, p.lFirstCol).Resize(1, p.lNumCols);
    const VariantArray v = BlockValues(row);
    if (sFromVariant(v(1, p.lColID - p.lFirstCol + 1), false) != trn.sID) return;
    CTransaction now;
    ADJReadTableSide(p, v, 1, trn.bAdjMinus, now);
    if (trn.sCategory.empty()) trn.sCategory = kUnallocated;
    // The ID stays, and the type and comments of a side have no cell; Comments holds the
    // adjustment's description, and the other side's category is that side's.
    TFieldColumns c;
    c.lDate = p.lColDate;
    c.lDescription = p.lColComments;
    c.lAmount = p.lColAmount;
    c.lPeriod = p.lColPeriod;
    c.lCategory = trn.bAdjMinus ? p.lColCategoryMinus : p.lColCategoryPlus;
    c.lHighlighter = p.lColHighlighter;
    TCellChanges changes(1, p.lNumCols);
    // A minus side carries the negated amount: the cell gets the adjustment's own back.
    FindChangedFields(c, p.lFirstCol, trn, now, trn.bAdjMinus ? -1 : 1, changes, 1);
    UNRecordRangeFormulas(row, true);
    WriteChangedCells(row, changes);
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
    std::vector<platform::Worksheet::HeldCell> vKept;
    VariantArray vFormer = FormerCategories(
        *ws, *colCollected, [&](const CTransaction&) { return p.lColISCategory; }, vKept);
    UNRecordReallocated(colCollected, ws, std::move(vFormer), std::move(vKept));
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
    std::vector<platform::Worksheet::HeldCell> vKept;
    VariantArray vFormer = FormerCategories(
        *gwksAdjustments, *colCollected,
        [&](const CTransaction& trn) { return trn.bAdjMinus ? p.lColCategoryMinus : p.lColCategoryPlus; }, vKept);
    UNRecordReallocated(colCollected, gwksAdjustments, std::move(vFormer), std::move(vKept));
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
    const TFieldColumns c{p.lColID,     p.lColDate,       p.lColType,     p.lColDescription, p.lColAmount,
                          p.lColPeriod, p.lColISCategory, p.lColComments, p.lColHighlighter};
    WithSheetUnprotected(ws, [&] {
      ForEachRun(*colCollected, [&](long lFirst, const std::vector<const CTransaction*>& run) {
        const long lRows = static_cast<long>(run.size());
        const platform::Range block = ws->Cells(lFirst, p.lFirstCol).Resize(static_cast<int>(lRows), p.lNumCols);
        const VariantArray vNow = BlockValues(block);
        TCellChanges changes(lRows, p.lNumCols);
        for (long i = 1; i <= lRows; ++i) {
          CTransaction now;
          ASReadTableRow(p, vNow, i, now);
          FindChangedFields(c, p.lFirstCol, *run[i - 1], now, 1, changes, i);
        }
        UNRecordRangeFormulas(block, true);
        WriteChangedCells(block, changes);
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
