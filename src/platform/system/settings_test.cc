/*
 * Checks FileSettingsStore by writing through one store object and reading back through a new one,
 * so only what reached the file counts, and by inspecting the file's text directly.
 * MemorySettingsStore is held to the same name rules. DefaultSettingsPath is checked under
 * environment variables the test sets and then restores. Each FileSettingsTest has its own
 * TestFolder, so the settings file is absent at the start, and the concurrency tests let forked
 * processes or threads each open their own store on the same file.
 */
#include "platform/system/settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/files.h"
#include "platform/system/test_folder.h"
#include "platform/system/test_product.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

using namespace std::string_literals;

constexpr const char* kApp = "Velmora";
constexpr const char* kSection = "Velmora Accounts";

class FileSettingsTest : public ::testing::Test {
 protected:
  // The file sits two folders below the test folder, so the first save must create
  // "config/velmora".
  std::string SettingsPath() const { return folder_ / "config/velmora/settings.ini"; }
  TestFolder folder_;
};

TEST_F(FileSettingsTest, SavedValuesSurviveAReload) {
  {
    FileSettingsStore store(SettingsPath());
    EXPECT_EQ(store.GetSetting(kApp, kSection, "Format", "OFX"), "OFX");  // first run: no file
    store.SaveSetting(kApp, kSection, "Format", "QIF");
    store.SaveSetting(kApp, kSection, "UpdateCheck", "45322.5");
    store.SaveSetting(kApp, kSection, "ToolbarVisible", "1");
    // Overwriting Format keeps its first position, ahead of UpdateCheck, in the list checked
    // below.
    store.SaveSetting(kApp, kSection, "Format", "OFX");
    EXPECT_TRUE(store.DeleteSetting(kApp, kSection, "ToolbarVisible"));
    // A second delete finds nothing and returns false.
    EXPECT_FALSE(store.DeleteSetting(kApp, kSection, "ToolbarVisible"));
  }
  // A fresh store sees only what the first one wrote to the file.
  FileSettingsStore reloaded(SettingsPath());
  EXPECT_EQ(reloaded.GetSetting(kApp, kSection, "Format", "x"), "OFX");
  EXPECT_EQ(reloaded.GetSetting(kApp, kSection, "UpdateCheck"), "45322.5");
  // The deleted key yields the default, which is empty here.
  EXPECT_EQ(reloaded.GetSetting(kApp, kSection, "ToolbarVisible"), "");
  EXPECT_EQ(reloaded.GetAllSettings(kApp, kSection), (SettingList{{"Format", "OFX"}, {"UpdateCheck", "45322.5"}}));
  EXPECT_TRUE(reloaded.DeleteSection(kApp, kSection));
  // Yet another store finds the deleted section empty.
  EXPECT_EQ(FileSettingsStore(SettingsPath()).GetAllSettings(kApp, kSection), SettingList{});
}

TEST_F(FileSettingsTest, TheFileIsPlainText) {
  FileSettingsStore store(SettingsPath());
  store.SaveSetting(kApp, kSection, "Format", "QIF");
  store.SaveSetting("Other", "Window", "Left", "12");
  const std::string text = ReadBinaryFile(SettingsPath());
  // Each header follows a blank line, and keys needing no escape appear exactly as saved.
  EXPECT_NE(text.find("\n[Velmora/Velmora Accounts]\nFormat=QIF\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n[Other/Window]\nLeft=12\n"), std::string::npos) << text;
}

TEST_F(FileSettingsTest, AwkwardTextsRoundTripOnOneLineEach) {
  struct Case {
    const char* label;
    std::string app;
    std::string section;
    std::string key;
    std::string value;
  };
  // The control-character case uses a std::string literal ("s") so its NUL byte is kept; a plain
  // char literal would end there.
  const Case kCases[] = {
      {"line breaks in a value", kApp, kSection, "Note", "one\r\ntwo\nthree"},
      {"backslashes and tabs", kApp, kSection, "Path", "C:\\Temp\\\tx\\"},
      {"equals signs", kApp, kSection, "a=b", "=c="},
      {"blanks kept at both ends", kApp, kSection, " Key ", "  value  "},
      {"key that looks like a header", kApp, kSection, "[Velmora/X]", "1"},
      {"key that looks like a comment", kApp, kSection, "#not", ";either"},
      {"control characters", kApp, kSection, "Ctl",
       "a\0b\x7F"
       "c\x1B"s},
      {"slash and bracket in names", "Ve/l]ra", "Sec]tion/2", "K", "v"},
      {"empty value", kApp, kSection, "Empty", ""},
      {"non-ASCII", "Vélmora", "Übersicht", "Schlüssel", "Wert €"},
  };
  {
    FileSettingsStore store(SettingsPath());
    // Everything is saved through one store and read through another, so each text must survive
    // Escape, Serialize, Parse and Unescape.
    for (const auto& c : kCases) store.SaveSetting(c.app, c.section, c.key, c.value);
  }
  FileSettingsStore reloaded(SettingsPath());
  for (const auto& c : kCases) {
    EXPECT_EQ(reloaded.GetSetting(c.app, c.section, c.key, "<missing>"), c.value) << c.label;
  }
  // Every entry and header is one line: the file has no more lines than that.
  const std::string text = ReadBinaryFile(SettingsPath());
  const auto lines = std::count(text.begin(), text.end(), '\n');
  // An exact layout needs 2 comment lines, a blank line and a header for each of the 3 sections,
  // and one line per case: 2 + 6 + 10 = 18 newlines, within the bound of 24.
  EXPECT_LE(lines, 2 + 3 * 4 + std::size(kCases)) << text;
}

