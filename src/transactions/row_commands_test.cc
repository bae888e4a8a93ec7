// The delete, highlight and AutoFilter commands on a book from the real template: an
// account data sheet and the Adjustments sheet with a few rows, the user's selection and
// answers scripted, the book checked afterwards and, where the command records one, its
// Undo entry compared with the snapshot taken before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "book/account_test_support.h"
#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "host/dispatcher.h"
#include "platform/forms/ui_driver.h"
#include "platform/formula/reference.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
#include "transactions/entry_points.h"
#include "transactions/row_insertion.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::Variant;
using WorksheetPtr = std::shared_ptr<platform::Worksheet>;

constexpr const char* kMark = "\xE2\x80\xA2";

class RowCommandsTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    auto list = NewCollection<CAccount>();
    AddWithSheet(list, Account("Bank", "Bank"));
    ASSERT_TRUE(bACWriteAccounts(list));
    ASSERT_TRUE(bBSWriteAccounts(list));
    account_ = book_->GetWorksheet("Bank");
    adjustments_ = Sheet("wksAdjustments");
    ASSERT_TRUE(bASReadSheetParams(account_, as_));
    ASSERT_TRUE(bADJReadSheetParams(adj_));
    // As the user finds them: protected.
    ProtectSheetByType(account_, shtAccountData);
    ProtectSheetByType(adjustments_, shtAdjustments);
  }

  // Adds `count` rows to the table as a command would: the table's row format, IDs
  // T1..Tn, a type the totals count and amounts 1..n; then the names and the protection.
  void FillAccount(long count) {
    account_->Unprotect("");
    TASSheetParams p;
    ASSERT_TRUE(bASReadSheetParams(account_, p));
    long first = p.lLastRow + 1;
    ASSERT_TRUE(bASInsertTransactionRows(account_, first, count, p));
    for (long i = 1; i <= count; ++i) {
      const int r = static_cast<int>(first + i - 1);
      account_->Cells(r, static_cast<int>(as_.lColID)).SetConstant(Variant("T" + std::to_string(i)));
      account_->Cells(r, static_cast<int>(as_.lColType)).SetConstant(Variant("Uncleared"));
      account_->Cells(r, static_cast<int>(as_.lColAmount)).SetValue(Variant(static_cast<double>(i)));
    }
    ASUpdateNames(account_);
    ProtectSheetByType(account_, shtAccountData);
    account_->Calculate();
  }

  void FillAdjustments(long count) {
    adjustments_->Unprotect("");
    TADJSheetParams p;
    ASSERT_TRUE(bADJReadSheetParams(p));
    long first = p.lLastRow + 1;
    ASSERT_TRUE(bAdjInsertAdjustmentRows(first, count, p));
    for (long i = 1; i <= count; ++i) {
      const int r = static_cast<int>(first + i - 1);
      adjustments_->Cells(r, static_cast<int>(adj_.lColID)).SetConstant(Variant("A" + std::to_string(i)));
      adjustments_->Cells(r, static_cast<int>(adj_.lColAmount)).SetValue(Variant(static_cast<double>(i)));
    }
    ADJUpdateNames();
    ProtectSheetByType(adjustments_, shtAdjustments);
  }

  // The IDs down the table, as the layout reads it now.
  std::vector<std::string> IDs(const WorksheetPtr& ws) {
    long first = 0, last = 0, col = 0;
    if (ws == adjustments_) {
      TADJSheetParams p;
      EXPECT_TRUE(bADJReadSheetParams(p));
      first = p.lFirstRow, last = p.lLastRow, col = p.lColID;
    } else {
      TASSheetParams p;
      EXPECT_TRUE(bASReadSheetParams(ws, p));
      first = p.lFirstRow, last = p.lLastRow, col = p.lColID;
    }
    std::vector<std::string> out;
    for (long r = first + 1; r <= last; ++r) {
      out.push_back(ws->Cells(static_cast<int>(r), static_cast<int>(col)).Text());
    }
    return out;
  }

  // The highlighter cells of the first `count` rows: "x" where marked, "." where empty.
  std::string Marks(const WorksheetPtr& ws, long first_row, long col, long count) {
    std::string out;
    for (long r = first_row + 1; r <= first_row + count; ++r) {
      const std::string text = ws->Cells(static_cast<int>(r), static_cast<int>(col)).Text();
      out += text.empty() ? "." : (text == kMark ? "x" : "?");
    }
    return out;
  }

  void Select(const WorksheetPtr& ws, const std::string& address) {
    ws->Activate();
    ws->GetRange(address).Select();
  }

  std::string SelectionAddress() { return App().ActiveSheet()->Selection().Address(false, false); }

  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }

  WorksheetPtr account_;
  WorksheetPtr adjustments_;
  TASSheetParams as_;
  TADJSheetParams adj_;
};

