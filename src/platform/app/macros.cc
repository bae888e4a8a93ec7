// Macros, keys and the Undo entry of the Application.
#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

#include "platform/app/application.h"
#include "platform/app/keys.h"
#include "platform/sheets/external_links.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

// Macro names are matched without regard to case, by this lower-casing.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "'Book Name'!Macro" -> ("Book Name", "Macro"); "Book.xlsm!M" -> ("Book.xlsm", "M");
// "Macro" -> ("", "Macro").
std::pair<std::string, std::string> SplitMacroName(const std::string& text) {
  // Inside quotes, a doubled quote stands for one quote, so "'It''s'!M" gives ("It's", "M"). A
  // quoted book that is not followed by "!" leaves the whole text as the macro name.
  if (!text.empty() && text[0] == '\'') {
    std::string book;
    size_t i = 1;
    while (i < text.size()) {
      if (text[i] == '\'') {
        if (i + 1 < text.size() && text[i + 1] == '\'') {
          book += '\'';
          i += 2;
          continue;
        }
        break;
      }
      book += text[i++];
    }
    if (i + 1 < text.size() && text[i + 1] == '!') return {book, text.substr(i + 2)};
    return {"", text};
  }
  // Unquoted text splits at its first "!".
  size_t bang = text.find('!');
  if (bang == std::string::npos) return {"", text};
  return {text.substr(0, bang), text.substr(bang + 1)};
}

}  // namespace

// Always quotes the book and doubles any quote in it, so SplitMacroName reads the result back:
// "It's" and "M" give "'It''s'!M".
std::string QualifiedMacroName(const std::string& book, const std::string& macro) {
  std::string out = "'";
  for (char c : book) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'!" + macro;
}

// A later registration under the same name, in any letter case, replaces the earlier one for that
// book.
void Application::RegisterMacro(Workbook& book, const std::string& name, Macro macro) {
  macros_[&book][Lower(name)] = std::move(macro);
}

bool Application::HasMacro(Workbook& book, const std::string& name) const {
  auto found = macros_.find(&book);
  return found != macros_.end() && found->second.count(Lower(name)) != 0;
}

void Application::SetMacrosEnabled(Workbook& book, bool enabled) { book_macros_enabled_[&book] = enabled; }

// A book switched off on its own is never allowed. Switching a book on does not enable it, though:
// add-ins run regardless of the global flag, and any other book follows the global flag.
bool Application::MacroAllowed(Workbook& book) const {
  auto own = book_macros_enabled_.find(&book);
  if (own != book_macros_enabled_.end() && !own->second) return false;
  return book.IsAddin() || macros_enabled_;
}

// A name with a book searches only that book. Otherwise the search goes through ThisWorkbook, the
// active book, the open books and then the add-ins, and the first book holding the name wins.
Variant Application::Run(const std::string& macro, const std::vector<Variant>& args) {
  const std::pair<std::string, std::string> split = SplitMacroName(macro);
  const std::string& book_name = split.first;
  const std::string& name = split.second;
  // This always throws; the Variant return type lets callers write `return fail();`.
  auto fail = [&]() -> Variant {
    throw HostError(kErrObjectModel, "Cannot run the macro '" + macro +
                                         "'. The macro may not be available in this workbook or all macros may be "
                                         "disabled.");
  };
  // A module-qualified name ("Module1.Macro") is found by its procedure name too.
  auto find_in = [&](Workbook& book) -> const Macro* {
    auto table = macros_.find(&book);
    if (table == macros_.end()) return nullptr;
    auto found = table->second.find(Lower(name));
    if (found == table->second.end()) {
      // Example: "Module1.Macro" is looked up as "macro" after its full name misses.
      size_t dot = name.rfind('.');
      if (dot != std::string::npos) found = table->second.find(Lower(name.substr(dot + 1)));
    }
    return found == table->second.end() ? nullptr : &found->second;
  };

  std::shared_ptr<Workbook> book;
  const Macro* found = nullptr;
  if (!book_name.empty()) {
    book = FindWorkbook(book_name);
    if (book) found = find_in(*book);
  } else {
    std::vector<std::shared_ptr<Workbook>> order;
    if (std::shared_ptr<Workbook> self = ThisWorkbook()) order.push_back(self);
    if (std::shared_ptr<Workbook> active = ActiveWorkbook()) order.push_back(active);
    order.insert(order.end(), books_.begin(), books_.end());
    order.insert(order.end(), addins_.begin(), addins_.end());
    for (const auto& candidate : order) {
      if ((found = find_in(*candidate)) != nullptr) {
        book = candidate;
        break;
      }
    }
  }
  // `book` is set whenever `found` is, so MacroAllowed is only reached with a book.
  if (!found || !MacroAllowed(*book)) return fail();

  Macro call = *found;  // the table may change while the macro runs
  // The running-book stack and the depth are both restored before any exception passes on, so a
  // failing macro leaves the nesting as it found it.
  running_.push_back(book);
  ++call_depth_;
  Variant result;
  try {
    result = call(args);
  } catch (...) {
    running_.pop_back();
    --call_depth_;
    throw;
  }
  running_.pop_back();
  --call_depth_;
  // Keys sent by SendKeys while macros run are only pressed after the outermost Run returns
  // normally.
  if (call_depth_ == 0) DrainKeys();
  return result;
}

