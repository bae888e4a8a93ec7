// Saving and reopening a large book: 50 sheets of 20,000 rows, each row a date, a text,
// two amounts and a formula, with a date and an amount format.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sheets/workbook.h"
#include "platform/xlsx/workbook_file.h"

namespace {

using namespace platform;

constexpr int kSheets = 50;
constexpr int kRows = 20000;

std::shared_ptr<Workbook> LargeBook() {
  auto book = Workbook::Create("Large.xlsx", SheetLimits::Modern(), kSheets);
  for (int s = 1; s <= kSheets; ++s) {
    auto sheet = book->GetWorksheet(s);
    VariantArray block(kRows, 4);
    for (int r = 1; r <= kRows; ++r) {
      block(r, 1) = Variant::Date(44000 + r % 1000);
      block(r, 2) = Variant("Payee " + std::to_string(r % 500));
      block(r, 3) = Variant(r * 1.25);
      block(r, 4) = Variant(-r * 0.5);
    }
    Range data = sheet->RangeOf(Area{1, 1, kRows, 4});
    data.SetValue(Variant(block));
    sheet->RangeOf(Area{1, 1, kRows, 1}).SetNumberFormat("dd/mm/yyyy");
    sheet->RangeOf(Area{1, 3, kRows, 4}).SetNumberFormat("#,##0.00");
    sheet->RangeOf(Area{1, 5, kRows, 5}).SetFormula(Variant("=C1+D1"));
  }
  return book;
}

std::string BenchPath() { return (std::filesystem::temp_directory_path() / "velmora-xlsx-bench.xlsx").string(); }

void BM_SaveLargeBook(benchmark::State& state) {
  auto book = LargeBook();
  for (auto _ : state) WriteWorkbookFile(*book, BenchPath());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(BenchPath()));
  state.counters["cells"] = static_cast<double>(kSheets) * kRows * 5;
}
BENCHMARK(BM_SaveLargeBook)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenLargeBook(benchmark::State& state) {
  WriteWorkbookFile(*LargeBook(), BenchPath());
  for (auto _ : state) {
    LoadedWorkbook loaded = LoadWorkbook(BenchPath());
    benchmark::DoNotOptimize(loaded.book.get());
  }
  state.counters["cells"] = static_cast<double>(kSheets) * kRows * 5;
}
BENCHMARK(BM_OpenLargeBook)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
