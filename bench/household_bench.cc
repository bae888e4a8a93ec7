// What a household's book costs a person, command by command: an Accounts Book of 50
// accounts, 25 categories, 24 monthly periods and three longer ones (two years, all
// months) and three budgets, made from the real template with the generated transactions
// of the Calculate benchmark written in blocks, saved as a real .xlsm file; then each
// command a user runs on it timed in a process of its own, so that one command's memory
// and warm state do not help the next:
//
//   household_bench build DIR N     makes DIR/household-N.xlsm (calculated, as a user
//                                   saves it), DIR/household-N.journal (the same
//                                   transactions for ledger and hledger) and
//                                   DIR/household-N.ofx (a statement for the last account,
//                                   its first half the account's last rows, its second
//                                   half new transactions)
//   household_bench OP DIR N        opens the book and times OP:
//     open       Workbooks.Open of the book, with everything the add-in does on opening
//     calculate  Calculate with every figure of the Income Statement and budgets cleared
//                (cold); writes DIR/household-N.income, each monthly figure of the
//                Income Statement as "YYYY-MM|Category:caption|amount"
//     load       Load Bank Statement of the .ofx file, through its file dialog and the
//                analysis, into the last account
//     add        Add Transactions of one row at the bottom of the last account's sheet,
//                after a Calculate (not timed)
//     save       Save of the opened book
//   household_bench load-alone DIR N  times Load Bank Statement into a new book's only
//                                   account of N rows (not saved) of a statement of N
//                                   transactions, its first half the account's last rows
//
// Each prints one line: "OP N seconds processor_seconds peak_rss_MB" (processor seconds
// of every thread, which a machine busy with other work changes less than the wall clock). scripts/bench_household.sh
// runs them all at 100,000 and 1,000,000 transactions and compares with ledger and hledger.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "book/accounts_sheet.h"
#include "budgets/budget_columns.h"
#include "budgets/category_table.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "import/entry_points.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/period_columns.h"
#include "memory_probe.h"
#include "platform/sheets/range.h"
#include "platform/system/memory_reuse.h"
#include "platform/values/conversions.h"
#include "testing/subsystem_fixture.h"
#include "transactions/entry_points.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using calc_support::kHouseholdAccounts;
using calc_support::kHouseholdCategories;
using calc_support::kHouseholdFirstMonth;
using calc_support::kHouseholdLastMonth;
constexpr uint64_t kSeed = 15;
// The statement's account, matched by its bank and number.
constexpr const char* kStatementAccount = "Account 50";
constexpr const char* kBankID = "11";
constexpr const char* kAccountNumber = "22";
// The date every generated row carries (2025-12-09).
constexpr long kRowDate = 46000;

std::vector<std::string> Captions() { return calc_support::NumberedCategories(kHouseholdCategories); }

calc_support::TGeneratedBook Generate(long nTransactions) {
  return calc_support::GenerateRows(kSeed, nTransactions, kHouseholdAccounts, nTransactions / 100, Captions(),
                                    kHouseholdFirstMonth, kHouseholdLastMonth);
}

// The report the writers leave: the category rows, the period columns in this order and
// the budgets.
calc_support::TReport Report() {
  return calc_support::HouseholdReport(Captions(), kHouseholdFirstMonth, kHouseholdLastMonth);
}

std::string Ymd(long lDate) {
  return platform::FormatValue(platform::Variant::Date(static_cast<double>(lDate)), "yyyymmdd");
}

// The statement of the last account: the account's last half of rows as the bank sends
// them (same amounts and date, the payee as the name), then as many new transactions on
// the following days.
std::string Statement(const calc_support::TGeneratedBook& g) {
  const std::vector<calc_support::TRow>& rows = g.vAccountRows.back();
  const size_t nRows = rows.size();
  std::string s =
      "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>GBP\n"
      "<BANKACCTFROM><BANKID>" +
      std::string(kBankID) + "<ACCTID>" + kAccountNumber +
      "<ACCTTYPE>CHECKING</BANKACCTFROM>\n<BANKTRANLIST><DTSTART>" + Ymd(kRowDate) + "<DTEND>" + Ymd(kRowDate + 30) +
      "\n";
  double dBalance = 0;
  for (size_t i = nRows / 2; i < nRows; ++i) {
    // The rows' payee as calc_support::AppendRows writes it, for a row's 1-based position.
    s += fmt::format("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>{}<TRNAMT>{:.2f}<FITID>S{}<NAME>Payee {}</STMTTRN>\n",
                     Ymd(kRowDate), rows[i].dAmount, i, (i + 1) % 97);
    dBalance += rows[i].dAmount;
  }
  for (size_t i = 0; i < nRows - nRows / 2; ++i) {
    const double dAmount = rows[i].dAmount;
    s += fmt::format("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>{}<TRNAMT>{:.2f}<FITID>N{}<NAME>New payee {}</STMTTRN>\n",
                     Ymd(kRowDate + 1 + static_cast<long>(i % 29)), dAmount, i, i % 31);
    dBalance += dAmount;
  }
  s += fmt::format(
      "</BANKTRANLIST><LEDGERBAL><BALAMT>{:.2f}<DTASOF>{}</LEDGERBAL></STMTRS></STMTTRNRS>"
      "</BANKMSGSRSV1></OFX>\n",
      dBalance, Ymd(kRowDate + 30));
  return s;
}

