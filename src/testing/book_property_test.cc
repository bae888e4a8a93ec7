// Random sequences of commands on one book from the real template, the way a user lives
// with a book: each step activates a sheet, selects a range and clicks the command on the
// Ribbon (a disabled one is refused, as on screen), or in the right-click popup, or
// double-clicks the cell that opens it, with a random user (random_user.h) answering
// whatever it shows (valid and invalid answers, OK and Cancel). After every command that
// leaves an Undo entry, the host's Undo must bring back the book exactly as it was before
// the command; the command is then run again with the same answers so that the sequence
// goes on with its effect. A command that leaves no Undo entry (refused, cancelled) must
// leave the book as it was. Now and then a year end is added to a seed's steps (the book's
// first month moved one later, the month before cut into the opening balances), and every
// cut is followed by a statement: no load may add a row dated before the book's first month
// to an account whose opening balance is not 0, which holds those transactions already.
//
// The same sequences run again with the book saved as an .xlsm, closed and opened again at
// random points must end as the unsaved run did, and each reopened book must be the book
// saved, and its Income Statement and budget actuals must be what a fresh calculation of its
// transactions gives, also when the user saved it with a cut or copy pending, as now and
// then the user does. For a few of them LibreOffice opens the saved file, recomputes it and
// must show the Income Statement, Balance Sheet and Budgets figures we show.
//
// The bounded run takes a fixed list of seeds. VELMORA_PROPERTY_SEED (first seed),
// VELMORA_PROPERTY_COUNT (how many seeds from it) and VELMORA_PROPERTY_STEPS (commands per
// sequence) replace it for longer runs (scripts/property.sh). A failing sequence is shrunk
// to the steps it needs and printed with what differs and as a velmora script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "breakdown/breakdown_layout.h"
#include "console_driver.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "income/entry_points.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/forms/user_action.h"
#include "platform/formula/reference.h"
#include "platform/office/ribbon.h"
#include "platform/sheets/autofilter.h"
#include "platform/sheets/names.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"
#include "platform/system/files.h"
#include "platform/values/host_error.h"
#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "session.h"
#include "testing/book_invariants.h"
#include "testing/breakdown_edits.h"
#include "testing/random_statements.h"
#include "testing/random_user.h"
#include "testing/subsystem_fixture.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

// The pseudo-commands of the table: a user's typing into a Breakdown cell or a table cell
// of a data sheet or the Adjustments sheet, and the host's Close of the Breakdown
// workbook (no Ribbon button).
constexpr long kTypeIntoCell = -1;
constexpr long kCloseWorkbook = -2;
constexpr long kSaveWorkbook = -3;     // the host's Save, which offers the edits first
constexpr long kFilterCriterion = -4;  // a choice in an AutoFilter drop-down, on any sheet with one
constexpr long kCutAndPaste = -5;      // the cut and paste keys, the source selected first
constexpr long kCopyAndPaste = -6;     // the copy and paste keys
constexpr long kSort = -7;             // the host's Sort Ascending or Sort Descending button
constexpr const char* kBreakdownCode = "wksBreakdown";
constexpr long kCmdLoad = 7;       // Load Bank Statement
constexpr long kCmdTimeRange = 8;  // Set Time Range

// How many Breakdown sheets one Save Back run wrote: the questions it asked that the user
// answered Yes. Each sheet written starts the run's Undo afresh, so the Undo of a run that
// wrote several takes back the last sheet's rows only, by design.
size_t SheetsSavedBack(const std::vector<std::string>& shown) {
  return std::count_if(shown.begin(), shown.end(), [](const std::string& s) {
    return s.starts_with("MsgBox \"The selected transaction") && s.ends_with("-> vbYes");
  });
}

// A command of the subset and the sheets (by code name; "" an account data sheet) it is run on.
struct CommandChoice {
  long command;
  const char* name;
  std::vector<const char*> sheets;
  bool undoable = true;  // false: its effect has no Undo (a recalculation)
};

const std::vector<CommandChoice>& Commands() {
  static const std::vector<CommandChoice> kCommands = {
      {24, "Add Account", {"wksAccounts"}},
      {27, "Edit Accounts", {"wksAccounts"}},
      {8, "Set Time Range", {"wksAccounts", "wksIncomeStatement"}},
      {25, "Add Transaction", {""}},
      {30, "Delete Transactions", {""}},
      {32, "Remove Highlight", {""}},
      {33, "Highlight", {"", "wksAdjustments"}},
      {26, "Add Adjustments", {"wksAdjustments"}},
      {29, "Delete Adjustments", {"wksAdjustments"}},
      {31, "Remove Highlight", {"wksAdjustments"}},
      {15, "Add Period", {"wksIncomeStatement"}},
      {16, "Edit Period", {"wksIncomeStatement"}},
      {17, "Remove Periods", {"wksIncomeStatement"}},
      {12, "Add Categories", {"wksIncomeStatement"}},
      {13, "Edit Categories", {"wksIncomeStatement"}},
      {14, "Delete Categories", {"wksIncomeStatement"}},
      {18, "Add Budget", {"wksBudgets"}},
      {19, "Edit Budget", {"wksBudgets"}},
      {21, "Remove Budgets", {"wksBudgets"}},
      {9, "Calculate", {"wksBalanceSheet", "wksIncomeStatement", "wksBudgets"}, false},
      {7, "Load Bank Statement", {"wksAccounts", ""}},
      // On a Breakdown workbook (kBreakdownCode); false: the Breakdown changes without an
      // Undo entry, by design, and nothing else may change.
      {10, "Breakdown", {"wksIncomeStatement", "wksBudgets"}},
      {10, "Breakdown", {"wksIncomeStatement"}},
      {11, "Save Back", {"wksBreakdown"}},
      {33, "Highlight", {"wksBreakdown"}, false},
      {32, "Remove Highlight", {"wksBreakdown"}, false},
      {35, "AutoFilter", {"wksBreakdown"}, false},
      {kTypeIntoCell, "Type", {"wksBreakdown"}},
      {kTypeIntoCell, "Type", {"wksBreakdown"}},
      {kCloseWorkbook, "Close", {"wksBreakdown"}},
      {kSaveWorkbook, "Save", {"wksBreakdown"}},
      {kFilterCriterion, "Filter", {"wksBreakdown"}, false},
      {28, "Delete Accounts", {"wksAccounts", "wksBalanceSheet"}},
      {22, "Clear Manual Input", {"wksBalanceSheet"}},
      {20, "Combine Budgets", {"wksBudgets"}},
      {23, "Period Sort Options", {"wksIncomeStatement"}},
      {34, "Add Category", {""}},
      // What a user types into the table's cells besides categories (a text amount or date,
      // a formula), which the commands that reallocate rows must leave as they are.
      {kTypeIntoCell, "Type", {"", "wksAdjustments"}},
      // Switching the AutoFilter is a view of the table, not a change of its data: it
      // records no Undo, as the host's own AutoFilter button.
      {35, "AutoFilter", {"", "wksAdjustments"}, false},
      // Not a command: the user's choice in an AutoFilter drop-down, which has no Undo of
      // its own; the commands after it meet a filtered table.
      {kFilterCriterion, "AutoFilter criterion", {"", "wksAdjustments"}, false},
      // The user's typing into a row of the Adjustments table (its amount, period or either
      // side), so that adjustments of every kind come and go: both sides, one side, none.
      {kTypeIntoCell, "Type adjustment", {"wksAdjustments"}},
      {kTypeIntoCell, "Type adjustment", {"wksAdjustments"}},
      // The user's own moves and copies of rows, on tables filtered or not (mostly filtered
      // first, see FilterFirst, and by the AutoFilter steps, once more each on an account
      // sheet), and the host's sort, for which the add-in unprotects the sheet: each must
      // keep every transaction (book_invariants.h).
      {kCutAndPaste, "Cut and paste", {""}},
      {kCutAndPaste, "Cut and paste", {""}},
      {kCopyAndPaste, "Copy and paste", {""}},
      {kCopyAndPaste, "Copy and paste", {""}},
      {35, "AutoFilter", {""}, false},
      {kFilterCriterion, "AutoFilter criterion", {""}, false},
      // The host's sort from a cell or a few cells of the table (which asks whether the
      // selection is to grow to the table), and now and then from anywhere on the sheet or
      // through the Sort dialog; the add-in protects the sheet again as soon as it is over,
      // and the host's Undo puts the order back.
      {kSort, "Sort", {""}},
  };
  return kCommands;
}

// The technical-ID counter (the hidden technical sheet's B1 and its date in B2) only moves
// on, so that an ID handed out once is never handed out again, not even after an Undo.
bool IsTechCounter(const std::string& difference) {
  return difference.rfind("sheet 'Tech' B1:", 0) == 0 || difference.rfind("sheet 'Tech' B2:", 0) == 0;
}

// A malformed statement file must be refused with a message and no Undo entry (that the
// book is as it was is checked for every command without one). "" when it was, or when
// the file was a sound one.
std::string MalformedFileRefusal(const RandomStatements& statements, const RandomUser& user, const std::string& undo) {
  if (!statements.Malformed(user.Loaded())) return "";
  const bool told = std::any_of(user.Shown().begin(), user.Shown().end(),
                                [](const std::string& s) { return s.rfind("MsgBox", 0) == 0; });
  if (told && undo == "Can't Undo") return "";
  return fmt::format("took the malformed file {} ({})", user.Loaded(),
                     told ? "with an Undo entry" : "without a message");
}

// The closing balance the last calculation left on the technical sheet (ptrISBalance,
// 'Tech' B4) is a cache of the transactions, not something a command undoes: an Undo on
// the Income Statement or the Budgets sheet calculates afresh, so after a statement was
// loaded (and not yet calculated) it holds the current figure where the snapshot before
// held the stale one. Only an Undo's comparison leaves it out.
bool IsCalculatedBalance(const std::string& difference) { return difference.rfind("sheet 'Tech' B4:", 0) == 0; }

