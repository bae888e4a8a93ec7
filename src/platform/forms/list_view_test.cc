/*
 * Tests in-place label editing and item bookkeeping of ListView through EditorForm, a small form
 * whose handlers log what they see. Its AfterLabelEdit handler refuses a text another item already
 * has, and its end hook removes an item left empty, so the logs show the order of events:
 * AfterLabelEdit sees the old text and LabelEditEnded sees the final one. The other tests cover
 * items keeping identity across insert and remove, host error numbers, events raised only by user
 * actions, and when the scroll bar appears.
 */
#include "platform/forms/list_view.h"

#include <gtest/gtest.h>

#include "platform/forms/form.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

// A category editor in miniature: refuses duplicates in AfterLabelEdit and removes items
// left empty once the edit has ended, as a dialog with an end-of-edit hook does.
class EditorForm : public Form {
 public:
  EditorForm() : Form("FEditor", "Editor") {
    lsvCats.AddColumn("");
    // Manual, so a second click starts no edit; the tests begin edits with StartLabelEdit.
    lsvCats.SetLabelEdit(LabelEditMode::kManual);
    lsvCats.AddItem("Food", "old1");
    lsvCats.AddItem("Rent", "old2");
    lsvCats.OnAfterLabelEdit = [this](bool& cancel, std::string& new_text) {
      // The item still shows its old text here, so the accepted case logs
      // "after(Food->Groceries)".
      log += "after(" + lsvCats.SelectedItem()->Text() + "->" + new_text + ")";
      for (int i = 1; i <= lsvCats.ItemCount(); ++i) {
        ListItem& other = lsvCats.Item(i);
        // Skips the edited item itself, so keeping an item's own text is not a duplicate; "Rent"
        // typed over Food matches item 2 and cancels.
        if (&other != lsvCats.EditedItem() && other.Text() == new_text) cancel = true;
      }
    };
    lsvCats.OnLabelEditEnded = [this] {
      log += "ended(" + lsvCats.SelectedItem()->Text() + ")";
      // Runs once the list has applied or refused the text, so an item left empty (as after Esc on
      // a new item) is removed here; the edited item is the selected one in these tests.
      if (lsvCats.SelectedItem()->Text().empty()) lsvCats.RemoveItem(lsvCats.SelectedItem()->Index());
    };
  }
  // A member initializer runs before the constructor body, so lsvCats already exists when the body
  // adds its column and items.
  ListView& lsvCats = AddControl<ListView>("lsvCats");
  std::string log;
};

TEST(ListViewTest, LabelEditAppliesTheTextAfterTheHandlerAndNotifiesTheEnd) {
  struct Case {
    const char* label;
    const char* new_text;
    const char* expected_text;
    const char* expected_log;
  };
  // In the refused case "Rent" is item 2's text, so the handler cancels, Food keeps its text, and
  // LabelEditEnded still fires and logs "Food".
  const Case kCases[] = {
      {"accepted", "Groceries", "Groceries", "after(Food->Groceries)ended(Groceries)"},
      {"refused duplicate", "Rent", "Food", "after(Food->Rent)ended(Food)"},
  };
  for (const auto& c : kCases) {
    // A fresh form for each case, so the log and texts do not carry over.
    EditorForm form;
    // StartLabelEdit edits the selected item, so one must be selected first.
    form.lsvCats.SetSelectedItem(&form.lsvCats.Item(1));
    ASSERT_TRUE(form.lsvCats.StartLabelEdit()) << c.label;
    form.lsvCats.EndLabelEdit(c.new_text);
    EXPECT_EQ(form.lsvCats.Item(1).Text(), c.expected_text) << c.label;
    EXPECT_EQ(form.log, c.expected_log) << c.label;
    EXPECT_FALSE(form.lsvCats.EditingLabel()) << c.label;
  }
}

TEST(ListViewTest, EscEndsTheEditWithoutAfterLabelEditAndTheEndHookSeesTheEmptyItem) {
  EditorForm form;
  ListItem& added = form.lsvCats.AddItem("");
  added.SetSelected(true);
  form.lsvCats.StartLabelEdit();
  // Esc raises no AfterLabelEdit, so the log holds only the end hook, which removes the empty item
  // 3.
  form.lsvCats.CancelLabelEdit();
  EXPECT_EQ(form.log, "ended()");
  EXPECT_EQ(form.lsvCats.ItemCount(), 2) << "the end hook removed the empty item";
  EXPECT_EQ(form.lsvCats.SelectedItem(), &form.lsvCats.Item(2)) << "the new last item took the selection";
}

