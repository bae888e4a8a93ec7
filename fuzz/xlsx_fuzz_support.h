// What both .xlsx targets do with a package on disk: open it; a book that opens must
// save, and the saved file must open again (a reader that accepts a book the writer
// cannot write back, or the reverse, loses a user's data on the next save).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// Opens `path` and removes it (libFuzzer ends a run without unwinding, so nothing is
// left for an exit handler to clean).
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
  try {
    platform::WriteWorkbookFile(*loaded.book, saved);
    platform::LoadWorkbook(saved);
  } catch (const platform::HostError& error) {
    std::fprintf(stderr, "a book that opened did not save and reopen: %s\n", error.what());
    std::abort();
  }
  std::remove(saved.c_str());
}

}  // namespace velmora_fuzz
