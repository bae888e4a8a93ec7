// The zip package under an Office Open XML file, on libzip. PackageReader reads parts by
// name, whole or a block at a time; PackageWriter collects parts in memory and commits
// them to a temporary file beside the target, which is synced, renamed into place and
// its folder synced, so that a save that fails or is killed at any step leaves the old
// file as it was, and a save done survives a power cut. The target
// is replaced as PlanFileReplacement (platform/system/files.h) says: through symbolic
// links, keeping its mode, never when it is read-only. Failures
// raise PackageError with a short reason; the workbook reader and writer add the file
// name.
//
// A hostile file cannot make the reader inflate without bound: a part is refused, by its
// declared size before anything is inflated and by the bytes actually inflated while it
// is read, when it is larger than PartLimits::max_size (1 GiB) or, above 16 MiB, when it
// inflates to more than PartLimits::max_expansion times its packed size. The limits are
// set so that they never refuse what PackageWriter writes: it refuses to commit a part
// larger than max_size, and the expansion bound is deflate's own ceiling (1032 to 1), so
// only a part packed by another method goes beyond it. Text of one repeated letter
// deflates some 200 to 1000 times, which is why no lower bound can be kept.
//
// Not thread-safe: the host model runs on one thread. A PackageWriter uses threads of its
// own (never more at once than it was given) to make and deflate large parts; the code a
// part is made by (AddWritten) runs on one of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;

namespace platform::xlsx {

class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file a commit would replace is read-only (see PlanFileReplacement in files.h).
class ReadOnlyTarget : public PackageError {
 public:
  using PackageError::PackageError;
};

// Deflate emits at least two bits for a match of at most 258 bytes: no deflate stream
// inflates to more than about 1032 times its size.
inline constexpr uint64_t kDeflateMostExpansion = 1032;

struct PartLimits {
  uint64_t max_size = uint64_t{1} << 30;
  uint64_t max_expansion = kDeflateMostExpansion;
  uint64_t expansion_checked_above = uint64_t{16} << 20;
  // The most blank bytes (XML's white space, and the zero bytes that pair with it in a
  // UTF-16 part) a part may hold in a row; 0: any, as a binary part may.
  uint64_t max_blank_run = 0;
};

// What the parts of a workbook's XML may hold: no cell's text nor any formula or layout
// comes near a megabyte of blanks in a row, while deflate packs such padding a thousand
// times over, and a reader holding it would hold memory no content of the book asks for.
inline constexpr uint64_t kMostXmlBlankRun = uint64_t{1} << 20;

class PackageReader {
 public:
  explicit PackageReader(const std::string& path, const PartLimits& limits = {});
  ~PackageReader();
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  bool Has(const std::string& part) const;
  std::vector<std::string> PartNames() const;
  // The whole part; PackageError when it is missing, cannot be inflated (truncated, bad
  // checksum) or is beyond the limits, or as soon as it inflates to more than `most`.
  std::string Read(const std::string& part, uint64_t most = UINT64_MAX) const;

  // A part read a block at a time, so that a large part need not be held whole; its
  // errors are Read's, each where it is met (a bad checksum at the end). Reading a part
  // and reading or opening another of the same package are never done at once.
  class PartStream {
   public:
    ~PartStream();
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;
    // Appends the part's next block (at most `most` bytes) to `out`; false at its end.
    bool ReadMore(std::string& out, size_t most = 65536);
    // What the package says the part inflates to (within the limits, or Open refused it);
    // 0 when it does not say. Only a hint: the part's reading trusts no declared size.
    uint64_t DeclaredSize() const { return declared_size_; }
    // The bytes inflated so far.
    uint64_t ReadSoFar() const { return read_; }

