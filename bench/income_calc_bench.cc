// The calculation of an Accounts Book's Income Statement and budget actuals (Calculate)
// on generated books of 10,000, 100,000 and 1,000,000 transactions over 50 account
// sheets, 25 categories and 24 months, with 27 period columns (monthly, yearly, all
// months) and three budgets (yearly, all months) written by the category, period and
// budget writers: cold (every figure written) and after one changed amount. Run one size per process for the peak
// resident size (--benchmark_filter=.../1000000).
//
// With --journal=<file> <transactions> it writes the same generated transactions as a
// plain-text journal instead (scripts/bench_ledger.sh compares with ledger and hledger).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "book/accounts_sheet.h"
#include "budgets/budget_columns.h"
#include "budgets/category_table.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/period_columns.h"
#include "memory_probe.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using calc_support::kHouseholdAccounts;
using calc_support::kHouseholdCategories;
using calc_support::kHouseholdFirstMonth;
using calc_support::kHouseholdLastMonth;
constexpr uint64_t kSeed = 15;

std::vector<std::string> Captions() { return calc_support::NumberedCategories(kHouseholdCategories); }

calc_support::TGeneratedBook Generate(long nTransactions) {
  return calc_support::GenerateRows(kSeed, nTransactions, kHouseholdAccounts, nTransactions / 100, Captions(),
                                    kHouseholdFirstMonth, kHouseholdLastMonth);
}

// The add-in running in a host model with one generated book, as the tests' fixture
// makes it.
class BenchBook : public SubsystemTest {
 public:
  void TestBody() override {}

  explicit BenchBook(long nTransactions) {
    const size_t heap_before = platform::bench::HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    SetUp();
    book_ = NewAccountsBook();
    calc_support::SetTimeRange(*book_, kHouseholdFirstMonth, kHouseholdLastMonth);
    calc_support::WriteGenerated(Generate(nTransactions));
    report = calc_support::HouseholdReport(Captions(), kHouseholdFirstMonth, kHouseholdLastMonth);
    WriteReport();
    build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    heap_megabytes = static_cast<double>(platform::bench::HeapInUse() - heap_before) / 1048576.0;
  }

  // The report through the category, period and budget writers, as the commands leave it.
  void WriteReport() {
    auto categories = NewCollection<CISCategory>();
    for (const auto& [sCaption, enType] : report.vCategoryRows)
      categories->Add(calc_support::NewCategory(sCaption, enType));
    if (!bBUWriteISCategories(categories, 0)) throw std::runtime_error("categories: " + PendingError().sDescription);
    CollectionPtr<CAccount> accounts;
    if (!bACReadAccounts(accounts)) throw std::runtime_error("accounts: " + PendingError().sDescription);
    ACAddAdjAccount(accounts);
    auto periods = NewCollection<CPeriod>();
    for (const auto& p : report.vPeriods) periods->Add(p);
    if (bISWritePeriods(periods, accounts, platform::Variant()) != rcDone)
      throw std::runtime_error("periods: " + PendingError().sDescription);
    auto budgets = NewCollection<CPeriod>();
    for (const auto& [lPeriod, lDuration] : report.vBudgets) budgets->Add(calc_support::NewPeriod(lPeriod, lDuration));
    if (enBUWriteBudgets(budgets) != rcDone) throw std::runtime_error("budgets: " + PendingError().sDescription);
  }

  std::shared_ptr<platform::Workbook> book_;
  calc_support::TReport report;  // what WriteReport writes; its ClearFigures empties the figures
  double build_seconds = 0;
  double heap_megabytes = 0;
};

BenchBook& Book(long nTransactions) {
  static std::map<long, BenchBook*> books;  // kept for the process's life
  auto& book = books[nTransactions];
  if (book == nullptr) book = new BenchBook(nTransactions);
  return *book;
}

void Report(benchmark::State& state, const BenchBook& b) {
  state.counters["build_s"] = b.build_seconds;
  state.counters["book_heap_MB"] = b.heap_megabytes;
  state.counters["peak_rss_MB"] = platform::bench::PeakResidentMegabytes();
}

bool Calculate(benchmark::State& state) {
  gsCalculatedBook.clear();
  if (EP_CACalculate(false)) return true;
  state.SkipWithError(("calculation failed: " + PendingError().sDescription).c_str());
  return false;
}

// Every figure of the Income Statement and the budgets is written: the first calculation
// of a book.
void BM_CalculateCold(benchmark::State& state) {
  BenchBook& b = Book(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    b.report.ClearFigures();
    state.ResumeTiming();
    if (!Calculate(state)) break;
  }
  Report(state, b);
}
BENCHMARK(BM_CalculateCold)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One amount changed on one account sheet since the last calculation.
void BM_CalculateAfterOneEdit(benchmark::State& state) {
  BenchBook& b = Book(state.range(0));
  if (!Calculate(state)) return;
  auto ws = calc_support::DataSheet("Account 7");
  const long lRow = ws->GetRange("ptrTableStart").Row() + state.range(0) / kHouseholdAccounts / 2;
  const long lCol = ws->GetRange("ptrColumnAmount").Column();
  double amount = 1;
  for (auto _ : state) {
    state.PauseTiming();
    ws->Unprotect("");
    ws->Cells(static_cast<int>(lRow), static_cast<int>(lCol)).SetValue(platform::Variant(amount += 1));
    state.ResumeTiming();
    if (!Calculate(state)) break;
  }
  Report(state, b);
}
BENCHMARK(BM_CalculateAfterOneEdit)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int WriteJournal(const char* sPath, long nTransactions) {
  return calc_support::WriteJournal(Generate(nTransactions), Captions(), sPath) ? 0 : 1;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--journal=", 10) == 0)
    return velmora::WriteJournal(argv[1] + 10, std::atol(argv[2]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
