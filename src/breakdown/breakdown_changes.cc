#include "breakdown/breakdown_changes.h"

#include <algorithm>
#include <array>
#include <iterator>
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

// The fields a user edits on a Breakdown row. Every switch over them names each one, so
// that a field added here is a compiler warning wherever it is not yet handled.
enum TEditedField { efDate, efType, efDescription, efAmount, efPeriod, efCategory, efComments, efHighlight };
constexpr TEditedField kEditedFields[] = {efDate,   efType,     efDescription, efAmount,
                                          efPeriod, efCategory, efComments,    efHighlight};
// One flag per edited field, indexed by the field.
using TFieldFlags = std::array<bool, std::size(kEditedFields)>;

bool bAnyField(const TFieldFlags& flags) { return std::any_of(flags.begin(), flags.end(), [](bool b) { return b; }); }

// The two sides of an adjustment are one row of the Adjustments sheet: all but the category
// (and the type and comments, which an adjustment has not) is shared, the amount with the
// opposite sign on the minus side.
bool bSharedBySides(TEditedField f) { return f != efType && f != efCategory && f != efComments; }

bool bSameField(const CTransaction& a, const CTransaction& b, TEditedField f) {
  switch (f) {
    case efDate: return a.lDate == b.lDate;
    case efType: return a.enType == b.enType;
    case efDescription: return a.sDescription == b.sDescription;
    case efAmount: return dCents(a.dAmount) == dCents(b.dAmount);
    case efPeriod: return a.lPeriod() == b.lPeriod();
    case efCategory: return bSameCategory(a.sCategory, b.sCategory);
    case efComments: return a.sComments == b.sComments;
    case efHighlight: return a.bHighlight == b.bHighlight;
  }
  return false;  // not reached: every field is named above
}

void CopyField(CTransaction& to, const CTransaction& from, TEditedField f) {
  switch (f) {
    case efDate: to.lDate = from.lDate; return;
    case efType: to.enType = from.enType; return;
    case efDescription: to.sDescription = from.sDescription; return;
    case efAmount: to.dAmount = from.dAmount; return;
    case efPeriod: to.sPeriod(from.sPeriod()); return;
    case efCategory: to.sCategory = from.sCategory; return;
    case efComments: to.sComments = from.sComments; return;
    case efHighlight: to.bHighlight = from.bHighlight; return;
  }
}

// An amount as the plus side of its adjustment holds it.
double dAsPlusSide(double d, bool bAdjMinus) { return bAdjMinus && d != NULL_DOUBLE ? -d : d; }

// What a Breakdown row asks of its transaction. A field is edited when the row differs
// from what the sheet showed when built (the baseline) and from what the book holds now.
// Only edited fields are written, so that a change the book made since to another field
// keeps its place; where the book changed the edited field too, the row's value is
// written like any edit, once the user has seen the row and answered Yes.
struct TRowEdit {
  TFieldFlags bEdited{};
  bool bDiffersFromShown = false;  // whether or not the difference can be written
  // The other side of its adjustment edits one of their shared fields to another value:
  // the user must choose, so neither side is written.
  bool bSidesDisagree = false;
};

TRowEdit RowEdit(const CTransaction& row, const CTransaction& base, const CTransaction& src) {
  TRowEdit e;
  for (TEditedField f : kEditedFields) {
    if (bSameField(row, base, f)) continue;
    e.bDiffersFromShown = true;
    if (!bSameField(row, src, f)) e.bEdited[f] = true;
  }
  return e;
}

// A transaction's type the row cannot be written with: none of the three.
bool bUnwritableType(const CTransaction& row) { return row.enType == 0; }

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

// One Breakdown row in the comparison: the row, what it is paired with, and what it asks
// of its transaction.
struct TComparedRow {
  TransactionPtr clsRow;
  std::string sKey;        // its ID and account name
  TransactionPtr clsKept;  // its built values; null where not known
  long lSource = -1;       // its source in vSources; -1 for none
  TRowEdit udtEdit;
  CTransaction clsShared;  // an adjustment side's shared edits, as the plus side holds them
};

