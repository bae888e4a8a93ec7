#include "import/readers/ofx_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "foundation/errors.h"
#include "import/readers/readers_test_support.h"
#include "import/readers/statement_text.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

TEST(OFXReaderTest, SgmlValuesAreClosedWhereTheirNextTagBegins) {
  struct Case {
    const char* label;
    const char* ofx;
    const char* xml;
  } cases[] = {
      {"header dropped, leaf closed before the next tag", "OFXHEADER:100\r\n\r\n<OFX><A><B>1\r\n<C>2\r\n</A></OFX>",
       "<OFX><A><B>1</B>\r\n<C>2</C>\r\n</A></OFX>"},
      {"value closed by another element's end tag", "<OFX><T><MEMO>m</T></OFX>", "<OFX><T><MEMO>m</MEMO></T></OFX>"},
      {"value already closed stays as it is", "<OFX><NAME>n</NAME></OFX>", "<OFX><NAME>n</NAME></OFX>"},
      {"leading blanks of a value survive", "<OFX><NAME>  a  b \t\r\n<X/></OFX>",
       "<OFX><NAME>  a  b</NAME> \t\r\n<X/></OFX>"},
      {"text after the last tag dropped", "<OFX></OFX>\r\ntrailing", "<OFX></OFX>"},
      {"a tag without its end runs to the end of the text", "<OFX><A>1<B", "<OFX><A>1</A><B"},
  };
  for (const Case& c : cases) {
    std::string text = c.ofx;
    CreateXMLFromOFX(text);
    EXPECT_EQ(text, c.xml) << c.label;
  }
}

TEST(OFXReaderTest, TextWithoutTheOFXRootIsRefusedAndLeftUnchanged) {
  std::string text = "<ofx><STMTRS></STMTRS></ofx>";
  try {
    CreateXMLFromOFX(text);
    ADD_FAILURE() << "accepted";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), glUSER_ERROR);
  }
  EXPECT_EQ(text, "<ofx><STMTRS></STMTRS></ofx>");
}

std::string Statement(const std::string& trnamt, const std::string& dtposted) {
  return "<OFX><STMTRS><BANKACCTFROM><BANKID>1<ACCTID>2</BANKACCTFROM><BANKTRANLIST><DTSTART>20240101"
         "<DTEND>20240131<STMTTRN><DTPOSTED>" +
         dtposted + "<TRNAMT>" + trnamt +
         "<FITID>F</STMTTRN></BANKTRANLIST><LEDGERBAL><BALAMT>1<DTASOF>20240131</LEDGERBAL></STMTRS></OFX>";
}

// Whatever the file holds, the reader hands back a whole statement or raises; it never
// lets an infinite, NaN or out-of-range value through.
TEST(OFXReaderTest, AmountsAndDatesThatDoNotReadAreRefused) {
  struct Case {
    const char* trnamt;
    const char* dtposted;
    long number;
    const char* description;
  } cases[] = {
      {"inf", "20240105", kErrTypeMismatch, "Invalid amount 'inf' in TRNAMT"},
      {"NaN", "20240105", kErrTypeMismatch, "Invalid amount 'NaN' in TRNAMT"},
      {"0x1A", "20240105", kErrTypeMismatch, "Invalid amount '0x1A' in TRNAMT"},
      {"1e999", "20240105", kErrTypeMismatch, "Invalid amount '1e999' in TRNAMT"},
      {"1,234.56", "20240105", kErrTypeMismatch, "Invalid amount '1,234.56' in TRNAMT"},
      {"-5", "18991231", kErrTypeMismatch, "Invalid date '18991231'"},
      {"-5", "99999999", kErrTypeMismatch, "Invalid date '99999999'"},
      {"-5", "2024", kErrTypeMismatch, "Invalid date '2024'"},
  };
  for (const Case& c : cases) {
    std::string text = Statement(c.trnamt, c.dtposted);
    CreateXMLFromOFX(text);
    try {
      ReadXMLStatement(text);
      ADD_FAILURE() << "accepted " << c.trnamt << " " << c.dtposted;
    } catch (const AccountsError& e) {
      EXPECT_EQ(e.Number(), c.number) << c.description;
      EXPECT_EQ(e.Description(), c.description);
    }
  }
}

