#include "breakdown/breakdown_changes.h"

#include <algorithm>
#include <array>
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

// The fields a user edits on a Breakdown row.
enum TEditedField { efDate, efType, efDescription, efAmount, efPeriod, efCategory, efComments, efHighlight, efCount };

// The two sides of an adjustment are one row of the Adjustments sheet: all but the category
// (and the type and comments, which an adjustment has not) is shared, the amount with the
// opposite sign on the minus side.
bool bSharedBySides(int f) { return f != efType && f != efCategory && f != efComments; }

bool bSameField(const CTransaction& a, const CTransaction& b, int f) {
  switch (f) {
    case efDate: return a.lDate == b.lDate;
    case efType: return a.enType == b.enType;
    case efDescription: return a.sDescription == b.sDescription;
    case efAmount: return dCents(a.dAmount) == dCents(b.dAmount);
    case efPeriod: return a.lPeriod() == b.lPeriod();
    case efCategory: return bSameCategory(a.sCategory, b.sCategory);
    case efComments: return a.sComments == b.sComments;
    default: return a.bHighlight == b.bHighlight;
  }
}

void CopyField(CTransaction& to, const CTransaction& from, int f) {
  switch (f) {
    case efDate: to.lDate = from.lDate; break;
    case efType: to.enType = from.enType; break;
    case efDescription: to.sDescription = from.sDescription; break;
    case efAmount: to.dAmount = from.dAmount; break;
    case efPeriod: to.sPeriod(from.sPeriod()); break;
    case efCategory: to.sCategory = from.sCategory; break;
    case efComments: to.sComments = from.sComments; break;
    default: to.bHighlight = from.bHighlight; break;
  }
}

// An amount as the plus side of its adjustment holds it.
double dAsPlusSide(double d, bool bAdjMinus) { return bAdjMinus && d != NULL_DOUBLE ? -d : d; }

// What a Breakdown row asks of its transaction. A field is edited when the row differs
// from what the sheet showed when built (the baseline) and from what the book holds now;
// only edited fields are written, so that a change the book made since keeps its place.
// The book having changed an edited field to another value is a conflict: neither value
// may silently win.
struct TRowEdit {
  std::array<bool, efCount> bEdited{};
  bool bAnyEdit = false;  // the row differs from its baseline, whether or not it can be written
  bool bConflict = false;
};

TRowEdit RowEdit(const CTransaction& row, const CTransaction& base, const CTransaction& src) {
  TRowEdit e;
  for (int f = 0; f < efCount; ++f) {
    if (bSameField(row, base, f)) continue;
    e.bAnyEdit = true;
    if (bSameField(row, src, f)) continue;
    e.bEdited[f] = true;
    if (!bSameField(src, base, f)) e.bConflict = true;
  }
  return e;
}

