// Deleting categories from the Income Statement or the Budgets sheet, and the replacement
// dialog, with the user's answers scripted: the uses of a deleted category (account rows,
// adjustment sides in any letter case) and its budget amounts and actuals land in the
// chosen replacement, Cancel changes nothing, and Undo gives back the book as it was.
#include "income/category_delete.h"

#include <functional>

#include "breakdown/services.h"
#include "foundation/errors.h"
#include "income/FISCatDelete.h"
#include "income/category_command_test_support.h"
#include "income/entry_points.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"
#include "transactions/services.h"

namespace velmora {
namespace {

using platform::Variant;
using Strings = std::vector<std::string>;

TEST(FISCatDeleteTest, TheAnswerIsTheChosenRowsIndexNeverACaptionLookup) {
  // A group header and the category being deleted share captions with categories that
  // stay; whichever row the user picks, the answer is that row's own entry.
  auto cats = Categories({{rtHeader, "Food"},
                          {rtItem, "Rent"},
                          {rtItem, "Food"},
                          {rtItem, "rent"},
                          {rtTotal1, "Total"},
                          {rtUnallocated, "Unallocated"}});
  FISCatDelete frm;
  frm.SetReplaceCats(cats, {2});
  ASSERT_EQ(frm.cboReplace->ListCount(), 3);
  EXPECT_EQ(frm.cboReplace->List(0), "Unallocated");
  EXPECT_EQ(frm.cboReplace->List(1), "Food");
  EXPECT_EQ(frm.cboReplace->List(2), "rent");
  EXPECT_EQ(frm.lReplaceTo(), 6);  // the first row is selected: Unallocated
  frm.cboReplace->SetListIndex(1);
  EXPECT_EQ(frm.lReplaceTo(), 3);
  frm.cboReplace->SetListIndex(2);
  EXPECT_EQ(frm.lReplaceTo(), 4);

  // Every category deleted: only Unallocated is left to choose.
  frm.SetReplaceCats(cats, {2, 3, 4});
  EXPECT_EQ(frm.cboReplace->ListCount(), 1);
  EXPECT_EQ(frm.lReplaceTo(), 6);
}

TEST(FISCatDeleteTest, TheInformationTellsHowTheCategoryIsUsed) {
  struct Case {
    long uses, accounts;
    bool more;
    const char* info;
    const char* prompt;
  } const kCases[] = {
      {12, 3, true, "is used 12 times on 3 accounts", "All the occurrences will be replaced with:"},
      {1, 1, false, "is used 1 time on 1 account", "All the occurrences will be replaced with:"},
      {0, 0, true, "is used on the Budgets sheet", "Its budget amounts will be added to:"},
  };
  FISCatDelete frm;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.info);
    frm.SetInfo("Food", c.uses, c.accounts, c.more);
    EXPECT_EQ(frm.lblCatName->Caption(), "Food");
    EXPECT_EQ(frm.lblInfoTimes->Caption(), c.info);
    EXPECT_EQ(frm.lblOccurrences->Caption(), c.prompt);
    EXPECT_EQ(frm.cmdAll->Visible(), c.more);
    EXPECT_TRUE(frm.cmdConfirm->Enabled());
  }
}

class DeleteCategoriesTest : public CategoryCommandTest {
 protected:
  // Selects the category rows (1 = the first row below the header) of the sheet, made
  // the active one, and runs the command.
  void DeleteRows(const std::shared_ptr<platform::Worksheet>& ws, long lFirst, long lLast) {
    ws->Activate();
    glSheetType = ws == gwksIncStat ? shtIncomeStatement : shtBudgets;
    const long lHeader = ws->GetRange("ptrColumnCategories").Row();
    ws->GetRange(ws->Cells(lHeader + lFirst, 2), ws->Cells(lHeader + lLast, 2)).Select();
    EP_ISDeleteCategories();
    Ui().Finish();
  }
};