// An empty value of a transaction stays open in SGML; the parser's reason ("Start-end
// tags mismatch") would name neither the element nor the transaction.
TEST(OFXReaderTest, AnEmptyValueOfATransactionIsRefusedNamingItAndItsTransaction) {
  struct Case {
    const char* label;
    const char* posted;
    const char* amount;
    const char* fitid;
    const char* element;
  } const kCases[] = {
      {"an empty amount", "20240106", "", "B", "TRNAMT"},
      {"an amount of blanks", "20240106", " \t", "B", "TRNAMT"},
      {"an amount of a comment", "20240106", "<!-- none --> ", "B", "TRNAMT"},
      {"an empty FITID before the end tag", "20240106", "-1", "", "FITID"},
      {"an empty date", "", "-1", "B", "DTPOSTED"},
  };
  for (const Case& c : kCases) {
    std::string text =
        std::string("OFXHEADER:100\r\n\r\n<OFX><STMTRS><BANKACCTFROM><BANKID>1<ACCTID>2</BANKACCTFROM>\r\n") +
        "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\r\n" +
        "<STMTTRN><DTPOSTED>20240105<TRNAMT>-5<FITID>A<NAME>Shop</NAME>\r\n<MEMO>m</STMTTRN>\r\n" +
        "<STMTTRN>\r\n<DTPOSTED>" + c.posted + "\r\n<TRNAMT>" + c.amount + "\r\n<FITID>" + c.fitid +
        "</STMTTRN>\r\n</BANKTRANLIST><LEDGERBAL><BALAMT>1<DTASOF>20240131</LEDGERBAL></STMTRS></OFX>\r\n";
    const std::string before = text;
    try {
      CreateXMLFromOFX(text);
      ADD_FAILURE() << c.label << ": accepted";
    } catch (const AccountsError& e) {
      EXPECT_EQ(e.Number(), glUSER_ERROR) << c.label;
      EXPECT_EQ(e.Description(), std::string("Error in reading the OFX file\r\n(Empty element ") + c.element +
                                     " in the transaction that begins in line 7)")
          << c.label;
    }
    EXPECT_EQ(text, before) << c.label;
  }
  // Empty in XML, closed by its own end tag, an element is no SGML fault.
  std::string xml = "<OFX><STMTTRN><NAME></NAME><MEMO>\r\n</MEMO></STMTTRN></OFX>";
  CreateXMLFromOFX(xml);
  EXPECT_EQ(xml, "<OFX><STMTTRN><NAME></NAME><MEMO>\r\n</MEMO></STMTTRN></OFX>");
}

// Any element left without a value and without an end tag stays open in the XML, and the
// end tag around it fails to parse; the message names the element and where it is: the
// line of its transaction, or its own line outside one. Files whose XML parses read as
// before, and a fault of another kind keeps the parser's reason.
// An SGML statement of one transaction, in line 7, laid out as banks write it.
constexpr const char* kSgmlStatement =
    "OFXHEADER:100\r\n"
    "\r\n"
    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS></SONRS></SIGNONMSGSRSV1>\r\n"
    "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STMTRS><CURDEF>EUR\r\n"
    "<BANKACCTFROM><BANKID>1<ACCTID>2<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
    "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\r\n"
    "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-5<FITID>A<NAME>Shop</STMTTRN>\r\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>1<DTASOF>20240131</LEDGERBAL>\r\n"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

// The outcome of reading `text` with `written` replaced by `instead`: "read", or the
// reason the file is refused with.
std::string OutcomeWith(std::string text, std::string_view written, std::string_view instead) {
  if (!written.empty()) text.replace(text.find(written), written.size(), instead);
  try {
    CreateXMLFromOFX(text);
    ReadXMLStatement(text);
  } catch (const AccountsError& e) {
    if (e.Number() != glUSER_ERROR) return "error " + std::to_string(e.Number());
    const std::string prefix = "Error in reading the OFX file\r\n(";
    if (!e.Description().starts_with(prefix) || !e.Description().ends_with(")")) return e.Description();
    return e.Description().substr(prefix.size(), e.Description().size() - prefix.size() - 1);
  }
  return "read";
}

