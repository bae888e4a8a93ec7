// A book whose formulas read another book ([1]Data!A1 in its file) opens alone showing the
// figures its link parts record, reads the other book instead while that one is open,
// and saves a link part for every book its formulas read, holding the figures they read,
// so that it reopens alone showing what it showed. A link's path is kept as text: the
// book it names is never opened on its own.
#include <algorithm>
#include <functional>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/sheets/cell_move.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using xlsx_test::BookWithAMissingLinkPart;
using xlsx_test::CalculateFull;
using xlsx_test::kNamesRows;
using xlsx_test::kSourceLinkPart;
using xlsx_test::LinkedBook;
using xlsx_test::NamesLinkPart;
using xlsx_test::NamesSource;
using xlsx_test::OpenTogether;
using xlsx_test::Parts;
using xlsx_test::ReadParts;
using xlsx_test::TempFolder;
using xlsx_test::WriteParts;

constexpr const char* kLink = "xl/externalLinks/externalLink1.xml";
constexpr const char* kLinkRels = "xl/externalLinks/_rels/externalLink1.xml.rels";

const std::vector<Variant> kLinkedFigures = {1586.55, Variant("Living"), 1600.05, 3173.1};
constexpr const char* kKeptFigures = "; the formulas that read it keep the figures the file gives them";

std::vector<Variant> Column(Workbook& book, int column = 1, int rows = 4) {
  std::vector<Variant> values;
  for (int row = 1; row <= rows; ++row) values.push_back(book.GetWorksheet(1)->Cells(row, column).Value());
  return values;
}

// Source.xlsx as a book open in the session, its figures other than those linked.xlsx
// records.
std::shared_ptr<Workbook> OpenSource() {
  auto source = Workbook::Create("Source.xlsx");
  Worksheet& data = *source->GetWorksheet(1);
  data.SetName("Data");
  data.Cells(1, 1).SetValue(10.0);
  data.Cells(1, 2).SetValue(Variant("Food"));
  data.Cells(1, 3).SetValue(1.0);
  data.Cells(2, 1).SetValue(20.0);
  source->WorkbookNames().Add("Opening", "=Data!$C$1");
  return source;
}

TEST(ExternalLinkTest, ABookOpenedAloneShowsTheFiguresItsLinkRecords) {
  TempFolder folder;
  LoadedWorkbook loaded = LoadWorkbook(LinkedBook(folder));
  EXPECT_THAT(loaded.warnings, IsEmpty());
  Workbook& book = *loaded.book;
  CalculateFull(loaded.book);
  EXPECT_EQ(Column(book), kLinkedFigures);
  Worksheet& sheet = *book.GetWorksheet(1);
  EXPECT_EQ(sheet.Cells(1, 1).Formula(), Variant("=[Source.xlsx]Data!A1"));
  EXPECT_EQ(sheet.Cells(4, 1).Formula(), Variant("=A1+SUM([Source.xlsx]Data!C1:C2)"));

  // What a formula typed in the session reads of the book.
  struct Case {
    const char* label;
    const char* formula;
    Variant value;
  };
  const Case kCases[] = {
      {"a sum over the recorded figures", "=SUM([Source.xlsx]Data!A1:A2)", 3186.6},
      {"a name of the book", "=[Source.xlsx]!Opening*2", 3173.1},
      {"a name the book does not have", "=[Source.xlsx]!Closing", CellError::Ref},
      {"a cell the file's formulas read, not recorded", "=[Source.xlsx]Data!C2+1", 1.0},
      {"a sum past the recorded figures", "=SUM([Source.xlsx]Data!A1:A9)", CellError::Ref},
      {"a whole column", "=SUM([Source.xlsx]Data!A:A)", CellError::Ref},
      {"a cell not recorded", "=[Source.xlsx]Data!D7", CellError::Ref},
      {"a sheet the book does not have", "=[Source.xlsx]Other!A1", CellError::Ref},
      {"a book not linked", "=[Other.xlsx]Data!A1", CellError::Ref},
  };
  for (const Case& c : kCases) {
    sheet.Cells(1, 5).SetFormula(Variant(c.formula));
    CalculateFull(loaded.book);
    EXPECT_EQ(sheet.Cells(1, 5).Value(), c.value) << c.label;
  }
}

TEST(ExternalLinkTest, AFormulaReadsTheOtherBookWhileItIsOpen) {
  TempFolder folder;
  std::shared_ptr<Workbook> linked = LoadWorkbook(LinkedBook(folder)).book;
  std::shared_ptr<Workbook> source = OpenSource();
  OpenTogether books({linked, source});
  CalculationEngine& engine = books.engine;
  EXPECT_EQ(Column(*linked), (std::vector<Variant>{10.0, Variant("Food"), 20.0, 11.0}));
  linked->GetWorksheet(1)->Cells(5, 1).SetFormula(Variant("=[Source.xlsx]!Opening*3"));
  EXPECT_EQ(linked->GetWorksheet(1)->Cells(5, 1).Value(), Variant(3.0));
  source->GetWorksheet(1)->Cells(1, 1).SetValue(12.0);
  EXPECT_EQ(linked->GetWorksheet(1)->Cells(1, 1).Value(), Variant(12.0));
  engine.Detach(*linked);
  engine.Detach(*source);
}

