#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app/keys.h"
#include "platform/app/test_fixture.h"
#include "platform/office/ribbon.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/validation.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An add-in and a document book, each with macros that write what they do to `log_`.
class MacroTest : public AppTest {
 protected:
  void SetUp() override {
    addin_ = Addin();
    book_ = Book("My Book.xlsx");
    Macro("IsConnected", *book_, [] { return Variant(true); });
    Macro("Hello", *addin_, [] { return Variant("addin"); });
  }

  void Macro(const std::string& name, Workbook& book, std::function<Variant()> body) {
    app_.RegisterMacro(book, name, [this, name, body](const std::vector<Variant>&) {
      log_.push_back(name);
      return body();
    });
  }

  std::shared_ptr<Workbook> addin_;
  std::shared_ptr<Workbook> book_;
  std::vector<std::string> log_;
};

TEST_F(MacroTest, RunFindsMacrosByBookAndName) {
  struct Case {
    const char* text;
    Variant result;
  };
  const Case kCases[] = {
      {"'My Book.xlsx'!IsConnected", Variant(true)},
      {"My Book.xlsx!isconnected", Variant(true)},
      {"'Addin.xlam'!Module1.Hello", Variant("addin")},
      {"Hello", Variant("addin")},
  };
  for (const Case& c : kCases) EXPECT_EQ(app_.Run(c.text), c.result) << c.text;
}

TEST_F(MacroTest, RunRefusesMissingOrDisabledMacrosWithTheHostText) {
  struct Case {
    const char* label;
    std::function<void()> setup;
    const char* macro;
  };
  const Case kCases[] = {
      {"no such macro", [] {}, "'My Book.xlsx'!Nope"},
      {"no such book", [] {}, "'Other.xlsx'!IsConnected"},
      {"macros off", [&] { app_.SetMacrosEnabled(false); }, "'My Book.xlsx'!IsConnected"},
      {"book switched off", [&] { app_.SetMacrosEnabled(*book_, false); }, "'My Book.xlsx'!IsConnected"},
  };
  for (const Case& c : kCases) {
    c.setup();
    try {
      app_.Run(c.macro);
      ADD_FAILURE() << c.label << ": ran";
    } catch (const HostError& e) {
      EXPECT_EQ(e.Number(), kErrObjectModel) << c.label;
      EXPECT_EQ(std::string(e.what()), std::string("Cannot run the macro '") + c.macro +
                                           "'. The macro may not be available in this workbook or all macros "
                                           "may be disabled.")
          << c.label;
    }
    app_.SetMacrosEnabled(true);
    app_.SetMacrosEnabled(*book_, true);
  }
  // The application's switch leaves installed add-ins running.
  app_.SetMacrosEnabled(false);
  EXPECT_EQ(app_.Run("'Addin.xlam'!Hello"), Variant("addin"));
}

TEST_F(MacroTest, ThisWorkbookIsTheBookWhoseMacroRuns) {
  std::vector<std::string> seen;
  Macro("Who", *book_, [&] {
    seen.push_back(app_.ThisWorkbook()->Name());
    app_.Run("'Addin.xlam'!Inner");
    seen.push_back(app_.ThisWorkbook()->Name());
    return Variant();
  });
  Macro("Inner", *addin_, [&] {
    seen.push_back(app_.ThisWorkbook()->Name());
    return Variant();
  });
  app_.Run("'My Book.xlsx'!Who");
  EXPECT_THAT(seen, ElementsAre("My Book.xlsx", "Addin.xlam", "My Book.xlsx"));
  EXPECT_EQ(app_.ThisWorkbook(), addin_);
}

