/*
 * Tests the standard controls through small forms that count or record the events each control
 * raises. Each test builds a fresh form, drives a control from code or through the form's
 * simulated keys, and checks both the resulting state and how many events fired, so a missed or
 * doubled event fails as surely as a wrong value. HostError numbers are read back through
 * ErrorNumber.
 */
#include "platform/forms/controls.h"

#include <gtest/gtest.h>

#include "platform/forms/form.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

// A form with one control of each list kind and counters for their events.
class ListForm : public Form {
 public:
  // The controls already exist here because members initialize in declaration order before the
  // body runs, so wiring the handlers and then adding rows works; AddItem raises no event, so
  // every counter starts each test at 0.
  ListForm() : Form("FLists", "Lists") {
    cboType.OnClick = [this] { ++combo_clicks; };
    cboType.OnChange = [this] { ++combo_changes; };
    lstItems.OnClick = [this] { ++list_clicks; };
    for (const char* text : {"Banking", "Credit card", "Manual"}) {
      cboType.AddItem(text);
      lstItems.AddItem(text);
    }
  }
  ComboBox& cboType = AddControl<ComboBox>("cboType");
  ListBox& lstItems = AddControl<ListBox>("lstItems");
  int combo_clicks = 0;
  int combo_changes = 0;
  int list_clicks = 0;
};

// Runs the action and returns the number of the HostError it raises, or 0 when it raises none; any
// other exception propagates and fails the test.
int ErrorNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const HostError& error) {
    return error.Number();
  }
  return 0;
}

TEST(ListControlTest, ListIndexByCodeRaisesClickOnlyWhenItChanges) {
  ListForm form;
  form.cboType.SetListIndex(1);
  // The same index again raises no second Click, so combo_clicks stays at 1.
  form.cboType.SetListIndex(1);
  form.lstItems.SetListIndex(2);
  EXPECT_EQ(form.combo_clicks, 1);
  EXPECT_EQ(form.list_clicks, 1);
  EXPECT_EQ(form.cboType.Text(), "Credit card");
  EXPECT_EQ(form.lstItems.Text(), "Manual");
  EXPECT_EQ(form.combo_changes, 0) << "picking an item is a Click, not a Change";
}

TEST(ListControlTest, SilentSelectionRaisesNoClickAndIgnoresIndexesOutsideTheList) {
  ListForm form;
  struct Case {
    const char* label;
    int index;
    int expected;
  };
  // ListCount is 3, so index 3 is past the end; out-of-range indexes here select nothing instead
  // of raising an error.
  const Case kCases[] = {{"inside", 2, 2}, {"none", -1, -1}, {"past the end", 3, -1}, {"below -1", -5, -1}};
  for (const auto& c : kCases) {
    // Each case starts from row 0, so an expected -1 shows a real move to no row; the Click this
    // line may raise is cleared on the next line.
    form.cboType.SetListIndex(0);
    form.combo_clicks = 0;
    form.cboType.SetListIndexSilently(c.index);
    EXPECT_EQ(form.cboType.ListIndex(), c.expected) << c.label;
    EXPECT_EQ(form.combo_clicks, 0) << c.label;
  }
}

TEST(ListControlTest, BadIndexesRaiseTheHostErrors) {
  ListForm form;
  // Three rows give a valid range of -1 .. 2, so 3 and -2 both raise 380.
  EXPECT_EQ(ErrorNumber([&] { form.cboType.SetListIndex(3); }), 380);
  EXPECT_EQ(ErrorNumber([&] { form.cboType.SetListIndex(-2); }), 380);
  EXPECT_EQ(ErrorNumber([&] { form.lstItems.List(3); }), 381);
  EXPECT_EQ(ErrorNumber([&] { form.lstItems.RemoveItem(7); }), 5);
  EXPECT_EQ(ErrorNumber([&] { form.lstItems.AddItem("x", 9); }), 5);
}

