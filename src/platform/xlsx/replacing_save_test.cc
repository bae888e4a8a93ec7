// A save replaces the file the user meant, and leaves what the user set on it: the file a
// symbolic link points at is the one that changes, its permission bits stay, a read-only
// book is not overwritten, and a temporary file a killed save left is cleaned away.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system/book_lock.h"
#include "platform/system/files.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_workbook_store.h"

namespace platform {
namespace {

using xlsx_test::TempFolder;
namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

std::shared_ptr<Workbook> BookSaying(const std::string& text) {
  auto book = Workbook::Create("book.xlsx");
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant(text));
  return book;
}

Variant FirstCell(const std::string& path) { return LoadWorkbook(path).book->GetWorksheet(1)->Cells(1, 1).Value(); }

TEST(ReplacingSaveTest, KeepsThePermissionBitsOfTheFileItReplaces) {
  TempFolder folder;
  const std::string path = folder / "private.xlsx";
  SaveWorkbook(*BookSaying("old"), path);
  ::chmod(path.c_str(), 0600);
  SaveWorkbook(*BookSaying("new"), path);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(FirstCell(path), Variant("new"));
}

TEST(ReplacingSaveTest, RefusesToReplaceAReadOnlyBookWithTheHostsMessage) {
  TempFolder folder;
  const std::string path = folder / "kept.xlsx";
  SaveWorkbook(*BookSaying("old"), path);
  ::chmod(path.c_str(), 0444);
  auto book = BookSaying("new");
  book->SetSaved(false);
  try {
    SaveWorkbook(*book, path);
    ADD_FAILURE() << "a read-only book was overwritten";
  } catch (const HostError& error) {
    EXPECT_STREQ(error.what(), "Cannot access read-only document 'kept.xlsx'.");
  }
  EXPECT_FALSE(book->Saved());
  EXPECT_EQ(ModeOf(path), 0444u);
  EXPECT_EQ(FirstCell(path), Variant("old"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(ReplacingSaveTest, ReplacesTheFileASymbolicLinkPointsAtAndKeepsTheLink) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  const std::string real = folder / "real/book.xlsx";
  SaveWorkbook(*BookSaying("old"), real);
  // A link to a link, the first one relative.
  fs::create_symlink("real/book.xlsx", folder / "inner.xlsx");
  fs::create_symlink(folder / "inner.xlsx", folder / "outer.xlsx");
  SaveWorkbook(*BookSaying("new"), folder / "outer.xlsx");
  EXPECT_TRUE(fs::is_symlink(folder / "outer.xlsx"));
  EXPECT_TRUE(fs::is_symlink(folder / "inner.xlsx"));
  EXPECT_EQ(FirstCell(real), Variant("new"));
}

// A save killed between writing its temporary file and renaming it leaves the file
// beside the book; the next save of the book, or a session that opens it and takes its
// lock, removes it once no running process of this machine owns it. A session that
// opens the book read-only leaves it: it may be a save under way in the holder's.
TEST(ReplacingSaveTest, ATemporaryFileAKilledSaveLeftIsRemovedOnlyByTheSessionThatHoldsTheBook) {
  TempFolder folder;
  const std::string path = folder / "book.xlsx";
  SaveWorkbook(*BookSaying("old"), path);
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = std::to_string(child);
  // As this version names them, and the one name the earliest versions used.
  const std::string stale[] = {folder / (".~book.xlsx." + ThisHostName() + "." + ended + ".0123456789abcdef.tmp"),
                               folder / ".~book.xlsx.tmp"};
  // Of another machine, or of a version that named no machine: never this machine's to clear.
  const std::string foreign[] = {folder / (".~book.xlsx.far-away." + ended + ".0123456789abcdef.tmp"),
                                 folder / (".~book.xlsx." + ended + ".0123456789abcdef.tmp")};
  const std::string lock = folder / ".~book.xlsx.lock";
  struct Case {
    const char* label;
    const char* lock;  // the lock file in place before, if any
    bool opens;        // opened through a store, else saved
    bool removed;
  };
  const Case kCases[] = {
      {"a save", nullptr, false, true},
      {"an open that takes the lock", nullptr, true, true},
      {"a read-only open of a book another machine holds", "ann\nfar-away\n77\n", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    for (const auto* files : {&stale, &foreign})
      for (const std::string& file : *files) std::ofstream(file) << std::string(1000, 'x');
    if (c.lock) std::ofstream(lock) << c.lock;
    if (c.opens) {
      XlsxWorkbookStore store;
      EXPECT_EQ(store.Hold(path).held_by.has_value(), c.lock != nullptr);
      store.Open(path, SheetLimits{});
    } else {
      SaveWorkbook(*BookSaying("new"), path);
    }
    for (const std::string& file : stale) EXPECT_NE(fs::exists(file), c.removed) << file;
    for (const std::string& file : foreign) EXPECT_TRUE(fs::exists(file)) << file;
    fs::remove(lock);
  }
}

// Every name a save and a lock make beside a book fits the file-name limit, so a book
// whose own name takes nearly all of it saves, is locked and reopens like any other.
TEST(ReplacingSaveTest, ABookNamedWith250BytesSavesReopensAndLeavesNothingBehind) {
  TempFolder folder;
  std::string name;
  for (int i = 0; i < 100; ++i) name += "\xC3\xA9";  // é
  name += std::string(45, 'x') + ".xlsx";
  ASSERT_EQ(name.size(), 250u);
  const std::string path = folder / name;
  {
    XlsxWorkbookStore store;
    auto book = BookSaying("first");
    store.Save(*book, path);
    EXPECT_TRUE(fs::exists(BookLock::LockPathOf(path))) << "the book saved is held";
    book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("second"));
    store.Save(*book, path);
  }
  {
    XlsxWorkbookStore store;
    const FileHold hold = store.Hold(path);
    EXPECT_FALSE(hold.held_by);
    EXPECT_EQ(hold.blocked_by, "");
    const std::shared_ptr<Workbook> book = store.Open(path, SheetLimits{});
    EXPECT_EQ(book->GetWorksheet(1)->Cells(1, 1).Value(), Variant("second"));
    EXPECT_TRUE(fs::exists(BookLock::LockPathOf(path))) << "the book opened is held";
    store.Save(*book, path);
  }
  EXPECT_EQ(FirstCell(path), Variant("second"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// A save reaches the disk whole before its rename, and the rename reaches it after: the
// folder is synced once the file has its name.
TEST(ReplacingSaveTest, TheFolderIsSyncedAfterTheRename) {
  class RecordingFiles : public xlsx::FileOperations {
   public:
    std::vector<std::string> steps;
    bool Sync(int fd) override {
      steps.push_back("sync the file");
      return FileOperations::Sync(fd);
    }
    bool Rename(const std::string& from, const std::string& to) override {
      steps.push_back("rename");
      return FileOperations::Rename(from, to);
    }
    void SyncFolder(const std::string& folder) override {
      steps.push_back("sync " + folder);
      FileOperations::SyncFolder(folder);
    }
  };
  TempFolder folder;
  const std::string path = folder / "book.xlsx";
  RecordingFiles files;
  {
    xlsx::ScopedFileOperations scoped(files);
    SaveWorkbook(*BookSaying("new"), path);
  }
  EXPECT_EQ(files.steps, (std::vector<std::string>{"sync the file", "rename", "sync " + folder.path()}));
  EXPECT_EQ(FirstCell(path), Variant("new"));
}

// Two processes that save one book over and over never take each other's temporary
// file: every save ends in a whole book, and nothing is left beside it.
TEST(ReplacingSaveTest, TwoProcessesSavingOneBookAtOnceNeverTakeEachOthersTemporaryFile) {
  TempFolder folder;
  const std::string path = folder / "shared.xlsx";
  SaveWorkbook(*BookSaying("start"), path);
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = ::fork();
    ASSERT_GE(children[i], 0);
    if (children[i] == 0) {
      auto book = BookSaying(i == 0 ? "first" : "second");
      try {
        for (int save = 0; save < 40; ++save) WriteWorkbookFile(*book, path);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  const Variant kept = FirstCell(path);
  EXPECT_TRUE(kept == Variant("first") || kept == Variant("second"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace platform
