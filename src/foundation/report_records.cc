#include "foundation/report_records.h"

#include <cstdint>

#include "foundation/code_tables.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/utilities.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

// Element (r, 1) of a data column: a column that is no block raises 13, a row outside it 9.
const Variant& ColumnElement(const Variant& column, long r) {
  if (!column.IsArray()) Raise(kErrTypeMismatch);
  const VariantArray& block = column.Array();
  if (r < 1 || r > block.Rows() || block.Columns() < 1) Raise(kErrSubscriptOutOfRange);
  return block(r, 1);
}

// The text of a data element as it goes into formula text: an error value and Empty give
// "", numbers are written in the invariant locale.
std::string ElementText(const Variant& element) {
  if (element.IsError() || element.IsEmpty()) return "";
  if (element.IsString()) return element.String();
  if (element.IsBoolean()) return element.Boolean() ? "TRUE" : "FALSE";
  if (element.IsNumeric()) return platform::FormatInvariant(element.Number());
  Raise(kErrTypeMismatch);
}

// A formula must be bracketed before it is divided unless division binds to all of it.
// A note the user typed instead of an amount: no formula, no number. It cannot be divided
// or added, so it travels unchanged.
bool IsNote(const std::string& t) { return !t.empty() && t[0] != '=' && !platform::IsNumericValue(Variant(t)); }

bool NeedsBrackets(std::string_view body) { return body.find_first_of("-+&=<>") != std::string_view::npos; }

// Whether `share` is what DivideDataColumn makes of some X with divisor `d` ("=(X)/d", or
// "=X/d" for an X that division binds to as a whole); sets `x` to X.
bool IsShareOf(const std::string& share, long d, std::string& x) {
  const std::string suffix = "/" + std::to_string(d);
  if (share.size() < 1 + suffix.size() + 1 || share[0] != '=') return false;
  if (share.compare(share.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  std::string_view y(share.data() + 1, share.size() - 1 - suffix.size());

  // Walk y at bracket depth 0, outside string literals.
  int depth = 0;
  bool in_text = false;
  bool outer_brackets = y.front() == '(';
  bool binary_operator = false;
  for (size_t i = 0; i < y.size(); ++i) {
    char c = y[i];
    if (in_text) {
      if (c == '"') in_text = false;
      continue;
    }
    if (c == '"') {
      in_text = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0 && i + 1 < y.size()) outer_brackets = false;
    } else if (depth == 0) {
      // A sign in front is a negation, which binds tighter than division.
      if (c == '&' || c == '=' || c == '<' || c == '>' || ((c == '-' || c == '+') && i > 0)) binary_operator = true;
    }
  }
  if (depth != 0 || in_text) return false;
  if (outer_brackets && y.size() >= 2 && y.back() == ')') {
    x = std::string(y.substr(1, y.size() - 2));
    return true;
  }
  if (binary_operator) return false;
  x = std::string(y);
  return true;
}

}  // namespace

// ---- CISCategory ----

std::string CISCategory::sType() const { return sISRowTypeCode(enType); }
void CISCategory::sType(std::string_view code) { enType = enISRowTypeFromCode(code); }

void CISCategory::Copy(const CISCategory& clsISCat) {
  sCaption = clsISCat.sCaption;
  enType = clsISCat.enType;
  enOldType = clsISCat.enOldType;
  lReplaceTo = clsISCat.lReplaceTo;
  lOrdNumber = clsISCat.lOrdNumber;
  bHasBudgets = clsISCat.bHasBudgets;
  vBudDataRowFormula = clsISCat.vBudDataRowFormula;
  vBudDataRowValue = clsISCat.vBudDataRowValue;
  vIncDataRow = clsISCat.vIncDataRow;
}

bool CISCategory::bCompare(const CISCategory& clsISCat) const {
  return sCaption == clsISCat.sCaption && enType == clsISCat.enType;
}

void CISCategory::ClearRelAccounts() {
  while (colRelAccounts->Count() > 0) colRelAccounts->Remove(1);
}

// ---- CPeriod ----

std::string CPeriod::sPeriod() const { return sPeriodName(lPeriod); }
void CPeriod::sPeriod(std::string_view text) { lPeriod = lPeriodFromName(text); }

void CPeriod::lDuration(long n) { duration_ = n < 2 ? 1 : n; }

long CPeriod::lFirstColumn() const {
  if (colMonths->Count() >= 1) return colMonths->Item(1)->lColumn;
  return lColumn;
}

void CPeriod::CreateMonths() {
  auto months = NewCollection<CPeriod>();
  for (long p = lPeriod - duration_ + 1; p <= lPeriod; ++p) {
    auto month = std::make_shared<CPeriod>();
    month->lPeriod = p;
    months->Add(month);
  }
  colMonths = months;
  lFirstMonth = 1;
}

void CPeriod::Copy(const CPeriod& clsPeriod) {
  auto months = NewCollection<CPeriod>();
  for (const auto& month : *clsPeriod.colMonths) {
    auto copy = std::make_shared<CPeriod>();
    copy->Copy(*month);
    months->Add(copy);
  }
  lPeriod = clsPeriod.lPeriod;
  duration_ = clsPeriod.duration_;
  lAccNumber = clsPeriod.lAccNumber;
  sAccName = clsPeriod.sAccName;
  bBrokendown = clsPeriod.bBrokendown;
  lOrdNumber = clsPeriod.lOrdNumber;
  lColVisibility = clsPeriod.lColVisibility;
  lColumn = clsPeriod.lColumn;
  sBalanceBF = clsPeriod.sBalanceBF;
  lFirstMonth = clsPeriod.lFirstMonth;
  vDataColumn = clsPeriod.vDataColumn;  // a Variant copies its block
  colMonths = months;
}

