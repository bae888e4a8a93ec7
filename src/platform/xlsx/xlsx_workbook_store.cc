#include "platform/xlsx/xlsx_workbook_store.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/core.h>

#include "platform/sheets/workbook.h"
#include "platform/values/host_error.h"

namespace platform {

std::shared_ptr<Workbook> XlsxWorkbookStore::Open(const std::string& path, const SheetLimits& limits) {
  std::shared_ptr<BookLock> lock = std::exchange(held_, nullptr);
  if (lock && !lock->Covers(path)) lock.reset();
  const std::string file = FileBehindLinks(path);
  // Before the read: a file replaced while it is read is asked about at the next save
  // rather than taken for the one read.
  const std::optional<FileIdentity> identity = IdentityOf(file);
  LoadOptions options;
  options.limits = limits;
  LoadedWorkbook loaded = LoadWorkbook(path, options);
  Record& record = Obtain(*loaded.book);
  record.macro_names = std::move(loaded.macro_names);
  record.warnings = std::move(loaded.warnings);
  record.lock = std::move(lock);
  record.name = path;
  record.file = file;
  record.identity = identity;
  return loaded.book;
}

void XlsxWorkbookStore::Save(Workbook& workbook, const std::string& path) {
  SaveOptions options;
  options.macro_names = MacroNames(workbook);
  options.stamp = {program_, version_, clock_ != nullptr ? std::optional(clock_->UtcNow()) : std::nullopt};
  std::shared_ptr<BookLock> lock = Obtain(workbook).lock;
  // A lock file removed by hand since the book was opened is put back first, unless
  // another session has taken the book meanwhile.
  const std::optional<LockHolder> holder = lock && lock->Covers(path) ? lock->Keep() : Take(path, lock).held_by;
  if (holder) {
    throw HostError(kErrObjectModel,
                    fmt::format("Cannot save the workbook as '{}': it is locked for editing by another session ({}).",
                                path, holder->Description()));
  }
  const std::string file = FileBehindLinks(path);
  // Checked with the lock in place, so that no session of this program can change the
  // file between the check and the rename.
  RefuseChangedFile(Obtain(workbook), file, path);
  // The book's links now record what the file does.
  SaveWorkbook(workbook, path, options);
  Record& record = Obtain(workbook);
  record.lock = std::move(lock);  // the file it was saved under before is let go
  record.name = path;
  record.file = file;
  record.identity = IdentityOf(file);
}

FileHold XlsxWorkbookStore::Hold(const std::string& path) {
  held_.reset();
  FileHold hold = Take(path, held_);
  // Only the session that holds the book may clear what a killed save of it left: a
  // session that has it read-only could take a save under way in the holder's.
  if (held_) RemoveStaleTemporary(path);
  return hold;
}

void XlsxWorkbookStore::AcceptChangedFile(const Workbook& workbook, const std::string& path) {
  Record& record = Obtain(workbook);
  record.name = path;
  record.file = FileBehindLinks(path);
  record.identity = IdentityOf(record.file);
}

namespace {

// Whether two paths name one place, written alike or not ("a//b.xlsx", "a/./b.xlsx").
bool SameName(const std::string& a, const std::string& b) {
  return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal();
}

}  // namespace

void XlsxWorkbookStore::RefuseChangedFile(const Record& record, const std::string& file, const std::string& path) {
  if (!record.identity) return;
  // A save under another name (a Save As) that leads to another file replaces no work of
  // this book's; under the book's own name, a link put there to another file, or a file
  // put where its link was, is a change like any other.
  if (record.file != file && !SameName(record.name, path)) return;
  // A file that is gone holds no one's work: the save puts the book back. The file this
  // session read or wrote, wherever it lies now (moved, a link to it put at its name), is
  // no change: its identity names the file itself.
  const std::optional<FileIdentity> now = IdentityOf(file);
  if (!now || *now == *record.identity) return;
  throw FileChangedError(kErrObjectModel, fmt::format("Cannot save the workbook as '{}': the file has been changed by "
                                                      "another session since this session opened or saved it.",
                                                      path));
}

void XlsxWorkbookStore::Release(const Workbook& workbook) {
  if (Record* record = Find(workbook)) record->lock.reset();
}

FileHold XlsxWorkbookStore::Take(const std::string& path, std::shared_ptr<BookLock>& lock) const {
  for (const Record& record : records_) {
    if (record.lock && !record.book.expired() && record.lock->Covers(path)) {
      lock = record.lock;
      return {};
    }
  }
  BookLock::Attempt attempt = BookLock::Take(path);
  lock = std::move(attempt.lock);
  FileHold hold{std::move(attempt.held_by), std::move(attempt.blocked_by), {}};
  if (!hold.blocked_by.empty()) hold.lock_path = BookLock::LockPathOf(path);
  return hold;
}

bool XlsxWorkbookStore::Exists(const std::string& path) const {
  std::error_code error;
  // A dangling symbolic link is still a file the save would replace.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool XlsxWorkbookStore::SameFile(const std::string& a, const std::string& b) const {
  const std::optional<FileIdentity> first = IdentityOf(a);
  const std::optional<FileIdentity> second = IdentityOf(b);
  return first && second && first->device == second->device && first->inode == second->inode;
}

bool XlsxWorkbookStore::IsReadOnly(const std::string& path) const { return IsReadOnlyFile(path); }

std::vector<std::string> XlsxWorkbookStore::MacroNames(const Workbook& workbook) const {
  const Record* record = Find(workbook);
  return record ? record->macro_names : std::vector<std::string>{};
}

void XlsxWorkbookStore::SetMacroNames(const Workbook& workbook, std::vector<std::string> names) {
  Obtain(workbook).macro_names = std::move(names);
}

std::vector<std::string> XlsxWorkbookStore::Warnings(const Workbook& workbook) const {
  const Record* record = Find(workbook);
  return record ? record->warnings : std::vector<std::string>{};
}

XlsxWorkbookStore::Record* XlsxWorkbookStore::Find(const Workbook& workbook) {
  for (Record& record : records_)
    if (auto book = record.book.lock(); book.get() == &workbook) return &record;
  return nullptr;
}

const XlsxWorkbookStore::Record* XlsxWorkbookStore::Find(const Workbook& workbook) const {
  return const_cast<XlsxWorkbookStore*>(this)->Find(workbook);
}

XlsxWorkbookStore::Record& XlsxWorkbookStore::Obtain(const Workbook& workbook) {
  if (Record* record = Find(workbook)) return *record;
  // Records of workbooks that are gone make room for new ones.
  records_.erase(std::remove_if(records_.begin(), records_.end(), [](const Record& r) { return r.book.expired(); }),
                 records_.end());
  Record record;
  record.book = const_cast<Workbook&>(workbook).weak_from_this();
  records_.push_back(std::move(record));
  return records_.back();
}

}  // namespace platform
