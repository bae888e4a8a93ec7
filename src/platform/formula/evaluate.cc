#include "platform/formula/evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/formula/formula_ast.h"
#include "platform/formula/formula_tree.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"
#include "platform/values/number_text.h"
#include "platform/values/text.h"
#include "platform/values/wildcard.h"

namespace platform {
namespace {

// Nested defined names deeper than this are taken as a circle.
constexpr int kMaxNameDepth = 32;

struct RefArea {
  std::string workbook;
  std::string sheet;
  Area area;
};

// What a node evaluates to: one or more referenced blocks, or a value (a scalar, an error
// or an array).
struct Operand {
  Variant value;
  std::vector<RefArea> areas;
  bool IsReference() const { return !areas.empty(); }
};

Operand Value(Variant v) {
  Operand o;
  o.value = std::move(v);
  return o;
}

// Where unqualified references and names of the node being evaluated belong, and how far
// relative references move (a formula using a tree parsed at another cell, a defined name
// used away from the cell it was defined at).
struct Frame {
  std::string workbook;  // whose names and unqualified references: empty for the formula's own
  std::string sheet;
  int row_shift = 0;
  int column_shift = 0;
  int depth = 0;
};

// ---- text helpers (texts are UTF-8; positions count characters) ----

std::u32string Decode(std::string_view text) { return DecodeCodePoints(text); }

std::string Encode(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// Texts compare without regard to the case of any letter ("Café" equals "CAFÉ").
int CompareText(std::string_view a, std::string_view b) {
  const std::u32string x = Decode(FoldCase(a)), y = Decode(FoldCase(b));
  return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
}

std::string NumberText(double value) { return NumberAsText(value); }

// Text taken as a number where a formula wants one: what the host would take typed into
// a cell in the current regional settings ("1,000", "$5", "(5)", "10%", "1/15/2024",
// "13:45"); TRUE, error texts and anything else are no number. A date is its serial in
// the formula's book's date system.
bool ParseNumberText(const std::string& text, double* value, DateSystem dates) {
  // Without a digit a text is neither number nor date: most criteria cells stop here.
  if (text.find_first_of("0123456789") == std::string::npos) return false;
  const TypedEntry entry = ParseTypedEntry(text);
  if (entry.is_formula || !entry.value.IsNumeric()) return false;
  *value = entry.value.IsDate() ? SystemSerialOf(entry.value.DateValue(), dates) : entry.value.Number();
  return true;
}

// ---- coercions: false sets `error` ----

bool ToNumber(const Variant& v, double* out, Variant* error, DateSystem dates) {
  switch (v.Type()) {
    case VarType::Empty: *out = 0; return true;
    case VarType::Double:
    case VarType::Date: *out = v.Number(); return true;
    case VarType::Boolean: *out = v.Boolean() ? 1 : 0; return true;  // TRUE is 1 on a worksheet
    case VarType::String:
      if (ParseNumberText(v.String(), out, dates)) return true;
      *error = CellError::Value;
      return false;
    case VarType::Error: *error = v; return false;
    case VarType::Array: return ToNumber(v.Array().Count() > 0 ? v.Array()(1, 1) : Variant(), out, error, dates);
  }
  return false;
}

bool ToText(const Variant& v, std::string* out, Variant* error) {
  switch (v.Type()) {
    case VarType::Empty: out->clear(); return true;
    case VarType::Double:
    case VarType::Date: *out = NumberText(v.Number()); return true;
    case VarType::Boolean: *out = v.Boolean() ? "TRUE" : "FALSE"; return true;
    case VarType::String: *out = v.String(); return true;
    case VarType::Error: *error = v; return false;
    case VarType::Array: return ToText(v.Array().Count() > 0 ? v.Array()(1, 1) : Variant(), out, error);
  }
  return false;
}

bool ToBoolean(const Variant& v, bool* out, Variant* error) {
  switch (v.Type()) {
    case VarType::Empty: *out = false; return true;
    case VarType::Double:
    case VarType::Date: *out = v.Number() != 0; return true;
    case VarType::Boolean: *out = v.Boolean(); return true;
    case VarType::String:
      if (CompareText(v.String(), "TRUE") == 0 || CompareText(v.String(), "FALSE") == 0) {
        *out = CompareText(v.String(), "TRUE") == 0;
        return true;
      }
      *error = CellError::Value;
      return false;
    case VarType::Error: *error = v; return false;
    case VarType::Array: return ToBoolean(v.Array().Count() > 0 ? v.Array()(1, 1) : Variant(), out, error);
  }
  return false;
}

Variant Checked(double value) {
  if (!std::isfinite(value)) return CellError::Num;
  return value;
}

// The host compares numbers on the 15 significant digits it keeps, so that binary noise
// below them (0.1+0.2 against 0.3, a sum of cent amounts against its total) does not
// decide a comparison.
int CompareNumbers(double a, double b) {
  if (a == b) return 0;
  const double scale = std::max(std::fabs(a), std::fabs(b));
  if (std::fabs(a - b) > scale * 1e-14 || !std::isfinite(scale)) return a < b ? -1 : 1;
  char x[32], y[32];
  std::snprintf(x, sizeof x, "%.14e", a);
  std::snprintf(y, sizeof y, "%.14e", b);
  if (std::strcmp(x, y) == 0) return 0;
  return a < b ? -1 : 1;
}

// The host's ordering: numbers < texts < Booleans; an empty cell takes the other side's kind.
int TypeRank(const Variant& v) {
  if (v.IsNumeric()) return 0;
  if (v.IsString()) return 1;
  if (v.IsBoolean()) return 2;
  return -1;
}

int CompareValues(Variant a, Variant b) {
  if (a.IsEmpty() && b.IsEmpty()) return 0;
  auto blank_like = [](const Variant& other) -> Variant {
    if (other.IsString()) return std::string();
    if (other.IsBoolean()) return false;
    return 0.0;
  };
  if (a.IsEmpty()) a = blank_like(b);
  if (b.IsEmpty()) b = blank_like(a);
  const int ra = TypeRank(a), rb = TypeRank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) return CompareNumbers(a.Number(), b.Number());
  if (ra == 1) return CompareText(a.String(), b.String());
  return a.Boolean() == b.Boolean() ? 0 : (a.Boolean() ? 1 : -1);
}

double RoundHalfAwayFromZero(double value, int digits) {
  if (value == 0 || !std::isfinite(value)) return value;
  // A rounding place beyond the 15 significant digits the value holds changes nothing
  // (ROUND(1E300,5), ROUND(1.5,400)); scaling by its power of ten would only overflow.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  if (digits > 14 - exponent) return value;
  digits = std::max(digits, -400);
  // Places beyond a double's own range of powers of ten (tiny values) scale in long double.
  const long double factor = std::pow(10.0L, std::abs(digits));
  const bool wide = std::abs(digits) > 300;
  long double scaled = digits >= 0 ? value * factor : value / factor;
  if (!wide) scaled = static_cast<double>(scaled);
  // Binary noise below 15 significant digits must not decide the rounding: 2.675 rounds
  // to 2.68 as the decimal number it shows.
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.15LG", scaled);
  scaled = std::round(std::strtold(buffer, nullptr));
  if (!wide) {
    const double f = static_cast<double>(factor), s = static_cast<double>(scaled);
    return digits >= 0 ? s / f : s * f;
  }
  return static_cast<double>(digits >= 0 ? scaled / factor : scaled * factor);
}

// A SUMIF criterion: a comparison operator and what it compares with.
class Criterion {
 public:
  Criterion(const Variant& criteria, DateSystem dates) : dates_(dates) {
    if (criteria.IsEmpty()) {  // an empty criteria cell asks for 0
      kind_ = Kind::Number;
      return;
    }
    if (criteria.IsNumeric()) {
      kind_ = Kind::Number;
      number_ = criteria.Number();
      return;
    }
    if (criteria.IsBoolean()) {
      kind_ = Kind::Boolean;
      boolean_ = criteria.Boolean();
      return;
    }
    if (criteria.IsError()) {
      kind_ = Kind::Error;
      error_ = criteria.Error();
      return;
    }
    std::string text = criteria.IsString() ? criteria.String() : std::string();
    static const std::pair<const char*, Op> kOperators[] = {{"<=", Op::LessEqual}, {">=", Op::GreaterEqual},
                                                            {"<>", Op::NotEqual},  {"<", Op::Less},
                                                            {">", Op::Greater},    {"=", Op::Equal}};
    bool has_operator = false;
    for (const auto& [token, op] : kOperators) {
      if (text.rfind(token, 0) == 0) {
        op_ = op;
        has_operator = true;
        text = text.substr(std::string_view(token).size());
        break;
      }
    }
    // "=" alone asks for truly blank cells and "<>" for every other one (a formula
    // showing "" included); "" alone takes both blank cells and empty texts.
    if (text.empty() && has_operator && (op_ == Op::Equal || op_ == Op::NotEqual)) {
      kind_ = Kind::Blank;
      return;
    }
    CellError error;
    if (ParseNumberText(text, &number_, dates_)) {
      kind_ = Kind::Number;
    } else if (CompareText(text, "TRUE") == 0 || CompareText(text, "FALSE") == 0) {
      kind_ = Kind::Boolean;
      boolean_ = CompareText(text, "TRUE") == 0;
    } else if (ParseErrorText(text, &error)) {
      kind_ = Kind::Error;
      error_ = error;
    } else {
      kind_ = Kind::Text;
      pattern_ = WildcardPattern::Criteria(text);
      text_ = text;
    }
  }

