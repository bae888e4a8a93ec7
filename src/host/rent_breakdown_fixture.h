// The fixture of the host tests that need a Breakdown of a real Accounts Book: the account
// Current with Rent -800, -100 and -25 in January 2026 (its data sheet account_), Rent
// and Unallocated the book's categories, calculated, and the Breakdown of the Rent figure
// made as the user makes it from the Income Statement; the Breakdown is the active sheet
// (breakdown_, its layout breakdown_layout_) when SetUp ends.
//
// Not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "breakdown/breakdown_layout.h"
#include "budgets/category_table.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "platform/office/ribbon.h"
#include "testing/subsystem_fixture.h"

namespace velmora {

class RentBreakdownTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    constexpr long kJan = 24000 + 26 * 12;
    calc_support::SetTimeRange(*book_, kJan, kJan);
    calc_support::AddAccounts({"Current"});
    account_ = calc_support::DataSheet("Current");
    calc_support::AppendRows(account_, {{kJan, "Rent", -800.0}, {kJan, "Rent", -100.0}, {kJan, "Rent", -25.0}});
    auto categories = NewCollection<CISCategory>();
    categories->Add(calc_support::NewCategory("Rent", rtItem));
    categories->Add(calc_support::NewCategory("Unallocated", rtUnallocated));
    ASSERT_TRUE(bBUWriteISCategories(categories, 0)) << PendingError().sDescription;
    ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
    TISSheetParams p;
    ASSERT_TRUE(bISReadSheetParams(p));
    User().ActivateSheet(gwksIncStat->Name());
    User().SelectRange(gwksIncStat->Cells(p.lRowHeader + 1, p.lColBeforePeriods).Address(false, false));
    App().GetRibbon()->OpenMenu("rxMenuSheet");
    ASSERT_EQ(User().ClickRibbonButton(gaCommands.at(10).sRibbonID).error, "");
    breakdown_ = App().ActiveSheet();
    ASSERT_EQ(glSheetType, shtBreakdown);
    ASSERT_TRUE(bBDReadSheetParams(breakdown_, breakdown_layout_)) << PendingError().sDescription;
  }

  std::shared_ptr<platform::Workbook> book_;
  std::shared_ptr<platform::Worksheet> account_;
  std::shared_ptr<platform::Worksheet> breakdown_;
  TBDSheetParams breakdown_layout_;
};

}  // namespace velmora
