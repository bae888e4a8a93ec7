#include "platform/values/conversions.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "platform/values/text.h"
#include "platform/values/text_readers.h"

namespace platform {

using values_internal::ReadResult;

const RegionalSettings& RegionalSettings::English() {
  static const RegionalSettings english;
  return english;
}

namespace {

RegionalSettings& MutableCurrentSettings() {
  static RegionalSettings current = RegionalSettings::English();
  return current;
}

[[noreturn]] void ThrowTypeMismatch() { throw ConversionError(kErrTypeMismatch, "Type mismatch"); }
[[noreturn]] void ThrowOverflow() { throw ConversionError(kErrOverflow, "Overflow"); }

// The run time's date range: 1 January 100 to 31 December 9999.
constexpr double kMinDateSerial = -657434;
constexpr double kMaxDateSerial = 2958465;

// Days from 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
long DaysFromCivil(long y, long m, long d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long z, int* year, int* month, int* day) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

// Days since 1899-12-30 in the true calendar: the run time's count, which agrees with
// the host's serials from 1900-03-01 on.
const long kEpoch = DaysFromCivil(1899, 12, 30);

// The host's serial of the first day of a month: one less than the true count before
// March 1900, because the host counts a 29 February 1900.
long FirstOfMonthSerial(long year, long month) {
  long days = DaysFromCivil(year, month, 1) - kEpoch;
  return days < 61 ? days - 1 : days;
}

double ToDouble(const Variant& value) {
  switch (value.Type()) {
    case VarType::Empty: return 0;
    case VarType::Double:
    case VarType::Date: return value.Number();
    case VarType::Boolean: return BooleanToNumber(value.Boolean());
    case VarType::String: {
      values_internal::NumberText number;
      switch (values_internal::ReadNumberText(value.String(), CurrentRegionalSettings(), {}, &number)) {
        case ReadResult::Ok: return number.value;
        case ReadResult::Overflow: ThrowOverflow();
        case ReadResult::NotRecognised: break;
      }
      ThrowTypeMismatch();
    }
    case VarType::Error:
    case VarType::Array: break;
  }
  ThrowTypeMismatch();
}

std::string DateToString(double serial, const RegionalSettings& settings) {
  const char* time_code = settings.twelve_hour_clock ? "h:mm:ss AM/PM" : "hh:mm:ss";
  double whole = std::floor(serial);
  bool has_time = serial != whole;
  // The run time shows a date without a day part (serial 0 to 1) as a time only.
  if (whole == 0) return values_internal::FormatDateTimeCode(serial, time_code, settings);
  std::string code = ShortDateFormat(settings);
  if (has_time) code += std::string(" ") + time_code;
  return values_internal::FormatDateTimeCode(serial, code, settings);
}

}  // namespace

const RegionalSettings& CurrentRegionalSettings() { return MutableCurrentSettings(); }

void SetRegionalSettings(const RegionalSettings& settings) { MutableCurrentSettings() = settings; }

std::string ShortDateFormat(const RegionalSettings& settings) {
  const char sep = settings.date_separator;
  switch (settings.date_order) {
    case DateOrder::MonthDayYear: return fmt::format("m{0}d{0}yyyy", sep);
    case DateOrder::DayMonthYear: return fmt::format("dd{0}mm{0}yyyy", sep);
    case DateOrder::YearMonthDay: return fmt::format("yyyy{0}mm{0}dd", sep);
  }
  return "m/d/yyyy";
}

std::string CStr(const Variant& value) {
  const RegionalSettings& settings = CurrentRegionalSettings();
  switch (value.Type()) {
    case VarType::Empty: return "";
    case VarType::String: return value.String();
    case VarType::Boolean: return value.Boolean() ? settings.true_text : settings.false_text;
    case VarType::Double: {
      std::string text = FormatInvariant(value.Number());
      for (char& c : text) {
        if (c == '.') c = settings.decimal_separator;
      }
      return text;
    }
    case VarType::Date: return DateToString(value.DateValue(), settings);
    case VarType::Error:
    case VarType::Array: break;
  }
  ThrowTypeMismatch();
}

double CDbl(const Variant& value) { return ToDouble(value); }

int32_t CLng(const Variant& value) {
  double number = ToDouble(value);
  // nearbyint rounds half to even in the default rounding mode, as the run time does.
  double rounded = std::nearbyint(number);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) ThrowOverflow();
  return static_cast<int32_t>(rounded);
}