TEST(ListControlTest, CurrentRowFollowsItsItemWhenRowsAreAddedOrRemoved) {
  ListForm form;
  form.lstItems.SetListIndex(1);  // "Credit card"
  // Inserting before the current row shifts it from 1 to 2; the removal below shifts it back, and
  // neither shift raises Click.
  form.lstItems.AddItem("First", 0);
  EXPECT_EQ(form.lstItems.ListIndex(), 2);
  form.lstItems.RemoveItem(0);
  EXPECT_EQ(form.lstItems.ListIndex(), 1);
  EXPECT_EQ(form.lstItems.Text(), "Credit card");
  form.lstItems.RemoveItem(1);
  EXPECT_EQ(form.lstItems.ListIndex(), -1) << "removing the current row leaves none current";
  form.lstItems.Clear();
  EXPECT_EQ(form.lstItems.ListCount(), 0);
  EXPECT_EQ(form.list_clicks, 1) << "only the first selection clicked";
}

TEST(ListControlTest, SeveralColumnsAndItemData) {
  ListForm form;
  form.lstItems.SetColumnCount(2);
  form.lstItems.SetList(0, 1, "1001");
  form.lstItems.SetItemData(0, 42);
  EXPECT_EQ(form.lstItems.List(0, 1), "1001");
  // Row 1 never had its second column set, so it reads as empty.
  EXPECT_EQ(form.lstItems.List(1, 1), "");
  EXPECT_EQ(form.lstItems.ItemData(0), 42);
  // Column 2 is beyond a two-column list and raises 381, as a bad row does.
  EXPECT_EQ(ErrorNumber([&] { form.lstItems.SetList(0, 2, "x"); }), 381);
}

TEST(ComboBoxTest, TextDependsOnTheStyle) {
  ListForm form;
  // Editable combo: free text, and the current row follows an equal item.
  form.cboType.SetText("manual");
  EXPECT_EQ(form.cboType.ListIndex(), 2);
  EXPECT_EQ(form.combo_changes, 1);
  EXPECT_EQ(form.combo_clicks, 0);
  form.cboType.SetText("Savings");
  EXPECT_EQ(form.cboType.ListIndex(), -1);
  EXPECT_EQ(form.cboType.Text(), "Savings");

  // Drop-down list: the text is the current item's; setting it selects (Click).
  form.cboType.SetStyle(ComboStyle::kDropdownList);
  // With no current row, a drop-down list shows empty text even though the edit text was Savings.
  EXPECT_EQ(form.cboType.Text(), "");
  form.cboType.SetText("Banking");
  EXPECT_EQ(form.cboType.ListIndex(), 0);
  // combo_clicks was still 0 after the editable part, so this single Click comes from SetText.
  EXPECT_EQ(form.combo_clicks, 1);
  EXPECT_EQ(ErrorNumber([&] { form.cboType.SetText("Savings"); }), 383);
  form.cboType.Clear();
  EXPECT_EQ(form.cboType.Text(), "");
}

TEST(ListBoxTest, MultiSelectKeepsASelectionPerRowAndClicksOnEachChange) {
  ListForm form;
  form.lstItems.SetMultiSelect(MultiSelectMode::kSimple);
  form.lstItems.SetSelected(0, true);
  form.lstItems.SetSelected(2, true);
  // Selecting an already selected row raises nothing, leaving two Clicks.
  form.lstItems.SetSelected(2, true);
  EXPECT_EQ(form.list_clicks, 2);
  EXPECT_TRUE(form.lstItems.Selected(0));
  EXPECT_FALSE(form.lstItems.Selected(1));
  EXPECT_EQ(form.lstItems.SelCount(), 2);
  // The display value joins the selected rows' first columns with a semicolon and a space.
  EXPECT_EQ(form.lstItems.DisplayValue(), "Banking; Manual");

  // Without multi-select, selecting a row is making it current.
  form.lstItems.SetMultiSelect(MultiSelectMode::kNone);
  // Without multi-select, SetSelected moves ListIndex, and deselecting the current row leaves none
  // current.
  form.lstItems.SetSelected(1, true);
  EXPECT_EQ(form.lstItems.ListIndex(), 1);
  form.lstItems.SetSelected(1, false);
  EXPECT_EQ(form.lstItems.ListIndex(), -1);
}

