#include "platform/xlsx/package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/system/files.h"
#include "platform/values/text.h"

namespace platform::xlsx {

namespace {

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

PackageReader::PackageReader(const std::string& path, const PartLimits& limits) : limits_(limits) {
  // Opened once and read through that one descriptor: opened by its name, the package
  // would be measured on one file and read from another when a save renames a new file
  // into place in between. Never waits for a writer, should a FIFO stand there.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) throw PackageError(fmt::format("cannot open it: {}", std::strerror(errno)));
  int code = 0;
  archive_ = zip_fdopen(file.get(), ZIP_CHECKCONS, &code);
  if (archive_ != nullptr) file.Release();  // the archive's now, closed with it
  if (archive_ == nullptr) {
    if (code == ZIP_ER_NOZIP) throw PackageError("it is not a zip package");
    if (code == ZIP_ER_INCONS) throw PackageError("the zip package is damaged or truncated");
    if (code == ZIP_ER_EXISTS) throw PackageError("the package holds a part twice");
    throw PackageError(ZipErrorText(code));
  }
  // Part names are compared without regard to ASCII case; a package that holds one name
  // twice is ambiguous (which of the two is the workbook?) and is refused.
  std::set<std::string> seen;
  for (const std::string& name : PartNames()) {
    if (!seen.insert(ToLowerAscii(name)).second) {
      zip_discard(archive_);
      archive_ = nullptr;
      throw PackageError(fmt::format("the package holds the part {} twice", name));
    }
  }
}

PackageReader::~PackageReader() {
  if (archive_ != nullptr) zip_discard(archive_);
}

bool PackageReader::Has(const std::string& part) const { return zip_name_locate(archive_, part.c_str(), 0) >= 0; }

std::vector<std::string> PackageReader::PartNames() const {
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i)
    if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
  return names;
}

std::unique_ptr<PackageReader::PartStream> PackageReader::Open(const std::string& part) const {
  zip_int64_t index = zip_name_locate(archive_, part.c_str(), 0);
  if (index < 0) throw PackageError(fmt::format("the part {} is missing", part));
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, 0, &stat) != 0)
    throw PackageError(fmt::format("the part {} cannot be read", part));
  std::unique_ptr<PartStream> stream(new PartStream(nullptr, part, limits_));
  stream->packed_size_known_ = (stat.valid & ZIP_STAT_COMP_SIZE) != 0;
  stream->packed_size_ = stat.comp_size;
  // Checked against the size the entry declares before inflating, and against the bytes
  // inflated so far while reading, since a declared size can lie.
  if (stat.valid & ZIP_STAT_SIZE) {
    stream->Check(stat.size);
    stream->declared_size_ = stat.size;
  }
  stream->file_ = zip_fopen_index(archive_, index, 0);
  if (stream->file_ == nullptr)
    throw PackageError(fmt::format("the part {} cannot be read: {}", part, zip_strerror(archive_)));
  return stream;
}

std::string PackageReader::Read(const std::string& part, uint64_t most) const {
  std::unique_ptr<PartStream> stream = Open(part);
  std::string content;
  // Room for the last block too: a string that outgrew its room would double, and a large
  // part would take twice its size in fresh memory, each page of it faulted in anew.
  content.reserve(std::min(stream->declared_size_, most) + 65536);
  while (stream->ReadMore(content)) {
    if (content.size() > most)
      throw PackageError(
          fmt::format("the part {} inflates to more than {} bytes, far more than such a part takes", part, most));
  }
  return content;
}

PackageReader::PartStream::PartStream(zip_file* file, std::string part, const PartLimits& limits)
    : file_(file), part_(std::move(part)), limits_(limits) {}

PackageReader::PartStream::~PartStream() {
  if (file_ != nullptr) zip_fclose(file_);
}