bool CBool(const Variant& value) {
  if (value.IsString()) {
    const RegionalSettings& settings = CurrentRegionalSettings();
    std::string_view text = values_internal::TrimSpaces(value.String());
    if (EqualsIgnoringCase(text, "True") || EqualsIgnoringCase(text, settings.true_text)) return true;
    if (EqualsIgnoringCase(text, "False") || EqualsIgnoringCase(text, settings.false_text)) return false;
  }
  if (value.IsBoolean()) return value.Boolean();
  return ToDouble(value) != 0;
}

double CDate(const Variant& value) {
  double serial;
  switch (value.Type()) {
    case VarType::String: {
      values_internal::DateText date;
      if (!values_internal::ReadDateText(value.String(), CurrentRegionalSettings(), true, &date)) {
        ThrowTypeMismatch();
      }
      return date.serial;
    }
    case VarType::Error:
    case VarType::Array: ThrowTypeMismatch();
    default: serial = ToDouble(value); break;
  }
  if (serial < kMinDateSerial || serial >= kMaxDateSerial + 1) ThrowOverflow();
  return serial;
}

bool IsNumericValue(const Variant& value) {
  switch (value.Type()) {
    case VarType::Empty:
    case VarType::Double:
    case VarType::Boolean: return true;
    case VarType::String: {
      values_internal::NumberText number;
      return values_internal::ReadNumberText(value.String(), CurrentRegionalSettings(), {}, &number) == ReadResult::Ok;
    }
    // The run time's IsNumeric is False for a date, an error value and an array.
    case VarType::Date:
    case VarType::Error:
    case VarType::Array: return false;
  }
  return false;
}

bool IsDateValue(const Variant& value) {
  if (value.IsDate()) return true;
  if (!value.IsString()) return false;
  values_internal::DateText date;
  return values_internal::ReadDateText(value.String(), CurrentRegionalSettings(), true, &date);
}

std::string FormatInvariant(double value) {
  if (std::isnan(value)) return "#NUM!";
  if (std::isinf(value)) return value > 0 ? "1E+308" : "-1E+308";
  if (value == 0) return "0";  // also -0
  return fmt::format("{:.15G}", value);
}

bool ParseInvariant(std::string_view text, double* value) {
  // from_chars would also take "inf", "nan" and hex digits; the invariant form is only
  // [sign] digits [. digits] [E [sign] digits].
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::string_view body = text.substr(pos);
  size_t digits = 0;
  size_t i = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < body.size() && (body[i] == 'E' || body[i] == 'e')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t exponent_start = i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
    if (i == exponent_start) return false;
  }
  if (i != body.size()) return false;
  double result;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), result);
  if (ec != std::errc() || ptr != body.data() + body.size()) return false;
  *value = negative ? -result : result;
  return true;
}

double DateSerial(int year, int month, int day) {
  long y = year + (month - 1 >= 0 ? (month - 1) / 12 : -((12 - month) / 12));
  long m = ((month - 1) % 12 + 12) % 12 + 1;
  return static_cast<double>(FirstOfMonthSerial(y, m) + day - 1);
}

double TimeSerial(int hour, int minute, double second) { return (hour * 3600.0 + minute * 60.0 + second) / 86400.0; }

void SplitDateSerial(double serial, int* year, int* month, int* day) {
  long whole = static_cast<long>(std::floor(serial));
  if (whole == 60) {
    *year = 1900, *month = 2, *day = 29;
  } else if (whole == 0) {
    *year = 1900, *month = 1, *day = 0;
  } else {
    CivilFromDays((whole < 60 ? whole + 1 : whole) + kEpoch, year, month, day);
  }
}

void SplitTimeSerial(double serial, int* hour, int* minute, int* second) {
  double fraction = serial - std::floor(serial);
  long seconds = std::lround(fraction * 86400.0) % 86400;
  *hour = static_cast<int>(seconds / 3600);
  *minute = static_cast<int>(seconds / 60 % 60);
  *second = static_cast<int>(seconds % 60);
}

}  // namespace platform
