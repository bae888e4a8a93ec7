#include "platform/system/book_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "platform/system/files.h"
#include "platform/values/host_error.h"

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

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

// The holder a lock file names; none when it is missing or does not read as a lock.
std::optional<LockHolder> ReadLock(const std::string& lock_path) {
  RegularFileRead read;
  try {
    read = ReadRegularFile(lock_path, 4096);
  } catch (const HostError&) {
    return std::nullopt;
  }
  if (read.outcome != RegularFileRead::Outcome::kRead) return std::nullopt;
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = read.bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(read.bytes.substr(start, end - start));
  }
  if (lines.size() != 3 || lines[0].empty() || lines[1].empty() || lines[2].empty() || lines[2].size() > 9 ||
      lines[2].find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return LockHolder{lines[0], lines[1], std::stol(lines[2])};
}

// Whether the session a lock names may still be editing the book.
bool StillRunning(const LockHolder& holder, const LockHolder& me) {
  if (holder.host != me.host) return true;  // no process of another machine can be asked after
  // This process holds no such lock (HeldHere was asked first): an earlier one had its id.
  if (holder.pid == me.pid) return false;
  return ProcessIsRunning(holder.pid);
}

bool WriteNewFile(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = true;
  while (written && !text.empty()) {
    const ssize_t count = ::write(fd, text.data(), text.size());
    if (count < 0 && errno == EINTR) continue;
    written = count > 0;
    if (written) text.remove_prefix(static_cast<size_t>(count));
  }
  if (::close(fd) != 0) written = false;
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace

std::string LockHolder::Description() const {
  return host == ThisSession().host ? fmt::format("{}, process {}", user, pid)
                                    : fmt::format("{} on {}, process {}", user, host, pid);
}

LockHolder ThisSession() {
  static const std::string user = UserName();
  static const std::string host = HostName();
  return LockHolder{user, host, static_cast<long>(::getpid())};
}

std::string BookLock::LockPathOf(const std::string& path) {
  const std::filesystem::path target(FileBehindLinks(path));
  return (target.parent_path() / (".~" + target.filename().string() + ".lock")).string();
}

BookLock::Attempt BookLock::Take(const std::string& path) {
  const std::string lock_path = LockPathOf(path);
  const LockHolder me = ThisSession();
  Attempt attempt;
  if (HeldHere(lock_path)) {
    attempt.held_by = me;
    return attempt;
  }
  // The lock is written whole under a name of its own, then linked into place: the link
  // fails when a lock is there already, and no reader ever meets half a lock.
  const std::string temporary = UniqueTemporaryBeside(FileBehindLinks(path));
  if (!WriteNewFile(temporary, fmt::format("{}\n{}\n{}\n", me.user, me.host, me.pid))) return attempt;
  bool taken = ::link(temporary.c_str(), lock_path.c_str()) == 0;
  if (!taken && errno == EEXIST) {
    const std::optional<LockHolder> holder = ReadLock(lock_path);
    if (holder && StillRunning(*holder, me)) {
      attempt.held_by = holder;
    } else {
      // A lock its owner left: replaced in one step, never removed first.
      taken = ::rename(temporary.c_str(), lock_path.c_str()) == 0;
    }
  }
  ::unlink(temporary.c_str());
  if (taken) {
    LocksHeldHere()[lock_path] = me.pid;
    attempt.lock.reset(new BookLock(lock_path));
  }
  return attempt;
}

BookLock::BookLock(std::string lock_path) : lock_path_(std::move(lock_path)) {}

BookLock::~BookLock() {
  LocksHeldHere().erase(lock_path_);
  // A lock another session has put there since (the file was removed by hand) stays.
  if (ReadLock(lock_path_) == ThisSession()) ::unlink(lock_path_.c_str());
}

bool BookLock::Covers(const std::string& path) const { return LockPathOf(path) == lock_path_; }

}  // namespace platform
