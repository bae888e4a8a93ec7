// The period commands on a book from the real template, each run through its dialog as
// the user would: adding periods (one, all months, broken down by accounts), editing the
// period under the active cell, removing selected periods and sorting the columns. The
// book is checked, and the host's Undo must bring back the workbook as it was.
#include "income/period_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "book/services.h"
#include "book/time_range.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "income/income_test_support.h"
#include "income/period_columns.h"
#include "income/services.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

using platform::Variant;

constexpr long kJan2026 = 24312;
constexpr long kDec2026 = 24323;

// The template's Income Statement: account row 4, duration row 5, period row 6, the
// first data row 7, Balance c/f row 11; period columns from B on.
constexpr int kAccountRow = 4, kDurationRow = 5, kPeriodRow = 6, kDataRow = 7, kBalanceCFRow = 11;

// One period column: period name, duration, account name ("" for a plain period or a
// total column) and the value of its first data row (0: empty).
struct Column {
  std::string period;
  long duration = 1;
  std::string account;
  double value = 0;
};

class PeriodCommandsTest : public IncomeTest {
 protected:
  void SetUp() override {
    IncomeTest::SetUp();
    SetBookTimeRange(book_, kJan2026, kDec2026);
    gBookServices.bACReadAccounts = [](CollectionPtr<CAccount>& col) {
      col = NewCollection<CAccount>();
      for (const char* name : {"Bank", "Cash"}) {
        auto account = std::make_shared<CAccount>();
        account->sName = name;
        col->Add(account);
      }
      return true;
    };
    // Counts the recalculations a command asks for within its own frame; showing a
    // stale sheet asks for one of its own.
    gIncomeEntryPoints.EP_CACalculate = [this](bool bAsCommand) {
      if (!bAsCommand) ++calculations_;
      return true;
    };
    is_ = gwksIncStat;
    // Time left to right, durations mixed: the columns read in plain time order.
    ISWriteSortOptions(soLeftToRight);
  }

  // Writes the period block through the writer, then the values of the first data row.
  void Block(const std::vector<Column>& columns) {
    auto accounts = NewCollection<CAccount>();
    for (const char* name : {"Bank", "Cash", "<Adj>"}) {
      auto account = std::make_shared<CAccount>();
      account->sName = name;
      accounts->Add(account);
    }
    auto periods = NewCollection<CPeriod>();
    for (const Column& c : columns) {
      auto period = std::make_shared<CPeriod>();
      period->sPeriod(c.period);
      period->lDuration(c.duration);
      period->lAccNumber = c.account.empty() ? 0 : lACFind(accounts, c.account);
      period->sAccName = c.account;
      periods->Add(period);
    }
    ASSERT_EQ(bISWritePeriods(periods, accounts, Variant()), rcDone);
    is_->Unprotect("");
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].value != 0) is_->Cells(kDataRow, static_cast<int>(i) + 2).SetValue(Variant(columns[i].value));
    ProtectSheetByType(is_, shtIncomeStatement);
  }
  static long lACFind(const CollectionPtr<CAccount>& accounts, const std::string& name) {
    for (long k = 1; k <= accounts->Count(); ++k)
      if (accounts->Item(k)->sName == name) return k;
    return -1;
  }

  // The period columns as "period/duration account=value", left to right.
  std::vector<std::string> Columns() {
    TISSheetParams p;
    EXPECT_TRUE(bISReadSheetParams(p));
    std::vector<std::string> out;
    if (p.bNoPeriods) return out;
    for (long c = p.lColBeforePeriods + 1; c <= p.lColLastPeriod; ++c) {
      const Variant duration = is_->Cells(kDurationRow, c).Value();
      std::string s = is_->Cells(kPeriodRow, c).Text() + "/" +
                      (duration.IsString()  ? duration.String()
                       : duration.IsEmpty() ? ""
                                            : std::to_string(platform::CLng(duration)));
      const std::string account = is_->Cells(kAccountRow, c).Text();
      if (!account.empty()) s += " " + account;
      // The figure itself, whatever number format the column shows it in.
      const Variant figure = is_->Cells(kDataRow, c).Value();
      const std::string value =
          figure.IsDouble() ? fmt::format("{:g}", figure.Number()) : is_->Cells(kDataRow, c).Text();
      if (!value.empty()) s += "=" + value;
      out.push_back(s);
    }
    return out;
  }

  void Select(int row, int col, int rows = 1, int cols = 1) {
    is_->Activate();
    is_->Cells(row, col).Resize(rows, cols).Select();
  }
  std::string Selection() { return gxlApp->Selection()->Address(); }
  static std::string A1(int row, int col) {
    return "$" + std::string(1, static_cast<char>('A' + col - 1)) + "$" + std::to_string(row);
  }

  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }
  // Undo through the host's entry, then what differs from `before`.
  std::vector<std::string> UndoDifferences(const platform::WorkbookSnapshot& before) {
    User().Undo();
    return platform::Differences(before, Snapshot());
  }

  std::shared_ptr<platform::Worksheet> is_;
  int calculations_ = 0;
};

