// A Formula is formula text parsed once into the host model's internal form: a tree of
// literals, operators, function calls, names and references. Cells and defined names
// store formulas in this form; it renders back in A1 or R1C1 notation and follows
// structural changes of the workbook.
//
// References are stored as the absolute cells they point at together with their
// relative/absolute flags, so a reference keeps pointing at the same cells when the
// formula's own cell moves, and renders relative to wherever the formula stands.
// An unqualified reference belongs to the sheet that holds the formula.
//
// The parsed tree is immutable and shared: copies of a Formula, and formulas that differ
// only by where they stand (a column of =C1+D1, =C2+D2, ...), use one tree, each Formula
// keeping how far its relative references lie from the tree's. Moved shares the tree;
// Adjust builds a new one only when the formula's meaning really changes. Parsing,
// rendering and every const operation may run on several threads at once, also on
// formulas that share a tree.
//
// The grammar is the desktop spreadsheet's in English: comma argument separators, the
// host's operator precedence, quoted sheet names with doubled apostrophes, whole rows
// and columns, external [Book]Sheet references, string, number, Boolean and error
// literals. Numbers are read and written in the invariant locale.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/values/host_error.h"

namespace platform {

// How the formulas of a book name the other books: which book a name written in a
// formula means, as the formula holds it, and how a held book is written back. The link
// model gives one for the session and one for a file, which numbers the books.
class BookNames {
 public:
  virtual ~BookNames() = default;
  // The book `written` (a file name, a path or a link's number, as it stands in brackets)
  // means, as a formula holds it; empty for the formula's own book.
  virtual std::string Held(const std::string& written) const = 0;
  // The book a name's qualifier without brackets (Source.xlsx!Total) means, as held,
  // when it is no sheet of the formula's own book; empty when it is a sheet's.
  virtual std::string BookOfQualifier(const std::string& qualifier) const = 0;
  // How a formula writes the book it holds as `held`.
  virtual std::string Written(const std::string& held) const = 0;
};

// Where a formula stands: the sheet unqualified references mean, and the cell that
// relative references are relative to (for a defined name, the cell it is used from).
struct FormulaContext {
  std::string sheet;
  int row = 1;
  int column = 1;
  SheetLimits limits;
  // The name of the workbook that holds the formula ("Book1", "Accounts.xlsx"), when
  // known: a reference qualified with it ([Book1]Lists!$B$5, 'Book1'!lstPeriods) is
  // stored as one of this workbook, so it survives Save As under another name.
  std::string workbook;
  // The other books as a file numbers them in its formulas ([1]Data!A1 for the first),
  // while the file is read or written; null elsewhere. A book written as its number is
  // the book listed at that place ([0] is the formula's own), and a listed book renders
  // as its number.
  const std::vector<std::string>* linked_books = nullptr;
  // How the holding book names other books, when known; it takes the place of
  // `linked_books` where both are given.
  const BookNames* books = nullptr;
};

// A reference inside a formula, as the dependency tracker and the evaluator see it.
// `sheet` is empty for an unqualified reference; `workbook` is empty for this workbook.
// `is_ref_error` marks a reference that an earlier change turned into #REF!.
struct FormulaReference {
  std::string workbook;
  std::string sheet;
  Area area;
  bool is_ref_error = false;
};

// A defined name as a formula uses it: `sheet` (and `workbook`) are set when the
// formula qualifies it ('My Bank'!ptrLastAmount), empty otherwise.
struct FormulaNameUse {
  std::string workbook;
  std::string sheet;
  std::string name;
};

// Bad formula text; the host's message for code that writes it.
class FormulaSyntaxError : public HostError {
 public:
  explicit FormulaSyntaxError(const std::string& detail)
      : HostError(kErrObjectModel, "Application-defined or object-defined error"), detail_(detail) {}
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

// A block of cells whose values one formula gives together, as another program wrote it:
// an array formula's results, or a data table's (its formula TABLE(row input, column
// input) names its input cells). The model calculates neither: every cell of the block
// holds the formula with its place in the block and its last value, and a save writes the
// block back as it was read. The formula follows structural changes as any other where the
// model reads it; one it cannot read (Formula::Opaque) stays as written.
struct FormulaBlock {
  enum class Kind : uint8_t { Array, DataTable };
  Kind kind = Kind::Array;
  int rows = 1;
  int columns = 1;
  // The formula's settings beside its kind and its cells, as the file wrote them (names
  // and values: a data table's input cells and direction), written back unchanged but for
  // input cells that the formula's references moved.
  std::vector<std::pair<std::string, std::string>> settings;
};

// A cell's place in a FormulaBlock, counted from 0 at the block's top left.
struct FormulaBlockPlace {
  std::shared_ptr<const FormulaBlock> block;
  int row = 0;
  int column = 0;

