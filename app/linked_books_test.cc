// Books that read one another in a session over real files: a link keeps what it last
// read once its book closes, saved or not, also a link typed in the session; a Save As
// of a book others read takes their links along; and what they show is what their saves
// record, so that each reopens alone showing it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/app/application.h"
#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/sheets/snapshot.h"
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
  // A book saved at `path` whose sheet Data holds `a1` in A1, left open.
  std::shared_ptr<platform::Workbook> DataBook(const std::string& path, double a1) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto book = app_.AddWorkbook();
    book->GetWorksheet(1)->SetName("Data");
    book->GetWorksheet(1)->Cells(1, 1).SetValue(a1);
    EXPECT_TRUE(app_.SaveWorkbookAs(*book, path));
    return book;
  }
  // The values of A1:A`rows` of `book`'s first sheet.
  static std::vector<Variant> Column(platform::Workbook& book, int rows) {
    std::vector<Variant> values;
    for (int row = 1; row <= rows; ++row) values.push_back(book.GetWorksheet(1)->Cells(row, 1).Value());
    return values;
  }
  // Source.xlsx of the examples, saved at `path` and left open: Data!A1:A3 `a1`, 2 `a1`,
  // 3 `a1`, B2 `rate`; Total = Data!$A$1:$A$3, Rate = Data!$B$2.
  std::shared_ptr<platform::Workbook> NamedSource(const std::string& path, double a1, double rate) {
    auto book = DataBook(path, a1);
    platform::Worksheet& data = *book->GetWorksheet(1);
    data.Cells(2, 1).SetValue(2 * a1);
    data.Cells(3, 1).SetValue(3 * a1);
    data.Cells(2, 2).SetValue(rate);
    book->WorkbookNames().Add("Total", "=Data!$A$1:$A$3");
    book->WorkbookNames().Add("Rate", "=Data!$B$2");
    EXPECT_TRUE(app_.SaveWorkbook(*book));
    return book;
  }
  // The book at `path` opened alone and every formula calculated again: the values of
  // A1:A`rows` of its first sheet, and the notices at open.
  static std::pair<std::vector<Variant>, std::vector<std::string>> Recalculated(const std::string& path, int rows) {
    platform::LoadedWorkbook alone = platform::LoadWorkbook(path);
    platform::WorkbookRegistry registry;
    registry.Add(alone.book);
    platform::CalculationEngine engine(registry);
    engine.Attach(*alone.book);
    engine.CalculateFull();
    engine.Detach(*alone.book);
    return {Column(*alone.book, rows), alone.warnings};
  }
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

// A formula names the book at the path it writes, from its own book's folder or whole,
// or the open book of the name it writes: each spelling of one file reads the open book,
// and the save records one link, so that the book reopened alone shows what it showed.
// A path to a book neither open nor linked reads nothing, and nothing is opened for it.
TEST_F(LinkedBooksTest, EverySpellingOfOneBooksPathIsOneLink) {
  const std::string source_path = folder_ / "src/Source.xlsx";
  const std::string reader_path = folder_ / "dst/Reader.xlsx";
  auto source = DataBook(source_path, 10.0);
  auto reader = DataBook(reader_path, 0.0);
  const std::string spellings[] = {
      "='../src/[Source.xlsx]Data'!A1",
      "=[Source.xlsx]Data!A1",
      "='" + (folder_ / "src") + "/[Source.xlsx]Data'!A1",
  };
  platform::Worksheet& sheet = *reader->GetWorksheet(1);
  for (size_t i = 0; i < std::size(spellings); ++i) {
    platform::Range cell = sheet.Cells(static_cast<int>(i) + 1, 1);
    cell.SetFormula(Variant(spellings[i]));
    EXPECT_EQ(cell.Value(), Variant(10.0)) << spellings[i];
    EXPECT_EQ(cell.Formula(), Variant("=[Source.xlsx]Data!A1")) << spellings[i];
  }
  sheet.Cells(4, 1).SetFormula(Variant("='../elsewhere/[Source.xlsx]Data'!A1"));
  EXPECT_EQ(sheet.Cells(4, 1).Value(), Variant(platform::CellError::Ref));
  sheet.Cells(4, 1).ClearContents();
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  ASSERT_TRUE(app_.CloseWorkbook(*source, false));
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));

  platform::LoadedWorkbook alone = platform::LoadWorkbook(reader_path);
  EXPECT_THAT(alone.warnings, ::testing::IsEmpty());
  ASSERT_EQ(alone.book->Links().size(), 1u);
  EXPECT_EQ(alone.book->Links()[0].target, "../src/Source.xlsx");
  EXPECT_EQ(Column(*alone.book, 3), std::vector<Variant>(3, Variant(10.0)));
}

