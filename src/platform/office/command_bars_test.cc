/*
 * Tests the command-bar model against a RecordingOfficeHost. The areas covered are lookups of
 * built-in bars and controls, numbering and errors, adding and deleting bars and controls, the
 * FindControl search, click sinks bound through ClickBinding, OnAction macros, the caption that
 * follows sheet protection, and ShowPopup driven by a scripted PopupChooser. gtest builds a new
 * fixture for each test, so every test starts with an empty host_.calls and with none of the bars
 * or controls another test added. ClickTest adds its tagged buttons in SetUp before each of its
 * tests.
 */
#include "platform/office/command_bars.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/values/host_error.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

class CommandBarsTest : public ::testing::Test {
 protected:
  // Declared before bars_ so it is constructed first: members are initialised in declaration
  // order, and bars_ is created over this host.
  RecordingOfficeHost host_;
  // A new model for each test, built over the recording host above.
  std::shared_ptr<CommandBars> bars_ = CommandBars::Create(host_);
};

// Answers a fixed list of choices in turn and keeps what it was shown.
class ScriptedChooser : public PopupChooser {
 public:
  explicit ScriptedChooser(std::vector<int> answers) : answers_(std::move(answers)) {}
  // Records the bar name, the offered captions and the disabled captions of each call, then
  // returns the next scripted answer.
  int Choose(const std::string& bar_name, const std::vector<std::string>& captions,
             const std::vector<std::string>& disabled) override {
    shown.push_back(captions);
    names.push_back(bar_name);
    shown_disabled.push_back(disabled);
    // at() throws std::out_of_range when more choices are asked for than were scripted, so an
    // unexpected extra popup fails the test.
    int answer = answers_.at(next_++);
    return answer;
  }
  // Parallel records with one entry per Choose call, in call order; index 0 is the first popup
  // shown.
  std::vector<std::vector<std::string>> shown;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> shown_disabled;

 private:
  std::vector<int> answers_;
  // Index into answers_ of the next answer to return.
  size_t next_ = 0;
};

TEST_F(CommandBarsTest, HostBarsHoldTheBuiltInControlsWhereTheHostHasThem) {
  struct Case {
    const char* label;
    std::vector<std::string> path;  // bar, then captions of popups, then the control
    int id;
  };
  // Captions match without regard to case or "&": "&Edit" and "Edit" reach the same popup, and
  // "worksheet menu bar" and "STANDARD" reach their bars.
  const Case kCases[] = {
      {"Edit menu Cut", {"Worksheet Menu Bar", "&Edit", "Cu&t"}, kIdCut},
      {"Edit menu Paste Special", {"Worksheet Menu Bar", "Edit", "Paste Special..."}, kIdPasteSpecial},
      {"Tools Protection", {"worksheet menu bar", "Tools", "Protection", "Protect Sheet..."}, kIdProtectSheet},
      {"Data Sort", {"Worksheet Menu Bar", "Data", "Sort..."}, kIdSort},
      {"Standard paste", {"Standard", "Paste"}, kIdToolbarPaste},
      {"Standard paste values", {"Standard", "Paste", "Paste Values"}, kIdPasteValues},
      {"Standard paste formatting", {"Standard", "Paste", "Paste Formatting"}, kIdPasteFormatting},
      {"Standard sort ascending", {"Standard", "Sort Ascending"}, kIdSortAscending},
      {"Standard sort descending", {"STANDARD", "Sort Descending"}, kIdSortDescending},
      {"Cell popup copy", {"Cell", "Copy"}, kIdCopy},
      {"Cell popup paste", {"Cell", "Paste"}, kIdPaste},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    auto bar = bars_->Item(c.path[0]);
    ASSERT_TRUE(bar->BuiltIn());
    std::shared_ptr<CommandBarControl> control = bar->Controls().Item(c.path[1]);
    // Each further path entry is looked up among the controls of the popup reached so far.
    for (size_t i = 2; i < c.path.size(); ++i) control = control->Controls().Item(c.path[i]);
    EXPECT_EQ(control->Id(), c.id);
    EXPECT_TRUE(control->BuiltIn());
  }
  // The Cell bar is a shortcut popup, not a docked bar.
  EXPECT_EQ(bars_->Item("Cell")->Position(), kBarPopup);
  // Bars are numbered from 1.
  EXPECT_EQ(bars_->Item(1)->Name(), "Worksheet Menu Bar");
  EXPECT_EQ(bars_->ActiveMenuBar()->Name(), "Worksheet Menu Bar");
}

