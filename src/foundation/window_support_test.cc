/*
 * Tests the window services against the test host: list validation on a sheet range, the
 * IsConnected check with its message and cancel-key state, form loading and unloading, the
 * standard buttons and close box, silent list selection, input colours, and the label-edit hook.
 * WindowSupportTest cases use HostTest's app_, whose macros, messages and enable_cancel_key record
 * what the code did. DialogSupportTest cases need only forms. FFields supplies the controls and
 * records Click events and AfterLabelEvent calls.
 */
#include "foundation/window_support.h"

#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "foundation/test_host.h"

namespace velmora {
namespace {

class WindowSupportTest : public HostTest {};

TEST_F(WindowSupportTest, ListValidationReplacesTheOldRule) {
  auto ws = Sheet(1);
  platform::ValidationRule old;
  old.type = platform::ValidationType::WholeNumber;
  old.formula1 = "=1";
  // The old rule covers A1:A5 but the new one only A2:A4, so A1 must keep the whole-number rule:
  // the replacement touches only the range it is given.
  ws->GetRange("A1:A5").SetValidation(old);
  SetListValidation(ws->GetRange("A2:A4"), "lstCategories", "Please choose a category.");
  // Row then column: (3, 1) is A3, inside the new range, and (1, 1) below is A1, outside it.
  auto rule = ws->ValidationAt(3, 1);
  ASSERT_TRUE(rule.has_value());
  EXPECT_EQ(rule->type, platform::ValidationType::List);
  EXPECT_EQ(rule->formula1, "=lstCategories");
  EXPECT_EQ(rule->error_title, "Velmora Accounts");
  EXPECT_EQ(rule->error_message, "Please choose a category.");
  EXPECT_FALSE(rule->show_input);
  EXPECT_TRUE(rule->show_error && rule->ignore_blank && rule->in_cell_dropdown);
  EXPECT_EQ(ws->ValidationAt(1, 1)->type, platform::ValidationType::WholeNumber);
}

TEST_F(WindowSupportTest, ABookIsConnectedWhenItsMacroAnswersTrue) {
  struct Case {
    const char* label;
    const char* book;
    std::optional<bool> answer;  // none: no macro
    bool silent;
    bool connected;
    size_t messages;
  };
  const Case kCases[] = {
      {"answers True", "Accounts.xlsm", true, false, true, 0},
      {"answers False", "Accounts.xlsm", false, false, false, 1},
      {"no macro", "Accounts.xlsm", std::nullopt, false, false, 1},
      {"no macro, silent", "Accounts.xlsm", std::nullopt, true, false, 0},
      {"apostrophe doubled", "Jo's Accounts.xlsm", true, true, true, 0},
  };
  for (const auto& c : kCases) {
    app_.macros.clear();
    app_.messages.clear();
    // Set before each call so that the check afterwards proves bBookIsConnected itself left
    // xlErrorHandler, whatever the state was before.
    app_.enable_cancel_key = xlDisabled;
    auto book = platform::Workbook::Create(c.book);
    std::string macro = "'" + std::string(c.book) + "'!IsConnected";
    // The book name is quoted with its apostrophe doubled, so the macro is registered under that
    // form. Quoting it any other way would find no macro and return false.
    if (std::string(c.book).find('\'') != std::string::npos) macro = "'Jo''s Accounts.xlsm'!IsConnected";
    if (c.answer) {
      bool answer = *c.answer;
      app_.macros[macro] = [answer] { return platform::Variant(answer); };
    }
    // With silent set, a book that does not answer gives false but adds no message.
    EXPECT_EQ(bBookIsConnected(*book, c.silent), c.connected) << c.label;
    EXPECT_EQ(app_.messages.size(), c.messages) << c.label;
    EXPECT_EQ(app_.enable_cancel_key, xlErrorHandler) << c.label;
  }
  app_.messages.clear();
  // No macro is registered for this name, since the loop registered one only for the book it was
  // testing, so the check fails and shows its message.
  auto book = platform::Workbook::Create("B.xlsm");
  bBookIsConnected(*book, false);
  EXPECT_EQ(app_.messages[0].prompt,
            "Spreadsheet B.xlsm appears to be an Velmora Accounts Book, but it does not respond to macro requests. "
            "Please ensure that macros are allowed to run in this spreadsheet.");
  // The style the fake host records for platform::kVbCritical, the critical icon.
  EXPECT_EQ(app_.messages[0].style, 16);
}

// A dialog with the fields the services work on.
class FFields : public platform::Form, public LabelEditCallback {
 public:
  // clicks counts Click from either list. SetListIndexSilently must leave it at 0.
  FFields() : Form("FFields", "Fields") {
    cboType.AddItem("Bank");
    cboType.AddItem("Cash");
    lstItems.AddItem("One");
    lstItems.AddItem("Two");
    cboType.OnClick = [this] { ++clicks; };
    lstItems.OnClick = [this] { ++clicks; };
  }
  // Reads item 1's text at the moment of the callback, showing that the list view has already
  // applied the edited text.
  void AfterLabelEvent() override { after_texts.push_back(lvwCategories.Item(1).Text()); }

