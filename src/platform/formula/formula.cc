// A formula's tree and what a Formula reads off it: the references and names it mentions,
// whether it is a constant or calls SUBTOTAL. Parsing, rendering and rewriting have files
// of their own.
#include "platform/formula/formula.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/formula/formula_ast.h"
#include "platform/formula/formula_tree.h"

namespace platform {
namespace {

using formula_internal::NodePtr;
using formula_internal::ShiftedArea;
using formula_internal::Walk;

}  // namespace

// Frees the tree without nesting one destructor call inside another: children move onto a local
// stack, and each node whose only owner is that stack gives up its own children before it is
// destroyed, so it hits the early return at the top.
FormulaNode::~FormulaNode() {
  if (children.empty()) return;
  std::vector<NodePtr> pending = std::move(children);
  while (!pending.empty()) {
    NodePtr node = std::move(pending.back());
    pending.pop_back();
    // A node another formula still holds is left whole; the last owner frees it.
    if (node && node.use_count() == 1) {
      for (NodePtr& child : node->children) pending.push_back(std::move(child));
      node->children.clear();
    }
  }
}

// Union renders as a comma and Intersection as a single space; "?" is returned only for a value
// outside the listed enumerators.
const char* BinaryOperatorText(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::Power: return "^";
    case BinaryOperator::Multiply: return "*";
    case BinaryOperator::Divide: return "/";
    case BinaryOperator::Add: return "+";
    case BinaryOperator::Subtract: return "-";
    case BinaryOperator::Concatenate: return "&";
    case BinaryOperator::Equal: return "=";
    case BinaryOperator::NotEqual: return "<>";
    case BinaryOperator::Less: return "<";
    case BinaryOperator::LessEqual: return "<=";
    case BinaryOperator::Greater: return ">";
    case BinaryOperator::GreaterEqual: return ">=";
    case BinaryOperator::Range: return ":";
    case BinaryOperator::Union: return ",";
    case BinaryOperator::Intersection: return " ";
  }
  return "?";
}

// A new Tree starts with one owner, which tree_ adopts without adding a count.
Formula::Formula(std::shared_ptr<const FormulaNode> root) : tree_(new Tree(std::move(root))) {}

// The opaque node has no children, so reference, name and SUBTOTAL walks find nothing in it.
Formula Formula::Opaque(std::string_view text) {
  auto node = std::make_shared<FormulaNode>();
  node->kind = FormulaNodeKind::Opaque;
  node->text = std::string(text);
  return Formula(std::move(node));
}

bool Formula::IsOpaque() const { return Root().kind == FormulaNodeKind::Opaque; }

// Builds a fresh Tree around the same root rather than marking this one, because the flags and
// block live in the Tree and every copy sharing it would otherwise change too.
Formula Formula::InBlock(FormulaBlockPlace place) const {
  Formula held(tree_->root, row_shift_, column_shift_);
  held.tree_->value_kept = true;
  held.tree_->block = std::make_unique<const FormulaBlockPlace>(std::move(place));
  return held;
}

// A new Tree for the same reason as InBlock; the row and column shifts carry over unchanged.
Formula Formula::WithValueKept() const {
  Formula kept(tree_->root, row_shift_, column_shift_);
  kept.tree_->value_kept = true;
  return kept;
}

Formula Formula::WithValueKeptForLinks() const {
  Formula kept = WithValueKept();
  kept.tree_->kept_for_links = true;
  return kept;
}

// Delegates to the one-argument constructor, so the result never shares this formula's Tree, only
// its root node.
Formula::Formula(std::shared_ptr<const FormulaNode> root, int row_shift, int column_shift) : Formula(std::move(root)) {
  row_shift_ = row_shift;
  column_shift_ = column_shift;
}

// Applies this formula's row and column shifts to the tree's stored reference, so formulas sharing
// one tree each get their own cells.
Area Formula::AreaOf(const ReferenceData& reference) const {
  return ShiftedArea(reference, {row_shift_, column_shift_});
}

// A #REF! reference reports its stored area unshifted; any other reference is shifted through
// AreaOf.
void Formula::ForEachReference(const std::function<void(const FormulaReference&)>& visit) const {
  Walk(Root(), [&](const FormulaNode& node) {
    if (node.kind != FormulaNodeKind::Reference) return;
    visit(FormulaReference{node.reference.workbook, node.reference.sheet,
                           node.reference.is_ref_error ? node.reference.area : AreaOf(node.reference),
                           node.reference.is_ref_error});
  });
}

// Gives only the bare name text; ForEachNameUse also gives the workbook and sheet qualifiers.
void Formula::ForEachName(const std::function<void(const std::string& name)>& visit) const {
  Walk(Root(), [&](const FormulaNode& node) {
    if (node.kind == FormulaNodeKind::Name) visit(node.text);
  });
}

void Formula::ForEachNameUse(const std::function<void(const FormulaNameUse&)>& visit) const {
  Walk(Root(), [&](const FormulaNode& node) {
    if (node.kind == FormulaNodeKind::Name) visit(FormulaNameUse{node.name_workbook, node.name_sheet, node.text});
  });
}

// The walk always covers the whole tree, so a SUBTOTAL nested at any depth counts.
bool Formula::IsSubtotal() const {
  bool found = false;
  Walk(Root(), [&](const FormulaNode& node) {
    if (node.kind == FormulaNodeKind::Function && node.text == "SUBTOTAL") found = true;
  });
  return found;
}

// Only the root is checked: =-1.5 (a Unary over a Number) counts, but =1+2 falls to the default
// case and is not constant.
bool Formula::IsConstant() const {
  const FormulaNode* node = &Root();
  if (node->kind == FormulaNodeKind::Unary && node->children[0]->kind == FormulaNodeKind::Number) return true;
  switch (node->kind) {
    case FormulaNodeKind::Number:
    case FormulaNodeKind::String:
    case FormulaNodeKind::Boolean:
    case FormulaNodeKind::Error: return true;
    default: return false;
  }
}

}  // namespace platform
