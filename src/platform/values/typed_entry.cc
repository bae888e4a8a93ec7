// ParseTypedEntry: what the host makes of text typed into a cell or assigned as a string.
//
// The rules, in order (the first that applies wins):
//   ""                         Empty
//   "=..."                     a formula, kept as written
//   "'..."                     text without the apostrophe, never converted
//   "TRUE" / "FALSE"           a Boolean, any letter case
//   "#N/A", "#REF!", ...       the error value
//   a number                   Double: regional separators, grouping only in threes
//                              ("1,234" but not "1,23"), a leading sign, parentheses for a
//                              negative, a trailing "%", the currency symbol before or
//                              after, an exponent; leading zeros are dropped ("0001" is 1)
//   a date and/or time         Date: numeric in the regional order or year first,
//                              with a month name, a time "13:45" or "1:45 PM"
//   anything else              the text as typed ("1.2.3", "12 apples", "3/15" without
//                              a year, fractions like "1 1/2")
// Surrounding spaces are ignored for the conversions; unconverted text keeps them.
#include <string>

#include "platform/values/conversions.h"
#include "platform/values/text.h"
#include "platform/values/text_readers.h"

namespace platform {
namespace {

std::string NumberFormatFor(const values_internal::NumberText& number, const RegionalSettings& settings) {
  if (number.percent) return number.has_decimals ? "0.00%" : "0%";
  if (number.exponent) return "0.00E+00";
  std::string grouped = number.has_decimals ? "#,##0.00" : "#,##0";
  if (number.currency) {
    const std::string& symbol = settings.currency_symbol;
    return (symbol == "$" ? symbol : "[$" + symbol + "]") + grouped;
  }
  if (number.grouped) return grouped;
  return "";
}

std::string DateFormatFor(const values_internal::DateText& date, const RegionalSettings& settings) {
  if (date.has_date) {
    if (date.has_time) return ShortDateFormat(settings) + " h:mm";
    return date.month_name ? "d-mmm-yy" : ShortDateFormat(settings);
  }
  std::string code = date.has_seconds ? "h:mm:ss" : "h:mm";
  if (date.has_am_pm) code += " AM/PM";
  return code;
}

}  // namespace

TypedEntry ParseTypedEntry(std::string_view text, const RegionalSettings& settings) {
  TypedEntry entry;
  if (text.empty()) return entry;
  if (text.front() == '=') {
    entry.is_formula = true;
    entry.value = Variant(text);
    return entry;
  }
  if (text.front() == '\'') {
    entry.value = Variant(text.substr(1));
    return entry;
  }
  std::string_view trimmed = values_internal::TrimSpaces(text);
  CellError error;
  if (EqualsIgnoringCase(trimmed, "TRUE") || EqualsIgnoringCase(trimmed, "FALSE")) {
    entry.value = Variant(EqualsIgnoringCase(trimmed, "TRUE"));
  } else if (ParseErrorText(trimmed, &error)) {
    entry.value = Variant(error);
  } else if (values_internal::NumberText number;
             values_internal::ReadNumberText(trimmed, settings, {.strict_grouping = true, .allow_percent = true},
                                             &number) == values_internal::ReadResult::Ok) {
    entry.value = Variant(number.value == 0 ? 0.0 : number.value);  // no negative zero in a cell
    entry.implied_format = NumberFormatFor(number, settings);
  } else if (values_internal::DateText date; values_internal::ReadDateText(trimmed, settings, false, &date)) {
    entry.value = Variant::Date(date.serial);
    entry.implied_format = DateFormatFor(date, settings);
  } else {
    entry.value = Variant(text);
  }
  return entry;
}

}  // namespace platform
