#include "host/control_events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/dispatcher.h"
#include "host/hooks_test_fixture.h"

namespace velmora {
namespace {

class ControlEventsTest : public HooksTest {
 protected:
  std::shared_ptr<platform::CommandBarControl> BuiltIn(int id) {
    return app_.GetCommandBars().FindControl(platform::ControlCriteria().WithId(id));
  }
};

TEST_F(ControlEventsTest, ClipboardKeysAreBoundOnceAndGivenBack) {
  struct Case {
    const char* key;
    const char* macro;
  };
  const Case keys[] = {{"^X", "AccountsDoCut"},   {"^x", "AccountsDoCut"},   {"+{DEL}", "AccountsDoCut"},
                       {"^C", "AccountsDoCopy"},  {"^c", "AccountsDoCopy"},  {"^{INSERT}", "AccountsDoCopy"},
                       {"^V", "AccountsDoPaste"}, {"^v", "AccountsDoPaste"}, {"+{INSERT}", "AccountsDoPaste"}};
  gbRehookClipboardKeys = true;
  events_->HookCopyPaste();
  events_->HookCopyPaste();
  EXPECT_TRUE(events_->Hooked());
  EXPECT_FALSE(gbRehookClipboardKeys);
  for (const Case& c : keys) {
    EXPECT_EQ(app_.KeyBinding(c.key), std::string("'Velmora Accounts.xlam'!") + c.macro) << c.key;
  }
  BuiltIn(kIdToolbarPaste)->SetEnabled(false);
  events_->UnhookCopyPaste();
  for (const Case& c : keys) EXPECT_EQ(app_.KeyBinding(c.key), std::nullopt) << c.key;
  EXPECT_TRUE(BuiltIn(kIdToolbarPaste)->Enabled());

  // Not hooked: nothing happens, not even the re-enabling of the paste button.
  BuiltIn(kIdToolbarPaste)->SetEnabled(false);
  events_->UnhookCopyPaste();
  EXPECT_FALSE(BuiltIn(kIdToolbarPaste)->Enabled());
}

TEST_F(ControlEventsTest, EnterIsBoundFromCopyUntilPaste) {
  events_->HookEnter();
  EXPECT_EQ(app_.KeyBinding("~"), "'Velmora Accounts.xlam'!AccountsDoEnter");
  EXPECT_EQ(app_.KeyBinding("{ENTER}"), "'Velmora Accounts.xlam'!AccountsDoEnter");
  events_->UnhookEnter();
  EXPECT_EQ(app_.KeyBinding("~"), std::nullopt);
  EXPECT_EQ(app_.KeyBinding("+{INSERT}"), "'Velmora Accounts.xlam'!AccountsDoPaste");
}

TEST_F(ControlEventsTest, ToolbarPasteFollowsProtection) {
  struct Case {
    const char* label;
    long sheet_type;
    bool protect;
    bool enabled;
  };
  const Case cases[] = {
      {"protected book sheet", shtAccountData, true, false},
      {"unprotected book sheet", shtAccountData, false, true},
      {"no book context", shtNone, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Select(kAccount, c.sheet_type, "A1");
    if (c.protect) {
      Sheet(kAccount)->Protect();
    } else {
      Sheet(kAccount)->Unprotect();
    }
    events_->UpdatePasteOnToolbar();
    EXPECT_EQ(BuiltIn(kIdToolbarPaste)->Enabled(), c.enabled);
  }
}

// The warning before Paste Special cancels the host's dialog unless the user says Yes.
TEST_F(ControlEventsTest, PasteSpecialWarnsOnProtectedBookSheets) {
  struct Case {
    const char* label;
    long sheet_type;
    bool protect;
    int answer;  // 0: no question expected
    bool cancel;
  };
  const Case cases[] = {
      {"protected, No", shtAccountData, true, platform::kVbNo, true},
      {"protected, Yes", shtAccountData, true, platform::kVbYes, false},
      {"unprotected", shtAccountData, false, 0, false},
      {"no book context", shtNone, true, 0, false},
  };
  for (const Case& c : cases) {
    if (c.answer != 0) {
      ui_.ExpectMsgBox(platform::MsgBoxExpectation{
          "Paste Special is normally not required in Velmora workbooks and can be damaging for the automated tables. "
          "You should use the normal Paste operation which is substituted with Paste Formulas.\r\n\r\n"
          "Do you still want to use Paste Special?",
          false, c.answer, 308, std::string("Velmora Accounts")});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Select(kAccount, c.sheet_type, "A1");
    if (c.protect) {
      Sheet(kAccount)->Protect();
    } else {
      Sheet(kAccount)->Unprotect();
    }
    bool cancel = false;
    events_->mctlPasteSpecial_Click(BuiltIn(kIdPasteSpecial).get(), cancel);
    EXPECT_EQ(cancel, c.cancel);
  }
}

TEST_F(ControlEventsTest, UnprotectAsksOnlyWhenTheSheetIsProtected) {
  ui_.ExpectMsgBoxContaining("Do you still want to unprotect the sheet?", platform::kVbNo);
  Select(kAccount, shtAccountData, "A1");
  Sheet(kAccount)->Protect();
  bool cancel = false;
  events_->mctlProtectSheet_Click(BuiltIn(kIdProtectSheet).get(), cancel);
  EXPECT_TRUE(cancel);
  Sheet(kAccount)->Unprotect();
  cancel = false;
  events_->mctlProtectSheet_Click(BuiltIn(kIdProtectSheet).get(), cancel);
  EXPECT_FALSE(cancel);
}

// The hooked Cut button runs the own cut: on a book sheet the host only sees a copy.
TEST_F(ControlEventsTest, HookedCutButtonCancelsTheHostsCut) {
  events_->HookCopyPaste();
  Select(kAccount, shtAccountData, "B2");
  BuiltIn(kIdCut)->Execute();
  EXPECT_EQ(app_.CutCopyMode(), platform::kXlCopyMode);
  EXPECT_TRUE(CopiedState().mbCut);
  EXPECT_TRUE(events_->EnterHooked());
}

// The add-in makes the host's sort itself, on the sheet unprotected for it, and protects
// the sheet again as soon as the sort is over: here the host finds nothing to sort.
TEST_F(ControlEventsTest, SortProtectsADataSheetAgainOnceItIsOver) {
  events_->HookCopyPaste();
  Select(kAccount, shtAccountData, "B2");
  Sheet(kAccount)->Protect();
  ui_.ExpectMsgBoxContaining("This can't be applied to the selected range.", platform::kVbOK);
  bool cancel = false;
  events_->mctlSortAscending_Click(BuiltIn(kIdSortAscending).get(), cancel);
  EXPECT_TRUE(cancel);
  EXPECT_TRUE(Sheet(kAccount)->ProtectContents());
  EXPECT_FALSE(gudtPendingProtection.bActive);
}

// A click on a tagged button while its command runs is ignored.
TEST_F(ControlEventsTest, SecondButtonClickDuringACommandDoesNothing) {
  Select(kAccounts, shtAccounts, "B6");
  auto button = popup_->Controls().Item(gaCommands[37].sCaption);
  int runs = 0;
  gBookEntryPoints.EP_ACEditAccounts = [&](bool) {
    ++runs;
    EXPECT_TRUE(events_->Busy());
    bool cancel = false;
    events_->mctlButton_Click(button.get(), cancel);
  };
  bool cancel = false;
  events_->mctlButton_Click(button.get(), cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(events_->Busy());
}

}  // namespace
}  // namespace velmora