// Jan and Feb monthly, a quarter to June broken down by accounts, a year to December.
const std::vector<Column> kBlock = {
    {"2026 Jan", 1, "", 1},      {"2026 Feb", 1, "", 2}, {"2026 Jun", 3, "Bank", 3}, {"2026 Jun", 3, "Cash", 4},
    {"2026 Jun", 3, "<Adj>", 5}, {"2026 Jun", 3, "", 6}, {"2026 Dec", 12, "", 7},
};
const std::vector<std::string> kBlockColumns = {
    "2026 Jan/=1",        "2026 Feb/=2",  "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4",
    "2026 Jun/3 <Adj>=5", "2026 Jun/3=6", "2026 Dec/12=7",
};

TEST_F(PeriodCommandsTest, AddingAPeriod) {
  struct Case {
    const char* what;
    std::function<void(platform::ScriptedDriver&)> choose;
    std::vector<std::string> columns;
    int selected;  // the sheet column selected afterwards
  } const kCases[] = {
      {"the proposed month",
       [](platform::ScriptedDriver& ui) {
         ui.Inspect([](platform::Form& f) {
             EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbPeriod").Text(), "") << "the latest end is the last month";
             EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbPeriod").ListCount(), 10) << "Jan and Feb have one";
           }).Select("cmbPeriod", "2026 Mar");
       },
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Mar/", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4", "2026 Jun/3 <Adj>=5",
        "2026 Jun/3=6", "2026 Dec/12=7"},
       4},
      {"a quarter",
       [](platform::ScriptedDriver& ui) { ui.Select("cmbDuration", "3").Select("cmbPeriod", "2026 Sep"); },
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4", "2026 Jun/3 <Adj>=5", "2026 Jun/3=6",
        "2026 Sep/3", "2026 Dec/12=7"},
       8},
      {"a year: the end of the year there already is not offered",
       [](platform::ScriptedDriver& ui) {
         ui.Select("cmbDuration", "12")
             .Inspect(
                 [](platform::Form& f) { EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbPeriod").List(0), "2026 Nov"); })
             .Select("cmbPeriod", "2026 Nov");
       },
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4", "2026 Jun/3 <Adj>=5", "2026 Jun/3=6",
        "2026 Nov/12", "2026 Dec/12=7"},
       8},
      {"all months",
       [](platform::ScriptedDriver& ui) { ui.Select("cmbDuration", "All").Select("cmbPeriod", "2026 Apr"); },
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Apr/All m to", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4",
        "2026 Jun/3 <Adj>=5", "2026 Jun/3=6", "2026 Dec/12=7"},
       4},
      {"broken down by accounts",
       [](platform::ScriptedDriver& ui) {
         ui.Select("cmbDuration", "2").Select("cmbPeriod", "2026 Oct").Check("cheBreakdown");
       },
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4", "2026 Jun/3 <Adj>=5", "2026 Jun/3=6",
        "2026 Oct/2 Bank", "2026 Oct/2 Cash", "2026 Oct/2 <Adj>", "2026 Oct/2", "2026 Dec/12=7"},
       11},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Block(kBlock);
    Select(1, 1);
    const auto before = Snapshot();
    calculations_ = 0;
    auto& dialog = Ui().ExpectDialog("Add New Period");
    c.choose(dialog);
    dialog.Click("cmdOK");
    EP_ISEditPeriod(true);
    Ui().Finish();
    EXPECT_EQ(Columns(), c.columns);
    EXPECT_EQ(Selection(), A1(kPeriodRow, c.selected)) << "the period's total column";
    EXPECT_EQ(calculations_, 1);
    EXPECT_TRUE(is_->ProtectContents());
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(15));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

