// The Income Statement's period columns on a book made from the real template: reading
// the three header rows, writing the block back (plain periods, periods broken down by
// accounts, all months) with the values carried along, the sort order, the formats,
// and the columns outside the time range, each change undone as one step.
#include "income/period_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/sheet_protection.h"
#include "foundation/table_ranges.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "income/account_columns.h"
#include "income/income_layout.h"
#include "income/income_test_support.h"
#include "income/services.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/styles.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using platform::CellError;
using platform::Variant;

// Month numbers count one per month, so kMar2011 - kJan2011 is 2, kDec2011 - kJan2011 is 11 and
// kJan2011 - kJan2010 is 12; the tests write months such as kMar2011 + 3 for the period named
// "2011 Jun".
constexpr long kJan2009 = 24108;
constexpr long kJan2010 = 24120;
constexpr long kJan2011 = 24132;
constexpr long kMar2011 = 24134;
constexpr long kDec2011 = 24143;

// Builds one period record for the write, sort and find tests. The default account number 0 means
// a column without an account. The default position 0 means no column in the data to take values
// from, which is how the tests pass empty data to the writer.
std::shared_ptr<CPeriod> Period(long lPeriod, long lDuration, long lAccNumber = 0, const std::string& sAccName = "",
                                long lOrdNumber = 0) {
  auto period = std::make_shared<CPeriod>();
  period->lPeriod = lPeriod;
  period->lDuration(lDuration);
  period->lAccNumber = lAccNumber;
  period->sAccName = sAccName;
  period->lOrdNumber = lOrdNumber;
  return period;
}

// Keeps the records in the order given, so Item(1) is the first element of the list.
CollectionPtr<CPeriod> Periods(std::initializer_list<std::shared_ptr<CPeriod>> items) {
  auto col = NewCollection<CPeriod>();
  for (const auto& item : items) col->Add(item);
  return col;
}

// Bank, Cash and the Adjustments pseudo-account, as the period commands pass them.
CollectionPtr<CAccount> Accounts() {
  // The account numbers are these 1-based positions: 1 writes as "Bank", 2 as "Cash" and 3 as
  // "<Adj>", as the write test checks.
  auto col = NewCollection<CAccount>();
  for (const char* name : {"Bank", "Cash", "<Adj>"}) {
    auto account = std::make_shared<CAccount>();
    account->sName = name;
    col->Add(account);
  }
  return col;
}

// The template's Income Statement: header rows 4 (account), 5 (duration) and 6 (period
// name) above the category table, a blank category row 7, Unallocated 8, Net surplus 9,
// Balance b/f 10 and Balance c/f 11; period columns from B on.
constexpr int kAccountRow = 4, kDurationRow = 5, kPeriodRow = 6, kFirstDataRow = 7, kLastDataRow = 11;

// Each test gets a fresh book made from the template and works only on its Income Statement sheet.
class PeriodColumnsTest : public SubsystemTest {
 protected:
  // The time range January–December 2011 makes any column whose period ends before January 2011 or
  // after December 2011 fall outside the range.
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    is_ = SheetByCodeName(book_, "wksIncomeStatement");
    SetTimeRange(kJan2011, kDec2011);
  }

  // The book's time range: its first and last month below ptrPeriods.
  void SetTimeRange(long lFirst, long lLast) { SetBookTimeRange(book_, lFirst, lLast); }

  // One period column as the three header rows show it, plus the figure in its first data row, so
  // the tests can follow the values when columns move.
  struct Column {
    Variant account, duration, period;
    double value;  // in the first data row
  };
  // Writes period columns from B on, as a user or an older book might have left them.
  void PutColumns(const std::vector<Column>& columns) {
    // The sheet is re-protected afterwards, so the code under test meets it protected, as in
    // normal use.
    is_->Unprotect("");
    for (size_t i = 0; i < columns.size(); ++i) {
      // Column A holds the categories, so element i goes to column i + 2, starting at B.
      const int col = static_cast<int>(i) + 2;
      is_->Cells(kAccountRow, col).SetConstant(columns[i].account);
      is_->Cells(kDurationRow, col).SetConstant(columns[i].duration);
      is_->Cells(kPeriodRow, col).SetConstant(columns[i].period);
      is_->Cells(kFirstDataRow, col).SetValue(Variant(columns[i].value));
    }
    ProtectSheetByType(is_, shtIncomeStatement);
  }

  // Passes -1 for both months, as the Remove Periods command does. The removal tests show that the
  // book's own time range still decides which columns are kept.
  CollectionPtr<CPeriod> Read(const CollectionPtr<CAccount>& accounts) {
    CollectionPtr<CPeriod> col;
    EXPECT_TRUE(bISReadPeriods(col, accounts, -1, -1));
    return col;
  }

  // Returns the cell's value, so an empty cell compares equal to Variant().
  Variant At(int row, int col) { return is_->Cells(row, col).Value(); }
  // The first data row of the period columns, left to right.
  std::vector<Variant> FirstDataRow(int columns) {
    std::vector<Variant> out;
    // Starts at column 2 (B), the first period column.
    for (int c = 2; c < 2 + columns; ++c) out.push_back(At(kFirstDataRow, c));
    return out;
  }
  // The last used column of the period-name row, less one for column A. This equals the number of
  // period columns when they start at B without gaps.
  long PeriodColumnCount() { return lLastUsedColumn(is_->Cells(kPeriodRow, 1)) - 1; }

  std::shared_ptr<platform::Workbook> book_;
  std::shared_ptr<platform::Worksheet> is_;
};

