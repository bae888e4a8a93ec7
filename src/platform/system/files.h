// The run time's file operations the system needs: appending text to a log, reading a
// whole file as bytes or as decoded text, and testing whether a file or a folder exists.
// Paths are plain POSIX paths in UTF-8. Texts are written as given (UTF-8, line ends
// included by the caller).
//
// A failure raises HostError with the run time's number and a description that names the
// path: 53 "File not found", 76 "Path not found", 70 "Permission denied", 75 "Path/File
// access error" for anything else. Existence tests never raise.
//
// The add-in folder is where the add-in keeps its own files (help, error log). It is a
// folder path that ends with "/", so that a file name can be appended directly.
//
// The functions keep no state; each call opens and closes its file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system/product_identity.h"

namespace platform {

inline constexpr int kErrFileNotFound = 53;
inline constexpr int kErrPermissionDenied = 70;
inline constexpr int kErrPathFileAccess = 75;
inline constexpr int kErrPathNotFound = 76;

// A descriptor of an open file, closed when it goes out of scope unless it is let go.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // The descriptor, no longer closed here.
  int Release();
  // Closes now, so that a failing close (a full disk may report itself only here) is seen.
  int Close();

 private:
  int fd_;
};

// Writes the whole of `bytes` to `fd`; false, with errno set, when a write fails.
bool WriteWhole(int fd, std::string_view bytes);

// The process id `digits` give, as a lock or a temporary file's name writes it: one to
// nine decimal digits and nothing else. None for any other text.
std::optional<long> ParseProcessId(std::string_view digits);

// Appends `text` at the end of the file, which is created when missing (its folder is not).
void AppendTextToFile(const std::string& path, std::string_view text);

// The whole file, byte for byte.
std::string ReadBinaryFile(const std::string& path);

// What ReadRegularFile found at a path.
struct RegularFileRead {
  enum class Outcome { kRead, kNotRegular, kTooLarge };
  Outcome outcome = Outcome::kRead;
  std::string bytes;  // the whole file when it was read
};

// The whole of a regular file of at most `max_bytes` bytes, for files a user picks, which
// may be anything. Anything but a regular file (a device such as /dev/zero, a FIFO, a
// socket, a folder) is reported without reading a byte and without waiting for a writer;
// a larger file (also one that grows while it is read) is reported after reading at most
// max_bytes + 1 bytes. A file that cannot be opened or read raises as ReadBinaryFile does.
RegularFileRead ReadRegularFile(const std::string& path, size_t max_bytes);

// Appends `text` to a log file kept to about `max_bytes`: when the text would take the file
// past that size, the file is first renamed to `path` + ".1" (replacing an older one) and a
// new one begun. A symbolic link at `path` is never followed and nothing but a regular file
// is written to: either raises 75 "Path/File access error".
void AppendToLogFile(const std::string& path, std::string_view text, size_t max_bytes);

// The whole file decoded to UTF-8 by its byte-order mark (see encoding.h); the mark is
// dropped, and a file without one is read as Windows-1252.
std::string ReadFileText(const std::string& path);

// Writes `bytes` as the whole new content of the file, through a temporary file beside it
// and a rename, so that a reader sees either the old or the new content. The file is
// replaced as PlanFileReplacement says: a read-only file raises 70 "Permission denied".
// The folder is synced after the rename (SyncFolder).
void ReplaceFileContent(const std::string& path, std::string_view bytes);

// How a save replaces the file at `path` without disturbing what the user set on it: a
// symbolic link is followed (to its end, through links of links) and the file it points
// at is replaced, so the link stays a link and its file is the one that changes; the new
// file takes the old one's permission bits; a file the user may not write (no write bit
// at all, as a read-only book is marked, or none for this user) is not replaced. The
// temporary file is named after the file it replaces and the process that writes it
// (UniqueTemporaryBeside), so that two sessions saving one file never write, rename or
// remove each other's, and a save killed before its rename leaves a file the next save
// of that file, or the next session to take its lock, removes (RemoveStaleTemporary).
// Links that lead round in a loop lead to no file: the save is refused rather than put the
// file in place of one of them (ReplaceFileContent raises 75 "Path/File access error").
struct FileReplacement {
  std::string target;      // the file to replace: `path` with its links followed
  std::string temporary;   // beside the target, a name no other save uses
  bool exists = false;     // the target is there now
  bool read_only = false;  // it exists and may not be written: refuse the save
  bool loops = false;      // its links lead round in a loop: refuse the save
  unsigned mode = 0;       // its permission bits, when it exists
};
FileReplacement PlanFileReplacement(const std::string& path);

