// UserGestures acts as the user at the keyboard and mouse of the host: opening books,
// switching books and sheets, selecting, typing, double- and right-clicking, pressing
// keys, recalculating, printing, saving, closing, choosing Undo, clicking command-bar
// controls and Ribbon buttons. Each gesture runs the host's events and its own action
// in the host's order, and returns what the host showed or did (GestureResult); message
// boxes, file dialogs and popups go through the installed UI driver.
//
// Gestures are where user rules live: typing is refused on a locked cell of a protected
// sheet (before anything else), a typed formula the host cannot read is told with
// kFormulaProblemMessage and leaves the cell as it was, and other typing is checked
// against the cell's validation; typing and
// edit mode end the copy mode; keys go to their OnKey binding or the host's own action;
// keys queued with SendKeys while a gesture runs are processed when it returns. A
// run-time error that escapes a macro is reported in the result, not thrown.
//
// Not thread-safe: the user is on the one UI thread.
#pragma once

#include <functional>
#include <string>

#include "platform/app/application.h"

namespace platform {

// What the host tells the user who typed a formula it cannot read ("=", "=1+", "=SUM(").
// Code that writes such text gets error 1004 instead.
inline constexpr const char* kFormulaProblemMessage = "There's a problem with this formula.";

// Whether formula text typed (or pasted as another program's text) into `cell` is one the
// host can take there. In a cell formatted as text it is text, whatever it says, so it
// always can.
bool HostReadsTypedFormula(Worksheet& sheet, const Range& cell, const std::string& text);

class UserGestures {
 public:
  explicit UserGestures(Application& app) : app_(app) {}

  // How typing is ended: Enter (the selection moves on) or a click elsewhere that keeps
  // the cell selected.
  enum class Commit { kEnter, kStay };

  GestureResult Open(const std::string& path);
  GestureResult NewFromTemplate(const std::string& template_path);
  GestureResult ActivateWorkbook(const std::string& name);
  // A sheet tab of the active workbook.
  GestureResult ActivateSheet(const std::string& sheet_name);
  // An address or name on the active sheet ("B2", "A1:C3,E5").
  GestureResult SelectRange(const std::string& address);
  // Types into the active cell.
  GestureResult Type(const std::string& text, Commit commit = Commit::kEnter);
  // Selects the cell, then types into it.
  GestureResult TypeInto(const std::string& address, const std::string& text, Commit commit = Commit::kEnter);
  GestureResult DoubleClick(const std::string& address);
  GestureResult RightClick(const std::string& address);
  // A key as OnKey writes it: "^c", "+{INSERT}", "~", "{ENTER}", "{ESC}", "{F9}".
  GestureResult PressKey(const std::string& key);
  GestureResult Recalculate();
  GestureResult Print();
  GestureResult Save();
  GestureResult SaveAs();
  GestureResult Close();  // the active workbook
  // The host's Exit: every open book (not the add-ins) is closed in turn as Close closes
  // it, from the most recently active window down, so a changed one asks whether to save
  // it; Cancel there stops the exit and leaves that book and those after it open (done is
  // false). With `ask` false the changes are
  // dropped without a question, as with the host's alerts off.
  GestureResult Quit(bool ask = true);
  GestureResult Undo();  // the Undo entry of the Edit menu
  GestureResult ClickControl(CommandBarControl& control);
  GestureResult ClickControl(const std::string& bar, const std::string& caption);
  GestureResult ClickRibbonButton(const std::string& id);
  GestureResult ExecuteRibbonCommand(const std::string& id_mso);
  // A sheet tab's Delete: a sheet with contents first asks the host's question (Cancel
  // keeps it); an empty one goes at once.
  GestureResult DeleteSheet(const std::string& sheet_name);
  // A sheet tab's Rename: a name the host refuses shows its message and changes nothing.
  GestureResult RenameSheet(const std::string& sheet_name, const std::string& new_name);
  // A choice in an AutoFilter drop-down of the active sheet: column `field` (1-based) of
  // its AutoFilter shows what matches `criterion` ("Food", ">0"; empty shows all), even
  // when that is nothing, as the desktop's custom filter does. What it shows names the
  // column by number, letters and header (AutoFilterColumnName).
  GestureResult SetAutoFilterCriterion(int field, const std::string& criterion);
  // A click on the hyperlink in a cell of the active sheet: a place in the book is
  // selected (its sheet activated); an address outside the book is handed to the system.
  GestureResult FollowHyperlink(const std::string& address);
  // Another program copies text.
  GestureResult CopyFromOtherProgram(const std::string& text);

 private:
  GestureResult Perform(const std::function<void(GestureResult&)>& gesture);
  Worksheet& RequireSheet();
  void TypeIntoActiveCell(const std::string& text, Commit commit, GestureResult& result);

  Application& app_;
};

}  // namespace platform
