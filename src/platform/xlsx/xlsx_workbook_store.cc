#include "platform/xlsx/xlsx_workbook_store.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/core.h>

#include "platform/sheets/workbook.h"
#include "platform/system/files.h"
#include "platform/values/host_error.h"

namespace platform {

std::shared_ptr<Workbook> XlsxWorkbookStore::Open(const std::string& path, const SheetLimits& limits) {
  LoadOptions options;
  options.limits = limits;
  LoadedWorkbook loaded = LoadWorkbook(path, options);
  Record& record = Obtain(*loaded.book);
  record.macro_names = std::move(loaded.macro_names);
  record.warnings = std::move(loaded.warnings);
  return loaded.book;
}

void XlsxWorkbookStore::Save(Workbook& workbook, const std::string& path) {
  SaveOptions options;
  options.macro_names = MacroNames(workbook);
  std::shared_ptr<BookLock> lock = Obtain(workbook).lock;
  // A lock file removed by hand since the book was opened is put back first, unless
  // another session has taken the book meanwhile.
  const std::optional<LockHolder> holder = lock && lock->Covers(path) ? lock->Keep() : Take(path, lock);
  if (holder) {
    throw HostError(kErrObjectModel,
                    fmt::format("Cannot save the workbook as '{}': it is locked for editing by another session ({}).",
                                path, holder->Description()));
  }
  WriteWorkbookFile(workbook, path, options);
  Obtain(workbook).lock = std::move(lock);  // the file it was saved under before is let go
}

std::optional<LockHolder> XlsxWorkbookStore::Hold(const Workbook& workbook, const std::string& path) {
  std::shared_ptr<BookLock> lock = Obtain(workbook).lock;
  if (lock && lock->Covers(path)) return std::nullopt;
  if (std::optional<LockHolder> holder = Take(path, lock)) return holder;
  // Only the session that holds the book may clear what a killed save of it left: a
  // session that has it read-only could take a save under way in the holder's.
  if (lock) RemoveStaleTemporary(path);
  Obtain(workbook).lock = std::move(lock);
  return std::nullopt;
}

void XlsxWorkbookStore::Release(const Workbook& workbook) {
  if (Record* record = Find(workbook)) record->lock.reset();
}

std::optional<LockHolder> XlsxWorkbookStore::Take(const std::string& path, std::shared_ptr<BookLock>& lock) const {
  for (const Record& record : records_) {
    if (record.lock && !record.book.expired() && record.lock->Covers(path)) {
      lock = record.lock;
      return std::nullopt;
    }
  }
  BookLock::Attempt attempt = BookLock::Take(path);
  lock = std::move(attempt.lock);
  return attempt.held_by;
}

bool XlsxWorkbookStore::Exists(const std::string& path) const {
  std::error_code error;
  // A dangling symbolic link is still a file the save would replace.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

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