TEST_F(CommandBarsTest, ItemByNumberThatNamesNoBarGivesNoneWithoutError) {
  const int count = bars_->Count();
  // Numbers outside 1..Count return nullptr instead of raising. Count itself is the last valid
  // number, as the next line checks.
  EXPECT_EQ(bars_->Item(0), nullptr);
  EXPECT_EQ(bars_->Item(-3), nullptr);
  EXPECT_EQ(bars_->Item(count + 1), nullptr);
  EXPECT_NE(bars_->Item(count), nullptr);
  // By name the host raises instead.
  try {
    bars_->Item("No Such Bar");
    FAIL() << "expected an error";
  } catch (const HostError& e) {
    // The error carries the invalid-argument number, and its message names the bar that was asked
    // for.
    EXPECT_EQ(e.Number(), kOfficeErrInvalidArgument);
    EXPECT_THAT(e.what(), ::testing::HasSubstr("No Such Bar"));
  }
  // And a control number that does not exist raises too.
  EXPECT_THROW(bars_->Item("Cell")->Controls().Item(99), HostError);
}

TEST_F(CommandBarsTest, AddRefusesADuplicateNameAndNumbersUnnamedBars) {
  // With these arguments the new bar is hidden, not built-in and temporary. It also takes the last
  // index, so Index equals Count.
  auto bar = bars_->Add("Velmora Accounts", kBarTop, false, true);
  EXPECT_FALSE(bar->Visible());
  EXPECT_FALSE(bar->BuiltIn());
  EXPECT_TRUE(bar->Temporary());
  EXPECT_EQ(bar->Index(), bars_->Count());
  EXPECT_EQ(bars_->Item("velmora accounts"), bar);
  // Names are unique without regard to case, so the upper-case spelling clashes with the bar
  // above.
  EXPECT_THROW(bars_->Add("VELMORA ACCOUNTS"), HostError);
  // Bars added without a name are named "Custom n" in turn.
  EXPECT_EQ(bars_->Add()->Name(), "Custom 1");
  EXPECT_EQ(bars_->Add()->Name(), "Custom 2");

  auto popup = bars_->Add("Velmora Accounts Popup", kBarPopup);
  EXPECT_EQ(popup->Type(), kBarTypePopup);
  // A popup bar cannot be shown directly or moved. A docked bar cannot be turned into a popup, but
  // it can float.
  EXPECT_THROW(popup->SetVisible(true), HostError);
  EXPECT_THROW(popup->SetPosition(kBarTop), HostError);
  EXPECT_THROW(bar->SetPosition(kBarPopup), HostError);
  bar->SetPosition(kBarFloating);
  EXPECT_EQ(bar->Position(), kBarFloating);

  bar->Delete();
  EXPECT_TRUE(bar->Deleted());
  // After Delete the object only answers Deleted; its other members raise, and its name no longer
  // resolves.
  EXPECT_THROW(bar->Name(), HostError);
  EXPECT_THROW(bars_->Item("Velmora Accounts"), HostError);
  // Built-in bars refuse Delete.
  EXPECT_THROW(bars_->Item("Standard")->Delete(), HostError);
}