  // Whether the criterion asks for cells holding one text, wildcards aside ("Food",
  // "=food"): such a criterion matches exactly the texts whose match key is `*key`.
  bool IsPlainText(std::string* key) const {
    if (kind_ != Kind::Text || op_ != Op::Equal || text_.empty() || !pattern_.IsLiteral()) return false;
    *key = pattern_.LiteralKey();
    return true;
  }

  bool Matches(const Variant& cell) const {
    if (op_ == Op::NotEqual) return !Equal(cell);
    if (op_ == Op::Equal) return Equal(cell);
    int order;
    if (kind_ == Kind::Number && cell.IsNumeric()) {
      order = CompareNumbers(cell.Number(), number_);
    } else if (kind_ == Kind::Text && cell.IsString()) {
      order = CompareText(cell.String(), text_);
    } else if (kind_ == Kind::Boolean && cell.IsBoolean()) {
      order = cell.Boolean() == boolean_ ? 0 : (cell.Boolean() ? 1 : -1);
    } else {
      return false;
    }
    switch (op_) {
      case Op::Less: return order < 0;
      case Op::LessEqual: return order <= 0;
      case Op::Greater: return order > 0;
      case Op::GreaterEqual: return order >= 0;
      default: return false;
    }
  }

 private:
  enum class Kind { Number, Text, Boolean, Error, Blank };
  enum class Op { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

  bool Equal(const Variant& cell) const {
    switch (kind_) {
      case Kind::Number: {
        double value;
        if (cell.IsNumeric()) return CompareNumbers(cell.Number(), number_) == 0;
        return cell.IsString() && ParseNumberText(cell.String(), &value, dates_) && CompareNumbers(value, number_) == 0;
      }
      case Kind::Boolean: return cell.IsBoolean() && cell.Boolean() == boolean_;
      case Kind::Error: return cell.IsError() && cell.Error() == error_;
      case Kind::Blank: return cell.IsEmpty();
      case Kind::Text:
        if (cell.IsEmpty()) return text_.empty();
        return cell.IsString() && pattern_.Matches(cell.String());
    }
    return false;
  }

