/*
 * Keeps in-memory "files" as factories keyed by exact path. Open builds a fresh workbook from the
 * factory, and Save only records the path and book name, refusing paths listed in read_only.
 * Exists counts registered and saved paths alike, and every failure raises HostError with
 * kErrObjectModel.
 */
#include "platform/app/workbook_store.h"

#include <algorithm>

#include "platform/sheets/workbook.h"
#include "platform/values/host_error.h"

namespace platform {

std::string FileNotFoundMessage(const std::string& path) {
  return "'" + path +
         "' could not be found. Check the spelling of the file name, and verify that the file location is "
         "correct.";
}

// Registering a path again replaces its earlier factory.
void MemoryWorkbookStore::AddFile(const std::string& path, Factory make) { files_[path] = std::move(make); }

std::shared_ptr<Workbook> MemoryWorkbookStore::Open(const std::string& path, const SheetLimits& limits) {
  auto found = files_.find(path);
  if (found == files_.end()) throw HostError(kErrObjectModel, FileNotFoundMessage(path));
  std::shared_ptr<Workbook> book = found->second(limits);
  // A factory that returns null fails the way an unreadable file does.
  if (!book) throw HostError(kErrObjectModel, "Cannot open '" + path + "'.");
  return book;
}

void MemoryWorkbookStore::Save(Workbook& workbook, const std::string& path) {
  if (IsReadOnly(path)) {
    throw HostError(kErrObjectModel, "Cannot access read-only document '" + path + "'.");
  }
  saves.push_back(path + " <- " + workbook.Name());
  // Only Exists consults saved paths, so Open still finds just registered factories.
  saved_paths_.insert(path);
}

bool MemoryWorkbookStore::IsReadOnly(const std::string& path) const {
  // Exact, case-sensitive match by linear scan.
  return std::find(read_only.begin(), read_only.end(), path) != read_only.end();
}

bool MemoryWorkbookStore::Exists(const std::string& path) const {
  return files_.count(path) != 0 || saved_paths_.count(path) != 0;
}

}  // namespace platform