  // Members are initialised in declaration order after the Form base, so every control exists
  // before the constructor body fills and wires them.
  platform::Label& lblAmount = AddControl<platform::Label>("lblAmount");
  platform::TextBox& txtAmount = AddControl<platform::TextBox>("txtAmount");
  platform::ComboBox& cboType = AddControl<platform::ComboBox>("cboType");
  platform::ListBox& lstItems = AddControl<platform::ListBox>("lstItems");
  platform::ListView& lvwCategories = AddControl<platform::ListView>("lvwCategories");
  int clicks = 0;
  std::vector<std::string> after_texts;
};

TEST(DialogSupportTest, FormsLoadOverTheHostWindowAndUnloadOnce) {
  // glExcelHwnd is global, so it is saved and put back for the other tests.
  long saved = glExcelHwnd;
  glExcelHwnd = 4242;
  auto frm = std::make_unique<FFields>();
  LoadFormOverExcel(*frm);
  EXPECT_TRUE(frm->Loaded());
  EXPECT_FALSE(frm->Visible());
  EXPECT_EQ(frm->OwnerHwnd(), 4242);
  glExcelHwnd = saved;

  UnloadForm(frm);
  EXPECT_EQ(frm, nullptr);
  UnloadForm(frm);  // a reference that is none: nothing happens
  EXPECT_EQ(frm, nullptr);
}

TEST(DialogSupportTest, StandardButtonsAndTheCloseBoxActAsOKAndCancel) {
  FFields frm;
  platform::CommandButton& cmdOK = AddOKButton(frm);
  platform::CommandButton& cmdCancel = AddCancelButton(frm, "&Cancel");
  // Called after both buttons are added, since only controls present at the call get the font.
  UseDialogFont(frm);
  EXPECT_EQ(frm.DefaultButton(), &cmdOK);
  EXPECT_EQ(frm.CancelButton(), &cmdCancel);
  EXPECT_EQ(cmdOK.Name(), "cmdOK");
  EXPECT_EQ(cmdCancel.Caption(), "&Cancel");
  for (platform::Control* ctl : frm.Controls()) EXPECT_EQ(ctl->Font().name, "Tahoma") << ctl->Name();

  int cancels = 0;
  CloseBoxCancels(frm, [&cancels] { ++cancels; });
  frm.Load();
  // The close-box mode is refused: Unload returns false and fnCancel runs once.
  EXPECT_FALSE(frm.Unload(platform::UnloadMode::kFormControlMenu));  // refused: the form stays loaded
  EXPECT_TRUE(frm.Loaded());
  EXPECT_EQ(cancels, 1);
  // The default mode is not the close box, so the unload passes and cancels stays 1.
  EXPECT_TRUE(frm.Unload());  // the program's own unload goes through
  EXPECT_EQ(cancels, 1);
}

TEST(DialogSupportTest, SetListIndexSilentlyRaisesNoClick) {
  FFields frm;
  SetListIndexSilently(frm.cboType, 1);
  SetListIndexSilently(frm.lstItems, 0);
  EXPECT_EQ(frm.cboType.ListIndex(), 1);
  EXPECT_EQ(frm.lstItems.ListIndex(), 0);
  EXPECT_EQ(frm.clicks, 0);
  // -1 clears the selection, again without a Click.
  SetListIndexSilently(frm.cboType, -1);
  EXPECT_EQ(frm.cboType.ListIndex(), -1);
  EXPECT_EQ(frm.clicks, 0);
}

TEST(DialogSupportTest, InputFieldsTakeTheirStateAndColour) {
  struct Case {
    const char* label;
    bool enabled;
    platform::OleColor colour;
  };
  const Case kEnable[] = {
      {"disabled", false, 0x80000016},
      {"enabled again", true, 0x80000005},
  };
  FFields frm;
  for (const auto& c : kEnable) {
    EnableInputControl(c.enabled, frm.lblAmount, frm.txtAmount);
    EXPECT_EQ(frm.txtAmount.BackColor(), c.colour) << c.label;
    EXPECT_EQ(frm.txtAmount.Enabled(), c.enabled) << c.label;
    EXPECT_EQ(frm.txtAmount.TabStop(), c.enabled) << c.label;
    EXPECT_EQ(frm.lblAmount.Enabled(), c.enabled) << c.label;
  }
  const Case kValid[] = {
      {"not valid", false, 0xFFFF},
      {"valid", true, 0x80000005},
  };
  // Only the colour changes: the field stays enabled from the last EnableInputControl case.
  for (const auto& c : kValid) {
    MarkInputValid(frm.txtAmount, c.enabled);
    EXPECT_EQ(frm.txtAmount.BackColor(), c.colour) << c.label;
    EXPECT_TRUE(frm.txtAmount.Enabled()) << c.label;
  }
}

TEST(DialogSupportTest, LabelEditHookCallsBackOnceAfterTheListHasTheText) {
  FFields frm;
  frm.lvwCategories.AddItem("Food");
  frm.lvwCategories.SetSelectedItem(&frm.lvwCategories.Item(1));
  std::vector<std::string> own;  // the list view's own end-of-edit handler
  // Set before hooking so that the hook saves this handler and runs it first.
  frm.lvwCategories.OnLabelEditEnded = [&] { own.push_back("own:" + frm.lvwCategories.Item(1).Text()); };

  HookLabelEdit(frm.lvwCategories, frm);
  ASSERT_TRUE(frm.lvwCategories.StartLabelEdit());
  frm.lvwCategories.EndLabelEdit("Groceries");
  EXPECT_EQ(own, std::vector<std::string>{"own:Groceries"});
  EXPECT_EQ(frm.after_texts, std::vector<std::string>{"Groceries"});

  // The hook is gone: the next edit reaches only the list view's own handler.
  ASSERT_TRUE(frm.lvwCategories.StartLabelEdit());
  frm.lvwCategories.EndLabelEdit("Food");
  EXPECT_EQ(own.size(), 2u);
  EXPECT_EQ(frm.after_texts.size(), 1u);

  // An explicit unhook before the edit ends: no callback.
  HookLabelEdit(frm.lvwCategories, frm);
  UnhookLabelEdit();
  UnhookLabelEdit();
  ASSERT_TRUE(frm.lvwCategories.StartLabelEdit());
  frm.lvwCategories.EndLabelEdit("Meals");
  EXPECT_EQ(own.size(), 3u);
  EXPECT_EQ(frm.after_texts.size(), 1u);
}

TEST(DialogSupportTest, LabelEditHookEndsWhenItsFormUnloads) {
  auto frm = std::make_unique<FFields>();
  frm->Load();
  frm->lvwCategories.AddItem("Food");
  frm->lvwCategories.SetSelectedItem(&frm->lvwCategories.Item(1));
  int refusals_left = 1;
  int unloads = 0;
  frm->OnUnload = [&](bool& cancel) {
    ++unloads;
    // Refuses only the first unload: refusals_left goes from 1 to 0, and the next call sees 0.
    cancel = refusals_left-- > 0;
  };
  HookLabelEdit(frm->lvwCategories, *frm);

  // The form's own handler refuses: the form stays, and so does the hook.
  EXPECT_FALSE(frm->Unload());
  EXPECT_EQ(unloads, 1);
  // This unload passes, so the hook ends and puts back the test's own OnUnload. The edit below
  // then reaches no callback.
  ASSERT_TRUE(frm->Unload());
  EXPECT_EQ(unloads, 2);
  ASSERT_TRUE(frm->lvwCategories.StartLabelEdit());
  frm->lvwCategories.EndLabelEdit("Groceries");
  EXPECT_TRUE(frm->after_texts.empty());
  frm->Load();
  // The test's handler now runs directly, taking unloads from 2 to 3.
  EXPECT_TRUE(frm->Unload());  // the form's own handler is back in place
  EXPECT_EQ(unloads, 3);

  // Hooking the list view of another form touches nothing of the one destroyed.
  frm.reset();
  FFields other;
  other.lvwCategories.AddItem("Rent");
  other.lvwCategories.SetSelectedItem(&other.lvwCategories.Item(1));
  HookLabelEdit(other.lvwCategories, other);
  ASSERT_TRUE(other.lvwCategories.StartLabelEdit());
  other.lvwCategories.EndLabelEdit("Housing");
  EXPECT_EQ(other.after_texts, std::vector<std::string>{"Housing"});
}

}  // namespace
}  // namespace velmora
