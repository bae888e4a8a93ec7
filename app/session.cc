/*
 * Runs one typed command line as user gestures on the host application and writes what the host
 * showed to the output stream. Execute splits the line, finds the verb either among the gestures
 * (each with its argument counts, its usage and a lambda that calls UserGestures) or among the
 * informational commands, and runs checks of its own first, so that a mistyped cell, sheet, book
 * or command reads as a user's slip and not as a host error. Each gesture's GestureResult goes
 * through Show, and a run-time error in it becomes CommandStopped. Host errors and other
 * exceptions become SessionError, and running out of memory is reported and the session goes on.
 */
#include "session.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <set>

#include <fmt/core.h>

#include "console_driver.h"
#include "platform/formula/reference.h"
#include "platform/office/builtin_controls.h"
#include "platform/sheets/autofilter.h"
#include "platform/values/host_error.h"
#include "sheet_printer.h"
#include "terminal_text.h"

namespace velmora_app {
namespace {

using platform::GestureResult;
using Words = std::vector<std::string>;

// The counts exclude the verb in words[0], so words must not be empty; Execute returns on an empty
// line before any call. For example, "type E11" has one argument against a least of 2 and throws
// with the usage.
void NeedArguments(const Words& words, size_t least, size_t most, const char* usage) {
  if (words.size() - 1 < least || words.size() - 1 > most) {
    throw SessionError(fmt::format("usage: {}", usage));
  }
}

// Drops every '&', so "&File" and "Fi&le" both match the typed "File", as the menus show captions
// without the accelerator mark.
std::string WithoutAccelerator(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c != '&') out += c;
  return out;
}

// The default branch covers every visibility other than Visible and Hidden. The visible case gives
// an empty suffix, so ListSheets adds nothing for it.
const char* VisibilityName(platform::SheetVisibility visibility) {
  switch (visibility) {
    case platform::SheetVisibility::Visible: return "";
    case platform::SheetVisibility::Hidden: return " (hidden)";
    default: return " (very hidden)";
  }
}

}  // namespace

namespace {

// The commands as "help" lists them: what the user types, what it does, an example.
struct CommandHelp {
  const char* usage;
  const char* does;
  const char* example;
};

// The order here is the order "help" lists. CommandNames takes the verbs from these usages for the
// "did you mean" suggestions.
const CommandHelp kCommands[] = {
    {"open PATH", "opens a workbook file", "open \"My Accounts.xlsm\""},
    {"new TEMPLATE", "a new book from a template in the add-in folder", "new \"Accounts Book.xltm\""},
    {"book NAME", "switches to an open workbook", "book \"My Accounts.xlsm\""},
    {"sheet NAME", "switches to a sheet of the active book", "sheet \"Balance Sheet\""},
    {"select ADDRESS", "selects cells of the active sheet", "select B11:B12"},
    {"type ADDRESS TEXT", "types into a cell and presses Enter", "type E11 -84.20"},
    {"double-click ADDRESS", "double-clicks a cell", "double-click A5"},
    {"right-click ADDRESS", "right-clicks a cell and shows its menu", "right-click B2"},
    {"click BAR CAPTION...", "clicks a toolbar control, down into its menus", "click \"Velmora Accounts\" About"},
    {"ribbon ID", "clicks a Ribbon button (one in a menu once the menu was opened)", "ribbon rxAddAccount"},
    {"menu ID", "opens a Ribbon menu and lists its entries", "menu rxMenuSheet"},
    {"ribbon-show", "lists the Ribbon's controls as shown", "ribbon-show"},
    {"paste-text TEXT", "another program copies TEXT (\\t, \\n) and it is pasted", "paste-text \"12.5\\t2026 Jan\""},
    {"builtin IDMSO", "runs a built-in Ribbon command (SheetInsert: a new sheet; FileNew: a new book)", "builtin Copy"},
    {"key KEY", "presses a key as OnKey writes it (+{F11}: a new sheet; ^n: a new book)", "key ^c"},
    {"undo", "the host's Undo, one step: the last typing, paste, cut or command", "undo"},
    {"recalc", "recalculates (F9)", "recalc"},
    {"save", "saves the active book into its file (a new book asks for a name)", "save"},
    {"save-as", "saves the active book under a name it asks for", "save-as"},
    {"close", "closes the active book, asking about its changes", "close"},
    {"printout", "prints the active sheet", "printout"},
    {"filter FIELD [CRITERION]", "picks a criterion in an AutoFilter column, by number or letter (none: all)",
     "filter G Lunch"},
    {"print [BOOK] [SHEET]", "shows a sheet's cells as the host displays them", "print \"Balance Sheet\""},
    {"books", "lists the open workbooks and add-ins", "books"},
    {"sheets", "lists the active book's sheets", "sheets"},
    {"toolbar BAR", "lists a command bar's controls", "toolbar \"Velmora Accounts\""},
    {"echo TEXT", "writes the text", "echo Done"},
    {"help", "lists these commands", "help"},
    {"quit", "ends the session, asking about each changed book", "quit"},
};

// The verb is the usage up to its first blank: "click BAR CAPTION..." gives "click". A usage with
// no blank, such as "undo", is kept whole, because find returns npos and substr then takes the
// rest.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandHelp& command : kCommands) {
    const std::string usage = command.usage;
    names.push_back(usage.substr(0, usage.find(' ')));
  }
  return names;
}

}  // namespace

