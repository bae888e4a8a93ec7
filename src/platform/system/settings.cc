/*
 * Keeps per-user settings as an editable text document. SettingsDocument parses the file into a
 * preamble and sections of entries, answers lookups with ASCII case-insensitive names, applies
 * changes and writes the text back, keeping every line it cannot interpret. FileSettingsStore
 * builds a fresh document from the file for each query. For each change it rereads the file while
 * holding an exclusive lock on a separate lock file, runs a change function on that document, and
 * writes only when the function reports a change. MemorySettingsStore applies the same name checks
 * and document operations to one document it owns, and DefaultSettingsPath picks the file's
 * location from the environment.
 */
#include "platform/system/settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fmt/core.h>

#include "platform/system/files.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

// The comment a new settings file opens with, naming the program whose file it is.
std::string FileComment(std::string_view product_name) {
  // With an empty name the " of " is left out as well, giving "# Per-user settings:
  // [application/section], ...".
  return fmt::format(
      "# Per-user settings{}{}: [application/section], then key=value.\n"
      "# A backslash escapes the next character; \\n, \\r, \\t and \\xHH are control characters.",
      product_name.empty() ? "" : " of ", product_name);
}

// Folds only ASCII A to Z, so "Velmora" matches "VELMORA", while non-ASCII letters must match byte
// for byte; the lengths must be equal first.
bool SameName(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// Only emptiness is rejected; a name made of blanks or any other bytes is accepted.
void CheckName(std::string_view name, std::string_view what) {
  if (name.empty()) {
    throw HostError(kErrInvalidProcedureCall,
                    fmt::format("Invalid procedure call or argument: the setting's {} is empty", what));
  }
}

void CheckNames(std::string_view app, std::string_view section) {
  CheckName(app, "application name");
  CheckName(section, "section");
}

// `text` with backslash escapes for control characters, backslashes and `specials`.
std::string Escape(std::string_view text, std::string_view specials) {
  std::string out;
  out.reserve(text.size());
  // Bytes of 0x80 and above pass through unchanged, so UTF-8 text stays readable; only ASCII
  // control bytes, the backslash and the listed specials change.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Other control bytes become two uppercase hex digits: a NUL byte is written as \x00 and
      // byte 0x7F as \x7F.
      out += fmt::format("\\x{:02X}", byte);
    } else {
      // A special stays as itself behind a backslash; Unescape's default case turns "\=" back into
      // "=".
      if (specials.find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  }
  return out;
}

std::string EscapeKey(std::string_view key) {
  // Only "=" is special in a key, because Parse splits a line at its first unescaped "=": key
  // "a=b" with value "=c=" is written "a\=b==c=", and parsing finds the "=" at index 4, giving
  // back "a=b" and "=c=". A key "#not" becomes "\#not", which no longer starts with "#".
  std::string out = Escape(key, "=");
  // A key must not read as a section header or a comment.
  if (!out.empty() && (out[0] == '[' || out[0] == ';' || out[0] == '#')) out.insert(out.begin(), '\\');
  return out;
}

// Returns -1 for a non-hex character; both letter cases are accepted, although Escape writes
// uppercase.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escape; nothing when the text holds a broken escape.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash as the last character escapes nothing, so the whole text counts as broken, as
    // with the hand-edited line "Bad=escape\".
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Here i sits on the "x" and two digits must follow it, so a text ending in "\x4" is
        // broken.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // Combines the two digits as high*16+low: "\x1B" gives 1*16+11 = 27.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      // Any other escaped character stands for itself. This undoes the "\\" for a backslash and
      // the backslash Escape puts before a special or before a key's leading "[", ";" or "#".
      default: out += text[i];
    }
  }
  return out;
}

