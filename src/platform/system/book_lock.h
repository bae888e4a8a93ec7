// A BookLock marks a book file as open for editing in one session, so that another
// session that opens the same file learns who has it and may take it read-only instead
// of saving over the first one's work. The lock is a small file beside the book
// (".~NAME.lock", beside the file a symbolic link ends at) holding its owner's user name,
// host and process id; it is made whole and put in place in one step, so no session ever
// reads half a lock, and removed when the BookLock is destroyed.
//
// A lock its owner left behind is ignored and replaced: one naming this host and a
// process id that no longer runs (or this very process, which holds no such lock: an
// earlier process had its id), and one that does not read as a lock. A lock of another
// host is taken as held, since no process there can be asked after.
//
// Within one process a file has at most one BookLock: taking it again finds it held, as
// another session would. A file that cannot be locked (a folder the user may not write,
// a file system without hard links) is simply not locked, as a book on a read-only
// medium opens for editing and only its save fails.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The session a lock names.
struct LockHolder {
  std::string user;
  std::string host;
  long pid = 0;

  bool operator==(const LockHolder&) const = default;
  // As a message names it: "alice, process 1234", with " on HOST" after the user when
  // the session runs on another machine than this one.
  std::string Description() const;
};

// This process as a lock names it.
LockHolder ThisSession();

class BookLock {
 public:
  // What Take found: the lock, the live session that holds the file instead, or neither
  // when the file cannot be locked.
  struct Attempt {
    std::unique_ptr<BookLock> lock;
    std::optional<LockHolder> held_by;
  };
  // Takes the lock of the book file at `path`, which need not exist yet.
  static Attempt Take(const std::string& path);

  ~BookLock();  // removes the lock file, when it is still this lock's
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;

  // Whether this is the lock of the book file at `path`.
  bool Covers(const std::string& path) const;

  // The lock file of the book file at `path`.
  static std::string LockPathOf(const std::string& path);

 private:
  explicit BookLock(std::string lock_path);
  std::string lock_path_;
};

}  // namespace platform