long EnvLong(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

// ---- More ways in: the right-click popup, double-click, AutoFilter drop-downs ----

// How a step reaches its command. No command of the table has a shortcut key of its own
// (the add-in binds only the clipboard keys and Enter); a dialog's Enter and Esc are keys
// the random user presses.
enum Way : int { kRibbon = 0, kPopup = 1, kDoubleClick = 2 };

// The captions of the right-click popup's entries that run `command` on its sheets: its
// own, or the short one the popup shows there ("&Edit", "&Delete", "&Remove Highlight").
std::vector<std::string> PopupCaptions(long command) {
  std::vector<std::string> captions = {gaCommands.at(static_cast<size_t>(command)).sCaption};
  long alias = 0;
  switch (command) {
    case 27: alias = 37; break;
    case 28:
    case 29:
    case 30: alias = 38; break;
    case 31:
    case 32: alias = 39; break;
    default: break;
  }
  if (alias != 0) captions.push_back(gaCommands.at(static_cast<size_t>(alias)).sCaption);
  return captions;
}

// Commands a double-click on their table runs (directly, or through the edit popup).
bool DoubleClickRuns(long command) {
  return command == 27 || command == 13 || command == 16 || command == 19 || command == 10;
}

// The data sheets of deleted accounts stay hidden while the deletion can be undone and go
// for good when its Undo is discarded, which the next command does as it starts recording
// an Undo of its own (even one that then ends with nothing to undo, cancelled or refused):
// by design, so their going is no change of that command. True for what differs
// about such a sheet (its place in the sheet list, its cells, its names).
bool IsDiscardedSheet(const std::vector<std::string>& hidden, const platform::Workbook& book, const std::string& d) {
  for (const auto& name : hidden) {
    if (book.FindWorksheet(name)) continue;
    // A sheet's names are listed as a reference writes the sheet: quoted where needed, with
    // an apostrophe in the name doubled ('_O''Brien'!ptrAccName).
    if (d.rfind("sheet '" + name + "' ", 0) == 0 || d.rfind("name " + platform::QuoteSheetName(name) + "!", 0) == 0) {
      return true;
    }
  }
  return false;
}

// The sheet list without the hidden sheets of deleted accounts, to compare what is left.
std::vector<std::string> VisibleOrKept(platform::Workbook& book, const std::vector<std::string>& hidden) {
  std::vector<std::string> names;
  for (const auto& ws : book.Worksheets()) {
    if (std::find(hidden.begin(), hidden.end(), ws->Name()) == hidden.end()) names.push_back(ws->Name());
  }
  return names;
}

// ---- Saving and reopening

// The host's refusal of a save under the name of another open book.
const char* const kSameNameAsOpenBook =
    "You cannot save this workbook with the same name as another open workbook or add-in. Choose a different name, "
    "or close the other workbook or add-in before saving.";

// The user of a Save As, a Close and an Open: names the file in the Save As dialog; the
// host and the add-in are expected to show nothing else, and whatever they do show is
// kept to be reported (a message box gets its default answer, a form is closed).

class SaveAsUser : public platform::UiDriver {
 public:
  explicit SaveAsUser(std::string path) : path_(std::move(path)) {}
  void ShowModal(platform::Form& form) override {
    platform::CommandButton* ok = form.DefaultButton();
    if (ok_forms && ok != nullptr) {
      platform::PerformUserAction(form, platform::UserAction::Click(ok->Name()));
      if (form.Visible() && form.Loaded()) platform::PerformUserAction(form, platform::UserAction::Close());
      return;
    }
    unexpected.push_back("dialog '" + form.Caption() + "'");
    platform::PerformUserAction(form, platform::UserAction::Close());
  }
  int MsgBox(const platform::MessageBoxRequest& request) override {
    // A sequence run again in the same folder may find the file of an earlier run: the
    // user means to replace it.
    if (request.prompt.starts_with("A file named '") && request.prompt.ends_with("Do you want to replace it?")) {
      return platform::kVbYes;
    }
    unexpected.push_back(fmt::format("MsgBox \"{}\"", request.prompt));
    return request.DefaultAnswer();
  }
  std::optional<std::vector<std::string>> GetOpenFilename(const platform::OpenFileRequest& request) override {
    if (request.title != "Save As") {
      unexpected.push_back("file dialog '" + request.title + "'");
      return std::nullopt;
    }
    // A name refused leaves the dialog open for another: the user gives up then.
    if (asked_++ > 0) return std::nullopt;
    return std::vector<std::string>{path_};
  }
  std::optional<int> ChoosePopupItem(const platform::PopupRequest& request) override {
    unexpected.push_back("popup '" + request.bar_name + "'");
    return std::nullopt;
  }

  std::vector<std::string> unexpected;
  bool ok_forms = false;  // a dialog gets its OK as it comes up

 private:
  std::string path_;
  int asked_ = 0;
};

// A file holds a date as a number under a date format, and the host reads every number
// under a date format as a Date: a number the book holds under such a format and a Date
// are one and the same once saved. The saved run compares books in that light; a Date
// under a format that is no date's still counts as a difference.
platform::WorkbookSnapshot AsTheFileHoldsIt(platform::WorkbookSnapshot snapshot) {
  for (auto& sheet : snapshot.sheets) {
    for (auto& [at, cell] : sheet.cells) {
      if (cell.value.IsDouble() && platform::xlsx::IsDateTimeFormat(cell.format.number_format)) {
        cell.value = platform::Variant::Date(cell.value.Number());
      }
    }
  }
  return snapshot;
}

// ---- Breakdown workbooks
//
// A Breakdown is built from a figure of the Income Statement or the Budgets sheet into a
// workbook of its own, which is then edited (typing, highlight, AutoFilter), saved back or
// closed. Steps on a Breakdown sheet run in the Breakdown workbook of the book; the
// snapshots cover every open workbook, so that a command of the book that reaches an open
// Breakdown (a category renamed or deleted) is checked there too.

// A book with a time range, two accounts, categories, transactions in three months,
// adjustments of every kind (both sides, plus side only, minus side only, no category) and
// two Income Statement periods, calculated: without them a Breakdown has
// nothing to list. Played through the velmora script language, so that a failing sequence
// prints as one script.
const std::vector<std::string>& BookWithDataScript() {
  static const std::vector<std::string> kLines = {"ribbon rxTimeRange",
                                                  "> select cmbFirstPeriod \"2025 Dec\"",
                                                  "> select cmbLastPeriod \"2026 Mar\"",
                                                  "> click cmdOK",
                                                  "sheet Accounts",
                                                  "select A5",
                                                  "menu rxMenuSheet",
                                                  "ribbon rxAddAccount",
                                                  "> set txtName Current",
                                                  "> set txtRelSheet Current",
                                                  "> click cmdOK",
                                                  "select A6",
                                                  "menu rxMenuSheet",
                                                  "ribbon rxAddAccount",
                                                  "> set txtName Visa",
                                                  "> set txtRelSheet Visa",
                                                  "> select cboType \"Credit card\"",
                                                  "> click cmdOK",
                                                  "sheet Current",
                                                  "select G11",
                                                  "menu rxMenuSheet",
                                                  "ribbon rxAddCategory",
                                                  "> click cmdAdd",
                                                  "> label lsvCats Rent",
                                                  "> click cmdAdd",
                                                  "> label lsvCats Food",
                                                  "> click cmdAdd",
                                                  "> label lsvCats Salary",
                                                  "> click cmdOK",
                                                  "select B11",
                                                  "menu rxMenuSheet",
                                                  "ribbon rxAddTransactions",
                                                  "> set txtQuantity 4",
                                                  "> click cmdOK",
                                                  "type D11 Landlord",
                                                  "type E11 -850",
                                                  "type F11 \"2026 Jan\"",
                                                  "type G11 Rent",
                                                  "type D12 Market",
                                                  "type E12 -42.5",
                                                  "type F12 \"2026 Feb\"",
                                                  "type G12 Food",
                                                  "type D13 Employer",
                                                  "type E13 2500",
                                                  "type F13 \"2026 Jan\"",
                                                  "type G13 Salary",
                                                  "type E14 -12",
                                                  "type F14 \"2026 Feb\"",
                                                  "sheet Visa",
                                                  "select B11",
                                                  "menu rxMenuSheet",
                                                  "ribbon rxAddTransactions",
                                                  "> set txtQuantity 2",
                                                  "> click cmdOK",
                                                  "type E11 -30",
                                                  "type F11 \"2026 Jan\"",
                                                  "type G11 Food",
                                                  "type E12 -7.25",
                                                  "type F12 \"2025 Dec\"",
                                                  "type G12 Rent",
                                                  "sheet Adjustments",
                                                  "select B6",
                                                  "menu rxMenuSheet",
                                                  "ribbon rxAddAdjustments",
                                                  "> set txtQuantity 4",
                                                  "> click cmdOK",
                                                  "type C6 120",
                                                  "type D6 \"2026 Jan\"",
                                                  "type E6 Food",
                                                  "type F6 Rent",
                                                  "type C7 15",
                                                  "type D7 \"2026 Feb\"",
                                                  "type F7 Salary",
                                                  "type C8 4",
                                                  "type D8 \"2025 Dec\"",
                                                  "type E8 Food",
                                                  "type C9 3",
                                                  "type D9 \"2026 Mar\"",
                                                  "sheet \"Income Statement\"",
                                                  "select B6",
                                                  "menu rxMenuSheet",
                                                  "ribbon rxAddPeriod",
                                                  "> select cmbPeriod \"2026 Jan\"",
                                                  "> click cmdOK",
                                                  "select B6",
                                                  "menu rxMenuSheet",
                                                  "ribbon rxAddPeriod",
                                                  "> select cmbPeriod \"2026 Mar\"",
                                                  "> select cmbDuration 3",
                                                  "> click cmdOK",
                                                  "ribbon rxCalculate"};
  return kLines;
}

// Answers a script's commands from the answer lines that follow each of them.
class LineAnswers : public velmora_app::AnswerSource {
 public:
  std::deque<std::string> answers;
  std::string NextAnswer(const std::string& what) override {
    if (answers.empty()) throw std::runtime_error("no answer for the " + what);
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Refused(const std::string& answer, const std::string& message) override {
    throw std::runtime_error("answer \"" + answer + "\" refused: " + message);
  }
};

// Plays script lines (commands and their "> " answers) on the application as a user.
void PlayScript(platform::Application& app, const std::vector<std::string>& lines) {
  std::ostringstream out;
  LineAnswers answers;
  velmora_app::ConsoleDriver driver(out, answers);
  platform::ScopedUiDriver installed(driver);
  velmora_app::Session session(app, out, VELMORA_ADDIN_DIR);
  for (size_t i = 0; i < lines.size(); ++i) {
    answers.answers.clear();
    size_t j = i + 1;
    for (; j < lines.size() && lines[j].rfind("> ", 0) == 0; ++j) answers.answers.push_back(lines[j].substr(2));
    session.Execute(lines[i]);
    if (!answers.answers.empty()) throw std::runtime_error("answers left over after " + lines[i] + "\n" + out.str());
    i = j - 1;
  }
}

// The open Breakdown workbook of the book; none when there is none.
std::shared_ptr<platform::Workbook> BreakdownOf(platform::Application& app, const platform::Workbook& book) {
  for (const auto& wkb : app.Workbooks()) {
    if (wkb.get() != &book && bBDIsBreakdownOf(*wkb, book.Name())) return wkb;
  }
  return nullptr;
}

// Closes the book's open Breakdowns without saving them back: marked as saved, closing one
// asks nothing and writes nothing into the book.
void CloseBreakdownsUnchanged(platform::Application& app, const platform::Workbook& book) {
  for (const auto& wkb : std::vector<std::shared_ptr<platform::Workbook>>(app.Workbooks())) {
    if (wkb.get() == &book || !bBDIsBreakdownOf(*wkb, book.Name())) continue;
    try {
      wkb->SetSaved(true);
      app.CloseWorkbook(*wkb, false);
    } catch (const std::exception&) {
    }
  }
}

// A random visible Breakdown sheet of the workbook ("" when none).
std::string BreakdownSheetName(const platform::Workbook& wkb, std::mt19937& rng) {
  std::vector<std::string> names;
  for (const auto& ws : wkb.Worksheets()) {
    if (ws->Visible() == platform::SheetVisibility::Visible && ws->CodeName().rfind(kBreakdownCode, 0) == 0) {
      names.push_back(ws->Name());
    }
  }
  if (names.empty()) return "";
  return names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(rng)];
}

// The snapshots of every open workbook (not the add-ins), by name.
using BookSnapshots = std::map<std::string, platform::WorkbookSnapshot>;

BookSnapshots TakeAll(platform::Application& app) {
  BookSnapshots all;
  for (const auto& wkb : app.Workbooks()) {
    if (!wkb->IsAddin()) all.emplace(wkb->Name(), platform::WorkbookSnapshot::Take(*wkb));
  }
  return all;
}

// What differs between two moments of the open workbooks: the Accounts Book's lines as
// they are, those of another workbook after its name, and a workbook opened or closed.
// Workbooks in `free` may differ, appear or go.
std::vector<std::string> DifferencesOfAll(const BookSnapshots& before, const BookSnapshots& after,
                                          const std::string& book, const std::set<std::string>& free = {}) {
  std::vector<std::string> diffs;
  for (const auto& [name, snapshot] : before) {
    if (free.count(name)) continue;
    auto it = after.find(name);
    if (it == after.end()) {
      diffs.push_back("workbook '" + name + "' was closed");
      continue;
    }
    // A book reopened reads its dates back as Dates, where a command may write numbers
    // under a date format: the same cell to the host and to the user.
    for (auto& line : platform::Differences(AsTheFileHoldsIt(snapshot), AsTheFileHoldsIt(it->second))) {
      diffs.push_back(name == book ? std::move(line) : "workbook '" + name + "' " + line);
    }
  }
  for (const auto& [name, snapshot] : after) {
    if (!before.count(name) && !free.count(name)) diffs.push_back("workbook '" + name + "' was opened");
  }
  return diffs;
}

// Building a Breakdown and saving one back recalculate a stale book first, outside any
// Undo entry, as the Calculate command does (which has none). Such steps run on a
// calculated book, so that what they leave and what their Undo brings back is measured
// against the book they work on; the Calculate is a gesture of the step.
bool RecalculatesFirst(long command) {
  return command == 10 || command == 11 || command == kCloseWorkbook || command == kSaveWorkbook;
}

class BookPropertyTest : public SubsystemTest {
 protected:
  // The sheet to run on: by code name, or a random account data sheet (none: "").
  std::string SheetName(const std::shared_ptr<platform::Workbook>& book, const std::string& code, std::mt19937& rng) {
    std::vector<std::string> names;
    for (const auto& ws : book->Worksheets()) {
      if (code.empty() ? IsAccountSheet(*ws) : ws->CodeName() == code) {
        if (ws->Visible() == platform::SheetVisibility::Visible) names.push_back(ws->Name());
      }
    }
    if (names.empty()) return "";
    return names[std::uniform_int_distribution<size_t>(0, names.size() - 1)(rng)];
  }

  // Clicks the command's Ribbon button as the user does, opening the sheet menu first for
  // a sheet's command; a disabled button is refused. Gives the host's refusal ("" when it
  // ran).
  std::string Click(const std::string& ribbon) {
    try {
      if (ribbon != "rxTimeRange" && ribbon != "rxCalculate" && ribbon != "rxLoadBankStatement")
        App().GetRibbon()->OpenMenu("rxMenuSheet");
      const platform::GestureResult result = User().ClickRibbonButton(ribbon);
      return result.error;
    } catch (const platform::HostError& error) {
      return error.what();
    }
  }

  // The steps added to a seed's own, drawn with their answers from a stream of their own,
  // so that the seed's other draws are what they were: now and then a year end, the book's
  // first month moved one later and the month before cut into the opening balances
  // (RandomUser::CutFirstMonth); after every cut, the random user's or this one, the bank's
  // next statement, which nearly always reaches back into the months cut (half of them a
  // statement made before, RandomStatements::ReachBack).
  enum class Added { kNo, kCut, kLoad };

  // One step of a sequence: what the user clicks where, and every answer they give.
  struct Step {
    size_t command;  // in Commands()
    std::string sheet;
    std::string address;
    std::vector<int> choices;
    std::string text;          // what is typed (kTypeIntoCell), or where a paste goes
    int way = kRibbon;         // a cut or copy: the filter put on first (FilterFirst)
    int refilter = 0;          // a cut or copy: the filter changed before the paste (Refilter)
    bool sort_dialog = false;  // a sort: through the Sort dialog, not a Sort button
    Added added = Added::kNo;
    int filter_first = 0;      // rows added: the table filtered first (FilterFirst; 0: as it is)
    int save_over = 0;         // first, a Save As onto another open book (SaveOverOpenBook; 0: none)
    bool enter_after = false;  // a copy: Enter pressed below the add-in's paste (Paste)
  };

  // A step added to a seed's own (AddedStep), on the Accounts sheet from the Ribbon.
  static Step AddedStep(const std::shared_ptr<platform::Workbook>& book, Added added, std::mt19937& stream) {
    Step step;
    const long command = added == Added::kCut ? kCmdTimeRange : kCmdLoad;
    const auto it = std::find_if(Commands().begin(), Commands().end(),
                                 [&](const CommandChoice& c) { return c.command == command; });
    step.command = static_cast<size_t>(it - Commands().begin());
    for (const auto& ws : book->Worksheets()) {
      if (ws->CodeName() == "wksAccounts") step.sheet = ws->Name();
    }
    step.address = fmt::format("A{}", std::uniform_int_distribution<int>(1, 12)(stream));
    step.added = added;
    return step;
  }

  // The rows dated before the book's first month on each account sheet whose opening
  // balance is not 0, counted by sheet: that balance holds what happened before the book,
  // so a load may add no such row, or the balance would hold it twice. None without a time
  // range.
  static std::map<std::string, long> RowsBeforeTheBook(platform::Workbook& book) {
    std::map<std::string, long> counts;
    long first = -1, last = -1;
    if (!TimeRange(book, first, last)) return counts;
    const double first_day = platform::DateSerial(static_cast<int>(first / 12), static_cast<int>(first % 12) + 1, 1);
    for (const auto& ws : book.Worksheets()) {
      if (ws->Visible() != platform::SheetVisibility::Visible || !IsAccountSheet(*ws)) continue;
      TASSheetParams p;
      if (!bASReadSheetParams(ws, p)) continue;
      auto cell = [&](long row, long column) {
        return ws->Cells(static_cast<int>(row), static_cast<int>(column)).Value();
      };
      if (dFromVariant(cell(p.lOpeningBalanceRow, p.lOpeningBalanceCol), false) == 0) continue;
      long& count = counts[ws->Name()];
      for (long row = p.lFirstRow + 1; row <= p.lLastRow; ++row) {
        const platform::Variant date = cell(row, p.lColDate);
        if ((date.IsDate() ? date.DateValue() : date.IsNumeric() ? date.Number() : first_day) < first_day) ++count;
      }
    }
    return counts;
  }

  // The way in for a new step, among those its command has; every double-click and half
  // the other steps aim at the command's table instead of a random range.
  static void ChooseWay(platform::Workbook& book, Step& step, std::mt19937& rng) {
    const long command = Commands()[step.command].command;
    if (command <= 0) return;  // a gesture of the host, not a command
    // Load Bank Statement and Time Range are on the Ribbon only; every other command of the
    // subset has its popup entry.
    const int ways = command == 7 || command == 8 ? 1 : DoubleClickRuns(command) ? 3 : 2;
    step.way = std::uniform_int_distribution<int>(0, ways - 1)(rng);
    if (step.way == kDoubleClick || std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
      const std::string aimed = AimedAddress(book, step.sheet, command, rng);
      if (!aimed.empty()) step.address = aimed;
    }
  }

  // The gestures before the command: the workbook (when another is open too), the sheet,
  // the selection and, for a command that recalculates a stale book first, Calculate.
  std::vector<std::string> Prepare(const std::shared_ptr<platform::Workbook>& book,
                                   const std::shared_ptr<platform::Workbook>& target, const CommandChoice& choice,
                                   const Step& step) {
    std::vector<std::string> gesture;
    if (TakeAll(App()).size() > 1) gesture.push_back("book " + Word(ScriptName(target->Name())));
    gesture.push_back("sheet " + Word(step.sheet));
    if (choice.command != kTypeIntoCell) gesture.push_back("select " + step.address);
    User().ActivateWorkbook(target->Name());
    User().ActivateSheet(step.sheet);
    User().SelectRange(step.address);
    // A cut or copy of a filtered table: the user filters the table first (the step's way
    // names the criterion), then selects the source again.
    if ((choice.command == kCutAndPaste || choice.command == kCopyAndPaste) && step.way > 0) {
      FilterFirst(step.way, step.refilter, gesture);
      gesture.push_back("select " + step.address);
      User().SelectRange(step.address);
    }
    // Rows added to a table the user filtered first, so that the filter would hide them.
    if (step.filter_first > 0) {
      FilterFirst(step.filter_first, 0, gesture);
      gesture.push_back("select " + step.address);
      User().SelectRange(step.address);
    }
    if (RecalculatesFirst(choice.command) && gsCalculatedBook != book->Name()) {
      Click("rxCalculate");
      gesture.push_back("ribbon rxCalculate");
    }
    // The cut or copy itself changes nothing of the book, and a filter changed before its
    // paste has no Undo of its own: the step the Undo must take back is the paste.
    if (choice.command == kCutAndPaste || choice.command == kCopyAndPaste) {
      CutOrCopy(choice.command == kCutAndPaste, step, gesture);
    }
    return gesture;
  }

  // The criteria a user filters an account table by before a cut or copy.
  struct Criterion {
    int field;  // of the filter range, which starts at the Date column
    const char* text;
  };
  static constexpr Criterion kCutCriteria[] = {{2, "Uncleared"}, {2, "Bank statement"}, {4, ">0"}, {4, "<0"}};

  // Switches the account table's AutoFilter on when it is off, with the add-in's command,
  // and filters its Type or Amount column so that rows are hidden. When the filter is to
  // show a category before the paste (the step's refilter), it shows the other one first.
  void FilterFirst(int way, int refilter, std::vector<std::string>& gesture) {
    const Criterion& c = kCutCriteria[(way - 1) % std::size(kCutCriteria)];
    if (!App().ActiveSheet()->AutoFilterMode()) {
      const std::string& ribbon = gaCommands.at(35).sRibbonID;
      gesture.insert(gesture.end(), {"menu rxMenuSheet", "ribbon " + ribbon});
      Click(ribbon);
    }
    if (!App().ActiveSheet()->AutoFilterMode()) return;
    PickFilter(c, gesture);
    if (refilter == kFoodShown || refilter == kRentShown)
      PickFilter(kRefilterCriteria[(refilter == kFoodShown ? kRentShown : kFoodShown) - 1], gesture);
  }

  // Whether the drop-down of column `field` of the active sheet's AutoFilter offers what
  // `criterion` matches. velmora's `filter` line refuses a criterion that would hide every
  // row, so the user gives none: the printed script plays back.
  bool Offered(int field, const std::string& criterion) {
    const std::shared_ptr<platform::Worksheet> sheet = App().ActiveSheet();
    return sheet != nullptr && sheet->AutoFilterShowsAny(field, criterion);
  }

  // The criterion picked in its column's drop-down when the drop-down offers it.
  void PickFilter(const Criterion& c, std::vector<std::string>& gesture) {
    if (!Offered(c.field, c.text)) return;
    gesture.push_back(fmt::format("filter {} {}", c.field, Word(c.text)));
    User().SetAutoFilterCriterion(c.field, c.text);
  }

  // The name a workbook has in a velmora session that plays the script from its start: the
  // host here has made books and Breakdowns for earlier sequences, a new session has not.
  std::string ScriptName(const std::string& name) {
    auto it = script_names_.find(name);
    if (it != script_names_.end()) return it->second;
    const bool breakdown = !script_names_.empty();  // the first one is the Accounts Book
    const std::string fresh = breakdown ? fmt::format("Breakdown{}", script_names_.size()) : "Accounts Book1";
    script_names_.emplace(name, fresh);
    return fresh;
  }
  std::map<std::string, std::string> script_names_;

  // The command itself, as the user gives it; the host's refusal ("" when it ran) and its
  // script lines.
  std::string Act(const CommandChoice& choice, const Step& step, RandomUser& user, std::vector<std::string>& gesture) {
    if (choice.command == kTypeIntoCell) {
      gesture.push_back("type " + step.address + " " + Word(step.text));
      return User().TypeInto(step.address, step.text).error;
    }
    if (choice.command == kCloseWorkbook) {
      gesture.push_back("close");
      return User().Close().error;
    }
    if (choice.command == kSaveWorkbook) {
      gesture.push_back("save");
      return User().Save().error;
    }
    if (choice.command == kFilterCriterion) return ChooseFilter(user, gesture);
    if (choice.command == kCutAndPaste || choice.command == kCopyAndPaste) {
      return Paste(step, user, gesture);
    }
    if (choice.command == kSort) {
      const std::string command = step.sort_dialog      ? "SortDialog"
                                  : user.Choose(2) == 0 ? "SortAscendingExcel"
                                                        : "SortDescendingExcel";
      gesture.push_back("builtin " + command);
      return User().ExecuteRibbonCommand(command).error;
    }
    // The step's way in: the Ribbon button, the popup entry of a right-click, or a
    // double-click (choosing the command in the edit popup when one shows).
    std::string cell = step.address;
    try {
      cell = App().ActiveSheet()->GetRange(step.address).Cells(1, 1).Address(false, false);
      if (step.way == kPopup || step.way == kDoubleClick) {
        const bool popup = step.way == kPopup;
        gesture.push_back((popup ? "right-click " : "double-click ") + cell);
        user.Want(popup ? PopupCaptions(choice.command)
                        : std::vector<std::string>{gaCommands.at(static_cast<size_t>(choice.command)).sCaption});
        const std::string error = popup ? User().RightClick(cell).error : User().DoubleClick(cell).error;
        user.Want({});
        return error;
      }
    } catch (const platform::HostError& error) {
      user.Want({});
      return error.what();
    }
    const std::string& ribbon = gaCommands.at(static_cast<size_t>(choice.command)).sRibbonID;
    // The Book menu's buttons are static; a sheet's commands are in its generated menu,
    // which must be opened before its buttons can be clicked.
    if (ribbon != "rxTimeRange" && ribbon != "rxCalculate" && ribbon != "rxLoadBankStatement") {
      gesture.push_back("menu rxMenuSheet");
    }
    gesture.push_back("ribbon " + ribbon);
    return Click(ribbon);
  }

  // The source is selected: the user cuts or copies it with the add-in's keys, now and
  // then changes the filter (the step's refilter). What the sheet showed and how the keys
  // were bound is kept in paste_ for the check.
  void CutOrCopy(bool cut, const Step& step, std::vector<std::string>& gesture) {
    const std::shared_ptr<platform::Worksheet> ws = App().ActiveSheet();
    paste_ = PasteGesture{};
    paste_.sheet = ws->Name();
    paste_.cut = cut;
    paste_.source = ws->GetRange(step.address).FirstArea();
    paste_.selection = ws->GetRange(step.text).FirstArea();
    paste_.filtered_rows = FilteredRows(*ws, paste_.source);
    paste_.autofilter = ws->AutoFilterMode();
    const char* key = cut ? "^x" : "^c";
    gesture.push_back(std::string("key ") + key);
    copy_error_ = User().PressKey(key).error;
    paste_.host_cut = App().CutCopyMode() == platform::kXlCutMode;
    // A cut or copy keeps the rows it took, whatever the filter shows at its paste.
    if (step.refilter > 0 && !paste_.host_cut && ws->AutoFilterMode()) Refilter(step.refilter, gesture);
    const int last_seen = std::min(ws->Limits().max_rows, paste_.selection.bottom + PasteGesture::kHiddenRowsSeen);
    for (int row = paste_.selection.top; row <= last_seen; ++row)
      if (ws->RowHidden(row)) paste_.hidden_rows.push_back(row);
  }
  std::string copy_error_;

  // The user selects where the cut or copy goes (the step's text) and pastes, then ends
  // the copy mode with Esc.
  std::string Paste(const Step& step, RandomUser& user, std::vector<std::string>& gesture) {
    const std::shared_ptr<platform::Worksheet> ws = App().ActiveSheet();
    gesture.push_back("select " + step.text);
    User().SelectRange(step.text);
    paste_.own_paste = App().KeyBinding("^v").has_value() && ws->ProtectContents();
    // The user never unprotects a sheet: one the paste meets unprotected was left so by a
    // sort, and would take the host's paste, hidden rows and all.
    if (!ws->ProtectContents()) unprotected_.push_back(fmt::format("the paste met '{}' unprotected", ws->Name()));
    gesture.push_back("key ^v");
    const std::string pasted = User().PressKey("^v").error;
    paste_.refused = std::any_of(user.Shown().begin(), user.Shown().end(),
                                 [](const std::string& s) { return s.rfind("MsgBox", 0) == 0; });
    if (step.enter_after) EnterBelow(user, gesture);
    gesture.push_back("key {ESC}");
    User().PressKey("{ESC}");
    return copy_error_.empty() ? pasted : copy_error_;
  }
  PasteGesture paste_;

  // After the add-in's paste of a copy the copy is still pending and Enter is the host's
  // again: the user fills the cell below the paste with it, as a person ends filling a
  // column, and so only where the copy came from the columns it goes to. The host's paste
  // brings the source's formats and rules along, which the add-in's Undo of a later
  // command that deletes rows does not keep (it puts back the rows' formulas in the
  // table's own formats): a date format or a list carried into another column would be
  // told as that Undo's fault. The host pastes the copy there (or shows its protected-sheet message on a
  // locked cell) and ends the copy mode; a run-time error is a fault. The book as the
  // add-in's paste left it is kept in entered_from_: the host's Undo takes back the
  // Enter's paste, and the add-in's paste is checked against its own promise.
  void EnterBelow(RandomUser& user, std::vector<std::string>& gesture) {
    if (!paste_.own_paste || paste_.refused || App().CutCopyMode() == 0) return;
    if (paste_.source.left != paste_.selection.left) return;
    const std::shared_ptr<platform::Worksheet> ws = App().ActiveSheet();
    if (paste_.selection.bottom >= ws->Limits().max_rows) return;
    entered_from_ = TakeAll(App());
    const std::string below = ws->Cells(paste_.selection.bottom + 1, paste_.selection.left).Address(false, false);
    gesture.insert(gesture.end(), {"select " + below, "key ~"});
    User().SelectRange(below);
    const size_t shown = user.Shown().size();
    const platform::GestureResult entered = User().PressKey("~");
    if (!entered.error.empty()) faults_.push_back("Enter after the paste: " + entered.error);
    const bool told = std::any_of(user.Shown().begin() + static_cast<long>(shown), user.Shown().end(),
                                  [](const std::string& s) { return s.rfind("MsgBox", 0) == 0; });
    if (!told && App().CutCopyMode() != 0) faults_.push_back("Enter after the paste left the copy pending");
    enter_pasted_ = !told && entered.error.empty();
  }
  std::optional<BookSnapshots> entered_from_;
  // Whether that Enter pasted: the host's Undo is then its paste's, even of cells that
  // already held what it pasted; refused, the Undo is still the add-in's paste's.
  bool enter_pasted_ = false;
  // What the step did that it should not have (a run-time error of a gesture).
  std::vector<std::string> faults_;

  // What the step left unprotected that it should not have: a sheet a paste met, or one a
  // sort did not protect again as it was.
  std::vector<std::string> unprotected_;

  // Between a copy and its paste the user changes the filter: another of the criteria
  // (1 to 4, hiding more or other rows), a category (5 and 6: the rows of one category,
  // shown in place of those the cut showed) or every row shown again (7).
  static constexpr Criterion kRefilterCriteria[] = {{2, "Uncleared"}, {2, "Bank statement"}, {4, ">0"},
                                                    {4, "<0"},        {6, "Food"},           {6, "Rent"}};
  static constexpr int kFoodShown = 5, kRentShown = 6;
  void Refilter(int refilter, std::vector<std::string>& gesture) {
    if (refilter <= static_cast<int>(std::size(kRefilterCriteria))) {
      PickFilter(kRefilterCriteria[refilter - 1], gesture);
      return;
    }
    for (int field : {2, 4, 6}) {
      gesture.push_back(fmt::format("filter {}", field));
      User().SetAutoFilterCriterion(field, "");
    }
  }

  // The commands that add rows to a table: Load Bank Statement, Add Transaction and Add
  // Adjustments. The rows they add must show, whatever filter the table has.
  static bool AddsRows(long command) { return command == 7 || command == 25 || command == 26; }

  // Whether the step must keep every transaction of the book as it stands (a view of a
  // table: a filter, the AutoFilter, a sort).
  static bool KeepsTransactions(long command) {
    return command == 35 || command == kFilterCriterion;
  }

  // A criterion in a drop-down of the active sheet's AutoFilter (an account data sheet,
  // the Adjustments sheet, a Breakdown), as the user picks one: all, a comparison, a blank
  // test, a category or account name, or a text of the book.
  std::string ChooseFilter(RandomUser& user, std::vector<std::string>& gesture) {
    const platform::AutoFilterState* filter = App().ActiveSheet()->AutoFilter();
    if (filter == nullptr) return "the sheet has no AutoFilter";
    const int field = 1 + user.Choose(filter->range.Columns());
    static const char* const kCriteria[] = {
        "", ">0", "<0", "=", "<>", "*o*", "Rent", "Food", "Current", "Uncleared", "Bank statement"};
    const int k = user.Choose(static_cast<int>(std::size(kCriteria)) + 2);
    const std::string criterion = k < static_cast<int>(std::size(kCriteria)) ? kCriteria[k] : user.ChooseText();
    if (!Offered(field, criterion)) return "the drop-down offers nothing the criterion matches";
    gesture.push_back(criterion.empty() ? fmt::format("filter {}", field)
                                        : fmt::format("filter {} {}", field, Word(criterion)));
    try {
      return User().SetAutoFilterCriterion(field, criterion).error;
    } catch (const platform::HostError& error) {
      return error.what();
    }
  }

  // Runs a sequence on a new book: `steps` as they are when `rng` is none, otherwise
  // `count` new random steps, recorded into `steps`. Returns the failures found (empty
  // when the book kept its promise), with the steps and a velmora script that shows them.
  std::vector<std::string> Run(unsigned seed, std::mt19937* rng, int count, std::vector<Step>& steps) {
    auto book = NewAccountsBook();
    script_names_.clear();
    ScriptName(book->Name());
    RandomUser user;
    BreakdownEdits edits;  // what the user changed on the Breakdown and has not seen saved back
    RandomStatements statements(System().addin_folder);
    user.LoadFrom(&statements);
    std::vector<std::string> files;  // the statement files the script loads
    platform::ScopedUiDriver installed(user);
    std::vector<std::string> log;
    std::vector<std::string> failures;
    std::mt19937 aside(seed ^ 0x7e1f17u);  // the draws added after the seeds were first run
    std::mt19937 added_draws(seed ^ 0xc07u);  // the added steps (Added) and their answers
    std::optional<Step> load_after_cut;
    std::mt19937 sorts(seed ^ 0x5047u);    // the same, for where a sort starts and how
    std::mt19937 filtered_adds(seed ^ 0xadd5u);  // and the filters put on before rows are added
    std::mt19937 saves_over(seed ^ 0x5a7eu);     // and the Save As onto another open book
    std::mt19937 enters(seed ^ 0xe17e4u);        // and the Enter after the add-in's paste
    std::vector<std::string> script = {"new \"Accounts Book.xltm\""};
    // Every other sequence starts from a book with data, so that Breakdowns list something.
    if (seed % 2 == 0) {
      try {
        PlayScript(App(), BookWithDataScript());
      } catch (const std::exception& error) {
        failures.push_back(fmt::format("seed {}: the book with data could not be made: {}", seed, error.what()));
      }
      script.insert(script.end(), BookWithDataScript().begin(), BookWithDataScript().end());
    }
    int total = rng != nullptr ? count : static_cast<int>(steps.size());
    for (int step = 1; step <= total && failures.empty(); ++step) {
      if (step == unlink_before_) {
        CloseBreakdownsUnchanged(App(), *book);
        log.push_back(fmt::format("{}. the book's Breakdowns closed unchanged", step));
        script.push_back("# here the book's Breakdowns are closed unchanged (they stay unlinked in this session)");
      }
      // Saved before the balances are compared, which calculates a stale book: the save
      // itself must store the figures the book's transactions give.
      if (reopen_before_.count(step) != 0 && !SaveAndReopen(seed, step, book, log, script, failures)) break;
      if (step > 1) CheckBalancesAgree(seed, step - 1, book, log, script, failures);
      if (!failures.empty()) break;
      Step current;
      // An added step: the seed's own steps all follow it.
      long first = -1, last = -1;
      if (rng != nullptr && load_after_cut) {
        current = *load_after_cut;
        load_after_cut.reset();
        ++total;
      } else if (rng != nullptr && std::uniform_int_distribution<int>(0, 19)(added_draws) == 0 &&
                 TimeRange(*book, first, last)) {
        current = AddedStep(book, Added::kCut, added_draws);
        ++total;
      } else if (rng != nullptr) {
        current.command = std::uniform_int_distribution<size_t>(0, Commands().size() - 1)(*rng);
        const auto& sheets = Commands()[current.command].sheets;
        const std::string code = sheets[std::uniform_int_distribution<size_t>(0, sheets.size() - 1)(*rng)];
        const auto breakdown = BreakdownOf(App(), *book);
        current.sheet = code != kBreakdownCode ? SheetName(book, code, *rng)
                        : breakdown            ? BreakdownSheetName(*breakdown, *rng)
                                               : "";
        const int row = std::uniform_int_distribution<int>(1, 24)(*rng);
        const int col = std::uniform_int_distribution<int>(1, 12)(*rng);
        const int rows = std::uniform_int_distribution<int>(0, 2)(*rng);
        const char letter = static_cast<char>('A' + col - 1);
        current.address = fmt::format("{}{}:{}{}", letter, row, letter, row + rows);
        // A Breakdown of a single cell, mostly in or beside the category table.
        if (Commands()[current.command].command == 10 && std::uniform_int_distribution<int>(0, 3)(*rng) != 0) {
          current.address = fmt::format("{}{}", static_cast<char>('A' + std::uniform_int_distribution<int>(0, 3)(*rng)),
                                        std::uniform_int_distribution<int>(6, 11)(*rng));
        }
        const long command = Commands()[current.command].command;
        if ((command == kCutAndPaste || command == kCopyAndPaste) && !current.sheet.empty()) {
          RandomClipboardAreas(book->GetWorksheet(current.sheet), *rng, current.address, current.text);
          // Mostly on a table the user filters first (the criterion, 1 to 4; 0: as it is).
          current.way = std::uniform_int_distribution<int>(0, 4)(*rng);
          // Now and then the filter changes between the copy and its paste, more often
          // between a cut and its paste; drawn aside, so that a seed gives the commands it
          // gave before.
          const bool refiltered = command == kCutAndPaste ? std::uniform_int_distribution<int>(0, 2)(aside) != 0
                                                          : std::uniform_int_distribution<int>(0, 2)(aside) == 0;
          if (refiltered)
            current.refilter =
                std::uniform_int_distribution<int>(1, static_cast<int>(std::size(kRefilterCriteria)) + 1)(aside);
          // Now and then the user ends a copy's paste with Enter below it: drawn aside too.
          if (command == kCopyAndPaste) current.enter_after = std::uniform_int_distribution<int>(0, 2)(enters) == 0;
        }
        if (Commands()[current.command].command == kTypeIntoCell && !current.sheet.empty()) {
          if (code == kBreakdownCode) {
            RandomEntry(breakdown->GetWorksheet(current.sheet), *rng, current.address, current.text);
          } else {
            if (Commands()[current.command].name == std::string("Type adjustment")) {
              if (!RandomAdjustmentEntry(book->GetWorksheet(current.sheet), *rng, current.address, current.text)) {
                current.sheet.clear();
              }
            } else {
              RandomTableEntry(book->GetWorksheet(current.sheet), *rng, current.address, current.text);
            }
          }
        }
        // Now and then rows go into a table filtered first (a load's, when it is started from
        // an account sheet): drawn aside too.
        const bool on_table = command == 26 ? code == "wksAdjustments" : code.empty();
        if (AddsRows(command) && on_table && !current.sheet.empty() &&
            std::uniform_int_distribution<int>(0, 2)(filtered_adds) == 0) {
          current.filter_first =
              std::uniform_int_distribution<int>(1, static_cast<int>(std::size(kCutCriteria)))(filtered_adds);
        }
        ChooseWay(*book, current, *rng);
        // A sort starts mostly from the transaction table, or from its input row while it is
        // empty; now and then from the cells drawn for the step anywhere on the sheet (the
        // titles, the summary block and the table's titles row among them) or from a block
        // reaching from above the table into it, which the add-in must refuse to sort; and
        // now and then through the Sort dialog. Drawn aside, so that a seed gives the
        // commands it gave before.
        if (command == kSort && !current.sheet.empty()) {
          const std::string anywhere = current.address;
          const std::string aimed = AimedAddress(*book, current.sheet, 25, *rng);
          current.address = aimed.empty() ? "E11" : aimed;
          const int from = std::uniform_int_distribution<int>(0, 3)(sorts);
          if (from == 1) current.address = anywhere;
          if (from == 2) {
            current.address = fmt::format("A{}:I{}", std::uniform_int_distribution<int>(1, 10)(sorts),
                                          std::uniform_int_distribution<int>(11, 30)(sorts));
          }
          current.sort_dialog = std::uniform_int_distribution<int>(0, 3)(sorts) == 0;
        }
        // Now and then the user first saves the book under the name of another open book,
        // which the host must refuse: drawn aside too.
        if (std::uniform_int_distribution<int>(0, 24)(saves_over) == 0)
          current.save_over = std::uniform_int_distribution<int>(1, 2)(saves_over);
      } else {
        current = steps[static_cast<size_t>(step - 1)];
        // A step on an account sheet that an earlier, now removed, step made is skipped;
        // so is a step on a Breakdown that is not open.
        const auto in = Commands()[current.command].sheets.front() == std::string(kBreakdownCode)
                            ? BreakdownOf(App(), *book)
                            : book;
        if (!current.sheet.empty() && (!in || !in->FindWorksheet(current.sheet))) current.sheet.clear();
      }
      const CommandChoice& choice = Commands()[current.command];
      const std::string& sheet = current.sheet;
      const std::string& address = current.address;
      if (sheet.empty()) {
        if (rng != nullptr) steps.push_back(current);
        continue;
      }
      if (current.save_over != 0 && !SaveOverOpenBook(seed, step, current.save_over, book, log, script, failures)) {
        if (rng != nullptr) steps.push_back(current);
        break;
      }
      log.push_back(fmt::format("{}. on '{}' select {}: {} (command {}){}{}", step, sheet, address, choice.name,
                                choice.command, current.text.empty() ? "" : " " + Word(current.text),
                                current.added == Added::kCut    ? ", a year end"
                                : current.added == Added::kLoad ? ", after the cut"
                                                                : ""));
      const bool on_breakdown = choice.sheets.front() == std::string(kBreakdownCode);
      const auto target = on_breakdown ? BreakdownOf(App(), *book) : book;
      // The Book menu's buttons are static; a sheet's commands are in its generated menu,
      // which must be opened before its buttons can be clicked.
      std::vector<std::string> gesture = Prepare(book, target, choice, current);
      const std::string target_name = target->Name();  // a closed workbook has no name
      App().OnUndo("", "");
      const auto before = TakeAll(App());
      std::vector<std::string> hidden_sheets;
      for (const auto& ws : book->Worksheets()) {
        // The book's own hidden sheets (lists, technical, data sheet template) stay.
        const std::string& code = ws->CodeName();
        if (ws->Visible() != platform::SheetVisibility::Visible && code != "wksLists" && code != "wksTech" &&
            code != "wksDataTemplate") {
          hidden_sheets.push_back(ws->Name());
        }
      }
      const std::vector<std::string> kept_before = VisibleOrKept(*book, hidden_sheets);
      auto discarded = [&](const std::string& d) {
        return IsDiscardedSheet(hidden_sheets, *book, d) ||
               (d.rfind("sheets: ", 0) == 0 && VisibleOrKept(*book, hidden_sheets) == kept_before);
      };
      user.SetCaptions(BookCaptions(*book, hidden_sheets));
      if (rng != nullptr) {
        user.Begin(current.added != Added::kNo ? added_draws : *rng);
      } else {
        user.BeginWith(current.choices);
      }
      user.CutFirstMonth(current.added == Added::kCut);
      statements.ReachBack(current.added == Added::kLoad);
      long first_before = -1, last_before = -1;
      if (choice.command == kCmdTimeRange) TimeRange(*book, first_before, last_before);
      const std::map<std::string, long> early_before =
          choice.command == kCmdLoad ? RowsBeforeTheBook(*book) : std::map<std::string, long>{};
      // Every change the user makes on a Breakdown is followed until a Save Back writes it
      // into the book or names its row.
      const bool saves_back =
          choice.command == 11 || choice.command == kCloseWorkbook || choice.command == kSaveWorkbook;
      if (!BreakdownOf(App(), *book)) edits.Clear();
      BreakdownEdits::Tables tables_before;
      if (on_breakdown) {
        if (saves_back) {
          edits.Prepare(*target);
        } else {
          tables_before = BreakdownEdits::Take(*target);
        }
      }
      unprotected_.clear();
      faults_.clear();
      entered_from_.reset();
      enter_pasted_ = false;
      const std::shared_ptr<platform::Worksheet> sorted = choice.command == kSort ? App().ActiveSheet() : nullptr;
      const bool was_protected = sorted && sorted->ProtectContents();
      const platform::ProtectionOptions protection = sorted ? sorted->Protection() : platform::ProtectionOptions{};
      const std::string refused = Act(choice, current, user, gesture);
      if (choice.command == kCmdLoad) {
        const std::map<std::string, long> early_after = RowsBeforeTheBook(*book);
        for (const auto& [name, was] : early_before) {
          const auto now = early_after.find(name);
          if (now != early_after.end() && now->second > was) {
            failures.push_back(
                fmt::format("seed {}: step {} loaded {} rows dated before the book's first month into "
                            "'{}', whose opening balance holds them",
                            seed, step, now->second - was, name));
          }
        }
      }
      // A sort, done, refused or cancelled, gives its sheet back the protection it had at once.
      if (sorted && (sorted->ProtectContents() != was_protected || !(sorted->Protection() == protection) ||
                     gudtPendingProtection.bActive))
        unprotected_.push_back(fmt::format("the sort left '{}' unprotected", sorted->Name()));
      for (const std::string& u : unprotected_) failures.push_back(fmt::format("seed {}: step {}: {}", seed, step, u));
      for (const std::string& f : faults_) failures.push_back(fmt::format("seed {}: step {}: {}", seed, step, f));
      if (KeepsTransactions(choice.command) || choice.command == kSort || choice.command == kCutAndPaste ||
          choice.command == kCopyAndPaste) {
        const auto was = before.find(book->Name());
        if (was != before.end()) {
          const AccountCells cells_before = TakeAccountCells(was->second);
          // The add-in's paste is checked as it left the book, before an Enter pasted again.
          const bool entered = entered_from_ && entered_from_->count(book->Name()) != 0;
          const AccountCells cells_after = TakeAccountCells(entered ? entered_from_->at(book->Name())
                                                                    : platform::WorkbookSnapshot::Take(*book));
          const std::vector<std::string> lost =
              KeepsTransactions(choice.command) ? TransactionsNotKept(cells_before, cells_after)
              : choice.command == kSort         ? SortNotAsPromised(cells_before, cells_after)
                                                : PasteNotAsPromised(cells_before, cells_after, paste_);
          if (!lost.empty()) {
            failures.push_back(fmt::format("seed {}: step {} did not keep the transactions:", seed, step));
            failures.insert(failures.end(), lost.begin(), lost.end());
          }
        }
      }
      if (AddsRows(choice.command)) {
        const auto was = before.find(book->Name());
        const std::vector<std::string> hidden =
            was == before.end() ? std::vector<std::string>{}
                                : AddedRowsHidden(was->second, platform::WorkbookSnapshot::Take(*book));
        if (!hidden.empty()) {
          failures.push_back(fmt::format("seed {}: step {} hid rows it added:", seed, step));
          failures.insert(failures.end(), hidden.begin(), hidden.end());
        }
      }
      if (on_breakdown && !saves_back && BreakdownOf(App(), *book) == target) edits.Track(tables_before, *target);
      if (on_breakdown && saves_back && refused.empty()) {
        std::vector<std::string> lost;
        edits.Check(*book, user.Shown(), lost);
        for (const auto& l : lost)
          failures.push_back(fmt::format("seed {}: step {} saved back, but {}", seed, step, l));
      }
      // What may change beside what the Undo entry covers: the Breakdown workbook that a
      // Breakdown builds, the workbook of a command that changes it without Undo, the
      // workbook closed.
      std::set<std::string> free;
      if (choice.command == 10) {
        if (const auto made = BreakdownOf(App(), *book)) free.insert(made->Name());
      }
      if ((!choice.undoable && on_breakdown) || choice.command == kCloseWorkbook) free.insert(target_name);
      if (rng != nullptr) {
        current.choices = user.Choices();
        steps.push_back(current);
      }
      if (!refused.empty()) log.push_back("   refused: " + refused);
      for (const auto& s : user.Shown()) log.push_back("   " + s);
      script.insert(script.end(), gesture.begin(), gesture.end());
      script.insert(script.end(), user.Answers().begin(), user.Answers().end());
      if (!user.Loaded().empty()) {
        files.push_back(user.Loaded());
        const std::string refusal = MalformedFileRefusal(statements, user, App().UndoCaption());
        if (!refusal.empty()) failures.push_back(fmt::format("seed {}: step {} {}", seed, step, refusal));
      }
      if (App().UndoCaption() == "Can't Undo") {
        // Without an Undo entry the command must have left the book as it was, unless it
        // is one whose effect is not undone (Calculate).
        if (choice.undoable || on_breakdown) {
          auto diffs = DifferencesOfAll(before, TakeAll(App()), book->Name(), free);
          std::erase_if(diffs, IsTechCounter);
          std::erase_if(diffs, discarded);
          if (!diffs.empty()) {
            failures.push_back(fmt::format("seed {}: step {} left no Undo entry but changed the book:", seed, step));
            for (size_t i = 0; i < diffs.size() && i < 20; ++i) failures.push_back("  " + diffs[i]);
          }
        }
        continue;
      }
      log.push_back("   Undo (" + App().UndoCaption() + ")");
      const auto done = TakeAll(App());
      script.push_back("undo");
      User().Undo();
      if (const size_t sheets = SheetsSavedBack(user.Shown()); sheets > 1) {
        log.push_back(fmt::format("   the Undo takes back the last of {} sheets saved back: not compared", sheets));
        continue;
      }
      // A closed workbook does not come back with the Undo of what its closing saved back.
      std::set<std::string> gone;
      if (choice.command == kCloseWorkbook) gone.insert(target_name);
      // An Enter that pasted after the add-in's paste left the host's Undo of its own paste.
      auto diffs = DifferencesOfAll(entered_from_ && enter_pasted_ ? *entered_from_ : before, TakeAll(App()),
                                    book->Name(), gone);
      std::erase_if(diffs, IsTechCounter);
      std::erase_if(diffs, IsCalculatedBalance);
      std::erase_if(diffs, discarded);
      if (choice.command == kCutAndPaste || choice.command == kCopyAndPaste)
        std::erase_if(diffs, [this](const std::string& d) { return IsPastedDateFormat(d, paste_); });
      if (!diffs.empty()) {
        failures.push_back(fmt::format("seed {}: after Undo of step {} the book differs:", seed, step));
        for (size_t i = 0; i < diffs.size() && i < 20; ++i) failures.push_back("  " + diffs[i]);
        // What the command itself changed tells a command that left no trace of its own
        // from an Undo that wrote something else.
        const auto changed = DifferencesOfAll(before, done, book->Name());
        failures.push_back(fmt::format("the command itself changed {} things:", changed.size()));
        for (size_t i = 0; i < changed.size() && i < 10; ++i) failures.push_back("  " + changed[i]);
        break;
      }
      // Again, so that the sequence goes on from the command's effect.
      const auto again = on_breakdown ? BreakdownOf(App(), *book) : book;
      if (!again || !again->FindWorksheet(sheet)) {
        log.push_back("   not run again: its workbook is closed");
        continue;
      }
      gesture = Prepare(book, again, choice, current);
      user.Replay();
      Act(choice, current, user, gesture);
      script.insert(script.end(), gesture.begin(), gesture.end());
      script.insert(script.end(), user.Answers().begin(), user.Answers().end());
      // On a Breakdown the second run must do what the first did: its Undo must also
      // leave the Breakdown able to find and save back the same edits again.
      if (on_breakdown) {
        auto twice = DifferencesOfAll(done, TakeAll(App()), book->Name());
        std::erase_if(twice, IsTechCounter);
        if (!twice.empty()) {
          failures.push_back(fmt::format("seed {}: step {} run again after its Undo did not do the same:", seed, step));
          for (size_t i = 0; i < twice.size() && i < 20; ++i) failures.push_back("  " + twice[i]);
        }
      }
      // The bank's next statement after the old months were cut.
      long first_after = -1, last_after = -1;
      if (rng != nullptr && choice.command == kCmdTimeRange && first_before != -1 &&
          TimeRange(*book, first_after, last_after) && first_after > first_before) {
        load_after_cut = AddedStep(book, Added::kLoad, added_draws);
      }
    }
    if (failures.empty() && total > 0) CheckBalancesAgree(seed, total, book, log, script, failures);
    // Closed without saving, so that the books of a long run do not pile up in the host; a
    // Breakdown first, marked as saved so that closing it asks nothing.
    CloseBreakdownsUnchanged(App(), *book);
    if (failures.empty()) AtEnd(seed, total, book, log, script, failures);
    try {
      App().CloseWorkbook(*book, false);
    } catch (const std::exception&) {
    }
    if (!failures.empty()) {
      failures.insert(failures.begin(), log.begin(), log.end());
      failures.push_back("the sequence as a velmora script (velmora --script FILE --discard-unsaved):");
      failures.insert(failures.end(), script.begin(), script.end());
      if (!files.empty()) {
        failures.push_back("the statement files it loads, to be put into the folder it runs in:");
        const auto listing = statements.Listing(files);
        failures.insert(failures.end(), listing.begin(), listing.end());
      }
    }
    return failures;
  }

  // The Balance Sheet's total real balance and the closing balance the calculation of the
  // Income Statement gives (ptrISBalance) are one figure, whatever the book went through,
  // but for the rows the Income Statement has no month for: an amount without a period of
  // the time range (typed so, or loaded before the range was set) stands on the Balance
  // Sheet and, by the calculation's rule, in no month. Those are taken out, each counted as
  // the Balance Sheet counts it. So are the transactions whose type is none of the three
  // (emptied or overwritten by the user): the Balance Sheet adds up each type, while the
  // calculation counts every transaction whatever its type. A stale book is calculated first, as the user would before
  // comparing; a book without a time range has no Income Statement figures yet.
  void CheckBalancesAgree(unsigned seed, int step, const std::shared_ptr<platform::Workbook>& book,
                          std::vector<std::string>& log, std::vector<std::string>& script,
                          std::vector<std::string>& failures) {
    long first = -1, last = -1;
    if (!TimeRange(*book, first, last)) return;
    const auto bs = SheetByCodeName(book, "wksBalanceSheet");
    const auto tech = SheetByCodeName(book, "wksTech");
    platform::Variant total, closing;
    double outside = 0;
    auto agree = [&] {
      total = bs->Cells(bs->GetRange("ptrRowTotal").Row(), bs->GetRange("ptrColumnRealBalance").Column()).Value();
      closing = tech->GetRange("ptrISBalance").Value();
      outside = OutsideTheTimeRange(*book, first, last);
      return total.IsNumeric() && closing.IsNumeric() && std::fabs(total.Number() - outside - closing.Number()) < 0.005;
    };
    // A book marked calculated may still hold the closing balance of a calculation made
    // before its time range was set (see EndsWithTheSameBalance): figures that disagree
    // make the user calculate once more before believing them.
    const bool stale = gsCalculatedBook != book->Name();
    if (!stale && agree()) return;
    if (TakeAll(App()).size() > 1) script.push_back("book " + Word(ScriptName(book->Name())));
    User().ActivateWorkbook(book->Name());
    script.push_back("ribbon rxCalculate");
    log.push_back(fmt::format("{}. Calculate, to compare the balances", step));
    const std::string error = Click("rxCalculate");
    if (!error.empty()) {
      failures.push_back(fmt::format("seed {}: Calculate after step {} refused: {}", seed, step, error));
      return;
    }
    if (agree()) return;
    failures.push_back(
        fmt::format("seed {}: after step {} the Balance Sheet's total real balance is {} ({} of it in "
                    "no month of the time range), the Income Statement's closing balance {}",
                    seed, step, total.DebugString(), outside, closing.DebugString()));
  }

  // The first and last month of the book's time range; false when it has none.
  static bool TimeRange(platform::Workbook& book, long& first, long& last) {
    first = last = -1;
    try {
      const platform::Range list = book.WorkbookNames().Item("lstPeriods")->RefersToRange();
      for (int row = 1; row <= list.RowsCount(); ++row) {
        const platform::Variant v = list.Cells(row, 1).Value();
        const long period = v.IsString() ? lPeriodFromName(v.String()) : -1;
        if (period == -1) continue;
        first = first == -1 ? period : std::min(first, period);
        last = std::max(last, period);
      }
    } catch (const std::exception&) {
    }
    return first != -1;
  }

  // An account's data sheet: a copy of the template (its code name numbered after the
  // template's, or none), not one of the book's own sheets.
  static bool IsAccountSheet(const platform::Worksheet& ws) {
    const std::string& code = ws.CodeName();
    return code.rfind("wks", 0) != 0 || (code.rfind("wksDataTemplate", 0) == 0 && code != "wksDataTemplate");
  }

  // What the Balance Sheet counts of the rows without a period of the time range: the
  // numbers of the Amount column of the account sheets, and on the Adjustments sheet an
  // amount with an empty minus side added, with an empty plus side subtracted. Less what
  // the calculation counts and the Balance Sheet does not: the amounts of transactions in
  // the time range whose type is none of the three (the Balance Sheet's SUMIF of each type
  // takes its text in any letter case).
  // Whether the Balance Sheet counts a transaction of this type.
  static bool Typed(const platform::Variant& type) {
    if (!type.IsString()) return false;
    std::string text = type.String();
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "bank statement" || text == "uncleared" || text == "accrual";
  }

  static double OutsideTheTimeRange(platform::Workbook& book, long first, long last) {
    auto placed = [&](const platform::Variant& v) {
      const long period = v.IsString() ? lPeriodFromName(v.String()) : -1;
      return period >= first && period <= last;
    };
    auto empty = [](const platform::Variant& v) { return v.IsEmpty() || (v.IsString() && v.String().empty()); };
    double sum = 0;
    for (const auto& ws : book.Worksheets()) {
      if (ws->Visible() != platform::SheetVisibility::Visible) continue;
      if (ws->CodeName() == "wksAdjustments") {
        TADJSheetParams p;
        if (!bADJReadSheetParams(p)) continue;
        for (long row = p.lFirstRow + 1; row <= p.lLastRow; ++row) {
          const platform::Variant amount = ws->Cells(static_cast<int>(row), static_cast<int>(p.lColAmount)).Value();
          if (!amount.IsNumeric() || placed(ws->Cells(static_cast<int>(row), static_cast<int>(p.lColPeriod)).Value())) {
            continue;
          }
          if (empty(ws->Cells(static_cast<int>(row), static_cast<int>(p.lColCategoryMinus)).Value()))
            sum += amount.Number();
          if (empty(ws->Cells(static_cast<int>(row), static_cast<int>(p.lColCategoryPlus)).Value()))
            sum -= amount.Number();
        }
      } else if (IsAccountSheet(*ws)) {
        TASSheetParams p;
        if (!bASReadSheetParams(ws, p)) continue;
        for (long row = p.lFirstRow + 1; row <= p.lLastRow; ++row) {
          const platform::Variant amount = ws->Cells(static_cast<int>(row), static_cast<int>(p.lColAmount)).Value();
          if (!amount.IsNumeric()) continue;
          const bool in_range = placed(ws->Cells(static_cast<int>(row), static_cast<int>(p.lColPeriod)).Value());
          if (!Typed(ws->Cells(static_cast<int>(row), static_cast<int>(p.lColType)).Value())) {
            if (in_range) sum -= amount.Number();
          } else if (!in_range) {
            sum += amount.Number();
          }
        }
      }
    }
    return sum;
  }

  // One random sequence; a failing one is shrunk: every step whose removal still leaves a
  // failing sequence goes, and the short sequence is what is reported.
  std::vector<std::string> RunSequence(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::vector<Step> steps;
    std::vector<std::string> failures = Run(seed, &rng, count, steps);
    commands_ += std::count_if(steps.begin(), steps.end(), [](const Step& s) { return !s.sheet.empty(); });
    if (failures.empty()) return failures;
    const size_t original = steps.size();
    for (size_t i = steps.size(); i-- > 0;) {
      std::vector<Step> shorter = steps;
      shorter.erase(shorter.begin() + static_cast<long>(i));
      auto again = Run(seed, nullptr, 0, shorter);
      if (!again.empty()) {
        steps = std::move(shorter);
        failures = std::move(again);
      }
    }
    failures.insert(failures.begin(), fmt::format("seed {}: {} steps, shrunk to {}:", seed, original, steps.size()));
    return failures;
  }

  // The commands of the random sequences run (their replays and shrinking aside), for
  // the figures of a long run: each test ends by printing "property run: N sequences, M
  // commands" (scripts/property.sh adds them up).
  long commands_ = 0;
  void PrintFigures(size_t sequences) const {
    std::printf("property run: %zu sequences, %ld commands\n", sequences, commands_);
  }

  // ---- Saving and reopening: the same steps, with the book saved as an .xlsm, closed and
  // opened again before the steps in reopen_before_ (total + 1: after the last one).
  std::set<int> reopen_before_;
  // A Breakdown belongs to the book of the name it was built from: the saved run's first
  // Save As gives the never-saved book a new name (a later one keeps it), and from then on
  // its open Breakdowns are nobody's -- their steps are skipped and their edits can never be
  // saved back into it, as the product means them to. An unsaved run that went on editing
  // and saving back those Breakdowns would end with writes the saved run cannot make. So
  // before that step (unlink_before_, 0 for none) both runs close the book's Breakdowns
  // unchanged: the steps that follow are then the same in both, and the books are still
  // compared cell for cell. A Breakdown built after it lives on across later reopens.
  int unlink_before_ = 0;
  // The unsaved run's book at its end, for the saved run to compare with (compare_).
  platform::WorkbookSnapshot unsaved_;
  // The closing balance a calculation of the unsaved run's book gives at its end (see
  // EndsWithTheSameBalance).
  platform::Variant unsaved_balance_;
  bool compare_ = false;
  // The saved run ends with Calculate, a Save, and LibreOffice recomputing the file.
  bool libreoffice_ = false;

  // Save As (into the fixture's folder), Close and Open, as the user does them; the add-in
  // binds the book again as it opens. The book must come back as it was saved. False (with
  // the failures) when it did not.
  // The user saves the book as another open book, Beside.xlsx, made for the purpose: under
  // its name in capitals (`way` 1), or onto its very file, agreeing to replace it (2). The
  // host must refuse it in its words, leave Beside.xlsx as it was and the book as it was,
  // changed or not and under its own name. Beside.xlsx is closed again and the book active
  // before is active again, so that the seed's steps go on as they would have.
  bool SaveOverOpenBook(unsigned seed, int step, int way, const std::shared_ptr<platform::Workbook>& book,
                        std::vector<std::string>& log, std::vector<std::string>& script,
                        std::vector<std::string>& failures) {
    const std::string beside = Folder() + "/Beside.xlsx";
    const std::string chosen = way == 1 ? "BESIDE.XLSX" : "Beside.xlsx";
    const std::shared_ptr<platform::Workbook> was_active = App().ActiveWorkbook();
    log.push_back(fmt::format("{}. save the book as {} while Beside.xlsx is open", step, chosen));
    // The file is this sequence's: one an earlier sequence left is not there when its
    // script runs in a folder of its own.
    const bool made_before = std::find(script.begin(), script.end(), "> Beside.xlsx") != script.end();
    if (!made_before) std::filesystem::remove(beside);
    script.insert(script.end(), {"key ^n", "save-as", "> Beside.xlsx"});
    if (made_before) script.push_back("> Yes");
    script.insert(script.end(), {"book " + Word(ScriptName(book->Name())), "save-as", "> " + chosen});
    if (way == 2) script.push_back("> Yes");
    script.insert(script.end(), {"> OK", "> Cancel", "book Beside.xlsx", "close"});
    if (was_active) script.push_back("book " + Word(ScriptName(was_active->Name())));
    std::vector<std::string> errors;
    const std::shared_ptr<platform::Workbook> other = App().AddWorkbook();
    App().SaveWorkbookAs(*other, beside);
    const std::string bytes = platform::ReadBinaryFile(beside);
    App().Activate(*book);
    const bool saved = book->Saved();
    const std::string full_name = book->FullName();
    {
      SaveAsUser user(Folder() + "/" + chosen);
      platform::ScopedUiDriver installed(user);
      const platform::GestureResult result = User().SaveAs();
      if (result.done || !result.error.empty()) errors.push_back("the save went on: " + result.Text() + result.error);
      const std::string refusal = fmt::format("MsgBox \"{}\"", kSameNameAsOpenBook);
      if (user.unexpected != std::vector<std::string>{refusal}) {
        errors.push_back("the host did not refuse it as it should:");
        for (const auto& u : user.unexpected) errors.push_back("  " + u);
      }
    }
    if (platform::ReadBinaryFile(beside) != bytes) errors.push_back("Beside.xlsx was written");
    if (way == 1 && std::filesystem::exists(Folder() + "/" + chosen)) errors.push_back(chosen + " was written");
    if (book->Saved() != saved || book->FullName() != full_name) {
      errors.push_back(fmt::format("the book is now {}, {}", book->FullName(), book->Saved() ? "saved" : "changed"));
    }
    App().CloseWorkbook(*other, false);
    if (was_active && !was_active->IsClosed()) App().Activate(*was_active);
    if (errors.empty()) return true;
    failures.push_back(fmt::format("seed {}: a Save As onto another open book before step {} was not refused:", seed, step));
    for (const auto& e : errors) failures.push_back("  " + e);
    return false;
  }

  bool SaveAndReopen(unsigned seed, int step, std::shared_ptr<platform::Workbook>& book, std::vector<std::string>& log,
                     std::vector<std::string>& script, std::vector<std::string>& failures) {
    const std::string stem = std::filesystem::path(book->Name()).stem().string();
    const std::string path = Folder() + "/" + stem + ".xlsm";
    // A book opened from its file is saved into it, as the user does; Save As would ask
    // before replacing the file.
    const bool in_place = book->FullName() == path;
    // Now and then the user saves with the cells selected where the book shows cut or
    // copied and not yet pasted (`pending`: 1 a copy, 2 a cut). Drawn aside, from the seed
    // and the step, so that a seed gives the commands it gave before.
    std::mt19937 draws(seed ^ 0xc0b1u ^ (static_cast<unsigned>(step) * 0x9e3779b9u));
    int pending = std::uniform_int_distribution<int>(-3, 2)(draws);
    // The host's own cut of a protected sheet's cells would be refused: only the add-in's
    // cut, which copies until the paste, is the user's here.
    if (pending < 0 || App().CutCopyMode() != 0 || (pending == 2 && App().KeyBinding("^x").value_or("").empty()))
      pending = 0;
    const std::string key = pending == 1 ? "^c" : "^x";
    if (pending != 0) script.push_back("key " + key);
    if (in_place) {
      log.push_back(fmt::format("{}. {}save, close, open again", step, pending == 0 ? "" : "key " + key + ", "));
      script.insert(script.end(), {"save", "close"});
    } else {
      log.push_back(fmt::format("{}. {}save as {}, close, open again", step, pending == 0 ? "" : "key " + key + ", ",
                                stem + ".xlsm"));
      script.insert(script.end(), {"save-as", "> " + Word(stem + ".xlsm"), "close"});
    }
    SaveAsUser user(path);
    platform::ScopedUiDriver installed(user);
    std::vector<std::string> errors;
    App().Activate(*book);
    if (pending != 0) {
      const platform::GestureResult made = User().PressKey(key);
      if (!made.error.empty() || App().CutCopyMode() == 0)
        errors.push_back("key " + key + ": " + made.Text() + made.error);
    }
    // The book as saved: a save ends the last command's Undo, and with it go the data
    // sheets of deleted accounts that the Undo kept hidden.
    std::optional<platform::WorkbookSnapshot> saved;
    const auto save = in_place ? &platform::UserGestures::Save : &platform::UserGestures::SaveAs;
    for (auto gesture : {save, &platform::UserGestures::Close}) {
      const platform::GestureResult result = (User().*gesture)();
      if (!result.done || !result.error.empty()) errors.push_back(result.Text() + result.error);
      if (!saved) saved = platform::WorkbookSnapshot::Take(*book);
    }
    // A book saved current keeps the cut or copy pending; the user ends it, so that the
    // steps go on as they do unsaved.
    if (pending != 0 && App().CutCopyMode() != 0) {
      script.push_back("key {ESC}");
      User().PressKey("{ESC}");
    }
    script.push_back("open " + Word(stem + ".xlsm"));
    const platform::GestureResult opened = User().Open(path);
    if (!opened.error.empty()) errors.push_back(opened.Text() + opened.error);
    book = App().FindWorkbook(stem + ".xlsm");
    if (!book) errors.push_back("the book did not open again");
    if (book) script_names_[book->Name()] = book->Name();  // a script opens it by its file's name
    errors.insert(errors.end(), user.unexpected.begin(), user.unexpected.end());
    if (!errors.empty()) {
      failures.push_back(fmt::format("seed {}: saving and reopening before step {} failed:", seed, step));
      for (const auto& e : errors) failures.push_back("  " + e);
      if (!book) book = NewAccountsBook();  // something for the caller to close
      return false;
    }
    auto diffs =
        platform::Differences(AsTheFileHoldsIt(*saved), AsTheFileHoldsIt(platform::WorkbookSnapshot::Take(*book)));
    // A reopened book is not the one this session last calculated, so it is calculated
    // again quietly as its report sheets show, which writes the closing balance afresh (a
    // cache, see IsCalculatedBalance): a book saved with a stale one comes back current.
    std::erase_if(diffs, IsCalculatedBalance);
    if (!diffs.empty()) {
      failures.push_back(
          fmt::format("seed {}: the book reopened before step {} differs from the one saved:", seed, step));
      for (size_t i = 0; i < diffs.size() && i < 20; ++i) failures.push_back("  " + diffs[i]);
      return false;
    }
    diffs = ReportsNotAsCalculated(book);
    if (diffs.empty()) return true;
    failures.push_back(
        fmt::format("seed {}: the reports saved before step {} are not what the file's transactions give:", seed, step));
    for (size_t i = 0; i < diffs.size() && i < 20; ++i) failures.push_back("  " + diffs[i]);
    return false;
  }

  // What a fresh calculation of the book, as read from its file, changes on the Income
  // Statement and the Budgets sheet (empty when the file held the figures its transactions
  // give). The book is calculated in place; what the session counts as calculated is put
  // back, so that the sequence goes on as it would have without the check.
  std::vector<std::string> ReportsNotAsCalculated(const std::shared_ptr<platform::Workbook>& book) {
    if (gwkbAccountsBook != book) return {"the book reopened is not the bound one"};
    const std::string income = "sheet '" + SheetByCodeName(book, "wksIncomeStatement")->Name() + "' ";
    const std::string budgets = "sheet '" + SheetByCodeName(book, "wksBudgets")->Name() + "' ";
    const platform::WorkbookSnapshot stored = platform::WorkbookSnapshot::Take(*book);
    const std::string calculated = gsCalculatedBook;
    const bool done = EP_CACalculate(false);
    gsCalculatedBook = calculated;
    auto diffs = platform::Differences(stored, platform::WorkbookSnapshot::Take(*book));
    std::erase_if(diffs, [&](const std::string& d) { return !d.starts_with(income) && !d.starts_with(budgets); });
    if (!done) diffs.insert(diffs.begin(), "the calculation failed: " + PendingError().sDescription);
    return diffs;
  }

  // The end of a run: kept for the saved run (unsaved), or compared with the unsaved run's
  // end, then computed again by LibreOffice.
  void AtEnd(unsigned seed, int total, std::shared_ptr<platform::Workbook>& book, std::vector<std::string>& log,
             std::vector<std::string>& script, std::vector<std::string>& failures) {
    if (reopen_before_.count(total + 1) != 0 && !SaveAndReopen(seed, total + 1, book, log, script, failures)) return;
    // Both runs end as a save would leave them: the last Undo ended, so that the data sheets
    // of deleted accounts it kept hidden are gone in the run that saved last and in the one
    // that did not.
    UNDiscardUndo();
    if (!compare_) {
      unsaved_ = platform::WorkbookSnapshot::Take(*book);
      unsaved_balance_ = CalculatedBalance(seed, book, failures);
      return;
    }
    auto diffs =
        platform::Differences(AsTheFileHoldsIt(unsaved_), AsTheFileHoldsIt(platform::WorkbookSnapshot::Take(*book)));
    if (diffs.size() == 1 && IsCalculatedBalance(diffs[0]) && EndsWithTheSameBalance(seed, book, failures))
      diffs.clear();
    if (!diffs.empty()) {
      failures.push_back(fmt::format("seed {}: the book saved and reopened ends unlike the unsaved one:", seed));
      for (size_t i = 0; i < diffs.size() && i < 20; ++i) failures.push_back("  " + diffs[i]);
      return;
    }
    if (libreoffice_) CompareWithLibreOffice(seed, book, script, failures);
  }

  // The closing balance on the technical sheet is a cache that the two runs may legitimately
  // leave at different ages. A calculation run while the book had no time range writes no
  // figures yet counts the book as calculated, and setting the time range afterwards (as a
  // period command does when asked to) does not make it stale again: the unsaved book keeps
  // the old balance until its data next changes. The reopened book is not the one this
  // session calculated, so it is calculated quietly as its Income Statement shows and comes
  // back with the current balance. Every other cell being equal, what the runs must agree on
  // is the balance their data gives: both books are calculated and the figures compared.
  // A statement or sheet that survived in the saved file without showing in its cells (kept
  // for an Undo, say) would still show here.
  bool EndsWithTheSameBalance(unsigned seed, std::shared_ptr<platform::Workbook>& book,
                              std::vector<std::string>& failures) {
    const platform::Variant balance = CalculatedBalance(seed, book, failures);
    if (balance == unsaved_balance_) return true;
    failures.push_back(fmt::format("seed {}: calculated, the saved book's closing balance is {}, the unsaved one's {}",
                                   seed, balance.DebugString(), unsaved_balance_.DebugString()));
    return false;
  }

  // The closing balance a Calculate on the book's Income Statement leaves (the end of a run:
  // the book is not used after it).
  platform::Variant CalculatedBalance(unsigned seed, const std::shared_ptr<platform::Workbook>& book,
                                      std::vector<std::string>& failures) {
    App().Activate(*book);
    User().ActivateSheet(SheetByCodeName(book, "wksIncomeStatement")->Name());
    const std::string error = Click("rxCalculate");
    if (!error.empty()) failures.push_back(fmt::format("seed {}: Calculate at the end failed: {}", seed, error));
    return SheetByCodeName(book, "wksTech")->GetRange("ptrISBalance").Value();
  }

  // Figures for LibreOffice to compute: the user types an amount, a period and a category
  // into every row of the account sheets and of the Adjustments sheet (what a list refuses
  // stays as it was).
  void TypeFigures(unsigned seed, const std::shared_ptr<platform::Workbook>& book) {
    std::mt19937 rng(seed ^ 0xf16u);
    auto entry = [&](const char* list) -> std::string {
      std::vector<std::string> entries;
      try {
        const platform::Range range = book->WorkbookNames().Item(list)->RefersToRange();
        for (int row = 1; row <= range.RowsCount(); ++row) {
          const platform::Variant value = range.Cells(row, 1).Value();
          if (value.IsString() && !value.String().empty()) entries.push_back(value.String());
        }
      } catch (const std::exception&) {
      }
      if (entries.empty()) return "";
      return entries[std::uniform_int_distribution<size_t>(0, entries.size() - 1)(rng)];
    };
    auto type = [&](const std::shared_ptr<platform::Worksheet>& ws, long row, long column, const std::string& text) {
      if (column > 0 && !text.empty()) {
        User().TypeInto(ws->Cells(static_cast<int>(row), static_cast<int>(column)).Address(false, false), text);
      }
    };
    auto amount = [&] { return fmt::format("{:.2f}", std::uniform_int_distribution<int>(-50000, 50000)(rng) / 100.0); };
    SaveAsUser user("");  // a value a list refuses: its message gets the default answer
    platform::ScopedUiDriver installed(user);
    // A book the sequence left without adjustments gets a few (Add Adjustments, OK).
    TADJSheetParams adjustments;
    if (bADJReadSheetParams(adjustments) && adjustments.lLastRow == adjustments.lFirstRow) {
      user.ok_forms = true;
      User().ActivateSheet(SheetByCodeName(book, "wksAdjustments")->Name());
      User().SelectRange(App()
                             .ActiveSheet()
                             ->Cells(static_cast<int>(adjustments.lFirstRow + 1), static_cast<int>(adjustments.lColID))
                             .Address(false, false));
      for (int i = 0; i < 3; ++i) Click(gaCommands.at(26).sRibbonID);
      user.ok_forms = false;
    }
    for (const auto& ws : book->Worksheets()) {
      if (ws->Visible() != platform::SheetVisibility::Visible) continue;
      if (ws->CodeName() == "wksAdjustments") {
        TADJSheetParams p;
        if (!bADJReadSheetParams(p)) continue;
        User().ActivateSheet(ws->Name());
        for (long row = p.lFirstRow + 1; row <= p.lLastRow; ++row) {
          type(ws, row, p.lColAmount, amount());
          type(ws, row, p.lColPeriod, entry("lstPeriods"));
          type(ws, row, p.lColCategoryMinus, entry("lstISCategories"));
          type(ws, row, p.lColCategoryPlus, entry("lstISCategories"));
        }
      } else if (ws->CodeName().rfind("wks", 0) != 0) {
        TASSheetParams p;
        if (!bASReadSheetParams(ws, p)) continue;
        User().ActivateSheet(ws->Name());
        for (long row = p.lFirstRow + 1; row <= p.lLastRow; ++row) {
          type(ws, row, p.lColAmount, amount());
          type(ws, row, p.lColPeriod, entry("lstPeriods"));
          type(ws, row, p.lColISCategory, entry("lstISCategories"));
        }
      }
    }
  }

  // The user's figures, our Calculate, then a Save; LibreOffice opens the file, recomputes every formula and
  // saves it again as .xlsx, whose Income Statement, Balance Sheet and Budgets must show
  // the figures we show.
  void CompareWithLibreOffice(unsigned seed, std::shared_ptr<platform::Workbook>& book,
                              std::vector<std::string>& script, std::vector<std::string>& failures) {
    const std::string stem = std::filesystem::path(book->Name()).stem().string();
    SaveAsUser user(Folder() + "/" + stem + ".xlsm");
    platform::ScopedUiDriver installed(user);
    App().Activate(*book);
    TypeFigures(seed, book);
    User().ActivateSheet(SheetByCodeName(book, "wksIncomeStatement")->Name());
    const std::string calculated = Click("rxCalculate");
    const platform::GestureResult saved = User().Save();
    script.insert(script.end(), {"sheet " + Word(App().ActiveSheet()->Name()), "ribbon rxCalculate", "save",
                                 "> " + Word(stem + ".xlsm")});
    if (!calculated.empty() || !saved.done || !user.unexpected.empty()) {
      failures.push_back(
          fmt::format("seed {}: Calculate and Save before LibreOffice failed: {} {}", seed, calculated, saved.Text()));
      for (const auto& e : user.unexpected) failures.push_back("  " + e);
      return;
    }
    const std::string folder = Folder() + "/libreoffice";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (!platform::xlsx_test::RunSoffice(
            folder, fmt::format("--convert-to xlsx --outdir '{}' '{}'", folder, book->FullName()))) {
      failures.push_back(
          fmt::format("seed {}: soffice failed on {} (log in {}/soffice.log)", seed, book->FullName(), folder));
      return;
    }
    platform::LoadedWorkbook theirs;
    try {
      theirs = platform::LoadWorkbook(folder + "/" + stem + ".xlsx");
    } catch (const std::exception& error) {
      failures.push_back(fmt::format("seed {}: LibreOffice's file does not open: {}", seed, error.what()));
      return;
    }
    const auto ours_snapshot = platform::WorkbookSnapshot::Take(*book);
    const auto theirs_snapshot = platform::WorkbookSnapshot::Take(*theirs.book);
    std::vector<std::string> differences;
    for (const char* code : {"wksIncomeStatement", "wksBalanceSheet", "wksBudgets"}) {
      const std::string name = SheetByCodeName(book, code)->Name();
      auto find = [&](const platform::WorkbookSnapshot& snapshot) -> const platform::SheetSnapshot* {
        for (const auto& sheet : snapshot.sheets)
          if (sheet.name == name) return &sheet;
        return nullptr;
      };
      const platform::SheetSnapshot* ours = find(ours_snapshot);
      const platform::SheetSnapshot* other = find(theirs_snapshot);
      if (ours == nullptr || other == nullptr) {
        differences.push_back("no sheet '" + name + "' in LibreOffice's file");
        continue;
      }
      for (const auto& [at, cell] : ours->cells) {
        if (cell.formula.empty()) continue;
        const auto it = other->cells.find(at);
        const platform::Variant theirs_value = it != other->cells.end() ? it->second.value : platform::Variant();
        if (!SameFigure(cell.value, theirs_value)) {
          differences.push_back(fmt::format("sheet '{}' R{}C{} {}: ours {}, LibreOffice {}", name, at.first, at.second,
                                            cell.formula, cell.value.DebugString(), theirs_value.DebugString()));
        }
      }
    }
    if (differences.empty()) return;
    failures.push_back(fmt::format("seed {}: LibreOffice computes other figures:", seed));
    for (size_t i = 0; i < differences.size() && i < 20; ++i) failures.push_back("  " + differences[i]);
  }

  // Equal values; numbers as far as a double computed in another order can tell.
  static bool SameFigure(const platform::Variant& a, const platform::Variant& b) {
    if (a.IsNumeric() && b.IsNumeric()) {
      return std::fabs(a.Number() - b.Number()) <= 1e-9 * std::max(1.0, std::fabs(a.Number()));
    }
    return a == b;
  }

  // The reopen points of a seed's saved run: one to three, anywhere from before the first
  // step to after the last.
  static std::set<int> ReopenPoints(unsigned seed, int count) {
    std::mt19937 rng(seed ^ 0x5eedu);
    std::set<int> points;
    const int n = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int i = 0; i < n; ++i) points.insert(std::uniform_int_distribution<int>(1, count + 1)(rng));
    return points;
  }

  // The steps run unsaved, then saved and reopened at `points`; the saved run's failures.
  // A replay whose unsaved run fails gives a failure of its own, so that shrinking keeps
  // to the saved run's fault.
  std::vector<std::string> SavedFailures(unsigned seed, std::vector<Step> steps, const std::set<int>& points,
                                         bool libreoffice) {
    reopen_before_.clear();
    compare_ = false;
    libreoffice_ = false;
    unlink_before_ = points.empty() ? 0 : *points.begin();
    auto plain = Run(seed, nullptr, 0, steps);
    if (!plain.empty()) return {fmt::format("seed {}: the unsaved run of the shorter sequence fails", seed)};
    reopen_before_ = points;
    compare_ = true;
    libreoffice_ = libreoffice;
    auto failures = Run(seed, nullptr, 0, steps);
    reopen_before_.clear();
    compare_ = false;
    libreoffice_ = false;
    unlink_before_ = 0;
    return failures;
  }

  // One random sequence run unsaved and then saved and reopened at random points; a
  // failing one is shrunk (steps, then reopen points) unless LibreOffice is what differs,
  // too slow to run for every attempt.
  std::vector<std::string> RunSavedSequence(unsigned seed, int count, bool libreoffice) {
    std::mt19937 rng(seed);
    std::vector<Step> steps;
    // The random steps are drawn with the Breakdowns closed where the replays close them.
    std::set<int> points = ReopenPoints(seed, count);
    unlink_before_ = *points.begin();
    const bool plain = Run(seed, &rng, count, steps).empty();
    unlink_before_ = 0;
    commands_ += std::count_if(steps.begin(), steps.end(), [](const Step& s) { return !s.sheet.empty(); });
    if (!plain) {
      return {fmt::format("seed {}: the unsaved run fails (EveryUndoBringsBackTheBookAsItWas shows why)", seed)};
    }
    std::vector<std::string> failures = SavedFailures(seed, steps, points, libreoffice);
    if (failures.empty() || failures.size() == 1) return failures;
    const size_t original = steps.size();
    for (size_t i = steps.size(); i-- > 0;) {
      std::vector<Step> shorter = steps;
      shorter.erase(shorter.begin() + static_cast<long>(i));
      std::set<int> moved;
      for (int p : points) moved.insert(p > static_cast<int>(i) + 1 ? p - 1 : p);
      auto again = SavedFailures(seed, shorter, moved, false);
      if (again.size() > 1) {
        steps = std::move(shorter);
        points = std::move(moved);
        failures = std::move(again);
      }
    }
    for (int p : std::set<int>(points)) {
      std::set<int> fewer = points;
      fewer.erase(p);
      auto again = SavedFailures(seed, steps, fewer, false);
      if (again.size() > 1) {
        points = std::move(fewer);
        failures = std::move(again);
      }
    }
    failures.insert(failures.begin(), fmt::format("seed {}: {} steps, shrunk to {} with {} reopens:", seed, original,
                                                  steps.size(), points.size()));
    return failures;
  }
};

