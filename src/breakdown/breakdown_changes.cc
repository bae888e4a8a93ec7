#include "breakdown/breakdown_changes.h"

#include <map>
#include <string>
#include <utility>

#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "foundation/utilities.h"
#include "platform/sheets/range.h"
#include "platform/values/conversions.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace velmora {

namespace {

constexpr const char* kModule = "BD_Breakdown";

using TransactionPtr = std::shared_ptr<CTransaction>;

// An empty cell is no number and no failure; an error value, or a text that the run time
// cannot turn into a number, is a failure that must not read as 0.
bool bConverts(const platform::Variant& v, bool bWholeNumber) {
  if (v.IsEmpty()) return true;
  if (v.IsError()) return false;
  try {
    if (bWholeNumber) {
      (void)platform::CLng(v);
    } else {
      (void)platform::CDbl(v);
    }
    return true;
  } catch (const platform::HostError&) {
    return false;
  }
}

void StripLeadingApostrophe(std::string& s) {
  if (!s.empty() && s.front() == '\'') s.erase(0, 1);
}

double dCents(double d) { return RoundHalfEven(d, 2); }

// The type a Breakdown cell names, in any letter case: the cell's drop-down list accepts
// a type typed as "accrual" as the list's "Accrual", and so does the reading back.
long enTypeIgnoringCase(const std::string& sType) {
  for (long i = ttBankStatement; i <= ttAccrual; ++i)
    if (platform::EqualsIgnoringCase(sType, sTransactionTypeName(i))) return i;
  return 0;
}

// How well a row fits a candidate of the same ID and account: 0 every compared field, 1 the
// signed amount and the category, 2 the signed amount, 3 the category, 4 nothing but the
// key. Two candidates of one key are mostly the two sides of an adjustment listed in the
// same category: the category cannot tell them apart, the sign of the amount does.
int iMatchTier(const CTransaction& a, const CTransaction& b) {
  if (bBDSameValues(a, b)) return 0;
  const bool bAmount = dCents(a.dAmount) == dCents(b.dAmount);
  const bool bCategory = platform::EqualsIgnoringCase(a.sCategory, b.sCategory);
  if (bAmount) return bCategory ? 1 : 2;
  return bCategory ? 3 : 4;
}

// Pairs each row with at most one candidate of the same key, best tier first; within a
// tier the rows go from the last to the first and each takes the last free candidate, so
// that order decides only between equally good matches. -1: no candidate left.
std::vector<long> PairByBestMatch(const std::vector<const CTransaction*>& vRows,
                                  const std::vector<std::string>& vRowKeys,
                                  const std::vector<const CTransaction*>& vCands,
                                  const std::vector<std::string>& vCandKeys) {
  std::map<std::string, std::vector<long>> mCands;
  for (long j = 0; j < static_cast<long>(vCands.size()); ++j) {
    if (vCands[j]) mCands[vCandKeys[j]].push_back(j);
  }
  std::vector<long> vPair(vRows.size(), -1);
  std::vector<bool> vTaken(vCands.size(), false);
  for (int iTier = 0; iTier <= 4; ++iTier) {
    for (long i = static_cast<long>(vRows.size()) - 1; i >= 0; --i) {
      if (vPair[i] >= 0 || !vRows[i]) continue;
      auto it = mCands.find(vRowKeys[i]);
      if (it == mCands.end()) continue;
      const auto& vList = it->second;
      for (auto j = vList.rbegin(); j != vList.rend(); ++j) {
        if (vTaken[*j] || iMatchTier(*vRows[i], *vCands[*j]) > iTier) continue;
        vPair[i] = *j;
        vTaken[*j] = true;
        break;
      }
    }
  }
  return vPair;
}

// The book's Unallocated row, whether a cell leaves it empty or names it.
bool bSameCategory(const std::string& a, const std::string& b) { return a == b || bBDUnallocatedEitherWay(a, b); }

// Whether the user changed a field of a row on the sheet: it differs from what the sheet
// was built with and from what the book holds now. A difference the book holds too is
// none of the user's: a category replaced in the book is replaced on its open Breakdowns
// as well, and such a row must not carry its other, older fields back over the book's.
bool bEditedOnSheet(const CTransaction& row, const CTransaction& kept, const CTransaction& src) {
  auto differs = [](auto a, auto b, auto c) { return a != b && a != c; };
  return differs(row.lDate, kept.lDate, src.lDate) || differs(row.enType, kept.enType, src.enType) ||
         differs(row.sDescription, kept.sDescription, src.sDescription) ||
         differs(dCents(row.dAmount), dCents(kept.dAmount), dCents(src.dAmount)) ||
         differs(row.lPeriod(), kept.lPeriod(), src.lPeriod()) ||
         (!bSameCategory(row.sCategory, kept.sCategory) && !bSameCategory(row.sCategory, src.sCategory)) ||
         differs(row.sComments, kept.sComments, src.sComments) ||
         differs(row.bHighlight, kept.bHighlight, src.bHighlight);
}

std::string sKey(const std::string& sID, const std::string& sAccount) { return sID + '\x1f' + sAccount; }

struct TKeptSheet {
  std::weak_ptr<platform::Worksheet> wksSheet;
  CollectionPtr<CTransaction> colRows;
};

std::vector<TKeptSheet>& KeptSheets() {
  static std::vector<TKeptSheet> v;
  return v;
}

// Values of the book's transaction remembered for a kept row: those the last comparison
// found (pending until the row is written) and those the last write overwrote.
struct TKeptValues {
  std::weak_ptr<CTransaction> clsKept;
  CTransaction clsValues;
};

std::vector<TKeptValues>& SeenSources() {
  static std::vector<TKeptValues> v;
  return v;
}

std::vector<TKeptValues>& OverwrittenSources() {
  static std::vector<TKeptValues> v;
  return v;
}

const CTransaction* FindValues(std::vector<TKeptValues>& v, const TransactionPtr& kept) {
  std::erase_if(v, [](const TKeptValues& e) { return e.clsKept.expired(); });
  for (const auto& e : v) {
    if (e.clsKept.lock() == kept) return &e.clsValues;
  }
  return nullptr;
}

void SetValues(std::vector<TKeptValues>& v, const TransactionPtr& kept, const CTransaction& values) {
  std::erase_if(v, [&](const TKeptValues& e) { return e.clsKept.expired() || e.clsKept.lock() == kept; });
  TKeptValues e;
  e.clsKept = kept;
  e.clsValues.Copy(values);
  v.push_back(std::move(e));
}

}  // namespace

