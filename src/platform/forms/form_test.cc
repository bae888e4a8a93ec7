/*
 * Tests Form's life cycle, focus handling and key routing by running dialogs under a
 * ScriptedDriver. Each test queues the expected dialog's steps on ui with ExpectDialog, then calls
 * Show. The driver plays those steps while the form is modal. OptionsDialog logs its events into a
 * string, so the tests can compare the exact order of events.
 */
#include "platform/forms/form.h"

#include <gtest/gtest.h>

#include "platform/forms/scripted_driver.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

// An OK/Cancel dialog that hides itself on both buttons and turns the close box into
// Cancel, the way the system's dialogs do; it logs its form events.
class OptionsDialog : public Form {
 public:
  // Both buttons only hide, so the form stays loaded after each display and tests can inspect its
  // state.
  OptionsDialog() : Form("FOptions", "Options") {
    cmdOK.SetDefault(true);
    cmdCancel.SetCancel(true);
    OnLoad = [this] { log += "load;"; };
    OnActivate = [this] { log += "activate;"; };
    OnDeactivate = [this] { log += "deactivate;"; };
    OnQueryUnload = [this](bool& cancel, UnloadMode mode) {
      log += "query(" + std::to_string(static_cast<int>(mode)) + ");";
      // Only the close box is refused and turned into Cancel; an Unload from code (mode 1) goes
      // through.
      if (mode == UnloadMode::kFormControlMenu) {
        cancel = true;
        cmdCancel.Press();
      }
    };
    OnUnload = [this](bool&) { log += "unload;"; };
    txtName.OnGotFocus = [this] { log += "focus txtName;"; };
    cmdOK.OnGotFocus = [this] { log += "focus cmdOK;"; };
    cmdOK.OnClick = [this] {
      ok = true;
      Hide();
    };
    cmdCancel.OnClick = [this] {
      ok = false;
      Hide();
    };
  }
  Label& lblName = AddControl<Label>("lblName");
  TextBox& txtName = AddControl<TextBox>("txtName");
  CommandButton& cmdOK = AddControl<CommandButton>("cmdOK");
  CommandButton& cmdCancel = AddControl<CommandButton>("cmdCancel");
  bool ok = false;
  std::string log;
};

// ScopedUiDriver installs ui for the fixture's lifetime, and TearDown lets the driver finish after
// every test.
class FormTest : public ::testing::Test {
 protected:
  void TearDown() override { ui.Finish(); }
  ScriptedDriver ui;
  ScopedUiDriver installed{ui};
};

TEST_F(FormTest, ShowLoadsActivatesAndFocusesTheFirstTabStopThenHideKeepsTheState) {
  OptionsDialog dialog;
  // Each ExpectDialog queues one display. This test shows the dialog twice, so it queues two
  // scripts in the order of the Show calls.
  ui.ExpectDialog("Options").SetText("txtName", "Savings").Click("cmdOK");
  ui.ExpectDialog("Options").Click("cmdCancel");
  dialog.Show();
  // The label comes first in creation order but cannot take the focus, so txtName receives it.
  EXPECT_EQ(dialog.log, "load;activate;focus txtName;focus cmdOK;")
      << "the label cannot take the focus; clicking OK gave it the focus";
  EXPECT_TRUE(dialog.ok);
  EXPECT_TRUE(dialog.Loaded());
  EXPECT_FALSE(dialog.Visible());

  // Shown again: no second Load, the text and the focus (now on OK) are kept.
  dialog.log.clear();
  dialog.Show();
  // No Load event and no focus event: the focus stayed on cmdOK, so Show did not choose a first
  // control.
  EXPECT_EQ(dialog.log, "activate;");
  EXPECT_EQ(dialog.txtName.Text(), "Savings");
  EXPECT_FALSE(dialog.ok);

  EXPECT_TRUE(dialog.Unload());
  EXPECT_FALSE(dialog.Loaded());
  EXPECT_EQ(dialog.txtName.Text(), "Savings");
}