class ChoiceForm : public Form {
 public:
  ChoiceForm() : Form("FChoice", "Choice") {
    optLeft.OnClick = [this] { clicks += "L"; };
    optRight.OnClick = [this] { clicks += "R"; };
    optInFrame.OnClick = [this] { clicks += "F"; };
    // Putting this button in the frame makes it a group apart from optLeft and optRight, which sit
    // directly on the form.
    optInFrame.SetContainer(&fraOther);
    cheGroup.OnClick = [this] { clicks += "C"; };
  }
  OptionButton& optLeft = AddControl<OptionButton>("optLeft");
  OptionButton& optRight = AddControl<OptionButton>("optRight");
  Frame& fraOther = AddControl<Frame>("fraOther");
  OptionButton& optInFrame = AddControl<OptionButton>("optInFrame");
  CheckBox& cheGroup = AddControl<CheckBox>("cheGroup");
  // Each Click appends its button's letter, so the string records both the count and the order of
  // events.
  std::string clicks;
};

TEST(OptionButtonTest, ChoosingOneClearsTheOthersOfItsContainerOnly) {
  ChoiceForm form;
  form.optLeft.SetValue(true);
  form.optInFrame.SetValue(true);
  // Choosing optRight clears optLeft without an event and leaves optInFrame, inside its frame,
  // chosen.
  form.optRight.SetValue(true);
  form.optRight.SetValue(true);  // already chosen: no second Click
  EXPECT_EQ(form.clicks, "LFR");
  EXPECT_FALSE(form.optLeft.Value());
  EXPECT_TRUE(form.optRight.Value());
  EXPECT_TRUE(form.optInFrame.Value()) << "a frame is a group of its own";
  form.optRight.SetValue(false);
  EXPECT_EQ(form.clicks, "LFR") << "clearing raises nothing";
}

TEST(CheckBoxTest, ValueRaisesClickOnChangeAndAcceptsOnlyThreeStates) {
  ChoiceForm form;
  form.cheGroup.SetValue(kChecked);
  // Repeating Checked raises nothing, so only two C letters appear.
  form.cheGroup.SetValue(kChecked);
  form.cheGroup.SetValue(kGrayed);
  EXPECT_EQ(form.clicks, "CC");
  EXPECT_EQ(ErrorNumber([&] { form.cheGroup.SetValue(3); }), 380);
}

TEST(CommandButtonTest, OneDefaultAndOneCancelButtonPerForm) {
  Form form("FButtons");
  auto& ok = form.AddControl<CommandButton>("cmdOK");
  auto& other = form.AddControl<CommandButton>("cmdOther");
  ok.SetDefault(true);
  // Setting a second default clears the flag on ok, and the form then reports other as its default
  // button.
  other.SetDefault(true);
  ok.SetCancel(true);
  EXPECT_FALSE(ok.Default());
  EXPECT_EQ(form.DefaultButton(), &other);
  EXPECT_EQ(form.CancelButton(), &ok);
}

class QuantityForm : public Form {
 public:
  QuantityForm() : Form("FQuantity", "Quantity") {
    txtQuantity.OnChange = [this] { ++changes; };
    scrlUpDown.OnChange = [this] { ++scroll_changes; };
    scrlUpDown.OnScroll = [this] { ++scrolls; };
  }
  TextBox& txtQuantity = AddControl<TextBox>("txtQuantity");
  ScrollBar& scrlUpDown = AddControl<ScrollBar>("scrlUpDown");
  int changes = 0;
  int scroll_changes = 0;
  int scrolls = 0;
};

TEST(TextBoxTest, SelectionCountsCharactersAndSelTextReplacesIt) {
  QuantityForm form;
  TextBox& box = form.txtQuantity;
  // The text is ten characters, two of them accented; its UTF-8 byte count is larger, so the
  // checks below confirm that positions count characters.
  box.SetText("Café crème");
  EXPECT_EQ(form.changes, 1);
  box.SetText("Café crème");
  EXPECT_EQ(form.changes, 1) << "the same text is no change";
  // Start 5 is the c after Café and the space; the length of 99 is clamped to the 5 characters
  // that remain.
  box.SetSelStart(5);
  box.SetSelLength(99);  // clamped to the end
  EXPECT_EQ(box.SelLength(), 5);
  EXPECT_EQ(box.SelText(), "crème");
  // Replacing crème with noir gives nine characters, and the caret goes to 5 + 4 = 9.
  box.SetSelText("noir");
  EXPECT_EQ(box.Text(), "Café noir");
  EXPECT_EQ(box.SelStart(), 9);
  EXPECT_EQ(form.changes, 2);
  box.SelectAll();
  EXPECT_EQ(box.SelLength(), 9);
  box.SetSelStart(50);
  EXPECT_EQ(box.SelStart(), 9);
  int number = 0;
  try {
    box.SetSelStart(-1);
  } catch (const HostError& error) {
    number = error.Number();
  }
  EXPECT_EQ(number, 380);
}

