#include "session.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "platform/office/ribbon.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace velmora_app {
namespace {

// A mistyped command, or a built-in command the host does not know, is refused before the
// host is asked, as a script stops at it.
TEST(Session, AMistypedCommandSuggestsTheOneMeant) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case kCases[] = {
      {"ribon rxAbout", "unknown command \"ribon\"; did you mean \"ribbon\"?"},
      {"Save-As", "unknown command \"Save-As\"; did you mean \"save-as\"?"},
      {"calculate", "unknown command \"calculate\" (\"help\" lists the commands)"},
      {"builtin Pste", "the host has no built-in command \"Pste\"; did you mean \"Paste\"?"},
      {"builtin sheetinsert", "the host has no built-in command \"sheetinsert\"; did you mean \"SheetInsert\"?"},
      {"builtin Frobnicate", "the host has no built-in command \"Frobnicate\""},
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

// A run-time error that reaches the top of a command is shown with what the host showed,
// and the command is reported as stopped, so that a script goes no further.
TEST(Session, ARunTimeErrorStopsTheCommand) {
  platform::Application app;
  std::ostringstream out;
  Session session(app, out, "");
  try {
    session.Execute("ribbon rxNoSuchButton");
    ADD_FAILURE() << "carried out";
  } catch (const CommandStopped& error) {
    EXPECT_EQ(std::string(error.what()), "the command stopped at run-time error 1004: The host shows no Ribbon");
  }
  EXPECT_EQ(out.str(), "  run-time error 1004: The host shows no Ribbon\n");
}

// A built-in command the host knows but does not model is shown as such, and the session
// goes on; one it models is carried out.
TEST(Session, ABuiltInCommandTheHostDoesNotModelSaysSo) {
  platform::Application app;
  platform::RibbonCallbackMap callbacks;
  ASSERT_NE(app.LoadRibbon(R"(<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui"/>)", callbacks),
            nullptr);
  app.AdoptWorkbook(platform::Workbook::Create("Book1", app.Limits(), 1));
  std::ostringstream out;
  Session session(app, out, "");
  session.Execute("builtin SheetRename");
  EXPECT_EQ(out.str(), "  Ribbon command SheetRename\n  built-in command SheetRename: no action in the host model\n");
  out.str("");
  session.Execute("builtin SheetInsert");
  EXPECT_EQ(out.str(), "  Ribbon command SheetInsert\n  inserted sheet Sheet2\n");
}

// The host shows no tab for a hidden sheet: `sheet` refuses it plainly, before the host
// is asked, while `print` still shows what it holds.
TEST(Session, AHiddenSheetIsNoTabToActivateButPrints) {
  platform::Application app;
  auto book = platform::Workbook::Create("Book1", app.Limits(), 2);
  book->GetWorksheet(2)->GetRange("A1").SetValue(platform::Variant("kept"));
  book->GetWorksheet(2)->SetVisible(platform::SheetVisibility::Hidden);
  app.AdoptWorkbook(book);
  std::ostringstream out;
  Session session(app, out, "");
  try {
    session.Execute("sheet Sheet2");
    ADD_FAILURE() << "carried out";
  } catch (const SessionError& error) {
    EXPECT_EQ(std::string(error.what()), "the sheet 'Sheet2' of 'Book1' is hidden");
  }
  EXPECT_EQ(app.ActiveSheet()->Name(), "Sheet1");
  session.Execute("print Sheet2");
  EXPECT_NE(out.str().find("kept"), std::string::npos) << out.str();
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

// Text another program copied, pasted over the whole of an array formula's block, takes
// its place, as typing over it does; Undo puts the block back.
TEST(Session, PastedTextTakesAWholeArrayFormulasPlace) {
  platform::Application app;
  auto book = platform::Workbook::Create("Book1", app.Limits(), 1);
  platform::Worksheet& sheet = *book->GetWorksheet(1);
  auto block = std::make_shared<platform::FormulaBlock>();
  block->rows = 2;
  const platform::Formula formula = platform::Formula::Opaque("A1:A2*10");
  sheet.RestoreOpaqueFormula(1, 3, formula.InBlock({block, 0, 0}), platform::Variant(10.0));
  sheet.RestoreOpaqueFormula(2, 3, formula.InBlock({block, 1, 0}), platform::Variant(20.0));
  app.AdoptWorkbook(book);
  std::ostringstream out;
  Session session(app, out, "");
  session.Execute("select C1");
  out.str("");
  session.Execute("paste-text \"5\\n6\"");
  EXPECT_EQ(out.str(), "  another program copied text\n  paste text $C$1:$C$2\n");
  EXPECT_EQ(sheet.GetRange("C2").Value(), platform::Variant(6.0));
  session.Execute("undo");
  EXPECT_EQ(sheet.GetRange("C2").Formula(), platform::Variant("=A1:A2*10"));
  EXPECT_EQ(sheet.GetRange("C2").Value(), platform::Variant(20.0));
}

}  // namespace
}  // namespace velmora_app