// ---------------------------------------------------------------- delete

TEST_F(RowCommandsTest, DeleteAsksForTheSelectedRowsAndRemovesThem) {
  // The account table's header is row 10 and the Adjustments table's row 5 in the template.
  ASSERT_EQ(as_.lFirstRow, 10);
  ASSERT_EQ(adj_.lFirstRow, 5);
  struct Case {
    const char* what;
    bool adjustments;
    const char* selection;
    const char* prompt;
    std::vector<std::string> ids;
    const char* selected_after;  // where the topmost deleted row stood, first selected column
  } const kCases[] = {
      {"one cell",
       false,
       "D12",
       "Do you want to delete the selected transaction?",
       {"T1", "T3", "T4", "T5", "T6"},
       "D12"},
      {"a block", false, "C12:E14", "Do you want to delete the selected transactions?", {"T1", "T5", "T6"}, "C12"},
      {"two areas, header included",
       false,
       "B9:B11,F15",
       "Do you want to delete the selected transactions?",
       {"T2", "T3", "T4", "T6"},
       "B11"},
      {"adjustment",
       true,
       "C7",
       "Do you want to delete the selected adjustment?",
       {"A1", "A3", "A4", "A5", "A6"},
       "C7"},
      {"adjustments", true, "B6:B7", "Do you want to delete the selected adjustments?", {"A3", "A4", "A5", "A6"}, "B6"},
  };
  FillAccount(6);
  FillAdjustments(6);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const WorksheetPtr ws = c.adjustments ? adjustments_ : account_;
    Select(ws, c.selection);
    gsCalculatedBook = book_->Name();
    const auto before = Snapshot();
    Ui().ExpectMsgBox(
        {c.prompt, false, platform::kVbYes, platform::kVbYesNo + platform::kVbQuestion, "Velmora Accounts"});
    if (c.adjustments) {
      EP_ADJDeleteAdjustments();
    } else {
      EP_ASDeleteTransactions(account_);
    }
    Ui().Finish();
    EXPECT_EQ(IDs(ws), c.ids);
    EXPECT_EQ(SelectionAddress(), c.selected_after);
    EXPECT_EQ(gsCalculatedBook, "") << "the book's computed tables are stale";
    EXPECT_TRUE(ws->ProtectContents());
    // The names follow the shorter table.
    const long last = (c.adjustments ? adj_.lFirstRow : as_.lFirstRow) + static_cast<long>(c.ids.size());
    EXPECT_EQ(ws->GetRange("ptrLastAmount").Row(), last);
    EXPECT_EQ(ws->GetRange("rngSelectable").RowsCount(), static_cast<int>(c.ids.size()));
    EXPECT_EQ(App().UndoCaption(), c.adjustments ? "&Undo Delete Adjustments" : "&Undo Delete Transactions");
    if (!c.adjustments) {
      // The account's totals were recalculated over the rows left; row Tn's amount is n.
      double total = 0;
      for (const std::string& id : c.ids) total += std::stod(id.substr(1));
      EXPECT_EQ(account_->GetRange("ptrTotalUncleared").Value(), Variant(total));
    }
    User().Undo();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
}

