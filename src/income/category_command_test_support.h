// A fixture for the commands that delete, rename and add categories: a book from the real
// template with one account ("Bank" on the sheet "Cash") listed on the Accounts sheet, the
// category table Income / Salary / Food / Rent / Car / Total / Unallocated on both
// sheets, a 12-month budget with amounts and actuals for Salary, Food and Car, account
// rows and adjustments carrying the captions (one in other letter case), and readers of
// what the commands change.
#pragma once

#include <string>
#include <vector>

#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "income/income_test_support.h"
#include "transactions/table_test_support.h"

namespace velmora {

class CategoryCommandTest : public TransactionTablesTest {
 protected:
  void SetUp() override {
    TransactionTablesTest::SetUp();
    auto list = NewCollection<CAccount>();
    list->Add(account_);
    ASSERT_TRUE(bACWriteAccounts(list));
    ASSERT_TRUE(bBSWriteAccounts(list));
    ASSERT_TRUE(bBUWriteISCategories(Categories({{rtHeader, "Income"},
                                                 {rtItem, "Salary"},
                                                 {rtItem, "Food"},
                                                 {rtItem, "Rent"},
                                                 {rtItem, "Car"},
                                                 {rtTotal1, "Total"},
                                                 {rtUnallocated, "Unallocated"}}),
                                     0))
        << PendingError().sDescription;
    // Budget and Actual of the 12-month budget, one pair per category row.
    TBUSheetParams p;
    ASSERT_TRUE(bBUReadSheetParams(p));
    const long R = p.lLastRow - p.lLowerHeaderRow;
    platform::VariantArray data(R, 2);
    const std::vector<std::pair<long, std::pair<double, double>>> amounts = {
        {2, {500, 480}}, {3, {100, 90.5}}, {5, {30, 12.25}}};
    for (const auto& [row, pair] : amounts) {
      data(row, 1) = platform::Variant(pair.first);
      data(row, 2) = platform::Variant(pair.second);
    }
    auto budgets = NewCollection<CPeriod>();
    auto year = std::make_shared<CPeriod>();
    year->sPeriod("2026 Mar");
    year->lDuration(12);
    year->vDataColumn = platform::Variant(std::move(data));
    budgets->Add(year);
    ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;

    const platform::Variant jan(46023.0);
    WriteRows({{"T1", jan, "Bank statement", "shop", platform::Variant(-20.0), "2026 Jan", "Food"},
               {"T2", jan, "Bank statement", "rent", platform::Variant(-700.0), "2026 Jan", "Rent"},
               {"T3", jan, "Bank statement", "market", platform::Variant(-5.0), "2026 Jan", "FOOD"},
               {"T4", jan, "Bank statement", "pay", platform::Variant(900.0), "2026 Jan", "Salary"},
               {"T5", jan, "Bank statement", "fuel", platform::Variant(-40.0), "2026 Jan", "Car"}});
    WriteAdjRows({{"A1", jan, platform::Variant(10.0), "2026 Jan", "Food", "Rent"},
                  {"A2", jan, platform::Variant(3.0), "2026 Jan", "Car", "Salary"}});
    for (const auto& ws : {gwksIncStat, gwksBudgets})
      ProtectSheetByType(ws, ws == gwksIncStat ? shtIncomeStatement : shtBudgets);
  }

  // The Category cells of the account rows T1..T5.
  std::vector<std::string> AccountCategories() {
    const TASSheetParams p = Layout();
    std::vector<std::string> v;
    for (long r = p.lFirstRow + 1; r <= p.lFirstRow + 5; ++r) v.push_back(ws_->Cells(r, p.lColISCategory).Text());
    return v;
  }
  // Minus and plus category of the adjustment rows A1, A2.
  std::vector<std::string> AdjustmentCategories() {
    const TADJSheetParams p = AdjLayout();
    std::vector<std::string> v;
    for (long r = p.lFirstRow + 1; r <= p.lFirstRow + 2; ++r) {
      v.push_back(adj_->Cells(r, p.lColCategoryMinus).Text());
      v.push_back(adj_->Cells(r, p.lColCategoryPlus).Text());
    }
    return v;
  }
  // The captions of the category table on a sheet, down to Unallocated.
  static std::vector<std::string> TableCaptions(const std::shared_ptr<platform::Worksheet>& ws) {
    const long lHeader = ws->GetRange("ptrColumnCategories").Row();
    const long lUnallocated = ws->GetRange("ptrRowUnallocated").Row();
    std::vector<std::string> v;
    for (long r = lHeader + 1; r <= lUnallocated; ++r) v.push_back(ws->Cells(r, 1).Text());
    return v;
  }
  // Budget and Actual of the budget on the Budgets sheet's row with that caption.
  static std::pair<platform::Variant, platform::Variant> BudgetOf(const std::string& sCaption) {
    TBUSheetParams p;
    EXPECT_TRUE(bBUReadSheetParams(p));
    for (long r = p.lLowerHeaderRow + 1; r <= p.lUnallocatedRow; ++r)
      if (gwksBudgets->Cells(r, 1).Text() == sCaption)
        return {gwksBudgets->Cells(r, p.lKeyColumn + 1).Value(), gwksBudgets->Cells(r, p.lKeyColumn + 2).Value()};
    ADD_FAILURE() << "no row " << sCaption;
    return {};
  }
};

}  // namespace velmora
