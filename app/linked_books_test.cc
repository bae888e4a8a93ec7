// Books that read one another in a session over real files: a link keeps what it last
// read once its book closes, saved or not, also a link typed in the session; a Save As
// of a book others read takes their links along; and what they show is what their saves
// record, so that each reopens alone showing it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_workbook_store.h"

namespace velmora_app {
namespace {

using platform::Variant;
using ::testing::HasSubstr;
using ::testing::Not;

class LinkedBooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Source.xlsx: Data!A1 100. Year.xlsx: Summary!A1 =[Source.xlsx]Data!A1, its file
    // recording 100; B14 30.
    auto source = Source();
    auto year = app_.AddWorkbook();
    year->GetWorksheet(1)->SetName("Summary");
    year->GetWorksheet(1)->Cells(1, 1).SetFormula(Variant("=[Source.xlsx]Data!A1"));
    year->GetWorksheet(1)->Cells(14, 2).SetValue(30.0);
    ASSERT_TRUE(app_.SaveWorkbookAs(*year, year_path_));
    ASSERT_TRUE(app_.CloseWorkbook(*year, false));
    ASSERT_TRUE(app_.CloseWorkbook(*source, false));
  }
  void TearDown() override { EXPECT_NO_THROW(ui_.Finish()) << ui_.TranscriptText(); }

  std::shared_ptr<platform::Workbook> Source() {
    if (std::filesystem::exists(source_path_)) return app_.OpenWorkbook(source_path_);
    auto source = app_.AddWorkbook();
    source->GetWorksheet(1)->SetName("Data");
    source->GetWorksheet(1)->Cells(1, 1).SetValue(100.0);
    EXPECT_TRUE(app_.SaveWorkbookAs(*source, source_path_));
    return source;
  }
  static Variant A1(platform::Workbook& book) { return book.GetWorksheet(1)->Cells(1, 1).Value(); }
  // What the book at `path` shows in A1 opened alone.
  static Variant A1Alone(const std::string& path) {
    return platform::LoadWorkbook(path).book->GetWorksheet(1)->Cells(1, 1).Value();
  }

  platform::TestFolder folder_;
  const std::string source_path_ = folder_ / "Source.xlsx";
  const std::string year_path_ = folder_ / "Year.xlsx";
  platform::FakeSystem system_;
  platform::XlsxWorkbookStore store_;
  platform::Application app_{[this] {
    platform::ApplicationOptions options;
    options.services = system_.Services();
    options.store = &store_;
    return options;
  }()};
  platform::UserGestures user_{app_};
  platform::ScriptedDriver ui_;
  platform::ScopedUiDriver installed_{ui_};
};

// Source.xlsx changed and closed, saved or not: Year.xlsx keeps the changed figure once
// another book opens (which places its formulas again), and its save records it.
TEST_F(LinkedBooksTest, ABookKeepsWhatItReadOfABookThatClosed) {
  struct Round {
    bool save_source;
    double opened_with;  // what Year.xlsx's file and Source.xlsx hold at the round's start
    double typed;
  };
  for (const Round& round : {Round{true, 100.0, 150.0}, Round{false, 150.0, 175.0}}) {
    SCOPED_TRACE(round.save_source ? "saved" : "not saved");
    auto year = app_.OpenWorkbook(year_path_);
    auto source = Source();
    ASSERT_EQ(A1(*year), Variant(round.opened_with));
    source->GetWorksheet(1)->Cells(1, 1).SetValue(round.typed);
    ASSERT_EQ(A1(*year), Variant(round.typed));
    if (round.save_source) {
      ASSERT_TRUE(app_.SaveWorkbook(*source));
    }
    ASSERT_TRUE(app_.CloseWorkbook(*source, false));
    app_.AddWorkbook();
    app_.Calculate();
    EXPECT_EQ(A1(*year), Variant(round.typed));
    ASSERT_TRUE(app_.SaveWorkbook(*year));
    EXPECT_EQ(A1Alone(year_path_), Variant(round.typed));
    ASSERT_TRUE(app_.CloseWorkbook(*year, false));
  }
}

