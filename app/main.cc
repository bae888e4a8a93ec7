// velmora: the stand-in for the desktop host. It makes the application, opens the add-in
// workbook "Velmora Accounts.xlam" from the add-in folder, starts the component through
// the workbook's AutoOpen, then runs a session of user gestures read from a script file
// (--script) or typed at the terminal, and closes the add-in at the end. See README.md.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <fmt/core.h>

#include "addin_shim.h"
#include "addin_workbook.h"
#include "cmain_entry.h"
#include "console_driver.h"
#include "help_viewer.h"
#include "open_warnings.h"
#include "platform/app/application.h"
#include "platform/system/files.h"
#include "platform/system/memory_reuse.h"
#include "platform/system/services.h"
#include "platform/values/regional_style.h"
#include "platform/xlsx/xlsx_workbook_store.h"
#include "session.h"
#include "terminal_text.h"

namespace {

using velmora_app::SessionError;

// The program as the machine sees it: the name it gives (the settings file's opening
// comment, the user agent of its web requests), the folder of its settings and the prefix
// of the environment variables that configure it.
const platform::ProductIdentity kProduct{"Velmora Accounts", "velmora", "VELMORA_"};

constexpr const char* kUsage =
    "usage: velmora [--script FILE] [--host-version VERSION] [--addin-folder DIR]\n"
    "               [--settings FILE] [--today YYYY-MM-DD] [--offline] [--discard-unsaved]\n"
    "               [--locale NAME]\n"
    "  --script FILE         run the session in FILE instead of reading commands from the terminal\n"
    "  --host-version V      the host's Version (default 16.0; below 12.0 the classic toolbar)\n"
    "  --addin-folder DIR    where the add-in workbook, templates, help and resources are\n"
    "  --settings FILE       the user settings file (default: the user's configuration folder)\n"
    "  --today DATE          a clock that stands at midnight of DATE\n"
    "  --offline             every web request fails as with no network\n"
    "  --discard-unsaved     the end of the session drops the changes of every open book\n"
    "                        instead of asking whether to save them\n"
    "  --locale NAME         the regional style of typed and shown dates and amounts, e.g. en_US;\n"
    "                        default: the environment's (LC_ALL, LC_TIME, LC_NUMERIC, LC_MONETARY,\n"
    "                        LANG), else en_GB: dates day first (15/01/2026), 1,234.56, currency £\n";

// The usage, ending with the regional styles --locale knows, wrapped as the lines above.
std::string Usage() {
  const std::string indent(24, ' ');
  constexpr size_t kWidth = 96;
  std::string text = kUsage;
  std::string line = indent + "known:";
  std::istringstream names(platform::KnownRegionalLocales());
  for (std::string name; names >> name;) {  // "en_GB," ... "sv_SE"
    if (line.size() + 1 + name.size() > kWidth) {
      text += line + "\n";
      line = indent + name;
    } else {
      line += " " + name;
    }
  }
  return text + line + "\n";
}

struct Options {
  std::optional<std::string> script;
  std::string host_version = "16.0";
  std::string addin_folder;
  std::string settings;
  std::optional<std::string> today;
  bool offline = false;
  bool discard_unsaved = false;
  std::optional<std::string> locale;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
#ifdef VELMORA_ADDIN_DIR
  options.addin_folder = VELMORA_ADDIN_DIR;
#endif
  if (const char* configured = std::getenv(kProduct.Variable("ADDIN_FOLDER").c_str()); configured && *configured) {
    options.addin_folder = configured;
  }
  options.settings = platform::DefaultSettingsPath(kProduct);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw SessionError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--script") {
      options.script = value();
    } else if (arg == "--host-version") {
      options.host_version = value();
    } else if (arg == "--addin-folder") {
      options.addin_folder = value();
    } else if (arg == "--settings") {
      options.settings = value();
    } else if (arg == "--today") {
      options.today = value();
    } else if (arg == "--offline") {
      options.offline = true;
    } else if (arg == "--discard-unsaved") {
      options.discard_unsaved = true;
    } else if (arg == "--locale") {
      options.locale = value();
      if (!platform::RegionalSettingsForLocale(*options.locale)) {
        throw SessionError(
            fmt::format("--locale knows {}, not \"{}\"", platform::KnownRegionalLocales(), *options.locale));
      }
    } else if (arg == "--help" || arg == "-h") {
      std::cout << Usage();
      return std::nullopt;
    } else {
      throw SessionError(fmt::format("unknown option \"{}\"\n{}", arg, Usage()));
    }
  }
  if (options.addin_folder.empty()) throw SessionError("no add-in folder: give --addin-folder");
  return options;
}

double DateSerial(const std::string& text) {
  int year = 0, month = 0, day = 0;
  char dash1 = 0, dash2 = 0;
  if (std::sscanf(text.c_str(), "%4d%c%2d%c%2d", &year, &dash1, &month, &dash2, &day) != 5 || dash1 != '-' ||
      dash2 != '-' || month < 1 || month > 12 || day < 1 || day > 31 || year < 1901) {
    throw SessionError(fmt::format("--today wants a date as YYYY-MM-DD, not \"{}\"", text));
  }
  return platform::LocalDateTimeSerial(year, month, day, 0, 0, 0);
}