// A book another program saved may hold an amount as a formula with a function the model
// does not compute, which keeps the figure the file stores. Deleting its row and undoing
// the deletion puts it back as it was, figure and all, and the account's totals with it.
TEST_F(RowCommandsTest, TheUndoOfADeletionPutsBackAKeptAmountWithItsFigure) {
  FillAccount(3);
  account_->Unprotect("");
  const int amount = static_cast<int>(as_.lColAmount);
  account_->RestoreOpaqueFormula(
      12, amount, platform::Formula::ParseA1("=ABS(-12.5)*-1", account_->ContextAt(12, amount)).WithValueKept(),
      Variant(-12.5));
  ProtectSheetByType(account_, shtAccountData);
  // Saved with its figure, the book opens again with the formula kept as it reads it.
  book_ = SaveCloseAndReopen("Kept.xlsm");
  ASSERT_TRUE(book_);
  account_ = book_->GetWorksheet("Bank");
  const platform::Range kept = account_->Cells(12, amount);
  ASSERT_EQ(kept.Value(), Variant(-12.5));
  ASSERT_EQ(account_->GetRange("ptrTotalUncleared").Value(), Variant(1 - 12.5 + 3));

  Select(account_, "D12");
  const auto before = Snapshot();
  Ui().ExpectMsgBox("Do you want to delete the selected transaction?", platform::kVbYes);
  EP_ASDeleteTransactions(account_);
  Ui().Finish();
  EXPECT_EQ(IDs(account_), (std::vector<std::string>{"T1", "T3"}));
  EXPECT_EQ(account_->GetRange("ptrTotalUncleared").Value(), Variant(4.0));
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  EXPECT_EQ(account_->GetRange("ptrTotalUncleared").Value(), Variant(1 - 12.5 + 3));
  // Still kept: a full recalculation leaves the figure and the totals as they are.
  App().Engine().CalculateFull();
  EXPECT_EQ(kept.Value(), Variant(-12.5));
  EXPECT_EQ(account_->GetRange("ptrTotalUncleared").Value(), Variant(1 - 12.5 + 3));
}

// An array formula another program wrote beside the table, reading its amounts, follows
// the rows a deletion takes and its Undo inserts again, and is put back a block, with its
// figures.
TEST_F(RowCommandsTest, AnArrayFormulaReadingTheTableFollowsItsRows) {
  FillAccount(3);
  account_->Unprotect("");
  const int column = static_cast<int>(as_.lLastCol) + 2;
  const std::string amounts = platform::ColumnLetters(static_cast<int>(as_.lColAmount));
  const int first = static_cast<int>(as_.lFirstRow) + 1;
  auto sum_of = [&](int last) { return fmt::format("=SUM({0}{1}:{0}{2})*{{1;2}}", amounts, first, last); };
  auto block = std::make_shared<platform::FormulaBlock>();
  block->rows = 2;
  const platform::Formula array = platform::Formula::ParseA1(sum_of(first + 2), account_->ContextAt(1, column));
  account_->RestoreOpaqueFormula(1, column, array.InBlock({block, 0, 0}), Variant(6.0));
  account_->RestoreOpaqueFormula(2, column, array.InBlock({block, 1, 0}), Variant(12.0));
  ProtectSheetByType(account_, shtAccountData);
  // As when the book opens, the calculation takes the block's figures with what it reads
  // now (cells restored as a file gives them reach it only so).
  App().Engine().Detach(*book_);
  App().Engine().Attach(*book_);

  Select(account_, "D" + std::to_string(first + 1));
  const auto before = Snapshot();
  Ui().ExpectMsgBox("Do you want to delete the selected transaction?", platform::kVbYes);
  EP_ASDeleteTransactions(account_);
  Ui().Finish();
  EXPECT_EQ(IDs(account_), (std::vector<std::string>{"T1", "T3"}));
  EXPECT_EQ(account_->Cells(2, column).Formula(), Variant(sum_of(first + 1)));
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  for (int row : {1, 2}) {
    EXPECT_EQ(account_->Cells(row, column).Formula(), Variant(sum_of(first + 2)));
    EXPECT_EQ(account_->Cells(row, column).Value(), Variant(6.0 * row));
    EXPECT_NE(account_->CellAt(row, column)->formula->Block(), nullptr);
  }
}

