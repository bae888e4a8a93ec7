// Random runs of the user's own changes on a sheet holding cells of every kind (constants
// of each type, number formats and the text format, formulas, formulas whose figure the
// file gave, cells another book reads, validation), each followed by the host's Undo:
// typing, copy or cut and paste, a paste of another program's text, and a clear. After the
// Undo, and a calculation, both books must be exactly as before the change: every cell's
// value, formula and format, the rules and the hyperlinks (WorkbookSnapshot). The change is
// then made again, so that the run goes on with its effect. A change the host refuses
// (it shows a message) must leave the books as they were and no Undo entry, and no step
// may end in a run-time error or an exception.
//
// A second run makes the same kinds of change on that sheet protected, with A1:E5 and
// G1:G3 unlocked and the rest locked: a paste is made by Ctrl+V, Enter or the Ribbon's
// Paste, chosen at random, and typing, a paste or a clear that reaches a locked cell is
// refused with the host's message. Its draws are its own, so that a seed of the
// unprotected run makes the same steps as ever.
//
// Each run takes seeds 1 to 300. VELMORA_PROPERTY_SEED (first seed),
// VELMORA_PROPERTY_COUNT (how many seeds from it) and VELMORA_PROPERTY_STEPS (changes per
// run) replace it for longer runs (scripts/property.sh --host). A failing run is shrunk to
// the steps it needs and printed step by step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/app/workbook_store.h"
#include "platform/forms/ui_driver.h"
#include "platform/office/ribbon.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/validation.h"
#include "platform/sheets/worksheet.h"
#include "platform/system/services.h"

