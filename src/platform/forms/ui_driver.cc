/*
 * Holds the installed UI driver and implements the run time's and host's entry points on top of
 * it. Message box styles are split into a button set (low four bits), an icon (0x70) and a default
 * button (0x300), which gives the answers, the Enter and Esc answers and a readable description.
 * Each entry point checks its arguments, builds a request, passes it to CurrentUiDriver(), and
 * then checks the driver's reply against that request. GetOpenFilename can call the driver several
 * times in a row, with a MsgBox between attempts.
 */
#include "platform/forms/ui_driver.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/values/host_error.h"

namespace platform {

std::string AnswerName(int answer) {
  switch (answer) {
    case kVbOK: return "vbOK";
    case kVbCancel: return "vbCancel";
    case kVbAbort: return "vbAbort";
    case kVbRetry: return "vbRetry";
    case kVbIgnore: return "vbIgnore";
    case kVbYes: return "vbYes";
    case kVbNo: return "vbNo";
    default: return fmt::format("answer {}", answer);
  }
}

std::vector<int> MessageBoxRequest::Answers() const {
  switch (ButtonSet()) {
    case kVbOKCancel: return {kVbOK, kVbCancel};
    case kVbAbortRetryIgnore: return {kVbAbort, kVbRetry, kVbIgnore};
    case kVbYesNoCancel: return {kVbYes, kVbNo, kVbCancel};
    case kVbYesNo: return {kVbYes, kVbNo};
    case kVbRetryCancel: return {kVbRetry, kVbCancel};
    default: return {kVbOK};
  }
}

int MessageBoxRequest::DefaultAnswer() const {
  std::vector<int> answers = Answers();
  // Bits 0x300 hold the default-button number from 0. Example: style 308 is 4 + 48 + 256, so the
  // index is 1 and vbYesNo gives {vbYes, vbNo}[1] = vbNo. An index past the set, as with
  // vbDefaultButton4 on vbOKOnly, falls back to the first button.
  size_t index = static_cast<size_t>((style & 0x300) >> 8);
  return index < answers.size() ? answers[index] : answers.front();
}

std::optional<int> MessageBoxRequest::EscapeAnswer() const {
  std::vector<int> answers = Answers();
  for (int answer : answers) {
    if (answer == kVbCancel) return answer;
  }
  // Only vbOKOnly has a single answer, so Esc acts as OK there. vbYesNo and vbAbortRetryIgnore
  // reach nullopt.
  if (answers.size() == 1) return answers.front();
  return std::nullopt;
}

std::string MessageBoxRequest::DescribeStyle() const {
  static const char* const kSets[] = {"vbOKOnly",      "vbOKCancel", "vbAbortRetryIgnore",
                                      "vbYesNoCancel", "vbYesNo",    "vbRetryCancel"};
  // ButtonSet is masked to 0..15, so it is never negative, and the bound check alone keeps the
  // kSets index in range.
  std::string text = ButtonSet() <= kVbRetryCancel ? kSets[ButtonSet()] : fmt::format("buttons {}", ButtonSet());
  switch (Icon()) {
    case kVbCritical: text += " + vbCritical"; break;
    case kVbQuestion: text += " + vbQuestion"; break;
    case kVbExclamation: text += " + vbExclamation"; break;
    case kVbInformation: text += " + vbInformation"; break;
    default: break;
  }
  int default_button = (style & 0x300) >> 8;
  // The stored number counts from 0, so 256 gives index 1, which is shown as vbDefaultButton2.
  if (default_button > 0) text += fmt::format(" + vbDefaultButton{}", default_button + 1);
  // 0x37F covers the button, icon and default-button bits. Anything left over is printed as a
  // plain number so that it still appears in the description.
  int rest = style & ~0x37F;
  if (rest != 0) text += fmt::format(" + {}", rest);
  return text;
}

std::vector<FileFilter> ParseFileFilter(std::string_view text) {
  if (text.empty()) return {FileFilter{"All Files (*.*)", "*.*"}};
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    // Every comma splits, so empty parts are kept and a description cannot contain a comma. A
    // trailing comma adds an empty last part, which changes the count.
    parts.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Parts must pair up as description and patterns. For example, "OFX files (*.ofx)" alone is one
  // part and raises error 1004.
  if (parts.size() % 2 != 0) {
    throw HostError(kErrObjectModel, "GetOpenFilename method of Application class failed");
  }
  std::vector<FileFilter> filters;
  for (size_t i = 0; i < parts.size(); i += 2) filters.push_back(FileFilter{parts[i], parts[i + 1]});
  return filters;
}

UiDriver::~UiDriver() = default;

namespace {

// A function-local static, so the pointer is initialised on first use and no static initialisation
// order can read it too early.
UiDriver*& InstalledDriver() {
  static UiDriver* driver = nullptr;
  return driver;
}

}  // namespace

UiDriver* InstallUiDriver(UiDriver* driver) {
  UiDriver* previous = InstalledDriver();
  InstalledDriver() = driver;
  return previous;
}

UiDriver& CurrentUiDriver() {
  UiDriver* driver = InstalledDriver();
  if (driver == nullptr) {
    throw std::logic_error("No UI driver is installed: nothing can be shown to the user");
  }
  return *driver;
}

int MsgBox(std::string_view prompt, int style, std::string_view title) {
  MessageBoxRequest request{std::string(prompt), style, std::string(title)};
  int icon = request.Icon();
  // Styles are checked before the driver is reached. Examples: a negative style; button set 6 or
  // 15; icon bits 0x50 (80) or 0x70 (112). Bits outside these masks are not checked.
  if (style < 0 || request.ButtonSet() > kVbRetryCancel ||
      (icon != 0 && icon != kVbCritical && icon != kVbQuestion && icon != kVbExclamation && icon != kVbInformation)) {
    throw HostError(5, "Invalid procedure call or argument");
  }
  int answer = CurrentUiDriver().MsgBox(request);
  std::vector<int> answers = request.Answers();
  // A driver reply that is not one of this box's buttons is reported as a program error rather
  // than returned to the caller.
  if (std::find(answers.begin(), answers.end(), answer) == answers.end()) {
    throw std::logic_error(
        fmt::format("The UI driver answered {} to a {} message box", AnswerName(answer), request.DescribeStyle()));
  }
  return answer;
}

Variant GetOpenFilename(std::string_view file_filter, int filter_index, std::string_view title, bool multi_select) {
  OpenFileRequest request;
  request.filters = ParseFileFilter(file_filter);
  // A filter index outside 1..filters.size() means the first filter.
  request.filter_index =
      filter_index >= 1 && filter_index <= static_cast<int>(request.filters.size()) ? filter_index : 1;
  request.title = std::string(title);
  request.multi_select = multi_select;
  std::optional<std::vector<std::string>> chosen;
  for (;;) {
    chosen = CurrentUiDriver().GetOpenFilename(request);
    // Both no answer and an empty list count as a cancel, which gives the Boolean False.
    if (!chosen || chosen->empty()) return Variant(false);
    const auto missing = std::find_if(chosen->begin(), chosen->end(), [](const std::string& path) {
      std::error_code error;
      // Empty paths are passed over. With the error_code overload, exists returns false on an
      // error, so a path that cannot be checked is treated as missing.
      return !path.empty() && !std::filesystem::exists(path, error);
    });
    if (missing == chosen->end()) break;
    // Only the first missing name is reported. The message goes through the full MsgBox check and
    // the driver, and then the dialog is asked again, so a script must expect that message box and
    // a second file-open step.
    MsgBox(OpenFileNotFoundMessage(*missing), kVbOKOnly + kVbExclamation,
           request.title.empty() ? "Open" : request.title);
  }
  // Without multi-select only the first path is returned, even if the driver gave more.
  if (!multi_select) return Variant(chosen->front());
  // The array is a single row with columns 1..n, so path i is stored at (1, i + 1).
  VariantArray paths(1, static_cast<long>(chosen->size()));
  for (size_t i = 0; i < chosen->size(); ++i) paths(1, static_cast<long>(i) + 1) = Variant((*chosen)[i]);
  return Variant(std::move(paths));
}

std::string OpenFileNotFoundMessage(std::string_view name) {
  return fmt::format("{}\nFile not found.\nCheck the file name and try again.", name);
}

std::optional<int> ChoosePopupItem(std::string_view bar_name, const std::vector<std::string>& captions,
                                   const std::vector<std::string>& disabled) {
  // An empty popup never reaches the driver.
  if (captions.empty()) return std::nullopt;
  PopupRequest request{std::string(bar_name), captions, disabled};
  std::optional<int> chosen = CurrentUiDriver().ChoosePopupItem(request);
  // The index is checked against captions only. Disabled entries are not counted, so they can
  // never be chosen.
  if (chosen && (*chosen < 0 || *chosen >= static_cast<int>(captions.size()))) {
    throw std::logic_error(fmt::format("The UI driver chose item {} of the popup {}, which has {} items", *chosen,
                                       bar_name, captions.size()));
  }
  return chosen;
}

}  // namespace platform
