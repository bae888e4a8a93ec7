// XlsxWorkbookStore is the application's WorkbookStore on real files: Open reads an
// Office Open XML workbook or template, Save writes one (atomically, see workbook_file.h).
// Like every store it neither names nor registers the workbook; the application does.
//
// A book opened from a file (Hold, then Open) or saved to one holds that file's BookLock
// while it is open (book_lock.h): another session that opens the file is told, and a save
// to a file another session holds is refused with HostError 1004, "Cannot save the
// workbook as 'PATH': it is locked for editing by another session (alice, process
// 1234).". Two books of one store that come to hold one file (a Save As onto another open
// book's file) share its lock. Taking a file's lock clears what killed saves of it left
// (RemoveStaleTemporary); a session that has the file read-only leaves them.
//
// Each book remembers the identity of the file it was read from or last written to
// (FileIdentity in files.h), taken before the read and after the write, and the name it
// was read or written under. A save to that file when its identity has changed since (a
// session that took the book while its lock file was gone saved it, another program
// replaced it), or under that name when it now leads to another file (another program
// put a symbolic link to another book there), raises FileChangedError, "Cannot save the
// workbook as 'PATH': the file has been changed by another session since this session
// opened or saved it.", and writes nothing. A change of the file's mode alone is none, and
// so is a name that leads to the very file read or written, moved since (the file moved
// into another folder, a link to it put at its name).
//
// A store made for a program writes, with each save, the program's name and version and
// the time of its clock into the document properties a book kept from its file
// (SaveStamp); a store made without one names no program and no time there.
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
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {

class XlsxWorkbookStore : public WorkbookStore {
 public:
  XlsxWorkbookStore() = default;
  // `clock` must outlive the store.
  XlsxWorkbookStore(std::string program, ComponentVersion version, Clock& clock)
      : program_(std::move(program)), version_(version), clock_(&clock) {}

  std::shared_ptr<Workbook> Open(const std::string& path, const SheetLimits& limits) override;
  void Save(Workbook& workbook, const std::string& path) override;
  bool Exists(const std::string& path) const override;
  // One file: the same device and inode.
  bool SameFile(const std::string& a, const std::string& b) const override;
  // IsReadOnlyFile (files.h): the file's read-only mark, for root too.
  bool IsReadOnly(const std::string& path) const override;
  FileHold Hold(const std::string& path) override;
  void AcceptChangedFile(const Workbook& workbook, const std::string& path) override;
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
    std::shared_ptr<BookLock> lock;        // of the file the book was opened from or saved to
    std::string name;                      // the path it was opened from or saved to
    std::string file;                      // that path's file, symbolic links followed
    std::optional<FileIdentity> identity;  // of `file` as the book read or last wrote it
  };
  // Into `lock`, the lock of `path`: one a book of this store holds already, or taken now.
  // What holds it or stands in the way instead, when something does.
  FileHold Take(const std::string& path, std::shared_ptr<BookLock>& lock) const;
  // Raises FileChangedError when `file` is the one `record` read or wrote and has changed,
  // or when `path` is the name `record` read or wrote and now leads to another file than
  // the one it read or wrote.
  static void RefuseChangedFile(const Record& record, const std::string& file, const std::string& path);
  Record* Find(const Workbook& workbook);
  const Record* Find(const Workbook& workbook) const;
  Record& Obtain(const Workbook& workbook);

  std::string program_;
  std::optional<ComponentVersion> version_;
  Clock* clock_ = nullptr;
  std::vector<Record> records_;
  std::shared_ptr<BookLock> held_;  // taken by Hold for the next Open
};

}  // namespace platform
