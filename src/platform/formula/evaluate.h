// The formula evaluator: computes a Formula to a Variant with the desktop spreadsheet's
// worksheet semantics, reading cells, defined names and row states through an
// EvaluationContext, so that the calculation engine can plug a workbook in (and tests a
// fake one).
//
// Semantics kept: operator precedence (negation binds tighter than "^"), error values
// propagate left to right, empty cells are 0 in arithmetic and "" in text, TRUE is 1 in
// arithmetic, text compares without regard to the case of any letter, numbers compare on
// the 15 significant digits the host keeps (0.1+0.2=0.3), text where a number is wanted
// counts when the host would take it typed into a cell ("1,000", "$5", "(5)", a date),
// numbers become text with up to 15 significant digits, a block used where one value is
// wanted gives the cell in the formula's row or column (implicit intersection), and a
// function the evaluator does not know, or a form of CELL it does not compute, gives
// #NAME?. Functions: SUM, SUBTOTAL (all eleven functions, 1-11 and 101-111), ROUND, IF,
// AND, OR, NOT, ISNUMBER, ISERROR, MAX, MIN, CELL ("address", "row", "col", "contents",
// "type", of a reference given), MID, FIND, LEFT, RIGHT, LEN, SUBSTITUTE, SUMIF (which
// adds its numbers exactly and rounds once), and TRUE() and FALSE(), which other programs
// write for the Boolean constants.
//
// Evaluation never changes anything and never throws for bad data: every failure is an
// error value in the result. Not thread-safe (the context rarely is).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/formula/formula.h"
#include "platform/values/conversions.h"
#include "platform/values/exact_sum.h"
#include "platform/values/variant.h"

namespace platform {

// A defined name as the evaluator needs it: its formula, and where that formula was
// parsed (its sheet owns the unqualified references; relative references are relative
// to its cell and follow the cell the name is used from).
struct NameDefinition {
  Formula formula;
  FormulaContext defined_at;
  std::string workbook;  // the book it belongs to when another than the one asked of
};

// A SUMIF range's sums grouped by the text of the criteria cell beside each addend, keyed
// by the text's WildcardPattern::MatchKey under criteria matching: for each text, the
// exact sum of the numbers beside the criteria cells holding it, or the first error among
// them in row order. Criteria cells that are not texts take no part. SUMIF adds exactly
// (one rounding at the end), so totals kept up to date by changed rows agree with totals
// walked afresh.
struct CriteriaTextTotals {
  struct Total {
    ExactSum sum;
    Variant error;  // Empty unless an addend was an error
  };
  std::unordered_map<std::string, Total> by_key;
};

// What the evaluator reads from the workbooks. `workbook` is empty for the workbook that
// holds the formula, otherwise the name the reference was written with ("Book1.xlsx").
class EvaluationContext {
 public:
  virtual ~EvaluationContext() = default;

  // The current value of one cell (Empty for an empty cell). A sheet or workbook that does
  // not exist gives #REF!.
  virtual Variant CellValue(const std::string& workbook, const std::string& sheet, int row, int column) = 0;

  // The smallest block holding every non-empty cell of the sheet, or nullopt for an empty
  // sheet; whole rows and columns are read only inside it.
  virtual std::optional<Area> UsedArea(const std::string& workbook, const std::string& sheet) = 0;

  // Visits every cell of `area` of the sheet row by row, left to right (empty cells as
  // Empty), until `visit` returns false. Ranges, SUM and SUMIF read their cells this
  // way; a context over a cell store overrides it to walk the store in order rather than
  // look up each cell.
  virtual void ForEachCellValue(const std::string& workbook, const std::string& sheet, const Area& area,
                                const std::function<bool(int row, int column, const Variant&)>& visit) {
    for (int r = area.top; r <= area.bottom; ++r)
      for (int c = area.left; c <= area.right; ++c)
        if (!visit(r, c, CellValue(workbook, sheet, r, c))) return;
  }

  // Whether the figure of every cell of `area` of the sheet of another book is known.
  // One that is not (a cell of a closed book that its link does not record) has none:
  // the reference reads as #REF!, as one to a book the model knows nothing of.
  virtual bool Known(const std::string& /*workbook*/, const std::string& /*sheet*/, const Area& /*area*/) {
    return true;
  }

  // The totals of SUMIFs whose criteria cells are `criteria` (inside the sheet's used
  // area) and whose addends stand `row_offset` rows and `column_offset` columns from them
  // (none past `limits`), for a SUMIF with a plain text criterion to look its total up
  // in: one walk then serves every category totalled over the same columns. Null when
  // the context keeps no such table (the SUMIF walks its cells): the default, and for
  // cells that hold formulas, whose values a calculation pass changes and whose reading
  // it watches.
  virtual const CriteriaTextTotals* CriteriaTotals(const std::string& /*criteria_workbook*/,
                                                   const std::string& /*criteria_sheet*/, const Area& /*criteria*/,
                                                   const std::string& /*sum_workbook*/,
                                                   const std::string& /*sum_sheet*/, int /*row_offset*/,
                                                   int /*column_offset*/, const SheetLimits& /*limits*/) {
    return nullptr;
  }

  // The defined name `name` as seen from `sheet` (`sheet`'s own name first, then the
  // workbook's), or nullopt when there is none.
  virtual std::optional<NameDefinition> FindName(const std::string& workbook, const std::string& sheet,
                                                 const std::string& name) = 0;

  // The date system of the book that holds the formula: a date written as text ("3/16/2027"
  // where a number is wanted, a SUMIF criterion) is its serial there.
  virtual DateSystem Dates() { return DateSystem::From1900; }

  // The file name CELL("address") shows in brackets ("Book1.xlsx"; "Book1" before the
  // first save).
  virtual std::string WorkbookName(const std::string& workbook) = 0;

  // Rows hidden by hand or by grouping (skipped by SUBTOTAL 101-111), and rows an
  // AutoFilter hides (skipped by every SUBTOTAL).
  virtual bool RowHidden(const std::string& /*workbook*/, const std::string& /*sheet*/, int /*row*/) { return false; }
  virtual bool RowFilteredOut(const std::string& /*workbook*/, const std::string& /*sheet*/, int /*row*/) {
    return false;
  }

  // True when the cell holds a SUBTOTAL formula (Formula::IsSubtotal); SUBTOTAL skips such
  // cells so that nested totals are not counted twice.
  virtual bool CellIsSubtotalFormula(const std::string& /*workbook*/, const std::string& /*sheet*/, int /*row*/,
                                     int /*column*/) {
    return false;
  }
};

// The value of `formula` standing in `where` (its sheet and cell). A result that is a
// reference gives the referenced value (an empty cell gives 0); an array its first value.
Variant Evaluate(const Formula& formula, const FormulaContext& where, EvaluationContext& context);

// Whether the evaluator computes the worksheet function `name` (upper case, as a formula's
// tree holds it), in some form at least: the functions listed above. Any other gives
// #NAME?.
bool IsComputedFunction(std::string_view name);
// What in a formula the evaluator cannot compute: a function it does not compute, or, the
// function computed, CELL in a form it does not compute: with another info type than
// those listed, with one known only when calculated (CELL(B1,A1)), or without a
// reference. A formula with both is taken for the function.
enum class UncomputedCall { None, Function, CellForm };
UncomputedCall FindUncomputedCall(const Formula& formula);
// True when `formula` holds such a call anywhere in it. A book another program saved
// keeps such a formula's value (Formula::WithValueKept).
bool CallsUncomputedFunction(const Formula& formula);

// Worksheet text matching as SUMIF does it: "*" any run, "?" one character, "~" escapes;
// without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace platform