// One comparison of a Breakdown sheet's rows with the book's transactions, in four steps:
// pairing, each row's edits, the merging of an adjustment's sides, the records to write.
// The vectors indexed by source follow vSources.
struct TComparison {
  long lAdj = 0;  // the position of "<Adj>", the Adjustments sheet, in the account collection
  std::string sAdjName;
  std::vector<TComparedRow> vRows;
  std::vector<TransactionPtr> vSources;
  std::vector<std::string> vSourceKeys;
  // The fields no edit touches are written as the book holds them, leading apostrophe
  // and all.
  std::vector<CTransaction> vSourceAsBook;
  std::vector<long> vUnmatched, vBadType, vSidesDisagree;

  const CTransaction& Source(const TComparedRow& r) const { return *vSources[static_cast<size_t>(r.lSource)]; }
  bool bAdjustment(const TComparedRow& r) const { return r.lSource >= 0 && Source(r).lAccNumber == lAdj; }
};

// An adjustment side has no type and no comments of its own: the Adjustments sheet holds
// neither, so what its cells show is no edit.
void ReadAsAdjustmentSide(CTransaction& t) {
  t.enType = ttAccrual;
  t.sComments.clear();
}

// The same readings on every side: the sheet shows a text with a leading apostrophe
// without it, and an adjustment side has no type or comments of its own.
void ReadAsTheSheetShows(CTransaction& row, const std::string& sAdjName) {
  StripLeadingApostrophe(row.sCategory);
  if (row.sMemo == sAdjName) ReadAsAdjustmentSide(row);
}

TComparison StartComparison(const Collection<CTransaction>& colBreakdown, const Collection<CTransaction>& colSource,
                            const Collection<CAccount>& colAccounts) {
  TComparison c;
  c.lAdj = colAccounts.Count();
  c.sAdjName = c.lAdj > 0 ? colAccounts.Item(c.lAdj)->sName : std::string();
  auto accountName = [&](long k) { return k >= 1 && k <= c.lAdj ? colAccounts.Item(k)->sName : std::string(); };
  for (const auto& t : colBreakdown) {
    ReadAsTheSheetShows(*t, c.sAdjName);
    TComparedRow& r = c.vRows.emplace_back();
    r.clsRow = t;
    r.sKey = sKey(t->sID, t->sMemo);
  }
  c.vSources.assign(colSource.begin(), colSource.end());
  c.vSourceAsBook.resize(c.vSources.size());
  for (size_t j = 0; j < c.vSources.size(); ++j) {
    CTransaction& s = *c.vSources[j];
    c.vSourceAsBook[j].Copy(s);
    StripLeadingApostrophe(s.sDescription);
    StripLeadingApostrophe(s.sComments);
    if (s.lAccNumber == c.lAdj) ReadAsAdjustmentSide(s);
    c.vSourceKeys.push_back(sKey(s.sID, accountName(s.lAccNumber)));
  }
  return c;
}

std::vector<const CTransaction*> Pointers(const std::vector<TransactionPtr>& v) {
  std::vector<const CTransaction*> vPtrs;
  for (const auto& t : v) vPtrs.push_back(t.get());
  return vPtrs;
}

// Pairs each row with its built values, where they are kept, and with its source. A row
// stands for its source by what it held when built, where that is known.
void PairRows(TComparison& c, const CollectionPtr<CTransaction>& colKept) {
  std::vector<const CTransaction*> vMatchBy;
  std::vector<std::string> vRowKeys;
  for (const TComparedRow& r : c.vRows) {
    vMatchBy.push_back(r.clsRow.get());
    vRowKeys.push_back(r.sKey);
  }
  if (colKept) {
    std::vector<TransactionPtr> vKeptRows(colKept->begin(), colKept->end());
    std::vector<std::string> vKeptKeys;
    for (const auto& k : vKeptRows) {
      ReadAsTheSheetShows(*k, c.sAdjName);
      vKeptKeys.push_back(sKey(k->sID, k->sMemo));
    }
    const std::vector<long> vPair = PairByBestMatch(vMatchBy, vRowKeys, Pointers(vKeptRows), vKeptKeys);
    for (size_t k = 0; k < c.vRows.size(); ++k) {
      if (vPair[k] >= 0) c.vRows[k].clsKept = vKeptRows[static_cast<size_t>(vPair[k])];
      vMatchBy[k] = c.vRows[k].clsKept.get();
    }
  }
  const std::vector<long> vSourceOf = PairByBestMatch(vMatchBy, vRowKeys, Pointers(c.vSources), c.vSourceKeys);
  for (size_t k = 0; k < c.vRows.size(); ++k) c.vRows[k].lSource = vSourceOf[k];
}

