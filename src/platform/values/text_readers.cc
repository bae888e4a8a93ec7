#include "platform/values/text_readers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/values/text.h"

namespace platform::values_internal {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Parses "<digits>[.<digits>][e<sign><digits>]" already stripped of everything regional.
// A value too large for a double reads as infinity (the caller reports the overflow); one
// too small reads as 0, as the run time does.
bool ParsePlainNumber(const std::string& text, double* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, *value, std::chars_format::general);
  if (ptr != end) return false;
  if (ec == std::errc::result_out_of_range) {
    // Decimal magnitude: position of the first significant digit relative to the point,
    // plus the exponent.
    size_t e = text.find('e');
    std::string_view mantissa = std::string_view(text).substr(0, e);
    long exponent = 0;
    // strtol saturates at LONG_MAX; clamped further so that the sum below cannot overflow.
    if (e != std::string::npos)
      exponent = std::clamp(std::strtol(text.c_str() + e + 1, nullptr, 10), -100000000L, 100000000L);
    size_t point = mantissa.find('.');
    if (point == std::string_view::npos) point = mantissa.size();
    size_t first = mantissa.find_first_of("123456789");
    long magnitude = first == std::string_view::npos ? -1000000
                     : first < point                 ? static_cast<long>(point - first)
                                                     : -static_cast<long>(first - point - 1);
    *value = magnitude + exponent > 0 ? HUGE_VAL : 0.0;
    return true;
  }
  return ec == std::errc();
}

}  // namespace

std::string_view TrimSpaces(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

ReadResult ReadNumberText(std::string_view text, const RegionalSettings& settings, const NumberTextOptions& options,
                          NumberText* number) {
  *number = NumberText{};
  std::string_view s = TrimSpaces(text);
  if (s.empty()) return ReadResult::NotRecognised;
  bool parens = false;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    parens = true;
    s = TrimSpaces(s.substr(1, s.size() - 2));
  }
  const std::string& currency = settings.currency_symbol;
  size_t pos = 0;
  bool negative = false;
  bool sign_seen = false;
  // Sign and currency symbol come in either order: "-$5" and "$-5".
  while (pos < s.size()) {
    if (!sign_seen && (s[pos] == '-' || s[pos] == '+')) {
      sign_seen = true;
      negative = s[pos] == '-';
      ++pos;
    } else if (!number->currency && !currency.empty() && s.substr(pos).starts_with(currency)) {
      number->currency = true;
      pos += currency.size();
      while (pos < s.size() && s[pos] == ' ') ++pos;
    } else {
      break;
    }
  }
  if (parens && sign_seen) return ReadResult::NotRecognised;

  std::string plain;  // the number with "." and no grouping
  std::vector<int> groups;
  int group = 0;
  const char thousands = settings.thousands_separator;
  const char decimal = settings.decimal_separator;
  while (pos < s.size()) {
    char c = s[pos];
    if (IsDigit(c)) {
      plain += c;
      ++group;
    } else if (c == thousands && thousands != decimal && !plain.empty() && pos + 1 < s.size() && IsDigit(s[pos + 1])) {
      number->grouped = true;
      groups.push_back(group);
      group = 0;
    } else {
      break;
    }
    ++pos;
  }
  if (number->grouped) {
    groups.push_back(group);
    if (options.strict_grouping) {
      if (groups.front() > 3) return ReadResult::NotRecognised;
      for (size_t i = 1; i < groups.size(); ++i) {
        if (groups[i] != 3) return ReadResult::NotRecognised;
      }
    }
  }
  bool int_digits = !plain.empty();
  if (pos < s.size() && s[pos] == decimal) {
    ++pos;
    plain += '.';
    while (pos < s.size() && IsDigit(s[pos])) {
      plain += s[pos++];
      number->has_decimals = true;
    }
  }
  if (!int_digits && !number->has_decimals) return ReadResult::NotRecognised;
  if (pos < s.size() && (s[pos] == 'E' || s[pos] == 'e')) {
    ++pos;
    plain += 'e';
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) plain += s[pos++];
    bool digits = false;
    while (pos < s.size() && IsDigit(s[pos])) {
      plain += s[pos++];
      digits = true;
    }
    if (!digits) return ReadResult::NotRecognised;
    number->exponent = true;
  }
  if (options.allow_percent && pos < s.size() && s[pos] == '%') {
    number->percent = true;
    ++pos;
  }
  while (pos < s.size() && s[pos] == ' ') ++pos;
  if (!number->currency && !currency.empty() && s.substr(pos).starts_with(currency)) {
    number->currency = true;
    pos += currency.size();
  }
  if (pos != s.size()) return ReadResult::NotRecognised;

  double value;
  if (!ParsePlainNumber(plain, &value)) return ReadResult::NotRecognised;
  if (std::isinf(value)) return ReadResult::Overflow;
  if (number->percent) value /= 100;
  number->value = (negative || parens) ? -value : value;
  return ReadResult::Ok;
}