TEST(KeysTest, KeyTextsAreCanonical) {
  struct Case {
    const char* text;
    std::vector<std::string> keys;
  };
  const Case kCases[] = {
      {"^x", {"^x"}},
      {"^X", {"^X"}},
      {"+{insert}", {"+{INSERT}"}},
      {"^+{Delete}", {"+^{DEL}"}},
      {"~", {"~"}},
      {"{ENTER}", {"{ENTER}"}},
      {"ab{TAB 2}", {"a", "b", "{TAB}", "{TAB}"}},
      {"^(ab)", {"^a", "^b"}},
      {"{{}", {"{"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(SplitKeys(c.text), c.keys) << c.text;
  for (const char* bad : {"", "^", "{ENTER", "ab", "{TAB x}"}) EXPECT_THROW(CanonicalKey(bad), HostError) << bad;
}

TEST_F(MacroTest, KeysGoToTheirBindingOrTheHostsOwnAction) {
  Macro("AccountsDoCopy", *addin_, [] { return Variant(); });
  app_.OnKey("^c", "AccountsDoCopy");
  app_.OnKey("^{INSERT}", "");
  EXPECT_EQ(app_.KeyBinding("^c"), "'Addin.xlam'!AccountsDoCopy");
  EXPECT_EQ(app_.KeyBinding("^C"), std::nullopt);

  app_.Select(Sheet(book_).GetRange("A1"));
  log_.clear();
  GestureResult bound = user_.PressKey("^c");
  EXPECT_THAT(log_, ElementsAre("AccountsDoCopy"));
  EXPECT_EQ(app_.CutCopyMode(), 0);

  GestureResult native = user_.PressKey("^C");  // a different key: the host copies
  EXPECT_EQ(app_.CutCopyMode(), kXlCopyMode);
  EXPECT_THAT(native.shown, ElementsAre("copy $A$1"));

  GestureResult disabled = user_.PressKey("^{INSERT}");
  EXPECT_THAT(disabled.shown, ElementsAre("key ^{INSERT}: disabled"));

  app_.OnKey("^c");
  EXPECT_EQ(app_.KeyBinding("^c"), std::nullopt);
  log_.clear();
  user_.PressKey("^c");
  EXPECT_TRUE(log_.empty());
}

TEST_F(MacroTest, SentKeysWaitForTheMacroAndUseTheBindingsOfThatMoment) {
  // The add-in's paste hand-over: give Shift+Insert back, send it, and let the host paste.
  Macro("AccountsDoPaste", *addin_, [&] {
    app_.OnKey("+{INSERT}");
    app_.SendKeys("+{INSERT}");
    app_.SendKeys("{F9}");
    app_.OnKey("{F9}", "Recalc");
    log_.push_back("paste macro returns");
    return Variant();
  });
  Macro("Recalc", *addin_, [] { return Variant(); });
  app_.OnKey("+{INSERT}", "AccountsDoPaste");
  Sheet(book_).GetRange("A1").SetValue(Variant("x"));
  app_.Select(Sheet(book_).GetRange("A1"));
  app_.Copy(Sheet(book_).GetRange("A1"));
  app_.Select(Sheet(book_).GetRange("B1"));
  log_.clear();

  GestureResult result = user_.PressKey("+{INSERT}");
  EXPECT_THAT(log_, ElementsAre("AccountsDoPaste", "paste macro returns", "Recalc"));
  EXPECT_THAT(result.shown,
              ElementsAre("key +{INSERT}: 'Addin.xlam'!AccountsDoPaste", "macro 'Addin.xlam'!AccountsDoPaste",
                          "paste $B$1", "key {F9}: 'Addin.xlam'!Recalc", "macro 'Addin.xlam'!Recalc"));
  EXPECT_EQ(Sheet(book_).GetRange("B1").Value(), Variant("x"));
  EXPECT_EQ(app_.PendingKeys(), 0u);
}

TEST_F(MacroTest, KeysSentOutsideAnyMacroActAtOnce) {
  app_.Select(Sheet(book_).GetRange("C3"));
  app_.SendKeys("~");
  EXPECT_EQ(app_.ActiveCell()->Address(), "$C$4");
}

TEST_F(MacroTest, TheUndoEntryRunsItsMacroOnce) {
  Macro("AccountsUndo", *addin_, [&] {
    app_.OnRepeat("", "");
    return Variant();
  });
  Macro("Command", *addin_, [&] {
    app_.OnUndo("&Undo Paste", "AccountsUndo");
    return Variant();
  });
  Macro("Plain", *addin_, [] { return Variant(); });
  app_.OnKey("^k", "Command");
  app_.OnKey("^j", "Plain");

  EXPECT_EQ(app_.UndoCaption(), "Can't Undo");
  user_.PressKey("^k");
  EXPECT_EQ(app_.UndoCaption(), "&Undo Paste");
  EXPECT_EQ(app_.UndoProcedure(), "'Addin.xlam'!AccountsUndo");
  EXPECT_EQ(app_.UndoRegisteredOn(), "My Book.xlsx!Sheet1");

  log_.clear();
  GestureResult first = user_.Undo();
  GestureResult second = user_.Undo();
  EXPECT_THAT(log_, ElementsAre("AccountsUndo"));
  EXPECT_THAT(second.shown, ElementsAre("undo: nothing to undo"));

  // A macro run by the user empties the entry unless it registers its own.
  user_.PressKey("^k");
  user_.PressKey("^j");
  EXPECT_EQ(app_.UndoCaption(), "Can't Undo");
}

TEST_F(MacroTest, UndoOfTypingPutsTheOldContentsBack) {
  Sheet(book_).GetRange("B2").SetFormula(Variant("=1+2"));
  user_.TypeInto("B2", "hello");
  EXPECT_EQ(app_.UndoCaption(), "&Undo Typing 'hello' in B2");
  events_.Clear();
  user_.Undo();
  EXPECT_EQ(Sheet(book_).GetRange("B2").Formula(), Variant("=1+2"));
  EXPECT_THAT(events_.lines, ElementsAre("SheetCalculate Sheet1", "SheetChange Sheet1!$B$2"));
}

// An array formula another program wrote is kept, never calculated: typing goes only over
// a whole one, and Undo puts it back as it was, not as a formula of its text.
TEST_F(MacroTest, TypingTakesOnlyWholeArrayFormulasAndUndoPutsThemBack) {
  auto book = Workbook::Create("Arrays.xlsx", app_.Limits(), 1);
  Worksheet& sheet = *book->GetWorksheet(1);
  sheet.GetRange("A1").SetValue(2.0);
  sheet.GetRange("A2").SetValue(3.0);
  // B1 = {=SUM(A1:A2*A1:A2)}, 13 as the book holds it (as an ordinary formula, 4); D1:D2
  // = {=A1:A2*10}.
  const auto place = [](const Formula& formula, int rows, int row) {
    auto block = std::make_shared<FormulaBlock>();
    block->rows = rows;
    return formula.InBlock({block, row, 0});
  };
  sheet.RestoreOpaqueFormula(1, 2, place(Formula::Opaque("SUM(A1:A2*A1:A2)"), 1, 0), 13.0);
  const Formula tens = place(Formula::Opaque("A1:A2*10"), 2, 0);
  sheet.RestoreOpaqueFormula(1, 4, tens, 20.0);
  sheet.RestoreOpaqueFormula(2, 4, tens.InBlock({tens.Block()->block, 1, 0}), 30.0);
  sheet.GetRange("C1").SetFormula(Variant("=B1*2"));
  book->SetFileName("/books", "Arrays.xlsx");
  app_.AdoptWorkbook(book);

  ui_.ExpectMsgBox("You can't change part of an array.", kVbOK);
  EXPECT_FALSE(user_.TypeInto("D2", "1").done);
  EXPECT_EQ(sheet.GetRange("D2").Value(), Variant(30.0));

  user_.TypeInto("B1", "5");
  EXPECT_EQ(sheet.GetRange("C1").Value(), Variant(10.0));
  user_.Undo();
  app_.Engine().CalculateFull();
  EXPECT_EQ(sheet.GetRange("B1").Formula(), Variant("=SUM(A1:A2*A1:A2)"));
  EXPECT_EQ(sheet.GetRange("B1").Value(), Variant(13.0));
  EXPECT_EQ(sheet.GetRange("C1").Value(), Variant(26.0));
}

TEST_F(MacroTest, UndoOfTypingTakesBackTheNumberFormatTheEntryImplied) {
  // A date, a percentage, a currency amount or scientific notation gives a General cell a
  // number format of its own; Undo puts the cell back whole, format included, also on a
  // protected sheet's unlocked cell. A cell that had a format keeps it either way.
  struct Case {
    const char* text;
    const char* format;  // the cell's format before the typing
    bool implies;        // whether the typing changes it
    bool protect;
  } const kCases[] = {
      {"2026-02-03", "General", true, false}, {"1e3", "General", true, false},   {"12%", "General", true, false},
      {"$5", "General", true, false},         {"42", "General", false, false},   {"hello", "General", false, false},
      {"2026-02-03", "General", true, true},  {"12%", "General", true, true},    {"2026-02-03", "0.00", false, false},
      {"1e3", "0.00", false, false},          {"12%", "#,##0.00", false, false}, {"42", "0.00", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " into " + c.format + (c.protect ? " (protected)" : ""));
    Worksheet& sheet = Sheet(book_);
    sheet.Unprotect("");
    sheet.GetRange("C3").Clear();
    sheet.GetRange("C3").SetValue(Variant(7.0));
    sheet.GetRange("C3").SetNumberFormat(c.format);
    sheet.GetRange("C3").SetLocked(false);
    if (c.protect) sheet.Protect("");
    user_.TypeInto("C3", c.text);
    EXPECT_EQ(sheet.GetRange("C3").NumberFormat() != c.format, c.implies) << sheet.GetRange("C3").NumberFormat();
    user_.Undo();
    EXPECT_EQ(sheet.GetRange("C3").NumberFormat(), c.format);
    EXPECT_EQ(sheet.GetRange("C3").Value(), Variant(7.0));
  }
}

// Undo of typing puts back what the cell held, not the cell's text typed in again: a text
// that reads as a number or a date stays a text, a date whose text reads as none (day 0)
// and a number or time with more digits than its text shows stay as they were, empty text
// stays empty text, a formula stays its formula. Each is typed over with a text and with a
// date, which gives a General cell a format of its own.
TEST_F(MacroTest, UndoOfTypingPutsBackExactlyWhatTheCellHeld) {
  struct Case {
    const char* label;
    std::function<void(Worksheet&)> fill;  // C3's contents
  };
  const Case kCases[] = {
      {"a text that reads as a number", [](Worksheet& s) { s.GetRange("C3").SetConstant(Variant("123")); }},
      {"a text that reads as a date", [](Worksheet& s) { s.GetRange("C3").SetConstant(Variant("1/2/2026")); }},
      {"a text that reads as a truth value", [](Worksheet& s) { s.GetRange("C3").SetConstant(Variant("TRUE")); }},
      {"a text that reads as a formula", [](Worksheet& s) { s.GetRange("C3").SetConstant(Variant("=B3")); }},
      {"day 0 as a date",
       [](Worksheet& s) {
         s.GetRange("C3").SetValue(Variant::Date(0));
         s.GetRange("C3").SetNumberFormat("dd/mm/yyyy");
       }},
      {"a date and time to the millisecond", [](Worksheet& s) { s.GetRange("C3").SetValue(Variant::Date(46000.1234567)); }},
      {"a number in a date format",
       [](Worksheet& s) {
         s.GetRange("C3").SetValue(Variant(46000.0));
         s.GetRange("C3").SetNumberFormat("m/d/yyyy");
       }},
      {"a number with more digits than its text", [](Worksheet& s) { s.GetRange("C3").SetValue(Variant(0.1 + 0.2)); }},
      {"an error value", [](Worksheet& s) { s.GetRange("C3").SetValue(Variant(CellError::NA)); }},
      {"empty text", [](Worksheet& s) { s.RestoreEmptyText(3, 3); }},
      {"a formula", [](Worksheet& s) { s.GetRange("C3").SetFormula(Variant("=B3*2")); }},
      {"a formula in a text format",
       [](Worksheet& s) {
         s.GetRange("C3").SetFormula(Variant("=B3*2"));
         s.GetRange("C3").SetNumberFormat("@");
       }},
      {"nothing", [](Worksheet&) {}},
  };
  int made = 0;
  for (const Case& c : kCases) {
    for (const char* typed : {"Rent", "2026-02-03"}) {
      SCOPED_TRACE(std::string(c.label) + ", typed over with " + typed);
      auto book = Book("Typed" + std::to_string(++made) + ".xlsx");
      Worksheet& sheet = Sheet(book);
      sheet.GetRange("B3").SetValue(Variant(21.0));
      c.fill(sheet);
      app_.Calculate();
      const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
      ASSERT_TRUE(user_.TypeInto("C3", typed).done);
      user_.Undo();
      app_.Calculate();
      EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
    }
  }
}

// Undo of the host's paste, of a paste of another program's text and of a clear puts back
// what each cell held as typing's Undo does: its number format, formula, value and the
// figure a file gave, whatever the change wrote over them. A2 holds a time, A1 5, B1 a
// formula reading it, C1 a text in a text-formatted cell, D1 a text that reads as a number
// and E1 a formula whose figure the file gave, reading D1.
TEST_F(MacroTest, UndoOfAPasteOrClearPutsBackExactlyWhatTheCellsHeld) {
  const auto copy_paste = [](const char* key, const char* source, const char* at) {
    return [=](UserGestures& user) {
      user.SelectRange(source);
      user.PressKey(key);
      user.SelectRange(at);
      user.PressKey("^v");
      user.PressKey("{ESC}");
    };
  };
  const auto paste_text = [](const char* text, const char* at) {
    return [=](UserGestures& user) {
      user.CopyFromOtherProgram(text);
      user.SelectRange(at);
      user.PressKey("^v");
    };
  };
  const auto clear = [](const char* at) {
    return [=](UserGestures& user) {
      user.SelectRange(at);
      user.PressKey("{DEL}");
    };
  };
  struct Case {
    const char* label;
    std::function<void(UserGestures&)> change;
  };
  const Case kCases[] = {
      {"a text cell copied over a formula", copy_paste("^c", "C1", "B1")},
      {"a text cell copied with its neighbour over formulas", copy_paste("^c", "B1:C1", "A1")},
      {"a text cell cut over a formula", copy_paste("^x", "C1", "B1")},
      {"a date, a percentage and a huge number pasted as text", paste_text("2026-03-15\t45%\t1E+308", "F1")},
      {"a time pasted as text over a formula", paste_text("10:30:15", "B1")},
      {"a currency amount pasted as text over a time", paste_text("$1,234.50", "A2")},
      {"a kept formula cleared with the cell it reads", clear("D1:E1")},
      {"a kept formula cleared alone", clear("E1")},
      {"the cell a kept formula reads cleared alone", clear("D1")},
  };
  int made = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Filled before the host takes it, as a book read from a file is.
    auto book = Workbook::Create("Held" + std::to_string(++made) + ".xlsx", app_.Limits(), 1);
    Worksheet& sheet = Sheet(book);
    sheet.GetRange("A1").SetValue(Variant(5.0));
    sheet.GetRange("A2").SetValue(Variant::Date(0.4376736));
    sheet.GetRange("A2").SetNumberFormat("h:mm:ss");
    sheet.GetRange("B1").SetFormula(Variant("=A1*2"));
    sheet.GetRange("C1").SetNumberFormat("@");
    sheet.GetRange("C1").SetValue(Variant("x"));
    sheet.GetRange("D1").SetConstant(Variant("00123"));
    sheet.RestoreOpaqueFormula(1, 5, Formula::ParseA1("=ISTEXT(D1)", sheet.ContextAt(1, 5)).WithValueKept(),
                               Variant(true));
    sheet.GetRange("F1").SetFormula(Variant("=A1+1"));
    sheet.GetRange("G1").SetValue(Variant(3.0));
    app_.AdoptWorkbook(book);
    app_.Calculate();
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    c.change(user_);
    ASSERT_NE(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
    EXPECT_EQ(user_.Undo().error, "");
    app_.Calculate();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
    // What the cells hold now reads on as it did: B1 follows A1 as a formula.
    sheet.GetRange("A1").SetValue(Variant(7.0));
    EXPECT_EQ(sheet.GetRange("B1").Value(), Variant(14.0));
  }
}

// Undo of the user's paste, cut and paste or typing puts back the validation rules and
// hyperlinks of the cells the change reached: a list the paste took from its cells
// refuses an entry outside it again, and a rule the paste brought along is gone.
TEST_F(MacroTest, UndoPutsBackTheCellsRulesAndHyperlinks) {
  struct Case {
    const char* label;
    std::function<void(UserGestures&)> change;
  };
  const auto paste = [](const char* key, const char* source, const char* at) {
    return [=](UserGestures& user) {
      user.SelectRange(source);
      user.PressKey(key);
      user.SelectRange(at);
      user.PressKey("^v");
    };
  };
  const auto type = [](const char* at, const char* text) {
    return [=](UserGestures& user) { EXPECT_TRUE(user.TypeInto(at, text).done); };
  };
  const Case kCases[] = {
      {"plain cells pasted over the list", paste("^c", "E2:E3", "B2")},
      {"cells with a rule of their own pasted over the list", paste("^c", "F2:F3", "B2")},
      {"the list's cells pasted over plain cells", paste("^c", "B2:B3", "E2")},
      {"plain cells pasted over a hyperlink", paste("^c", "E2", "C2")},
      {"plain cells cut over the list", paste("^x", "E2:E3", "B2")},
      {"the list's cells cut to plain cells", paste("^x", "B2:B3", "E5")},
      {"plain cells cut over a hyperlink", paste("^x", "E2", "C2")},
      {"a hyperlink cut to plain cells", paste("^x", "C2", "E5")},
      {"an entry of the list typed", type("B2", "Accrual")},
      {"a text typed over a hyperlink", type("C2", "plain")},
  };
  int made = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = Book("Undo" + std::to_string(++made) + ".xlsx");
    Worksheet& sheet = Sheet(book);
    ValidationRule list;
    list.formula1 = "Bank statement,Uncleared,Accrual";
    list.error_message = "Choose a type from the list.";
    sheet.GetRange("B2:B5").SetValidation(list);
    ValidationRule whole;
    whole.type = ValidationType::WholeNumber;
    whole.op = ValidationOperator::Greater;
    whole.formula1 = "=$A$1";
    sheet.GetRange("F2:F3").SetValidation(whole);
    sheet.GetRange("C2").AddHyperlink("https://example.com/", "", "", "Bank");
    for (const char* address : {"E2", "E3", "F2", "F3"}) sheet.GetRange(address).SetValue(Variant(5.0));
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);

    c.change(user_);
    EXPECT_NE(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
    EXPECT_EQ(user_.Undo().error, "");
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
    ui_.ExpectMsgBox("Choose a type from the list.", kVbCancel);
    EXPECT_FALSE(user_.TypeInto("B2", "zzz").done);
    EXPECT_NO_THROW(ui_.Finish()) << ui_.TranscriptText();
  }
}

// A book that closes takes its changes out of the Undo entry: opened again, Undo has
// nothing to offer. A book closing beside it leaves the entry of another book as it was.
TEST_F(MacroTest, UndoNeverReachesABookThatClosed) {
  RibbonCallbackMap callbacks;
  ASSERT_NE(app_.LoadRibbon(R"(<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui"/>)", callbacks),
            nullptr);
  Macro("UndoThing", *addin_, [] { return Variant(); });
  Macro("Thing", *addin_, [&] {
    app_.ActiveSheet()->GetRange("E1").SetValue(Variant("done"));
    app_.OnUndo("&Undo Thing", "UndoThing");
    return Variant();
  });
  app_.OnKey("^k", "Thing");
  struct Case {
    const char* label;
    std::function<void()> change;
  };
  const Case kCases[] = {
      {"typing", [&] { user_.TypeInto("A1", "5"); }},
      {"a paste",
       [&] {
         user_.SelectRange("A1");
         user_.PressKey("^c");
         user_.SelectRange("C1");
         user_.PressKey("^v");
         user_.PressKey("{ESC}");
       }},
      {"a cut and paste",
       [&] {
         user_.SelectRange("A1");
         user_.PressKey("^x");
         user_.SelectRange("C1");
         user_.PressKey("^v");
       }},
      {"a sort",
       [&] {
         user_.SelectRange("A1:A3");
         user_.ExecuteRibbonCommand("SortAscendingExcel");
       }},
      {"an inserted sheet", [&] { user_.PressKey("+{F11}"); }},
      {"a macro's Undo entry", [&] { user_.PressKey("^k"); }},
  };
  int made = 0;
  const auto book_with_data = [&](const std::string& name) {
    std::shared_ptr<Workbook> book = Book(name + std::to_string(++made) + ".xlsx");
    for (int row = 1; row <= 3; ++row) Sheet(book).Cells(row, 1).SetValue(Variant(static_cast<double>(4 - row) * 10));
    book->SetSaved(true);
    return book;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    {
      std::shared_ptr<Workbook> book = book_with_data("U");
      const std::string path = book->FullName();
      c.change();
      ASSERT_NE(app_.UndoCaption(), "Can't Undo");
      EXPECT_TRUE(user_.Save().done);
      EXPECT_TRUE(user_.Close().done);
      EXPECT_EQ(app_.UndoCaption(), "Can't Undo");
      // The file holds what the save wrote; here a fresh book stands for it.
      store_.AddFile(path, [](const SheetLimits& limits) { return Workbook::Create("U", limits, 1); });
      EXPECT_TRUE(user_.Open(path).done);
      EXPECT_EQ(app_.UndoCaption(), "Can't Undo");
      GestureResult undo = user_.Undo();
      EXPECT_EQ(undo.error, "");
      EXPECT_THAT(undo.shown, ElementsAre("undo: nothing to undo"));
      EXPECT_TRUE(user_.Close().done);
    }
    {
      std::shared_ptr<Workbook> beside = book_with_data("Beside");
      std::shared_ptr<Workbook> book = book_with_data("A");
      const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
      c.change();
      const std::string caption = app_.UndoCaption();
      ASSERT_NE(caption, "Can't Undo");
      EXPECT_TRUE(user_.ActivateWorkbook(beside->Name()).done);
      EXPECT_TRUE(user_.Close().done);
      EXPECT_EQ(app_.UndoCaption(), caption);
      log_.clear();
      EXPECT_EQ(user_.Undo().error, "");
      if (std::string(c.label) == "a macro's Undo entry") {
        EXPECT_THAT(log_, ElementsAre("UndoThing"));
      } else {
        EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
      }
      book->SetSaved(true);
      EXPECT_TRUE(user_.Close().done);
    }
  }
}

TEST_F(MacroTest, AMacroErrorReachesTheGestureResult) {
  Macro("Broken", *addin_, []() -> Variant { throw HostError(9997, "handled"); });
  app_.OnKey("^b", "Broken");
  app_.SendKeys("{ESC}");  // processed at once: nothing runs
  GestureResult result = user_.PressKey("^b");
  EXPECT_FALSE(result.done);
  EXPECT_EQ(result.error, "9997: handled");
  EXPECT_THAT(result.shown.back(), HasSubstr("run-time error 9997"));
}

}  // namespace
}  // namespace platform
