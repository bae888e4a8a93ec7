// Rewriting formulas: following a structural change of the workbook, moving a formula as a
// copy does, and sharing one tree between formulas that differ only by where they stand.
#include "platform/formula/formula.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/formula/formula_ast.h"
#include "platform/formula/formula_tree.h"
#include "platform/values/case_fold.h"
#include "platform/values/text.h"

namespace platform {
namespace {

using formula_internal::NodePtr;
using formula_internal::Normalize;
using formula_internal::Shift;
using formula_internal::ShiftedArea;
using formula_internal::Walk;
using formula_internal::WalkMutable;

// Copying keeps its own stack: a long chain of operators makes a deep tree.
NodePtr Clone(const FormulaNode& node) {
  auto root = std::make_shared<FormulaNode>(node);
  std::vector<FormulaNode*> pending{root.get()};
  while (!pending.empty()) {
    FormulaNode* copy = pending.back();
    pending.pop_back();
    for (auto& child : copy->children) {
      child = std::make_shared<FormulaNode>(*child);
      pending.push_back(child.get());
    }
  }
  return root;
}

void MakeRefError(FormulaNode* node) { node->reference.is_ref_error = true; }

// A copy of the tree that needs no shift: its relative references moved by `shift`.
NodePtr Unshared(const FormulaNode& root, Shift shift) {
  NodePtr copy = Clone(root);
  if (shift.rows != 0 || shift.columns != 0)
    WalkMutable(*copy, [&](FormulaNode& node) {
      if (node.kind == FormulaNodeKind::Reference && !node.reference.is_ref_error)
        node.reference.area = ShiftedArea(node.reference, shift);
    });
  return copy;
}

// True when the trees say the same thing, each with its own shift: the same nodes, and
// references to the same cells written the same way. Numbers compare bit for bit (0 and
// -0 in an array constant render differently).
bool SameMeaning(const FormulaNode& a, Shift a_shift, const FormulaNode& b, Shift b_shift) {
  std::vector<std::pair<const FormulaNode*, const FormulaNode*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x == y && a_shift.rows == b_shift.rows && a_shift.columns == b_shift.columns) continue;
    if (x->kind != y->kind || x->boolean != y->boolean || x->unary_operator != y->unary_operator ||
        x->binary_operator != y->binary_operator || x->error != y->error || x->array_columns != y->array_columns ||
        std::memcmp(&x->number, &y->number, sizeof x->number) != 0 || x->text != y->text ||
        x->name_sheet != y->name_sheet || x->name_workbook != y->name_workbook ||
        x->children.size() != y->children.size())
      return false;
    for (size_t i = 0; i < x->children.size(); ++i) pending.emplace_back(x->children[i].get(), y->children[i].get());
    if (x->kind != FormulaNodeKind::Reference) continue;
    const ReferenceData& r = x->reference;
    const ReferenceData& q = y->reference;
    if (r.shape != q.shape || r.top_absolute != q.top_absolute || r.left_absolute != q.left_absolute ||
        r.bottom_absolute != q.bottom_absolute || r.right_absolute != q.right_absolute ||
        r.is_ref_error != q.is_ref_error || r.sheet != q.sheet || r.workbook != q.workbook)
      return false;
    // A #REF! keeps the area it had, meaning nothing, unshifted.
    if (r.is_ref_error ? r.area != q.area : ShiftedArea(r, a_shift) != ShiftedArea(q, b_shift)) return false;
  }
  return true;
}

// A shift a formula may keep: within the sheet's size, as every real move between two
// cells is. Past it (a formula moved back and forth without end) the tree is copied.
bool ShiftFits(Shift shift, const SheetLimits& limits) {
  return std::abs(shift.rows) < limits.max_rows && std::abs(shift.columns) < limits.max_columns;
}

