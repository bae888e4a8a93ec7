// Opening files of unusual shape must take time linear in their size: a file whose one
// cell text, one attribute value or one shared string is 1, 4 or 16 MB long, and a book
// of 1,000, 4,000 or 16,000 sheets. Each step is four times the last, so linear reading
// takes about four times as long (the target is at most 4.5 times); time that grows with
// the square of the size takes sixteen. The files are made here, once, beside the
// system's temporary files; `growth` is the time over the previous step's.
//
// Run in one go, the 16 MB steps of one long text show a growth far above four that is not the
// reader's: the allocator serves the 4 MB step's buffers again from memory the smaller steps
// left it, while the 16 MB step's buffers go back to the system when freed and come fresh
// from it each run, paying for the first touch of every page (perf: page faults and memset,
// memcpy of whole parts; no loop that grows faster than the text). Run alone
// (--benchmark_filter=SharedString/4194304, then /16777216), or with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=2000000000:glibc.malloc.mmap_threshold=2000000000,
// each step is about four times the last.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include <fmt/format.h>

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
  xlsx::PackageWriter writer;
  for (auto& [name, content] : parts) writer.Add(name, std::move(content));
  writer.Commit(path);
}

void OpenShape(benchmark::State& state, const std::string& shape) {
  const long size = state.range(0);
  MakeFile(shape, size);
  // The fastest of the runs: on a busy machine the others measure the machine.
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    try {
      LoadedWorkbook loaded = LoadWorkbook(BenchPath(shape, size));
      benchmark::DoNotOptimize(loaded.book.get());
    } catch (const HostError& error) {
      state.SkipWithError(error.what());
      return;
    }
    const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds = seconds == 0 ? run : std::min(seconds, run);
  }
  state.counters["fastest_ms"] = seconds * 1000;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(BenchPath(shape, size))) / (1 << 20);
  // The steps run in order of size, each four times the last.
  static std::map<std::string, double> previous;
  if (auto last = previous.find(shape); last != previous.end() && last->second > 0)
    state.counters["growth"] = seconds / last->second;
  previous[shape] = seconds;
}

void BM_OpenOneLongCellText(benchmark::State& state) { OpenShape(state, "cell_text"); }
void BM_OpenOneLongAttribute(benchmark::State& state) { OpenShape(state, "attribute"); }
void BM_OpenOneLongSharedString(benchmark::State& state) { OpenShape(state, "shared_string"); }
void BM_OpenManySheets(benchmark::State& state) { OpenShape(state, "sheets"); }

constexpr long kMB = 1 << 20;
BENCHMARK(BM_OpenOneLongCellText)->Arg(kMB)->Arg(4 * kMB)->Arg(16 * kMB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenOneLongAttribute)->Arg(kMB)->Arg(4 * kMB)->Arg(16 * kMB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenOneLongSharedString)
    ->Arg(kMB)
    ->Arg(4 * kMB)
    ->Arg(16 * kMB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_OpenManySheets)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