// The Undo of the add-in's paste puts back formulas, not formats: a date the one-cell paste
// wrote as its text leaves the date's number format on the cells it wrote, and nothing
// else is let through.
TEST(PasteInvariantTest, TheUndoOfAOneCellPasteMayLeaveOnlyADateFormat) {
  PasteGesture paste;
  paste.sheet = "Current";
  paste.source = platform::Area{12, 2, 12, 2};     // B12
  paste.selection = platform::Area{11, 8, 13, 8};  // H11:H13
  paste.own_paste = true;
  paste.autofilter = true;
  paste.cut = true;
  const std::string kCell = " [style=TableCell numfmt={} font=Calibri 11 locked=false]";
  auto line = [&](const char* at, const char* was, const char* was_format, const char* now, const char* now_format) {
    return fmt::format("sheet 'Current' {}: {}", at, was) + fmt::format(fmt::runtime(kCell), was_format) + " -> " +
           now + fmt::format(fmt::runtime(kCell), now_format);
  };
  struct Case {
    const char* label;
    std::string difference;
    bool accepted;
  };
  const Case kCases[] = {
      {"the date's format left on H13", line("H13", "Empty", "General", "Empty", "m/d/yyyy"), true},
      {"a value left", line("H13", "Empty", "General", "Date(46037)", "m/d/yyyy"), false},
      {"a format other than a date's", line("H13", "Empty", "General", "Empty", "0.00"), false},
      {"a cell outside the selection", line("H14", "Empty", "General", "Empty", "m/d/yyyy"), false},
      {"another sheet", "sheet 'Visa' H13: Empty [numfmt=General] -> Empty [numfmt=m/d/yyyy]", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IsPastedDateFormat(c.difference, paste), c.accepted);
  }
  // A copy that took more than one cell does not write dates as their text.
  paste.source = platform::Area{12, 2, 13, 2};
  EXPECT_FALSE(IsPastedDateFormat(kCases[0].difference, paste));
  paste.filtered_rows = {13};  // one of its rows hidden: it took one cell
  EXPECT_TRUE(IsPastedDateFormat(kCases[0].difference, paste));
}