// A link typed while its book is open records the sheet and figures it reads when that
// book closes: it keeps its figure, and the save writes a link with the sheet's name.
TEST_F(LinkedBooksTest, ALinkTypedInTheSessionKeepsItsFigureOnceItsBookCloses) {
  auto year = app_.OpenWorkbook(year_path_);
  auto mine = app_.AddWorkbook();
  platform::Range cell = mine->GetWorksheet(1)->GetRange("A1");
  cell.SetFormula(Variant("=[Year.xlsx]Summary!$B$14*2"));
  ASSERT_EQ(cell.Value(), Variant(60.0));
  ASSERT_TRUE(app_.CloseWorkbook(*year, false));
  app_.AddWorkbook();
  app_.Calculate();
  EXPECT_EQ(cell.Value(), Variant(60.0));
  EXPECT_EQ(cell.Formula(), Variant("=[Year.xlsx]Summary!$B$14*2"));
  const std::string mine_path = folder_ / "Mine.xlsx";
  ASSERT_TRUE(app_.SaveWorkbookAs(*mine, mine_path));
  EXPECT_EQ(A1Alone(mine_path), Variant(60.0));
  platform::LoadedWorkbook reopened = platform::LoadWorkbook(mine_path);
  EXPECT_EQ(reopened.book->Links().at(0).target, "Year.xlsx");
  EXPECT_EQ(reopened.book->Links().at(0).sheets, std::vector<std::string>{"Summary"});
}

// Save As of a book another reads: its formulas and link follow the new name and path
// (also the formula its Undo puts back), a change in the renamed book reaches them, and
// the book keeps reading it once closed.
TEST_F(LinkedBooksTest, SaveAsOfABookOthersReadTakesTheirLinksAlong) {
  auto year = app_.OpenWorkbook(year_path_);
  auto source = Source();
  ASSERT_TRUE(user_.ActivateWorkbook("Year.xlsx").done);
  ASSERT_TRUE(user_.TypeInto("A1", "5").done);
  const std::string renamed = folder_ / "Source2.xlsx";
  ASSERT_TRUE(app_.SaveWorkbookAs(*source, renamed));
  ASSERT_TRUE(user_.ActivateWorkbook("Year.xlsx").done);
  ASSERT_TRUE(user_.Undo().done);
  platform::Range cell = year->GetWorksheet(1)->GetRange("A1");
  EXPECT_EQ(cell.Formula(), Variant("=[Source2.xlsx]Data!A1"));
  EXPECT_EQ(cell.Value(), Variant(100.0));
  source->GetWorksheet(1)->Cells(1, 1).SetValue(175.0);
  EXPECT_EQ(cell.Value(), Variant(175.0));
  EXPECT_FALSE(year->Saved());
  ASSERT_TRUE(app_.SaveWorkbook(*year));
  platform::LoadedWorkbook alone = platform::LoadWorkbook(year_path_);
  EXPECT_EQ(alone.book->Links().at(0).target, "Source2.xlsx");
  EXPECT_EQ(alone.book->GetWorksheet(1)->Cells(1, 1).Value(), Variant(175.0));
  // Closed unsaved, the renamed book leaves its reader with what it read; opened again,
  // it is read: its file holds 100.
  source->GetWorksheet(1)->Cells(1, 1).SetValue(180.0);
  ASSERT_TRUE(app_.CloseWorkbook(*source, false));
  app_.AddWorkbook();
  app_.Calculate();
  EXPECT_EQ(cell.Value(), Variant(180.0));
  app_.OpenWorkbook(renamed);
  EXPECT_EQ(cell.Value(), Variant(100.0));
}

}  // namespace
}  // namespace velmora_app