TEST_F(CommandBarsTest, ControlsAddAtPositionsAndLookUpCaptionsWithoutAccelerators) {
  auto bar = bars_->Add("T", kBarTop);
  auto b = bar->Controls().Add();
  b->SetCaption("&Beta");
  // Position 1 inserts before b, which moves b to index 2.
  auto a = bar->Controls().Add(kControlButton, kIdCustom, "", 1);
  a->SetCaption("Al&pha");
  // A built-in id gives the control its built-in caption; the parameter is kept as given. After
  // the insert at 3 the order is a, b, copy.
  auto copy = bar->Controls().Add(kControlButton, kIdCopy, "p", 3, true);
  EXPECT_EQ(copy->Caption(), "&Copy");
  EXPECT_EQ(copy->Parameter(), "p");
  EXPECT_EQ(copy->Index(), 3);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(bar->Controls().Item("alpha"), a);
  EXPECT_EQ(bar->Controls().Item("BETA"), b);
  // Every "&" is dropped on both sides before comparing, so "&&c&opy" and "&Copy" both become
  // "copy".
  EXPECT_EQ(bar->Controls().Item("&&c&opy"), copy);
  EXPECT_EQ(a->Parent(), bar);
  EXPECT_THROW(bar->Controls().Item("Gamma"), HostError);
  // With three controls, position 4 would append; position 5 is past that and is refused. The id
  // and the type in the next two Adds are refused too.
  EXPECT_THROW(bar->Controls().Add(kControlButton, kIdCustom, "", 5), HostError);
  EXPECT_THROW(bar->Controls().Add(kControlButton, 987654), HostError);
  EXPECT_THROW(bar->Controls().Add(7), HostError);

  // A built-in popup comes with its menu; type-specific members refuse other types.
  auto edit = bar->Controls().Add(kControlButton, 30003);
  // The type follows the built-in id rather than the requested button type, and the popup arrives
  // already holding its menu.
  EXPECT_EQ(edit->Type(), kControlPopup);
  EXPECT_EQ(edit->Controls().Item("Paste")->Id(), kIdPaste);
  EXPECT_EQ(edit->Controls().Item("Paste")->Parent(), edit->Menu());
  EXPECT_EQ(edit->Menu()->PopupControl(), edit);
  EXPECT_THROW(edit->SetPicture({1, 2}), HostError);
  EXPECT_THROW(a->Controls(), HostError);
  EXPECT_THROW(a->AddItem("x"), HostError);
  // Members that belong to one type of control raise on any other type: a picture on a popup, and
  // controls or list items on a button.
  auto combo = bar->Controls().Add(kControlComboBox);
  combo->AddItem("one");
  combo->AddItem("two");
  EXPECT_EQ(combo->ListCount(), 2);
  // List entries are numbered from 1, so entry 2 is the second item added.
  EXPECT_EQ(combo->List(2), "two");

  edit->Delete();
  // The bar held b, a, copy, edit and combo; deleting edit leaves 4.
  EXPECT_EQ(bar->Controls().Count(), 4);
  EXPECT_THROW(edit->Caption(), HostError);
}

