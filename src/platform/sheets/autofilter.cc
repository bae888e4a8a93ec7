/*
 * Decides whether a cell passes an AutoFilter criterion, given both the value it holds and the
 * text it shows. NormalizeFilterCriterion gives a criterion its leading operator.
 * MatchesFilterCriterion splits that operator off and compares by wildcard pattern, by number, by
 * case-folded text, or by sort key, depending on the operator and the types involved.
 * MatchesFilterValues tests a cell against a list of shown texts. AutoFilterColumnName labels a
 * filter column for messages.
 */
#include "platform/sheets/autofilter.h"

#include "platform/sheets/worksheet.h"
#include "platform/values/case_fold.h"
#include "platform/values/collation.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"
#include "platform/values/wildcard.h"

namespace platform {

namespace {

// An escaped "a~*b" also counts here, so such text still takes the pattern path.
bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

}  // namespace

// For example, the number 5 becomes "=" plus its General text, "abc" becomes "=abc", and ""
// becomes "=", which matches blanks.
Variant NormalizeFilterCriterion(const Variant& criterion) {
  if (criterion.IsArray()) return criterion;  // a list of values (FilterValues), kept as given
  if (!criterion.IsString()) return Variant("=" + FormatValue(criterion, "General"));
  const std::string& text = criterion.String();
  if (!text.empty() && (text[0] == '=' || text[0] == '<' || text[0] == '>')) return criterion;
  return Variant("=" + text);
}

bool MatchesFilterCriterion(const Variant& value, const std::string& text, const std::string& criterion) {
  std::string op = "=";
  std::string operand = criterion;
  // Two-character operators are tried first, so "<>x" is not read as "<" with operand ">x". Text
  // with no operator keeps "=" and is used whole as the operand.
  for (const char* candidate : {"<>", "<=", ">=", "=", "<", ">"}) {
    std::string_view c(candidate);
    if (criterion.compare(0, c.size(), c) == 0) {
      op = std::string(c);
      operand = criterion.substr(c.size());
      break;
    }
  }
  const bool blank = value.IsEmpty() || (value.IsString() && value.String().empty());
  // With no operand, "=" matches blanks, "<>" matches non-blanks, and the ordering operators match
  // nothing.
  if (operand.empty()) {
    if (op == "=") return blank;
    if (op == "<>") return !blank;
    return false;
  }
  double number = 0;
  const bool numeric_operand = ParseInvariant(operand, &number);
  if (op == "=" || op == "<>") {
    bool equal;
    // Letters compare with the host's one case folding, as the column's drop-down offers
    // each text once whatever its case: a text it offers shows every row it stands for.
    if (HasWildcard(operand)) {
      equal = WildcardPattern::Criteria(operand).Matches(text);
    } else if (numeric_operand && value.IsNumeric()) {
      equal = value.Number() == number;
    } else {
      equal = EqualsFoldingCase(text, operand);
    }
    return op == "=" ? equal : !equal;
  }
  // A blank cell never satisfies an ordering operator.
  if (blank) return false;
  int order;
  if (numeric_operand && value.IsNumeric()) {
    order = value.Number() < number ? -1 : value.Number() > number ? 1 : 0;
  } else if (!numeric_operand && value.IsString()) {
    // Texts compare as the sort orders them: case aside, an accented letter beside its
    // base letter ("a" < "ä" < "b").
    const std::string a = TextSortKey(value.String()), b = TextSortKey(operand);
    order = a < b ? -1 : a > b ? 1 : 0;
  } else {
    // A number against a text operand, or text against a numeric operand, has no order and fails.
    return false;
  }
  if (op == "<") return order < 0;
  if (op == ">") return order > 0;
  if (op == "<=") return order <= 0;
  return order >= 0;
}

bool MatchesFilterValues(const Variant& value, const std::string& text, const VariantArray& values) {
  const bool blank = value.IsEmpty() || (value.IsString() && value.String().empty());
  for (long r = 1; r <= values.Rows(); ++r)
    for (long c = 1; c <= values.Columns(); ++c) {
      const Variant& item = values(r, c);
      // Items that are not strings are compared as their General text. A leading '=' is dropped,
      // so "=Food" and "Food" are the same item.
      std::string wanted = item.IsString() ? item.String() : FormatValue(item, "General");
      if (!wanted.empty() && wanted[0] == '=') wanted.erase(0, 1);
      // An empty item matches only blank cells, and a blank cell matches no non-empty item.
      if (wanted.empty() ? blank : !blank && EqualsFoldingCase(text, wanted)) return true;
    }
  return false;
}

std::string AutoFilterColumnName(const Worksheet& sheet, int field) {
  const AutoFilterState* filter = sheet.AutoFilter();
  if (filter == nullptr) return std::to_string(field);
  // `field` is 1-based within the filter range: with the range starting at column 6, field 2 is
  // column 7 ("2 (G, ...)").
  const int column = filter->range.left + field - 1;
  const Cell* header = sheet.Store().Find(filter->range.top, column);
  const std::string title =
      header != nullptr ? FormatValue(header->value, sheet.FormatAt(filter->range.top, column).number_format) : "";
  return std::to_string(field) + " (" + ColumnLetters(column) + (title.empty() ? "" : ", " + title) + ")";
}

}  // namespace platform
