// A StatementMatcher finds the statement transaction each data-sheet row duplicates
// (CTransaction::bCompare), as the load analysis asks for it row after row, and takes
// that transaction out of the statement so that no other row can match it again. Of
// several transactions a row duplicates, the one latest in the statement's order is
// taken. The matcher gives the same answers as comparing the row with every remaining
// transaction from the last to the first, but indexes the statement by ID and by type,
// amount in cents and date, so that a row is compared only with the transactions that
// could be its duplicate: a sheet and a statement of n rows each take about n steps
// instead of n².
//
// The indexes are flat (one array of positions, grouped by key, found through an
// open-addressing table of groups), so that building them costs a few allocations
// whatever the statement's size, not one or two per transaction.
//
// The matcher keeps references to the statement's records; the collection it was made
// from must outlive it and is left alone. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/collection.h"
#include "foundation/records.h"

namespace velmora {

class StatementMatcher {
 public:
  explicit StatementMatcher(const Collection<CTransaction>& colStatement);

  // The transaction `row` duplicates, now taken; nullptr when none is left.
  std::shared_ptr<CTransaction> TakeMatch(const CTransaction& row);

  // The transactions not taken, in the statement's order, in a new collection.
  CollectionPtr<CTransaction> Remaining() const;

 private:
  // The fields bCompare requires equal outside an ID match, with whether the transaction
  // has a statement ID (a B-ID row compares only by ID with those).
  struct Key {
    bool bStatementID;
    long enType;
    double dCents;  // the amount rounded to cents, never -0
    long lDate;     // NULL_LONG: any date (undated, or the key of all dates)
    bool operator==(const Key&) const = default;
  };
  static uint64_t Hash(const Key& k);
  static uint64_t Hash(std::string_view sID);

  // Positions (0-based) of the statement grouped by key, each group ascending, and an
  // open-addressing table that finds a group by its key's hash. A group keeps its taken
  // positions until they reach its end.
  class Index {
   public:
    struct Group {
      uint64_t hash;
      uint32_t lFirst;  // the group's first position, which stands for its key
      uint32_t lBegin;  // the group's positions: vPositions_[lBegin, lEnd)
      uint32_t lEnd;    // drops as taken positions at the end go
    };
    // Indexes the positions 0..nPositions-1 for which hashOf(position, hash) is true;
    // sameKey(a, b) says whether two indexed positions have one key.
    template <class HashOf, class SameKey>
    void Build(size_t nPositions, HashOf hashOf, SameKey sameKey);
    // The group of the key with this hash whose first position hasKey accepts; nullptr
    // when none.
    template <class HasKey>
    Group* Find(uint64_t hash, HasKey hasKey);
    uint32_t Position(uint32_t k) const { return vPositions_[k]; }

   private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    std::vector<uint32_t> vSlots_;  // group numbers; a power of two, at most half used
    std::vector<Group> vGroups_;
    std::vector<uint32_t> vPositions_;
  };

  // The index of statement IDs, of keys with their own dates, or of keys of any date,
  // built when the first row asks for it, of the transactions not taken by then. Each
  // costs memory in proportion to the statement, and most loads need one or two: rows
  // loaded from a bank before compare by ID, and only undated rows ask for any date.
  enum By { kByID, kByDate, kByAnyDate, kIndexes };
  Index& Indexed(By by);
  // The latest position in the group above lBest whose transaction `row` duplicates.
  long lLatestMatch(Index& index, Index::Group* group, const CTransaction& row, long lBest);
  Key KeyOf(size_t k, bool bAnyDate) const;

  const Collection<CTransaction>& colStatement_;
  std::vector<const CTransaction*> vTransactions_;
  std::vector<bool> vTaken_;
  Index indexes_[kIndexes];
  bool bIndexed_[kIndexes] = {false, false, false};
  // Whether the statement has transactions with a statement ID ([true]) and without one
  // ([false]), and undated ones: a key no transaction has is not looked up.
  bool bHasID_[2] = {false, false};
  bool bHasUndated_ = false;
};

}  // namespace velmora