void PackageReader::PartStream::Check(uint64_t size) const {
  if (size > limits_.max_size)
    throw PackageError(
        fmt::format("the part {} inflates to more than {} bytes, the most a part may hold", part_, limits_.max_size));
  if (packed_size_known_ && size > limits_.expansion_checked_above &&
      size / std::max<uint64_t>(packed_size_, 1) > limits_.max_expansion)
    throw PackageError(fmt::format("the part {} inflates to more than {} times its packed size ({} bytes)", part_,
                                   limits_.max_expansion, packed_size_));
}

bool PackageReader::PartStream::ReadMore(std::string& out, size_t most) {
  const size_t size = out.size();
  out.resize(size + most);
  const zip_int64_t got = zip_fread(file_, out.data() + size, most);
  out.resize(size + static_cast<size_t>(std::max<zip_int64_t>(got, 0)));
  if (got < 0)
    throw PackageError(fmt::format("the part {} is damaged: {}", part_, zip_error_strerror(zip_file_get_error(file_))));
  if (got == 0) return false;
  Check(read_ + static_cast<uint64_t>(got));
  read_ += static_cast<uint64_t>(got);
  if (limits_.max_blank_run != 0) CheckBlanks(std::string_view(out).substr(size));
  return true;
}

namespace {
bool IsBlankByte(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\0'; }
}  // namespace

// Looks at a block's ends only: a run inside a block shorter than the longest run allowed
// cannot be too long, so the blocks of a sound part cost a byte or two each.
void PackageReader::PartStream::CheckBlanks(std::string_view block) {
  const uint64_t most = limits_.max_blank_run;
  const auto refuse = [&] {
    throw PackageError(fmt::format(
        "the part {} holds more than {} blank bytes in a row, far more than any cell, formula or layout takes", part_,
        most));
  };
  size_t lead = 0;
  while (lead < block.size() && IsBlankByte(block[lead])) ++lead;
  blank_run_ += lead;
  if (blank_run_ > most) refuse();
  if (lead == block.size()) return;
  size_t trail = 0;
  while (IsBlankByte(block[block.size() - 1 - trail])) ++trail;
  if (block.size() - lead - trail > most) {
    uint64_t run = 0;
    for (size_t i = lead; i < block.size() - trail; ++i) {
      run = IsBlankByte(block[i]) ? run + 1 : 0;
      if (run > most) refuse();
    }
  }
  blank_run_ = trail;
  if (blank_run_ > most) refuse();
}

namespace {

FileOperations& RealFileOperations() {
  static FileOperations real;
  return real;
}

FileOperations* current_file_operations = nullptr;

FileOperations& Files() { return current_file_operations ? *current_file_operations : RealFileOperations(); }

// A part deflated ahead of the archive, so that large parts compress on several threads
// at once: libzip takes data whose stat names a compression method, a CRC and a size as
// already compressed, and copies it into the archive as it is.
struct Deflated {
  // Raw deflate data in pieces of kChunk bytes (the last one shorter): a part's output
  // grows without being copied, and nothing larger than a piece is ever allocated.
  static constexpr size_t kChunk = size_t{64} << 10;
  std::vector<std::string> chunks;
  uint64_t packed = 0;  // the bytes in `chunks`
  uint32_t crc = 0;
  uint64_t size = 0;  // inflated
  // How far libzip has read (only the archive's thread).
  mutable size_t read_chunk = 0;
  mutable size_t read_offset = 0;
  bool ok = false;
};

// Parts this small are left to libzip, which deflates them as it zips: a thread is not
// worth it. zlib takes a buffer of at most 4 GiB in one call; libzip streams anything
// larger.
bool DeflatedAhead(size_t size) { return size > (size_t{64} << 10) && size < (size_t{1} << 31); }

}  // namespace

// A deflate stream fed piece by piece; its output grows as needed, so no buffer the size
// of the inflated part is ever made.
struct PartSink::Stream {
  Stream() {
    // Level 1: sheet XML is repetitive, and the fastest level keeps most of the gain at a
    // fraction of the time a large book would otherwise spend compressing.
    ok = deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Stream() {
    if (ok) deflateEnd(&z);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Deflates `text`; with `finish`, ends the stream. False when zlib fails.
  bool Feed(std::string_view text, bool finish) {
    if (!ok) return false;
    do {
      const size_t n = std::min<size_t>(text.size(), size_t{1} << 30);
      const auto* data = reinterpret_cast<const Bytef*>(text.data());
      out.crc = static_cast<uint32_t>(crc32(out.crc, data, static_cast<uInt>(n)));
      out.size += n;
      text.remove_prefix(n);
      const bool last = finish && text.empty();
      z.next_in = const_cast<Bytef*>(data);
      z.avail_in = static_cast<uInt>(n);
      for (;;) {
        if (out.chunks.empty() || used_ == Deflated::kChunk) {
          out.chunks.emplace_back(Deflated::kChunk, '\0');
          used_ = 0;
        }
        z.next_out = reinterpret_cast<Bytef*>(out.chunks.back().data() + used_);
        z.avail_out = static_cast<uInt>(Deflated::kChunk - used_);
        const int result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        used_ = Deflated::kChunk - z.avail_out;
        if (result == Z_STREAM_END) break;
        if (result != Z_OK && result != Z_BUF_ERROR) return ok = false;
        if (!last && z.avail_in == 0 && z.avail_out > 0) break;
      }
    } while (!text.empty());
    if (finish) {
      out.chunks.back().resize(used_);
      out.chunks.back().shrink_to_fit();  // keep only what is used
      out.packed = z.total_out;
      out.ok = true;
    }
    return true;
  }

  z_stream z{};
  Deflated out;
  size_t used_ = 0;  // of out.chunks.back()
  bool ok = false;
};

namespace {

Deflated Deflate(const std::string& content) {
  PartSink::Stream stream;
  if (!stream.Feed(content, true)) return {};
  return std::move(stream.out);
}

zip_int64_t DeflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  const auto* part = static_cast<const Deflated*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      part->read_chunk = 0;
      part->read_offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      auto* into = static_cast<char*>(data);
      uint64_t n = 0;
      while (n < length && part->read_chunk < part->chunks.size()) {
        const std::string& chunk = part->chunks[part->read_chunk];
        const size_t take = static_cast<size_t>(std::min<uint64_t>(length - n, chunk.size() - part->read_offset));
        std::memcpy(into + n, chunk.data() + part->read_offset, take);
        n += take;
        part->read_offset += take;
        if (part->read_offset == chunk.size()) {
          ++part->read_chunk;
          part->read_offset = 0;
        }
      }
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = part->size;
      stat->comp_size = part->packed;
      stat->comp_method = ZIP_CM_DEFLATE;
      stat->crc = part->crc;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 0;
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
  }
}

}  // namespace

struct PackageWriter::Part {
  std::string name;
  std::string content;
  std::shared_future<Deflated> deflated;  // set for a large part and a written one
};

namespace {

// The whole package zipped into a libzip memory buffer, which is then copied to the file
// in pieces: no half-made archive ever sits on the disk under any name but the temporary
// one, and the package is never copied whole a second time. `write` takes each piece
// and returns false to stop.
bool ZipInMemory(const std::vector<std::unique_ptr<PackageWriter::Part>>& parts,
                 const std::function<bool(const char*, size_t)>& write) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) throw PackageError(zip_error_strerror(&error));
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(buffer);
    std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw PackageError(reason);
  }
  zip_source_keep(buffer);  // still needed after the archive is closed
  auto fail = [&](const std::string& reason) {
    zip_discard(archive);
    zip_source_free(buffer);
    throw PackageError(reason);
  };
  for (const auto& part : parts) {
    const Deflated* ready = part->deflated.valid() ? &part->deflated.get() : nullptr;
    if (ready != nullptr && !ready->ok) ready = nullptr;
    zip_source_t* source = ready != nullptr ? zip_source_function(archive, DeflatedSource, const_cast<Deflated*>(ready))
                                            : zip_source_buffer(archive, part->content.data(), part->content.size(), 0);
    if (source == nullptr) fail(zip_strerror(archive));
    zip_int64_t index = zip_file_add(archive, part->name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      fail(zip_strerror(archive));
    }
    if (ready == nullptr) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(archive) != 0) fail(zip_strerror(archive));
  if (zip_source_open(buffer) != 0) {
    zip_source_free(buffer);
    throw PackageError("the package cannot be assembled");
  }
  // Written in pieces so that a disk that fills up part-way is met as it would be.
  std::vector<char> piece(size_t{256} << 10);
  bool written = true;
  for (;;) {
    zip_int64_t got = zip_source_read(buffer, piece.data(), piece.size());
    if (got < 0) {
      zip_source_close(buffer);
      zip_source_free(buffer);
      throw PackageError("the package cannot be assembled");
    }
    if (got == 0) break;
    if (!write(piece.data(), static_cast<size_t>(got))) {
      written = false;
      break;
    }
  }
  zip_source_close(buffer);
  zip_source_free(buffer);
  return written;
}

}  // namespace

