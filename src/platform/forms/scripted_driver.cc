/*
 * Plays a scripted user against the UI: the builder methods append Steps to steps_, and the
 * UiDriver overrides consume them in order through next_ as dialogs, message boxes, file-open
 * dialogs and popup menus are shown. ShowModal plays action and inspection steps on its form until
 * that form is hidden or unloaded; a dialog or message box shown meanwhile re-enters the driver
 * and takes the following steps. Every mismatch goes through Fail, which keeps the first message
 * in failure_, so later calls throw it again and Finish or the destructor report it. Each thing
 * shown is appended to transcript_ for TranscriptText.
 */
#include "platform/forms/scripted_driver.h"

#include <fmt/format.h>

#include <iostream>

#include "platform/forms/form.h"

namespace platform {

namespace {

// "&File" gives "File" and "Save && Quit" gives "Save & Quit"; a trailing "&" has nothing after it
// and is kept as it is.
std::string WithoutAccelerator(std::string_view caption) {
  std::string plain;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;  // "&&" is a literal ampersand; "&x" marks x
    }
    plain += caption[i];
  }
  return plain;
}

// {"a", "b"} with "|" gives "a|b"; an empty list gives "".
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

ShownItem MakeShown(ShownItem::Kind kind, std::string caption, std::string text, int style, std::string answer) {
  ShownItem item;
  item.kind = kind;
  item.caption = std::move(caption);
  item.text = std::move(text);
  item.style = style;
  item.answer = std::move(answer);
  return item;
}

// A request made only to reuse DescribeStyle's wording for a bare style number.
std::string StyleText(int style) {
  MessageBoxRequest request;
  request.style = style;
  return request.DescribeStyle();
}

std::string DescribeForm(const Form& form) { return fmt::format("dialog '{}' ({})", form.Caption(), form.Name()); }

}  // namespace

// A destructor cannot usefully throw, so a failure or leftover steps that Finish never saw are
// only printed; after Finish nothing is printed.
ScriptedDriver::~ScriptedDriver() {
  if (finished_) return;
  if (failure_) {
    std::cerr << "ScriptedDriver: " << *failure_ << "\n";
  } else if (StepsLeft() > 0) {
    std::cerr << "ScriptedDriver: the script was left unfinished; next: " << DescribeNext() << "\n";
  }
}

// --- Building the script ---

ScriptedDriver::Step ScriptedDriver::MakeStep(Step::Kind kind) {
  Step step;
  step.kind = kind;
  return step;
}

