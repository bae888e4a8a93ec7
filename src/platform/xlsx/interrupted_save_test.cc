// A save that fails or is killed at any step leaves the file on disk byte for byte as it
// was, and the book unsaved.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/xlsx/package.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {
namespace {

using xlsx_test::TempFolder;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Real file operations, except that call number `fail_at` (counting every call a commit
// makes) fails with `error`; a failing write first writes half of its bytes, as a disk
// that fills up does.
class FailingFiles : public xlsx::FileOperations {
 public:
  FailingFiles(int fail_at, int error) : fail_at_(fail_at), error_(error) {}
  int calls() const { return calls_; }

  int Create(const std::string& path) override { return Fails() ? -1 : FileOperations::Create(path); }
  bool Write(int fd, const char* data, size_t size) override {
    if (!Fails()) return FileOperations::Write(fd, data, size);
    FileOperations::Write(fd, data, size / 2);
    errno = error_;
    return false;
  }
  bool Sync(int fd) override { return !Fails() && FileOperations::Sync(fd); }
  bool Close(int fd) override {
    if (!Fails()) return FileOperations::Close(fd);
    FileOperations::Close(fd);  // the descriptor is gone even when close reports an error
    errno = error_;
    return false;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return !Fails() && FileOperations::Rename(from, to);
  }

 private:
  bool Fails() {
    if (++calls_ != fail_at_) return false;
    errno = error_;
    return true;
  }
  int fail_at_;
  int error_;
  int calls_ = 0;
};

// A book large enough that its file is written in several pieces.
std::shared_ptr<Workbook> LargeBook(int rows) {
  auto book = Workbook::Create("large.xlsx");
  auto sheet = book->GetWorksheet(1);
  VariantArray values(rows, 4);
  std::mt19937 random(7);
  for (long r = 1; r <= rows; ++r) {
    values(r, 1) = static_cast<double>(random());
    values(r, 2) = "payee " + std::to_string(random());
    values(r, 3) = static_cast<double>(random() % 100000) / 100;
    values(r, 4) = "memo " + std::to_string(random()) + std::to_string(random());
  }
  sheet->RangeOf(Area{1, 1, rows, 4}).SetConstant(Variant(std::move(values)));
  return book;
}

TEST(InterruptedSaveTest, AFailureAtAnyStepLeavesTheOldFileAndTheBookUnsaved) {
  TempFolder folder;
  const std::string path = folder / "large.xlsx";
  auto book = LargeBook(8000);
  SaveWorkbook(*book, path);
  std::string old_bytes = ReadBytes(path);
  const std::vector<std::string> old_files = FilesIn(folder.path());
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("changed"));

  for (int error : {ENOSPC, EACCES}) {
    for (int step = 1;; ++step) {
      FailingFiles files(step, error);
      bool saved = false;
      {
        xlsx::ScopedFileOperations scoped(files);
        try {
          SaveWorkbook(*book, path);
          saved = true;
        } catch (const HostError& error) {
          EXPECT_THAT(error.what(), ::testing::HasSubstr(path)) << "step " << step;
        }
      }
      if (saved) {  // past the last step: nothing failed
        EXPECT_GT(step, 5) << "a commit makes a create, writes, a sync, a close and a rename";
        EXPECT_NE(ReadBytes(path), old_bytes);
        old_bytes = ReadBytes(path);
        book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant(std::to_string(error)));
        break;
      }
      EXPECT_EQ(ReadBytes(path), old_bytes) << "step " << step;
      EXPECT_FALSE(book->Saved()) << "step " << step;
      EXPECT_EQ(FilesIn(folder.path()), old_files) << "step " << step << ": the temporary file is left behind";
    }
  }
}

// A part made on another thread that fails to be made fails the commit before any file is
// touched, with what the first failing part in the package's order threw.
TEST(InterruptedSaveTest, APartThatCannotBeMadeFailsTheCommitAndTouchesNoFile) {
  TempFolder folder;
  const std::string path = folder / "kept.xlsx";
  std::ofstream(path) << "old";
  xlsx::PackageWriter package(4);
  package.Add("first.xml", "<a/>");
  for (int i = 1; i <= 6; ++i) {
    package.AddWritten(fmt::format("part{}.xml", i), [i](xlsx::PartSink& sink) {
      sink.Text() = std::string(size_t{300} << 10, 'x');
      sink.Flush();
      if (i == 3 || i == 5) throw std::runtime_error(fmt::format("part {} failed", i));
      sink.Text() += "<end/>";
    });
  }
  try {
    package.Commit(path);
    ADD_FAILURE() << "the commit succeeded";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "part 3 failed");
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"kept.xlsx"});
}

// A child process saves a large book and is killed at points spread over its save: the
// file on disk is always either the old one, byte for byte, or the complete new one.
TEST(InterruptedSaveTest, ASaveKilledAtAnyPointLeavesTheOldFileOrTheNewOne) {
  TempFolder folder;
  const std::string path = folder / "large.xlsx";
  auto book = LargeBook(30000);
  SaveWorkbook(*book, path);
  const std::string old_bytes = ReadBytes(path);
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("new"));

  auto start = std::chrono::steady_clock::now();
  WriteWorkbookFile(*book, folder / "timing.xlsx");
  const auto save_time = std::chrono::steady_clock::now() - start;
  std::filesystem::remove(folder / "timing.xlsx");

  std::mt19937 random(19);
  constexpr int kKills = 12;
  int old_kept = 0;
  for (int i = 0; i < kKills; ++i) {
    // Points from the start of the save to a little past its usual end, with jitter.
    const auto delay = save_time * (i + std::uniform_real_distribution<>(0, 1)(random)) * 1.2 / kKills;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        SaveWorkbook(*book, path);
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the child's save failed";
    if (ReadBytes(path) == old_bytes) {
      ++old_kept;
      continue;
    }
    LoadedWorkbook reopened = LoadWorkbook(path);  // the complete new file, or this throws
    EXPECT_EQ(reopened.book->GetWorksheet(1)->Cells(1, 1).Value(), Variant("new")) << "kill " << i;
    break;  // the old file is gone: later kills would test nothing
  }
  EXPECT_GT(old_kept, 0) << "no kill came before the save ended";
}

}  // namespace
}  // namespace platform