int FileOperations::Create(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool FileOperations::Write(int fd, const char* data, size_t size) {
  return platform::WriteWhole(fd, std::string_view(data, size));
}

bool FileOperations::Sync(int fd) { return ::fsync(fd) == 0; }

bool FileOperations::Close(int fd) { return ::close(fd) == 0; }

bool FileOperations::Rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void FileOperations::SyncFolder(const std::string& folder) { platform::SyncFolder(folder); }

void FileOperations::Remove(const std::string& path) { ::unlink(path.c_str()); }

ScopedFileOperations::ScopedFileOperations(FileOperations& files) : previous_(current_file_operations) {
  current_file_operations = &files;
}

ScopedFileOperations::~ScopedFileOperations() { current_file_operations = previous_; }

void PackageWriter::Commit(const std::string& path) const {
  Wait();  // a part that could not be made fails the save before any file is touched
  // A file the reader would refuse is not written: the old one stays.
  for (const auto& part : parts_) {
    const Deflated* made = part->deflated.valid() ? &part->deflated.get() : nullptr;
    const uint64_t size = made != nullptr && made->ok ? made->size : part->content.size();
    if (size > limits_.max_size)
      throw PackageError(fmt::format("the part {} would hold {} bytes, more than the {} a file may hold in one part",
                                     part->name, size, limits_.max_size));
  }
  namespace fs = std::filesystem;
  const FileReplacement plan = PlanFileReplacement(path);
  if (plan.read_only) throw ReadOnlyTarget(fmt::format("the file {} is read-only", plan.target));
  if (plan.loops) throw PackageError(fmt::format("cannot replace the file: {}", std::strerror(ELOOP)));
  fs::path target(plan.target);
  fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw PackageError(fmt::format("the folder {} does not exist", folder.string()));
  if (fs::is_directory(target, ec)) throw PackageError("a folder of that name stands where the file would go");
  FileOperations& files = Files();
  const std::string& temp = plan.temporary;
  RemoveStaleTemporary(plan.target);  // left by saves that were killed before their rename
  int fd = files.Create(temp);
  // The temporary file is the save's own business: the user is told of the folder.
  if (fd < 0) throw PackageError(fmt::format("cannot write in the folder {}: {}", folder.string(), std::strerror(errno)));
  // The new file keeps what the user set on the old one (a book only its owner may read).
  if (plan.exists) ::fchmod(fd, static_cast<mode_t>(plan.mode));
  auto fail = [&](const char* step, bool close) {
    std::string reason = fmt::format("{}: {}", step, std::strerror(errno));
    if (close) files.Close(fd);
    files.Remove(temp);
    throw PackageError(reason);
  };
  bool written;
  int write_errno = 0;  // kept across libzip's clean-up, for the message
  try {
    written = ZipInMemory(parts_, [&](const char* data, size_t size) {
      if (files.Write(fd, data, size)) return true;
      write_errno = errno;
      return false;
    });
  } catch (const PackageError&) {
    files.Close(fd);
    files.Remove(temp);
    throw;
  }
  if (!written) {
    errno = write_errno;
    fail("cannot write the file", true);
  }
  if (!files.Sync(fd)) fail("cannot write the file to the disk", true);
  if (!files.Close(fd)) fail("cannot write the file", false);
  if (!files.Rename(temp, target.string())) fail("cannot replace the file", false);
  // Until the folder is on the disk too, a power cut may bring back the old book.
  files.SyncFolder(folder.string());
}

PartSink::PartSink(std::string part) : part_(std::move(part)) {}
PartSink::~PartSink() = default;

void PartSink::DeflatePiece() {
  if (!stream_) stream_ = std::make_unique<Stream>();
  if (!stream_->Feed(text_, false)) throw PackageError(fmt::format("the part {} cannot be compressed", part_));
  text_.clear();  // its room is kept for the next piece
}

PackageWriter::PackageWriter(unsigned threads, const PartLimits& limits)
    : threads_(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency())),
      limits_(limits),
      free_threads_(static_cast<std::ptrdiff_t>(threads_)) {}

