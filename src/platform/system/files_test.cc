#include "platform/system/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/system/test_folder.h"
#include "platform/system/test_product.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

using namespace std::string_literals;

class FilesTest : public ::testing::Test {
 protected:
  TestFolder folder_;
};

TEST_F(FilesTest, AppendCreatesTheFileThenAppends) {
  const std::string log = folder_ / "Error.log";
  AppendTextToFile(log, "first\n");
  AppendTextToFile(log, "second\n\n");
  EXPECT_EQ(ReadBinaryFile(log), "first\nsecond\n\n");
}

// A file a user picks may be anything: nothing but a regular file is read, and a large
// one is refused without being read whole.
TEST_F(FilesTest, ReadRegularFileRefusesDevicesFifosAndLargeFiles) {
  const std::string fifo = folder_ / "statement.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string small = folder_ / "small.ofx";
  ReplaceFileContent(small, "12345");
  struct Case {
    const char* label;
    std::string path;
    size_t max_bytes;
    RegularFileRead::Outcome outcome;
    std::string bytes;
  };
  const Case kCases[] = {
      {"a FIFO, without waiting for a writer", fifo, 100, RegularFileRead::Outcome::kNotRegular, ""},
      {"a device that never ends", "/dev/zero", 100, RegularFileRead::Outcome::kNotRegular, ""},
      {"a folder", folder_.path(), 100, RegularFileRead::Outcome::kNotRegular, ""},
      {"larger than allowed", small, 4, RegularFileRead::Outcome::kTooLarge, ""},
      {"exactly as large as allowed", small, 5, RegularFileRead::Outcome::kRead, "12345"},
  };
  for (const auto& c : kCases) {
    const RegularFileRead read = ReadRegularFile(c.path, c.max_bytes);
    EXPECT_EQ(read.outcome, c.outcome) << c.label;
    EXPECT_EQ(read.bytes, c.bytes) << c.label;
  }
  EXPECT_THROW(ReadRegularFile(folder_ / "missing.ofx", 100), HostError);
}

TEST_F(FilesTest, TheLogIsRotatedAtItsSizeAndNeverWrittenThroughALink) {
  const std::string log = folder_ / "Error.log";
  AppendToLogFile(log, "12345\n", 10);
  AppendToLogFile(log, "678\n", 10);
  AppendToLogFile(log, "abc\n", 10);  // 10 + 4 bytes: the log starts over
  EXPECT_EQ(ReadBinaryFile(log), "abc\n");
  EXPECT_EQ(ReadBinaryFile(log + ".1"), "12345\n678\n");
  AppendToLogFile(log, "a line longer than the bound\n", 10);
  EXPECT_EQ(ReadBinaryFile(log), "a line longer than the bound\n");

  const std::string target = folder_ / "target.txt";
  ReplaceFileContent(target, "keep");
  const std::string link = folder_ / "Linked.log";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  try {
    AppendToLogFile(link, "x\n", 1000);
    ADD_FAILURE() << "wrote through a link";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrPathFileAccess);
  }
  EXPECT_EQ(ReadBinaryFile(target), "keep");
}

TEST_F(FilesTest, ReadsKeepEveryByteOrDecodeByMark) {
  const std::string file = folder_ / "statement.qif";
  const std::string bytes = "\xFF\xFE!\0T\0\0\0\xE9\0"s;
  ReplaceFileContent(file, bytes);
  EXPECT_EQ(ReadBinaryFile(file), bytes);
  EXPECT_EQ(ReadFileText(file), "!T\0\xC3\xA9"s);
}

TEST_F(FilesTest, ReplaceOverwritesAndLeavesNoTemporaryFile) {
  const std::string file = folder_ / "settings.ini";
  ReplaceFileContent(file, "old content that is longer");
  ReplaceFileContent(file, "new");
  EXPECT_EQ(ReadBinaryFile(file), "new");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// The settings file is replaced as a book is saved: through its symbolic link, keeping
// its mode, never when read-only, and clearing a killed save's temporary file.
TEST_F(FilesTest, ReplaceRespectsTheFileItReplaces) {
  const std::string real = folder_ / "real.ini";
  const std::string link = folder_ / "settings.ini";
  ReplaceFileContent(real, "old");
  ::chmod(real.c_str(), 0600);
  std::filesystem::create_symlink("real.ini", link);
  ReplaceFileContent(folder_ / ".~real.ini.tmp", "left by a killed save");
  ReplaceFileContent(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBinaryFile(real), "new");
  struct stat info;
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(folder_ / ".~real.ini.tmp"));

  ::chmod(real.c_str(), 0444);
  try {
    ReplaceFileContent(link, "newer");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrPermissionDenied);
    EXPECT_EQ(std::string(error.what()), "Permission denied: " + link);
  }
  EXPECT_EQ(ReadBinaryFile(real), "new");
}

