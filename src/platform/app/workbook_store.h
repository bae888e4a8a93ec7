// A WorkbookStore is how the application reads workbooks from files and writes them
// back: Open builds a workbook from a file (a saved book or a template), Save writes one
// to a path. The xlsx persistence layer implements it for real files; MemoryWorkbookStore
// stands in for tests and for runs without files, with "files" that are functions
// building a workbook by code (a template registry) and a record of what was saved.
//
// A store does not register the workbook with the application, raise events or set its
// name: the application does that around the call.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/system/book_lock.h"
#include "platform/values/host_error.h"

namespace platform {

class Workbook;

// What Hold found at a file about to be opened. When nothing stands in the way the file
// is this session's; else nothing was taken.
struct FileHold {
  std::optional<LockHolder> held_by;  // the live session that holds the file
  std::string blocked_by;             // what stands where the file's lock belongs ("a folder")
  std::string lock_path;              // that place, when something stands there
};

// Raised by Save, before anything is written, when the file a workbook was read from or
// last written to has been replaced or changed since by another session or program.
class FileChangedError : public HostError {
 public:
  using HostError::HostError;
};

class WorkbookStore {
 public:
  virtual ~WorkbookStore() = default;
  // A new workbook object with the file's contents, sized `limits`. Raises HostError
  // 1004 with the host's wording when the file cannot be found or read.
  virtual std::shared_ptr<Workbook> Open(const std::string& path, const SheetLimits& limits) = 0;
  // Writes the workbook to `path`. Raises HostError 1004 when it cannot, also when
  // another session holds the file (see Hold): a save under a path the workbook does not
  // hold yet (a new book's first, a Save As) takes that path, and lets go of the old one
  // once the book is written. Raises FileChangedError (1004) and writes nothing when
  // `path` is the file the workbook was read from or last written to and that file is no
  // longer the one it was, or is the name it was read or written under and now leads to
  // another file (see AcceptChangedFile).
  virtual void Save(Workbook& workbook, const std::string& path) = 0;
  // Takes the file at `path` for this session before it is read, so that the book Open
  // then reads is the one its holder last saved, and no other session opens it for
  // editing while the book stays open. The next Open of `path` gives the book what was
  // taken; an Open that fails lets it go. Nothing is taken when the file cannot be held
  // (a store of no real files, a folder the user may not write) or when the result names
  // what holds it or stands in the way.
  virtual FileHold Hold(const std::string& /*path*/) { return {}; }
  // The user chose to replace the file at `path` as it is now: the next Save of
  // `workbook` there raises no FileChangedError for what changed before this call.
  virtual void AcceptChangedFile(const Workbook& /*workbook*/, const std::string& /*path*/) {}
  // The workbook closed: the file it held is let go.
  virtual void Release(const Workbook& /*workbook*/) {}
  // Whether something already lies at `path`, so that the user's Save As can ask before
  // replacing it.
  virtual bool Exists(const std::string& path) const = 0;
  // Whether `a` and `b` both lead to one file that exists (through a symbolic or a hard
  // link), so that the application knows a book open under one name when it meets the
  // other. A store of no real files knows no links: equal paths only.
  virtual bool SameFile(const std::string& a, const std::string& b) const { return a == b; }
  // Whether the file at `path` is one this session may not write (its read-only mark): a
  // book opened from it opens read-only.
  virtual bool IsReadOnly(const std::string& /*path*/) const { return false; }
};

// The host's message for a file that is not there.
std::string FileNotFoundMessage(const std::string& path);

class MemoryWorkbookStore : public WorkbookStore {
 public:
  using Factory = std::function<std::shared_ptr<Workbook>(const SheetLimits& limits)>;

  // Registers a "file": opening `path` calls `make` for a fresh workbook each time.
  void AddFile(const std::string& path, Factory make);
  bool HasFile(const std::string& path) const { return files_.count(path) != 0; }

  std::shared_ptr<Workbook> Open(const std::string& path, const SheetLimits& limits) override;
  // Records the save; the workbook is not copied, so the path cannot be opened again.
  void Save(Workbook& workbook, const std::string& path) override;
  // A registered file or a path saved to.
  bool Exists(const std::string& path) const override;
  // A path listed in read_only.
  bool IsReadOnly(const std::string& path) const override;

  // Every save, as "<path> <- <workbook name>", in order.
  std::vector<std::string> saves;
  // Saving to a path listed here fails as a read-only file does, and a book opened from
  // it opens read-only.
  std::vector<std::string> read_only;

 private:
  std::map<std::string, Factory> files_;
  std::set<std::string> saved_paths_;
};

}  // namespace platform