bool bBDSameValues(const CTransaction& a, const CTransaction& b) {
  return a.lDate == b.lDate && a.enType == b.enType && a.sDescription == b.sDescription &&
         dCents(a.dAmount) == dCents(b.dAmount) && a.lPeriod() == b.lPeriod() && a.sCategory == b.sCategory &&
         a.sComments == b.sComments && a.bHighlight == b.bHighlight;
}

CollectionPtr<CTransaction> BDRowsFromBlock(const platform::Variant& vBlock, const TBDSheetParams& p,
                                            std::vector<long>& vInvalidRows) {
  auto col = NewCollection<CTransaction>();
  if (p.lRowCount < 1) return col;
  auto cell = [&](long lRow, long lColumn) -> platform::Variant {
    const long c = lColumn - p.lFirstColumn + 1;
    if (vBlock.IsArray()) return vBlock.Array()(lRow, c);
    return lRow == 1 && c == 1 ? vBlock : platform::Variant();
  };
  for (long i = 1; i <= p.lRowCount; ++i) {
    auto t = std::make_shared<CTransaction>();
    t->sID = sFromVariant(cell(i, p.lIDColumn), false);
    t->sMemo = sFromVariant(cell(i, p.lAccNameColumn), false);
    t->lRow = lFromVariant(cell(i, p.lSheetRowColumn), false);
    const platform::Variant vDate = cell(i, p.lDateColumn);
    t->lDate = lFromVariant(vDate, true);
    t->enType = enTypeIgnoringCase(sFromVariant(cell(i, p.lTypeColumn), false));
    t->sDescription = sFromVariant(cell(i, p.lDescriptionColumn), false);
    const platform::Variant vAmount = cell(i, p.lAmountColumn);
    t->dAmount = dFromVariant(vAmount, true);
    t->sPeriod(sFromVariant(cell(i, p.lPeriodColumn), false));
    t->sCategory = sFromVariant(cell(i, p.lCategoryColumn), false);
    t->sComments = sFromVariant(cell(i, p.lCommentsColumn), false);
    t->bHighlight = !sFromVariant(cell(i, p.lHighlighterColumn), false).empty();
    t->lBdRow = p.lHeaderRow + i;
    if (t->sID.empty() || t->sMemo.empty() || t->lRow < 1 || t->enType == 0) continue;
    if (!bConverts(vDate, true) || !bConverts(vAmount, false)) {
      vInvalidRows.push_back(t->lBdRow);
      continue;
    }
    col->Add(t);
  }
  return col;
}

