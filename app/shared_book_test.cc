// Two sessions on one book file, as two velmora programs make them: the second is told
// that the first holds the book and may take it read-only, a read-only book's Save asks
// for another name, and closing the book lets its file go. A session reads the book only
// once it holds it, and a save never replaces, unasked, a file that changed since the
// session read or wrote it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <fmt/core.h>

#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/system/book_lock.h"
#include "platform/system/files.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_workbook_store.h"

namespace velmora_app {
namespace {

using platform::kVbNo;
using platform::kVbOK;
using platform::kVbYes;
using ::testing::HasSubstr;

// A store that can do something once, right after it has read a book.
class Store : public platform::XlsxWorkbookStore {
 public:
  std::shared_ptr<platform::Workbook> Open(const std::string& path, const platform::SheetLimits& limits) override {
    std::shared_ptr<platform::Workbook> book = XlsxWorkbookStore::Open(path, limits);
    if (after_read) std::exchange(after_read, nullptr)();
    return book;
  }
  std::function<void()> after_read;
};

// One session: an application over real files.
struct Host {
  Host() : app(Options(system, store)), user(app) {}
  static platform::ApplicationOptions Options(platform::FakeSystem& system, Store& store) {
    platform::ApplicationOptions options;
    options.services = system.Services();
    options.store = &store;
    return options;
  }
  platform::FakeSystem system;
  Store store;
  platform::Application app;
  platform::UserGestures user;
};

// Runs `session` in a process of its own, as another velmora program: true when it ran to
// its end, false when it raised or the process failed.
bool InAnotherProcess(const std::function<void()>& session) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      session();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

platform::Variant FirstCell(const std::string& path) {
  return platform::LoadWorkbook(path).book->GetWorksheet(1)->Cells(1, 1).Value();
}

class SharedBookTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteBook(); }
  // The book's file as every test starts from, "first" in A1.
  void WriteBook() {
    auto book = platform::Workbook::Create("Book.xlsx");
    book->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant("first"));
    platform::WriteWorkbookFile(*book, path_);
  }
  void TearDown() override { EXPECT_NO_THROW(ui_.Finish()) << ui_.TranscriptText(); }

  platform::TestFolder folder_;
  const std::string path_ = folder_ / "Book.xlsx";
  const std::string question_ = "'Book.xlsx' is locked for editing by another session (" +
                                platform::ThisSession().Description() + "). Open it read-only?";
  const std::string read_only_ =
      "'Book.xlsx' is read-only. To save a copy, click OK, then give the workbook a new name in the Save As dialog "
      "box.";
  const std::string changed_ =
      "'Book.xlsx' has been changed by another session since you opened it. Replace it with your version?";
  const int changed_style_ = platform::kVbYesNo + platform::kVbExclamation + platform::kVbDefaultButton2;
  platform::ScriptedDriver ui_;
  platform::ScopedUiDriver installed_{ui_};
};

TEST_F(SharedBookTest, TheSecondSessionIsToldAndNoLeavesTheBookClosed) {
  Host first, second;
  ASSERT_TRUE(first.user.Open(path_).done);
  ui_.ExpectMsgBox(platform::MsgBoxExpectation{question_, false, kVbNo, platform::kVbYesNo + platform::kVbExclamation});
  EXPECT_FALSE(second.user.Open(path_).done);
  EXPECT_EQ(second.app.WorkbookCount(), 0);

  // The first session's book is its to save; closing it lets the file go.
  ASSERT_TRUE(first.user.Close().done);
  const platform::GestureResult reopened = second.user.Open(path_);
  EXPECT_TRUE(reopened.done);
  EXPECT_EQ(reopened.Text(), "opened Book.xlsx\n");
  EXPECT_FALSE(second.app.ActiveWorkbook()->ReadOnly());
}

