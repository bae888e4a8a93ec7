// Reading a book's table of shared strings, the texts its cells show by number. The part
// is read a block at a time and parsed a run of items at a time, so that only what the
// strings themselves hold stays: a text longer than a cell can hold is refused as soon as
// its item has been read, a part that holds more strings than its book's sheets could
// show as soon as it has, and no stretch of the part longer than an item can be is ever
// kept. A part the runs would not read as the whole does (comments or CDATA among its
// items, another encoding) is parsed whole.
//
// Internal to the reader; runs on the book's thread before any sheet is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/values/variant.h"
#include "platform/xlsx/package_xml.h"

namespace platform::xlsx::internal {

struct SharedStrings {
  // The texts in the part's order. Empty texts share one value, so that a table of many
  // costs no allocation for each.
  std::vector<Variant> strings;
  // 1 for a string whose item has runs of its own formatting; empty when none has.
  std::vector<char> rich;
  // 1 for a string whose bytes were not all UTF-8, held with U+FFFD for those that were
  // not; empty when none was.
  std::vector<char> not_utf8;
};

// The strings of `part`; `main_part` is the workbook's part, whose sheets bound how many
// strings the table may hold. Throws CorruptFile for a table no sheet could show.
SharedStrings ReadSharedStrings(const Package& package, const std::string& main_part, const std::string& part);

// Copies of `strings` for sheets decoded on several threads at once, each sheet taking its
// strings from one copy (CellReadContext::string_copies). Only short texts are copied:
// they are the ones many cells show, and a copy of one costs little. A long text (and the
// empty one) stays held once, by every copy.
std::vector<std::vector<Variant>> CopiesOfSharedStrings(const std::vector<Variant>& strings);

}  // namespace platform::xlsx::internal