// A cut moves exactly the rows it showed when it was made: cut while the filter hid
// Landlord (D14), Market and Deli pasted at D16 after every row is shown again. A paste
// that moves Landlord too, or that leaves the rows cut and moves Landlord alone, is caught.
TEST(PasteInvariantTest, ACutMovesTheRowsItShowedWhenItWasMade) {
  PasteGesture paste;
  paste.sheet = "Current";
  paste.source = platform::Area{13, 4, 15, 4};     // D13:D15
  paste.selection = platform::Area{16, 4, 16, 4};  // D16
  paste.cut = true;
  paste.own_paste = true;
  paste.autofilter = true;
  paste.filtered_rows = {14};
  const SheetCells kBefore = {{{13, 4}, "Market"}, {{14, 4}, "Landlord"}, {{15, 4}, "Deli"}};
  struct Case {
    const char* label;
    SheetCells after;
    bool kept;
  };
  const Case kCases[] = {
      {"the rows shown at the cut moved", {{{14, 4}, "Landlord"}, {{16, 4}, "Market"}, {{17, 4}, "Deli"}}, true},
      {"the row hidden at the cut moved too", {{{16, 4}, "Market"}, {{17, 4}, "Landlord"}, {{18, 4}, "Deli"}}, false},
      {"the row hidden at the cut moved alone", {{{13, 4}, "Market"}, {{15, 4}, "Deli"}, {{16, 4}, "Landlord"}}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> lines = PasteNotAsPromised({{"Current", kBefore}}, {{"Current", c.after}}, paste);
    EXPECT_EQ(lines.empty(), c.kept) << (lines.empty() ? "" : lines.front());
  }
}

TEST_F(BookPropertyTest, EveryUndoBringsBackTheBookAsItWas) {
  // Seeds 1 to 50, a second or two; scripts/property.sh runs thousands more.
  std::vector<unsigned> seeds;
  for (unsigned seed = 1; seed <= 50; ++seed) seeds.push_back(seed);
  const long first = EnvLong("VELMORA_PROPERTY_SEED", -1);
  if (first >= 0) {
    seeds.clear();
    const long count = EnvLong("VELMORA_PROPERTY_COUNT", 1);
    for (long i = 0; i < count; ++i) seeds.push_back(static_cast<unsigned>(first + i));
  }
  const int steps = static_cast<int>(EnvLong("VELMORA_PROPERTY_STEPS", 25));
  for (unsigned seed : seeds) {
    const auto failures = RunSequence(seed, steps);
    std::ostringstream out;
    for (const auto& line : failures) out << line << "\n";
    EXPECT_TRUE(failures.empty()) << out.str();
  }
  PrintFigures(seeds.size());
}

// The seeds of a run: 1 to `bounded`, or those of VELMORA_PROPERTY_SEED and _COUNT.
std::vector<unsigned> PropertySeeds(long bounded) {
  std::vector<unsigned> seeds;
  const long first = EnvLong("VELMORA_PROPERTY_SEED", -1);
  const long count = first >= 0 ? EnvLong("VELMORA_PROPERTY_COUNT", 1) : bounded;
  for (long i = 0; i < count; ++i) seeds.push_back(static_cast<unsigned>((first >= 0 ? first : 1) + i));
  return seeds;
}

// Seeds 1 to 25 in the bounded run: each runs twice, and every save and open takes a file.
TEST_F(BookPropertyTest, SavedAndReopenedBookEndsAsTheUnsavedOne) {
  const int steps = static_cast<int>(EnvLong("VELMORA_PROPERTY_STEPS", 25));
  const std::vector<unsigned> seeds = PropertySeeds(25);
  for (unsigned seed : seeds) {
    const auto failures = RunSavedSequence(seed, steps, false);
    std::ostringstream out;
    for (const auto& line : failures) out << line << "\n";
    EXPECT_TRUE(failures.empty()) << out.str();
  }
  PrintFigures(seeds.size());
}

// LibreOffice takes seconds per book: VELMORA_PROPERTY_LIBREOFFICE seeds of the run (1 by
// default), spread over it, go through it.
TEST_F(BookPropertyTest, LibreOfficeComputesTheFiguresWeShow) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const int steps = static_cast<int>(EnvLong("VELMORA_PROPERTY_STEPS", 25));
  const std::vector<unsigned> seeds = PropertySeeds(25);
  const long wanted = std::min<long>(EnvLong("VELMORA_PROPERTY_LIBREOFFICE", 1), static_cast<long>(seeds.size()));
  for (long i = 0; i < wanted; ++i) {
    const unsigned seed = seeds[static_cast<size_t>(i * static_cast<long>(seeds.size()) / wanted)];
    const auto failures = RunSavedSequence(seed, steps, true);
    std::ostringstream out;
    for (const auto& line : failures) out << line << "\n";
    EXPECT_TRUE(failures.empty()) << out.str();
  }
  PrintFigures(static_cast<size_t>(wanted));
}

}  // namespace
}  // namespace velmora
