// The run time's conversions between Variants, numbers, texts and dates, in one place.
//
// Two locales are in play. Formula text and everything stored in a file use the invariant
// locale ("." decimal, no grouping, ISO-like parsing). What the user sees and types, and
// the conversions the run time calls regional (CStr of a number, CDate of a text, CDbl of
// a text), follow a RegionalSettings, injectable and defaulting to English (United States).
//
// Failures raise ConversionError, which carries the run time's error number: 13 "Type
// mismatch", 6 "Overflow".
//
// Not thread-safe: the current regional settings are one global, like the user's.
#pragma once

#include <string>
#include <string_view>

#include "platform/values/host_error.h"
#include "platform/values/variant.h"

namespace platform {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct RegionalSettings {
  char decimal_separator = '.';
  char thousands_separator = ',';
  char date_separator = '/';
  DateOrder date_order = DateOrder::MonthDayYear;
  // Full and three-letter month names, January first.
  std::string month_names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
  std::string month_abbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string true_text = "True";    // CStr(True) in the run time
  std::string false_text = "False";  // CStr(False)
  // Full and three-letter day names, Sunday first (the "dddd" and "ddd" format codes).
  std::string day_names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::string day_abbreviations[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string currency_symbol = "$";  // read before or after an amount; used in implied formats
  bool twelve_hour_clock = true;      // CStr of a time: "1:45:00 PM" rather than "13:45:00"

  static const RegionalSettings& English();
};

// The regional settings the conversions use when none is passed. Tests and the host
// application may replace them; the returned reference stays valid until the next Set.
const RegionalSettings& CurrentRegionalSettings();
void SetRegionalSettings(const RegionalSettings& settings);

class ConversionError : public HostError {
 public:
  using HostError::HostError;
};

// The run time's conversions. Empty converts to "" / 0 / False; an error value and a
// block raise a type mismatch; texts are read with the regional settings.
std::string CStr(const Variant& value);
double CDbl(const Variant& value);
int32_t CLng(const Variant& value);  // rounds half to even; outside 32 bits: overflow
bool CBool(const Variant& value);    // numbers: non-zero is True; texts "True"/"False"
double CDate(const Variant& value);  // a date serial; texts in regional date order
// True converts to -1 wherever a Boolean becomes a number (CDbl, CLng, arithmetic).
inline double BooleanToNumber(bool b) { return b ? -1.0 : 0.0; }

// The run time's IsNumeric and IsDate on a Variant (texts read regionally).
bool IsNumericValue(const Variant& value);
bool IsDateValue(const Variant& value);

// Numbers in formula text and in files: invariant locale, at most 15 significant digits
// and the shortest such text ("0.1", "1E+20", "-3", "1.5E-07"), as the host writes them
// into formulas; 0.1+0.2 therefore writes as "0.3".
std::string FormatInvariant(double value);
// Parses an invariant number ("1.5", "-2E-3", ".5"); false when `text` is not one.
bool ParseInvariant(std::string_view text, double* value);

// The host's built-in short date (number format 14): a cell formatted with it shows its
// date in the regional order and separator, "1/15/2026" or "15/01/2026" or "15.01.2026".
inline constexpr std::string_view kRegionalShortDate = "m/d/yyyy";

// The regional short date as a number format code: "m/d/yyyy" for month-first settings,
// "dd/mm/yyyy" for day-first, "yyyy/mm/dd" for year-first, each with the regional date
// separator. CStr of a date and the host's implied format for a typed date use it.
std::string ShortDateFormat(const RegionalSettings& settings = CurrentRegionalSettings());

// A book's date system. A Date variant, and a book of the 1900 system, count days from
// 1899-12-30 as described below; a book of the 1904 system holds in its cells serials
// counted from 1904-01-01 (serial 0), so that the same day has a serial 1462 smaller there.
// Arithmetic in such a book works on its own serials; only where a serial becomes a
// calendar day (a date format, a Date handed to code) or a day becomes a serial (a typed
// date) does the system count.
enum class DateSystem { From1900, From1904 };
inline constexpr double kDays1900To1904 = 1462;
// The Date serial of the day `serial` counts in `system`, and back.
inline double DateSerialOf(double serial, DateSystem system) {
  return system == DateSystem::From1904 ? serial + kDays1900To1904 : serial;
}
inline double SystemSerialOf(double date_serial, DateSystem system) {
  return system == DateSystem::From1904 ? date_serial - kDays1900To1904 : date_serial;
}

// Dates: serial <-> calendar, with the host's serial 60 being 1900-02-29 for serials
// below 61, as the desktop spreadsheet counts them.
// Months and days out of range carry (month 13 is January of the next year, day 0 the
// last day of the previous month). Serial 0 is "1900-01-00", serial 1 1900-01-01; dates
// before it count back from there (serial -1 is 1899-12-30).
double DateSerial(int year, int month, int day);
// Hours, minutes and seconds as a fraction of a day; no wrapping at 24 hours.
double TimeSerial(int hour, int minute, double second);
// The calendar day of the whole part of `serial` (rounded down); 0 gives 1900, 1, 0.
void SplitDateSerial(double serial, int* year, int* month, int* day);
// The time of day of the fraction of `serial`, to the nearest second (a fraction that
// rounds to 24:00:00 gives 0:00:00).
void SplitTimeSerial(double serial, int* hour, int* minute, int* second);

// What the host does with text typed into a cell, or assigned to Value or Formula as a
// string: "=..." is a formula (returned as is, flagged), "'" keeps the rest as text,
// numeric text becomes a number (with grouping, a leading sign, a trailing %, a currency
// symbol, parentheses for negatives), date and time text becomes a Date, "TRUE"/"FALSE"
// Booleans, "#N/A" and the other error texts errors, and anything else stays text.
struct TypedEntry {
  bool is_formula = false;  // `value` then holds the formula text, "=" included
  Variant value;
  // A number format the host gives the cell when it converted the text ("0%",
  // "m/d/yyyy", "#,##0.00"...), or empty when the cell's format stays as it was.
  std::string implied_format;
};
TypedEntry ParseTypedEntry(std::string_view text, const RegionalSettings& settings = CurrentRegionalSettings());

// The host's display of a value under a number format code ("General", "0.00",
// "#,##0.00;[Red]-#,##0.00", "dd/mm/yyyy", "mmm yyyy", "@", quoted literals, sections
// for positive;negative;zero;text). What Range.Text shows, before column-width clipping.
// kRegionalShortDate shows as the regional short date. "General" shows at most 11
// characters: up to 11 integer digits and 10 digits in all, otherwise scientific
// ("1.23457E+12"); a Date variant under "General" shows as the short date (with " h:mm"
// when it has a time). Booleans show TRUE/FALSE, errors their text.
// Negative dates show "########". A fraction ("# ?/?", "?/8") shows the nearest fraction
// its denominator's placeholders allow (2.75 "2 3/4", 3 "3    "). Conditions ("[>100]")
// are not supported: sections are chosen by sign, and rounding is half away from zero on
// the 15 significant digits the host keeps.
std::string FormatValue(const Variant& value, std::string_view number_format,
                        const RegionalSettings& settings = CurrentRegionalSettings());
// The same for a value of a book in `dates`' system: its date formats show the day its
// serial counts there (serial 0 is 1904-01-01 in the 1904 system; negative serials show
// "########" in both). Times of day and elapsed times ("[h]") do not depend on the system.
std::string FormatValue(const Variant& value, std::string_view number_format, DateSystem dates,
                        const RegionalSettings& settings = CurrentRegionalSettings());

}  // namespace platform
