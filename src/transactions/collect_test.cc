/*
 * Tests for collecting transactions. The TransactionTablesTest fixture writes rows into an account
 * table and the Adjustments table, then the collect functions run against table-driven filter
 * cases. Each case compares either the collected sheet rows, taken relative to the header row, or
 * every field of the records. The cases cover open and bounded date and period ranges, the
 * category modes, appending to a collection already filled, missing sheets, a table long enough to
 * be read in several blocks, the Esc prompt, and the smallest and largest periods. SetUp builds
 * the two-category list that the cfmOtherCategories mode consults.
 */
#include "transactions/collect.h"

#include "foundation/periods.h"
#include "platform/forms/ui_driver.h"
#include "transactions/table_test_support.h"

namespace velmora {
namespace {

using platform::Variant;

const long kJan = 46023;  // 2026-01-01
const long kFeb = 46054;  // 2026-02-01

class CollectTest : public TransactionTablesTest {
 protected:
  // The list names "Food" and "Rent". The cases below expect row T2's lower-case "rent" to count
  // as claimed by it, and "Presents" not to.
  void SetUp() override {
    TransactionTablesTest::SetUp();
    categories_ = NewCollection<CISCategory>();
    for (const char* s : {"Food", "Rent"}) {
      auto c = std::make_shared<CISCategory>();
      c->sCaption = s;
      c->enType = rtItem;
      categories_->Add(c);
    }
  }

  // The rows collected from the account table, relative to its header row.
  std::vector<long> Collected(const TCollectFilter& f) {
    CollectionPtr<CTransaction> col;
    // The collection starts null, so the call creates it. On failure the streamed text shows the
    // pending error. Subtracting header_ turns lRow (lFirstRow + i) back into i, so 1 is the first
    // table row.
    EXPECT_TRUE(bASCollectTransactions(account_, col, 1, f, categories_)) << PendingError().sDescription;
    std::vector<long> rows = Rows(col);
    for (long& r : rows) r -= header_;
    return rows;
  }