TEST_F(CommandBarsTest, FindControlSearchesEveryBarAndNestedPopups) {
  auto bar = bars_->Add("Velmora Accounts", kBarTop);
  auto menu = bar->Controls().Add(kControlPopup);
  menu->SetCaption("&Book");
  auto sub = menu->Controls().Add(kControlPopup);
  sub->SetCaption("More");
  auto deep = sub->Controls().Add();
  deep->SetCaption("&Deep");
  deep->SetTag("kstButton");
  auto second = bar->Controls().Add();
  second->SetTag("kstButton");

  struct Case {
    const char* label;
    ControlCriteria criteria;
    std::string caption;  // of the control found; empty for none
  };
  // The search walks controls depth-first in order, so "&Deep", nested two popups down, comes
  // before the later top-level button with the same tag.
  const Case kCases[] = {
      {"tag finds the first, deep in a popup", ControlCriteria().WithTag("kstButton"), "&Deep"},
      {"id inside Tools > Protection", ControlCriteria().WithId(kIdProtectSheet), "&Protect Sheet..."},
      {"type and id", ControlCriteria().WithType(kControlPopup).WithId(30011), "&Data"},
      {"type that does not fit the id", ControlCriteria().WithType(kControlButton).WithId(30011), ""},
      {"unknown tag", ControlCriteria().WithTag("nothing"), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    auto found = bars_->FindControl(c.criteria);
    // An empty caption stands for "nothing found".
    EXPECT_EQ(found ? found->Caption() : "", c.caption);
  }
  // A control inside a popup has the popup's menu bar as its parent, and that bar's PopupControl
  // is the "&Protection" popup.
  EXPECT_EQ(bars_->FindControl(ControlCriteria().WithId(kIdProtectSheet))->Parent()->PopupControl()->Caption(),
            "&Protection");
  EXPECT_EQ(bars_->FindControls(ControlCriteria().WithTag("kstButton")).size(), 2u);
  // Every Copy on the host's bars: both Edit menus, Standard, Cell, Column and Row.
  EXPECT_EQ(bars_->FindControls(ControlCriteria().WithId(kIdCopy)).size(), 6u);

  // Hidden popups hide what they hold from a search for visible controls.
  sub->SetVisible(false);
  // With sub hidden, "&Deep" no longer counts as visible, so the search falls through to second.
  EXPECT_EQ(bars_->FindControl(ControlCriteria().WithTag("kstButton").VisibleOnly()), second);
  // On one bar the search only goes into popups when asked to.
  EXPECT_EQ(bar->FindControl(ControlCriteria().WithTag("kstButton")), second);
  EXPECT_EQ(bar->FindControl(ControlCriteria().WithTag("kstButton").Recursive()), deep);
}

class ClickTest : public CommandBarsTest {
 protected:
  // Two tagged buttons on different bars, one of them in a popup.
  void SetUp() override {
    // The toolbar is added before the popup bar, so a search by tag finds first_ ahead of second_.
    auto toolbar = bars_->Add("Velmora Accounts", kBarTop);
    first_ = toolbar->Controls().Add();
    first_->SetCaption("&Add Transaction");
    first_->SetTag("kstButton");
    auto popup = bars_->Add("Velmora Accounts Popup", kBarPopup);
    auto menu = popup->Controls().Add(kControlPopup);
    second_ = menu->Controls().Add();
    second_->SetCaption("&Delete");
    second_->SetTag("kstButton");
    untagged_ = toolbar->Controls().Add();
    // Untagged but with a macro, so that clicking it shows the OnAction path next to the sinks.
    untagged_->SetOnAction("Addin.xlam!Other");
  }
  std::shared_ptr<CommandBarControl> first_, second_, untagged_;
  std::vector<std::string> log_;
};

TEST_F(ClickTest, SinkHearsEveryControlWithTheSameIdAndTag) {
  ClickBinding binding(bars_->FindControl(ControlCriteria().WithTag("kstButton")),
                       [&](CommandBarControl& control, bool& cancel) {
                         log_.push_back(control.Caption());
                         cancel = true;
                       });
  // The binding holds the first control found.
  ASSERT_EQ(binding.Control(), first_);
  // Sinks hear clicks on every control that shares the bound control's id and tag. Here second_,
  // in another bar's popup, reaches the sink bound to first_.
  second_->Execute();
  first_->Execute();
  // The untagged control reaches no sink and runs its macro instead.
  untagged_->Execute();
  EXPECT_THAT(log_, ElementsAre("&Delete", "&Add Transaction"));
  EXPECT_THAT(host_.calls, ElementsAre("RunMacro Addin.xlam!Other"));

  // Unbinding stops the sink.
  binding.Reset();
  // After Reset the sink no longer hears clicks, so the log stays at its two entries.
  first_->Execute();
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(ClickTest, SinksShareOneCancelDefaultAndTheDefaultRunsUnlessCancelled) {
  struct Case {
    const char* label;
    bool first_cancels;
    bool second_cancels;
    std::vector<std::string> host_calls;
  };
  // The host's native action is recorded only when no sink sets cancel.
  const Case kCases[] = {
      {"nobody cancels", false, false, {"RunBuiltIn 19"}},
      {"first cancels", true, false, {}},
      {"second cancels", false, true, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    host_.calls.clear();
    std::vector<bool> seen;
    // Each case binds two fresh sinks. They go out of scope at the end of the iteration, so the
    // next case starts unbound.
    ClickBinding one(bars_->FindControl(ControlCriteria().WithId(kIdCopy)), [&](CommandBarControl&, bool& cancel) {
      seen.push_back(cancel);
      if (c.first_cancels) cancel = true;
    });
    ClickBinding two(bars_->FindControl(ControlCriteria().WithId(kIdCopy)), [&](CommandBarControl&, bool& cancel) {
      seen.push_back(cancel);
      if (c.second_cancels) cancel = true;
    });
    // The Copy of the Cell popup reaches the sinks bound to the Edit menu's Copy.
    bars_->Item("Cell")->Controls().Item("Copy")->Execute();
    // Sinks run in binding order and share one flag. The second sink sees whatever the first left,
    // which is exactly first_cancels.
    EXPECT_THAT(seen, ElementsAre(false, c.first_cancels));
    EXPECT_EQ(host_.calls, c.host_calls);
  }
}

TEST_F(ClickTest, OnActionReplacesTheNativeActionAndDisabledControlsRefuse) {
  auto paste = bars_->Item("Cell")->Controls().Item("Paste");
  // An OnAction on a built-in control runs the macro in place of the native action.
  paste->SetOnAction("Addin.xlam!AccountsDoPaste");
  paste->Execute();
  // It is tagged like the controls in SetUp, but no sink is bound in this test and it has no
  // macro.
  first_->Execute();  // tagged, no sink, no macro: nothing runs
  EXPECT_THAT(host_.calls, ElementsAre("RunMacro Addin.xlam!AccountsDoPaste"));
  first_->SetEnabled(false);
  EXPECT_THROW(first_->Execute(), HostError);
  // Disabled controls and popup controls both refuse Execute.
  EXPECT_THROW(bars_->Item("Worksheet Menu Bar")->Controls().Item("Edit")->Execute(), HostError);
}

TEST_F(CommandBarsTest, ProtectSheetCaptionFollowsTheActiveSheet) {
  auto control = bars_->FindControl(ControlCriteria().WithId(kIdProtectSheet));
  EXPECT_EQ(control->Caption(), "&Protect Sheet...");
  // The caption is read from the host on every call, so changing the field changes the next
  // Caption.
  host_.sheet_protected = true;
  EXPECT_EQ(control->Caption(), "Un&protect Sheet...");
  EXPECT_EQ(bars_->FindControl(ControlCriteria().WithId(kIdProtectSheet))->Caption().rfind("Un", 0), 0u);
}

TEST_F(ClickTest, ShowPopupOffersVisibleEnabledControlsAndClicksTheChoice) {
  auto popup = bars_->Item("Velmora Accounts Popup");
  // The popup control that SetUp put on this bar.
  auto menu = popup->Controls().Item(1);
  menu->SetCaption("&Edit");
  auto hidden = popup->Controls().Add();
  hidden->SetCaption("Hidden");
  hidden->SetVisible(false);
  auto disabled = popup->Controls().Add();
  disabled->SetCaption("Disabled");
  disabled->SetEnabled(false);
  auto direct = popup->Controls().Add();
  direct->SetCaption("&Direct");
  direct->SetTag("kstButton");
  ClickBinding binding(first_, [&](CommandBarControl& control, bool& cancel) {
    log_.push_back(control.Caption());
    cancel = true;
  });

  // Three shows use four answers. 0 opens "&Edit" and 0 picks "&Delete" inside it, 1 picks
  // "&Direct", and -1 dismisses.
  ScriptedChooser chooser({0, 0, 1, -1});
  bars_->SetPopupChooser(&chooser);
  // "&Delete" shares its tag and id with first_, so the sink bound to first_ hears it.
  popup->ShowPopup();  // opens "&Edit", then picks "&Delete" in it
  popup->ShowPopup();  // picks "&Direct"
  popup->ShowPopup();  // dismissed
  EXPECT_THAT(log_, ElementsAre("&Delete", "&Direct"));
  // Hidden controls are left out, and disabled ones are passed separately from the choices.
  EXPECT_THAT(chooser.shown[0], ElementsAre("&Edit", "&Direct"));
  EXPECT_EQ(chooser.names[0], "Velmora Accounts Popup");
  EXPECT_THAT(chooser.shown_disabled[0], ElementsAre("Disabled")) << "shown, not offered";
  EXPECT_THAT(chooser.shown[1], ElementsAre("&Delete"));
  // Four calls: the three top-level shows plus the one nested "&Edit" menu.
  EXPECT_EQ(chooser.shown.size(), 4u);

  // Answer 5 is outside the offered list.
  ScriptedChooser wrong({5});
  bars_->SetPopupChooser(&wrong);
  EXPECT_THROW(popup->ShowPopup(), HostError);
  // Only popup bars can be shown as popups.
  EXPECT_THROW(bars_->Item("Standard")->ShowPopup(), HostError);
  bars_->SetPopupChooser(nullptr);
  // Without a chooser, ShowPopup raises.
  EXPECT_THROW(popup->ShowPopup(), HostError);
}

}  // namespace
}  // namespace platform