// The position of the first `delimiter` in `text` that no backslash escapes, or npos.
size_t FindUnescaped(std::string_view text, char delimiter, size_t from = 0) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Skipping the character after a backslash keeps "\=" or "\]" from counting as a delimiter;
      // a lone backslash at the end simply ends the scan.
      ++i;
    } else if (text[i] == delimiter) {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// ---- SettingsDocument ----

SettingsDocument SettingsDocument::Parse(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a mark left by an editor
  SettingsDocument document;
  // Entries go to the section that current points at; it stays null until the first valid header,
  // so raw lines before it land in the preamble. It is reassigned after each emplace_back into
  // sections_.
  Section* current = nullptr;
  const auto keep_raw = [&](std::string_view line) {
    if (current == nullptr) {
      document.preamble_.emplace_back(line);
    } else {
      current->entries.push_back({true, std::string(line), {}});
    }
  };
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // When no newline remains, the rest is the last line and text is emptied, so a file without a
    // final newline loses nothing.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // CRLF line ends are accepted, but lines are written back ending in "\n" only.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Blank lines are dropped rather than kept raw; Serialize puts one blank line before each
    // header instead.
    if (line.empty()) continue;
    if (line[0] == ';' || line[0] == '#') {
      keep_raw(line);
    } else if (line[0] == '[') {
      // Both searches start after the "[" and skip escaped characters, so a header
      // "[Ve\/l\]ra/...]" splits at the unescaped slash.
      const size_t slash = FindUnescaped(line, '/', 1);
      const size_t close = FindUnescaped(line, ']', 1);
      const auto app = slash == std::string_view::npos ? std::nullopt : Unescape(line.substr(1, slash - 1));
      // The name runs from the slash to a "]" that must be the line's last character; "[broken
      // header" has neither and fails.
      const auto name = (slash == std::string_view::npos || close != line.size() - 1)
                            ? std::nullopt
                            : Unescape(line.substr(slash + 1, close - slash - 1));
      if (!app || !name || app->empty() || name->empty()) {
        // A bad header does not end the current section: it is kept there as a raw entry, and the
        // lines after it still belong to that section.
        keep_raw(line);
        continue;
      }
      // A header repeated in any letter case continues the earlier section, so the entries are
      // appended to it and both parts are written back under one header.
      current = document.FindSection(*app, *name);
      if (current == nullptr) current = &document.sections_.emplace_back(Section{*app, *name, {}});
    } else {
      // Splits at the first unescaped "=", so every later "=" belongs to the value: "k==x" has key
      // "k" and value "=x".
      const size_t equals = FindUnescaped(line, '=');
      const auto key = equals == std::string_view::npos ? std::nullopt : Unescape(line.substr(0, equals));
      const auto value = equals == std::string_view::npos ? std::nullopt : Unescape(line.substr(equals + 1));
      // A line before any header, without "=", with an empty key or with a broken escape on either
      // side is kept raw, and Find never sees it.
      if (current == nullptr || !key || !value || key->empty()) {
        keep_raw(line);
      } else {
        // A key repeated within one section is stored twice; Find and Set then use the first copy,
        // Erase removes both, and List shows both.
        current->entries.push_back({false, *key, *value});
      }
    }
  }
  return document;
}

std::string SettingsDocument::Serialize(std::string_view product_name) const {
  std::string out;
  // Only a document without preamble lines gets the opening comment. After the first write that
  // comment is parsed back as preamble, so it is not added again.
  if (preamble_.empty()) {
    out += FileComment(product_name);
    out += '\n';
  }
  for (const std::string& line : preamble_) out += line + '\n';
  for (const Section& section : sections_) {
    // Names escape "/" and "]" so that the header splits at the right slash and ends at its last
    // bracket: app "Ve/l]ra" and section "Sec]tion/2" give "[Ve\/l\]ra/Sec\]tion\/2]".
    out += fmt::format("\n[{}/{}]\n", Escape(section.app, "/]"), Escape(section.name, "/]"));
    for (const Entry& entry : section.entries) {
      if (entry.raw) {
        // A raw entry holds its whole line in key and is written unescaped, exactly as read except
        // for a removed "\r".
        out += entry.key;
      } else {
        // Values escape no specials, because everything after the key's first unescaped "=",
        // further "=" included, is value.
        out += EscapeKey(entry.key) + '=' + Escape(entry.value, "");
      }
      out += '\n';
    }
  }
  return out;
}

// Linear search with SameName; the section found keeps the spelling it was first created with.
SettingsDocument::Section* SettingsDocument::FindSection(std::string_view app, std::string_view section) {
  for (Section& s : sections_) {
    if (SameName(s.app, app) && SameName(s.name, section)) return &s;
  }
  return nullptr;
}