// A name without a path means the open book of that name, which a link to another book
// of that name then gives way to: that link's formulas show its path and read what they
// read, and the save records both books.
TEST_F(LinkedBooksTest, ANameWithoutAPathMeansTheOpenBookOfThatName) {
  const std::string near = folder_ / "Src.xlsx";
  const std::string far = folder_ / "sub/Src.xlsx";
  ASSERT_TRUE(app_.CloseWorkbook(*DataBook(far, 99.0), false));
  auto reader = DataBook(folder_ / "Reader2.xlsx", 0.0);
  auto src = DataBook(near, 10.0);
  platform::Worksheet& sheet = *reader->GetWorksheet(1);
  sheet.Cells(1, 1).SetFormula(Variant("=[Src.xlsx]Data!A1"));
  ASSERT_TRUE(app_.CloseWorkbook(*src, false));
  ASSERT_EQ(sheet.Cells(1, 1).Value(), Variant(10.0));

  auto other = app_.OpenWorkbook(far);
  EXPECT_EQ(sheet.Cells(1, 1).Formula(), Variant("='./[Src.xlsx]Data'!A1"));
  sheet.Cells(2, 1).SetFormula(Variant("=[Src.xlsx]Data!A1"));
  app_.Calculate();
  EXPECT_EQ(Column(*reader, 2), (std::vector<Variant>{Variant(10.0), Variant(99.0)}));
  EXPECT_TRUE(reader->Saved() == false);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  ASSERT_TRUE(app_.CloseWorkbook(*other, false));
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));

  platform::LoadedWorkbook alone = platform::LoadWorkbook(folder_ / "Reader2.xlsx");
  EXPECT_THAT(alone.warnings, ::testing::IsEmpty());
  EXPECT_EQ(Column(*alone.book, 2), (std::vector<Variant>{Variant(10.0), Variant(99.0)}));
  ASSERT_EQ(alone.book->Links().size(), 2u);
  EXPECT_EQ(alone.book->Links()[0].target, "Src.xlsx");
  EXPECT_EQ(alone.book->Links()[1].target, "sub/Src.xlsx");
}

// The other book's names typed in the session (Source.xlsx!Total, a sheet's own by the
// sheet) are recorded by the save with the figures they read, so that the book reopened
// alone shows what it showed.
TEST_F(LinkedBooksTest, TheOtherBooksNamesTypedInTheSessionAreSavedWithTheirFigures) {
  auto source = DataBook(folder_ / "Names/Source.xlsx", 10.0);
  platform::Worksheet& data = *source->GetWorksheet(1);
  data.Cells(2, 1).SetValue(20.0);
  data.Cells(3, 1).SetValue(30.0);
  data.Cells(2, 2).SetValue(0.5);
  source->WorkbookNames().Add("Total", "=Data!$A$1:$A$3");
  source->WorkbookNames().Add("Rate", "=Data!$B$2");
  data.SheetNames().Add("Share", "=Data!$A$2");
  auto reader = DataBook(folder_ / "Names/Reader.xlsx", 0.0);
  platform::Worksheet& sheet = *reader->GetWorksheet(1);
  sheet.Cells(1, 1).SetFormula(Variant("=SUM(Source.xlsx!Total)"));
  sheet.Cells(1, 2).SetValue(5.0);
  sheet.Cells(2, 1).SetFormula(Variant("=Source.xlsx!Rate*B1"));
  sheet.Cells(3, 1).SetFormula(Variant("='[Source.xlsx]Data'!Share/4"));
  const std::vector<Variant> shown = {Variant(60.0), Variant(2.5), Variant(5.0)};
  ASSERT_EQ(Column(*reader, 3), shown);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  ASSERT_TRUE(app_.CloseWorkbook(*source, false));
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));

  platform::LoadedWorkbook alone = platform::LoadWorkbook(folder_ / "Names/Reader.xlsx");
  EXPECT_THAT(alone.warnings, ::testing::IsEmpty());
  EXPECT_EQ(Column(*alone.book, 3), shown);
  ASSERT_EQ(alone.book->Links().size(), 1u);
  EXPECT_EQ(alone.book->Links()[0].names.size(), 3u);
}

