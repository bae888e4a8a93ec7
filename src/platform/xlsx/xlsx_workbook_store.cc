#include "platform/xlsx/xlsx_workbook_store.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/sheets/workbook.h"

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
  WriteWorkbookFile(workbook, path, options);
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
