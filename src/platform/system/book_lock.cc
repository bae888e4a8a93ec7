#include "platform/system/book_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "platform/system/files.h"

namespace platform {
namespace {

// The lock files this process holds, each with the id of the process that took it: a
// forked child has its parent's list but none of its locks.
std::map<std::string, long>& LocksHeldHere() {
  static std::map<std::string, long> held;
  return held;
}

bool HeldHere(const std::string& lock_path) {
  const auto found = LocksHeldHere().find(lock_path);
  return found != LocksHeldHere().end() && found->second == ::getpid();
}

std::string UserName() {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && *found->pw_name) {
    return found->pw_name;
  }
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return std::to_string(::geteuid());
}

// No lock this program writes comes near this size.
constexpr size_t kMostLockBytes = 4096;

// The holder a lock's text names; none when it does not read as a lock.
std::optional<LockHolder> ParseLock(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (lines.size() != 3 || lines[0].empty() || lines[1].empty()) return std::nullopt;
  const std::optional<long> pid = ParseProcessId(lines[2]);
  if (!pid) return std::nullopt;
  return LockHolder{lines[0], lines[1], *pid};
}

// The holder the lock file open at `fd` names.
std::optional<LockHolder> ReadLock(int fd) {
  std::string text(kMostLockBytes + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t count = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<size_t>(count);
  }
  if (got > kMostLockBytes) return std::nullopt;
  text.resize(got);
  return ParseLock(text);
}

// Whether the file open at `fd` is the one named `path` now.
bool IsNamed(int fd, const std::string& path) {
  struct stat open_file, named;
  return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
         open_file.st_ino == named.st_ino;
}

// What stands at `path` when it is no regular file, as a message names it ("a folder");
// empty for a regular file, or when nothing is there.
std::string WhatStandsAt(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return "";
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "a device";
}

// Takes the advisory lock of the file open at `fd` without waiting; false, with errno,
// when it cannot be had.
bool LockExclusively(int fd) {
  int result;
  do result = ::flock(fd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

// A new lock file at `path` naming `me`, written whole and advisory-locked before any
// other session can meet it under the lock's name; -1 when it cannot be made.
int MakeLockFile(const std::string& path, const LockHolder& me) {
  // Readable by every user, whatever the umask: another user's session tests the lock
  // through it.
  constexpr mode_t kLockMode = 0644;
  FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kLockMode));
  if (file.get() < 0) return -1;
  if (::fchmod(file.get(), kLockMode) != 0 ||
      !WriteWhole(file.get(), fmt::format("{}\n{}\n{}\n", me.user, me.host, me.pid)) || !LockExclusively(file.get())) {
    ::unlink(path.c_str());
    return -1;
  }
  return file.Release();
}

// What one try at the lock of a book found.
struct Try {
  enum class Outcome {
    kTaken,       // `lock` is open on the lock file in place, holding its advisory lock
    kHeld,        // `holder` holds the book
    kUnlockable,  // the folder or its file system cannot keep a lock
    kChanging,    // another session is putting a lock in place or removing one: try again
    kBlocked,     // something that is no regular file stands at the lock's name
  };
  Outcome outcome;
  FileDescriptor lock;
  std::optional<LockHolder> holder;  // also who a changing lock names, when it reads
  std::string blocked_by;            // what stands at the lock's name, when blocked
};

Try Found(Try::Outcome outcome, std::optional<LockHolder> holder = std::nullopt) {
  return Try{outcome, FileDescriptor(), std::move(holder), {}};
}

// A try that met something at the lock's name that is no lock at all: a folder, a link, a
// FIFO would each keep every session from learning that the book is held. A regular file
// that cannot be read leaves the book unlocked, as before.
Try NoLockAt(const std::string& lock_path, int open_error) {
  std::string what = WhatStandsAt(lock_path);
  if (what.empty()) return Found(open_error == ENOENT ? Try::Outcome::kChanging : Try::Outcome::kUnlockable);
  return Try{Try::Outcome::kBlocked, FileDescriptor(), std::nullopt, std::move(what)};
}

// One try at the lock file `lock_path` of the book file `book` (links followed).
Try TryLock(const std::string& book, const std::string& lock_path, const LockHolder& me) {
  const std::string temporary = UniqueTemporaryBeside(book);
  FileDescriptor mine(MakeLockFile(temporary, me));
  if (mine.get() < 0) return Found(Try::Outcome::kUnlockable);
  // The temporary name goes on every way out; the file itself stays under the lock's name
  // when it was put there.
  struct RemoveName {
    const std::string& path;
    ~RemoveName() { ::unlink(path.c_str()); }
  } remove_name{temporary};
  // The link fails when a lock is there already.
  if (::link(temporary.c_str(), lock_path.c_str()) == 0) return Try{Try::Outcome::kTaken, std::move(mine), {}, {}};
  if (errno != EEXIST) return Found(Try::Outcome::kUnlockable);

  FileDescriptor theirs(::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (theirs.get() < 0) return NoLockAt(lock_path, errno);
  struct stat info;
  if (::fstat(theirs.get(), &info) != 0 || !S_ISREG(info.st_mode)) return NoLockAt(lock_path, 0);
  const bool left = LockExclusively(theirs.get());
  if (!left && errno != EWOULDBLOCK) return Found(Try::Outcome::kUnlockable);
  std::optional<LockHolder> holder = ReadLock(theirs.get());
  if (!IsNamed(theirs.get(), lock_path)) return Found(Try::Outcome::kChanging, std::move(holder));
  if (!left) {
    // A live process holds it. Its text names that process, unless the process is this
    // very moment replacing a lock its owner left, which then still names the owner.
    if (holder && (holder->host != me.host || ProcessIsRunning(holder->pid)))
      return Found(Try::Outcome::kHeld, std::move(holder));
    return Found(Try::Outcome::kChanging, std::move(holder));
  }
  // No process of this machine can be asked after one of another.
  if (holder && holder->host != me.host) return Found(Try::Outcome::kHeld, std::move(holder));
  // A lock its owner left: replaced in one step, never removed first. The advisory lock
  // taken on it above keeps every other session from replacing it too.
  if (::rename(temporary.c_str(), lock_path.c_str()) != 0) return Found(Try::Outcome::kUnlockable);
  return Try{Try::Outcome::kTaken, std::move(mine), {}, {}};
}

// Tries the lock until it is not in the middle of changing hands.
Try TakeLockFile(const std::string& book, const std::string& lock_path, const LockHolder& me) {
  // A change takes a few system calls; one that lasts a second is no change of this
  // program's, and the lock is taken as what it names.
  constexpr int kMostTries = 1000;
  constexpr auto kPause = std::chrono::milliseconds(1);
  for (int tries = 1;; ++tries) {
    Try found = TryLock(book, lock_path, me);
    if (found.outcome != Try::Outcome::kChanging) return found;
    if (tries == kMostTries) {
      found.outcome = found.holder ? Try::Outcome::kHeld : Try::Outcome::kUnlockable;
      return found;
    }
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace

std::string LockHolder::Description() const {
  return host == ThisSession().host ? fmt::format("{}, process {}", user, pid)
                                    : fmt::format("{} on {}, process {}", user, host, pid);
}

LockHolder ThisSession() {
  static const std::string user = UserName();
  return LockHolder{user, ThisHostName(), static_cast<long>(::getpid())};
}

std::string BookLock::LockPathOf(const std::string& path) {
  const std::filesystem::path target(FileBehindLinks(path));
  constexpr std::string_view kSuffix = ".lock";
  return (target.parent_path() /
          (".~" + NameWithin(target.filename().string(), kMostFileNameBytes - 2 - kSuffix.size()) +
           std::string(kSuffix)))
      .string();
}

BookLock::Attempt BookLock::Take(const std::string& path) {
  const std::string lock_path = LockPathOf(path);
  const LockHolder me = ThisSession();
  Attempt attempt;
  if (HeldHere(lock_path)) {
    attempt.held_by = me;
    return attempt;
  }
  const std::string book = FileBehindLinks(path);
  Try found = TakeLockFile(book, lock_path, me);
  if (found.outcome == Try::Outcome::kTaken) {
    LocksHeldHere()[lock_path] = me.pid;
    attempt.lock.reset(new BookLock(book, lock_path, found.lock.Release()));
  } else if (found.outcome == Try::Outcome::kHeld) {
    attempt.held_by = std::move(found.holder);
  } else if (found.outcome == Try::Outcome::kBlocked) {
    attempt.blocked_by = std::move(found.blocked_by);
  }
  return attempt;
}

BookLock::BookLock(std::string book_path, std::string lock_path, int fd)
    : book_path_(std::move(book_path)), lock_path_(std::move(lock_path)), fd_(fd), pid_(::getpid()) {}

BookLock::~BookLock() {
  if (pid_ == ::getpid()) {
    LocksHeldHere().erase(lock_path_);
    // A lock another session has put there since (the file was removed by hand) stays.
    // The name goes before the advisory lock is let go, so that no session can have
    // replaced the file in between.
    if (InPlace()) ::unlink(lock_path_.c_str());
  }
  ::close(fd_);
}

std::optional<LockHolder> BookLock::Keep() {
  if (InPlace()) return std::nullopt;
  Try found = TakeLockFile(book_path_, lock_path_, ThisSession());
  if (found.outcome == Try::Outcome::kTaken) {
    ::close(fd_);
    fd_ = found.lock.Release();
  }
  return found.outcome == Try::Outcome::kHeld ? std::move(found.holder) : std::nullopt;
}

bool BookLock::InPlace() const { return IsNamed(fd_, lock_path_); }

bool BookLock::Covers(const std::string& path) const { return LockPathOf(path) == lock_path_; }

}  // namespace platform
