// The records of the two axes of the book's reports. CISCategory is one row of the
// category table that the Income Statement and the Budgets sheet share. CPeriod is one
// period column of the Income Statement or one budget of the Budgets sheet; a budget can be
// split into one CPeriod per month, and CPeriod carries the operations that move a budget's
// column of formulas between the whole budget and its months. CSimplePeriod is a bare
// period end and duration for the period dialog.
//
// A period is named by its last month: number p with duration d covers months p − d + 1 to
// p. Like the other records these are shared objects held by std::shared_ptr; their
// collections are created empty with them. They hold data only and never touch a sheet.
//
// Budget data travel as texts of formulas or values: whatever a step writes into a data
// column is text, and numbers that go into formula text are written in the invariant
// locale, so a formula reads the same in every regional setting.
//
// Not thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/sort.h"
#include "foundation/types.h"
#include "platform/values/variant.h"

namespace velmora {

// One row of the category table.
class CISCategory {
 public:
  std::string sCaption;
  long enType = rtNone;     // ISRowType
  long enOldType = rtNone;  // the row type before the current edit
  long lReplaceTo = 0;      // position of the category taking over this one's data when deleted
  // The accounts (the Adjustments pseudo-account included) that use the category, each
  // holding the transactions concerned in its colTransactions.
  CollectionPtr<CAccount> colRelAccounts = NewCollection<CAccount>();
  long lOrdNumber = 0;
  bool bHasBudgets = false;
  platform::Variant vBudDataRowFormula;  // the category's Budgets row as formulas
  platform::Variant vBudDataRowValue;    // the same row as values
  platform::Variant vIncDataRow;         // the category's row of Income Statement data

  // The stored code of enType; setting an unknown code gives rtNone.
  std::string sType() const;
  void sType(std::string_view code);

  // Copies every field but colRelAccounts; the Variants are copies, blocks included.
  void Copy(const CISCategory& clsISCat);
  // Same caption (case-sensitive) and same type.
  bool bCompare(const CISCategory& clsISCat) const;
  // Empties colRelAccounts.
  void ClearRelAccounts();
};

// One period column of the Income Statement or one budget.
class CPeriod : public ISortableObject {
 public:
  long lPeriod = 0;     // period number of the last month
  long lAccNumber = 0;  // account of a sub-column of a period broken down by accounts; 0 otherwise
  std::string sAccName;
  bool bBrokendown = false;  // by accounts (Income Statement) or by months (budget)
  long lOrdNumber = 0;
  long lColVisibility = 0;
  platform::Variant vDataColumn;  // one formula or value per category row, n × 1, or not a block
  std::string sBalanceBF;         // the budget's balance brought forward cell
  long lColumn = 0;               // sheet column; for a budget the first of its three
  CollectionPtr<CPeriod> colMonths = NewCollection<CPeriod>();
  // Position in colMonths of the chronologically first month: 1 when the months run from
  // the earliest, their count when they run from the latest.
  long lFirstMonth = 0;

  std::string sPeriod() const;
  // Sets lPeriod from a period name (-1 when the text is none); no text is kept.
  void sPeriod(std::string_view text);
  // Durations below 2 are stored as 1.
  void lDuration(long n);
  long lDuration() const { return duration_; }

  // The first month's column when the budget has months, else lColumn.
  long lFirstColumn() const;
  long lLastColumn() const { return lColumn + 2; }

  // Replaces colMonths by one new month per month of the period, earliest first, and sets
  // lFirstMonth to 1.
  void CreateMonths();
  // A deep copy: the months are copied too, as new objects.
  void Copy(const CPeriod& clsPeriod);
  // Copies vDataColumn and sBalanceBF only.
  void CopyBudgetData(const CPeriod& clsBudget);
  // Builds this budget's data column from the months of the split budget `clsBudget` that
  // fall within this budget: per row, the months' cells become one sum formula; all d equal
  // shares =(X)/d of a split become =X again. A note (a text that is no formula and no
  // number) is never added: a row holding only notes keeps its first note unchanged.
  void CopyBudgetDataByMonths(const CPeriod& clsBudget);
  // Divides every element of vDataColumn by lDivisor, as formula text; nothing happens
  // when vDataColumn is not a block or lDivisor is 1 or less. A note (a text that is no
  // formula and no number) stays unchanged.
  void DivideDataColumn(long lDivisor);
  // Splits the budget into months that each carry an equal share; nothing happens when it
  // is already broken down. A note goes to the first month unchanged.
  void SplitByMonths();

  // Orders periods by their last month, shorter periods first among those ending together,
  // account sub-columns just before their period's own column (see glSortOptions and
  // glSortAccountCount).
  double dSortKey() const override;

 private:
  long duration_ = 1;
};

// A period end and duration for the period dialog.
class CSimplePeriod : public ISortableObject {
 public:
  long lPeriod = 0;
  long lDuration = 0;

  std::string sPeriod() const;
  double dSortKey() const override { return lPeriod; }
};

}  // namespace velmora
