/*
 * Plays the user for the property test. RandomUser answers dialogs, message boxes, file-open
 * requests and popups with choices drawn through Pick, and records each choice so that BeginWith
 * or Replay can give a step the same answers. shown_ keeps a readable trace and answers_ the lines
 * of a velmora script. Begin starts a fresh recording from an mt19937, BeginWith replays a given
 * list and Replay reruns the current one; each resets the step's state, so one must come before
 * the step's requests. The free functions pick cells, texts and captions on a workbook straight
 * from the generator, outside the recording.
 */
#include "testing/random_user.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "breakdown/breakdown_layout.h"
#include "foundation/periods.h"
#include "platform/forms/controls.h"
#include "platform/forms/list_view.h"
#include "platform/sheets/names.h"
#include "platform/sheets/range.h"
#include "platform/sheets/worksheet.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

// The sheet-level name of the table a command works on; none for a command of the book.
const char* TableName(long command) {
  // Commands 12..14, 15..17 with 23, and 18..21 each share one table name; 7..11 have none, and
  // every other command uses rngSelectable.
  switch (command) {
    case 12:
    case 13:
    case 14: return "rngSelectableCategories";
    case 15:
    case 16:
    case 17:
    case 23: return "rngSelectablePeriods";
    case 18:
    case 19:
    case 20:
    case 21: return "rngSelectableBudgets";
    // A Breakdown's step picks its own cell (in or beside the category table); Save Back
    // is on a Breakdown workbook, whose sheets have no such name.
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return nullptr;
    default: return "rngSelectable";
  }
}

}  // namespace

