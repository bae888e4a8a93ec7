// The defined names of a book being read whose formulas lead to a call the model cannot
// compute (FindUncomputedCall), in their own formula or through the names it uses: a
// cell formula that uses such a name would show an error the book never held, so it
// keeps the figure the file gives it, as a formula that makes the call itself does
// (KeptFormulaKind says why a formula read is kept, naming it for the notice at open).
// Found the same way, the names whose formulas lead to what the file's links do not hold
// (LinkGaps) keep the figures of the formulas that use them, as a formula naming such a
// link itself does.
//
// Found once per book, after its names are defined and before its cells are read, so
// that a book of many formulas and many names pays one look at each name, not one per
// cell, and names that use each other cost what their uses number, however they chain.
// A name is looked up as the evaluator looks it up: from the sheet it is used on (its
// own name first, then the book's), or from the sheet that qualifies it; a book-level
// name's own unqualified names from the sheet that uses it. A name of another book leads
// to no such call here.
//
// Internal to the reader. Built on the book's thread; the threads that decode sheets only
// read it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/formula/formula.h"

namespace platform {
class Name;
class Workbook;
class Worksheet;
}  // namespace platform

namespace platform::xlsx::internal {

class UncomputedNames {
 public:
  UncomputedNames() = default;  // a book without such names
  explicit UncomputedNames(Workbook& book);
  // The names whose own formula `leads` there, and those that use them.
  UncomputedNames(Workbook& book, const std::function<bool(const Formula&)>& leads);

  // True when `formula`, standing on the sheet named `sheet`, uses such a name.
  bool UsedBy(const Formula& formula, const std::string& sheet) const;

 private:
  // A name as used from a sheet: from the sheet that uses it where that matters (a
  // book-level name whose formula uses names unqualified, which are looked up from that
  // sheet), else from none.
  using Use = std::pair<const Name*, const Worksheet*>;
  struct UseHash {
    size_t operator()(const Use& use) const;
  };
  Use UseOf(const Name& name, const Worksheet* from) const;
  // The name `name` as a formula on `from` (null: no sheet) sees it; null when none.
  const Name* Resolve(const Worksheet* from, const std::string& name) const;

  // Names and sheets by their names in lower case, as the book finds them; filled only for
  // a book with a name that calls what the model cannot compute.
  std::unordered_map<std::string, const Worksheet*> sheets_;
  std::unordered_map<std::string, const Name*> book_names_;
  std::map<std::pair<const Worksheet*, std::string>, const Name*> sheet_names_;
  std::unordered_set<const Name*> per_sheet_;    // looked up per sheet (UseOf)
  std::unordered_set<Use, UseHash> uncomputed_;  // the uses that lead to such a call
};

// The kind of kept formula (UnkeptKind) `formula`, read from a file on the sheet named
// `sheet`, is: one that calls a function the model does not compute, CELL in a form it
// does not compute, or a name that leads to either; none when the model computes it.
std::optional<size_t> KeptFormulaKind(const Formula& formula, const std::string& sheet, const UncomputedNames& names);

}  // namespace platform::xlsx::internal