std::string Session::Usage() {
  // Each usage is padded to 26 columns, so the descriptions line up in one column.
  std::string text = "commands (a word with blanks goes in double quotes):\n";
  for (const CommandHelp& command : kCommands) {
    text += fmt::format("  {:<26} {}; e.g. {}\n", command.usage, command.does, command.example);
  }
  return text;
}

void Session::Show(const GestureResult& result) {
  // A run-time error is among the lines shown already; it says why the host stopped.
  for (const std::string& line : result.shown) out_ << "  " << WithLocalPaths(Visible(line)) << "\n";
  // A gesture an add-in's event cancelled is reported as such. Otherwise an unfinished gesture
  // with no error gets a note, because its error, if it had one, is already among the shown lines.
  if (result.cancelled_by_event) {
    out_ << "  (the add-in handled it)\n";
  } else if (!result.done && result.error.empty()) {
    out_ << "  (the host did not carry it out)\n";
  }
}

std::string Session::TemplatePath(const std::string& name) const {
  // An absolute path is used as given. Otherwise the name is joined to the add-in folder, so
  // "Accounts Book.xltm" becomes that folder plus the file name.
  if (std::filesystem::path(name).is_absolute()) return name;
  return (std::filesystem::path(addin_folder_) / name).string();
}

namespace {

// This is thrown when the word is neither a short number nor a column's letters.
constexpr const char* kFilterFieldUsage =
    "filter FIELD: the column of the AutoFilter, counted from 1, or its letter as print shows it";

// The column of the AutoFilter a `filter` line names: its number within the filter,
// counted from 1, or the sheet's column letters as `print` shows them ("G"). Letters of a
// column the sheet's AutoFilter does not cover give 0, which the host refuses as it
// refuses a number beyond the filter.
int FilterField(const std::string& word, const platform::Worksheet* sheet) {
  // At most five digits keeps stoi within int ("99999"). The empty-word test is needed because
  // all_of holds for an empty string.
  const bool digits = std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!word.empty() && word.size() <= 5 && digits) return std::stoi(word);
  const int column = platform::ColumnNumber(word);
  if (column == 0) throw SessionError(kFilterFieldUsage);
  const platform::AutoFilterState* filter = sheet != nullptr ? sheet->AutoFilter() : nullptr;
  // Example: with the filter over C:H (left 3, right 8), "G" is column 7 and gives field 7 - 3 + 1
  // = 5. "B" is left of the range and gives 0.
  if (filter == nullptr || column < filter->range.left || column > filter->range.right) return 0;
  return column - filter->range.left + 1;
}

