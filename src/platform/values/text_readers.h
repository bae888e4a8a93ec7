// Readers for numbers and dates written as text, shared by the run time's conversions
// (lenient, as CDbl and CDate are) and the host's typed entry (strict: text that is not
// clearly a number or a date stays text). Internal to platform/values; other layers use
// conversions.h.
#pragma once

#include <string_view>

#include "platform/values/conversions.h"

namespace platform::values_internal {

std::string_view TrimSpaces(std::string_view text);

enum class ReadResult { Ok, NotRecognised, Overflow };

struct NumberTextOptions {
  // The host checks digit grouping ("1,234" but not "1,23"); the run time takes a
  // thousands separator anywhere after the first digit.
  bool strict_grouping = false;
  bool allow_percent = false;  // a trailing "%" divides by 100
};

struct NumberText {
  double value = 0;
  bool grouped = false;   // a thousands separator was present
  bool currency = false;  // the regional currency symbol was present
  bool percent = false;
  bool exponent = false;      // written with E
  bool has_decimals = false;  // digits after the decimal separator
};

// Reads a number written with the regional separators: surrounding spaces, a leading
// sign, the currency symbol before or after, parentheses for a negative amount.
ReadResult ReadNumberText(std::string_view text, const RegionalSettings& settings, const NumberTextOptions& options,
                          NumberText* number);

struct DateText {
  double serial = 0;
  bool has_date = false;
  bool has_time = false;
  bool month_name = false;  // the date was written with a month name ("15-Mar-2024")
  bool has_seconds = false;
  bool has_am_pm = false;
};

// Reads a date and/or a time: numeric dates in the regional order (a four-digit first
// part reads year first, as ISO dates are), dates with a month name ("12 Jan 2024",
// "Jan 12, 2024", "15-Mar-24"), times "13:45", "13:45:30", "1:45 PM", and a date
// followed by a time. Strict reading (the host) wants years from 1900 and the regional
// order only; lenient reading (the run time) takes years from 100 and tries the other
// orders when the regional one gives no valid date, and "." as a date separator.
bool ReadDateText(std::string_view text, const RegionalSettings& settings, bool lenient, DateText* date);

}  // namespace platform::values_internal

namespace platform::values_internal {

// Renders `serial` under a date/time format code (one section, no colour tags needed),
// whatever its sign: negative serials count back through the proleptic calendar. The
// public FormatValue shows "#" for negative dates instead; CStr uses this directly.
std::string FormatDateTimeCode(double serial, std::string_view code, const RegionalSettings& settings);

}  // namespace platform::values_internal