namespace {

struct Token {
  std::string_view text;
  bool number;
};

bool ReadInt(std::string_view digits, int* value) {
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *value);
  return ec == std::errc() && ptr == digits.data() + digits.size();
}

// Days in a month of the host's calendar, where 1900 is a leap year.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0 || year == 1900))) return 29;
  return kDays[month - 1];
}

// The year a written year part stands for: two digits are 1930..2029 as the host reads
// them, three digits only leniently.
bool ReadYear(std::string_view digits, bool lenient, int* year) {
  if (digits.size() > 4 || !ReadInt(digits, year)) return false;
  if (digits.size() <= 2) {
    *year += *year < 30 ? 2000 : 1900;
    return true;
  }
  if (digits.size() == 3 && !lenient) return false;
  return *year >= (lenient ? 100 : 1900);
}

bool MakeDate(int year, int month, std::string_view day_digits, DateText* date) {
  int day;
  if (day_digits.size() > 2 || !ReadInt(day_digits, &day)) return false;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  date->serial = DateSerial(year, month, day);
  date->has_date = true;
  return true;
}

bool ReadNumericDate(const std::vector<Token>& t, DateOrder order, bool lenient, DateText* date) {
  std::string_view y, m, d;
  switch (order) {
    case DateOrder::MonthDayYear: m = t[0].text, d = t[1].text, y = t[2].text; break;
    case DateOrder::DayMonthYear: d = t[0].text, m = t[1].text, y = t[2].text; break;
    case DateOrder::YearMonthDay: y = t[0].text, m = t[1].text, d = t[2].text; break;
  }
  int year, month;
  if (m.size() > 2 || !ReadInt(m, &month) || !ReadYear(y, lenient, &year)) return false;
  return MakeDate(year, month, d, date);
}

int MonthFromName(std::string_view word, const RegionalSettings& settings) {
  for (int i = 0; i < 12; ++i) {
    if (EqualsIgnoringCase(word, settings.month_names[i]) ||
        EqualsIgnoringCase(word, settings.month_abbreviations[i])) {
      return i + 1;
    }
  }
  return 0;
}

