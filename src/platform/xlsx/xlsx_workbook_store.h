// XlsxWorkbookStore is the application's WorkbookStore on real files: Open reads an
// Office Open XML workbook or template, Save writes one (atomically, see workbook_file.h).
// Like every store it neither names nor registers the workbook; the application does.
//
// It also remembers, per open workbook, the macro names the file said the book answers,
// so that the program can attach the macros' code when the application reports a loaded
// book, and writes the names back when the book is saved.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/workbook_store.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {

class XlsxWorkbookStore : public WorkbookStore {
 public:
  std::shared_ptr<Workbook> Open(const std::string& path, const SheetLimits& limits) override;
  void Save(Workbook& workbook, const std::string& path) override;
  bool Exists(const std::string& path) const override;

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
  };
  Record* Find(const Workbook& workbook);
  const Record* Find(const Workbook& workbook) const;
  Record& Obtain(const Workbook& workbook);

  std::vector<Record> records_;
};

}  // namespace platform
