/*
 * Puts the host's dialogs on a text console. A form is printed as a list of its shown controls,
 * and a message box, file dialog or popup menu as one line. Each answer is read from answers_ and
 * echoed after "  > ". Answers are split by SplitWords, which honours quoted text, and turned into
 * user actions or button choices. An answer that can't be used goes to answers_.Refused with a
 * reason and the next one is read, so a dialog stays up until a usable answer ends it. ClosestName
 * suggests a control name when one is mistyped, and WithLocalPaths shortens paths under the
 * current folder in message text.
 */
#include "console_driver.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <fmt/core.h>

#include "platform/forms/control.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/user_action.h"
#include "terminal_text.h"

namespace velmora_app {
namespace {

using platform::UserAction;

// Character codes sent by the press action with no control named, for the Enter and Esc keys.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Drops every '&', so "&Open" can be answered with "Open"; a doubled "&&" is dropped entirely.
std::string WithoutAccelerator(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c != '&') out += c;
  return out;
}

const char* ButtonName(int answer) {
  switch (answer) {
    case platform::kVbOK: return "OK";
    case platform::kVbCancel: return "Cancel";
    case platform::kVbAbort: return "Abort";
    case platform::kVbRetry: return "Retry";
    case platform::kVbIgnore: return "Ignore";
    case platform::kVbYes: return "Yes";
    case platform::kVbNo: return "No";
  }
  // An answer code not listed shows as "?", which no typed answer matches except "?" itself.
  return "?";
}

// The action a dialog answer asks for; none for "show". Throws std::invalid_argument for
// an answer that is no action.
std::optional<UserAction> DialogAction(const std::vector<std::string>& words) {
  if (words.empty()) throw std::invalid_argument("an action is expected (click CONTROL, set CONTROL TEXT, ...)");
  const std::string verb = Lower(words[0]);
  // Only verbs that need a control call this, so "close" or "show" with no further word is
  // accepted.
  auto control = [&]() -> std::string {
    if (words.size() < 2) throw std::invalid_argument(fmt::format("\"{}\" needs a control name", verb));
    return words[1];
  };
  if (verb == "show") return std::nullopt;
  // The text is the remaining words joined by single spaces, so extra blanks survive only inside
  // quotes.
  if (verb == "set") return UserAction::SetText(control(), RestOfLine(words, 2));
  if (verb == "type") return UserAction::TypeText(control(), RestOfLine(words, 2));
  if (verb == "select") return UserAction::Select(control(), RestOfLine(words, 2));
  if (verb == "check") return UserAction::Check(control(), true);
  if (verb == "uncheck") return UserAction::Check(control(), false);
  if (verb == "click") return UserAction::Click(control());
  if (verb == "dblclick") return UserAction::DblClick(control());
  if (verb == "label") return UserAction::EditLabel(control(), RestOfLine(words, 2));
  if (verb == "close") return UserAction::Close();
  // "press" takes exactly one key word, either enter or esc; anything else falls through to the
  // error below.
  if (verb == "press" && words.size() == 2) {
    const std::string key = Lower(words[1]);
    if (key == "enter") return UserAction::PressKey("", kKeyEnter);
    if (key == "esc") return UserAction::PressKey("", kKeyEscape);
  }
  throw std::invalid_argument(fmt::format("\"{}\" is no dialog action", words[0]));
}

}  // namespace

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          word += line[i++];
        }
      }
      if (!closed) throw std::invalid_argument("a quoted text is not closed");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Returns an empty text when skip is at or past the number of words.
std::string RestOfLine(const std::vector<std::string>& words, size_t skip) {
  std::string text;
  for (size_t i = skip; i < words.size(); ++i) {
    if (i > skip) text += ' ';
    text += words[i];
  }
  return text;
}