const SettingsDocument::Section* SettingsDocument::FindSection(std::string_view app, std::string_view section) const {
  // The non-const overload only searches, so casting away const here never modifies the document.
  return const_cast<SettingsDocument*>(this)->FindSection(app, section);
}

const std::string* SettingsDocument::Find(std::string_view app, std::string_view section, std::string_view key) const {
  if (const Section* s = FindSection(app, section)) {
    for (const Entry& entry : s->entries) {
      // Raw entries are skipped even though their key field holds text.
      if (!entry.raw && SameName(entry.key, key)) return &entry.value;
    }
  }
  return nullptr;
}

void SettingsDocument::Set(std::string_view app, std::string_view section, std::string_view key,
                           std::string_view value) {
  Section* s = FindSection(app, section);
  // A new section takes this call's spelling. An existing section, like an existing key below,
  // keeps its own spelling and only the value is replaced.
  if (s == nullptr) s = &sections_.emplace_back(Section{std::string(app), std::string(section), {}});
  for (Entry& entry : s->entries) {
    if (!entry.raw && SameName(entry.key, key)) {
      entry.value = value;
      return;
    }
  }
  s->entries.push_back({false, std::string(key), std::string(value)});
}

bool SettingsDocument::Erase(std::string_view app, std::string_view section, std::string_view key) {
  Section* s = FindSection(app, section);
  if (s == nullptr) return false;
  // Removes every non-raw entry with a matching key.
  const size_t erased = std::erase_if(s->entries, [&](const Entry& e) { return !e.raw && SameName(e.key, key); });
  // The section goes as well once no entries remain, raw ones included; a section that still holds
  // a comment stays behind.
  if (s->entries.empty()) EraseSection(app, section);
  return erased > 0;
}

bool SettingsDocument::EraseSection(std::string_view app, std::string_view section) {
  const auto matches = [&](const Section& s) { return SameName(s.app, app) && SameName(s.name, section); };
  // Removes the header with every entry under it, comments and raw lines included.
  return std::erase_if(sections_, matches) > 0;
}

SettingList SettingsDocument::List(std::string_view app, std::string_view section) const {
  SettingList list;
  if (const Section* s = FindSection(app, section)) {
    for (const Entry& entry : s->entries) {
      // Keys come in file order with their stored spelling.
      if (!entry.raw) list.emplace_back(entry.key, entry.value);
    }
  }
  return list;
}

// ---- FileSettingsStore ----

FileSettingsStore::FileSettingsStore(std::string path, std::string product_name)
    : path_(std::move(path)), product_name_(std::move(product_name)) {}

SettingsDocument FileSettingsStore::Load() const {
  try {
    return SettingsDocument::Parse(ReadBinaryFile(path_));
  } catch (const HostError& error) {
    // No file yet (or not even its folder) is the first run: every key is missing.
    if (error.Number() == kErrFileNotFound || error.Number() == kErrPathNotFound) return {};
    // Any other error propagates, for example a folder standing at the file's path, so an
    // unreadable file is never taken for an empty store.
    throw;
  }
}

template <typename Change>
bool FileSettingsStore::Update(Change change) {
  // An empty parent means a bare file name in the current directory, so there is nothing to
  // create.
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  if (!folder.empty()) {
    std::error_code error;
    // This succeeds when the folders already exist, so it is harmless that it runs on every change
    // and not just the first.
    std::filesystem::create_directories(folder, error);
    if (error) {
      throw HostError(kErrPathNotFound, fmt::format("Path not found: cannot create the settings folder {} ({})",
                                                    folder.string(), error.message()));
    }
  }
  // The lock lives in its own file because the settings file is replaced by a new file on each
  // write; a lock on the old file would not exclude a writer opening the new one.
  const std::string lock_path = path_ + ".lock";
  // O_CREAT lets the first writer create the lock file; the 0666 mode is narrowed by the process
  // umask.
  const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) {
    throw HostError(kErrPathFileAccess, fmt::format("Path/File access error: cannot open the settings lock {} ({})",
                                                    lock_path, std::strerror(errno)));
  }
  // Declared right after open, so every exit below, a throw included, closes the descriptor.
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }  // closing the descriptor releases the lock
  } unlock{lock};
  // flock blocks while another descriptor holds the lock; a signal interrupting the wait (EINTR)
  // just retries.
  while (::flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      throw HostError(kErrPathFileAccess,
                      fmt::format("Path/File access error: cannot lock {} ({})", lock_path, std::strerror(errno)));
    }
  }
  // Read again under the lock: another program may have written since our last look.
  SettingsDocument document = Load();
  // When change returns false, for example for an unchanged value or a missing key, the file is
  // not rewritten; the folder and lock file exist by now all the same.
  const bool changed = change(document);
  if (changed) ReplaceFileContent(path_, document.Serialize(product_name_));
  return changed;
}

