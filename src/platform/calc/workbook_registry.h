// A WorkbookRegistry is the list of open workbooks that formulas can reach by name: a
// reference such as '[Budget 2024.xlsx]Cash'!$A$1 is resolved here, comparing the file
// name without regard to case, as the host does. The application keeps one for its
// Workbooks collection; the calculation engine only reads it. A workbook that is not in
// the registry is closed as far as formulas are concerned: references to it give #REF!,
// unless the book that holds them links to it (Workbook::Links): they read the figures
// its file recorded.
//
// The registry holds the workbooks by shared_ptr, in the order they were added, and is
// each listed book's OpenWorkbooks, so names and validation lists of one book reach the
// others.
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sheets/workbook.h"

namespace platform {

class WorkbookRegistry : public OpenWorkbooks {
 public:
  WorkbookRegistry() = default;
  ~WorkbookRegistry() override;
  WorkbookRegistry(const WorkbookRegistry&) = delete;
  WorkbookRegistry& operator=(const WorkbookRegistry&) = delete;

  // Adding a workbook twice keeps one entry.
  void Add(const std::shared_ptr<Workbook>& book);
  void Remove(const Workbook& book);
  // The open workbook whose Name() is `name` (case-insensitive), or null. A closed
  // workbook is never found, even while it is still listed.
  std::shared_ptr<Workbook> Find(const std::string& name) const;
  std::shared_ptr<Workbook> FindOpen(const std::string& name) const override { return Find(name); }
  std::vector<std::shared_ptr<Workbook>> AllOpen() const override { return books_; }
  bool Contains(const Workbook& book) const;
  const std::vector<std::shared_ptr<Workbook>>& Books() const { return books_; }

 private:
  std::vector<std::shared_ptr<Workbook>> books_;
};

}  // namespace platform