// A book saved with Save As over a file another link of a reader names becomes that
// link's: the reader's formulas of that link read it at once, also where none of them
// read the book before, and its save records one link.
TEST_F(LinkedBooksTest, SaveAsOntoALinkedPathMakesThatLinkTheSavedBooks) {
  struct Case {
    const char* label;
    bool reads_moving;  // a formula of the reader reads the book saved over the file
  };
  for (const Case& c : {Case{"read before", true}, Case{"not read before", false}}) {
    SCOPED_TRACE(c.label);
    const std::string round = folder_ / c.label;
    const std::string taken = round + "/Taken.xlsx";
    auto old_book = DataBook(taken, 5.0);
    auto reader = DataBook(round + "/Reader3.xlsx", 0.0);
    platform::Worksheet& sheet = *reader->GetWorksheet(1);
    sheet.Cells(1, 1).SetFormula(Variant("=[Taken.xlsx]Data!A1"));
    ASSERT_TRUE(app_.CloseWorkbook(*old_book, false));
    std::filesystem::remove(taken);
    auto moving = DataBook(round + "/Moving.xlsx", 7.0);
    const int rows = c.reads_moving ? 2 : 1;
    if (c.reads_moving) sheet.Cells(2, 1).SetFormula(Variant("=[Moving.xlsx]Data!A1"));
    ASSERT_EQ(sheet.Cells(1, 1).Value(), Variant(5.0));
    if (c.reads_moving) {
      ASSERT_EQ(sheet.Cells(2, 1).Value(), Variant(7.0));
    }
    ASSERT_EQ(reader->Links().size(), 1u);

    ASSERT_TRUE(app_.SaveWorkbookAs(*moving, taken));
    EXPECT_EQ(Column(*reader, rows), std::vector<Variant>(rows, Variant(7.0)));
    moving->GetWorksheet(1)->Cells(1, 1).SetValue(8.0);
    EXPECT_EQ(Column(*reader, rows), std::vector<Variant>(rows, Variant(8.0)));
    if (c.reads_moving) {
      EXPECT_EQ(sheet.Cells(2, 1).Formula(), Variant("=[Taken.xlsx]Data!A1"));
    }
    ASSERT_TRUE(app_.SaveWorkbook(*reader));
    platform::LoadedWorkbook alone = platform::LoadWorkbook(round + "/Reader3.xlsx");
    ASSERT_EQ(alone.book->Links().size(), 1u);
    EXPECT_EQ(alone.book->Links()[0].target, "Taken.xlsx");
    EXPECT_EQ(Column(*alone.book, rows), std::vector<Variant>(rows, Variant(8.0)));
    ASSERT_TRUE(app_.CloseWorkbook(*moving, false));
    ASSERT_TRUE(app_.CloseWorkbook(*reader, false));
  }
}

// Formulas typed while their book was closed and not linked show #REF!: the save lists
// the sheet and the name they read, with no figure, so that the book reopens without a
// notice showing #REF! still, until that book is open; then they compute from it, as
// every formula naming an open book does: the save writes what they show, Undo puts it
// back, and the book closed again leaves them what they read.
TEST_F(LinkedBooksTest, AFigureUnknownOfAClosedBookIsComputedOnceItsBookOpens) {
  const std::string s_path = folder_ / "S.xlsx";
  const std::string reader_path = folder_ / "Reader.xlsx";
  auto s = DataBook(s_path, 100.0);
  s->WorkbookNames().Add("Rate", "=Data!$A$1/4");
  ASSERT_TRUE(app_.SaveWorkbook(*s));
  ASSERT_TRUE(app_.CloseWorkbook(*s, false));
  auto reader = DataBook(reader_path, 0.0);
  reader->GetWorksheet(1)->Cells(1, 1).SetFormula(Variant("=[S.xlsx]Data!A1"));
  reader->GetWorksheet(1)->Cells(2, 1).SetFormula(Variant("=SUM(S.xlsx!Rate)*2"));
  const std::vector<Variant> unread(2, Variant(platform::CellError::Ref));
  ASSERT_EQ(Column(*reader, 2), unread);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));
  {
    const auto [alone, notices] = Recalculated(reader_path, 2);
    EXPECT_THAT(notices, ::testing::IsEmpty());
    EXPECT_EQ(alone, unread);
    const platform::LinkedBook link = platform::LoadWorkbook(reader_path).book->Links().at(0);
    EXPECT_EQ(link.sheets, std::vector<std::string>{"Data"});
    ASSERT_EQ(link.names.size(), 1u);
    EXPECT_EQ(link.names[0].name, "Rate");
    EXPECT_EQ(link.names[0].refers_to, "");
  }

  reader = app_.OpenWorkbook(reader_path);
  ASSERT_EQ(Column(*reader, 2), unread);
  s = app_.OpenWorkbook(s_path);
  const std::vector<Variant> read = {Variant(100.0), Variant(50.0)};
  EXPECT_EQ(Column(*reader, 2), read);
  s->GetWorksheet(1)->Cells(1, 1).SetValue(120.0);
  EXPECT_EQ(Column(*reader, 2), (std::vector<Variant>{Variant(120.0), Variant(60.0)}));
  s->GetWorksheet(1)->Cells(1, 1).SetValue(100.0);
  ASSERT_TRUE(user_.ActivateWorkbook("Reader.xlsx").done);
  ASSERT_TRUE(user_.TypeInto("A1", "5").done);
  ASSERT_TRUE(user_.Undo().done);
  EXPECT_EQ(Column(*reader, 2), read);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  {
    platform::LoadedWorkbook alone = platform::LoadWorkbook(reader_path);
    EXPECT_THAT(alone.warnings, ::testing::IsEmpty());
    EXPECT_EQ(Column(*alone.book, 2), read);
  }

  // Closed, the book leaves the reader what it read; a save records it.
  ASSERT_TRUE(app_.CloseWorkbook(*s, false));
  app_.AddWorkbook();
  app_.Calculate();
  EXPECT_EQ(Column(*reader, 2), read);
  reader->GetWorksheet(1)->Cells(3, 1).SetValue(1.0);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  platform::LoadedWorkbook alone = platform::LoadWorkbook(reader_path);
  EXPECT_THAT(alone.warnings, ::testing::IsEmpty());
  EXPECT_EQ(Column(*alone.book, 2), read);
}

