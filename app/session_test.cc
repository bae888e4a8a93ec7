#include "session.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/sheets/workbook.h"

namespace velmora_app {
namespace {

TEST(Session, AMistypedCommandSuggestsTheOneMeant) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case kCases[] = {
      {"ribon rxAbout", "unknown command \"ribon\"; did you mean \"ribbon\"?"},
      {"Save-As", "unknown command \"Save-As\"; did you mean \"save-as\"?"},
      {"calculate", "unknown command \"calculate\" (\"help\" lists the commands)"},
  };
  platform::Application app;
  std::ostringstream out;
  Session session(app, out, "");
  for (const Case& c : kCases) {
    try {
      session.Execute(c.line);
      ADD_FAILURE() << c.line << ": carried out";
    } catch (const SessionError& error) {
      EXPECT_EQ(std::string(error.what()), c.message) << c.line;
    }
  }
}

TEST(Session, HelpListsEveryCommandWithAnExample) {
  platform::Application app;
  std::ostringstream out;
  Session(app, out, "").Execute("help");
  const std::string text = out.str();
  for (const char* line :
       {"  quit                       ends the session, asking about each changed book; e.g. quit\n",
        "  type ADDRESS TEXT          types into a cell and presses Enter; e.g. type E11 -84.20\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// Memory running out ends what was being done with a plain message, and the session
// goes on: a copy of a sheet with cells at its two far corners spans more text than any
// clipboard could hold.
TEST(Session, OutOfMemorySaysWhatCouldNotBeDoneAndGoesOn) {
  platform::Application app;
  auto book = platform::Workbook::Create("Book1", app.Limits(), 1);
  book->GetWorksheet(1)->GetRange("A1").SetValue(platform::Variant("first"));
  book->GetWorksheet(1)->GetRange("XFD1048576").SetValue(platform::Variant("last"));
  app.AdoptWorkbook(book);
  std::ostringstream out;
  Session session(app, out, "");
  session.Execute("select A1:XFD1048576");
  out.str("");
  EXPECT_NO_THROW(session.Execute("key ^c"));
  EXPECT_EQ(out.str(), "  There is not enough memory to copy the selection.\n");
  out.str("");
  session.Execute("echo still here");
  EXPECT_EQ(out.str(), "still here\n");
}

}  // namespace
}  // namespace velmora_app