TEST(ListViewTest, BeforeLabelEditCanRefuseAndEditsNeedASelectedItem) {
  EditorForm form;
  int number = 0;
  try {
    // A fresh EditorForm has no selected item, so this raises HostError 5.
    form.lsvCats.StartLabelEdit();
  } catch (const HostError& error) {
    number = error.Number();
  }
  EXPECT_EQ(number, 5);
  // The handler cancels, so the edit does not start and nothing is being edited.
  form.lsvCats.OnBeforeLabelEdit = [](bool& cancel) { cancel = true; };
  form.lsvCats.Item(2).SetSelected(true);
  EXPECT_FALSE(form.lsvCats.StartLabelEdit());
  EXPECT_FALSE(form.lsvCats.EditingLabel());
}

TEST(ListViewTest, ItemsKeepIdentityKeysAndSelectionAcrossInsertAndRemove) {
  EditorForm form;
  ListView& view = form.lsvCats;
  ListItem& rent = view.Item(2);
  rent.SetSelected(true);
  // Inserting at 1 moves Food to 2 and Rent to 3; the reference `rent` stays valid.
  view.AddItem("Salary", "old7", 1);
  EXPECT_EQ(rent.Index(), 3);
  EXPECT_EQ(view.FindKey("old7")->Index(), 1);
  EXPECT_EQ(view.SelectedItem(), &rent);
  view.Item(1).SetSelected(true);
  EXPECT_FALSE(rent.Selected()) << "single selection";
  view.RemoveItem(1);  // the selected one: the item now at its place takes the selection
  EXPECT_EQ(view.SelectedItem()->Text(), "Food");

  struct Case {
    const char* label;
    std::function<void()> action;
    int number;
  };
  // "old1" is Food's key; 9 is past Count + 1 = 4; items start at 1; only 2 items remain for the
  // remove.
  const Case kCases[] = {
      {"duplicate key", [&] { view.AddItem("x", "old1"); }, 35602},
      {"insert past the end", [&] { view.AddItem("x", "", 9); }, 35600},
      {"item 0", [&] { view.Item(0); }, 35600},
      {"remove missing", [&] { view.RemoveItem(3); }, 35600},
  };
  for (const auto& c : kCases) {
    // Stays 0 when nothing is thrown, so a missing error fails the check.
    int number = 0;
    try {
      c.action();
    } catch (const HostError& error) {
      number = error.Number();
    }
    EXPECT_EQ(number, c.number) << c.label;
  }
  view.AddItem("a", "");
  view.AddItem("b", "");  // empty keys may repeat
  EXPECT_EQ(view.ItemCount(), 4);
}

TEST(ListViewTest, UserClicksAndTicksRaiseEventsCodeDoesNot) {
  EditorForm form;
  ListView& view = form.lsvCats;
  view.SetCheckboxes(true);
  std::string log;
  view.OnItemClick = [&](ListItem& item) { log += "click " + item.Text() + ";"; };
  view.OnItemCheck = [&](ListItem& item) { log += "check " + item.Text() + ";"; };
  // Checks and selection set by code raise no events, so the log stays empty.
  view.Item(1).SetChecked(true);
  view.Item(2).SetSelected(true);
  EXPECT_EQ(log, "");
  view.ClickItem(view.Item(1));
  view.CheckItem(view.Item(2), false);
  EXPECT_EQ(log, "click Food;check Rent;");
  EXPECT_FALSE(view.Item(2).Checked());
}

TEST(ListViewTest, ScrollBarShowsWhenItemsOutgrowTheWindow) {
  EditorForm form;
  ListView& view = form.lsvCats;
  view.SetHeight(1200);
  int rows = view.VisibleRowCount();
  ASSERT_GT(rows, 2);
  while (view.ItemCount() < rows) view.AddItem("x");
  EXPECT_FALSE(view.VerticalScrollBarShown());
  view.AddItem("one more");
  EXPECT_TRUE(view.VerticalScrollBarShown());
}

}  // namespace
}  // namespace platform
