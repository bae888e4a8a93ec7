// The budget commands on a book from the real template, the period dialog driven as the
// user would: new budgets, edits with their carry-over questions, splitting a budget by
// months into one-month budgets, removing and combining selected budgets. The sheet is
// read back budget by budget, and the host's Undo must bring back the workbook as it was.
#include "budgets/budget_commands.h"

#include <functional>
#include <string>
#include <vector>

#include "book/services.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_test_support.h"
#include "budgets/category_table.h"
#include "budgets/entry_points.h"
#include "foundation/undo.h"
#include "income/entry_points.h"
#include "income/period_columns.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::MsgBoxExpectation;
using platform::ScriptedDriver;
using platform::Variant;

constexpr long kJan2026 = 24312;
constexpr long kDec2026 = 24323;
// The template's Budgets rows with the categories below: lower header 5, Salary 7,
// Food 10, Balance c/f 14; budget columns from B.
constexpr long kHeaderRow = 5, kSalaryRow = 7, kFoodRow = 10, kLastRow = 14;

constexpr long kYesNoCancel = platform::kVbQuestion + platform::kVbYesNoCancel;

// One budget to lay out: its end, length, whether split, and the Salary cells (one for a
// budget that is not split, one per month, earliest first, for a split one) and,
// optionally, the Food cell of its first entry.
struct Spec {
  const char* end;
  long duration;
  bool split = false;
  std::vector<const char*> salary = {};
  const char* food = "";
};

class BudgetCommandsTest : public BudgetsTest {
 protected:
  void SetUp() override {
    BudgetsTest::SetUp();
    SetBookTimeRange(book_, kJan2026, kDec2026);
    ASSERT_TRUE(bBUWriteISCategories(SampleCategories(), 0));
    gIncomeEntryPoints.EP_CACalculate = [this](bool bAsCommand) {
      EXPECT_FALSE(bAsCommand);
      ++calculations_;
      return true;
    };
    ISWriteSortOptions(soLeftToRight);
  }

  // Lays the budgets out through the writer, then types their cells.
  void Write(const std::vector<Spec>& specs) {
    auto budgets = NewCollection<CPeriod>();
    for (const Spec& s : specs) budgets->Add(Budget(s.end, s.duration, s.split));
    ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
    gwksBudgets->Unprotect("");
    for (size_t i = 0; i < specs.size(); ++i) {
      const CPeriod& b = *budgets->Item(static_cast<long>(i) + 1);
      for (size_t k = 0; k < specs[i].salary.size(); ++k) {
        const long col = b.bBrokendown ? b.colMonths->Item(static_cast<long>(k) + 1)->lColumn : b.lColumn;
        gwksBudgets->Cells(kSalaryRow, col).SetFormula(Variant(specs[i].salary[k]));
      }
      if (*specs[i].food) gwksBudgets->Cells(kFoodRow, b.lFirstColumn()).SetFormula(Variant(specs[i].food));
    }
    ProtectSheetByType(gwksBudgets, shtBudgets);
  }

  // Each budget as "label: Salary cells" (a split budget's months as "Mon=cell",
  // earliest first), and a Food cell when there is one, left to right.
  static std::vector<std::string> Budgets() {
    CollectionPtr<CPeriod> budgets;
    EXPECT_TRUE(bBUReadBudgets(budgets, false)) << PendingError().sDescription;
    std::vector<std::string> out;
    for (const auto& b : *budgets) {
      std::string s = sBudgetLabel(*b) + ":";
      std::string food;
      if (b->colMonths->Count() == 0) {
        s += " " + Cell(kSalaryRow, b->lColumn);
        food = Cell(kFoodRow, b->lColumn);
      } else {
        const long n = b->colMonths->Count();
        for (long k = 1; k <= n; ++k) {
          const CPeriod& m = *b->colMonths->Item(b->lFirstMonth == 1 ? k : n - k + 1);
          s += " " + m.sPeriod().substr(5) + "=" + Cell(kSalaryRow, m.lColumn);
          if (food.empty()) food = Cell(kFoodRow, m.lColumn);
        }
      }
      if (!food.empty()) s += " food " + food;
      out.push_back(s);
    }
    return out;
  }
  static std::string Cell(long row, long col) { return CellText(gwksBudgets->Cells(row, col).Formula()); }