  DateSystem dates_;
  Kind kind_ = Kind::Text;
  Op op_ = Op::Equal;
  double number_ = 0;
  bool boolean_ = false;
  CellError error_ = CellError::NA;
  std::string text_;
  WildcardPattern pattern_ = WildcardPattern::Criteria("");
};

// CELL's info types as the evaluator takes them. It computes those that follow from the
// reference and the cell's value alone, which the calculation recomputes whenever they
// change. The others tell of the cell's format ("format", "color", "parentheses",
// "prefix", "protect"), of its column's width or of the file's place on disk: the model
// would not recompute them when those change, so it does not compute them at all.
enum class CellInfoKind { Computed, Uncomputed, Unknown };

CellInfoKind CellInfoKindOf(std::string_view info) {
  static constexpr std::string_view kComputed[] = {"address", "col", "contents", "row", "type"};
  static constexpr std::string_view kUncomputed[] = {"color",  "filename", "format", "parentheses",
                                                     "prefix", "protect",  "width"};
  for (std::string_view type : kComputed)
    if (EqualsIgnoringCase(info, type)) return CellInfoKind::Computed;
  for (std::string_view type : kUncomputed)
    if (EqualsIgnoringCase(info, type)) return CellInfoKind::Uncomputed;
  return CellInfoKind::Unknown;
}

// True for a call of CELL in a form the evaluator does not compute: an info type it does
// not compute, one known only when calculated (a cell, a name, a formula), or no
// reference, where the host takes the cell last changed. Constants that are no info
// type are computed: they give #VALUE!.
bool IsUncomputedCellForm(const FormulaNode& call) {
  const auto& args = call.children;
  if (args.empty() || args.size() > 2) return false;
  switch (args[0]->kind) {
    case FormulaNodeKind::String:
      if (CellInfoKindOf(args[0]->text) == CellInfoKind::Unknown) return false;
      if (CellInfoKindOf(args[0]->text) == CellInfoKind::Uncomputed) return true;
      break;
    case FormulaNodeKind::Number:
    case FormulaNodeKind::Boolean:
    case FormulaNodeKind::Error:
    case FormulaNodeKind::Missing: return false;
    default: return true;
  }
  return args.size() < 2 || args[1]->kind == FormulaNodeKind::Missing;
}

// What SUBTOTAL's eleven functions gather from the cells they count.
class SubtotalTally {
 public:
  // `function` is SUBTOTAL's function number less any hundreds: 1 AVERAGE, 2 COUNT,
  // 3 COUNTA, 4 MAX, 5 MIN, 6 PRODUCT, 7 STDEV, 8 STDEVP, 9 SUM, 10 VAR, 11 VARP.
  explicit SubtotalTally(int function) : function_(function) {}

  // Whether an error among the cells is the result, as it is for all but the counts.
  bool StopsAtErrors() const { return function_ != kCount && function_ != kCountA; }

  // A cell that is not empty, of whatever value; its number, when it holds one.
  void AddCell(const Variant& v) {
    ++cells_;
    if (!v.IsNumeric()) return;
    const double x = v.Number();
    if (numbers_ == 0 || x > max_) max_ = x;
    if (numbers_ == 0 || x < min_) min_ = x;
    ++numbers_;
    sum_ += x;
    product_ *= x;
    if (IsSpread()) values_.push_back(x);
  }

  Variant Result() const {
    switch (function_) {
      case kAverage: return numbers_ == 0 ? Variant(CellError::Div0) : Checked(sum_ / numbers_);
      case kCount: return static_cast<double>(numbers_);
      case kCountA: return static_cast<double>(cells_);
      case kMax: return max_;
      case kMin: return min_;
      case kProduct: return numbers_ == 0 ? Variant(0.0) : Checked(product_);
      case kSum: return Checked(sum_);
      default: break;
    }
    // The sample's spreads need two numbers, the population's one.
    const bool sample = function_ == kStDev || function_ == kVar;
    if (numbers_ < (sample ? 2 : 1)) return CellError::Div0;
    // Deviations from the mean, not the sum of squares less the squared sum, which loses
    // every digit where the numbers are large and close together.
    const double mean = sum_ / numbers_;
    double squares = 0;
    for (double x : values_) squares += (x - mean) * (x - mean);
    const double variance = squares / (sample ? numbers_ - 1 : numbers_);
    return Checked(function_ == kStDev || function_ == kStDevP ? std::sqrt(variance) : variance);
  }

 private:
  enum : int {
    kAverage = 1,
    kCount,
    kCountA,
    kMax,
    kMin,
    kProduct,
    kStDev,
    kStDevP,
    kSum,
    kVar,
    kVarP,
  };
  bool IsSpread() const {
    return function_ == kStDev || function_ == kStDevP || function_ == kVar || function_ == kVarP;
  }

  int function_;
  long long cells_ = 0, numbers_ = 0;
  double sum_ = 0, product_ = 1, min_ = 0, max_ = 0;
  std::vector<double> values_;  // kept only for the spreads
};

int Wrap(long value, int max) {
  long v = (value - 1) % max;
  if (v < 0) v += max;
  return static_cast<int>(v + 1);
}

// Evaluates with its own stacks of nodes under way and of their finished operands: a long
// chain of operators makes a tree thousands of levels deep, and a formula is evaluated on
// whatever stack the caller has.
class Evaluator {
 public:
  Evaluator(const FormulaContext& where, EvaluationContext& context)
      : where_(where), context_(context), dates_(context.Dates()) {
    std::vector<Stacks>& spare = SpareStacks();
    if (!spare.empty()) {
      tasks_.swap(spare.back().tasks);
      values_.swap(spare.back().values);
      spare.pop_back();
    } else {
      tasks_.reserve(16);
      values_.reserve(16);
    }
  }
  ~Evaluator() {
    // Formulas are evaluated by the thousand, one after another: the stacks keep their
    // room for the next evaluation instead of growing again from nothing. What one very
    // deep formula needed is not kept.
    constexpr size_t kKeptDepth = 64;
    tasks_.clear();
    values_.clear();
    if (tasks_.capacity() > kKeptDepth || values_.capacity() > kKeptDepth) return;
    SpareStacks().push_back(Stacks{std::move(tasks_), std::move(values_)});
  }
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  Operand Run(const FormulaNode& root, const Frame& frame) {
    tasks_.push_back(Task{&root, &frame, values_.size(), nullptr});
    for (;;) {
      Task& task = tasks_.back();
      Next next{nullptr, task.frame};
      std::optional<Operand> done = Step(task, &next);
      if (!done) {
        tasks_.push_back(Task{next.node, next.frame, values_.size(), nullptr});
        continue;
      }
      values_.resize(task.base);
      tasks_.pop_back();
      if (tasks_.empty()) return std::move(*done);
      values_.push_back(std::move(*done));
    }
  }