TEST_F(SharedBookTest, ABookTakenReadOnlyIsSavedOnlyUnderAnotherName) {
  Host first, second;
  ASSERT_TRUE(first.user.Open(path_).done);
  ui_.ExpectMsgBox(question_, kVbYes);
  const platform::GestureResult opened = second.user.Open(path_);
  EXPECT_THAT(opened.Text(), HasSubstr("opened Book.xlsx (read-only)"));
  std::shared_ptr<platform::Workbook> copy = second.app.ActiveWorkbook();
  ASSERT_TRUE(copy && copy->ReadOnly());
  copy->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant("second"));

  // Cancel saves nothing; the book's own name is refused while the first session holds it.
  ui_.ExpectMsgBox(read_only_, platform::kVbCancel);
  EXPECT_FALSE(second.user.Save().done);
  // The refusal says why and asks for another name again.
  ui_.ExpectMsgBox(read_only_, kVbOK)
      .ExpectOpenFile({path_})
      .ExpectMsgBoxContaining("already exists in this location", kVbYes)
      .ExpectMsgBox("Cannot save the workbook as '" + path_ + "': it is locked for editing by another session (" +
                        platform::ThisSession().Description() + ").",
                    kVbOK)
      .ExpectOpenFileCancelled();
  const platform::GestureResult refused = second.user.Save();
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(refused.error, "");
  EXPECT_EQ(FirstCell(path_), platform::Variant("first"));

  ui_.ExpectMsgBox(read_only_, kVbOK).ExpectOpenFile({folder_ / "Copy.xlsx"});
  EXPECT_TRUE(second.user.Save().done);
  EXPECT_EQ(copy->FullName(), folder_ / "Copy.xlsx");
  EXPECT_FALSE(copy->ReadOnly());
  EXPECT_EQ(FirstCell(folder_ / "Copy.xlsx"), platform::Variant("second"));
  EXPECT_EQ(FirstCell(path_), platform::Variant("first"));

  // The copy is the second session's now: the first one is told in turn.
  ui_.ExpectMsgBox("'Copy.xlsx' is locked for editing by another session (" + platform::ThisSession().Description() +
                       "). Open it read-only?",
                   kVbNo);
  EXPECT_FALSE(first.user.Open(folder_ / "Copy.xlsx").done);
}

// Code that opens a book with alerts off gets it read-only without a question, as from
// the host.
TEST_F(SharedBookTest, WithoutAlertsTheBookOpensReadOnly) {
  Host first, second;
  ASSERT_TRUE(first.user.Open(path_).done);
  second.app.SetDisplayAlerts(false);
  EXPECT_TRUE(second.app.OpenWorkbook(path_)->ReadOnly());
}

// A holder that saves and closes the book while another session reads it: that session
// held nothing yet when it read, so it is asked, and never gets the book writable with
// the content from before the save.
TEST_F(SharedBookTest, TheBookIsTakenBeforeItIsRead) {
  Host first, second;
  ASSERT_TRUE(first.user.Open(path_).done);
  second.store.after_read = [&] {
    ASSERT_TRUE(first.user.TypeInto("A1", "saved meanwhile").done);
    ASSERT_TRUE(first.user.Save().done);
    ASSERT_TRUE(first.user.Close().done);
  };
  ui_.ExpectMsgBox(question_, kVbYes);
  ASSERT_TRUE(second.user.Open(path_).done);
  EXPECT_TRUE(second.app.ActiveWorkbook()->ReadOnly());
  EXPECT_EQ(FirstCell(path_), platform::Variant("saved meanwhile"));
}

// The lock file removed by hand while the first session holds the book: the second opens
// it for editing, saves and closes. The first session's next save finds the file is not
// the one it read, and asks; No offers another name and keeps the second's work.
TEST_F(SharedBookTest, ASaveAfterAnotherSessionSavedTheBookAsksFirst) {
  struct Case {
    const char* label;
    int answer;
    const char* kept;  // in the book's file afterwards
  };
  const Case kCases[] = {
      {"No keeps the other session's work and saves under another name", kVbNo, "second"},
      {"Yes replaces it", kVbYes, "first's edit"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    WriteBook();
    std::filesystem::remove(folder_ / "Copy.xlsx");
    Host first;
    ASSERT_TRUE(first.user.Open(path_).done);
    std::filesystem::remove(platform::BookLock::LockPathOf(path_));
    ASSERT_TRUE(InAnotherProcess([&] {
      Host second;
      second.app.SetDisplayAlerts(false);
      std::shared_ptr<platform::Workbook> book = second.app.OpenWorkbook(path_);
      // Nothing tells of the first session: the book is the second's to edit.
      if (book->ReadOnly()) throw std::runtime_error("opened read-only");
      book->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant("second"));
      second.app.SaveWorkbook(*book);
      second.app.CloseWorkbook(*book);
    }));
    ASSERT_EQ(FirstCell(path_), platform::Variant("second"));

    ASSERT_TRUE(first.user.TypeInto("A1", "first's edit").done);
    ui_.ExpectMsgBox(platform::MsgBoxExpectation{changed_, false, c.answer, changed_style_});
    if (c.answer == kVbNo) ui_.ExpectOpenFile({folder_ / "Copy.xlsx"});
    ASSERT_TRUE(first.user.Save().done);
    EXPECT_EQ(FirstCell(path_), platform::Variant(c.kept));
    if (c.answer == kVbNo) {
      EXPECT_EQ(first.app.ActiveWorkbook()->FullName(), folder_ / "Copy.xlsx");
      EXPECT_EQ(FirstCell(folder_ / "Copy.xlsx"), platform::Variant("first's edit"));
    }
    // The file written is the session's own now: the next save asks nothing.
    ASSERT_TRUE(first.user.TypeInto("A2", "again").done);
    EXPECT_TRUE(first.user.Save().done);
  }
}