// A formula copied or cut into a book in another folder goes on reading the books it read,
// as the desktop spreadsheet pastes it: a book its own book links to is linked from the
// new book, by its path, with the figures recorded, and its own book's sheets are named by
// that book. The new book's save records those files, so that it reopens alone showing
// what it showed; Undo leaves it as it was.
TEST_F(LinkedBooksTest, AFormulaPastedIntoAnotherBookReadsTheBooksItRead) {
  for (const std::string key : {"^c", "^x"}) {
    SCOPED_TRACE(key);
    const std::string round = folder_ / (key == "^c" ? "copy" : "cut");
    auto source = DataBook(round + "/x/Source.xlsx", 21.0);
    source->WorkbookNames().Add("Rate", "=Data!$A$1/7");
    source->GetWorksheet(1)->Cells(2, 1).SetValue(8.0);
    auto a = DataBook(round + "/x/A.xlsx", 3.0);
    a->GetWorksheet(1)->Cells(2, 1).SetFormula(Variant("=[Source.xlsx]Data!A1*2"));
    a->GetWorksheet(1)->Cells(3, 1).SetFormula(Variant("=Data!A1+1"));
    a->GetWorksheet(1)->Cells(4, 1).SetFormula(Variant("=[Source.xlsx]!Rate+1"));
    // B links to another book first: the book A links to is its second link. In the cut
    // round B links to it already, having read another cell of it.
    auto other = DataBook(round + "/y/Other.xlsx", 5.0);
    const std::string b_path = round + "/y/B.xlsx";
    auto b = DataBook(b_path, 0.0);
    b->GetWorksheet(1)->Cells(1, 2).SetFormula(Variant("=[Other.xlsx]Data!A1"));
    if (key == "^x") b->GetWorksheet(1)->Cells(1, 3).SetFormula(Variant("=[Source.xlsx]Data!A2"));
    ASSERT_TRUE(app_.CloseWorkbook(*other, false));
    ASSERT_TRUE(app_.CloseWorkbook(*source, false));
    ASSERT_TRUE(app_.SaveWorkbook(*a));
    const platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*b);

    ASSERT_TRUE(user_.ActivateWorkbook("A.xlsx").done);
    ASSERT_TRUE(user_.SelectRange("A2:A4").done);
    ASSERT_TRUE(user_.PressKey(key).done);
    ASSERT_TRUE(user_.ActivateWorkbook("B.xlsx").done);
    ASSERT_TRUE(user_.SelectRange("A2").done);
    ASSERT_TRUE(user_.PressKey("^v").done);
    platform::Worksheet& sheet = *b->GetWorksheet(1);
    EXPECT_EQ(sheet.Cells(2, 1).Formula(), Variant("=[Source.xlsx]Data!A1*2"));
    EXPECT_EQ(sheet.Cells(3, 1).Formula(), Variant("=[A.xlsx]Data!A1+1"));
    EXPECT_EQ(sheet.Cells(4, 1).Formula(), Variant("=[Source.xlsx]!Rate+1"));
    const std::vector<Variant> shown = {Variant(0.0), Variant(42.0), Variant(4.0), Variant(4.0)};
    EXPECT_EQ(Column(*b, 4), shown);
    ASSERT_TRUE(app_.SaveWorkbook(*b));
    platform::LoadedWorkbook alone = platform::LoadWorkbook(b_path);
    EXPECT_THAT(alone.warnings, ::testing::IsEmpty());
    EXPECT_EQ(Column(*alone.book, 4), shown);
    if (key == "^x") {
      EXPECT_EQ(alone.book->GetWorksheet(1)->Cells(1, 3).Value(), Variant(8.0));
    }
    ASSERT_EQ(alone.book->Links().size(), 3u);
    EXPECT_EQ(alone.book->Links()[1].target, "../x/Source.xlsx");
    EXPECT_EQ(alone.book->Links()[2].target, "../x/A.xlsx");

    ASSERT_TRUE(user_.Undo().done);
    EXPECT_THAT(platform::Differences(before, platform::WorkbookSnapshot::Take(*b)), ::testing::IsEmpty());
    EXPECT_EQ(A1(*a), Variant(3.0));
    EXPECT_EQ(Column(*a, 4), (std::vector<Variant>{Variant(3.0), Variant(42.0), Variant(4.0), Variant(4.0)}));
    ASSERT_TRUE(app_.CloseWorkbook(*a, false));
    ASSERT_TRUE(app_.CloseWorkbook(*b, false));
  }
}