TEST_F(DeleteCategoriesTest, UsesBudgetAndActualLandInTheReplacementAndUndoGivesTheBookBack) {
  const TBookState before = Take();
  Ui().ExpectMsgBox("Are you sure you want to delete this category?", platform::kVbYes)
      .ExpectDialog("Confirm Deleteting Category")
      .Inspect([](platform::Form& form) {
        auto& frm = dynamic_cast<FISCatDelete&>(form);
        EXPECT_EQ(frm.lblCatName->Caption(), "Food");
        // Two account rows (one written "FOOD") and one adjustment side.
        EXPECT_EQ(frm.lblInfoTimes->Caption(), "is used 3 times on 2 accounts");
        EXPECT_FALSE(frm.cmdAll->Visible());
        EXPECT_EQ(frm.cboReplace->ListCount(), 4);  // Unallocated, Salary, Rent, Car
      })
      .Select("cboReplace", "Rent")
      .Click("cmdConfirm");
  DeleteRows(gwksIncStat, 3, 3);

  EXPECT_EQ(AccountCategories(), (Strings{"Rent", "Rent", "Rent", "Salary", "Car"}));
  EXPECT_EQ(AdjustmentCategories(), (Strings{"Rent", "Rent", "Car", "Salary"}));
  const Strings table = {"Income", "Salary", "Rent", "Car", "Total", "Unallocated"};
  EXPECT_EQ(TableCaptions(gwksIncStat), table);
  EXPECT_EQ(TableCaptions(gwksBudgets), table);
  EXPECT_EQ(BudgetOf("Rent"), std::make_pair(Variant(100.0), Variant(90.5)));
  EXPECT_EQ(BudgetOf("Car"), std::make_pair(Variant(30.0), Variant(12.25)));
  // The row that took the deleted row's place is selected.
  const long lHeader = gwksIncStat->GetRange("ptrColumnCategories").Row();
  EXPECT_EQ(App().GetSelection().AsRange().Address(), gwksIncStat->Cells(lHeader + 3, 1).Address());
  EXPECT_TRUE(gwksIncStat->ProtectContents());

  ASSERT_EQ(App().UndoCaption().rfind("&Undo ", 0), 0u) << App().UndoCaption();
  User().Undo();
  EXPECT_EQ(ChangesSince(before), Strings{});
}

TEST_F(DeleteCategoriesTest, ConfirmAllGivesTheLaterCategoriesTheSameReplacement) {
  const TBookState before = Take();
  // The header, Salary, Food and Rent on the Budgets sheet: one question for Salary, the
  // first category; Food and Rent follow its answer without a dialog.
  Ui().ExpectMsgBox("Are you sure you want to delete these rows (including 3 categories)?", platform::kVbYes)
      .ExpectDialog("Confirm Deleteting Category")
      .Inspect([](platform::Form& form) {
        auto& frm = dynamic_cast<FISCatDelete&>(form);
        EXPECT_EQ(frm.lblCatName->Caption(), "Salary");
        EXPECT_EQ(frm.lblInfoTimes->Caption(), "is used 2 times on 2 accounts");
        EXPECT_TRUE(frm.cmdAll->Visible());
        EXPECT_EQ(frm.cboReplace->ListCount(), 2);  // Unallocated, Car
      })
      .Select("cboReplace", "Car")
      .Click("cmdAll");
  DeleteRows(gwksBudgets, 1, 4);

  EXPECT_EQ(AccountCategories(), (Strings{"Car", "Car", "Car", "Car", "Car"}));
  EXPECT_EQ(AdjustmentCategories(), (Strings{"Car", "Car", "Car", "Car"}));
  EXPECT_EQ(TableCaptions(gwksIncStat), (Strings{"Car", "Total", "Unallocated"}));
  EXPECT_EQ(BudgetOf("Car"), std::make_pair(Variant(630.0), Variant(582.75)));
  User().Undo();
  EXPECT_EQ(ChangesSince(before), Strings{});
}

TEST_F(DeleteCategoriesTest, CancelInALaterDialogChangesNothing) {
  const TBookState before = Take();
  Ui().ExpectMsgBox("Are you sure you want to delete these 2 categories?", platform::kVbYes)
      .ExpectDialog("Confirm Deleteting Category")
      .Select("cboReplace", "Car")
      .Click("cmdConfirm")
      .ExpectDialog("Confirm Deleteting Category")
      .Inspect([](platform::Form& form) {
        auto& frm = dynamic_cast<FISCatDelete&>(form);
        EXPECT_EQ(frm.lblCatName->Caption(), "Rent");
        EXPECT_EQ(frm.cboReplace->Text(), "Car");  // the previous choice stays selected
        EXPECT_FALSE(frm.cmdAll->Visible());       // the last row
      })
      .Click("cmdCancel");
  DeleteRows(gwksIncStat, 3, 4);
  EXPECT_EQ(ChangesSince(before), Strings{});
}

