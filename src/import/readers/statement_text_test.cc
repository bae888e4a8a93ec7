/*
 * Checks the shared statement readers against fixed tables. Each test feeds inputs to one function
 * and compares its value, its nullopt, or the number and text of the AccountsError it raises.
 * Serial builds expected dates with the same DateSerial the readers use, so the tables name
 * calendar days rather than serial numbers.
 */
#include "import/readers/statement_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/errors.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

long Serial(int year, int month, int day) { return static_cast<long>(platform::DateSerial(year, month, day)); }

TEST(StatementTextTest, EightDigitDatesIgnoreTheTimeOfDay) {
  struct Case {
    const char* text;
    long expected;
  } cases[] = {
      {"20240315", Serial(2024, 3, 15)},
      {"20240315120000.000[-5:EST]", Serial(2024, 3, 15)},
      {"20240229", Serial(2024, 2, 29)},
      {"2024031", Serial(2024, 3, 1)},  // a seventh character alone is a one-digit day
      {"19000101", 1},
      {"99991231", kLastStatementDate},
  };
  for (const Case& c : cases) EXPECT_EQ(lDateFromYYYYMMDD(c.text), c.expected) << c.text;
}

// A day that does not exist is a fault of the file: carried into the next month it would
// load the transaction on another day without a word.
TEST(StatementTextTest, EightDigitDatesThatAreNoDatesAreTypeMismatches) {
  // Each text fails for its own reason. "202403" has no day, " 2024031" has a blank in its year,
  // and "2024031x" has a letter in its day. "18991231" lies before the first year, and "20240230"
  // and "20230229" name days that do not exist.
  for (const char* text : {"", "202403", "2024-3-15", "2024031x", "18991231", "19000100", "99991232", "99999999",
                           "00000000", " 2024031", "20240230", "20230229", "20241301", "20240300", "20240431"}) {
    try {
      lDateFromYYYYMMDD(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const AccountsError& e) {
      EXPECT_EQ(e.Number(), kErrTypeMismatch) << text;
      // The whole text appears in the message because each text here is short enough for sQuoted
      // to keep it whole.
      EXPECT_EQ(e.Description(), "Invalid date '" + std::string(text) + "'");
    }
  }
}

// "2024/01/05" gives month "01" and day "05". In "2024-2-30" the carried day fails the round trip,
// so the result is 0 rather than an error.
TEST(StatementTextTest, YearFirstTextDates) {
  struct Case {
    const char* text;
    long expected;
  } cases[] = {
      {"2024-1-15", Serial(2024, 1, 15)},
      {"2024/01/05", Serial(2024, 1, 5)},
      {"2024-12-1", Serial(2024, 12, 1)},
      {"2024-2-29", Serial(2024, 2, 29)},
      {"2024-2-30", 0},  // days that do not exist
      {"2024-13-1", 0},
      {"2024-1-0", 0},
      {"2024-99999999999999999999-1", 0},  // far outside the calendar, not an overflow
      {"2024-1-99999999999999999999", 0},
      {"1899-12-31", 0},
      {"2024-", 0},  // missing parts read as 0
  };
  for (const Case& c : cases) EXPECT_EQ(lDateFromYMDText(c.text), c.expected) << c.text;
}

TEST(StatementTextTest, CollapseSpacesKeepsOneSpaceAndOtherBlanks) {
  EXPECT_EQ(sCollapseSpaces("  A  B \t  C "), " A B \t C ");
  EXPECT_EQ(sCollapseSpaces(""), "");
}

// Blanks inside a number are skipped ("-1 234.5"), D marks an exponent ("1d2" is 100), an exponent
// with no digits is dropped ("1.5e"), and "&H10" is 0 because no hexadecimal prefix is read.
TEST(StatementTextTest, LeadingNumberReadsAsTheRunTimesValDoes) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"12.50", 12.5}, {"-1 234.5", -1234.5},
      {"1.5E2", 150},  {"1.5e", 1.5},
      {"12abc", 12},   {"abc", 0},
      {"", 0},         {".5", 0.5},
      {"-", 0},        {"&H10", 0},
      {"1.2.3", 1.2},  {"+7", 7},
      {"1d2", 100},    {"5.", 5},
  };
  // EXPECT_EQ compares the optional with a double, so a nullopt shows up as a mismatch.
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.expected) << c.text;
  // Both overflow a double, the one case in which LeadingNumber answers nullopt.
  EXPECT_EQ(LeadingNumber("1e999"), std::nullopt);
  EXPECT_EQ(LeadingNumber(std::string(400, '9')), std::nullopt);
}

