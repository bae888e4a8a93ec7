#include "session.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include <fmt/core.h>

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

// With no book open, the gestures on a book or a sheet end in a plain note, as the desktop
// greys them out; none of them reaches the host as a run-time error.
TEST(Session, ABookGestureWithNoBookOpenEndsInAPlainNote) {
  const char* const kLines[] = {"close",    "save",       "save-as",   "printout",
                                "filter 1", "filter 1 x", "select A1", "type A1 5"};
  platform::Application app;
  std::ostringstream out;
  Session session(app, out, "");
  for (const char* line : kLines) {
    try {
      session.Execute(line);
      ADD_FAILURE() << line << ": carried out";
    } catch (const CommandStopped& error) {
      ADD_FAILURE() << line << ": " << error.what();
    } catch (const SessionError& error) {
      EXPECT_EQ(std::string(error.what()), "no sheet is active") << line;
    }
  }
  EXPECT_EQ(out.str(), "");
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

// The `filter` line picks a drop-down's criterion by the column's number in the filter or
// by its letter, and says which column it filtered. A criterion no value of the column
// matches is refused with what the drop-down offers (twenty at most), and nothing hides.
TEST(Session, AFilterNamesItsColumnAndRefusesACriterionNothingMatches) {
  // The filter from B to D: 24 rows numbered 1 to 24, a description (some blank), an
  // amount (500 for the lunches, 20 amounts in all).
  auto make_book = [](platform::Application& app) {
    auto book = platform::Workbook::Create("Book1", app.Limits(), 1);
    platform::Worksheet& sheet = *book->GetWorksheet(1);
    const char* headers[] = {"Row", "Description", "Amount"};
    for (int c = 0; c < 3; ++c) sheet.Cells(1, c + 2).SetValue(platform::Variant(headers[c]));
    const char* descriptions[] = {"Lunch", "Rent", "Bank statement", "lunch", ""};
    for (int r = 2; r <= 25; ++r) {
      sheet.Cells(r, 2).SetValue(platform::Variant(double(r - 1)));
      if (descriptions[r % 5][0] != '\0') sheet.Cells(r, 3).SetValue(platform::Variant(descriptions[r % 5]));
      sheet.Cells(r, 4).SetValue(platform::Variant(r % 5 == 0 ? 500.0 : -10.0 * r));
    }
    sheet.GetRange("B1:D25").AutoFilter();
    app.AdoptWorkbook(book);
    return book;
  };
  std::string first_twenty;
  for (int n = 1; n <= 20; ++n) first_twenty += fmt::format("{}, ", n);
  struct Case {
    const char* label;
    const char* before;  // a line run first, or null
    const char* line;
    std::string shown;    // what the host shows
    std::string refused;  // the message when it is refused
    int rows_shown;       // of 24, after the line
  };
  const std::string kNoDropDown = "The sheet has no AutoFilter drop-down there";
  const std::string kTooMany =
      "no value of column 1 (B, Row) matches \"Lunch\"; its drop-down offers " + first_twenty + "\u2026";
  const Case kCases[] = {
      {"the number form", nullptr, "filter 2 Lunch", "  filtered column 2 (C, Description) by Lunch\n", "", 10},
      {"the letter form", nullptr, "filter C Lunch", "  filtered column 2 (C, Description) by Lunch\n", "", 10},
      {"a letter in lower case", nullptr, "filter d >0", "  filtered column 3 (D, Amount) by >0\n", "", 5},
      {"a wildcard", nullptr, "filter C *statement", "  filtered column 2 (C, Description) by *statement\n", "", 5},
      {"blanks", nullptr, "filter C =", "  filtered column 2 (C, Description) by =\n", "", 5},
      {"all shown again", "filter C Rent", "filter 2", "  column 2 (C, Description) shows all\n", "", 24},
      {"the Row column holds no Lunch", nullptr, "filter 1 Lunch", "", kTooMany, 24},
      {"no description matches", nullptr, "filter C Dinner", "",
       "no value of column 2 (C, Description) matches \"Dinner\"; its drop-down offers \"Bank statement\", lunch, "
       "Rent, (Blanks)",
       24},
      {"twenty values, all listed", nullptr, "filter D >1000", "",
       "no value of column 3 (D, Amount) matches \">1000\"; its drop-down offers -240, -230, -220, -210, -190, "
       "-180, -170, -160, -140, -130, -120, -110, -90, -80, -70, -60, -40, -30, -20, 500",
       24},
      // A column the filter does not cover has no drop-down, whichever form names it.
      {"a letter outside the filter", nullptr, "filter A x", "  run-time error 1004: " + kNoDropDown + "\n",
       "the command stopped at run-time error 1004: " + kNoDropDown, 24},
      {"a number beyond the filter", nullptr, "filter 4 x", "  run-time error 1004: " + kNoDropDown + "\n",
       "the command stopped at run-time error 1004: " + kNoDropDown, 24},
      {"neither form", nullptr, "filter 2B x", "",
       "filter FIELD: the column of the AutoFilter, counted from 1, or its letter as print shows it", 24},
      // The drop-down offers only what the other columns' filters show.
      {"hidden by another column", "filter D >0", "filter C Rent", "",
       "no value of column 2 (C, Description) matches \"Rent\"; its drop-down offers Lunch", 5},
  };
  for (const Case& c : kCases) {
    platform::Application app;
    auto book = make_book(app);
    std::ostringstream out;
    Session session(app, out, "");
    if (c.before) session.Execute(c.before);
    out.str("");
    std::string refused;
    try {
      session.Execute(c.line);
    } catch (const SessionError& error) {
      refused = error.what();
    }
    EXPECT_EQ(refused, c.refused) << c.label;
    EXPECT_EQ(out.str(), c.shown) << c.label;
    int shown = 0;
    for (int r = 2; r <= 25; ++r) shown += book->GetWorksheet(1)->RowHidden(r) ? 0 : 1;
    EXPECT_EQ(shown, c.rows_shown) << c.label;
  }
}

}  // namespace
}  // namespace velmora_app