// A value as the `filter` line takes it: in double quotes when it has a blank, a comma or
// a quote.
std::string AsFilterWord(const std::string& value) {
  // Example: `Tea, hot` becomes `"Tea, hot"`, and a quote inside the value becomes \" so that
  // SplitWords reads the word back whole.
  if (value.find_first_of(" \t,\"") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  return quoted + "\"";
}

// Why a criterion that would hide every row is refused: what the column's drop-down
// offers instead, the first twenty of it.
std::string NotOffered(const platform::Worksheet& sheet, int field, const std::string& criterion) {
  // With 25 distinct values, the first 20 are listed and then an ellipsis. An empty value is shown
  // as (Blanks), as the drop-down names it.
  constexpr size_t kListed = 20;
  const std::vector<std::string> values = sheet.AutoFilterValues(field);
  std::string offered;
  for (size_t i = 0; i < values.size() && i < kListed; ++i)
    offered += (i > 0 ? ", " : "") + (values[i].empty() ? std::string("(Blanks)") : AsFilterWord(values[i]));
  if (values.size() > kListed) offered += ", \u2026";
  return fmt::format("no value of column {} matches \"{}\"; its drop-down offers {}",
                     platform::AutoFilterColumnName(sheet, field), criterion, values.empty() ? "nothing" : offered);
}

// A built-in command the host does not know is a slip of the user's, refused as a mistyped
// command is; one it knows but does not carry out is left to the host, which says so.
void CheckBuiltInCommand(const std::string& id_mso) {
  // The nearest known name, if ClosestName finds one, is added as a suggestion to the refusal.
  if (platform::IsBuiltInCommand(id_mso)) return;
  std::vector<std::string> names;
  for (std::string_view name : platform::BuiltInCommandNames()) names.emplace_back(name);
  const std::optional<std::string> meant = ClosestName(id_mso, names);
  throw SessionError(fmt::format("the host has no built-in command \"{}\"{}", id_mso,
                                 meant ? "; did you mean \"" + *meant + "\"?" : ""));
}

// What a command was doing, for the message when memory runs out: "There is not enough
// memory to copy the selection."
std::string MemoryTask(const Words& words) {
  // Only the clipboard and clearing commands reached by builtin or key have their own wording
  // here. Any other command line is described by its words.
  static const std::map<std::string, std::string> kTasks = {
      {"Copy", "copy the selection"},
      {"^c", "copy the selection"},
      {"Cut", "cut the selection"},
      {"^x", "cut the selection"},
      {"Paste", "paste"},
      {"^v", "paste"},
      {"ClearContents", "clear the selection"},
      {"{DEL}", "clear the selection"},
  };
  const std::string& verb = words[0];
  const std::string argument = words.size() > 1 ? words[1] : "";
  if (verb == "open") return fmt::format("open '{}'", argument);
  if (verb == "new") return fmt::format("make a book from '{}'", argument);
  if (verb == "print") return "print the sheet";
  if (verb == "save" || verb == "save-as") return "save the book";
  if (verb == "builtin" || verb == "key")
    if (auto task = kTasks.find(argument); task != kTasks.end()) return task->second;
  // Example: "type A1 x" under low memory reads "carry out" followed by the command's words from
  // the verb on.
  return fmt::format("carry out \"{}\"", RestOfLine(words, 0));
}

}  // namespace

