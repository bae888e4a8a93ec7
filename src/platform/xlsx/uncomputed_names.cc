// The names that lead to what the model cannot compute (see uncomputed_names.h).
#include "platform/xlsx/uncomputed_names.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/formula/evaluate.h"
#include "platform/sheets/names.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/text.h"
#include "platform/xlsx/unkept_content.h"

namespace platform::xlsx::internal {

namespace {

// True when the name's definition uses at least one name with neither a book nor a sheet
// qualifier. Such a book-level name resolves differently on each sheet, so the constructor tracks
// it per sheet.
bool UsesUnqualifiedNames(const Name& name) {
  bool uses = false;
  name.Definition().ForEachNameUse(
      [&](const FormulaNameUse& use) { uses = uses || (use.workbook.empty() && use.sheet.empty()); });
  return uses;
}

}  // namespace

// Combines the two pointer hashes. A use that is not tracked per sheet carries a null sheet, so
// all its uses hash alike.
size_t UncomputedNames::UseHash::operator()(const Use& use) const {
  return std::hash<const void*>{}(use.first) * 31 + std::hash<const void*>{}(use.second);
}

UncomputedNames::UncomputedNames(Workbook& book) : UncomputedNames(book, CallsUncomputedFunction) {}

// Works in three passes. It first marks the names whose own formula leads there, then indexes
// sheets and names by lower-case name and records who uses each use, and finally spreads the mark
// from each marked use to its users.
UncomputedNames::UncomputedNames(Workbook& book, const std::function<bool(const Formula&)>& leads) {
  const std::vector<std::shared_ptr<Name>> names = book.WorkbookNames().All();
  std::unordered_set<const Name*> leading;  // those whose own formula leads there
  for (const std::shared_ptr<Name>& name : names)
    if (leads(name->Definition())) leading.insert(name.get());
  // Most books have no such name: nothing more to find.
  if (leading.empty()) return;

  // This is reached only when some name leads there. A book without such names leaves every map
  // empty, and UsedBy then returns false at once.
  for (const std::shared_ptr<Worksheet>& sheet : book.Worksheets()) sheets_[ToLowerAscii(sheet->Name())] = sheet.get();
  for (const std::shared_ptr<Name>& name : names) {
    if (name->IsSheetLevel())
      sheet_names_[{name->Parent().get(), ToLowerAscii(name->LocalName())}] = name.get();
    else
      book_names_[ToLowerAscii(name->LocalName())] = name.get();
    if (!name->IsSheetLevel() && UsesUnqualifiedNames(*name)) per_sheet_.insert(name.get());
  }

  // Each name as used from each sheet where that matters, with the uses that lead to it.
  std::unordered_map<Use, std::vector<Use>, UseHash> used_by;
  std::vector<Use> pending;
  // Records one use of `name` as seen from `from`; if the name leads there itself, the use is
  // marked and queued once. Each name it uses is resolved from the qualifying sheet, or else from
  // the name's own sheet for a sheet-level name, or else from `from`. The target's use then lists
  // this use as a user.
  auto add = [&](const Name& name, const Worksheet* from) {
    const Use self = UseOf(name, from);
    if (leading.count(&name) > 0 && uncomputed_.insert(self).second) pending.push_back(self);
    name.Definition().ForEachNameUse([&](const FormulaNameUse& use) {
      if (!use.workbook.empty()) return;  // another book's
      const Worksheet* look = name.IsSheetLevel() ? name.Parent().get() : from;
      if (!use.sheet.empty()) {
        auto sheet = sheets_.find(ToLowerAscii(use.sheet));
        if (sheet == sheets_.end()) return;  // a name of another open book
        look = sheet->second;
      }
      if (const Name* target = Resolve(look, use.name)) used_by[UseOf(*target, look)].push_back(self);
    });
  };
  // A per-sheet name is added once from each sheet, so a book of three sheets gives it three uses,
  // each resolved on its own.
  for (const std::shared_ptr<Name>& name : names) {
    if (!per_sheet_.count(name.get())) {
      add(*name, nullptr);
    } else {
      for (const auto& [key, sheet] : sheets_) add(*name, sheet);
    }
  }
  // Every use that leads to one found, once each: names that use each other in a circle
  // are found too when one of them leads to such a call.
  while (!pending.empty()) {
    // The insert's result keeps each use queued at most once, so names that use each other in a
    // circle still end the loop.
    const Use found = pending.back();
    pending.pop_back();
    auto users = used_by.find(found);
    if (users == used_by.end()) continue;
    for (const Use& user : users->second)
      if (uncomputed_.insert(user).second) pending.push_back(user);
  }
}

// Drops the sheet for a name not tracked per sheet, so all its uses share one key.
UncomputedNames::Use UncomputedNames::UseOf(const Name& name, const Worksheet* from) const {
  return {&name, per_sheet_.count(&name) ? from : nullptr};
}

// A sheet-level name on `from` wins over a book-level name, with case ignored: "yr" used on S
// finds S's Yr before the book's Yr.
const Name* UncomputedNames::Resolve(const Worksheet* from, const std::string& name) const {
  const std::string key = ToLowerAscii(name);
  if (from != nullptr) {
    auto local = sheet_names_.find({from, key});
    if (local != sheet_names_.end()) return local->second;
  }
  auto global = book_names_.find(key);
  return global != book_names_.end() ? global->second : nullptr;
}

// An unqualified use is looked up from `sheet`, a qualified one from its own sheet. Other books'
// names and unknown sheets count as not leading there, and once one use is found the rest are
// skipped.
bool UncomputedNames::UsedBy(const Formula& formula, const std::string& sheet) const {
  if (uncomputed_.empty()) return false;
  bool used = false;
  formula.ForEachNameUse([&](const FormulaNameUse& use) {
    if (used || !use.workbook.empty()) return;
    auto from = sheets_.find(ToLowerAscii(use.sheet.empty() ? sheet : use.sheet));
    if (from == sheets_.end()) return;
    const Name* name = Resolve(from->second, use.name);
    used = name != nullptr && uncomputed_.count(UseOf(*name, from->second)) > 0;
  });
  return used;
}

// A call made directly is checked before names, so a formula that does both is reported with the
// call's kind.
std::optional<size_t> KeptFormulaKind(const Formula& formula, const std::string& sheet, const UncomputedNames& names) {
  switch (FindUncomputedCall(formula)) {
    case UncomputedCall::Function: return UnkeptKind("formulas with functions the model does not compute");
    case UncomputedCall::CellForm: return UnkeptKind("formulas with forms of CELL the model does not compute");
    case UncomputedCall::None: break;
  }
  if (names.UsedBy(formula, sheet)) return UnkeptKind("formulas with names whose formulas the model does not compute");
  return std::nullopt;
}

}  // namespace platform::xlsx::internal
