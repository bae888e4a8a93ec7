/*
 * Checks LocalDateTimeSerial against fixed dates, then checks that FakeClock and SystemClock
 * report Now, Timer and Date in agreement with those serials.
 */
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

// Whole days count from 1899-12-30 and the time of day is the fraction, so 12:00 adds 0.5 and
// 06:00 adds 0.25 to the day's serial of 45292.
TEST(ClockTest, LocalDateTimeSerials) {
  struct Case {
    int year, month, day, hour, minute, second;
    double serial;
  };
  const Case kCases[] = {
      {1900, 3, 1, 0, 0, 0, 61},       {1970, 1, 1, 0, 0, 0, 25569},    {2000, 2, 29, 0, 0, 0, 36585},
      {2024, 1, 1, 12, 0, 0, 45292.5}, {2024, 1, 1, 6, 0, 0, 45292.25}, {2099, 12, 31, 0, 0, 0, 73050},
  };
  for (const auto& c : kCases) {
    EXPECT_DOUBLE_EQ(LocalDateTimeSerial(c.year, c.month, c.day, c.hour, c.minute, c.second), c.serial)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(ClockTest, FakeClockIsSetAndAdvancedByTheTest) {
  // At 23:59:58.6, Timer is 82800 + 3540 + 58.6 = 86398.6 while Now rounds to 59 seconds; two
  // seconds later the clock crosses midnight, so Date moves to the 18th and Timer restarts at 0.6.
  FakeClock clock(LocalDateTimeSerial(2024, 5, 17, 23, 59, 58.6));
  EXPECT_DOUBLE_EQ(clock.Now(), LocalDateTimeSerial(2024, 5, 17, 23, 59, 59));  // whole seconds
  EXPECT_NEAR(clock.Timer(), 86398.6, 1e-6);
  EXPECT_DOUBLE_EQ(clock.Date(), LocalDateTimeSerial(2024, 5, 17, 0, 0, 0));
  clock.AdvanceSeconds(2);
  EXPECT_DOUBLE_EQ(clock.Date(), LocalDateTimeSerial(2024, 5, 18, 0, 0, 0));
  EXPECT_NEAR(clock.Timer(), 0.6, 1e-6);
  clock.AdvanceDays(2);
  EXPECT_DOUBLE_EQ(clock.Date(), LocalDateTimeSerial(2024, 5, 20, 0, 0, 0));
  clock.Set(45292.75);
  EXPECT_DOUBLE_EQ(clock.Now(), 45292.75);
}

// The real time is unknown here, so only bounds and whole seconds are checked.
TEST(ClockTest, SystemClockAgreesWithItself) {
  SystemClock clock;
  const double now = clock.Now();
  EXPECT_GT(now, LocalDateTimeSerial(2020, 1, 1, 0, 0, 0));
  EXPECT_DOUBLE_EQ(now * 86400, std::round(now * 86400));  // whole seconds
  const double timer = clock.Timer();
  EXPECT_GE(timer, 0);
  EXPECT_LT(timer, 86400);
}

}  // namespace
}  // namespace platform