// Each column has a different header combination. The expected records show how the reader
// interprets each kind of header cell.
TEST_F(PeriodColumnsTest, ReadingTheHeaderRows) {
  PutColumns({
      {Variant(), Variant(), Variant("2011 Mar"), 1},
      {Variant(), Variant(2.0), Variant("2011 Mar"), 2},
      {Variant(), Variant("All m to"), Variant("2011 Mar"), 3},
      {Variant(), Variant("aLLotted"), Variant("2011 Mar"), 4},
      {Variant(), Variant(2.5), Variant("2011 Apr"), 5},
      {Variant(), Variant(3.5), Variant("2011 Apr"), 6},
      {Variant(), Variant(0.0), Variant("2011 Apr"), 7},
      {Variant(), Variant(-3.0), Variant("2011 Apr"), 8},
      {Variant(), Variant("abc"), Variant("2011 Apr"), 9},
      {Variant(), Variant(CellError::NA), Variant("2011 Apr"), 10},
      {Variant("bANK"), Variant(), Variant("2011 Jun"), 11},
      {Variant("Nobody"), Variant(), Variant("2011 Jun"), 12},
      {Variant(), Variant(), Variant("2011 Jun"), 13},
      {Variant(), Variant(3.0), Variant("2011 Sep"), 14},
      {Variant(), Variant(3.0), Variant("2011 Sep"), 15},
  });
  // One row of expectations per written column, in the same left-to-right order.
  struct Expected {
    const char* label;
    long period, duration, acc_number;
    const char* acc_name;
    bool broken_down;
  };
  // Duration: an empty cell, zero, a negative number, other text or an error all give 1. A number
  // is rounded half to even (2.5 gives 2, 3.5 gives 4). "All m to" in any letter case gives
  // DURATION_ALL. An account name is matched without regard to case and kept as written; an
  // unknown name gives -1. A column without an account directly after account sub-columns of the
  // same period is the group's total.
  const Expected kExpected[] = {
      {"one month", kMar2011, 1, 0, "", false},
      {"two months", kMar2011, 2, 0, "", false},
      {"all months as written", kMar2011, DURATION_ALL, 0, "", false},
      {"all months, any letter case", kMar2011, DURATION_ALL, 0, "", false},
      {"2.5 rounds to even", kMar2011 + 1, 2, 0, "", false},
      {"3.5 rounds to even", kMar2011 + 1, 4, 0, "", false},
      {"zero", kMar2011 + 1, 1, 0, "", false},
      {"negative", kMar2011 + 1, 1, 0, "", false},
      {"other text", kMar2011 + 1, 1, 0, "", false},
      {"error value", kMar2011 + 1, 1, 0, "", false},
      {"account in another letter case", kMar2011 + 3, 1, 1, "bANK", false},
      {"account not in the list", kMar2011 + 3, 1, -1, "Nobody", false},
      {"total column of the group", kMar2011 + 3, 1, 0, "", true},
      {"two totals side by side, no account", kMar2011 + 6, 3, 0, "", false},
      {"the second of them", kMar2011 + 6, 3, 0, "", false},
  };
  // The sheet carries 15 period columns, all inside 2011, so the reader keeps every one.
  auto col = Read(Accounts());
  ASSERT_EQ(col->Count(), static_cast<long>(std::size(kExpected)));
  for (long i = 1; i <= col->Count(); ++i) {
    const Expected& e = kExpected[i - 1];
    SCOPED_TRACE(e.label);
    const CPeriod& p = *col->Item(i);
    EXPECT_EQ(p.lPeriod, e.period);
    EXPECT_EQ(p.lDuration(), e.duration);
    EXPECT_EQ(p.lAccNumber, e.acc_number);
    EXPECT_EQ(p.sAccName, e.acc_name);
    EXPECT_EQ(p.bBrokendown, e.broken_down);
    // Each record's position number is its column's place in the block, counted from 1.
    EXPECT_EQ(p.lOrdNumber, i);
  }
}

