/*
 * Tests the entry points of the UI driver layer. Tables of message box styles are decoded into
 * buttons, icon, Enter and Esc answers and a description. MsgBox, GetOpenFilename and
 * ChoosePopupItem are run against an installed ScriptedDriver, and their results and transcripts
 * are checked. File-filter parsing and a missing driver are tested on their own, without the
 * fixture. Where a test calls Finish, the script must be fully used up, so each expected step also
 * checks how many times the driver was reached.
 */
#include "platform/forms/ui_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/scripted_driver.h"
#include "platform/system/test_folder.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

TEST(MessageBoxRequestTest, StylesDecodeIntoButtonsIconDefaultAndEsc) {
  struct Case {
    const char* label;
    int style;
    std::vector<int> answers;
    int icon;
    int default_answer;
    std::optional<int> escape;
    const char* description;
  };
  // Each style is the sum of a button set, an icon and a default button. For example, 17 =
  // vbOKCancel + vbCritical, 35 = vbYesNoCancel + vbQuestion and 308 = vbYesNo + vbExclamation +
  // vbDefaultButton2.
  const Case kCases[] = {
      {"critical OK", 16, {kVbOK}, kVbCritical, kVbOK, kVbOK, "vbOKOnly + vbCritical"},
      {"OK/Cancel critical", 17, {kVbOK, kVbCancel}, kVbCritical, kVbOK, kVbCancel, "vbOKCancel + vbCritical"},
      {"Abort/Retry/Ignore", 2, {kVbAbort, kVbRetry, kVbIgnore}, 0, kVbAbort, std::nullopt, "vbAbortRetryIgnore"},
      {"Yes/No/Cancel question",
       35,
       {kVbYes, kVbNo, kVbCancel},
       kVbQuestion,
       kVbYes,
       kVbCancel,
       "vbYesNoCancel + vbQuestion"},
      {"Yes/No question", 36, {kVbYes, kVbNo}, kVbQuestion, kVbYes, std::nullopt, "vbYesNo + vbQuestion"},
      {"Yes/No exclamation, No default",
       308,
       {kVbYes, kVbNo},
       kVbExclamation,
       kVbNo,
       std::nullopt,
       "vbYesNo + vbExclamation + vbDefaultButton2"},
      {"Retry/Cancel", 5, {kVbRetry, kVbCancel}, 0, kVbRetry, kVbCancel, "vbRetryCancel"},
      {"information", 64, {kVbOK}, kVbInformation, kVbOK, kVbOK, "vbOKOnly + vbInformation"},
      {"default beyond the set",
       kVbOKOnly + kVbDefaultButton4,
       {kVbOK},
       0,
       kVbOK,
       kVbOK,
       "vbOKOnly + vbDefaultButton4"},
  };
  for (const auto& c : kCases) {
    MessageBoxRequest request{"prompt", c.style, "Title"};
    EXPECT_EQ(request.Answers(), c.answers) << c.label;
    EXPECT_EQ(request.Icon(), c.icon) << c.label;
    EXPECT_EQ(request.DefaultAnswer(), c.default_answer) << c.label;
    EXPECT_EQ(request.EscapeAnswer(), c.escape) << c.label;
    EXPECT_EQ(request.DescribeStyle(), c.description) << c.label;
  }
}

// Members are built in declaration order, so ui exists before installed registers it. The previous
// driver is put back when each test ends.
class UiDriverTest : public ::testing::Test {
 protected:
  ScriptedDriver ui;
  ScopedUiDriver installed{ui};
};

TEST_F(UiDriverTest, MsgBoxHandsTheRequestToTheDriverAndReturnsItsAnswer) {
  // The answer 0 scripts no explicit button, so the driver presses Enter and gets the default
  // answer, vbOK for style 48.
  ui.ExpectMsgBox("Delete the account?", kVbNo).ExpectMsgBoxContaining("Duplicate", 0);
  EXPECT_EQ(MsgBox("Delete the account?", 308, "Velmora Accounts"), kVbNo);
  EXPECT_EQ(MsgBox("Duplicate category: Food", 48, "Velmora Accounts"), kVbOK) << "0 presses Enter";
  ui.Finish();
  ASSERT_EQ(ui.Transcript().size(), 2u);
  EXPECT_EQ(ui.Transcript()[0].style, 308);
  EXPECT_EQ(ui.Transcript()[0].answer, "vbNo");
  EXPECT_EQ(ui.Transcript()[1].caption, "Velmora Accounts");
}

TEST_F(UiDriverTest, MsgBoxRefusesStylesTheRunTimeRefuses) {
  // 6 and 15 are button sets past vbRetryCancel, 80 and 112 set icon bits that match no icon, and
  // -1 is negative. Each must raise error 5 before the driver is called.
  for (int style : {6, 15, 80, 112, -1}) {
    int number = 0;
    try {
      MsgBox("x", style);
    } catch (const HostError& error) {
      number = error.Number();
    }
    EXPECT_EQ(number, 5) << "style " << style;
  }
  ui.Finish();  // nothing reached the driver
}

