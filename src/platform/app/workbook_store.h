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

namespace platform {

class Workbook;

class WorkbookStore {
 public:
  virtual ~WorkbookStore() = default;
  // A new workbook object with the file's contents, sized `limits`. Raises HostError
  // 1004 with the host's wording when the file cannot be found or read.
  virtual std::shared_ptr<Workbook> Open(const std::string& path, const SheetLimits& limits) = 0;
  // Writes the workbook to `path`. Raises HostError 1004 when it cannot, also when
  // another session holds the file (see Hold): a save under a path the workbook does not
  // hold yet (a new book's first, a Save As) takes that path, and lets go of the old one
  // once the book is written.
  virtual void Save(Workbook& workbook, const std::string& path) = 0;
  // Takes the file at `path`, which `workbook` was opened from, for this session while
  // the book stays open, so that no other session opens it for editing meanwhile. None
  // when taken, or when the file cannot be held (a store of no real files, a folder the
  // user may not write); else the live session that holds it, and nothing is taken.
  virtual std::optional<LockHolder> Hold(const Workbook& /*workbook*/, const std::string& /*path*/) {
    return std::nullopt;
  }
  // The workbook closed: the file it held is let go.
  virtual void Release(const Workbook& /*workbook*/) {}
  // Whether something already lies at `path`, so that the user's Save As can ask before
  // replacing it.
  virtual bool Exists(const std::string& path) const = 0;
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

  // Every save, as "<path> <- <workbook name>", in order.
  std::vector<std::string> saves;
  // Saving to a path listed here fails as a read-only file does.
  std::vector<std::string> read_only;

 private:
  std::map<std::string, Factory> files_;
  std::set<std::string> saved_paths_;
};

}  // namespace platform