// A type the row cannot be written with: none of the three, or, on an adjustment side,
// another than an adjustment's own.
bool bUnwritableType(const CTransaction& row, bool bAdjustment) {
  return row.enType == 0 || (bAdjustment && row.enType != ttAccrual);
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

// What a comparison found for a kept row (pending until the row is written), and what
// the last write of it overwrote: the book's transaction then (clsSource), the baseline
// its edits were measured against (clsBase) and the row as the sheet showed it (clsShown).
struct TKeptValues {
  std::weak_ptr<CTransaction> clsKept;
  CTransaction clsSource;
  CTransaction clsBase;
  CTransaction clsShown;
};

std::vector<TKeptValues>& SeenSources() {
  static std::vector<TKeptValues> v;
  return v;
}

std::vector<TKeptValues>& OverwrittenSources() {
  static std::vector<TKeptValues> v;
  return v;
}

const TKeptValues* FindValues(std::vector<TKeptValues>& v, const TransactionPtr& kept) {
  std::erase_if(v, [](const TKeptValues& e) { return e.clsKept.expired(); });
  for (const auto& e : v) {
    if (e.clsKept.lock() == kept) return &e;
  }
  return nullptr;
}

void SetValues(std::vector<TKeptValues>& v, const TransactionPtr& kept, const CTransaction& src,
               const CTransaction& base, const CTransaction& shown) {
  std::erase_if(v, [&](const TKeptValues& e) { return e.clsKept.expired() || e.clsKept.lock() == kept; });
  TKeptValues e;
  e.clsKept = kept;
  e.clsSource.Copy(src);
  e.clsBase.Copy(base);
  e.clsShown.Copy(shown);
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
    // A row without a known type is read all the same (enType 0): an edit there is named,
    // never passed over.
    if (t->sID.empty() || t->sMemo.empty() || t->lRow < 1) continue;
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
                         std::vector<TransactionPtr>& vKeptOf, std::vector<long>* pvUnmatchedRows,
                         std::vector<long>* pvBadTypeRows) {
  vKeptOf.clear();
  if (pvUnmatchedRows) pvUnmatchedRows->clear();
  if (pvBadTypeRows) pvBadTypeRows->clear();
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
    // The fields no edit touches are written as the book holds them, leading apostrophe
    // and all.
    std::vector<CTransaction> vSourceAsBook(vSources.size());
    for (size_t j = 0; j < vSources.size(); ++j) vSourceAsBook[j].Copy(*vSources[j]);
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

    // Each row's edits against its baseline: the row as built, or, where a save back of it
    // has been undone since (the book holds again what that write overwrote), the baseline
    // of that write, so that the edits it wrote count again. Without built values the
    // book's transaction is the baseline.
    std::vector<TRowEdit> vEdit(vRows.size());
    std::vector<bool> vSourceUsed(vSources.size(), false);
    std::vector<long> vUnmatched, vBadType;
    for (long i = static_cast<long>(vRows.size()); i >= 1; --i) {
      if (i % 1000 == 0) CheckUserInterrupt("Interrupt the operation?");
      const size_t k = static_cast<size_t>(i - 1);
      const CTransaction& row = *vRows[k];
      if (vSourceOf[k] < 0) {
        // Edited here, but its transaction is no longer one of this Breakdown's.
        if (vKept[k] && !bBDSameValues(row, *vKept[k])) vUnmatched.push_back(row.lBdRow);
        continue;
      }
      const size_t j = static_cast<size_t>(vSourceOf[k]);
      vSourceUsed[j] = true;
      const CTransaction& src = *vSources[j];
      const CTransaction* pBase = vKept[k] ? vKept[k].get() : &src;
      if (const TKeptValues* pOverwritten = vKept[k] ? FindValues(OverwrittenSources(), vKept[k]) : nullptr;
          pOverwritten && bBDSameValues(src, pOverwritten->clsSource)) {
        pBase = &pOverwritten->clsBase;
      }
      vEdit[k] = RowEdit(row, *pBase, src);
      if (vEdit[k].bAnyEdit && bUnwritableType(row, src.lAccNumber == lAdj)) {
        vBadType.push_back(row.lBdRow);
        vEdit[k] = TRowEdit{};
        continue;
      }
      if (vKept[k] && vEdit[k].bAnyEdit) SetValues(SeenSources(), vKept[k], src, *pBase, row);
    }

    // The sides of one adjustment found on the sheet merge their shared edits; two sides
    // that edit one field to different values leave the adjustment unwritten.
    std::map<long, std::vector<size_t>> mSidesOfRow;
    for (size_t k = 0; k < vRows.size(); ++k) {
      if (vSourceOf[k] >= 0 && vSources[static_cast<size_t>(vSourceOf[k])]->lAccNumber == lAdj)
        mSidesOfRow[vSources[static_cast<size_t>(vSourceOf[k])]->lRow].push_back(k);
    }
    std::vector<CTransaction> vShared(vRows.size());  // the shared edits, as the plus side holds them
    for (const auto& [lRow, vSides] : mSidesOfRow) {
      CTransaction merged;
      std::array<bool, efCount> bSet{};
      bool bConflict = false;
      for (size_t k : vSides) {
        const TRowEdit& e = vEdit[k];
        bConflict = bConflict || e.bConflict;
        CTransaction side;
        side.Copy(*vRows[k]);
        side.sPeriod(vRows[k]->sPeriod());
        side.dAmount = dAsPlusSide(side.dAmount, vSources[static_cast<size_t>(vSourceOf[k])]->bAdjMinus);
        for (int f = 0; f < efCount; ++f) {
          if (!e.bEdited[f] || !bSharedBySides(f)) continue;
          if (bSet[f] && !bSameField(merged, side, f)) bConflict = true;
          CopyField(merged, side, f);
          bSet[f] = true;
        }
      }
      // A side with edits of its own carries the shared ones too; a side without them is
      // not written, and not named.
      for (size_t k : vSides) {
        TRowEdit& e = vEdit[k];
        const bool bOwnEdits = std::any_of(e.bEdited.begin(), e.bEdited.end(), [](bool b) { return b; });
        if (bConflict) {
          e.bConflict = bOwnEdits || e.bConflict;
          continue;
        }
        vShared[k].Copy(merged);
        vShared[k].sPeriod(merged.sPeriod());
        for (int f = 0; f < efCount; ++f) {
          if (bSet[f] && bOwnEdits) e.bEdited[f] = true;
        }
      }
    }

    auto colChanged = NewCollection<CTransaction>();
    for (size_t k = 0; k < vRows.size(); ++k) {
      const TRowEdit& e = vEdit[k];
      if (e.bConflict) {
        vUnmatched.push_back(vRows[k]->lBdRow);
        continue;
      }
      if (std::none_of(e.bEdited.begin(), e.bEdited.end(), [](bool b) { return b; })) continue;
      const size_t j = static_cast<size_t>(vSourceOf[k]);
      const bool bAdjustment = vSources[j]->lAccNumber == lAdj;
      auto rec = std::make_shared<CTransaction>();
      rec->Copy(vSourceAsBook[j]);
      for (int f = 0; f < efCount; ++f) {
        if (!e.bEdited[f]) continue;
        if (!bAdjustment || !bSharedBySides(f)) {
          CopyField(*rec, *vRows[k], f);
        } else {
          CopyField(*rec, vShared[k], f);
          if (f == efAmount) rec->dAmount = dAsPlusSide(rec->dAmount, rec->bAdjMinus);
        }
      }
      rec->sMemo = vRows[k]->sMemo;
      rec->lBdRow = vRows[k]->lBdRow;
      colChanged->Add(rec);
      vKeptOf.push_back(vKept[k]);
    }
    std::sort(vUnmatched.begin(), vUnmatched.end());
    std::sort(vBadType.begin(), vBadType.end());
    if (pvUnmatchedRows) *pvUnmatchedRows = vUnmatched;
    if (pvBadTypeRows) *pvBadTypeRows = vBadType;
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

void BDKeptRowWritten(const std::shared_ptr<CTransaction>& clsKept) {
  if (!clsKept) return;
  const TKeptValues* pSeen = FindValues(SeenSources(), clsKept);
  if (!pSeen) return;
  const TKeptValues seen = *pSeen;
  SetValues(OverwrittenSources(), clsKept, seen.clsSource, seen.clsBase, seen.clsShown);
  clsKept->Copy(seen.clsShown);
}

CollectionPtr<CTransaction> BDKeptRows(const std::shared_ptr<platform::Worksheet>& ws) {
  for (const auto& k : KeptSheets()) {
    if (k.wksSheet.lock() == ws) return k.colRows;
  }
  return nullptr;
}

}  // namespace velmora
