/*
 * Tests the QIF reader at three levels: lQIFParseDate and bQIFParseAmount case by case, with the
 * format code handed in and the code expected back, whole texts through ReadQIFStatement with
 * RecordingQuestions answering for the user, and sQIFReadLine on mixed line ends. Refusal and
 * Outcome reduce a whole read to one string, so each case compares a single value. The codes
 * passed between calls show how one decisive value fixes the reading of every later one.
 */
#include "import/readers/qif_reader.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "import/readers/readers_test_support.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

// Expected serials come from platform::DateSerial, cast to long because lQIFParseDate returns
// long.
long Serial(int year, int month, int day) { return static_cast<long>(platform::DateSerial(year, month, day)); }

// The message the reader refuses the text with as the user's error; "read" when it reads
// the text, and the number of any other error.
std::string Refusal(const std::string& text) {
  testing::RecordingQuestions questions;
  try {
    ReadQIFStatement(text, questions);
  } catch (const AccountsError& e) {
    // Only glUSER_ERROR yields its message. Any other number, such as glUSER_INTERRUPT, becomes
    // "error N", so a refusal and a cancelled question never look alike.
    return e.Number() == glUSER_ERROR ? e.Description() : "error " + std::to_string(e.Number());
  }
  return "read";
}

// A code goes in and comes back, because NumericDate settles the order from the first part above
// 12. "25/04/2008" sets qdfEuropean and "04/25/2008" sets qdfAmerican. The code is set even when
// the date then fails, as "13/14/2008" and its month 14 show.
TEST(QIFReaderTest, DatesAndTheOrderTheyDecide) {
  struct Case {
    const char* text;
    long code_before;
    long expected;
    long code_after;
  } cases[] = {
      {"03/04/2008", qdfUndecided, Serial(2008, 4, 3), qdfUndecided},  // day first while undecided
      {"25/04/2008", qdfUndecided, Serial(2008, 4, 25), qdfEuropean},
      {"04/25/2008", qdfUndecided, Serial(2008, 4, 25), qdfAmerican},
      {"13/14/2008", qdfUndecided, 0, qdfEuropean},  // no month 14
      {"30/02/2024", qdfUndecided, 0, qdfEuropean},  // days that do not exist
      {"02/30/2024", qdfUndecided, 0, qdfAmerican},
      {"29/02/2023", qdfEuropean, 0, qdfEuropean},
      {"2024-2-30", qdfUndecided, 0, qdfYearFirst},
      {"20240230", qdfUndecided, 0, qdfYearFirst},
      {"29/02/2024", qdfUndecided, Serial(2024, 2, 29), qdfEuropean},
      {"03/04/2008", qdfAmerican, Serial(2008, 3, 4), qdfAmerican},
      {"03/04/2008", qdfYearFirst, Serial(2008, 4, 3), qdfUndecided},  // a numeric date starts over
      {"1/ 2'04", qdfAmerican, Serial(2004, 1, 2), qdfAmerican},
      {"010208", qdfEuropean, Serial(2008, 2, 1), qdfEuropean},
      {"1/2/3", qdfUndecided, Serial(2003, 2, 1), qdfUndecided},
      {"1/2/90", qdfUndecided, Serial(1990, 2, 1), qdfUndecided},
      {"20080403", qdfEuropean, Serial(2008, 4, 3), qdfYearFirst},
      {"2008-4-3", qdfUndecided, Serial(2008, 4, 3), qdfYearFirst},
      {"Apr 3, 2008", qdfEuropean, Serial(2008, 4, 3), qdfText},
      {"Smarch 3", qdfUndecided, 0, qdfText},
      {"1/2", qdfUndecided, 0, qdfUndecided},
      {"1/2/3/4", qdfUndecided, 0, qdfUndecided},
      {"12/31/10000", qdfAmerican, 0, qdfAmerican},
      {"99999999", qdfUndecided, 0, qdfYearFirst},
  };
  // NumericDate turns any code other than American or European back to undecided, which is why
  // "03/04/2008" after qdfYearFirst ends undecided. Years widen first: "1/2/3" gets "200", giving
  // 2003, and "1/2/90" gets "19" because "90" is not below "90".
  for (const Case& c : cases) {
    long code = c.code_before;
    EXPECT_EQ(lQIFParseDate(c.text, code), c.expected) << c.text;
    EXPECT_EQ(code, c.code_after) << c.text;
  }
}