bool ReadDatePart(std::string_view s, const RegionalSettings& settings, bool lenient, DateText* date) {
  std::vector<Token> tokens;
  std::vector<std::string> separators;  // between consecutive tokens
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = pos;
    if (IsDigit(s[pos])) {
      while (pos < s.size() && IsDigit(s[pos])) ++pos;
      tokens.push_back({s.substr(start, pos - start), true});
    } else if (IsLetter(s[pos])) {
      while (pos < s.size() && IsLetter(s[pos])) ++pos;
      tokens.push_back({s.substr(start, pos - start), false});
    } else {
      return false;
    }
    std::string separator;
    while (pos < s.size() && !IsDigit(s[pos]) && !IsLetter(s[pos])) separator += s[pos++];
    if (pos < s.size()) {
      if (separator.empty()) return false;
      separators.push_back(separator);
    } else if (!separator.empty()) {
      return false;
    }
  }
  if (tokens.size() != 3) return false;

  if (tokens[0].number && tokens[1].number && tokens[2].number) {
    if (separators[0] != separators[1] || separators[0].size() != 1) return false;
    char sep = separators[0][0];
    bool allowed = sep == '/' || sep == '-' || sep == settings.date_separator || (lenient && sep == '.');
    if (!allowed) return false;
    if (tokens[0].text.size() >= 3) return ReadNumericDate(tokens, DateOrder::YearMonthDay, lenient, date);
    if (ReadNumericDate(tokens, settings.date_order, lenient, date)) return true;
    if (!lenient) return false;
    for (DateOrder order : {DateOrder::MonthDayYear, DateOrder::DayMonthYear}) {
      if (order != settings.date_order && ReadNumericDate(tokens, order, lenient, date)) return true;
    }
    return false;
  }

  // One month name and two numbers, separated by spaces, hyphens, slashes or a comma.
  for (const std::string& sep : separators) {
    for (char c : sep) {
      if (c != ' ' && c != '-' && c != '/' && c != ',' && c != '.') return false;
    }
  }
  std::string_view day, year;
  int month = 0;
  if (tokens[0].number && !tokens[1].number && tokens[2].number) {
    month = MonthFromName(tokens[1].text, settings);
    day = tokens[0].text;
    year = tokens[2].text;
    if (day.size() == 4 && year.size() <= 2) std::swap(day, year);  // "2024-Mar-15"
  } else if (!tokens[0].number && tokens[1].number && tokens[2].number) {
    month = MonthFromName(tokens[0].text, settings);
    day = tokens[1].text;
    year = tokens[2].text;
  }
  int year_value;
  if (month == 0 || !ReadYear(year, lenient, &year_value)) return false;
  date->month_name = true;
  return MakeDate(year_value, month, day, date);
}

// "H:MM", "H:MM:SS", "H:MM:SS.fff", each optionally followed by AM/PM (or A/P).
bool ReadTimePart(std::string_view s, DateText* date) {
  size_t pos = 0;
  int parts[3] = {0, 0, 0};
  int count = 0;
  double fraction = 0;
  while (count < 3) {
    size_t start = pos;
    while (pos < s.size() && IsDigit(s[pos])) ++pos;
    if (pos == start || pos - start > 2 || !ReadInt(s.substr(start, pos - start), &parts[count])) return false;
    ++count;
    if (pos < s.size() && s[pos] == ':' && count < 3) {
      ++pos;
      continue;
    }
    break;
  }
  if (count < 2) return false;
  if (count == 3 && pos < s.size() && s[pos] == '.') {
    size_t start = pos++;
    while (pos < s.size() && IsDigit(s[pos])) ++pos;
    double value;
    if (!ParsePlainNumber("0" + std::string(s.substr(start, pos - start)), &value)) return false;
    fraction = value;
  }
  std::string_view rest = TrimSpaces(s.substr(pos));
  int hour = parts[0];
  if (!rest.empty()) {
    bool pm;
    if (EqualsIgnoringCase(rest, "AM") || EqualsIgnoringCase(rest, "A")) {
      pm = false;
    } else if (EqualsIgnoringCase(rest, "PM") || EqualsIgnoringCase(rest, "P")) {
      pm = true;
    } else {
      return false;
    }
    if (hour > 12) return false;
    if (hour == 12) hour = 0;
    if (pm) hour += 12;
    date->has_am_pm = true;
  }
  if (hour > 23 || parts[1] > 59 || parts[2] > 59) return false;
  date->has_time = true;
  date->has_seconds = count == 3;
  date->serial += TimeSerial(hour, parts[1], parts[2] + fraction);
  return true;
}

}  // namespace

bool ReadDateText(std::string_view text, const RegionalSettings& settings, bool lenient, DateText* date) {
  *date = DateText{};
  std::string_view s = TrimSpaces(text);
  if (s.empty()) return false;
  std::string_view date_part = s;
  std::string_view time_part;
  size_t colon = s.find(':');
  if (colon != std::string_view::npos) {
    size_t start = colon;
    while (start > 0 && IsDigit(s[start - 1])) --start;
    if (start == colon) return false;
    if (start > 0 && s[start - 1] != ' ') return false;
    date_part = TrimSpaces(s.substr(0, start));
    time_part = s.substr(start);
  }
  if (!date_part.empty() && !ReadDatePart(date_part, settings, lenient, date)) return false;
  if (!time_part.empty() && !ReadTimePart(time_part, date)) return false;
  return date->has_date || date->has_time;
}

}  // namespace platform::values_internal
