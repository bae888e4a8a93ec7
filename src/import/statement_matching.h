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
// The matcher keeps references to the statement's records; the collection it was made
// from is left alone until RemoveTakenFrom. Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/collection.h"
#include "foundation/records.h"

namespace velmora {

class StatementMatcher {
 public:
  explicit StatementMatcher(const Collection<CTransaction>& colStatement);

  // The transaction `row` duplicates, now taken; nullptr when none is left.
  std::shared_ptr<CTransaction> TakeMatch(const CTransaction& row);

  // Removes the taken transactions from the collection the matcher was made from, the
  // others keeping their order.
  void RemoveTakenFrom(Collection<CTransaction>& colStatement) const;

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
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  // Positions (0-based, ascending) of the transactions of one key, taken ones included
  // until they reach the end.
  using Bucket = std::vector<long>;

  void Add(Bucket& bucket, long lPosition) { bucket.push_back(lPosition); }
  // Indexes the transactions left by type and cents alone, when the first undated row
  // asks for them: most sheets have none.
  void IndexAnyDate();
  // The latest position in the bucket above lBest whose transaction `row` duplicates.
  long lLatestMatch(Bucket* bucket, const CTransaction& row, long lBest);

  std::vector<std::shared_ptr<CTransaction>> vTransactions_;
  std::vector<bool> vTaken_;
  std::unordered_map<std::string, Bucket> byID_;        // transactions with a statement ID
  std::unordered_map<Key, Bucket, KeyHash> byDate_;     // by type, cents and own date
  std::unordered_map<Key, Bucket, KeyHash> byAnyDate_;  // by type and cents, lDate NULL_LONG
  bool bAnyDateIndexed_ = false;
};

}  // namespace velmora
