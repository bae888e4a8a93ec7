#include "foundation/error_handler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/globals.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"
#include "platform/values/host_error.h"

namespace velmora {
namespace {

// The application and the screen as the handler sees them.
class FakeReportingHost : public ErrorReportingHost {
 public:
  std::string sHostVersion() override { return "12.0"; }
  std::string sAddinBookName() override { return "Velmora Accounts.xlam"; }
  bool bScreenUpdating() override { return screen_updating; }
  void SetScreenUpdating(bool bOn) override {
    screen_updating = bOn;
    screen_updating_history.push_back(bOn);
  }
  long lMsgBox(const std::string& sPrompt, long lStyle) override {
    messages.push_back({sPrompt, lStyle});
    return answer;
  }

  struct Message {
    std::string prompt;
    long style;
    bool operator==(const Message&) const = default;
  };
  bool screen_updating = false;
  std::vector<bool> screen_updating_history;
  std::vector<Message> messages;
  long answer = 7;  // No
};

class ErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.clock.Set(platform::LocalDateTimeSerial(2011, 5, 12, 20, 15, 7));
    saved_system_ = gSystem;
    saved_path_ = gsAddinPath;
    gSystem = fake_.Services();
    gsAddinPath = folder_.path() + "/";
    previous_host_ = SetErrorReportingHost(&host_);
    ClearPendingError();
  }
  void TearDown() override {
    SetErrorReportingHost(previous_host_);
    gSystem = saved_system_;
    gsAddinPath = saved_path_;
    ClearPendingError();
  }

  std::string Log() const {
    std::ifstream file(folder_ / "Error.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Three procedures as the system nests them: an entry point calls a b-function that
  // calls another, each with its own frame; the innermost raises `number`.
  bool Chain(long number, const std::string& description) {
    auto inner = [&] { return RunInErrorFrame("MSupport", "bInner", false, [&] { Raise(number, description); }); };
    auto middle = [&] {
      return RunInErrorFrame("MBooks", "bMiddle", false, [&] {
        if (!inner()) Raise(glHANDLED_ERROR);
      });
    };
    return RunInErrorFrame("MCommands", "EP_Command", true, [&] {
      if (!middle()) Raise(glHANDLED_ERROR);
    });
  }

  platform::FakeSystem fake_;
  platform::TestFolder folder_;
  FakeReportingHost host_;

 private:
  platform::SystemServices saved_system_;
  std::string saved_path_;
  ErrorReportingHost* previous_host_ = nullptr;
};

TEST_F(ErrorHandlerTest, ChainLogsEveryFrameAndShowsTheFirstDescriptionOnce) {
  EXPECT_FALSE(Chain(9, "Subscript out of range"));
  const std::string prefix = "05/12/11 20:15:07  E12.0A1.0.0  [Velmora Accounts.xlam]";
  EXPECT_EQ(Log(), prefix + "MSupport.bInner, Error 9: Subscript out of range (bInner)\n" + prefix +
                       "MBooks.bMiddle, Error 9997: Subscript out of range (bInner)\n" + prefix +
                       "MCommands.EP_Command, Error 9997: Subscript out of range (bInner)\n\n");
  EXPECT_EQ(host_.messages, (std::vector<FakeReportingHost::Message>{{"Subscript out of range (bInner)", 16}}));
  EXPECT_TRUE(host_.screen_updating);
  EXPECT_EQ(PendingError().lNumber, 0);
}

TEST_F(ErrorHandlerTest, WhatEachKindOfChainLogsAndShows) {
  struct Case {
    const char* label;
    long number;
    std::string description;
    bool esc_waiting;
    bool logged;
    std::vector<std::string> shown;
  };
  const Case kCases[] = {
      {"user error: shown exactly, never logged",
       glUSER_ERROR,
       "This Accounts Book is corrupt.",
       false,
       false,
       {"This Accounts Book is corrupt."}},
      {"interrupt: silent", glUSER_INTERRUPT, "User interrupt occurred", false, false, {}},
      {"Esc waiting turns an error into an interrupt", 9, "Subscript out of range", true, false, {}},
      {"numbers above 9998 keep their text", 10001, "Own failure", false, true, {"Own failure"}},
  };
  for (const auto& c : kCases) {
    host_.messages.clear();
    std::filesystem::remove(folder_ / "Error.log");
    if (c.esc_waiting) fake_.keyboard.QueueKey(platform::kVirtualKeyEscape);
    EXPECT_FALSE(Chain(c.number, c.description)) << c.label;
    EXPECT_EQ(!Log().empty(), c.logged) << c.label;
    std::vector<std::string> shown;
    for (const auto& m : host_.messages) shown.push_back(m.prompt);
    EXPECT_EQ(shown, c.shown) << c.label;
    EXPECT_EQ(PendingError().lNumber, 0) << c.label;
  }
}

// A description may quote a whole field of a file; the log keeps its first 1,000
// characters, and the message box still shows it as it came.
TEST_F(ErrorHandlerTest, ALongDescriptionIsCutInTheLog) {
  const std::string description = "Invalid amount '" + std::string(5000, '9') + "'";
  EXPECT_FALSE(RunInErrorFrame("MCommands", "EP_Command", true, [&] { Raise(13, description); }));
  const std::string prefix = "05/12/11 20:15:07  E12.0A1.0.0  [Velmora Accounts.xlam]MCommands.EP_Command, Error 13: ";
  EXPECT_EQ(Log(), prefix + description.substr(0, 1000) + "\xE2\x80\xA6\n\n");
}

// A description may quote what a statement held: the log shows its control characters
// escaped, so that reading the log in a terminal cannot set its title or reorder its
// lines, and a line break cannot make one entry look like two. The message box shows it
// as it came.
TEST_F(ErrorHandlerTest, ControlCharactersOfADescriptionAreEscapedInTheLog) {
  const std::string description =
      "Invalid date '\x1B]0;owned\x07\xC2\x9B"
      "2J\xE2\x80\xAE"
      "exe.txt\r\nx\xFF'";
  EXPECT_FALSE(RunInErrorFrame("MCommands", "EP_Command", true, [&] { Raise(13, description); }));
  EXPECT_EQ(Log(),
            "05/12/11 20:15:07  E12.0A1.0.0  [Velmora Accounts.xlam]MCommands.EP_Command, Error 13: Invalid date "
            "'\\x1B]0;owned\\x07\\u009B2J\\u202Eexe.txt\\r\\nx\\xFF' (EP_Command)\n\n");
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].prompt, description + " (EP_Command)");
}

