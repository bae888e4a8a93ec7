// What the parser, the renderers and the rewriting of formulas share about a formula's
// tree: how a shared tree's references shift, the order of an area's corners, the
// walk over a tree that keeps its own stack, and the error literals. Internal to
// platform/formula; other layers use formula.h and formula_ast.h.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/formula/formula_ast.h"

namespace platform::formula_internal {

using NodePtr = std::shared_ptr<FormulaNode>;

inline constexpr std::string_view kErrorLiterals[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",
                                                      "#NAME?", "#NUM!",   "#N/A"};

inline std::string_view ErrorLiteral(CellError error) { return kErrorLiterals[static_cast<int>(error)]; }

// Keeps an area's corners in order, swapping the absolute flags with them.
inline void Normalize(ReferenceData* ref) {
  if (ref->area.top > ref->area.bottom) {
    std::swap(ref->area.top, ref->area.bottom);
    std::swap(ref->top_absolute, ref->bottom_absolute);
  }
  if (ref->area.left > ref->area.right) {
    std::swap(ref->area.left, ref->area.right);
    std::swap(ref->left_absolute, ref->right_absolute);
  }
}

// How far a formula's relative references lie from those of the tree it uses.
struct Shift {
  int rows = 0;
  int columns = 0;
};

// The cells a reference of a tree means in a formula shifted by `shift`: its relative
// coordinates move, in the directions the reference's shape moves in at all.
inline Area ShiftedArea(const ReferenceData& ref, Shift shift) {
  Area a = ref.area;
  if (ref.shape != ReferenceShape::Columns) {
    if (!ref.top_absolute) a.top += shift.rows;
    if (!ref.bottom_absolute) a.bottom += shift.rows;
  }
  if (ref.shape != ReferenceShape::Rows) {
    if (!ref.left_absolute) a.left += shift.columns;
    if (!ref.right_absolute) a.right += shift.columns;
  }
  return a;
}

// Visits every node in written order (a node before its children, children left to right),
// with its own stack: a long chain of operators makes a deep tree.
template <typename Node, typename Visit>
void WalkNodes(Node& root, const Visit& visit) {
  std::vector<Node*> pending{&root};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    visit(*node);
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) pending.push_back(child->get());
  }
}

template <typename Visit>
void Walk(const FormulaNode& node, const Visit& visit) {
  WalkNodes<const FormulaNode>(node, visit);
}

template <typename Visit>
void WalkMutable(FormulaNode& node, const Visit& visit) {
  WalkNodes<FormulaNode>(node, visit);
}

}  // namespace platform::formula_internal
