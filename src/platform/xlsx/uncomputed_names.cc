// The names that lead to what the model cannot compute (see uncomputed_names.h).
#include "platform/xlsx/uncomputed_names.h"

#include <algorithm>
#include <map>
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

// A name as used from one sheet: a book-level name's own unqualified names are looked
// up from the sheet that uses it, so it may lead to such a call from one sheet and not
// from another. A sheet-level name is looked up from its own sheet alone.
using Use = std::pair<const Name*, const Worksheet*>;

Use UseOf(const Name& name, const Worksheet* from) { return {&name, name.IsSheetLevel() ? nullptr : from}; }

}  // namespace

UncomputedNames::UncomputedNames(Workbook& book) {
  const std::vector<std::shared_ptr<Name>> names = book.WorkbookNames().All();
  // Most books have no name that makes such a call: nothing more to find.
  if (std::none_of(names.begin(), names.end(),
                   [](const std::shared_ptr<Name>& name) { return CallsUncomputedFunction(name->Definition()); }))
    return;

  // Each name as used from each sheet, with the uses its formula's names lead to.
  struct Node {
    const Name* name;
    const Worksheet* from;
    std::vector<Use> leads_to;
    bool uncomputed = false;
  };
  std::map<Use, Node> nodes;
  const std::vector<std::shared_ptr<Worksheet>>& sheets = book.Worksheets();
  auto add = [&](const Name& name, const Worksheet* from) {
    Node node{&name, from, {}, CallsUncomputedFunction(name.Definition())};
    name.Definition().ForEachNameUse([&](const FormulaNameUse& use) {
      if (!use.workbook.empty()) return;  // another book's
      const Worksheet* look = from;
      if (!use.sheet.empty()) {
        look = book.FindWorksheet(use.sheet).get();
        if (look == nullptr) return;  // a name of another open book
      }
      if (std::shared_ptr<Name> target = book.ResolveName(use.name, look))
        node.leads_to.push_back(UseOf(*target, look));
    });
    nodes.emplace(UseOf(name, from), std::move(node));
  };
  for (const std::shared_ptr<Name>& name : names) {
    if (name->IsSheetLevel()) {
      add(*name, name->Parent().get());
    } else {
      for (const std::shared_ptr<Worksheet>& sheet : sheets) add(*name, sheet.get());
    }
  }
  // Marked until nothing more is: names that use each other in a circle are marked too
  // when one of them leads to such a call.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& [use, node] : nodes) {
      if (node.uncomputed) continue;
      node.uncomputed = std::any_of(node.leads_to.begin(), node.leads_to.end(), [&](const Use& target) {
        auto it = nodes.find(target);
        return it != nodes.end() && it->second.uncomputed;
      });
      changed = changed || node.uncomputed;
    }
  }
  for (const auto& [use, node] : nodes) {
    if (!node.uncomputed) continue;
    // A sheet's own name hides a book-level one of the same spelling there.
    const Worksheet* from = node.name->IsSheetLevel() ? node.name->Parent().get() : node.from;
    if (book.ResolveName(node.name->LocalName(), from).get() != node.name) continue;
    by_sheet_[ToLowerAscii(from->Name())].insert(ToLowerAscii(node.name->LocalName()));
  }
}

bool UncomputedNames::UsedBy(const Formula& formula, const std::string& sheet) const {
  if (by_sheet_.empty()) return false;
  bool used = false;
  formula.ForEachNameUse([&](const FormulaNameUse& use) {
    if (used || !use.workbook.empty()) return;
    auto names = by_sheet_.find(ToLowerAscii(use.sheet.empty() ? sheet : use.sheet));
    used = names != by_sheet_.end() && names->second.count(ToLowerAscii(use.name)) > 0;
  });
  return used;
}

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