// Links are followed as the system follows them: a relative link from the folder it really
// lies in, which may be reached through a link, and ".." from the real folder it stands in.
// "docs" is a link to a folder elsewhere, whose "link.xlsx" leads to "../books/real.xlsx":
// the book beside that folder, not the namesake beside "docs".
class LinkedFolderTest : public FilesTest {
 protected:
  void SetUp() override {
    MakeLinkedFolders(base_);
    ReplaceFileContent(linked_, "linked");
    ReplaceFileContent(namesake_, "namesake");
  }
  const std::filesystem::path base_ = std::filesystem::canonical(folder_.path());
  const std::string linked_ = base_ / "elsewhere/books/real.xlsx";
  const std::string namesake_ = base_ / "books/real.xlsx";
};

TEST_F(LinkedFolderTest, LinksAreFollowedFromTheFolderTheyReallyLieIn) {
  std::filesystem::create_symlink("docs/link.xlsx", base_ / "chain.xlsx");
  std::filesystem::create_symlink("docs/new.xlsx", base_ / "dangling.xlsx");
  struct Case {
    const char* label;
    std::string path;
    std::string file;
  };
  const Case kCases[] = {
      {"a relative link in a linked folder", base_ / "docs/link.xlsx", linked_},
      {"a link to that link", base_ / "chain.xlsx", linked_},
      {"'..' after a linked folder", base_ / "docs/../books/real.xlsx", linked_},
      {"a file in a linked folder", base_ / "docs/plain.xlsx", base_ / "elsewhere/docs/plain.xlsx"},
      {"a link to a file yet to be made", base_ / "dangling.xlsx", base_ / "elsewhere/docs/new.xlsx"},
      {"a plain file", namesake_, namesake_},
      {"a missing folder", base_ / "missing/x.xlsx", base_ / "missing/x.xlsx"},
  };
  for (const Case& c : kCases) EXPECT_EQ(FileBehindLinks(c.path), c.file) << c.label;
}

TEST_F(LinkedFolderTest, AReplacementReachesTheLinkedFileAndLeavesItsNamesake) {
  ReplaceFileContent(base_ / "docs/link.xlsx", "new");
  EXPECT_EQ(ReadBinaryFile(linked_), "new");
  EXPECT_EQ(ReadBinaryFile(namesake_), "namesake");
  EXPECT_TRUE(std::filesystem::is_symlink(base_ / "elsewhere/docs/link.xlsx"));
  for (const char* folder : {"books", "elsewhere/books"}) {
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(base_ / folder)) ++entries;
    EXPECT_EQ(entries, 1) << folder << " holds the temporary file";
  }
}

// Links that lead round in a loop lead to no file: the replacement is refused, and no link
// of the loop is replaced by the file.
TEST_F(FilesTest, ALoopOfLinksIsRefusedAndLeftAsItIs) {
  const std::string a = folder_ / "a.ini", b = folder_ / "b.ini";
  std::filesystem::create_symlink("b.ini", a);
  std::filesystem::create_symlink("a.ini", b);
  EXPECT_TRUE(std::filesystem::is_symlink(FileBehindLinks(a)));
  try {
    ReplaceFileContent(a, "new");
    ADD_FAILURE() << "a link of the loop was replaced";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrPathFileAccess);
    EXPECT_EQ(std::string(error.what()),
              "Path/File access error: cannot replace " + a + " (Too many levels of symbolic links)");
  }
  EXPECT_EQ(std::filesystem::read_symlink(a), "b.ini");
  EXPECT_EQ(std::filesystem::read_symlink(b), "a.ini");
}