// Another program changes the book's file while it is open: by a save of its own (a new
// file renamed into place), by writing over it, or by moving it away and putting a
// symbolic link to another book at its name. The next save asks; No, then Cancel in the
// Save As dialog, saves nothing. Code that saves with alerts off is refused.
TEST_F(SharedBookTest, ASaveAfterTheFileWasReplacedBehindTheSessionsBackAsks) {
  const std::string other = folder_ / "Other.xlsx";
  {
    auto book = platform::Workbook::Create("Other.xlsx");
    book->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant("elsewhere, a longer text"));
    platform::WriteWorkbookFile(*book, other);
  }
  const std::string other_bytes = platform::ReadBinaryFile(other);
  struct Case {
    const char* label;
    std::function<void()> change;
  };
  const Case kCases[] = {
      {"replaced by a rename",
       [&] {
         std::filesystem::copy_file(other, folder_ / "new");
         std::filesystem::rename(folder_ / "new", path_);
       }},
      {"written over in place",
       [&] { std::ofstream(path_, std::ios::binary | std::ios::trunc) << platform::ReadBinaryFile(other); }},
      {"moved away, a link to another book put at its name",
       [&] {
         std::filesystem::rename(path_, folder_ / "Moved.xlsx");
         std::filesystem::create_symlink("Other.xlsx", path_);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(path_);
    WriteBook();
    Host first;
    ASSERT_TRUE(first.user.Open(path_).done);
    c.change();
    ASSERT_TRUE(first.user.TypeInto("A1", "mine").done);
    ui_.ExpectMsgBox(platform::MsgBoxExpectation{changed_, false, kVbNo, changed_style_}).ExpectOpenFileCancelled();
    EXPECT_FALSE(first.user.Save().done);
    first.app.SetDisplayAlerts(false);
    try {
      first.app.SaveWorkbook(*first.app.ActiveWorkbook());
      ADD_FAILURE() << "saved over the other program's file";
    } catch (const platform::FileChangedError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot save the workbook as '" + path_ +
                                               "': the file has been changed by another session since this session "
                                               "opened or saved it.");
    }
    EXPECT_EQ(FirstCell(path_), platform::Variant("elsewhere, a longer text"));
    EXPECT_EQ(platform::ReadBinaryFile(path_), other_bytes);
    EXPECT_EQ(platform::ReadBinaryFile(other), other_bytes);
    EXPECT_FALSE(first.app.ActiveWorkbook()->Saved());
  }
}

// What leaves the file at the book's name the one the session read is no change of the
// book: the next save asks nothing and writes the book there, through the link it was
// opened by.
TEST_F(SharedBookTest, AChangedModeOrTheLinkTheBookWasOpenedByIsNoChange) {
  const std::string link = folder_ / "Link.xlsx";
  std::filesystem::copy_file(path_, folder_ / "Behind.xlsx");
  std::filesystem::create_symlink("Behind.xlsx", link);
  struct Case {
    const char* label;
    std::string opened;  // the name the session opens and saves
    bool change_mode;    // of the file behind that name, while the book is open
  };
  const Case kCases[] = {
      {"its mode changed", path_, true},
      {"opened through a symbolic link", link, false},
      {"opened through a symbolic link, its file's mode changed", link, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Host first;
    ASSERT_TRUE(first.user.Open(c.opened).done);
    if (c.change_mode) {
      const bool readable = (std::filesystem::status(c.opened).permissions() & std::filesystem::perms::others_read) !=
                            std::filesystem::perms::none;
      std::filesystem::permissions(
          c.opened, std::filesystem::perms::others_read,
          readable ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
    }
    ASSERT_TRUE(first.user.TypeInto("A1", c.label).done);
    EXPECT_TRUE(first.user.Save().done);
    EXPECT_EQ(FirstCell(c.opened), platform::Variant(c.label));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
}

// A book opened through "docs/link.xlsx", where "docs" links to a folder elsewhere and the
// link leads to "../books/real.xlsx", is the book beside that real folder: the save reaches
// it, with its lock beside it, and a namesake beside "docs" is left byte for byte.
TEST_F(SharedBookTest, ASaveThroughALinkInALinkedFolderReachesTheBookItLeadsTo) {
  const std::filesystem::path base = std::filesystem::canonical(folder_.path());
  platform::MakeLinkedFolders(base);
  const std::string linked = base / "elsewhere/books/real.xlsx", namesake = base / "books/real.xlsx";
  std::filesystem::copy_file(path_, linked);
  {
    auto book = platform::Workbook::Create("real.xlsx");
    book->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant("namesake"));
    platform::WriteWorkbookFile(*book, namesake);
  }
  const std::string namesake_bytes = platform::ReadBinaryFile(namesake);

  Host first;
  const std::string opened = base / "docs/link.xlsx";
  ASSERT_TRUE(first.user.Open(opened).done);
  EXPECT_EQ(first.app.ActiveWorkbook()->GetWorksheet(1)->Cells(1, 1).Value(), platform::Variant("first"));
  EXPECT_TRUE(std::filesystem::exists(base / "elsewhere/books/.~real.xlsx.lock"));
  ASSERT_TRUE(first.user.TypeInto("A1", "mine").done);
  EXPECT_TRUE(first.user.Save().done);
  EXPECT_EQ(FirstCell(linked), platform::Variant("mine"));
  EXPECT_TRUE(std::filesystem::is_symlink(base / "elsewhere/docs/link.xlsx"));
  EXPECT_TRUE(platform::ReadBinaryFile(namesake) == namesake_bytes) << "the namesake was written";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base / "books"), {}), 1)
      << "the namesake's folder holds a lock or a temporary file";
}