// Whether `ref`, read from `where`, lies wholly within the cells a move lands on and not
// within the moved block (which it would follow): the cells it read are overwritten.
bool ReadsLanding(const ReferenceData& ref, const ReferenceAdjustment& change, const FormulaContext& where) {
  if (ref.is_ref_error) return false;
  // Seen from another book the change names the moved cells' book; seen from within, no book.
  const std::string& source_book = change.workbook.empty() ? where.workbook : change.workbook;
  const std::string& landing_book = change.to_workbook.empty() ? source_book : change.to_workbook;
  const std::string& book = ref.workbook.empty() ? where.workbook : ref.workbook.str();
  const std::string& sheet = ref.sheet.empty() ? where.sheet : ref.sheet.str();
  const std::string& landing_sheet = change.to_sheet.empty() ? change.sheet : change.to_sheet;
  if (!EqualsFoldingCase(book, landing_book) || !SameSheetName(sheet, landing_sheet) ||
      !change.Landing().Contains(ref.area))
    return false;
  const bool follows =
      EqualsFoldingCase(book, source_book) && SameSheetName(sheet, change.sheet) && change.from.Contains(ref.area);
  return !follows;
}

// A formula going along with its cells into another book keeps reading what it read: a
// reference to cells that go along is its own book's still, one to anything left behind
// (or to a name) reads the book it leaves by that book's name, and what it read of the
// destination book by name is now its own book's.
bool MoveIntoAnotherBook(FormulaNode& node, const ReferenceAdjustment& change, const FormulaContext& where) {
  const std::string& from_book = where.workbook;
  auto is_destination = [&](const std::string& book) { return EqualsFoldingCase(book, change.to_workbook); };
  if (node.kind == FormulaNodeKind::Name) {
    if (!node.name_workbook.empty()) {
      if (!is_destination(node.name_workbook)) return false;
      node.name_workbook.clear();
      return true;
    }
    if (node.name_sheet.empty()) {
      const bool own_sheets = std::any_of(change.from_sheet_names.begin(), change.from_sheet_names.end(),
                                          [&](const std::string& name) { return EqualsIgnoringCase(name, node.text); });
      if (own_sheets) {
        node.name_workbook = from_book;
        node.name_sheet = where.sheet;
      } else {
        node.name_sheet = from_book;  // Book.xlsx!Name, as the host writes a name of another book
      }
      return true;
    }
    const bool of_a_sheet = std::any_of(change.from_book_sheets.begin(), change.from_book_sheets.end(),
                                        [&](const std::string& sheet) { return SameSheetName(sheet, node.name_sheet); });
    if (of_a_sheet) {
      node.name_workbook = from_book;
      return true;
    }
    if (!is_destination(node.name_sheet)) return false;
    node.name_sheet.clear();
    return true;
  }
  if (node.kind != FormulaNodeKind::Reference) return false;
  ReferenceData& ref = node.reference;
  if (ReadsLanding(ref, change, where)) {
    MakeRefError(&node);
    ref.workbook.clear();  // the destination book is its own now
    return true;
  }
  if (!ref.workbook.empty()) {
    if (!is_destination(ref.workbook)) return false;
    ref.workbook.clear();
    return true;
  }
  // Written without its sheet, the reference could not name a book.
  if (ref.is_ref_error) {
    if (ref.sheet.empty()) return false;
    ref.workbook = from_book;
    return true;
  }
  const bool unqualified = ref.sheet.empty();
  const std::string sheet = unqualified ? where.sheet : ref.sheet.str();
  if (SameSheetName(sheet, change.sheet) && change.from.Contains(ref.area)) {
    ref.area = *AdjustArea(ref.area, change.sheet, change);
    if (!unqualified) ref.sheet = change.to_sheet;
    return true;
  }
  ref.workbook = from_book;
  ref.sheet = sheet;
  return true;
}

