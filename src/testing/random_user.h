// The random user of the whole-book property test: answers whatever a command shows (a
// dialog, a message box, a file to open, a popup) with valid and invalid answers, OK and
// Cancel, every choice drawn from one generator and recorded, so that the command can be
// run again with the same answers after its Undo, and so that a sequence prints as a
// velmora script. Beside it, the user's gestures outside a dialog: the cells a command is
// aimed at and what is typed into the book's tables, drawn from the same kind of generator.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/forms/user_action.h"
#include "platform/sheets/workbook.h"
#include "testing/random_statements.h"

namespace velmora {

// A word of a velmora script: quoted when it holds blanks or quotes, or is empty.
std::string Word(const std::string& text);

// Plays a user who answers at random but reproducibly: every choice comes from one
// generator, and the choices are kept so that a command can be run again with the same
// answers after its Undo.
class RandomUser : public platform::UiDriver {
 public:
  // Starts a command: new choices from the generator, recorded for a replay.
  void Begin(std::mt19937& rng);
  // Starts a command whose answers are given (a recorded step run again).
  void BeginWith(const std::vector<int>& choices);
  const std::vector<int>& Choices() const { return choices_; }
  // Runs the same command again with the choices recorded by the last Begin.
  void Replay();
  const std::vector<std::string>& Shown() const { return shown_; }
  // Open-file requests are answered with statement files from `statements` (none: every
  // request is cancelled).
  void LoadFrom(RandomStatements* statements) { statements_ = statements; }
  // The statement file the command was given ("" when none).
  const std::string& Loaded() const { return loaded_; }
  // The answers as a velmora script gives them ("> click cmdOK").
  const std::vector<std::string>& Answers() const { return answers_; }
  // Texts the book holds already (categories, accounts, sheets), typed now and then; kept
  // through a replay, so that the same choices give the same texts.
  void SetCaptions(std::vector<std::string> captions) { captions_ = std::move(captions); }
  // The next popup is the way in to a command: its entry with one of these captions is
  // chosen (dismissed when it has none), not a random one.
  void Want(std::vector<std::string> captions) { wanted_ = std::move(captions); }
  // With `cut` the user's next Set Time Range moves the book's first month one month later
  // and cuts the month before it into the opening balances: the cutting box ticked, the
  // months chosen, OK and Yes to the question; no choice is drawn for it.
  void CutFirstMonth(bool cut) { cut_first_month_ = cut; }
  // A recorded choice in 0..n-1 and a text, for a gesture outside a dialog.
  int Choose(int n) { return Pick(n); }
  std::string ChooseText() { return Text(); }

  void ShowModal(platform::Form& form) override;
  int MsgBox(const platform::MessageBoxRequest& request) override;
  std::optional<std::vector<std::string>> GetOpenFilename(const platform::OpenFileRequest& request) override;
  std::optional<int> ChoosePopupItem(const platform::PopupRequest& request) override;

 private:
  // A number in 0..n-1, from the generator or from the recording.
  int Pick(int n);
  std::optional<int> ChooseWanted(const platform::PopupRequest& request);
  std::string Text();
  // A few changes to the form's controls, then OK (mostly) or Cancel.
  void Fill(platform::Form& form, std::vector<platform::UserAction>& actions);
  // The answers of CutFirstMonth to the time range dialog.
  void FillCut(platform::Form& form, std::vector<platform::UserAction>& actions);
  // The other controls a user works with: the dialog's own buttons (move up and down, add,
  // delete, ...; OK and Cancel come last) and the items of a list edited in place.
  void FillMore(platform::Form& form, platform::Control& c, std::vector<platform::UserAction>& actions);
  static std::string ScriptAnswer(platform::Form& form, const platform::UserAction& a);

  std::mt19937* rng_ = nullptr;
  std::vector<int> choices_;
  size_t next_ = 0;
  bool replay_ = false;
  int actions_ = 0;
  std::vector<std::string> shown_;
  std::vector<std::string> answers_;
  RandomStatements* statements_ = nullptr;
  std::string loaded_;
  std::vector<std::string> captions_;
  std::vector<std::string> wanted_;
  bool cut_first_month_ = false;
  bool cut_given_ = false;  // the cut was given once; the dialog still open is cancelled
};

// A few cells of the sheet's table for the command (accounts, categories, periods,
// budgets, rows), so that commands on a selection find one; "" while the table is empty.
std::string AimedAddress(platform::Workbook& book, const std::string& sheet, long command, std::mt19937& rng);

// The texts of the book's tables (accounts and their sheets, categories, periods, budgets,
// rows): what a user types again by mistake or on purpose (a category merge). The data
// sheets of deleted accounts that the last Undo entry keeps hidden (`kept_hidden`) are left
// out: the user cannot see them, and they live only until the next command starts its
// recording or the book is saved. Read, they would hand the same recorded choice a
// different text (a transaction ID of the deleted account) in a run that has not saved
// since the deletion than in one that has, and the two runs would type different captions.
std::vector<std::string> BookCaptions(platform::Workbook& book, const std::vector<std::string>& kept_hidden);

// A cell of the Breakdown table or just beside it, and what the user types there: values
// each column takes and values it refuses or that the save back must not read as numbers.
void RandomEntry(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& address,
                 std::string& text);

// A cell of a row of the Adjustments table and what the user types there: an amount, a
// period of the time range, a category or Unallocated or a text no list holds on either
// side, or nothing, which empties the cell. False while the table has no rows (the input
// row of an empty table is left to the commands that add rows).
bool RandomAdjustmentEntry(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& address,
                           std::string& text);

// A cell of a transaction table row (or the row below it) and what the user types there:
// mostly a text a cell keeps as text where a number or date belongs, or a formula.
void RandomTableEntry(const std::shared_ptr<platform::Worksheet>& ws, std::mt19937& rng, std::string& address,
                      std::string& text);

}  // namespace velmora
