#include "platform/system/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "platform/system/encoding.h"
#include "platform/values/host_error.h"
#include "platform/values/visible_text.h"

namespace platform {
namespace {

[[noreturn]] void RaiseFileError(int error, const std::string& path, std::string_view action) {
  switch (error) {
    case ENOENT: {
      const std::filesystem::path parent = std::filesystem::path(path).parent_path();
      if (!parent.empty() && !FolderExists(parent.string())) {
        throw HostError(kErrPathNotFound, fmt::format("Path not found: {}", path));
      }
      throw HostError(kErrFileNotFound, fmt::format("File not found: {}", path));
    }
    case EACCES:
    case EPERM:
    case EROFS: throw HostError(kErrPermissionDenied, fmt::format("Permission denied: {}", path));
    default:
      throw HostError(kErrPathFileAccess,
                      fmt::format("Path/File access error: cannot {} {} ({})", action, path, std::strerror(error)));
  }
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  if (!WriteWhole(fd, bytes)) RaiseFileError(errno, path, "write");
}

// Reads `fd` to its end onto `bytes`; false, with the read stopped, once `bytes` holds more
// than `max_bytes`.
bool AppendUntilEnd(int fd, const std::string& path, std::string& bytes, size_t max_bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      RaiseFileError(errno, path, "read");
    }
    if (got == 0) return true;
    bytes.append(buffer, static_cast<size_t>(got));
    if (bytes.size() > max_bytes) return false;
  }
}

// The folder the file at `path` lies in: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::filesystem::path file(path);
  return file.has_parent_path() ? file.parent_path().string() : ".";
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() { return std::exchange(fd_, -1); }

int FileDescriptor::Close() { return ::close(std::exchange(fd_, -1)); }

bool WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::optional<long> ParseProcessId(std::string_view digits) {
  constexpr size_t kMostDigits = 9;
  if (digits.empty() || digits.size() > kMostDigits ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(std::string(digits));
}

void AppendTextToFile(const std::string& path, std::string_view text) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file.get() < 0) RaiseFileError(errno, path, "open");
  WriteAll(file.get(), text, path);
  if (file.Close() != 0) RaiseFileError(errno, path, "write");
}

std::string ReadBinaryFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) RaiseFileError(errno, path, "open");
  struct stat info;
  if (::fstat(file.get(), &info) != 0) RaiseFileError(errno, path, "read");
  if (S_ISDIR(info.st_mode)) RaiseFileError(EISDIR, path, "read");
  std::string bytes;
  // A regular file's size is known: one allocation instead of doubling copies.
  if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  AppendUntilEnd(file.get(), path, bytes, std::string::npos);
  return bytes;
}

RegularFileRead ReadRegularFile(const std::string& path, size_t max_bytes) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; the check below then
  // refuses it before any read.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) RaiseFileError(errno, path, "open");
  struct stat info;
  if (::fstat(file.get(), &info) != 0) RaiseFileError(errno, path, "read");
  RegularFileRead result;
  if (!S_ISREG(info.st_mode)) {
    result.outcome = RegularFileRead::Outcome::kNotRegular;
    return result;
  }
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
    result.outcome = RegularFileRead::Outcome::kTooLarge;
    return result;
  }
  result.bytes.reserve(static_cast<size_t>(info.st_size));
  // A file that grows while it is read is measured again as it comes.
  if (!AppendUntilEnd(file.get(), path, result.bytes, max_bytes)) {
    result.outcome = RegularFileRead::Outcome::kTooLarge;
    result.bytes.clear();
    result.bytes.shrink_to_fit();
  }
  return result;
}

void AppendToLogFile(const std::string& path, std::string_view text, size_t max_bytes) {
  const auto open_log = [&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) RaiseFileError(errno, path, "open");
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      throw HostError(kErrPathFileAccess, fmt::format("Path/File access error: {} is not a regular file", path));
    }
    return std::pair<int, off_t>(fd, info.st_size);
  };
  auto [fd, size] = open_log();
  FileDescriptor file(fd);
  if (size > 0 && static_cast<unsigned long long>(size) + text.size() > max_bytes) {
    // rename moves the log itself, never what a link there might point to.
    if (::rename(path.c_str(), (path + ".1").c_str()) != 0) RaiseFileError(errno, path, "rename");
    file.Close();
    FileDescriptor fresh(open_log().first);
    WriteAll(fresh.get(), text, path);
    if (fresh.Close() != 0) RaiseFileError(errno, path, "write");
    return;
  }
  WriteAll(file.get(), text, path);
  if (file.Close() != 0) RaiseFileError(errno, path, "write");
}

