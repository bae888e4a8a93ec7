// A worksheet's AutoFilter: the filter range (its first row is the header row) and one
// filter per column of the range, with the host's criteria: equality ("=abc", "abc"),
// wildcards (* and ?, ~ escaping them), comparisons ("<>x", ">5", "<=2011-01-31"),
// blanks ("=") and non-blanks ("<>"), two criteria joined by And or Or, and a list of
// values (FilterValues, Criteria1 an array of what the cells show). Data rows
// that a criterion rejects are hidden; switching the filter off or ShowAllData shows them
// again.
//
// Criteria read back as the host gives them: Criteria1 with its leading operator ("=abc"
// for a criterion given as "abc"), Operator 0 when there is a single criterion, and
// Criteria2 Empty when there is none.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <string>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/values/variant.h"

namespace platform {

class Worksheet;

// Host constants (xlAnd, xlOr, ...).
enum class FilterOperator {
  None = 0,
  And = 1,
  Or = 2,
  Top10Items = 3,
  Bottom10Items = 4,
  Top10Percent = 5,
  Bottom10Percent = 6,
  FilterValues = 7
};

struct ColumnFilter {
  bool on = false;
  Variant criteria1;  // Empty when off
  FilterOperator op = FilterOperator::None;
  Variant criteria2;  // Empty when there is no second criterion

  bool operator==(const ColumnFilter&) const = default;
};

struct AutoFilterState {
  Area range;                         // header row and data rows
  std::vector<ColumnFilter> filters;  // one per column of `range`

  bool operator==(const AutoFilterState&) const = default;
};

// True when `text` (what the cell shows) and `value` (what it holds) pass the single
// criterion `criterion` ("=abc", ">5", "a*b", "=", "<>"). Exposed for tests and for the
// application's filter drop-down.
bool MatchesFilterCriterion(const Variant& value, const std::string& text, const std::string& criterion);

// True when the cell is one of `values`, a list of values (FilterValues): an item is what
// a cell shows ("Food", or "=Food"), compared without regard to case, and an empty item
// ("" or "=") stands for blank cells.
bool MatchesFilterValues(const Variant& value, const std::string& text, const VariantArray& values);

// The criterion as the host stores it: a criterion without an operator gets "="; a list
// of values stays as given.
Variant NormalizeFilterCriterion(const Variant& criterion);

// Column `field` (1-based) of the sheet's AutoFilter as the model's messages name it, for
// a person who sees the sheet's column letters and the header row: its number, its
// letters and its header's text, "6 (G, Description)" ("6 (G)" under an empty header).
std::string AutoFilterColumnName(const Worksheet& sheet, int field);

}  // namespace platform