std::string Word(const std::string& text) {
  // Text is written bare when it is non-empty and free of spaces, tabs and quotes; otherwise it is
  // quoted, each quote gets a backslash, and an empty text becomes two quotes.
  if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

void RandomUser::Begin(std::mt19937& rng) {
  // Kept as a pointer, so the generator must outlive the step.
  rng_ = &rng;
  // A new recording: choices_ starts empty and Pick appends to it.
  choices_.clear();
  replay_ = false;
  next_ = 0;
  shown_.clear();
  answers_.clear();
  actions_ = 0;
  cut_given_ = false;
  // Files made in earlier steps become available to Choose again.
  if (statements_ != nullptr) statements_->BeginStep();
  // An empty loaded_ means no statement was chosen, so Fill leaves every dialog to the general
  // answers.
  loaded_.clear();
}

void RandomUser::BeginWith(const std::vector<int>& choices) {
  // The given list becomes the recording that Pick reads from the start.
  choices_ = choices;
  if (statements_ != nullptr) statements_->BeginStep();
  Replay();
}

void RandomUser::Replay() {
  // Unlike Begin, this keeps choices_ and does not call BeginStep, so the step's picks and the
  // files it may reuse are the same as before.
  replay_ = true;
  next_ = 0;
  cut_given_ = false;
  shown_.clear();
  answers_.clear();
  actions_ = 0;
  loaded_.clear();
}

void RandomUser::ShowModal(platform::Form& form) {
  shown_.push_back("dialog '" + form.Caption() + "'");
  // A dialog the user has given up on is closed; a bounded number of attempts keeps a
  // dialog that keeps reopening (a refused answer) from running for ever.
  while (form.Visible() && form.Loaded()) {
    std::vector<platform::UserAction> actions;
    // actions_ counts rounds across every dialog of the step, not per dialog: after twelve rounds,
    // each later round in any dialog is a Close.
    if (++actions_ > 12) {
      actions.push_back(platform::UserAction::Close());
    } else {
      // Fill may leave actions empty when it waits on a disabled OK; the loop then runs another
      // round, which the bound above ends.
      Fill(form, actions);
    }
    for (const auto& action : actions) {
      // An earlier action may have closed the form; the remaining actions are then dropped
      // unrecorded.
      if (!form.Visible() || !form.Loaded()) break;
      shown_.push_back("  " + platform::Describe(action));
      // The answer is recorded before the action runs, since the action can open message boxes or
      // dialogs whose answers must follow it; on failure its own index is erased, not the last
      // entry.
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

int RandomUser::MsgBox(const platform::MessageBoxRequest& request) {
  const auto answers = request.Answers();
  int answer = request.DefaultAnswer();
  // While the first month is being cut, the question about opening balances is always answered
  // Yes, with no pick drawn.
  if (cut_first_month_ && request.prompt.find("move them into the opening balances?") != std::string::npos) {
    answer = platform::kVbYes;
  } else if (answers.size() > 1 && Pick(3) == 0) {
    answer = answers[Pick(static_cast<int>(answers.size()))];
  }
  shown_.push_back(fmt::format("MsgBox \"{}\" -> {}", request.prompt, platform::AnswerName(answer)));
  static const char* const kButtons[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
  // The script names the button by its value 1..7; any other value leaves the name empty.
  answers_.push_back(std::string("> ") + (answer >= 1 && answer <= 7 ? kButtons[answer] : ""));
  return answer;
}

std::optional<std::vector<std::string>> RandomUser::GetOpenFilename(const platform::OpenFileRequest& request) {
  // A statement for the file to open; a Save As (of a Breakdown never saved) is cancelled.
  if (statements_ != nullptr && request.title != "Save As" && Pick(6) != 0) {
    // Choose's choices go through this user's Pick, so a replay rebuilds or reuses the same file.
    loaded_ = statements_->Choose([this](int n) { return Pick(n); });
    shown_.push_back("open file -> " + loaded_ + (statements_->Malformed(loaded_) ? " (malformed)" : ""));
    answers_.push_back("> " + Word(loaded_));
    // The script names the file by its short name, while the request gets its full path in the
    // folder.
    return std::vector<std::string>{statements_->Path(loaded_)};
  }
  shown_.push_back("open file -> cancelled");
  answers_.push_back("> cancel");
  return std::nullopt;
}

std::optional<int> RandomUser::ChoosePopupItem(const platform::PopupRequest& request) {
  if (request.captions.empty()) return std::nullopt;
  // A wanted command takes over without drawing any pick.
  if (!wanted_.empty()) return ChooseWanted(request);
  // One more choice than there are captions: with three captions Pick(4) gives 0..3, so -1
  // dismisses and 0..2 choose, and the script writes them 1-based.
  const int choice = Pick(static_cast<int>(request.captions.size()) + 1) - 1;
  shown_.push_back(fmt::format("popup -> {}", choice < 0 ? "dismissed" : request.captions[choice]));
  answers_.push_back("> " + (choice < 0 ? std::string("dismiss") : std::to_string(choice + 1)));
  if (choice < 0) return std::nullopt;
  return choice;
}

int RandomUser::Pick(int n) {
  // One or no choice draws nothing and records nothing, in recording and replay alike, so both use
  // up the recording in the same way.
  if (n <= 1) return 0;
  if (replay_) {
    // The replay may meet a different book only when the Undo was not exact, which the
    // test reports anyway; a recording that runs out gives the first choice.
    if (next_ >= choices_.size()) return 0;
    // The modulo keeps a recorded value in range if the number of choices has changed.
    return choices_[next_++] % n;
  }
  const int value = std::uniform_int_distribution<int>(0, n - 1)(*rng_);
  choices_.push_back(value);
  return value;
}

std::optional<int> RandomUser::ChooseWanted(const platform::PopupRequest& request) {
  // wanted_ is used up by this popup whatever happens, so it steers only one popup.
  const std::vector<std::string> wanted = std::move(wanted_);
  wanted_.clear();
  for (size_t i = 0; i < request.captions.size(); ++i) {
    // The first wanted caption, in the popup's own order, is chosen.
    if (std::find(wanted.begin(), wanted.end(), request.captions[i]) == wanted.end()) continue;
    shown_.push_back("popup -> " + request.captions[i]);
    // A popup's answer is the whole line after "> ", compared with the entry's caption
    // as it stands: quotes would make it another caption.
    answers_.push_back("> " + request.captions[i]);
    return static_cast<int>(i);
  }
  shown_.push_back("popup without the command -> dismissed");
  answers_.push_back("> dismiss");
  return std::nullopt;
}

std::string RandomUser::Text() {
  // A caption the book has already: a duplicate to refuse, or a merge of categories.
  if (!captions_.empty() && Pick(4) == 0) return captions_[Pick(static_cast<int>(captions_.size()))];
  static const char* const kTexts[] = {"Food", "Rent", "Savings", "Holiday",    "12.5",       "-3",     "0",
                                       "",     "a:b",  "Car",     "31/12/2025", "2026-02-01", "Food 2", "x"};
  // An empty text, numbers, dates, a colon and near-duplicates of common captions.
  return kTexts[Pick(static_cast<int>(std::size(kTexts)))];
}

void RandomUser::FillCut(platform::Form& form, std::vector<platform::UserAction>& actions) {
  using platform::UserAction;
  auto* first = dynamic_cast<platform::ComboBox*>(form.FindControl("cmbFirstPeriod"));
  auto* last = dynamic_cast<platform::ComboBox*>(form.FindControl("cmbLastPeriod"));
  // -1 when there is no first-period box or its text names no period.
  const long from = first != nullptr ? lPeriodFromName(first->Text()) : -1;
  // The cut is given once per step, since Begin and Replay reset cut_given_; any later setup
  // dialog, or one without both boxes, is cancelled.
  if (cut_given_ || from == -1 || last == nullptr) {
    actions.push_back(UserAction::Click("cmdCancel"));
    return;
  }
  cut_given_ = true;
  actions.push_back(UserAction::Check("cheAllowCutting", true));
  // The last month is set before the first, so it is not left before the new first month: first
  // and last both 2026 Jan become 2026 Feb and 2026 Feb.
  if (lPeriodFromName(last->Text()) <= from)
    actions.push_back(UserAction::Select("cmbLastPeriod", sPeriodName(from + 1)));
  actions.push_back(UserAction::Select("cmbFirstPeriod", sPeriodName(from + 1)));
  actions.push_back(UserAction::Click("cmdOK"));
}

void RandomUser::Fill(platform::Form& form, std::vector<platform::UserAction>& actions) {
  // The cut dialog is handled first, then the import's dialogs, which are tried only once a
  // statement has been loaded in this step.
  if (cut_first_month_ && form.Name() == "FSetupPeriods") return FillCut(form, actions);
  if (!loaded_.empty() && FillImportDialog(form, actions, [this](int n) { return Pick(n); })) return;
  std::vector<platform::Control*> usable;
  for (platform::Control* c : form.Controls()) {
    if (c->EffectivelyEnabled() && c->EffectivelyVisible()) usable.push_back(c);
  }
  // Up to three changes, each on a random usable control; a locked text box or an empty list gets
  // no action, but its pick is still drawn.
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
    } else {
      FillMore(form, *c, actions);
    }
  }
  platform::CommandButton* ok = form.DefaultButton();
  platform::CommandButton* cancel = form.CancelButton();
  // OK four times in five when it is enabled, by Enter one time in four. A disabled OK is left
  // five times in six. Otherwise Cancel is used (Esc one time in four), or Close when there is no
  // usable Cancel.
  if (ok != nullptr && ok->EffectivelyEnabled() && Pick(5) != 0) {
    actions.push_back(Pick(4) == 0 ? platform::UserAction::PressKey("", platform::kKeyReturn)
                                   : platform::UserAction::Click(ok->Name()));
  } else if (ok != nullptr && !ok->EffectivelyEnabled() && Pick(6) != 0) {
    // OK is enabled only by what the user fills in (an account needs its name and its
    // sheet): the user goes on filling, and a later round can click it.
  } else if (cancel != nullptr && cancel->EffectivelyEnabled()) {
    actions.push_back(Pick(4) == 0 ? platform::UserAction::PressKey("", platform::kKeyEscape)
                                   : platform::UserAction::Click(cancel->Name()));
  } else {
    actions.push_back(platform::UserAction::Close());
  }
}

void RandomUser::FillMore(platform::Form& form, platform::Control& c, std::vector<platform::UserAction>& actions) {
  if (auto* button = dynamic_cast<platform::CommandButton*>(&c)) {
    // Other buttons are clicked half the time; OK and Cancel are left to Fill's last step.
    if (button != form.DefaultButton() && button != form.CancelButton() && Pick(2) == 0) {
      actions.push_back(platform::UserAction::Click(c.Name()));
    }
  } else if (auto* view = dynamic_cast<platform::ListView*>(&c)) {
    if (view->ItemCount() > 0 && Pick(2) == 0) {
      // ListView items count from 1, unlike a ListControl's 0-based index, and ScriptAnswer allows
      // for this.
      actions.push_back(platform::UserAction::SelectIndex(c.Name(), 1 + Pick(view->ItemCount())));
    } else {
      // An empty view, or half the time a non-empty one, gets a label edit instead.
      actions.push_back(platform::UserAction::EditLabel(c.Name(), Text()));
    }
  }
}

std::string RandomUser::ScriptAnswer(platform::Form& form, const platform::UserAction& a) {
  using Kind = platform::UserAction::Kind;
  // Each action becomes one script line; a selection names the item's text, not its index, so a
  // script finds the same item even if the order changes.
  switch (a.kind) {
    case Kind::kSetText: return "> set " + a.control + " " + Word(a.text);
    case Kind::kEditLabel: return "> label " + a.control + " " + Word(a.text);
    case Kind::kPressKey:
      if (a.control.empty() && a.number == platform::kKeyReturn) return "> press Enter";
      if (a.control.empty() && a.number == platform::kKeyEscape) return "> press Esc";
      return "> " + platform::Describe(a);
    case Kind::kSelectIndex: {
      if (auto* view = dynamic_cast<platform::ListView*>(form.FindControl(a.control))) {
        const bool known = a.number >= 1 && a.number <= view->ItemCount();
        // An index outside the view writes an empty quoted word.
        return "> select " + a.control + " " + Word(known ? view->Item(a.number).Text() : "");
      }
      auto* list = dynamic_cast<platform::ListControl*>(form.FindControl(a.control));
      const bool known = list != nullptr && a.number >= 0 && a.number < list->ListCount();
      return "> select " + a.control + " " + Word(known ? list->List(a.number) : "");
    }
    case Kind::kCheck: return (a.flag ? "> check " : "> uncheck ") + a.control;
    case Kind::kSelect: return "> select " + a.control + " " + Word(a.text);
    case Kind::kClick: return "> click " + a.control;
    case Kind::kClose: return "> close";
    default: return "> " + platform::Describe(a);
  }
}

// The address is empty when the command has no table, the sheet is missing, the name is not
// defined on it, or reading the range throws.
std::string AimedAddress(platform::Workbook& book, const std::string& sheet, long command, std::mt19937& rng) {
  const char* name = TableName(command);
  std::shared_ptr<platform::Worksheet> ws = book.FindWorksheet(sheet);
  if (name == nullptr || !ws) return "";
  // Draws from rng directly, so these picks are not in the user's recording.
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  try {
    std::shared_ptr<platform::Name> found = ws->SheetNames().Find(name);
    if (!found) return "";
    const platform::Range table = found->RefersToRange();
    const int rows = table.RowsCount();
    // A table of whole rows (categories, accounts) is aimed at in the columns a user sees.
    const int columns = std::min(table.ColumnsCount(), 12);
    // A block of 1..3 rows and 1..7 columns that starts inside the table and never passes its
    // edge: with 5 rows and top 3, the height is 1 or 2.
    const int top = pick(0, rows - 1);
    const int left = pick(0, columns - 1);
    // Up to three rows and up to seven columns: a budget is three columns wide.
    const int height = pick(1, std::min(3, rows - top));
    const int width = pick(1, std::min(7, columns - left));
    return ws->GetRange(table.Cells(top + 1, left + 1), table.Cells(top + height, left + width)).Address(false, false);
  } catch (const std::exception&) {
    return "";  // the name refers to nothing (=FALSE) while its table is empty
  }
}

// Reads the four selectable tables on every sheet that is not kept hidden, over their first 40
// rows and 12 columns, keeping non-empty strings under 40 characters once each, in the order met.
std::vector<std::string> BookCaptions(platform::Workbook& book, const std::vector<std::string>& kept_hidden) {
  std::vector<std::string> captions;
  auto add = [&](const std::string& text) {
    if (!text.empty() && text.size() < 40 && std::find(captions.begin(), captions.end(), text) == captions.end()) {
      captions.push_back(text);
    }
  };
  for (const auto& ws : book.Worksheets()) {
    if (std::find(kept_hidden.begin(), kept_hidden.end(), ws->Name()) != kept_hidden.end()) continue;
    for (const char* name :
         {"rngSelectable", "rngSelectableCategories", "rngSelectablePeriods", "rngSelectableBudgets"}) {
      try {
        std::shared_ptr<platform::Name> found = ws->SheetNames().Find(name);
        if (!found) continue;
        const platform::Range table = found->RefersToRange();
        for (int row = 1; row <= table.RowsCount() && row <= 40; ++row) {
          for (int column = 1; column <= table.ColumnsCount() && column <= 12; ++column) {
            const platform::Variant value = table.Cells(row, column).Value();
            if (value.IsString()) add(value.String());
          }
        }
      } catch (const std::exception&) {
        // an empty table (=FALSE) has no texts
      }
    }
  }
  return captions;
}

void RandomEntry(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& address,
                 std::string& text) {
  TBDSheetParams p;
  // Defaults used when the sheet's parameters cannot be read.
  long top = 9, bottom = 12, left = 1, right = 13;
  if (bBDReadSheetParams(ws, p)) {
    // From one row above the header to one row below the last row, and one column past the
    // highlighter, so some entries land just outside the table.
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
  static const char* const kTexts[] = {
      "Rent",       "Food",     "Salary",   "Unallocated", "Travel",         "rent",
      "-99.5",      "0",        "1e3",      "abc",         "2026-02-03",     "31/02/2026",
      "15/03/2026", "2026 Feb", "2026 Jul", "Uncleared",   "Bank statement", "Accruals",
      "x",          "",         "=2*3",     "'12"};
  // The texts include case variants, numbers, impossible and month-only dates, a formula and a
  // leading apostrophe.
  text = kTexts[std::uniform_int_distribution<size_t>(0, std::size(kTexts) - 1)(rng)];
}

bool RandomAdjustmentEntry(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& address,
                           std::string& text) {
  TADJSheetParams p;
  // False when the adjustment sheet's parameters cannot be read or there are no rows after the
  // first; no address or text is set then.
  if (!bADJReadSheetParams(p) || p.lLastRow <= p.lFirstRow) return false;
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const long row = std::uniform_int_distribution<long>(p.lFirstRow + 1, p.lLastRow)(rng);
  // The column's place in this array decides the kind of text: 0 an amount, 1 a period, and 2 or 3
  // a category.
  const long columns[] = {p.lColAmount, p.lColPeriod, p.lColCategoryMinus, p.lColCategoryPlus};
  const size_t which = pick(std::size(columns));
  address = platform::Range(ws->Cells(static_cast<int>(row), static_cast<int>(columns[which]))).Address(false, false);
  static const char* const kAmounts[] = {"120", "-35.5", "7.25", "0", ""};
  static const char* const kPeriods[] = {"2025 Dec", "2026 Jan", "2026 Feb", "2026 Mar", ""};
  // Two empty entries make an emptied category twice as likely as any single name.
  static const char* const kCategories[] = {"Food", "Rent", "Salary", "Unallocated", "Holiday", "", ""};
  if (which == 0) {
    text = kAmounts[pick(std::size(kAmounts))];
  } else if (which == 1) {
    text = kPeriods[pick(std::size(kPeriods))];
  } else {
    text = kCategories[pick(std::size(kCategories))];
  }
  return true;
}

void RandomTableEntry(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& address,
                      std::string& text) {
  const long top = ws->GetRange("ptrTableStart").Row();
  long bottom = top + 1;
  while (bottom < top + 40 && !ws->Cells(static_cast<int>(bottom + 1), 1).Value().IsEmpty()) ++bottom;
  // When only the first row is there, bottom is top + 1 and that row is the only choice.
  const long row = std::uniform_int_distribution<long>(top + 1, std::max(top + 1, bottom))(rng);
  // Columns B to H.
  const long column = std::uniform_int_distribution<long>(2, 8)(rng);
  address = platform::Range(ws->Cells(static_cast<int>(row), static_cast<int>(column))).Address(false, false);
  static const char* const kTexts[] = {"12,50", "15.01.2026", "=10+5", "", "'7", "abc", "-3.5", "Food"};
  text = kTexts[std::uniform_int_distribution<size_t>(0, std::size(kTexts) - 1)(rng)];
}

}  // namespace velmora
