#include "platform/values/conversions.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Restores the English settings after a test that switches them.
class RegionalSettingsGuard {
 public:
  explicit RegionalSettingsGuard(const RegionalSettings& settings) { SetRegionalSettings(settings); }
  ~RegionalSettingsGuard() { SetRegionalSettings(RegionalSettings::English()); }
};

RegionalSettings German() {
  RegionalSettings s;
  s.decimal_separator = ',';
  s.thousands_separator = '.';
  s.date_separator = '.';
  s.date_order = DateOrder::DayMonthYear;
  s.twelve_hour_clock = false;
  s.currency_symbol = "€";
  return s;
}

int ErrorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ConversionError& e) {
    return e.Number();
  }
  return 0;
}

const double kMar15_2024 = 45366;
const double kJan12_2024 = 45303;

TEST(DateSerialTest, FollowsTheHostCalendarWithItsFebruary29Of1900) {
  struct Case {
    const char* label;
    int y, m, d;
    double serial;
  } kCases[] = {
      {"serial 1", 1900, 1, 1, 1},
      {"last true date before the phantom day", 1900, 2, 28, 59},
      {"the phantom day", 1900, 2, 29, 60},
      {"first day the calendars agree", 1900, 3, 1, 61},
      {"day 0 of January 1900", 1900, 1, 0, 0},
      {"March 0 is the phantom day", 1900, 3, 0, 60},
      {"February 30 carries into March", 1900, 2, 30, 61},
      {"45000", 2023, 3, 15, 45000},
      {"leap day 2024", 2024, 2, 29, 45351},
      {"month 13 carries", 2023, 15, 15, 45366},
      {"month 0 is December before", 2024, 0, 31, 45291},
      {"day 0 is the last of the previous month", 2024, 3, 0, 45351},
      {"before 1900 counts back", 1899, 12, 30, -1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DateSerial(c.y, c.m, c.d), c.serial) << c.label;
    // Real calendar days read back as written.
    if (c.d >= 1 && c.m >= 1 && c.m <= 12 && !(c.m == 2 && c.d > 29)) {
      int y, m, d;
      SplitDateSerial(c.serial, &y, &m, &d);
      EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.label;
    }
  }
  int y, m, d;
  SplitDateSerial(0.75, &y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 19000100) << "serial 0 is 1900-01-00";
  SplitDateSerial(45000.99, &y, &m, &d);
  EXPECT_EQ(d, 15) << "the time does not move the day";
}

TEST(DateSerialTest, TimeRoundsToTheSecond) {
  EXPECT_DOUBLE_EQ(TimeSerial(13, 45, 0), (13 * 60 + 45) / 1440.0);
  EXPECT_DOUBLE_EQ(TimeSerial(36, 0, 0), 1.5);  // no wrapping
  int h, m, s;
  SplitTimeSerial(45000 + TimeSerial(13, 45, 30), &h, &m, &s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 134530);
  SplitTimeSerial(0.9999999, &h, &m, &s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 0) << "23:59:59.99 rounds to midnight";
}

TEST(CStrTest, ShowsValuesAsTheRunTimeDoes) {
  struct Case {
    const char* label;
    Variant value;
    const char* text;
  } kCases[] = {
      {"empty", Variant(), ""},
      {"integer", 42, "42"},
      {"fraction", 1.5, "1.5"},
      {"15 significant digits hide binary noise", 0.1 + 0.2, "0.3"},
      {"negative", -3.25, "-3.25"},
      {"large", 1e20, "1E+20"},
      {"15 digits stay fixed", 123456789012345.0, "123456789012345"},
      {"16 digits go scientific", 1234567890123456.0, "1.23456789012346E+15"},
      {"below 1E-4 goes scientific", 0.000015, "1.5E-05"},
      {"1E-4 stays fixed", 0.00015, "0.00015"},
      {"0.001", 0.001, "0.001"},
      {"true", true, "True"},
      {"false", false, "False"},
      {"text", "abc", "abc"},
      {"date", Variant::Date(kMar15_2024), "3/15/2024"},
      {"date and time", Variant::Date(kMar15_2024 + 0.5 + 1.0 / 24), "3/15/2024 1:00:00 PM"},
      {"time only", Variant::Date(TimeSerial(13, 45, 0)), "1:45:00 PM"},
      {"midnight only", Variant::Date(0), "12:00:00 AM"},
  };
  for (const auto& c : kCases) EXPECT_EQ(CStr(c.value), c.text) << c.label;
}