TEST_F(DeleteCategoriesTest, RowsOfOtherTypesGoWithoutADialogAndNoGoesNowhere) {
  // No: nothing changes.
  const TBookState before = Take();
  Ui().ExpectMsgBox("Are you sure you want to delete this row?", platform::kVbNo);
  DeleteRows(gwksIncStat, 6, 6);
  EXPECT_EQ(ChangesSince(before), Strings{});

  // Yes: the subtotal goes, no transaction changes.
  Ui().ExpectMsgBox("Are you sure you want to delete this row?", platform::kVbYes);
  DeleteRows(gwksIncStat, 6, 6);
  EXPECT_EQ(TableCaptions(gwksBudgets), (Strings{"Income", "Salary", "Food", "Rent", "Car", "Unallocated"}));
  EXPECT_EQ(AccountCategories(), (Strings{"Food", "Rent", "FOOD", "Salary", "Car"}));

  // The Unallocated row cannot be deleted.
  Ui().ExpectMsgBox("Please select a row between the table header and \"Unallocated\", that you wish to delete");
  DeleteRows(gwksIncStat, 6, 6);
}

// A Delete Categories that ends without a change (No at the question, a selection off the
// rows) offers no Undo entry. The recording of an earlier Delete Categories is still held;
// offering it again would roll that one back over whatever the book holds now.
TEST_F(DeleteCategoriesTest, AnEndWithoutAChangeDoesNotOfferTheEarlierUndoAgain) {
  Ui().ExpectMsgBox("Are you sure you want to delete this row?", platform::kVbYes);
  DeleteRows(gwksIncStat, 6, 6);
  ASSERT_EQ(App().UndoCaption(), sUndoCaption(14));

  struct Case {
    const char* name;
    long lRow;  // the category row selected (1 = the first below the header)
    const char* message;
    int answer;
  };
  const Case cases[] = {
      {"No at the question", 2, "Are you sure you want to delete this category?", platform::kVbNo},
      {"the Unallocated row", 6,
       "Please select a row between the table header and \"Unallocated\", that you wish to delete", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App().OnUndo("", "");  // the host drops its entry when the user runs a command
    const TBookState before = Take();
    Ui().ExpectMsgBox(c.message, c.answer);
    DeleteRows(gwksIncStat, c.lRow, c.lRow);
    EXPECT_EQ(ChangesSince(before), Strings{});
    EXPECT_EQ(App().UndoCaption(), "Can't Undo");
  }
}

// Asking for the replacements and writing them are one procedure to the user and to the
// error log: a failure in either half is shown under that procedure's name.
TEST_F(DeleteCategoriesTest, AFailureInEitherHalfIsShownUnderTheDeletionsName) {
  struct Case {
    const char* label;
    std::function<void()> break_step;
    bool asks;  // the replacement dialog is shown before the failure
  };
  const Case kCases[] = {
      {"collecting the uses",
       [] {
         gTransactionServices.bASCollectTransactions = [](const std::shared_ptr<CAccount>&,
                                                          CollectionPtr<CTransaction>&, long, const TCollectFilter&,
                                                          const CollectionPtr<CISCategory>&) -> bool {
           Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
         };
       },
       false},
      {"telling the Breakdowns",
       [] {
         gBreakdownServices.bBDReplaceCategoryOnBreakdowns = [](const std::string&, const std::string&) -> bool {
           Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
         };
       },
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    c.break_step();
    Ui().ExpectMsgBox("Are you sure you want to delete this category?", platform::kVbYes);
    if (c.asks) Ui().ExpectDialog("Confirm Deleteting Category").Click("cmdConfirm");
    Ui().ExpectMsgBox("Invalid procedure call or argument (enISDeleteCategories)");
    DeleteRows(gwksIncStat, 3, 3);
    gTransactionServices.bASCollectTransactions = {};
    gBreakdownServices.bBDReplaceCategoryOnBreakdowns = {};
  }
}

}  // namespace
}  // namespace velmora
