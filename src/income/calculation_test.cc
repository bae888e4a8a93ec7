// Counting the account data sheets and the Adjustments sheet of a book made from the real
// template into the calculation array, against figures worked out by hand.
#include "income/calculation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "book/accounts_sheet.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "income/calc_book_support.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using calc_support::TAdjRow;
using calc_support::TRow;

constexpr long kJan = 24000 + 26 * 12;  // January 2026
constexpr long kFeb = kJan + 1;
constexpr long kMar = kJan + 2;

std::shared_ptr<CISCategory> Category(const std::string& sCaption, long enType) {
  auto category = std::make_shared<CISCategory>();
  category->sCaption = sCaption;
  category->enType = enType;
  return category;
}

// Income, a group "Home" with Rent and Café, a subtotal, Unallocated: nCat = 6.
CollectionPtr<CISCategory> Categories() {
  auto list = NewCollection<CISCategory>();
  list->Add(Category("Salary", rtItem));
  list->Add(Category("Home", rtHeader));
  list->Add(Category("Rent", rtItem));
  list->Add(Category("Caf\xC3\xA9", rtItem));
  list->Add(Category("Home total", rtTotal1));
  list->Add(Category("Unallocated", rtUnallocated));
  return list;
}

TEST(CategoryLookupTest, FindsCategoryRowsIgnoringCaseOnly) {
  auto list = Categories();
  list->Add(Category("rent", rtItem));  // a second row equal but for case: the first wins
  const TCategoryLookup lookup(list);
  struct Case {
    const char* text;
    long expected;
  };
  const Case kCases[] = {{"Salary", 1}, {"SALARY", 1},     {"rent", 3},        {"Rent", 3}, {"CAF\xC3\x89", 4},
                         {"Home", 0},   {"Home total", 0}, {"Unallocated", 0}, {"", 0},     {"Salar", 0},
                         {"Salary ", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lookup.Find(c.text), c.expected);
  }
}

class AccumulationTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    ASSERT_EQ(gwkbAccountsBook, book_);
    calc_support::SetTimeRange(*book_, kJan, kMar);
    calc_support::AddAccounts({"Current", "Visa"});
    ASSERT_TRUE(bACReadAccounts(accounts_));
    ACAddAdjAccount(accounts_);
  }

  std::shared_ptr<platform::Workbook> book_;
  CollectionPtr<CAccount> accounts_;
  CollectionPtr<CISCategory> categories_ = Categories();
};

// One account: every kind of row that counts and every kind that is skipped.
TEST_F(AccumulationTest, AccountSheetCountsRowsInsideTheRangeByCategoryAndMonth) {
  auto ws = calc_support::DataSheet("Current");
  calc_support::AppendRows(ws, {
                                   {kJan, "Salary", 1000.0},
                                   {kJan, "rent", -400.125},  // other case; a half cent to even: -400.12
                                   {kFeb, "Caf\xC3\xA9", -3.5},
                                   {kFeb, "", -20.0},           // no category: Unallocated
                                   {kFeb, "Home", -7.0},        // a header's caption: Unallocated
                                   {kMar, "Nowhere", -1.0},     // unknown caption: Unallocated
                                   {kMar, "Salary", 0.004},     // rounds to zero: skipped
                                   {kJan - 1, "Salary", 50.0},  // before the range: skipped
                                   {kMar + 1, "Salary", 60.0},  // after it: skipped
                                   {0, "Salary", 70.0},         // no period: skipped
                                   {0, "Salary", 80.0, "Mar"},  // no period name: skipped
                               });
  calc_support::SetOpeningBalance(ws, "ptrOpeningBalance", 100.004);  // 100.00
  TCalcArray a(6, 3, 3);
  ASSERT_TRUE(bCACalculateAccount(1, accounts_, categories_, kJan, kMar, a)) << PendingError().sDescription;

  struct Cell {
    long c, m, acc;
    double expected;
  };
  const Cell kCells[] =
      {
          {1, 1, 1, 1000.0}, {3, 1, 1, -400.12}, {4, 2, 1, -3.5},   {6, 2, 1, -27.0},  {6, 3, 1, -1.0},
          {1, 3, 1, 0.0},    {0, 1, 1, 599.88},  {0, 2, 1, -30.5},  {0, 3, 1, -1.0},   {0, 0, 1, 568.38},
          {1, 1, 0, 1000.0}, {6, 2, 0, -27.0},   {0, 2, 0, -30.5},  {0, 0, 0, 568.38}, {7, 1, 1, 100.0},
          {7, 2, 1, 699.88}, {7, 3, 1, 669.38},                      // balances b/f of the account
          {7, 1, 0, 100.0},  {7, 2, 0, 699.88},  {7, 3, 0, 669.38},  // and of all accounts so far
          {1, 1, 2, 0.0},
      };
  for (const Cell& c : kCells) {
    SCOPED_TRACE(testing::Message() << c.c << "," << c.m << "," << c.acc);
    EXPECT_NEAR(a(c.c, c.m, c.acc), c.expected, 1e-9);
  }
}