void Session::Execute(const std::string& line) {
  Words words;
  try {
    // SplitWords reports an unclosed quote or a similar malformed line as invalid_argument, which
    // becomes an ordinary SessionError here.
    words = SplitWords(line);
  } catch (const std::invalid_argument& error) {
    throw SessionError(error.what());
  }
  // Only the first word is tested, so "#note" and "# note" are both skipped.
  if (words.empty() || words[0].starts_with("#")) return;
  const std::string& verb = words[0];
  using Gesture = std::function<GestureResult()>;
  // Gestures with their argument counts; informational commands below.
  const std::map<std::string, std::pair<std::pair<size_t, size_t>, std::pair<const char*, Gesture>>> kGestures = {
      {"open", {{1, 1}, {"open PATH", [&] { return user_.Open(words[1]); }}}},
      {"new", {{1, 1}, {"new TEMPLATE", [&] { return user_.NewFromTemplate(TemplatePath(words[1])); }}}},
      {"book", {{1, 1}, {"book NAME", [&] { return user_.ActivateWorkbook(words[1]); }}}},
      {"sheet", {{1, 1}, {"sheet NAME", [&] { return user_.ActivateSheet(words[1]); }}}},
      {"select", {{1, 1}, {"select ADDRESS", [&] { return user_.SelectRange(words[1]); }}}},
      {"type", {{2, 99}, {"type ADDRESS TEXT", [&] { return user_.TypeInto(words[1], RestOfLine(words, 2)); }}}},
      {"double-click", {{1, 1}, {"double-click ADDRESS", [&] { return user_.DoubleClick(words[1]); }}}},
      {"right-click", {{1, 1}, {"right-click ADDRESS", [&] { return user_.RightClick(words[1]); }}}},
      {"click", {{2, 9}, {"click BAR CAPTION [CAPTION...]", [&] { return ClickPath(words); }}}},
      {"paste-text", {{1, 99}, {"paste-text TEXT", [&] { return PasteText(RestOfLine(words, 1)); }}}},
      {"ribbon", {{1, 1}, {"ribbon ID", [&] { return user_.ClickRibbonButton(words[1]); }}}},
      {"builtin", {{1, 1}, {"builtin IDMSO", [&] { return user_.ExecuteRibbonCommand(words[1]); }}}},
      {"key", {{1, 1}, {"key KEY", [&] { return user_.PressKey(words[1]); }}}},
      {"undo", {{0, 0}, {"undo", [&] { return user_.Undo(); }}}},
      {"recalc", {{0, 0}, {"recalc", [&] { return user_.Recalculate(); }}}},
      {"save", {{0, 0}, {"save", [&] { return user_.Save(); }}}},
      {"save-as", {{0, 0}, {"save-as", [&] { return user_.SaveAs(); }}}},
      {"close", {{0, 0}, {"close", [&] { return user_.Close(); }}}},
      {"printout", {{0, 0}, {"printout", [&] { return user_.Print(); }}}},
      {"filter", {{1, 99}, {"filter FIELD [CRITERION]", [&] { return Filter(words); }}}},
  };
  // What the user names must exist before the host is asked, so that a slip reads as such.
  static const std::set<std::string> kCellVerbs = {"select", "type", "double-click", "right-click"};
  // The desktop greys these out while no book is open.
  static const std::set<std::string> kBookVerbs = {"save", "save-as", "close", "printout", "filter"};
  // The order of the handlers matters. SessionError and CommandStopped are rethrown unchanged
  // before the std::exception handler, which would otherwise wrap them as "it failed".
  try {
    // The gesture map is built on each call, because its lambdas capture this call's words by
    // reference. For the same reason it cannot be static.
    if (auto gesture = kGestures.find(verb); gesture != kGestures.end()) {
      // counts holds the least and most argument numbers. body holds the usage text and the
      // gesture to run.
      const auto& [counts, body] = gesture->second;
      NeedArguments(words, counts.first, counts.second, body.first);
      // Cell verbs always have words[1] here, because NeedArguments demanded at least one argument
      // for each of them.
      if (kCellVerbs.count(verb)) CheckCell(words[1]);
      // Only filter needs an active sheet; the others need only an active book. Both failures give
      // the message "no sheet is active".
      if (kBookVerbs.count(verb)) CheckActiveBook(verb == "filter");
      if (verb == "sheet") CheckSheet(words[1]);
      if (verb == "builtin") CheckBuiltInCommand(words[1]);
      if (verb == "book" && !app_.FindWorkbook(words[1])) {
        throw SessionError(fmt::format("no open workbook '{}'", words[1]));
      }
      // Every check above ran first, so the host is asked only when the things the user named
      // exist.
      const GestureResult result = body.second();
      // What the host showed is written before CommandStopped is thrown, so the error follows its
      // own output.
      Show(result);
      if (!result.error.empty()) {
        throw CommandStopped(
            fmt::format("the command stopped at run-time error {}", WithLocalPaths(Visible(result.error))));
      }
    } else if (verb == "print") {
      NeedArguments(words, 0, 2, "print [BOOK] [SHEET]");
      Print(words);
    } else if (verb == "books") {
      ListBooks();
    } else if (verb == "sheets") {
      ListSheets();
    } else if (verb == "toolbar") {
      NeedArguments(words, 1, 1, "toolbar BAR");
      ListToolbar(words[1]);
    } else if (verb == "ribbon-show") {
      ShowRibbon();
    } else if (verb == "menu") {
      NeedArguments(words, 1, 1, "menu ID");
      OpenMenu(words[1]);
    } else if (verb == "help") {
      out_ << Usage();
    } else if (verb == "quit" || verb == "exit") {
      NeedArguments(words, 0, 0, "quit");
      Quit();
    } else if (verb == "echo") {
      out_ << RestOfLine(words, 1) << "\n";
    } else {
      const std::optional<std::string> meant = ClosestName(verb, CommandNames());
      throw SessionError(fmt::format("unknown command \"{}\"{}", verb,
                                     meant ? "; did you mean \"" + *meant + "\"?" : " (\"help\" lists the commands)"));
    }
  } catch (const platform::HostError& error) {
    // The host's error number is kept in the message next to its text.
    throw SessionError(fmt::format("the host refused it: {} (error {})", WithLocalPaths(error.what()), error.Number()));
  } catch (const SessionError&) {
    throw;
  } catch (const std::bad_alloc&) {
    // What was being done is given up, and what it took is free again: the session goes on.
    out_ << "  There is not enough memory to " << MemoryTask(words) << ".\n";
  } catch (const std::exception& error) {
    // Any other library failure, such as an out-of-range index inside a gesture, ends the command
    // as a SessionError.
    throw SessionError(fmt::format("it failed: {}", error.what()));
  }
}