   private:
    friend class PackageReader;
    PartStream(zip_file* file, std::string part, const PartLimits& limits);
    void Check(uint64_t size) const;
    void CheckBlanks(std::string_view block);
    zip_file* file_;
    std::string part_;
    PartLimits limits_;
    bool packed_size_known_ = false;
    uint64_t packed_size_ = 0;
    uint64_t declared_size_ = 0;  // what the package says it inflates to; 0 when it does not say
    uint64_t read_ = 0;
    uint64_t blank_run_ = 0;  // the blank bytes the part has ended in so far
  };
  // PackageError when the part is missing, or declares a size beyond the limits.
  std::unique_ptr<PartStream> Open(const std::string& part) const;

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
  virtual int Create(const std::string& path);                // a new file for writing; its descriptor
  virtual bool Write(int fd, const char* data, size_t size);  // all of it or false
  virtual bool Sync(int fd);                                  // on the disk before the rename
  virtual bool Close(int fd);
  virtual bool Rename(const std::string& from, const std::string& to);
  virtual void SyncFolder(const std::string& folder);  // the rename on the disk; errors ignored
  virtual void Remove(const std::string& path);        // clean-up after a failure; errors ignored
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

// The text of a part that PackageWriter::AddWritten has written on a worker thread. The
// writer appends to Text() and calls Flush() now and then (between rows of a sheet): once
// a piece of a few hundred kilobytes has gathered it is deflated at once and its text let
// go, so that a part of any size holds only a piece of its text at a time. The part's
// content is the same whether and wherever Flush is called.
class PartSink {
 public:
  explicit PartSink(std::string part);
  ~PartSink();
  PartSink(const PartSink&) = delete;
  PartSink& operator=(const PartSink&) = delete;

  std::string& Text() { return text_; }
  void Flush() {
    if (text_.size() >= kPiece) DeflatePiece();
  }

  struct Stream;  // zlib's state and the deflated bytes so far; package.cc alone knows it

 private:
  friend class PackageWriter;
  static constexpr size_t kPiece = size_t{256} << 10;

  void DeflatePiece();

  std::string part_;  // its name, for a failure's message
  std::string text_;
  std::unique_ptr<Stream> stream_;  // set once the part is past one piece
};

class PackageWriter {
 public:
  // `threads`: the most threads that make and deflate parts at once; 0 takes one per
  // core, 1 does everything on the calling thread, in order. `limits`: the reader's, so
  // that no part is committed that a reader would refuse.
  explicit PackageWriter(unsigned threads = 0, const PartLimits& limits = {});
  ~PackageWriter();
  PackageWriter(const PackageWriter&) = delete;
  PackageWriter& operator=(const PackageWriter&) = delete;

  // A large part starts deflating on a thread of its own at once (once one is free), so
  // that a book's parts compress while the next ones are still being made.
  void Add(const std::string& part, std::string content);
  // A part made by `write` on a thread of its own (once one is free), deflated as it is
  // written; it takes its place in the package in the order of the calls to Add and
  // AddWritten. What `write` reads must not change until Wait or Commit returns.
  void AddWritten(const std::string& part, std::function<void(PartSink&)> write);
  // Waits until every part is made and deflated; rethrows what the first part in order
  // whose making failed threw.
  void Wait() const;
  // Waits for every part (a part that could not be made fails the commit as in Wait,
  // before any file is touched), zips them in memory, writes the package to a temporary
  // file in the same folder, syncs it and renames it over `path`. When any step fails the
  // temporary file is removed and `path` is left as it was; ReadOnlyTarget when `path`
  // may not be written, PackageError when a part is larger than the limits' max_size.
  void Commit(const std::string& path) const;

  struct Part;  // a part's name, content and deflated bytes; package.cc alone knows it

 private:
  // Runs `job` on a thread once fewer than threads_ are busy, or here with one thread
  // (or when no thread can be had).
  template <typename Job>
  void Launch(Part& part, Job job);

  unsigned threads_;
  PartLimits limits_;
  std::counting_semaphore<> free_threads_;
  std::vector<std::unique_ptr<Part>> parts_;
};

}  // namespace platform::xlsx