// The baseline of a row's edits: the row as built, or, where a save back of it has been
// undone since (the book holds again what that write overwrote), the baseline of that
// write, so that the edits it wrote count again. Without built values the book's
// transaction is the baseline.
const CTransaction& Baseline(const TransactionPtr& clsKept, const CTransaction& src) {
  if (!clsKept) return src;
  const TKeptValues* pOverwritten = FindValues(OverwrittenSources(), clsKept);
  if (pOverwritten && bBDSameValues(src, pOverwritten->clsSource)) return pOverwritten->clsBase;
  return *clsKept;
}

// Each row's edits against its baseline, from the last row to the first. Rows edited
// whose transaction is no longer one of the Breakdown's, and edited rows of a type that
// cannot be written, are set aside to be named.
void FindEdits(TComparison& c) {
  for (long i = static_cast<long>(c.vRows.size()); i >= 1; --i) {
    if (i % 1000 == 0) CheckUserInterrupt("Interrupt the operation?");
    TComparedRow& r = c.vRows[static_cast<size_t>(i - 1)];
    const CTransaction& row = *r.clsRow;
    if (r.lSource < 0) {
      if (r.clsKept && !bBDSameValues(row, *r.clsKept)) c.vUnmatched.push_back(row.lBdRow);
      continue;
    }
    const CTransaction& src = c.Source(r);
    const CTransaction& base = Baseline(r.clsKept, src);
    r.udtEdit = RowEdit(row, base, src);
    if (r.udtEdit.bDiffersFromShown && bUnwritableType(row)) {
      c.vBadType.push_back(row.lBdRow);
      r.udtEdit = TRowEdit{};
      continue;
    }
    if (r.clsKept && r.udtEdit.bDiffersFromShown) SetValues(SeenSources(), r.clsKept, src, base, row);
  }
}

// The shared edits of the sides of one adjustment found on the sheet merge into each
// side's clsShared; two sides that edit one field to different values leave the
// adjustment unwritten. A side with edits of its own carries the shared ones too; a side
// without them is not written, and not named.
void MergeSides(const TComparison& c, const std::vector<TComparedRow*>& vSides) {
  CTransaction merged;
  TFieldFlags bSet{};
  bool bDisagree = false;
  for (const TComparedRow* r : vSides) {
    const TRowEdit& e = r->udtEdit;
    CTransaction side;
    side.Copy(*r->clsRow);
    side.sPeriod(r->clsRow->sPeriod());
    side.dAmount = dAsPlusSide(side.dAmount, c.Source(*r).bAdjMinus);
    for (TEditedField f : kEditedFields) {
      if (!e.bEdited[f] || !bSharedBySides(f)) continue;
      if (bSet[f] && !bSameField(merged, side, f)) bDisagree = true;
      CopyField(merged, side, f);
      bSet[f] = true;
    }
  }
  for (TComparedRow* r : vSides) {
    TRowEdit& e = r->udtEdit;
    const bool bOwnEdits = bAnyField(e.bEdited);
    if (bDisagree) {
      e.bSidesDisagree = bOwnEdits;
      continue;
    }
    r->clsShared.Copy(merged);
    r->clsShared.sPeriod(merged.sPeriod());
    for (TEditedField f : kEditedFields) {
      if (bSet[f] && bOwnEdits) e.bEdited[f] = true;
    }
  }
}