// Unlike LeadingNumber, an inner blank ("1 000"), an exponent ("1e5") or a second mark
// ("1,234.56") refuses the amount instead of cutting it short.
TEST(StatementTextTest, OFXAmountsReadTheSameInEveryRegion) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"-12.50", -12.5}, {"12,50", 12.5},  {" +3 ", 3}, {".5", 0.5},   {"7.", 7},
      {"1,234.56", {}},  {"1.234,56", {}}, {"inf", {}}, {"-nan", {}},  {"0x1p3", {}},
      {"1e5", {}},       {"", {}},         {"-", {}},   {"1 000", {}}, {"&H10", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadOFXAmount(c.text), c.expected) << c.text;
  EXPECT_EQ(ReadOFXAmount("1" + std::string(400, '0')), std::nullopt);
}

TEST(StatementTextTest, OddUtf16FilesAreRefused) {
  // Five bytes, the two-byte mark and three more, make an odd count in either byte order.
  EXPECT_THROW(CheckStatementBytes(std::string("\xFF\xFE<\0O", 5)), AccountsError);
  EXPECT_THROW(CheckStatementBytes(std::string("\xFE\xFF\0<\0", 5)), AccountsError);
  // Four bytes end on a whole UTF-16 unit.
  EXPECT_NO_THROW(CheckStatementBytes(std::string("\xFF\xFE<\0", 4)));
  EXPECT_NO_THROW(CheckStatementBytes("<OFX>"));  // no mark: any length
}

// "CAFÉ £5" written in each way a statement file may come.
TEST(StatementTextTest, StatementTextIsReadInTheEncodingItDeclaresOrShows) {
  // É and £ take two bytes each in UTF-8 and one byte each in Windows-1252; every case's expected
  // text is UTF-8.
  const std::string utf8 =
      "CAF\xC3\x89 \xC2\xA3"
      "5";
  const std::string cp1252 =
      "CAF\xC9 \xA3"
      "5";
  struct Case {
    const char* label;
    std::string bytes;
    std::string text;
  } const kCases[] = {
      {"UTF-8 without a mark", "<OFX>" + utf8, "<OFX>" + utf8},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, utf8},
      {"Windows-1252 without a declaration", "<OFX>" + cp1252, "<OFX>" + utf8},
      {"QIF in UTF-8", "!Type:Bank\nP" + utf8, "!Type:Bank\nP" + utf8},
      {"QIF in Windows-1252", "!Type:Bank\nP" + cp1252, "!Type:Bank\nP" + utf8},
      {"OFX header declares UTF-8", "ENCODING:UTF-8\r\nCHARSET:NONE\r\n<OFX>" + utf8,
       "ENCODING:UTF-8\r\nCHARSET:NONE\r\n<OFX>" + utf8},
      {"OFX header declares 1252", "ENCODING:USASCII\nCHARSET:1252\n<OFX>" + cp1252,
       "ENCODING:USASCII\nCHARSET:1252\n<OFX>" + utf8},
      // Declared 1252, and bytes that would read as UTF-8 too: the declaration decides.
      {"declared 1252 wins over UTF-8-looking bytes", "CHARSET:1252\n<OFX>\xC3\x89",
       "CHARSET:1252\n<OFX>\xC3\x83\xE2\x80\xB0"},
      {"declared 1252, plain ASCII", "CHARSET:1252\n<OFX>CAFE 5", "CHARSET:1252\n<OFX>CAFE 5"},
      {"OFX header declares ISO-8859-1", "CHARSET:ISO-8859-1\n<OFX>" + cp1252, "CHARSET:ISO-8859-1\n<OFX>" + utf8},
      {"XML declaration of UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OFX>" + utf8,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OFX>" + utf8},
      {"XML declaration of windows-1252", "<?xml version='1.0' encoding='windows-1252'?><OFX>" + cp1252,
       "<?xml version='1.0' encoding='windows-1252'?><OFX>" + utf8},
      {"declared UTF-8 that is not", "ENCODING:UTF-8\n<OFX>" + cp1252, "ENCODING:UTF-8\n<OFX>" + utf8},
      {"UTF-16 little-endian",
       std::string("\xFF\xFE"
                   "C\0\xC9\0",
                   6),
       "C\xC3\x89"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0C\0\xC9", 6), "C\xC3\x89"},
  };
  for (const Case& c : kCases) EXPECT_EQ(DecodeStatementText(c.bytes), c.text) << c.label;
}

TEST(StatementTextTest, HalfAUtf16CharacterIsNamed) {
  // Both byte orders, each with an odd count of five bytes.
  for (const std::string& bytes : {std::string("\xFE\xFF\0<\0", 5), std::string("\xFF\xFE<\0O", 5)}) {
    try {
      DecodeStatementText(bytes);
      ADD_FAILURE() << "accepted";
    } catch (const AccountsError& e) {
      // This user error comes from CheckStatementBytes, before any decoding starts.
      EXPECT_EQ(e.Number(), glUSER_ERROR);
      EXPECT_EQ(e.Description(),
                "This file is not a complete bank statement: its UTF-16 text ends in half a character.");
    }
  }
}

}  // namespace
}  // namespace velmora
