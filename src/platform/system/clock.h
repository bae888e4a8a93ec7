// The clock: the current local date and time as the run time's serial numbers (days since
// 1899-12-30, the fraction being the time of day), and Timer, the seconds since midnight.
// Everything that needs the time asks a Clock, so that tests can set and advance it.
//
// Now has whole seconds, as the run time's Now does; Timer keeps fractions of a second.
// Not thread-safe.
#pragma once

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local date and time, to the whole second.
  virtual double Now() = 0;
  // Seconds since local midnight, with fractions.
  virtual double Timer() = 0;
  // The current date and time in UTC, to the whole second, for what records a moment for
  // readers anywhere (the time a file was saved).
  virtual double UtcNow() = 0;
  // Today's date: Now without its time of day.
  double Date();
};

// The system's local time.
class SystemClock : public Clock {
 public:
  double Now() override;
  double Timer() override;
  double UtcNow() override;
};

// A clock that stands still until a test moves it. Its local time is UTC.
class FakeClock : public Clock {
 public:
  // Starts at 2024-01-01 00:00:00.
  FakeClock() = default;
  explicit FakeClock(double serial) : serial_(serial) {}

  double Now() override;
  double Timer() override;
  double UtcNow() override { return Now(); }

  void Set(double serial) { serial_ = serial; }
  void AdvanceDays(double days) { serial_ += days; }
  void AdvanceSeconds(double seconds) { serial_ += seconds / 86400.0; }

 private:
  double serial_ = 45292.0;
};

// The serial of a local date and time in the Gregorian calendar, for dates from
// 1900-03-01 on (earlier serials count the host's fictitious 1900-02-29).
double LocalDateTimeSerial(int year, int month, int day, int hour, int minute, double second);

}  // namespace platform
