// The parsed form of a formula: an immutable tree of FormulaNodes that the parser builds,
// the renderers print in A1 or R1C1 notation, the reference adjustment rewrites (by
// building a new tree) and the evaluator walks. A node is a plain value; a tree reached
// through a Formula is never changed in place, so copies of a Formula share it freely.
//
// References hold the cells they point at as seen from the cell the tree was parsed at.
// Each coordinate carries its own absolute flag: the flag decides how the reference
// renders and how it moves when the formula is copied elsewhere. A Formula may use a tree
// parsed at another cell, shifted: its relative coordinates then lie Formula::RowShift()
// rows and ColumnShift() columns further (Formula::AreaOf gives the cells meant), which
// lets a column of formulas that differ only by their row share one tree.
//
// Nodes are many (three for =C1+D1), so the rare parts -- sheet and workbook qualifiers --
// live out of line and cost one pointer when absent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/formula/reference.h"
#include "platform/values/variant.h"

namespace platform {

enum class FormulaNodeKind : uint8_t {
  Number,     // number
  String,     // text
  Boolean,    // boolean
  Error,      // error (a literal such as #N/A)
  Missing,    // an omitted function argument, as in ROUND(A1,)
  Reference,  // reference
  Name,       // text is the name; name_sheet / name_workbook qualify it
  Function,   // text is the upper-cased function name; children are the arguments
  Unary,      // unary_operator is '+' or '-'; one child
  Percent,    // postfix %; one child
  Binary,     // binary_operator; two children
  Paren,      // parentheses as written; one child
  Array,      // array constant; children row by row, array_columns per row
  Opaque,     // text is a formula (without "=") as a file wrote it, which the model cannot read
};

enum class BinaryOperator : uint8_t {
  Power,
  Multiply,
  Divide,
  Add,
  Subtract,
  Concatenate,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Range,         // ":" between two references that are not simple corners
  Union,         // "," inside parentheses
  Intersection,  // " "
};

// Cell: one cell. Area: a block (also a one-cell block written as A1:A1). Rows: whole
// rows top..bottom (left = 1, right = last column). Columns: whole columns left..right.
enum class ReferenceShape : uint8_t { Cell, Area, Rows, Columns };

// A text that is nearly always empty: one null pointer then, the text out of line
// otherwise. Reads as a const std::string&.
class RareText {
 public:
  RareText() = default;
  explicit RareText(std::string_view text) { *this = text; }
  RareText(const RareText& other) : text_(other.text_ ? new std::string(*other.text_) : nullptr) {}
  RareText(RareText&&) noexcept = default;
  RareText& operator=(const RareText& other) {
    if (this != &other) text_.reset(other.text_ ? new std::string(*other.text_) : nullptr);
    return *this;
  }
  RareText& operator=(RareText&&) noexcept = default;
  RareText& operator=(std::string_view text) {
    if (text.empty())
      text_.reset();
    else
      text_ = std::make_unique<std::string>(text);
    return *this;
  }
  RareText& operator=(const std::string& text) { return *this = std::string_view(text); }
  RareText& operator=(const char* text) { return *this = std::string_view(text); }

  const std::string& str() const { return text_ ? *text_ : Empty(); }
  operator const std::string&() const { return str(); }  // NOLINT: reads as the text
  bool empty() const { return !text_; }
  void clear() { text_.reset(); }
  bool operator==(const RareText& other) const { return str() == other.str(); }
  bool operator==(std::string_view other) const { return str() == other; }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::unique_ptr<std::string> text_;
};

struct ReferenceData {
  RareText workbook;  // empty: this workbook
  RareText sheet;     // empty: the sheet that holds the formula
  Area area;
  ReferenceShape shape = ReferenceShape::Cell;
  bool top_absolute = false;
  bool left_absolute = false;
  bool bottom_absolute = false;
  bool right_absolute = false;
  bool is_ref_error = false;  // the cells were deleted: renders "#REF!"
};

struct FormulaNode {
  FormulaNode() = default;
  FormulaNode(const FormulaNode&) = default;
  FormulaNode(FormulaNode&&) = default;
  FormulaNode& operator=(const FormulaNode&) = default;
  FormulaNode& operator=(FormulaNode&&) = default;
  // Frees the subtree it alone owns with a loop: a long operator chain makes a tree
  // thousands of levels deep, too deep to free by recursion on a small stack.
  ~FormulaNode();

  FormulaNodeKind kind = FormulaNodeKind::Missing;
  bool boolean = false;
  char unary_operator = '-';
  BinaryOperator binary_operator = BinaryOperator::Add;
  CellError error = CellError::NA;
  int array_columns = 0;
  double number = 0;
  std::string text;  // string literal, name or function name
  RareText name_sheet;
  RareText name_workbook;
  ReferenceData reference;
  std::vector<std::shared_ptr<FormulaNode>> children;
};

// The host's text of an operator ("<=", "&", ":", " ").
const char* BinaryOperatorText(BinaryOperator op);

}  // namespace platform

template <>
struct fmt::formatter<platform::RareText> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const platform::RareText& text, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(text.str(), ctx);
  }
};