TEST_F(FormTest, EnterClicksTheDefaultButtonOrTheFocusedOneAndEscTheCancelButton) {
  struct Case {
    const char* label;
    std::function<void(ScriptedDriver&)> script;
    bool ok;
  };
  // Each case starts ok at the opposite of its expected value, so the result proves that a button
  // was clicked.
  const Case kCases[] = {
      {"Enter in the text box", [](ScriptedDriver& s) { s.PressEnter(); }, true},
      {"Esc", [](ScriptedDriver& s) { s.PressEsc(); }, false},
      {"Enter on the focused Cancel button", [](ScriptedDriver& s) { s.Focus("cmdCancel").PressEnter(); }, false},
      {"Enter on the focused Cancel button disabled since",
       [](ScriptedDriver& s) {
         // A focused button that was disabled afterwards no longer takes Enter, so the default OK
         // button gets it.
         s.Focus("cmdCancel")
             .Inspect([](Form& form) { form.ControlAs<CommandButton>("cmdCancel").SetEnabled(false); })
             .PressEnter();
       },
       true},
      {"Space on the focused OK button disabled since",
       [](ScriptedDriver& s) {
         // Space on a disabled OK does not click it; the Esc that follows ends the display as
         // Cancel.
         s.Focus("cmdOK")
             .Inspect([](Form& form) { form.ControlAs<CommandButton>("cmdOK").SetEnabled(false); })
             .PressKey("", kKeySpace)
             .PressEsc();
       },
       false},
  };
  for (const auto& c : kCases) {
    OptionsDialog dialog;
    dialog.ok = !c.ok;
    ui.ExpectDialog("Options");
    c.script(ui);
    dialog.Show();
    EXPECT_EQ(dialog.ok, c.ok) << c.label;
  }
}

TEST_F(FormTest, EnterDoesNothingWhileTheDefaultButtonIsDisabled) {
  OptionsDialog dialog;
  dialog.cmdOK.SetEnabled(false);
  // With the default button disabled, Enter clicks nothing and the form stays displayed until Esc.
  ui.ExpectDialog("Options").PressEnter().Inspect([](Form& form) { EXPECT_TRUE(form.Visible()); }).PressEsc();
  dialog.Show();
  EXPECT_FALSE(dialog.ok);
}

TEST_F(FormTest, QueryUnloadSeesTheModeAndMayRefuse) {
  OptionsDialog dialog;
  ui.ExpectDialog("Options").Close();
  dialog.ok = true;
  dialog.Show();
  // No "unload;" entry: QueryUnload refused mode 0 and pressed Cancel instead, which only hid the
  // form.
  EXPECT_EQ(dialog.log, "load;activate;focus txtName;query(0);") << "the close box was refused";
  EXPECT_TRUE(dialog.Loaded());
  EXPECT_FALSE(dialog.ok) << "and acted as Cancel";

  dialog.log.clear();
  EXPECT_TRUE(dialog.Unload());
  EXPECT_EQ(dialog.log, "query(1);unload;");
  // A second Unload on an unloaded form returns false and raises no events, so the log does not
  // change.
  EXPECT_FALSE(dialog.Unload()) << "not loaded any more";
  EXPECT_EQ(dialog.log, "query(1);unload;");
}

TEST_F(FormTest, UnloadHandlerCanKeepTheFormLoaded) {
  OptionsDialog dialog;
  dialog.Load();
  dialog.OnUnload = [](bool& cancel) { cancel = true; };
  EXPECT_FALSE(dialog.Unload());
  EXPECT_TRUE(dialog.Loaded());
}

