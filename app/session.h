// A Session is the user at the host: it takes one command line at a time (from a script
// file or the terminal), carries it out as user gestures on the application, and writes
// what the host showed. The command language, one command per line:
//
//   open PATH                  open a workbook file
//   new TEMPLATE               a new book from a template (a name in the add-in folder,
//                              e.g. "Accounts Book.xltm", or a path)
//   book NAME                  activate an open workbook
//   sheet NAME                 activate a sheet of the active workbook
//   select ADDRESS             select cells of the active sheet ("B2", "A1:C3")
//   type ADDRESS TEXT          select the cell and type TEXT, ended with Enter
//   double-click ADDRESS       right-click ADDRESS
//   click BAR CAPTION...       a command bar control ("&" may be left out); further
//                              captions go down into menus ("Accounts" "Add Account…")
//   paste-text TEXT            another program copies TEXT ("\t" between cells, "\n"
//                              between rows) and the user pastes it with Ctrl+V
//   ribbon ID                  a Ribbon button (static, or in a menu opened before)
//   menu ID                    open a Ribbon menu and list its entries
//   ribbon-show                list the Ribbon's controls as displayed
//   builtin IDMSO              a built-in Ribbon command ("Copy", "Paste")
//   key KEY                    a key as OnKey writes it ("^c", "{ENTER}", "~")
//   undo | recalc | save | save-as | close | printout
//   filter FIELD [CRITERION]   a criterion in the drop-down of a column of the active
//                              sheet's AutoFilter, named by its number in the filter or its
//                              letter ("filter G Lunch"); none shows all. A criterion no
//                              value of the column matches is refused with what it holds
//   print [SHEET] | print BOOK SHEET
//                              the used range of a sheet as an aligned table (any open
//                              workbook or add-in; default: the active sheet)
//   books | sheets | toolbar BAR
//                              list open workbooks, the active book's sheets, a bar's controls
//   echo TEXT                  write TEXT
//   help                       list the commands, one line each with an example
//   quit                       end the session as the host's Exit: every book closes,
//                              the most recently active first, a changed one asks
//                              whether to save it (Cancel: go on)
//
// Lines starting with "#" and empty lines are ignored. Answers to what a command shows
// (message boxes, dialogs, popups, file dialogs) come from the AnswerSource the caller
// connected to the ConsoleDriver (console_driver.h).
//
// Not thread-safe.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/user_gestures.h"

namespace velmora_app {

// A command that cannot be carried out: unknown, wrong arguments, or refused by the host.
class SessionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command the host began and a run-time error stopped part way (a Ribbon button that is
// not there, a macro that failed): what the host showed, the error among it, is written
// already. A script stops at it as at any SessionError, since what follows relies on the
// command having been done; at the terminal the user reads it and goes on.
class CommandStopped : public SessionError {
 public:
  using SessionError::SessionError;
};

class Session {
 public:
  Session(platform::Application& app, std::ostream& out, std::string addin_folder)
      : app_(app), user_(app), out_(out), addin_folder_(std::move(addin_folder)) {}

  // Carries out one command line. Throws SessionError; CommandStopped when a run-time
  // error reached the top of the command.
  void Execute(const std::string& line);
  // The host's Exit, as the command "quit" (and the end of a script or of the input)
  // asks for it: true once every book is closed, false when the user cancelled. With
  // DiscardUnsaved the changes of every book are dropped without a question.
  bool Quit();
  // Whether "quit" has ended the session.
  bool Ended() const { return ended_; }
  bool BooksOpen() const { return app_.WorkbookCount() > 0; }
  void SetDiscardUnsaved(bool discard) { discard_unsaved_ = discard; }
  // The command list, one line each with an example, for the terminal's "help".
  static std::string Usage();

 private:
  void Show(const platform::GestureResult& result);
  platform::GestureResult ClickPath(const std::vector<std::string>& words);
  void CheckCell(const std::string& address);
  void CheckSheet(const std::string& name);
  // The book gestures need an active book, `filter` an active sheet; "no sheet is active"
  // as for a cell's gesture.
  void CheckActiveBook(bool needs_sheet);
  platform::GestureResult PasteText(const std::string& text);
  platform::GestureResult Filter(const std::vector<std::string>& words);
  void Print(const std::vector<std::string>& words);
  void ListSheets();
  void ListBooks();
  void ListToolbar(const std::string& bar);
  void ShowRibbon();
  void OpenMenu(const std::string& id);
  std::string TemplatePath(const std::string& name) const;

  platform::Application& app_;
  platform::UserGestures user_;
  std::ostream& out_;
  std::string addin_folder_;
  bool discard_unsaved_ = false;
  bool ended_ = false;
};

}  // namespace velmora_app
