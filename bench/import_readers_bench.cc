// Reading statement files of 1,000, 10,000 and 100,000 transactions: OFX as SGML (1.x)
// and as XML (2.x), and QIF. The readers should grow linearly with the file. The 100,000
// steps, run after the smaller ones, grow by far more than ten: their memory comes fresh from
// the system and pays a page fault per page, which the smaller steps' reused memory does not;
// read each file in a process of its own (--time-file) to compare like with like.
//
//   import_readers_bench                      runs the benchmarks
//   import_readers_bench --write-files DIR    writes the generated files (for ofxdump)
//   import_readers_bench --time-file FILE     reads one file as the command does, prints seconds
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "import/readers/ofx_reader.h"
#include "import/readers/qif_reader.h"
#include "import/readers/statement_text.h"
#include "platform/system/encoding.h"
#include "platform/system/files.h"

namespace {

using namespace velmora;

std::string Date(int i) { return fmt::format("2024{:02}{:02}", 1 + i / 28 % 12, 1 + i % 28); }

std::string OFXFile(int transactions, bool xml) {
  auto leaf = [xml](const char* tag, const std::string& value) {
    return xml ? fmt::format("<{0}>{1}</{0}>\r\n", tag, value) : fmt::format("<{}>{}\r\n", tag, value);
  };
  std::string text = xml ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\r\n"
                         : "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nCHARSET:1252\r\n\r\n";
  text += "<OFX>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n" + leaf("TRNUID", "1") + "<STMTRS>\r\n" + leaf("CURDEF", "EUR") +
          "<BANKACCTFROM>\r\n" + leaf("BANKID", "30004") + leaf("ACCTID", "12345678") + leaf("ACCTTYPE", "CHECKING") +
          "</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n" + leaf("DTSTART", "20240101") + leaf("DTEND", "20241231");
  for (int i = 0; i < transactions; ++i) {
    text += "<STMTTRN>\r\n" + leaf("TRNTYPE", i % 3 ? "DEBIT" : "CREDIT") + leaf("DTPOSTED", Date(i) + "120000") +
            leaf("TRNAMT", fmt::format("{}{}.{:02}", i % 3 ? "-" : "", 1 + i % 997, i % 100)) +
            leaf("FITID", fmt::format("{:012}", i)) + leaf("NAME", fmt::format("Payee number {}", i % 500)) +
            leaf("MEMO", fmt::format("Card payment {}", i)) + "</STMTTRN>\r\n";
  }
  text += "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n" + leaf("BALAMT", "1234.56") + leaf("DTASOF", "20241231") +
          "</LEDGERBAL>\r\n</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";
  return text;
}

// One file of many statements of two transactions each, in SGML: each for its own account,
// or all for one account, whose statements the reader merges.
std::string OFXStatementsFile(int statements, bool one_account) {
  std::string text = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nCHARSET:1252\r\n\r\n<OFX>\r\n<BANKMSGSRSV1>\r\n";
  for (int s = 0; s < statements; ++s) {
    text += fmt::format(
        "<STMTTRNRS>\r\n<TRNUID>{0}\r\n<STMTRS>\r\n<CURDEF>EUR\r\n<BANKACCTFROM>\r\n<BANKID>30004\r\n"
        "<ACCTID>{1:08}\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n"
        "<DTSTART>20240101\r\n<DTEND>20241231\r\n",
        s, one_account ? 0 : s);
    for (int t = 2 * s; t < 2 * s + 2; ++t) {
      text += fmt::format(
          "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>{}\r\n<TRNAMT>-{}.{:02}\r\n<FITID>{:012}\r\n"
          "<NAME>Payee number {}\r\n</STMTTRN>\r\n",
          Date(t), 1 + t % 997, t % 100, t, t % 500);
    }
    text +=
        "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>1234.56\r\n<DTASOF>20241231\r\n</LEDGERBAL>\r\n"
        "</STMTRS>\r\n</STMTTRNRS>\r\n";
  }
  text += "</BANKMSGSRSV1>\r\n</OFX>\r\n";
  return text;
}

// The worst shape for the reader's search for transactions an account listed already: an
// OFX 2 file of many statements of one account, each of one transaction without a bank ID,
// all of one day and amount, each with its own payee.
std::string OFXSameDayWithoutIDsFile(int statements) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<OFX><BANKMSGSRSV1>\r\n";
  for (int s = 0; s < statements; ++s) {
    text += fmt::format(
        "<STMTTRNRS><STMTRS><BANKACCTFROM><BANKID>30004</BANKID><ACCTID>00000001</ACCTID></BANKACCTFROM>"
        "<BANKTRANLIST><DTSTART>20240101</DTSTART><DTEND>20241231</DTEND><STMTTRN><TRNTYPE>DEBIT</TRNTYPE>"
        "<DTPOSTED>20240105</DTPOSTED><TRNAMT>-5.00</TRNAMT><FITID/><NAME>Payee {}</NAME></STMTTRN>"
        "</BANKTRANLIST><LEDGERBAL><BALAMT>1.00</BALAMT><DTASOF>20241231</DTASOF></LEDGERBAL>"
        "</STMTRS></STMTTRNRS>\r\n",
        s);
  }
  return text + "</BANKMSGSRSV1></OFX>\r\n";
}

