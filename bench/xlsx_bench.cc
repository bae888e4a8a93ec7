// Saving and reopening a large book: sheets of 20,000 rows, each row a date, a text, two
// amounts and a formula, with a date and an amount format; at 25 and 50 sheets (2.5 and 5
// million cells), to show that time and memory grow linearly. Opening a book of one long
// sheet (250,000 and 500,000 rows), as a household's transactions make, shows the same
// for a sheet far larger than the others.
//
// Memory is measured in a fresh process per size and operation (this program run with
// --measure), so that one measure's book does not count in the next:
//   loaded_MB   what the open book holds (resident size after opening less before),
//   peak_MB     the most resident while opening (or saving), less the size before,
//   peak_ratio  peak_MB / loaded_MB: the target is at most 2,
//   B_per_cell  loaded bytes per cell,
//   peak_per_unzipped  peak_MB over the package's uncompressed size: what a hostile file
//               can make the reader spend is bounded by this multiple of what it inflates to.
//   rss_MB      (saving) the resident size of the process holding the book before saving.
// With LibreOffice installed, BM_LibreOfficeConvert times its headless convert of the
// same file for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sheets/workbook.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook_file.h"

namespace {

using namespace platform;

constexpr int kRows = 20000;

std::shared_ptr<Workbook> LargeBook(int sheets, int rows = kRows) {
  auto book = Workbook::Create("Large.xlsx", SheetLimits::Modern(), sheets);
  for (int s = 1; s <= sheets; ++s) {
    auto sheet = book->GetWorksheet(s);
    VariantArray block(rows, 4);
    for (int r = 1; r <= rows; ++r) {
      block(r, 1) = Variant::Date(44000 + r % 1000);
      block(r, 2) = Variant("Payee " + std::to_string(r % 500));
      block(r, 3) = Variant(r * 1.25);
      block(r, 4) = Variant(-r * 0.5);
    }
    Range data = sheet->RangeOf(Area{1, 1, rows, 4});
    data.SetValue(Variant(block));
    sheet->RangeOf(Area{1, 1, rows, 1}).SetNumberFormat("dd/mm/yyyy");
    sheet->RangeOf(Area{1, 3, rows, 4}).SetNumberFormat("#,##0.00");
    sheet->RangeOf(Area{1, 5, rows, 5}).SetFormula(Variant("=C1+D1"));
  }
  return book;
}

std::string BenchPath(int sheets, int rows = kRows) {
  std::string name = "velmora-xlsx-bench-" + std::to_string(sheets);
  if (rows != kRows) name += "x" + std::to_string(rows);
  return (std::filesystem::temp_directory_path() / (name + ".xlsx")).string();
}

// Resident and peak resident size of this process, in bytes.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

void EnsureFile(int sheets, int rows = kRows) {
  if (!std::filesystem::exists(BenchPath(sheets, rows)))
    WriteWorkbookFile(*LargeBook(sheets, rows), BenchPath(sheets, rows));
}

// In the measuring process: prints "loaded_kb peak_kb".
int Measure(const std::string& what, int sheets, int rows) {
  if (what == "open") {
    long before = StatusKb("VmRSS:");
    LoadedWorkbook loaded = LoadWorkbook(BenchPath(sheets, rows));
    std::printf("%ld %ld\n", StatusKb("VmRSS:") - before, StatusKb("VmHWM:") - before);
  } else {
    auto book = LargeBook(sheets, rows);
    long before = StatusKb("VmRSS:");
    WriteWorkbookFile(*book, BenchPath(sheets, rows) + ".saved.xlsx");
    std::printf("%ld %ld\n", before, StatusKb("VmHWM:") - before);
  }
  return 0;
}

// Runs this program with --measure and returns its two figures.
std::pair<double, double> MeasureInChild(const std::string& what, int sheets, int rows = kRows) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string out = BenchPath(sheets, rows) + "." + what + ".measure";
  std::string command =
      self + " --measure " + what + " " + std::to_string(sheets) + " " + std::to_string(rows) + " > " + out;
  if (std::system(command.c_str()) != 0) return {0, 0};
  std::ifstream in(out);
  double a = 0, b = 0;
  in >> a >> b;
  return {a / 1024, b / 1024};
}

void BM_SaveLargeBook(benchmark::State& state) {
  const int sheets = static_cast<int>(state.range(0));
  auto book = LargeBook(sheets);
  for (auto _ : state) WriteWorkbookFile(*book, BenchPath(sheets));
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(BenchPath(sheets))) / (1 << 20);
  state.counters["cells"] = static_cast<double>(sheets) * kRows * 5;
  auto [book_mb, peak_mb] = MeasureInChild("save", sheets);
  state.counters["rss_MB"] = book_mb;
  state.counters["peak_MB"] = peak_mb;  // above the book itself
}
// CPU is the whole process's, so that work handed to other threads is counted.
BENCHMARK(BM_SaveLargeBook)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();

void OpenBook(benchmark::State& state, int sheets, int rows) {
  EnsureFile(sheets, rows);
  for (auto _ : state) {
    LoadedWorkbook loaded = LoadWorkbook(BenchPath(sheets, rows));
    benchmark::DoNotOptimize(loaded.book.get());
  }
  const double cells = static_cast<double>(sheets) * rows * 5;
  state.counters["cells"] = cells;
  auto [loaded_mb, peak_mb] = MeasureInChild("open", sheets, rows);
  state.counters["loaded_MB"] = loaded_mb;
  state.counters["peak_MB"] = peak_mb;
  state.counters["peak_ratio"] = loaded_mb > 0 ? peak_mb / loaded_mb : 0;
  state.counters["B_per_cell"] = loaded_mb * (1 << 20) / cells;
  xlsx::PackageReader package(BenchPath(sheets, rows));
  double unzipped = 0;
  for (const std::string& part : package.PartNames()) unzipped += static_cast<double>(package.Read(part).size());
  state.counters["peak_per_unzipped"] = peak_mb * (1 << 20) / unzipped;
}

void BM_OpenLargeBook(benchmark::State& state) { OpenBook(state, static_cast<int>(state.range(0)), kRows); }
BENCHMARK(BM_OpenLargeBook)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenLongSheet(benchmark::State& state) { OpenBook(state, 1, static_cast<int>(state.range(0))); }
BENCHMARK(BM_OpenLongSheet)->Arg(250000)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(1);

// LibreOffice's headless convert of the same file (open and save together), when installed.
void BM_LibreOfficeConvert(benchmark::State& state) {
  const int sheets = static_cast<int>(state.range(0));
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
    state.SkipWithError("LibreOffice is not installed");
    return;
  }
  EnsureFile(sheets);
  std::string folder = (std::filesystem::temp_directory_path() / "velmora-xlsx-bench-lo").string();
  std::filesystem::create_directories(folder);
  std::string command = "soffice -env:UserInstallation=file://" + folder +
                        "/profile --headless --convert-to xlsx --outdir " + folder + "/out " + BenchPath(sheets) +
                        " > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
}
BENCHMARK(BM_LibreOfficeConvert)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--measure") == 0)
    return Measure(argv[2], std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : kRows);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
