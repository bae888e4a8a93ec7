// Reading formula text, in A1 or R1C1 notation, into a formula's tree, within the host's limits.
#include "platform/formula/formula.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "platform/formula/formula_ast.h"
#include "platform/formula/formula_tree.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"

namespace platform {
namespace {

using formula_internal::kErrorLiterals;
using formula_internal::NodePtr;
using formula_internal::Normalize;

// The host's limits. Nesting bounds the parser's recursion; a chain of operators still
// makes a tree thousands of levels deep, so whatever walks a tree keeps its own stack.
// The length limit counts the formula as the host shows and stores it, in A1, whichever
// notation it was written in: R1C1 text may take up to ten times the characters of the
// same formula in A1 (A1 standing at XFD1048576 is R[-1048575]C[-16383]), and A1 text of
// a formula written in R1C1 as many as 15 (R at the last row is 1048576:1048576), so a
// limit on the text as written would refuse what the other notation just accepted.
constexpr size_t kMaxFormulaLength = 8192;  // characters after the "=", in A1
constexpr size_t kMaxR1C1Length = 10 * kMaxFormulaLength;
// No text this short renders in A1 to more than the limit; longer texts are rendered to count.
constexpr size_t kSurelyWithinLimit = kMaxFormulaLength / 16;
constexpr int kMaxNesting = 64;  // function calls; grouping parentheses apart

bool IsNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '.' || c == '\\' || c == '?' || u >= 0x80;
}
bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) || c == '_' || c == '\\' || u >= 0x80;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Counted in characters, not bytes: continuation bytes of UTF-8 do not count.
size_t CharacterCount(std::string_view text) {
  return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A function's name as the host stores it: in upper case, but for the prefixes files give
// newer functions ("_xlfn.", "_xlws."), which keep the spelling files use, so that a
// formula read from a file is written back as it was.
std::string FunctionName(std::string_view name) {
  std::string prefixes;
  for (bool found = true; found;) {
    found = false;
    for (std::string_view prefix : {std::string_view("_xlfn."), std::string_view("_xlws.")}) {
      if (name.size() > prefix.size() && EqualsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
        prefixes += prefix;
        name.remove_prefix(prefix.size());
        found = true;
      }
    }
  }
  return prefixes + Upper(name);
}

NodePtr MakeNode(FormulaNodeKind kind) {
  auto node = std::make_shared<FormulaNode>();
  node->kind = kind;
  return node;
}

NodePtr MakeBinary(BinaryOperator op, NodePtr left, NodePtr right) {
  auto node = MakeNode(FormulaNodeKind::Binary);
  node->binary_operator = op;
  node->children = {std::move(left), std::move(right)};
  return node;
}

bool CanActAsReference(const FormulaNode& node) {
  switch (node.kind) {
    case FormulaNodeKind::Reference:
    case FormulaNodeKind::Name: return true;
    case FormulaNodeKind::Paren: return CanActAsReference(*node.children[0]);
    case FormulaNodeKind::Binary:
      return node.binary_operator == BinaryOperator::Range || node.binary_operator == BinaryOperator::Union ||
             node.binary_operator == BinaryOperator::Intersection;
    case FormulaNodeKind::Function:
      return node.text == "INDEX" || node.text == "OFFSET" || node.text == "INDIRECT" || node.text == "IF" ||
             node.text == "CHOOSE";
    default: return false;
  }
}

class Parser {
 public:
  Parser(std::string_view text, const FormulaContext& where, bool r1c1) : text_(text), where_(where), r1c1_(r1c1) {}

  NodePtr Parse() {
    if (text_.empty() || text_[0] != '=') Fail("a formula starts with \"=\"");
    // A1 text as written is held to the host's limit at once; R1C1 text (and A1 text
    // whose numbers render longer, as .5 and 9E14 do) once it renders in A1.
    if (CharacterCount(text_.substr(1)) > (r1c1_ ? kMaxR1C1Length : kMaxFormulaLength)) FailLength();
    pos_ = 1;
    NodePtr root = Comparison();
    SkipSpaces();
    if (pos_ != text_.size()) Fail(fmt::format("unexpected \"{}\"", text_.substr(pos_, 10)));
    return root;
  }

  [[noreturn]] void FailLength() const {
    Fail(fmt::format("the formula is longer than {} characters", kMaxFormulaLength));
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw FormulaSyntaxError(fmt::format("{} at position {} of {}", what, pos_ + 1, text_));
  }

  char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  bool SkipSpaces() {
    const size_t start = pos_;
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
    return pos_ != start;
  }

  bool Accept(std::string_view token) {
    SkipSpaces();
    if (text_.substr(pos_, token.size()) == token) {
      pos_ += token.size();
      return true;
    }
    return false;
  }

  void Expect(char c) {
    SkipSpaces();
    if (Peek() != c) Fail(fmt::format("expected \"{}\"", c));
    ++pos_;
  }

  NodePtr Comparison() {
    NodePtr left = Concatenation();
    for (;;) {
      SkipSpaces();
      BinaryOperator op;
      if (Accept("<="))
        op = BinaryOperator::LessEqual;
      else if (Accept(">="))
        op = BinaryOperator::GreaterEqual;
      else if (Accept("<>"))
        op = BinaryOperator::NotEqual;
      else if (Accept("<"))
        op = BinaryOperator::Less;
      else if (Accept(">"))
        op = BinaryOperator::Greater;
      else if (Accept("="))
        op = BinaryOperator::Equal;
      else
        return left;
      left = MakeBinary(op, left, Concatenation());
    }
  }

  NodePtr Concatenation() {
    NodePtr left = Additive();
    while (Accept("&")) left = MakeBinary(BinaryOperator::Concatenate, left, Additive());
    return left;
  }

  NodePtr Additive() {
    NodePtr left = Multiplicative();
    for (;;) {
      if (Accept("+"))
        left = MakeBinary(BinaryOperator::Add, left, Multiplicative());
      else if (Accept("-"))
        left = MakeBinary(BinaryOperator::Subtract, left, Multiplicative());
      else
        return left;
    }
  }

  NodePtr Multiplicative() {
    NodePtr left = Power();
    for (;;) {
      if (Accept("*"))
        left = MakeBinary(BinaryOperator::Multiply, left, Power());
      else if (Accept("/"))
        left = MakeBinary(BinaryOperator::Divide, left, Power());
      else
        return left;
    }
  }

  NodePtr Power() {
    NodePtr left = Percent();
    while (Accept("^")) left = MakeBinary(BinaryOperator::Power, left, Percent());
    return left;
  }

  NodePtr Percent() {
    NodePtr operand = Unary();
    while (Accept("%")) {
      auto node = MakeNode(FormulaNodeKind::Percent);
      node->children = {operand};
      operand = node;
    }
    return operand;
  }

  // Negation binds tighter than "^": =-2^2 is 4. A run of signs is read in a loop: a
  // formula may hold thousands of them.
  NodePtr Unary() {
    std::string signs;
    for (SkipSpaces(); Peek() == '-' || Peek() == '+'; SkipSpaces()) signs += text_[pos_++];
    NodePtr operand = Intersection();
    for (auto sign = signs.rbegin(); sign != signs.rend(); ++sign) {
      auto node = MakeNode(FormulaNodeKind::Unary);
      node->unary_operator = *sign;
      node->children = {std::move(operand)};
      operand = std::move(node);
    }
    return operand;
  }

  NodePtr Intersection() {
    NodePtr left = RangeExpression();
    for (;;) {
      const size_t save = pos_;
      const bool spaced = SkipSpaces();
      const char c = Peek();
      const bool starts_operand = IsNameStart(c) || c == '$' || c == '\'' || c == '[' || c == '(' || IsDigit(c);
      if (!spaced || !starts_operand || !CanActAsReference(*left)) {
        pos_ = save;
        return left;
      }
      NodePtr right = RangeExpression();
      if (!CanActAsReference(*right)) Fail("the intersection operator needs references");
      left = MakeBinary(BinaryOperator::Intersection, left, right);
    }
  }

  NodePtr RangeExpression() {
    NodePtr left = Primary();
    for (;;) {
      const size_t save = pos_;
      SkipSpaces();
      if (Peek() != ':') {
        pos_ = save;
        break;
      }
      ++pos_;
      NodePtr right = Primary();
      if (NodePtr merged = MergeCorners(*left, *right)) {
        left = merged;
      } else {
        if (!CanActAsReference(*left) || !CanActAsReference(*right)) Fail("the range operator needs references");
        // "x:C" in R1C1 would show as x:E:E, and "x:y" as x:y, which A1 reads as columns.
        const FormulaNode* before = left.get();
        while (before->kind == FormulaNodeKind::Binary) before = before->children[1].get();
        if (IsColumnLikeName(*before) &&
            ((IsColumnLikeName(*right) && right->name_sheet.empty() && right->name_workbook.empty()) ||
             IsUnqualifiedColumns(*right)))
          Fail("a name that reads as columns stands before \":\"");
        left = MakeBinary(BinaryOperator::Range, left, right);
      }
    }
    return left;
  }

  static bool IsColumnLikeName(const FormulaNode& node) {
    return node.kind == FormulaNodeKind::Name && ColumnNumber(node.text) > 0;
  }
  static bool IsUnqualifiedColumns(const FormulaNode& node) {
    return node.kind == FormulaNodeKind::Reference && node.reference.shape == ReferenceShape::Columns &&
           node.reference.sheet.empty() && node.reference.workbook.empty() && !node.reference.is_ref_error;
  }

  // "A1:B2", "R1:R3", "C2:C4": two corners that make one block.
  static NodePtr MergeCorners(const FormulaNode& left, const FormulaNode& right) {
    if (left.kind != FormulaNodeKind::Reference || right.kind != FormulaNodeKind::Reference) return nullptr;
    const ReferenceData& a = left.reference;
    const ReferenceData& b = right.reference;
    if (a.is_ref_error || b.is_ref_error || !b.sheet.empty() || !b.workbook.empty()) return nullptr;
    ReferenceShape shape;
    if (a.shape == ReferenceShape::Cell && b.shape == ReferenceShape::Cell)
      shape = ReferenceShape::Area;
    else if (a.shape == ReferenceShape::Rows && b.shape == ReferenceShape::Rows)
      shape = ReferenceShape::Rows;
    else if (a.shape == ReferenceShape::Columns && b.shape == ReferenceShape::Columns)
      shape = ReferenceShape::Columns;
    else
      return nullptr;
    auto node = MakeNode(FormulaNodeKind::Reference);
    ReferenceData& r = node->reference;
    r = a;
    r.shape = shape;
    r.area.bottom = b.area.bottom;
    r.area.right = b.area.right;
    r.bottom_absolute = b.bottom_absolute;
    r.right_absolute = b.right_absolute;
    Normalize(&r);
    return node;
  }

  NodePtr Primary() {
    SkipSpaces();
    const char c = Peek();
    if (c == '\0') Fail("an operand is missing");
    if (c == '"') return StringLiteral();
    if (c == '#') return ErrorLiteral(nullptr);
    if (c == '(') return Parenthesised();
    if (c == '{') return ArrayConstant();
    if (c == '\'' || c == '[') return QualifiedOperand(ReadQualifier());
    if (NodePtr ref = TryReference()) return ref;
    if (IsDigit(c) || c == '.') return NumberLiteral();
    if (IsNameStart(c)) {
      const size_t start = pos_;
      while (IsNameChar(Peek())) ++pos_;
      const std::string_view word = text_.substr(start, pos_ - start);
      if (Peek() == '!') {
        ++pos_;
        return QualifiedOperand({"", std::string(word)});
      }
      if (Peek() == '(') return FunctionCall(word);
      if (Peek() == ':') {
        size_t ahead = pos_ + 1;
        while (ahead < text_.size() && IsNameChar(text_[ahead])) ++ahead;
        if (ahead < text_.size() && text_[ahead] == '!') Fail("references across several sheets are not supported");
      }
      const std::string upper = Upper(word);
      if (upper == "TRUE" || upper == "FALSE") {
        auto node = MakeNode(FormulaNodeKind::Boolean);
        node->boolean = upper == "TRUE";
        return node;
      }
      return NameNode(word);
    }
    Fail(fmt::format("unexpected \"{}\"", c));
  }

  // A name, unless it reads as a reference in either notation: no such name can be
  // defined, and the formula would change meaning when shown in the other notation.
  NodePtr NameNode(std::string_view word) {
    if (ReadsAsCellReference(word)) Fail(fmt::format("\"{}\" is a reference, not a name", word));
    auto node = MakeNode(FormulaNodeKind::Name);
    node->text = std::string(word);
    return node;
  }

  struct Qualifier {
    std::string workbook;
    std::string sheet;
  };

  // 'My Sheet'!, '[Book 1.xlsx]My Sheet'!, [Book1.xlsx]Sheet1!
  Qualifier ReadQualifier() {
    std::string inner;
    if (Peek() == '\'') {
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) Fail("a quoted sheet name is not closed");
        if (text_[pos_] == '\'') {
          if (Peek(1) == '\'') {
            inner += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        inner += text_[pos_++];
      }
      if (inner.empty()) Fail("a sheet name in quotes is empty");
    } else {
      const size_t start = pos_;
      const size_t close = text_.find(']', pos_);
      if (close == std::string_view::npos) Fail("a workbook name is not closed");
      pos_ = close + 1;
      while (IsNameChar(Peek())) ++pos_;
      inner = std::string(text_.substr(start, pos_ - start));
    }
    if (Peek() != '!') Fail("expected \"!\" after a sheet name");
    ++pos_;
    Qualifier q;
    // A book known by its path has the path before its bracketed file name:
    // '../2024/[Source.xlsx]Data'!A1.
    const size_t open = inner.find('[');
    const bool has_path = open != std::string::npos && open > 0 && (inner[open - 1] == '/' || inner[open - 1] == '\\');
    if (!inner.empty() && (inner[0] == '[' || has_path)) {
      const size_t close = inner.find(']', open);
      if (close == std::string::npos) Fail("a workbook name is not closed");
      q.workbook = inner.substr(0, open) + inner.substr(open + 1, close - open - 1);
      q.sheet = inner.substr(close + 1);
    } else {
      q.sheet = inner;
    }
    // A colon makes a range of sheets, but for a book's file by its path from a drive
    // ('D:\x\Source.xlsx'!Total), which a name of that book follows (QualifiedOperand).
    if (q.sheet.find(':') != std::string::npos && !(q.workbook.empty() && StartsWithDriveRoot(q.sheet)))
      Fail("references across several sheets are not supported");
    // No sheet's name holds a bracket, and one that began with "[" would read back as a
    // workbook's once the holding book's own name is dropped.
    if (!q.sheet.empty() && q.sheet.front() == '[') Fail("a sheet name cannot begin with \"[\"");
    if (!q.workbook.empty()) q.workbook = where_.books != nullptr ? where_.books->Held(q.workbook) : LinkedBookOf(q.workbook);
    if (!q.workbook.empty() && IsHoldingBook(q.workbook, true)) q.workbook.clear();
    return q;
  }

  // The book a file's formula means by `workbook`: one it numbers is the book listed at
  // that place, [0] the formula's own. A number no book has stays as written: it reads as
  // a book that is not open.
  std::string LinkedBookOf(const std::string& workbook) const {
    const std::vector<std::string>* books = where_.linked_books;
    if (books == nullptr || workbook.empty() || workbook.size() > 6 ||
        !std::all_of(workbook.begin(), workbook.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return workbook;
    const size_t index = std::stoul(workbook);
    if (index == 0) return std::string();
    return index <= books->size() ? (*books)[index - 1] : workbook;
  }

  // True when `name` names the workbook that holds the formula; in brackets the file
  // name may come without its extension ([Book1] for Book1.xlsx).
  bool IsHoldingBook(const std::string& name, bool bracketed) const {
    const std::string& own = where_.workbook;
    if (own.empty()) return false;
    if (SameSheetName(name, own)) return true;
    const size_t dot = own.rfind('.');
    return bracketed && dot != std::string::npos && dot > 0 && SameSheetName(name, own.substr(0, dot));
  }

  NodePtr QualifiedOperand(const Qualifier& q) {
    // A reference needs its sheet: with the qualifier empty (''!#REF!, or [Book1]! of
    // this workbook) nothing would be left to render but an unqualified #REF! or A1,
    // which read back as an error value or a cell of the formula's own sheet.
    auto need_sheet = [&] {
      if (q.sheet.empty()) Fail("a reference needs the name of its sheet before \"!\"");
      if (StartsWithDriveRoot(q.sheet)) Fail("a reference to a book by its path needs the book's name in brackets");
    };
    NodePtr node;
    if (Peek() == '#') {
      need_sheet();
      node = ErrorLiteral(&q);
    } else if ((node = TryReference())) {
      need_sheet();
      node->reference.workbook = q.workbook;
      node->reference.sheet = q.sheet;
    } else if (IsNameStart(Peek())) {
      const size_t start = pos_;
      while (IsNameChar(Peek())) ++pos_;
      node = NameNode(text_.substr(start, pos_ - start));
      node->name_sheet = q.sheet;
      node->name_workbook = q.workbook;
      // 'Book1'!lstPeriods written in Book1 is the workbook's own name; Source.xlsx!Total,
      // where the book has no such sheet, a name of that other book.
      if (q.workbook.empty() && IsHoldingBook(q.sheet, false)) {
        node->name_sheet.clear();
      } else if (q.workbook.empty() && where_.books != nullptr) {
        if (std::string book = where_.books->BookOfQualifier(q.sheet); !book.empty()) {
          node->name_sheet.clear();
          node->name_workbook = std::move(book);
        }
      }
    } else {
      Fail("expected a reference or a name after the sheet name");
    }
    return node;
  }

  NodePtr StringLiteral() {
    ++pos_;
    auto node = MakeNode(FormulaNodeKind::String);
    for (;;) {
      if (pos_ >= text_.size()) Fail("a text in quotes is not closed");
      const char c = text_[pos_++];
      if (c == '"') {
        if (Peek() != '"') break;
        ++pos_;
      }
      node->text += c;
    }
    return node;
  }

  // An error literal, or a reference that a change turned into #REF! (`q` set).
  NodePtr ErrorLiteral(const Qualifier* q) {
    for (int i = 0; i < 7; ++i) {
      const std::string_view literal = kErrorLiterals[i];
      if (Upper(text_.substr(pos_, literal.size())) != literal) continue;
      pos_ += literal.size();
      const auto error = static_cast<CellError>(i);
      if (q != nullptr) {
        if (error != CellError::Ref) Fail("expected a reference after the sheet name");
        auto node = MakeNode(FormulaNodeKind::Reference);
        node->reference.is_ref_error = true;
        node->reference.sheet = q->sheet;
        node->reference.workbook = q->workbook;
        return node;
      }
      auto node = MakeNode(FormulaNodeKind::Error);
      node->error = error;
      return node;
    }
    Fail("unknown error value");
  }

  NodePtr NumberLiteral() {
    const size_t start = pos_;
    while (IsDigit(Peek())) ++pos_;
    if (Peek() == '.') {
      ++pos_;
      while (IsDigit(Peek())) ++pos_;
    }
    if ((Peek() == 'E' || Peek() == 'e') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      pos_ += 2;
      while (IsDigit(Peek())) ++pos_;
    }
    const std::string digits(text_.substr(start, pos_ - start));
    if (digits == ".") Fail("a number is malformed");
    auto node = MakeNode(FormulaNodeKind::Number);
    if (!ParseInvariant(digits, &node->number) || !std::isfinite(node->number))
      Fail("a number is malformed or too large");
    return node;
  }

  // Counts one level of nesting while alive; past the host's limit the formula is refused.
  class Nesting {
   public:
    Nesting(const Parser& parser, int* depth, const char* what) : depth_(depth) {
      if (++*depth_ > kMaxNesting) parser.Fail(fmt::format("{} nest more than {} levels deep", what, kMaxNesting));
    }
    ~Nesting() { --*depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    int* depth_;
  };

  NodePtr Parenthesised() {
    const Nesting nesting(*this, &paren_depth_, "parentheses");
    ++pos_;
    NodePtr inner = Comparison();
    while (Accept(",")) {
      NodePtr next = Comparison();
      if (!CanActAsReference(*inner) || !CanActAsReference(*next)) Fail("the union operator needs references");
      inner = MakeBinary(BinaryOperator::Union, inner, next);
    }
    Expect(')');
    auto node = MakeNode(FormulaNodeKind::Paren);
    node->children = {inner};
    return node;
  }

  NodePtr FunctionCall(std::string_view name) {
    const Nesting nesting(*this, &function_depth_, "functions");
    ++pos_;  // "("
    auto node = MakeNode(FormulaNodeKind::Function);
    node->text = FunctionName(name);
    SkipSpaces();
    if (Peek() == ')') {
      ++pos_;
      return node;
    }
    for (;;) {
      SkipSpaces();
      if (Peek() == ',' || Peek() == ')')
        node->children.push_back(MakeNode(FormulaNodeKind::Missing));
      else
        node->children.push_back(Comparison());
      SkipSpaces();
      if (Peek() == ',') {
        ++pos_;
        continue;
      }
      Expect(')');
      return node;
    }
  }

  NodePtr ArrayConstant() {
    ++pos_;
    auto node = MakeNode(FormulaNodeKind::Array);
    int columns = 0;
    for (;;) {
      SkipSpaces();
      NodePtr element;
      bool negative = false;
      if (Peek() == '-') {
        negative = true;
        ++pos_;
      }
      const char c = Peek();
      if (c == '"')
        element = StringLiteral();
      else if (c == '#')
        element = ErrorLiteral(nullptr);
      else if (IsDigit(c) || c == '.')
        element = NumberLiteral();
      else if (Upper(text_.substr(pos_, 4)) == "TRUE") {
        pos_ += 4;
        element = MakeNode(FormulaNodeKind::Boolean);
        element->boolean = true;
      } else if (Upper(text_.substr(pos_, 5)) == "FALSE") {
        pos_ += 5;
        element = MakeNode(FormulaNodeKind::Boolean);
      } else {
        Fail("an array constant holds only constants");
      }
      if (negative) {
        if (element->kind != FormulaNodeKind::Number) Fail("only numbers take a sign in an array constant");
        element->number = -element->number;
      }
      node->children.push_back(element);
      ++columns;
      SkipSpaces();
      const char sep = Peek();
      ++pos_;
      if (sep == ',') continue;
      if (node->array_columns == 0) node->array_columns = columns;
      if (columns != node->array_columns) Fail("the rows of an array constant differ in length");
      columns = 0;
      if (sep == ';') continue;
      if (sep == '}') return node;
      --pos_;
      Fail("an array constant is not closed");
    }
  }

  // A reference at the current position in the parser's notation, or nullptr (the
  // position is left unchanged).
  NodePtr TryReference() {
    const size_t start = pos_;
    std::optional<ReferenceData> ref = r1c1_ ? ReadR1C1Reference() : ReadA1Reference();
    if (!ref || IsNameChar(Peek()) || Peek() == '(' || Peek() == '!') {
      pos_ = start;
      return nullptr;
    }
    auto node = MakeNode(FormulaNodeKind::Reference);
    node->reference = *ref;
    Normalize(&node->reference);
    return node;
  }

  bool ReadDollar() {
    if (Peek() != '$') return false;
    ++pos_;
    return true;
  }

  // Reads up to three column letters; 0 when there are none or they are off the sheet.
  int ReadColumnLetters() {
    const size_t start = pos_;
    while (std::isalpha(static_cast<unsigned char>(Peek()))) ++pos_;
    if (pos_ - start > 3) return 0;
    const int column = ColumnNumber(text_.substr(start, pos_ - start));
    return column <= where_.limits.max_columns ? column : 0;
  }

  int ReadRowNumber() {
    const size_t start = pos_;
    while (IsDigit(Peek())) ++pos_;
    if (pos_ == start || pos_ - start > 8) return 0;
    const int row = std::atoi(std::string(text_.substr(start, pos_ - start)).c_str());
    return row <= where_.limits.max_rows ? row : 0;
  }

  std::optional<ReferenceData> ReadA1Reference() {
    const size_t start = pos_;
    ReferenceData ref;
    const bool first_dollar = ReadDollar();
    if (std::isalpha(static_cast<unsigned char>(Peek()))) {
      const int column = ReadColumnLetters();
      if (column == 0) return std::nullopt;
      const bool row_dollar = ReadDollar();
      if (IsDigit(Peek())) {  // A1, $A$1
        const int row = ReadRowNumber();
        if (row == 0) return std::nullopt;
        ref.shape = ReferenceShape::Cell;
        ref.area = Area::Cell(row, column);
        ref.left_absolute = ref.right_absolute = first_dollar;
        ref.top_absolute = ref.bottom_absolute = row_dollar;
        return ref;
      }
      if (row_dollar || Peek() != ':') return std::nullopt;
      ++pos_;  // A:C
      const bool second_dollar = ReadDollar();
      const int last = ReadColumnLetters();
      // In "FAL:E$12" the second corner is a cell: FAL is a name, not a column.
      if (last == 0 || Peek() == '$' || IsDigit(Peek())) {
        pos_ = start;
        return std::nullopt;
      }
      ref.shape = ReferenceShape::Columns;
      ref.area = {1, column, where_.limits.max_rows, last};
      ref.left_absolute = first_dollar;
      ref.right_absolute = second_dollar;
      return ref;
    }
    if (IsDigit(Peek())) {  // 1:3
      const int row = ReadRowNumber();
      if (row == 0 || Peek() != ':') {
        pos_ = start;
        return std::nullopt;
      }
      ++pos_;
      const bool second_dollar = ReadDollar();
      const int last = ReadRowNumber();
      if (last == 0) {
        pos_ = start;
        return std::nullopt;
      }
      ref.shape = ReferenceShape::Rows;
      ref.area = {row, 1, last, where_.limits.max_columns};
      ref.top_absolute = first_dollar;
      ref.bottom_absolute = second_dollar;
      return ref;
    }
    pos_ = start;
    return std::nullopt;
  }

  // One R or C part of an R1C1 reference: "R" (relative 0), "R5" (absolute), "R[-2]".
  // Relative positions that fall off the sheet wrap around, as the host's do.
  bool ReadR1C1Part(char letter, int base, int max, int* value, bool* absolute) {
    if (std::toupper(static_cast<unsigned char>(Peek())) != letter) return false;
    const size_t start = pos_;
    ++pos_;
    if (IsDigit(Peek())) {
      const int n = ReadRowNumber();
      if (n == 0 || n > max) {
        pos_ = start;
        return false;
      }
      *value = n;
      *absolute = true;
      return true;
    }
    long offset = 0;
    if (Peek() == '[') {
      ++pos_;
      const size_t number_start = pos_;
      if (Peek() == '-' || Peek() == '+') ++pos_;
      while (IsDigit(Peek())) ++pos_;
      const std::string number(text_.substr(number_start, pos_ - number_start));
      if (Peek() != ']' || number.empty() || number == "-" || number == "+") Fail("a relative offset is malformed");
      ++pos_;
      offset = std::strtol(number.c_str(), nullptr, 10);
      if (offset <= -max || offset >= max) Fail("a relative offset is off the sheet");
    }
    long position = base + offset;
    if (position < 1) position += max;
    if (position > max) position -= max;
    *value = static_cast<int>(position);
    *absolute = false;
    return true;
  }

  std::optional<ReferenceData> ReadR1C1Reference() {
    const size_t start = pos_;
    ReferenceData ref;
    int row = 0, column = 0;
    bool row_absolute = false, column_absolute = false;
    const bool has_row = ReadR1C1Part('R', where_.row, where_.limits.max_rows, &row, &row_absolute);
    const bool has_column = ReadR1C1Part('C', where_.column, where_.limits.max_columns, &column, &column_absolute);
    if (!has_row && !has_column) {
      pos_ = start;
      return std::nullopt;
    }
    if (has_row && has_column) {
      ref.shape = ReferenceShape::Cell;
      ref.area = Area::Cell(row, column);
      ref.top_absolute = ref.bottom_absolute = row_absolute;
      ref.left_absolute = ref.right_absolute = column_absolute;
      return ref;
    }
    // Whole rows R1:R3 and columns C2:C4 are one operand, as 1:3 and B:D are in A1, so
    // that RC:C2:C4 reads as a cell joined to columns, as RC:B:D would in A1.
    const char letter = has_row ? 'R' : 'C';
    const int base = has_row ? where_.row : where_.column;
    const int max = has_row ? where_.limits.max_rows : where_.limits.max_columns;
    const int first = has_row ? row : column;
    const bool first_absolute = has_row ? row_absolute : column_absolute;
    int last = first;
    bool last_absolute = first_absolute;
    if (Peek() == ':') {
      const size_t single_end = pos_;
      ++pos_;
      int value = 0;
      bool absolute = false;
      if (ReadR1C1Part(letter, base, max, &value, &absolute) && !IsNameChar(Peek()) && Peek() != '[') {
        last = value;
        last_absolute = absolute;
      } else {
        pos_ = single_end;
      }
    }
    if (has_row) {
      ref.shape = ReferenceShape::Rows;
      ref.area = {first, 1, last, where_.limits.max_columns};
      ref.top_absolute = first_absolute;
      ref.bottom_absolute = last_absolute;
    } else {
      ref.shape = ReferenceShape::Columns;
      ref.area = {1, first, where_.limits.max_rows, last};
      ref.left_absolute = first_absolute;
      ref.right_absolute = last_absolute;
    }
    return ref;
  }

  std::string_view text_;
  const FormulaContext& where_;
  bool r1c1_;
  size_t pos_ = 0;
  int function_depth_ = 0;
  int paren_depth_ = 0;
};

Formula ParseWithinLimit(std::string_view text, const FormulaContext& where, bool r1c1) {
  Parser parser(text, where, r1c1);
  Formula formula(parser.Parse());
  if (CharacterCount(text) > kSurelyWithinLimit + 1 && CharacterCount(formula.ToA1(where)) > kMaxFormulaLength + 1)
    parser.FailLength();
  return formula;
}

}  // namespace

Formula Formula::ParseA1(std::string_view text, const FormulaContext& where) {
  return ParseWithinLimit(text, where, false);
}

Formula Formula::ParseR1C1(std::string_view text, const FormulaContext& where) {
  return ParseWithinLimit(text, where, true);
}

}  // namespace platform
