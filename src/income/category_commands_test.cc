// Edit Categories on a book from the real template, run through FISCatEdit as the user
// would, from the Income Statement and from the Budgets sheet: adding a row, renaming a
// category (its transactions follow), moving rows (their budget amounts follow), the
// dialog's checks and the refusals. The host's Undo must bring back the workbook as it
// was; a cancelled command leaves it untouched and no Undo entry.
#include "income/category_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "budgets/budget_columns.h"
#include "budgets/budgets_test_support.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::Variant;

// Both sheets' category rows: header row 5 on the Budgets sheet (categories from row 6),
// the Income Statement's from its ptrColumnCategories row. The Budgets sheet holds a
// 12-month budget (columns 2 to 4) and a 3-month budget split by months (months 5 to 7,
// Total 8, Actual 9, Diff 10).
class EditCategoriesTest : public BudgetsTest {
 protected:
  void SetUp() override {
    BudgetsTest::SetUp();
    calc_support::SetTimeRange(*book_, lPeriodFromName("2026 Jan"), lPeriodFromName("2026 Dec"));
    calc_support::AddAccounts({"Current"});
    calc_support::AppendRows(calc_support::DataSheet("Current"), {{0, "Food", -1.0}, {0, "rent", -2.0}});
    auto ws = calc_support::DataSheet("Current");
    ws->Unprotect("");
    const long lTop = ws->GetRange("ptrTableStart").Row() + 1;
    for (long r = lTop; r < lTop + 2; ++r) ws->Cells(r, 2).SetValue(Variant(46000.0));
    ProtectSheetByType(ws, shtAccountData);
    ASSERT_TRUE(bBUWriteISCategories(Categories({{rtItem, "Salary"},
                                                 {rtItem, "Food"},
                                                 {rtItem, "Rent"},
                                                 {rtTotal1, "Total"},
                                                 {rtUnallocated, "Unallocated"}}),
                                     0));
    const long R = Layout().lLastRow - Layout().lLowerHeaderRow;
    auto budgets = NewCollection<CPeriod>();
    auto year = Budget("2026 Mar", 12);
    year->vDataColumn = Data(R, {Variant(1000.0), Variant(200.0), Variant(300.0)});
    budgets->Add(year);
    auto quarter = Budget("2026 Mar", 3, true);
    double d = 10;
    for (const auto& month : *quarter->colMonths) {
      month->vDataColumn = Data(R, {Variant(), Variant(d), Variant(d + 1)}, 1);
      d += 10;
    }
    budgets->Add(quarter);
    ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
    gIncomeEntryPoints.EP_CACalculate = [this](bool bAsCommand) {
      if (!bAsCommand) ++calculations_;
      return true;
    };
  }

  static long HeaderRow(const std::shared_ptr<platform::Worksheet>& ws) {
    return ws->GetRange("ptrColumnCategories").Row();
  }
  // The captions between the header row and Unallocated, included.
  static std::vector<std::string> Captions(const std::shared_ptr<platform::Worksheet>& ws) {
    std::vector<std::string> v;
    const long h = HeaderRow(ws);
    for (long r = h + 1; r <= ws->GetRange("ptrRowUnallocated").Row(); ++r) v.push_back(Text(ws, r, 1));
    return v;
  }
  // Budgets row of a caption: the 12-month budget and the three months.
  static std::vector<std::string> Amounts(const std::string& sCaption) {
    const long h = HeaderRow(gwksBudgets);
    for (long r = h + 1; r <= gwksBudgets->GetRange("ptrRowUnallocated").Row(); ++r)
      if (Text(gwksBudgets, r, 1) == sCaption)
        return {Text(gwksBudgets, r, 2), Text(gwksBudgets, r, 5), Text(gwksBudgets, r, 6), Text(gwksBudgets, r, 7)};
    return {};
  }
  std::vector<std::string> TransactionCategories() {
    auto ws = calc_support::DataSheet("Current");
    const long lTop = ws->GetRange("ptrTableStart").Row() + 1;
    return {Text(ws, lTop, 7), Text(ws, lTop + 1, 7)};
  }
  // Activates the sheet and selects rows (counted from the first category row).
  void SelectRows(const std::shared_ptr<platform::Worksheet>& ws, long lFirst, long lCount = 1) {
    ActivateSheet(*gxlApp, ws);
    // What the host's sheet activation tells the add-in.
    glSheetType = ws == gwksIncStat ? shtIncomeStatement : shtBudgets;
    ws->Cells(HeaderRow(ws) + lFirst, 1).Resize(lCount, 1).Select();
  }
  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }
  std::vector<std::string> UndoDifferences(const platform::WorkbookSnapshot& before) {
    User().Undo();
    return platform::Differences(before, Snapshot());
  }

  int calculations_ = 0;
  const std::vector<std::string> kCaptions = {"Salary", "Food", "Rent", "Total", "Unallocated"};
};