TEST_F(RowCommandsTest, DeleteEndsAtItsMessageWithoutTouchingTheBook) {
  FillAdjustments(3);
  struct Case {
    const char* what;
    bool adjustments;
    long rows;          // rows in the account table
    const char* sheet;  // where the selection is: "account", "adjustments" or "accounts"
    const char* selection;
    const char* message;
    int answer;
  } const kCases[] = {
      {"empty table", false, 0, "account", "B11", "No transactions to delete", platform::kVbOK},
      {"header selected", false, 2, "account", "A9:I10", "No transactions selected", platform::kVbOK},
      {"below the table", false, 2, "account", "B13:B40", "No transactions selected", platform::kVbOK},
      {"another sheet", false, 2, "adjustments", "B6", "No transactions selected", platform::kVbOK},
      {"answered No", false, 2, "account", "B11", "Do you want to delete the selected transaction?", platform::kVbNo},
      {"adjustments from an account sheet", true, 2, "account", "B6", "No adjustments selected", platform::kVbOK},
      {"adjustments from the Accounts sheet", true, 2, "accounts", "A5", "No adjustments selected", platform::kVbOK},
      {"adjustments answered No", true, 2, "adjustments", "B6:B8", "Do you want to delete the selected adjustments?",
       platform::kVbNo},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.rows > 0 && IDs(account_).empty()) FillAccount(c.rows);
    const std::string sheet = c.sheet;
    const WorksheetPtr ws = sheet == "account"       ? account_
                            : sheet == "adjustments" ? adjustments_
                                                     : Sheet("wksAccounts");
    Select(ws, c.selection);
    gsCalculatedBook = book_->Name();
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    Ui().ExpectMsgBox(c.message, c.answer);
    if (c.adjustments) {
      EP_ADJDeleteAdjustments();
    } else {
      EP_ASDeleteTransactions(account_);
    }
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(SelectionAddress(), ws->GetRange(c.selection).Address(false, false)) << "the user's selection is back";
    EXPECT_EQ(App().UndoCaption(), caption);
    EXPECT_EQ(gsCalculatedBook, book_->Name());
  }
}

