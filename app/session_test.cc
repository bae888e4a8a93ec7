#include "session.h"

#include <gtest/gtest.h>

#include <sstream>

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

}  // namespace
}  // namespace velmora_app
