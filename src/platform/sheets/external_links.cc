#include "platform/sheets/external_links.h"

#include "platform/formula/reference.h"
#include "platform/values/text.h"

namespace platform {

int LinkedBook::SheetIndex(const std::string& sheet) const {
  for (size_t i = 0; i < sheets.size(); ++i)
    if (SameSheetName(sheets[i], sheet)) return static_cast<int>(i);
  return -1;
}

Variant LinkedBook::Figure(int sheet, int row, int column) const {
  if (sheet < 0 || static_cast<size_t>(sheet) >= figures.size()) return Variant();
  const auto& cells = figures[static_cast<size_t>(sheet)];
  auto it = cells.find({row, column});
  return it != cells.end() ? it->second : Variant();
}

std::string LinkedBookName(std::string_view target) {
  if (target.find("://") != std::string_view::npos) target = target.substr(0, target.find_first_of("?#"));
  const size_t slash = target.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

const LinkedBook* FindLinkedBook(const std::vector<LinkedBook>& links, const std::string& name) {
  for (const LinkedBook& book : links)
    if (EqualsIgnoringCase(book.name, name)) return &book;
  return nullptr;
}

}  // namespace platform