TEST_F(PeriodCommandsTest, AddingAllMonthlyPeriodsKeepsThoseThereWithTheirFigures) {
  Block({{"2026 Mar", 1, "", 3}, {"2026 Mar", 3, "", 9}, {"2026 Nov", 1, "", 11}});
  gwksBudgets->Activate();  // the new columns are shown on the Income Statement
  const auto before = Snapshot();
  Ui().ExpectDialog("Add New Period").Check("cheAddAll").Click("cmdOK");
  EP_ISEditPeriod(true);
  Ui().Finish();
  std::vector<std::string> expected;
  for (long m = kJan2026; m <= kDec2026; ++m) {
    expected.push_back(sPeriodName(m) + "/" + (m == kJan2026 + 2 ? "=3" : m == kJan2026 + 10 ? "=11" : ""));
    if (m == kJan2026 + 2) expected.push_back("2026 Mar/3=9");
  }
  EXPECT_EQ(Columns(), expected);
  EXPECT_EQ(gxlApp->Selection()->Parent(), is_);
  EXPECT_EQ(Selection(), A1(kPeriodRow, 14)) << "the latest month added";
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// More months than the sheet has columns right of the categories: refused before any
// change, without an Undo entry.
TEST_F(PeriodCommandsTest, AddingAllMonthsBeyondTheSheetsColumnsIsRefused) {
  // The categories column and one month per remaining column would still fit; one
  // month more would not.
  const long lColumns = is_->Limits().max_columns;
  Block({{"2026 Jan", 1, "", 1}});
  SetBookTimeRange(book_, kJan2026, kJan2026 + lColumns - 1);
  Select(1, 1);
  const auto before = Snapshot();
  const std::string caption = App().UndoCaption();
  Ui().ExpectDialog("Add New Period")
      .Check("cheAddAll")
      .Click("cmdOK")
      .ExpectMsgBox(platform::MsgBoxExpectation{
          .text = "The table would exceed the maximum number of columns the spreadsheet can hold (16,384)",
          .style = platform::kVbCritical,
          .title = "Velmora Accounts"});
  EP_ISEditPeriod(true);
  Ui().Finish();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  EXPECT_EQ(App().UndoCaption(), caption) << "nothing recorded";
  EXPECT_EQ(calculations_, 0);
}

TEST_F(PeriodCommandsTest, EditingNeedsTheActiveCellInAPeriodColumn) {
  Block(kBlock);
  struct Case {
    const char* what;
    int row, col;
    bool other_sheet = false;
  } const kCases[] = {
      {"the categories column", kDataRow, 1},      {"above the account row", kAccountRow - 1, 2},
      {"below Balance c/f", kBalanceCFRow + 1, 2}, {"right of the last period", kDataRow, 9},
      {"another sheet", kDataRow, 2, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    auto ws = c.other_sheet ? gwksBudgets : is_;
    ws->Activate();
    ws->Cells(c.row, c.col).Select();
    const auto before = Snapshot();
    EP_ISEditPeriod(false);
    Ui().Finish();  // no dialog, no message
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(calculations_, 0);
  }
}

TEST_F(PeriodCommandsTest, EditingABrokenDownPeriod) {
  struct Case {
    const char* what;
    std::function<void(platform::ScriptedDriver&)> choose;
    std::vector<std::string> columns;
    int selected;
  } const kCases[] = {
      {"a new end moves every column and carries nothing over",
       [](platform::ScriptedDriver& ui) { ui.Select("cmbPeriod", "2026 Sep"); },
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Sep/3 Bank", "2026 Sep/3 Cash", "2026 Sep/3 <Adj>", "2026 Sep/3",
        "2026 Dec/12=7"},
       5},
      {"breakdown off: the total stays with its figures",
       [](platform::ScriptedDriver& ui) { ui.Check("cheBreakdown", false); },
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Jun/3=6", "2026 Dec/12=7"},
       4},
      {"only the duration: a new total and sub-columns",
       [](platform::ScriptedDriver& ui) { ui.Select("cmbDuration", "6"); },
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Jun/6 Bank", "2026 Jun/6 Cash", "2026 Jun/6 <Adj>", "2026 Jun/6",
        "2026 Dec/12=7"},
       5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Block(kBlock);
    Select(kDataRow + 1, 5);  // the Cash sub-column
    const auto before = Snapshot();
    auto& dialog = Ui().ExpectDialog("Edit Period").Inspect([](platform::Form& f) {
      EXPECT_EQ(f.ControlAs<platform::CheckBox>("cheBreakdown").Value(), platform::kChecked);
      EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbPeriod").Text(), "2026 Jun");
      EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbDuration").Text(), "3");
      // Every column of the period, sub-columns from the account row, the total from
      // the duration row.
      EXPECT_EQ(gxlApp->Selection()->Address(), "$D$4:$F$11,$G$5:$G$11");
    });
    c.choose(dialog);
    dialog.Click("cmdOK");
    EP_ISEditPeriod(false);
    Ui().Finish();
    EXPECT_EQ(Columns(), c.columns);
    EXPECT_EQ(Selection(), A1(kPeriodRow, c.selected)) << "under the active cell's account, else the total";
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(16));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

TEST_F(PeriodCommandsTest, BreakingDownAPlainPeriodKeepsItsFigures) {
  Block(kBlock);
  Select(kDataRow, 8);  // the year to December
  const auto before = Snapshot();
  Ui().ExpectDialog("Edit Period")
      .Inspect([](platform::Form& f) {
        EXPECT_EQ(f.ControlAs<platform::CheckBox>("cheBreakdown").Value(), platform::kUnchecked);
        EXPECT_EQ(gxlApp->Selection()->Address(), "$H$5:$H$11");
      })
      .Check("cheBreakdown")
      .Click("cmdOK");
  EP_ISEditPeriod(false);
  Ui().Finish();
  EXPECT_EQ(Columns(), (std::vector<std::string>{"2026 Jan/=1", "2026 Feb/=2", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4",
                                                 "2026 Jun/3 <Adj>=5", "2026 Jun/3=6", "2026 Dec/12 Bank",
                                                 "2026 Dec/12 Cash", "2026 Dec/12 <Adj>", "2026 Dec/12=7"}));
  EXPECT_EQ(Selection(), A1(kPeriodRow, 11));
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// A sub-column whose account has gone goes with any change, wherever it stands.
TEST_F(PeriodCommandsTest, SubColumnsOfAccountsNoLongerThereGo) {
  Block({{"2026 Jan", 1, "", 1},
         {"2026 Jun", 3, "Bank", 3},
         {"2026 Jun", 3, "Gone", 4},
         {"2026 Jun", 3, "Cash", 5},
         {"2026 Jun", 3, "<Adj>", 6},
         {"2026 Jun", 3, "", 7}});
  Select(1, 1);
  const auto before = Snapshot();
  Ui().ExpectDialog("Add New Period").Select("cmbPeriod", "2026 Feb").Click("cmdOK");
  EP_ISEditPeriod(true);
  Ui().Finish();
  EXPECT_EQ(Columns(), (std::vector<std::string>{"2026 Jan/=1", "2026 Feb/", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=5",
                                                 "2026 Jun/3 <Adj>=6", "2026 Jun/3=7"}));
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// The writer refuses a block wider than the sheet after telling the user: nothing
// changed, nothing to undo, and the user's selection is back.
TEST_F(PeriodCommandsTest, AWriteRefusedByTheWriterLeavesNoUndoEntry) {
  Block(kBlock);
  Select(kDataRow + 2, 8);
  const auto before = Snapshot();
  const std::string caption = App().UndoCaption();
  gIncomeServices.bISWritePeriods = [](const CollectionPtr<CPeriod>&, const CollectionPtr<CAccount>&, const Variant&) {
    return rcMessageShown;
  };
  Ui().ExpectDialog("Edit Period").Check("cheBreakdown").Click("cmdOK");
  EP_ISEditPeriod(false);
  Ui().Finish();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  EXPECT_EQ(Selection(), "$H$9");
  EXPECT_EQ(App().UndoCaption(), caption);
  EXPECT_EQ(calculations_, 0);
}

TEST_F(PeriodCommandsTest, CancellingChangesNothingAndGivesTheSelectionBack) {
  Block(kBlock);
  Select(kDataRow, 3);
  const auto before = Snapshot();
  const std::string caption = App().UndoCaption();
  Ui().ExpectDialog("Edit Period").Select("cmbPeriod", "2026 Aug").Click("cmdCancel");
  EP_ISEditPeriod(false);
  Ui().Finish();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  EXPECT_EQ(Selection(), "$C$7");
  EXPECT_EQ(App().UndoCaption(), caption);
  EXPECT_EQ(calculations_, 0);
}

TEST_F(PeriodCommandsTest, RemovingSelectedPeriods) {
  struct Case {
    const char* what;
    int row, col, rows, cols;
    const char* question;
    std::vector<std::string> columns;
  } const kCases[] = {
      {"one plain period",
       kDataRow,
       3,
       1,
       1,
       "Remove the selected period from the income statement?",
       {"2026 Jan/=1", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4", "2026 Jun/3 <Adj>=5", "2026 Jun/3=6",
        "2026 Dec/12=7"}},
      {"two cells of one column",
       kDataRow,
       2,
       2,
       1,
       "Remove the selected period from the income statement?",
       {"2026 Feb/=2", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4", "2026 Jun/3 <Adj>=5", "2026 Jun/3=6",
        "2026 Dec/12=7"}},
      {"one sub-column takes all sub-columns, the total stays",
       kDataRow,
       5,
       1,
       1,
       "Remove the selected periods from the income statement?",
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Jun/3=6", "2026 Dec/12=7"}},
      {"the total takes the whole group",
       kAccountRow,
       7,
       1,
       1,
       "Remove the selected periods from the income statement?",
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Dec/12=7"}},
      {"a selection beyond the last period",
       kBalanceCFRow,
       8,
       1,
       3,
       "Remove the selected period from the income statement?",
       {"2026 Jan/=1", "2026 Feb/=2", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4", "2026 Jun/3 <Adj>=5", "2026 Jun/3=6"}},
      {"every column", kDataRow, 1, 1, 9, "Remove the selected periods from the income statement?", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Block(kBlock);
    Select(c.row, c.col, c.rows, c.cols);
    const auto before = Snapshot();
    Ui().ExpectMsgBox(platform::MsgBoxExpectation{.text = c.question,
                                                  .answer = platform::kVbYes,
                                                  .style = platform::kVbQuestion + platform::kVbYesNo,
                                                  .title = "Velmora Accounts"});
    EP_ISRemovePeriods();
    Ui().Finish();
    EXPECT_EQ(Columns(), c.columns);
    EXPECT_EQ(Selection(), A1(kPeriodRow, std::max(c.col, 2)));
    EXPECT_TRUE(is_->ProtectContents());
    EXPECT_EQ(calculations_, 0) << "the remaining columns keep their figures";
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(17));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

// The columns left after a removal, and the one empty column left when every period goes,
// keep the look of the category rows: a total row stays bold across, as the category
// writer draws it, so that a later rewrite of the categories (a deletion's Undo) finds
// the rows as it would draw them.
TEST_F(PeriodCommandsTest, RemovingPeriodsKeepsTheLookOfTheCategoryRows) {
  struct Case {
    const char* what;
    int cols;  // selected from column B
    int left;  // period columns left (the empty one when none)
  } const kCases[] = {{"one of two", 1, 1}, {"both", 2, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(
        bBUWriteISCategories(Categories({{rtItem, "Food"}, {rtTotal1, "Total"}, {rtUnallocated, "Unallocated"}}), 0));
    Block({{"2026 Jan", 1, "", 1}, {"2026 Feb", 1, "", 2}});
    const int total = kDataRow + 1;
    ASSERT_TRUE(is_->Cells(total, 3).FontBold());
    Select(kDataRow, 2, 1, c.cols);
    Ui().ExpectMsgBoxContaining("Remove the selected", platform::kVbYes);
    EP_ISRemovePeriods();
    Ui().Finish();
    for (int col = 1; col <= 1 + c.left; ++col) {
      EXPECT_TRUE(is_->Cells(total, col).FontBold()) << "column " << col;
      EXPECT_FALSE(is_->Cells(kDataRow, col).FontBold()) << "column " << col;
    }
  }
}

TEST_F(PeriodCommandsTest, NothingToRemove) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
  } const kCases[] = {
      {"the categories column", [this] { Select(kDataRow, 1, 3, 1); }},
      {"rows above the account row", [this] { Select(1, 2, 3, 4); }},
      {"rows below Balance c/f", [this] { Select(kBalanceCFRow + 1, 2, 2, 4); }},
      {"another sheet",
       [] {
         gwksBudgets->Activate();
         gwksBudgets->Cells(kDataRow, 2).Select();
       }},
      {"no time range: no period",
       [this] {
         book_->WorkbookNames().Item("lstPeriods")->Delete();
         Select(kDataRow, 2);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Block(kBlock);
    c.prepare();
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    Ui().ExpectMsgBox(platform::MsgBoxExpectation{
        .text = "No period columns selected.", .style = platform::kVbExclamation, .title = "Velmora Accounts"});
    EP_ISRemovePeriods();
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(App().UndoCaption(), caption);
  }
}

// A selection of several areas counts by its first area only, as the host's columns of
// such a selection are those of its first area: the Feb column goes, the year stays.
TEST_F(PeriodCommandsTest, OnlyTheFirstAreaOfASelectionIsRemoved) {
  Block(kBlock);
  is_->Activate();
  is_->GetRange("C7,H7:H8").Select();
  const auto before = Snapshot();
  Ui().ExpectMsgBox("Remove the selected period from the income statement?", platform::kVbYes);
  EP_ISRemovePeriods();
  Ui().Finish();
  EXPECT_EQ(Columns(), (std::vector<std::string>{"2026 Jan/=1", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4",
                                                 "2026 Jun/3 <Adj>=5", "2026 Jun/3=6", "2026 Dec/12=7"}));
  EXPECT_EQ(Selection(), A1(kPeriodRow, 3));
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

TEST_F(PeriodCommandsTest, DecliningTheRemovalChangesNothing) {
  Block(kBlock);
  Select(kDataRow, 4);
  const auto before = Snapshot();
  const std::string caption = App().UndoCaption();
  Ui().ExpectMsgBox("Remove the selected periods from the income statement?", platform::kVbNo);
  EP_ISRemovePeriods();
  Ui().Finish();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  EXPECT_EQ(Selection(), "$D$7");
  EXPECT_EQ(App().UndoCaption(), caption);
}

// Budgets written through their writer: to June over 3 months split by months, to
// December over 12, and all months to March.
void WriteBudgets() {
  auto budgets = NewCollection<CPeriod>();
  for (auto [end, duration, split] : {std::tuple{"2026 Jun", 3L, true}, std::tuple{"2026 Dec", 12L, false},
                                      std::tuple{"2026 Mar", DURATION_ALL, false}}) {
    auto budget = std::make_shared<CPeriod>();
    budget->sPeriod(end);
    budget->lDuration(duration);
    if (split) {
      budget->CreateMonths();
      budget->bBrokendown = true;
    }
    budgets->Add(budget);
  }
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone);
}

std::vector<std::string> BudgetLabels() {
  CollectionPtr<CPeriod> budgets;
  EXPECT_TRUE(bBUReadBudgets(budgets, false));
  std::vector<std::string> out;
  for (const auto& budget : *budgets) out.push_back(sBudgetLabel(*budget));
  return out;
}

TEST_F(PeriodCommandsTest, SortingTheColumnsAndTheBudgets) {
  Block(kBlock);
  WriteBudgets();
  ASSERT_EQ(BudgetLabels(), (std::vector<std::string>{"3m to 2026 Jun", "12m to 2026 Dec", "All m to 2026 Mar"}));
  Select(kDataRow, 2);  // 2026 Jan
  const auto before = Snapshot();
  Ui().ExpectDialog("Sort Columns")
      .Inspect([](platform::Form& f) {
        EXPECT_TRUE(f.ControlAs<platform::OptionButton>("optAscending").Value());
        EXPECT_EQ(f.ControlAs<platform::CheckBox>("cheGroupDurations").Value(), platform::kUnchecked);
      })
      .Click("optDescending")
      .Click("cmdOK");
  EP_ISPeriodsSortOptions();
  Ui().Finish();
  EXPECT_EQ(Columns(),
            (std::vector<std::string>{"2026 Dec/12=7", "2026 Jun/3=6", "2026 Jun/3 Bank=3", "2026 Jun/3 Cash=4",
                                      "2026 Jun/3 <Adj>=5", "2026 Feb/=2", "2026 Jan/=1"}));
  EXPECT_EQ(BudgetLabels(), (std::vector<std::string>{"12m to 2026 Dec", "3m to 2026 Jun", "All m to 2026 Mar"}));
  long lOptions = -1;
  ISReadSortOptions(lOptions);
  EXPECT_EQ(lOptions, 0);
  EXPECT_EQ(Selection(), A1(kPeriodRow, 8)) << "the same period, moved";
  EXPECT_EQ(calculations_, 0);
  EXPECT_EQ(App().UndoCaption(), sUndoCaption(23));
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  ISReadSortOptions(lOptions);
  EXPECT_EQ(lOptions, soLeftToRight);

  // Cancel, Esc and the close box leave everything as it was.
  const auto unchanged = Snapshot();
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    auto& dialog = Ui().ExpectDialog("Sort Columns").Click("optDescending").Check("cheGroupDurations");
    if (how == 0) dialog.Click("cmdCancel");
    if (how == 1) dialog.PressEsc();
    if (how == 2) dialog.Close();
    EP_ISPeriodsSortOptions();
    Ui().Finish();
    EXPECT_EQ(platform::Differences(unchanged, Snapshot()), std::vector<std::string>{});
  }
}

// A stored value outside the two bits reads as both: left to right, grouped.
TEST_F(PeriodCommandsTest, AStoredOptionOutOfRangeShowsAsBothOptions) {
  ISWriteSortOptions(9);
  Ui().ExpectDialog("Sort Columns")
      .Inspect([](platform::Form& f) {
        EXPECT_TRUE(f.ControlAs<platform::OptionButton>("optAscending").Value());
        EXPECT_FALSE(f.ControlAs<platform::OptionButton>("optDescending").Value());
        EXPECT_EQ(f.ControlAs<platform::CheckBox>("cheGroupDurations").Value(), platform::kChecked);
      })
      .Click("cmdCancel");
  EP_ISPeriodsSortOptions();
  Ui().Finish();
}

// On the Budgets sheet the cursor follows the budget whose columns hold the active cell,
// a split budget's month columns included, to its first column.
TEST_F(PeriodCommandsTest, SortingFromTheBudgetsSheetFollowsTheActiveBudget) {
  Block(kBlock);
  WriteBudgets();
  TBUSheetParams b;
  ASSERT_TRUE(bBUReadSheetParams(b));
  CollectionPtr<CPeriod> budgets;
  ASSERT_TRUE(bBUReadBudgets(budgets, false));
  struct Case {
    const char* what;
    long budget;     // 1-based, in the order written
    bool month;      // the active cell in its first month column, else in its Diff column
    long new_place;  // its place after the sort, right to left
  } const kCases[] = {
      {"a split budget's month", 1, true, 2},
      {"a budget's Diff column", 2, false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const CPeriod& budget = *budgets->Item(c.budget);
    gwksBudgets->Activate();
    gwksBudgets->Cells(b.lBalanceCFRow, c.month ? budget.lFirstColumn() : budget.lLastColumn()).Select();
    const auto before = Snapshot();
    Ui().ExpectDialog("Sort Columns").Click("optDescending").Click("cmdOK");
    EP_ISPeriodsSortOptions();
    Ui().Finish();
    CollectionPtr<CPeriod> sorted;
    ASSERT_TRUE(bBUReadBudgets(sorted, false));
    const CPeriod& moved = *sorted->Item(c.new_place);
    EXPECT_EQ(sBudgetLabel(moved), sBudgetLabel(budget));
    EXPECT_EQ(gxlApp->Selection()->Address(), gwksBudgets->Cells(b.lUpperHeaderRow, moved.lFirstColumn()).Address());
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

// On a book as the template makes it, the first change of the period columns and its
// Undo: the template's period block and the Budgets sheet's placeholder columns look as
// the period and budget writers would draw them, so the rewrite the Undo runs gives back
// the book exactly.
TEST_F(PeriodCommandsTest, OnAFreshBookTheFirstCommandIsUndoneExactly) {
  struct Case {
    const char* what;
    std::function<void()> command;
    const char* dialog;
  } const kCases[] = {
      {"Edit Period", [] { EP_ISEditPeriod(true); }, "Add New Period"},
      {"Sort Columns", [] { EP_ISPeriodsSortOptions(); }, "Sort Columns"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Select(1, 1);
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    auto& dialog = Ui().ExpectDialog(c.dialog);
    if (c.dialog == std::string("Sort Columns")) dialog.Click("optDescending");
    dialog.Click("cmdOK");
    c.command();
    Ui().Finish();
    EXPECT_NE(App().UndoCaption(), caption);
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

// Without a time range the period commands offer to set one first: declined, they end
// without a word; accepted, one Undo takes back the time range and the command's change.
TEST_F(PeriodCommandsTest, ABookWithoutTimeRangeIsOfferedOne) {
  const std::string kQuestion = "The time range for this Accounts Book is not set. Do you want to set it now?";
  struct Case {
    const char* what;
    std::function<void()> command;
    const char* dialog;
    std::vector<std::string> columns;  // after Yes
  } const kCases[] = {
      {"Edit Period", [] { EP_ISEditPeriod(true); }, "Add New Period", {"2026 Jan/"}},
      {"Sort Columns", [] { EP_ISPeriodsSortOptions(); }, "Sort Columns", {}},
  };
  auto lists = gwksLists;
  lists->Unprotect("");
  lists->Cells(2, 1).Resize(2, 1).ClearContents();
  ProtectSheetByType(lists, shtLists);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Select(1, 1);
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    Ui().ExpectMsgBox(kQuestion, platform::kVbNo);
    c.command();
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(App().UndoCaption(), caption);

    Ui().ExpectMsgBox(kQuestion, platform::kVbYes).ExpectDialog("Set Time Range").Click("cmdOK");
    Ui().ExpectDialog(c.dialog).Click("cmdOK");
    c.command();
    Ui().Finish();
    EXPECT_EQ(Columns(), c.columns);
    long lFirst = 0, lLast = 0;
    bool bUseCurrentMonth = false;
    ASSERT_TRUE(bGEReadPeriods(lFirst, lLast, bUseCurrentMonth));
    EXPECT_EQ(lFirst, kJan2026);
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{}) << "the time range goes with the change";
  }
}

// With the real calculation and a book with accounts, transactions and categories: a
// new period broken down by accounts shows its figures at once.
class PeriodCommandsCalcTest : public IncomeTest {};

TEST_F(PeriodCommandsCalcTest, ANewBrokenDownPeriodShowsItsFiguresAtOnce) {
  using calc_support::DataSheet;
  calc_support::SetTimeRange(*book_, kJan2026, kJan2026 + 2);
  calc_support::AddAccounts({"Current", "Visa"});
  ASSERT_TRUE(
      bBUWriteISCategories(Categories({{rtItem, "Salary"}, {rtItem, "Rent"}, {rtUnallocated, "Unallocated"}}), 0))
      << PendingError().sDescription;
  calc_support::AppendRows(DataSheet("Current"),
                           {{kJan2026, "Salary", 2000.0, ""}, {kJan2026 + 1, "Rent", -800.0, ""}});
  calc_support::AppendRows(DataSheet("Visa"), {{kJan2026 + 1, "Rent", -20.0, ""}, {kJan2026 + 2, "Rent", -5.0, ""}});
  ASSERT_EQ(bISWritePeriods(NewCollection<CPeriod>(), NewCollection<CAccount>(), Variant()), rcDone);
  auto budgets = NewCollection<CPeriod>();
  ASSERT_EQ(enBUWriteBudgets(budgets), rcDone);
  auto is = gwksIncStat;
  is->Activate();
  is->Cells(1, 1).Select();
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  Ui().ExpectDialog("Add New Period")
      .Select("cmbDuration", "2")
      .Select("cmbPeriod", "2026 Feb")
      .Check("cheBreakdown")
      .Click("cmdOK");
  EP_ISEditPeriod(true);
  Ui().Finish();
  // The figures of a category's row in the period columns, empty cells as 0.
  auto row = [&](const std::string& caption) {
    TISSheetParams p;
    EXPECT_TRUE(bISReadSheetParams(p));
    std::vector<double> out;
    for (long r = p.lRowHeader + 1; r <= p.lRowUnallocated; ++r) {
      if (is->Cells(r, 1).Text() != caption) continue;
      for (long c = p.lColBeforePeriods + 1; c <= p.lColLastPeriod; ++c) {
        const Variant v = is->Cells(r, c).Value();
        out.push_back(v.IsEmpty() ? 0 : platform::CDbl(v));
      }
    }
    return out;
  };
  EXPECT_EQ(is->Cells(kAccountRow, 2).Text() + "|" + is->Cells(kAccountRow, 3).Text() + "|" +
                is->Cells(kAccountRow, 4).Text() + "|" + is->Cells(kAccountRow, 5).Text(),
            "Current|Visa|<Adj>|");
  EXPECT_EQ(row("Salary"), (std::vector<double>{2000, 0, 0, 2000}));
  EXPECT_EQ(row("Rent"), (std::vector<double>{-800, -20, 0, -820})) << "March is outside the two months";
  User().Undo();
  // The closing balance the calculation keeps on the technical sheet (ptrISBalance) is the book's,
  // whatever the period columns: it stays.
  auto diffs = platform::Differences(before, platform::WorkbookSnapshot::Take(*book_));
  std::erase_if(diffs, [](const std::string& d) { return d.rfind("sheet '" + gwksTech->Name() + "' B4:", 0) == 0; });
  EXPECT_EQ(diffs, std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
