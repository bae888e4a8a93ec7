// What the property test's user changed on a Breakdown's table (typing, highlighting) and
// has not yet seen saved back, and the check after each Save Back that every such edit is
// in the book or that its row was named to the user. An edit whose row lost its link to
// the book (its ID, account name, source sheet or source row cell was changed) is no
// longer followed: such a row has no transaction to write.
//
// Not thread-safe.
#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/sheets/workbook.h"
#include "platform/values/variant.h"

namespace velmora {

class BreakdownEdits {
 public:
  // The table cells of the workbook's visible Breakdown sheets, by sheet name.
  using Tables = std::map<std::string, platform::Variant>;
  static Tables Take(platform::Workbook& breakdown);

  // The cells that differ between `before` and the workbook now are edits to follow.
  void Track(const Tables& before, platform::Workbook& breakdown);
  // Before a Save Back of the workbook: what each followed edit holds now.
  void Prepare(platform::Workbook& breakdown);
  // After it, with the messages the user was shown (RandomUser::Shown()): a failure for
  // each edit neither in `book` nor named. An edit is looked for in its transaction's row
  // on the data sheet its account has now, as Save Back writes it. Edits found in the book
  // are no longer followed. The edits of a sheet whose question the user answered No are
  // no longer followed either: the user declined them. The question names no sheet, so it
  // is told by the order of the run; a sheet that may own a question answered No is taken
  // as declined, so that an edit is checked only when it was surely offered with Yes. A
  // run answered Cancel, or that failed, checks nothing.
  void Check(platform::Workbook& book, const std::vector<std::string>& shown, std::vector<std::string>& failures);
  // The Breakdown workbook the edits were made in ("" when none are followed).
  const std::string& Workbook() const { return workbook_; }
  void Clear();

 private:
  struct Cell {
    std::string sheet;
    long row = 0, column = 0;
    bool operator<(const Cell& o) const { return std::tie(sheet, row, column) < std::tie(o.sheet, o.row, o.column); }
  };
  // A followed edit as the Breakdown holds it before the Save Back.
  struct Seen {
    Cell cell;
    platform::Variant value;
    std::string id, account;
    int field = 0;
  };

  std::string workbook_;
  std::set<Cell> edits_;
  std::set<std::pair<std::string, long>> unlinked_;  // rows whose link cells were changed
  std::vector<Seen> seen_;
  std::vector<std::string> sheets_;  // the Breakdown sheets in the order a Save Back asks about them
};

}  // namespace velmora