TEST(CStrTest, ErrorValuesAndBlocksAreATypeMismatch) {
  EXPECT_EQ(ErrorNumberOf([] { CStr(Variant(CellError::NA)); }), kErrTypeMismatch);
  EXPECT_EQ(ErrorNumberOf([] { CStr(Variant(VariantArray(1, 2))); }), kErrTypeMismatch);
}

TEST(CDblTest, ReadsNumbersAndRegionalText) {
  struct Case {
    const char* label;
    Variant value;
    double number;
  } kCases[] = {
      {"empty", Variant(), 0},
      {"true is -1", true, -1},
      {"false", false, 0},
      {"date is its serial", Variant::Date(45000.25), 45000.25},
      {"plain", "1.5", 1.5},
      {"spaces around", "  12.5  ", 12.5},
      {"grouped", "1,234.5", 1234.5},
      {"grouping is not checked", "1,2,3", 123},
      {"leading sign", "-7", -7},
      {"plus sign", "+7", 7},
      {"parentheses", "(12)", -12},
      {"currency", "$1,000.50", 1000.5},
      {"exponent", "1E3", 1000},
      {"leading point", ".5", 0.5},
      {"leading zeros", "007", 7},
  };
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(CDbl(c.value), c.number) << c.label;
}

TEST(CDblTest, TextThatIsNoNumberIsATypeMismatch) {
  struct Case {
    const char* label;
    Variant value;
    int error;
  } kCases[] = {
      {"empty text", "", kErrTypeMismatch},
      {"word", "abc", kErrTypeMismatch},
      {"number and word", "12 apples", kErrTypeMismatch},
      {"two points", "1.2.3", kErrTypeMismatch},
      {"percent", "12%", kErrTypeMismatch},
      {"date text", "3/15/2024", kErrTypeMismatch},
      {"error value", CellError::Div0, kErrTypeMismatch},
      {"too large", "1E400", kErrOverflow},
      {"exponent beyond a long", "2.2E111111111111111111111111111111", kErrOverflow},
  };
  for (const auto& c : kCases) EXPECT_EQ(ErrorNumberOf([&] { CDbl(c.value); }), c.error) << c.label;
}

TEST(CDblTest, FollowsTheRegionalSeparators) {
  RegionalSettingsGuard guard(German());
  EXPECT_DOUBLE_EQ(CDbl("1.234,5"), 1234.5);
  EXPECT_DOUBLE_EQ(CDbl("1234,5 €"), 1234.5);
  EXPECT_EQ(CStr(1.5), "1,5");
  EXPECT_EQ(CStr(Variant::Date(kMar15_2024 + 0.75)), "15.03.2024 18:00:00");
  EXPECT_EQ(ErrorNumberOf([] { CDbl("1,5,2"); }), kErrTypeMismatch);
}

TEST(CLngTest, RoundsHalfToEvenAndOverflowsOutside32Bits) {
  struct Case {
    const char* label;
    Variant value;
    int32_t number;
    int error;
  } kCases[] = {
      {"2.5 to even", 2.5, 2, 0},
      {"3.5 to even", 3.5, 4, 0},
      {"-2.5 to even", -2.5, -2, 0},
      {"2.6 up", 2.6, 3, 0},
      {"-2.6 down", -2.6, -3, 0},
      {"text rounds too", "2.5", 2, 0},
      {"true", true, -1, 0},
      {"evening date to next day", Variant::Date(45000.8), 45001, 0},
      {"largest", 2147483647.0, 2147483647, 0},
      {"smallest", -2147483648.0, -2147483647 - 1, 0},
      {"rounds to largest", 2147483647.4, 2147483647, 0},
      {"one past largest", 2147483648.0, 0, kErrOverflow},
      {"rounds past largest", 2147483647.5, 0, kErrOverflow},
      {"one below smallest", -2147483649.0, 0, kErrOverflow},
      {"word", "x", 0, kErrTypeMismatch},
      {"error value", CellError::NA, 0, kErrTypeMismatch},
  };
  for (const auto& c : kCases) {
    if (c.error == 0) {
      EXPECT_EQ(CLng(c.value), c.number) << c.label;
    } else {
      EXPECT_EQ(ErrorNumberOf([&] { CLng(c.value); }), c.error) << c.label;
    }
  }
}