namespace {

// Letters to change, add or drop to turn one word into the other, letter case aside.
size_t EditDistance(const std::string& a, const std::string& b) {
  // A single-row edit distance in which diagonal holds the previous row's value at j-1 before it
  // is overwritten. Example: "Cmd0K" against "cmdOK" is 1, since C and c count as the same and 0
  // against O is one change.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<std::string> ClosestName(const std::string& word, const std::vector<std::string>& names) {
  // A slip is at most two letters, and less than a third of the word.
  const size_t most = std::min<size_t>(2, word.size() / 3);
  std::optional<std::string> best;
  // Starting one above the limit rejects every farther name. The strict comparison keeps the first
  // of equally close names, in list order.
  size_t best_distance = most + 1;
  for (const std::string& name : names) {
    const size_t distance = EditDistance(word, name);
    if (distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

std::string WithLocalPaths(std::string text) {
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  // Text is left as it is when the current folder can't be read, is empty or is the root.
  if (error || folder.empty() || folder == "/") return text;
  const std::string prefix = folder + "/";
  // Removes every occurrence of the folder plus '/', searching again from the same place after
  // each erase. With the folder /home/u/books, "/home/u/books/a.xlsx" becomes "a.xlsx".
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
    text.erase(at, prefix.size());
  return text;
}

namespace {

// Each line without the blanks it ends with (an empty line of a text keeps no indent).
std::string WithoutTrailingBlanks(const std::string& text) {
  // Only spaces are trimmed, not tabs; this drops the padding of columns that end a line.
  std::string out;
  for (char c : text) {
    if (c == '\n')
      while (!out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// Builds the text in this order: the quoted caption of a check box or option button, the display
// value, then the default and cancel markers of a command button. Multi-line text is continued
// with line_break.
std::string ControlDescription(const platform::Control& control, std::string_view line_break) {
  std::string text;
  auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
  std::string caption;
  if (const auto* box = dynamic_cast<const platform::CheckBox*>(&control)) caption = box->Caption();
  if (const auto* option = dynamic_cast<const platform::OptionButton*>(&control)) caption = option->Caption();
  if (!caption.empty()) add("\"" + VisibleLines(caption, line_break) + "\"");
  const std::string value = control.DisplayValue();
  if (!value.empty()) add(VisibleLines(value, line_break));
  if (const auto* button = dynamic_cast<const platform::CommandButton*>(&control)) {
    if (button->Default()) add("(default: Enter)");
    if (button->Cancel()) add("(cancel: Esc)");
  }
  return text;
}

void ConsoleDriver::PrintForm(const platform::Form& form) {
  out_ << fmt::format("  Dialog \"{}\" ({})\n", Visible(form.Caption()), form.Name());
  for (const platform::Control* control : form.TabOrder()) {
    // Controls that are not effectively visible, and timers, are left out of the listing.
    if (!control->EffectivelyVisible() || control->Kind() == platform::ControlKind::kTimer) continue;
    std::string line = fmt::format("    {:<20} {:<14}", control->Name(), platform::ControlKindName(control->Kind()));
    // A text's further lines start under its first, so that they read as this control's.
    const std::string description = ControlDescription(*control, "\n" + std::string(line.size() + 1, ' '));
    if (!description.empty()) line += " " + description;
    if (const auto* box = dynamic_cast<const platform::TextBox*>(control); box && box->VerticalScrollBarShown()) {
      line += " (scroll bar)";
    }
    if (!control->EffectivelyEnabled()) line += " (disabled)";
    out_ << WithoutTrailingBlanks(line) << "\n";
  }
}

void ConsoleDriver::ShowModal(platform::Form& form) {
  PrintForm(form);
  const std::string what = fmt::format("dialog \"{}\"", form.Caption());
  // Reads answers until an action hides or unloads the form, such as a click on a button that
  // closes it.
  while (form.Visible() && form.Loaded()) {
    const std::string answer = answers_.NextAnswer(what);
    out_ << "  > " << answer << "\n";
    std::optional<UserAction> action;
    try {
      action = DialogAction(SplitWords(answer));
    } catch (const std::invalid_argument& error) {
      answers_.Refused(answer, error.what());
      continue;
    }
    // "show" performs nothing and prints the form again.
    if (!action) {
      PrintForm(form);
      continue;
    }
    // Actions naming no control, such as close or press, skip this check; a misnamed control is
    // refused with a suggestion when one is close enough.
    if (!action->control.empty() && !form.FindControl(action->control)) {
      std::vector<std::string> names;
      for (const platform::Control* control : form.TabOrder()) names.push_back(control->Name());
      const std::optional<std::string> meant = ClosestName(action->control, names);
      answers_.Refused(answer, fmt::format("the dialog has no control {}{}", action->control,
                                           meant ? "; did you mean " + *meant + "?" : ""));
      continue;
    }
    try {
      platform::PerformUserAction(form, *action);
    } catch (const platform::UserActionError& error) {
      answers_.Refused(answer, error.what());
    }
  }
}

int ConsoleDriver::MsgBox(const platform::MessageBoxRequest& request) {
  std::string buttons;
  for (int answer : request.Answers()) buttons += fmt::format(" [{}]", ButtonName(answer));
  // The prompt's lines (CR LF or LF) under the title, indented.
  std::string prompt;
  size_t start = 0;
  // The "<=" gives an empty prompt one empty line and a prompt ending in a newline a final empty
  // line. A CR before each LF is dropped, so "a\r\nb" prints as "a", then "b" indented below it.
  while (start <= request.prompt.size()) {
    size_t end = request.prompt.find('\n', start);
    if (end == std::string::npos) end = request.prompt.size();
    size_t text_end = end;
    if (text_end > start && request.prompt[text_end - 1] == '\r') --text_end;
    if (start > 0) prompt += "\n    ";
    prompt += Visible(std::string_view(request.prompt).substr(start, text_end - start));
    start = end + 1;
  }
  // An empty title shows the host's default title.
  out_ << fmt::format("  MsgBox \"{}\": {}{}\n", Visible(request.title.empty() ? "Microsoft Excel" : request.title),
                      WithLocalPaths(prompt), buttons);
  for (;;) {
    const std::string answer = answers_.NextAnswer("message box");
    // An empty answer picks the message box's default button.
    if (answer.empty()) {
      out_ << "  > " << ButtonName(request.DefaultAnswer()) << "\n";
      return request.DefaultAnswer();
    }
    std::string wanted = Lower(answer);
    // "vbYes", "yes" and "YES" all choose the Yes button, since case is ignored and a leading "vb"
    // is dropped.
    if (wanted.rfind("vb", 0) == 0) wanted = wanted.substr(2);
    for (int button : request.Answers()) {
      if (Lower(ButtonName(button)) == wanted) {
        out_ << "  > " << ButtonName(button) << "\n";
        return button;
      }
    }
    std::string offered;
    for (int button : request.Answers())
      offered += fmt::format("{}{}", offered.empty() ? "" : ", ", ButtonName(button));
    answers_.Refused(answer, fmt::format("the message box has no such button; its buttons are {}", offered));
  }
}

std::optional<std::vector<std::string>> ConsoleDriver::GetOpenFilename(const platform::OpenFileRequest& request) {
  std::string filters;
  for (const auto& filter : request.filters) {
    filters += fmt::format("{}{} ({})", filters.empty() ? "" : ", ", filter.description, filter.patterns);
  }
  out_ << fmt::format("  Open file \"{}\": {}\n", request.title.empty() ? "Open" : request.title, Visible(filters));
  const std::string answer = answers_.NextAnswer("file dialog");
  out_ << "  > " << answer << "\n";
  const std::vector<std::string> words = SplitWords(answer);
  // No words, or "cancel" in any case as the first word, cancels the dialog.
  if (words.empty() || Lower(words[0]) == "cancel") return std::nullopt;
  // With single selection the answer is one path, its words joined by single spaces. With
  // multi-select each word is a path, so a path holding blanks must be quoted.
  if (!request.multi_select) return std::vector<std::string>{RestOfLine(words, 0)};
  return words;
}

std::optional<int> ConsoleDriver::ChoosePopupItem(const platform::PopupRequest& request) {
  out_ << fmt::format("  Popup \"{}\":", Visible(request.bar_name));
  for (size_t i = 0; i < request.captions.size(); ++i) {
    // Entries are numbered from 1, and the disabled ones follow unnumbered.
    out_ << fmt::format(" {}. {}", i + 1, Visible(request.captions[i]));
  }
  for (const std::string& caption : request.disabled) out_ << fmt::format(" / {} (disabled)", Visible(caption));
  out_ << "\n";
  for (;;) {
    const std::string answer = answers_.NextAnswer("popup menu");
    if (answer.empty() || Lower(answer) == "dismiss") {
      out_ << "  > dismiss\n";
      return std::nullopt;
    }
    for (size_t i = 0; i < request.captions.size(); ++i) {
      // An entry matches by its exact caption, its caption without '&', or its 1-based number; the
      // returned index is 0-based, so answer "2" returns 1.
      if (answer == request.captions[i] || answer == WithoutAccelerator(request.captions[i]) ||
          answer == std::to_string(i + 1)) {
        out_ << "  > " << Visible(request.captions[i]) << "\n";
        return static_cast<int>(i);
      }
    }
    // Disabled entries can't be chosen, but naming one earns a specific reason.
    const bool is_disabled = std::any_of(request.disabled.begin(), request.disabled.end(), [&](const std::string& c) {
      return answer == c || answer == WithoutAccelerator(c);
    });
    answers_.Refused(answer, is_disabled ? "the entry is disabled" : "the popup has no such entry");
  }
}

}  // namespace velmora_app
