#include "import/statement_matching.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"

namespace velmora {
namespace {

// The comparison the matcher replaces: each row against the remaining transactions, the
// last first, the first it duplicates taken out.
std::vector<std::shared_ptr<CTransaction>> ScanEveryTransaction(const std::vector<std::shared_ptr<CTransaction>>& vRows,
                                                                Collection<CTransaction>& colStatement) {
  std::vector<std::shared_ptr<CTransaction>> vMatched;
  for (const auto& row : vRows) {
    std::shared_ptr<CTransaction> match;
    for (long k = colStatement.Count(); k >= 1; --k) {
      if (row->bCompare(*colStatement.Item(k))) {
        match = colStatement.Item(k);
        colStatement.Remove(k);
        break;
      }
    }
    vMatched.push_back(match);
  }
  return vMatched;
}

std::vector<std::shared_ptr<CTransaction>> UseMatcher(const std::vector<std::shared_ptr<CTransaction>>& vRows,
                                                      Collection<CTransaction>& colStatement) {
  StatementMatcher matcher(colStatement);
  std::vector<std::shared_ptr<CTransaction>> vMatched;
  for (const auto& row : vRows) vMatched.push_back(matcher.TakeMatch(*row));
  const CollectionPtr<CTransaction> colRemaining = matcher.Remaining();
  colStatement = *colRemaining;
  return vMatched;
}

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  size_t Below(size_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<size_t>(state_ % n);
  }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(v.size())];
  }

 private:
  uint64_t state_;
};

// What a statement may hold: most statements mix every kind, but one from a bank has
// only statement IDs and dates, and one typed in may have no statement ID at all.
struct StatementShape {
  bool bWithID = true;
  bool bWithoutID = true;
  bool bUndated = true;
};

// Few distinct values of every compared field, so that duplicates abound: statement IDs
// shared by several transactions, rows with and without them, amounts equal only in cents
// (and 0 against -0), undated rows and transactions, texts contained in other letter case.
std::shared_ptr<CTransaction> RandomTransaction(Random& rnd, bool bRow, const StatementShape& shape = {}) {
  static const std::vector<std::string> kIDs = {"B1", "B2", "B3", "M20240101000001", "", "", ""};
  static const std::vector<std::string> kStatementIDs = {"B1", "B2", "B3"};
  static const std::vector<std::string> kOtherIDs = {"M20240101000001", ""};
  static const std::vector<long> kTypes = {ttBankStatement, ttBankStatement, ttUncleared};
  static const std::vector<double> kAmounts = {10, 10.001, 9.999, 0, -0.0, 0.004, 1.005, 1.015};
  static const std::vector<long> kDates = {45292, 45293, 45294, NULL_LONG};
  static const std::vector<long> kDays = {45292, 45293, 45294};
  static const std::vector<std::string> kDescriptions = {"", "", "", "Coffee shop", "RENT to landlord"};
  static const std::vector<std::string> kNames = {"", "", "", "shop", "Rent", "landlord"};
  auto t = std::make_shared<CTransaction>();
  t->sID = bRow || (shape.bWithID && shape.bWithoutID) ? rnd.Pick(kIDs)
           : shape.bWithID                             ? rnd.Pick(kStatementIDs)
                                                       : rnd.Pick(kOtherIDs);
  t->enType = rnd.Pick(kTypes);
  t->dAmount = rnd.Pick(kAmounts);
  t->lDate = bRow || shape.bUndated ? rnd.Pick(kDates) : rnd.Pick(kDays);
  // Rows mostly carry descriptions and statement transactions names and memos, but either
  // may carry both.
  t->sDescription = bRow || rnd.Below(5) == 0 ? rnd.Pick(kDescriptions) : "";
  t->sName = !bRow || rnd.Below(5) == 0 ? rnd.Pick(kNames) : "";
  t->sMemo = !bRow && rnd.Below(3) == 0 ? rnd.Pick(kNames) : "";
  return t;
}

TEST(StatementMatcherTest, TakesWhatComparingWithEveryRemainingTransactionTakes) {
  long nAllMatches = 0;
  for (uint64_t seed = 1; seed <= 2000; ++seed) {
    Random rnd(seed);
    const size_t nRows = rnd.Below(40);
    const size_t nStatement = rnd.Below(40);
    StatementShape shape;
    if (seed % 3 != 0) (seed % 3 == 1 ? shape.bWithoutID : shape.bWithID) = false;
    shape.bUndated = seed % 2 == 0;
    std::vector<std::shared_ptr<CTransaction>> vRows;
    for (size_t i = 0; i < nRows; ++i) vRows.push_back(RandomTransaction(rnd, true));
    Collection<CTransaction> colScanned;
    for (size_t i = 0; i < nStatement; ++i) colScanned.Add(RandomTransaction(rnd, false, shape));
    Collection<CTransaction> colIndexed = colScanned;

    const auto vExpected = ScanEveryTransaction(vRows, colScanned);
    const auto vMatched = UseMatcher(vRows, colIndexed);
    long nMatches = 0;
    for (size_t i = 0; i < nRows; ++i) {
      EXPECT_EQ(vMatched[i], vExpected[i]) << "seed " << seed << ", row " << i;
      nMatches += vExpected[i] != nullptr;
    }
    ASSERT_EQ(colIndexed.Count(), colScanned.Count()) << "seed " << seed;
    for (long k = 1; k <= colScanned.Count(); ++k)
      EXPECT_EQ(colIndexed.Item(k), colScanned.Item(k)) << "seed " << seed << ", remaining " << k;
    EXPECT_EQ(colScanned.Count(), static_cast<long>(nStatement) - nMatches);
    nAllMatches += nMatches;
  }
  EXPECT_GT(nAllMatches, 10000) << "the cases must match often for the comparison to say much";
}

}  // namespace
}  // namespace velmora