// A formula typed while its book is closed reads what the link records of it: a cell the
// link does not record has no figure the model knows, and shows #REF! (as a book with no
// link does) until that book is open, also saved and reopened alone, rather than 0. Once
// the book is open it computes, and keeps what it read when the book closes.
TEST_F(LinkedBooksTest, CellsAClosedBooksLinkDoesNotRecordShowRefUntilItOpens) {
  const std::string source_path = folder_ / "Unrecorded/Source.xlsx";
  const std::string reader_path = folder_ / "Unrecorded/Reader.xlsx";
  auto source = NamedSource(source_path, 10.0, 0.5);
  auto reader = DataBook(reader_path, 0.0);
  reader->GetWorksheet(1)->Cells(1, 1).SetFormula(Variant("=[Source.xlsx]Data!A1"));
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));
  ASSERT_TRUE(app_.CloseWorkbook(*source, false));
  ASSERT_EQ(platform::LoadWorkbook(reader_path).book->Links().at(0).figures.at(0).size(), 1u);

  reader = app_.OpenWorkbook(reader_path);
  platform::Worksheet& sheet = *reader->GetWorksheet(1);
  sheet.Cells(2, 1).SetFormula(Variant("=[Source.xlsx]Data!A3"));
  sheet.Cells(3, 1).SetFormula(Variant("=SUM([Source.xlsx]Data!A1:A3)"));
  const Variant ref(platform::CellError::Ref);
  const std::vector<Variant> unknown = {Variant(10.0), ref, ref};
  EXPECT_EQ(Column(*reader, 3), unknown);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  EXPECT_EQ(Recalculated(reader_path, 3).first, unknown);
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));

  reader = app_.OpenWorkbook(reader_path);
  app_.Calculate();
  EXPECT_EQ(Column(*reader, 3), unknown);
  source = app_.OpenWorkbook(source_path);
  const std::vector<Variant> read = {Variant(10.0), Variant(30.0), Variant(60.0)};
  EXPECT_EQ(Column(*reader, 3), read);
  ASSERT_TRUE(app_.CloseWorkbook(*source, false));
  app_.AddWorkbook();
  app_.Calculate();
  EXPECT_EQ(Column(*reader, 3), read);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  const auto [alone, notices] = Recalculated(reader_path, 3);
  EXPECT_EQ(alone, read);
  EXPECT_THAT(notices, ::testing::IsEmpty());
}

// The cells the file's own formulas read when it was saved are as its link records them:
// one the link leaves out is empty, as its writer meant, also for a formula typed later;
// a cell none of them read is not known.
TEST_F(LinkedBooksTest, CellsTheFilesFormulasReadAreAsItsLinkRecordsThem) {
  const std::string reader_path = folder_ / "Read/Reader.xlsx";
  auto source = DataBook(folder_ / "Read/Source.xlsx", 10.0);
  auto reader = DataBook(reader_path, 0.0);
  reader->GetWorksheet(1)->Cells(1, 1).SetFormula(Variant("=SUM([Source.xlsx]Data!A1:A3)"));
  ASSERT_TRUE(app_.CloseWorkbook(*source, false));
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));

  reader = app_.OpenWorkbook(reader_path);
  platform::Worksheet& sheet = *reader->GetWorksheet(1);
  sheet.Cells(2, 1).SetFormula(Variant("=[Source.xlsx]Data!A2+1"));
  sheet.Cells(3, 1).SetFormula(Variant("=[Source.xlsx]Data!A4+1"));
  EXPECT_EQ(Column(*reader, 3),
            (std::vector<Variant>{Variant(10.0), Variant(1.0), Variant(platform::CellError::Ref)}));
}

