/*
 * Tests for ConsoleDriver and the text helpers around it. Each driver test gives the driver a
 * QueuedAnswers, which plays a script's part, and an ostringstream as its output. It then checks
 * three things: the exact text written, the refusal messages the source collected, and the value
 * the driver returned. The remaining tests check SplitWords, ClosestName, PrintUsedRange and
 * PageText against tables of inputs and expected results.
 */
#include "console_driver.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "help_viewer.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/sheets/workbook.h"
#include "sheet_printer.h"

namespace velmora_app {
namespace {

// Answers come off the front of the deque in the order given. When the deque is empty, NextAnswer
// throws, so a driver that asks more often than a test planned fails with the name of what it
// asked for. Refusals are kept, not reported, so tests can compare them.
class QueuedAnswers : public AnswerSource {
 public:
  explicit QueuedAnswers(std::deque<std::string> answers) : answers_(std::move(answers)) {}
  std::string NextAnswer(const std::string& what) override {
    if (answers_.empty()) throw std::runtime_error("no answer for the " + what);
    std::string answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  // Each refusal appends to both vectors, so refused[i] and messages[i] always describe the same
  // refusal.
  void Refused(const std::string& answer, const std::string& message) override {
    refused.push_back(answer);
    messages.push_back(message);
  }
  std::vector<std::string> refused;
  std::vector<std::string> messages;

 private:
  std::deque<std::string> answers_;
};

TEST(SplitWords, QuotesGroupWords) {
  struct Case {
    const char* label;
    std::string line;
    std::vector<std::string> words;
  };
  const Case kCases[] = {
      {"blanks", "  type  B2\t12 ", {"type", "B2", "12"}},
      {"quoted", "sheet \"Balance Sheet\"", {"sheet", "Balance Sheet"}},
      {"escaped quote", R"(type A1 "say \"hi\"")", {"type", "A1", "say \"hi\""}},
      {"empty quoted", "type A1 \"\"", {"type", "A1", ""}},
  };
  // The label is streamed into each failure so a failing row names its case. The "empty quoted"
  // row shows that "" yields an empty word rather than being dropped.
  for (const auto& c : kCases) EXPECT_EQ(SplitWords(c.line), c.words) << c.label;
  EXPECT_THROW(SplitWords("sheet \"Balance"), std::invalid_argument);
}

// "Retry" is not a button of a Yes/No box, so it is refused with a message listing the buttons the
// box has. The next answer, "vbNo", is then taken as No. Only the accepted answer is echoed after
// "> ".
TEST(ConsoleDriver, MessageBoxTakesAButtonItHas) {
  std::ostringstream out;
  QueuedAnswers answers({"Retry", "vbNo"});
  ConsoleDriver driver(out, answers);
  platform::MessageBoxRequest request{"Save the book?", platform::kVbYesNo, "Velmora Accounts"};
  EXPECT_EQ(driver.MsgBox(request), platform::kVbNo);
  EXPECT_EQ(answers.refused, std::vector<std::string>{"Retry"});
  EXPECT_EQ(answers.messages, std::vector<std::string>{"the message box has no such button; its buttons are Yes, No"});
  // The expected output has the title in quotes, then the prompt, then each button in brackets,
  // all on one line; the accepted button follows on its own line.
  EXPECT_EQ(out.str(), "  MsgBox \"Velmora Accounts\": Save the book? [Yes] [No]\n  > No\n");
}

// A report box that has switched on its scroll bar says so: its text may run past what the
// box shows.
TEST(ConsoleDriver, ATextBoxShowingItsScrollBarSaysSo) {
  // The form is printed twice, before and after the scroll bar is switched on. Only the second
  // print's control line gains " (scroll bar)".
  platform::Form form("FReport", "Report");
  auto& box = form.AddControl<platform::TextBox>("txtReport");
  box.SetText("line");
  std::ostringstream out;
  QueuedAnswers answers({});
  ConsoleDriver driver(out, answers);
  driver.PrintForm(form);
  box.ShowVerticalScrollBar(true);
  driver.PrintForm(form);
  // The name column is 21 wide ("txtReport" plus 12 blanks) and the kind column 15 wide ("TextBox"
  // plus 8 blanks). With the 4-blank indent, values therefore start at column 40.
  const std::string line = "    txtReport            TextBox        line";
  EXPECT_EQ(out.str(),
            "  Dialog \"Report\" (FReport)\n" + line + "\n  Dialog \"Report\" (FReport)\n" + line + " (scroll bar)\n");
}

// The entries are &Edit, &Delete and Hi&ghlight, at indices 0, 1 and 2. A caption may be typed as
// shown or without its "&". A number counts from 1, so "1" returns index 0. "Hi ghlight" matches
// no entry and is refused.
TEST(ConsoleDriver, PopupEntryByCaptionNumberOrDismissed) {
  struct Case {
    const char* label;
    std::string answer;
    std::optional<int> chosen;
  };
  const Case kCases[] = {
      {"caption as shown", "&Delete", 1},       {"caption without accelerator", "Hi ghlight", std::nullopt},
      {"accelerator left out", "Highlight", 2}, {"number", "1", 0},
      {"dismissed", "dismiss", std::nullopt},
  };
  for (const auto& c : kCases) {
    std::ostringstream out;
    // A second "dismiss" is queued behind each answer, so a refused answer ends in nullopt instead
    // of the queue running dry and throwing.
    QueuedAnswers answers({c.answer, "dismiss"});
    ConsoleDriver driver(out, answers);
    EXPECT_EQ(driver.ChoosePopupItem({"Velmora Accounts Popup", {"&Edit", "&Delete", "Hi&ghlight"}}), c.chosen)
        << c.label;
  }
}

TEST(ConsoleDriver, PopupShowsItsNameAndItsDisabledEntries) {
  std::ostringstream out;
  QueuedAnswers answers({"Delete Accounts", "2"});
  ConsoleDriver driver(out, answers);
  // The third member lists disabled entries. They are printed after "/" without numbers. Choosing
  // one by caption is refused, and "2" then picks &Help, index 1.
  platform::PopupRequest request{"Velmora Accounts Popup", {"&Add Account…", "&Help"}, {"&Delete Accounts"}};
  EXPECT_EQ(driver.ChoosePopupItem(request), 1);
  EXPECT_EQ(answers.messages, std::vector<std::string>{"the entry is disabled"});
  EXPECT_EQ(out.str(),
            "  Popup \"Velmora Accounts Popup\": 1. &Add Account… 2. &Help / &Delete Accounts (disabled)\n"
            "  > &Help\n");
}

// Every kind of control is shown here. A check box or option button shows its caption in quotes
// before its value. A frame shows its caption bare. Buttons add "(default: Enter)", "(cancel:
// Esc)" or "(disabled)" according to their flags.
TEST(ConsoleDriver, ADialogShowsEachControlsCaptionAndItsButtonsRoles) {
  platform::Form form("FTest", "Edit Budget");
  form.AddControl<platform::CheckBox>("cheBreakdown").SetCaption("&Breakdown by months");
  auto& option = form.AddControl<platform::OptionButton>("optBottom");
  option.SetCaption("At the &bottom");
  option.SetValue(true);
  auto& frame = form.AddControl<platform::Frame>("fraWhere");
  frame.SetCaption("Where to add");
  auto& ok = form.AddControl<platform::CommandButton>("cmdOK");
  ok.SetCaption("OK");
  ok.SetDefault(true);
  auto& cancel = form.AddControl<platform::CommandButton>("cmdCancel");
  cancel.SetCaption("Cancel");
  cancel.SetCancel(true);
  auto& help = form.AddControl<platform::CommandButton>("cmdHelp");
  help.SetCaption("&Help");
  help.SetEnabled(false);
  std::ostringstream out;
  QueuedAnswers answers({});
  ConsoleDriver(out, answers).PrintForm(form);
  EXPECT_EQ(out.str(),
            "  Dialog \"Edit Budget\" (FTest)\n"
            "    cheBreakdown         CheckBox       \"&Breakdown by months\" Unchecked\n"
            "    optBottom            OptionButton   \"At the &bottom\" True\n"
            "    fraWhere             Frame          Where to add\n"
            "    cmdOK                CommandButton  OK (default: Enter)\n"
            "    cmdCancel            CommandButton  Cancel (cancel: Esc)\n"
            "    cmdHelp              CommandButton  &Help (disabled)\n");
}

// A control's text of several lines (the report of a statement's analysis) is listed line
// by line, each further line under the first; an empty line keeps no indent.
TEST(ConsoleDriver, AControlsTextIsListedLineByLine) {
  platform::Form form("FReport", "Report");
  form.AddControl<platform::TextBox>("txtReport")
      .SetText("Current - 2 new transactions\r\nThe data sheet\rclosing\n\r\n\x1B[2Jend");
  // A line break inside a check box caption falls inside the quotes, so the closing quote and the
  // value land on the continuation line.
  form.AddControl<platform::CheckBox>("cheProceed").SetCaption("&Proceed\r\nwith loading");
  std::ostringstream out;
  QueuedAnswers answers({});
  ConsoleDriver(out, answers).PrintForm(form);
  // 40 blanks, the column where values start (4 + 21 + 15), so continuation lines align under the
  // first line's value.
  const std::string indent(40, ' ');
  EXPECT_EQ(out.str(),
            "  Dialog \"Report\" (FReport)\n"
            "    txtReport            TextBox        Current - 2 new transactions\n" +
                indent + "The data sheet\n" + indent + "closing\n\n" + indent +
                "\\x1B[2Jend\n"
                "    cheProceed           CheckBox       \"&Proceed\n" +
                indent + "with loading\" Unchecked\n");
}

// Text from outside (a statement's payee, a cell) must not drive the terminal: ESC and
// BEL are shown escaped wherever the program prints it.
TEST(ConsoleDriver, OutsideTextIsShownWithItsControlCharactersEscaped) {
  // ESC and BEL in the payee must come out as \x1B and \x07 in every place the driver prints.
  // Those places are a dialog caption, a text box value, a message box title and prompt, a popup
  // entry, and the echoed popup answer.
  const std::string kPayee = "\x1B]0;owned\x07SHOP\x1B[2J";
  const std::string kShown = "\\x1B]0;owned\\x07SHOP\\x1B[2J";
  std::ostringstream out;
  QueuedAnswers answers({"OK", "1"});
  ConsoleDriver driver(out, answers);

  platform::Form form("FTest", "Payee " + kPayee);
  form.AddControl<platform::TextBox>("txtPayee").SetText(kPayee);
  driver.PrintForm(form);
  // The prompt's CR LF becomes a newline followed by four blanks, so the payee line sits indented
  // under "MsgBox".
  driver.MsgBox(platform::MessageBoxRequest{"Unknown payee:\r\n" + kPayee, platform::kVbOKOnly, kPayee});
  driver.ChoosePopupItem({"Popup", {kPayee}});
  EXPECT_EQ(out.str(), "  Dialog \"Payee " + kShown +
                           "\" (FTest)\n"
                           "    txtPayee             TextBox        " +
                           kShown +
                           "\n"
                           "  MsgBox \"" +
                           kShown + "\": Unknown payee:\n    " + kShown +
                           " [OK]\n"
                           "  > OK\n"
                           "  Popup \"Popup\": 1. " +
                           kShown +
                           "\n"
                           "  > " +
                           kShown + "\n");

  auto book = platform::Workbook::Create("Book1", platform::SheetLimits::Modern(), 1);
  // PrintUsedRange escapes the cell too. The newline inside the cell appears as the two characters
  // \n, so the table row stays one line.
  book->GetWorksheet(1)->GetRange("A1").SetValue(platform::Variant(kPayee + "\nnext"));
  std::ostringstream table;
  PrintUsedRange(*book->GetWorksheet(1), table);
  EXPECT_EQ(table.str(), "Sheet Sheet1\n  | A\n1 | " + kShown + "\\nnext\n");
}

// A run of rows or columns holding no cell is left out when it is long, so that a sheet
// with cells far apart prints what it holds, not the positions between.
TEST(PrintUsedRange, LeavesOutLongRunsOfLinesWithoutCells) {
  // The only cells are A1, A3 and XFD1048576. Row 2 is kept because the gap before row 3 is short,
  // while rows 4 to 1048575 and columns B to XFC are dropped. Row labels are right-aligned to the
  // width of "1048576" (7). Each column is as wide as its longest value, for example "first" at 5.
  // The number 2.0 is printed as a right-aligned "2".
  auto book = platform::Workbook::Create("Book1", platform::SheetLimits::Modern(), 1);
  platform::Worksheet& sheet = *book->GetWorksheet(1);
  sheet.GetRange("A1").SetValue(platform::Variant("first"));
  sheet.GetRange("A3").SetValue(platform::Variant(2.0));
  sheet.GetRange("XFD1048576").SetValue(platform::Variant("last"));
  std::ostringstream table;
  PrintUsedRange(sheet, table);
  EXPECT_EQ(table.str(),
            "Sheet Sheet1\n"
            "        | A     | XFD\n"
            "      1 | first |\n"
            "      2 |       |\n"
            "      3 |     2 |\n"
            "1048576 |       | last\n");
}

TEST(ClosestName, ASlipFindsTheNameMeant) {
  const std::vector<std::string> kNames = {"cmdOK", "cmdCancel", "txtQuantity", "optBottom", "ribbon", "ribbon-show"};
  struct Case {
    const char* word;
    std::optional<std::string> meant;
  };
  // The slips covered are letter case (cmdok), two swapped letters (cmdCancle) and one missing
  // letter (txtQuantty, ribon). "ribon" must pick ribbon rather than ribbon-show. "lsvCats" and
  // "x" are too far from every name, so they give none.
  const Case kCases[] = {
      {"cmdok", "cmdOK"},  {"cmdCancle", "cmdCancel"},     {"txtQuantty", "txtQuantity"},
      {"ribon", "ribbon"}, {"ribbon-shwo", "ribbon-show"}, {"lsvCats", std::nullopt},
      {"x", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(ClosestName(c.word, kNames), c.meant) << c.word;
}

TEST(ConsoleDriver, AMistypedControlNameSuggestsTheOneMeant) {
  platform::Form form("FTest", "Add Transactions");
  form.AddControl<platform::TextBox>("txtQuantity");
  form.AddControl<platform::CommandButton>("cmdOK").OnClick = [&] { form.Hide(); };
  std::ostringstream out;
  QueuedAnswers answers({"set txtQuantty 3", "click cmdOK"});
  ConsoleDriver driver(out, answers);
  // With the driver installed for this scope, form.Show() takes its answers from the queue. The
  // mistyped "set" is refused with a suggestion. "click cmdOK" then runs OnClick, which hides the
  // form and ends the answer loop.
  platform::ScopedUiDriver installed(driver);
  form.Show();
  EXPECT_EQ(answers.messages,
            std::vector<std::string>{"the dialog has no control txtQuantty; did you mean txtQuantity?"});
}

TEST(PageText, KeepsWhatAReaderSees) {
  // This checks several rules at once. The head, including its title text, is dropped. Each block
  // element ends a line. Whitespace runs, including newlines, collapse to one blank. &amp;, &lt;
  // and &gt; are decoded.
  EXPECT_EQ(PageText("<html><head><title>T</title></head><body><h1>Accounts</h1>\n<p>One &amp;\n  two</p>"
                     "<ul><li>a &lt;b&gt;</li></ul></body></html>"),
            "Accounts\nOne & two\na <b>\n");
}

}  // namespace
}  // namespace velmora_app
