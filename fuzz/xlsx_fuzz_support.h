// What both .xlsx targets do with a package on disk: open it; a book that opens must
// save, and the saved file must open again with every cell as it was (a reader that
// accepts a book the writer cannot write back, or the reverse, loses a user's data on the
// next save; one that reads back other cells than it showed changes it).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "platform/sheets/snapshot.h"
#include "platform/values/host_error.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook_file.h"

namespace velmora_fuzz {

// Scratch files are never synced to the disk, and live in memory (/dev/shm) where the
// system has it: with a trip to the disk on every run, the disk and not the reader set
// the pace (a fifth of a second a run on a busy machine).
class UnsyncedFiles : public platform::xlsx::FileOperations {
 public:
  bool Sync(int) override { return true; }
};

// Paths of this process's own scratch files, so that parallel runs do not meet.
inline std::string ScratchPath(const char* what) {
  static UnsyncedFiles files;
  static const platform::xlsx::ScopedFileOperations unsynced(files);
  static const std::string folder = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  return folder + "/velmora-fuzz-" + std::to_string(::getpid()) + "-" + what + ".xlsx";
}

// What every cell of a book holds, its value and formula (R1C1), by sheet (its position),
// row and column; cells that hold only a format are left out.
using CellContents = std::map<std::tuple<size_t, int, int>, std::pair<platform::Variant, std::string>>;
inline CellContents ContentsOf(const platform::Workbook& book) {
  CellContents contents;
  const platform::WorkbookSnapshot snapshot = platform::WorkbookSnapshot::Take(book);
  for (size_t sheet = 0; sheet < snapshot.sheets.size(); ++sheet)
    for (const auto& [at, cell] : snapshot.sheets[sheet].cells)
      if (!cell.value.IsEmpty() || !cell.formula.empty())
        contents.emplace(std::make_tuple(sheet + 1, at.first, at.second), std::make_pair(cell.value, cell.formula));
  return contents;
}

// Opens `path` and removes it (libFuzzer ends a run without unwinding, so nothing is
// left for an exit handler to clean); a book that opens is saved and opened again, and
// the run aborts when it does not open or its cells differ from the book saved.
inline void OpenSaveReopen(const std::string& path) {
  platform::LoadedWorkbook loaded;
  try {
    loaded = platform::LoadWorkbook(path);
  } catch (const platform::HostError&) {
    std::remove(path.c_str());
    return;  // refused with a message: the reader's right answer
  }
  std::remove(path.c_str());
  const std::string saved = ScratchPath("saved");
  platform::LoadedWorkbook reopened;
  try {
    platform::WriteWorkbookFile(*loaded.book, saved);
    reopened = platform::LoadWorkbook(saved);
  } catch (const platform::HostError& error) {
    std::fprintf(stderr, "a book that opened did not save and reopen: %s\n", error.what());
    std::abort();
  }
  std::remove(saved.c_str());
  const CellContents before = ContentsOf(*loaded.book), after = ContentsOf(*reopened.book);
  if (before != after) {
    const auto [was, is] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    const auto& [sheet, row, column] = (was != before.end() ? was : is)->first;
    std::fprintf(stderr, "a book that opened reopened after its save with other cells: sheet %zu R%dC%d\n", sheet, row,
                 column);
    std::abort();
  }
}

}  // namespace velmora_fuzz
