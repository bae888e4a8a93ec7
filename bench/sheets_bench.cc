// Block I/O and row insertion on the workbook core's sparse cell store, and what a book
// of numbers costs in memory. Sizes come in pairs so that growth shows as linear or not.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "memory_probe.h"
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

// Writes rows x 9 columns as one block and reads them back as one block.
void BM_WriteReadRowsAsBlocks(benchmark::State& state) {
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
  state.counters["peak_rss_MB"] = bench::PeakResidentMegabytes();
}
BENCHMARK(BM_WriteReadRowsAsBlocks)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A loaded book of numbers: rows x 9 numeric cells written a block of 1,000 rows at a
// time (as a reader fills a sheet), then the heap it holds, per cell.
void BM_NumericBookMemory(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  constexpr int kColumns = 9;
  constexpr int kChunk = 1000;
  for (auto _ : state) {
    const size_t before = bench::HeapInUse();
    auto book = Workbook::Create("Bench.xlsx");
    auto sheet = book->GetWorksheet(1);
    for (int top = 1; top <= rows; top += kChunk) {
      const int count = std::min(kChunk, rows - top + 1);
      VariantArray chunk(count, kColumns);
      for (int r = 1; r <= count; ++r)
        for (int c = 1; c <= kColumns; ++c) chunk(r, c) = (top + r) * 0.01 + c;
      sheet->RangeOf(Area{top, 1, top + count - 1, kColumns}).SetValue2(Variant(std::move(chunk)));
    }
    const size_t after = bench::HeapInUse();
    state.counters["bytes_per_cell"] = static_cast<double>(after - before) / (static_cast<double>(rows) * kColumns);
    benchmark::DoNotOptimize(sheet->CellAt(rows, kColumns));
  }
  state.counters["peak_rss_MB"] = bench::PeakResidentMegabytes();
}
BENCHMARK(BM_NumericBookMemory)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