std::string QIFFile(int transactions) {
  std::string text = "!Type:Bank\r\n";
  for (int i = 0; i < transactions; ++i) {
    std::string date = Date(i);
    text += fmt::format(
        "D{}/{}/{}\r\nT{}{},{:03}.{:02}\r\nPPayee number {}\r\nMCard payment {}\r\nLFood:Groceries\r\n^\r\n",
        date.substr(4, 2), date.substr(6, 2), date.substr(0, 4), i % 3 ? "-" : "", 1 + i % 9, i % 1000, i % 100,
        i % 500, i);
  }
  return text;
}

// Any question would be a fault of the generated file: its dates and amounts settle both.
class NoQuestions : public QIFFormatQuestions {
 public:
  std::optional<long> AskDateOrder(const ImportedTransaction&) override { return std::nullopt; }
  std::optional<long> AskAmountFormat(const ImportedTransaction&) override { return std::nullopt; }
};

size_t ReadStatementText(std::string text, bool qif) {
  if (qif) {
    NoQuestions questions;
    return ReadQIFStatement(text, questions).colTransactions.size();
  }
  CreateXMLFromOFX(text);
  return ReadXMLStatement(text).at(0).colTransactions.size();
}

void Read(benchmark::State& state, const std::string& text, bool qif) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadStatementText(text, qif));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ReadOFXSgml(benchmark::State& state) { Read(state, OFXFile(state.range(0), false), false); }
void BM_ReadOFXXml(benchmark::State& state) { Read(state, OFXFile(state.range(0), true), false); }
void BM_ReadQIF(benchmark::State& state) { Read(state, QIFFile(state.range(0)), true); }

// Reading, not counting: the statements are what grows here.
void ReadStatements(benchmark::State& state, bool one_account) {
  const std::string file = OFXStatementsFile(state.range(0), one_account);
  for (auto _ : state) {
    std::string text = file;
    CreateXMLFromOFX(text);
    benchmark::DoNotOptimize(ReadXMLStatement(text).size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void BM_ReadOFXStatements(benchmark::State& state) { ReadStatements(state, false); }
void BM_ReadOFXStatementsOneAccount(benchmark::State& state) { ReadStatements(state, true); }

void BM_ReadOFXSameDayWithoutIDs(benchmark::State& state) {
  const std::string file = OFXSameDayWithoutIDsFile(state.range(0));
  for (auto _ : state) {
    std::string text = file;
    CreateXMLFromOFX(text);
    benchmark::DoNotOptimize(ReadXMLStatement(text).size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ReadOFXSgml)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOFXXml)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadQIF)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOFXStatements)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOFXStatementsOneAccount)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOFXSameDayWithoutIDs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-files") == 0) {
    for (int n : {1000, 10000, 100000}) {
      std::ofstream(fmt::format("{}/sgml_{}.ofx", argv[2], n), std::ios::binary) << OFXFile(n, false);
      std::ofstream(fmt::format("{}/xml_{}.ofx", argv[2], n), std::ios::binary) << OFXFile(n, true);
      std::ofstream(fmt::format("{}/qif_{}.qif", argv[2], n), std::ios::binary) << QIFFile(n);
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--time-file") == 0) {
    std::string path = argv[2];
    auto start = std::chrono::steady_clock::now();
    std::string bytes = platform::ReadBinaryFile(path);
    CheckStatementBytes(bytes);
    size_t count = ReadStatementText(platform::DecodeText(bytes), path.ends_with(".qif"));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, count);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
