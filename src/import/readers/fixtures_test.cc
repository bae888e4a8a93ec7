// Every statement file in testdata/ is read and compared with the .expected file beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "import/readers/ofx_reader.h"
#include "import/readers/readers_test_support.h"
#include "import/readers/statement_text.h"
#include "platform/system/encoding.h"
#include "platform/system/files.h"
#include "platform/values/conversions.h"

namespace velmora::testing {

// The file's bytes are decoded as statement text before either reader sees them, so each fixture
// also exercises the decoding.
std::string ReadStatementFile(const std::string& path) { return DecodeStatementText(platform::ReadBinaryFile(path)); }

std::optional<long> RecordingQuestions::AskDateOrder(const ImportedTransaction& sample) {
  // Each question is logged with the sample's raw QIF date and the date it was read as; the canned
  // answer is then returned unchanged.
  asked.push_back("date " + sample.sQIFDate + " read as " + DateText(sample.lDate));
  return date_answer;
}

std::optional<long> RecordingQuestions::AskAmountFormat(const ImportedTransaction& sample) {
  asked.push_back("amount " + sample.sQIFAmount);
  return amount_answer;
}

std::string DateText(long serial) {
  // A serial of 0 prints as "none" instead of a date; any other serial prints zero-padded, as in
  // 2024-03-05.
  if (serial == 0) return "none";
  int year = 0, month = 0, day = 0;
  platform::SplitDateSerial(serial, &year, &month, &day);
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::string DescribeStatement(const ImportedStatement& s) {
  std::string out = fmt::format("statement {} bank='{}' account='{}' start={} end={} first={} balance={} as of {}{}\n",
                                s.enType == atCreditCard ? "credit card" : "banking", s.sBankID, s.sAccNumber,
                                DateText(s.lDateStart), DateText(s.lDateEnd), DateText(s.lFirstTrnDate),
                                platform::FormatInvariant(s.dBalance), DateText(s.lBalanceDate), s.bQIF ? " qif" : "");
  for (const ImportedTransaction& t : s.colTransactions) {
    out += fmt::format("  {} {} id='{}'{} desc='{}' name='{}' memo='{}'", DateText(t.lDate),
                       platform::FormatInvariant(t.dAmount), t.sID, t.enType == ttUncleared ? " uncleared" : "",
                       t.sDescription, t.sName, t.sMemo);
    // Category and the raw QIF date and amount are printed only for QIF statements, so OFX
    // expected files never show them.
    if (s.bQIF) out += fmt::format(" category='{}' qif='{}' '{}'", t.sCategory, t.sQIFDate, t.sQIFAmount);
    out += "\n";
  }
  return out;
}

std::string DescribeFile(const std::string& path) {
  std::string out;
  try {
    std::string text = ReadStatementFile(path);
    // The extension picks the reader: .qif goes to the QIF reader, and every other file is
    // converted from SGML and parsed as XML.
    if (path.ends_with(".qif")) {
      RecordingQuestions questions;
      ImportedStatement statement = ReadQIFStatement(text, questions);
      // The questions come before the statement, so the expected file also pins the order of the
      // questions and their samples.
      for (const std::string& question : questions.asked) out += "asked " + question + "\n";
      out += DescribeStatement(statement);
    } else {
      // The conversion rewrites text in place, so it must run before ReadXMLStatement parses it.
      CreateXMLFromOFX(text);
      std::vector<ImportedStatement> statements = ReadXMLStatement(text);
      if (statements.empty()) out += "no statements\n";
      for (const ImportedStatement& s : statements) out += DescribeStatement(s);
    }
  } catch (const AccountsError& e) {
    // An AccountsError becomes an "error N: text" line after whatever was already written, so
    // refused files are fixtures too.
    out += fmt::format("error {}: {}\n", e.Number(), e.Description());
  }
  return out;
}

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  // An expected file that cannot be opened reads as empty, so its comparison fails instead of
  // aborting the test.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReaderFixturesTest, EachFileGivesItsExpectedStatements) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELMORA_TESTDATA_DIR)) {
    std::filesystem::path path = entry.path();
    // This skips the .expected files that sit in the same directory.
    if (path.extension() != ".ofx" && path.extension() != ".qif") continue;
    ++files;
    std::filesystem::path expected = path;
    expected += ".expected";
    std::string actual = DescribeFile(path.string());
    // With this variable set, each expected file is first rewritten from the actual output, so the
    // comparison that follows passes.
    if (std::getenv("VELMORA_WRITE_EXPECTED")) std::ofstream(expected, std::ios::binary) << actual;
    EXPECT_EQ(actual, ReadWhole(expected)) << path.filename();
  }
  // This catches a wrong data directory, where the loop would otherwise pass without checking
  // anything.
  EXPECT_GT(files, 0) << "no fixtures found in " << VELMORA_TESTDATA_DIR;
}

}  // namespace
}  // namespace velmora::testing