  // A value where one is wanted: a block gives the cell in the formula's row (one
  // column) or column (one row), an array its first element.
  Variant Scalar(const Operand& operand) {
    if (!operand.IsReference()) {
      if (operand.value.IsArray()) {
        const VariantArray& block = operand.value.Array();
        return block.Count() > 0 ? block(1, 1) : Variant(CellError::Value);
      }
      return operand.value;
    }
    if (operand.areas.size() != 1) return CellError::Value;
    const RefArea& ref = operand.areas[0];
    const Area& a = ref.area;
    if (a.Count() == 1) return Cell(ref, a.top, a.left);
    if (a.Columns() == 1 && where_.row >= a.top && where_.row <= a.bottom) return Cell(ref, where_.row, a.left);
    if (a.Rows() == 1 && where_.column >= a.left && where_.column <= a.right) return Cell(ref, a.top, where_.column);
    return CellError::Value;
  }

 private:
  // A defined name under evaluation: its definition stays alive, and its frame in place,
  // until the name's value is known.
  struct NameScope {
    NameDefinition definition;
    Frame frame;
  };

  // A node under evaluation; the operands of its children finished so far lie on values_
  // from `base` on.
  struct Task {
    const FormulaNode* node;
    const Frame* frame;
    size_t base;
    std::unique_ptr<NameScope> scope;
  };

  // The child a task needs next, and the frame it is evaluated in.
  struct Next {
    const FormulaNode* node;
    const Frame* frame;
  };

  using Args = std::span<const Operand>;

  // Advances `task`: its value once every operand it needs is known, else nullopt with
  // `next` set to the child to evaluate first.
  std::optional<Operand> Step(Task& task, Next* next) {
    const FormulaNode& node = *task.node;
    const Frame& frame = *task.frame;
    const size_t have = values_.size() - task.base;
    Operand* operands = values_.data() + task.base;
    auto need = [&](const FormulaNode& child) -> std::optional<Operand> {
      next->node = &child;
      return std::nullopt;
    };
    switch (node.kind) {
      case FormulaNodeKind::Number: return Value(node.number);
      case FormulaNodeKind::String: return Value(node.text);
      case FormulaNodeKind::Boolean: return Value(node.boolean);
      case FormulaNodeKind::Error: return Value(node.error);
      case FormulaNodeKind::Missing: return Value(Variant());
      case FormulaNodeKind::Reference: return Reference(node.reference, frame);
      case FormulaNodeKind::Array: return ArrayConstant(node);
      case FormulaNodeKind::Opaque: return Value(CellError::Name);  // a formula the model cannot read
      case FormulaNodeKind::Name: {
        if (have == 1) return std::move(operands[0]);
        std::optional<Operand> failed;
        task.scope = NameScopeOf(node, frame, &failed);
        if (!task.scope) return failed;
        next->frame = &task.scope->frame;
        return need(task.scope->definition.formula.Root());
      }
      case FormulaNodeKind::Paren:
        if (have == 0) return need(*node.children[0]);
        return std::move(operands[0]);
      case FormulaNodeKind::Unary: {
        if (have == 0) return need(*node.children[0]);
        if (node.unary_operator == '+') return std::move(operands[0]);
        double value;
        Variant error;
        if (!ToNumber(Scalar(operands[0]), &value, &error, dates_)) return Value(error);
        return Value(-value);
      }
      case FormulaNodeKind::Percent: {
        if (have == 0) return need(*node.children[0]);
        double value;
        Variant error;
        if (!ToNumber(Scalar(operands[0]), &value, &error, dates_)) return Value(error);
        return Value(value / 100);
      }
      case FormulaNodeKind::Binary:
        if (have < 2) return need(*node.children[have]);
        return Binary(node.binary_operator, operands[0], operands[1]);
      case FormulaNodeKind::Function: {
        const auto& children = node.children;
        if (node.text == "IF") {
          // Only the branch taken is evaluated.
          if (children.size() < 2 || children.size() > 3) return Value(CellError::Value);
          if (have == 0) return need(*children[0]);
          if (have == 2) return std::move(operands[1]);
          bool condition;
          Variant error;
          if (!ToBoolean(Scalar(operands[0]), &condition, &error)) return Value(error);
          const size_t branch = condition ? 1 : 2;
          if (branch >= children.size()) return Value(false);
          if (children[branch]->kind == FormulaNodeKind::Missing) return Value(0.0);
          return need(*children[branch]);
        }
        if (have == 0 && !IsComputedFunction(node.text)) return Value(CellError::Name);
        if (have < children.size()) return need(*children[have]);
        return Function(node.text, Args(operands, have));
      }
    }
    return Value(CellError::Value);
  }

  Variant Cell(const RefArea& ref, int row, int column) {
    return context_.CellValue(ref.workbook, ref.sheet, row, column);
  }

  // Visits the cells of `ref` that lie inside the sheet's used block, row by row; stops
  // when `visit` returns false.
  void ForEachCell(const RefArea& ref, const std::function<bool(int, int, const Variant&)>& visit) {
    const std::optional<Area> used = context_.UsedArea(ref.workbook, ref.sheet);
    if (!used || !used->Intersects(ref.area)) return;
    const Area a{std::max(ref.area.top, used->top), std::max(ref.area.left, used->left),
                 std::min(ref.area.bottom, used->bottom), std::min(ref.area.right, used->right)};
    context_.ForEachCellValue(ref.workbook, ref.sheet, a, visit);
  }

  Operand Reference(const ReferenceData& ref, const Frame& frame) {
    if (ref.is_ref_error) return Value(CellError::Ref);
    RefArea out{ref.workbook.empty() ? frame.workbook : ref.workbook.str(),
                ref.sheet.empty() ? frame.sheet : ref.sheet.str(), ref.area};
    Area& a = out.area;
    const SheetLimits& limits = where_.limits;
    if (ref.shape != ReferenceShape::Columns && frame.row_shift != 0) {
      if (!ref.top_absolute) a.top = Wrap(static_cast<long>(a.top) + frame.row_shift, limits.max_rows);
      if (!ref.bottom_absolute) a.bottom = Wrap(static_cast<long>(a.bottom) + frame.row_shift, limits.max_rows);
    }
    if (ref.shape != ReferenceShape::Rows && frame.column_shift != 0) {
      if (!ref.left_absolute) a.left = Wrap(static_cast<long>(a.left) + frame.column_shift, limits.max_columns);
      if (!ref.right_absolute) a.right = Wrap(static_cast<long>(a.right) + frame.column_shift, limits.max_columns);
    }
    if (a.top > a.bottom) std::swap(a.top, a.bottom);
    if (a.left > a.right) std::swap(a.left, a.right);
    if (!out.workbook.empty() && !context_.Known(out.workbook, out.sheet, a)) return Value(CellError::Ref);
    Operand o;
    o.areas.push_back(std::move(out));
    return o;
  }

