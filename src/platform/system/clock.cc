#include "platform/system/clock.h"

#include <time.h>

#include <cmath>

namespace platform {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long DaysFromCivil(long year, long month, long day) {
  year -= month <= 2;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long year_of_era = year - era * 400;
  const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

constexpr long kSerialEpochFromUnix = 25569;  // 1970-01-01 is serial 25569

struct LocalTime {
  tm fields;
  long nanoseconds;
};

LocalTime CurrentLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalTime local{};
  localtime_r(&now.tv_sec, &local.fields);
  local.nanoseconds = now.tv_nsec;
  return local;
}

double FractionOfDay(double serial) { return serial - std::floor(serial); }

}  // namespace

double LocalDateTimeSerial(int year, int month, int day, int hour, int minute, double second) {
  const double days = static_cast<double>(DaysFromCivil(year, month, day) + kSerialEpochFromUnix);
  return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double Clock::Date() { return std::floor(Now()); }

double SystemClock::Now() {
  const tm t = CurrentLocalTime().fields;
  return LocalDateTimeSerial(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

double SystemClock::UtcNow() {
  const time_t now = time(nullptr);
  tm t{};
  gmtime_r(&now, &t);
  return LocalDateTimeSerial(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

double SystemClock::Timer() {
  const LocalTime now = CurrentLocalTime();
  return now.fields.tm_hour * 3600.0 + now.fields.tm_min * 60.0 + now.fields.tm_sec + now.nanoseconds / 1e9;
}

double FakeClock::Now() {
  // Whole seconds, as the system clock gives them.
  return std::floor(serial_) + std::round(FractionOfDay(serial_) * 86400.0) / 86400.0;
}

double FakeClock::Timer() { return FractionOfDay(serial_) * 86400.0; }

}  // namespace platform