  bool IsFirst() const { return row == 0 && column == 0; }
  // The block's cells, for the cell that stands at (at_row, at_column).
  Area Cells(int at_row, int at_column) const {
    return {at_row - row, at_column - column, at_row - row + block->rows - 1, at_column - column + block->columns - 1};
  }
};

struct FormulaNode;    // the tree; declared in formula_ast.h for the evaluator
struct ReferenceData;  // a reference node's data, in formula_ast.h

class Formula {
 public:
  // `text` starts with "="; throws FormulaSyntaxError.
  static Formula ParseA1(std::string_view text, const FormulaContext& where);
  static Formula ParseR1C1(std::string_view text, const FormulaContext& where);

  // A formula another program wrote in a form this model cannot read (a reference across
  // sheets, a table's columns, more than 8,192 characters), kept as `text` (without "=")
  // so that saving writes it back unchanged. It renders as "=" + text in either notation,
  // never moves or follows structural changes, mentions no cell or name, and evaluates
  // to #NAME?; the calculation engine leaves the value its cell was read with. The
  // workbook refuses the structural changes that could reach one kept in a block, whose
  // figures would otherwise go on showing cells the change moved.
  static Formula Opaque(std::string_view text);
  bool IsOpaque() const;
  // This formula as held by one cell of a block (see FormulaBlock); the tree is shared
  // with this one. Its value is kept (KeepsValue), as the model calculates no block.
  Formula InBlock(FormulaBlockPlace place) const;
  // Where the formula's cell lies in its block; null for a formula that fills no block.
  const FormulaBlockPlace* Block() const { return tree_->block.get(); }

  // This formula as another program wrote it with what the model cannot compute (a
  // function or a form of one, CallsUncomputedFunction; a name that leads to one; a book
  // whose link the file recorded damaged): the calculation engine shows the value its cell
  // was read with while what the formula reads stays as it was, and an error once that
  // changes, as it does for an opaque formula, while the formula still renders and follows
  // structural changes as any other. The mark goes with copies of the formula and through
  // Adjust, never into Moved: a formula placed anew is computed, and shows #NAME?.
  Formula WithValueKept() const;
  // This formula as read from a file that lacks something it reads of another book (a
  // sheet or a name that book's link does not list, a link the file does not hold): its
  // value is kept as WithValueKept keeps one, but only while something it reads stands in
  // no open book. Once all it reads is open, nothing is left that the model cannot
  // compute, and the calculation engine computes it as any other.
  Formula WithValueKeptForLinks() const;
  // True when the engine keeps the cell's value rather than computing the formula: an
  // opaque formula (in a block or not), or one marked by WithValueKept or
  // WithValueKeptForLinks.
  bool KeepsValue() const { return tree_->value_kept || IsOpaque(); }
  // True for a formula marked by WithValueKeptForLinks.
  bool KeepsValueForLinks() const { return tree_->kept_for_links; }

  // The text with its leading "=", as the host shows it in Formula / FormulaR1C1.
  std::string ToA1(const FormulaContext& where) const;
  std::string ToR1C1(const FormulaContext& where) const;

  // Follows a structural change of the workbook that holds the formula; `where.sheet`
  // names the sheet the formula stands on. Returns true when the formula changed.
  bool Adjust(const ReferenceAdjustment& change, const FormulaContext& where);

  // The formula as copying it `rows` down and `columns` right leaves it: relative
  // references move, absolute ones stay; references pushed off the sheet become #REF!.
  Formula Moved(int rows, int columns, const SheetLimits& limits) const;

  // The formula as another book writes it to read what this one reads in its own book
  // (a defined name of that book, recorded in a link to it): its references to sheets of
  // its own book and its names of that book name `workbook`. A reference without a
  // sheet stays as it is: it means the sheet the formula is used on.
  Formula InBook(const std::string& workbook) const;

  // Every reference and every name the formula mentions, for dependency tracking.
  void ForEachReference(const std::function<void(const FormulaReference&)>& visit) const;
  void ForEachName(const std::function<void(const std::string& name)>& visit) const;
  void ForEachNameUse(const std::function<void(const FormulaNameUse&)>& visit) const;

