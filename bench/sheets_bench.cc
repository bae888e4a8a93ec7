// Block I/O and row insertion on the workbook core's sparse cell store.
#include <benchmark/benchmark.h>

#include "platform/sheets/workbook.h"

namespace platform {
namespace {

Variant MakeBlock(int rows, int columns) {
  VariantArray block(rows, columns);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c)
      block(r, c) = c == 3 ? Variant(std::string("Description ") + std::to_string(r)) : Variant(r * 10.0 + c);
  return Variant(std::move(block));
}

// Writes 1,000,000 rows x 9 columns as one block and reads them back as one block.
void BM_WriteReadMillionRowsAsBlocks(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const Variant block = MakeBlock(rows, 9);
  for (auto _ : state) {
    auto book = Workbook::Create("Bench.xlsx");
    auto sheet = book->GetWorksheet(1);
    Range range = sheet->RangeOf(Area{1, 1, rows, 9});
    range.SetValue2(block);
    Variant back = range.Value2();
    benchmark::DoNotOptimize(back);
    if (!(back.Array()(rows, 9) == block.Array()(rows, 9))) state.SkipWithError("read back differs");
  }
  state.SetItemsProcessed(state.iterations() * rows * 9LL);
}
BENCHMARK(BM_WriteReadMillionRowsAsBlocks)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Inserts 1,000 entire rows into the middle of a 100,000-row x 9-column sheet.
void BM_InsertThousandRowsIntoHundredThousand(benchmark::State& state) {
  const Variant block = MakeBlock(100000, 9);
  for (auto _ : state) {
    state.PauseTiming();
    auto book = Workbook::Create("Bench.xlsx");
    auto sheet = book->GetWorksheet(1);
    sheet->RangeOf(Area{1, 1, 100000, 9}).SetValue2(block);
    state.ResumeTiming();
    sheet->GetRange("50001:51000").Insert();
    benchmark::DoNotOptimize(sheet->CellAt(101000, 9));
  }
}
BENCHMARK(BM_InsertThousandRowsIntoHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace platform