// A move of cells (the host's cut and paste): a reference lying wholly within the moved
// block follows it, one lying wholly where it lands is #REF!; a formula that goes along
// keeps reading what it read.
bool FollowMove(FormulaNode& node, const ReferenceAdjustment& change, const FormulaContext& where) {
  const bool other_book = !change.to_workbook.empty();
  if (change.formula_moves && other_book) return MoveIntoAnotherBook(node, change, where);
  if (node.kind != FormulaNodeKind::Reference) return false;
  ReferenceData& ref = node.reference;
  if (ReadsLanding(ref, change, where)) {
    MakeRefError(&node);
    return true;
  }
  const bool changed_book =
      change.workbook.empty() ? ref.workbook.empty() : EqualsFoldingCase(ref.workbook.str(), change.workbook);
  if (!changed_book || ref.is_ref_error) return false;
  const bool unqualified = ref.sheet.empty();
  if (!SameSheetName(unqualified ? where.sheet : ref.sheet, change.sheet)) return false;
  const bool other_sheet = !change.to_sheet.empty() && !SameSheetName(change.to_sheet, change.sheet);
  // An unqualified reference of a formula that goes along means the sheet it stands on.
  const bool keeps_standing = change.formula_moves && unqualified;
  if (!change.from.Contains(ref.area)) {
    // A formula moved to another sheet goes on reading the cells left behind.
    if (!keeps_standing || !other_sheet) return false;
    ref.sheet = change.sheet;
    return true;
  }
  const Area moved = *AdjustArea(ref.area, change.sheet, change);
  if (other_book) {
    // Read from the book the cells went to, the reference is that book's own.
    ref.area = moved;
    ref.sheet = change.to_sheet;
    ref.workbook = EqualsFoldingCase(where.workbook, change.to_workbook) ? std::string() : change.to_workbook;
    return true;
  }
  const bool renamed = other_sheet && !keeps_standing;
  if (moved == ref.area && !renamed) return false;  // a block pasted back where it stood
  ref.area = moved;
  if (renamed) ref.sheet = change.to_sheet;
  return true;
}

// The one rule by which a structural change rewrites a reference or a name node in place;
// true when it changed the node.
bool AdjustLeaf(FormulaNode& node, const ReferenceAdjustment& change, const FormulaContext& where) {
  using Kind = ReferenceAdjustment::Kind;
  if (change.kind == Kind::MoveCells) return FollowMove(node, change, where);
  if (change.kind == Kind::RenameBook) {
    RareText& book = node.kind == FormulaNodeKind::Name ? node.name_workbook : node.reference.workbook;
    if (node.kind != FormulaNodeKind::Name && node.kind != FormulaNodeKind::Reference) return false;
    if (book.empty() || !EqualsFoldingCase(book.str(), change.workbook)) return false;
    book = change.new_name;
    return true;
  }
  // Which book's references this change moves.
  auto changed_book = [&](const std::string& book) {
    return change.workbook.empty() ? book.empty() : EqualsFoldingCase(book, change.workbook);
  };
  if (node.kind == FormulaNodeKind::Name) {
    if (node.name_sheet.empty() || !changed_book(node.name_workbook) || !SameSheetName(node.name_sheet, change.sheet))
      return false;
    if (change.kind == Kind::RenameSheet) {
      node.name_sheet = change.new_name;
      return true;
    }
    if (change.kind == Kind::DeleteSheet) {
      // A name of a deleted sheet can no longer be reached.
      node.kind = FormulaNodeKind::Reference;
      node.reference = ReferenceData();
      node.reference.is_ref_error = true;
      node.text.clear();
      node.name_sheet.clear();
      return true;
    }
    return false;
  }
  if (node.kind != FormulaNodeKind::Reference) return false;
  ReferenceData& ref = node.reference;
  if (!changed_book(ref.workbook)) return false;
  switch (change.kind) {
    case Kind::RenameSheet:
      if (!ref.sheet.empty() && SameSheetName(ref.sheet, change.sheet)) {
        ref.sheet = change.new_name;
        return true;
      }
      return false;
    case Kind::DeleteSheet:
      if (!ref.sheet.empty() && SameSheetName(ref.sheet, change.sheet)) {
        ref = ReferenceData();
        ref.is_ref_error = true;
        return true;
      }
      return false;
    default: {
      if (ref.is_ref_error) return false;
      const std::optional<Area> moved = AdjustArea(ref.area, ref.sheet.empty() ? where.sheet : ref.sheet, change);
      if (!moved) {
        MakeRefError(&node);
        return true;
      }
      if (*moved != ref.area) {
        ref.area = *moved;
        return true;
      }
      return false;
    }
  }
}