  // True when the formula calls SUBTOTAL anywhere (=SUBTOTAL(9,A1)*1 as well): an
  // enclosing SUBTOTAL skips such cells, as the host does.
  bool IsSubtotal() const;
  // True for a formula that is a single constant (=FALSE, ="text", =1.5), as defined
  // names used as settings are.
  bool IsConstant() const;

  // The tree as parsed. Its reference nodes hold cells as seen from the tree's own cell:
  // AreaOf gives the cells one of them means in this formula.
  const FormulaNode& Root() const { return *tree_->root; }
  Area AreaOf(const ReferenceData& reference) const;
  // How far this formula's relative references lie from its tree's.
  int RowShift() const { return row_shift_; }
  int ColumnShift() const { return column_shift_; }
  explicit Formula(std::shared_ptr<const FormulaNode> root);

  // True when both formulas use one tree.
  bool SharesTreeWith(const Formula& other) const { return tree_.get() == other.tree_.get(); }
  // Takes over `neighbour`'s tree when this formula says exactly what `neighbour` copied
  // `rows` down and `columns` right says (the formula above, filled down one row):
  // formulas written one by one down a column then share one tree. True when it did.
  bool ShareTreeOf(const Formula& neighbour, int rows, int columns);

 private:
  // The shared tree, counted by hand so that a Formula is two words.
  struct Tree {
    explicit Tree(std::shared_ptr<const FormulaNode> r) : root(std::move(r)) {}
    std::atomic<uint32_t> owners{1};
    bool value_kept = false;      // see WithValueKept
    bool kept_for_links = false;  // see WithValueKeptForLinks
    std::shared_ptr<const FormulaNode> root;
    std::unique_ptr<const FormulaBlockPlace> block;  // only for a formula kept in a block
  };
  class TreeRef {
   public:
    TreeRef() = default;
    explicit TreeRef(Tree* tree) : tree_(tree) {}
    TreeRef(const TreeRef& other) : tree_(other.tree_) {
      if (tree_ != nullptr) tree_->owners.fetch_add(1, std::memory_order_relaxed);
    }
    TreeRef(TreeRef&& other) noexcept : tree_(other.tree_) { other.tree_ = nullptr; }
    TreeRef& operator=(TreeRef other) noexcept {
      std::swap(tree_, other.tree_);
      return *this;
    }
    ~TreeRef() {
      if (tree_ != nullptr && tree_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete tree_;
    }
    Tree* get() const { return tree_; }
    Tree* operator->() const { return tree_; }

   private:
    Tree* tree_ = nullptr;
  };

  Formula(std::shared_ptr<const FormulaNode> root, int row_shift, int column_shift);

  TreeRef tree_;
  int32_t row_shift_ = 0;
  int32_t column_shift_ = 0;
};

// A cell's formula, or none, read like a pointer to a Formula. A cell holds one word for
// it, most cells being constants: the formula itself is kept apart, never changed, and
// shared by every copy of the cell (the count is atomic: a book is read on several
// threads).
class CellFormula {
 public:
  CellFormula() = default;
  CellFormula(std::nullptr_t) {}                                           // NOLINT: as a null pointer
  CellFormula(const Formula& formula) : held_(new Held(formula)) {}        // NOLINT: a cell takes a formula
  CellFormula(Formula&& formula) : held_(new Held(std::move(formula))) {}  // NOLINT
  CellFormula(const std::shared_ptr<const Formula>& formula) {             // NOLINT: as the pointer it replaces
    if (formula) held_ = new Held(*formula);
  }
  CellFormula(const CellFormula& other) : held_(other.held_) {
    if (held_ != nullptr) held_->owners.fetch_add(1, std::memory_order_relaxed);
  }
  CellFormula(CellFormula&& other) noexcept : held_(other.held_) { other.held_ = nullptr; }
  CellFormula& operator=(CellFormula other) noexcept {
    std::swap(held_, other.held_);
    return *this;
  }
  ~CellFormula() {
    if (held_ != nullptr && held_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) delete held_;
  }

  explicit operator bool() const { return held_ != nullptr; }
  bool operator==(std::nullptr_t) const { return !*this; }
  const Formula& operator*() const { return held_->formula; }
  const Formula* operator->() const { return &held_->formula; }
  const Formula* get() const { return held_ != nullptr ? &held_->formula : nullptr; }
  void reset() { *this = CellFormula(); }

 private:
  struct Held {
    explicit Held(Formula f) : formula(std::move(f)) {}
    std::atomic<uint32_t> owners{1};
    Formula formula;
  };
  Held* held_ = nullptr;
};

}  // namespace platform