bool Session::Quit() {
  // With no book open there is nothing to ask about, so the session ends without calling the host.
  if (app_.WorkbookCount() == 0) return ended_ = true;
  // The argument is the opposite of discard_unsaved_: with discarding on, changed books close
  // without a question.
  const GestureResult result = user_.Quit(!discard_unsaved_);
  Show(result);
  // A cancel answer to a save question leaves done false, so the session stays open.
  ended_ = result.done;
  return ended_;
}

void Session::CheckCell(const std::string& address) {
  std::shared_ptr<platform::Worksheet> sheet = app_.ActiveSheet();
  if (!sheet) throw SessionError("no sheet is active");
  try {
    // The range is built only to test the address, and the result is discarded. Any exception from
    // parsing becomes a message that names the sheet.
    sheet->GetRange(address);
  } catch (const std::exception&) {
    throw SessionError(fmt::format("no cell '{}' on the sheet '{}'", address, sheet->Name()));
  }
}

void Session::CheckActiveBook(bool needs_sheet) {
  // Both branches share one message, as the header describes.
  if (needs_sheet ? !app_.ActiveSheet() : !app_.ActiveWorkbook()) throw SessionError("no sheet is active");
}

void Session::CheckSheet(const std::string& name) {
  std::shared_ptr<platform::Workbook> book = app_.ActiveWorkbook();
  if (!book) throw SessionError("no workbook is open");
  std::shared_ptr<platform::Worksheet> sheet = book->FindWorksheet(name);
  if (!sheet) throw SessionError(fmt::format("no sheet '{}' in '{}'", name, book->Name()));
  // The host offers only the sheets shown; `print` still shows a hidden one.
  if (sheet->Visible() != platform::SheetVisibility::Visible)
    throw SessionError(fmt::format("the sheet '{}' of '{}' is hidden", name, book->Name()));
}

GestureResult Session::ClickPath(const Words& words) {
  std::shared_ptr<platform::CommandBar> bar;
  try {
    // Item may throw or return null for an unknown name. Both cases fall through to the same "no
    // command bar" error.
    bar = app_.GetCommandBars().Item(words[1]);
  } catch (const std::exception&) {
  }
  if (!bar) throw SessionError(fmt::format("there is no command bar \"{}\"", words[1]));
  const platform::CommandBarControls* controls = &bar->Controls();
  std::string path = bar->Name();
  std::shared_ptr<platform::CommandBarControl> control;
  // Each caption after the bar's name is looked up among the visible controls of the current
  // level, and the first match wins. Example: "Velmora Accounts" Accounts "Add Account…" builds
  // the path "Velmora Accounts > Accounts > Add Account…".
  for (size_t i = 2; i < words.size(); ++i) {
    control = nullptr;
    for (const auto& candidate : *controls) {
      if (candidate->Visible() &&
          (candidate->Caption() == words[i] || WithoutAccelerator(candidate->Caption()) == words[i])) {
        control = candidate;
        break;
      }
    }
    if (!control) throw SessionError(fmt::format("\"{}\" has no control \"{}\"", path, words[i]));
    path += " > " + WithoutAccelerator(control->Caption());
    // Only the captions before the last must open a menu; the last one may be any control. At
    // least one caption is guaranteed by the counts, so control is set at the click below.
    if (i + 1 < words.size()) {
      if (!control->IsPopup()) throw SessionError(fmt::format("\"{}\" is no menu", path));
      controls = &control->Controls();
    }
  }
  return user_.ClickControl(*control);
}