bool bBDReadBreakdown(const std::shared_ptr<platform::Worksheet>& ws, CollectionPtr<CTransaction>& colBreakdown,
                      const TBDSheetParams& p, std::vector<long>& vInvalidRows) {
  return RunInErrorFrame(kModule, "bBDReadBreakdown", false, [&] {
    colBreakdown = NewCollection<CTransaction>();
    if (p.lRowCount < 1) return;
    const platform::Variant vBlock = ws->Cells(static_cast<int>(p.lHeaderRow + 1), static_cast<int>(p.lFirstColumn))
                                         .Resize(static_cast<int>(p.lRowCount), static_cast<int>(p.lColumnCount))
                                         .Value();
    colBreakdown = BDRowsFromBlock(vBlock, p, vInvalidRows);
  });
}

bool bBDReadBreakdown(const std::shared_ptr<platform::Worksheet>& ws, CollectionPtr<CTransaction>& colBreakdown,
                      const TBDSheetParams& p) {
  std::vector<long> vIgnored;
  return bBDReadBreakdown(ws, colBreakdown, p, vIgnored);
}

bool bBDProcessTrnForDif(CollectionPtr<CTransaction>& colBreakdown, CollectionPtr<CTransaction>& colSource,
                         const CollectionPtr<CAccount>& colAccounts, const CollectionPtr<CTransaction>& colKept,
                         std::vector<TransactionPtr>& vKeptOf, std::vector<long>* pvUnmatchedRows) {
  vKeptOf.clear();
  if (pvUnmatchedRows) pvUnmatchedRows->clear();
  bool bStatus = false;
  const bool bOK = RunInErrorFrame(kModule, "bBDProcessTrnForDif", false, [&] {
    const long n = colBreakdown->Count();
    if (n > 1000 && gxlApp) {
      gxlApp->SetStatusBar(platform::Variant("Analysing changes..."));
      bStatus = true;
    }
    const long lAdj = colAccounts->Count();
    const std::string sAdjName = lAdj > 0 ? colAccounts->Item(lAdj)->sName : std::string();
    auto accountName = [&](long k) -> std::string {
      return k >= 1 && k <= lAdj ? colAccounts->Item(k)->sName : std::string();
    };

    // The same readings on every side: the sheet shows a text with a leading apostrophe
    // without it, and an adjustment side has no comments of its own.
    std::vector<TransactionPtr> vRows(colBreakdown->begin(), colBreakdown->end());
    std::vector<std::string> vRowKeys;
    for (const auto& t : vRows) {
      StripLeadingApostrophe(t->sCategory);
      if (t->sMemo == sAdjName) t->sComments.clear();
      vRowKeys.push_back(sKey(t->sID, t->sMemo));
    }
    std::vector<TransactionPtr> vSources(colSource->begin(), colSource->end());
    std::vector<const CTransaction*> vSourcePtrs;
    std::vector<std::string> vSourceKeys;
    for (const auto& s : vSources) {
      StripLeadingApostrophe(s->sDescription);
      StripLeadingApostrophe(s->sComments);
      if (s->lAccNumber == lAdj) s->sComments.clear();
      vSourcePtrs.push_back(s.get());
      vSourceKeys.push_back(sKey(s->sID, accountName(s->lAccNumber)));
    }

    // Each row stands for its source by what it held when built, where that is known.
    std::vector<TransactionPtr> vKept(vRows.size());
    std::vector<const CTransaction*> vMatchBy;
    if (colKept) {
      std::vector<TransactionPtr> vKeptRows(colKept->begin(), colKept->end());
      std::vector<const CTransaction*> vKeptPtrs;
      std::vector<std::string> vKeptKeys;
      for (const auto& k : vKeptRows) {
        StripLeadingApostrophe(k->sCategory);
        if (k->sMemo == sAdjName) k->sComments.clear();
        vKeptPtrs.push_back(k.get());
        vKeptKeys.push_back(sKey(k->sID, k->sMemo));
      }
      std::vector<const CTransaction*> vRowPtrs;
      for (const auto& t : vRows) vRowPtrs.push_back(t.get());
      const std::vector<long> vPair = PairByBestMatch(vRowPtrs, vRowKeys, vKeptPtrs, vKeptKeys);
      for (size_t i = 0; i < vRows.size(); ++i) {
        if (vPair[i] >= 0) vKept[i] = vKeptRows[static_cast<size_t>(vPair[i])];
        vMatchBy.push_back(vKept[i].get());
      }
    } else {
      for (const auto& t : vRows) vMatchBy.push_back(t.get());
    }
    const std::vector<long> vSourceOf = PairByBestMatch(vMatchBy, vRowKeys, vSourcePtrs, vSourceKeys);

    std::vector<bool> vKeep(vRows.size(), false);
    std::vector<bool> vSourceUsed(vSources.size(), false);
    for (long i = static_cast<long>(vRows.size()); i >= 1; --i) {
      if (i % 1000 == 0) CheckUserInterrupt("Interrupt the operation?");
      const size_t k = static_cast<size_t>(i - 1);
      if (vSourceOf[k] < 0) {
        // Edited here, but its transaction is no longer one of this Breakdown's.
        if (pvUnmatchedRows && vKept[k] && !bBDSameValues(*vRows[k], *vKept[k]))
          pvUnmatchedRows->insert(pvUnmatchedRows->begin(), vRows[k]->lBdRow);
        continue;
      }
      const auto& src = vSources[static_cast<size_t>(vSourceOf[k])];
      vSourceUsed[static_cast<size_t>(vSourceOf[k])] = true;
      CTransaction& row = *vRows[k];
      bool bEdited = !colKept || bEditedOnSheet(row, *vKept[k], *src);
      if (!bEdited) {
        // Written by a save back whose Undo has put the book's values back since.
        const CTransaction* pOverwritten = FindValues(OverwrittenSources(), vKept[k]);
        bEdited = pOverwritten && bBDSameValues(*src, *pOverwritten);
      }
      if (!bEdited || bBDSameValues(row, *src)) continue;
      if (vKept[k]) SetValues(SeenSources(), vKept[k], *src);
      row.lAccNumber = src->lAccNumber;
      row.bAdjMinus = src->bAdjMinus;
      row.lRow = src->lRow;
      vKeep[k] = true;
    }

    auto colChanged = NewCollection<CTransaction>();
    for (size_t k = 0; k < vRows.size(); ++k) {
      if (!vKeep[k]) continue;
      colChanged->Add(vRows[k]);
      vKeptOf.push_back(vKept[k]);
    }
    auto colLeft = NewCollection<CTransaction>();
    for (size_t j = 0; j < vSources.size(); ++j) {
      if (!vSourceUsed[j]) colLeft->Add(vSources[j]);
    }
    colBreakdown = colChanged;
    colSource = colLeft;
  });
  if (bStatus) IgnoreErrors([] { gxlApp->SetStatusBar(platform::Variant(false)); });
  if (!bOK) vKeptOf.clear();
  return bOK;
}

