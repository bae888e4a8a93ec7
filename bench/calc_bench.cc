// Recalculation of a household book as bookkeeping keeps it: account sheets of
// transactions (date, number, payee, category, memo, amount in, amount out, cleared, and
// a running balance formula on every row), a category sheet with one SUMIF over whole
// columns per category and account, and a summary of cross-sheet totals. Two sizes
// (100,000 and 1,000,000 transactions) show how building, full recalculation and the
// recalculation after one changed amount grow.
//
// Also: building a book sheet by sheet (each added, renamed and given a cross-sheet
// total), and entering formulas one by one in manual calculation, top-down and bottom-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "memory_probe.h"
#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/sheets/workbook.h"

namespace platform {
namespace {

constexpr int kAccounts = 10;
constexpr int kCategories = 20;
constexpr int kColumns = 9;

std::string Category(int n) { return "Category " + std::to_string(n); }

struct HouseholdBook {
  WorkbookRegistry registry;
  CalculationEngine engine{registry};
  std::shared_ptr<Workbook> book;
  int rows_per_account = 0;
  double build_seconds = 0;
  size_t heap_bytes = 0;

  explicit HouseholdBook(int transactions) {
    const size_t heap_before = bench::HeapInUse();
    const std::clock_t start = std::clock();
    rows_per_account = transactions / kAccounts;
    book = Workbook::Create("Household.xlsx", SheetLimits::Modern(), 1);
    book->GetWorksheet(1)->SetName("Summary");
    registry.Add(book);
    engine.SetMode(CalculationMode::Manual);
    engine.Attach(*book);
    auto categories = book->AddWorksheet(nullptr, book->GetWorksheet(1));
    categories->SetName("Categories");
    const int rows = rows_per_account;
    for (int a = 1; a <= kAccounts; ++a) {
      auto sheet = book->AddWorksheet(nullptr, book->GetWorksheet(book->WorksheetCount()));
      const std::string name = "Account " + std::to_string(a);
      sheet->SetName(name);
      // Rows are written in chunks, as a statement import or a file reader does.
      constexpr int kChunk = 10000;
      for (int top = 2; top <= rows + 1; top += kChunk) {
        const int count = std::min(kChunk, rows + 2 - top);
        VariantArray block(count, kColumns - 1);
        for (int i = 1; i <= count; ++i) {
          const int r = top + i - 1;
          const bool income = r % 9 == 0;
          block(i, 1) = Variant::Date(44000 + r / 300);
          block(i, 2) = static_cast<double>(r);
          block(i, 3) = std::string("Payee ") + std::to_string(r % 400);
          block(i, 4) = Category(1 + (r * 7 + a) % kCategories);
          block(i, 5) = std::string(r % 5 == 0 ? "memo" : "");
          block(i, 6) = income ? Variant(static_cast<double>(r % 3000)) : Variant();
          block(i, 7) = income ? Variant() : Variant(static_cast<double>((r * 13 + a) % 20000) / 100.0);
          block(i, 8) = std::string(r % 4 == 0 ? "" : "R");
        }
        sheet->RangeOf(Area{top, 1, top + count - 1, kColumns - 1}).SetValue(Variant(std::move(block)));
      }
      sheet->Cells(2, 9).SetFormula("=F2-G2");
      sheet->RangeOf(Area{3, 9, rows + 1, 9}).SetFormula("=I2+F3-G3");
      // Category totals: one SUMIF over whole columns per category and account.
      const std::string ref = "'" + name + "'!";
      for (int c = 1; c <= kCategories; ++c) {
        if (a == 1) categories->Cells(c, 1).SetValue(Category(c));
        categories->Cells(c, 1 + a).SetFormula("=SUMIF(" + ref + "D:D,$A" + std::to_string(c) + "," + ref + "G:G)");
      }
      auto summary = book->GetWorksheet("Summary");
      summary->Cells(a, 1).SetValue(name);
      summary->Cells(a, 2).SetFormula("=" + ref + "I" + std::to_string(rows + 1));
      summary->Cells(a, 3).SetFormula("=SUM(" + ref + "F:F)-SUM(" + ref + "G:G)");
    }
    book->GetWorksheet("Summary")->Cells(kAccounts + 1, 2).SetFormula("=SUM(B1:B" + std::to_string(kAccounts) + ")");
    engine.CalculateAll();
    build_seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;  // CPU time
    heap_bytes = bench::HeapInUse() - heap_before;
  }
};

HouseholdBook& Book(int transactions) {
  static std::map<int, HouseholdBook*> books;
  auto& book = books[transactions];
  if (book == nullptr) book = new HouseholdBook(transactions);
  return *book;
}

void Report(benchmark::State& state, const HouseholdBook& b) {
  const double cells = static_cast<double>(b.rows_per_account) * kAccounts * kColumns;
  state.counters["build_s"] = b.build_seconds;
  state.counters["bytes_per_cell"] = static_cast<double>(b.heap_bytes) / cells;
  state.counters["peak_rss_MB"] = bench::PeakResidentMegabytes();
}

void BM_HouseholdFullRecalculation(benchmark::State& state) {
  HouseholdBook& b = Book(static_cast<int>(state.range(0)));
  b.engine.SetMode(CalculationMode::Manual);
  for (auto _ : state) b.engine.CalculateFull();
  Report(state, b);
}
BENCHMARK(BM_HouseholdFullRecalculation)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HouseholdRecalculationAfterOneAmount(benchmark::State& state) {
  HouseholdBook& b = Book(static_cast<int>(state.range(0)));
  b.engine.SetMode(CalculationMode::Automatic);
  // Near the end of an account: the running balances below it and the totals follow.
  Range cell = b.book->GetWorksheet("Account 7")->Cells(b.rows_per_account - 50, 7);
  double amount = 0;
  const uint64_t evaluations = b.engine.EvaluationCount();
  for (auto _ : state) cell.SetValue(amount += 1);
  state.counters["evaluations_per_change"] =
      static_cast<double>(b.engine.EvaluationCount() - evaluations) / static_cast<double>(state.iterations());
  b.engine.SetMode(CalculationMode::Manual);
  Report(state, b);
}
BENCHMARK(BM_HouseholdRecalculationAfterOneAmount)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Adds sheets one by one, each renamed, given a few rows and a total that a summary sheet
// reads; then renames and deletes a few. Linear in the number of sheets when a rename
// touches only the formulas that name the sheet.
void BM_BuildBookOfSheets(benchmark::State& state) {
  const int sheets = static_cast<int>(state.range(0));
  for (auto _ : state) {
    WorkbookRegistry registry;
    CalculationEngine engine(registry);
    auto book = Workbook::Create("Sheets.xlsx", SheetLimits::Modern(), 1);
    book->GetWorksheet(1)->SetName("Summary");
    registry.Add(book);
    engine.SetMode(CalculationMode::Manual);
    engine.Attach(*book);
    auto summary = book->GetWorksheet(1);
    for (int s = 1; s <= sheets; ++s) {
      auto sheet = book->AddWorksheet(nullptr, book->GetWorksheet(book->WorksheetCount()));
      const std::string name = "Account " + std::to_string(s);
      sheet->SetName(name);
      VariantArray block(200, 3);
      for (int r = 1; r <= 200; ++r) {
        block(r, 1) = std::string("Payee");
        block(r, 2) = static_cast<double>(r);
        block(r, 3) = static_cast<double>(s);
      }
      sheet->RangeOf(Area{1, 1, 200, 3}).SetValue(Variant(std::move(block)));
      sheet->Cells(1, 5).SetFormula("=SUM(B:B)");
      summary->Cells(s, 1).SetFormula("='" + name + "'!E1");
    }
    for (int s = 1; s <= 10; ++s)
      book->GetWorksheet("Account " + std::to_string(s))->SetName("Closed " + std::to_string(s));
    for (int s = 1; s <= 10; ++s) book->GetWorksheet("Closed " + std::to_string(s))->Delete();
    engine.CalculateAll();
    benchmark::DoNotOptimize(summary->CellAt(sheets, 1));
  }
  state.counters["per_sheet_us"] = benchmark::Counter(
      static_cast<double>(sheets), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildBookOfSheets)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// CPU time of entering the formulas and of the Calculate that follows: a chain entered
// top-down is due again in full at the Calculate, one entered bottom-up is not.
struct ChainTimes {
  double enter_ms = 0;
  double calculate_ms = 0;
};

double CpuMs(std::clock_t from, std::clock_t to) { return 1000.0 * static_cast<double>(to - from) / CLOCKS_PER_SEC; }

// 100,000 formulas, each reading the row below, entered one by one in manual mode: top
// to bottom (argument 0) and bottom to top (argument 1). Each is measured after a warm-up
// run: the first run in the process pays for growing the heap (page faults cost more than
// the work itself here), and without it whichever order runs first looks the slower.
bool EnterChain(bool bottom_up, ChainTimes* times = nullptr) {
  constexpr int kFormulas = 100000;
  WorkbookRegistry registry;
  CalculationEngine engine(registry);
  auto book = Workbook::Create("Entry.xlsx");
  registry.Add(book);
  engine.SetMode(CalculationMode::Manual);
  engine.Attach(*book);
  auto sheet = book->GetWorksheet(1);
  const std::clock_t start = std::clock();
  for (int i = 0; i < kFormulas; ++i) {
    const int row = bottom_up ? kFormulas - i : i + 1;
    sheet->Cells(row, 1).SetFormula("=A" + std::to_string(row + 1) + "+1");
  }
  const std::clock_t entered = std::clock();
  engine.CalculateAll();
  if (times != nullptr) *times = {CpuMs(start, entered), CpuMs(entered, std::clock())};
  return sheet->CellAt(1, 1)->value == Variant(static_cast<double>(kFormulas));
}

void BM_EnterFormulasManually(benchmark::State& state) {
  const bool bottom_up = state.range(0) == 1;
  EnterChain(bottom_up);
  ChainTimes times;
  for (auto _ : state)
    if (!EnterChain(bottom_up, &times)) state.SkipWithError("chain not computed");
  state.counters["enter_ms"] = times.enter_ms;
  state.counters["calculate_ms"] = times.calculate_ms;
}
BENCHMARK(BM_EnterFormulasManually)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace platform
