// ScriptedDriver plays the user in tests. Its script is the story of one run, in the order
// things appear on screen:
//
//   ScriptedDriver ui;
//   ui.ExpectDialog("Edit Period")          // a modal form with this caption is shown
//       .Select("cmbDuration", "3")         // what the user does on it, in order
//       .Click("cmdOK")
//     .ExpectMsgBox("Invalid period value", kVbOK)   // shown while OK is handled
//       .SetText("txtName", "Savings")      // back on the dialog after the message
//       .PressEnter();
//   ScopedUiDriver installed(ui);
//   ... run the code under test ...
//   ui.Finish();                            // throws when steps are left over
//
// Actions apply to the innermost dialog open at that moment; a dialog's actions are played
// until it is hidden or unloaded, and whatever it shows meanwhile (a message box, another
// dialog) takes the next steps of the script. Anything that does not fit — another dialog
// or message than the next one expected, a dialog still open when the script moves on or
// runs out, an action the user could not do — throws ScriptedDriverError naming the
// dialog's caption or the message's text and what the script expected. The first failure
// is kept: every later call fails with it too (so code that catches errors cannot hide it),
// and Finish reports it.
//
// Everything shown is recorded in a transcript for assertions.
//
// Not thread-safe: one UI thread.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/ui_driver.h"
#include "platform/forms/user_action.h"

namespace platform {

class ScriptedDriverError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// What the script expects of a message box. The answer 0 presses Enter (the default
// button).
struct MsgBoxExpectation {
  std::string text;
  bool fragment = false;  // text is a part of the prompt, not all of it
  int answer = 0;
  std::optional<int> style{};          // checked when set
  std::optional<std::string> title{};  // checked when set
};

// One thing shown, as the transcript keeps it.
struct ShownItem {
  enum class Kind { kDialog, kMessageBox, kOpenFile, kPopup };
  Kind kind = Kind::kDialog;
  std::string caption;  // dialog caption, message box / file dialog title, popup bar name
  std::string text;     // form name, message prompt, filter list, popup captions ("|")
  int style = 0;        // message box style
  std::string answer;   // "vbYes", the chosen paths or caption, "cancelled", "dismissed"
};

class ScriptedDriver : public UiDriver {
 public:
  ScriptedDriver() = default;
  // Reports (on stderr) a failure or a script left unfinished that Finish never saw.
  ~ScriptedDriver() override;

  // --- Building the script ---
  ScriptedDriver& ExpectDialog(std::string caption);
  // Actions on the current dialog (see user_action.h for what each does).
  ScriptedDriver& Do(UserAction action);
  ScriptedDriver& SetText(std::string control, std::string text);
  ScriptedDriver& TypeText(std::string control, std::string text);
  ScriptedDriver& Select(std::string control, std::string item_text);
  ScriptedDriver& SelectIndex(std::string control, int index);
  ScriptedDriver& SetSelected(std::string control, int row, bool selected = true);
  ScriptedDriver& Check(std::string control, bool checked = true);
  ScriptedDriver& CheckItem(std::string control, std::string item_text, bool checked = true);
  ScriptedDriver& Click(std::string control);
  ScriptedDriver& DblClick(std::string control);
  ScriptedDriver& Focus(std::string control);
  ScriptedDriver& PressKey(std::string control, int key_code, int shift = 0);
  ScriptedDriver& PressEnter();
  ScriptedDriver& PressEsc();
  ScriptedDriver& EditLabel(std::string control, std::string new_text);
  ScriptedDriver& CancelLabelEdit(std::string control);
  ScriptedDriver& ScrollTo(std::string control, int value);
  ScriptedDriver& ScrollLines(std::string control, int lines);
  ScriptedDriver& FireTimer(std::string control);
  ScriptedDriver& Close();
  // Looks at (or changes) the current dialog at this point of the script, e.g. to check
  // that OK is disabled; whatever it throws fails the script.
  ScriptedDriver& Inspect(std::function<void(Form&)> check);

  ScriptedDriver& ExpectMsgBox(std::string text, int answer = 0);
  ScriptedDriver& ExpectMsgBoxContaining(std::string fragment, int answer = 0);
  ScriptedDriver& ExpectMsgBox(MsgBoxExpectation expectation);
  ScriptedDriver& ExpectOpenFile(std::vector<std::string> paths);
  ScriptedDriver& ExpectOpenFileCancelled();
  // Chooses the item with this caption (an "&" accelerator is ignored when comparing).
  ScriptedDriver& ExpectPopup(std::string choice);
  ScriptedDriver& ExpectPopupDismissed();

  // --- After the run ---
  // Throws the first failure, or a ScriptedDriverError when steps are left over.
  void Finish();
  bool Failed() const { return failure_.has_value(); }
  size_t StepsLeft() const { return steps_.size() - next_; }
  const std::vector<ShownItem>& Transcript() const { return transcript_; }
  // The transcript, one line per item.
  std::string TranscriptText() const;

  // --- UiDriver ---
  void ShowModal(Form& form) override;
  int MsgBox(const MessageBoxRequest& request) override;
  std::optional<std::vector<std::string>> GetOpenFilename(const OpenFileRequest& request) override;
  std::optional<int> ChoosePopupItem(const PopupRequest& request) override;

 private:
  struct Step {
    enum class Kind { kDialog, kAction, kInspect, kMsgBox, kOpenFile, kPopup };
    Kind kind = Kind::kAction;
    std::string text;  // dialog caption, popup choice
    UserAction action;
    std::function<void(Form&)> inspect;
    MsgBoxExpectation msg_box;
    std::optional<std::vector<std::string>> paths;
    bool dismiss = false;
  };

  static Step MakeStep(Step::Kind kind);
  ScriptedDriver& AddStep(Step step);
  ScriptedDriver& AddAction(UserAction action);
  static std::string DescribeStep(const Step& step);
  std::string DescribeNext() const;
  // Records and throws a failure; rethrows the first one when there was one already.
  [[noreturn]] void Fail(const std::string& message);
  void ThrowIfFailed() const;
  // The next step when it is of `kind`; otherwise fails with `shown` as what appeared.
  const Step& TakeExpected(Step::Kind kind, const std::string& shown);

  std::vector<Step> steps_;
  size_t next_ = 0;
  std::vector<ShownItem> transcript_;
  std::optional<std::string> failure_;
  bool finished_ = false;
};

}  // namespace platform
