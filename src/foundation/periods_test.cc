#include "foundation/periods.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/values/conversions.h"

namespace velmora {
namespace {

TEST(PeriodsTest, NamesToNumbers) {
  struct Case {
    const char* name;
    long period;
  };
  const Case kCases[] = {
      {"2000 Jan", 24000}, {"2000 Dec", 24011},
      {"2001 Jan", 24012}, {"2011 Mar", 24134},
      {"2011 mar", 24134},                       // month compared without regard to case
      {"2011 MAR", 24134}, {"2011-Mar", 24134},  // the fifth character is not examined
      {"0001 Jan", 12},    {"2011 Mar ", -1},    // nine characters
      {"20x1 Mar", -1},                          // a letter inside the year
      {"2011 Mrz", -1},                          // no month name
      {"2011 March", -1},  {"", -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(lPeriodFromName(c.name), c.period) << "'" << c.name << "'";
}

TEST(PeriodsTest, NumbersToNames) {
  struct Case {
    long period;
    const char* name;
  };
  const Case kCases[] = {
      {24000, "2000 Jan"},
      {24011, "2000 Dec"},
      {24012, "2001 Jan"},
      {24134, "2011 Mar"},
      {12, "0001 Jan"},
      {1, "0000 Feb"},
      {0, ""},
      {-5, ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(sPeriodName(c.period), c.name) << c.period;
}

TEST(PeriodsTest, NamesAndNumbersRoundTripAcrossYears) {
  for (long period = 23988; period <= 24036; ++period) {
    EXPECT_EQ(lPeriodFromName(sPeriodName(period)), period) << period;
  }
}

// The counter and its day as the technical sheet keeps them.
class FakeCounterStore : public TechIDCounterStore {
 public:
  long lStoredDate() override { return date; }
  long lStoredCounter() override { return counter; }
  void Store(long lCounter, long lDate) override {
    counter = lCounter;
    date = lDate;
  }
  long date = 0;
  long counter = 0;
};

// How the commands that create rows use the services: the counter of the day, one ID per
// new row, then the counter stored with the day.
std::vector<std::string> NewIDs(FakeCounterStore& store, long day, int count, bool automatic) {
  long counter = lGetTechIDCounter(day, store);
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) ids.push_back(sNewTechID(day, counter, automatic));
  SetTechIDCounter(counter, day, store);
  return ids;
}

TEST(PeriodsTest, TechnicalIDsContinueWithinADayAndRestartAfterMidnight) {
  const long may12 = static_cast<long>(platform::DateSerial(2011, 5, 12));
  FakeCounterStore store;
  EXPECT_EQ(NewIDs(store, may12, 2, false), (std::vector<std::string>{"M20110512000000", "M20110512000001"}));
  EXPECT_EQ(NewIDs(store, may12, 1, true), (std::vector<std::string>{"A20110512000002"}));
  EXPECT_EQ(store.counter, 3);

  // The first command after midnight starts the new day's count at zero.
  EXPECT_EQ(NewIDs(store, may12 + 1, 1, false), (std::vector<std::string>{"M20110513000000"}));
  EXPECT_EQ(store.date, may12 + 1);
  EXPECT_EQ(store.counter, 1);

  // A stored day later than today (a clock set back) keeps its counter.
  EXPECT_EQ(lGetTechIDCounter(may12, store), 1);
}

TEST(PeriodsTest, TechnicalIDsAcrossYearEndAndBeyondSixDigits) {
  const long dec31 = static_cast<long>(platform::DateSerial(2010, 12, 31));
  long counter = 7;
  EXPECT_EQ(sNewTechID(dec31, counter, false), "M20101231000007");
  EXPECT_EQ(counter, 8);
  counter = 1234567;
  EXPECT_EQ(sNewTechID(dec31 + 1, counter, true), "A201101011234567");
}

}  // namespace
}  // namespace velmora
