#include "import/statement_matching.h"

#include <functional>

#include "foundation/types.h"
#include "foundation/utilities.h"

namespace velmora {
namespace {

// bCompare compares statement IDs only when both sides have one.
bool bStatementID(const std::string& sID) { return !sID.empty() && sID[0] == 'B'; }

// Amounts equal in cents compare equal; -0 and 0 are one key.
double dCents(double dAmount) { return RoundHalfEven(dAmount, 2) + 0.0; }

}  // namespace

size_t StatementMatcher::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<double>()(k.dCents);
  h = h * 31 + std::hash<long>()(k.enType);
  h = h * 31 + std::hash<long>()(k.lDate);
  return h * 2 + (k.bStatementID ? 1 : 0);
}

StatementMatcher::StatementMatcher(const Collection<CTransaction>& colStatement) {
  const auto n = static_cast<size_t>(colStatement.Count());
  vTransactions_.reserve(n);
  byID_.reserve(n);
  byDate_.reserve(n);
  for (const auto& t : colStatement) {
    const long lPosition = static_cast<long>(vTransactions_.size());
    vTransactions_.push_back(t);
    const bool bID = bStatementID(t->sID);
    if (bID) Add(byID_[t->sID], lPosition);
    Add(byDate_[Key{bID, t->enType, dCents(t->dAmount), t->lDate}], lPosition);
  }
  vTaken_.assign(n, false);
}

void StatementMatcher::IndexAnyDate() {
  if (bAnyDateIndexed_) return;
  bAnyDateIndexed_ = true;
  for (size_t k = 0; k < vTransactions_.size(); ++k) {
    if (vTaken_[k]) continue;
    const CTransaction& t = *vTransactions_[k];
    Add(byAnyDate_[Key{bStatementID(t.sID), t.enType, dCents(t.dAmount), NULL_LONG}], static_cast<long>(k));
  }
}

long StatementMatcher::lLatestMatch(Bucket* bucket, const CTransaction& row, long lBest) {
  if (bucket == nullptr) return lBest;
  // Taken positions at the end are dropped for good, so a bucket of identical
  // transactions matched one after another costs one step each.
  while (!bucket->empty() && vTaken_[static_cast<size_t>(bucket->back())]) bucket->pop_back();
  for (auto it = bucket->rbegin(); it != bucket->rend() && *it > lBest; ++it) {
    const auto k = static_cast<size_t>(*it);
    if (!vTaken_[k] && row.bCompare(*vTransactions_[k])) return *it;
  }
  return lBest;
}

std::shared_ptr<CTransaction> StatementMatcher::TakeMatch(const CTransaction& row) {
  auto find = [](auto& map, const auto& key) -> Bucket* {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
  };
  const bool bRowID = bStatementID(row.sID);
  const double dRowCents = dCents(row.dAmount);
  long lBest = -1;
  if (bRowID) lBest = lLatestMatch(find(byID_, row.sID), row, lBest);
  // A row with a statement ID compares by the other fields only with transactions
  // without one.
  for (const bool bID : {false, true}) {
    if (bID && bRowID) continue;
    if (row.lDate == NULL_LONG) {
      IndexAnyDate();
      lBest = lLatestMatch(find(byAnyDate_, Key{bID, row.enType, dRowCents, NULL_LONG}), row, lBest);
    } else {
      lBest = lLatestMatch(find(byDate_, Key{bID, row.enType, dRowCents, row.lDate}), row, lBest);
      lBest = lLatestMatch(find(byDate_, Key{bID, row.enType, dRowCents, NULL_LONG}), row, lBest);
    }
  }
  if (lBest < 0) return nullptr;
  vTaken_[static_cast<size_t>(lBest)] = true;
  return vTransactions_[static_cast<size_t>(lBest)];
}

void StatementMatcher::RemoveTakenFrom(Collection<CTransaction>& colStatement) const {
  std::vector<long> vPositions;
  for (size_t k = 0; k < vTaken_.size(); ++k) {
    if (vTaken_[k]) vPositions.push_back(static_cast<long>(k) + 1);
  }
  colStatement.RemovePositions(vPositions);
}

}  // namespace velmora