ScriptedDriver& ScriptedDriver::AddStep(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

ScriptedDriver& ScriptedDriver::AddAction(UserAction action) {
  Step step = MakeStep(Step::Kind::kAction);
  step.action = std::move(action);
  return AddStep(std::move(step));
}

ScriptedDriver& ScriptedDriver::ExpectDialog(std::string caption) {
  Step step = MakeStep(Step::Kind::kDialog);
  step.text = std::move(caption);
  return AddStep(std::move(step));
}

// Each builder wraps the matching UserAction in an action step, played on whichever dialog is
// innermost when the step is reached.
ScriptedDriver& ScriptedDriver::Do(UserAction action) { return AddAction(std::move(action)); }
ScriptedDriver& ScriptedDriver::SetText(std::string control, std::string text) {
  return AddAction(UserAction::SetText(std::move(control), std::move(text)));
}
ScriptedDriver& ScriptedDriver::TypeText(std::string control, std::string text) {
  return AddAction(UserAction::TypeText(std::move(control), std::move(text)));
}
ScriptedDriver& ScriptedDriver::Select(std::string control, std::string item_text) {
  return AddAction(UserAction::Select(std::move(control), std::move(item_text)));
}
ScriptedDriver& ScriptedDriver::SelectIndex(std::string control, int index) {
  return AddAction(UserAction::SelectIndex(std::move(control), index));
}
ScriptedDriver& ScriptedDriver::SetSelected(std::string control, int row, bool selected) {
  return AddAction(UserAction::SetSelected(std::move(control), row, selected));
}
ScriptedDriver& ScriptedDriver::Check(std::string control, bool checked) {
  return AddAction(UserAction::Check(std::move(control), checked));
}
ScriptedDriver& ScriptedDriver::CheckItem(std::string control, std::string item_text, bool checked) {
  return AddAction(UserAction::CheckItem(std::move(control), std::move(item_text), checked));
}
ScriptedDriver& ScriptedDriver::Click(std::string control) { return AddAction(UserAction::Click(std::move(control))); }
ScriptedDriver& ScriptedDriver::DblClick(std::string control) {
  return AddAction(UserAction::DblClick(std::move(control)));
}
ScriptedDriver& ScriptedDriver::Focus(std::string control) { return AddAction(UserAction::Focus(std::move(control))); }
ScriptedDriver& ScriptedDriver::PressKey(std::string control, int key_code, int shift) {
  return AddAction(UserAction::PressKey(std::move(control), key_code, shift));
}
ScriptedDriver& ScriptedDriver::PressEnter() { return AddAction(UserAction::PressKey("", kKeyReturn)); }
ScriptedDriver& ScriptedDriver::PressEsc() { return AddAction(UserAction::PressKey("", kKeyEscape)); }
ScriptedDriver& ScriptedDriver::EditLabel(std::string control, std::string new_text) {
  return AddAction(UserAction::EditLabel(std::move(control), std::move(new_text)));
}
ScriptedDriver& ScriptedDriver::CancelLabelEdit(std::string control) {
  return AddAction(UserAction::CancelLabelEdit(std::move(control)));
}
ScriptedDriver& ScriptedDriver::ScrollTo(std::string control, int value) {
  return AddAction(UserAction::ScrollTo(std::move(control), value));
}
ScriptedDriver& ScriptedDriver::ScrollLines(std::string control, int lines) {
  return AddAction(UserAction::ScrollLines(std::move(control), lines));
}
ScriptedDriver& ScriptedDriver::FireTimer(std::string control) {
  return AddAction(UserAction::FireTimer(std::move(control)));
}
ScriptedDriver& ScriptedDriver::Close() { return AddAction(UserAction::Close()); }

ScriptedDriver& ScriptedDriver::Inspect(std::function<void(Form&)> check) {
  Step step = MakeStep(Step::Kind::kInspect);
  step.inspect = std::move(check);
  return AddStep(std::move(step));
}

// An answer of 0 is resolved in MsgBox to the box's default button.
ScriptedDriver& ScriptedDriver::ExpectMsgBox(std::string text, int answer) {
  MsgBoxExpectation expectation;
  expectation.text = std::move(text);
  expectation.answer = answer;
  return ExpectMsgBox(std::move(expectation));
}

ScriptedDriver& ScriptedDriver::ExpectMsgBoxContaining(std::string fragment, int answer) {
  MsgBoxExpectation expectation;
  expectation.text = std::move(fragment);
  expectation.fragment = true;
  expectation.answer = answer;
  return ExpectMsgBox(std::move(expectation));
}

ScriptedDriver& ScriptedDriver::ExpectMsgBox(MsgBoxExpectation expectation) {
  Step step = MakeStep(Step::Kind::kMsgBox);
  step.msg_box = std::move(expectation);
  return AddStep(std::move(step));
}

ScriptedDriver& ScriptedDriver::ExpectOpenFile(std::vector<std::string> paths) {
  Step step = MakeStep(Step::Kind::kOpenFile);
  step.paths = std::move(paths);
  return AddStep(std::move(step));
}

// Leaves paths unset, so GetOpenFilename returns no paths, which is the cancelled dialog.
ScriptedDriver& ScriptedDriver::ExpectOpenFileCancelled() { return AddStep(MakeStep(Step::Kind::kOpenFile)); }

ScriptedDriver& ScriptedDriver::ExpectPopup(std::string choice) {
  Step step = MakeStep(Step::Kind::kPopup);
  step.text = std::move(choice);
  return AddStep(std::move(step));
}

ScriptedDriver& ScriptedDriver::ExpectPopupDismissed() {
  Step step = MakeStep(Step::Kind::kPopup);
  step.dismiss = true;
  return AddStep(std::move(step));
}

// --- Failures ---

std::string ScriptedDriver::DescribeStep(const Step& step) {
  switch (step.kind) {
    case Step::Kind::kDialog: return fmt::format("dialog '{}'", step.text);
    case Step::Kind::kAction: return Describe(step.action);
    case Step::Kind::kInspect: return "an inspection of the dialog";
    case Step::Kind::kMsgBox:
      return fmt::format("message box {}\"{}\"", step.msg_box.fragment ? "containing " : "", step.msg_box.text);
    case Step::Kind::kOpenFile: return "the file-open dialog";
    case Step::Kind::kPopup:
      return step.dismiss ? std::string("a popup menu (dismissed)")
                          : fmt::format("a popup menu (choose '{}')", step.text);
  }
  // Reached only for a kind outside the enum.
  return "a step";
}

std::string ScriptedDriver::DescribeNext() const {
  // next_ equals steps_.size() once every step has been taken.
  if (next_ >= steps_.size()) return "nothing (the script has ended)";
  return DescribeStep(steps_[next_]);
}

void ScriptedDriver::Fail(const std::string& message) {
  // Only the first message is stored; a later Fail throws that first failure, not its own message.
  if (!failure_) failure_ = "UI script failed: " + message;
  throw ScriptedDriverError(*failure_);
}

void ScriptedDriver::ThrowIfFailed() const {
  if (failure_) throw ScriptedDriverError(*failure_);
}

const ScriptedDriver::Step& ScriptedDriver::TakeExpected(Step::Kind kind, const std::string& shown) {
  // A recorded failure is rethrown before any step is taken, so code that caught the first error
  // cannot play on past it.
  ThrowIfFailed();
  if (next_ >= steps_.size()) Fail(fmt::format("unexpected {}: the script has ended", shown));
  const Step& step = steps_[next_];
  if (step.kind != kind) Fail(fmt::format("unexpected {}: the script expects {}", shown, DescribeStep(step)));
  // Advances only on a match; Fail throws before this, so next_ still points at the unmatched step
  // and DescribeNext names it.
  ++next_;
  return step;
}

void ScriptedDriver::Finish() {
  // Set before throwing, so the destructor does not report the same problem again.
  finished_ = true;
  ThrowIfFailed();
  if (StepsLeft() > 0) {
    throw ScriptedDriverError(
        fmt::format("UI script unfinished: {} step(s) left, next: {}", StepsLeft(), DescribeNext()));
  }
}

std::string ScriptedDriver::TranscriptText() const {
  std::string text;
  for (const ShownItem& item : transcript_) {
    switch (item.kind) {
      case ShownItem::Kind::kDialog: text += fmt::format("dialog '{}' ({})\n", item.caption, item.text); break;
      case ShownItem::Kind::kMessageBox:
        // For example "message 'Invalid period value' [style] 'title' -> vbOK".
        text +=
            fmt::format("message '{}' [{}] '{}' -> {}\n", item.text, StyleText(item.style), item.caption, item.answer);
        break;
      case ShownItem::Kind::kOpenFile:
        text += fmt::format("open file '{}' [{}] -> {}\n", item.caption, item.text, item.answer);
        break;
      case ShownItem::Kind::kPopup:
        text += fmt::format("popup '{}' [{}] -> {}\n", item.caption, item.text, item.answer);
        break;
    }
  }
  return text;
}

// --- Playing ---

void ScriptedDriver::ShowModal(Form& form) {
  std::string shown = DescribeForm(form);
  const Step& expected = TakeExpected(Step::Kind::kDialog, shown);
  // The kind already matched; the caption must be equal in full.
  if (expected.text != form.Caption()) {
    Fail(fmt::format("unexpected {}: the script expects dialog '{}'", shown, expected.text));
  }
  transcript_.push_back(MakeShown(ShownItem::Kind::kDialog, form.Caption(), form.Name(), 0, ""));
  // Ends when an action, such as clicking OK, hides or unloads the form.
  while (form.Visible() && form.Loaded()) {
    ThrowIfFailed();
    if (next_ >= steps_.size()) Fail(fmt::format("the script ended while {} is still open", shown));
    Step step = steps_[next_];  // a copy: the handlers it runs may reach this driver again
    // Any other step here expects something to appear while this dialog is still waiting for
    // input.
    if (step.kind != Step::Kind::kAction && step.kind != Step::Kind::kInspect) {
      Fail(fmt::format("{} is still open, but the script expects {} next", shown, DescribeStep(step)));
    }
    // Advanced before the action runs, so a dialog or message box it shows takes the following
    // step.
    ++next_;
    if (step.kind == Step::Kind::kInspect) {
      try {
        step.inspect(form);
      } catch (const ScriptedDriverError&) {
        throw;
      } catch (const std::exception& error) {
        // Anything else the inspection throws becomes a recorded failure naming the dialog.
        Fail(fmt::format("inspecting {}: {}", shown, error.what()));
      }
      continue;
    }
    try {
      PerformUserAction(form, step.action);
    } catch (const UserActionError& error) {
      Fail(fmt::format("on {}: {}", shown, error.what()));
    }
  }
}

int ScriptedDriver::MsgBox(const MessageBoxRequest& request) {
  std::string shown =
      fmt::format("message box \"{}\" (title '{}', {})", request.prompt, request.title, request.DescribeStyle());
  const Step& step = TakeExpected(Step::Kind::kMsgBox, shown);
  const MsgBoxExpectation& expected = step.msg_box;
  bool text_matches =
      expected.fragment ? request.prompt.find(expected.text) != std::string::npos : request.prompt == expected.text;
  if (!text_matches) Fail(fmt::format("unexpected {}: the script expects {}", shown, DescribeStep(step)));
  // Style and title are compared only when the expectation sets them.
  if (expected.style && *expected.style != request.style) {
    Fail(fmt::format("{} has style {}, the script expects {}", shown, request.style, StyleText(*expected.style)));
  }
  if (expected.title && *expected.title != request.title) {
    Fail(fmt::format("{} has the wrong title: the script expects '{}'", shown, *expected.title));
  }
  // ExpectMsgBox("...") leaves answer 0, so the box's DefaultAnswer is returned; either way the
  // answer must be one of the box's buttons.
  int answer = expected.answer == 0 ? request.DefaultAnswer() : expected.answer;
  std::vector<int> answers = request.Answers();
  if (std::find(answers.begin(), answers.end(), answer) == answers.end()) {
    Fail(fmt::format("{} has no button for the scripted answer {}", shown, AnswerName(answer)));
  }
  transcript_.push_back(
      MakeShown(ShownItem::Kind::kMessageBox, request.title, request.prompt, request.style, AnswerName(answer)));
  return answer;
}

std::optional<std::vector<std::string>> ScriptedDriver::GetOpenFilename(const OpenFileRequest& request) {
  std::vector<std::string> filters;
  // Each filter reads "description,patterns"; the transcript joins them with ",".
  for (const FileFilter& filter : request.filters) filters.push_back(filter.description + "," + filter.patterns);
  std::string shown = fmt::format("file-open dialog '{}'", request.title);
  const Step& step = TakeExpected(Step::Kind::kOpenFile, shown);
  // A cancel or a single path suits any dialog; several paths need multi_select.
  if (step.paths && step.paths->size() > 1 && !request.multi_select) {
    Fail(fmt::format("the script chooses {} files in the {}, which takes one", step.paths->size(), shown));
  }
  transcript_.push_back(MakeShown(ShownItem::Kind::kOpenFile, request.title, Join(filters, ","), 0,
                                  step.paths ? Join(*step.paths, "|") : "cancelled"));
  // An unset value tells the caller the dialog was cancelled.
  return step.paths;
}

std::optional<int> ScriptedDriver::ChoosePopupItem(const PopupRequest& request) {
  std::string shown = fmt::format("popup menu '{}' ({})", request.bar_name, Join(request.captions, "|"));
  const Step& step = TakeExpected(Step::Kind::kPopup, shown);
  std::optional<int> chosen;
  if (!step.dismiss) {
    // The first matching caption wins; the loop stops once one is chosen.
    for (size_t i = 0; i < request.captions.size() && !chosen; ++i) {
      if (request.captions[i] == step.text ||
          WithoutAccelerator(request.captions[i]) == WithoutAccelerator(step.text)) {
        chosen = static_cast<int>(i);
      }
    }
    // A dismissed popup skips the search and returns no choice.
    if (!chosen) Fail(fmt::format("{} has no item '{}'", shown, step.text));
  }
  transcript_.push_back(MakeShown(ShownItem::Kind::kPopup, request.bar_name, Join(request.captions, "|"), 0,
                                  chosen ? request.captions[*chosen] : "dismissed"));
  return chosen;
}

}  // namespace platform