TEST_F(EditCategoriesTest, ANewRowGoesAboveTheActiveRowOrAboveUnallocated) {
  struct Case {
    const char* what;
    bool budgets;
    long active;  // counted from the first category row; 0 the header row
    std::vector<std::string> captions;
  } const kCases[] = {
      {"on Food, Income Statement", false, 2, {"Salary", "Travel", "Food", "Rent", "Total", "Unallocated"}},
      {"on Food, Budgets", true, 2, {"Salary", "Travel", "Food", "Rent", "Total", "Unallocated"}},
      {"on the header", false, 0, {"Salary", "Food", "Rent", "Total", "Travel", "Unallocated"}},
      {"on Unallocated", true, 5, {"Salary", "Food", "Rent", "Total", "Travel", "Unallocated"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto ws = c.budgets ? gwksBudgets : gwksIncStat;
    SelectRows(ws, c.active);
    const auto before = Snapshot();
    calculations_ = 0;
    Ui().ExpectDialog("Add New Row")
        .Inspect([](platform::Form& f) { EXPECT_FALSE(f.ControlAs<platform::CommandButton>("cmdOK").Enabled()); })
        .SetText("txtCaption", "Travel")
        .Click("cmdOK");
    EP_ISEditCategories(true);
    Ui().Finish();
    EXPECT_EQ(Captions(gwksIncStat), c.captions);
    EXPECT_EQ(Captions(gwksBudgets), c.captions);
    EXPECT_EQ(Amounts("Food"), (std::vector<std::string>{"200", "10", "20", "30"})) << "amounts stay with Food";
    EXPECT_EQ(calculations_, 1);
    EXPECT_TRUE(ws->ProtectContents());
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(12));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

// A row inserted right under the header would take the header's formats (the period
// names' "m to" number format, their alignment): it takes those of the category rows, and
// the Undo gives back the rows as they were.
TEST_F(EditCategoriesTest, ANewFirstRowLooksLikeTheCategoryRowsNotLikeTheHeader) {
  for (const auto& ws : {gwksIncStat, gwksBudgets}) {
    SCOPED_TRACE(ws->Name());
    const long first = HeaderRow(ws) + 1;
    std::vector<std::string> formats;
    for (int col = 1; col <= 4; ++col) formats.push_back(ws->Cells(first, col).NumberFormat());
    SelectRows(ws, 1);
    const auto before = Snapshot();
    Ui().ExpectDialog("Add New Row").SetText("txtCaption", "Travel").Click("cmdOK");
    EP_ISEditCategories(true);
    Ui().Finish();
    ASSERT_EQ(Text(ws, first, 1), "Travel");
    for (int col = 1; col <= 4; ++col) {
      EXPECT_EQ(ws->Cells(first, col).NumberFormat(), formats[col - 1]) << "column " << col;
      EXPECT_EQ(ws->Cells(first, col).GetHorizontalAlignment(), ws->Cells(first + 1, col).GetHorizontalAlignment())
          << "column " << col;
    }
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

TEST_F(EditCategoriesTest, OnAnEmptyTableTheBlankRowBecomesTheNewRow) {
  ASSERT_TRUE(bBUWriteISCategories(Categories({{rtNone, ""}, {rtUnallocated, "Unallocated"}}), 0));
  const std::vector<std::string> kEmpty = {"", "Unallocated"};
  const std::pair<bool, std::shared_ptr<platform::Worksheet>> kCases[] = {
      {false, gwksIncStat}, {false, gwksBudgets}, {true, gwksIncStat}, {true, gwksBudgets}};
  for (const auto& [bConfirm, ws] : kCases) {
    SCOPED_TRACE(std::string(bConfirm ? "confirmed on " : "cancelled on ") + ws->Name());
    SelectRows(ws, 0);
    const auto before = Snapshot();
    Ui().ExpectDialog("Add New Row").SetText("txtCaption", "Travel").Click(bConfirm ? "cmdOK" : "cmdCancel");
    EP_ISEditCategories(true);
    Ui().Finish();
    const std::vector<std::string> kAfter = bConfirm ? std::vector<std::string>{"Travel", "Unallocated"} : kEmpty;
    EXPECT_EQ(Captions(gwksIncStat), kAfter);
    EXPECT_EQ(Captions(gwksBudgets), kAfter);
    CollectionPtr<CISCategory> read;
    ASSERT_TRUE(bBUReadISCategories(read, CollectionPtr<CPeriod>(), false));
    EXPECT_EQ(read->Item(1)->enType, bConfirm ? rtItem : rtNone);
    if (!bConfirm) {
      EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    }
    if (bConfirm) {
      EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
      EXPECT_EQ(Captions(gwksBudgets), kEmpty);
    }
  }
}

// On a book as the template makes it (one blank category row, the Budgets sheet's
// placeholder columns), the first new row and its Undo give back the book exactly, from
// either sheet.
class EditCategoriesFreshBookTest : public BudgetsTest {};

TEST_F(EditCategoriesFreshBookTest, TheFirstNewRowIsUndoneExactly) {
  for (const auto& ws : {gwksIncStat, gwksBudgets}) {
    SCOPED_TRACE(ws->Name());
    ActivateSheet(*gxlApp, ws);
    glSheetType = ws == gwksIncStat ? shtIncomeStatement : shtBudgets;
    ws->Cells(ws->GetRange("ptrColumnCategories").Row() + 1, 1).Select();
    const auto before = platform::WorkbookSnapshot::Take(*book_);
    Ui().ExpectDialog("Add New Row").SetText("txtCaption", "Travel").Click("cmdOK");
    EP_ISEditCategories(true);
    Ui().Finish();
    EXPECT_EQ(Text(ws, ws->GetRange("ptrColumnCategories").Row() + 1, 1), "Travel");
    User().Undo();
    EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

TEST_F(EditCategoriesTest, ACancelledCommandLeavesTheBookAndNoUndoEntry) {
  struct Case {
    const char* what;
    bool bNew;
    std::function<void(platform::ScriptedDriver&)> script;
  } const kCases[] = {
      {"new row", true, [](platform::ScriptedDriver& ui) { ui.SetText("txtCaption", "Travel").Click("cmdCancel"); }},
      {"new row moved", true,
       [](platform::ScriptedDriver& ui) { ui.SetText("txtCaption", "Travel").Click("cmdDown").Close(); }},
      {"moves", false, [](platform::ScriptedDriver& ui) { ui.Click("cmdDown").Click("cmdDown").Click("cmdCancel"); }},
      {"nothing changed", false, [](platform::ScriptedDriver& ui) { ui.Click("cmdOK"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SelectRows(gwksIncStat, 1);
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    auto& ui = Ui().ExpectDialog(c.bNew ? "Add New Row" : "Edit/Move Rows");
    c.script(ui);
    EP_ISEditCategories(c.bNew);
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(App().UndoCaption(), caption);
  }
}

TEST_F(EditCategoriesTest, RenamingACategoryRenamesItsTransactionsInAnyLetterCase) {
  SelectRows(gwksBudgets, 3);
  const auto before = Snapshot();
  Ui().ExpectDialog("Edit/Move Rows").SetText("txtCaption", "Housing").Click("cmdOK");
  EP_ISEditCategories(false);
  Ui().Finish();
  const std::vector<std::string> kAfter = {"Salary", "Food", "Housing", "Total", "Unallocated"};
  EXPECT_EQ(Captions(gwksIncStat), kAfter);
  EXPECT_EQ(Captions(gwksBudgets), kAfter);
  EXPECT_EQ(TransactionCategories(), (std::vector<std::string>{"Food", "Housing"}));
  EXPECT_EQ(Amounts("Housing"), (std::vector<std::string>{"300", "11", "21", "31"}));
  EXPECT_EQ(calculations_, 1);
  EXPECT_EQ(App().UndoCaption(), sUndoCaption(13));
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

TEST_F(EditCategoriesTest, MovedRowsTakeTheirAmountsAlongOnBothSheets) {
  for (const bool bBudgets : {false, true}) {
    SCOPED_TRACE(bBudgets ? "from the Budgets sheet" : "from the Income Statement");
    const auto ws = bBudgets ? gwksBudgets : gwksIncStat;
    SelectRows(ws, 1, 2);  // Salary and Food
    const auto before = Snapshot();
    Ui().ExpectDialog("Edit/Move Rows")
        .Inspect([](platform::Form& f) { EXPECT_FALSE(f.ControlAs<platform::CommandButton>("cmdUp").Enabled()); })
        .Click("cmdDown")
        .Inspect([](platform::Form& f) { EXPECT_TRUE(f.ControlAs<platform::CommandButton>("cmdUp").Enabled()); })
        .Click("cmdOK");
    EP_ISEditCategories(false);
    Ui().Finish();
    const std::vector<std::string> kAfter = {"Rent", "Salary", "Food", "Total", "Unallocated"};
    EXPECT_EQ(Captions(gwksIncStat), kAfter);
    EXPECT_EQ(Captions(gwksBudgets), kAfter);
    EXPECT_EQ(Amounts("Food"), (std::vector<std::string>{"200", "10", "20", "30"}));
    EXPECT_EQ(Amounts("Rent"), (std::vector<std::string>{"300", "11", "21", "31"}));
    EXPECT_EQ(calculations_, 0);
    EXPECT_EQ(gwksBudgets->Cells(HeaderRow(gwksBudgets) + 4, 8).FormulaR1C1(), Variant("=SUBTOTAL(9,R6C:R8C)"));
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(13));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

// Moves to either end of the table, through the row under the header and the row above
// "Unallocated", on either sheet, for one row, a block and a new row: confirmed, the rows
// stand in their new order on both sheets with their amounts, the sheets' names still mark
// the table, and the host's Undo gives the book back; cancelled, the book is as it was.
TEST_F(EditCategoriesTest, MovesToTheEndsOfTheTableConfirmOrCancelCleanly) {
  using Clicks = std::vector<const char*>;
  const std::vector<std::string> kBack = kCaptions;
  struct Case {
    const char* what;
    bool budgets;
    bool bNew;
    long first, count;  // the rows selected; a new row goes in above the first
    Clicks clicks;
    const char* closed;  // the move button disabled at the end, if any
    bool confirm;
    std::vector<std::string> captions;  // after a confirmed command
  } const kCases[] = {
      {"first row to the bottom",
       false,
       false,
       1,
       1,
       {"cmdDown", "cmdDown", "cmdDown"},
       "cmdDown",
       true,
       {"Food", "Rent", "Total", "Salary", "Unallocated"}},
      {"last row to the top",
       false,
       false,
       4,
       1,
       {"cmdUp", "cmdUp", "cmdUp"},
       "cmdUp",
       true,
       {"Total", "Salary", "Food", "Rent", "Unallocated"}},
      {"first row down and back", false, false, 1, 1, {"cmdDown", "cmdUp"}, "cmdUp", true, kBack},
      {"block to the top, Budgets",
       true,
       false,
       2,
       2,
       {"cmdUp"},
       "cmdUp",
       true,
       {"Food", "Rent", "Salary", "Total", "Unallocated"}},
      {"block to the bottom and up",
       false,
       false,
       1,
       2,
       {"cmdDown", "cmdDown", "cmdUp"},
       nullptr,
       true,
       {"Rent", "Salary", "Food", "Total", "Unallocated"}},
      {"first row down, cancelled", false, false, 1, 1, {"cmdDown"}, nullptr, false, kBack},
      {"last row to the top, cancelled, Budgets",
       true,
       false,
       4,
       1,
       {"cmdUp", "cmdUp", "cmdUp"},
       "cmdUp",
       false,
       kBack},
      {"new row to the bottom",
       false,
       true,
       2,
       1,
       {"cmdDown", "cmdDown", "cmdDown"},
       "cmdDown",
       true,
       {"Salary", "Food", "Rent", "Total", "Travel", "Unallocated"}},
      // Enter on the move button the last move closed confirms, and moves nothing.
      {"first row to the bottom, then Enter",
       false,
       false,
       1,
       1,
       {"cmdDown", "cmdDown", "cmdDown", "Enter"},
       nullptr,
       true,
       {"Food", "Rent", "Total", "Salary", "Unallocated"}},
      {"block to the top, then Enter, Budgets",
       true,
       false,
       2,
       2,
       {"cmdUp", "Enter"},
       nullptr,
       true,
       {"Food", "Rent", "Salary", "Total", "Unallocated"}},
      {"new row to the top, then Enter",
       false,
       true,
       2,
       1,
       {"cmdUp", "Enter"},
       nullptr,
       true,
       {"Travel", "Salary", "Food", "Rent", "Total", "Unallocated"}},
      {"new row to the top, Budgets",
       true,
       true,
       3,
       1,
       {"cmdUp", "cmdUp"},
       "cmdUp",
       true,
       {"Travel", "Salary", "Food", "Rent", "Total", "Unallocated"}},
      {"new top row down and up, cancelled", false, true, 1, 1, {"cmdDown", "cmdUp"}, "cmdUp", false, kBack},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto ws = c.budgets ? gwksBudgets : gwksIncStat;
    SelectRows(ws, c.first, c.count);
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    auto& ui = Ui().ExpectDialog(c.bNew ? "Add New Row" : "Edit/Move Rows");
    if (c.bNew) ui.SetText("txtCaption", "Travel");
    bool bEnter = false;
    for (const char* click : c.clicks) {
      bEnter = std::string(click) == "Enter";
      if (bEnter) {
        ui.PressEnter();
      } else {
        ui.Click(click);
      }
    }
    if (c.closed != nullptr) {
      ui.Inspect([&](platform::Form& f) { EXPECT_FALSE(f.ControlAs<platform::CommandButton>(c.closed).Enabled()); });
    }
    if (!bEnter) ui.Click(c.confirm ? "cmdOK" : "cmdCancel");
    EP_ISEditCategories(c.bNew);
    Ui().Finish();
    EXPECT_EQ(Captions(gwksIncStat), c.captions);
    EXPECT_EQ(Captions(gwksBudgets), c.captions);
    EXPECT_EQ(Amounts("Salary"), (std::vector<std::string>{"1000", "", "", ""}));
    EXPECT_EQ(Amounts("Food"), (std::vector<std::string>{"200", "10", "20", "30"}));
    EXPECT_EQ(Amounts("Rent"), (std::vector<std::string>{"300", "11", "21", "31"}));
    // The names that mark the table still do.
    for (const auto& sheet : {gwksIncStat, gwksBudgets}) {
      const long h = HeaderRow(sheet);
      const long u = sheet->GetRange("ptrRowUnallocated").Row();
      EXPECT_EQ(Text(sheet, u, 1), "Unallocated") << sheet->Name();
      const platform::Range selectable = sheet->GetRange("rngSelectableCategories");
      EXPECT_EQ(selectable.Row(), h + 1) << sheet->Name();
      EXPECT_EQ(selectable.RowsCount(), u - h - 1) << sheet->Name();
    }
    if (!c.confirm) {
      EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
      EXPECT_EQ(App().UndoCaption(), caption);
      continue;
    }
    EXPECT_EQ(App().UndoCaption(), sUndoCaption(c.bNew ? 12 : 13));
    EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  }
}

TEST_F(EditCategoriesTest, ACategoryRetypedHandsItsUsesBudgetAmountsAndActualsToItsReplacement) {
  // Actuals as the last calculation left them: Food's and Rent's in both budgets.
  const long h = HeaderRow(gwksBudgets);
  gwksBudgets->Unprotect("");
  for (const auto& [row, col, value] : {std::tuple{2L, 3L, 7.0}, {3L, 3L, 5.0}, {2L, 9L, 1.5}, {3L, 9L, 2.0}})
    gwksBudgets->Cells(h + row, col).SetValue(Variant(value));
  ProtectSheetByType(gwksBudgets, shtBudgets);
  SelectRows(gwksBudgets, 2);
  const auto before = Snapshot();
  Ui().ExpectDialog("Edit/Move Rows")
      .Select("cboType", "Subtotal")
      .Click("cmdOK")
      .ExpectDialog("Confirm Deleteting Category")
      .Select("cboReplace", "Rent")
      .Click("cmdConfirm");
  EP_ISEditCategories(false);
  Ui().Finish();
  EXPECT_EQ(Captions(gwksBudgets), kCaptions);
  EXPECT_EQ(TransactionCategories(), (std::vector<std::string>{"Rent", "rent"}));
  // The months of the split budget too, not only the columns a fixed pattern would take.
  EXPECT_EQ(Amounts("Rent"), (std::vector<std::string>{"500", "21", "41", "61"}));
  EXPECT_EQ(Text(gwksBudgets, h + 3, 3), "12");
  EXPECT_EQ(Text(gwksBudgets, h + 3, 9), "3.5");
  EXPECT_EQ(BudgetsFormula(h + 2, 2), "=SUBTOTAL(9,R6C:R6C)");
  EXPECT_EQ(calculations_, 0);
  EXPECT_EQ(App().UndoCaption(), sUndoCaption(13));
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

TEST_F(EditCategoriesTest, TheDialogRefusesCaptionsThatBreakTheList) {
  struct Case {
    const char* caption;
    const char* message;
  } const kCases[] = {
      {"rent", "Duplicate category: rent"},
      {"=Food", "The caption can not start with \"=\""},
      {"UNALLOCATED", "Invalid category: \"UNALLOCATED\" - the caption is reserved for unallocated transactions."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.caption);
    SelectRows(gwksIncStat, 2);
    const auto before = Snapshot();
    Ui().ExpectDialog("Edit/Move Rows")
        .SetText("txtCaption", c.caption)
        .Click("cmdOK")
        .ExpectMsgBox(platform::MsgBoxExpectation{c.message, false, 0, platform::kVbExclamation, std::nullopt})
        .Click("cmdCancel");
    EP_ISEditCategories(false);
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
}

// A refusal changes nothing, so it leaves no Undo entry: its Undo would rewrite the tables.
TEST_F(EditCategoriesTest, ASelectionOutsideTheRowsIsRefused) {
  for (const long lRow : {0L, 5L}) {
    SelectRows(gwksIncStat, lRow);
    App().OnUndo("", "");
    Ui().ExpectMsgBox(platform::MsgBoxExpectation{
        "Please select a row between the table header and \"Unallocated\", that you wish to edit", false, 0,
        platform::kVbCritical, std::string("Velmora Accounts")});
    EP_ISEditCategories(false);
    Ui().Finish();
    EXPECT_EQ(App().UndoCaption(), "Can't Undo");
  }
}

}  // namespace
}  // namespace velmora