TEST(OFXReaderTest, AnyEmptyElementIsRefusedNamingItAndWhereItIs) {
  struct Case {
    const char* label;
    const char* written;
    const char* instead;
    const char* outcome;  // "read", or the reason the file is refused with
  } const kCases[] = {
      {"nothing empty", "", "", "read"},
      {"an empty TRNTYPE", "<TRNTYPE>DEBIT", "<TRNTYPE>",
       "Empty element TRNTYPE in the transaction that begins in line 7"},
      {"an empty ACCTID", "<ACCTID>2", "<ACCTID>", "Empty element ACCTID in line 5"},
      {"an empty DTEND before a line end", "<DTEND>20240131", "<DTEND>", "Empty element DTEND in line 6"},
      {"an empty BALAMT", "<BALAMT>1", "<BALAMT>", "Empty element BALAMT in line 8"},
      {"an empty element the reader does not read", "<SEVERITY>INFO", "<SEVERITY>", "Empty element SEVERITY in line 3"},
      {"an element of blanks", "<CURDEF>EUR", "<CURDEF> \t", "Empty element CURDEF in line 4"},
      {"the first of two empty elements", "<BANKID>1<ACCTID>2", "<BANKID><ACCTID>", "Empty element BANKID in line 5"},
      {"an empty element closed by its own end tag", "<CURDEF>EUR", "<CURDEF></CURDEF>", "read"},
      {"an empty-element tag", "<CURDEF>EUR", "<CURDEF/>", "read"},
      {"an end tag of no open element", "<CODE>0", "<CODE>0</X>", "Start-end tags mismatch"},
  };
  for (const Case& c : kCases) EXPECT_EQ(OutcomeWith(kSgmlStatement, c.written, c.instead), c.outcome) << c.label;
}

TEST(OFXReaderTest, ANulCharacterIsAReadErrorNotAnEarlyEnd) {
  // Without the check the parser would stop at the NUL and read the statement before it.
  std::string text = Statement("-5", "20240105");
  CreateXMLFromOFX(text);
  text.insert(text.find("<LEDGERBAL>"), std::string("\0", 1));
  try {
    ReadXMLStatement(text);
    ADD_FAILURE() << "accepted";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), glUSER_ERROR);
    EXPECT_EQ(e.Description().rfind("Error in reading the OFX file\r\n(NUL character", 0), 0u) << e.Description();
  }
}

TEST(OFXReaderTest, AmountsReadTheSameUnderCommaDecimalSettings) {
  platform::RegionalSettings saved = platform::CurrentRegionalSettings();
  platform::RegionalSettings german;
  german.decimal_separator = ',';
  german.thousands_separator = '.';
  platform::SetRegionalSettings(german);
  for (const char* amount : {"-1234.5", "-1234,5"}) {
    std::string text = Statement(amount, "20240105");
    CreateXMLFromOFX(text);
    std::vector<ImportedStatement> statements = ReadXMLStatement(text);
    ASSERT_EQ(statements.size(), 1u);
    ASSERT_EQ(statements[0].colTransactions.size(), 1u);
    EXPECT_EQ(statements[0].colTransactions[0].dAmount, -1234.5) << amount;
  }
  platform::SetRegionalSettings(saved);
}

TEST(OFXReaderTest, SgmlAndXmlFormsOfOneStatementReadAlike) {
  std::string dir = VELMORA_TESTDATA_DIR;
  EXPECT_EQ(testing::DescribeFile(dir + "/sgml_bank_charset_1252.ofx"), testing::DescribeFile(dir + "/xml_bank.ofx"));
}

// An OFX 2.x statement element of bank "1", account "2", around the given transactions.
std::string XmlStatement(const std::string& transactions) {
  return "<STMTRS><BANKACCTFROM><BANKID>1</BANKID><ACCTID>2</ACCTID></BANKACCTFROM><BANKTRANLIST>"
         "<DTSTART>20240101</DTSTART><DTEND>20240131</DTEND>" +
         transactions + "</BANKTRANLIST><LEDGERBAL><BALAMT>1</BALAMT><DTASOF>20240131</DTASOF></LEDGERBAL></STMTRS>";
}

std::string XmlTransaction(const std::string& fitid, const std::string& posted, const std::string& amount,
                           const std::string& name) {
  return "<STMTTRN><DTPOSTED>" + posted + "</DTPOSTED><TRNAMT>" + amount + "</TRNAMT>" + fitid + "<NAME>" + name +
         "</NAME></STMTTRN>";
}

// The transaction of an XML file that holds one statement with one transaction; none when
// it holds another number of them.
std::optional<ImportedTransaction> OnlyTransaction(const std::string& xml) {
  std::vector<ImportedStatement> statements = ReadXMLStatement(xml);
  if (statements.size() != 1 || statements[0].colTransactions.size() != 1) return std::nullopt;
  return statements[0].colTransactions[0];
}

