// Two sessions on one book file, as two velmora programs make them: the second is told
// that the first holds the book and may take it read-only, a read-only book's Save asks
// for another name, and closing the book lets its file go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/system/book_lock.h"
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

// One session: an application over real files.
struct Host {
  Host() : app(Options(system, store)), user(app) {}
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

platform::Variant FirstCell(const std::string& path) {
  return platform::LoadWorkbook(path).book->GetWorksheet(1)->Cells(1, 1).Value();
}

class SharedBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  ui_.ExpectMsgBox(read_only_, kVbOK)
      .ExpectOpenFile({path_})
      .ExpectMsgBoxContaining("already exists in this location", kVbYes);
  const platform::GestureResult refused = second.user.Save();
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(refused.error, "1004: Cannot save the workbook as '" + path_ +
                               "': it is locked for editing by another session (" +
                               platform::ThisSession().Description() + ").");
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

}  // namespace
}  // namespace velmora_app