// The book's file moved into another folder and linked back at its name is still the file
// the session read: its save asks nothing and reaches it through the link, and the next
// save too.
TEST_F(SharedBookTest, ABookMovedAndLinkedBackAtItsNameSavesWithoutAQuestion) {
  Host first;
  ASSERT_TRUE(first.user.Open(path_).done);
  std::filesystem::create_directory(folder_ / "moved");
  const std::string moved = folder_ / "moved/Book.xlsx";
  std::filesystem::rename(path_, moved);
  std::filesystem::create_symlink("moved/Book.xlsx", path_);
  for (const char* edit : {"mine", "mine again"}) {
    ASSERT_TRUE(first.user.TypeInto("A1", edit).done);
    EXPECT_TRUE(first.user.Save().done);
    EXPECT_EQ(FirstCell(moved), platform::Variant(edit));
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
  }
}

// Something at the lock's name that is no file would keep every session from seeing
// every other's lock: the book opens read-only, and the user is told what stands there.
TEST_F(SharedBookTest, SomethingAtTheLocksNameThatIsNoFileOpensTheBookReadOnly) {
  const std::string lock = platform::BookLock::LockPathOf(path_);
  struct Case {
    const char* label;
    std::function<void()> make;
    const char* what;  // as the message names it
    bool alerts;
  };
  const Case kCases[] = {
      {"a folder", [&] { std::filesystem::create_directory(lock); }, "a folder", true},
      {"a symbolic link to nothing", [&] { std::filesystem::create_symlink("nowhere", lock); }, "a symbolic link",
       true},
      {"a symbolic link to the book", [&] { std::filesystem::create_symlink(path_, lock); }, "a symbolic link", true},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "a FIFO", true},
      {"a folder, alerts off", [&] { std::filesystem::create_directory(lock); }, "a folder", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    c.make();
    Host session;
    session.app.SetDisplayAlerts(c.alerts);
    if (c.alerts) {
      ui_.ExpectMsgBox(platform::MsgBoxExpectation{"'Book.xlsx' cannot be locked for editing: " + std::string(c.what) +
                                                       " stands at '" + lock + "'. It is opened read-only.",
                                                   false, kVbOK, platform::kVbOKOnly + platform::kVbExclamation});
    }
    std::shared_ptr<platform::Workbook> book = session.app.OpenWorkbook(path_);
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->ReadOnly());
    EXPECT_EQ(book->GetWorksheet(1)->Cells(1, 1).Value(), platform::Variant("first"));
    session.app.CloseWorkbook(*book, false);
    std::filesystem::remove(lock);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()),
              1);
  }
}

// What one session of the race below did.
struct RaceCounts {
  long writable_opens = 0;
  long read_only_opens = 0;
  long saves = 0;
  long stale_opens = 0;    // opened for editing, but not with the last book saved
  long refused_saves = 0;  // a save that raised (locked, or changed since it was read)
};

