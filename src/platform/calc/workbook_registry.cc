/*
 * Keeps the open workbooks as shared pointers in the order they were added and registers itself as
 * each one's OpenWorkbooks. Find matches names without regard to case and skips closed books.
 */
#include "platform/calc/workbook_registry.h"

#include <algorithm>

#include "platform/sheets/workbook.h"
#include "platform/values/case_fold.h"
#include "platform/values/text.h"

namespace platform {

WorkbookRegistry::~WorkbookRegistry() {
  // Only books that still point at this registry are detached, so a book since given another
  // OpenWorkbooks keeps it.
  for (const auto& book : books_)
    if (book->GetOpenWorkbooks() == this) book->SetOpenWorkbooks(nullptr);
}

void WorkbookRegistry::Add(const std::shared_ptr<Workbook>& book) {
  if (!book || Contains(*book)) return;
  books_.push_back(book);
  book->SetOpenWorkbooks(this);
}

void WorkbookRegistry::Remove(const Workbook& book) {
  std::erase_if(books_, [&](const std::shared_ptr<Workbook>& b) {
    if (b.get() != &book) return false;
    if (b->GetOpenWorkbooks() == this) b->SetOpenWorkbooks(nullptr);
    return true;
  });
}

std::shared_ptr<Workbook> WorkbookRegistry::Find(const std::string& name) const {
  // The scan runs in the order the books were added: if two open books match once case is folded,
  // the earlier one is returned.
  for (const auto& book : books_)
    if (!book->IsClosed() && EqualsFoldingCase(book->Name(), name)) return book;
  return nullptr;
}

bool WorkbookRegistry::Contains(const Workbook& book) const {
  return std::any_of(books_.begin(), books_.end(), [&](const auto& b) { return b.get() == &book; });
}

}  // namespace platform