// The template ships with an empty period block, so the first read finds nothing.
TEST_F(PeriodColumnsTest, NoPeriodsWithoutTimeRangeOrColumns) {
  EXPECT_EQ(Read(Accounts())->Count(), 0) << "the template has no period column";

  PutColumns({{Variant(), Variant(), Variant("2011 Mar"), 1}});
  // Deleting the lstPeriods name leaves the book without a time range. The reader must then return
  // nothing and write nothing, which the snapshot comparison checks.
  book_->WorkbookNames().Item("lstPeriods")->Delete();
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  EXPECT_EQ(Read(Accounts())->Count(), 0) << "a book without a time range";
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

// "2010 Dec" ends before the range, "2012 Jan" lies after it and "no period" is not a period name.
// Only the Mar and Dec columns remain, and their values 2 and 5 move to B and C.
TEST_F(PeriodColumnsTest, ColumnsOutsideTheRangeAreRemovedOnceAndTheRestKeepTheirValues) {
  PutColumns({
      {Variant(), Variant(), Variant("2010 Dec"), 1},
      {Variant(), Variant(12.0), Variant("2011 Mar"), 2},
      {Variant(), Variant(), Variant("no period"), 3},
      {Variant(), Variant(), Variant("2012 Jan"), 4},
      {Variant(), Variant(), Variant("2011 Dec"), 5},
  });
  auto col = Read(Accounts());
  ASSERT_EQ(col->Count(), 2);
  EXPECT_EQ(col->Item(1)->lPeriod, kMar2011);
  // A 12-month period named March 2011 begins in 2010, yet it stays because the name gives its
  // last month.
  EXPECT_EQ(col->Item(1)->lDuration(), 12) << "a period stays when its last month lies in the range";
  EXPECT_EQ(col->Item(2)->lPeriod, kDec2011);
  EXPECT_EQ(FirstDataRow(2), (std::vector<Variant>{Variant(2.0), Variant(5.0)}));
  EXPECT_EQ(PeriodColumnCount(), 2);
  // The reader deleted columns on a protected sheet and must leave it protected again.
  EXPECT_TRUE(is_->ProtectContents());
}

// The removal service is replaced by one that reports success without deleting anything. The
// December 2010 column therefore survives, and the reader must report the book as corrupt rather
// than try again.
TEST_F(PeriodColumnsTest, AColumnTheRemovalLeavesMakesTheBookCorrupt) {
  PutColumns({{Variant(), Variant(), Variant("2010 Dec"), 1}});
  int calls = 0;
  gIncomeServices.bISRemoveExcessPeriods = [&](long, long, const CollectionPtr<CPeriod>&,
                                               const CollectionPtr<CAccount>&) { return ++calls > 0; };
  CollectionPtr<CPeriod> col;
  EXPECT_FALSE(bISReadPeriods(col, Accounts(), -1, -1));
  EXPECT_EQ(calls, 1) << "one removal per read";
  EXPECT_EQ(PendingError().lNumber, glUSER_ERROR);
  EXPECT_EQ(PendingError().sDescription, "This Accounts Book is corrupt.");
}

// Each record tests one way the writer fills the account cell. The current account name replaces a
// stale one. Number 3 writes the Adjustments name. A -1 or out-of-list number writes the record's
// own name.
TEST_F(PeriodColumnsTest, WritingPlainBrokenDownAndAllMonthsPeriods) {
  auto accounts = Accounts();
  auto col = Periods({
      Period(kMar2011, 1),
      Period(kDec2011, 12, 1, "stale name"),
      Period(kDec2011, 12, 3),
      Period(kDec2011, 12),
      Period(kDec2011, DURATION_ALL),
      Period(kDec2011, 2, -1, "Closed account"),
      Period(kDec2011, 2, 7, "=2+2"),
  });
  // An empty Variant as data means no figures to carry, so every written column starts empty.
  ASSERT_EQ(bISWritePeriods(col, accounts, Variant()), rcDone);

  struct Case {
    int col;
    Variant account, duration, period;
  };
  const Case kCases[] = {
      {2, Variant(), Variant(), Variant("2011 Mar")},
      {3, Variant("Bank"), Variant(12.0), Variant("2011 Dec")},
      {4, Variant("<Adj>"), Variant(12.0), Variant("2011 Dec")},
      {5, Variant(), Variant(12.0), Variant("2011 Dec")},
      {6, Variant(), Variant("All m to"), Variant("2011 Dec")},
      {7, Variant("Closed account"), Variant(2.0), Variant("2011 Dec")},
      {8, Variant("=2+2"), Variant(2.0), Variant("2011 Dec")},
  };
  // A one-month period without an account leaves the duration cell blank, while longer periods
  // show their month count.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.col);
    EXPECT_EQ(At(kAccountRow, c.col), c.account) << "names are text, never formulas";
    EXPECT_EQ(At(kDurationRow, c.col), c.duration);
    EXPECT_EQ(At(kPeriodRow, c.col), c.period) << "the period name stays text, not a date";
  }
  EXPECT_EQ(PeriodColumnCount(), 7);
  // The writer renumbers the records to their new positions 1 to 7.
  for (long i = 1; i <= col->Count(); ++i) EXPECT_EQ(col->Item(i)->lOrdNumber, i);
  EXPECT_TRUE(is_->ProtectContents());
  // The total formulas and the selectable block follow the new columns.
  EXPECT_EQ(is_->Cells(9, 8).FormulaR1C1(), Variant("=SUBTOTAL(9,R7C:R8C)"));
  EXPECT_EQ(is_->GetRange("rngSelectablePeriods").Address(), "$B$4:$H$11");

  // Read back, the columns are the records written, the group's total marked.
  auto read = Read(accounts);
  ASSERT_EQ(read->Count(), col->Count());
  for (long i = 1; i <= read->Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read->Item(i)->lPeriod, col->Item(i)->lPeriod);
    EXPECT_EQ(read->Item(i)->lDuration(), col->Item(i)->lDuration());
    // Only record 4 follows sub-columns of its own period (Bank and <Adj> for December, 12
    // months), so only it reads back as a group's total. The all-months column after it is a
    // different period.
    EXPECT_EQ(read->Item(i)->bBrokendown, i == 4);
  }
  EXPECT_EQ(read->Item(2)->lAccNumber, 1);
  EXPECT_EQ(read->Item(3)->lAccNumber, 3);
  EXPECT_EQ(read->Item(6)->lAccNumber, -1);
}

