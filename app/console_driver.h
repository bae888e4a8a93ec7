// ConsoleDriver is the velmora program's screen: it writes every dialog, message box,
// file dialog and popup menu to the output as text (a dialog with its caption and each
// visible control's kind and value; a message box with its title, prompt and buttons; a
// popup with its numbered entries) and takes the user's answers as lines of text from an
// AnswerSource: the terminal in an interactive session, the answer lines of a script
// otherwise. The answer language:
//
//   message box   OK | Cancel | Yes | No | Abort | Retry | Ignore   (empty: the default button)
//   popup menu    a caption (its "&" may be left out) or an entry number | dismiss
//   file dialog   a path | cancel
//   dialog        set CONTROL TEXT | type CONTROL TEXT | select CONTROL ITEM | check CONTROL |
//                 uncheck CONTROL | click CONTROL | dblclick CONTROL | press Enter | press Esc |
//                 close | show
//
// A dialog takes answers until it is hidden or unloaded. An answer the user could not give
// (a disabled control, an item not in the list, a button the message box does not have)
// is reported to the AnswerSource, which asks again (terminal) or stops the run (script).
//
// Not thread-safe: the one UI thread shows everything.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/ui_driver.h"

namespace velmora_app {

class AnswerSource {
 public:
  virtual ~AnswerSource() = default;
  // The next answer to what was just shown; `what` names it ("message box", "dialog
  // \"About\""). Throws when there is none to give.
  virtual std::string NextAnswer(const std::string& what) = 0;
  // An answer could not be used; `message` says why.
  virtual void Refused(const std::string& answer, const std::string& message) = 0;
};

// Splits a line into words: blanks separate, double quotes group ("a b" is one word, \"
// a quote inside). Throws std::invalid_argument for an unclosed quote.
std::vector<std::string> SplitWords(const std::string& line);

// The text of the rest of a line after `skip` words, unquoted when it is one quoted word.
std::string RestOfLine(const std::vector<std::string>& words, size_t skip);

// The name of `names` that `word` most likely means (a slip of one or two letters, or of
// letter case), for "did you mean …?"; none when no name is that close.
std::optional<std::string> ClosestName(const std::string& word, const std::vector<std::string>& names);

// Text the host shows, with the paths of files in the folder the program runs in written
// as the user typed them there: the host keeps full paths, and a session reads the same
// wherever it runs.
std::string WithLocalPaths(std::string text);

// What a dialog shows of a control beside its name and kind: a check box's or option
// button's caption (quoted, before its value), its value (a text box's text, a button's
// or label's caption), and the roles of a form's default button (Enter) and cancel button
// (Esc). Text is shown with its control characters escaped; its line breaks (CR LF, LF or
// CR) become `line_break`.
std::string ControlDescription(const platform::Control& control, std::string_view line_break);

class ConsoleDriver : public platform::UiDriver {
 public:
  ConsoleDriver(std::ostream& out, AnswerSource& answers) : out_(out), answers_(answers) {}

  void ShowModal(platform::Form& form) override;
  int MsgBox(const platform::MessageBoxRequest& request) override;
  std::optional<std::vector<std::string>> GetOpenFilename(const platform::OpenFileRequest& request) override;
  std::optional<int> ChoosePopupItem(const platform::PopupRequest& request) override;

  // Writes the dialog: caption, then one line per visible control.
  void PrintForm(const platform::Form& form);

 private:
  std::ostream& out_;
  AnswerSource& answers_;
};

}  // namespace velmora_app
