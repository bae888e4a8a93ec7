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

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundation/globals.h"
#include "foundation/types.h"
#include "platform/office/ribbon.h"
#include "platform/values/host_error.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/forms/user_action.h"
#include "platform/sheets/snapshot.h"
#include "testing/random_statements.h"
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
    if (statements_ != nullptr) statements_->BeginStep();
    loaded_.clear();
  }
  // Starts a command whose answers are given (a recorded step run again).
  void BeginWith(const std::vector<int>& choices) {
    choices_ = choices;
    if (statements_ != nullptr) statements_->BeginStep();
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
    loaded_.clear();
  }
  const std::vector<std::string>& Shown() const { return shown_; }
  // Open-file requests are answered with statement files from `statements` (none: every
  // request is cancelled).
  void LoadFrom(RandomStatements* statements) { statements_ = statements; }
  // The statement file the command was given ("" when none).
  const std::string& Loaded() const { return loaded_; }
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
        answers_.push_back(ScriptAnswer(form, action));
        try {
          platform::PerformUserAction(form, action);
        } catch (const platform::UserActionError&) {
          // The user could not do it (a control disabled meanwhile); the next attempt tries
          // something else.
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
    if (statements_ != nullptr && Pick(6) != 0) {
      loaded_ = statements_->Choose([this](int n) { return Pick(n); });
      shown_.push_back("open file -> " + loaded_ + (statements_->Malformed(loaded_) ? " (malformed)" : ""));
      answers_.push_back("> " + Word(loaded_));
      return std::vector<std::string>{statements_->Path(loaded_)};
    }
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
    if (!loaded_.empty() && FillImportDialog(form, actions, [this](int n) { return Pick(n); })) return;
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
  RandomStatements* statements_ = nullptr;
  std::string loaded_;
};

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
  return fmt::format("took the malformed file {} ({})", user.Loaded(), told ? "with an Undo entry" : "without a message");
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
      if (ribbon != "rxTimeRange" && ribbon != "rxCalculate" && ribbon != "rxLoadBankStatement") App().GetRibbon()->OpenMenu("rxMenuSheet");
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
  };

  // Runs a sequence on a new book: `steps` as they are when `rng` is none, otherwise
  // `count` new random steps, recorded into `steps`. Returns the failures found (empty
  // when the book kept its promise), with the steps and a velmora script that shows them.
  std::vector<std::string> Run(unsigned seed, std::mt19937* rng, int count, std::vector<Step>& steps) {
    auto book = NewAccountsBook();
    RandomUser user;
    RandomStatements statements(System().addin_folder);
    user.LoadFrom(&statements);
    std::vector<std::string> files;  // the statement files the script loads
    platform::ScopedUiDriver installed(user);
    std::vector<std::string> log;
    std::vector<std::string> failures;
    std::vector<std::string> script = {"new \"Accounts Book.xltm\""};
    const int total = rng != nullptr ? count : static_cast<int>(steps.size());
    for (int step = 1; step <= total && failures.empty(); ++step) {
      Step current;
      if (rng != nullptr) {
        current.command = std::uniform_int_distribution<size_t>(0, Commands().size() - 1)(*rng);
        const auto& sheets = Commands()[current.command].sheets;
        const std::string code = sheets[std::uniform_int_distribution<size_t>(0, sheets.size() - 1)(*rng)];
        current.sheet = SheetName(book, code, *rng);
        const int row = std::uniform_int_distribution<int>(1, 24)(*rng);
        const int col = std::uniform_int_distribution<int>(1, 12)(*rng);
        const int rows = std::uniform_int_distribution<int>(0, 2)(*rng);
        const char letter = static_cast<char>('A' + col - 1);
        current.address = fmt::format("{}{}:{}{}", letter, row, letter, row + rows);
      } else {
        current = steps[static_cast<size_t>(step - 1)];
        // A step on an account sheet that an earlier, now removed, step made is skipped.
        if (!current.sheet.empty() && !book->FindWorksheet(current.sheet)) current.sheet.clear();
      }
      const CommandChoice& choice = Commands()[current.command];
      const std::string& sheet = current.sheet;
      const std::string& address = current.address;
      if (sheet.empty()) {
        if (rng != nullptr) steps.push_back(current);
        continue;
      }
      log.push_back(fmt::format("{}. on '{}' select {}: {} (command {})", step, sheet, address, choice.name,
                                choice.command));
      const std::string& ribbon = gaCommands.at(static_cast<size_t>(choice.command)).sRibbonID;
      // The Book menu's buttons are static; a sheet's commands are in its generated menu,
      // which must be opened before its buttons can be clicked.
      std::vector<std::string> gesture = {"sheet " + Word(sheet), "select " + address};
      if (ribbon != "rxTimeRange" && ribbon != "rxCalculate" && ribbon != "rxLoadBankStatement") gesture.push_back("menu rxMenuSheet");
      gesture.push_back("ribbon " + ribbon);
      User().ActivateSheet(sheet);
      User().SelectRange(address);
      App().OnUndo("", "");
      const auto before = platform::WorkbookSnapshot::Take(*book);
      if (rng != nullptr) {
        user.Begin(*rng);
      } else {
        user.BeginWith(current.choices);
      }
      const std::string refused = Click(ribbon);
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
        if (choice.undoable) {
          auto diffs = platform::Differences(before, platform::WorkbookSnapshot::Take(*book));
          std::erase_if(diffs, IsTechCounter);
          if (!diffs.empty()) {
            failures.push_back(fmt::format("seed {}: step {} left no Undo entry but changed the book:", seed, step));
            for (size_t i = 0; i < diffs.size() && i < 20; ++i) failures.push_back("  " + diffs[i]);
          }
        }
        continue;
      }
      log.push_back("   Undo (" + App().UndoCaption() + ")");
      const auto done = platform::WorkbookSnapshot::Take(*book);
      script.push_back("undo");
      User().Undo();
      auto diffs = platform::Differences(before, platform::WorkbookSnapshot::Take(*book));
      std::erase_if(diffs, IsTechCounter);
      std::erase_if(diffs, IsCalculatedBalance);
      if (!diffs.empty()) {
        failures.push_back(fmt::format("seed {}: after Undo of step {} the book differs:", seed, step));
        for (size_t i = 0; i < diffs.size() && i < 20; ++i) failures.push_back("  " + diffs[i]);
        // What the command itself changed tells a command that left no trace of its own
        // from an Undo that wrote something else.
        const auto changed = platform::Differences(before, done);
        failures.push_back(fmt::format("the command itself changed {} things:", changed.size()));
        for (size_t i = 0; i < changed.size() && i < 10; ++i) failures.push_back("  " + changed[i]);
        break;
      }
      // Again, so that the sequence goes on from the command's effect.
      User().ActivateSheet(sheet);
      User().SelectRange(address);
      user.Replay();
      Click(ribbon);
      script.insert(script.end(), gesture.begin(), gesture.end());
      script.insert(script.end(), user.Answers().begin(), user.Answers().end());
    }
    // Closed without saving, so that the books of a long run do not pile up in the host.
    try {
      App().CloseWorkbook(*book, false);
    } catch (const std::exception&) {
    }
    if (!failures.empty()) {
      failures.insert(failures.begin(), log.begin(), log.end());
      failures.push_back("the sequence as a velmora script (velmora --script FILE):");
      failures.insert(failures.end(), script.begin(), script.end());
      if (!files.empty()) {
        failures.push_back("the statement files it loads, to be put into the folder it runs in:");
        const auto listing = statements.Listing(files);
        failures.insert(failures.end(), listing.begin(), listing.end());
      }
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
