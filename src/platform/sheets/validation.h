// Data validation of worksheet cells. A ValidationRule says what a cell accepts (a list,
// whole numbers, ...), its source formula, its input and error messages and how it
// alerts. A sheet keeps each rule with the areas it covers; giving cells a new rule takes
// them out of any other rule, and rules follow row and column insertion and deletion
// (areas and source formulas alike, through the one reference-adjustment rule).
//
// Validation never stops code: Range writes are not checked. What the user types is,
// through Worksheet::ValidateEntry, which the application calls for typing and pasting.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <string>
#include <vector>

#include "platform/formula/reference.h"

namespace platform {

// Host constants (xlValidateList ..., xlValidAlertStop ..., xlBetween ...).
enum class ValidationType {
  InputOnly = 0,
  WholeNumber = 1,
  Decimal = 2,
  List = 3,
  Date = 4,
  Time = 5,
  TextLength = 6,
  Custom = 7
};
enum class ValidationAlertStyle { Stop = 1, Warning = 2, Information = 3 };
enum class ValidationOperator {
  Between = 1,
  NotBetween = 2,
  Equal = 3,
  NotEqual = 4,
  Greater = 5,
  Less = 6,
  GreaterEqual = 7,
  LessEqual = 8
};

struct ValidationRule {
  ValidationType type = ValidationType::List;
  ValidationAlertStyle alert_style = ValidationAlertStyle::Stop;
  ValidationOperator op = ValidationOperator::Between;
  // A1 formula text with its "=" ("=lstPeriods", "=$A$1:$A$9"), or a list literal
  // ("a,b,c"), as the host's Formula1 reads. Read back relative to the rule's first cell.
  std::string formula1;
  std::string formula2;
  bool ignore_blank = true;
  bool in_cell_dropdown = true;
  bool show_input = true;
  bool show_error = true;
  std::string input_title;
  std::string input_message;
  std::string error_title;
  std::string error_message;

  bool operator==(const ValidationRule&) const = default;
};

// One rule and the cells it covers, as a sheet lists them.
struct ValidationEntry {
  std::vector<Area> areas;
  ValidationRule rule;
};

// What checking a typed entry gives: accepted, or refused with the alert to show.
struct ValidationOutcome {
  bool accepted = true;
  ValidationAlertStyle alert_style = ValidationAlertStyle::Stop;
  std::string error_title;    // the rule's title, or the host's "Microsoft Excel" when empty
  std::string error_message;  // the rule's message, or the host's default text when empty
};

}  // namespace platform
