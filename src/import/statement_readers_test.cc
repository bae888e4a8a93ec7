// The readers' failures as the user meets them: the Load Bank Statement command runs on a
// file that cannot be read, the message shown and the error log are compared with what the
// readers' procedures promise, and the book is left as it was.
#include "import/statement_readers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "book/account_test_support.h"
#include "foundation/globals.h"
#include "import/entry_points.h"
#include "platform/sheets/snapshot.h"
#include "platform/system/test_folder.h"

namespace velmora {
namespace {

class StatementReadersTest : public AccountsTest {
 protected:
  std::string File(const std::string& sName, const std::string& sText) {
    const std::string path = folder_ / sName;
    std::ofstream(path, std::ios::binary) << sText;
    return path;
  }

  // The error log's first line from the module name on ("" when nothing was logged).
  std::string FirstLogEntry() const {
    std::ifstream file(gsAddinPath + "Error.log");
    std::string line;
    std::getline(file, line);
    const size_t bracket = line.find(']');
    return bracket == std::string::npos ? line : line.substr(bracket + 1);
  }

  platform::TestFolder folder_;
};

constexpr const char* kOfxHead = "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>";

std::string OfxWith(const std::string& sTrnamt, const std::string& sPosted, bool bLedger = true,
                    const std::string& sName = "Shop") {
  return std::string(kOfxHead) +
         "<BANKACCTFROM><BANKID>11<ACCTID>22</BANKACCTFROM><BANKTRANLIST><DTSTART>20240101<DTEND>20240131"
         "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>" +
         sPosted + "<TRNAMT>" + sTrnamt + "<FITID>1<NAME>" + sName + "</STMTTRN></BANKTRANLIST>" +
         (bLedger ? "<LEDGERBAL><BALAMT>1.00<DTASOF>20240131</LEDGERBAL>" : "") +
         "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// Failures meant for the user are shown as they stand and never logged; unexpected ones
// are logged first under the reader's procedure, whose name the message carries.
TEST_F(StatementReadersTest, EachReaderFailureShowsItsMessageAndLogsItsProcedure) {
  struct Case {
    const char* what;
    const char* name;
    std::string text;
    std::string message;
    std::string log;  // the first log entry from the module on; "" when nothing is logged
  } const kCases[] = {
      {"not OFX", "a.ofx", "<ofx><STMTRS></STMTRS></ofx>",
       "This file does not appear to be a bank statement in the Microsoft Money (.OFX) format.", ""},
      {"not well-formed", "b.ofx", "<OFX><STMTRS><A>1</B></STMTRS></OFX>",
       "Error in reading the OFX file\r\n(Start-end tags mismatch)", ""},
      {"an empty amount", "r.ofx", OfxWith("", "20240105"),
       "Error in reading the OFX file\r\n(Empty element TRNAMT in the transaction that begins in line 4)", ""},
      {"missing element", "c.ofx", OfxWith("1.00", "20240105", false),
       "Element LEDGERBAL/BALAMT missing in STMTRS (bReadXMLStatement)",
       "MOFXParser.bReadXMLStatement, Error 91: Element LEDGERBAL/BALAMT missing in STMTRS (bReadXMLStatement)"},
      {"bad date", "d.ofx", OfxWith("1.00", "2024O105"), "Invalid date '2024O105' (bReadXMLStatement)",
       "MOFXParser.bReadXMLStatement, Error 13: Invalid date '2024O105' (bReadXMLStatement)"},
      {"bad amount", "e.ofx", OfxWith("1.0O", "20240105"), "Invalid amount '1.0O' in TRNAMT (bReadXMLStatement)",
       "MOFXParser.bReadXMLStatement, Error 13: Invalid amount '1.0O' in TRNAMT (bReadXMLStatement)"},
      {"a day that does not exist", "j.ofx", OfxWith("1.00", "20240230"), "Invalid date '20240230' (bReadXMLStatement)",
       "MOFXParser.bReadXMLStatement, Error 13: Invalid date '20240230' (bReadXMLStatement)"},
      // Outside text is quoted by its first 40 characters only, in the message and the log.
      {"a long amount", "o.ofx", OfxWith(std::string(10000, 'x'), "20240105"),
       "Invalid amount '" + std::string(40, 'x') + "\xE2\x80\xA6' in TRNAMT (bReadXMLStatement)",
       "MOFXParser.bReadXMLStatement, Error 13: Invalid amount '" + std::string(40, 'x') +
           "\xE2\x80\xA6' in TRNAMT (bReadXMLStatement)"},
      {"a long amount line", "q.qif", "!Type:Bank\nD1/2/2024\nT" + std::string(10000, 'x') + "\n^\n",
       "Invalid amount '" + std::string(40, 'x') + "\xE2\x80\xA6' in line 3", ""},
      {"not QIF", "f.qif", "Type:Bank\nD1/2/2024\nT1\n^\n",
       "This file does not appear to be a bank statement saved in the QIF (Quicken Interchange) format.", ""},
      {"bad date line", "g.qif", "!Type:Bank\nDsoon\nT1.00\n^\n", "Invalid date 'soon' in line 2", ""},
      {"a day that does not exist in a line", "k.qif", "!Type:Bank\nD30/02/2024\nT1.00\n^\n",
       "Invalid date '30/02/2024' in line 2", ""},
      {"half a UTF-16 character", "l.ofx", std::string("\xFE\xFF\0<\0", 5),
       "This file is not a complete bank statement: its UTF-16 text ends in half a character.", ""},
      // Quoted as written: read as Windows-1252, the UTF-8 text would show "CAFÃ‰".
      {"UTF-8 text without a mark", "m.qif", "!Type:Bank\nDCAF\xC3\x89\nT1.00\n^\n",
       "Invalid date 'CAF\xC3\x89' in line 2", ""},
      {"bad amount line", "h.qif", "!Type:Bank\nD1/2/2024\nTinf\n^\n", "Invalid amount 'inf' in line 3", ""},
      {"amount not wholly a number", "i.qif", "!Type:Bank\nD1/2/2024\nT12abc\n^\n", "Invalid amount '12abc' in line 3",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(gsAddinPath + "Error.log");
    const auto before = platform::WorkbookSnapshot::Take(*book_);
    Ui().ExpectOpenFile({File(c.name, c.text)});
    Ui().ExpectMsgBox(c.message);
    EP_LoadBankStatement();
    Ui().Finish();
    EXPECT_EQ(FirstLogEntry(), c.log);
    EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

// A file the user picks may be anything; what cannot be a statement is refused before it
// is read whole, and a field longer than a cell before anything is written.
TEST_F(StatementReadersTest, FilesAndFieldsTooLargeOrNotFilesAreRefusedBeforeAnythingChanges) {
  const std::string fifo = folder_ / "pipe.ofx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = folder_ / "large.ofx";
  std::ofstream(large) << "<OFX>";
  std::filesystem::resize_file(large, (std::uintmax_t{256} << 20) + 1);  // sparse: nothing is written
  const std::string payee(32768, 'a');
  struct Case {
    const char* what;
    std::string path;
    std::string message;
  } const kCases[] = {
      {"a device without end", "/dev/zero", "'/dev/zero' is not a file that can hold a bank statement."},
      {"a FIFO without a writer", fifo, "'" + fifo + "' is not a file that can hold a bank statement."},
      {"over 256 MB", large, "'" + large + "' is larger than 256 MB, too large for a bank statement."},
      {"a payee longer than a cell", File("p.qif", "!Type:Bank\nD1/2/2024\nP" + payee + "\nT1.00\n^\n"),
       "The text in line 3 is longer than a cell can hold (32,767 characters)."},
      {"an OFX name longer than a cell", File("n.ofx", OfxWith("1.00", "20240105", true, payee)),
       "The description (NAME and MEMO) of a transaction is longer than a cell can hold (32,767 characters)."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto before = platform::WorkbookSnapshot::Take(*book_);
    Ui().ExpectOpenFile({c.path});
    Ui().ExpectMsgBox(c.message);
    EP_LoadBankStatement();
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

// The question a QIF file leaves open is asked in the reader's own frame: cancelling it
// ends the command without a message or a log line.
TEST_F(StatementReadersTest, ACancelledFormatQuestionEndsTheCommandSilently) {
  std::filesystem::remove(gsAddinPath + "Error.log");
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  Ui().ExpectOpenFile({File("q.qif", "!Type:Bank\nD03/04/2024\nT1.00\n^\n")});
  Ui().ExpectDialog("Velmora Accounts").Click("cmdCancel");
  EP_LoadBankStatement();
  Ui().Finish();
  EXPECT_EQ(FirstLogEntry(), "");
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
