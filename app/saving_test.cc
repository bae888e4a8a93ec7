// Saves and opens on real files that must not cost a person a book: a save under the name
// or onto the file of another open book writes nothing, a file reached again through a
// link is the book already open, a save that cannot be written says why and asks for
// another name, and a file marked read-only opens read-only (for root as well).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/system/files.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_workbook_store.h"

namespace velmora_app {
namespace {

using platform::kVbOK;
using platform::kVbYes;
using platform::MsgBoxExpectation;
using ::testing::HasSubstr;
using ::testing::Not;

// One session: an application over real files.
struct Host {
  // Members start in declaration order, so system and store exist before app reads them through
  // Options, and app exists before user binds to it.
  Host() : app(Options(system, store)), user(app) {}
  // The application runs over the fake system's services and saves and opens books through the
  // real xlsx store.
  static platform::ApplicationOptions Options(platform::FakeSystem& system, platform::XlsxWorkbookStore& store) {
    platform::ApplicationOptions options;
    options.services = system.Services();
    options.store = &store;
    return options;
  }
  platform::FakeSystem system;
  platform::XlsxWorkbookStore store;
  platform::Application app;
  platform::UserGestures user;
};

// Each test scripts the dialogs it expects on ui_ before the gesture that shows them.
class SavingTest : public ::testing::Test {
 protected:
  // Every scripted dialog must have been used; on failure the transcript is printed to show what
  // was actually shown.
  void TearDown() override { EXPECT_NO_THROW(ui_.Finish()) << ui_.TranscriptText(); }

  // A book file holding `value` in A1.
  std::string WriteBook(const std::string& name, double value) {
    auto book = platform::Workbook::Create(name);
    book->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant(value));
    // The book is written straight to disk, so the file exists before any Host opens it.
    platform::WriteWorkbookFile(*book, folder_ / name);
    return folder_ / name;
  }
  // What the folder holds beside the books: nothing a save left behind.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      // A name starting ".~" that is not a lock file is taken as a save's temporary file left
      // behind.
      if (name.rfind(".~", 0) == 0 && name.find(".lock") == std::string::npos) names.push_back(name);
    }
    return names;
  }

  platform::TestFolder folder_;
  platform::ScriptedDriver ui_;
  // Declared after ui_, so it is built after the driver and removed before it is destroyed.
  platform::ScopedUiDriver installed_{ui_};
};

const std::string kSameName =
    "You cannot save this workbook with the same name as another open workbook or add-in. Choose a different name, "
    "or close the other workbook or add-in before saving.";

TEST_F(SavingTest, ASaveAsOntoAnotherOpenBooksFileOrItsLinkLeavesThatFileAsItWas) {
  const std::string a = WriteBook("a.xlsx", 1);
  const std::string b = WriteBook("b.xlsx", 2);
  // The link is the second target chosen below, so both the file and the path through the link are
  // refused.
  std::filesystem::create_symlink(a, folder_ / "Alias.xlsx");
  const std::string bytes = platform::ReadBinaryFile(a);
  Host host;
  ASSERT_TRUE(host.user.Open(a).done);
  ASSERT_TRUE(host.user.Open(b).done);
  // The active book is b, opened last; its change keeps it unsaved throughout.
  host.app.ActiveWorkbook()->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant(3.0));
  for (const std::string& chosen : {a, folder_ / "Alias.xlsx"}) {
    // The overwrite question is answered Yes, the same-name refusal follows, and cancelling the
    // dialog shown again ends Save As undone.
    ui_.ExpectOpenFile({chosen})
        .ExpectMsgBoxContaining("already exists in this location", kVbYes)
        .ExpectMsgBox(kSameName, kVbOK)
        .ExpectOpenFileCancelled();
    EXPECT_FALSE(host.user.SaveAs().done) << chosen;
  }
  // Neither attempt touched a's bytes, even though overwriting was confirmed.
  EXPECT_EQ(platform::ReadBinaryFile(a), bytes);
  EXPECT_EQ(host.app.ActiveWorkbook()->FullName(), b);
  EXPECT_FALSE(host.app.ActiveWorkbook()->Saved());
  EXPECT_EQ(host.app.WorkbookCount(), 2);
}

TEST_F(SavingTest, AFileOpenedAgainThroughALinkIsTheBookAlreadyOpen) {
  const std::string plain = WriteBook("Plain.xlsx", 1);
  std::filesystem::create_directory(folder_ / "other");
  struct Case {
    const char* label;
    std::function<void(const std::string&, const std::string&)> link;
    std::string alias;
  };
  // The third case has the same file name in another folder, so the check cannot rest on the name
  // alone.
  const Case kCases[] = {
      {"symbolic link", [](auto& to, auto& at) { std::filesystem::create_symlink(to, at); }, folder_ / "Alias.xlsx"},
      {"hard link", [](auto& to, auto& at) { std::filesystem::create_hard_link(to, at); }, folder_ / "Hard.xlsx"},
      {"hard link of the same name", [](auto& to, auto& at) { std::filesystem::create_hard_link(to, at); },
       folder_ / "other/Plain.xlsx"},
  };
  for (const Case& c : kCases) {
    // Each case makes its own link and starts a new Host, so no case sees another's open books.
    c.link(plain, c.alias);
    Host host;
    ASSERT_TRUE(host.user.Open(plain).done) << c.label;
    // A new book becomes active, so a later active Plain.xlsx shows the open switched to the book
    // already open.
    host.app.AddWorkbook();
    const platform::GestureResult opened = host.user.Open(c.alias);
    EXPECT_TRUE(opened.done) << c.label << ": " << opened.error;
    // Two books, not three: the link was recognised as Plain.xlsx rather than opened as a second
    // copy.
    EXPECT_EQ(host.app.WorkbookCount(), 2) << c.label;
    EXPECT_EQ(host.app.ActiveWorkbook()->FullName(), plain) << c.label;
  }
}