// The columns read back carry positions 1 to 3. Writing record 3 first, a new record second and
// record 1 third must move the values 30 and 10 and leave the new column empty.
TEST_F(PeriodColumnsTest, ValuesTravelWithTheirColumnsAndNewPeriodsStartEmpty) {
  PutColumns({
      {Variant(), Variant(), Variant("2011 Jan"), 10},
      {Variant(), Variant(), Variant("2011 Feb"), 20},
      {Variant(), Variant(), Variant("2011 Mar"), 30},
  });
  // Hides column C (February), a column that is dropped by the write, to check that the writer
  // unhides the columns it writes.
  is_->Columns(3, 3).SetHidden(true);
  auto col = Read(Accounts());
  ASSERT_EQ(col->Count(), 3);
  auto reordered = Periods({col->Item(3), Period(kDec2011, 1), col->Item(1)});
  ASSERT_EQ(bISWritePeriods(reordered, Accounts(), Variant()), rcDone);
  EXPECT_EQ(FirstDataRow(3), (std::vector<Variant>{Variant(30.0), Variant(), Variant(10.0)}));
  EXPECT_EQ(At(kPeriodRow, 3), Variant("2011 Dec"));
  EXPECT_EQ(PeriodColumnCount(), 3);
  EXPECT_FALSE(is_->Columns(2, 4).Hidden()) << "every written column is visible";
}

// The earlier block has a Bank sub-column and its total. An empty list must still remove them all.
TEST_F(PeriodColumnsTest, AnEmptyListLeavesOneClearedPeriodColumn) {
  PutColumns({
      {Variant(), Variant(), Variant("2011 Jan"), 10},
      {Variant("Bank"), Variant(), Variant("2011 Feb"), 20},
      {Variant(), Variant(), Variant("2011 Feb"), 30},
  });
  ASSERT_EQ(bISWritePeriods(NewCollection<CPeriod>(), Accounts(), Variant()), rcDone);
  // Column B stays as the block's single cleared column across rows 4 to 11, and column C is gone.
  for (int row = kAccountRow; row <= kLastDataRow; ++row) EXPECT_EQ(At(row, 2), Variant()) << row;
  EXPECT_EQ(At(kPeriodRow, 3), Variant());
  // A block of one column ends the header band on that column, as the formats test shows for a
  // single period.
  EXPECT_EQ(is_->Cells(kDurationRow, 2).Style(), "Header_Right");
  EXPECT_EQ(Read(Accounts())->Count(), 0);
}