TEST(CBoolTest, ReadsNumbersAndTrueFalseTexts) {
  struct Case {
    const char* label;
    Variant value;
    bool result;
  } kCases[] = {
      {"empty", Variant(), false},  {"zero", 0, false},
      {"non-zero", 0.1, true},      {"-1", -1, true},
      {"True", "True", true},       {"lower case", "false", false},
      {"upper case", "TRUE", true}, {"numeric text", "2", true},
      {"zero text", "0", false},    {"date", Variant::Date(1), true},
  };
  for (const auto& c : kCases) EXPECT_EQ(CBool(c.value), c.result) << c.label;
  EXPECT_EQ(ErrorNumberOf([] { CBool("yes"); }), kErrTypeMismatch);
  EXPECT_EQ(ErrorNumberOf([] { CBool(""); }), kErrTypeMismatch);
  EXPECT_EQ(ErrorNumberOf([] { CBool(CellError::Value); }), kErrTypeMismatch);
}

TEST(CDateTest, ReadsDateTextsLeniently) {
  struct Case {
    const char* label;
    Variant value;
    double serial;
  } kCases[] = {
      {"month first", "3/15/2024", kMar15_2024},
      {"hyphens", "3-15-2024", kMar15_2024},
      {"two-digit year", "3/15/24", kMar15_2024},
      {"day first when month first is impossible", "15/3/2024", kMar15_2024},
      {"ISO", "2024-03-15", kMar15_2024},
      {"day month-name year", "12 Jan 2024", kJan12_2024},
      {"month-name day, year", "Jan 12, 2024", kJan12_2024},
      {"full month name", "January 12 2024", kJan12_2024},
      {"hyphenated with two-digit year", "15-Mar-24", kMar15_2024},
      {"upper-case month", "12 JAN 2024", kJan12_2024},
      {"time", "13:45", TimeSerial(13, 45, 0)},
      {"time with PM", "1:45 PM", TimeSerial(13, 45, 0)},
      {"12 AM is midnight", "12:00 AM", 0},
      {"date and time", "3/15/2024 13:45:30", kMar15_2024 + TimeSerial(13, 45, 30)},
      {"number is a serial", 45000.5, 45000.5},
      {"date", Variant::Date(45000), 45000},
  };
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(CDate(c.value), c.serial) << c.label;
}

TEST(CDateTest, RejectsWhatIsNoDate) {
  struct Case {
    const char* label;
    Variant value;
    int error;
  } kCases[] = {
      {"word", "someday", kErrTypeMismatch},
      {"no year", "3/15", kErrTypeMismatch},
      {"day 32", "1/32/2024", kErrTypeMismatch},
      {"February 30", "2/30/2024", kErrTypeMismatch},
      {"hour 25", "25:00", kErrTypeMismatch},
      {"minute 60", "10:60", kErrTypeMismatch},
      {"numeric text", "45000", kErrTypeMismatch},
      {"unknown month", "12 Foo 2024", kErrTypeMismatch},
      {"error value", CellError::NA, kErrTypeMismatch},
      {"beyond year 9999", 2958466.0, kErrOverflow},
  };
  for (const auto& c : kCases) EXPECT_EQ(ErrorNumberOf([&] { CDate(c.value); }), c.error) << c.label;
}

