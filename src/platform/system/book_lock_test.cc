#include "platform/system/book_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
      // Only a process that holds the lock file's advisory lock holds the book: the id
      // of a running process may have been given anew since its owner ended.
      {"a running process of this host that holds no lock",
       "ann\n" + me.host + "\n" + std::to_string(::getppid()) + "\n", true},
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

// A pipe whose every reader waits until it is closed: processes waiting on it start at
// once.
class Barrier {
 public:
  Barrier() {
    if (::pipe(ends_) != 0) std::abort();
  }
  ~Barrier() {
    Open();
    ::close(ends_[0]);
  }
  void Wait() {
    ::close(ends_[1]);
    char none;
    while (::read(ends_[0], &none, 1) < 0 && errno == EINTR) {
    }
  }
  void Open() {
    if (ends_[1] >= 0) ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2];
};

// What a process that tried to take a book's lock reports: whether it got it, and else
// the process it found holding the book.
struct Outcome {
  bool taken = false;
  long held_by = 0;
};

// Starts a process that tries to take the lock of `book` once `start` opens, reports the
// outcome on `report` and keeps what it got until `end` opens.
pid_t StartTaker(const std::string& book, Barrier& start, Barrier& end, int report) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  start.Wait();
  BookLock::Attempt attempt = BookLock::Take(book);
  const Outcome outcome{attempt.lock != nullptr, attempt.held_by ? attempt.held_by->pid : 0};
  (void)!::write(report, &outcome, sizeof outcome);
  end.Wait();
  attempt.lock.reset();
  ::_exit(0);
}

// Two sessions opening a book at the same instant over a lock its owner left: one gets the
// book, the other finds that one holding it, every time.
TEST(BookLockTest, OfTwoProcessesReplacingALeftLockAtOnceExactlyOneTakesTheBook) {
  constexpr int kTrials = 200;
  const LockHolder me = ThisSession();
  const std::string left = me.user + "\n" + me.host + "\n" + std::to_string(EndedProcess()) + "\n";
  TestFolder folder;
  const std::string book = folder / "book.xlsm";
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    std::ofstream(BookLock::LockPathOf(book)) << left;
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t takers[2];
    Outcome outcomes[2];
    {
      Barrier start, end;
      for (pid_t& taker : takers) taker = StartTaker(book, start, end, report[1]);
      start.Open();
      for (Outcome& outcome : outcomes) ASSERT_EQ(::read(report[0], &outcome, sizeof outcome), sizeof outcome);
    }
    for (pid_t taker : takers) ::waitpid(taker, nullptr, 0);
    ::close(report[0]);
    ::close(report[1]);
    ASSERT_NE(outcomes[0].taken, outcomes[1].taken) << "both or neither took the book";
    // The pipe does not say which child reported first: the one without the book names
    // one of the two, and not itself.
    const Outcome& refused = outcomes[0].taken ? outcomes[1] : outcomes[0];
    EXPECT_TRUE(refused.held_by == takers[0] || refused.held_by == takers[1]) << refused.held_by;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "the lock or a temporary file was left";
  }
}

// A lock file removed by hand while the book is open is put back before a save, unless
// another session has taken the book meanwhile, which then keeps it.
TEST(BookLockTest, ALockFileRemovedByHandIsPutBackUnlessAnotherSessionTookTheBook) {
  TestFolder folder;
  const std::string book = folder / "Book.xlsx";
  const std::string lock_path = BookLock::LockPathOf(book);
  const LockHolder me = ThisSession();
  BookLock::Attempt mine = BookLock::Take(book);
  ASSERT_TRUE(mine.lock);

  std::filesystem::remove(lock_path);
  EXPECT_EQ(mine.lock->Keep(), std::nullopt);
  EXPECT_EQ(ReadBinaryFile(lock_path), me.user + "\n" + me.host + "\n" + std::to_string(me.pid) + "\n");
  EXPECT_EQ(mine.lock->Keep(), std::nullopt) << "a lock in place is kept as it is";

  std::filesystem::remove(lock_path);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  Barrier start, end;
  const pid_t other = StartTaker(book, start, end, report[1]);
  start.Open();
  Outcome outcome;
  ASSERT_EQ(::read(report[0], &outcome, sizeof outcome), sizeof outcome);
  EXPECT_TRUE(outcome.taken);
  const std::optional<LockHolder> holder = mine.lock->Keep();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->pid, other);
  // Letting go of the book leaves the other session's lock in place.
  mine.lock.reset();
  EXPECT_TRUE(std::filesystem::exists(lock_path));
  end.Open();
  ::waitpid(other, nullptr, 0);
  ::close(report[0]);
  ::close(report[1]);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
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

// A relative link leads on from the folder it really lies in: the lock of "docs/link.xlsx",
// where "docs" links to a folder elsewhere and the link leads to "../books/real.xlsx", lies
// beside the book that folder's neighbour holds, not beside a namesake next to "docs".
TEST(BookLockTest, ALinkInALinkedFolderIsLockedBesideTheBookItLeadsTo) {
  TestFolder folder;
  const std::filesystem::path base = std::filesystem::canonical(folder.path());
  MakeLinkedFolders(base);
  EXPECT_EQ(BookLock::LockPathOf(base / "docs/link.xlsx"), base / "elsewhere/books/.~real.xlsx.lock");
  BookLock::Attempt attempt = BookLock::Take(base / "docs/link.xlsx");
  ASSERT_TRUE(attempt.lock);
  EXPECT_TRUE(attempt.lock->Covers(base / "elsewhere/books/real.xlsx"));
  EXPECT_FALSE(attempt.lock->Covers(base / "books/real.xlsx"));
}

}  // namespace
}  // namespace platform