// A name of another book typed while that book is closed and no link records it, by its
// file name or a path, means the book the rule names (the one beside the reader for a
// file name alone): it shows #REF! until that book is open, even while another book of
// that file name is open, then computes, keeps what it read once the book closes, and the
// save records the name with its figures, so that the reader reopened alone shows it.
TEST_F(LinkedBooksTest, TheOtherBooksNamesTypedWhileItIsClosedShowRefUntilItOpens) {
  struct Case {
    const char* label;
    const char* formula;
    bool in_sub;  // the book meant: sub/Source.xlsx, else the Source.xlsx beside
    double shown;
  };
  const Case kCases[] = {
      {"file name", "=SUM(Source.xlsx!Total)", false, 60},
      {"path", "=SUM('sub/Source.xlsx'!Total)", true, 600},
      {"path, one cell", "='sub/Source.xlsx'!Rate*2", true, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string round = folder_ / c.label;
    const std::string beside = round + "/Source.xlsx", sub = round + "/sub/Source.xlsx";
    ASSERT_TRUE(app_.CloseWorkbook(*NamedSource(beside, 10.0, 0.5), false));
    ASSERT_TRUE(app_.CloseWorkbook(*NamedSource(sub, 100.0, 5.0), false));
    const std::string reader_path = round + "/Reader.xlsx";
    auto reader = DataBook(reader_path, 0.0);
    platform::Range cell = reader->GetWorksheet(1)->GetRange("A1");
    cell.SetFormula(Variant(c.formula));
    const Variant ref(platform::CellError::Ref);
    EXPECT_EQ(cell.Value(), ref);
    auto other = app_.OpenWorkbook(c.in_sub ? beside : sub);
    EXPECT_EQ(cell.Value(), ref);
    ASSERT_TRUE(app_.CloseWorkbook(*other, false));
    auto meant = app_.OpenWorkbook(c.in_sub ? sub : beside);
    EXPECT_EQ(cell.Value(), Variant(c.shown));
    ASSERT_TRUE(app_.CloseWorkbook(*meant, false));
    app_.AddWorkbook();
    app_.Calculate();
    EXPECT_EQ(cell.Value(), Variant(c.shown));
    ASSERT_TRUE(app_.SaveWorkbook(*reader));
    ASSERT_TRUE(app_.CloseWorkbook(*reader, false));
    const auto [alone, notices] = Recalculated(reader_path, 1);
    EXPECT_EQ(alone, std::vector<Variant>{Variant(c.shown)});
    EXPECT_THAT(notices, ::testing::IsEmpty());
    platform::LoadedWorkbook saved = platform::LoadWorkbook(reader_path);
    ASSERT_EQ(saved.book->Links().size(), 1u);
    EXPECT_EQ(saved.book->Links()[0].target, c.in_sub ? "sub/Source.xlsx" : "Source.xlsx");
  }
}

// A path typed in a formula is saved as the place it names. A network path is that path
// whatever folder the reader is saved in, written as the desktop writes one, and reads
// back as it, every spelling of it one link; a local path, whole or relative, names the
// same place from each folder the reader is saved in. No book is opened or looked for.
TEST_F(LinkedBooksTest, ANetworkPathTypedIsSavedAsThatPathFromAnyFolder) {
  const std::string abs = folder_ / "Abs";
  struct Case {
    std::string formula;
    std::string target;  // from Paths/R.xlsx
    std::string deeper;  // from Paths/a/b/R.xlsx
  };
  const std::string network = "file:///\\\\127.0.0.1\\share\\x.xlsx";
  const Case kCases[] = {
      {"='\\\\127.0.0.1\\share\\[x.xlsx]Data'!A1", network, network},
      {"='sub/[y.xlsx]Data'!A1", "sub/y.xlsx", "../../sub/y.xlsx"},
      {"='" + abs + "/[z.xlsx]Data'!A1", "../Abs/z.xlsx", "../../../Abs/z.xlsx"},
      // ".." stops at the share, the root of a network path.
      {"='\\\\127.0.0.1\\share\\..\\..\\..\\etc\\[pw.xlsx]Data'!A1", "file:///\\\\127.0.0.1\\share\\etc\\pw.xlsx",
       "file:///\\\\127.0.0.1\\share\\etc\\pw.xlsx"},
  };
  const std::string reader_path = folder_ / "Paths/R.xlsx";
  auto reader = DataBook(reader_path, 0.0);
  platform::Worksheet& sheet = *reader->GetWorksheet(1);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    sheet.Cells(static_cast<int>(i) + 1, 1).SetFormula(Variant(kCases[i].formula));
    EXPECT_EQ(sheet.Cells(static_cast<int>(i) + 1, 1).Value(), Variant(platform::CellError::Ref)) << kCases[i].formula;
  }
  EXPECT_EQ(sheet.Cells(1, 1).Formula(), Variant("='\\\\127.0.0.1\\share\\[x.xlsx]Data'!A1"));
  EXPECT_EQ(sheet.Cells(4, 1).Formula(), Variant("='\\\\127.0.0.1\\share\\etc\\[pw.xlsx]Data'!A1"));
  const auto targets = [](const std::string& path) {
    std::vector<std::string> out;
    const platform::LoadedWorkbook saved = platform::LoadWorkbook(path);
    for (const platform::LinkedBook& link : saved.book->Links()) out.push_back(link.target);
    return out;
  };
  std::vector<std::string> saved, deeper;
  for (const Case& c : kCases) {
    saved.push_back(c.target);
    deeper.push_back(c.deeper);
  }
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  EXPECT_EQ(targets(reader_path), saved);
  const std::string deeper_path = folder_ / "Paths/a/b/R.xlsx";
  std::filesystem::create_directories(folder_ / "Paths/a/b");
  ASSERT_TRUE(app_.SaveWorkbookAs(*reader, deeper_path));
  EXPECT_EQ(targets(deeper_path), deeper);
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));

  // Reopened, the network path is the link's, also spelled with "/"; saved where it was.
  reader = app_.OpenWorkbook(deeper_path);
  reader->GetWorksheet(1)->Cells(5, 1).SetFormula(Variant("='//127.0.0.1/share/./[x.xlsx]Data'!A2"));
  EXPECT_EQ(reader->Links().size(), std::size(kCases));
  ASSERT_TRUE(app_.SaveWorkbookAs(*reader, reader_path));
  EXPECT_EQ(targets(reader_path), saved);
}