class Household : public SubsystemTest {
 public:
  Household(std::string dir, long n) : dir_(std::move(dir)), n_(n) { SetUp(); }
  ~Household() override { TearDown(); }
  void TestBody() override {}

  std::string Base() const { return "household-" + std::to_string(n_); }
  std::string Saved() const { return dir_ + "/" + Base() + ".xlsm"; }
  std::string InFolder() const { return Folder() + "/" + Base() + ".xlsm"; }

  void Build() {
    book_ = NewAccountsBook();
    calc_support::SetTimeRange(*book_, kHouseholdFirstMonth, kHouseholdLastMonth);
    const calc_support::TGeneratedBook g = Generate(n_);
    calc_support::WriteGenerated(g);
    MatchStatementAccount(kStatementAccount);
    WriteReport();
    gsCalculatedBook.clear();
    Check(EP_CACalculate(false), "calculation");
    Check(App().SaveWorkbookAs(*book_, InFolder()), "save");
    std::filesystem::copy_file(InFolder(), Saved(), std::filesystem::copy_options::overwrite_existing);
    Check(calc_support::WriteJournal(g, Captions(), dir_ + "/" + Base() + ".journal"), "journal");
    std::ofstream(dir_ + "/" + Base() + ".ofx", std::ios::binary) << Statement(g);
  }

  // A new book whose only account has n_ rows, and its statement.
  void BuildAlone() {
    book_ = NewAccountsBook();
    calc_support::SetTimeRange(*book_, kHouseholdFirstMonth, kHouseholdLastMonth);
    const calc_support::TGeneratedBook g =
        calc_support::GenerateRows(kSeed, n_, 1, 0, Captions(), kHouseholdFirstMonth, kHouseholdLastMonth);
    calc_support::WriteGenerated(g);
    MatchStatementAccount(g.vAccounts.back());
    std::ofstream(StatementAlone(), std::ios::binary) << Statement(g);
  }
  std::string StatementAlone() const { return Folder() + "/alone.ofx"; }
  std::string StatementOfBook() const { return dir_ + "/" + Base() + ".ofx"; }

  // Copies the saved book into the fixture's folder, where files are real.
  void Place() { std::filesystem::copy_file(Saved(), InFolder(), std::filesystem::copy_options::overwrite_existing); }
  void Open() { book_ = App().OpenWorkbook(InFolder()); }

  void Calculate() {
    gsCalculatedBook.clear();
    Check(EP_CACalculate(false), "calculation");
  }
  void ClearFigures() { Report().ClearFigures(); }

  // The monthly columns of the Income Statement, for the comparison with ledger.
  void WriteIncome() {
    const calc_support::TReport report = Report();
    std::ofstream out(dir_ + "/" + Base() + ".income");
    for (long j = 1; j <= kHouseholdLastMonth - kHouseholdFirstMonth + 1; ++j) {
      const long lPeriod = report.vPeriods[static_cast<size_t>(j - 1)]->lPeriod;
      const std::vector<platform::Variant> column = report.IncomeColumn(j);
      for (size_t i = 0; i < report.vCategoryRows.size(); ++i) {
        out << fmt::format("{:04}-{:02}|Category:{}|{:.2f}\n", lPeriod / 12, lPeriod % 12 + 1,
                           report.vCategoryRows[i].first, column[i].IsEmpty() ? 0.0 : platform::CDbl(column[i]));
      }
    }
  }