// The shift that turns `before` (a tree under `shift`) into `after` (unshifted), read off
// the first relative coordinate of each direction that differs; the caller checks that
// it explains every other one.
Shift ShiftBetween(const FormulaNode& before, Shift shift, const FormulaNode& after) {
  std::optional<int> rows, columns;
  std::vector<std::pair<const FormulaNode*, const FormulaNode*>> pending{{&before, &after}};
  while (!pending.empty() && !(rows && columns)) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    if (x->kind != y->kind || x->children.size() != y->children.size()) continue;
    const ReferenceData& r = x->reference;
    const ReferenceData& q = y->reference;
    if (x->kind == FormulaNodeKind::Reference && !r.is_ref_error && !q.is_ref_error) {
      const Area was = ShiftedArea(r, shift);
      const Area& is = q.area;
      if (!rows && r.shape != ReferenceShape::Columns) {
        if (!r.top_absolute && is.top != was.top)
          rows = is.top - was.top;
        else if (!r.bottom_absolute && is.bottom != was.bottom)
          rows = is.bottom - was.bottom;
      }
      if (!columns && r.shape != ReferenceShape::Rows) {
        if (!r.left_absolute && is.left != was.left)
          columns = is.left - was.left;
        else if (!r.right_absolute && is.right != was.right)
          columns = is.right - was.right;
      }
    }
    for (size_t i = 0; i < x->children.size(); ++i) pending.emplace_back(x->children[i].get(), y->children[i].get());
  }
  return {shift.rows + rows.value_or(0), shift.columns + columns.value_or(0)};
}

}  // namespace

// Most changes leave most formulas alone, so the tree is first only read; and when the
// change moved every relative reference alike (rows inserted above a formula that moved
// down with them), the formula keeps its tree under a new shift.
bool Formula::Adjust(const ReferenceAdjustment& change, const FormulaContext& where) {
  const Shift shift{row_shift_, column_shift_};
  bool changes = false;
  Walk(Root(), [&](const FormulaNode& node) {
    if (changes || (node.kind != FormulaNodeKind::Reference && node.kind != FormulaNodeKind::Name)) return;
    FormulaNode leaf = node;  // a reference or a name has no children
    if (leaf.kind == FormulaNodeKind::Reference && !leaf.reference.is_ref_error)
      leaf.reference.area = ShiftedArea(leaf.reference, shift);
    changes = AdjustLeaf(leaf, change, where);
  });
  if (!changes) return false;
  NodePtr root = Unshared(Root(), shift);
  WalkMutable(*root, [&](FormulaNode& node) { AdjustLeaf(node, change, where); });
  const Shift moved = ShiftBetween(Root(), shift, *root);
  if (ShiftFits(moved, change.limits) && SameMeaning(Root(), moved, *root, {})) {
    row_shift_ = moved.rows;
    column_shift_ = moved.columns;
  } else {
    // The new tree is the same cell's formula still: kept, and in its block, as it was.
    const bool value_kept = tree_->value_kept;
    const bool kept_for_links = tree_->kept_for_links;
    std::unique_ptr<const FormulaBlockPlace> block;
    if (tree_->block) block = std::make_unique<const FormulaBlockPlace>(*tree_->block);
    *this = Formula(std::move(root));
    tree_->value_kept = value_kept;
    tree_->kept_for_links = kept_for_links;
    tree_->block = std::move(block);
  }
  return true;
}