std::string ReadFileText(const std::string& path) { return DecodeText(ReadBinaryFile(path)); }

void ReplaceFileContent(const std::string& path, std::string_view bytes) {
  const FileReplacement plan = PlanFileReplacement(path);
  if (plan.read_only) RaiseFileError(EACCES, path, "replace");
  if (plan.loops) RaiseFileError(ELOOP, path, "replace");
  RemoveStaleTemporary(plan.target);
  FileDescriptor file(::open(plan.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (file.get() < 0) RaiseFileError(errno, path, "create a temporary file beside");
  try {
    if (plan.exists) ::fchmod(file.get(), static_cast<mode_t>(plan.mode));
    WriteAll(file.get(), bytes, plan.temporary);
    if (::fsync(file.get()) != 0) RaiseFileError(errno, plan.temporary, "write");
    if (file.Close() != 0) RaiseFileError(errno, plan.temporary, "write");
    if (::rename(plan.temporary.c_str(), plan.target.c_str()) != 0) RaiseFileError(errno, path, "replace");
  } catch (...) {
    ::unlink(plan.temporary.c_str());
    throw;
  }
  SyncFolder(FolderOf(plan.target));
}

namespace {

// `path` in the folder it really names: the folder resolved as the system resolves it
// (every link in it followed, each ".." taken from the real folder it stands in), the last
// name as it is. As given when the folder cannot be resolved (it is missing, its links loop),
// so that what uses the path fails as the system makes it fail.
std::string InRealFolder(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return path.string();
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::canonical(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."), error);
  return error ? path.string() : (folder / name).string();
}

}  // namespace

std::string FileBehindLinks(std::string path) {
  // As many links as the system follows in one path.
  constexpr int kMostLinks = 40;
  path = InRealFolder(path);
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) return path;
    // A relative link leads on from the folder it lies in, which `path` names as it is.
    path = InRealFolder(link.is_absolute() ? link : std::filesystem::path(path).parent_path() / link);
  }
  return path;
}

namespace {

// The most bytes a host name takes in a temporary file's name: no host's name on this
// system is longer.
constexpr size_t kMostHostBytes = 64;
// What follows the target's name in a temporary file's name, at its longest: ".HOST",
// ".PID" (a process id is at most ten digits), 16 hexadecimal digits and ".tmp".
constexpr size_t kMostTemporarySuffixBytes = 1 + kMostHostBytes + 1 + 10 + 1 + 16 + 4;

// ".~NAME." before the parts of a temporary file's name that tell one save from another.
std::string TemporaryPrefix(const std::filesystem::path& target) {
  return ".~" + NameWithin(target.filename().string(), kMostFileNameBytes - 2 - kMostTemporarySuffixBytes) + ".";
}

// This machine's name as a temporary file's name holds it: letters, digits, "-", "_" and
// ".", so that no name of a host can reach into another folder or hide its end.
const std::string& HostInFileNames() {
  static const std::string host = [] {
    std::string name = ThisHostName().substr(0, kMostHostBytes);
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
    return name;
  }();
  return host;
}

// Who wrote a temporary file: the machine and the process its name gives.
struct TemporaryOwner {
  std::string_view host;
  long pid = 0;
};

bool AllHexDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The owner a file's `name` gives when it is a temporary file's name as
// UniqueTemporaryBeside gives it for the file whose TemporaryPrefix is `prefix`. The host
// may hold dots, so the name is read from its end.
std::optional<TemporaryOwner> OwnerOfTemporary(std::string_view name, const std::string& prefix) {
  constexpr std::string_view kSuffix = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix) || name.size() < prefix.size() + kSuffix.size())
    return std::nullopt;
  const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  const size_t random_dot = middle.rfind('.');
  if (random_dot == std::string_view::npos || random_dot == 0) return std::nullopt;
  const size_t pid_dot = middle.rfind('.', random_dot - 1);
  if (pid_dot == std::string_view::npos || pid_dot == 0) return std::nullopt;
  const std::optional<long> pid = ParseProcessId(middle.substr(pid_dot + 1, random_dot - pid_dot - 1));
  if (!pid || !AllHexDigits(middle.substr(random_dot + 1))) return std::nullopt;
  return TemporaryOwner{middle.substr(0, pid_dot), *pid};
}

}  // namespace