  // The definition of the name `node` uses, with the frame it is evaluated in; null with
  // `failed` set when there is none (or names nest too deep to be anything but a circle).
  std::unique_ptr<NameScope> NameScopeOf(const FormulaNode& node, const Frame& frame, std::optional<Operand>* failed) {
    if (frame.depth >= kMaxNameDepth) {
      *failed = Value(CellError::Value);
      return nullptr;
    }
    const std::string& sheet = node.name_sheet.empty() ? frame.sheet : node.name_sheet.str();
    std::optional<NameDefinition> definition =
        context_.FindName(node.name_workbook.empty() ? frame.workbook : node.name_workbook.str(), sheet, node.text);
    if (!definition) {
      *failed = Value(CellError::Name);
      return nullptr;
    }
    auto scope = std::make_unique<NameScope>(NameScope{std::move(*definition), Frame()});
    const NameDefinition& def = scope->definition;
    Frame& inner = scope->frame;
    // A name of another book is evaluated in that book.
    inner.workbook = def.workbook.empty() ? frame.workbook : def.workbook;
    inner.sheet = def.defined_at.sheet.empty() ? sheet : def.defined_at.sheet;
    inner.row_shift = where_.row - def.defined_at.row + def.formula.RowShift();
    inner.column_shift = where_.column - def.defined_at.column + def.formula.ColumnShift();
    inner.depth = frame.depth + 1;
    return scope;
  }

  Operand ArrayConstant(const FormulaNode& node) {
    const long columns = std::max(node.array_columns, 1);
    const long rows = static_cast<long>(node.children.size()) / columns;
    VariantArray block(rows, columns);
    for (size_t i = 0; i < node.children.size(); ++i) {
      const FormulaNode& element = *node.children[i];
      Variant v;
      switch (element.kind) {
        case FormulaNodeKind::Number: v = element.number; break;
        case FormulaNodeKind::String: v = element.text; break;
        case FormulaNodeKind::Boolean: v = element.boolean; break;
        case FormulaNodeKind::Error: v = element.error; break;
        default: break;
      }
      block(static_cast<long>(i) / columns + 1, static_cast<long>(i) % columns + 1) = v;
    }
    return Value(Variant(std::move(block)));
  }

  Operand Binary(BinaryOperator op, const Operand& left, const Operand& right) {
    if (op == BinaryOperator::Range || op == BinaryOperator::Union || op == BinaryOperator::Intersection)
      return ReferenceOperator(op, left, right);
    const Variant a = Scalar(left);
    const Variant b = Scalar(right);
    if (a.IsError()) return Value(a);
    if (b.IsError()) return Value(b);
    switch (op) {
      case BinaryOperator::Equal: return Value(CompareValues(a, b) == 0);
      case BinaryOperator::NotEqual: return Value(CompareValues(a, b) != 0);
      case BinaryOperator::Less: return Value(CompareValues(a, b) < 0);
      case BinaryOperator::LessEqual: return Value(CompareValues(a, b) <= 0);
      case BinaryOperator::Greater: return Value(CompareValues(a, b) > 0);
      case BinaryOperator::GreaterEqual: return Value(CompareValues(a, b) >= 0);
      case BinaryOperator::Concatenate: {
        std::string x, y;
        Variant error;
        if (!ToText(a, &x, &error) || !ToText(b, &y, &error)) return Value(error);
        return Value(x + y);
      }
      default: break;
    }
    double x, y;
    Variant error;
    if (!ToNumber(a, &x, &error, dates_) || !ToNumber(b, &y, &error, dates_)) return Value(error);
    switch (op) {
      case BinaryOperator::Add: return Value(Checked(x + y));
      case BinaryOperator::Subtract: return Value(Checked(x - y));
      case BinaryOperator::Multiply: return Value(Checked(x * y));
      case BinaryOperator::Divide:
        if (y == 0) return Value(CellError::Div0);
        return Value(Checked(x / y));
      case BinaryOperator::Power:
        if (x == 0 && y == 0) return Value(CellError::Num);
        if (x == 0 && y < 0) return Value(CellError::Div0);
        return Value(Checked(std::pow(x, y)));
      default: return Value(CellError::Value);
    }
  }

  Operand ReferenceOperator(BinaryOperator op, const Operand& left, const Operand& right) {
    if (!left.IsReference()) return Value(left.value.IsError() ? left.value : Variant(CellError::Value));
    if (!right.IsReference()) return Value(right.value.IsError() ? right.value : Variant(CellError::Value));
    Operand out;
    if (op == BinaryOperator::Union) {
      out.areas = left.areas;
      out.areas.insert(out.areas.end(), right.areas.begin(), right.areas.end());
      return out;
    }
    if (op == BinaryOperator::Range) {
      RefArea bounds = left.areas[0];
      for (const auto* side : {&left, &right}) {
        for (const RefArea& r : side->areas) {
          if (!SameSheetName(r.sheet, bounds.sheet) || r.workbook != bounds.workbook) return Value(CellError::Value);
          bounds.area = {std::min(bounds.area.top, r.area.top), std::min(bounds.area.left, r.area.left),
                         std::max(bounds.area.bottom, r.area.bottom), std::max(bounds.area.right, r.area.right)};
        }
      }
      out.areas.push_back(bounds);
      return out;
    }
    for (const RefArea& a : left.areas) {
      for (const RefArea& b : right.areas) {
        if (!SameSheetName(a.sheet, b.sheet) || a.workbook != b.workbook || !a.area.Intersects(b.area)) continue;
        out.areas.push_back({a.workbook, a.sheet,
                             Area{std::max(a.area.top, b.area.top), std::max(a.area.left, b.area.left),
                                  std::min(a.area.bottom, b.area.bottom), std::min(a.area.right, b.area.right)}});
      }
    }
    if (out.areas.empty()) return Value(CellError::Null);
    return out;
  }