// Undecided amounts pick the mark from their shape. "1.000" ends in ".000", so it reads
// comma-decimal. "1,234" and "1.234" match no rule and go through CDbl, the user's regional
// reading, which the expected values assume.
TEST(QIFReaderTest, AmountsAndTheSeparatorTheyDecide) {
  struct Case {
    const char* text;
    long code_before;
    double expected;
    long code_after;
    const char* text_after;
  } cases[] = {
      {"1.234,56", qafUndecided, 1234.56, qafCommaDecimal, "1234,56"},
      {"1,234.56", qafUndecided, 1234.56, qafPeriodDecimal, "1234.56"},
      {"1,5", qafUndecided, 1.5, qafCommaDecimal, "1,5"},
      {"1.234.567", qafUndecided, 1234567, qafCommaDecimal, "1234567"},
      {"1.000", qafUndecided, 1000, qafCommaDecimal, "1000"},
      {"1.5", qafUndecided, 1.5, qafPeriodDecimal, "1.5"},
      {"1,234,567", qafUndecided, 1234567, qafPeriodDecimal, "1234567"},
      {"1,000", qafUndecided, 1000, qafPeriodDecimal, "1000"},
      {"1,234", qafUndecided, 1234, qafUndecided, "1,234"},  // the user's way, for now
      {"1.234", qafUndecided, 1.234, qafUndecided, "1.234"},
      {"-42", qafUndecided, -42, qafUndecided, "-42"},
      {"", qafUndecided, 0, qafUndecided, ""},
      {"12.50-", qafUndecided, -12.5, qafPeriodDecimal, "12.50-"},
      {"-1.234,56", qafCommaDecimal, -1234.56, qafCommaDecimal, "-1234,56"},
      {"1 234,56", qafCommaDecimal, 1234.56, qafCommaDecimal, "1 234,56"},
      {"1,234", qafCommaDecimal, 1.234, qafCommaDecimal, "1,234"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // Starting at 99 shows that the empty text really wrote 0 rather than leaving the amount
    // alone.
    double amount = 99;
    long code = c.code_before;
    EXPECT_TRUE(bQIFParseAmount(text, amount, code)) << c.text;
    EXPECT_EQ(amount, c.expected) << c.text;
    EXPECT_EQ(code, c.code_after) << c.text;
    // The text is rewritten only when a grouping mark was erased, so "1.234,56" comes back as
    // "1234,56" with its comma kept.
    EXPECT_EQ(text, c.text_after) << c.text;
  }
  // Letters make PlainAmount return nullopt, so neither LeadingNumber nor CDbl ever reads "inf",
  // "1e999" or "0x10" as some other value.
  for (const char* text : {"inf", "-NaN", "&H10", "0x10", "1e999", "1,5e999"}) {
    std::string amount_text = text;
    double amount = 0;
    long code = qafUndecided;
    EXPECT_FALSE(bQIFParseAmount(amount_text, amount, code)) << text;
  }
}

// Banks write the signs of their country around an amount; the leading-number reading took
// "$12.50" for 0 and "(45.00)" for 45.
TEST(QIFReaderTest, AmountsWithCurrencySignsParenthesesAndGroupingMarks) {
  struct Case {
    const char* label;
    const char* text;
    double expected;
    long code_after;
    const char* text_after;
  } cases[] = {
      {"dollar sign", "$12.50", 12.5, qafPeriodDecimal, "$12.50"},
      {"pound sign after the minus",
       "-\xC2\xA3"
       "5",
       -5, qafUndecided,
       "-\xC2\xA3"
       "5"},
      {"minus after the sign", "$-12.50", -12.5, qafPeriodDecimal, "$-12.50"},
      {"euro sign after the number", "12,50 \xE2\x82\xAC", 12.5, qafCommaDecimal, "12,50 \xE2\x82\xAC"},
      {"parentheses", "(45.00)", -45, qafPeriodDecimal, "(45.00)"},
      {"parentheses, sign and grouping", "($1,234.56)", -1234.56, qafPeriodDecimal, "-1234.56"},
      {"no-break space groups",
       "-1\xC2\xA0"
       "234,56",
       -1234.56, qafCommaDecimal,
       "-1\xC2\xA0"
       "234,56"},
      {"narrow no-break space groups",
       "1\xE2\x80\xAF"
       "234,56",
       1234.56, qafCommaDecimal,
       "1\xE2\x80\xAF"
       "234,56"},
      {"apostrophe groups", "1'234.56", 1234.56, qafPeriodDecimal, "1'234.56"},
      {"typographic apostrophe groups",
       "-1\xE2\x80\x99"
       "234.50",
       -1234.5, qafPeriodDecimal,
       "-1\xE2\x80\x99"
       "234.50"},
      {"blanks around", " \t12.50 ", 12.5, qafPeriodDecimal, " \t12.50 "},
      {"trailing minus", "12.50-", -12.5, qafPeriodDecimal, "12.50-"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // Every case starts undecided, so each shows what its own shape decides. "-£5" has no comma or
    // period and stays undecided.
    double amount = 99;
    long code = qafUndecided;
    EXPECT_TRUE(bQIFParseAmount(text, amount, code)) << c.label;
    EXPECT_EQ(amount, c.expected) << c.label;
    EXPECT_EQ(code, c.code_after) << c.label;
    // The folded plain form is written back only when a comma was erased. "($1,234.56)" becomes
    // "-1234.56", while "$12.50" keeps its sign.
    EXPECT_EQ(text, c.text_after) << c.label;
  }
}

TEST(QIFReaderTest, TextThatIsNotWhollyAnAmountIsRefused) {
  for (const char* text : {"12abc", "1.0O", "1e5", "$", "-", "(45.00", "45.00)", "--5", "(-5)", "USD 12", "1 2 3 x",
                           "12 .50", "'12", "12'", "1,2,3.4.5", "$$5"}) {
    // Each text fails under every code, mostly in PlainAmount before the code is read. "(-5)"
    // holds two signs, and "12 .50" has a blank that is not between digits. "1,2,3.4.5" passes
    // PlainAmount but keeps two decimal marks after grouping marks are erased.
    for (long code : {qafUndecided, qafCommaDecimal, qafPeriodDecimal}) {
      std::string amount_text = text;
      double amount = 0;
      EXPECT_FALSE(bQIFParseAmount(amount_text, amount, code)) << text << " code " << code;
    }
  }
  EXPECT_EQ(Refusal("!Type:Bank\nD1/2/2024\nT12abc\n^\n"), "Invalid amount '12abc' in line 3");
}

// What the reader makes of the text: the amounts and payees it stores, in file order
// ("-23.5 BOOK SHOP | -1 NEXT"), or the message it refuses the text with.
std::string Outcome(const std::string& text) {
  testing::RecordingQuestions questions;
  try {
    ImportedStatement statement = ReadQIFStatement(text, questions);
    std::string stored;
    // Read reverses the stored list, so walking it backwards gives file order.
    for (auto t = statement.colTransactions.rbegin(); t != statement.colTransactions.rend(); ++t) {
      stored += (stored.empty() ? "" : " | ") + platform::FormatInvariant(t->dAmount) + " " + t->sName;
    }
    return stored.empty() ? "nothing stored" : stored;
  } catch (const AccountsError& e) {
    return e.Number() == glUSER_ERROR ? e.Description() : "error " + std::to_string(e.Number());
  }
}

// A record ends at its "^" line, and the last one also at the end of the text: many
// programs write no "^" after it, and some end the file with an option or header line,
// which is no field of a transaction. A second date or amount in one record, though,
// means a "^" is missing between two transactions, and one would take the other's place.
TEST(QIFReaderTest, TheEndOfTheTextEndsTheLastRecord) {
  const std::string first = "!Type:Bank\nD01/14/2026\nT-23.50\nPBOOK SHOP\n^\n";
  const std::string last = "D01/15/2026\nT-1.00\nPNEXT";
  struct Case {
    const char* label;
    std::string text;
    std::string outcome;
  } const kCases[] = {
      {"the last \"^\" missing", first + last, "-23.5 BOOK SHOP | -1 NEXT"},
      {"the last \"^\" missing, a line end after it", first + last + "\r\n", "-23.5 BOOK SHOP | -1 NEXT"},
      {"the last \"^\" missing, an option line after it", first + last + "\n!Option:AutoSwitch\n",
       "-23.5 BOOK SHOP | -1 NEXT"},
      {"an option line after the last \"^\"", first + "!Option:AutoSwitch\n", "-23.5 BOOK SHOP"},
      {"a type line with no records after the last \"^\"", first + "!Type:Bank\n", "-23.5 BOOK SHOP"},
      {"empty lines after the last \"^\"", first + "\r\n\r\n", "-23.5 BOOK SHOP"},
      {"blanks and an end-of-file mark after the last \"^\"", first + "  \t\n\x1A", "-23.5 BOOK SHOP"},
      {"a last record without an amount", first + "D01/15/2026\r\n\r\n", "-23.5 BOOK SHOP"},
      {"a last record without a date", first + "T-1.00\nPNEXT\n",
       "Missing date in the transaction that ends in line 7"},
      {"a second date in one record", "!Type:Bank\nD01/14/2026\nT-23.50\nPBOOK SHOP\n" + last + "\n^\n",
       "Second date '01/15/2026' in one transaction in line 5"},
      {"a second amount in one record", "!Type:Bank\nD01/14/2026\nT-23.50\nT-1.00\n^\n",
       "Second amount '-1.00' in one transaction in line 4"},
  };
  // An option line, an empty line or the "\x1A" line holds no field, so it never moves the
  // record's end. A record without an amount is dropped silently.
  for (const Case& c : kCases) EXPECT_EQ(Outcome(c.text), c.outcome) << c.label;
}

// A text the book would write into one cell must fit it: a line, and the description that
// the P and M lines of one record build together.
TEST(QIFReaderTest, TextLongerThanACellIsRefusedNamingItsLine) {
  // Two halves make 32768 characters, one more than a cell holds. The category case is cut at ':'
  // and still measures 32768.
  const std::string half(16384, 'a');
  struct Case {
    const char* label;
    std::string text;
    std::string message;
  } const kCases[] = {
      {"a payee", "!Type:Bank\nD1/2/2024\nT1\nP" + half + half + "\n^\n", "The text in line 4 is longer"},
      {"a memo", "!Type:Bank\nM" + half + half + "\n", "The text in line 2 is longer"},
      {"a category", "!Type:Bank\nL" + half + half + ":Sub\n", "The text in line 2 is longer"},
      {"payee and memo together", "!Type:Bank\nD1/2/2024\nP" + half + "\nM" + half + "\nT1\n^\n",
       "The text in line 4 is longer"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Refusal(c.text), c.message + " than a cell can hold (32,767 characters).") << c.label;
  }
  // Exactly a cell's worth is kept; a character beyond U+FFFF counts twice, as the host
  // counts it.
  testing::RecordingQuestions questions;
  ImportedStatement statement =
      ReadQIFStatement("!Type:Bank\nD1/2/2024\nT1\nP" + std::string(32767, 'a') + "\n^\n", questions);
  // Exactly 32767 characters pass the check.
  EXPECT_EQ(statement.colTransactions.at(0).sDescription.size(), 32767u);
  std::string astral;
  // There are 16384 four-byte characters, each counting two, so the total is 32768 and the read is
  // refused.
  for (int i = 0; i < 16384; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_THROW(ReadQIFStatement("!Type:Bank\nP" + astral + "\n", questions), AccountsError);
}

TEST(QIFReaderTest, LinesEndAtAnyMixOfCarriageReturnsAndLineFeeds) {
  // CR LF and LF CR are single line ends. CR CR is two, because a pair needs two different
  // characters, so an empty line falls between c and d.
  std::string_view text = "a\r\nb\n\rc\r\rd\ne";
  std::vector<std::string> lines;
  // The last line, "e", has no line end, so position moves past the end of the text and the loop
  // stops.
  for (size_t position = 0; position < text.size();) lines.emplace_back(sQIFReadLine(text, position));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d", "e"}));
}

TEST(QIFReaderTest, CancellingAQuestionInterruptsAndHandsBackNothing) {
  testing::RecordingQuestions questions;
  // "03/04/2008" has both parts at 12 or below and a day unlike its month, so the date stays
  // pending and the date question is asked. "-1" has no mark, so no amount question is pending.
  questions.date_answer = std::nullopt;
  try {
    ReadQIFStatement("!Type:Bank\nD03/04/2008\nT-1\n^\n", questions);
    ADD_FAILURE() << "read";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), glUSER_INTERRUPT);
  }
  // One question only: the cancel throws before any other question could be asked.
  EXPECT_EQ(questions.asked.size(), 1u);
}

TEST(QIFReaderTest, TheAnswerDecidesEveryPendingValue) {
  testing::RecordingQuestions questions;
  questions.date_answer = qdfAmerican;
  questions.amount_answer = qafCommaDecimal;
  ImportedStatement statement =
      ReadQIFStatement("!Type:Bank\nD03/04/2008\nT1,234\n^\nD05/06/2008\nT2.345\n^\n", questions);
  ASSERT_EQ(statement.colTransactions.size(), 2u);
  // Index 1 is the file's first record because Read reverses the list. The American answer rereads
  // "03/04" as March 4.
  EXPECT_EQ(statement.colTransactions[1].lDate, Serial(2008, 3, 4));
  EXPECT_EQ(statement.colTransactions[0].lDate, Serial(2008, 5, 6));
  EXPECT_EQ(statement.colTransactions[1].dAmount, 1.234);
  // Under comma-decimal the period in "2.345" is a grouping mark and is erased, giving 2345.
  EXPECT_EQ(statement.colTransactions[0].dAmount, 2345);
  // lDateStart and lDateEnd are the smallest and largest dates left after the reread.
  EXPECT_EQ(statement.lDateStart, Serial(2008, 3, 4));
  EXPECT_EQ(statement.lDateEnd, Serial(2008, 5, 6));
}

}  // namespace
}  // namespace velmora
