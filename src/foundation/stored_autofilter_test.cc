#include "foundation/stored_autofilter.h"

#include <gtest/gtest.h>

#include "platform/sheets/snapshot.h"
#include "platform/sheets/workbook.h"

namespace velmora {
namespace {

using platform::Area;
using platform::FilterOperator;
using platform::Variant;

class StoredAutoFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    book_ = platform::Workbook::Create("Book1.xlsx");
    ws_ = book_->GetWorksheet(1);
    const char* header[] = {"Date", "Type", "Category", "Amount", "Comment"};
    for (int c = 1; c <= 5; ++c) ws_->Cells(1, c).SetValue(Variant(header[c - 1]));
    for (int r = 2; r <= 9; ++r) {
      ws_->Cells(r, 1).SetValue(Variant(r));
      ws_->Cells(r, 2).SetValue(Variant(r % 2 ? "Accrual" : "Uncleared"));
      ws_->Cells(r, 3).SetValue(Variant(r % 3 ? "Food" : "Rent"));
      ws_->Cells(r, 4).SetValue(Variant(r * 10));
      ws_->Cells(r, 5).SetValue(Variant("x"));
    }
    table_ = ws_->RangeOf(Area{1, 1, 9, 5});
  }
  // Stores, switches the filter off as the callers do, restores, and compares.
  std::vector<std::string> RoundTrip() {
    auto before = platform::WorkbookSnapshot::Take(*book_);
    CStoredAutoFilter stored;
    stored.Store(ws_);
    if (ws_->AutoFilterMode()) ws_->SetAutoFilterMode(false);
    stored.Restore();
    EXPECT_FALSE(stored.bStored());
    return platform::Differences(before, platform::WorkbookSnapshot::Take(*book_));
  }

  std::shared_ptr<platform::Workbook> book_;
  std::shared_ptr<platform::Worksheet> ws_;
  std::optional<platform::Range> table_;
};

TEST_F(StoredAutoFilterTest, RoundTripsGiveTheSameFilter) {
  struct Case {
    const char* label;
    std::function<void(const platform::Range&)> filter;
  };
  const Case kCases[] = {
      {"no AutoFilter", [](const platform::Range&) {}},
      {"arrows without criteria", [](const platform::Range& t) { t.AutoFilter(); }},
      {"one criterion on column 3 of 5", [](const platform::Range& t) { t.AutoFilter(3, Variant("Rent")); }},
      {"two criteria joined by Or",
       [](const platform::Range& t) { t.AutoFilter(2, Variant("Accrual"), FilterOperator::Or, Variant("Uncleared")); }},
      {"a list of values",
       [](const platform::Range& t) {
         platform::VariantArray amounts(1, 3);
         amounts(1, 1) = Variant("20");
         amounts(1, 2) = Variant("=50");
         amounts(1, 3) = Variant("90");
         t.AutoFilter(4, Variant(std::move(amounts)), FilterOperator::FilterValues);
       }},
      {"two columns filtered",
       [](const platform::Range& t) {
         t.AutoFilter(3, Variant("Food"));
         t.AutoFilter(4, Variant(">20"), FilterOperator::And, Variant("<80"));
       }},
  };
  for (const auto& c : kCases) {
    SetUp();
    c.filter(*table_);
    EXPECT_EQ(RoundTrip(), std::vector<std::string>{}) << c.label;
  }
}

TEST_F(StoredAutoFilterTest, RestoreOnASheetStillFilteredKeepsItOn) {
  table_->AutoFilter(3, Variant("Rent"));
  auto before = platform::WorkbookSnapshot::Take(*book_);
  CStoredAutoFilter stored;
  stored.Store(ws_);
  stored.Restore();  // the filter was never switched off
  EXPECT_TRUE(ws_->AutoFilterMode());
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

TEST_F(StoredAutoFilterTest, ASecondRestoreDoesNothing) {
  table_->AutoFilter(3, Variant("Rent"));
  CStoredAutoFilter stored;
  stored.Store(ws_);
  ws_->SetAutoFilterMode(false);
  stored.Restore();
  ws_->SetAutoFilterMode(false);
  stored.Restore();
  EXPECT_FALSE(ws_->AutoFilterMode());
}

TEST_F(StoredAutoFilterTest, ExtendedRangeCoversReinsertedRows) {
  table_->AutoFilter(3, Variant("Rent"));
  CStoredAutoFilter stored;
  stored.Store(ws_);
  ws_->SetAutoFilterMode(false);
  ws_->InsertRows(5, 2);
  stored.ExtendRows(2);
  stored.Restore();
  ASSERT_TRUE(ws_->AutoFilterMode());
  EXPECT_EQ(ws_->AutoFilter()->range, (Area{1, 1, 11, 5}));
}

}  // namespace
}  // namespace velmora
