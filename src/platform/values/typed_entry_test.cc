/*
 * Table-driven checks of ParseTypedEntry: each row types a string under one set of regional
 * settings and compares the resulting Variant and implied format code with what is expected. The
 * first table uses English settings and covers every rule except the formula rule, including the
 * doubtful text that must stay text. A second table builds German-style settings field by field
 * and shows that separators, date order and the currency symbol all come from those settings. The
 * formula rule has its own test.
 */
#include "platform/values/conversions.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// What the host makes of typed text. Each row is one rule of typed_entry.cc; the
// conservative ones ("1.2.3", "12 apples", "1,23") pin that doubtful text stays text.
TEST(ParseTypedEntryTest, ConvertsTypedTextAsTheHostDoes) {
  // A bare literal such as 42, true or "0001" converts into the Variant member, so one row can
  // expect Empty, a number, a Boolean, an error, text or a date; an empty implied_format means the
  // entry implies no format.
  struct Case {
    const char* label;
    const char* text;
    Variant value;
    const char* implied_format;
  } kCases[] = {
      {"empty is Empty", "", Variant(), ""},
      {"apostrophe keeps text", "'0001", "0001", ""},
      {"apostrophe alone", "'", "", ""},
      {"plain number", "42", 42, ""},
      {"negative", "-3", -3, ""},
      {"plus sign", "+3", 3, ""},
      {"leading zeros dropped", "0001", 1, ""},
      {"spaces around", "  12.5 ", 12.5, ""},
      {"grouped", "1,234.5", 1234.5, "#,##0.00"},
      {"grouped integer", "1,234,567", 1234567, "#,##0"},
      {"parentheses negative", "(12)", -12, ""},
      {"percent", "12%", 0.12, "0%"},
      {"percent with decimals", "12.5%", 0.125, "0.00%"},
      {"currency", "$1,234.00", 1234, "$#,##0.00"},
      {"negative currency", "-$5", -5, "$#,##0"},
      {"currency in parentheses", "($5.50)", -5.5, "$#,##0.00"},
      {"exponent", "1E3", 1000, "0.00E+00"},
      {"negative zero is zero", "-0", 0, ""},
      {"month-first date", "3/15/2024", Variant::Date(45366), "m/d/yyyy"},
      {"ISO date", "2024-03-15", Variant::Date(45366), "m/d/yyyy"},
      {"month-name date", "15-Mar-2024", Variant::Date(45366), "d-mmm-yy"},
      {"month name first", "Mar 15, 2024", Variant::Date(45366), "d-mmm-yy"},
      {"phantom leap day", "2/29/1900", Variant::Date(60), "m/d/yyyy"},
      {"time", "13:45", Variant::Date(TimeSerial(13, 45, 0)), "h:mm"},
      {"time with seconds", "13:45:30", Variant::Date(TimeSerial(13, 45, 30)), "h:mm:ss"},
      {"time with PM", "1:45 pm", Variant::Date(TimeSerial(13, 45, 0)), "h:mm AM/PM"},
      {"date and time", "3/15/2024 6:00", Variant::Date(45366.25), "m/d/yyyy h:mm"},
      {"TRUE", "TRUE", true, ""},
      {"false any case", "fAlSe", false, ""},
      {"error text", "#N/A", CellError::NA, ""},
      {"error text any case", "#div/0!", CellError::Div0, ""},
      {"word", "hello", "hello", ""},
      {"spaces only stay text", "   ", "   ", ""},
      {"two points", "1.2.3", "1.2.3", ""},
      {"number and word", "12 apples", "12 apples", ""},
      {"bad grouping", "1,23", "1,23", ""},
      {"group too long", "1234,567", "1234,567", ""},
      {"day first in month-first settings", "15/3/2024", "15/3/2024", ""},
      {"date without year", "3/15", "3/15", ""},
      {"year before 1900", "3/15/1899", "3/15/1899", ""},
      {"fraction", "1 1/2", "1 1/2", ""},
      {"hour 25", "25:00", "25:00", ""},
      {"exponent without digits", "1E", "1E", ""},
      {"sign and parentheses", "(-5)", "(-5)", ""},
      {"unconverted text keeps its spaces", " x ", " x ", ""},
  };
  for (const auto& c : kCases) {
    // English settings read dates month first with "/", so "3/15/2024" becomes serial 45366 with
    // m/d/yyyy. "15/3/2024" has no month 15 and, with strict reading trying no other order, stays
    // text.
    TypedEntry entry = ParseTypedEntry(c.text, RegionalSettings::English());
    // No row starts with "=", so none may come back as a formula.
    EXPECT_FALSE(entry.is_formula) << c.label;
    EXPECT_EQ(entry.value, c.value) << c.label << ": got " << entry.value.DebugString();
    EXPECT_EQ(entry.implied_format, c.implied_format) << c.label;
  }
}

TEST(ParseTypedEntryTest, EqualsSignMakesAFormulaKeptAsWritten) {
  // The whole text, "=" included, is kept as the value; nothing after the sign is read.
  TypedEntry entry = ParseTypedEntry("=SUM(A1:A3)");
  EXPECT_TRUE(entry.is_formula);
  EXPECT_EQ(entry.value, Variant("=SUM(A1:A3)"));
  EXPECT_TRUE(ParseTypedEntry("=").is_formula);
  // The apostrophe rule runs first on its own character, so "'=1" gives the text "=1" rather than
  // a formula.
  EXPECT_FALSE(ParseTypedEntry("'=1").is_formula);
  EXPECT_FALSE(ParseTypedEntry(" =1").is_formula) << "only a leading = makes a formula";
}

TEST(ParseTypedEntryTest, FollowsTheRegionalSettings) {
  // Only separators, date order and currency symbol change; every other field keeps its default.
  RegionalSettings german;
  german.decimal_separator = ',';
  german.thousands_separator = '.';
  german.date_separator = '.';
  german.date_order = DateOrder::DayMonthYear;
  german.currency_symbol = "€";
  struct Case {
    const char* label;
    const char* text;
    Variant value;
    const char* implied_format;
  } kCases[] = {
      {"decimal comma", "1,5", 1.5, ""},
      {"grouping point", "1.234,50", 1234.5, "#,##0.00"},
      {"currency after", "12,50 €", 12.5, "[$€]#,##0.00"},
      {"day-first date", "15.03.2024", Variant::Date(45366), "dd.mm.yyyy"},
      {"slashes read day first too", "1/2/2024", Variant::Date(45323), "dd.mm.yyyy"},
      {"month-first impossible", "3/15/2024", "3/15/2024", ""},
      {"point decimal is no number", "1.5", "1.5", ""},
  };
  for (const auto& c : kCases) {
    // Here "." groups thousands and also separates dates, so "1.5" is neither a three-digit group
    // nor a date with a year, and stays text. "1/2/2024" still reads day first, giving 1 February
    // 2024, serial 45323.
    TypedEntry entry = ParseTypedEntry(c.text, german);
    EXPECT_EQ(entry.value, c.value) << c.label << ": got " << entry.value.DebugString();
    // A currency symbol other than "$" is wrapped as "[$€]" ahead of the grouped pattern, giving
    // "[$€]#,##0.00" for "12,50 €".
    EXPECT_EQ(entry.implied_format, c.implied_format) << c.label;
  }
}

}  // namespace
}  // namespace platform