// The tree is shared unless a reference would leave the sheet (it becomes #REF!) or
// its corners would change places (they swap, with their flags): then a copy says so.
Formula Formula::Moved(int rows, int columns, const SheetLimits& limits) const {
  const Shift shift{row_shift_ + rows, column_shift_ + columns};
  bool shareable = ShiftFits(shift, limits);
  if (shareable)
    Walk(Root(), [&](const FormulaNode& node) {
      if (!shareable || node.kind != FormulaNodeKind::Reference || node.reference.is_ref_error) return;
      const Area a = ShiftedArea(node.reference, shift);
      shareable = a.top >= 1 && a.left >= 1 && a.bottom <= limits.max_rows && a.right <= limits.max_columns &&
                  a.top <= a.bottom && a.left <= a.right;
    });
  if (shareable) {
    // A formula whose value is kept moves as a plain one (see WithValueKept).
    if (tree_->value_kept) return Formula(tree_->root, shift.rows, shift.columns);
    Formula moved = *this;
    moved.row_shift_ = shift.rows;
    moved.column_shift_ = shift.columns;
    return moved;
  }
  NodePtr root = Unshared(Root(), {row_shift_, column_shift_});
  WalkMutable(*root, [&](FormulaNode& node) {
    if (node.kind != FormulaNodeKind::Reference || node.reference.is_ref_error) return;
    ReferenceData& ref = node.reference;
    Area& a = ref.area;
    const bool move_rows = ref.shape != ReferenceShape::Columns;
    const bool move_columns = ref.shape != ReferenceShape::Rows;
    if (move_rows) {
      if (!ref.top_absolute) a.top += rows;
      if (!ref.bottom_absolute) a.bottom += rows;
    }
    if (move_columns) {
      if (!ref.left_absolute) a.left += columns;
      if (!ref.right_absolute) a.right += columns;
    }
    if (a.top < 1 || a.left < 1 || a.bottom > limits.max_rows || a.right > limits.max_columns ||
        a.top > limits.max_rows || a.left > limits.max_columns || a.bottom < 1 || a.right < 1) {
      MakeRefError(&node);
      return;
    }
    Normalize(&ref);
  });
  return Formula(root);
}

bool Formula::ShareTreeOf(const Formula& neighbour, int rows, int columns) {
  // A formula whose value is kept shares only with another such; a block's cell keeps
  // its own place in it.
  if (SharesTreeWith(neighbour) || tree_->value_kept != neighbour.tree_->value_kept ||
      tree_->kept_for_links != neighbour.tree_->kept_for_links || tree_->block || neighbour.tree_->block)
    return false;
  const Shift shift{neighbour.row_shift_ + rows, neighbour.column_shift_ + columns};
  // Any sheet's size will do for the bound: a shift within it is one between two cells.
  if (!ShiftFits(shift, SheetLimits::Modern()) ||
      !SameMeaning(neighbour.Root(), shift, Root(), {row_shift_, column_shift_}))
    return false;
  tree_ = neighbour.tree_;
  row_shift_ = shift.rows;
  column_shift_ = shift.columns;
  return true;
}

Formula Formula::InBook(const std::string& workbook) const {
  const auto own_reference = [](const FormulaNode& node) {
    return node.kind == FormulaNodeKind::Reference && node.reference.workbook.empty() && !node.reference.sheet.empty();
  };
  const auto own_name = [](const FormulaNode& node) {
    return node.kind == FormulaNodeKind::Name && node.name_workbook.empty() && node.name_sheet.empty();
  };
  // A formula that names nothing of its book keeps its tree, shared with its neighbours'.
  bool names_own = false;
  Walk(Root(), [&](const FormulaNode& node) { names_own = names_own || own_reference(node) || own_name(node); });
  if (!names_own) return *this;
  NodePtr root = Unshared(Root(), {row_shift_, column_shift_});
  WalkMutable(*root, [&](FormulaNode& node) {
    if (own_reference(node)) node.reference.workbook = workbook;
    if (own_name(node)) node.name_workbook = workbook;
  });
  return Formula(std::move(root));
}

}  // namespace platform