TEST(CDateTest, FollowsTheRegionalDateOrder) {
  RegionalSettingsGuard guard(German());
  EXPECT_DOUBLE_EQ(CDate("15.03.2024"), kMar15_2024);
  EXPECT_DOUBLE_EQ(CDate("1/2/2024"), DateSerial(2024, 2, 1));
}

TEST(IsNumericValueTest, MatchesTheRunTimesIsNumeric) {
  struct Case {
    const char* label;
    Variant value;
    bool numeric;
  } kCases[] = {
      {"empty", Variant(), true},
      {"number", 1.5, true},
      {"boolean", true, true},
      {"numeric text", " 1,234.5 ", true},
      {"currency text", "$12", true},
      {"empty text", "", false},
      {"word", "abc", false},
      {"date", Variant::Date(45000), false},
      {"error value", CellError::NA, false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsNumericValue(c.value), c.numeric) << c.label;
}

TEST(IsDateValueTest, TrueForDatesAndDateTexts) {
  EXPECT_TRUE(IsDateValue(Variant::Date(45000)));
  EXPECT_TRUE(IsDateValue("3/15/2024"));
  EXPECT_TRUE(IsDateValue("13:45"));
  EXPECT_FALSE(IsDateValue(45000));
  EXPECT_FALSE(IsDateValue("12 apples"));
  EXPECT_FALSE(IsDateValue(Variant()));
}

TEST(FormatInvariantTest, WritesNumbersAsFormulasShowThem) {
  struct Case {
    const char* label;
    double value;
    const char* text;
  } kCases[] = {
      {"tenth", 0.1, "0.1"},
      {"binary noise", 0.1 + 0.2, "0.3"},
      {"integer", -3, "-3"},
      {"zero", 0, "0"},
      {"negative zero", -0.0, "0"},
      {"large", 1e20, "1E+20"},
      {"small", 1.5e-7, "1.5E-07"},
      {"15 digits", 123456789.123456, "123456789.123456"},
      {"rounded to 15 digits", 1.0 / 3, "0.333333333333333"},
      {"1E+15", 1e15, "1E+15"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FormatInvariant(c.value), c.text) << c.label;
}

TEST(ParseInvariantTest, ReadsOnlyInvariantNumbers) {
  struct Case {
    const char* label;
    const char* text;
    bool ok;
    double value;
  } kCases[] = {
      {"fraction", "1.5", true, 1.5},
      {"exponent", "-2E-3", true, -0.002},
      {"leading point", ".5", true, 0.5},
      {"trailing point", "5.", true, 5},
      {"plus", "+4", true, 4},
      {"lower e", "1e3", true, 1000},
      {"empty", "", false, 0},
      {"comma", "1,5", false, 0},
      {"space", " 1", false, 0},
      {"inf", "inf", false, 0},
      {"nan", "nan", false, 0},
      {"bare E", "1E", false, 0},
      {"point only", ".", false, 0},
      {"hex", "0x10", false, 0},
  };
  for (const auto& c : kCases) {
    double value = -999;
    EXPECT_EQ(ParseInvariant(c.text, &value), c.ok) << c.label;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.label;
    }
  }
}

TEST(ParseInvariantTest, ReadsBackWhatFormatInvariantWrites) {
  for (double v : {0.1, 1e20, -3.0, 1.5e-7, 45000.25, 123456789012345.0}) {
    double back;
    ASSERT_TRUE(ParseInvariant(FormatInvariant(v), &back)) << v;
    EXPECT_DOUBLE_EQ(back, v);
  }
}

TEST(RegionalSettingsTest, SetReplacesTheCurrentSettings) {
  EXPECT_EQ(CurrentRegionalSettings().decimal_separator, '.');
  {
    RegionalSettingsGuard guard(German());
    EXPECT_EQ(CurrentRegionalSettings().decimal_separator, ',');
    EXPECT_EQ(ShortDateFormat(), "dd.mm.yyyy");
  }
  EXPECT_EQ(ShortDateFormat(), "m/d/yyyy");
  EXPECT_EQ(RegionalSettings::English().month_names[2], "March");
}

}  // namespace
}  // namespace platform