  // ---- functions ----

  // The value of the function `name` (one the evaluator knows) of its evaluated arguments.
  Operand Function(const std::string& name, Args args) {
    if (name == "SUM" || name == "MAX" || name == "MIN") return Value(Aggregate(name, args));
    if (name == "SUBTOTAL") return Value(Subtotal(args));
    if (name == "ROUND") return Value(Round(args));
    if (name == "AND" || name == "OR") return Value(Logical(name == "AND", args));
    if (name == "NOT") {
      if (args.size() != 1) return Value(CellError::Value);
      bool b;
      Variant error;
      if (!ToBoolean(Scalar(args[0]), &b, &error)) return Value(error);
      return Value(!b);
    }
    if (name == "ISNUMBER" || name == "ISERROR") {
      if (args.size() != 1) return Value(CellError::Value);
      const Variant v = Scalar(args[0]);
      return Value(name == "ISNUMBER" ? v.IsNumeric() : v.IsError());
    }
    if (name == "CELL") return Value(CellInfo(args));
    if (name == "MID" || name == "LEFT" || name == "RIGHT" || name == "LEN") return Value(TextPart(name, args));
    if (name == "FIND") return Value(Find(args));
    if (name == "SUBSTITUTE") return Value(Substitute(args));
    if (name == "SUMIF") return Value(SumIf(args));
    // Other programs write the Boolean constants as these calls.
    if (name == "TRUE" || name == "FALSE") return Value(args.size() == 0 ? Variant(name == "TRUE") : CellError::Value);
    return Value(CellError::Name);
  }

  // The numbers of an argument as SUM counts them: in a block only numbers count (an
  // error stops the sum); a value given directly counts when it converts to a number.
  // Returns an error to stop, or Empty.
  Variant ForEachNumber(const Operand& o, const std::function<void(double)>& add) {
    Variant stop;
    auto visit_block_value = [&](const Variant& v) {
      if (v.IsError()) {
        stop = v;
        return false;
      }
      if (v.IsNumeric()) add(v.Number());
      return true;
    };
    if (o.IsReference()) {
      for (const RefArea& ref : o.areas) {
        ForEachCell(ref, [&](int, int, const Variant& v) { return visit_block_value(v); });
        if (!stop.IsEmpty()) return stop;
      }
      return stop;
    }
    if (o.value.IsArray()) {
      const VariantArray& block = o.value.Array();
      for (long r = 1; r <= block.Rows(); ++r)
        for (long c = 1; c <= block.Columns(); ++c)
          if (!visit_block_value(block(r, c))) return stop;
      return stop;
    }
    double value;
    if (!ToNumber(o.value, &value, &stop, dates_)) return stop;
    add(value);
    return Variant();
  }

  Variant Aggregate(const std::string& name, Args args) {
    double sum = 0;
    bool any = false;
    double best = 0;
    for (const auto& arg : args) {
      const Variant stop = ForEachNumber(arg, [&](double v) {
        sum += v;
        if (!any || (name == "MAX" ? v > best : v < best)) best = v;
        any = true;
      });
      if (stop.IsError()) return stop;
    }
    if (name == "SUM") return Checked(sum);
    return any ? best : 0.0;
  }

  // SUBTOTAL(function_num, ref1, ...): function_num 1-11 or 101-111 picks the function
  // (SubtotalTally). Rows an AutoFilter hides never count, rows hidden otherwise not for
  // 101-111, and cells holding SUBTOTAL themselves (nested totals) not at all, so that a
  // total spanning others counts each figure once.
  Variant Subtotal(Args args) {
    if (args.size() < 2) return CellError::Value;
    double function;
    Variant error;
    if (!ToNumber(Scalar(args[0]), &function, &error, dates_)) return error;
    if (!(std::fabs(function) < 1000)) return CellError::Value;  // beyond int: no function number
    const int code = static_cast<int>(function);
    if (!((code >= 1 && code <= 11) || (code >= 101 && code <= 111))) return CellError::Value;
    SubtotalTally tally(code % 100);
    for (size_t i = 1; i < args.size(); ++i) {
      const Operand& o = args[i];
      if (!o.IsReference()) return o.value.IsError() ? o.value : Variant(CellError::Value);
      for (const RefArea& ref : o.areas) {
        Variant stop;
        ForEachCell(ref, [&](int row, int column, const Variant& v) {
          if (context_.RowFilteredOut(ref.workbook, ref.sheet, row)) return true;
          if (code > 100 && context_.RowHidden(ref.workbook, ref.sheet, row)) return true;
          if (v.IsEmpty() || context_.CellIsSubtotalFormula(ref.workbook, ref.sheet, row, column)) return true;
          if (v.IsError() && tally.StopsAtErrors()) {
            stop = v;
            return false;
          }
          tally.AddCell(v);
          return true;
        });
        if (stop.IsError()) return stop;
      }
    }
    return tally.Result();
  }

  // An optional numeric argument: absent gives `fallback`, omitted (ROUND(A1,)) gives 0.
  bool NumberArgument(Args args, size_t i, double fallback, double* out, Variant* error) {
    if (i >= args.size()) {
      *out = fallback;
      return true;
    }
    return ToNumber(Scalar(args[i]), out, error, dates_);
  }

  Variant Round(Args args) {
    if (args.size() != 2) return CellError::Value;
    double value, digits;
    Variant error;
    if (!NumberArgument(args, 0, 0, &value, &error) || !NumberArgument(args, 1, 0, &digits, &error)) return error;
    // Places far beyond any double's (ROUND(1,1E10)) act as the furthest ones do.
    return Checked(RoundHalfAwayFromZero(value, static_cast<int>(std::clamp(std::trunc(digits), -1000.0, 1000.0))));
  }

