// Random sequences of commands on one book from the real template, the way a user lives
// with a book: each step activates a sheet, selects a range and clicks the command on the
// Ribbon (a disabled one is refused, as on screen), with a random user answering whatever
// it shows (valid and invalid answers, OK and Cancel). After every command that leaves an
// Undo entry, the host's Undo must bring back the book exactly as it was before the
// command; the command is then run again with the same answers so that the sequence goes
// on with its effect. A command that leaves no Undo entry (refused, cancelled) must leave
// the book as it was.
//
// The bounded run takes a fixed list of seeds. VELMORA_PROPERTY_SEED (first seed),
// VELMORA_PROPERTY_COUNT (how many seeds from it) and VELMORA_PROPERTY_STEPS (commands per
// sequence) replace it for longer runs (scripts/property.sh). A failing sequence is shrunk
// to the steps it needs and printed with what differs and as a velmora script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "breakdown/breakdown_layout.h"
#include "console_driver.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "platform/office/ribbon.h"
#include "platform/values/conversions.h"
#include "platform/values/host_error.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/forms/user_action.h"
#include "platform/sheets/snapshot.h"
#include "session.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

// A word of a velmora script: quoted when it holds blanks or quotes, or is empty.
std::string Word(const std::string& text) {
  if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Plays a user who answers at random but reproducibly: every choice comes from one
// generator, and the choices are kept so that a command can be run again with the same
// answers after its Undo.
class RandomUser : public platform::UiDriver {
 public:
  // Starts a command: new choices from the generator, recorded for a replay.
  void Begin(std::mt19937& rng) {
    rng_ = &rng;
    choices_.clear();
    replay_ = false;
    next_ = 0;
    shown_.clear();
    answers_.clear();
    actions_ = 0;
  }
  // Starts a command whose answers are given (a recorded step run again).
  void BeginWith(const std::vector<int>& choices) {
    choices_ = choices;
    Replay();
  }
  const std::vector<int>& Choices() const { return choices_; }
  // Runs the same command again with the choices recorded by the last Begin.
  void Replay() {
    replay_ = true;
    next_ = 0;
    shown_.clear();
    answers_.clear();
    actions_ = 0;
  }
  const std::vector<std::string>& Shown() const { return shown_; }
  // The answers as a velmora script gives them ("> click cmdOK").
  const std::vector<std::string>& Answers() const { return answers_; }

  void ShowModal(platform::Form& form) override {
    shown_.push_back("dialog '" + form.Caption() + "'");
    // A dialog the user has given up on is closed; a bounded number of attempts keeps a
    // dialog that keeps reopening (a refused answer) from running for ever.
    while (form.Visible() && form.Loaded()) {
      std::vector<platform::UserAction> actions;
      if (++actions_ > 12) {
        actions.push_back(platform::UserAction::Close());
      } else {
        Fill(form, actions);
      }
      for (const auto& action : actions) {
        if (!form.Visible() || !form.Loaded()) break;
        shown_.push_back("  " + platform::Describe(action));
        const size_t answer = answers_.size();
        answers_.push_back(ScriptAnswer(form, action));
        try {
          platform::PerformUserAction(form, action);
        } catch (const platform::UserActionError&) {
          // The user could not do it (a control disabled meanwhile); the next attempt tries
          // something else. A script cannot give it either.
          answers_.erase(answers_.begin() + static_cast<long>(answer));
        }
      }
    }
  }

  int MsgBox(const platform::MessageBoxRequest& request) override {
    const auto answers = request.Answers();
    int answer = request.DefaultAnswer();
    if (answers.size() > 1 && Pick(3) == 0) answer = answers[Pick(static_cast<int>(answers.size()))];
    shown_.push_back(fmt::format("MsgBox \"{}\" -> {}", request.prompt, platform::AnswerName(answer)));
    static const char* const kButtons[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    answers_.push_back(std::string("> ") + (answer >= 1 && answer <= 7 ? kButtons[answer] : ""));
    return answer;
  }

  std::optional<std::vector<std::string>> GetOpenFilename(const platform::OpenFileRequest&) override {
    shown_.push_back("open file -> cancelled");
    answers_.push_back("> cancel");
    return std::nullopt;
  }

  std::optional<int> ChoosePopupItem(const platform::PopupRequest& request) override {
    if (request.captions.empty()) return std::nullopt;
    const int choice = Pick(static_cast<int>(request.captions.size()) + 1) - 1;
    shown_.push_back(fmt::format("popup -> {}", choice < 0 ? "dismissed" : request.captions[choice]));
    answers_.push_back("> " + (choice < 0 ? std::string("dismiss") : std::to_string(choice + 1)));
    if (choice < 0) return std::nullopt;
    return choice;
  }

 private:
  // A number in 0..n-1, from the generator or from the recording.
  int Pick(int n) {
    if (n <= 1) return 0;
    if (replay_) {
      // The replay may meet a different book only when the Undo was not exact, which the
      // test reports anyway; a recording that runs out gives the first choice.
      if (next_ >= choices_.size()) return 0;
      return choices_[next_++] % n;
    }
    const int value = std::uniform_int_distribution<int>(0, n - 1)(*rng_);
    choices_.push_back(value);
    return value;
  }

  std::string Text() {
    static const char* const kTexts[] = {"Food",  "Rent", "Savings", "Holiday", "12.5",     "-3",        "0",
                                         "",      "a:b",  "Car",     "31/12/2025", "2026-02-01", "Food 2", "x"};
    return kTexts[Pick(static_cast<int>(std::size(kTexts)))];
  }

  // A few changes to the form's controls, then OK (mostly) or Cancel.
  void Fill(platform::Form& form, std::vector<platform::UserAction>& actions) {
    std::vector<platform::Control*> usable;
    for (platform::Control* c : form.Controls()) {
      if (c->EffectivelyEnabled() && c->EffectivelyVisible()) usable.push_back(c);
    }
    const int changes = Pick(4);
    for (int i = 0; i < changes && !usable.empty(); ++i) {
      platform::Control* c = usable[Pick(static_cast<int>(usable.size()))];
      if (auto* box = dynamic_cast<platform::TextBox*>(c)) {
        if (!box->Locked()) actions.push_back(platform::UserAction::SetText(c->Name(), Text()));
      } else if (auto* list = dynamic_cast<platform::ListControl*>(c)) {
        if (list->ListCount() > 0) {
          actions.push_back(platform::UserAction::SelectIndex(c->Name(), Pick(list->ListCount())));
        }
      } else if (dynamic_cast<platform::CheckBox*>(c) != nullptr) {
        actions.push_back(platform::UserAction::Check(c->Name(), Pick(2) == 1));
      } else if (dynamic_cast<platform::OptionButton*>(c) != nullptr) {
        actions.push_back(platform::UserAction::Click(c->Name()));
      }
    }
    platform::CommandButton* ok = form.DefaultButton();
    platform::CommandButton* cancel = form.CancelButton();
    if (ok != nullptr && ok->EffectivelyEnabled() && Pick(5) != 0) {
      actions.push_back(platform::UserAction::Click(ok->Name()));
    } else if (cancel != nullptr && cancel->EffectivelyEnabled()) {
      actions.push_back(platform::UserAction::Click(cancel->Name()));
    } else {
      actions.push_back(platform::UserAction::Close());
    }
  }

  static std::string ScriptAnswer(platform::Form& form, const platform::UserAction& a) {
    using Kind = platform::UserAction::Kind;
    switch (a.kind) {
      case Kind::kSetText: return "> set " + a.control + " " + Word(a.text);
      case Kind::kSelectIndex: {
        auto* list = dynamic_cast<platform::ListControl*>(form.FindControl(a.control));
        const bool known = list != nullptr && a.number >= 0 && a.number < list->ListCount();
        return "> select " + a.control + " " + Word(known ? list->List(a.number) : "");
      }
      case Kind::kCheck: return (a.flag ? "> check " : "> uncheck ") + a.control;
      case Kind::kClick: return "> click " + a.control;
      case Kind::kClose: return "> close";
      default: return "> " + platform::Describe(a);
    }
  }

  std::mt19937* rng_ = nullptr;
  std::vector<int> choices_;
  size_t next_ = 0;
  bool replay_ = false;
  int actions_ = 0;
  std::vector<std::string> shown_;
  std::vector<std::string> answers_;
};

// The pseudo-commands of the table: a user's typing into a Breakdown cell and the host's
// Close of the Breakdown workbook (no Ribbon button).
constexpr long kTypeIntoCell = -1;
constexpr long kCloseWorkbook = -2;
constexpr long kSaveWorkbook = -3;     // the host's Save, which offers the edits first
constexpr long kFilterCriterion = -4;  // a choice in an AutoFilter drop-down
constexpr const char* kBreakdownCode = "wksBreakdown";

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
  };
  return kCommands;
}

