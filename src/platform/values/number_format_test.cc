/*
 * Tests FormatValue, which renders a Variant as text through a spreadsheet-style format string
 * under a set of regional settings. Each test writes a table of cases and hands it to ExpectAll,
 * which formats every row and compares the result with the expected text. The tables cover
 * General, digit placeholders and scaling, values scaled past the double range, sections and
 * literals, fractions, dates and times, date variants under General, and regional separators and
 * names. Every test uses English settings except the last, which builds its own.
 */
#include <gtest/gtest.h>

#include "platform/values/conversions.h"

namespace platform {
namespace {

// One row of a table. The label and format only identify a failing row. The value is built
// implicitly from an int, double, string, bool, CellError or an explicit Variant::Date, and text
// is the exact expected output, including any padding blanks.
struct Case {
  const char* label;
  Variant value;
  const char* format;
  const char* text;
};

// EXPECT_EQ rather than ASSERT_EQ lets every row of a table run, so all mismatches are reported
// together instead of stopping at the first.
void ExpectAll(const std::vector<Case>& cases, const RegionalSettings& settings = RegionalSettings::English()) {
  for (const auto& c : cases) {
    // The label and the bracketed format are appended to the failure message, because many rows
    // share the same value.
    EXPECT_EQ(FormatValue(c.value, c.format, settings), c.text) << c.label << " [" << c.format << "]";
  }
}

// General gives at most eleven integer digits before switching to scientific form with six
// significant digits. For example, 123456789012 has twelve digits and becomes 1.23457E+11, while
// 99999999999.7 rounds to 100000000000, which also needs twelve digits and so gives 1E+11.
TEST(FormatValueTest, GeneralShowsWhatFitsAStandardColumn) {
  ExpectAll({
      {"integer", 42, "General", "42"},
      {"empty format is General", 42, "", "42"},
      {"fraction", 1.5, "General", "1.5"},
      {"binary noise", 0.1 + 0.2, "General", "0.3"},
      {"negative", -3.25, "General", "-3.25"},
      {"ten digits in all", 1.0 / 3, "General", "0.333333333"},
      {"decimals cut to fit", 1234.56789012, "General", "1234.56789"},
      {"eleven integer digits", 12345678901.0, "General", "12345678901"},
      {"twelve integer digits", 123456789012.0, "General", "1.23457E+11"},
      {"large", 1234567890123.0, "General", "1.23457E+12"},
      {"round number", 1e20, "General", "1E+20"},
      {"rounding reaches twelve digits", 99999999999.7, "General", "1E+11"},
      {"small fixed", 0.0001, "General", "0.0001"},
      {"very small", 1.5e-7, "General", "1.5E-07"},
      {"zero", 0, "General", "0"},
      {"General with literal", 5, "General\" kg\"", "5 kg"},
  });
}

// A trailing comma divides by a thousand per comma. So 1234567 under "#,##0," becomes 1234.567 and
// shows 1,235, and under "0.0,," it becomes 1.234567 and shows 1.2. The double nearest 2.675 lies
// just below it, yet it is expected to show 2.68, which is what the row label calls rounding on 15
// digits.
TEST(FormatValueTest, DigitPlaceholdersGroupingAndRounding) {
  ExpectAll({
      {"0", 2.5, "0", "3"},
      {"0 rounds half away from zero", -2.5, "0", "-3"},
      {"0.00", 3.14159, "0.00", "3.14"},
      {"0.00 pads", 3, "0.00", "3.00"},
      {"rounds on 15 digits", 2.675, "0.00", "2.68"},
      {"#,##0", 1234567.4, "#,##0", "1,234,567"},
      {"#,##0.00", 1234.5, "#,##0.00", "1,234.50"},
      {"#,##0.00 small", 0.5, "#,##0.00", "0.50"},
      {"#,##0 negative", -1234, "#,##0", "-1,234"},
      {"#,0.00", 1234.5, "#,0.00", "1,234.50"},
      {"#,# gives plain digits", 12, "#,#", "12"},
      {"#,# of zero is empty", 0, "#,#", ""},
      {"#.## drops trailing zeros", 1.5, "#.##", "1.5"},
      {"#.## keeps the point", 1, "#.##", "1."},
      {"leading zeros", 42, "00000", "00042"},
      {"? pads with spaces", 1.5, "0.0?", "1.5 "},
      {"scaling comma", 1234567, "#,##0,", "1,235"},
      {"scaling after decimals", 1234567, "0.0,,", "1.2"},
      {"comma before any digit is literal", 5, ",0", ",5"},
      {"percent", 0.125, "0%", "13%"},
      {"percent decimals", 0.125, "0.0%", "12.5%"},
      {"scientific", 12345, "0.00E+00", "1.23E+04"},
      {"scientific small", 0.00012, "0.0E+00", "1.2E-04"},
      {"scientific rounds up", 9.999, "0.00E+00", "1.00E+01"},
      {"scientific E-", 12345, "0.0E-0", "1.2E4"},
      {"negative rounding to zero keeps its sign", -0.4, "0", "-0"},
      {"date variant in number format", Variant::Date(45000.5), "0.00", "45000.50"},
  });
}

// Multiplying 1e308 by 100 for a percent would overflow a double, yet the expected text still
// shows the digits of 1e310. A scaling comma brings the value back to 1e305, which stays finite.
TEST(FormatValueTest, ANumberScaledPastTheLargestDoubleShowsItsOwnDigits) {
  ExpectAll({
      {"percent", 1e308, "0%", ("1" + std::string(310, '0') + "%").c_str()},
      {"scientific percent", 1e308, "0.00E+00%", "1.00E+310%"},
      {"negative percent", -1e308, "0.0E+0%", "-1.0E+310%"},
      {"thousands scaled down stays finite", 1e308, "0.0E+0,", "1.0E+305"},
      {"General with a percent", 1e308, "General%", "1E+310%"},
  });
}

// Sections are positive;negative;zero;text. A chosen negative section supplies its own
// punctuation, so (1,234) carries no minus sign. With only two sections, zero takes the first. An
// empty negative section yields empty text. Text, booleans, errors and the empty Variant ignore
// numeric sections.
TEST(FormatValueTest, SectionsLiteralsAndTags) {
  ExpectAll({
      {"positive", 1234, "#,##0;(#,##0);-", "1,234"},
      {"negative", -1234, "#,##0;(#,##0);-", "(1,234)"},
      {"zero", 0, "#,##0;(#,##0);-", "-"},
      {"red tag ignored", -5, "#,##0;[Red](#,##0);-", "(5)"},
      {"two sections, zero uses first", 0, "0.00;(0.00)", "0.00"},
      {"amounts", -1234.5, "#,0.00;(#,0.00);0", "(1,234.50)"},
      {"amounts zero", 0, "#,0.00;(#,0.00);0", "0"},
      {"quoted literal", 5, "0\" items\"", "5 items"},
      {"backslash escape", 5, "0\\x", "5x"},
      {"dollar literal", 5, "$0.00", "$5.00"},
      {"underscore leaves a space", 5, "0_)", "5 "},
      {"fill is dropped", 5, "*-0", "5"},
      {"currency tag", 5, "[$€-407]0.00", "€5.00"},
      {"single section minus before literals", -5, "\"$\"0", "-$5"},
      {"empty negative section", -5, "0;", ""},
      {"text section", "abc", "0;-0;0;\"<\"@\">\"", "<abc>"},
      {"text without a text section", "abc", "0.00", "abc"},
      {"@ shows text", "007", "@", "007"},
      {"@ shows numbers as General", 1.5, "@", "1.5"},
      {"booleans", true, "0.00", "TRUE"},
      {"errors", CellError::Div0, "0.00", "#DIV/0!"},
      {"empty", Variant(), "0.00", ""},
  });
}

// A fraction shows the fraction nearest the value whose denominator has no more digits
// than its placeholders (up to seven), or the fixed denominator written; "?" pads the
// numerator on the left and the denominator on the right with blanks, so that the bars
// of a column align. ("?\?" keeps the compiler from reading a trigraph.)
TEST(FormatValueTest, FractionsShowTheNearestFractionTheirPlaceholdersAllow) {
  // Worked case: the fractional part of 1234.9 under one-digit denominators is nearest to 8/9
  // (about 0.889). For pi over three digits the nearest is 355/113, so 3 16/113, with "16" padded
  // by one blank to fill three numerator places.
  ExpectAll({
      {"three quarters", 2.75, "# ?/?", "2 3/4"},
      {"an eighth", 12.125, "# ?/?", "12 1/8"},
      {"nine tenths nearest in ninths", 1234.9, "# ?/?", "1234 8/9"},
      {"a third", 1.0 / 3, "# ?/?", " 1/3"},
      {"pi in two digits", 3.14159265358979, "# ?\?/?\?", "3 14/99"},
      {"pi in three digits, numerator padded", 3.14159265358979, "# ?\?\?/?\?\?", "3  16/113"},
      {"a denominator padded after it", 12.3456789, "# ?\?\?/?\?\?", "12  28/81 "},
      {"seven digits at most", 0.123251512342345, "# ?\?/?????????", " 480894/3901729  "},
      {"a fixed denominator rounds to it", 12.125, "# ?/8", "12 1/8"},
      {"a fixed denominator is not reduced", 1.5, "# ?/8", "1 4/8"},
      {"hundredths", 154.87, "0 ?\?/100", "154 87/100"},
      {"sixteenths of an inch", 1.5, "# ?\?/16\\\"", "1  8/16\""},
      {"without an integer part", 2.75, "?/?", "11/4"},
      {"without an integer part, padded", 2.5, "?\?/?\?", " 5/2 "},
      {"without an integer part, a fixed denominator", 2.75, "?/8", "22/8"},
      {"zeros pad the integer part", 2.75, "00 ?/?", "02 3/4"},
      {"grouping in the integer part", 1234.5, "#,##0 ?/4", "1,234 2/4"},
      {"negative", -2.75, "# ?/?", "-2 3/4"},
      {"negative without an integer part", -2.75, "?/?", "-11/4"},
      {"a negative section", -2.75, "# ?/?;(# ?/?)", "(2 3/4)"},
      {"spaced bar and text around", 1.2, "\"h \"# ? \"a\" / \"b\" ?\" in\"", "h 1 1 a / b 5 in"},
  });
}

// Under an integer part a whole number shows the integer and, where its fraction would
// stand, as many blanks, text between included; a number below one shows no integer
// unless its placeholder shows a zero, and zero shows "0". Without an integer part a
// whole number is a fraction over one.
TEST(FormatValueTest, FractionsOfWholeNumbersLeaveTheirPlaceBlank) {
  // The blanks replace the whole fraction part including its leading space. For example, " ?/?" is
  // four characters, so 3 shows as "3" plus four blanks, and " ?/10" leaves five.
  ExpectAll({
      {"a whole number", 3, "# ?/?", "3    "},
      {"rounding up to the next whole number", 0.999, "# ?/?", "1    "},
      {"rounding down to the whole number", 5.01, "# ?/?", "5    "},
      {"rounding up to a fixed denominator", 0.999, "# ?/8", "1    "},
      {"rounding down to a fixed denominator", 3.1, "# ?/2", "3    "},
      {"zero", 0, "# ?/?", "0    "},
      {"zero over a fixed denominator", 0, "# ?/10", "0     "},
      {"text within the fraction blank too", 1, "# \"h\" ? \"a\" / \"b\" ?", "1            "},
      {"text after the fraction stays", 154, "0 ?\?/100\" Dollars\"", "154        Dollars"},
      {"below one under #", 0.5, "# ?/?", " 1/2"},
      {"below one under 0", 0.5, "0 ?/?", "0 1/2"},
      {"zero without an integer part", 0, "?/?", "0/1"},
      {"a whole number without an integer part", 3, "?/?", "3/1"},
      {"zero over a fixed denominator without an integer part", 0, "?/8", "0/8"},
  });
}

TEST(FormatValueTest, DatesAndTimes) {
  // Serial days count from 1900 with serial 60 shown as 29 Feb 1900, as the serial 60 and 61 rows
  // check.
  const double kMar15 = 45366;  // a Friday
  // m right after h, or right before s, means minutes. The fraction 0.5729166667 of a day is 13.75
  // hours, so it shows 13:45. Adding 0.9999999 of a day rounds up to the next midnight, and past
  // serial 2958465 a date shows as #### instead. With hundredths shown, that same last second
  // stays on the day.
  ExpectAll({
      {"short date", kMar15, "m/d/yyyy", "3/15/2024"},
      {"padded day first", kMar15, "dd/mm/yyyy", "15/03/2024"},
      {"month and year", kMar15, "mmm yyyy", "Mar 2024"},
      {"long", kMar15, "d mmmm yyyy", "15 March 2024"},
      {"weekday", kMar15, "ddd dddd", "Fri Friday"},
      {"two-digit year", kMar15, "d-mmm-yy", "15-Mar-24"},
      {"month initial", kMar15, "mmmmm", "M"},
      {"serial 0", 0, "yyyy-mm-dd", "1900-01-00"},
      {"serial 60", 60, "yyyy-mm-dd", "1900-02-29"},
      {"serial 61", 61, "yyyy-mm-dd", "1900-03-01"},
      {"serial 1 is a Sunday", 1, "dddd", "Sunday"},
      {"45000", 45000, "yyyy-mm-dd", "2023-03-15"},
      {"minutes after hours", kMar15 + 0.5729166667, "h:mm", "13:45"},
      {"minutes before seconds", 0.5729166667, "mm:ss", "45:00"},
      {"month beside minutes", kMar15 + 0.5729166667, "m/d/yyyy h:mm", "3/15/2024 13:45"},
      {"12-hour clock", 0.5729166667, "h:mm AM/PM", "1:45 PM"},
      {"midnight in 12 hours", 0, "hh:mm AM/PM", "12:00 AM"},
      {"lower-case am/pm", 0.25, "h am/pm", "6 am"},
      {"A/P", 0.75, "h A/P", "6 P"},
      {"seconds round", 0.5 + 29.6 / 86400, "hh:mm:ss", "12:00:30"},
      {"rounding carries into the day", kMar15 + 0.9999999, "m/d/yyyy h:mm:ss", "3/16/2024 0:00:00"},
      {"fractional seconds", 0.5 + 1.25 / 86400, "h:mm:ss.00", "12:00:01.25"},
      {"elapsed hours", 1.5, "[h]:mm", "36:00"},
      {"elapsed minutes", 0.5 / 24, "[mm]:ss", "30:00"},
      {"negative date", -1, "m/d/yyyy", "########"},
      {"the last day", 2958465, "mm/dd/yyyy", "12/31/9999"},
      {"the day after the last", 2958466, "mm/dd/yyyy", "########"},
      {"the last second rounding past the last day", 2958465.9999999, "mm/dd/yyyy", "########"},
      {"the last second shown to its hundredths", 2958465.9999999, "hh:mm:ss.00", "23:59:59.99"},
      {"date section with colour", kMar15, "[Blue]m/d/yyyy", "3/15/2024"},
  });
}

// A Date variant under General shows m/d/yyyy, adds h:mm when there is a time of day, and a time
// alone shows h:mm:ss with AM/PM (0.75 of a day is 6 PM). A plain number with the same serial
// stays a number.
TEST(FormatValueTest, GeneralShowsADateVariantAsADate) {
  ExpectAll({
      {"date", Variant::Date(45366), "General", "3/15/2024"},
      {"date with time", Variant::Date(45366.75), "General", "3/15/2024 18:00"},
      {"time only", Variant::Date(0.75), "General", "6:00:00 PM"},
      {"a number stays a number", 45366, "General", "45366"},
  });
}

TEST(FormatValueTest, UsesTheRegionalSeparatorsAndNames) {
  // The settings start from a default RegionalSettings and override only the separators and the
  // March names. Index 2 is March, counting January as 0, as the 45366 row shows "März".
  RegionalSettings german;
  german.decimal_separator = ',';
  german.thousands_separator = '.';
  german.month_names[2] = "März";
  german.month_abbreviations[2] = "Mär";
  // The format strings are still written with "," for grouping and "." for decimals; the settings
  // change only the characters that are output.
  ExpectAll(
      {
          {"grouping and decimals", 1234.5, "#,##0.00", "1.234,50"},
          {"General", 1.5, "General", "1,5"},
          {"month name", 45366, "d. mmmm yyyy", "15. März 2024"},
      },
      german);
}

}  // namespace
}  // namespace platform