// The machine as the session sees it.
class Machine {
 public:
  Machine(const Options& options, std::ostream& out)
      : settings_(options.settings, kProduct.name),
        fixed_clock_(options.today ? DateSerial(*options.today) : 0),
        http_(WebOptions()),
        spawn_(platform::LaunchPolicy::FromEnvironment(kProduct)),
        help_(spawn_, out),
        resources_(platform::WithTrailingSlash(options.addin_folder) + "resources/") {
    services_.settings = &settings_;
    services_.clock = options.today ? static_cast<platform::Clock*>(&fixed_clock_) : &clock_;
    services_.keyboard = &keyboard_;
    services_.http = options.offline ? static_cast<platform::HttpClient*>(&no_network_) : &http_;
    services_.launcher = &help_;
    services_.resources = &resources_;
    services_.addin_folder = platform::WithTrailingSlash(options.addin_folder);
  }
  const platform::SystemServices& Services() const { return services_; }

 private:
  static platform::HttpOptions WebOptions() {
    platform::HttpOptions options;
    options.user_agent = kProduct.name;
    return options;
  }

  platform::FileSettingsStore settings_;
  platform::SystemClock clock_;
  platform::FakeClock fixed_clock_;
  platform::IdleKeyboard keyboard_;
  platform::CurlHttpClient http_;
  platform::FakeHttpClient no_network_;
  platform::SpawnLauncher spawn_;
  velmora_app::HelpViewerLauncher help_;
  platform::FolderResourceStore resources_;
  platform::SystemServices services_;
};

// Answers from the script: the "> " lines that follow a command, in order.
class ScriptAnswers : public velmora_app::AnswerSource {
 public:
  explicit ScriptAnswers(std::string file) : file_(std::move(file)) {}
  // `where` names the command the answers belong to: "FILE:LINE".
  void Set(std::deque<std::pair<int, std::string>> answers, std::string where) {
    answers_ = std::move(answers);
    where_ = std::move(where);
  }
  // A failure is kept: the add-in's error handlers may catch what the driver throws, so
  // every later answer fails too and the run stops after the command (CheckAllUsed).
  std::string NextAnswer(const std::string& what) override {
    if (failure_) throw SessionError(*failure_);
    if (answers_.empty()) Fail(fmt::format("{}: the script gives no answer to the {}", where_, what));
    current_ = answers_.front().first;
    std::string answer = std::move(answers_.front().second);
    answers_.pop_front();
    return answer;
  }
  void Refused(const std::string& answer, const std::string& message) override {
    Fail(fmt::format("{}:{}: the answer \"{}\" cannot be given: {}", file_, current_, answer, message));
  }
  void CheckAllUsed() const {
    if (failure_) throw SessionError(*failure_);
    if (!answers_.empty()) {
      throw SessionError(fmt::format("{}:{}: the answer \"{}\" was not asked for", file_, answers_.front().first,
                                     answers_.front().second));
    }
  }

 private:
  [[noreturn]] void Fail(std::string message) {
    failure_ = std::move(message);
    throw SessionError(*failure_);
  }

  std::string file_;
  std::optional<std::string> failure_;
  std::deque<std::pair<int, std::string>> answers_;
  std::string where_;
  int current_ = 0;
};

// Answers typed at the terminal.
class TerminalAnswers : public velmora_app::AnswerSource {
 public:
  std::string NextAnswer(const std::string& what) override {
    std::cout << "  (" << what << ") ? " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) {
      // The question's line ends, so that the output ends with a whole line and the error
      // that follows stands on its own.
      std::cout << "\n";
      throw SessionError("the terminal was closed while the " + what + " was open");
    }
    return line;
  }
  void Refused(const std::string&, const std::string& message) override { std::cout << "  " << message << "\n"; }
};

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

