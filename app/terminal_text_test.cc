#include "terminal_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velmora_app {
namespace {

struct Case {
  const char* label;
  std::string text;
  std::string visible;  // as Visible() shows it
  std::string guarded;  // as it reaches the terminal through the guard
};

const Case kCases[] = {
    {"plain text", "Rent 850.00", "Rent 850.00", "Rent 850.00"},
    {"UTF-8 stays", "Caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80",
     "Caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80"},
    {"window title", "\x1B]0;owned\x07Shop", "\\x1B]0;owned\\x07Shop", "\\x1B]0;owned\\x07Shop"},
    {"clear screen", "\x1B[2J\x1B[31mred", "\\x1B[2J\\x1B[31mred", "\\x1B[2J\\x1B[31mred"},
    {"line breaks", "a\tb\r\nc", "a\\tb\\r\\nc", "a\\tb\\r\nc"},
    {"DEL", std::string("x\x7Fy"), "x\\x7Fy", "x\\x7Fy"},
    {"C1 CSI",
     "\xC2\x9B"
     "2J",
     "\\u009B2J", "\\u009B2J"},
    {"a lone byte",
     "\x9B"
     "2J",
     "\\x9B2J", "\\x9B2J"},
    {"a cut sequence", "\xE2\x80", "\\xE2\\x80", "\\xE2\\x80"},
    {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
    // A payee "Shop\u202Eexe.txt" would show as "Shoptxt.exe".
    {"right-to-left override",
     "Shop\xE2\x80\xAE"
     "exe.txt",
     "Shop\\u202Eexe.txt", "Shop\\u202Eexe.txt"},
    {"embedding, isolate and marks",
     "\xE2\x80\xAA"
     "a\xE2\x81\xA6"
     "b\xE2\x81\xA9"
     "c\xE2\x80\x8E"
     "d\xE2\x80\x8F"
     "e\xD8\x9C"
     "f",
     "\\u202Aa\\u2066b\\u2069c\\u200Ed\\u200Fe\\u061Cf", "\\u202Aa\\u2066b\\u2069c\\u200Ed\\u200Fe\\u061Cf"},
    // A payee "Shop\u2028Rent" would break the line it is shown on, as a line feed does.
    {"line and paragraph separators",
     "Shop\xE2\x80\xA8"
     "Rent\xE2\x80\xA9"
     "x",
     "Shop\\u2028Rent\\u2029x", "Shop\\u2028Rent\\u2029x"},
    {"neighbours of the controls stay", "\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xD8\x9B",
     "\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xD8\x9B",
     "\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xD8\x9B"},
};

TEST(TerminalText, ControlCharactersAreShownEscaped) {
  for (const Case& c : kCases) EXPECT_EQ(Visible(c.text), c.visible) << c.label;
}

TEST(TerminalText, TheGuardEscapesWhatIsWrittenToItsStreamButLineFeeds) {
  for (const Case& c : kCases) {
    std::ostringstream out;
    {
      TerminalGuard guard(out);
      // Written a byte at a time, so that sequences are cut between writes.
      for (char ch : c.text) out << ch;
    }
    EXPECT_EQ(out.str(), c.guarded) << c.label;
  }
}

// A text of several lines keeps its lines: each of CR LF, LF and CR breaks a line once;
// every other control character stays escaped, so a line cannot drive the terminal.
TEST(TerminalText, VisibleLinesBreakAtEachLineEndAndEscapeTheRest) {
  struct LinesCase {
    const char* label;
    std::string text;
    std::string shown;  // with the break "|"
  };
  const LinesCase kLinesCases[] = {
      {"one line", "Rent 850.00", "Rent 850.00"},
      {"CR LF", "2 new transactions\r\nThe data sheet", "2 new transactions|The data sheet"},
      {"a lone LF", "a\nb", "a|b"},
      {"a lone CR", "a\rb", "a|b"},
      {"LF CR is two breaks", "a\n\rb", "a||b"},
      {"CR CR LF is two breaks", "a\r\r\nb", "a||b"},
      {"an empty line", "a\r\n\r\nb", "a||b"},
      {"breaks at both ends", "\r\na\n", "|a|"},
      {"tab and ESC stay escaped", "a\tb\r\n\x1B[2Jc", "a\\tb|\\x1B[2Jc"},
      {"the line separator stays escaped",
       "a\xE2\x80\xA8"
       "b",
       "a\\u2028b"},
      {"a cut sequence before a break", "\xE2\x80\nx", "\\xE2\\x80|x"},
  };
  for (const LinesCase& c : kLinesCases) EXPECT_EQ(VisibleLines(c.text, "|"), c.shown) << c.label;
}

}  // namespace
}  // namespace velmora_app