// An element's value is all the text inside it, in document order, whatever mixes with
// it: the text before and after a child element, the child's own text, CDATA sections and
// character references.
TEST(OFXReaderTest, ValuesAreAllTheTextOfTheirElementInOrder) {
  struct Case {
    const char* label;
    const char* name;
    const char* expected;
  } cases[] = {
      {"plain text", "Shop", "Shop"},
      {"text around a child element", "Corner <B>Shop</B> Ltd", "Corner Shop Ltd"},
      {"a child element first", "<B>Corner</B> Shop", "Corner Shop"},
      {"nested children", "a<B>b<C>c</C>d</B>e", "abcde"},
      {"CDATA first and between texts", "<![CDATA[A&B]]> x <![CDATA[y]]>z", "A&B x yz"},
      {"references", "Fish &amp; Chips &#169;", "Fish & Chips \xC2\xA9"},
      {"an empty child", "Tea<B/>Room", "TeaRoom"},
  };
  for (const Case& c : cases) {
    const std::optional<ImportedTransaction> trn = OnlyTransaction(
        "<OFX>" + XmlStatement(XmlTransaction("<FITID>F</FITID>", "20240105", "-5", c.name)) + "</OFX>");
    ASSERT_TRUE(trn) << c.label;
    EXPECT_EQ(trn->sName, c.expected) << c.label;
  }
}

// A bank ID is "B" and the FITID; a FITID that shows nothing (blanks of any kind, which
// in SGML make an empty element, zero-width characters, direction marks, fillers, the
// other characters Unicode calls default-ignorable, control characters and the braille
// blank) gives a transaction without one, which is then compared and loaded as a QIF
// transaction is. "B" and such a FITID would equal every later statement's transaction
// with one like it.
TEST(OFXReaderTest, AnEmptyFitidGivesNoBankID) {
  struct Case {
    const char* label;
    const char* fitid;
    const char* id;
    bool latin1 = false;  // the file declares ISO-8859-1 and `fitid` is written in it
  } const kCases[] = {
      {"a FITID", "<FITID>F1</FITID>", "BF1"},
      {"an empty element with its end tag", "<FITID></FITID>", ""},
      {"an empty-element tag", "<FITID/>", ""},
      {"blanks and line ends only", "<FITID> \t\r\n</FITID>", ""},
      {"blanks around a FITID stay part of it", "<FITID> F1 </FITID>", "B F1 "},
      {"a no-break space", "<FITID>\u00A0</FITID>", ""},
      {"a zero-width space", "<FITID>\u200B</FITID>", ""},
      {"the widest and narrowest spaces, tab", "<FITID>\u3000\u2000\u200A\u202F\u205F\u1680\t</FITID>", ""},
      {"joiners, a word joiner and a byte-order mark", "<FITID>\u200C\u200D\u2060\uFEFF</FITID>", ""},
      {"Unicode line breaks", "<FITID>\u0085\u2028\u2029</FITID>", ""},
      {"a no-break space as a character reference", "<FITID>&#160;</FITID>", ""},
      {"a no-break space in ISO-8859-1", "<FITID>\xA0</FITID>", "", true},
      {"no-break spaces around a FITID stay part of it", "<FITID>\u00A0F1\u00A0</FITID>", "B\u00A0F1\u00A0"},
      {"a FITID in ISO-8859-1 after a no-break space", "<FITID>\xA0\xE9</FITID>", "B\u00A0\u00E9", true},
      {"a visible character beside zero-width ones", "<FITID>\u200B-\u200B</FITID>", "B\u200B-\u200B"},
      {"a left-to-right mark", "<FITID>\u200E</FITID>", ""},
      {"a right-to-left mark", "<FITID>\u200F</FITID>", ""},
      {"a soft hyphen", "<FITID>\u00AD</FITID>", ""},
      {"a combining grapheme joiner", "<FITID>\u034F</FITID>", ""},
      {"an invisible operator", "<FITID>\u2061</FITID>", ""},
      {"a Mongolian vowel separator", "<FITID>\u180E</FITID>", ""},
      {"a left-to-right embedding", "<FITID>\u202A</FITID>", ""},
      {"a Hangul filler", "<FITID>\u3164</FITID>", ""},
      {"a variation selector and a tag character", "<FITID>\uFE0F\U000E0041</FITID>", ""},
      {"a soft hyphen inside a FITID stays part of it", "<FITID>F\u00AD1</FITID>", "BF\u00AD1"},
      {"a braille pattern blank", "<FITID>\u2800</FITID>", ""},
      {"the other blank fillers", "<FITID>\u115F\u1160\uFFA0</FITID>", ""},
      {"a delete character", "<FITID>\x7F</FITID>", ""},
      {"C1 control characters", "<FITID>\u0081\u009F</FITID>", ""},
      {"a braille pattern blank inside a FITID stays part of it", "<FITID>F\u28001</FITID>", "BF\u28001"},
  };
  for (const Case& c : kCases) {
    const std::string declaration = c.latin1 ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" : "";
    // Decoded to UTF-8 as the command decodes a statement file.
    std::string text = DecodeStatementText(declaration + "<OFX>" +
                                           XmlStatement(XmlTransaction(c.fitid, "20240105", "-5", "Shop")) + "</OFX>");
    CreateXMLFromOFX(text);
    const std::optional<ImportedTransaction> trn = OnlyTransaction(text);
    ASSERT_TRUE(trn) << c.label;
    EXPECT_EQ(trn->sID, c.id) << c.label;
  }
}