int RunScript(velmora_app::Session& session, const std::string& path, ScriptAnswers& answers) {
  std::ifstream in(path);
  if (!in) throw SessionError(fmt::format("{}: cannot be read", path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string command = Trimmed(lines[i]);
    if (command.empty() || command[0] == '#') continue;
    if (command[0] == '>') throw SessionError(fmt::format("{}:{}: an answer without a command before it", path, i + 1));
    std::deque<std::pair<int, std::string>> given;
    while (i + 1 < lines.size() && Trimmed(lines[i + 1]).starts_with(">")) {
      ++i;
      given.emplace_back(static_cast<int>(i + 1), Trimmed(Trimmed(lines[i]).substr(1)));
    }
    const int line_number = static_cast<int>(i + 1 - given.size());
    answers.Set(std::move(given), fmt::format("{}:{}", path, line_number));
    std::cout << "velmora> " << command << "\n";
    try {
      session.Execute(command);
      answers.CheckAllUsed();
    } catch (const SessionError& error) {
      const std::string text = error.what();
      if (text.starts_with(path)) throw;
      throw SessionError(fmt::format("{}:{}: {}", path, line_number, text));
    }
    if (session.Ended()) return 0;
  }
  // The end of the script ends the session as "quit" does: a changed book asks, and a
  // script that gives no answer stops with an error rather than losing the changes.
  answers.Set({}, fmt::format("{}: at the end of the script", path));
  if (session.BooksOpen()) std::cout << "velmora> quit (the end of the script)\n";
  if (!session.Quit())
    throw SessionError(fmt::format("{}: the session was still running at the end of the script", path));
  return 0;
}

void RunTerminal(velmora_app::Session& session) {
  std::cout << "Velmora Accounts session; \"help\" lists the commands, \"quit\" ends.\n";
  for (;;) {
    std::cout << "velmora> " << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) break;
    line = Trimmed(line);
    try {
      session.Execute(line);
    } catch (const velmora_app::CommandStopped&) {
      // The run-time error is among what the command showed; the user goes on from there.
    } catch (const SessionError& error) {
      std::cout << "  " << error.what() << "\n";
    }
    if (session.Ended()) return;
  }
  // The end of the input ends the session too; a changed book still asks, and without an
  // answer the run ends with an error that names the question.
  std::cout << "\n";
  try {
    session.Quit();
  } catch (const SessionError& error) {
    throw SessionError(fmt::format("{}; the changes of the books still open were not saved", error.what()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  platform::KeepFreedMemoryForReuse();
  // A save past the file-size limit (ulimit -f) fails as on a full disk, with a message
  // and the old file kept, instead of the signal ending the session with every book's
  // changes.
  std::signal(SIGXFSZ, SIG_IGN);
  // Nothing printed reaches the terminal with its control characters raw, whatever text
  // from outside it carries.
  velmora_app::TerminalGuard guard_out(std::cout);
  velmora_app::TerminalGuard guard_err(std::cerr);
  try {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) return 0;
    // One regional style for the whole run: what the user types is read, and the sheets'
    // short dates and the dialogs are shown, in it.
    platform::SetRegionalSettings(options->locale ? *platform::RegionalSettingsForLocale(*options->locale)
                                                  : platform::RegionalSettingsFromEnvironment(std::getenv));
    Machine machine(*options, std::cout);
    // A save names this program and the time in the document properties a book kept.
    platform::XlsxWorkbookStore store(kProduct.name, machine.Services().version, *machine.Services().clock);
    platform::ApplicationOptions app_options;
    app_options.version = options->host_version;
    app_options.services = machine.Services();
    app_options.store = &store;
    platform::Application app(app_options);
    // The Accounts Book template's own macros: IsConnected answers the add-in, which asks
    // every book it binds; Workbook_Open has the add-in look at a book made from the
    // template, since the host announces no open for it.
    std::optional<velmora_app::AddinShim> shim;
    app.SetOnWorkbookLoaded([&](platform::Workbook& book) {
      // The user hears at once what the file held that the book could not keep as it was.
      velmora_app::PrintOpenWarnings(book.Name(), store.Warnings(book), std::cout);
      const std::vector<std::string> names = store.MacroNames(book);
      auto has = [&](const char* macro) { return std::find(names.begin(), names.end(), macro) != names.end(); };
      if (has("IsConnected")) {
        app.RegisterMacro(book, "IsConnected", [](const auto&) { return platform::Variant(true); });
      }
      if (has("Workbook_Open")) {
        std::string name = book.Name();
        app.RegisterMacro(book, "Workbook_Open", [&app, &shim, name](const auto&) {
          if (shim) app.Run(shim->QualifiedMacro("ReCheckActiveBook"), {platform::Variant(name)});
          return platform::Variant();
        });
      }
    });

    ScriptAnswers script_answers(options->script.value_or(""));
    TerminalAnswers terminal_answers;
    velmora_app::AnswerSource& answers =
        options->script ? static_cast<velmora_app::AnswerSource&>(script_answers) : terminal_answers;
    velmora_app::ConsoleDriver screen(std::cout, answers);
    platform::ScopedUiDriver installed(screen);

    const std::string addin_path =
        (std::filesystem::path(options->addin_folder) / velmora_addin::kAddinFileName).string();
    velmora_addin::AddinWorkbook addin = velmora_addin::LoadAddinFile(addin_path);
    shim.emplace(app, addin.book, velmora_app::MakeCMainEntry);
    velmora_app::Session session(app, std::cout, options->addin_folder);
    session.SetDiscardUnsaved(options->discard_unsaved);

    std::cout << fmt::format("Host version {}; add-in {}\n", app.Version(), addin.book->Name());
    int status = 0;
    try {
      shim->Open(addin.customui_xml);
      if (options->script) {
        status = RunScript(session, *options->script, script_answers);
      } else {
        RunTerminal(session);
      }
    } catch (const SessionError& error) {
      std::cerr << "velmora: " << error.what() << "\n";
      status = 1;
    }
    shim->Close();
    return status;
  } catch (const std::exception& error) {
    std::cerr << "velmora: " << error.what() << "\n";
    return 1;
  }
}