TEST_F(FormTest, ActivateMayMoveTheFocusAndAFormThatHidesWhileActivatingIsNotShown) {
  OptionsDialog dialog;
  // Replacing OnActivate also drops the logging handler, which is why the log has no "activate;"
  // entry.
  dialog.OnActivate = [&] { dialog.cmdOK.SetFocus(); };
  ui.ExpectDialog("Options").PressEnter();
  dialog.Show();
  EXPECT_EQ(dialog.log, "load;focus cmdOK;") << "txtName never had the focus";
  EXPECT_TRUE(dialog.ok);

  OptionsDialog failing;
  // Cancel hides the form during Activate, so Show returns without reaching the driver and no
  // script is queued.
  failing.OnActivate = [&] { failing.cmdCancel.Press(); };
  failing.Show();  // the script expects nothing more
  EXPECT_FALSE(failing.Visible());
}

TEST_F(FormTest, SetFocusNeedsADisplayedFormAndAReachableControl) {
  OptionsDialog dialog;
  dialog.Load();
  struct Case {
    const char* label;
    Control* control;
  };
  int number = 0;
  try {
    // The form is loaded but not displayed, and SetFocus raises HostError 5.
    dialog.txtName.SetFocus();
  } catch (const HostError& error) {
    number = error.Number();
  }
  EXPECT_EQ(number, 5) << "hidden form";

  dialog.txtName.SetEnabled(false);
  ui.ExpectDialog("Options")
      .Inspect([&](Form&) {
        const Case kCases[] = {{"disabled", &dialog.txtName}, {"label", &dialog.lblName}};
        for (const auto& c : kCases) {
          int error_number = 0;
          try {
            c.control->SetFocus();
          } catch (const HostError& error) {
            error_number = error.Number();
          }
          EXPECT_EQ(error_number, 5) << c.label;
        }
        // txtName is disabled and the label cannot focus, so the default focus skips both and
        // lands on cmdOK.
        EXPECT_EQ(dialog.ActiveControl(), &dialog.cmdOK) << "the first reachable control";
      })
      .PressEsc();
  dialog.Show();
}

TEST_F(FormTest, ExitCanKeepTheFocusInAControl) {
  OptionsDialog dialog;
  // Exit refuses while the text is empty, so the first Focus("cmdCancel") leaves the focus in
  // txtName.
  dialog.txtName.OnExit = [&](bool& cancel) { cancel = dialog.txtName.Text().empty(); };
  ui.ExpectDialog("Options")
      .Focus("cmdCancel")
      .Inspect([&](Form&) { EXPECT_EQ(dialog.ActiveControl(), &dialog.txtName); })
      .SetText("txtName", "x")
      .Focus("cmdCancel")
      .Inspect([&](Form&) { EXPECT_EQ(dialog.ActiveControl(), &dialog.cmdCancel); })
      .PressEnter();
  dialog.Show();
}

TEST_F(FormTest, TabMovesThroughTheTabOrderWhichSetTabIndexRearranges) {
  OptionsDialog dialog;
  // Moving cmdCancel to index 0 shifts the other controls down: lblName to 1, txtName to 2, cmdOK
  // to 3.
  dialog.cmdCancel.SetTabIndex(0);
  EXPECT_EQ(dialog.TabOrder().front(), &dialog.cmdCancel);
  EXPECT_EQ(dialog.txtName.TabIndex(), 2);
  // An index past the end is clamped to the last one, 3, which gives the order cmdCancel, lblName,
  // cmdOK, txtName.
  dialog.txtName.SetTabIndex(99);
  EXPECT_EQ(dialog.txtName.TabIndex(), 3);
  // Tab from cmdCancel skips the label and reaches cmdOK. Shift+Tab twice goes back to cmdCancel
  // and then wraps round to txtName.
  ui.ExpectDialog("Options")
      .Inspect([&](Form&) { EXPECT_EQ(dialog.ActiveControl(), &dialog.cmdCancel); })
      .PressKey("", kKeyTab)
      .Inspect([&](Form&) { EXPECT_EQ(dialog.ActiveControl(), &dialog.cmdOK); })
      .PressKey("", kKeyTab, kShiftMask)
      .PressKey("", kKeyTab, kShiftMask)
      .Inspect([&](Form&) { EXPECT_EQ(dialog.ActiveControl(), &dialog.txtName); })
      .PressEsc();
  dialog.Show();
}