void CPeriod::CopyBudgetData(const CPeriod& clsBudget) {
  vDataColumn = clsBudget.vDataColumn;
  sBalanceBF = clsBudget.sBalanceBF;
}

void CPeriod::DivideDataColumn(long lDivisor) {
  if (!vDataColumn.IsArray() || lDivisor <= 1) return;
  const long rows = vDataColumn.Array().Rows();
  for (long r = 1; r <= rows; ++r) {
    std::string t = ElementText(ColumnElement(vDataColumn, r));
    if (IsNote(t)) {
      // kept as it is
    } else if (!t.empty() && t[0] == '=') {
      if (NeedsBrackets(std::string_view(t).substr(1))) t = "=(" + t.substr(1) + ")";
      t += "/" + std::to_string(lDivisor);
    } else if (!t.empty()) {
      t = "=" + t + "/" + std::to_string(lDivisor);
    }
    vDataColumn.MutableArray()(r, 1) = Variant(t);
  }
}

void CPeriod::SplitByMonths() {
  if (bBrokendown) return;
  CreateMonths();
  const auto& first = colMonths->Item(1);
  first->CopyBudgetData(*this);
  first->DivideDataColumn(duration_);
  // A note stays in the first month only, so that merging the months gives it back.
  Variant shares = first->vDataColumn;
  if (shares.IsArray()) {
    for (long r = 1; r <= shares.Array().Rows(); ++r) {
      if (IsNote(ElementText(ColumnElement(shares, r)))) shares.MutableArray()(r, 1) = Variant(std::string());
    }
  }
  for (long k = 2; k <= colMonths->Count(); ++k) colMonths->Item(k)->vDataColumn = shares;
  bBrokendown = true;
}

void CPeriod::CopyBudgetDataByMonths(const CPeriod& clsBudget) {
  const CPeriod& source = clsBudget;
  if (source.colMonths->Count() == 0 || !source.vDataColumn.IsArray()) {
    CopyBudgetData(source);
    return;
  }
  const long n = source.vDataColumn.Array().Rows();
  VariantArray result(n, 1);

  const long sd = source.duration_;
  long first = lMax(1, (lPeriod - duration_ + 1) - (source.lPeriod - sd + 1) + 1);
  long last = lMin(sd, lPeriod - source.lPeriod + sd);
  if (first > sd || last < 1) {
    vDataColumn = Variant(result);
    return;
  }
  const long count = source.colMonths->Count();
  if (source.lFirstMonth > 1) {
    first = count - first + 1;
    last = count - last + 1;
  }
  const long step = first < last ? 1 : -1;
  const long visited = (last - first) * step + 1;
  // All d months of a split, each holding the same share, give back the undivided text.
  const bool may_restore = visited == sd && sd >= 2 && sd <= 99;

  for (long r = 1; r <= n; ++r) {
    std::string merged;
    bool has_merged = false;
    std::string common;  // the one text all visited months hold, while they agree
    bool all_equal = true;
    std::string note;  // the first note of the row: no amount to add, carried as typed
    for (long k = first;; k += step) {
      std::string t = ElementText(ColumnElement(source.colMonths->Item(k)->vDataColumn, r));
      if (k == first) common = t;
      if (t != common || t.empty()) all_equal = false;
      if (IsNote(t)) {
        if (note.empty()) note = t;
      } else if (!t.empty()) {
        if (merged.empty()) {
          merged = t;
        } else {
          if (t[0] == '=') t.erase(0, 1);
          merged += (!t.empty() && t[0] == '-') ? t : "+" + t;
          has_merged = true;
        }
      }
      if (k == last) break;
    }
    std::string undivided;
    if (may_restore && all_equal && IsShareOf(common, sd, undivided)) {
      merged = "=" + undivided;
    } else if (!merged.empty() && merged[0] != '=' && has_merged) {
      merged = "=" + merged;
    }
    // A row of notes only keeps its note; amounts beside a note win, as a sum cannot hold
    // a text.
    if (merged.empty()) merged = note;
    if (!merged.empty()) result(r, 1) = Variant(merged);
  }
  std::string balance = source.colMonths->Item(source.lFirstMonth)->sBalanceBF;
  vDataColumn = Variant(result);
  sBalanceBF = balance;
}

double CPeriod::dSortKey() const {
  const long n = glSortAccountCount;
  const long opt = glSortOptions;
  const double p = lPeriod;
  const double d = duration_;
  const long a = lAccNumber;
  const double m = ((opt & soLeftToRight) && a > 0) ? static_cast<double>(n + 1 - a) : static_cast<double>(a);
  if (n + 1 == 0) Raise(11, "Division by zero");
  if (colMonths->Count() == 0 && (opt & soGroupDurations)) return (p - m / (n + 1)) / d;
  // The divisor is a 32-bit product, as the key has always formed it.
  const int64_t divisor = (static_cast<int64_t>(n) + 1) * 1000;
  if (divisor > INT32_MAX || divisor < INT32_MIN) Raise(kErrOverflow);
  return p + (d - 1) / 1000.0 - m / static_cast<double>(divisor);
}

// ---- CSimplePeriod ----

std::string CSimplePeriod::sPeriod() const { return sPeriodName(lPeriod); }

}  // namespace velmora