bool bBDProcessTrnForDif(CollectionPtr<CTransaction>& colBreakdown, CollectionPtr<CTransaction>& colSource,
                         const CollectionPtr<CAccount>& colAccounts) {
  std::vector<TransactionPtr> vIgnored;
  return bBDProcessTrnForDif(colBreakdown, colSource, colAccounts, nullptr, vIgnored);
}

void BDKeepBuiltRows(const std::shared_ptr<platform::Worksheet>& ws, const CollectionPtr<CTransaction>& colRows) {
  auto& v = KeptSheets();
  std::erase_if(v, [&](const TKeptSheet& k) { return k.wksSheet.expired() || k.wksSheet.lock() == ws; });
  v.push_back({ws, colRows});
}

bool bBDKeepBuiltRows(const std::shared_ptr<platform::Worksheet>& ws) {
  return RunInErrorFrame(kModule, "bBDKeepBuiltRows", false, [&] {
    TBDSheetParams p;
    Check(bBDReadSheetParams(ws, p));
    CollectionPtr<CTransaction> col;
    Check(bBDReadBreakdown(ws, col, p));
    BDKeepBuiltRows(ws, col);
  });
}

void BDKeptRowWritten(const std::shared_ptr<CTransaction>& clsKept, const CTransaction& clsWritten) {
  if (!clsKept) return;
  if (const CTransaction* pSeen = FindValues(SeenSources(), clsKept)) SetValues(OverwrittenSources(), clsKept, *pSeen);
  clsKept->Copy(clsWritten);
}

CollectionPtr<CTransaction> BDKeptRows(const std::shared_ptr<platform::Worksheet>& ws) {
  for (const auto& k : KeptSheets()) {
    if (k.wksSheet.lock() == ws) return k.colRows;
  }
  return nullptr;
}

}  // namespace velmora