TEST_F(UiDriverTest, GetOpenFilenameGivesAPathAnArrayOrFalse) {
  const TestFolder folder;
  const std::string statement = folder / "statement.ofx", a = folder / "a.ofx", b = folder / "b.qif";
  // The files must exist, or GetOpenFilename would refuse the scripted names and ask again.
  for (const std::string& path : {statement, a, b}) std::ofstream(path) << "x";
  ui.ExpectOpenFile({statement}).ExpectOpenFile({a, b}).ExpectOpenFileCancelled();
  const char* filter = "Bank Statements - Microsoft Money (*.OFX),*.ofx,All Files (*.*),*.*";
  EXPECT_EQ(GetOpenFilename(filter, 1, "Load Bank Statement"), Variant(statement));
  // Filter index 2 with multi-select returns a 1 x 2 array, so b, chosen second, is in column 2.
  Variant both = GetOpenFilename(filter, 2, "", true);
  ASSERT_TRUE(both.IsArray());
  EXPECT_EQ(both.Array().Columns(), 2);
  EXPECT_EQ(both.Array()(1, 2), Variant(b));
  // The defaults ask with filter index 1, and the scripted cancel gives the Boolean False.
  EXPECT_EQ(GetOpenFilename(filter), Variant(false));
  ui.Finish();
  // The transcript keeps the filter text exactly as passed in, not the parsed pairs.
  EXPECT_EQ(ui.Transcript()[0].text, "Bank Statements - Microsoft Money (*.OFX),*.ofx,All Files (*.*),*.*");
  EXPECT_EQ(ui.Transcript()[2].answer, "cancelled");
}

// Like the desktop's dialog, GetOpenFilename never gives a name that is not there: it says
// so, titled as the dialog, and asks again, until a file that exists is chosen or the user
// cancels. Among several names, one missing is enough.
TEST_F(UiDriverTest, GetOpenFilenameAsksAgainForANameThatDoesNotExist) {
  const TestFolder folder;
  const std::string there = folder / "there.ofx", missing = folder / "missing.ofx";
  std::ofstream(there) << "x";
  const MsgBoxExpectation not_found{OpenFileNotFoundMessage(missing), false, kVbOK, kVbExclamation,
                                    std::string("Load Bank Statement")};
  struct Case {
    const char* label;
    bool multi_select;
    std::vector<std::string> first;  // the names chosen first, refused
    std::optional<std::vector<std::string>> then;
    Variant result;
  };
  const Case kCases[] = {
      {"then a file that exists", false, {missing}, std::vector<std::string>{there}, Variant(there)},
      {"then cancelled", false, {missing}, std::nullopt, Variant(false)},
      {"one of several missing, then cancelled", true, {there, missing}, std::nullopt, Variant(false)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Each case queues the refused choice, the not-found message and then the next answer. Finish
    // in each iteration proves that the dialog was asked again exactly once.
    ui.ExpectOpenFile(c.first).ExpectMsgBox(not_found);
    if (c.then) {
      ui.ExpectOpenFile(*c.then);
    } else {
      ui.ExpectOpenFileCancelled();
    }
    EXPECT_EQ(GetOpenFilename("OFX,*.ofx", 1, "Load Bank Statement", c.multi_select), c.result);
    ui.Finish();
  }
  EXPECT_EQ(OpenFileNotFoundMessage("nonexist.ofx"),
            "nonexist.ofx\nFile not found.\nCheck the file name and try again.");
}

TEST(FileFilterTest, ParsesPairsAndRefusesAnOddList) {
  auto filters = ParseFileFilter("OFX files (*.ofx),*.ofx,Statements,*.ofx;*.qif");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[1].description, "Statements");
  EXPECT_EQ(filters[1].patterns, "*.ofx;*.qif");
  EXPECT_EQ(ParseFileFilter("").front().patterns, "*.*");
  int number = 0;
  try {
    // A single part has no patterns to pair with, so the count is odd and error 1004 is raised.
    ParseFileFilter("OFX files (*.ofx)");
  } catch (const HostError& error) {
    number = error.Number();
  }
  EXPECT_EQ(number, 1004);
}

TEST_F(UiDriverTest, PopupChoiceByCaptionIgnoringTheAccelerator) {
  ui.ExpectPopup("Edit Period").ExpectPopupDismissed();
  std::vector<std::string> captions = {"&Add Period", "&Edit Period", "&Remove Periods"};
  // The script names "Edit Period" without the '&' accelerator, and it still matches the second
  // caption, index 1.
  EXPECT_EQ(ChoosePopupItem("Velmora Accounts IS Edit", captions), 1);
  EXPECT_EQ(ChoosePopupItem("Velmora Accounts IS Edit", captions), std::nullopt);
  // This call never reaches the driver, so the two queued steps are enough for Finish.
  EXPECT_EQ(ChoosePopupItem("Empty", {}), std::nullopt) << "an empty popup shows nothing";
  ui.Finish();
  // The transcript records the caption as passed in, with its ampersand.
  EXPECT_EQ(ui.Transcript()[0].answer, "&Edit Period");
}

TEST(CurrentUiDriverTest, ShowingWithoutADriverIsAProgramError) {
  // The driver is removed for this one test and put back afterwards. A valid style gets past the
  // argument checks and then fails in CurrentUiDriver.
  UiDriver* previous = InstallUiDriver(nullptr);
  EXPECT_THROW(MsgBox("x"), std::logic_error);
  InstallUiDriver(previous);
}

}  // namespace
}  // namespace platform