// Whether the regular file at `path` (through symbolic links) is one a save may not
// replace: it has no write bit at all (the user's read-only mark, which holds for root as
// well), or this user may not write it. False when there is no such file.
bool IsReadOnlyFile(const std::string& path);

// `path` with symbolic links followed to the file they end at (which need not exist), as
// the system follows them: the links among its folders, and a relative link from the
// folder it really lies in, so that "../b/x.xlsx" in a folder reached through a link leads
// beside that folder's real place. The folder of the result is resolved (absolute, no
// links, no "." or ".."), so that two names of one file give one text; a path whose folder
// cannot be resolved (missing, or its links loop) is given as it is. A loop of links is
// left at one of its links, for a save to meet as an error.
std::string FileBehindLinks(std::string path);

// The most bytes one file name may hold.
inline constexpr size_t kMostFileNameBytes = 255;

// A file's `name` as the name of a file the program keeps beside it (its lock, its
// temporary files) holds it, in at most `room` bytes: the name itself when it fits, else
// its start, cut before a whole character, then "~" and eight hexadecimal digits of a
// hash of the whole name, so that two long names that begin alike are still told apart.
// The same name and room always give the same text.
std::string NameWithin(std::string_view name, size_t room);

// A fresh name for a temporary file beside `target`: ".~NAME.HOST.PID.RANDOM.tmp", with
// the target's name (as NameWithin gives it, in a room that leaves the rest its most),
// this machine's name (as ThisHostName gives it, any character a file name should not
// hold made "_", at most 64 bytes), this process's id and 64 random bits in hexadecimal,
// so that no other process, here or on another machine sharing the folder, and no other
// call of this one, is given the same name, and the name fits in kMostFileNameBytes
// whatever the target's.
std::string UniqueTemporaryBeside(const std::string& target);

// Removes the temporary files beside the file at `path` that no running save can own:
// those named after this machine whose process id names no process running here, and the
// ".~NAME.tmp" a killed save of an earlier version left. Names that hold the whole name of
// a long target, as earlier versions wrote them, are read as well. A temporary file of another
// machine, or one whose name carries no machine (as earlier versions named them), may be
// a save under way there, and stays. Never raises (a folder the user may not write keeps
// them). Only the session that holds the file (its BookLock, or a save) calls this.
void RemoveStaleTemporary(const std::string& path);

// Whether the process `pid` runs on this machine (one of another user too).
bool ProcessIsRunning(long pid);

// The name of this machine, as locks and temporary files name it: "localhost" when it has
// none.
std::string ThisHostName();

// Asks that what was last renamed or removed in `folder` reach the disk, so that a file
// renamed into place survives a power cut under its new name. A failure is not raised:
// the file's own content is on the disk already, and some file systems cannot sync a
// folder at all.
void SyncFolder(const std::string& folder);

// What tells one version of a file from another without reading it: the file itself
// (device and inode: a save that renames a new file into place makes another), its size
// and its modification time to the nanosecond (a program that writes into the file moves
// it). Two equal identities are taken as the same content.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modified_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the file at `path` (through symbolic links); none when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// True for an existing regular file (through symbolic links); false for a folder.
bool FileExists(const std::string& path);
// Why no file can be read at `path` although something stands there, as a message gives
// the reason after "cannot be opened: ": "it is a folder, not a file" (a FIFO, a socket,
// a device), or "its symbolic links lead round in a loop". None when a regular file is
// there (through symbolic links), and when nothing is: a missing file, or a link that
// leads to none, is one that could not be found.
std::optional<std::string> WhyNoFileAt(const std::string& path);
// True for an existing folder.
bool FolderExists(const std::string& path);

// `folder` with exactly one "/" at its end ("" stays "").
std::string WithTrailingSlash(std::string folder);

// The add-in folder of this run: the product's PREFIX_ADDIN_FOLDER variable when set, else
// the folder of the running program. Ends with "/".
std::string DefaultAddinFolder(const ProductIdentity& product);

}  // namespace platform