void MergeAdjustmentSides(TComparison& c) {
  std::map<long, std::vector<TComparedRow*>> mSidesOfRow;  // by the adjustment's row
  for (TComparedRow& r : c.vRows) {
    if (c.bAdjustment(r)) mSidesOfRow[c.Source(r).lRow].push_back(&r);
  }
  for (const auto& [lRow, vSides] : mSidesOfRow) MergeSides(c, vSides);
}

// The record to write for a row: its source as the book holds it with the edited fields
// laid over it.
TransactionPtr RecordToWrite(const TComparison& c, const TComparedRow& r) {
  const bool bAdjustment = c.bAdjustment(r);
  auto rec = std::make_shared<CTransaction>();
  rec->Copy(c.vSourceAsBook[static_cast<size_t>(r.lSource)]);
  for (TEditedField f : kEditedFields) {
    if (!r.udtEdit.bEdited[f]) continue;
    if (!bAdjustment || !bSharedBySides(f)) {
      CopyField(*rec, *r.clsRow, f);
    } else {
      CopyField(*rec, r.clsShared, f);
      if (f == efAmount) rec->dAmount = dAsPlusSide(rec->dAmount, rec->bAdjMinus);
    }
  }
  rec->sMemo = r.clsRow->sMemo;
  rec->lBdRow = r.clsRow->lBdRow;
  return rec;
}

// The records of the rows with edits, in sheet order, with their kept rows; the sides of
// an adjustment that disagree go to vSidesDisagree instead.
CollectionPtr<CTransaction> RecordsToWrite(TComparison& c, std::vector<TransactionPtr>& vKeptOf) {
  auto colChanged = NewCollection<CTransaction>();
  for (const TComparedRow& r : c.vRows) {
    const TRowEdit& e = r.udtEdit;
    if (e.bSidesDisagree) {
      c.vSidesDisagree.push_back(r.clsRow->lBdRow);
      continue;
    }
    if (!bAnyField(e.bEdited)) continue;
    colChanged->Add(RecordToWrite(c, r));
    vKeptOf.push_back(r.clsKept);
  }
  return colChanged;
}

CollectionPtr<CTransaction> UnpairedSources(const TComparison& c) {
  std::vector<bool> vPaired(c.vSources.size(), false);
  for (const TComparedRow& r : c.vRows) {
    if (r.lSource >= 0) vPaired[static_cast<size_t>(r.lSource)] = true;
  }
  auto colLeft = NewCollection<CTransaction>();
  for (size_t j = 0; j < c.vSources.size(); ++j) {
    if (!vPaired[j]) colLeft->Add(c.vSources[j]);
  }
  return colLeft;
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
                         std::vector<long>* pvBadTypeRows, std::vector<long>* pvDisagreeingSideRows) {
  vKeptOf.clear();
  if (pvUnmatchedRows) pvUnmatchedRows->clear();
  if (pvBadTypeRows) pvBadTypeRows->clear();
  if (pvDisagreeingSideRows) pvDisagreeingSideRows->clear();
  bool bStatus = false;
  const bool bOK = RunInErrorFrame(kModule, "bBDProcessTrnForDif", false, [&] {
    if (colBreakdown->Count() > 1000 && gxlApp) {
      gxlApp->SetStatusBar(platform::Variant("Analysing changes..."));
      bStatus = true;
    }
    TComparison c = StartComparison(*colBreakdown, *colSource, *colAccounts);
    PairRows(c, colKept);
    FindEdits(c);
    MergeAdjustmentSides(c);
    auto colChanged = RecordsToWrite(c, vKeptOf);
    std::sort(c.vUnmatched.begin(), c.vUnmatched.end());
    std::sort(c.vBadType.begin(), c.vBadType.end());
    std::sort(c.vSidesDisagree.begin(), c.vSidesDisagree.end());
    if (pvUnmatchedRows) *pvUnmatchedRows = c.vUnmatched;
    if (pvBadTypeRows) *pvBadTypeRows = c.vBadType;
    if (pvDisagreeingSideRows) *pvDisagreeingSideRows = c.vSidesDisagree;
    colBreakdown = colChanged;
    colSource = UnpairedSources(c);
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