namespace platform {
namespace {

// What the fixture's cells may become: texts of every kind as typed or pasted.
const char* const kTexts[] = {
    "5",         "-2.5",        "0",         "Rent",   "00123",   "TRUE",  "#N/A",       "2026-03-15",  "3/15/2026",
    "10:30:15",  "45%",         "$1,234.50", "1E+308", "1.5E-3",  "'0042", "=A1*2",      "=SUM(A1:A3)", "=B2&\"x\"",
    "=A2*86400", "=ISTEXT(C1)", "=YEAR(E2)", "=1/0",   "Accrual", "Other", "12/31/1899",
};

long EnvLong(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

// One change of the run. Areas lie within the fixture's rows and columns.
struct Step {
  enum class Kind { kType, kCopy, kCut, kPasteText, kClear };
  // How a copy, a cut or another program's text is pasted.
  enum class PasteBy { kCtrlV, kEnter, kRibbon };
  Kind kind = Kind::kType;
  PasteBy paste_by = PasteBy::kCtrlV;
  Area source;       // the cells copied or cut
  Area target;       // the cell typed into, the selection pasted into, the cells cleared
  std::string text;  // what is typed, or the other program's text

  std::string Describe() const {
    const std::string at = AreaText(target);
    switch (kind) {
      case Kind::kType: return fmt::format("type {} into {}", Quoted(text), at);
      case Kind::kCopy: return fmt::format("copy {}, paste at {} {}", AreaText(source), at, By());
      case Kind::kCut: return fmt::format("cut {}, paste at {} {}", AreaText(source), at, By());
      case Kind::kPasteText: return fmt::format("paste another program's text {} at {} {}", Quoted(text), at, By());
      case Kind::kClear: return fmt::format("clear {}", at);
    }
    return "";
  }

  std::string By() const {
    switch (paste_by) {
      case PasteBy::kCtrlV: return "with Ctrl+V";
      case PasteBy::kEnter: return "with Enter";
      case PasteBy::kRibbon: return "with the Ribbon's Paste";
    }
    return "";
  }

  static std::string AreaText(const Area& area) {
    const std::string first = CellAddress(area.top, area.left);
    return area.Count() == 1 ? first : first + ":" + CellAddress(area.bottom, area.right);
  }
  // Columns A to H: the fixture's.
  static std::string CellAddress(int row, int column) {
    return std::string(1, static_cast<char>('A' + column - 1)) + std::to_string(row);
  }
  static std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '\t' ? std::string("\\t") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
  }
};

// The user answers every message with Esc (or the default button where Esc does nothing):
// an entry a rule refuses is cancelled, a paste the host refuses is acknowledged. The
// messages are kept: each one is a refusal.
class EscapingUser : public UiDriver {
 public:
  void ShowModal(Form&) override { throw std::logic_error("the host's Undo run shows no dialog"); }
  int MsgBox(const MessageBoxRequest& request) override {
    messages.push_back(request.prompt);
    return request.EscapeAnswer().value_or(request.DefaultAnswer());
  }
  std::vector<std::string> messages;
  std::optional<std::vector<std::string>> GetOpenFilename(const OpenFileRequest&) override { return std::nullopt; }
  std::optional<int> ChoosePopupItem(const PopupRequest&) override { return std::nullopt; }
};

constexpr int kRows = 6;
constexpr int kColumns = 8;

// One run: a host with Host.xlsx, whose first sheet holds the cells of every kind in
// A1:H6 (protected, with A1:E5 and G1:G3 unlocked, when `protect`), and Reader.xlsx,
// whose formulas read some of them.
class HostRun {
 public:
  explicit HostRun(bool protect) : app_(Options()) {
    host_ = Workbook::Create("Host.xlsx", app_.Limits(), 1);
    host_->SetFileName("/books", "Host.xlsx");
    Worksheet& sheet = *host_->GetWorksheet(1);
    Fill(sheet);
    if (protect) {
      sheet.GetRange("A1:E5").SetLocked(false);
      sheet.GetRange("G1:G3").SetLocked(false);
      sheet.Protect();
    }
    app_.AdoptWorkbook(host_);
    reader_ = Workbook::Create("Reader.xlsx", app_.Limits(), 1);
    reader_->SetFileName("/books", "Reader.xlsx");
    app_.AdoptWorkbook(reader_);
    Worksheet& reads = *reader_->GetWorksheet(1);
    reads.GetRange("A1").SetFormula(Variant("=[Host.xlsx]Sheet1!B1+1"));
    reads.GetRange("A2").SetFormula(Variant("=SUM([Host.xlsx]Sheet1!A1:A3)"));
    reads.GetRange("A3").SetFormula(Variant("=ISTEXT([Host.xlsx]Sheet1!C1)"));
    reads.GetRange("A4").SetFormula(Variant("=[Host.xlsx]Sheet1!E1&\"\""));
    app_.Activate(*host_->GetWorksheet(1));
    app_.Calculate();
    if (!app_.LoadRibbon(R"(<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui"/>)", callbacks_))
      throw std::logic_error("the host shows no Ribbon");
  }

  // Makes `step`, undoes it and makes it again; what went wrong, if anything.
  std::vector<std::string> Make(const Step& step) {
    // The entry the step before left goes, so that a step the host refuses leaves none.
    app_.OnUndo("", "");
    app_.Calculate();
    const WorkbookSnapshot host_before = WorkbookSnapshot::Take(*host_);
    const WorkbookSnapshot reader_before = WorkbookSnapshot::Take(*reader_);
    ui_.messages.clear();
    const std::string error = Perform(step);
    if (!error.empty()) return {"the change failed: " + error};
    const bool entry = app_.UndoCaption() != "Can't Undo";
    if (entry && !ui_.messages.empty())
      return {
          fmt::format("refused with \"{}\", it left the Undo entry \"{}\"", ui_.messages.front(), app_.UndoCaption())};
    if (entry) {
      const GestureResult undone = user_.Undo();
      if (!undone.error.empty()) return {"Undo failed: " + undone.error};
    }
    app_.Calculate();
    std::vector<std::string> faults;
    for (const std::string& line : Differences(host_before, WorkbookSnapshot::Take(*host_))) faults.push_back(line);
    for (const std::string& line : Differences(reader_before, WorkbookSnapshot::Take(*reader_)))
      faults.push_back("Reader.xlsx: " + line);
    if (!faults.empty()) {
      faults.insert(faults.begin(), entry ? "after its Undo the books differ:" : "refused, it changed the books:");
      return faults;
    }
    if (entry) {
      const std::string again = Perform(step);
      if (!again.empty()) return {"the change made again failed: " + again};
    }
    return {};
  }

 private:
  ApplicationOptions Options() {
    ApplicationOptions options;
    options.services = system_.Services();
    options.store = &store_;
    return options;
  }

  // A1:H6 of the host's sheet: numbers, a time to the fraction of a second, day 0, texts
  // that read as a number, a truth value or a date, empty text, a truth value, an error,
  // 1E+308, formulas (one in a text-formatted cell), formulas whose figures the file gave,
  // each number format and the text format, and a list rule over G1:G3.
  static void Fill(Worksheet& sheet) {
    const auto at = [&](const char* address) { return sheet.GetRange(address); };
    const auto kept = [&](int row, int column, const char* text, const Variant& figure) {
      sheet.RestoreOpaqueFormula(row, column, Formula::ParseA1(text, sheet.ContextAt(row, column)).WithValueKept(),
                                 figure);
    };
    at("A1").SetValue(Variant(5.0));
    at("A2").SetValue(Variant::Date(0.4376736111));
    at("A2").SetNumberFormat("h:mm:ss.000");
    at("A3").SetValue(Variant(0.1 + 0.2));
    at("B1").SetFormula(Variant("=A1*2"));
    at("B2").SetFormula(Variant("=SUM(A1:A3)"));
    at("B3").SetFormula(Variant("=A2*86400"));
    at("B3").SetNumberFormat("@");
    at("C1").SetConstant(Variant("00123"));
    at("C2").SetConstant(Variant("TRUE"));
    at("C3").SetNumberFormat("@");
    at("C3").SetValue(Variant("x"));
    kept(1, 4, "=ISTEXT(C1)", Variant(true));
    kept(2, 4, "=YEAR(E2)", Variant(2026.0));
    at("D3").SetValue(Variant::Date(0));
    at("D3").SetNumberFormat("dd/mm/yyyy");
    at("E1").SetValue(Variant(true));
    at("E2").SetValue(Variant::Date(46096.0));
    at("E2").SetNumberFormat("dd/mm/yyyy h:mm");
    at("E3").SetValue(Variant(CellError::Div0));
    at("F1").SetValue(Variant(0.45));
    at("F1").SetNumberFormat("0%");
    at("F2").SetValue(Variant(1234.5));
    at("F2").SetNumberFormat("$#,##0.00");
    at("F3").SetValue(Variant(1e308));
    at("F3").SetNumberFormat("0.00E+00");
    sheet.RestoreEmptyText(4, 1);
    at("B4").SetConstant(Variant("1/2/2026"));
    at("C4").SetFormula(Variant("=D1"));
    at("C4").SetNumberFormat("@");
    at("D4").SetValue(Variant(-7.0));
    at("D4").SetNumberFormat("0.00");
    at("G1").SetValue(Variant("Accrual"));
    ValidationRule list;
    list.formula1 = "Bank statement,Uncleared,Accrual";
    list.error_message = "Choose a type from the list.";
    at("G1:G3").SetValidation(list);
    at("H1").SetFormula(Variant("=G1&\"!\""));
  }

  std::string Perform(const Step& step) {
    Worksheet& sheet = *host_->GetWorksheet(1);
    const auto select = [&](const Area& area) { app_.Select(sheet.RangeOf(area)); };
    const auto paste = [&] {
      switch (step.paste_by) {
        case Step::PasteBy::kCtrlV: return user_.PressKey("^v");
        case Step::PasteBy::kEnter: return user_.PressKey("~");
        case Step::PasteBy::kRibbon: return user_.ExecuteRibbonCommand("Paste");
      }
      throw std::logic_error("no such paste");
    };
    GestureResult result;
    switch (step.kind) {
      case Step::Kind::kType:
        select(step.target);
        result = user_.Type(step.text);
        break;
      case Step::Kind::kCopy:
      case Step::Kind::kCut:
        select(step.source);
        result = user_.PressKey(step.kind == Step::Kind::kCut ? "^x" : "^c");
        if (!result.error.empty()) break;
        select(step.target);
        result = paste();
        if (!result.error.empty()) break;
        result = user_.PressKey("{ESC}");
        break;
      case Step::Kind::kPasteText:
        result = user_.CopyFromOtherProgram(step.text);
        if (!result.error.empty()) break;
        select(step.target);
        result = paste();
        break;
      case Step::Kind::kClear:
        select(step.target);
        result = user_.PressKey("{DEL}");
        break;
    }
    return result.error;
  }

  FakeSystem system_;
  MemoryWorkbookStore store_;
  Application app_;
  EscapingUser ui_;
  ScopedUiDriver installed_{ui_};
  RibbonCallbackMap callbacks_;
  UserGestures user_{app_};
  std::shared_ptr<Workbook> host_;
  std::shared_ptr<Workbook> reader_;
};

// A random area of up to `rows` by `columns` cells within the fixture.
Area RandomArea(std::mt19937& rng, int rows, int columns) {
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const int height = pick(1, rows), width = pick(1, columns);
  const int top = pick(1, kRows - height + 1), left = pick(1, kColumns - width + 1);
  return Area{top, left, top + height - 1, left + width - 1};
}

// `gestures` draws what only the protected run varies (nullptr: the unprotected run).
Step RandomStep(std::mt19937& rng, std::mt19937* gestures) {
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  const auto text = [&] { return std::string(kTexts[pick(0, static_cast<int>(std::size(kTexts)) - 1)]); };
  Step step;
  switch (pick(0, 9)) {
    case 0:
    case 1:
    case 2:
      step.kind = Step::Kind::kType;
      step.target = RandomArea(rng, 1, 1);
      step.text = text();
      break;
    case 3:
    case 4:
      step.kind = Step::Kind::kCopy;
      step.source = RandomArea(rng, 2, 3);
      // Mostly one cell, now and then a selection the block tiles or does not fit.
      step.target = pick(0, 3) == 0 ? RandomArea(rng, 4, 4) : RandomArea(rng, 1, 1);
      break;
    case 5:
      step.kind = Step::Kind::kCut;
      step.source = RandomArea(rng, 2, 3);
      step.target = RandomArea(rng, 1, 1);
      break;
    case 6:
    case 7: {
      step.kind = Step::Kind::kPasteText;
      const int lines = pick(1, 2), fields = pick(1, 3);
      for (int l = 0; l < lines; ++l) {
        for (int f = 0; f < fields; ++f) step.text += (f > 0 ? "\t" : "") + (pick(0, 5) == 0 ? "" : text());
        step.text += "\r\n";
      }
      step.target = RandomArea(rng, 1, 1);
      break;
    }
    default:
      step.kind = Step::Kind::kClear;
      step.target = RandomArea(rng, 3, 4);
      break;
  }
  // Enter pastes only a pending copy or cut, not another program's text.
  if (gestures != nullptr && step.kind != Step::Kind::kType && step.kind != Step::Kind::kClear) {
    const int last = step.kind == Step::Kind::kPasteText ? 1 : 2;
    const int by = std::uniform_int_distribution<int>(0, last)(*gestures);
    step.paste_by = by == 0 ? Step::PasteBy::kCtrlV : by == 1 ? Step::PasteBy::kRibbon : Step::PasteBy::kEnter;
  }
  return step;
}

// The faults of `steps` made in a fresh run, the step that met them named first.
std::vector<std::string> RunSteps(const std::vector<Step>& steps, bool protect) {
  HostRun run(protect);
  for (size_t i = 0; i < steps.size(); ++i) {
    std::vector<std::string> faults;
    try {
      faults = run.Make(steps[i]);
    } catch (const std::exception& e) {
      faults = {std::string("the host threw: ") + e.what()};
    }
    if (faults.empty()) continue;
    faults.insert(faults.begin(), fmt::format("step {}: {}", i + 1, steps[i].Describe()));
    return faults;
  }
  return {};
}

// The seed's run, shrunk to the steps it needs when it fails: each step is left out in
// turn, from the last, and stays out when the run still fails without it.
std::vector<std::string> RunSeed(unsigned seed, int count, bool protect) {
  std::mt19937 rng(seed);
  std::mt19937 gestures(seed ^ 0x5eedu);
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) steps.push_back(RandomStep(rng, protect ? &gestures : nullptr));
  std::vector<std::string> faults = RunSteps(steps, protect);
  if (faults.empty()) return faults;
  // Steps after the failing one play no part.
  const size_t original = steps.size();
  for (size_t i = steps.size(); i-- > 0;) {
    std::vector<Step> shorter = steps;
    shorter.erase(shorter.begin() + static_cast<long>(i));
    std::vector<std::string> again = RunSteps(shorter, protect);
    if (!again.empty()) {
      steps = std::move(shorter);
      faults = std::move(again);
    }
  }
  std::vector<std::string> lines = {fmt::format("seed {}{}: {} steps, shrunk to {}:", seed,
                                                protect ? ", protected sheet" : "", original, steps.size())};
  for (size_t i = 0; i < steps.size(); ++i) lines.push_back(fmt::format("  {}. {}", i + 1, steps[i].Describe()));
  for (const std::string& fault : faults) lines.push_back("  " + fault);
  return lines;
}

// Seeds 1 to 300, about a second; scripts/property.sh --host runs thousands more.
void RunSeeds(bool protect) {
  long first = 1, count = 300;
  if (EnvLong("VELMORA_PROPERTY_SEED", -1) >= 0) {
    first = EnvLong("VELMORA_PROPERTY_SEED", 1);
    count = EnvLong("VELMORA_PROPERTY_COUNT", 1);
  }
  const int steps = static_cast<int>(EnvLong("VELMORA_PROPERTY_STEPS", 25));
  for (long seed = first; seed < first + count; ++seed) {
    const std::vector<std::string> lines = RunSeed(static_cast<unsigned>(seed), steps, protect);
    std::ostringstream out;
    for (const std::string& line : lines) out << line << "\n";
    EXPECT_TRUE(lines.empty()) << out.str();
  }
  // The line scripts/property.sh adds up.
  std::printf("property run: %ld sequences, %ld commands\n", count, count * steps);
}

TEST(HostUndoPropertyTest, EveryUndoPutsBackWhatTheCellsHeld) { RunSeeds(false); }

TEST(HostUndoPropertyTest, EveryUndoOnAProtectedSheetPutsBackWhatTheCellsHeld) { RunSeeds(true); }

}  // namespace
}  // namespace platform