std::string NameWithin(std::string_view name, size_t room) {
  if (name.size() <= room) return std::string(name);
  // FNV-1a: small, and the same on every machine and in every version.
  uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const std::string mark = fmt::format("~{:08x}", hash);
  size_t cut = room > mark.size() ? room - mark.size() : 0;
  while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(name[cut]))) --cut;
  return std::string(name.substr(0, cut)) + mark;
}

std::string UniqueTemporaryBeside(const std::string& target) {
  // Seeded once per thread; the process id in the name keeps a forked child's names apart
  // from its parent's, whose generator it copied.
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path file(target);
  return (file.parent_path() /
          fmt::format("{}{}.{}.{:016x}.tmp", TemporaryPrefix(file), HostInFileNames(), ::getpid(), random()))
      .string();
}

FileReplacement PlanFileReplacement(const std::string& path) {
  FileReplacement plan;
  plan.target = FileBehindLinks(path);
  plan.temporary = UniqueTemporaryBeside(plan.target);
  struct stat info;
  if (::stat(plan.target.c_str(), &info) != 0) {
    plan.loops = errno == ELOOP;
  } else {
    plan.exists = true;
    plan.mode = static_cast<unsigned>(info.st_mode & 07777);
    plan.read_only = IsReadOnlyFile(plan.target);
  }
  return plan;
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // No write bit at all marks a file read-only even for a user the system would let
  // write it (root): the mark is the user's, as the desktop's read-only attribute is.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
         (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS));
}

void RemoveStaleTemporary(const std::string& path) {
  const std::filesystem::path target(FileBehindLinks(path));
  const std::filesystem::path folder = FolderOf(target.string());
  std::vector<std::string> prefixes = {TemporaryPrefix(target)};
  // A long name whole, as versions before names were kept short wrote it where it fitted.
  if (const std::string whole = ".~" + target.filename().string() + "."; whole != prefixes.front())
    prefixes.push_back(whole);
  // The one name every save used before saves named their own.
  for (const std::string& prefix : prefixes) ::unlink((folder / (prefix + "tmp")).c_str());
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    for (const std::string& prefix : prefixes) {
      const std::optional<TemporaryOwner> owner = OwnerOfTemporary(name, prefix);
      if (owner && owner->host == HostInFileNames() && !ProcessIsRunning(owner->pid)) ::unlink(entry->path().c_str());
    }
  }
}

bool ProcessIsRunning(long pid) {
  // Signal 0 only asks: a process of another user answers EPERM, and is running.
  return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::string ThisHostName() {
  static const std::string host = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::string("localhost");
    return std::string(name);
  }();
  return host;
}

void SyncFolder(const std::string& folder) {
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Ignored: see the header; the rename itself has been made either way.
  if (directory.get() >= 0) (void)::fsync(directory.get());
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  constexpr long long kNanosecondsPerSecond = 1'000'000'000;
  return FileIdentity{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                      static_cast<long long>(info.st_size),
                      static_cast<long long>(info.st_mtim.tv_sec) * kNanosecondsPerSecond + info.st_mtim.tv_nsec};
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::string> WhyNoFileAt(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ELOOP) return "its symbolic links lead round in a loop";
    return std::nullopt;
  }
  if (S_ISREG(info.st_mode)) return std::nullopt;
  if (S_ISDIR(info.st_mode)) return "it is a folder, not a file";
  if (S_ISFIFO(info.st_mode)) return "it is a FIFO, not a file";
  if (S_ISSOCK(info.st_mode)) return "it is a socket, not a file";
  return "it is a device, not a file";
}

bool FolderExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/') folder.pop_back();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string DefaultAddinFolder(const ProductIdentity& product) {
  if (const char* configured = std::getenv(product.Variable("ADDIN_FOLDER").c_str()); configured && *configured) {
    return WithTrailingSlash(configured);
  }
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return WithTrailingSlash(std::filesystem::current_path().string());
  return WithTrailingSlash(program.parent_path().string());
}

}  // namespace platform
