#include "platform/system/book_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/files.h"
#include "platform/system/test_folder.h"

namespace platform {
namespace {

// The id of a process that has ended.
long EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(BookLockTest, AnotherProcessFindsTheBookHeldUntilItsLockIsReleased) {
  TestFolder folder;
  const std::string book = folder / "Book.xlsx";
  int taken[2], done[2];
  ASSERT_EQ(::pipe(taken), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    BookLock::Attempt attempt = BookLock::Take(book);
    const char ok = attempt.lock ? '1' : '0';
    (void)!::write(taken[1], &ok, 1);
    char end;
    (void)!::read(done[0], &end, 1);
    attempt.lock.reset();
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(taken[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');

  BookLock::Attempt second = BookLock::Take(book);
  EXPECT_FALSE(second.lock);
  ASSERT_TRUE(second.held_by);
  EXPECT_EQ(*second.held_by, (LockHolder{ThisSession().user, ThisSession().host, child}));
  EXPECT_EQ(second.held_by->Description(), ThisSession().user + ", process " + std::to_string(child));

  (void)!::write(done[1], "x", 1);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(std::filesystem::exists(BookLock::LockPathOf(book)));
  BookLock::Attempt third = BookLock::Take(book);
  EXPECT_TRUE(third.lock);
  // Within one process a file is taken once: a second session here finds it held too.
  EXPECT_EQ(BookLock::Take(book).held_by, ThisSession());
  third.lock.reset();
  EXPECT_FALSE(std::filesystem::exists(BookLock::LockPathOf(book)));
  // Nothing else is left beside the book.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(BookLockTest, ALockItsOwnerLeftIsReplacedAndALiveOneIsHeld) {
  const LockHolder me = ThisSession();
  const long ended = EndedProcess();
  struct Case {
    const char* label;
    std::string content;
    bool taken;
  };
  const Case kCases[] = {
      {"a process of this host that has ended", me.user + "\n" + me.host + "\n" + std::to_string(ended) + "\n", true},
      {"this process's id, left by an earlier process", me.user + "\n" + me.host + "\n" + std::to_string(me.pid) + "\n",
       true},
      {"no lock at all", "garbage", true},
      {"an empty file", "", true},
      {"a running process of this host", "ann\n" + me.host + "\n" + std::to_string(::getppid()) + "\n", false},
      {"another host, whose processes cannot be asked after", "ann\nfar-away\n" + std::to_string(ended) + "\n", false},
  };
  for (const Case& c : kCases) {
    TestFolder folder;
    const std::string book = folder / "Book.xlsx";
    std::ofstream(BookLock::LockPathOf(book)) << c.content;
    BookLock::Attempt attempt = BookLock::Take(book);
    EXPECT_EQ(static_cast<bool>(attempt.lock), c.taken) << c.label;
    EXPECT_EQ(attempt.held_by.has_value(), !c.taken) << c.label;
    if (attempt.lock) {
      EXPECT_EQ(ReadBinaryFile(BookLock::LockPathOf(book)),
                me.user + "\n" + me.host + "\n" + std::to_string(me.pid) + "\n")
          << c.label;
    } else {
      EXPECT_EQ(ReadBinaryFile(BookLock::LockPathOf(book)), c.content) << c.label;
    }
  }
  TestFolder folder;
  std::ofstream(BookLock::LockPathOf(folder / "Book.xlsx")) << "ann\nfar-away\n77\n";
  EXPECT_EQ(BookLock::Take(folder / "Book.xlsx").held_by->Description(), "ann on far-away, process 77");
}

TEST(BookLockTest, ABookInAFolderTheUserMayNotWriteIsNotLocked) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes every folder";
  TestFolder folder;
  ::chmod(folder.path().c_str(), 0555);
  BookLock::Attempt attempt = BookLock::Take(folder / "Book.xlsx");
  EXPECT_FALSE(attempt.lock);
  EXPECT_FALSE(attempt.held_by);
  ::chmod(folder.path().c_str(), 0755);
}

// The lock of a book reached through a symbolic link lies beside the file the link ends
// at, where a session that opens the file by its own name looks.
TEST(BookLockTest, ALinkAndItsFileShareOneLock) {
  TestFolder folder;
  std::filesystem::create_directory(folder / "real");
  std::filesystem::create_symlink("real/Book.xlsx", folder / "Link.xlsx");
  EXPECT_EQ(BookLock::LockPathOf(folder / "Link.xlsx"), folder / "real/.~Book.xlsx.lock");
  BookLock::Attempt attempt = BookLock::Take(folder / "Link.xlsx");
  EXPECT_TRUE(attempt.lock);
  EXPECT_TRUE(attempt.lock->Covers(folder / "real/Book.xlsx"));
  EXPECT_TRUE(BookLock::Take(folder / "real/Book.xlsx").held_by);
}

}  // namespace
}  // namespace platform