// Adjustments move amounts between categories; a one-sided adjustment changes the net
// and so the later balances; "Unallocated" names the Unallocated row, an empty side none.
TEST_F(AccumulationTest, AdjustmentsCountTheirMinusAndPlusSidesAfterTheAccounts) {
  calc_support::AppendRows(calc_support::DataSheet("Current"), {{kJan, "Rent", -100.0}});
  calc_support::SetOpeningBalance(calc_support::DataSheet("Visa"), "ptrOpeningBalance", -50.0);
  calc_support::AppendAdjustments({
      {kJan, "Rent", "Caf\xC3\xA9", 30.0},   // Rent -30, Café +30, net 0
      {kFeb, "", "Salary", 10.0},            // only the plus side: net +10
      {kFeb, "salary", "Unallocated", 5.0},  // Salary -5, Unallocated +5
      {kMar, "Nowhere", "", 2.0},            // unknown minus side: Unallocated -2
      {kMar + 1, "Rent", "Salary", 99.0},    // outside the range
  });
  calc_support::SetOpeningBalance(gwksAdjustments, "ptrOB", 7.0);
  TCalcArray a(6, 3, 3);
  ASSERT_TRUE(bCACalculateAccount(1, accounts_, categories_, kJan, kMar, a));
  ASSERT_TRUE(bCACalculateAccount(2, accounts_, categories_, kJan, kMar, a));
  ASSERT_TRUE(bCACalculateAdjustments(3, categories_, kJan, kMar, a)) << PendingError().sDescription;

  struct Cell {
    long c, m, acc;
    double expected;
  };
  const Cell kCells[] = {
      {3, 1, 3, -30.0}, {4, 1, 3, 30.0},   {0, 1, 3, 0.0},    {1, 2, 3, 5.0},    {6, 2, 3, 5.0},  {0, 2, 3, 10.0},
      {6, 3, 3, -2.0},  {0, 3, 3, -2.0},   {0, 0, 3, 8.0},    {3, 1, 0, -130.0}, {4, 1, 0, 30.0}, {0, 0, 0, -92.0},
      {7, 1, 3, 7.0},   {7, 2, 3, 7.0},    {7, 3, 3, 17.0},    // the Adjustments sheet's own balances
      {7, 1, 0, -43.0}, {7, 2, 0, -143.0}, {7, 3, 0, -133.0},  // all accounts: 0 + -50 + 7, then the nets
      {7, 1, 2, -50.0}, {7, 3, 2, -50.0},
  };
  for (const Cell& c : kCells) {
    SCOPED_TRACE(testing::Message() << c.c << "," << c.m << "," << c.acc);
    EXPECT_NEAR(a(c.c, c.m, c.acc), c.expected, 1e-9);
  }
}

// An account whose data sheet is gone counts nothing, not even its opening balance; a
// time range of one month has no balances to roll.
TEST_F(AccumulationTest, MissingSheetCountsNothingAndOneMonthKeepsTheOpeningBalance) {
  accounts_->Item(2)->sRelSheet = "No such sheet";
  TCalcArray a(6, 3, 3);
  ASSERT_TRUE(bCACalculateAccount(2, accounts_, categories_, kJan, kMar, a));
  for (long m = 0; m <= 3; ++m) EXPECT_EQ(a(7, m, 2), 0.0);

  calc_support::AppendRows(calc_support::DataSheet("Current"), {{kJan, "Salary", 5.0}});
  calc_support::SetOpeningBalance(calc_support::DataSheet("Current"), "ptrOpeningBalance", 20.0);
  TCalcArray one(6, 1, 3);
  ASSERT_TRUE(bCACalculateAccount(1, accounts_, categories_, kJan, kJan, one));
  EXPECT_EQ(one(7, 1, 1), 20.0);
  EXPECT_EQ(one(0, 0, 0), 5.0);
}

}  // namespace
}  // namespace velmora