// Empty names and names that already carry "!" pass through unchanged. Otherwise "M", called from
// "Book.xlsm", becomes "'Book.xlsm'!M". With no ThisWorkbook, the name stays bare.
std::string Application::Qualify(const std::string& procedure) const {
  if (procedure.empty() || procedure.find('!') != std::string::npos) return procedure;
  std::shared_ptr<Workbook> self = ThisWorkbook();
  return self ? QualifiedMacroName(self->Name(), procedure) : procedure;
}

void Application::RunFromUser(const std::string& procedure) {
  // A macro run by the user clears the Undo entry, unless the macro records one itself through
  // OnUndo.
  undo_ = UndoState();
  Show("macro " + procedure);
  Run(procedure);
}

void Application::OnKey(const std::string& key, std::optional<std::string> procedure) {
  std::string canonical = CanonicalKey(key);
  // Without a procedure, the binding is removed. An empty procedure stays bound, and PressKey then
  // treats the key as disabled.
  if (!procedure) {
    key_bindings_.erase(canonical);
    return;
  }
  key_bindings_[canonical] = Qualify(*procedure);
}

std::optional<std::string> Application::KeyBinding(const std::string& key) const {
  // The query is put into canonical form too, so "^{delete}" finds the binding made for "^{DEL}".
  auto found = key_bindings_.find(CanonicalKey(key));
  if (found == key_bindings_.end()) return std::nullopt;
  return found->second;
}

void Application::SendKeys(const std::string& keys) {
  for (std::string& key : SplitKeys(keys)) key_queue_.push_back(std::move(key));
  // Inside a macro, the keys wait on the queue for Run to drain them.
  if (call_depth_ == 0) DrainKeys();
}

void Application::DrainKeys() {
  // A key pressed here can run a macro that sends more keys. Those keys join this same queue
  // instead of starting a second drain, and the loop below presses them in turn.
  if (draining_) return;
  draining_ = true;
  try {
    while (!key_queue_.empty()) {
      std::string key = key_queue_.front();
      key_queue_.pop_front();
      PressKey(key);
    }
  } catch (...) {
    draining_ = false;
    // After a failure the rest of the queue is dropped, and the flag is reset so a later SendKeys
    // starts fresh.
    key_queue_.clear();
    throw;
  }
  draining_ = false;
}

// Expects canonical text, since bindings are stored that way. A binding always takes precedence
// over the host's own action for the key.
void Application::PressKey(const std::string& key) {
  auto bound = key_bindings_.find(key);
  if (bound != key_bindings_.end()) {
    if (bound->second.empty()) {
      Show("key " + key + ": disabled");
      return;
    }
    Show("key " + key + ": " + bound->second);
    RunFromUser(bound->second);
    return;
  }
  NativeKey(key);
}

void Application::NativeKey(const std::string& key) {
  if (key == "~" || key == "{ENTER}") return UserEnter();
  if (key == "{ESC}") {
    Show("key " + key + ": copy mode ends");
    return EndCopyMode();
  }
  // Host actions accept both letter cases, even though bindings tell "^c" from "^C".
  if (key == "^c" || key == "^C" || key == "^{INSERT}") return UserCopy(false);
  if (key == "^x" || key == "^X" || key == "+{DEL}") return UserCopy(true);
  if (key == "^v" || key == "^V" || key == "+{INSERT}") return UserPaste();
  if (key == "{DEL}") return UserClear();
  if (key == "^z" || key == "^Z") return UserUndo();
  if (key == "{F9}") {
    Show("key {F9}: calculate");
    return Calculate();
  }
  if (key == "+{F11}") return UserInsertSheet();
  if (key == "^n" || key == "^N") return UserNewWorkbook();
  Show("key " + key + ": no action in the host model");
}

// ---------------------------------------------------------------- Undo and Repeat