TEST_F(FileSettingsTest, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  FileSettingsStore store(SettingsPath());
  store.SaveSetting(kApp, kSection, "Format", "OFX");
  // All three names differ in case from the first save, so the existing section and key are
  // updated, not duplicated, and keep their first spelling.
  store.SaveSetting("VELMORA", "velmora accounts", "FORMAT", "QIF");
  EXPECT_EQ(store.GetSetting("velmora", "VELMORA ACCOUNTS", "format"), "QIF");
  EXPECT_EQ(store.GetAllSettings(kApp, kSection), (SettingList{{"Format", "QIF"}}));
}

TEST_F(FileSettingsTest, HandEditedLinesAreKeptThroughAWrite) {
  const std::string file = SettingsPath();
  // The store is bypassed here, so the folder has to be created by hand.
  std::filesystem::create_directories(folder_ / "config/velmora");
  // Mixes CRLF and LF endings with comments, stray lines, a lone trailing backslash, a broken
  // header and a repeated header.
  ReplaceFileContent(file,
                     "; my own notes\n"
                     "stray line before any section\n"
                     "[Velmora/Velmora Accounts]\r\n"
                     "# keep me\n"
                     "Format=QIF\r\n"
                     "no equals sign here\n"
                     "Bad=escape\\\n"
                     "[broken header\n"
                     "[Velmora/Velmora Accounts]\n"
                     "ToolbarTop=5\n");
  FileSettingsStore store(file);
  EXPECT_EQ(store.GetSetting(kApp, kSection, "Format"), "QIF");
  EXPECT_EQ(store.GetSetting(kApp, kSection, "ToolbarTop"), "5");  // a repeated header continues the section
  // "Bad=escape\" ends in a lone backslash, so it is a raw line, not a key.
  EXPECT_EQ(store.GetSetting(kApp, kSection, "Bad", "<missing>"), "<missing>");
  // One write must carry every raw line through Parse and Serialize unchanged.
  store.SaveSetting(kApp, kSection, "Format", "OFX");
  const std::string text = ReadBinaryFile(file);
  for (const char* kept : {"; my own notes\n", "stray line before any section\n", "# keep me\n",
                           "no equals sign here\n", "Bad=escape\\\n", "[broken header\n"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost from\n" << text;
  }
  // A fresh store confirms that the new value reached the file.
  EXPECT_EQ(FileSettingsStore(file).GetSetting(kApp, kSection, "Format"), "OFX");
}

TEST_F(FileSettingsTest, ConcurrentProcessesLoseNoKey) {
  // 6 writers of 15 keys each give 90 distinct keys in one section, so every save rewrites the
  // section the others are filling.
  constexpr int kWriters = 6;
  constexpr int kKeysEach = 15;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves with _exit, which skips atexit handlers and static destructors inherited
    // from the parent; any exception becomes exit status 1.
    if (pid == 0) {
      int status = 0;
      try {
        FileSettingsStore store(SettingsPath());
        for (int k = 0; k < kKeysEach; ++k) {
          store.SaveSetting(kApp, kSection, "W" + std::to_string(w) + "K" + std::to_string(k), std::to_string(k));
        }
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Each child must have exited normally with status 0, meaning every one of its saves
    // succeeded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  FileSettingsStore store(SettingsPath());
  // A write based on a stale read would drop another writer's keys and show up here as fewer than
  // 90.
  EXPECT_EQ(store.GetAllSettings(kApp, kSection).size(), size_t{kWriters * kKeysEach});
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeysEach; ++k) {
      EXPECT_EQ(store.GetSetting(kApp, kSection, "W" + std::to_string(w) + "K" + std::to_string(k)), std::to_string(k));
    }
  }
}

TEST_F(FileSettingsTest, ConcurrentThreadsWithTheirOwnStoresLoseNoKey) {
  constexpr int kWriters = 4;
  constexpr int kKeysEach = 20;
  // Counts reads that saw fewer keys than the reading thread itself had saved.
  std::atomic<int> short_reads = 0;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // Each thread gets its own store and its own section; only the file and its lock are shared.
    threads.emplace_back([this, w, &short_reads] {
      FileSettingsStore store(SettingsPath());
      for (int k = 0; k < kKeysEach; ++k) {
        // After save k the section holds k+1 keys, one after the first save; a read of a
        // half-written file would see fewer.
        store.SaveSetting(kApp, "Section" + std::to_string(w), "K" + std::to_string(k), "v");
        // Readers see a whole file at any moment: keys written before are all there.
        if (store.GetAllSettings(kApp, "Section" + std::to_string(w)).size() != size_t(k + 1)) ++short_reads;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(short_reads, 0);
  FileSettingsStore store(SettingsPath());
  for (int w = 0; w < kWriters; ++w) {
    // Each of the 4 sections must end with all 20 keys.
    EXPECT_EQ(store.GetAllSettings(kApp, "Section" + std::to_string(w)).size(), size_t{kKeysEach});
  }
}

TEST_F(FileSettingsTest, AnUnreadableFileIsAnErrorNotAnEmptyStore) {
  // A directory at the file's path makes reading fail with an error other than "not found", which
  // Load passes on.
  std::filesystem::create_directories(SettingsPath());  // a folder where the file should be
  FileSettingsStore store(SettingsPath());
  EXPECT_THROW(store.GetSetting(kApp, kSection, "Format"), HostError);
  // Saving fails too, because Update rereads the file under the lock before changing it.
  EXPECT_THROW(store.SaveSetting(kApp, kSection, "Format", "QIF"), HostError);
}

TEST(SettingsStoreTest, EmptyNamesAreInvalidArguments) {
  MemorySettingsStore memory;
  TestFolder folder;
  FileSettingsStore file(folder / "settings.ini");
  // Both store kinds must reject each of the three empty names with error 5.
  for (SettingsStore* store : std::initializer_list<SettingsStore*>{&memory, &file}) {
    for (const auto& [app, section, key] : {std::tuple{"", "S", "K"}, {"A", "", "K"}, {"A", "S", ""}}) {
      try {
        store->SaveSetting(app, section, key, "v");
        // Reached only when SaveSetting returned without throwing.
        ADD_FAILURE() << "no error for '" << app << "' '" << section << "' '" << key << "'";
      } catch (const HostError& error) {
        EXPECT_EQ(error.Number(), kErrInvalidProcedureCall);
      }
    }
  }
}

TEST(SettingsStoreTest, MemoryStoreBehavesLikeTheFile) {
  MemorySettingsStore store;
  EXPECT_EQ(store.GetSetting(kApp, kSection, "Format", "OFX"), "OFX");
  store.SaveSetting(kApp, kSection, "Format", "QIF");
  store.SaveSetting(kApp, kSection, "ToolbarLeft", "3");
  // Lookups ignore letter case here just as in the file store.
  EXPECT_EQ(store.GetSetting("VELMORA", kSection, "format"), "QIF");
  EXPECT_TRUE(store.DeleteSetting(kApp, kSection, "Format"));
  EXPECT_EQ(store.GetAllSettings(kApp, kSection), (SettingList{{"ToolbarLeft", "3"}}));
  EXPECT_TRUE(store.DeleteSection(kApp, kSection));
  // A second DeleteSection finds nothing and returns false.
  EXPECT_FALSE(store.DeleteSection(kApp, kSection));
}

TEST(SettingsPathTest, FollowsXdgConfigHome) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    std::string path;
  };
  // With or without a trailing slash the path is the same, and a relative XDG_CONFIG_HOME gives
  // way to HOME/.config.
  const Case kCases[] = {
      {"/cfg", "/home/u", "/cfg/velmora/settings.ini"},
      {"/cfg/", "/home/u", "/cfg/velmora/settings.ini"},
      {nullptr, "/home/u", "/home/u/.config/velmora/settings.ini"},
      {"relative/cfg", "/home/u", "/home/u/.config/velmora/settings.ini"},
  };
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  // HOME is put back as an empty string when it was unset before.
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const auto& c : kCases) {
    if (c.xdg) {
      ::setenv("XDG_CONFIG_HOME", c.xdg, 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(DefaultSettingsPath(kTestProduct), c.path) << (c.xdg ? c.xdg : "unset");
  }
  ::setenv("HOME", saved_home.c_str(), 1);
  if (saved_xdg) {
    ::setenv("XDG_CONFIG_HOME", saved_xdg, 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace platform