TEST_F(FormTest, KeyPreviewLetsTheFormSeeKeysBeforeTheControl) {
  OptionsDialog dialog;
  // Esc now reaches the KeyPress handlers as character 27 instead of clicking a button.
  dialog.cmdCancel.SetCancel(false);  // Esc now reaches the keys' handlers
  dialog.SetKeyPreview(true);
  std::string keys;
  dialog.OnKeyPress = [&](int& key) {
    keys += "form " + std::to_string(key) + ";";
    if (key == kKeyEscape) dialog.cmdCancel.Press();
    // Ctrl+Z arrives as character 26, and zeroing it here keeps it away from the text box.
    if (key == 26) key = 0;  // Ctrl+Z is the form's own
  };
  dialog.txtName.OnKeyPress = [&](int& key) { keys += "box " + std::to_string(key) + ";"; };
  ui.ExpectDialog("Options").PressKey("txtName", 'Z', kCtrlMask).TypeText("txtName", "a").PressEsc();
  dialog.Show();
  // Pressing Cancel on Esc does not zero the key, so the text box still sees 27 after the form has
  // hidden.
  EXPECT_EQ(keys, "form 26;form 97;box 97;form 27;box 27;");
  EXPECT_EQ(dialog.txtName.Text(), "a");
}

TEST_F(FormTest, ANestedDialogDeactivatesTheOuterOneAndActivatesItAgainWhenItCloses) {
  OptionsDialog outer;
  OptionsDialog inner;
  inner.SetCaption("Inner");
  // The outer form's OK no longer hides it, so the outer display goes on after the inner one ends.
  outer.cmdOK.OnClick = [&] { inner.Show(); };
  ui.ExpectDialog("Options").Click("cmdOK");
  ui.ExpectDialog("Inner")
      .Inspect([&](Form&) {
        EXPECT_EQ(Form::ModalStack().size(), 2u);
        EXPECT_TRUE(outer.Visible());
      })
      .Click("cmdOK");
  ui.PressEsc();  // back on the outer dialog
  outer.Show();
  // deactivate comes from the inner Show starting, and the last activate from the inner form
  // closing.
  EXPECT_EQ(outer.log, "load;activate;focus txtName;focus cmdOK;deactivate;activate;");
  EXPECT_TRUE(Form::ModalStack().empty());
}

TEST_F(FormTest, ShowingADisplayedFormModallyIsAnError) {
  OptionsDialog dialog;
  ui.ExpectDialog("Options")
      .Inspect([&](Form&) {
        int number = 0;
        try {
          // A nested modal Show of the form being displayed raises HostError 400.
          dialog.Show();
        } catch (const HostError& error) {
          number = error.Number();
        }
        EXPECT_EQ(number, 400);
      })
      .PressEsc();
  dialog.Show();
}

TEST_F(FormTest, ControlsAreFoundByNameIgnoringCase) {
  OptionsDialog dialog;
  EXPECT_EQ(dialog.FindControl("TXTNAME"), &dialog.txtName);
  EXPECT_EQ(&dialog.ControlAs<CommandButton>("cmdok"), &dialog.cmdOK);
  // Duplicate names are detected ignoring case, so "lblname" clashes with lblName.
  EXPECT_THROW(dialog.AddControl<Label>("lblname"), std::invalid_argument);
  struct Case {
    const char* label;
    const char* name;
    int number;
  };
  // 9 for a name with no control, 13 for a control of another kind.
  const Case kCases[] = {{"missing", "cmdHelp", 9}, {"other kind", "lblName", 13}};
  for (const auto& c : kCases) {
    int number = 0;
    try {
      dialog.ControlAs<TextBox>(c.name);
    } catch (const HostError& error) {
      number = error.Number();
    }
    EXPECT_EQ(number, c.number) << c.label;
  }
}

}  // namespace
}  // namespace platform
