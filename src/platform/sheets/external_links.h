// The other books a book's formulas read ([Source.xlsx]Data!A1), as its file records them:
// where each book is, as the file wrote it, its sheets' names, its names, and the figures
// the formulas last read from it. While such a book is open in the session, formulas read
// it there; otherwise they read the figures recorded here. The model never opens, reads or
// fetches a linked book on its own: its path is kept as text, whatever it says (a relative
// path, an absolute one, a web address).
//
// A save records every book the formulas read, with the figures they read, so that the
// book opened alone shows what it showed.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/values/variant.h"

namespace platform {

// A name of a linked book, with its definition as that book wrote it ("=Data!$B$2");
// `sheet` is the index of the sheet it belongs to, or -1 for one of the whole book.
struct LinkedName {
  std::string name;
  std::string refers_to;
  int sheet = -1;
};

struct LinkedBook {
  // Where the book is, as the file wrote it ("Source.xlsx", "../2024/Source.xlsx",
  // "file:///C:/Books/Source.xlsx", "https://example.com/Source.xlsx").
  std::string target;
  // The book's file name, by which formulas name it ("Source.xlsx").
  std::string name;
  std::vector<std::string> sheets;
  // Per sheet, its figures recorded by (row, column); a cell not recorded reads as empty.
  std::vector<std::map<std::pair<int, int>, Variant>> figures;
  std::vector<LinkedName> names;
  // The file's record of the book could not be read: the formulas that read it keep the
  // figures the file gives them, and a save writes the record back as it was (`kept_part`,
  // `kept_relationships`: the texts of its part and of the part's relationships, empty
  // for one the file lacked), so that the book reads back as it did.
  bool damaged = false;
  std::string kept_part;
  std::string kept_relationships;

  // The index of the sheet named `sheet` (without regard to case), or -1.
  int SheetIndex(const std::string& sheet) const;
  // The figure recorded for a cell; Empty for one not recorded.
  Variant Figure(int sheet, int row, int column) const;
};

// The file name a link's target names: what follows its last "/" or "\" ("Source.xlsx"
// for "file:///C:\Books\Source.xlsx"). A web address's query and fragment are no part of it.
std::string LinkedBookName(std::string_view target);

// The book of `links` that formulas name `name` (without regard to case), or null.
const LinkedBook* FindLinkedBook(const std::vector<LinkedBook>& links, const std::string& name);

}  // namespace platform
