// A fixture for the tests of the Budgets sheet: a book from the real template, bound by
// the add-in, with helpers that build category lists and budgets as the commands would
// hand them to the writers, and read cells back as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "budgets/budgets_layout.h"
#include "foundation/collection.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/report_records.h"
#include "income/income_test_support.h"
#include "platform/sheets/range.h"

namespace velmora {

class BudgetsTest : public IncomeTest {
 protected:
  // The category list most budget tests start from: Income (Salary, Bonus), its total,
  // Food and Unallocated.
  static CollectionPtr<CISCategory> SampleCategories() {
    return Categories({{rtHeader, "Income"},
                       {rtItem, "Salary"},
                       {rtItem, "Bonus"},
                       {rtTotal1, "Total income"},
                       {rtItem, "Food"},
                       {rtUnallocated, "Unallocated"}});
  }
  static TBUSheetParams Layout() {
    TBUSheetParams p;
    EXPECT_TRUE(bBUReadSheetParams(p)) << PendingError().sDescription;
    return p;
  }
  static std::string BudgetsFormula(long lRow, long lColumn) {
    return CellText(gwksBudgets->Cells(lRow, lColumn).FormulaR1C1());
  }
  static std::string Text(const std::shared_ptr<platform::Worksheet>& ws, long lRow, long lColumn) {
    return CellText(ws->Cells(lRow, lColumn).Value());
  }
  static std::string CellText(const platform::Variant& v) {
    if (v.IsEmpty()) return "";
    if (v.IsString()) return v.String();
    return v.DebugString();
  }

  // A budget ending in sPeriod over lDuration months; with bSplit, one month per month of
  // its length, earliest first. Data, when given, are the budget cells of the data rows.
  static std::shared_ptr<CPeriod> Budget(const std::string& sPeriod, long lDuration, bool bSplit = false) {
    auto budget = std::make_shared<CPeriod>();
    budget->sPeriod(sPeriod);
    budget->lDuration(lDuration);
    if (bSplit) {
      budget->CreateMonths();
      budget->bBrokendown = true;
    }
    return budget;
  }
  // A data column of R rows (budget and Actual), the given cells from row 1 on.
  static platform::Variant Data(long R, const std::vector<platform::Variant>& cells, long lColumns = 2) {
    platform::VariantArray data(R, lColumns);
    for (size_t j = 0; j < cells.size(); ++j) data(static_cast<long>(j) + 1, 1) = cells[j];
    return platform::Variant(std::move(data));
  }
};

}  // namespace velmora
