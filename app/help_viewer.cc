/*
 * Shows help pages as plain text in place of hh.exe. Run takes the map id and help folder from the
 * arguments, looks the id up in the folder's map.tsv, and prints the row's title and then PageText
 * of its page, indented, to out_. Any other launch is passed to the wrapped launcher.
 */
#include "help_viewer.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/core.h>

#include "addin_workbook.h"

namespace velmora_app {
namespace {

namespace fs = std::filesystem;

// The tag name is its leading letters and digits, lowercased, after one leading '/', so "/LI
// class=x" gives "li" and closing tags also break lines.
bool IsBlockTag(const std::string& tag) {
  std::string name;
  for (char c : tag) {
    if (c == '/' && name.empty()) continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) break;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const char* block : {"p", "br", "li", "h1", "h2", "h3", "h4", "tr", "div", "title", "ul", "ol", "table"}) {
    if (name == block) return true;
  }
  return false;
}

}  // namespace

std::string PageText(const std::string& html) {
  std::string raw;
  bool skip = false;  // inside <head>: the title is shown by the viewer itself
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      const size_t end = html.find('>', i);
      if (end == std::string::npos) break;
      const std::string tag = html.substr(i + 1, end - i - 1);
      // Only the bare tags <head> and </head> switch skipping on and off.
      if (tag == "head") skip = true;
      if (tag == "/head") skip = false;
      if (IsBlockTag(tag)) raw += '\n';
      i = end;
      continue;
    }
    // Source newlines become spaces, so only block tags start lines.
    if (!skip) raw += html[i] == '\n' ? ' ' : html[i];
  }
  // Decoding runs after tags are gone, and "&amp;" goes last: "&amp;lt;" ends as the text "&lt;",
  // not "<".
  for (auto [entity, text] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (size_t at = raw.find(entity); at != std::string::npos; at = raw.find(entity, at + 1)) {
      raw.replace(at, std::string(entity).size(), text);
    }
  }
  // One line per block, blanks folded, empty lines dropped.
  std::string out, line;
  std::istringstream lines(raw);
  while (std::getline(lines, line)) {
    std::string folded;
    for (char c : line) {
      const bool blank = c == ' ' || c == '\t' || c == '\r';
      // Leading blanks are dropped and each run of blanks becomes one space: " a \t b " folds to
      // "a b".
      if (blank && (folded.empty() || folded.back() == ' ')) continue;
      folded += blank ? ' ' : c;
    }
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    if (!folded.empty()) out += folded + "\n";
  }
  return out;
}

bool HelpViewerLauncher::Run(const std::vector<std::string>& argv) {
  // An empty argv also goes to other_.
  if (argv.empty() || fs::path(argv[0]).filename() != "hh.exe") return other_.Run(argv);
  std::string map_id, file;
  for (size_t i = 1; i < argv.size(); ++i) {
    if (argv[i] == "-mapid" && i + 1 < argv.size()) {
      map_id = argv[++i];
    } else {
      // The last other argument is the help file; a trailing "-mapid" with no value is taken as
      // the file.
      file = argv[i];
    }
  }
  out_ << fmt::format("  Help {}{}\n", fs::path(file).filename().string(), map_id.empty() ? "" : " #" + map_id);
  try {
    const velmora_addin::TsvTable map = velmora_addin::ReadTsvFile((fs::path(file) / "map.tsv").string());
    for (const auto& row : map.rows) {
      // Needs id, page and title columns; without a map id the first full row is shown.
      if (row.size() < 3 || !(map_id.empty() || row[0] == map_id)) continue;
      std::ifstream page(fs::path(file) / row[1], std::ios::binary);
      std::ostringstream html;
      html << page.rdbuf();
      out_ << "    " << row[2] << "\n";
      std::istringstream text(PageText(html.str()));
      for (std::string line; std::getline(text, line);) out_ << "    | " << line << "\n";
      // Only the first matching row is shown.
      return true;
    }
    out_ << "    (the help file has no topic " << map_id << ")\n";
  } catch (const std::exception& error) {
    // Any std::exception while reading is reported, and Run still returns true.
    out_ << "    (the help file cannot be read: " << error.what() << ")\n";
  }
  return true;
}

}  // namespace velmora_app