// Waits for any part still being made or deflated: its thread reads the part's content
// and what the part is made from.
PackageWriter::~PackageWriter() {
  for (const auto& part : parts_)
    if (part->deflated.valid()) part->deflated.wait();
}

template <typename Job>
void PackageWriter::Launch(Part& part, Job job) {
  if (threads_ > 1) {
    free_threads_.acquire();
    // The thread's slot is given back when the job ends, whatever way it ends.
    struct Release {
      std::counting_semaphore<>* slots;
      ~Release() { slots->release(); }
    };
    try {
      // The job is copied, not moved, so that it is still here if no thread can be had.
      part.deflated = std::async(std::launch::async, [job, slots = &free_threads_]() mutable {
                        Release release{slots};
                        return job();
                      }).share();
      return;
    } catch (const std::system_error&) {
      free_threads_.release();  // no thread to be had: made here instead
    }
  }
  std::promise<Deflated> made;
  made.set_value(job());
  part.deflated = made.get_future().share();
}

void PackageWriter::Add(const std::string& name, std::string content) {
  auto part = std::make_unique<Part>();
  part->name = name;
  part->content = std::move(content);
  if (DeflatedAhead(part->content.size())) {
    // The Part is never moved, only its pointer; once deflated, its text is let go at once
    // (nothing else reads it until the future is ready), so that a large book holds the
    // text of only the few parts in flight.
    std::string* content_of = &part->content;
    Launch(*part, [content_of] {
      Deflated deflated = Deflate(*content_of);
      if (deflated.ok) std::string().swap(*content_of);
      return deflated;
    });
  }
  parts_.push_back(std::move(part));
}

void PackageWriter::AddWritten(const std::string& name, std::function<void(PartSink&)> write) {
  auto part = std::make_unique<Part>();
  part->name = name;
  std::string* content_of = &part->content;
  Part& launched = *part;
  parts_.push_back(std::move(part));
  Launch(launched, [content_of, name, write = std::move(write)] {
    PartSink sink(name);
    write(sink);
    if (sink.stream_) {
      if (!sink.stream_->Feed(sink.text_, true))
        throw PackageError(fmt::format("the part {} cannot be compressed", sink.part_));
      return std::move(sink.stream_->out);
    }
    // A part within one piece is deflated as Add would deflate it, or left to libzip.
    Deflated deflated;
    if (DeflatedAhead(sink.text_.size())) deflated = Deflate(sink.text_);
    if (!deflated.ok) *content_of = std::move(sink.text_);
    return deflated;
  });
}

void PackageWriter::Wait() const {
  for (const auto& part : parts_)
    if (part->deflated.valid()) part->deflated.get();
}

}  // namespace platform::xlsx