// A path from a drive typed in a formula is a whole path: saved as the desktop writes one,
// file:///C:\dir\y.xlsx, from whatever folder the reader is saved in, never as a path
// relative to a folder named "C:" beside it, its ".." steps stopping at the drive's root;
// a form the model does not resolve (file:C:/..., C:dir\ from the drive's own folder) is
// kept as written. Every spelling of it is one link, and the formula shows it as the
// desktop does; a name of the book is read through it as through any path. No book is
// opened or looked for.
TEST_F(LinkedBooksTest, ADrivePathTypedIsSavedAsThatWholePathFromAnyFolder) {
  struct Case {
    std::string formula;
    std::string shown;
    std::string target;  // from Paths/R.xlsx and Paths/a/b/R.xlsx alike
  };
  const Case kCases[] = {
      {"='C:\\dir\\[y.xlsx]Data'!A1", "='C:\\dir\\[y.xlsx]Data'!A1", "file:///C:\\dir\\y.xlsx"},
      {"='D:/Books/2026/[w.xlsx]Data'!A1", "='D:\\Books\\2026\\[w.xlsx]Data'!A1", "file:///D:\\Books\\2026\\w.xlsx"},
      {"='C:\\dir\\old\\..\\[v.xlsx]Data'!A1", "='C:\\dir\\[v.xlsx]Data'!A1", "file:///C:\\dir\\v.xlsx"},
      {"='C:\\..\\..\\etc\\[pw.xlsx]Data'!A1", "='C:\\etc\\[pw.xlsx]Data'!A1", "file:///C:\\etc\\pw.xlsx"},
      {"='file:C:/dir/[u.xlsx]Data'!A1", "='file:C:/dir/[u.xlsx]Data'!A1", "file:C:/dir/u.xlsx"},
      {"='C:dir\\[t.xlsx]Data'!A1", "='C:dir\\[t.xlsx]Data'!A1", "C:dir\\t.xlsx"},
      {"=SUM('D:\\x\\Source.xlsx'!Total)", "=SUM('D:\\x\\[Source.xlsx]'!Total)", "file:///D:\\x\\Source.xlsx"},
  };
  const std::string reader_path = folder_ / "Paths/R.xlsx";
  auto reader = DataBook(reader_path, 0.0);
  platform::Worksheet& sheet = *reader->GetWorksheet(1);
  std::vector<std::string> saved;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const int row = static_cast<int>(i) + 1;
    sheet.Cells(row, 1).SetFormula(Variant(kCases[i].formula));
    EXPECT_EQ(sheet.Cells(row, 1).Value(), Variant(platform::CellError::Ref)) << kCases[i].formula;
    EXPECT_EQ(sheet.Cells(row, 1).Formula(), Variant(kCases[i].shown)) << kCases[i].formula;
    saved.push_back(kCases[i].target);
  }
  const auto targets = [](const std::string& path) {
    std::vector<std::string> out;
    const platform::LoadedWorkbook loaded = platform::LoadWorkbook(path);
    for (const platform::LinkedBook& link : loaded.book->Links()) out.push_back(link.target);
    return out;
  };
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  EXPECT_EQ(targets(reader_path), saved);
  const std::string deeper_path = folder_ / "Paths/a/b/R.xlsx";
  std::filesystem::create_directories(folder_ / "Paths/a/b");
  ASSERT_TRUE(app_.SaveWorkbookAs(*reader, deeper_path));
  EXPECT_EQ(targets(deeper_path), saved);
  ASSERT_TRUE(app_.CloseWorkbook(*reader, false));

  // Reopened, each spelling of the path is the link's; saved where it was.
  reader = app_.OpenWorkbook(deeper_path);
  const int row = static_cast<int>(std::size(kCases)) + 1;
  reader->GetWorksheet(1)->Cells(row, 1).SetFormula(Variant("='c:/dir/./[y.xlsx]Data'!A2"));
  reader->GetWorksheet(1)->Cells(row + 1, 1).SetFormula(Variant("='C:/../etc/[pw.xlsx]Data'!A2"));
  EXPECT_EQ(reader->Links().size(), std::size(kCases));
  ASSERT_TRUE(app_.SaveWorkbookAs(*reader, reader_path));
  EXPECT_EQ(targets(reader_path), saved);
}