std::string FileSettingsStore::GetSetting(std::string_view app, std::string_view section, std::string_view key,
                                          std::string_view default_value) {
  CheckNames(app, section);
  CheckName(key, "key");
  // Reads without taking the lock and reparses the file on every call, so changes made by other
  // programs are seen at once.
  const SettingsDocument document = Load();
  const std::string* value = document.Find(app, section, key);
  return value ? *value : std::string(default_value);
}

void FileSettingsStore::SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                                    std::string_view value) {
  CheckNames(app, section);
  CheckName(key, "key");
  Update([&](SettingsDocument& document) {
    const std::string* old = document.Find(app, section, key);
    // The value is compared exactly, so only an identical value skips the write; one differing
    // just in letter case is saved.
    if (old != nullptr && *old == value) return false;
    document.Set(app, section, key, value);
    return true;
  });
}

bool FileSettingsStore::DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
  CheckNames(app, section);
  CheckName(key, "key");
  // Erase reports whether a key was found, so a missing key writes nothing and returns false.
  return Update([&](SettingsDocument& document) { return document.Erase(app, section, key); });
}

bool FileSettingsStore::DeleteSection(std::string_view app, std::string_view section) {
  CheckNames(app, section);
  return Update([&](SettingsDocument& document) { return document.EraseSection(app, section); });
}

SettingList FileSettingsStore::GetAllSettings(std::string_view app, std::string_view section) {
  CheckNames(app, section);
  return Load().List(app, section);
}

// ---- MemorySettingsStore ----

std::string MemorySettingsStore::GetSetting(std::string_view app, std::string_view section, std::string_view key,
                                            std::string_view default_value) {
  // Same checks and document operations as the file store, without locking or rereading; the
  // document lives as long as the store.
  CheckNames(app, section);
  CheckName(key, "key");
  const std::string* value = document_.Find(app, section, key);
  return value ? *value : std::string(default_value);
}

void MemorySettingsStore::SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                                      std::string_view value) {
  CheckNames(app, section);
  CheckName(key, "key");
  // Always sets, since nothing is written anywhere.
  document_.Set(app, section, key, value);
}

bool MemorySettingsStore::DeleteSetting(std::string_view app, std::string_view section, std::string_view key) {
  CheckNames(app, section);
  CheckName(key, "key");
  return document_.Erase(app, section, key);
}

bool MemorySettingsStore::DeleteSection(std::string_view app, std::string_view section) {
  CheckNames(app, section);
  return document_.EraseSection(app, section);
}

SettingList MemorySettingsStore::GetAllSettings(std::string_view app, std::string_view section) {
  CheckNames(app, section);
  return document_.List(app, section);
}

std::string DefaultSettingsPath(const ProductIdentity& product) {
  std::string base;
  // Only an absolute XDG_CONFIG_HOME counts; "relative/cfg" falls back to HOME.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the password entry's home folder, and to "/tmp" when
    // that lookup fails.
    if (home == nullptr || home[0] == '\0') {
      const passwd* user = ::getpwuid(::getuid());
      home = user != nullptr ? user->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.config";
  }
  // WithTrailingSlash makes "/cfg" and "/cfg/" give the same "/cfg/<folder>/settings.ini".
  return WithTrailingSlash(base) + product.settings_folder + "/settings.ini";
}

}  // namespace platform
