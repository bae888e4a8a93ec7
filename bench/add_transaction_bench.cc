// What adding rows costs on an Accounts Book of 100,000 and 1,000,000 transactions over 50
// account sheets, made from the real template with the add-in running:
//   - Add Transactions of one row through the real command (its dialog answered with OK)
//     on the last account sheet, with the long operation, the undo recording and the
//     recalculation at its end; the cost should not grow with the book.
//   - The whole book entered through the writer of new rows, block by block, as an import
//     fills it; the cost per row should not grow with the book (linear build).
// Run one benchmark and size per process for the peak resident size
// (--benchmark_filter=BM_AddOneTransaction/1000000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "income/calc_book_support.h"
#include "memory_probe.h"
#include "platform/forms/scripted_driver.h"
#include "testing/subsystem_fixture.h"
#include "transactions/entry_points.h"
#include "transactions/new_rows.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using calc_support::kHouseholdAccounts;
using calc_support::kHouseholdCategories;
using calc_support::kHouseholdFirstMonth;
using calc_support::kHouseholdLastMonth;
constexpr uint64_t kSeed = 29;
// Rows per call of the writer when the book is entered block by block.
constexpr long kBlockRows = 1000;

std::vector<std::string> Captions() { return calc_support::NumberedCategories(kHouseholdCategories); }

calc_support::TGeneratedBook Generate(long nTransactions) {
  return calc_support::GenerateRows(kSeed, nTransactions, kHouseholdAccounts, 0, Captions(), kHouseholdFirstMonth,
                                    kHouseholdLastMonth);
}

// Rows from..to-1 of vRows, to go below the table's last row lLastRow.
CollectionPtr<CTransaction> Transactions(const std::vector<calc_support::TRow>& vRows, size_t from, size_t to,
                                         long lLastRow) {
  auto col = NewCollection<CTransaction>();
  for (size_t i = from; i < to; ++i) {
    auto t = std::make_shared<CTransaction>();
    t->lRow = lLastRow + 1 + static_cast<long>(i - from);
    t->sID = "M20260101" + std::to_string(100000 + i);
    t->lDate = 46000;
    t->enType = ttBankStatement;
    t->sDescription = "Payee " + std::to_string(i % 97);
    t->dAmount = vRows[i].dAmount;
    t->sCategory = vRows[i].sCategory;
    col->Add(t);
  }
  return col;
}

// The add-in running in a host model with one generated book, as the tests' fixture
// makes it.
class BenchBook : public SubsystemTest {
 public:
  void TestBody() override {}

  // bByBlocks: every row through bASAddTransactions, kBlockRows at a time, account after
  // account (build_s is then what that costs); otherwise the rows are written straight
  // into the tables and the table names set once per sheet.
  BenchBook(long nTransactions, bool bByBlocks) {
    SetUp();
    book_ = NewAccountsBook();
    calc_support::SetTimeRange(*book_, kHouseholdFirstMonth, kHouseholdLastMonth);
    const calc_support::TGeneratedBook g = Generate(nTransactions);
    calc_support::AddAccounts(g.vAccounts);
    const auto start = std::chrono::steady_clock::now();
    for (size_t a = 0; a < g.vAccounts.size(); ++a) {
      auto ws = calc_support::DataSheet(g.vAccounts[a]);
      const auto& rows = g.vAccountRows[a];
      if (bByBlocks) {
        for (size_t from = 0; from < rows.size(); from += kBlockRows) {
          const size_t to = std::min(rows.size(), from + kBlockRows);
          TASSheetParams p;
          if (!bASReadSheetParams(ws, p)) throw std::runtime_error("no layout: " + PendingError().sDescription);
          if (!bASAddTransactions(ws, Transactions(rows, from, to, p.lLastRow), false))
            throw std::runtime_error("rows not added: " + PendingError().sDescription);
        }
      } else {
        calc_support::AppendRows(ws, rows);
        ws->Unprotect("");
        ASUpdateNames(ws);
        ProtectSheetByType(ws, shtAccountData);
      }
    }
    build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // EP_ASAddTransaction on the sheet, the dialog answered with its defaults (one row at
  // the bottom).
  void AddOneRow(const std::shared_ptr<platform::Worksheet>& ws) {
    ws->Activate();
    ws->Cells(1, 1).Select();
    Ui().ExpectDialog("Add Transactions").Click("cmdOK");
    EP_ASAddTransaction(ws);
    Ui().Finish();
  }

  std::shared_ptr<platform::Workbook> book_;
  double build_seconds = 0;
};

BenchBook& Book(long nTransactions, bool bByBlocks) {
  static std::map<std::pair<long, bool>, BenchBook*> books;  // kept for the process's life
  auto& book = books[{nTransactions, bByBlocks}];
  if (book == nullptr) book = new BenchBook(nTransactions, bByBlocks);
  return *book;
}

void BM_AddOneTransaction(benchmark::State& state) {
  BenchBook& b = Book(state.range(0), false);
  auto ws = calc_support::DataSheet("Account " + std::to_string(kHouseholdAccounts));
  for (auto _ : state) b.AddOneRow(ws);
  state.counters["peak_rss_MB"] = platform::bench::PeakResidentMegabytes();
}
BENCHMARK(BM_AddOneTransaction)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole book entered block by block; the time is the build's (one iteration).
void BM_BuildByBlocks(benchmark::State& state) {
  for (auto _ : state) {
    BenchBook& b = Book(state.range(0), true);
    state.counters["build_s"] = b.build_seconds;
    state.counters["us_per_row"] = 1e6 * b.build_seconds / static_cast<double>(state.range(0));
  }
  state.counters["peak_rss_MB"] = platform::bench::PeakResidentMegabytes();
}
BENCHMARK(BM_BuildByBlocks)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora
