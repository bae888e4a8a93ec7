// The zip package under an Office Open XML file, on libzip. PackageReader reads whole
// parts by name; PackageWriter collects parts in memory and commits them to a temporary
// file beside the target, which is then renamed into place, so that a save that fails or
// is killed at any step leaves the old file as it was. Failures raise PackageError
// with a short reason; the workbook reader and writer add the file name.
//
// A hostile file cannot make the reader inflate without bound: a part is refused, by its
// declared size before anything is inflated and by the bytes actually inflated while it
// is read, when it is larger than PartLimits::max_size (1 GiB) or, above 16 MiB, when it
// inflates to more than PartLimits::max_expansion (100) times its packed size. Sheets
// written by spreadsheet programs inflate some 5 to 30 times; a zip bomb about 1000.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace platform::xlsx {

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PartLimits {
  uint64_t max_size = uint64_t{1} << 30;
  uint64_t max_expansion = 100;
  uint64_t expansion_checked_above = uint64_t{16} << 20;
};

class PackageReader {
 public:
  explicit PackageReader(const std::string& path, const PartLimits& limits = {});
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  bool Has(const std::string& part) const;
  std::vector<std::string> PartNames() const;
  // The whole part; PackageError when it is missing, cannot be inflated (truncated, bad
  // checksum) or is beyond the limits.
  std::string Read(const std::string& part) const;

 private:
  zip* archive_ = nullptr;
  PartLimits limits_;
};

// The file-system calls a commit makes, one per step, so that a test can make any single
// step fail (a write refused, the disk full, the rename refused) and check that the old
// file survives. Each returns false, or -1, with errno set on failure.
class FileOperations {
 public:
  virtual ~FileOperations() = default;
  virtual int Create(const std::string& path);  // a new file for writing; its descriptor
  virtual bool Write(int fd, const char* data, size_t size);  // all of it or false
  virtual bool Sync(int fd);                                  // on the disk before the rename
  virtual bool Close(int fd);
  virtual bool Rename(const std::string& from, const std::string& to);
  virtual void Remove(const std::string& path);  // clean-up after a failure; errors ignored
};

// Puts `files` in place of the real calls for PackageWriter::Commit while it lives.
class ScopedFileOperations {
 public:
  explicit ScopedFileOperations(FileOperations& files);
  ~ScopedFileOperations();
  ScopedFileOperations(const ScopedFileOperations&) = delete;
  ScopedFileOperations& operator=(const ScopedFileOperations&) = delete;

 private:
  FileOperations* previous_;
};

class PackageWriter {
 public:
  PackageWriter();
  ~PackageWriter();
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;

  // A large part starts deflating on a thread of its own at once (a few at a time), so
  // that a book's sheets compress while the next ones are still being written.
  void Add(const std::string& part, std::string content);
  // Zips every part in memory, writes it to a temporary file in the same folder, syncs it
  // and renames it over `path`. When any step fails the temporary file is removed and
  // `path` is left as it was.
  void Commit(const std::string& path) const;

  struct Part;  // a part's name, content and deflated bytes; package.cc alone knows it

 private:
  std::vector<std::unique_ptr<Part>> parts_;
};

}  // namespace platform::xlsx