  CollectionPtr<CISCategory> categories_;
  long header_ = 0;
};

TEST_F(CollectTest, AccountRowsPassTheFilter) {
  WriteRows({
      {"T1", Variant(kJan), "Bank statement", "Shop", Variant(-12.5), "2026 Jan", "Food", "note", true},
      {"T2", Variant(kFeb), "Uncleared", "Landlord", Variant(-700.0), "2026 Feb", "rent"},
      {"T3", Variant(), "Accrual", "Undated", Variant(), "", ""},
      {"T4", Variant(kFeb), "Accrual", "Odd", Variant(5.0), "no period", "Unallocated"},
      {"T5", Variant(kFeb + 3), "Accrual", "Gift", Variant(50.0), "2026 Feb", "Presents"},
  });
  // It must be set before Collected runs, or every row would come back offset by the header row.
  header_ = Layout().lFirstRow;
  const long jan = lPeriodFromName("2026 Jan"), feb = lPeriodFromName("2026 Feb");
  // The filter fields run: date from, date to, period from, period to, category, mode. A date
  // below 1 and a negative period leave their end open. Example "both date bounds": the range is
  // kFeb to kFeb + 1, so T2 and T4 pass, T5 at kFeb + 3 fails and undated T3 fails. Example "what
  // no listed category claims": T3's empty text, T4's "Unallocated" and T5's unlisted "Presents"
  // pass.
  struct Case {
    const char* what;
    TCollectFilter filter;
    std::vector<long> rows;
  } const kCases[] = {
      {"everything open", {0, -1, -1, -1, "", cfmNone}, {1, 2, 3, 4, 5}},
      {"a period range leaves out rows without a period", {-1, -1, jan, feb, "", cfmNone}, {1, 2, 5}},
      {"periods from", {-1, -1, feb, -1, "", cfmNone}, {2, 5}},
      {"periods to", {-1, -1, -1, jan, "", cfmNone}, {1}},
      {"one date bound keeps the undated row", {kFeb, 0, -1, -1, "", cfmNone}, {2, 3, 4, 5}},
      {"dates to", {0, kJan, -1, -1, "", cfmNone}, {1, 3}},
      {"both date bounds leave it out", {kFeb, kFeb + 1, -1, -1, "", cfmNone}, {2, 4}},
      {"a category, without regard to case", {-1, -1, -1, -1, "RENT", cfmCategoryEquals}, {2}},
      {"the empty category", {-1, -1, -1, -1, "", cfmCategoryEquals}, {3}},
      {"what no listed category claims", {-1, -1, -1, -1, "", cfmOtherCategories}, {3, 4, 5}},
      {"a category within a period", {-1, -1, feb, feb, "food", cfmCategoryEquals}, {}},
  };
  for (const Case& c : kCases) EXPECT_EQ(Collected(c.filter), c.rows) << c.what;

  // Every field of a row, the empty cells as null markers.
  CollectionPtr<CTransaction> col;
  // No category list is passed here. Only the cfmOtherCategories mode raises without one.
  ASSERT_TRUE(bASCollectTransactions(account_, col, 7, TCollectFilter{}, nullptr));
  ASSERT_EQ(col->Count(), 5);
  const CTransaction& t1 = *col->Item(1);
  EXPECT_EQ(t1.sID, "T1");
  EXPECT_EQ(t1.lDate, kJan);
  EXPECT_EQ(t1.enType, ttBankStatement);
  EXPECT_EQ(t1.sDescription, "Shop");
  EXPECT_EQ(t1.dAmount, -12.5);
  EXPECT_EQ(t1.sPeriod(), "2026 Jan");
  EXPECT_EQ(t1.lPeriod(), jan);
  EXPECT_EQ(t1.sCategory, "Food");
  EXPECT_EQ(t1.sComments, "note");
  EXPECT_TRUE(t1.bHighlight);
  EXPECT_EQ(t1.lRow, header_ + 1);
  EXPECT_EQ(t1.lAccNumber, 7);
  EXPECT_FALSE(t1.bAdjMinus);
  // Empty date and amount cells read as NULL_LONG and NULL_DOUBLE rather than 0. The empty period
  // reads as -1, and an empty highlighter cell as false.
  const CTransaction& t3 = *col->Item(3);
  EXPECT_EQ(t3.lDate, NULL_LONG);
  EXPECT_EQ(t3.dAmount, NULL_DOUBLE);
  EXPECT_EQ(t3.lPeriod(), -1);
  EXPECT_FALSE(t3.bHighlight);
  EXPECT_EQ(col->Item(4)->enType, ttAccrual);

  // A second call appends behind the first.
  ASSERT_TRUE(bASCollectTransactions(account_, col, 7, {-1, -1, -1, -1, "food", cfmCategoryEquals}, nullptr));
  // Only T1's "Food" matches "food" without regard to case, so exactly one record lands behind the
  // first five, as item 6.
  EXPECT_EQ(col->Count(), 6);
  EXPECT_EQ(col->Item(6)->sID, "T1");
}

TEST_F(CollectTest, AdjustmentSidesStandOnlyWhereTheirCategoryIsSet) {
  // The cells run: ID, date, amount, period, minus category, plus category, comments, highlighter.
  WriteAdjRows({
      {"A1", Variant(kJan), Variant(50.0), "2026 Jan", "Food", "Rent", "move", true},
      {"A2", Variant(kJan), Variant(20.0), "2026 Jan", "", "Food"},
      {"A3", Variant(kFeb), Variant(), "2026 Feb", "Unallocated", "Presents"},
  });
  const long h = AdjLayout().lFirstRow;
  CollectionPtr<CTransaction> col;
  // The default filter tests no category, so only an empty category drops a side: A2 yields its
  // plus side alone.
  ASSERT_TRUE(bADJCollectTransactions(col, 9, TCollectFilter{}, nullptr));
  // Within a row the plus side comes before the minus side, matching the collector's
  // false-then-true loop. A3's missing amount stays NULL_DOUBLE on the minus side, because
  // negation skips the null marker.
  struct Side {
    const char* id;
    long row;
    bool minus;
    double amount;
    const char* category;
  } const kSides[] = {
      {"A1", 1, false, 50, "Rent"},
      {"A1", 1, true, -50, "Food"},
      {"A2", 2, false, 20, "Food"},
      {"A3", 3, false, NULL_DOUBLE, "Presents"},
      {"A3", 3, true, NULL_DOUBLE, "Unallocated"},
  };
  ASSERT_EQ(col->Count(), 5);
  for (long i = 1; i <= 5; ++i) {
    const Side& s = kSides[i - 1];
    const CTransaction& t = *col->Item(i);
    EXPECT_EQ(t.sID, s.id) << i;
    EXPECT_EQ(t.lRow, h + s.row) << i;
    EXPECT_EQ(t.bAdjMinus, s.minus) << i;
    EXPECT_EQ(t.dAmount, s.amount) << i;
    EXPECT_EQ(t.sCategory, s.category) << i;
    EXPECT_EQ(t.enType, ttAccrual) << i;
    EXPECT_EQ(t.lAccNumber, 9) << i;
  }
  // An adjustment's Comments cell becomes sDescription, while sComments stays empty.
  EXPECT_EQ(col->Item(1)->sDescription, "move");
  EXPECT_EQ(col->Item(1)->sComments, "");
  // Item 2 is A1's minus side: the highlighter is read for each side, not just the first.
  EXPECT_TRUE(col->Item(2)->bHighlight);

  // "rent" matches only A1's plus category. "Food" matches A1's minus side and A2's plus side,
  // each side being tested on its own category. A3 is the only row in "2026 Feb", so the period
  // case keeps both its sides.
  struct Case {
    const char* what;
    TCollectFilter filter;
    std::vector<std::string> sides;  // ID and side
  } const kCases[] = {
      {"a plus caption gives the plus side only", {-1, -1, -1, -1, "rent", cfmCategoryEquals}, {"A1+"}},
      {"each side is tested on its own category", {-1, -1, -1, -1, "Food", cfmCategoryEquals}, {"A1-", "A2+"}},
      {"unlisted and Unallocated sides", {-1, -1, -1, -1, "", cfmOtherCategories}, {"A3+", "A3-"}},
      {"the period removes both sides", {-1, -1, lPeriodFromName("2026 Feb"), -1, "", cfmNone}, {"A3+", "A3-"}},
  };
  for (const Case& c : kCases) {
    CollectionPtr<CTransaction> got;
    ASSERT_TRUE(bADJCollectTransactions(got, 1, c.filter, categories_)) << c.what;
    std::vector<std::string> sides;
    // Each record is encoded as its ID plus "+" or "-" for its side.
    for (const auto& t : *got) sides.push_back(t->sID + (t->bAdjMinus ? "-" : "+"));
    EXPECT_EQ(sides, c.sides) << c.what;
  }
}

TEST_F(CollectTest, MissingSheetsAndCategoryLists) {
  WriteRows({{"T1", Variant(kJan), "Accrual", "x", Variant(1.0), "2026 Jan", "Food"}});
  auto gone = Account("Gone", "No such sheet");
  CollectionPtr<CTransaction> col;
  long lMin = 0, lMax = 0;
  // The collection is created before the sheet is looked for, so a missing sheet still yields an
  // empty, non-null collection and success.
  EXPECT_TRUE(bASCollectTransactions(gone, col, 1, TCollectFilter{}, nullptr));
  ASSERT_NE(col, nullptr);
  EXPECT_EQ(col->Count(), 0);
  // Both bounds are set to -1 before the sheet is looked for, so a missing sheet leaves them at -1
  // instead of the 0 written above.
  EXPECT_TRUE(bACFindMinMaxPeriods(gone, lMin, lMax));
  EXPECT_EQ(lMin, -1);
  EXPECT_EQ(lMax, -1);

  // The category test of mode 2 cannot run without the list.
  EXPECT_FALSE(bASCollectTransactions(account_, col, 1, {-1, -1, -1, -1, "", cfmOtherCategories}, nullptr));
  // The pending error is cleared so that the next check reads only the Adjustments failure.
  ClearPendingError();

  gwksAdjustments = nullptr;
  EXPECT_FALSE(bADJCollectTransactions(col, 1, TCollectFilter{}, nullptr));
  EXPECT_EQ(PendingError().sDescription, "This Accounts Book is corrupt.\r\n(the Adjustments sheet is missing)");
  ClearPendingError();
  // The fixture's sheet is put back after the missing-sheet case.
  gwksAdjustments = adj_;
}

// A long table is read in parts; every row keeps its own values and sheet row across
// them, the filtered ones too.
TEST_F(CollectTest, LongTablesKeepEveryRowsValuesAndRow) {
  // 1300 rows take three reads of at most 512 rows, starting at rows 1, 513 and 1025 (the last
  // holds 276). Row 513, a multiple of 3 and so a Feb row, is the first row of the second block.
  const long n = 1300;
  std::vector<TRow> rows;
  for (long i = 1; i <= n; ++i) {
    rows.push_back({"T" + std::to_string(i), Variant(kJan + i % 40), "Accrual", "Row " + std::to_string(i),
                    Variant(static_cast<double>(i)), i % 3 == 0 ? "2026 Feb" : "2026 Jan", ""});
  }
  WriteRows(rows);
  const long lHeader = Layout().lFirstRow;
  const long feb = lPeriodFromName("2026 Feb");
  CollectionPtr<CTransaction> col;
  ASSERT_TRUE(bASCollectTransactions(account_, col, 1, TCollectFilter{-1, -1, feb, feb, "", cfmNone}, nullptr));
  ASSERT_EQ(col->Count(), n / 3);
  for (long k = 1; k <= col->Count(); ++k) {
    const CTransaction& t = *col->Item(k);
    // Only every third row is in Feb, so the k-th record collected is table row 3k. With 1300 rows
    // that gives 433 records, which is n / 3.
    const long i = 3 * k;  // the table row
    ASSERT_EQ(t.lRow, lHeader + i) << "collected row " << k;
    EXPECT_EQ(t.sID, "T" + std::to_string(i));
    EXPECT_EQ(t.sDescription, "Row " + std::to_string(i));
    EXPECT_EQ(t.lDate, kJan + i % 40);
    EXPECT_EQ(t.dAmount, static_cast<double>(i));
  }
}

// With 1000 rows the poll at every 1000th row runs exactly once, on the last row.
TEST_F(CollectTest, EscDuringALongCollectStopsIt) {
  std::vector<TRow> rows;
  for (long i = 1; i <= 1000; ++i)
    rows.push_back({"T" + std::to_string(i), Variant(kJan), "Accrual", "", Variant(1.0), "2026 Jan", ""});
  WriteRows(rows);
  // The 1000th row asks.
  System().keyboard.PressAtPoll(System().keyboard.Polls() + 1);
  // Answering yes makes the poll raise glUSER_INTERRUPT. The error frame catches it, so the
  // collect returns false with that error pending.
  Ui().ExpectMsgBox("Interrupt the operation?", platform::kVbYes);
  CollectionPtr<CTransaction> col;
  EXPECT_FALSE(bASCollectTransactions(account_, col, 1, TCollectFilter{}, nullptr));
  EXPECT_EQ(PendingError().lNumber, glUSER_INTERRUPT);
  ClearPendingError();
}

TEST_F(CollectTest, SmallestAndLargestPeriods) {
  struct Case {
    const char* what;
    std::vector<std::string> periods;
    const char* min;
    const char* max;
  } const kCases[] = {
      {"none", {}, "", ""},
      {"one row", {"2026 Mar"}, "2026 Mar", "2026 Mar"},
      {"no valid period", {"", "March"}, "", ""},
      {"several", {"2026 Mar", "", "2025 Dec", "2026 Feb"}, "2025 Dec", "2026 Mar"},
  };
  // An empty expected text stands for -1, which both functions report when no row holds a valid
  // period.
  auto period = [](const char* s) { return *s ? lPeriodFromName(s) : -1; };
  for (const Case& c : kCases) {
    std::vector<TRow> rows;
    std::vector<TAdjRow> adj;
    for (size_t i = 0; i < c.periods.size(); ++i) {
      const std::string id = "T" + std::to_string(i);
      rows.push_back({id, Variant(kJan), "Accrual", "", Variant(1.0), c.periods[i], ""});
      adj.push_back({id, Variant(kJan), Variant(1.0), c.periods[i], "", "Food"});
    }
    // The same sheets serve every case, so rows left by an earlier case are cleared first; ten
    // rows cover the longest case.
    ws_->Unprotect("");
    ws_->Cells(Layout().lFirstRow + 1, 1).Resize(10, 9).ClearContents();
    adj_->Unprotect("");
    adj_->Cells(AdjLayout().lFirstRow + 1, 1).Resize(10, 8).ClearContents();
    WriteRows(rows);
    WriteAdjRows(adj);
    long lMin = 0, lMax = 0;
    // FindMinMax skips any period that reads as -1, such as "" and "March". So "several" yields
    // the earliest and latest of the three named months, and "no valid period" yields -1 at both
    // ends.
    ASSERT_TRUE(bACFindMinMaxPeriods(account_, lMin, lMax)) << c.what;
    EXPECT_EQ(lMin, period(c.min)) << c.what;
    EXPECT_EQ(lMax, period(c.max)) << c.what;
    lMin = lMax = 0;
    ASSERT_TRUE(bAdjFindMinMaxPeriods(lMin, lMax)) << c.what;
    EXPECT_EQ(lMin, period(c.min)) << c.what;
    EXPECT_EQ(lMax, period(c.max)) << c.what;
  }
}

}  // namespace
}  // namespace velmora