// In SGML a FITID that shows nothing but is no mere layout (an invisible character the
// bank wrote) is a value, so the element is closed and no empty element is refused: it
// gives no bank ID, as in XML. A FITID of layout alone stays an empty element.
TEST(OFXReaderTest, AnSgmlFitidOfInvisibleCharactersGivesNoBankID) {
  struct Case {
    const char* label;
    const char* header;
    const char* fitid;
  } const kCases[] = {
      {"a no-break space in UTF-8", "ENCODING:UTF-8\r\n", "\u00A0"},
      {"a zero-width space in UTF-8", "ENCODING:UTF-8\r\n", "\u200B \t"},
      {"a no-break space in ISO-8859-1", "CHARSET:ISO-8859-1\r\n", "\xA0"},
      {"a left-to-right mark in UTF-8", "ENCODING:UTF-8\r\n", "\u200E"},
      {"a Hangul filler and a blank in UTF-8", "ENCODING:UTF-8\r\n", "\u3164 "},
      {"a soft hyphen in ISO-8859-1", "CHARSET:ISO-8859-1\r\n", "\xAD"},
      {"a braille pattern blank in UTF-8", "ENCODING:UTF-8\r\n", "\u2800"},
      {"a delete character", "ENCODING:UTF-8\r\n", "\x7F"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string text = DecodeStatementText(
        std::string("OFXHEADER:100\r\n") + c.header +
        "\r\n<OFX><STMTRS><BANKACCTFROM><BANKID>1<ACCTID>2</BANKACCTFROM>\r\n<BANKTRANLIST><DTSTART>20240101"
        "<DTEND>20240131\r\n<STMTTRN><DTPOSTED>20240105<TRNAMT>-5<FITID>" +
        c.fitid +
        "\r\n<NAME>Shop\r\n</STMTTRN>\r\n</BANKTRANLIST><LEDGERBAL><BALAMT>1<DTASOF>20240131</LEDGERBAL></STMTRS>"
        "</OFX>\r\n");
    CreateXMLFromOFX(text);
    const std::optional<ImportedTransaction> trn = OnlyTransaction(text);
    ASSERT_TRUE(trn);
    EXPECT_EQ(trn->sID, "");
    EXPECT_EQ(trn->sName, "Shop");
  }
}

// A value is read as XML reads it, in an XML file and in SGML alike: a CDATA section's
// characters are text, markup characters included; a comment is no text, wherever it
// stands, and a value it splits is its pieces joined.
TEST(OFXReaderTest, CdataSectionsAreTextAndCommentsAreNone) {
  struct Case {
    const char* label;
    const char* transaction;  // the values of one STMTTRN
    const char* name;
    const char* memo;
    double amount;
    const char* id;
  } const kCases[] = {
      {"a name in CDATA",
       "<DTPOSTED>20240105</DTPOSTED><TRNAMT>-5</TRNAMT><FITID>F</FITID><NAME><![CDATA[AT&T MOBILE]]></NAME>",
       "AT&T MOBILE", "", -5, "BF"},
      {"CDATA holding markup characters",
       "<DTPOSTED>20240105</DTPOSTED><TRNAMT>-5</TRNAMT><FITID>F</FITID>"
       "<NAME><![CDATA[<B>A&B</B> -> <!-- c -->]]></NAME>",
       "<B>A&B</B> -> <!-- c -->", "", -5, "BF"},
      {"a comment inside a value",
       "<DTPOSTED>20240105</DTPOSTED><TRNAMT>-5</TRNAMT><FITID>F</FITID><NAME>AT<!-- x -->T</NAME>", "ATT", "", -5,
       "BF"},
      {"a comment holding tags",
       "<DTPOSTED>20240105</DTPOSTED><TRNAMT>-5</TRNAMT><FITID>F</FITID><NAME>Shop<!-- <MEMO>no</MEMO> --></NAME>",
       "Shop", "", -5, "BF"},
      {"comments between elements",
       "<!-- posted --><DTPOSTED>20240105</DTPOSTED>\r\n<!-- x --><TRNAMT>-5</TRNAMT><FITID>F</FITID>"
       "<NAME>Shop</NAME><!-- y -->",
       "Shop", "", -5, "BF"},
      {"an amount and a FITID in CDATA",
       "<DTPOSTED>20240105</DTPOSTED><TRNAMT><![CDATA[-5.25]]></TRNAMT><FITID><![CDATA[F&1]]></FITID>"
       "<NAME>Shop</NAME>",
       "Shop", "", -5.25, "BF&1"},
      {"SGML: a name in CDATA, a memo split by a comment",
       "<DTPOSTED>20240105<TRNAMT>-5<FITID>F<NAME><![CDATA[AT&T]]>\r\n<MEMO>Mo<!-- x -->bile\r\n", "AT&T", "Mobile", -5,
       "BF"},
      {"SGML: a comment after a value",
       "<DTPOSTED>20240105<TRNAMT>-5 <!-- in pounds -->\r\n<FITID>F<!-- x --><NAME>Shop", "Shop", "", -5, "BF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string text = "<OFX>" + XmlStatement(std::string("<STMTTRN>") + c.transaction + "</STMTTRN>") + "</OFX>";
    std::optional<ImportedTransaction> trn;
    try {
      CreateXMLFromOFX(text);
      trn = OnlyTransaction(text);
    } catch (const AccountsError& e) {
      ADD_FAILURE() << e.Description();
      continue;
    }
    ASSERT_TRUE(trn);
    EXPECT_EQ(trn->sName, c.name);
    EXPECT_EQ(trn->sMemo, c.memo);
    EXPECT_EQ(trn->dAmount, c.amount);
    EXPECT_EQ(trn->sID, c.id);
  }
}

// A CDATA section or a comment that is never closed runs to the end of the file; the
// message says so and names the line it begins in, rather than an element it leaves empty.
// Before the root it is part of the header and dropped with it, the first "<OFX>" being
// the root; an "<OFX>" inside a closed one is not the root.
TEST(OFXReaderTest, AnUnclosedCdataSectionOrCommentIsRefusedAfterTheRootAndDroppedBeforeIt) {
  struct Case {
    const char* label;
    const char* written;
    const char* instead;
    const char* outcome;
  } const kCases[] = {
      {"a closed CDATA section", "<NAME>Shop", "<NAME><![CDATA[Shop]]>", "read"},
      {"a value in CDATA never closed", "<NAME>Shop", "<NAME><![CDATA[Shop",
       "Unclosed CDATA section that begins in line 7"},
      {"a CDATA section after a value, never closed", "<FITID>A", "<FITID>A<![CDATA[B",
       "Unclosed CDATA section that begins in line 7"},
      {"a comment never closed", "</BANKTRANLIST>", "</BANKTRANLIST><!-- end of list",
       "Unclosed comment that begins in line 8"},
      {"a comment after the last tag never closed", "</OFX>\r\n", "</OFX>\r\n<!-- generated",
       "Unclosed comment that begins in line 10"},
      {"a comment in the header never closed", "OFXHEADER:100\r\n",
       "OFXHEADER:100\r\n<!-- exported by MyBank web, version 2\r\n", "read"},
      {"a CDATA section before the root never closed", "\r\n<OFX>", "\r\n<![CDATA[\r\n<OFX>", "read"},
      {"an unclosed comment holding the first <OFX>", "OFXHEADER:100\r\n", "OFXHEADER:100\r\n<!-- <OFX> -- ", "read"},
      {"a closed CDATA section and comment before the root", "\r\n<OFX>",
       "<![CDATA[<OFX><STMTRS>]]>\r\n<!-- <OFX> --><OFX>", "read"},
  };
  for (const Case& c : kCases) EXPECT_EQ(OutcomeWith(kSgmlStatement, c.written, c.instead), c.outcome) << c.label;
  // The same in XML, where every value has its end tag.
  const std::string xml = "<OFX>" + XmlStatement(XmlTransaction("<FITID>F</FITID>", "20240105", "-5", "Shop")) + "</OFX>";
  EXPECT_EQ(OutcomeWith(xml, "<NAME>Shop", "<NAME><![CDATA[Shop"), "Unclosed CDATA section that begins in line 1");
  // A root found only inside a closed section is none.
  EXPECT_EQ(OutcomeWith("<!-- <OFX> -->\r\n<![CDATA[<OFX>]]>", "", ""),
            "This file does not appear to be a bank statement in the Microsoft Money (.OFX) format.");
}

// A second element of one account drops the transactions the account has listed already:
// by bank ID where both have one, and where either has none by type, amount, date and a
// description that contains the other's name or memo.
TEST(OFXReaderTest, ASecondElementOfAnAccountDropsTransactionsWithoutBankIDListedAlready) {
  const std::string first = XmlStatement(XmlTransaction("<FITID/>", "20240105", "-5.00", "Shop") +
                                         XmlTransaction("<FITID>A</FITID>", "20240106", "-7", "Bakery") +
                                         XmlTransaction("<FITID/>", "20240105", "-3", "Corner Shop"));
  struct Case {
    const char* label;
    std::string second;              // the second element's transactions
    std::vector<std::string> added;  // the names of those the statement gains
  } const kCases[] = {
      {"no ID, the fields of one without", XmlTransaction("<FITID></FITID>", "20240105", "-5", "shop"), {}},
      {"no ID, another name", XmlTransaction("<FITID></FITID>", "20240105", "-5", "Garage"), {"Garage"}},
      {"no ID, another day", XmlTransaction("<FITID/>", "20240107", "-5", "Shop"), {"Shop"}},
      {"no ID, a name inside another's description", XmlTransaction("<FITID/>", "20240105", "-3", "Shop"), {}},
      {"no ID, the fields of one with an ID", XmlTransaction("<FITID/>", "20240106", "-7", "Bakery"), {}},
      {"an ID, the fields of one without", XmlTransaction("<FITID>Z</FITID>", "20240105", "-5", "Shop"), {}},
      {"an ID, the fields of one with another ID",
       XmlTransaction("<FITID>Z</FITID>", "20240106", "-7", "Bakery"),
       {"Bakery"}},
      {"within one element, not compared with each other",
       XmlTransaction("<FITID/>", "20240108", "-9", "Cafe") + XmlTransaction("<FITID/>", "20240108", "-9", "Cafe"),
       {"Cafe", "Cafe"}},
  };
  for (const Case& c : kCases) {
    std::string text = "<OFX>" + first + XmlStatement(c.second) + "</OFX>";
    CreateXMLFromOFX(text);
    std::vector<ImportedStatement> statements = ReadXMLStatement(text);
    ASSERT_EQ(statements.size(), 1u) << c.label;
    std::vector<std::string> added;
    for (size_t k = 3; k < statements[0].colTransactions.size(); ++k) {
      added.push_back(statements[0].colTransactions[k].sName);
    }
    EXPECT_EQ(added, c.added) << c.label;
  }
}

TEST(OFXReaderTest, DeeplyNestedValuesReadWithoutExhaustingTheStack) {
  std::string nested;
  for (int i = 0; i < 200000; ++i) nested += "<X>";
  nested += "1";
  for (int i = 0; i < 200000; ++i) nested += "</X>";
  std::string text =
      "<OFX><STMTRS><BANKACCTFROM><BANKID>" + nested +
      "</BANKID><ACCTID>2</ACCTID></BANKACCTFROM><BANKTRANLIST><DTSTART>20240101</DTSTART><DTEND>20240131</DTEND>"
      "</BANKTRANLIST><LEDGERBAL><BALAMT>1</BALAMT><DTASOF>20240131</DTASOF></LEDGERBAL></STMTRS></OFX>";
  std::vector<ImportedStatement> statements = ReadXMLStatement(text);
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_EQ(statements[0].sBankID, "1");
}

}  // namespace
}  // namespace velmora
