// The per-user settings store: named texts, each addressed by an application name, a
// section and a key, that survive from one run of the program to the next. Names compare
// without regard to ASCII letter case, as the desktop host's store does; a name keeps the
// spelling it was first saved with.
//
// FileSettingsStore keeps them in one readable file, by default
// $XDG_CONFIG_HOME/<the program's settings folder>/settings.ini (~/.config when the
// variable is unset), which opens with a comment naming the program:
//
//   # Per-user settings of Example Ledger: [application/section], then key=value.
//   ...
//   [Example/Ledger]
//   Format=QIF
//   UpdateCheck=45322.5
//
// A value runs from the first unescaped "=" to the line's end, exactly as written. A
// backslash escapes the next character; \n, \r, \t and \xHH stand for control characters,
// so every text, line breaks included, fits on one line. Lines that do not parse (a hand
// edit gone wrong) and comments (";" or "#") are kept as they are and otherwise ignored.
//
// Several programs may use the same file at once. Every change re-reads the file under an
// exclusive lock on "<file>.lock", applies itself, writes a temporary file beside the
// settings file and renames it over it; readers therefore see the old or the new file,
// never half of one, and no writer loses another writer's keys.
//
// An empty application, section or key raises HostError 5, as the run time does; a file
// that exists but cannot be read or written raises HostError with its path. A store
// object is not thread-safe, but separate objects on one file may be used from separate
// threads or processes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/product_identity.h"

namespace platform {

inline constexpr int kErrInvalidProcedureCall = 5;

using SettingList = std::vector<std::pair<std::string, std::string>>;

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored text, or `default_value` when the key is missing.
  virtual std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                                 std::string_view default_value = "") = 0;
  virtual void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                           std::string_view value) = 0;
  // Removes one key; false when there was none.
  virtual bool DeleteSetting(std::string_view app, std::string_view section, std::string_view key) = 0;
  // Removes a whole section with all its keys; false when there was none.
  virtual bool DeleteSection(std::string_view app, std::string_view section) = 0;
  // Every key of the section with its value, in the order they were first saved.
  virtual SettingList GetAllSettings(std::string_view app, std::string_view section) = 0;
};

// The content of a settings file: parsing, lookups, changes and writing it back. Both
// stores below are built on it.
class SettingsDocument {
 public:
  static SettingsDocument Parse(std::string_view text);
  // A document that was parsed keeps its opening lines; a new one opens with a comment
  // that names `product_name`, the program whose file it is.
  std::string Serialize(std::string_view product_name) const;

  const std::string* Find(std::string_view app, std::string_view section, std::string_view key) const;
  void Set(std::string_view app, std::string_view section, std::string_view key, std::string_view value);
  bool Erase(std::string_view app, std::string_view section, std::string_view key);
  bool EraseSection(std::string_view app, std::string_view section);
  SettingList List(std::string_view app, std::string_view section) const;

 private:
  struct Entry {
    bool raw = false;  // a comment or a line that does not parse, written back unchanged
    std::string key;   // for a raw entry: the whole line
    std::string value;
  };
  struct Section {
    std::string app;
    std::string name;
    std::vector<Entry> entries;
  };
  Section* FindSection(std::string_view app, std::string_view section);
  const Section* FindSection(std::string_view app, std::string_view section) const;

  std::vector<std::string> preamble_;  // raw lines before the first section
  std::vector<Section> sections_;
};

// Settings kept in one file. `path` is the settings file; its folder is created on the
// first save. A new file's opening comment names `product_name`.
class FileSettingsStore : public SettingsStore {
 public:
  explicit FileSettingsStore(std::string path, std::string product_name = "");

  std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                         std::string_view default_value = "") override;
  void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) override;
  bool DeleteSetting(std::string_view app, std::string_view section, std::string_view key) override;
  bool DeleteSection(std::string_view app, std::string_view section) override;
  SettingList GetAllSettings(std::string_view app, std::string_view section) override;

  const std::string& path() const { return path_; }

 private:
  SettingsDocument Load() const;
  // Runs `change` on the current content under the file lock and writes the result when
  // `change` returns true; returns what `change` returned.
  template <typename Change>
  bool Update(Change change);

  std::string path_;
  std::string product_name_;
};

// Settings held in memory only: the store for tests and for a run that must not touch the
// user's file.
class MemorySettingsStore : public SettingsStore {
 public:
  std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                         std::string_view default_value = "") override;
  void SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                   std::string_view value) override;
  bool DeleteSetting(std::string_view app, std::string_view section, std::string_view key) override;
  bool DeleteSection(std::string_view app, std::string_view section) override;
  SettingList GetAllSettings(std::string_view app, std::string_view section) override;

 private:
  SettingsDocument document_;
};

// $XDG_CONFIG_HOME/FOLDER/settings.ini, or ~/.config/FOLDER/settings.ini when the
// variable is unset or not an absolute path; FOLDER is the product's settings folder.
std::string DefaultSettingsPath(const ProductIdentity& product);

}  // namespace platform