// The limit is checked before any change, so the sheet must match the snapshot after the refusal.
TEST_F(PeriodColumnsTest, TooManyPeriodsForTheSheetAreRefusedBeforeAnyChange) {
  PutColumns({{Variant(), Variant(), Variant("2011 Jan"), 10}});
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  auto col = NewCollection<CPeriod>();
  // The categories stand in column A: 16,383 periods would fit, one more would not.
  for (long i = 0; i < 16384; ++i) col->Add(Period(kJan2011, 1));
  Ui().ExpectMsgBox(platform::MsgBoxExpectation{
      "The table would exceed the maximum number of columns the spreadsheet can hold (16,384)", false, 0, 16, {}});
  EXPECT_EQ(bISWritePeriods(col, Accounts(), Variant()), rcMessageShown);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

// Every case must fail with rcError and leave the book exactly as in the snapshot.
TEST_F(PeriodColumnsTest, DataSmallerThanTheRecordsNeedIsAnErrorBeforeAnyChange) {
  PutColumns({{Variant(), Variant(), Variant("2011 Jan"), 10}});
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  // One row for each data row from 7 to 11 (11 - 6 = 5), and a single column, so only position 1
  // has values.
  platform::VariantArray data(kLastDataRow - kPeriodRow, 1);
  struct Case {
    const char* label;
    Variant data;
    long ord_number;
  };
  // Position 2 asks for a column the one-column array lacks. A 2-row array is shorter than the
  // five data rows. A negative position points at no column.
  const Case kCases[] = {
      {"a column the data lacks", Variant(data), 2},
      {"too few rows", Variant(platform::VariantArray(2, 3)), 1},
      {"a negative position", Variant(data), -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto col = Periods({Period(kJan2011, 1, 0, "", c.ord_number)});
    EXPECT_EQ(bISWritePeriods(col, Accounts(), c.data), rcError);
    EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

// The sorter reads only the number of accounts, so two default accounts are enough.
TEST_F(PeriodColumnsTest, SortOrders) {
  // Bank (1) and Cash (2) and one column whose account is gone (-1).
  auto accounts = NewCollection<CAccount>();
  accounts->Add(std::make_shared<CAccount>());
  accounts->Add(std::make_shared<CAccount>());
  // The label goes into sAccName only so the resulting order can be read back; the sort keys are
  // period, duration and account number.
  auto labelled = [](const char* label, long lPeriod, long lDuration, long lAcc) {
    auto p = Period(lPeriod, lDuration, lAcc);
    p->sAccName = label;
    return p;
  };
  struct Case {
    const char* label;
    long options;
    std::vector<std::string> expected;
  };
  // Left to right puts March before December and orders March's durations 1, 3, all. Within a
  // group, sub-columns come in account order, then the total, then the lost account. Right to left
  // reverses periods and durations but keeps the sub-columns ascending. Grouping orders by
  // duration first: all, 12, 3, 1 when left to right, and the reverse otherwise.
  const Case kCases[] = {
      {"left to right",
       soLeftToRight,
       {"1m Mar", "3m Mar", "all Mar", "Dec Bank", "Dec Cash", "Dec total", "Dec gone"}},
      {"right to left", 0, {"Dec gone", "Dec total", "Dec Bank", "Dec Cash", "all Mar", "3m Mar", "1m Mar"}},
      {"grouped, left to right",
       soLeftToRight | soGroupDurations,
       {"all Mar", "Dec Bank", "Dec Cash", "Dec total", "Dec gone", "3m Mar", "1m Mar"}},
      {"grouped, right to left",
       soGroupDurations,
       {"1m Mar", "3m Mar", "Dec gone", "Dec total", "Dec Bank", "Dec Cash", "all Mar"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto col = Periods({labelled("Dec total", kDec2011, 12, 0), labelled("all Mar", kMar2011, DURATION_ALL, 0),
                        labelled("Dec Cash", kDec2011, 12, 2), labelled("1m Mar", kMar2011, 1, 0),
                        labelled("Dec gone", kDec2011, 12, -1), labelled("3m Mar", kMar2011, 3, 0),
                        labelled("Dec Bank", kDec2011, 12, 1)});
    ISSortPeriods(col, c.options, accounts);
    std::vector<std::string> order;
    for (const auto& p : *col) order.push_back(p->sAccName);
    EXPECT_EQ(order, c.expected);
    // The sorter leaves the account count it used in a global, here 2.
    EXPECT_EQ(glSortAccountCount, 2);
  }

  // Equal keys keep their order, whichever way time runs.
  for (long options : {0L, 1L, 2L, 3L}) {
    auto col = Periods(
        {labelled("first", kMar2011, 1, 0), labelled("second", kMar2011, 1, 0), labelled("earlier", kJan2011, 1, 0)});
    ISSortPeriods(col, options, accounts);
    std::vector<std::string> order;
    for (const auto& p : *col) order.push_back(p->sAccName);
    const std::vector<std::string> expected = (options & soLeftToRight)
                                                  ? std::vector<std::string>{"earlier", "first", "second"}
                                                  : std::vector<std::string>{"first", "second", "earlier"};
    EXPECT_EQ(order, expected) << options;
  }
}

TEST_F(PeriodColumnsTest, StoredSortOptions) {
  // Starts from a value the reader cannot return, so the test proves the read overwrites it.
  long options = -5;
  ISReadSortOptions(options);
  EXPECT_EQ(options, soLeftToRight | soGroupDurations) << "the template's choice";

  const platform::Range cell = Deref(gwksTech).GetRange("techSortPeriodsOptions");
  struct Case {
    const char* label;
    Variant stored;
    long expected;
  };
  // Out-of-range numbers (7, -1, 1e12) read as 3. Fractions round half to even (2.5 to 2, 3.5 to
  // 3). Numeric text is accepted. Empty, other text and error values give 0.
  const Case kCases[] = {
      {"7", Variant(7.0), 3},      {"-1", Variant(-1.0), 3},
      {"2.5", Variant(2.5), 2},    {"3.5", Variant(3.5), 3},
      {"1", Variant(1.0), 1},      {"empty", Variant(), 0},
      {"abc", Variant("abc"), 0},  {"error", Variant(CellError::Div0), 0},
      {"text 2", Variant("2"), 2}, {"huge", Variant(1e12), 3},
  };
  for (const Case& c : kCases) {
    cell.SetConstant(c.stored);
    ISReadSortOptions(options);
    EXPECT_EQ(options, c.expected) << c.label;
  }

  // Stores 3 as the value the Undo must bring back, on a protected sheet, to check that the write
  // works through protection.
  cell.SetValue(Variant(3.0));
  Deref(gwksTech).Protect("");
  UNStartRecording("EP_Test", "Nothing");
  ISWriteSortOptions(soLeftToRight);
  UNFinishRecording("EP_Test", "Test");
  ISReadSortOptions(options);
  EXPECT_EQ(options, soLeftToRight);
  // The write leaves the technical sheet unprotected.
  EXPECT_FALSE(gwksTech->ProtectContents());
  EP_UNUndo(true);
  ISReadSortOptions(options);
  EXPECT_EQ(options, 3) << "undo puts the former options back";
}

// Column B is a plain one-month period, C is Bank's sub-column of December and D is December's
// total.
TEST_F(PeriodColumnsTest, FormatsOfPlainColumnsAccountSubColumnsAndTotals) {
  auto col = Periods({Period(kMar2011, 1), Period(kDec2011, 12, 1), Period(kDec2011, 12)});
  ASSERT_EQ(bISWritePeriods(col, Accounts(), Variant()), rcDone);
  struct StyleCase {
    const char* cell;
    const char* style;
  };
  // The header band runs from Left at A through Middle to Right at the last column D. Row 4
  // carries a table style only above the sub-column. Each data row has its own style: blank
  // category, Unallocated, Net surplus and the two balances.
  const StyleCase kStyles[] = {
      {"A5", "Header_Left"},     {"A6", "Header_Left"},     {"B5", "Header_Middle"},  {"C6", "Header_Middle"},
      {"D5", "Header_Right"},    {"D6", "Header_Right"},    {"B4", "Normal"},         {"C4", "TableCell"},
      {"D4", "Normal"},          {"B7", "TableCell"},       {"B8", "TableCell_Grey"}, {"D9", "TableCell_TotalGrey"},
      {"C10", "TableCell_Grey"}, {"D11", "TableCell_Grey"},
  };
  for (const StyleCase& c : kStyles) EXPECT_EQ(is_->GetRange(c.cell).Style(), c.style) << c.cell;

  // The styles carry no number format: every column, inserted ones too, shows its amounts
  // as money, as the Net surplus row does.
  for (const char* cell : {"B7", "C7", "D8", "D10", "C11"})
    EXPECT_EQ(is_->GetRange(cell).NumberFormat(), is_->GetRange("D9").NumberFormat()) << cell;

  // The account sub-column: wrapped name, its three header cells right-aligned and not
  // bold, its duration and period cells tinted; the data below keep their alignment.
  EXPECT_TRUE(is_->GetRange("C4").WrapText());
  for (const char* cell : {"C4", "C5", "C6"}) {
    EXPECT_EQ(is_->GetRange(cell).GetHorizontalAlignment(), platform::HorizontalAlignment::Right) << cell;
    EXPECT_FALSE(is_->GetRange(cell).FontBold()) << cell;
  }
  EXPECT_NE(is_->GetRange("C7").GetHorizontalAlignment(), platform::HorizontalAlignment::Right);
  for (const char* cell : {"C5", "C6"}) EXPECT_EQ(is_->GetRange(cell).InteriorColorIndex(), 28) << cell;
  for (const char* cell : {"B5", "D6"})
    EXPECT_EQ(is_->GetRange(cell).InteriorColorIndex(), is_->GetRange("A5").InteriorColorIndex()) << "the style's own";
  // No inside horizontal line between the duration and period rows of the header band.
  EXPECT_EQ(is_->GetRange("A5:D6").GetBorder(platform::BorderEdge::InsideHorizontal).line_style, platform::kXlNone);
  // D, the block's last column, closes the table with a continuous right border in colour index
  // 15.
  for (const char* cell : {"D7", "D8"}) {
    EXPECT_EQ(is_->GetRange(cell).GetBorder(platform::BorderEdge::Right).line_style, platform::kXlContinuous) << cell;
    EXPECT_EQ(is_->GetRange(cell).BorderColorIndex(platform::BorderEdge::Right), 15) << cell;
  }

  // One period column: the header band ends on it, nothing in the middle.
  ASSERT_EQ(bISWritePeriods(Periods({Period(kMar2011, 1)}), Accounts(), Variant()), rcDone);
  EXPECT_EQ(is_->GetRange("A5").Style(), "Header_Left");
  EXPECT_EQ(is_->GetRange("B5").Style(), "Header_Right");
}

TEST_F(PeriodColumnsTest, UndoPutsTheFormerColumnsBackWithTheirValues) {
  auto accounts = Accounts();
  PutColumns({
      {Variant(), Variant(), Variant("2011 Jan"), 10},
      {Variant("Bank"), Variant(3.0), Variant("2011 Mar"), 20},
      {Variant(), Variant(3.0), Variant("2011 Mar"), 30},
  });
  // Written once, so the block carries the writer's own formats before the snapshot.
  auto col = Read(accounts);
  // Without this first write, the writer's re-formatting would differ from the user-written block,
  // and the snapshot comparison after Undo would fail.
  ASSERT_EQ(bISWritePeriods(col, accounts, Variant()), rcDone);
  const auto before = platform::WorkbookSnapshot::Take(*book_);

  UNStartRecording("EP_Test", "Nothing");
  col = Read(accounts);
  ISRecordPeriods(*col, accounts);
  ISRecordPeriods(*col, accounts);  // a second period change in a row keeps the first record
  // Removes January and adds an all-months column, changing both the columns and their values
  // inside the recording.
  col->Remove(1);
  col->Add(Period(kDec2011, DURATION_ALL));
  ASSERT_EQ(bISWritePeriods(col, accounts, Variant()), rcDone);
  UNFinishRecording("EP_Test", "Test");
  // Two records and one write still make a single Undo step.
  ASSERT_EQ(UndoState().mcolActions->Count(), 1);

  EP_UNUndo(true);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

TEST_F(PeriodColumnsTest, SetTimeRangeRemovesEarlierPeriodsAndUndoBringsThemBack) {
  // The range starts in January 2009 so the periods of 2009 can be written first.
  SetTimeRange(kJan2009, kDec2011);
  auto accounts = Accounts();
  // Columns B to G: December 2009, January 2010 (12 months) with its Bank sub-column and total,
  // June 2009 with its Cash sub-column and total, and December 2011 (all months).
  auto col = Periods({
      Period(kJan2009 + 11, 1),
      Period(kJan2010, 12, 1),
      Period(kJan2010, 12),
      Period(kJan2009 + 5, 1, 2),
      Period(kJan2009 + 5, 1),
      Period(kDec2011, DURATION_ALL),
  });
  ASSERT_EQ(bISWritePeriods(col, accounts, Variant()), rcDone);
  is_->Unprotect("");
  is_->Cells(kAccountRow, 3).SetConstant(Variant("BANK"));  // as a user might have typed it
  // Values 20 to 70 in B to G, to follow which columns survive.
  for (int c = 2; c <= 7; ++c) is_->Cells(kFirstDataRow, c).SetValue(Variant(c * 10.0));
  ProtectSheetByType(is_, shtIncomeStatement);
  const auto before = platform::WorkbookSnapshot::Take(*book_);

  // The Set Time Range command's call: no collections, the new first month.
  UNStartRecording("EP_Test", "Nothing");
  // January 2010 as the new first month. This removes December 2009 and both June 2009 columns,
  // but keeps the 12-month January 2010 group because its last month lies in the range. That
  // leaves the values 30, 40 and 70.
  ASSERT_TRUE(bISRemoveExcessPeriods(kJan2010, kDec2011, nullptr, nullptr));
  UNFinishRecording("EP_Test", "Test");
  EXPECT_EQ(PeriodColumnCount(), 3);
  EXPECT_EQ(At(kAccountRow, 2), Variant("BANK")) << "the sub-column keeps its name as it stood";
  EXPECT_EQ(At(kPeriodRow, 2), Variant("2010 Jan"));
  EXPECT_EQ(At(kDurationRow, 2), Variant(12.0));
  EXPECT_EQ(FirstDataRow(3), (std::vector<Variant>{Variant(30.0), Variant(40.0), Variant(70.0)}));

  // Nothing outside: nothing recorded, nothing written.
  const auto after = platform::WorkbookSnapshot::Take(*book_);
  const long lActions = UndoState().mcolActions->Count();
  // The same range again finds every column inside it.
  ASSERT_TRUE(bISRemoveExcessPeriods(kJan2010, kDec2011, nullptr, nullptr));
  EXPECT_EQ(UndoState().mcolActions->Count(), lActions);
  EXPECT_EQ(platform::Differences(after, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});

  EP_UNUndo(true);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

// The account procedures go through the reader and the writer: a new account's
// sub-column takes its place in the group, a renamed account's sub-columns take the new
// name whatever case they were written in, and undo restores the block each time.
TEST_F(PeriodColumnsTest, AccountSubColumnsFollowTheAccountsOnTheSheet) {
  // Columns B to G: March (3 months) for Bank, Cash and <Adj> plus its total, then December (1
  // month) for Cash plus its total, holding values 20 to 70.
  auto accounts = Accounts();
  ASSERT_EQ(bISWritePeriods(Periods({Period(kMar2011, 3, 1), Period(kMar2011, 3, 2), Period(kMar2011, 3, 3),
                                     Period(kMar2011, 3), Period(kDec2011, 1, 2), Period(kDec2011, 1)}),
                            accounts, Variant()),
            rcDone);
  is_->Unprotect("");
  for (int c = 2; c <= 7; ++c) is_->Cells(kFirstDataRow, c).SetValue(Variant(c * 10.0));
  ProtectSheetByType(is_, shtIncomeStatement);
  // The Income Statement is not the active sheet while the account procedures run.
  SheetByCodeName(book_, "wksAccounts")->Activate();
  auto headers = [&](int columns) {
    std::vector<std::string> out;
    for (int c = 2; c < 2 + columns; ++c)
      out.push_back(is_->Cells(kAccountRow, c).Text() + "|" + is_->Cells(kPeriodRow, c).Text());
    return out;
  };

  const auto before_add = platform::WorkbookSnapshot::Take(*book_);
  UNStartRecording("EP_Test", "Nothing");
  auto list = NewCollection<CAccount>();
  for (const char* name : {"Bank", "Card", "Cash"}) {
    auto account = std::make_shared<CAccount>();
    account->sName = name;
    list->Add(account);
  }
  // Card is inserted at position 2 of the new list. Both broken-down groups gain an empty Card
  // sub-column, after Bank in March and before Cash in December, and every other value keeps its
  // column.
  ASSERT_TRUE(bISAddNewAccount(list, 2));
  UNFinishRecording("EP_Test", "Test");
  EXPECT_EQ(headers(8), (std::vector<std::string>{"Bank|2011 Mar", "Card|2011 Mar", "Cash|2011 Mar", "<Adj>|2011 Mar",
                                                  "|2011 Mar", "Card|2011 Dec", "Cash|2011 Dec", "|2011 Dec"}));
  EXPECT_EQ(FirstDataRow(8), (std::vector<Variant>{Variant(20.0), Variant(), Variant(30.0), Variant(40.0),
                                                   Variant(50.0), Variant(), Variant(60.0), Variant(70.0)}));
  EP_UNUndo(true);
  EXPECT_EQ(platform::Differences(before_add, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});

  is_->Unprotect("");
  // Column F is December's Cash sub-column. Writing it in capitals checks that the rename finds it
  // without regard to case.
  is_->Cells(kAccountRow, 6).SetConstant(Variant("CASH"));
  ProtectSheetByType(is_, shtIncomeStatement);
  const auto before_rename = platform::WorkbookSnapshot::Take(*book_);
  UNStartRecording("EP_Test", "Nothing");
  // Both Cash sub-columns, in March and December, take the new name, and the other headers stay as
  // they were.
  ASSERT_TRUE(bISUpdateAccount("Cash", "Wallet"));
  UNFinishRecording("EP_Test", "Test");
  EXPECT_EQ(headers(6), (std::vector<std::string>{"Bank|2011 Mar", "Wallet|2011 Mar", "<Adj>|2011 Mar", "|2011 Mar",
                                                  "Wallet|2011 Dec", "|2011 Dec"}));
  EP_UNUndo(true);
  EXPECT_EQ(platform::Differences(before_rename, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

// A command that adds two accounts one after the other (a statement file of two new
// accounts) grows its list between the two; the Undo must still bring back the block as it
// was before the first, the Adjustments sub-column under its own name.
TEST_F(PeriodColumnsTest, TwoAccountsAddedInOneCommandAreUndoneTogether) {
  // Columns B to E hold March (3 months) for accounts 1 to 3 and its total.
  ASSERT_EQ(bISWritePeriods(
                Periods({Period(kMar2011, 3, 1), Period(kMar2011, 3, 2), Period(kMar2011, 3, 3), Period(kMar2011, 3)}),
                Accounts(), Variant()),
            rcDone);
  SheetByCodeName(book_, "wksAccounts")->Activate();
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  UNStartRecording("EP_Test", "Nothing");
  auto list = NewCollection<CAccount>();
  for (const char* name : {"Bank", "Cash", "New 1", "New 2"}) {
    auto account = std::make_shared<CAccount>();
    account->sName = name;
    list->Add(account);
    // Each call adds the account at the end, once the list holds three and then four names.
    if (list->Count() >= 3) {
      ASSERT_TRUE(bISAddNewAccount(list, list->Count()));
    }
  }
  UNFinishRecording("EP_Test", "Test");
  EP_UNUndo(true);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

// The result is the 1-based position of the first record with equal period, duration and account
// number, or 0 when none matches.
TEST(PeriodColumnsFindTest, FindPeriodMatchesPeriodDurationAndAccount) {
  auto periods = Periods({Period(24300, 1, 0), Period(24300, 3, 0), Period(24300, 3, 2), Period(24300, 3, 2)});
  struct Case {
    long period, duration, account;
    long expected;
  };
  // The two equal records at positions 3 and 4 give 3, the first one. An all-months duration
  // matches neither 1 nor 3.
  const Case kCases[] = {{24300, 1, 0, 1}, {24300, 3, 0, 2}, {24300, 3, 2, 3},
                         {24300, 3, 1, 0}, {24301, 1, 0, 0}, {24300, DURATION_ALL, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.period << "/" << c.duration << "/" << c.account);
    EXPECT_EQ(lISFindPeriod(periods, *Period(c.period, c.duration, c.account)), c.expected);
  }
  // A null or empty collection gives 0, the same result as no match.
  EXPECT_EQ(lISFindPeriod(nullptr, *Period(24300, 1, 0)), 0);
  EXPECT_EQ(lISFindPeriod(NewCollection<CPeriod>(), *Period(24300, 1, 0)), 0);
}

}  // namespace
}  // namespace velmora