GestureResult Session::PasteText(const std::string& text) {
  // "\t" separates cells and "\n" rows, as another program's copied table does.
  std::string copied;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only \t and \n are translated. Any other backslash, including one at the end of the text, is
    // copied as it stands.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == 'n')) {
      copied += text[++i] == 't' ? '\t' : '\n';
    } else {
      copied += text[i];
    }
  }
  GestureResult result = user_.CopyFromOtherProgram(copied);
  // If the copy failed or was not done, nothing is pasted, and the copy's own result is returned.
  if (!result.error.empty() || !result.done) return result;
  GestureResult paste = user_.PressKey("^v");
  // The copy's lines stay first and the paste's follow. The outcome fields then describe the paste
  // only.
  result.shown.insert(result.shown.end(), paste.shown.begin(), paste.shown.end());
  result.error = paste.error;
  result.done = paste.done;
  result.cancelled_by_event = paste.cancelled_by_event;
  return result;
}

GestureResult Session::Filter(const Words& words) {
  const std::shared_ptr<platform::Worksheet> sheet = app_.ActiveSheet();
  const int field = FilterField(words[1], sheet.get());
  const std::string criterion = words.size() > 2 ? RestOfLine(words, 2) : "";
  // The drop-down offers only what the column holds, so a criterion that would hide every
  // row is an answer not offered: refused before anything hides, with what is offered.
  const platform::AutoFilterState* filter = sheet ? sheet->AutoFilter() : nullptr;
  // The test needs a filter, a criterion and a field inside it. An empty criterion shows
  // everything, and a field of 0 or one beyond the filter is left to the host to refuse.
  if (filter != nullptr && !criterion.empty() && field >= 1 && field <= filter->range.Columns() &&
      !sheet->AutoFilterShowsAny(field, criterion)) {
    throw SessionError(NotOffered(*sheet, field, criterion));
  }
  return user_.SetAutoFilterCriterion(field, criterion);
}

void Session::Print(const Words& words) {
  std::shared_ptr<platform::Worksheet> sheet;
  // One word prints the active sheet. Two words name a sheet of the active book, and three words
  // name a book and its sheet, so words.back() is always the sheet. Hidden sheets are found too,
  // unlike with "sheet".
  if (words.size() == 1) {
    sheet = app_.ActiveSheet();
    if (!sheet) throw SessionError("no sheet is active");
  } else {
    auto book = words.size() == 3 ? app_.FindWorkbook(words[1]) : app_.ActiveWorkbook();
    if (!book) throw SessionError(words.size() == 3 ? "no open workbook \"" + words[1] + "\"" : "no workbook is open");
    sheet = book->FindWorksheet(words.back());
    if (!sheet) throw SessionError(fmt::format("\"{}\" has no sheet \"{}\"", book->Name(), words.back()));
  }
  PrintUsedRange(*sheet, out_);
}

void Session::ListBooks() {
  for (const auto& book : app_.Workbooks()) {
    // The flags follow the name in a fixed order: active, read-only, then changed when the book is
    // not saved.
    out_ << fmt::format("  {}{}{}{}\n", book->Name(), book == app_.ActiveWorkbook() ? " (active)" : "",
                        book->ReadOnly() ? " (read-only)" : "", book->Saved() ? "" : " (changed)");
  }
  // Add-ins are listed after the workbooks and carry no flags.
  for (const auto& addin : app_.Addins()) out_ << fmt::format("  {} (add-in)\n", addin->Name());
}

