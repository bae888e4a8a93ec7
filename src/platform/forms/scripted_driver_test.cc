/*
 * Tests the scripted UI driver end to end: each test builds a small form whose controls carry
 * event handlers, queues the expected dialogs, message boxes and user actions on a fresh
 * ScriptedDriver, then shows the form with that driver installed. Form::Show hands control to the
 * driver, which plays the steps against the live controls until the form hides. Afterwards the
 * tests check the form's state, the driver's transcript or the text of the first failure.
 * FailureOf ties these together: the driver must stay installed for the whole body, and Finish is
 * what notices steps still left in the script.
 */
#include "platform/forms/scripted_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/forms/form.h"

namespace platform {
namespace {

using ::testing::HasSubstr;

// A period dialog in miniature: OK refuses without a period end and says why.
class PeriodDialog : public Form {
 public:
  // The controls are default member initialisers, so they already exist when this body configures
  // them. With cmdOK as the default button, PressEnter reaches its handler, as the first test
  // relies on. With cmdCancel as the cancel button, PressEsc reaches its handler and the form
  // hides.
  PeriodDialog() : Form("FPeriodEdit", "Edit Period") {
    cmbPeriod.SetStyle(ComboStyle::kDropdownList);
    cmbPeriod.AddItem("2024 Mar");
    cmbPeriod.AddItem("2024 Feb");
    cmdOK.SetDefault(true);
    cmdCancel.SetCancel(true);
    cmdOK.OnClick = [this] {
      // A negative ListIndex means no item is chosen. The handler then shows the message and
      // returns without Hide, so the dialog stays open and the script can go on with more steps on
      // it.
      if (cmbPeriod.ListIndex() < 0) {
        MsgBox("Invalid period value", 48, "Velmora Accounts");
        return;
      }
      ok = true;
      Hide();
    };
    cmdCancel.OnClick = [this] { Hide(); };
  }
  ComboBox& cmbPeriod = AddControl<ComboBox>("cmbPeriod");
  CheckBox& cheBreakdown = AddControl<CheckBox>("cheBreakdown");
  CommandButton& cmdOK = AddControl<CommandButton>("cmdOK");
  CommandButton& cmdCancel = AddControl<CommandButton>("cmdCancel");
  bool ok = false;
};

// Runs `body` with the driver installed and returns the message of the ScriptedDriverError
// it throws ("" when none).
std::string FailureOf(ScriptedDriver& ui, const std::function<void()>& body) {
  // Finish runs only when the body returns normally, so a script with steps left still fails. An
  // exception other than ScriptedDriverError is not caught here and ends the test.
  ScopedUiDriver installed(ui);
  try {
    body();
    ui.Finish();
  } catch (const ScriptedDriverError& error) {
    std::string failure = error.what();
    // The failure is sticky: once the driver has failed, Finish reports it again rather than
    // passing.
    EXPECT_THROW(ui.Finish(), ScriptedDriverError) << "Finish reports the same failure";
    return failure;
  }
  return "";
}

TEST(ScriptedDriverTest, PlaysADialogWithAMessageInTheMiddle) {
  ScriptedDriver ui;
  ui.ExpectDialog("Edit Period")
      .Click("cmdOK")
      .ExpectMsgBox("Invalid period value")
      .Select("cmbPeriod", "2024 Feb")
      .Check("cheBreakdown")
      .PressEnter();
  PeriodDialog dialog;
  // The script clicks OK with nothing selected and meets the refusal message. It then selects a
  // period, ticks the box and presses Enter, which clicks the default cmdOK and hides the dialog.
  EXPECT_EQ(FailureOf(ui, [&] { dialog.Show(); }), "");
  EXPECT_TRUE(dialog.ok);
  EXPECT_EQ(dialog.cmbPeriod.Text(), "2024 Feb");
  EXPECT_EQ(dialog.cheBreakdown.Value(), kChecked);
  // Only displays are recorded in the transcript, not clicks or selections. Style 48 is decoded as
  // "vbOKOnly + vbExclamation", and the unscripted answer is vbOK, the default button.
  EXPECT_EQ(ui.TranscriptText(),
            "dialog 'Edit Period' (FPeriodEdit)\n"
            "message 'Invalid period value' [vbOKOnly + vbExclamation] 'Velmora Accounts' -> vbOK\n");
}

// Checking a box is the click a user makes when it does not show what they want. A box the program unticks again in its
// Click handler (refusing the tick) ends the clicking: the user has seen the refusal once, as on screen.
TEST(ScriptedDriverTest, ACheckIsTheClicksAUserMakesEvenWhenTheProgramRefusesTheTick) {
  struct Case {
    int start;
    bool check;
    bool refuse;
    int want_clicks;
    int want_value;
  };
  // Starting from unticked or grayed, one click ticks the box, and a refusing handler puts it back
  // to unticked. Starting from ticked, the box already shows what the script wants, so no click is
  // made.
  const Case kCases[] = {
      {kUnchecked, true, true, 1, kUnchecked}, {kGrayed, true, true, 1, kUnchecked},
      {kUnchecked, true, false, 1, kChecked},  {kGrayed, true, false, 1, kChecked},
      {kChecked, true, true, 0, kChecked},
  };
  for (const Case& c : kCases) {
    const std::string label = fmt::format("from {} check {} refuse {}", c.start, c.check, c.refuse);
    PeriodDialog dialog;
    dialog.cheBreakdown.SetValue(c.start);
    int clicks = 0;
    bool refusing = false;
    dialog.cheBreakdown.OnClick = [&] {
      if (refusing) return;  // the handler's own change is not a user's click
      // A runaway loop would click for ever: stop it so the test fails instead of hanging.
      if (++clicks > 10) throw std::runtime_error("clicked for ever");
      if (c.refuse && dialog.cheBreakdown.Value() == kChecked) {
        MsgBox("Too long", 64, "Velmora Accounts");
        refusing = true;
        dialog.cheBreakdown.SetValue(kUnchecked);
        refusing = false;
      }
    };
    ScriptedDriver ui;
    ui.ExpectDialog("Edit Period").Check("cheBreakdown", c.check);
    // The refusal message only appears when a click happened and the handler refused it. So the
    // expectation is queued only in that case, or the script would be left unfinished.
    if (c.refuse && c.want_clicks > 0) ui.ExpectMsgBox("Too long");
    // Esc clicks the cancel button, whose handler hides the dialog and ends Show.
    ui.PressEsc();
    EXPECT_EQ(FailureOf(ui, [&] { dialog.Show(); }), "") << label;
    EXPECT_EQ(clicks, c.want_clicks) << label;
    EXPECT_EQ(dialog.cheBreakdown.Value(), c.want_value) << label;
  }
}

// Each case scripts something the dialog does not do and checks that the failure text names both
// what was shown and the step the script expected.
TEST(ScriptedDriverTest, FailuresNameTheDialogOrMessageAndWhatTheScriptExpected) {
  struct Case {
    const char* label;
    std::function<void(ScriptedDriver&)> script;
    std::function<void(PeriodDialog&)> run;
    std::vector<std::string> fragments;
  };
  auto show = [](PeriodDialog& dialog) { dialog.Show(); };
  const Case kCases[] = {
      {"unexpected dialog",
       [](ScriptedDriver& ui) { ui.ExpectMsgBox("Done"); },
       show,
       {"unexpected dialog 'Edit Period' (FPeriodEdit)", "expects message box \"Done\""}},
      {"other caption",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Add New Period").PressEsc(); },
       show,
       {"dialog 'Edit Period'", "expects dialog 'Add New Period'"}},
      {"unexpected message",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Edit Period").Click("cmdOK").PressEsc(); },
       show,
       {"unexpected message box \"Invalid period value\"", "vbOKOnly + vbExclamation", "expects press Esc"}},
      {"other message text",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Edit Period").Click("cmdOK").ExpectMsgBox("Invalid date"); },
       show,
       {"\"Invalid period value\"", "expects message box \"Invalid date\""}},
      {"script ends with the dialog open",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Edit Period"); },
       show,
       {"the script ended while dialog 'Edit Period' (FPeriodEdit) is still open"}},
      {"dialog left open before the next expectation",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Edit Period").Check("cheBreakdown").ExpectMsgBox("x"); },
       show,
       {"dialog 'Edit Period' (FPeriodEdit) is still open", "expects message box \"x\" next"}},
      {"disabled control",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Edit Period").Click("cmdOK"); },
       [](PeriodDialog& dialog) {
         dialog.cmdOK.SetEnabled(false);
         dialog.Show();
       },
       {"on dialog 'Edit Period'", "Cannot click cmdOK: cmdOK is disabled"}},
      {"missing item",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Edit Period").Select("cmbPeriod", "2023 Dec"); },
       show,
       {"Cannot select \"2023 Dec\" in cmbPeriod", "\"2024 Mar\", \"2024 Feb\""}},
      {"answer without a button",
       [](ScriptedDriver& ui) {
         ui.ExpectDialog("Edit Period").Click("cmdOK").ExpectMsgBox("Invalid period value", kVbYes);
       },
       show,
       {"has no button for the scripted answer vbYes"}},
      {"unfinished script",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Edit Period").PressEsc().ExpectMsgBox("Saved"); },
       show,
       {"UI script unfinished: 1 step(s) left, next: message box \"Saved\""}},
  };
  for (const auto& c : kCases) {
    ScriptedDriver ui;
    c.script(ui);
    PeriodDialog dialog;
    std::string failure = FailureOf(ui, [&] { c.run(dialog); });
    for (const std::string& fragment : c.fragments) EXPECT_THAT(failure, HasSubstr(fragment)) << c.label;
    // Even when the driver throws out of Show, the form must not stay on the modal stack, or the
    // next case would start inside it.
    EXPECT_FALSE(Form::ModalStack().size()) << c.label << ": a failed display leaves no modal form";
  }
}

// The first mismatch is swallowed by the code under test. A later MsgBox that the script would
// have matched still throws, because the driver stays failed. Finish then reports the first
// mismatch, not the later one.
TEST(ScriptedDriverTest, TheFirstFailureSticksEvenWhenTheCodeUnderTestCatchesIt) {
  ScriptedDriver ui;
  ui.ExpectMsgBox("First");
  ScopedUiDriver installed(ui);
  try {
    MsgBox("Something else");
  } catch (...) {
    // code under test that swallows every error, then reports it
  }
  EXPECT_THROW(MsgBox("First"), ScriptedDriverError);
  EXPECT_TRUE(ui.Failed());
  try {
    ui.Finish();
    ADD_FAILURE() << "Finish must report the failure";
  } catch (const ScriptedDriverError& error) {
    EXPECT_THAT(error.what(), HasSubstr("\"Something else\""));
  }
}

// Inspect steps run with the open form while the script is still going. The first one passes. The
// exception thrown by the second becomes the script's failure, with the dialog it was inspecting
// named in the text.
TEST(ScriptedDriverTest, InspectSeesTheDialogMidScriptAndItsFailuresFailTheScript) {
  ScriptedDriver ui;
  ui.ExpectDialog("Edit Period")
      .Inspect([](Form& form) { EXPECT_TRUE(form.ControlAs<CommandButton>("cmdOK").Enabled()); })
      .Inspect([](Form&) { throw std::runtime_error("OK should be disabled"); })
      .PressEsc();
  PeriodDialog dialog;
  EXPECT_THAT(FailureOf(ui, [&] { dialog.Show(); }), HasSubstr("inspecting dialog 'Edit Period'"));
}

// The code selects all of the box's text, and the handler counts a click only when nothing is
// selected. So opened reaching 1 shows that a scripted Click on a TextBox clears that selection
// before OnClick runs.
TEST(ScriptedDriverTest, ClickingATextBoxEndsTheSelectionMadeByCode) {
  Form about("FAbout", "About");
  auto& link = about.AddControl<TextBox>("txtWebsite");
  auto& ok = about.AddControl<CommandButton>("cmdOK");
  link.SetText("https://example.org");
  link.SelectAll();
  int opened = 0;
  link.OnClick = [&] {
    if (link.SelLength() == 0) ++opened;
  };
  ok.OnClick = [&] { about.Hide(); };
  ScriptedDriver ui;
  ui.ExpectDialog("About").Click("txtWebsite").Click("cmdOK");
  EXPECT_EQ(FailureOf(ui, [&] { about.Show(); }), "");
  EXPECT_EQ(opened, 1);
}

// A list editor whose edits start from code after a double click has let a timer tick,
// as a dialog defers work until an event has been fully processed.
class EditorDialog : public Form {
 public:
  // A double click only enables the timer. The label edit starts when the timer fires, and the
  // tick handler turns the timer off first so that it fires once. An empty label text is
  // cancelled.
  EditorDialog() : Form("FAddCategory", "Add/Edit Categories") {
    lsvCats.SetLabelEdit(LabelEditMode::kManual);
    lsvCats.AddItem("Food", "old1").SetSelected(true);
    tmrTimer.SetEnabled(false);
    tmrTimer.SetInterval(25);
    lsvCats.OnDblClick = [this] { tmrTimer.SetEnabled(true); };
    tmrTimer.OnTimer = [this] {
      tmrTimer.SetEnabled(false);
      lsvCats.StartLabelEdit();
    };
    lsvCats.OnAfterLabelEdit = [](bool& cancel, std::string& text) {
      if (text.empty()) cancel = true;
    };
    cmdOK.OnClick = [this] { Hide(); };
  }
  ListView& lsvCats = AddControl<ListView>("lsvCats");
  Timer& tmrTimer = AddControl<Timer>("tmrTimer");
  CommandButton& cmdOK = AddControl<CommandButton>("cmdOK");
};

// The script drives the deferred path step by step: DblClick enables the timer, FireTimer runs its
// tick, which starts the edit, and EditLabel completes it.
TEST(ScriptedDriverTest, TimerAndLabelEditActions) {
  ScriptedDriver ui;
  ui.ExpectDialog("Add/Edit Categories")
      .DblClick("lsvCats")
      .FireTimer("tmrTimer")
      .EditLabel("lsvCats", "Groceries")
      .Click("cmdOK");
  EditorDialog dialog;
  EXPECT_EQ(FailureOf(ui, [&] { dialog.Show(); }), "");
  // Item(1) is the only item, so item indices here start at 1.
  EXPECT_EQ(dialog.lsvCats.Item(1).Text(), "Groceries");
  // The tick handler disabled the timer before starting the edit.
  EXPECT_FALSE(dialog.tmrTimer.Running());

  ScriptedDriver refused;
  // Without a double click the timer was never enabled, so firing it is refused.
  refused.ExpectDialog("Add/Edit Categories").FireTimer("tmrTimer");
  EditorDialog idle;
  EXPECT_THAT(FailureOf(refused, [&] { idle.Show(); }), HasSubstr("the timer is not running"));

  ScriptedDriver manual;
  // EditLabel needs an edit already started by the program; a manual label-edit list never starts
  // one on its own.
  manual.ExpectDialog("Add/Edit Categories").EditLabel("lsvCats", "x");
  EditorDialog not_started;
  EXPECT_THAT(FailureOf(manual, [&] { not_started.Show(); }), HasSubstr("no label edit is in progress"));
}

}  // namespace
}  // namespace platform