void Application::OnUndo(const std::string& text, const std::string& procedure) {
  // The previous entry is always dropped. When both text and procedure are empty, no new entry is
  // made and UndoCaption reports "Can't Undo".
  undo_ = UndoState();
  if (text.empty() && procedure.empty()) return;
  undo_.kind = UndoState::Kind::kMacro;
  undo_.caption = text;
  undo_.procedure = Qualify(procedure);
  if (std::shared_ptr<Worksheet> sheet = ActiveSheet()) {
    undo_.registered_on = sheet->Book().Name() + "!" + sheet->Name();
    undo_.registered_book = sheet->Parent();
  }
}

void Application::OnRepeat(const std::string& text, const std::string& procedure) {
  repeat_caption_ = text;
  repeat_procedure_ = procedure.empty() ? "" : Qualify(procedure);
}

std::string Application::UndoCaption() const {
  return undo_.kind == UndoState::Kind::kNone ? "Can't Undo" : undo_.caption;
}

std::string Application::RepeatCaption() const { return repeat_caption_.empty() ? "Can't Repeat" : repeat_caption_; }

// Validations and hyperlinks are copied for the whole sheet, not only for the given areas.
Application::UndoState::SheetPart Application::RecordSheetPart(Worksheet& sheet, const std::vector<Area>& areas,
                                                               bool keep_formats) const {
  UndoState::SheetPart state;
  state.sheet = sheet.shared_from_this();
  state.areas = areas;
  // Only the cells that exist: an undo of a change to a whole sheet keeps what the sheet
  // held, not a block of every position it spans.
  for (const Area& area : areas) {
    std::vector<Worksheet::HeldCell> held = sheet.HeldCellsIn(area);
    state.held.insert(state.held.end(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
  }
  state.formats = keep_formats;
  state.validations = sheet.validations_;
  state.hyperlinks = sheet.hyperlinks_;
  return state;
}

bool Application::UndoState::OnDeletedSheet() const {
  if (move && (move->Source().Parent()->IsDeleted() || move->Destination().Parent()->IsDeleted())) return true;
  if (inserted && inserted->IsDeleted()) return true;
  if (sort && sort->Sheet().IsDeleted()) return true;
  return std::any_of(parts.begin(), parts.end(), [](const SheetPart& part) { return part.sheet->IsDeleted(); });
}

// True when the book registered the entry, or when the entry touches a sheet of that book that
// still exists.
bool Application::UndoState::Reaches(const Workbook& book) const {
  const auto on = [&](const Worksheet& sheet) { return !sheet.IsDeleted() && sheet.Parent().get() == &book; };
  if (registered_book.lock().get() == &book) return true;
  if (move && (on(*move->Source().Parent()) || on(*move->Destination().Parent()))) return true;
  if (inserted && on(*inserted)) return true;
  if (sort && on(sort->Sheet())) return true;
  return std::any_of(parts.begin(), parts.end(), [&](const SheetPart& part) { return on(*part.sheet); });
}

void Application::ForgetUndoOf(const Workbook& book) {
  // An entry that reaches the book is dropped whole.
  if (undo_.Reaches(book)) undo_ = UndoState();
}

void Application::UserUndo() {
  // The entry is taken out before it runs, so Undo is one level deep: a second Undo finds nothing
  // unless the put-back records a new entry.
  UndoState entry = std::move(undo_);
  undo_ = UndoState();
  switch (entry.kind) {
    case UndoState::Kind::kNone: Show("undo: nothing to undo"); return;
    case UndoState::Kind::kMacro:
      Show("undo: " + entry.caption);
      RunFromUser(entry.procedure);
      return;
    case UndoState::Kind::kNative: {
      Show("undo: " + entry.caption);
      // An entry holds one kind of change, checked in this order: an inserted sheet, a move, a
      // sort, then plain sheet parts.
      if (entry.inserted) {
        if (entry.inserted->IsDeleted()) return;  // the user deleted it already
        // The sheet active before comes back first, as the one the user leaves the
        // inserted sheet for; then the inserted sheet goes.
        std::shared_ptr<Worksheet> before = entry.active_before.lock();
        if (before && !before->IsDeleted() && before->Visible() == SheetVisibility::Visible) Activate(*before);
        entry.inserted->Delete();
        return;
      }
      if (entry.move) {
        {
          // The batch closes before the change events are raised. Events go to the destination
          // first, then the source.
          ChangeBatch batch(*this);
          entry.move->PutBack();
        }
        RaiseSheetChange(entry.move->Destination().Sheet(), entry.move->Destination());
        RaiseSheetChange(entry.move->Source().Sheet(), entry.move->Source());
        return;
      }
      if (entry.sort) {
        {
          ChangeBatch batch(*this);
          entry.sort->PutBack();
        }
        Worksheet& sheet = entry.sort->Sheet();
        RaiseSheetChange(sheet, sheet.RangeOf(entry.sort->Rows()));
        return;
      }
      for (const auto& [sheet, areas] : PutBack(entry)) RaiseSheetChange(*sheet, sheet->RangeOf(areas));
      return;
    }
  }
}

// The entry is recorded before the change runs, so a change that fails part way is taken back from
// that entry and the earlier entry returns. When recording itself fails, nothing is put back.
void Application::MakeUndoableChange(const std::string& caption, Worksheet& sheet, const std::vector<Area>& areas,
                                     const std::function<void()>& change, bool keep_formats) {
  UndoState earlier = std::exchange(undo_, UndoState());
  bool recorded = false;
  try {
    UndoState state;
    state.kind = UndoState::Kind::kNative;
    state.caption = caption;
    state.parts.push_back(RecordSheetPart(sheet, areas, keep_formats));
    undo_ = std::move(state);
    recorded = true;
    change();
  } catch (...) {
    const UndoState made = std::exchange(undo_, std::move(earlier));
    // The change's own error is the one to report, whatever taking it back meets.
    if (recorded) try {
        PutBack(made);
      } catch (...) {
      }
    throw;
  }
}

template <typename Change>
void Application::MakeUndoable(const std::string& caption, const std::shared_ptr<Change>& change,
                               std::shared_ptr<Change> UndoState::*kept) {
  // Here the entry is only filled in after Make succeeds, and Undo stays empty while Make runs.
  // `kept` picks the entry's move slot or sort slot.
  UndoState earlier = std::exchange(undo_, UndoState());
  try {
    ChangeBatch batch(*this);
    change->Make();  // puts itself back when it fails part way
  } catch (...) {
    undo_ = std::move(earlier);
    throw;
  }
  undo_.kind = UndoState::Kind::kNative;
  undo_.caption = caption;
  undo_.*kept = change;
}
template void Application::MakeUndoable(const std::string&, const std::shared_ptr<CellMove>&,
                                        std::shared_ptr<CellMove> UndoState::*);
template void Application::MakeUndoable(const std::string&, const std::shared_ptr<RowSort>&,
                                        std::shared_ptr<RowSort> UndoState::*);

std::vector<std::pair<std::shared_ptr<Worksheet>, std::vector<Area>>> Application::PutBack(const UndoState& entry) {
  std::vector<std::pair<std::shared_ptr<Worksheet>, std::vector<Area>>> put_back;
  // Every part is put back even if an earlier one fails. Afterwards the first error is rethrown,
  // once the batch has been left.
  std::exception_ptr first;
  ChangeBatch batch(*this);
  for (const UndoState::SheetPart& part : entry.parts) {
    try {
      put_back.emplace_back(part.sheet, PutBackPart(part));
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  return put_back;
}

std::vector<Area> Application::PutBackPart(const UndoState::SheetPart& part) {
  // Undo puts back what the sheet held whatever its protection (the change may have
  // locked the cells it wrote), the format an entry implied with it, as the host's Undo
  // puts the cell back whole (also on a protected sheet, where the user could not format it).
  part.sheet->PutBackAsHeld(part.areas, part.held, part.formats);
  // The sheet's validation rules and hyperlinks as the change found them, where they
  // differ now (a paste gives the cells it writes the source's rules).
  Worksheet& sheet = *part.sheet;
  // Rules are compared in order, with the recorded ones rendered afresh, so the same rules in a
  // different order count as different and are restored.
  const auto same_rules = [&] {
    const std::vector<ValidationEntry> now = sheet.Validations();
    if (now.size() != part.validations.size()) return false;
    for (size_t i = 0; i < now.size(); ++i) {
      const ValidationEntry then = sheet.Render(part.validations[i]);
      if (now[i].areas != then.areas || now[i].rule != then.rule) return false;
    }
    return true;
  };
  // Restoring happens only on a difference, so NotifySettings fires only when something actually
  // comes back.
  if (!same_rules() || sheet.hyperlinks_ != part.hyperlinks) {
    sheet.validations_ = part.validations;
    sheet.hyperlinks_ = part.hyperlinks;
    sheet.NotifySettings();
  }
  // Returns the recorded areas, which UserUndo raises change events for.
  return part.areas;
}

}  // namespace platform