TEST_F(RowCommandsTest, DeletingEveryRowLeavesTheInputRowWithItsAmountSelected) {
  FillAccount(3);
  Select(account_, "C11:C13");
  const auto before = Snapshot();
  Ui().ExpectMsgBox("Do you want to delete the selected transactions?", platform::kVbYes);
  EP_ASDeleteTransactions(account_);
  Ui().Finish();
  EXPECT_EQ(IDs(account_), std::vector<std::string>{});
  EXPECT_EQ(SelectionAddress(), "E11");
  // The row is the table's input row again: styled, with its lists, locked until the next
  // Add gives the table a row with an ID.
  EXPECT_EQ(account_->GetRange("A11").Style(), "TableCell_Grey");
  EXPECT_TRUE(account_->GetRange("A11").Locked());
  for (const char* cell : {"B11", "E11", "H11"}) {
    EXPECT_EQ(account_->GetRange(cell).Style(), "TableCell") << cell;
    EXPECT_TRUE(account_->GetRange(cell).Locked()) << cell;
  }
  ASSERT_TRUE(account_->GetRange("F11").Validation());
  EXPECT_EQ(account_->GetRange("F11").Validation()->formula1, "=lstPeriods");
  EXPECT_EQ(account_->SheetNames().Find("rngSelectable")->RefersToR1C1(), "=FALSE");
  EXPECT_EQ(account_->GetRange("ptrTotalUncleared").Value(), Variant(0.0));
  // The undo inserts the rows back as sheet rows, so the name reaching to the sheet's
  // end gets back the rows it lost.
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

// A filter hides rows inside the selected block: they stay, and only the visible ones go.
TEST_F(RowCommandsTest, DeleteLeavesTheRowsAFilterHides) {
  FillAccount(6);
  account_->Unprotect("");
  account_->Cells(13, static_cast<int>(as_.lColType)).SetConstant(Variant("Accrual"));
  account_->Cells(14, static_cast<int>(as_.lColType)).SetConstant(Variant("Accrual"));
  ProtectSheetByType(account_, shtAccountData);
  Select(account_, "B11");
  EP_ASToggleAutoFilter(account_);
  // The Type column is the filter's second column (Date is its first).
  ASSERT_TRUE(User().SetAutoFilterCriterion(2, "Uncleared").done);
  ASSERT_TRUE(account_->RowHidden(13));
  Select(account_, "B12:B15");
  const auto before = Snapshot();
  Ui().ExpectMsgBox("Do you want to delete the selected transactions?", platform::kVbYes);
  EP_ASDeleteTransactions(account_);
  Ui().Finish();
  EXPECT_EQ(IDs(account_), (std::vector<std::string>{"T1", "T3", "T4", "T6"}));
  EXPECT_EQ(account_->Cells(12, static_cast<int>(as_.lColType)).Text(), "Accrual");
  // The undo puts back exactly the two rows deleted, under the filter as it was.
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

// A row the user changed after filtering, so that the filter no longer matches it, stays
// shown until the filter is applied again. The deletion leaves the filter on and the row
// shown; putting the rows back applies the filter again, and the Undo must still show the
// row as the user had it.
TEST_F(RowCommandsTest, TheUndoOfADeletionShowsAgainTheRowsTheFilterHid) {
  FillAccount(4);
  Select(account_, "B11");
  EP_ASToggleAutoFilter(account_);
  ASSERT_TRUE(User().SetAutoFilterCriterion(2, "Uncleared").done);
  const std::string type = account_->Cells(14, static_cast<int>(as_.lColType)).Address();
  ASSERT_TRUE(User().TypeInto(type, "Accrual").done);
  ASSERT_FALSE(account_->RowHidden(14));
  Select(account_, "B12");
  const auto before = Snapshot();
  Ui().ExpectMsgBox("Do you want to delete the selected transaction?", platform::kVbYes);
  EP_ASDeleteTransactions(account_);
  Ui().Finish();
  EXPECT_FALSE(account_->RowHidden(13));  // the changed row, moved up
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

// More than 2000 separate blocks are deleted block by block from the bottom; Esc answered
// Yes at a poll stops it silently with the rows deleted so far, the sheet's names
// and protection follow, and the Undo entry puts back exactly those rows.
TEST_F(RowCommandsTest, EscInAMassDeletionKeepsWhatWasDeletedAndItsUndo) {
  const long kBlocks = 2003;  // every second row: 2002 gaps
  FillAccount(2 * kBlocks);
  std::vector<platform::Area> areas;
  for (long i = 0; i < kBlocks; ++i) {
    const int r = static_cast<int>(as_.lFirstRow + 1 + 2 * i);
    areas.push_back(platform::Area{r, 2, r, 2});
  }
  account_->Activate();
  platform::Range(account_, areas).Select();
  const auto before = Snapshot();
  System().keyboard.PressAtPoll(1);
  Ui().ExpectMsgBox("Do you want to delete the selected transactions?", platform::kVbYes)
      .ExpectMsgBox("Interrupt deleting rows?", platform::kVbYes);
  EP_ASDeleteTransactions(account_);
  Ui().Finish();
  // The first poll comes at the 2000th selected row from the top, while the 2001st (T4001)
  // is still waiting: the two selected rows below it, T4003 and T4005, are gone.
  const std::vector<std::string> ids = IDs(account_);
  ASSERT_EQ(ids.size(), static_cast<size_t>(2 * kBlocks - 2));
  EXPECT_EQ(ids[4000], "T4001");
  EXPECT_EQ(ids[4001], "T4002");
  EXPECT_EQ(ids[4002], "T4004");
  EXPECT_EQ(ids.back(), "T4006");
  EXPECT_EQ(account_->GetRange("ptrLastAmount").Row(), as_.lFirstRow + static_cast<long>(ids.size()));
  EXPECT_TRUE(account_->ProtectContents());
  EXPECT_EQ(App().UndoCaption(), "&Undo Delete Transactions");
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

// ---------------------------------------------------------------- highlight

TEST_F(RowCommandsTest, HighlightMarksAndClearsTheSelectedRowsInRuns) {
  struct Case {
    const char* what;
    bool adjustments;
    bool mark;
    const char* selection;
    const char* marks;  // the first seven rows afterwards
    size_t actions;     // one per run of adjacent rows
    const char* caption;
  } const kCases[] = {
      {"mark transactions", false, true, "B12:B13,H17", ".xx...x", 2, "&Undo Highlight"},
      {"clear transactions", false, false, "A13:I14", "xx..xxx", 1, "&Undo Remove Highlight from Transactions"},
      {"mark adjustments", true, true, "C7:C8,C10", ".xx.x..", 2, "&Undo Highlight"},
      {"clear adjustments", true, false, "B6,B8", ".x.xxxx", 2, "&Undo Remove Highlight from Adjustments"},
  };
  FillAccount(7);
  FillAdjustments(7);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const WorksheetPtr ws = c.adjustments ? adjustments_ : account_;
    const long first = c.adjustments ? adj_.lFirstRow : as_.lFirstRow;
    const long col = c.adjustments ? adj_.lColHighlighter : as_.lColHighlighter;
    if (!c.mark) {
      ws->Unprotect("");
      ws->Cells(static_cast<int>(first + 1), static_cast<int>(col)).Resize(7, 1).SetConstant(Variant(kMark));
      ProtectSheetByType(ws, c.adjustments ? shtAdjustments : shtAccountData);
    }
    Select(ws, c.selection);
    gsCalculatedBook = book_->Name();
    const auto before = Snapshot();
    if (c.adjustments) {
      EP_AdjHighlighAdjustments(c.mark);
    } else {
      EP_ASHighlighTransactions(account_, c.mark);
    }
    EXPECT_EQ(Marks(ws, first, col, 7), c.marks);
    ASSERT_TRUE(UndoState().mcolActions);
    EXPECT_EQ(UndoState().mcolActions->Count(), static_cast<long>(c.actions));
    for (const auto& action : *UndoState().mcolActions) EXPECT_EQ(action->enType, uaRangeFormulas);
    EXPECT_TRUE(ws->ProtectContents());
    EXPECT_EQ(gsCalculatedBook, book_->Name()) << "marks change no total";
    EXPECT_EQ(App().UndoCaption(), c.caption);
    User().Undo();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
}

TEST_F(RowCommandsTest, HighlightReportsAnEmptyOrMisplacedSelection) {
  struct Case {
    const char* what;
    bool adjustments;
    long rows;
    const char* sheet;
    const char* selection;
    const char* message;
  } const kCases[] = {
      {"empty table", false, 0, "account", "B11", "No transactions exist"},
      {"empty adjustments", true, 0, "adjustments", "B6", "No adjustments exist"},
      {"header", false, 2, "account", "B10", "No transactions selected"},
      {"another sheet", false, 2, "adjustments", "B6", "No transactions selected"},
      {"adjustments from an account sheet", true, 2, "account", "B11", "No adjustments selected"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.rows > 0 && IDs(account_).empty()) {
      FillAccount(c.rows);
      FillAdjustments(c.rows);
    }
    const WorksheetPtr ws = std::string(c.sheet) == "account" ? account_ : adjustments_;
    Select(ws, c.selection);
    const auto before = Snapshot();
    const std::string caption = App().UndoCaption();
    Ui().ExpectMsgBox({c.message, false, platform::kVbOK, platform::kVbCritical, "Velmora Accounts"});
    if (c.adjustments) {
      EP_AdjHighlighAdjustments(true);
    } else {
      EP_ASHighlighTransactions(account_, true);
    }
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(App().UndoCaption(), caption);
  }
}

TEST_F(RowCommandsTest, HighlightSkipsTheRowsAFilterHides) {
  FillAccount(4);
  account_->Unprotect("");
  account_->Cells(12, static_cast<int>(as_.lColType)).SetConstant(Variant("Accrual"));
  ProtectSheetByType(account_, shtAccountData);
  Select(account_, "B11");
  EP_ASToggleAutoFilter(account_);
  ASSERT_TRUE(User().SetAutoFilterCriterion(2, "Uncleared").done);
  Select(account_, "B11:B14");
  EP_ASHighlighTransactions(account_, true);
  EXPECT_EQ(Marks(account_, as_.lFirstRow, as_.lColHighlighter, 4), "x.xx");
}

// The sheet menus reach the commands by number: Highlight (33) marks on both kinds of
// sheet; Remove Highlight clears, from its own entry (32, 31) or the shared one (39).
TEST_F(RowCommandsTest, HighlightMarksAndTheRemoveEntriesClearFromTheMenus) {
  FillAccount(2);
  FillAdjustments(2);
  struct Case {
    const char* sheet;
    long command;
    const char* marks;
    const char* caption;
  } const kCases[] = {
      {"Bank", 33, "xx", "&Undo Highlight"},
      {"Bank", 32, "..", "&Undo Remove Highlight from Transactions"},
      {"Bank", 33, "xx", "&Undo Highlight"},
      {"Bank", 39, "..", "&Undo Remove Highlight from Transactions"},
      {"Adjustments", 33, "xx", "&Undo Highlight"},
      {"Adjustments", 31, "..", "&Undo Remove Highlight from Adjustments"},
      {"Adjustments", 33, "xx", "&Undo Highlight"},
      {"Adjustments", 39, "..", "&Undo Remove Highlight from Adjustments"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.sheet) + " " + std::to_string(c.command));
    const bool adjustments = std::string(c.sheet) == "Adjustments";
    ASSERT_TRUE(User().ActivateSheet(c.sheet).done);
    ASSERT_TRUE(User().SelectRange(adjustments ? "C6:C7" : "D11:D12").done);
    RunCommand(c.command);
    const WorksheetPtr ws = adjustments ? adjustments_ : account_;
    EXPECT_EQ(Marks(ws, adjustments ? adj_.lFirstRow : as_.lFirstRow,
                    adjustments ? adj_.lColHighlighter : as_.lColHighlighter, 2),
              c.marks);
    EXPECT_EQ(App().UndoCaption(), c.caption);
  }
}

// ---------------------------------------------------------------- a book without its Adjustments sheet

TEST_F(RowCommandsTest, AdjustmentsCommandsReportABookWithoutItsAdjustmentsSheet) {
  struct Case {
    const char* what;
    std::function<void()> run;
  } const kCases[] = {
      {"delete", [] { EP_ADJDeleteAdjustments(); }},
      {"highlight", [] { EP_AdjHighlighAdjustments(true); }},
      {"AutoFilter", [] { EP_AdjToggleAutoFilter(); }},
  };
  Select(account_, "B11");
  gwksAdjustments = nullptr;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Ui().ExpectMsgBox({"This Accounts Book is corrupt.\r\n(the Adjustments sheet is missing)", false, platform::kVbOK,
                       platform::kVbCritical, "Velmora Accounts"});
    c.run();
    Ui().Finish();
  }
  gwksAdjustments = adjustments_;
}

// ---------------------------------------------------------------- AutoFilter

TEST_F(RowCommandsTest, AutoFilterCoversDateToCommentsAndSwitchesOffAgain) {
  struct Case {
    bool adjustments;
    long rows;
    platform::Area range;  // header row and data rows, Date to Comments
  } const kCases[] = {
      {false, 0, {10, 2, 10, 8}},
      {false, 3, {10, 2, 13, 8}},
      {true, 2, {5, 2, 7, 7}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.adjustments ? "adjustments" : "account");
    if (c.rows > 0) (c.adjustments ? FillAdjustments(c.rows) : FillAccount(c.rows));
    const WorksheetPtr ws = c.adjustments ? adjustments_ : account_;
    Select(ws, "A1");
    const auto before = Snapshot();
    c.adjustments ? EP_AdjToggleAutoFilter() : EP_ASToggleAutoFilter(account_);
    ASSERT_NE(ws->AutoFilter(), nullptr);
    EXPECT_EQ(ws->AutoFilter()->range, c.range);
    EXPECT_TRUE(ws->ProtectContents());
    c.adjustments ? EP_AdjToggleAutoFilter() : EP_ASToggleAutoFilter(account_);
    EXPECT_EQ(ws->AutoFilter(), nullptr);
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace velmora
