#include "platform/calc/workbook_registry.h"

#include <algorithm>

#include "platform/sheets/workbook.h"
#include "platform/values/text.h"

namespace platform {

void WorkbookRegistry::Add(const std::shared_ptr<Workbook>& book) {
  if (book && !Contains(*book)) books_.push_back(book);
}

void WorkbookRegistry::Remove(const Workbook& book) {
  std::erase_if(books_, [&](const std::shared_ptr<Workbook>& b) { return b.get() == &book; });
}

std::shared_ptr<Workbook> WorkbookRegistry::Find(const std::string& name) const {
  const std::string wanted = ToLowerAscii(name);
  for (const auto& book : books_)
    if (!book->IsClosed() && ToLowerAscii(book->Name()) == wanted) return book;
  return nullptr;
}

bool WorkbookRegistry::Contains(const Workbook& book) const {
  return std::any_of(books_.begin(), books_.end(), [&](const auto& b) { return b.get() == &book; });
}

}  // namespace platform
