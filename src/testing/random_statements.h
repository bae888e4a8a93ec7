// Bank statement files that a random user of the property test loads, made from the same
// generator as the rest of its answers: OFX in its SGML and XML forms and QIF, with a
// handful of transactions dated mostly inside the book's time range, amounts with cents,
// payees and memos that look like formulas, numbers or dates or hold quotes and letters
// beyond ASCII, an account that is now one of the book's and now a new one, a balance, in
// XML now and then a transaction without a FITID's text; now and then a statement loaded
// before, and now and then a file that is malformed (cut off,
// the wrong header, a value that does not read), which the command must refuse.
//
// A file is named after a digest of its bytes, so the same choices on the same book give
// the same file under the same name: a command run again after its Undo reads what it
// read the first time, and a sequence printed as a velmora script names the files it
// needs (Listing gives their text).
//
// The helpers that answer the import's own dialogs (FillImportDialog) live here too, so
// that the random user reaches every way through them: an existing account, a new one, a
// statement ignored, the sign changed, a cancel at each stage.
//
// Not thread-safe.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/user_action.h"

namespace velmora {

// A number in 0..n-1 from the random user (recorded, so that a replay gives it again).
using PickFunction = std::function<int(int)>;

class RandomStatements {
 public:
  // Files are written into `folder` (a path ending with "/").
  explicit RandomStatements(std::string folder) : folder_(std::move(folder)) {}

  // A new step of the sequence begins: the files made before it may be loaded again. A
  // replay of the same step does not call it, so that it picks from the same files.
  void BeginStep() { available_ = order_.size(); }

  // Makes a statement file for the active book (or picks one made in an earlier step),
  // writes it and returns its name.
  std::string Choose(const PickFunction& pick);
  // The loads of a step after the book's old months were cut: half of them take a file made
  // before, whose transactions reach back into those months; the others a new one, some of
  // whose transactions are dated before the book's first month.
  void ReachBack(bool reach_back) { reach_back_ = reach_back; }

  std::string Path(const std::string& name) const { return folder_ + name; }
  // Whether the file was made malformed, so that the command must refuse it.
  bool Malformed(const std::string& name) const;
  // The files as lines of a failure report: each name, then its text line by line, bytes
  // outside printable ASCII written as \xNN.
  std::vector<std::string> Listing(const std::vector<std::string>& names) const;

 private:
  struct File {
    std::string text;
    bool malformed = false;
  };
  std::string Make(const PickFunction& pick, bool& malformed, std::string& extension);

  std::string folder_;
  std::map<std::string, File> files_;
  std::vector<std::string> order_;  // names in the order first made
  size_t available_ = 0;
  bool reach_back_ = false;
};

// Answers the dialogs that only the import shows, or the account dialog it opens for a new
// account: a few actions and OK or Cancel into `actions`. False for any other form, which
// the caller answers in its general way.
bool FillImportDialog(platform::Form& form, std::vector<platform::UserAction>& actions, const PickFunction& pick);

}  // namespace velmora