TEST_F(ErrorHandlerTest, EntryPointThatFailsItselfLogsOneLineAndAnEmptyLine) {
  bool exit_section_ran = false;
  bool result = RunInErrorFrame("MCommands", "EP_Command", true, [] { Raise(1004, "Cannot change a protected cell"); });
  IgnoreErrors([&] { exit_section_ran = true; });
  EXPECT_FALSE(result);
  EXPECT_TRUE(exit_section_ran);
  EXPECT_EQ(Log(),
            "05/12/11 20:15:07  E12.0A1.0.0  [Velmora Accounts.xlam]MCommands.EP_Command, Error 1004: Cannot change a "
            "protected cell (EP_Command)\n\n");
}

TEST_F(ErrorHandlerTest, PendingErrorStaysUntilTheNextEntryPointStarts) {
  EXPECT_FALSE(RunInErrorFrame("MSupport", "bOrphan", false, [] { Raise(5, "Invalid procedure call or argument"); }));
  EXPECT_EQ(PendingError().lNumber, 5);
  EXPECT_EQ(PendingError().sDescription, "Invalid procedure call or argument (bOrphan)");
  EXPECT_TRUE(host_.messages.empty());

  // An unrelated command fails: it shows its own text, not the orphan's.
  EXPECT_FALSE(RunInErrorFrame("MCommands", "EP_Other", true, [] { Raise(glUSER_ERROR, "Select a row first."); }));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].prompt, "Select a row first.");
}

TEST_F(ErrorHandlerTest, RecoveryRunsBeforeTheHandlerAndItsErrorsAreIgnored) {
  std::vector<std::string> steps;
  bool result = RunInErrorFrame(
      "MSupport", "bWrite", false, [] { Raise(13, "Type mismatch"); },
      [&] {
        steps.push_back("recovery");
        Raise(9);
      });
  EXPECT_FALSE(result);
  EXPECT_EQ(steps, std::vector<std::string>{"recovery"});
  EXPECT_EQ(PendingError().sDescription, "Type mismatch (bWrite)");
}

TEST_F(ErrorHandlerTest, HostErrorsAndOtherExceptionsCarryTheirNumbers) {
  RunInErrorFrame("MSupport", "bRead", false, [] { throw platform::HostError(1004, "Select method failed"); });
  EXPECT_EQ(PendingError().lNumber, 1004);
  EXPECT_EQ(PendingError().sDescription, "Select method failed (bRead)");
}

TEST_F(ErrorHandlerTest, ALostLogLineStillShowsTheMessage) {
  gsAddinPath = folder_ / "missing-folder/";
  EXPECT_FALSE(Chain(9, "Subscript out of range"));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(PendingError().lNumber, 0);
}

TEST_F(ErrorHandlerTest, CheckUserInterrupt) {
  host_.screen_updating = false;
  CheckUserInterrupt("Interrupt the operation?");  // Esc untouched
  EXPECT_TRUE(host_.messages.empty());

  fake_.keyboard.PressAtPoll(3);
  CheckUserInterrupt("Interrupt the operation?");
  EXPECT_TRUE(host_.messages.empty());
  host_.answer = 7;  // No: the loop goes on, screen updating as it was
  CheckUserInterrupt("Interrupt the operation?");
  EXPECT_EQ(host_.messages, (std::vector<FakeReportingHost::Message>{{"Interrupt the operation?", 36}}));
  EXPECT_FALSE(host_.screen_updating);
  EXPECT_EQ(fake_.keyboard.PendingKeys(), 0u);  // the key press does not reach the host

  fake_.keyboard.PressAtPoll(4);
  host_.answer = 6;  // Yes
  try {
    CheckUserInterrupt("Interrupt deleting rows?");
    FAIL() << "no interrupt";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), glUSER_INTERRUPT);
  }
  EXPECT_TRUE(host_.screen_updating);
}

}  // namespace
}  // namespace velmora