// A book's name in a formula is the book's whatever the case of any of its letters: open,
// the formula reads it; closed, it reads its link, and every spelling is one link, which
// the reader's file records once.
TEST_F(LinkedBooksTest, ABooksNameInAnyLetterCaseIsOneLink) {
  struct Case {
    const char* label;
    std::string name;
    std::string other;
  };
  const Case kCases[] = {
      {"A with umlaut", "Ärger.xlsx", "ärger.xlsx"},
      {"E with acute", "été.xlsx", "ÉTÉ.xlsx"},
      {"Greek sigma, final and in capitals", "Σοφός.xlsx", "ΣΟΦΌΣ.xlsx"},
      {"ASCII", "Budget.xlsx", "BUDGET.xlsx"},
  };
  int reader_number = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto source = DataBook(folder_ / ("Names/" + c.name), 5.0);
    const std::string reader_path = folder_ / ("Names/R" + std::to_string(++reader_number) + ".xlsx");
    auto reader = DataBook(reader_path, 0.0);
    platform::Worksheet& sheet = *reader->GetWorksheet(1);
    sheet.Cells(2, 1).SetFormula(Variant("='[" + c.other + "]Data'!A1*2"));
    EXPECT_EQ(sheet.Cells(2, 1).Value(), Variant(10.0));
    ASSERT_TRUE(app_.SaveWorkbook(*reader));
    ASSERT_TRUE(app_.CloseWorkbook(*source, false));

    sheet.Cells(3, 1).SetFormula(Variant("='[" + c.name + "]Data'!A1*3"));
    sheet.Cells(4, 1).SetFormula(Variant("='[" + c.other + "]Data'!A1*4"));
    EXPECT_EQ(Column(*reader, 4), (std::vector<Variant>{0.0, 10.0, 15.0, 20.0}));
    EXPECT_EQ(reader->Links().size(), 1u);
    ASSERT_TRUE(app_.SaveWorkbook(*reader));
    const platform::LoadedWorkbook saved = platform::LoadWorkbook(reader_path);
    ASSERT_EQ(saved.book->Links().size(), 1u);
    EXPECT_EQ(saved.book->Links()[0].target, c.name);
    ASSERT_TRUE(app_.CloseWorkbook(*reader, false));
  }
}

// Every spelling of one file typed while its book is closed and not linked is one link:
// paths are compared with "." and ".." resolved from the reader's folder. The reader's
// save writes one link part for each file, with the book closed and after a session with
// both open, and reopened alone shows what it showed.
TEST_F(LinkedBooksTest, EverySpellingOfAClosedBooksPathIsOneLink) {
  const std::string round = folder_ / "Spellings";
  ASSERT_TRUE(app_.CloseWorkbook(*NamedSource(round + "/Source.xlsx", 10.0, 0.5), false));
  ASSERT_TRUE(app_.CloseWorkbook(*NamedSource(round + "/other/Source.xlsx", 100.0, 5.0), false));
  const std::string reader_path = round + "/Reader.xlsx";
  auto reader = DataBook(reader_path, 0.0);
  const std::string spellings[] = {
      "='./[Source.xlsx]Data'!A1",
      "='" + round + "/[Source.xlsx]Data'!A1",
      "=[Source.xlsx]Data!A1*2",
      "='other/[Source.xlsx]Data'!A1",
      "='./other/../other/[Source.xlsx]Data'!A2",
      "='" + round + "/other/[Source.xlsx]Data'!A1*2",
  };
  platform::Worksheet& sheet = *reader->GetWorksheet(1);
  for (size_t i = 0; i < std::size(spellings); ++i) {
    sheet.Cells(static_cast<int>(i) + 1, 1).SetFormula(Variant(spellings[i]));
    EXPECT_EQ(sheet.Cells(static_cast<int>(i) + 1, 1).Value(), Variant(platform::CellError::Ref)) << spellings[i];
  }
  EXPECT_EQ(reader->Links().size(), 2u);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  EXPECT_EQ(platform::LoadWorkbook(reader_path).book->Links().size(), 2u);

  const std::vector<Variant> read = {Variant(10.0),  Variant(10.0),  Variant(20.0),
                                     Variant(100.0), Variant(200.0), Variant(200.0)};
  for (const std::string path : {round + "/Source.xlsx", round + "/other/Source.xlsx"})
    ASSERT_TRUE(app_.CloseWorkbook(*app_.OpenWorkbook(path), false));
  EXPECT_EQ(Column(*reader, 6), read);
  ASSERT_TRUE(app_.SaveWorkbook(*reader));
  const auto [alone, notices] = Recalculated(reader_path, 6);
  EXPECT_EQ(alone, read);
  EXPECT_THAT(notices, ::testing::IsEmpty());
  platform::LoadedWorkbook saved = platform::LoadWorkbook(reader_path);
  ASSERT_EQ(saved.book->Links().size(), 2u);
  EXPECT_EQ(saved.book->Links()[0].target, "Source.xlsx");
  EXPECT_EQ(saved.book->Links()[1].target, "other/Source.xlsx");
}

}  // namespace
}  // namespace velmora_app