// Each replacement writes a temporary file of its own, so that two sessions replacing one
// file, on this machine or on two sharing the folder, never write, rename or remove each
// other's; only the temporary files of this machine that no running process owns are
// cleared.
TEST_F(FilesTest, TemporaryFilesAreNamedPerSaveAndOnlyThoseOfEndedProcessesHereAreCleared) {
  const std::string book = folder_ / "b.xlsx";
  const std::string first = UniqueTemporaryBeside(book);
  EXPECT_NE(first, UniqueTemporaryBeside(book));
  const std::string host = ThisHostName();
  constexpr std::string_view kPlainName = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
  ASSERT_EQ(host.find_first_not_of(kPlainName), std::string::npos) << "a host name the file name would not hold as it is";
  EXPECT_TRUE(first.starts_with(folder_ / (".~b.xlsx." + host + "." + std::to_string(::getpid()) + "."))) << first;
  EXPECT_TRUE(first.ends_with(".tmp")) << first;

  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = std::to_string(child);
  struct Case {
    const char* label;
    std::string name;
    bool removed;
  };
  const Case kCases[] = {
      {"the one name every save used before", ".~b.xlsx.tmp", true},
      {"a process here that has ended", ".~b.xlsx." + host + "." + ended + ".00ff.tmp", true},
      {"this process", ".~b.xlsx." + host + "." + std::to_string(::getpid()) + ".00ff.tmp", false},
      {"a running process", ".~b.xlsx." + host + "." + std::to_string(::getppid()) + ".00ff.tmp", false},
      {"another machine's, whose processes cannot be asked after", ".~b.xlsx.far.away." + ended + ".00ff.tmp",
       false},
      {"one without a machine, as earlier versions named them", ".~b.xlsx." + ended + ".00ff.tmp", false},
      {"no name a save gives", ".~b.xlsx." + host + "." + ended + ".notes.tmp", false},
      {"another file's", ".~c.xlsx." + host + "." + ended + ".00ff.tmp", false},
      {"the file itself", "b.xlsx", false},
  };
  for (const Case& c : kCases) std::ofstream(folder_ / c.name) << "x";
  RemoveStaleTemporary(book);
  for (const Case& c : kCases) EXPECT_NE(std::filesystem::exists(folder_ / c.name), c.removed) << c.label;
}

// A name the program makes beside a file keeps the whole name when it fits, and else the
// start of it, never half a character, and a mark of the whole, so that two long names
// that begin alike are still two.
TEST(FilesPathTest, NamesWithinARoomAreCutBeforeAWholeCharacterAndMarked) {
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";  // é, two bytes
  struct Case {
    const char* label;
    std::string name;
    size_t room;
    std::string kept;  // the start kept, before "~" and eight hexadecimal digits; the name itself when it fits
    bool fits;
  };
  const Case kCases[] = {
      {"a short name", "Book.xlsx", 20, "Book.xlsx", true},
      {"exactly the room", std::string(20, 'a'), 20, std::string(20, 'a'), true},
      {"a byte more", std::string(21, 'a'), 20, std::string(11, 'a'), false},
      // 20 - 9 = 11 bytes would end inside the sixth é: five are kept, 10 bytes.
      {"cut inside a character", accents, 20, accents.substr(0, 10), false},
  };
  for (const Case& c : kCases) {
    const std::string made = NameWithin(c.name, c.room);
    EXPECT_LE(made.size(), c.room) << c.label;
    if (c.fits) {
      EXPECT_EQ(made, c.name) << c.label;
      continue;
    }
    EXPECT_EQ(made.substr(0, c.kept.size()), c.kept) << c.label;
    const std::string mark = made.substr(c.kept.size());
    EXPECT_EQ(mark.size(), 9u) << c.label << ": " << made;
    EXPECT_EQ(mark[0], '~') << c.label;
    EXPECT_EQ(mark.find_first_not_of("0123456789abcdef", 1), std::string::npos) << c.label;
    EXPECT_EQ(made, NameWithin(c.name, c.room)) << c.label << ": the same every time";
    EXPECT_NE(made, NameWithin(c.name + "x", c.room)) << c.label << ": a longer name that begins alike";
  }
}