  static void Select(long row, long col, long rows = 1, long cols = 1) {
    gwksBudgets->Activate();
    gwksBudgets->Cells(row, col).Resize(rows, cols).Select();
  }
  static std::string Selection() { return gxlApp->Selection()->Address(); }
  static std::string HeaderCell(long col) { return gwksBudgets->Cells(kHeaderRow, col).Address(); }

  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }
  std::vector<std::string> UndoDifferences(const platform::WorkbookSnapshot& before) {
    User().Undo();
    return platform::Differences(before, Snapshot());
  }
  // Nothing changed, no Undo entry added, no recalculation.
  void ExpectUnchanged(const platform::WorkbookSnapshot& before, const std::string& caption) {
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(App().UndoCaption(), caption);
    EXPECT_EQ(calculations_, 0);
  }

  int calculations_ = 0;
};

// ---- Edit Budget: new budgets

TEST_F(BudgetCommandsTest, ANewBudgetIsLaidOutWhereTheSortPutsIt) {
  struct Case {
    const char* what;
    std::function<void(ScriptedDriver&)> choose;
    std::vector<std::string> budgets;
    long selected;  // the sheet column selected afterwards
  } const kCases[] = {
      {"a year",
       [](ScriptedDriver& ui) { ui.Select("cmbDuration", "12").Select("cmbPeriod", "2026 Dec"); },
       {"3m to 2026 Jun: =600", "12m to 2026 Dec: "},
       5},
      {"a month before the other",
       [](ScriptedDriver& ui) { ui.Select("cmbPeriod", "2026 Feb"); },
       {"2026 Feb: ", "3m to 2026 Jun: =600"},
       2},
      {"a quarter split by months",
       [](ScriptedDriver& ui) { ui.Select("cmbDuration", "3").Select("cmbPeriod", "2026 Sep").Check("cheBreakdown"); },
       {"3m to 2026 Jun: =600", "3m to 2026 Sep: Jul= Aug= Sep="},
       5},
      {"all months split: as many months as the time range has up to its end",
       [](ScriptedDriver& ui) {
         ui.Select("cmbDuration", "All").Select("cmbPeriod", "2026 Apr").Check("cheBreakdown");
       },
       {"4m to 2026 Apr: Jan= Feb= Mar= Apr=", "3m to 2026 Jun: =600"},
       2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write({{"2026 Jun", 3, false, {"=600"}}});
    Select(1, 1);
    const auto before = Snapshot();
    calculations_ = 0;
    auto& dialog = Ui().ExpectDialog("Add New Budget");
    c.choose(dialog);
    dialog.Click("cmdOK");
    EP_BUEditBudget(true);
    Ui().Finish();
    EXPECT_EQ(Budgets(), c.budgets);
    EXPECT_EQ(Selection(), HeaderCell(c.selected)) << "the new budget's first column";
    EXPECT_EQ(calculations_, 1);
    EXPECT_TRUE(gwksBudgets->ProtectContents());
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(18));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

// ---- Edit Budget: what happens to the amounts

TEST_F(BudgetCommandsTest, EditingCarriesTheAmountsOverAsTheUserAnswers) {
  struct Case {
    const char* what;
    std::vector<Spec> sheet;
    long col;  // the active cell's column, in the Salary row
    std::function<void(ScriptedDriver&)> choose;
    std::vector<MsgBoxExpectation> questions;
    std::vector<std::string> budgets;
  };
  const auto keep = [](int answer) {
    return MsgBoxExpectation{.text = "Do you want to keep the budgeted amounts?",
                             .answer = answer,
                             .style = kYesNoCancel,
                             .title = "Velmora Accounts"};
  };
  const Case kCases[] = {
      {"a year moved to the next year: neither split, copied unchanged",
       {{"2026 Dec", 12, false, {"1200"}, "note"}},
       3,
       [](ScriptedDriver& ui) { ui.Select("cmbPeriod", "2027 Dec"); },
       {keep(platform::kVbYes)},
       {"12m to 2027 Dec: 1200 food note"}},
      {"the same move, amounts not kept",
       {{"2026 Dec", 12, false, {"1200"}}},
       2,
       [](ScriptedDriver& ui) { ui.Select("cmbPeriod", "2027 Dec"); },
       {keep(platform::kVbNo)},
       {"12m to 2027 Dec: "}},
      {"a split quarter moved by a quarter: the months shift one for one",
       {{"2026 Mar", 3, true, {"1", "2", "=3"}}},
       2,
       [](ScriptedDriver& ui) {
         ui.Inspect([](platform::Form&) {
             // From a month column the whole budget is shown while the user chooses.
             EXPECT_EQ(Selection(), "$B$4:$G$14");
           }).Select("cmbPeriod", "2026 Jun");
       },
       {keep(platform::kVbYes)},
       {"3m to 2026 Jun: Apr=1 May=2 Jun==3"}},
      {"a split half year shortened to its last two months: the months in common",
       {{"2026 Jun", 6, true, {"1", "2", "3", "4", "5", "6"}}},
       2,
       [](ScriptedDriver& ui) { ui.Select("cmbDuration", "2"); },
       {keep(platform::kVbYes)},
       {"2m to 2026 Jun: May=5 Jun=6"}},
      {"a split quarter no longer split: the months summed, a note carried",
       {{"2026 Mar", 3, true, {"100", "=50", ""}, "note"}},
       5,
       [](ScriptedDriver& ui) {
         ui.Select("cmbDuration", "6").Select("cmbPeriod", "2026 Jun").Check("cheBreakdown", false);
       },
       {keep(platform::kVbYes)},
       {"6m to 2026 Jun: =100+50 food note"}},
      {"all months to March split: shares of the explicit length, a note in the first month",
       {{"2026 Mar", DURATION_ALL, false, {"1200"}, "note"}},
       2,
       [](ScriptedDriver& ui) { ui.Check("cheBreakdown"); },
       {keep(platform::kVbYes)},
       {"3m to 2026 Mar: Jan==1200/3 Feb==1200/3 Mar==1200/3 food note"}},
      {"a split budget moved away, longer and no longer split: dropped without a question",
       {{"2026 Mar", 3, true, {"1", "2", "3"}}},
       2,
       [](ScriptedDriver& ui) {
         ui.Select("cmbDuration", "6").Select("cmbPeriod", "2026 Dec").Check("cheBreakdown", false);
       },
       {},
       {"6m to 2026 Dec: "}},
      {"a budget without data: no question",
       {{"2026 Dec", 12, false, {"0"}}},
       2,
       [](ScriptedDriver& ui) { ui.Select("cmbPeriod", "2027 Dec"); },
       {},
       {"12m to 2027 Dec: "}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write(c.sheet);
    Select(kSalaryRow, c.col);
    const auto before = Snapshot();
    calculations_ = 0;
    auto& dialog = Ui().ExpectDialog("Edit Budget");
    c.choose(dialog);
    dialog.Click("cmdOK");
    for (const auto& q : c.questions) Ui().ExpectMsgBox(q);
    EP_BUEditBudget(false);
    Ui().Finish();
    EXPECT_EQ(Budgets(), c.budgets);
    EXPECT_EQ(Selection(), HeaderCell(2));
    EXPECT_EQ(calculations_, 1);
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(19));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

// A budget whose only amounts are Unallocated or a typed opening balance holds data too:
// the user is asked before they are dropped, and Yes carries them over.
TEST_F(BudgetCommandsTest, UnallocatedAmountsAndATypedOpeningBalanceAreAskedAbout) {
  constexpr long kUnallocatedRow = 11, kBalanceBFRow = 13;
  struct Case {
    const char* what;
    long row;
    const char* typed;
  } const kCases[] = {
      {"an Unallocated amount", kUnallocatedRow, "500"},
      {"a typed opening balance", kBalanceBFRow, "250"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write({{"2026 Dec", 12}});
    gwksBudgets->Unprotect("");
    gwksBudgets->Cells(c.row, 2).SetFormula(Variant(c.typed));
    ProtectSheetByType(gwksBudgets, shtBudgets);
    Select(kSalaryRow, 2);
    const auto before = Snapshot();
    Ui().ExpectDialog("Edit Budget").Select("cmbPeriod", "2027 Dec").Click("cmdOK");
    Ui().ExpectMsgBox("Do you want to keep the budgeted amounts?", platform::kVbYes);
    EP_BUEditBudget(false);
    Ui().Finish();
    EXPECT_EQ(Budgets(), std::vector<std::string>{"12m to 2027 Dec: "});
    EXPECT_EQ(Cell(c.row, 2), c.typed);
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

// Unticking the breakdown alone offers to split the months into budgets of their own.
TEST_F(BudgetCommandsTest, SplittingABudgetByMonthsIntoSeparateBudgets) {
  const auto split = [](int answer) {
    return MsgBoxExpectation{.text = "Do you want to split the months into separate budgets?",
                             .answer = answer,
                             .style = kYesNoCancel,
                             .title = "Velmora Accounts"};
  };
  const auto overwrite = [](int answer) {
    return MsgBoxExpectation{.text = "Budget for 2026 Feb already exists. Overwrite?",
                             .answer = answer,
                             .style = kYesNoCancel,
                             .title = "Velmora Accounts"};
  };
  struct Case {
    const char* what;
    std::vector<MsgBoxExpectation> questions;
    std::vector<std::string> budgets;
  } const kCases[] = {
      {"each month a budget of its own, its note as typed",
       {split(platform::kVbYes), overwrite(platform::kVbYes)},
       {"2026 Jan: 1 food note", "2026 Feb: =2", "2026 Mar: 3", "2026 Dec: 9"}},
      {"the month kept as it was",
       {split(platform::kVbYes), overwrite(platform::kVbNo)},
       {"2026 Jan: 1 food note", "2026 Feb: 7", "2026 Mar: 3", "2026 Dec: 9"}},
      {"no split: one budget of the same length",
       {split(platform::kVbNo),
        MsgBoxExpectation{
            .text = "Do you want to keep the budgeted amounts?", .answer = platform::kVbYes, .style = kYesNoCancel}},
       {"2026 Feb: 7", "3m to 2026 Mar: =1+2+3 food note", "2026 Dec: 9"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write({{"2026 Feb", 1, false, {"7"}},
           {"2026 Mar", 3, true, {"1", "=2", "3"}, "note"},
           {"2026 Dec", 1, false, {"9"}}});
    Select(kSalaryRow, 8);  // the split budget's Total column
    const auto before = Snapshot();
    Ui().ExpectDialog("Edit Budget").Check("cheBreakdown", false).Click("cmdOK");
    for (const auto& q : c.questions) Ui().ExpectMsgBox(q);
    EP_BUEditBudget(false);
    Ui().Finish();
    EXPECT_EQ(Budgets(), c.budgets);
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(19));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

TEST_F(BudgetCommandsTest, EditingWithoutAChangeOrCancelledChangesNothing) {
  struct Case {
    const char* what;
    long row, col;
    bool other_sheet = false;
    std::function<void()> script{};
  };
  const auto dialog = [this](std::function<void(ScriptedDriver&)> f) {
    return [this, f] {
      auto& d = Ui().ExpectDialog("Edit Budget");
      f(d);
    };
  };
  const Case kCases[] = {
      {"the categories column", kSalaryRow, 1},
      {"above the table", 2, 2},
      {"below Balance c/f", kLastRow + 1, 2},
      {"right of the last budget", kSalaryRow, 10},
      {"another sheet", kSalaryRow, 2, true},
      {"cancelled", kSalaryRow, 3, false,
       dialog([](ScriptedDriver& d) { d.Select("cmbPeriod", "2026 Aug").Click("cmdCancel"); })},
      {"confirmed unchanged", kSalaryRow, 2, false, dialog([](ScriptedDriver& d) { d.Click("cmdOK"); })},
      {"a month column, the keep question cancelled", kSalaryRow, 5, false,
       [this] {
         Ui().ExpectDialog("Edit Budget").Select("cmbPeriod", "2026 Sep").Click("cmdOK");
         Ui().ExpectMsgBox("Do you want to keep the budgeted amounts?", platform::kVbCancel);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // B:D the half year; E:F the months and G:I the group of the two months.
    Write({{"2026 Jun", 6, false, {"60"}}, {"2026 Mar", 2, true, {"1", "2"}}});
    if (c.other_sheet) {
      gwksIncStat->Activate();
      gwksIncStat->Cells(c.row, c.col).Select();
    } else {
      Select(c.row, c.col);
    }
    const std::string selected = Selection();
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    calculations_ = 0;
    if (c.script) c.script();
    EP_BUEditBudget(false);
    Ui().Finish();
    ExpectUnchanged(before, caption);
    EXPECT_EQ(Selection(), selected);
  }
}

// A time range set on the way is undone on its own when the edit then gives up.
TEST_F(BudgetCommandsTest, GivingUpAfterSettingTheTimeRangeKeepsTheTimeRangesUndo) {
  Write({{"2026 Jun", 6, false, {"60"}}});
  Select(kSalaryRow, 2);
  const auto before = Snapshot();
  gBookServices.bCheckAndSetPeriods = [](long&, long&, bool& bSet, const std::string& sCaller) {
    // As the time-range command leaves it: its recording under the caller's name.
    UNStartRecording(sCaller, "");
    const platform::Range cell = gwksLists->Cells(2, 1);
    UNRecordRangeFormulas(cell, false);
    gwksLists->Unprotect("");
    cell.SetConstant(Variant("2026 Nov"));
    ProtectSheetByType(gwksLists, shtLists);
    bSet = true;
    return true;
  };
  Ui().ExpectDialog("Edit Budget").Select("cmbPeriod", "2026 Sep").Click("cmdOK");
  Ui().ExpectMsgBox("Do you want to keep the budgeted amounts?", platform::kVbCancel);
  EP_BUEditBudget(false);
  Ui().Finish();
  EXPECT_EQ(Budgets(), std::vector<std::string>{"6m to 2026 Jun: 60"});
  EXPECT_EQ(App().UndoCaption(), sUndoCaption(19));
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// ---- Remove Budgets

TEST_F(BudgetCommandsTest, RemovingTheSelectedBudgets) {
  struct Case {
    const char* what;
    long col, cols;
    MsgBoxExpectation question;
    std::vector<std::string> budgets;
  } const kCases[] = {
      {"the Diff column of a split budget takes its months too",
       9,
       1,
       {.text = "Do you want to delete the selected budget?",
        .answer = platform::kVbYes,
        .style = platform::kVbQuestion + platform::kVbYesNo,
        .title = "Velmora Accounts"},
       {"2026 Jan: ", "6m to 2026 Jun: 0", "12m to 2026 Dec: =1200"}},
      {"three budgets without data: zeros and the group totals of the total rows are none",
       2,
       9,
       {.text = "Do you want to delete the selected budgets?",
        .answer = platform::kVbYes,
        .style = platform::kVbQuestion + platform::kVbYesNo},
       {"12m to 2026 Dec: =1200"}},
      {"three budgets, one with data",
       9,
       5,
       {.text = "Some of the selected budgets contain data. Are you sure you want to delete them?",
        .answer = platform::kVbYes,
        .style = platform::kVbExclamation + platform::kVbYesNo + platform::kVbDefaultButton2,
        .title = "Velmora Accounts"},
       {"2026 Jan: "}},
      {"one budget with data",
       14,
       1,
       {.text = "The selected budget contains data. Are you sure you want to delete it?",
        .answer = platform::kVbYes,
        .style = platform::kVbExclamation + platform::kVbYesNo + platform::kVbDefaultButton2},
       {"2026 Jan: ", "2m to 2026 Mar: Feb= Mar=", "6m to 2026 Jun: 0"}},
      {"every budget: the empty table",
       1,
       20,
       {.text = "Some of the selected budgets contain data. Are you sure you want to delete them?",
        .answer = platform::kVbYes},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // B:D January; E:F the months, G:I the two months' group; J:L the half year; M:O the year.
    Write({{"2026 Jan", 1}, {"2026 Mar", 2, true}, {"2026 Jun", 6, false, {"0"}}, {"2026 Dec", 12, false, {"=1200"}}});
    Select(kSalaryRow, c.col, 1, c.cols);
    const auto before = Snapshot();
    Ui().ExpectMsgBox(c.question);
    EP_BURemoveBudgets();
    Ui().Finish();
    EXPECT_EQ(Budgets(), c.budgets);
    EXPECT_EQ(Selection(), HeaderCell(std::max(c.col, 2L)));
    EXPECT_TRUE(gwksBudgets->ProtectContents());
    EXPECT_EQ(calculations_, 0) << "the remaining budgets keep their cells";
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(21));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

TEST_F(BudgetCommandsTest, NothingToRemove) {
  struct Case {
    const char* what;
    bool budgets;
    std::function<void()> select;
    MsgBoxExpectation message;
  } const kCases[] = {
      {"no budgets",
       false,
       [] { Select(kSalaryRow, 2); },
       {.text = "Nothing to delete.", .style = platform::kVbCritical}},
      {"the categories column",
       true,
       [] { Select(kSalaryRow, 1); },
       {.text = "No budget columns selected.", .style = platform::kVbCritical}},
      {"another sheet",
       true,
       [] {
         gwksIncStat->Activate();
         gwksIncStat->Cells(kSalaryRow, 2).Select();
       },
       {.text = "No budget columns selected.", .style = platform::kVbCritical}},
      {"declined",
       true,
       [] { Select(kSalaryRow, 3); },
       {.text = "The selected budget contains data. Are you sure you want to delete it?", .answer = platform::kVbNo}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.budgets)
      Write({{"2026 Jun", 6, false, {"60"}}});
    else
      Write({});
    c.select();
    const std::string selected = Selection();
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    Ui().ExpectMsgBox(c.message);
    EP_BURemoveBudgets();
    Ui().Finish();
    ExpectUnchanged(before, caption);
    EXPECT_EQ(Selection(), selected);
  }
}

// ---- Combine Budgets

TEST_F(BudgetCommandsTest, CombiningBudgetsIntoOneSplitByMonths) {
  struct Case {
    const char* what;
    std::vector<Spec> sheet;
    long col, cols;
    std::vector<MsgBoxExpectation> more;  // after the combine question
    std::vector<std::string> budgets;
  } const kCases[] = {
      {"two halves, one split: the other's amounts divided, its note in its first month",
       {{"2026 Jun", 6, true, {"1", "2", "3", "4", "5", "6"}}, {"2026 Dec", 6, false, {"600"}, "note"}},
       2,
       10,
       {},
       {"12m to 2026 Dec: Jan=1 Feb=2 Mar=3 Apr=4 May=5 Jun=6 Jul==600/6 Aug==600/6 Sep==600/6 Oct==600/6 "
        "Nov==600/6 Dec==600/6 food note"}},
      {"two months with a gap, and the months of the gap empty",
       {{"2026 Jan", 1, false, {"1"}}, {"2026 Mar", 1, false, {"=3"}}},
       3,
       4,
       {},
       {"3m to 2026 Mar: Jan=1 Feb= Mar==3"}},
      {"all months to February and March",
       {{"2026 Feb", DURATION_ALL, false, {"=20"}}, {"2026 Mar", 1, false, {"3"}}},
       2,
       6,
       {},
       {"3m to 2026 Mar: Jan==20/2 Feb==20/2 Mar=3"}},
      {"the result's twin overwritten",
       {{"2026 Jan", 1, false, {"1"}}, {"2026 Feb", 1, false, {"2"}}, {"2026 Feb", 2, false, {"9"}}},
       2,
       6,
       {{.text = "Budget \"2m to 2026 Feb\" already exists. Overwrite?",
         .answer = platform::kVbYes,
         .style = platform::kVbQuestion + platform::kVbYesNo}},
       {"2m to 2026 Feb: Jan=1 Feb=2"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write(c.sheet);
    Select(kSalaryRow, c.col, 1, c.cols);
    const auto before = Snapshot();
    calculations_ = 0;
    Ui().ExpectMsgBox(MsgBoxExpectation{.text = "Do you want to combine the selected budgets into one?",
                                        .answer = platform::kVbYes,
                                        .style = platform::kVbQuestion + platform::kVbYesNo,
                                        .title = "Velmora Accounts"});
    for (const auto& m : c.more) Ui().ExpectMsgBox(m);
    EP_BUCombineBudgets();
    Ui().Finish();
    EXPECT_EQ(Budgets(), c.budgets);
    EXPECT_EQ(Selection(), HeaderCell(2)) << "the first month";
    EXPECT_EQ(calculations_, 1);
    EXPECT_TRUE(gwksBudgets->ProtectContents());
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(20));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

TEST_F(BudgetCommandsTest, CombiningIsRefused) {
  const MsgBoxExpectation kSelectTwo{.text = "Please select at least two budgets that you want to combine together.",
                                     .style = platform::kVbInformation};
  const MsgBoxExpectation kCombine{.text = "Do you want to combine the selected budgets into one?",
                                   .answer = platform::kVbYes};
  struct Case {
    const char* what;
    std::vector<Spec> sheet;
    long col, cols;
    std::vector<MsgBoxExpectation> messages;
  } const kCases[] = {
      {"no budgets", {}, 2, 1, {{.text = "Nothing to combine.", .style = platform::kVbCritical}}},
      {"outside the budget area",
       {{"2026 Jan", 1}, {"2026 Feb", 1}},
       1,
       1,
       {{.text = "No budget columns selected.", .style = platform::kVbCritical}}},
      {"several columns of one budget", {{"2026 Jan", 1}, {"2026 Feb", 1}}, 2, 3, {kSelectTwo}},
      {"declined",
       {{"2026 Jan", 1}, {"2026 Feb", 1}},
       2,
       4,
       {{.text = "Do you want to combine the selected budgets into one?", .answer = platform::kVbNo}}},
      {"common months",
       {{"2026 Dec", 12}, {"2026 Mar", 3}},
       2,
       4,
       {kCombine, {.text = "Cannot combine budgets that have common months.", .style = platform::kVbCritical}}},
      {"longer than 60 months",
       {{"2026 Jan", 1}, {"2031 Jan", 1}},
       2,
       4,
       {kCombine, {.text = "Cannot create a budget longer than 60 months.", .style = platform::kVbCritical}}},
      {"the twin kept",
       {{"2026 Jan", 1}, {"2026 Feb", 1}, {"2026 Feb", 2}},
       2,
       6,
       {kCombine, {.text = "Budget \"2m to 2026 Feb\" already exists. Overwrite?", .answer = platform::kVbNo}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write(c.sheet);
    Select(kSalaryRow, c.col, 1, c.cols);
    const std::string selected = Selection();
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    calculations_ = 0;
    for (const auto& m : c.messages) Ui().ExpectMsgBox(m);
    EP_BUCombineBudgets();
    Ui().Finish();
    ExpectUnchanged(before, caption);
    EXPECT_EQ(Selection(), selected);
  }
}

}  // namespace
}  // namespace velmora