// The file's link keeps its number and its path; a book first read in the session gets the
// next number, its path from the book's folder, and the figures the formulas read of it.
TEST(ExternalLinkTest, ASaveWritesALinkForEveryBookItsFormulasRead) {
  TempFolder folder;
  std::shared_ptr<Workbook> linked = LoadWorkbook(LinkedBook(folder)).book;
  auto rates = Workbook::Create("Rates.xlsx");
  rates->GetWorksheet(1)->Cells(1, 1).SetValue(2.0);
  rates->GetWorksheet(1)->Cells(9, 9).SetValue(99.0);  // read by no formula
  rates->WorkbookNames().Add("Rate", "=Sheet1!$A$1");
  SaveWorkbook(*rates, folder / "Rates.xlsx");
  OpenTogether books({linked, rates});
  CalculationEngine& engine = books.engine;
  linked->GetWorksheet(1)->Cells(1, 2).SetFormula(Variant("=[Rates.xlsx]Sheet1!A1*2"));
  linked->GetWorksheet(1)->Cells(2, 2).SetFormula(Variant("=[Rates.xlsx]!Rate*3"));
  linked->GetWorksheet(1)->Cells(6, 1).SetValue(5.0);
  const std::string saved = folder / "saved.xlsx";
  SaveWorkbook(*linked, saved);
  engine.Detach(*linked);
  engine.Detach(*rates);

  Parts parts = ReadParts(saved);
  EXPECT_THAT(parts["xl/worksheets/sheet1.xml"], HasSubstr("<f>[1]Data!A1</f>"));
  EXPECT_THAT(parts["xl/worksheets/sheet1.xml"], HasSubstr("<f>A1+SUM([1]Data!C1:C2)</f>"));
  EXPECT_THAT(parts["xl/worksheets/sheet1.xml"], HasSubstr("<f>[2]Sheet1!A1*2</f>"));
  EXPECT_THAT(parts["xl/workbook.xml"], HasSubstr("<externalReferences><externalReference r:id="));
  EXPECT_THAT(parts["[Content_Types].xml"], HasSubstr("/xl/externalLinks/externalLink2.xml"));
  EXPECT_THAT(parts[kLinkRels], HasSubstr("Target=\"Source.xlsx\" TargetMode=\"External\""));
  EXPECT_THAT(parts["xl/externalLinks/_rels/externalLink2.xml.rels"], HasSubstr("Target=\"Rates.xlsx\""));
  EXPECT_THAT(parts[kLink], HasSubstr("<definedName name=\"Opening\" refersTo=\"=Data!$C$1\"/>"));
  EXPECT_THAT(parts["xl/externalLinks/externalLink2.xml"], HasSubstr("<cell r=\"A1\"><v>2</v></cell>"));
  // A link whose file recorded no names writes them as both programs read them.
  EXPECT_THAT(parts["xl/externalLinks/externalLink2.xml"],
              HasSubstr("<definedName name=\"Rate\" refersTo=\"[2]Sheet1!$A$1\"/>"));
  EXPECT_THAT(parts["xl/externalLinks/externalLink2.xml"], Not(HasSubstr("I9")));

  LoadedWorkbook reopened = LoadWorkbook(saved);
  EXPECT_THAT(reopened.warnings, IsEmpty());
  CalculateFull(reopened.book);
  EXPECT_EQ(Column(*reopened.book), kLinkedFigures);
  EXPECT_EQ(reopened.book->GetWorksheet(1)->Cells(1, 2).Value(), Variant(4.0));
  EXPECT_EQ(reopened.book->GetWorksheet(1)->Cells(2, 2).Value(), Variant(6.0));
}

// A link no formula reads any more stays, with its number: a formula the model keeps as
// written may still read it by that number.
TEST(ExternalLinkTest, ALinkNoFormulaReadsAnyMoreStaysWithItsNumber) {
  TempFolder folder;
  std::shared_ptr<Workbook> linked = LoadWorkbook(LinkedBook(folder)).book;
  linked->GetWorksheet(1)->GetRange("A1:A4").ClearContents();
  SaveWorkbook(*linked, folder / "saved.xlsx");
  Parts parts = ReadParts(folder / "saved.xlsx");
  EXPECT_THAT(parts[kLinkRels], HasSubstr("Target=\"Source.xlsx\""));
  EXPECT_THAT(parts[kLink], HasSubstr("<cell r=\"A2\"><v>1600.05</v></cell>"));
}

// Moved into another book, the cells leave formulas that read them there; saved, the
// source book records that book's figures and reopens alone showing what it showed.
TEST(ExternalLinkTest, ACutIntoAnotherBookLeavesTheSourceShowingItsFiguresWhenReopened) {
  TempFolder folder;
  auto source = Workbook::Create("srcb.xlsx");
  auto destination = Workbook::Create("dstb.xlsx");
  OpenTogether books({source, destination});
  CalculationEngine& engine = books.engine;
  Worksheet& sheet = *source->GetWorksheet(1);
  for (int row = 1; row <= 3; ++row) sheet.Cells(row, 1).SetValue(static_cast<double>(row));
  sheet.Cells(1, 2).SetFormula(Variant("=A1"));
  sheet.Cells(2, 2).SetFormula(Variant("=SUM(A1:A3)"));
  CellMove(sheet.GetRange("A1:A3"), destination->GetWorksheet(1)->GetRange("M1"), WriteOrigin::User).Make();
  EXPECT_EQ(sheet.Cells(1, 2).Formula(), Variant("=[dstb.xlsx]Sheet1!M1"));
  SaveWorkbook(*destination, folder / "dstb.xlsx");
  SaveWorkbook(*source, folder / "srcb.xlsx");
  engine.Detach(*source);
  engine.Detach(*destination);

  LoadedWorkbook reopened = LoadWorkbook(folder / "srcb.xlsx");
  EXPECT_THAT(reopened.warnings, IsEmpty());
  CalculateFull(reopened.book);
  EXPECT_THAT(Column(*reopened.book, 2, 2), ElementsAre(Variant(1.0), Variant(6.0)));
}

