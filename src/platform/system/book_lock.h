// A BookLock marks a book file as open for editing in one session, so that another
// session that opens the same file learns who has it and may take it read-only instead
// of saving over the first one's work. The lock is a small file beside the book
// (".~NAME.lock", beside the file a symbolic link ends at, with NAME cut as NameWithin in
// files.h cuts it when the whole would pass the file-name limit) holding its owner's user
// name, host and process id; it is made whole and put in place in one step, so no session
// ever reads half a lock, and removed when the BookLock is destroyed.
//
// The process that holds a lock keeps an advisory lock (flock) on the lock file for as
// long as it holds the book, so that on this machine a lock is live exactly while a
// process holds it: a lock its owner left (its process ended or was killed) is replaced,
// as is a file that does not read as a lock, and of two sessions replacing one left lock
// at once exactly one succeeds. The text names the holder for the question, and for the
// other machines that share the folder: a lock of another host is taken as held, since
// no process there can be asked after.
//
// A lock file removed by hand while its book is open is put back when the book is saved
// (Keep); when another session has taken the file meanwhile, that session holds it.
//
// Within one process a file has at most one BookLock: taking it again finds it held, as
// another session would. A file that cannot be locked (a folder the user may not write,
// a file system without hard links or advisory locks) is simply not locked, as a book on
// a read-only medium opens for editing and only its save fails. Something at the lock's
// name that is no regular file (a folder, a symbolic link, a FIFO) is no such case: it
// would hide every session's lock from every other, so Take names it instead.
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
  // What Take found: the lock, the live session that holds the file instead, what stands
  // at the lock's name that is no lock, or none of these when the file cannot be locked.
  struct Attempt {
    std::unique_ptr<BookLock> lock;
    std::optional<LockHolder> held_by;
    std::string blocked_by;  // "a folder", "a symbolic link", "a FIFO", "a socket", "a device"
  };
  // Takes the lock of the book file at `path`, which need not exist yet.
  static Attempt Take(const std::string& path);

  ~BookLock();  // removes the lock file, when it is still this lock's
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;

  // Makes sure the lock file is still this lock's, as before a save: one removed by hand
  // is put back. The session that holds the file instead, when another took it since.
  std::optional<LockHolder> Keep();

  // Whether this is the lock of the book file at `path`.
  bool Covers(const std::string& path) const;

  // The lock file of the book file at `path`.
  static std::string LockPathOf(const std::string& path);

 private:
  BookLock(std::string book_path, std::string lock_path, int fd);
  // Whether the lock file in place is the one this lock holds.
  bool InPlace() const;

  std::string book_path_;  // the file behind any links, which the lock's temporary lies beside
  std::string lock_path_;
  int fd_;     // open on the lock file, holding its advisory lock
  long pid_;   // of the process that took it: a forked child has a copy, not the lock
};

}  // namespace platform