  void LoadStatement(const std::string& sPath) {
    Ui().ExpectOpenFile({sPath});
    Ui().ExpectDialog("Loading Bank Statement").Check("cheProceed").Click("cmdOK");
    EP_LoadBankStatement();
    Ui().Finish();
  }

  void AddTransaction() {
    auto ws = calc_support::DataSheet(kStatementAccount);
    ws->Activate();
    ws->Cells(1, 1).Select();
    Ui().ExpectDialog("Add Transactions").Click("cmdOK");
    EP_ASAddTransaction(ws);
    Ui().Finish();
  }

  void Save() { Check(App().SaveWorkbook(*book_), "save"); }

 private:
  static void Check(bool bDone, const char* what) {
    if (!bDone) throw std::runtime_error(std::string(what) + " failed: " + PendingError().sDescription);
  }

  void MatchStatementAccount(const std::string& sAccount) {
    CollectionPtr<CAccount> accounts;
    Check(bACReadAccounts(accounts), "accounts");
    for (const auto& a : *accounts) {
      if (a->sName != sAccount) continue;
      a->sBankID = kBankID;
      a->sNumber = kAccountNumber;
    }
    Check(bACWriteAccounts(accounts), "accounts");
  }

  // The report through the category, period and budget writers, as the commands leave it.
  void WriteReport() {
    const calc_support::TReport report = Report();
    auto categories = NewCollection<CISCategory>();
    for (const auto& [sCaption, enType] : report.vCategoryRows)
      categories->Add(calc_support::NewCategory(sCaption, enType));
    Check(bBUWriteISCategories(categories, 0), "categories");
    CollectionPtr<CAccount> accounts;
    Check(bACReadAccounts(accounts), "accounts");
    ACAddAdjAccount(accounts);
    auto periods = NewCollection<CPeriod>();
    for (const auto& p : report.vPeriods) periods->Add(p);
    Check(bISWritePeriods(periods, accounts, platform::Variant()) == rcDone, "periods");
    auto budgets = NewCollection<CPeriod>();
    for (const auto& [lPeriod, lDuration] : report.vBudgets) budgets->Add(calc_support::NewPeriod(lPeriod, lDuration));
    Check(enBUWriteBudgets(budgets) == rcDone, "budgets");
  }

  std::string dir_;
  long n_;
  std::shared_ptr<platform::Workbook> book_;
};

// Processor seconds (user and system, every thread) of this process so far.
double ProcessorSeconds() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The wall-clock seconds of the step; `cpu` gets its processor seconds.
double Seconds(const std::function<void()>& step, double& cpu) {
  const double cpu_before = ProcessorSeconds();
  const auto start = std::chrono::steady_clock::now();
  step();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cpu = ProcessorSeconds() - cpu_before;
  return wall;
}

int Run(const std::string& op, const std::string& dir, long n) {
  Household h(dir, n);
  double seconds = 0;
  double cpu = 0;
  if (op == "build") {
    seconds = Seconds([&] { h.Build(); }, cpu);
  } else if (op == "load-alone") {
    h.BuildAlone();
    seconds = Seconds([&] { h.LoadStatement(h.StatementAlone()); }, cpu);
  } else {
    h.Place();
    if (op == "open") {
      seconds = Seconds([&] { h.Open(); }, cpu);
    } else {
      h.Open();
      if (op == "calculate") {
        h.ClearFigures();
        seconds = Seconds([&] { h.Calculate(); }, cpu);
        h.WriteIncome();
      } else if (op == "load") {
        seconds = Seconds([&] { h.LoadStatement(h.StatementOfBook()); }, cpu);
      } else if (op == "add") {
        // A user adds rows to a book they have calculated: what the calculation built is
        // kept up to date as the command ends.
        h.Calculate();
        seconds = Seconds([&] { h.AddTransaction(); }, cpu);
      } else if (op == "save") {
        seconds = Seconds([&] { h.Save(); }, cpu);
      } else {
        std::fprintf(stderr, "unknown operation %s\n", op.c_str());
        return 2;
      }
    }
  }
  std::printf("%s %ld %.4f %.4f %.0f\n", op.c_str(), n, seconds, cpu, platform::bench::PeakResidentMegabytes());
  return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: household_bench build|open|calculate|load|add|save|load-alone DIR TRANSACTIONS\n");
    return 2;
  }
  // The allocator kept as the program keeps it: what is timed is what a user waits for.
  platform::KeepFreedMemoryForReuse();
  try {
    return velmora::Run(argv[1], argv[2], std::atol(argv[3]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
}