// However the file writes the book's path, the path is kept as written and the book it
// names is not read: a Source.xlsx beside the book, with other figures, changes nothing.
TEST(ExternalLinkTest, ALinksPathIsKeptAsTextAndNeverOpened) {
  TempFolder folder;
  SaveWorkbook(*OpenSource(), folder / "Source.xlsx");
  const std::string absolute = folder / "Source.xlsx";
  const std::string kTargets[] = {"Source.xlsx", absolute, "file://" + absolute,
                                  "https://example.com/books/Source.xlsx", "..\\Books\\Source.xlsx"};
  for (const std::string& target : kTargets) {
    SCOPED_TRACE(target);
    LoadedWorkbook loaded = LoadWorkbook(LinkedBook(folder, "linked.xlsx", kSourceLinkPart, target));
    CalculateFull(loaded.book);
    EXPECT_EQ(Column(*loaded.book), kLinkedFigures);
    SaveWorkbook(*loaded.book, folder / "saved.xlsx");
    EXPECT_THAT(ReadParts(folder / "saved.xlsx")[kLinkRels], HasSubstr("Target=\"" + target + "\""));
  }
}

// Saved into another folder, a book's link by a relative path names the same book from
// there; a path of another kind is kept as written: a web address, a network path however
// the file writes it. A path from a drive is whole, written as the desktop writes one, its
// ".." steps stopping at the drive's root; a form of one the model does not resolve (a
// drive's own folder, a file address without its slashes) is kept as written.
TEST(ExternalLinkTest, ARelativePathNamesTheSameBookFromTheFolderABookIsSavedIn) {
  struct Case {
    std::string target;
    std::string saved;
  };
  const Case kCases[] = {{"Source.xlsx", "../Source.xlsx"},
                         {"../Books/Source.xlsx", "../../Books/Source.xlsx"},
                         {"https://example.com/books/Source.xlsx", "https://example.com/books/Source.xlsx"},
                         {"file:///\\\\server\\share\\Source.xlsx", "file:///\\\\server\\share\\Source.xlsx"},
                         {"file://server/share/Source.xlsx", "file://server/share/Source.xlsx"},
                         {"\\\\server\\share\\Source.xlsx", "\\\\server\\share\\Source.xlsx"},
                         {"C:\\Books\\Source.xlsx", "file:///C:\\Books\\Source.xlsx"},
                         {"C:/Books/Source.xlsx", "file:///C:\\Books\\Source.xlsx"},
                         {"file:///C:/Books/Source.xlsx", "file:///C:/Books/Source.xlsx"},
                         {"file:///C:\\Books\\Source.xlsx", "file:///C:\\Books\\Source.xlsx"},
                         {"\\\\?\\C:\\Books\\Source.xlsx", "\\\\?\\C:\\Books\\Source.xlsx"},
                         {"C:\\..\\..\\etc\\Source.xlsx", "file:///C:\\etc\\Source.xlsx"},
                         {"c:/Books/../../../Source.xlsx", "file:///c:\\Source.xlsx"},
                         {"file:///C:/../../etc/Source.xlsx", "file:///C:/../../etc/Source.xlsx"},
                         {"C:Source.xlsx", "C:Source.xlsx"},
                         {"C:Books\\Source.xlsx", "C:Books\\Source.xlsx"},
                         {"file:C:/Books/Source.xlsx", "file:C:/Books/Source.xlsx"},
                         {"C:", "C:"},
                         // A byte that is not UTF-8, and a control character, are the
                         // replacement character they are saved as.
                         {"Sourc\xB1" "e.xlsx", "../Sourc\xEF\xBF\xBD" "e.xlsx"},
                         {"Sourc\x1E" "e.xlsx", "../Sourc\xEF\xBF\xBD" "e.xlsx"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    TempFolder folder;
    std::filesystem::create_directories(folder / "copies");
    LoadedWorkbook loaded = LoadWorkbook(LinkedBook(folder, "linked.xlsx", kSourceLinkPart, c.target));
    SaveWorkbook(*loaded.book, folder / "copies/saved.xlsx");
    EXPECT_THAT(ReadParts(folder / "copies/saved.xlsx")[kLinkRels], HasSubstr("Target=\"" + c.saved + "\""));
    LoadedWorkbook reopened = LoadWorkbook(folder / "copies/saved.xlsx");
    EXPECT_EQ(reopened.book->GetWorksheet(1)->Cells(1, 1).Formula(), loaded.book->GetWorksheet(1)->Cells(1, 1).Formula());
    CalculateFull(reopened.book);
    EXPECT_EQ(Column(*reopened.book), kLinkedFigures);
  }
}

// Two books of one file name in two folders are two links, each with its own number,
// figures and path: opened alone, saved and reopened, and with one of them open, which
// stands for the link at its path alone.
TEST(ExternalLinkTest, TwoBooksOfOneFileNameAreTwoLinks) {
  TempFolder folder;
  const std::string path = xlsx_test::TwoSourcesOfOneName(folder);
  LoadedWorkbook loaded = LoadWorkbook(path);
  EXPECT_THAT(loaded.warnings, IsEmpty());
  std::shared_ptr<Workbook> years = loaded.book;
  CalculateFull(years);
  Worksheet& sheet = *years->GetWorksheet(1);
  EXPECT_EQ(Column(*years, 1, 3), (std::vector<Variant>{10.0, 99.0, 109.0}));
  EXPECT_EQ(sheet.Cells(1, 1).Formula(), Variant("='../2024/[Source.xlsx]Data'!A1"));
  EXPECT_EQ(sheet.Cells(2, 1).Formula(), Variant("='../2025/[Source.xlsx]Data'!A1"));
  // Known by name alone, the file name is neither of them.
  sheet.Cells(4, 1).SetFormula(Variant("=[Source.xlsx]Data!A1"));
  CalculateFull(years);
  EXPECT_EQ(sheet.Cells(4, 1).Value(), Variant(CellError::Ref));
  sheet.Cells(4, 1).ClearContents();

  SaveWorkbook(*years, folder / "overview/saved.xlsx");
  Parts parts = ReadParts(folder / "overview/saved.xlsx");
  EXPECT_THAT(parts["xl/worksheets/sheet1.xml"], HasSubstr("<f>[2]Data!A1</f>"));
  EXPECT_THAT(parts[kLinkRels], HasSubstr("Target=\"../2024/Source.xlsx\""));
  EXPECT_THAT(parts["xl/externalLinks/_rels/externalLink2.xml.rels"], HasSubstr("Target=\"../2025/Source.xlsx\""));
  LoadedWorkbook reopened = LoadWorkbook(folder / "overview/saved.xlsx");
  CalculateFull(reopened.book);
  EXPECT_EQ(Column(*reopened.book, 1, 3), (std::vector<Variant>{10.0, 99.0, 109.0}));

  // The 2025 book open: the second link reads it, the first keeps its own figure.
  std::filesystem::create_directories(folder / "2025");
  auto source = Workbook::Create("Source.xlsx");
  source->GetWorksheet(1)->SetName("Data");
  source->GetWorksheet(1)->Cells(1, 1).SetValue(100.0);
  SaveWorkbook(*source, folder / "2025/Source.xlsx");
  OpenTogether books({years, source});
  CalculationEngine& engine = books.engine;
  EXPECT_EQ(Column(*years, 1, 3), (std::vector<Variant>{10.0, 100.0, 110.0}));
  source->GetWorksheet(1)->Cells(1, 1).SetValue(101.0);
  EXPECT_EQ(Column(*years, 1, 3), (std::vector<Variant>{10.0, 101.0, 111.0}));
  engine.Detach(*years);
  engine.Detach(*source);
}

// A notice names a link by its number and its path as the file records it, whatever the
// formulas call it: by the path alone, by the file name, or by "./" and the file name
// where another link has that file name.
TEST(ExternalLinkTest, ANoticeNamesALinkByThePathTheFileRecords) {
  struct Case {
    const char* label;
    std::string target;
    const char* second;  // the target of a second link, or none
  };
  const Case kCases[] = {
      {"a file name", "Source.xlsx", nullptr},
      {"a file name another link shares", "Source.xlsx", "sub/Source.xlsx"},
      {"a relative path", "../Books/Source.xlsx", nullptr},
      {"a whole path", "/home/books/Source.xlsx", nullptr},
      {"a file address", "file:///C:/Books/Source.xlsx", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    const std::string path = LinkedBook(folder, "linked.xlsx", kSourceLinkPart, c.target,
                                        "<row r=\"1\"><c r=\"A1\"><f>[1]Other!A1</f><v>7</v></c></row>");
    if (c.second != nullptr) {
      Parts parts = ReadParts(path);
      xlsx_test::AddLinkPart(parts, 2, kSourceLinkPart, c.second);
      WriteParts(parts, path);
    }
    EXPECT_THAT(LoadWorkbook(path).warnings,
                ElementsAre("external link 1 (" + c.target + ") lists no sheet 'Other'" + kKeptFigures));
  }
}

// A link part that cannot be read whole is named at open; the formulas that read it keep
// the figures the file gives them rather than reading another book, or none.
TEST(ExternalLinkTest, ADamagedLinkIsNamedAndItsFormulasKeepTheFilesFigures) {
  struct Case {
    const char* label;
    std::function<void(Parts&)> damage;
    const char* reason;
    // The link as the notice names it: by its path where the part gives it.
    const char* link = "external link 1";
    // What the notice says of the saved book: the link as it was, or, for a link with
    // nothing to write, left out, that the formulas name a link the file does not hold.
    const char* reopened = nullptr;
  };
  const auto link_part = [](std::string text) { return [text](Parts& parts) { parts[kLink] = text; }; };
  std::string not_a_number = kSourceLinkPart;
  not_a_number.replace(not_a_number.find("1600.05"), 7, "many");
  const Case kCases[] = {
      {"a part that is no XML", link_part("<externalLink"), ""},
      {"a link to no book",
       link_part("<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                 "<ddeLink ddeService=\"x\" ddeTopic=\"y\"/></externalLink>"),
       "it links to no book"},
      {"a figure that is no number", link_part(not_a_number), "('many') is no number", "external link 1 (Source.xlsx)"},
      {"a missing path", [](Parts& parts) { parts.erase(kLinkRels); }, "it does not say where the book is"},
      {"a missing part", [](Parts& parts) { parts.erase(kLink); }, "is missing", "external link 1",
       "external link 1 is not in the file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    const std::string path = LinkedBook(folder);
    Parts parts = ReadParts(path);
    c.damage(parts);
    WriteParts(parts, path);
    LoadedWorkbook loaded = LoadWorkbook(path);
    ASSERT_EQ(loaded.warnings.size(), 1u);
    const std::string damaged = std::string(c.link) + " cannot be read from xl/externalLinks/externalLink1.xml: ";
    EXPECT_THAT(loaded.warnings[0], HasSubstr(damaged));
    EXPECT_THAT(loaded.warnings[0], HasSubstr(c.reason));
    EXPECT_THAT(loaded.warnings[0], HasSubstr("the formulas that read it keep the figures the file gives them"));
    CalculateFull(loaded.book);
    EXPECT_EQ(Column(*loaded.book), kLinkedFigures);

    // Saved, the link is written back as it was, and reads back so.
    SaveWorkbook(*loaded.book, folder / "saved.xlsx");
    LoadedWorkbook reopened = LoadWorkbook(folder / "saved.xlsx");
    ASSERT_EQ(reopened.warnings.size(), 1u);
    EXPECT_THAT(reopened.warnings[0], HasSubstr(c.reopened != nullptr ? c.reopened : damaged));
    CalculateFull(reopened.book);
    EXPECT_EQ(Column(*reopened.book), kLinkedFigures);
  }
}

// The other book's names, however the file writes them, give the figures the link records;
// a save writes them back in the form the file gave them, also with the other book open,
// when they record its figures.
TEST(ExternalLinkTest, TheOtherBooksNamesAreReadAndWrittenInTheFormTheFileGivesThem) {
  struct Case {
    const char* label;
    const char* sheet;
    const char* total;
    const char* rate;
  };
  const Case kCases[] = {
      {"as LibreOffice writes them", "Data", "[1]Data!$A$1:$A$3", "[1]Data!$B$1"},
      {"as LibreOffice writes them, the sheet quoted", "My Data", "'[1]My Data'!$A$1:$A$3", "'[1]My Data'!$B$1"},
      {"as the desktop spreadsheet writes them", "Data", "=Data!$A$1:$A$3", "=Data!$B$1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    const std::string path =
        LinkedBook(folder, "names.xlsx", NamesLinkPart(c.sheet, c.total, c.rate), "Source.xlsx", kNamesRows);
    const auto figures = [](Workbook& book) { return Column(book, 1, 2); };
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_THAT(loaded.warnings, IsEmpty());
    CalculateFull(loaded.book);
    EXPECT_THAT(figures(*loaded.book), ElementsAre(Variant(60.0), Variant(2.5)));
    SaveWorkbook(*loaded.book, folder / "alone.xlsx");
    EXPECT_THAT(ReadParts(folder / "alone.xlsx")[kLink], HasSubstr(std::string("refersTo=\"") + c.total + "\""));

    // With Source.xlsx open, its figures and its own names' definitions, in the file's form.
    std::shared_ptr<Workbook> source = NamesSource(c.sheet);
    OpenTogether books({loaded.book, source});
    CalculationEngine& engine = books.engine;
    engine.CalculateFull();
    EXPECT_THAT(figures(*loaded.book), ElementsAre(Variant(66.0), Variant(3.0)));
    SaveWorkbook(*loaded.book, folder / "open.xlsx");
    engine.Detach(*loaded.book);
    engine.Detach(*source);
    const std::string part = ReadParts(folder / "open.xlsx")[kLink];
    EXPECT_THAT(part, HasSubstr(std::string("refersTo=\"") + c.total + "\""));
    EXPECT_THAT(part, HasSubstr(std::string("refersTo=\"") + c.rate + "\""));
    LoadedWorkbook reopened = LoadWorkbook(folder / "open.xlsx");
    EXPECT_THAT(reopened.warnings, IsEmpty());
    CalculateFull(reopened.book);
    EXPECT_THAT(figures(*reopened.book), ElementsAre(Variant(66.0), Variant(3.0)));
  }
}

// A formula that reads a book the file does not link to, or a sheet or a name its link
// does not list, itself or through a name of its book, keeps the figure the file gives
// it, and the notice at open says what it reads; saved, it reads back so.
TEST(ExternalLinkTest, AFormulaReadingWhatTheLinksDoNotHoldKeepsTheFilesFigure) {
  struct Case {
    const char* formula;
    const char* notice;  // empty: none
    double open;         // with Source.xlsx open: Data!A1 10, Other!A1 7, Nope!A1 3, Closing 14
  };
  // The book's names: Far [1]Nope!$A$1, Farther Far*1, Near [1]Data!$A$1.
  const Case kCases[] = {
      {"[0]Data!A1", "the book has no sheet 'Data'", 1595},
      {"[99]Data!A1", "external link 99 is not in the file", 1595},
      {"[1]Other!A1", "external link 1 (Source.xlsx) lists no sheet 'Other'", 7},
      {"[1]!Closing", "external link 1 (Source.xlsx) lists no name 'Closing'", 14},
      {"Far*2", "external link 1 (Source.xlsx) lists no sheet 'Nope'", 6},
      {"Farther+1", "", 4},                    // through Far, named above
      {"Near+8.45", "", 18.45},                // there: 1586.55 + 8.45
      {"[1]Data!A1+[0]Sheet1!B2", "", 18.45},  // both there: 1586.55 + 8.45
  };
  std::string rows = "<row r=\"1\">";
  for (size_t i = 0; i < std::size(kCases); ++i)
    rows += fmt::format("<c r=\"{}1\"><f>{}</f><v>1595</v></c>", static_cast<char>('A' + i), kCases[i].formula);
  rows += "</row><row r=\"2\"><c r=\"B2\"><v>8.45</v></c></row>";
  TempFolder folder;
  const auto figures_kept = [&](const LoadedWorkbook& loaded) {
    CalculateFull(loaded.book);
    for (size_t i = 0; i < std::size(kCases); ++i)
      EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(1, static_cast<int>(i) + 1).Value(), Variant(1595.0))
          << kCases[i].formula;
  };
  const std::string path = LinkedBook(folder, "linked.xlsx", kSourceLinkPart, "Source.xlsx", rows);
  Parts parts = ReadParts(path);
  std::string& workbook = parts["xl/workbook.xml"];
  workbook.replace(workbook.find("<calcPr"), 0,
                   "<definedNames><definedName name=\"Far\">[1]Nope!$A$1</definedName>"
                   "<definedName name=\"Farther\">Far*1</definedName>"
                   "<definedName name=\"Near\">[1]Data!$A$1</definedName></definedNames>");
  WriteParts(parts, path);
  LoadedWorkbook loaded = LoadWorkbook(path);
  std::vector<std::string> notices;
  for (const Case& c : kCases)
    if (*c.notice != '\0') notices.push_back(std::string(c.notice) + kKeptFigures);
  std::sort(notices.begin(), notices.end());
  EXPECT_EQ(loaded.warnings, notices);
  figures_kept(loaded);

  // Saved, each formula is written as it was read, with its figure, and no link is made
  // up for the number the file did not list.
  SaveWorkbook(*loaded.book, folder / "saved.xlsx");
  Parts saved = ReadParts(folder / "saved.xlsx");
  EXPECT_EQ(saved.count("xl/externalLinks/externalLink2.xml"), 0u);
  for (const char* formula : {"[99]Data!A1", "[1]Other!A1", "[1]!Closing", "Far*2"})
    EXPECT_THAT(saved["xl/worksheets/sheet1.xml"], HasSubstr(fmt::format("<f>{}</f><v>1595</v>", formula)));
  LoadedWorkbook reopened = LoadWorkbook(folder / "saved.xlsx");
  EXPECT_EQ(reopened.warnings, notices);
  figures_kept(reopened);

  // Once the book holding what they read is open, nothing is left that the model cannot
  // compute: they read it, as every formula naming an open book does, and a save writes
  // what they show. What no open book holds keeps its figure.
  std::shared_ptr<Workbook> source = OpenSource();
  for (const auto& [name, figure] : {std::pair{"Other", 7.0}, std::pair{"Nope", 3.0}}) {
    std::shared_ptr<Worksheet> sheet = source->AddWorksheet();
    sheet->SetName(name);
    sheet->Cells(1, 1).SetValue(figure);
  }
  source->WorkbookNames().Add("Closing", "=Other!$A$1*2");
  OpenTogether books({reopened.book, source});
  CalculationEngine& engine = books.engine;
  engine.CalculateFull();
  const auto figures_open = [&](Workbook& book) {
    for (size_t i = 0; i < std::size(kCases); ++i) {
      const Variant shown = book.GetWorksheet(1)->Cells(1, static_cast<int>(i) + 1).Value();
      EXPECT_NEAR(shown.Number(), kCases[i].open, 1e-9) << kCases[i].formula;
    }
  };
  figures_open(*reopened.book);
  SaveWorkbook(*reopened.book, folder / "open.xlsx");
  engine.Detach(*reopened.book);
  engine.Detach(*source);
  LoadedWorkbook alone = LoadWorkbook(folder / "open.xlsx");
  EXPECT_EQ(alone.warnings, (std::vector<std::string>{std::string("external link 99 is not in the file") + kKeptFigures,
                                                      std::string("the book has no sheet 'Data'") + kKeptFigures}));
  CalculateFull(alone.book);
  figures_open(*alone.book);
}

// A link whose part the file lacks has nothing to write: a save leaves it out, and says
// so at open. Before another link it keeps its place, so that what the formulas read
// of the links after it they read still; at the end it goes, and what read it names a
// link the file does not hold. Either way those formulas keep their figures.
TEST(ExternalLinkTest, ALinkWhosePartIsMissingIsLeftOutWithoutRenumberingTheOthers) {
  for (const int missing : {1, 2}) {
    SCOPED_TRACE(fmt::format("link {} of 2 missing", missing));
    TempFolder folder;
    const std::string path = BookWithAMissingLinkPart(folder, "linked.xlsx", missing);
    LoadedWorkbook loaded = LoadWorkbook(path);
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_THAT(loaded.warnings[0], HasSubstr("is missing; the formulas that read it keep the figures the file gives "
                                              "them, and a save leaves it out"));
    SaveWorkbook(*loaded.book, folder / "saved.xlsx");

    Parts saved = ReadParts(folder / "saved.xlsx");
    EXPECT_EQ(saved.count(fmt::format("xl/externalLinks/externalLink{}.xml", missing)), 0u);
    EXPECT_THAT(saved["xl/worksheets/sheet1.xml"], HasSubstr("<f>[1]Data!A1</f>"));
    EXPECT_THAT(saved["xl/worksheets/sheet1.xml"], HasSubstr("<f>[2]Data!A1*2</f>"));
    const std::string references =
        saved["xl/workbook.xml"].substr(saved["xl/workbook.xml"].find("<externalReferences"));
    EXPECT_EQ(references.find("<externalReference r:id") != references.rfind("<externalReference r:id"),
              missing == 1);  // two places while the missing link is the first
    LoadedWorkbook reopened = LoadWorkbook(folder / "saved.xlsx");
    ASSERT_EQ(reopened.warnings.size(), 1u);
    EXPECT_THAT(reopened.warnings[0],
                HasSubstr(missing == 1 ? "external link 1 cannot be read from xl/externalLinks/externalLink1.xml"
                                       : "external link 2 is not in the file"));
    CalculateFull(reopened.book);
    EXPECT_THAT(Column(*reopened.book, 1, 1), ElementsAre(Variant(1586.55)));
    EXPECT_EQ(reopened.book->GetWorksheet(1)->Cells(1, 2).Value(), Variant(14.0));
  }
}

// Two link parts to one book are two links while it is not open: each formula reads the
// figures of the part it names, and a save writes both back. With the book open, both
// read it, and the save writes one link, which the book reopened alone reads.
TEST(ExternalLinkTest, TwoLinkPartsToOneBookAreOneLinkOnlyWhileItIsOpen) {
  TempFolder folder;
  const std::string path = xlsx_test::TwoLinkPartsToOneBook(folder);
  LoadedWorkbook loaded = LoadWorkbook(path);
  EXPECT_THAT(loaded.warnings, IsEmpty());
  CalculateFull(loaded.book);
  EXPECT_THAT(Column(*loaded.book, 1, 2), ElementsAre(Variant(10.0), Variant(45.0)));
  SaveWorkbook(*loaded.book, folder / "alone.xlsx");
  Parts alone = ReadParts(folder / "alone.xlsx");
  EXPECT_THAT(alone["xl/externalLinks/externalLink2.xml"], HasSubstr("<v>20</v>"));
  EXPECT_THAT(alone["xl/worksheets/sheet1.xml"], HasSubstr("<f>[2]Data!A1*2+B2</f><v>45</v>"));
  CalculateFull(LoadWorkbook(folder / "alone.xlsx").book);

  std::shared_ptr<Workbook> source = OpenSource();
  source->GetWorksheet(1)->Cells(1, 1).SetValue(30.0);
  OpenTogether books({loaded.book, source});
  CalculationEngine& engine = books.engine;
  engine.CalculateFull();
  EXPECT_THAT(Column(*loaded.book, 1, 2), ElementsAre(Variant(30.0), Variant(65.0)));
  SaveWorkbook(*loaded.book, folder / "open.xlsx");
  EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(2, 1).Formula(), Variant("=[Source.xlsx]Data!A1*2+B2"));
  engine.Detach(*loaded.book);
  engine.Detach(*source);
  Parts open = ReadParts(folder / "open.xlsx");
  EXPECT_EQ(open.count("xl/externalLinks/externalLink2.xml"), 0u);
  EXPECT_THAT(open["xl/worksheets/sheet1.xml"], HasSubstr("<f>[1]Data!A1*2+B2</f><v>65</v>"));
  LoadedWorkbook reopened = LoadWorkbook(folder / "open.xlsx");
  EXPECT_THAT(reopened.warnings, IsEmpty());
  CalculateFull(reopened.book);
  EXPECT_THAT(Column(*reopened.book, 1, 2), ElementsAre(Variant(30.0), Variant(65.0)));
}

// A name of the other book whose formula the model cannot follow to the link's figures
// leaves the formulas that read it their figures, as the file gives them, and the notice
// at open names it; saved, the book reads back so.
TEST(ExternalLinkTest, TheOtherBooksNamesTheModelCannotFollowKeepTheFilesFigures) {
  const auto Repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    const char* label;
    std::string total;
  };
  const Case kCases[] = {
      {"a link the file lacks", "[99]Data!$A$1:$A$3"},
      {"a sheet the link does not list", "[1]Nope!$A$1:$A$3"},
      {"a web address", "'https://example.com/books/[Source.xlsx]Data'!$A$1:$A$3"},
      {"a function the model does not compute", "COMBIN(4,2)*10"},
      {"a name reading itself", "[1]!Total+1"},
      {"a name reading a name the link does not list", "[1]!Closing"},
      {"the reading book's own number", "[0]Data!$A$1:$A$3"},
      {"a formula of 80,000 terms", "[1]Data!$A$1" + Repeat("+1", 80000)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    TempFolder folder;
    const std::string path =
        LinkedBook(folder, "names.xlsx", NamesLinkPart("Data", c.total, "[1]Data!$B$1"), "Source.xlsx", kNamesRows);
    for (const std::string& file : {path, std::string(folder / "saved.xlsx")}) {
      LoadedWorkbook loaded = LoadWorkbook(file);
      ASSERT_EQ(loaded.warnings.size(), 1u);
      EXPECT_THAT(loaded.warnings[0],
                  HasSubstr("external link 1 (Source.xlsx) defines the name 'Total' by a formula the model cannot "
                            "follow"));
      EXPECT_THAT(loaded.warnings[0], HasSubstr(kKeptFigures));
      CalculateFull(loaded.book);
      EXPECT_THAT(Column(*loaded.book, 1, 2), ElementsAre(Variant(60.0), Variant(2.5)));
      if (file == path) SaveWorkbook(*loaded.book, folder / "saved.xlsx");
    }
  }
}

// A name the link lists without a definition, as the desktop spreadsheet records a name
// it has no figure for, leaves the formulas that read it their figures without a notice:
// nothing in the file is amiss. A save writes the name so again, and once the book is
// open they compute from it.
TEST(ExternalLinkTest, ANameListedWithoutADefinitionKeepsTheFilesFigureWithoutANotice) {
  TempFolder folder;
  std::string part = NamesLinkPart("Data", "", "[1]Data!$B$1");
  part.replace(part.find(" refersTo=\"\""), std::string_view(" refersTo=\"\"").size(), "");
  const std::string path = LinkedBook(folder, "names.xlsx", part, "Source.xlsx", kNamesRows);
  for (const std::string& file : {path, std::string(folder / "saved.xlsx")}) {
    LoadedWorkbook loaded = LoadWorkbook(file);
    EXPECT_THAT(loaded.warnings, IsEmpty());
    CalculateFull(loaded.book);
    EXPECT_THAT(Column(*loaded.book, 1, 2), ElementsAre(Variant(60.0), Variant(2.5)));
    if (file != path) continue;
    SaveWorkbook(*loaded.book, folder / "saved.xlsx");
    EXPECT_THAT(ReadParts(folder / "saved.xlsx")[kLink], HasSubstr("<definedName name=\"Total\"/>"));
  }
  LoadedWorkbook loaded = LoadWorkbook(folder / "saved.xlsx");
  std::shared_ptr<Workbook> source = NamesSource();
  OpenTogether books({loaded.book, source});
  books.engine.CalculateFull();
  EXPECT_THAT(Column(*loaded.book, 1, 2), ElementsAre(Variant(66.0), Variant(3.0)));
  books.engine.Detach(*loaded.book);
  books.engine.Detach(*source);
}

// A sheet formula naming another book's name by a path the file does not link keeps the
// file's figure, as the same book's cell named so does, and the notice at open names the
// book; saved, it reads back so.
TEST(ExternalLinkTest, ANameOfABookTheFileDoesNotLinkKeepsTheFilesFigure) {
  TempFolder folder;
  const std::string whole = folder / "elsewhere";
  const std::string forms[] = {"SUM('../../../Source.xlsx'!Total)", "SUM('" + whole + "/Source.xlsx'!Total)",
                               "'" + whole + "/[Source.xlsx]Data'!A1", "SUM('D:\\x\\Source.xlsx'!Total)"};
  std::string rows = "<row r=\"1\">";
  for (size_t i = 0; i < std::size(forms); ++i)
    rows += fmt::format("<c r=\"{}1\"><f>{}</f><v>7</v></c>", static_cast<char>('A' + i), forms[i]);
  rows += "</row>";
  const std::string path = xlsx_test::BookWithRows(folder, "reader.xlsx", rows);
  for (const std::string& file : {path, std::string(folder / "saved.xlsx")}) {
    LoadedWorkbook loaded = LoadWorkbook(file);
    EXPECT_THAT(loaded.warnings, testing::Contains(HasSubstr("../../../Source.xlsx")));
    EXPECT_THAT(loaded.warnings, testing::Contains(HasSubstr(whole + "/Source.xlsx")));
    EXPECT_THAT(loaded.warnings, testing::Contains(HasSubstr("D:\\x\\Source.xlsx")));
    EXPECT_THAT(loaded.warnings, testing::Each(HasSubstr(kKeptFigures)));
    CalculateFull(loaded.book);
    EXPECT_THAT(Column(*loaded.book, 1, 1), ElementsAre(Variant(7.0)));
    for (int column = 2; column <= static_cast<int>(std::size(forms)); ++column)
      EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(1, column).Value(), Variant(7.0)) << forms[column - 1];
    if (file == path) SaveWorkbook(*loaded.book, folder / "saved.xlsx");
  }
}

// A formula reading what the file does not hold keeps an error the file gives it as its
// figure: a save writes it as it came, and asks for no calculation.
TEST(ExternalLinkTest, AKeptErrorFigureIsSavedAsItCame) {
  TempFolder folder;
  LoadedWorkbook loaded = LoadWorkbook(
      LinkedBook(folder, "error.xlsx", kSourceLinkPart, "Source.xlsx",
                 "<row r=\"1\"><c r=\"A1\" t=\"e\"><f>[99]Data!A1</f><v>#REF!</v></c>"
                 "<c r=\"B1\"><f>[99]Data!A1</f><v>10</v></c></row>"));
  EXPECT_THAT(loaded.warnings, ElementsAre(std::string("external link 99 is not in the file") + kKeptFigures));
  WorkbookRegistry registry;
  registry.Add(loaded.book);
  CalculationEngine engine(registry);
  engine.Attach(*loaded.book);
  engine.CalculateFull();
  EXPECT_THAT(Column(*loaded.book, 1, 1), ElementsAre(Variant(CellError::Ref)));
  SaveWorkbook(*loaded.book, folder / "saved.xlsx");
  engine.Detach(*loaded.book);
  Parts saved = ReadParts(folder / "saved.xlsx");
  EXPECT_THAT(saved["xl/worksheets/sheet1.xml"], HasSubstr("<f>[99]Data!A1</f><v>#REF!</v>"));
  EXPECT_THAT(saved["xl/worksheets/sheet1.xml"], HasSubstr("<f>[99]Data!A1</f><v>10</v>"));
  EXPECT_THAT(saved["xl/workbook.xml"], Not(HasSubstr("fullCalcOnLoad")));
}

}  // namespace
}  // namespace platform