  Variant Logical(bool is_and, Args args) {
    bool any = false;
    bool result = is_and;
    auto take = [&](bool b) {
      any = true;
      result = is_and ? (result && b) : (result || b);
    };
    for (const auto& arg : args) {
      const Operand& o = arg;
      Variant stop;
      auto block_value = [&](const Variant& v) {
        if (v.IsError()) {
          stop = v;
          return false;
        }
        if (v.IsBoolean())
          take(v.Boolean());
        else if (v.IsNumeric())
          take(v.Number() != 0);
        return true;
      };
      if (o.IsReference()) {
        for (const RefArea& ref : o.areas) {
          ForEachCell(ref, [&](int, int, const Variant& v) { return block_value(v); });
          if (stop.IsError()) return stop;
        }
      } else if (o.value.IsArray()) {
        const VariantArray& block = o.value.Array();
        for (long r = 1; r <= block.Rows() && stop.IsEmpty(); ++r)
          for (long c = 1; c <= block.Columns() && stop.IsEmpty(); ++c) block_value(block(r, c));
        if (stop.IsError()) return stop;
      } else {
        bool b;
        if (!ToBoolean(o.value, &b, &stop)) return stop;
        take(b);
      }
    }
    if (!any) return CellError::Value;
    return result;
  }

  // CELL(info_type, ref): of the reference's first cell, "address" its absolute address
  // (with the book and sheet in front when they are not the formula's own), "row" and
  // "col" its row and column, "contents" its value, "type" "b" when it is empty, "l" when
  // it holds text and "v" otherwise. An info type the host knows but the evaluator does
  // not compute (IsUncomputedCellForm), or no reference, gives #NAME?, as a function it
  // does not know does; an info type the host does not know #VALUE!.
  Variant CellInfo(Args args) {
    if (args.empty() || args.size() > 2) return CellError::Value;
    std::string info;
    Variant error;
    if (!ToText(Scalar(args[0]), &info, &error)) return error;
    const CellInfoKind kind = CellInfoKindOf(info);
    if (kind == CellInfoKind::Unknown) return CellError::Value;
    const bool omitted = args.size() < 2 || (!args[1].IsReference() && args[1].value.IsEmpty());
    if (kind == CellInfoKind::Uncomputed || omitted) return CellError::Name;
    const Operand& o = args[1];
    if (!o.IsReference()) return o.value.IsError() ? o.value : Variant(CellError::Value);
    const RefArea& ref = o.areas[0];
    if (EqualsIgnoringCase(info, "row")) return static_cast<double>(ref.area.top);
    if (EqualsIgnoringCase(info, "col")) return static_cast<double>(ref.area.left);
    if (EqualsIgnoringCase(info, "contents")) return Cell(ref, ref.area.top, ref.area.left);
    if (EqualsIgnoringCase(info, "type")) {
      const Variant v = Cell(ref, ref.area.top, ref.area.left);
      return std::string(v.IsEmpty() ? "b" : v.IsString() ? "l" : "v");
    }
    const std::string address = "$" + ColumnLetters(ref.area.left) + "$" + std::to_string(ref.area.top);
    if (ref.workbook.empty() && SameSheetName(ref.sheet, where_.sheet)) return address;
    const std::string book = context_.WorkbookName(ref.workbook);
    return QuoteSheetName(ref.sheet, book) + "!" + address;
  }

  Variant TextPart(const std::string& name, Args args) {
    const size_t wanted = name == "MID" ? 3 : 1;
    if (args.size() < wanted || args.size() > (name == "MID" ? 3u : name == "LEN" ? 1u : 2u)) return CellError::Value;
    std::string text;
    Variant error;
    if (!ToText(Scalar(args[0]), &text, &error)) return error;
    const std::u32string chars = Decode(text);
    if (name == "LEN") return static_cast<double>(chars.size());
    if (name == "MID") {
      double start, count;
      if (!NumberArgument(args, 1, 1, &start, &error) || !NumberArgument(args, 2, 0, &count, &error)) return error;
      start = std::trunc(start);
      count = std::trunc(count);
      if (start < 1 || count < 0) return CellError::Value;
      if (start > static_cast<double>(chars.size())) return std::string();
      return Encode(
          std::u32string_view(chars).substr(static_cast<size_t>(start) - 1, static_cast<size_t>(std::min(count, 1e9))));
    }
    double count;
    if (!NumberArgument(args, 1, 1, &count, &error)) return error;
    count = std::trunc(count);
    if (count < 0) return CellError::Value;
    const size_t n = std::min(static_cast<size_t>(std::min(count, 1e9)), chars.size());
    if (name == "LEFT") return Encode(std::u32string_view(chars).substr(0, n));
    return Encode(std::u32string_view(chars).substr(chars.size() - n));
  }

  // FIND(find_text, within_text, [start]): case-sensitive, no wildcards.
  Variant Find(Args args) {
    if (args.size() < 2 || args.size() > 3) return CellError::Value;
    std::string needle, haystack;
    Variant error;
    double start;
    if (!ToText(Scalar(args[0]), &needle, &error) || !ToText(Scalar(args[1]), &haystack, &error) ||
        !NumberArgument(args, 2, 1, &start, &error))
      return error;
    const std::u32string n = Decode(needle), h = Decode(haystack);
    start = std::trunc(start);
    if (start < 1 || start > static_cast<double>(h.size()) + 1) return CellError::Value;
    const size_t at = h.find(n, static_cast<size_t>(start) - 1);
    if (at == std::u32string::npos) return CellError::Value;
    return static_cast<double>(at + 1);
  }

  // SUBSTITUTE(text, old_text, new_text, [instance_num]): case-sensitive; without an
  // instance every occurrence, left to right and not overlapping, is replaced.
  Variant Substitute(Args args) {
    if (args.size() < 3 || args.size() > 4) return CellError::Value;
    std::string text, old_text, new_text;
    Variant error;
    if (!ToText(Scalar(args[0]), &text, &error) || !ToText(Scalar(args[1]), &old_text, &error) ||
        !ToText(Scalar(args[2]), &new_text, &error))
      return error;
    double instance = 0;
    if (args.size() == 4) {
      if (!NumberArgument(args, 3, 0, &instance, &error)) return error;
      instance = std::trunc(instance);
      if (instance < 1) return CellError::Value;
    }
    if (old_text.empty()) return text;
    std::string out;
    size_t from = 0;
    double seen = 0;
    for (size_t at = text.find(old_text); at != std::string::npos; at = text.find(old_text, at + old_text.size())) {
      ++seen;
      if (instance != 0 && seen != instance) continue;
      out.append(text, from, at - from);
      out += new_text;
      from = at + old_text.size();
      if (instance != 0) break;
    }
    out.append(text, from, std::string::npos);
    return out;
  }