// Creating the save's temporary file fails as in a folder the user may not write, which
// root may write whatever its mode.
class ReadOnlyFolder : public platform::xlsx::FileOperations {
 public:
  // The call fails as an open does, returning -1 with errno set to EACCES.
  int Create(const std::string&) override {
    errno = EACCES;
    return -1;
  }
};

TEST_F(SavingTest, ASaveThatCannotBeWrittenSaysWhyNamingTheBooksFileAndAsksForAnotherName) {
  std::filesystem::create_directory(folder_ / "Folder.xlsx");
  const std::string read_only = WriteBook("RO.xlsx", 1);
  ::chmod(read_only.c_str(), 0444);
  const std::string kept = platform::ReadBinaryFile(read_only);
  ReadOnlyFolder no_write;
  struct Case {
    const char* label;
    std::string chosen;
    bool exists;
    std::string why;
    platform::xlsx::FileOperations* files = nullptr;
  };
  const Case kCases[] = {
      {"a folder that does not exist", folder_ / "missing/Book.xlsx", false, "the folder " + folder_ / "missing"},
      {"a read-only file", read_only, true, "Cannot access read-only document 'RO.xlsx'."},
      {"a name too long", folder_ / (std::string(300, 'n') + ".xlsx"), false, "File name too long"},
      {"a folder where the file should be", folder_ / "Folder.xlsx", true, "a folder of that name stands"},
      {"a read-only folder", folder_ / "Book.xlsx", false, "cannot write in the folder " + folder_.path(), &no_write},
  };
  for (const Case& c : kCases) {
    // Only the read-only-folder case replaces the file operations; declared before host, they
    // outlast it through the whole iteration.
    std::optional<platform::xlsx::ScopedFileOperations> files;
    if (c.files != nullptr) files.emplace(*c.files);
    Host host;
    host.app.AddWorkbook()->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant(2.0));
    ui_.ExpectOpenFile({c.chosen});
    // An existing target first asks whether to replace it; Yes lets the save go on to fail.
    if (c.exists) ui_.ExpectMsgBoxContaining("already exists in this location", kVbYes);
    // The error box is OK-only with the exclamation icon, then the Save As dialog shown again is
    // cancelled.
    ui_.ExpectMsgBox(MsgBoxExpectation{c.why, true, kVbOK, platform::kVbOKOnly + platform::kVbExclamation})
        .ExpectOpenFileCancelled();
    const platform::GestureResult saved = host.user.SaveAs();
    EXPECT_FALSE(saved.done) << c.label;
    // A refused save is not an error of the gesture: the error text stays empty.
    EXPECT_EQ(saved.error, "") << c.label;
    // The entry before the cancelled dialog is the error box, which must not name the temporary
    // ".~" file.
    EXPECT_THAT(ui_.Transcript().at(ui_.Transcript().size() - 2).text, Not(HasSubstr(".~"))) << c.label;
    // Only a file written is told as saved: this one is named in its message alone.
    EXPECT_THAT(saved.shown, Not(::testing::Contains("Save As " + c.chosen))) << c.label;
    EXPECT_FALSE(host.app.ActiveWorkbook()->Saved()) << c.label;
    // The new book got no path from any failed attempt, so it still has no file.
    EXPECT_TRUE(host.app.ActiveWorkbook()->Path().empty()) << c.label;
  }
  EXPECT_EQ(platform::ReadBinaryFile(read_only), kept);
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "Folder.xlsx"));
  // No case left a temporary file in the folder.
  EXPECT_THAT(Leftovers(), ::testing::IsEmpty());
}

TEST_F(SavingTest, AFileMarkedReadOnlyOpensReadOnlyAndIsSavedOnlyUnderAnotherName) {
  const std::string path = WriteBook("RO.xlsx", 1);
  ::chmod(path.c_str(), 0444);  // root may write it, but the mark is the user's
  const std::string bytes = platform::ReadBinaryFile(path);
  Host host;
  const platform::GestureResult opened = host.user.Open(path);
  // The result's text marks the book as opened read-only.
  EXPECT_EQ(opened.Text(), "opened RO.xlsx (read-only)\n");
  host.app.ActiveWorkbook()->GetWorksheet(1)->Cells(1, 1).SetConstant(platform::Variant(2.0));
  // Save on a read-only book explains itself, and after OK the Save As dialog takes the new name.
  ui_.ExpectMsgBox(
         "'RO.xlsx' is read-only. To save a copy, click OK, then give the workbook a new name in the Save As dialog "
         "box.",
         kVbOK)
      .ExpectOpenFile({folder_ / "Copy.xlsx"});
  EXPECT_TRUE(host.user.Save().done);
  // The marked file keeps its bytes; the changes went only to Copy.xlsx.
  EXPECT_EQ(platform::ReadBinaryFile(path), bytes);
  EXPECT_EQ(host.app.ActiveWorkbook()->FullName(), folder_ / "Copy.xlsx");
  // The book now lives in Copy.xlsx and is writable, so the read-only mark belonged to the old
  // file.
  EXPECT_FALSE(host.app.ActiveWorkbook()->ReadOnly());
}

}  // namespace
}  // namespace velmora_app