// The save the journal names last: its first word, "first" (the book as written) before any.
std::string LastSaved(const std::string& journal) {
  const std::string text = platform::FileExists(journal) ? platform::ReadBinaryFile(journal) : "";
  if (text.empty()) return "first";
  const size_t start = text.rfind('\n', text.size() - 2);
  const std::string line = text.substr(start == std::string::npos ? 0 : start + 1);
  return line.substr(0, line.find(' '));
}

// One session of the race: opens the book, and when it has it for editing saves it up to
// twice, each save naming itself in A1 and the save it started from in A2, and writes
// "SAVE BASE" on the journal while it still holds the book; then closes it.
RaceCounts RunRacingSession(const std::string& path, const std::string& journal,
                            std::chrono::steady_clock::time_point end, unsigned seed) {
  Host host;
  host.app.SetDisplayAlerts(false);
  std::mt19937 random(seed);
  RaceCounts counts;
  long made = 0;
  while (std::chrono::steady_clock::now() < end) {
    std::shared_ptr<platform::Workbook> book = host.app.OpenWorkbook(path);
    platform::Range first_cell = book->GetWorksheet(1)->Cells(1, 1);
    if (book->ReadOnly()) {
      ++counts.read_only_opens;
    } else {
      ++counts.writable_opens;
      std::string base = first_cell.Value().String();
      if (base != LastSaved(journal)) ++counts.stale_opens;
      for (unsigned save = random() % 3; save > 0; --save) {
        const std::string name = std::to_string(::getpid()) + "." + std::to_string(++made);
        first_cell.SetConstant(platform::Variant(name));
        book->GetWorksheet(1)->Cells(2, 1).SetConstant(platform::Variant(base));
        try {
          host.app.SaveWorkbook(*book);
        } catch (const platform::HostError&) {
          ++counts.refused_saves;
          continue;
        }
        platform::AppendTextToFile(journal, name + " " + base + "\n");
        ++counts.saves;
        base = name;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    host.app.CloseWorkbook(*book, false);
  }
  return counts;
}

// Three sessions, each a process of its own, open one small book, save it and close it at
// random. A session that gets the book for editing reads the last book saved, and every
// save starts from the one before it: no save is lost to another. VELMORA_RACE_SECONDS
// runs it longer than the 3 seconds of the suite.
TEST_F(SharedBookTest, SessionsRacingOverOneBookNeverReadStaleWorkNorSaveOverIt) {
  constexpr int kSessions = 3;
  const char* configured = std::getenv("VELMORA_RACE_SECONDS");
  const long seconds = configured && *configured ? std::strtol(configured, nullptr, 10) : 3;
  const std::string journal = folder_ / "journal";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t sessions[kSessions];
  for (int i = 0; i < kSessions; ++i) {
    sessions[i] = ::fork();
    ASSERT_GE(sessions[i], 0);
    if (sessions[i] == 0) {
      RaceCounts counts;
      try {
        counts = RunRacingSession(path_, journal, end, static_cast<unsigned>(::getpid()));
      } catch (const std::exception& error) {
        std::cerr << "session " << ::getpid() << ": " << error.what() << "\n";
        ::_exit(1);
      }
      (void)!::write(report[1], &counts, sizeof counts);
      ::_exit(0);
    }
  }
  RaceCounts total;
  for (pid_t session : sessions) {
    int status = 0;
    ::waitpid(session, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a session failed";
    RaceCounts counts;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        ::read(report[0], &counts, sizeof counts) == static_cast<ssize_t>(sizeof counts)) {
      total.writable_opens += counts.writable_opens;
      total.read_only_opens += counts.read_only_opens;
      total.saves += counts.saves;
      total.stale_opens += counts.stale_opens;
      total.refused_saves += counts.refused_saves;
    }
  }
  ::close(report[0]);
  ::close(report[1]);
  // The journal is one chain: each save names the one before it as its start.
  long overwritten = 0;
  std::string last = "first";
  std::istringstream lines(platform::FileExists(journal) ? platform::ReadBinaryFile(journal) : "");
  for (std::string save, base; lines >> save >> base; last = save)
    if (base != last) ++overwritten;
  std::cout << fmt::format(
      "{} sessions, {} s: {} opens for editing, {} read-only, {} saves; {} stale opens, {} saves over another's, {} "
      "refused\n",
      kSessions, seconds, total.writable_opens, total.read_only_opens, total.saves, total.stale_opens, overwritten,
      total.refused_saves);
  EXPECT_GT(total.saves, 0);
  EXPECT_EQ(total.stale_opens, 0);
  EXPECT_EQ(overwritten, 0);
  EXPECT_EQ(total.refused_saves, 0);
  EXPECT_EQ(FirstCell(path_), platform::Variant(last));
}

}  // namespace
}  // namespace velmora_app
