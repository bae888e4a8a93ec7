/*
 * Matches data-sheet rows to statement transactions through three flat hash indexes: by statement
 * ID, by key with its own date, and by key with any date. An index is built only when a row first
 * needs it, and holds only the transactions not yet taken at that moment. TakeMatch looks up the
 * row's ID group and then its key groups, keeps the highest position that bCompare accepts, and
 * marks it in vTaken_. Both the later lookups and Remaining read vTaken_, so Remaining gives what
 * is left after all the TakeMatch calls so far.
 */
#include "import/statement_matching.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "foundation/transaction_compare.h"
#include "foundation/types.h"
#include "foundation/utilities.h"

namespace velmora {
namespace {

// Amounts equal in cents compare equal; -0 and 0 are one key.
double dCents(double dAmount) { return RoundHalfEven(dAmount, 2) + 0.0; }

// Spreads every bit of x over the whole word: the table takes its slot from the low bits,
// and amounts, types and dates differ mostly in a few bits each.
uint64_t Mix(uint64_t x) {
  // Each xor-shift and each multiply by an odd constant is invertible on 64 bits, so distinct
  // inputs keep distinct outputs.
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

}  // namespace

uint64_t StatementMatcher::Hash(const Key& k) {
  // dCents never yields -0, so equal amounts in cents have equal bit patterns and hash alike.
  uint64_t h = Mix(std::bit_cast<uint64_t>(k.dCents));
  h = Mix(h ^ static_cast<uint64_t>(k.enType));
  h = Mix(h ^ static_cast<uint64_t>(k.lDate));
  // The ID flag only flips the low bit, so two such keys may probe neighbouring slots; Find still
  // tells them apart by the full hash and the key.
  return h ^ (k.bStatementID ? 1 : 0);
}

uint64_t StatementMatcher::Hash(std::string_view sID) { return std::hash<std::string_view>()(sID); }

template <class HashOf, class SameKey>
void StatementMatcher::Index::Build(size_t nPositions, HashOf hashOf, SameKey sameKey) {
  // Doubling until the table has at least twice as many slots as positions keeps it at most half
  // full, so every probe reaches an empty slot. For example, 20 positions give 64 slots, because
  // 32 < 40.
  size_t nSlots = 16;
  while (nSlots < 2 * nPositions) nSlots *= 2;
  const size_t lMask = nSlots - 1;
  vSlots_.assign(nSlots, kEmpty);
  vGroups_.clear();
  // Each position's group, counted first so that the groups' positions can be laid out
  // one after another in a single array.
  std::vector<uint32_t> vGroupOf(nPositions, kEmpty);
  for (size_t k = 0; k < nPositions; ++k) {
    uint64_t hash = 0;
    // A rejected position (taken, or without an ID for kByID) gets no group and keeps kEmpty in
    // vGroupOf.
    if (!hashOf(k, hash)) continue;
    size_t i = hash & lMask;
    while (vSlots_[i] != kEmpty) {
      const Group& g = vGroups_[vSlots_[i]];
      // The cheap hash test runs before sameKey, and lFirst stands for the group's key.
      if (g.hash == hash && sameKey(g.lFirst, k)) break;
      i = (i + 1) & lMask;
    }
    if (vSlots_[i] == kEmpty) {
      vSlots_[i] = static_cast<uint32_t>(vGroups_.size());
      vGroups_.push_back(Group{hash, static_cast<uint32_t>(k), 0, 0});
    }
    vGroupOf[k] = vSlots_[i];
    ++vGroups_[vSlots_[i]].lEnd;  // the count, for now
  }
  // Turns the counts into offsets: counts 2 and 1 give [0,2) and [2,3). lEnd then restarts at
  // lBegin and advances as positions are placed.
  uint32_t lBegin = 0;
  for (Group& g : vGroups_) {
    const uint32_t nCount = g.lEnd;
    g.lBegin = g.lEnd = lBegin;
    lBegin += nCount;
  }
  vPositions_.resize(lBegin);
  // Placing positions in ascending k keeps each group ascending, which lLatestMatch needs when it
  // scans from the end.
  for (size_t k = 0; k < nPositions; ++k) {
    if (vGroupOf[k] != kEmpty) vPositions_[vGroups_[vGroupOf[k]].lEnd++] = static_cast<uint32_t>(k);
  }
}

template <class HasKey>
StatementMatcher::Index::Group* StatementMatcher::Index::Find(uint64_t hash, HasKey hasKey) {
  // An index that was never built finds nothing.
  if (vSlots_.empty()) return nullptr;
  const size_t lMask = vSlots_.size() - 1;
  for (size_t i = hash & lMask; vSlots_[i] != kEmpty; i = (i + 1) & lMask) {
    Group& g = vGroups_[vSlots_[i]];
    if (g.hash == hash && hasKey(g.lFirst)) return &g;
  }
  return nullptr;
}

StatementMatcher::Key StatementMatcher::KeyOf(size_t k, bool bAnyDate) const {
  const CTransaction& t = *vTransactions_[k];
  // Putting NULL_LONG in place of the date lets every date of one ID flag, type and amount share a
  // group.
  return Key{bHasStatementID(t.sID), t.enType, dCents(t.dAmount), bAnyDate ? NULL_LONG : t.lDate};
}

StatementMatcher::StatementMatcher(const Collection<CTransaction>& colStatement) : colStatement_(colStatement) {
  vTransactions_.reserve(static_cast<size_t>(colStatement.Count()));
  for (const auto& t : colStatement) {
    vTransactions_.push_back(t.get());
    bHasID_[bHasStatementID(t->sID)] = true;
    bHasUndated_ = bHasUndated_ || t->lDate == NULL_LONG;
  }
  vTaken_.assign(vTransactions_.size(), false);
}

StatementMatcher::Index& StatementMatcher::Indexed(By by) {
  Index& index = indexes_[by];
  // An index is built once; positions taken later stay in its groups and are skipped through
  // vTaken_.
  if (bIndexed_[by]) return index;
  bIndexed_[by] = true;
  const size_t n = vTransactions_.size();
  if (by == kByID) {
    index.Build(
        n,
        [&](size_t k, uint64_t& hash) {
          if (vTaken_[k] || !bHasStatementID(vTransactions_[k]->sID)) return false;
          hash = Hash(vTransactions_[k]->sID);
          return true;
        },
        [&](size_t a, size_t b) { return vTransactions_[a]->sID == vTransactions_[b]->sID; });
  } else {
    const bool bAnyDate = by == kByAnyDate;
    index.Build(
        n,
        [&](size_t k, uint64_t& hash) {
          if (vTaken_[k]) return false;
          hash = Hash(KeyOf(k, bAnyDate));
          return true;
        },
        [&](size_t a, size_t b) { return KeyOf(a, bAnyDate) == KeyOf(b, bAnyDate); });
  }
  return index;
}

long StatementMatcher::lLatestMatch(Index& index, Index::Group* group, const CTransaction& row, long lBest) {
  if (group == nullptr) return lBest;
  // Taken positions at the end are dropped for good, so a group of identical
  // transactions matched one after another costs one step each.
  while (group->lEnd > group->lBegin && vTaken_[index.Position(group->lEnd - 1)]) --group->lEnd;
  // Scanning downwards, the first accepted position is the group's highest, and nothing at or
  // below lBest can beat the match already found.
  for (uint32_t k = group->lEnd; k > group->lBegin; --k) {
    const uint32_t lPosition = index.Position(k - 1);
    if (static_cast<long>(lPosition) <= lBest) break;
    if (!vTaken_[lPosition] && row.bCompare(*vTransactions_[lPosition])) return lPosition;
  }
  return lBest;
}

std::shared_ptr<CTransaction> StatementMatcher::TakeMatch(const CTransaction& row) {
  const bool bRowID = bHasStatementID(row.sID);
  const double dRowCents = dCents(row.dAmount);
  long lBest = -1;
  // The ID lookup runs first, and only when both the row and the statement have IDs.
  if (bRowID && bHasID_[true]) {
    Index& byID = Indexed(kByID);
    auto* group = byID.Find(Hash(row.sID), [&](uint32_t k) { return vTransactions_[k]->sID == row.sID; });
    lBest = lLatestMatch(byID, group, row, lBest);
  }
  auto latest = [&](By by, const Key& key) {
    Index& index = Indexed(by);
    const bool bAnyDate = by == kByAnyDate;
    auto* group = index.Find(Hash(key), [&](uint32_t k) { return KeyOf(k, bAnyDate) == key; });
    lBest = lLatestMatch(index, group, row, lBest);
  };
  // A row with a statement ID compares by the other fields only with transactions
  // without one.
  for (const bool bID : {false, true}) {
    // Skips transaction kinds the statement lacks, and skips those with IDs when the row has one.
    if ((bID && bRowID) || !bHasID_[bID]) continue;
    if (row.lDate == NULL_LONG) {
      latest(kByAnyDate, Key{bID, row.enType, dRowCents, NULL_LONG});
    } else {
      latest(kByDate, Key{bID, row.enType, dRowCents, row.lDate});
      // A dated row may also duplicate an undated transaction; bCompare decides.
      if (bHasUndated_) latest(kByDate, Key{bID, row.enType, dRowCents, NULL_LONG});
    }
  }
  if (lBest < 0) return nullptr;
  vTaken_[static_cast<size_t>(lBest)] = true;
  // Collection items are 1-based.
  return colStatement_.Item(lBest + 1);
}

CollectionPtr<CTransaction> StatementMatcher::Remaining() const {
  auto colRemaining = NewCollection<CTransaction>();
  colRemaining->Reserve(static_cast<long>(std::count(vTaken_.begin(), vTaken_.end(), false)));
  size_t k = 0;
  // Relies on colStatement_ iterating in the same order vTransactions_ was filled.
  for (const auto& t : colStatement_) {
    if (!vTaken_[k++]) colRemaining->Add(t);
  }
  return colRemaining;
}

}  // namespace velmora
