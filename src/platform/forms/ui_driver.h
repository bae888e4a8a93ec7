// The UI driver stands in for the screen and the user: everything the system shows and
// waits on goes through it — modal dialogs, message boxes, the file-open dialog and popup
// menus. Tests install a ScriptedDriver (scripted_driver.h) that plays an expected
// sequence; a console host program installs a terminal driver. One driver is installed at a
// time for the whole program (InstallUiDriver, or ScopedUiDriver in tests).
//
// The functions below are the run time's and the host's own entry points (MsgBox,
// GetOpenFilename, a command bar's popup) and check their arguments before the driver sees
// them, so a driver only ever gets well-formed requests.
//
// Not thread-safe: the one UI thread shows everything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/variant.h"

namespace platform {

class Form;

// Message box styles: a button set, an icon and a default button, added together.
inline constexpr int kVbOKOnly = 0;
inline constexpr int kVbOKCancel = 1;
inline constexpr int kVbAbortRetryIgnore = 2;
inline constexpr int kVbYesNoCancel = 3;
inline constexpr int kVbYesNo = 4;
inline constexpr int kVbRetryCancel = 5;
inline constexpr int kVbCritical = 16;
inline constexpr int kVbQuestion = 32;
inline constexpr int kVbExclamation = 48;
inline constexpr int kVbInformation = 64;
inline constexpr int kVbDefaultButton1 = 0;
inline constexpr int kVbDefaultButton2 = 256;
inline constexpr int kVbDefaultButton3 = 512;
inline constexpr int kVbDefaultButton4 = 768;
// Answers.
inline constexpr int kVbOK = 1;
inline constexpr int kVbCancel = 2;
inline constexpr int kVbAbort = 3;
inline constexpr int kVbRetry = 4;
inline constexpr int kVbIgnore = 5;
inline constexpr int kVbYes = 6;
inline constexpr int kVbNo = 7;

// "vbOK", "vbCancel", ... for an answer; "answer N" for anything else.
std::string AnswerName(int answer);

// A message box as the user sees it, decoded from its style.
struct MessageBoxRequest {
  std::string prompt;
  int style = 0;
  std::string title;  // empty: the application's own title

  int ButtonSet() const { return style & 0x0F; }
  int Icon() const { return style & 0x70; }  // 0, 16, 32, 48 or 64
  // The answers of the buttons, left to right: {vbOK, vbCancel} for vbOKCancel.
  std::vector<int> Answers() const;
  // The answer of the default button (Enter); the first button when the style names a
  // button the set does not have.
  int DefaultAnswer() const;
  // The answer Esc gives: vbCancel when there is a Cancel button, vbOK for a lone OK
  // button, none otherwise (Esc does nothing then).
  std::optional<int> EscapeAnswer() const;
  // "vbYesNo + vbQuestion + vbDefaultButton2" and the like.
  std::string DescribeStyle() const;
};

// One entry of a file-open dialog's filter list: "OFX files" with "*.ofx".
struct FileFilter {
  std::string description;
  std::string patterns;  // one or more patterns separated by ";"
};

// Splits the host's filter text "Description,*.ext,Description,*.a;*.b" into entries. An
// empty text gives "All Files (*.*)"; a text with an odd number of parts raises HostError
// 1004, as the host's GetOpenFilename does.
std::vector<FileFilter> ParseFileFilter(std::string_view text);

struct OpenFileRequest {
  std::vector<FileFilter> filters;
  int filter_index = 1;  // 1-based, within filters
  std::string title;     // empty: "Open"
  bool multi_select = false;
};

struct PopupRequest {
  std::string bar_name;
  std::vector<std::string> captions;    // the visible, enabled controls, in order
  std::vector<std::string> disabled{};  // the visible controls shown disabled, in order
};

class UiDriver {
 public:
  virtual ~UiDriver();

  // Acts as the user on the displayed modal form until it is hidden or unloaded, then
  // returns. Called by Form::Show; re-entered when the form shows another one. A driver
  // that cannot go on throws; the exception leaves Form::Show.
  virtual void ShowModal(Form& form) = 0;
  // The answer (one of the request's Answers()).
  virtual int MsgBox(const MessageBoxRequest& request) = 0;
  // The chosen paths (one unless multi-select), or none when the user cancels.
  virtual std::optional<std::vector<std::string>> GetOpenFilename(const OpenFileRequest& request) = 0;
  // The index of the chosen caption (from 0), or none when the popup is dismissed.
  virtual std::optional<int> ChoosePopupItem(const PopupRequest& request) = 0;
};

// Installs `driver` (none to uninstall) and returns the one installed before.
UiDriver* InstallUiDriver(UiDriver* driver);
// The installed driver; std::logic_error when none is (a program that shows something
// must have installed one).
UiDriver& CurrentUiDriver();

// Installs a driver for the lifetime of the object and puts the previous one back.
class ScopedUiDriver {
 public:
  explicit ScopedUiDriver(UiDriver& driver) : previous_(InstallUiDriver(&driver)) {}
  ~ScopedUiDriver() { InstallUiDriver(previous_); }
  ScopedUiDriver(const ScopedUiDriver&) = delete;
  ScopedUiDriver& operator=(const ScopedUiDriver&) = delete;

 private:
  UiDriver* previous_;
};

// The run time's MsgBox: shows the prompt and returns the answer. A style with an unknown
// button set or icon raises HostError 5, as the run time does.
int MsgBox(std::string_view prompt, int style = kVbOKOnly, std::string_view title = {});

// The host's GetOpenFilename: the chosen path as a String, the paths as a 1 x n block when
// `multi_select`, or the Boolean False when the user cancels. A filter index outside the
// list means the first filter. Like the desktop's dialog it never gives a file that is not
// there: a name that does not exist is told in a message box (OpenFileNotFoundMessage, titled
// as the dialog) and the dialog asks again.
Variant GetOpenFilename(std::string_view file_filter = {}, int filter_index = 1, std::string_view title = {},
                        bool multi_select = false);

// The file-open dialog's message for a name that does not exist.
std::string OpenFileNotFoundMessage(std::string_view name);

// A popup menu: the index of the chosen caption (from 0), or none. An empty list shows
// nothing and gives none.
// `disabled` are shown but cannot be chosen.
std::optional<int> ChoosePopupItem(std::string_view bar_name, const std::vector<std::string>& captions,
                                   const std::vector<std::string>& disabled = {});

}  // namespace platform