  // SUMIF(range, criteria, [sum_range]): the sum range takes the shape of the criteria
  // range from its own first cell.
  Variant SumIf(Args args) {
    if (args.size() < 2 || args.size() > 3) return CellError::Value;
    const Operand& range = args[0];
    if (!range.IsReference()) return range.value.IsError() ? range.value : Variant(CellError::Value);
    if (range.areas.size() != 1) return CellError::Value;
    const Criterion criterion(Scalar(args[1]), dates_);
    RefArea sum_area = range.areas[0];
    if (args.size() == 3) {
      const Operand& sum_range = args[2];
      if (!sum_range.IsReference()) return sum_range.value.IsError() ? sum_range.value : Variant(CellError::Value);
      sum_area = sum_range.areas[0];
    }
    const RefArea& criteria = range.areas[0];
    const int row_offset = sum_area.area.top - criteria.area.top;
    const int column_offset = sum_area.area.left - criteria.area.left;
    ExactSum sum;
    Variant stop;
    auto add = [&](const Variant& addend) {
      if (addend.IsError()) {
        stop = addend;
        return false;
      }
      if (addend.IsNumeric()) sum.Add(addend.Number());
      return true;
    };
    if (criterion.Matches(Variant())) {
      // Blank criteria cells match, also beyond the criteria sheet's used area: walk the
      // sum cells that exist instead and test the criteria cell beside each.
      RefArea sums = sum_area;
      sums.area = {sum_area.area.top, sum_area.area.left,
                   std::min(sum_area.area.top + criteria.area.Rows() - 1, where_.limits.max_rows),
                   std::min(sum_area.area.left + criteria.area.Columns() - 1, where_.limits.max_columns)};
      ForEachCell(sums, [&](int row, int column, const Variant& addend) {
        if (!addend.IsNumeric() && !addend.IsError()) return true;
        if (!criterion.Matches(Cell(criteria, row - row_offset, column - column_offset))) return true;
        return add(addend);
      });
    } else {
      const std::optional<Area> used = context_.UsedArea(criteria.workbook, criteria.sheet);
      if (!used || !used->Intersects(criteria.area)) return 0.0;
      const Area within{std::max(criteria.area.top, used->top), std::max(criteria.area.left, used->left),
                        std::min(criteria.area.bottom, used->bottom), std::min(criteria.area.right, used->right)};
      // A total grouped by text in one walk: several SUMIFs over the same columns (one per
      // category) each look theirs up instead of walking the cells again.
      std::string key;
      if (criterion.IsPlainText(&key)) {
        if (const CriteriaTextTotals* totals =
                context_.CriteriaTotals(criteria.workbook, criteria.sheet, within, sum_area.workbook, sum_area.sheet,
                                        row_offset, column_offset, where_.limits)) {
          auto it = totals->by_key.find(key);
          if (it == totals->by_key.end()) return 0.0;
          if (it->second.error.IsError()) return it->second.error;
          return Checked(it->second.sum.Value());
        }
      }
      ForEachCell(criteria, [&](int row, int column, const Variant& v) {
        if (!criterion.Matches(v)) return true;
        const int r = row + row_offset, c = column + column_offset;
        if (r > where_.limits.max_rows || c > where_.limits.max_columns) return true;
        return add(Cell(sum_area, r, c));
      });
    }
    if (stop.IsError()) return stop;
    return Checked(sum.Value());
  }

  struct Stacks {
    std::vector<Task> tasks;
    std::vector<Operand> values;
  };
  // Per thread, and a list rather than one: an evaluation may start another (a name's
  // definition, a function calling back into the host) while its own stacks are in use.
  static std::vector<Stacks>& SpareStacks() {
    thread_local std::vector<Stacks> spare;
    return spare;
  }

  const FormulaContext& where_;
  EvaluationContext& context_;
  const DateSystem dates_;  // the formula's book's: text read as a date counts in it
  std::vector<Task> tasks_;
  std::vector<Operand> values_;
};

}  // namespace

Variant Evaluate(const Formula& formula, const FormulaContext& where, EvaluationContext& context) {
  Evaluator evaluator(where, context);
  Frame frame;
  frame.sheet = where.sheet;
  // A formula sharing another cell's tree reads its relative references shifted.
  frame.row_shift = formula.RowShift();
  frame.column_shift = formula.ColumnShift();
  Variant result = evaluator.Scalar(evaluator.Run(formula.Root(), frame));
  if (result.IsEmpty()) return 0.0;  // a formula showing an empty cell shows 0
  if (result.IsNumeric() && !std::isfinite(result.Number())) return CellError::Num;  // never stored
  return result;
}

bool IsComputedFunction(std::string_view name) {
  static constexpr std::string_view kNames[] = {"SUM", "MAX",      "MIN",     "SUBTOTAL", "ROUND", "IF",
                                                "AND", "OR",       "NOT",     "ISNUMBER", "ISERROR", "CELL",
                                                "MID", "LEFT",     "RIGHT",   "LEN",      "FIND",  "SUBSTITUTE",
                                                "SUMIF", "TRUE",     "FALSE"};
  return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

UncomputedCall FindUncomputedCall(const Formula& formula) {
  UncomputedCall found = UncomputedCall::None;
  formula_internal::Walk(formula.Root(), [&](const FormulaNode& node) {
    if (found == UncomputedCall::Function || node.kind != FormulaNodeKind::Function) return;
    if (!IsComputedFunction(node.text))
      found = UncomputedCall::Function;
    else if (node.text == "CELL" && IsUncomputedCellForm(node))
      found = UncomputedCall::CellForm;
  });
  return found;
}

bool CallsUncomputedFunction(const Formula& formula) { return FindUncomputedCall(formula) != UncomputedCall::None; }

bool WildcardMatch(std::string_view pattern, std::string_view text) {
  return WildcardPattern::Criteria(pattern).Matches(text);
}

}  // namespace platform