TEST(TextBoxTest, TypingGoesThroughKeyPressAndRespectsMaxLengthAndLocked) {
  QuantityForm form;
  // Only digits and Backspace get through, as a quantity box filters them.
  form.txtQuantity.OnKeyPress = [](int& key) {
    if (!(key >= '0' && key <= '9') && key != kKeyBack) key = 0;
  };
  form.Show(ShowMode::kModeless);
  // The form must be shown and the box focused for TypeText and PressKey to reach this box.
  form.txtQuantity.SetFocus();
  form.TypeText("1a2b3");
  EXPECT_EQ(form.txtQuantity.Text(), "123");
  form.PressKey(kKeyBack);
  EXPECT_EQ(form.txtQuantity.Text(), "12");
  form.txtQuantity.SetMaxLength(3);
  // With MaxLength 3 and two characters already present, only 4 fits; 5 and 6 are dropped.
  form.TypeText("456");
  EXPECT_EQ(form.txtQuantity.Text(), "124");
  form.txtQuantity.SetLocked(true);
  // A locked box ignores typing, so the text stays 124.
  form.TypeText("7");
  EXPECT_EQ(form.txtQuantity.Text(), "124");
  form.Hide();
}

TEST(ScrollBarTest, ValueStaysInsideTheRangeEvenWhenMinIsTheLargerBound) {
  QuantityForm form;
  ScrollBar& bar = form.scrlUpDown;
  // The starting value 0 already lies in -9999 .. 0, so setting neither bound raises Change;
  // SetValue(-1) gives the first Change.
  bar.SetMin(-9999);
  bar.SetMax(0);
  bar.SetValue(-1);
  EXPECT_EQ(form.scroll_changes, 1);
  bar.ScrollLines(-1);  // the top arrow moves towards Min
  EXPECT_EQ(bar.Value(), -2);
  bar.SetLargeChange(10);
  // One page of 10 from -2 towards Max would reach 8, which is clamped to 0; this is the third
  // Change.
  bar.ScrollPages(1);
  EXPECT_EQ(bar.Value(), 0);
  bar.ScrollLines(1);  // already at Max: no change
  EXPECT_EQ(form.scroll_changes, 3);
  // The drag raises Scroll, then Change because -20 differs from 0, where the drag began.
  bar.DragTo(-20);
  EXPECT_EQ(form.scrolls, 1);
  EXPECT_EQ(form.scroll_changes, 4);
  int number = 0;
  try {
    bar.SetValue(5);
  } catch (const HostError& error) {
    number = error.Number();
  }
  EXPECT_EQ(number, 380);
  // -20 is below the new Min of -10, so the value is pulled to -10, raising a fifth Change.
  bar.SetMin(-10);  // pulls the value inside the new range
  EXPECT_EQ(bar.Value(), -10);
  EXPECT_EQ(form.scroll_changes, 5);
}

TEST(TimerTest, TicksOnlyWhileEnabledWithAnInterval) {
  Form form("FTimer");
  auto& timer = form.AddControl<Timer>("tmrTimer");
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  // With interval 0 the timer is not running, so Fire raises nothing and returns false.
  EXPECT_FALSE(timer.Fire()) << "interval 0";
  timer.SetInterval(25);
  EXPECT_TRUE(timer.Fire());
  // Once disabled, the timer stops ticking even though its interval is positive.
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Fire());
  EXPECT_EQ(ticks, 1);
}

TEST(LabelTest, AutoSizeFollowsTheCaptionSoLayoutsKeepTheirOrder) {
  Form form("FLabels");
  auto& shortLabel = form.AddControl<Label>("lblShort");
  auto& longLabel = form.AddControl<Label>("lblLong");
  // AutoSize is set before the captions, so each SetCaption sizes the label from its nominal text
  // width.
  shortLabel.SetAutoSize(true);
  longLabel.SetAutoSize(true);
  shortLabel.SetCaption("1,234");
  longLabel.SetCaption("December 11, 2008");
  EXPECT_GT(shortLabel.Width(), 0);
  EXPECT_GT(longLabel.Width(), shortLabel.Width());
}

}  // namespace
}  // namespace platform
