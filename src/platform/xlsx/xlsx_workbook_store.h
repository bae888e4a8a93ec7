// XlsxWorkbookStore is the application's WorkbookStore on real files: Open reads an
// Office Open XML workbook or template, Save writes one (atomically, see workbook_file.h).
// Like every store it neither names nor registers the workbook; the application does.
//
// A book opened from a file (Hold) or saved to one holds that file's BookLock while it is
// open (book_lock.h): another session that opens the file is told, and a save to a file
// another session holds is refused with HostError 1004, "Cannot save the workbook as
// 'PATH': it is locked for editing by another session (alice, process 1234).". Two
// books of one store that come to hold one file (a Save As onto another open book's
// file) share its lock. Taking a file's lock clears what killed saves of it left
// (RemoveStaleTemporary); a session that has the file read-only leaves them.
//
// It also remembers, per open workbook, the macro names the file said the book answers,
// so that the program can attach the macros' code when the application reports a loaded
// book, and writes the names back when the book is saved.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/workbook_store.h"
#include "platform/system/book_lock.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {

class XlsxWorkbookStore : public WorkbookStore {
 public:
  std::shared_ptr<Workbook> Open(const std::string& path, const SheetLimits& limits) override;
  void Save(Workbook& workbook, const std::string& path) override;
  bool Exists(const std::string& path) const override;
  std::optional<LockHolder> Hold(const Workbook& workbook, const std::string& path) override;
  void Release(const Workbook& workbook) override;

  // The macro names of a workbook: as read from its file, or as set since.
  std::vector<std::string> MacroNames(const Workbook& workbook) const;
  void SetMacroNames(const Workbook& workbook, std::vector<std::string> names);
  // What the last Open of this workbook could not take (see LoadedWorkbook::warnings).
  std::vector<std::string> Warnings(const Workbook& workbook) const;

 private:
  struct Record {
    std::weak_ptr<Workbook> book;
    std::vector<std::string> macro_names;
    std::vector<std::string> warnings;
    std::shared_ptr<BookLock> lock;  // of the file the book was opened from or saved to
  };
  // Into `lock`, the lock of `path`: one a book of this store holds already, or taken now.
  // The session that holds it instead, when another does.
  std::optional<LockHolder> Take(const std::string& path, std::shared_ptr<BookLock>& lock) const;
  Record* Find(const Workbook& workbook);
  const Record* Find(const Workbook& workbook) const;
  Record& Obtain(const Workbook& workbook);

  std::vector<Record> records_;
};

}  // namespace platform
