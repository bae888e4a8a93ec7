// The Add Category command with its editor and the replacement dialog scripted: renames
// (a swap among them), a deletion and an addition applied to both category tables, the
// transactions, the adjustments and the budget amounts; Cancel anywhere writes nothing;
// Undo gives back the book as it was.
#include "transactions/add_category.h"

#include "income/FISCatDelete.h"
#include "income/category_command_test_support.h"
#include "platform/forms/ui_driver.h"
#include "transactions/entry_points.h"

namespace velmora {
namespace {

using platform::Variant;
using Strings = std::vector<std::string>;

class AddCategoryTest : public CategoryCommandTest {
 protected:
  // Renames the item `from` of the editor to `to`.
  void Rename(const std::string& from, const std::string& to) {
    Ui().Select("lsvCats", from).Click("cmdEdit").EditLabel("lsvCats", to);
  }
  void Run() {
    ws_->Activate();
    EP_ASAddCategory();
    Ui().Finish();
  }
};

TEST_F(AddCategoryTest, RenamesASwapADeletionAndAnAdditionReachEveryUseAndUndoGivesTheBookBack) {
  const TBookState before = Take();
  Ui().ExpectDialog("Add/Edit Categories");
  Rename("Food", "X");  // Food and Rent swap their captions
  Rename("Rent", "Food");
  Rename("X", "Rent");
  Rename("Car", "Transport");
  Ui().Select("lsvCats", "Salary").Click("cmdDelete").Click("cmdAdd").EditLabel("lsvCats", "Gifts").Click("cmdOK");
  // Salary's replacement is offered under the new captions; the row that was Food, now
  // Rent, takes it.
  Ui().ExpectDialog("Confirm Deleteting Category")
      .Inspect([](platform::Form& form) {
        auto& frm = dynamic_cast<FISCatDelete&>(form);
        EXPECT_EQ(frm.lblCatName->Caption(), "Salary");
        Strings list;
        for (int i = 0; i < frm.cboReplace->ListCount(); ++i) list.push_back(frm.cboReplace->List(i));
        EXPECT_EQ(list, (Strings{"Unallocated", "Rent", "Food", "Transport", "Gifts"}));
      })
      .Select("cboReplace", "Rent")
      .Click("cmdConfirm");
  Run();

  // Salary's transactions keep the caption they were given: the rename of the old Rent
  // to Food does not take them along.
  EXPECT_EQ(AccountCategories(), (Strings{"Rent", "Food", "Rent", "Rent", "Transport"}));
  EXPECT_EQ(AdjustmentCategories(), (Strings{"Rent", "Food", "Transport", "Rent"}));
  const Strings table = {"Income", "Rent", "Food", "Transport", "Total", "Gifts", "Unallocated"};
  EXPECT_EQ(TableCaptions(gwksIncStat), table);
  EXPECT_EQ(TableCaptions(gwksBudgets), table);
  EXPECT_EQ(BudgetOf("Rent"), std::make_pair(Variant(600.0), Variant(570.5)));
  EXPECT_EQ(BudgetOf("Food").first, Variant());
  EXPECT_EQ(BudgetOf("Transport"), std::make_pair(Variant(30.0), Variant(12.25)));
  EXPECT_EQ(gsCalculatedBook, "");

  ASSERT_EQ(App().UndoCaption().rfind("&Undo ", 0), 0u) << App().UndoCaption();
  User().Undo();
  EXPECT_EQ(ChangesSince(before), Strings{});
}

TEST_F(AddCategoryTest, CancelOrNoChangeWritesNothing) {
  const TBookState before = Take();
  Ui().ExpectDialog("Add/Edit Categories").Click("cmdAdd").EditLabel("lsvCats", "Gifts").Click("cmdCancel");
  Run();
  EXPECT_EQ(ChangesSince(before), Strings{});

  // OK without a change (a rename taken back by the editor's undo) writes nothing either.
  Ui().ExpectDialog("Add/Edit Categories");
  Rename("Food", "Groceries");
  Ui().Click("cmdUndo").Click("cmdOK");
  Run();
  EXPECT_EQ(ChangesSince(before), Strings{});

  // The captions added and changed in the same use of the editor are discarded too.
  Ui().ExpectDialog("Add/Edit Categories");
  Rename("Food", "Groceries");
  Ui().Select("lsvCats", "Car").Click("cmdDelete").Click("cmdAdd").EditLabel("lsvCats", "Gifts").Click("cmdOK");
  Ui().ExpectDialog("Confirm Deleteting Category").Click("cmdCancel");
  Run();
  EXPECT_EQ(ChangesSince(before), Strings{});
}

// Cancel in the editor offers no Undo entry, also when the recording of an earlier Add
// Category is still held: offering that one again would roll it back over the book as it
// stands now.
TEST_F(AddCategoryTest, CancelDoesNotOfferTheEarlierUndoAgain) {
  Ui().ExpectDialog("Add/Edit Categories").Click("cmdAdd").EditLabel("lsvCats", "Gifts").Click("cmdOK");
  Run();
  ASSERT_EQ(App().UndoCaption().rfind("&Undo ", 0), 0u) << App().UndoCaption();

  App().OnUndo("", "");  // the host drops its entry when the user runs a command
  const TBookState before = Take();
  Ui().ExpectDialog("Add/Edit Categories").Click("cmdCancel");
  Run();
  EXPECT_EQ(ChangesSince(before), Strings{});
  EXPECT_EQ(App().UndoCaption(), "Can't Undo");
}

TEST_F(AddCategoryTest, AChangeOfLetterCaseAloneIsARename) {
  Ui().ExpectDialog("Add/Edit Categories");
  Rename("Food", "food");
  Ui().Click("cmdOK");
  Run();
  EXPECT_EQ(AccountCategories(), (Strings{"food", "Rent", "food", "Salary", "Car"}));
  EXPECT_EQ(AdjustmentCategories()[0], "food");
  EXPECT_EQ(TableCaptions(gwksBudgets)[2], "food");
  EXPECT_EQ(BudgetOf("food"), std::make_pair(Variant(100.0), Variant(90.5)));
}

TEST_F(AddCategoryTest, TheFirstCategoryOfAnEmptyTableTakesThePlaceholdersRow) {
  ASSERT_TRUE(bBUWriteISCategories(Categories({{rtNone, ""}, {rtUnallocated, "Unallocated"}}), 0));
  Ui().ExpectDialog("Add/Edit Categories").Click("cmdAdd").EditLabel("lsvCats", "Food").Click("cmdOK");
  Run();
  EXPECT_EQ(TableCaptions(gwksIncStat), (Strings{"Food", "Unallocated"}));

  // Deleting it again (used: a replacement is asked) leaves the placeholder.
  Ui().ExpectDialog("Add/Edit Categories").Select("lsvCats", "Food").Click("cmdDelete").Click("cmdOK");
  Ui().ExpectDialog("Confirm Deleteting Category").Click("cmdConfirm");
  Run();
  EXPECT_EQ(TableCaptions(gwksIncStat), (Strings{"", "Unallocated"}));
  EXPECT_EQ(AccountCategories(), (Strings{"", "Rent", "", "Salary", "Car"}));
}

}  // namespace
}  // namespace velmora
