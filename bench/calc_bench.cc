// Recalculation of a bookkeeping-sized book: 50 account sheets of 20,000 rows (a category
// and an amount per row) with SUMIF totals per sheet, and a summary sheet that refers to
// every sheet's totals. Measures a full recalculation and the recalculation after one
// amount changes in automatic mode.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/sheets/workbook.h"

namespace platform {
namespace {

constexpr int kSheets = 50;
constexpr int kRows = 20000;

struct BenchBook {
  WorkbookRegistry registry;
  CalculationEngine engine{registry};
  std::shared_ptr<Workbook> book;

  BenchBook() {
    book = Workbook::Create("Accounts.xlsx", SheetLimits::Modern(), 1);
    book->GetWorksheet(1)->SetName("Summary");
    registry.Add(book);
    engine.SetMode(CalculationMode::Manual);
    engine.Attach(*book);
    for (int s = 1; s <= kSheets; ++s) {
      auto sheet = book->AddWorksheet(nullptr, book->GetWorksheet(book->WorksheetCount()));
      sheet->SetName("Account " + std::to_string(s));
      VariantArray block(kRows, 2);
      for (long r = 1; r <= kRows; ++r) {
        block(r, 1) = std::string(r % 3 == 0 ? "Income" : "Expense");
        block(r, 2) = static_cast<double>((r * 7 + s) % 1000) / 10.0;
      }
      sheet->RangeOf(Area{1, 1, kRows, 2}).SetConstant(Variant(std::move(block)));
      sheet->Cells(1, 4).SetFormula("=SUMIF(A:A,\"Income\",B:B)");
      sheet->Cells(2, 4).SetFormula("=SUMIF(A:A,\"Expense\",B:B)");
      sheet->Cells(3, 4).SetFormula("=D1-D2");
      auto summary = book->GetWorksheet("Summary");
      const std::string ref = "'Account " + std::to_string(s) + "'!";
      summary->Cells(s, 1).SetFormula("=" + ref + "D1");
      summary->Cells(s, 2).SetFormula("=" + ref + "D2");
      summary->Cells(s, 3).SetFormula("=" + ref + "D3");
    }
    book->GetWorksheet("Summary")->Cells(kSheets + 1, 3).SetFormula("=SUM(C1:C" + std::to_string(kSheets) + ")");
    engine.CalculateAll();
  }
};

BenchBook& Book() {
  static BenchBook* book = new BenchBook();
  return *book;
}

void BM_FullRecalculation(benchmark::State& state) {
  BenchBook& b = Book();
  b.engine.SetMode(CalculationMode::Manual);
  for (auto _ : state) b.engine.CalculateFull();
  state.counters["formulas"] = kSheets * 3 + kSheets * 3 + 1;
}
BENCHMARK(BM_FullRecalculation)->Unit(benchmark::kMillisecond);

void BM_RecalculationAfterOneCellChange(benchmark::State& state) {
  BenchBook& b = Book();
  b.engine.SetMode(CalculationMode::Automatic);
  Range cell = b.book->GetWorksheet("Account 17")->Cells(12345, 2);
  double amount = 0;
  uint64_t evaluations = b.engine.EvaluationCount();
  for (auto _ : state) cell.SetValue(amount += 1);
  state.counters["evaluations_per_change"] =
      static_cast<double>(b.engine.EvaluationCount() - evaluations) / static_cast<double>(state.iterations());
  b.engine.SetMode(CalculationMode::Manual);
}
BENCHMARK(BM_RecalculationAfterOneCellChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