// The technical-ID counter (the hidden technical sheet's B1 and its date in B2) only moves
// on, so that an ID handed out once is never handed out again, not even after an Undo.
bool IsTechCounter(const std::string& difference) {
  return difference.rfind("sheet 'Tech' B1:", 0) == 0 || difference.rfind("sheet 'Tech' B2:", 0) == 0;
}

long EnvLong(const char* name, long fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

// ---- Breakdown workbooks
//
// A Breakdown is built from a figure of the Income Statement or the Budgets sheet into a
// workbook of its own, which is then edited (typing, highlight, AutoFilter), saved back or
// closed. Steps on a Breakdown sheet run in the Breakdown workbook of the book; the
// snapshots cover every open workbook, so that a command of the book that reaches an open
// Breakdown (a category renamed or deleted) is checked there too.


// A book with a time range, two accounts, categories, transactions in three months, an
// adjustment and two Income Statement periods, calculated: without them a Breakdown has
// nothing to list. Played through the velmora script language, so that a failing sequence
// prints as one script.
const std::vector<std::string>& BookWithDataScript() {
  static const std::vector<std::string> kLines = {
      "ribbon rxTimeRange", "> select cmbFirstPeriod \"2025 Dec\"", "> select cmbLastPeriod \"2026 Mar\"",
      "> click cmdOK", "sheet Accounts", "select A5", "menu rxMenuSheet", "ribbon rxAddAccount",
      "> set txtName Current", "> set txtRelSheet Current", "> click cmdOK", "select A6", "menu rxMenuSheet",
      "ribbon rxAddAccount", "> set txtName Visa", "> set txtRelSheet Visa", "> select cboType \"Credit card\"",
      "> click cmdOK", "sheet Current", "select G11", "menu rxMenuSheet", "ribbon rxAddCategory", "> click cmdAdd",
      "> label lsvCats Rent", "> click cmdAdd", "> label lsvCats Food", "> click cmdAdd", "> label lsvCats Salary",
      "> click cmdOK", "select B11", "menu rxMenuSheet", "ribbon rxAddTransactions", "> set txtQuantity 4",
      "> click cmdOK", "type D11 Landlord", "type E11 -850", "type F11 \"2026 Jan\"", "type G11 Rent",
      "type D12 Market", "type E12 -42.5", "type F12 \"2026 Feb\"", "type G12 Food", "type D13 Employer",
      "type E13 2500", "type F13 \"2026 Jan\"", "type G13 Salary", "type E14 -12", "type F14 \"2026 Feb\"",
      "sheet Visa", "select B11", "menu rxMenuSheet", "ribbon rxAddTransactions", "> set txtQuantity 2",
      "> click cmdOK", "type E11 -30", "type F11 \"2026 Jan\"", "type G11 Food", "type E12 -7.25",
      "type F12 \"2025 Dec\"", "type G12 Rent", "sheet Adjustments", "select B6", "menu rxMenuSheet",
      "ribbon rxAddAdjustments", "> click cmdOK", "type C6 120", "type D6 \"2026 Jan\"", "type E6 Food",
      "type F6 Rent", "sheet \"Income Statement\"", "select B6", "menu rxMenuSheet", "ribbon rxAddPeriod",
      "> select cmbPeriod \"2026 Jan\"", "> click cmdOK", "select B6", "menu rxMenuSheet", "ribbon rxAddPeriod",
      "> select cmbPeriod \"2026 Mar\"", "> select cmbDuration 3", "> click cmdOK", "ribbon rxCalculate"};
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

// A cell of the Breakdown table or just beside it, and what the user types there: values
// each column takes and values it refuses or that the save back must not read as numbers.
void RandomEntry(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& address,
                 std::string& text) {
  TBDSheetParams p;
  long top = 9, bottom = 12, left = 1, right = 13;
  if (bBDReadSheetParams(ws, p)) {
    top = p.lHeaderRow - 1;
    bottom = p.lLastRow + 1;
    left = p.lIDColumn;
    right = p.lHighlighterColumn + 1;
  }
  const long row = std::uniform_int_distribution<long>(top, bottom)(rng);
  long column = std::uniform_int_distribution<long>(left, right)(rng);
  // Mostly the columns a user edits.
  if (std::uniform_int_distribution<int>(0, 3)(rng) != 0 && p.lDateColumn > 0) {
    column = std::uniform_int_distribution<long>(p.lDateColumn, p.lCommentsColumn)(rng);
  }
  address = platform::Range(ws->Cells(static_cast<int>(row), static_cast<int>(column))).Address(false, false);
  static const char* const kTexts[] = {"Rent",       "Food",     "Salary",         "Unallocated", "Travel",
                                       "rent",       "-99.5",    "0",              "1e3",         "abc",
                                       "2026-02-03", "31/02/2026", "15/03/2026",   "2026 Feb",    "2026 Jul",
                                       "Uncleared",  "Bank statement", "Accruals", "x",           "",
                                       "=2*3",       "'12"};
  text = kTexts[std::uniform_int_distribution<size_t>(0, std::size(kTexts) - 1)(rng)];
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
    for (auto& line : platform::Differences(snapshot, it->second)) {
      diffs.push_back(name == book ? std::move(line) : "workbook '" + name + "' " + line);
    }
  }
  for (const auto& [name, snapshot] : after) {
    if (!before.count(name) && !free.count(name)) diffs.push_back("workbook '" + name + "' was opened");
  }
  return diffs;
}

// Whether the selection on the Income Statement takes in every category row (from the
// row below the "Category" header to the row above "Unallocated").
bool DeletesEveryCategory(const std::shared_ptr<platform::Workbook>& book, const std::string& sheet,
                          const std::string& address) {
  const auto ws = book->FindWorksheet(sheet);
  if (!ws || ws->CodeName() != "wksIncomeStatement") return false;
  int header = 0, unallocated = 0;
  for (int row = 1; row <= 60 && unallocated == 0; ++row) {
    const std::string text = ws->Cells(row, 1).Text();
    if (text == "Category" && header == 0) header = row;
    if (text == "Unallocated" && header != 0) unallocated = row;
  }
  if (header == 0 || unallocated <= header + 1) return false;
  const platform::Range selected = ws->GetRange(address);
  return selected.Row() <= header + 1 && selected.Row() + selected.RowsCount() - 1 >= unallocated - 1;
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
      if (code.empty() ? ws->CodeName().empty() || ws->CodeName().rfind("wks", 0) != 0 : ws->CodeName() == code) {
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
      if (ribbon != "rxTimeRange" && ribbon != "rxCalculate") App().GetRibbon()->OpenMenu("rxMenuSheet");
      const platform::GestureResult result = User().ClickRibbonButton(ribbon);
      return result.error;
    } catch (const platform::HostError& error) {
      return error.what();
    }
  }

  // One step of a sequence: what the user clicks where, and every answer they give.
  struct Step {
    size_t command;  // in Commands()
    std::string sheet;
    std::string address;
    std::vector<int> choices;
    std::string text;  // what is typed (kTypeIntoCell)
  };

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
    if (RecalculatesFirst(choice.command) && gsCalculatedBook != book->Name()) {
      Click("rxCalculate");
      gesture.push_back("ribbon rxCalculate");
    }
    return gesture;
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
  std::string Act(const CommandChoice& choice, const Step& step, std::vector<std::string>& gesture) {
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
    if (choice.command == kFilterCriterion) {
      // "FIELD<tab>CRITERION"
      const size_t tab = step.text.find('\t');
      const int field = std::stoi(step.text.substr(0, tab));
      const std::string criterion = step.text.substr(tab + 1);
      gesture.push_back(fmt::format("filter {}{}", field, criterion.empty() ? "" : " " + Word(criterion)));
      return User().SetAutoFilterCriterion(field, criterion).error;
    }
    const std::string& ribbon = gaCommands.at(static_cast<size_t>(choice.command)).sRibbonID;
    if (ribbon != "rxTimeRange" && ribbon != "rxCalculate") gesture.push_back("menu rxMenuSheet");
    gesture.push_back("ribbon " + ribbon);
    return Click(ribbon);
  }

  // Runs a sequence on a new book: `steps` as they are when `rng` is none, otherwise
  // `count` new random steps, recorded into `steps`. Returns the failures found (empty
  // when the book kept its promise), with the steps and a velmora script that shows them.
  std::vector<std::string> Run(unsigned seed, std::mt19937* rng, int count, std::vector<Step>& steps) {
    auto book = NewAccountsBook();
    script_names_.clear();
    ScriptName(book->Name());
    RandomUser user;
    platform::ScopedUiDriver installed(user);
    std::vector<std::string> log;
    std::vector<std::string> failures;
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
    const int total = rng != nullptr ? count : static_cast<int>(steps.size());
    for (int step = 1; step <= total && failures.empty(); ++step) {
      Step current;
      if (rng != nullptr) {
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
        if (Commands()[current.command].command == kFilterCriterion) {
          static const char* const kCriteria[] = {"", "Rent", "Food", "Current", ">0", "<0"};
          current.text = fmt::format("{}\t{}", std::uniform_int_distribution<int>(1, 10)(*rng),
                                     kCriteria[std::uniform_int_distribution<size_t>(0, std::size(kCriteria) - 1)(*rng)]);
        }
        if (Commands()[current.command].command == kTypeIntoCell && !current.sheet.empty()) {
          RandomEntry(breakdown->GetWorksheet(current.sheet), *rng, current.address, current.text);
        }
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
      log.push_back(fmt::format("{}. on '{}' select {}: {} (command {}){}", step, sheet, address, choice.name,
                                choice.command, current.text.empty() ? "" : " " + Word(current.text)));
      // Left out: deleting every category of a book with figures, whose Undo brings the
      // rows back without their number formats (a known fault, reported on issue 20).
      if (choice.command == 14 && DeletesEveryCategory(book, sheet, address)) {
        log.push_back("   left out: deletes every category");
        continue;
      }
      const bool on_breakdown = choice.sheets.front() == std::string(kBreakdownCode);
      const auto target = on_breakdown ? BreakdownOf(App(), *book) : book;
      // Left out: typing that gives a General cell a number format of its own (a date,
      // "1e3"), whose Undo in the host puts the contents back but not that format (a known
      // fault of the host's Undo of typing, reported on issue 20).
      if (choice.command == kTypeIntoCell &&
          !platform::ParseTypedEntry(current.text).implied_format.empty() &&
          target->GetWorksheet(sheet)->GetRange(address).NumberFormat() == "General") {
        log.push_back("   left out: the entry implies a number format");
        continue;
      }
      // The Book menu's buttons are static; a sheet's commands are in its generated menu,
      // which must be opened before its buttons can be clicked.
      std::vector<std::string> gesture = Prepare(book, target, choice, current);
      const std::string target_name = target->Name();  // a closed workbook has no name
      App().OnUndo("", "");
      const auto before = TakeAll(App());
      if (rng != nullptr) {
        user.Begin(*rng);
      } else {
        user.BeginWith(current.choices);
      }
      const std::string refused = Act(choice, current, gesture);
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
      if (App().UndoCaption() == "Can't Undo") {
        // Without an Undo entry the command must have left the book as it was, unless it
        // is one whose effect is not undone (Calculate).
        if (choice.undoable || on_breakdown) {
          auto diffs = DifferencesOfAll(before, TakeAll(App()), book->Name(), free);
          std::erase_if(diffs, IsTechCounter);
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
      // A closed workbook does not come back with the Undo of what its closing saved back.
      std::set<std::string> gone;
      if (choice.command == kCloseWorkbook) gone.insert(target_name);
      auto diffs = DifferencesOfAll(before, TakeAll(App()), book->Name(), gone);
      std::erase_if(diffs, IsTechCounter);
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
      Act(choice, current, gesture);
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
    }
    // Closed without saving, so that the books of a long run do not pile up in the host; a
    // Breakdown first, marked as saved so that closing it asks nothing.
    for (const auto& wkb : std::vector<std::shared_ptr<platform::Workbook>>(App().Workbooks())) {
      if (wkb == book || !bBDIsBreakdownOf(*wkb, book->Name())) continue;
      try {
        wkb->SetSaved(true);
        App().CloseWorkbook(*wkb, false);
      } catch (const std::exception&) {
      }
    }
    try {
      App().CloseWorkbook(*book, false);
    } catch (const std::exception&) {
    }
    if (!failures.empty()) {
      failures.insert(failures.begin(), log.begin(), log.end());
      failures.push_back("the sequence as a velmora script (velmora --script FILE):");
      failures.insert(failures.end(), script.begin(), script.end());
    }
    return failures;
  }

  // One random sequence; a failing one is shrunk: every step whose removal still leaves a
  // failing sequence goes, and the short sequence is what is reported.
  std::vector<std::string> RunSequence(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::vector<Step> steps;
    std::vector<std::string> failures = Run(seed, &rng, count, steps);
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
};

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
}

}  // namespace
}  // namespace velmora
