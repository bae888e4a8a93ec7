// Opening files of unusual shape must take time linear in their size: a file whose one
// cell text, one attribute value or one shared string is 1, 4 or 16 MB long, and a book
// of 1,000, 4,000 or 16,000 sheets. Each step is four times the last, so linear reading
// takes about four times as long (the target is at most 4.5 times); time that grows with
// the square of the size takes sixteen. A sheet of 25,000 to 200,000 merged areas steps
// by two: linear reading takes about twice as long per step, square time four times.
// The files are made here, once, beside the system's temporary files; `growth` is the
// time over the previous step's.
//
// Each open is timed in a fresh process (this program run with --open), the fastest of
// five. Timed in one process, the steps measure the allocator more than the reader: it
// keeps freed blocks below a threshold that rises with the largest block freed so far
// (up to 32 MB), and serves them again from memory already paged in, while larger blocks
// go back to the system when freed and come back fresh, each page faulted in anew. So a
// 4 MB step run after larger ones found its buffers warm (5 ms) and the 16 MB step paid
// for every page (250 ms, 40 to 50 times as long), which said nothing of the reader's own
// work: alone in a process each step is about four times the last. A fresh process gives
// every step the same start, as a user opening a book has.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include <fmt/format.h>

#include "platform/sheets/address.h"
#include "platform/sheets/workbook.h"
#include "platform/values/host_error.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook_file.h"

namespace {

using namespace platform;

std::string BenchPath(const std::string& shape, long size) {
  return (std::filesystem::temp_directory_path() / fmt::format("velmora-xlsx-shape-{}-{}.xlsx", shape, size)).string();
}

// A saved book of `sheets` sheets, its parts by name.
std::map<std::string, std::string> SavedParts(int sheets) {
  auto book = Workbook::Create("shape.xlsx", SheetLimits::Modern(), sheets);
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("short"));
  book->GetWorksheet(1)->Cells(2, 1).SetConstant(1.0);
  const std::string path = BenchPath("base", sheets);
  WriteWorkbookFile(*book, path);
  xlsx::PackageReader reader(path);
  std::map<std::string, std::string> parts;
  for (const std::string& name : reader.PartNames()) parts[name] = reader.Read(name);
  std::filesystem::remove(path);
  return parts;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("not in the saved book: " + from);
  text.replace(at, from.size(), to);
}

// The letters vary so that the text does not pack a thousand times.
std::string LongText(long size) {
  std::string text(static_cast<size_t>(size), 'a');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
  return text;
}

// `count` merged areas of two cells each, 64 to a row.
std::string MergedAreas(long count) {
  std::string text = fmt::format("<mergeCells count=\"{}\">", count);
  for (long i = 0; i < count; ++i) {
    const int row = static_cast<int>(i / 64) + 1, column = static_cast<int>(i % 64) * 2 + 1;
    text += "<mergeCell ref=\"" +
            FormatArea(Area{row, column, row, column + 1}, SheetLimits::Modern(), {false, false}) + "\"/>";
  }
  return text + "</mergeCells>";
}

void MakeFile(const std::string& shape, long size) {
  const std::string path = BenchPath(shape, size);
  if (std::filesystem::exists(path)) return;
  auto parts = SavedParts(shape == "sheets" ? static_cast<int>(size) : 1);
  std::string& sheet = parts["xl/worksheets/sheet1.xml"];
  if (shape == "cell_text")
    Replace(sheet, "<c r=\"A2\"><v>1</v></c>",
            "<c r=\"A2\" t=\"inlineStr\"><is><t>" + LongText(size) + "</t></is></c>");
  else if (shape == "attribute")
    Replace(sheet, "<c r=\"A2\"", "<c r=\"A2\" note=\"" + LongText(size) + "\"");
  else if (shape == "shared_string")
    Replace(parts["xl/sharedStrings.xml"], "<t>short</t>", "<t>" + LongText(size) + "</t>");
  else if (shape == "merged")
    Replace(sheet, "</sheetData>", "</sheetData>" + MergedAreas(size));
  xlsx::PackageWriter writer;
  for (auto& [name, content] : parts) writer.Add(name, std::move(content));
  writer.Commit(path);
}

// Opens the file at `path` once in this process and prints the seconds it took, or
// "error" and the reason.
int OpenOnce(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  try {
    LoadedWorkbook loaded = LoadWorkbook(path);
    benchmark::DoNotOptimize(loaded.book.get());
  } catch (const HostError& error) {
    std::printf("error %s\n", error.what());
    return 1;
  }
  std::printf("%.9f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return 0;
}

// The seconds this program run with --open took to open `path`; a negative figure, with
// the reason in `error`, when it could not.
double OpenInChild(const std::string& path, std::string& error) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  FILE* child = popen(fmt::format("'{}' --open '{}' 2>&1", self, path).c_str(), "r");
  if (child == nullptr) {
    error = "cannot start a process";
    return -1;
  }
  std::string out;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, child)) out.append(buffer, got);
  const int status = pclose(child);
  char* end = nullptr;
  const double seconds = std::strtod(out.c_str(), &end);
  if (status != 0 || end == out.c_str()) {
    error = out.empty() ? "the process failed" : out;
    return -1;
  }
  return seconds;
}

void OpenShape(benchmark::State& state, const std::string& shape) {
  const long size = state.range(0);
  MakeFile(shape, size);
  // The fastest of the runs: on a busy machine the others measure the machine.
  double seconds = 0;
  for (auto _ : state) {
    std::string error;
    const double run = OpenInChild(BenchPath(shape, size), error);
    if (run < 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(run);
    seconds = seconds == 0 ? run : std::min(seconds, run);
  }
  state.counters["fastest_ms"] = seconds * 1000;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(BenchPath(shape, size))) / (1 << 20);
  // The steps run in order of size.
  static std::map<std::string, double> previous;
  if (auto last = previous.find(shape); last != previous.end() && last->second > 0)
    state.counters["growth"] = seconds / last->second;
  previous[shape] = seconds;
}

void BM_OpenOneLongCellText(benchmark::State& state) { OpenShape(state, "cell_text"); }
void BM_OpenOneLongAttribute(benchmark::State& state) { OpenShape(state, "attribute"); }
void BM_OpenOneLongSharedString(benchmark::State& state) { OpenShape(state, "shared_string"); }
void BM_OpenManySheets(benchmark::State& state) { OpenShape(state, "sheets"); }
void BM_OpenManyMergedAreas(benchmark::State& state) { OpenShape(state, "merged"); }

constexpr long kMB = 1 << 20;

// Each shape at three sizes, 4x apart, the fastest of five fresh-process opens per size.
void Sizes(benchmark::internal::Benchmark* b, long first) {
  b->Arg(first)->Arg(4 * first)->Arg(16 * first)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
}
void Megabytes(benchmark::internal::Benchmark* b) { Sizes(b, kMB); }
void Thousands(benchmark::internal::Benchmark* b) { Sizes(b, 1000); }
void Doubling(benchmark::internal::Benchmark* b) {
  for (long count = 25000; count <= 200000; count *= 2) b->Arg(count);
  b->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
}

BENCHMARK(BM_OpenOneLongCellText)->Apply(Megabytes);
BENCHMARK(BM_OpenOneLongAttribute)->Apply(Megabytes);
BENCHMARK(BM_OpenOneLongSharedString)->Apply(Megabytes);
BENCHMARK(BM_OpenManySheets)->Apply(Thousands);
BENCHMARK(BM_OpenManyMergedAreas)->Apply(Doubling);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--open") == 0) return OpenOnce(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