// The temporary files of a book with a long name fit the file-name limit and still name
// their machine and process, so that only those of ended processes here are cleared; so
// are those earlier versions named with the whole name where it fitted.
TEST_F(FilesTest, TemporaryFilesOfALongNamedBookFitTheLimitAndAreClearedByTheirOwner) {
  const std::string host = ThisHostName();
  const std::string me = std::to_string(::getpid());
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = std::to_string(child);
  const std::string longest = std::string(245, 'L') + ".xlsx";   // 250 bytes
  const std::string middling = std::string(175, 'M') + ".xlsx";  // 180 bytes: whole, a temporary's name once fitted
  // This version's name of a temporary of `book` written by `owner` ("HOST.PID").
  const auto temporary_of = [&](const std::string& book, const std::string& owner) {
    const std::string made = std::filesystem::path(UniqueTemporaryBeside(folder_ / book)).filename();
    EXPECT_LE(made.size(), kMostFileNameBytes) << made;
    const size_t mine = made.find("." + host + "." + me + ".");
    EXPECT_NE(mine, std::string::npos) << made;
    return made.substr(0, mine) + "." + owner + ".00ff.tmp";
  };
  struct Case {
    const char* label;
    std::string name;
    bool removed;
  };
  const Case kCases[] = {
      {"250 bytes, a process here that has ended", temporary_of(longest, host + "." + ended), true},
      {"250 bytes, this process", temporary_of(longest, host + "." + me), false},
      {"250 bytes, another machine's", temporary_of(longest, "far.away." + ended), false},
      {"180 bytes, a process here that has ended", temporary_of(middling, host + "." + ended), true},
      {"180 bytes whole, as earlier versions named it", ".~" + middling + "." + host + "." + ended + ".00ff.tmp", true},
      {"180 bytes whole, this process", ".~" + middling + "." + host + "." + me + ".00ff.tmp", false},
  };
  for (const Case& c : kCases) {
    std::ofstream(folder_ / c.name) << "x";
    ASSERT_TRUE(std::filesystem::exists(folder_ / c.name)) << c.label << ": " << c.name.size() << " bytes";
  }
  RemoveStaleTemporary(folder_ / longest);
  RemoveStaleTemporary(folder_ / middling);
  for (const Case& c : kCases) EXPECT_NE(std::filesystem::exists(folder_ / c.name), c.removed) << c.label;
}

TEST_F(FilesTest, FailuresRaiseTheRunTimeNumberAndNameThePath) {
  struct Case {
    const char* label;
    std::string path;
    int number;
  };
  const Case kCases[] = {
      {"missing file", folder_ / "missing.ofx", kErrFileNotFound},
      {"missing folder", folder_ / "no/such/file.ofx", kErrPathNotFound},
      {"a folder", folder_.path(), kErrPathFileAccess},
  };
  for (const auto& c : kCases) {
    try {
      ReadBinaryFile(c.path);
      ADD_FAILURE() << c.label << ": no error";
    } catch (const HostError& error) {
      EXPECT_EQ(error.Number(), c.number) << c.label;
      EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << c.label << ": " << error.what();
    }
  }
  try {
    AppendTextToFile(folder_ / "no/such/Error.log", "x");
    ADD_FAILURE() << "append into a missing folder: no error";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrPathNotFound);
  }
}

TEST_F(FilesTest, UnreadableFileIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string file = folder_ / "locked.txt";
  ReplaceFileContent(file, "x");
  ::chmod(file.c_str(), 0);
  try {
    ReadBinaryFile(file);
    ADD_FAILURE() << "no error";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrPermissionDenied);
  }
}

TEST_F(FilesTest, ExistenceTellsFilesFromFolders) {
  ReplaceFileContent(folder_ / "a.chm", "");
  ::symlink((folder_ / "a.chm").c_str(), (folder_ / "link.chm").c_str());
  struct Case {
    std::string path;
    bool file;
    bool folder;
  };
  const Case kCases[] = {
      {folder_ / "a.chm", true, false},
      {folder_ / "link.chm", true, false},
      {folder_.path(), false, true},
      {folder_ / "missing", false, false},
      {"", false, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(FolderExists(c.path), c.folder) << c.path;
  }
}

TEST(FilesPathTest, TrailingSlash) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case kCases[] = {{"/opt/velmora", "/opt/velmora/"},
                         {"/opt/velmora/", "/opt/velmora/"},
                         {"/opt/velmora//", "/opt/velmora/"},
                         {"/", "/"},
                         {"", ""}};
  for (const auto& c : kCases) EXPECT_EQ(WithTrailingSlash(c.in), c.out) << c.in;
}

TEST(FilesPathTest, AddinFolderFromTheEnvironment) {
  ::setenv("VELMORA_ADDIN_FOLDER", "/opt/Velmora Accounts", 1);
  EXPECT_EQ(DefaultAddinFolder(kTestProduct), "/opt/Velmora Accounts/");
  ::unsetenv("VELMORA_ADDIN_FOLDER");
  const std::string own = DefaultAddinFolder(kTestProduct);
  EXPECT_TRUE(FolderExists(own)) << own;
  EXPECT_EQ(own.back(), '/');
}

}  // namespace
}  // namespace platform