void Session::ListSheets() {
  auto book = app_.ActiveWorkbook();
  if (!book) throw SessionError("no workbook is open");
  out_ << "  " << book->Name() << "\n";
  for (const auto& sheet : book->Worksheets()) {
    // Name and code name are padded to 20 columns each. The trailing blanks this leaves on a
    // visible, inactive sheet are trimmed below.
    std::string line = fmt::format("    {:<20} {:<20}{}{}", sheet->Name(), sheet->CodeName(),
                                   VisibilityName(sheet->Visible()), sheet == app_.ActiveSheet() ? " (active)" : "");
    while (line.back() == ' ') line.pop_back();
    out_ << line << "\n";
  }
}

void Session::ListToolbar(const std::string& name) {
  // Unlike ClickPath, an exception from Item is left to Execute's handlers.
  auto bar = app_.GetCommandBars().Item(name);
  if (!bar) throw SessionError(fmt::format("there is no command bar \"{}\"", name));
  // The lambda is held in a std::function so that it can call itself for each submenu. A hidden
  // control is skipped together with everything under it.
  std::function<void(const platform::CommandBarControls&, int)> list = [&](const platform::CommandBarControls& controls,
                                                                           int depth) {
    for (const auto& control : controls) {
      if (!control->Visible()) continue;
      // The empty string padded to depth * 2 gives the indent: two blanks at the top level and
      // four in a submenu.
      out_ << fmt::format("  {:{}}{}{}\n", "", depth * 2, control->Caption(), control->Enabled() ? "" : " (disabled)");
      if (control->IsPopup()) list(control->Controls(), depth + 1);
    }
  };
  out_ << fmt::format("  {}{}\n", bar->Name(), bar->Visible() ? "" : " (hidden)");
  list(bar->Controls(), 1);
}

void Session::ShowRibbon() {
  platform::Ribbon* ribbon = app_.GetRibbon();
  // No Ribbon means the host is older than version 12, so there is nothing to show.
  if (!ribbon) throw SessionError("this host has no Ribbon (version 12 and later)");
  for (const std::string& id : ribbon->ControlIds()) {
    const platform::RibbonControlView view = ribbon->Control(id);
    // Entries of kind command or commands are left out. Only the displayed controls are listed.
    if (view.kind == "command" || view.kind == "commands") continue;
    std::string image = view.image.empty() ? "" : " image " + view.image;
    // A picture takes the place of a named image in the output.
    if (!view.picture.empty()) image = " (picture)";
    out_ << fmt::format("  {:<12} {:<22} \"{}\"{}{}{}{}\n", view.kind, view.id, view.label, image,
                        view.enabled ? "" : " (disabled)", view.visible ? "" : " (hidden)",
                        view.enabled && view.visible && !view.reachable ? " (in a disabled or hidden menu)" : "");
  }
}

void Session::OpenMenu(const std::string& id) {
  platform::Ribbon* ribbon = app_.GetRibbon();
  if (!ribbon) throw SessionError("this host has no Ribbon (version 12 and later)");
  std::function<void(const std::vector<platform::RibbonMenuItem>&, int)> list =
      [&](const std::vector<platform::RibbonMenuItem>& items, int depth) {
        for (const auto& item : items) {
          // A hidden entry is skipped together with its sub-entries. A separator prints as a
          // dashed line with its title, if it has one.
          if (!item.visible) continue;
          if (item.kind == platform::RibbonMenuItem::Kind::kSeparator) {
            out_ << fmt::format("  {:{}}----{}\n", "", depth * 2, item.title.empty() ? "" : " " + item.title);
            continue;
          }
          out_ << fmt::format("  {:{}}{:<24} {}{}\n", "", depth * 2, item.id, WithoutAccelerator(item.label),
                              item.enabled ? "" : " (disabled)");
          list(item.items, depth + 1);
        }
      };
  // ribbon->OpenMenu opens the menu in the host, which is what lets a later "ribbon ID" click an
  // entry of it.
  list(ribbon->OpenMenu(id), 1);
}

}  // namespace velmora_app
