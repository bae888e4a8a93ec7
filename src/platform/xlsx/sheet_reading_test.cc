// A book read with its sheets decoded on several threads is the book read one sheet
// after another through the object model: the same cells, formats (in the same order in
// the format table), warnings in the same order, and the same first error.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sheets/snapshot.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform {
namespace {

using xlsx::SheetReading;
using xlsx_test::Parts;
using xlsx_test::Replaced;
using xlsx_test::TempFolder;

// The ways compared with the reference: every sheet's cells through the object model on
// the calling thread. The last two parse each row of a sheet, or a few, on their own,
// inflating the part a few bytes at a time.
const SheetReading kReference{.threads = 1, .through_ranges = true};
const SheetReading kWays[] = {{.threads = 1},
                              {.threads = 3},
                              {.threads = 8},
                              {.threads = 3, .run_bytes = 1, .block_bytes = 5},
                              {.threads = 1, .run_bytes = 300, .block_bytes = 1}};

std::string Sheet(int n) { return "xl/worksheets/sheet" + std::to_string(n) + ".xml"; }

// Six sheets of dates, texts, amounts and a formula column, with cells formatted but
// empty, saved; then parts changed by hand for what only other programs write.
Parts SixSheets(const TempFolder& folder) {
  auto book = Workbook::Create("Six.xlsx", SheetLimits::Modern(), 6);
  for (int s = 1; s <= 6; ++s) {
    auto sheet = book->GetWorksheet(s);
    const int rows = 30 + s;
    VariantArray block(rows, 4);
    for (int r = 1; r <= rows; ++r) {
      block(r, 1) = Variant::Date(45000 + r);
      block(r, 2) = Variant(r % 7 == 0 ? std::string("Long payee text beyond the short size ") + std::to_string(r)
                                       : "Payee " + std::to_string(r % 5));
      block(r, 3) = Variant(r * 1.5);
      block(r, 4) = Variant(r % 3 == 0 ? Variant(true) : Variant(-r * 0.25));
    }
    sheet->RangeOf(Area{1, 1, rows, 4}).SetValue(Variant(block));
    sheet->RangeOf(Area{1, 1, rows, 1}).SetNumberFormat("dd/mm/yyyy");
    sheet->RangeOf(Area{1, 3, rows, 3}).SetNumberFormat("#,##0.00");
    sheet->RangeOf(Area{1, 5, rows, 5}).SetFormula(Variant("=C1*2"));
    sheet->RangeOf(Area{2, 7, 4, 8}).SetNumberFormat(s % 2 ? "0.0%" : "@");  // formatted, empty
    sheet->Cells(rows + 2, 2).SetValue(Variant("=Sheet1!C1+1"));
  }
  const std::string path = folder / "six.xlsx";
  SaveWorkbook(*book, path);
  Parts parts = xlsx_test::ReadParts(path);
  // Shared formulas, a formula the model cannot read, Boolean constants as formulas, a
  // value that is not its type, an empty text with a format, a prefixed function.
  std::string& two = parts[Sheet(2)];
  two = Replaced(two, "<f>C1*2</f>", "<f t=\"shared\" si=\"0\" ref=\"E1:E3\">C1*2</f>");
  two = Replaced(two, "<f>C2*2</f>", "<f t=\"shared\" si=\"0\"/>");
  two = Replaced(two, "<f>C3*2</f>", "<f t=\"shared\" si=\"0\"/>");
  two = Replaced(two, "<f>C4*2</f>", "<f>C4*(</f>");
  two = Replaced(two, "<f>C5*2</f>", "<f>TRUE()</f>");
  two = Replaced(two, "<f>C6*2</f>", "<f>_xlfn.IFERROR(C6,0)</f>");
  std::string& four = parts[Sheet(4)];
  four = Replaced(four, "<c r=\"C2\" s=", "<c r=\"C2\" t=\"b\" s=");
  four = Replaced(four, "<f>C3*2</f>", "<f>C3*</f><v>7</v>");
  four = Replaced(four, "<c r=\"G2\"", "<c r=\"F2\" s=\"1\" t=\"inlineStr\"><is><t></t></is></c><c r=\"G2\"");
  four = Replaced(four, "<c r=\"E5\"", "<c r=\"B5\" s=\"1\"/><c r=\"E5\"");  // out of order
  return parts;
}

// Snapshots, warnings and the format table of `path` read `way`.
struct Read {
  WorkbookSnapshot snapshot;
  std::vector<std::string> warnings;
  std::vector<CellFormat> formats;
  std::string error;
};

Read ReadWay(const std::string& path, const SheetReading& way) {
  Read read;
  try {
    LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
    read.snapshot = WorkbookSnapshot::Take(*loaded.book);
    read.warnings = loaded.warnings;
    for (uint32_t i = 0; i < loaded.book->Formats().Size(); ++i) read.formats.push_back(loaded.book->Formats().Get(i));
  } catch (const HostError& error) {
    read.error = error.what();
  }
  return read;
}

void ExpectSameAsReference(const std::string& path, const std::string& label) {
  const Read reference = ReadWay(path, kReference);
  for (const SheetReading& way : kWays) {
    SCOPED_TRACE(label + ", threads " + std::to_string(way.threads) + ", runs of " + std::to_string(way.run_bytes) +
                 ", blocks of " + std::to_string(way.block_bytes));
    const Read read = ReadWay(path, way);
    EXPECT_EQ(read.error, reference.error);
    EXPECT_EQ(Differences(reference.snapshot, read.snapshot), std::vector<std::string>{});
    EXPECT_EQ(read.warnings, reference.warnings);
    EXPECT_TRUE(read.formats == reference.formats);
  }
}

TEST(SheetReadingTest, EveryWayReadsTheSameBook) {
  TempFolder folder;
  const Parts six = SixSheets(folder);
  xlsx_test::WriteParts(six, folder / "six.xlsx");
  ExpectSameAsReference(folder / "six.xlsx", "six sheets");
  const Read read = ReadWay(folder / "six.xlsx", {});
  EXPECT_EQ(read.error, "");
  // The warnings come sheet by sheet, in the cells' order.
  EXPECT_THAT(read.warnings,
              ::testing::ElementsAre(::testing::HasSubstr("sheet 'Sheet2' E4: formula =C4*( not understood"),
                                     ::testing::HasSubstr("sheet 'Sheet4' C2: the value \"3\" is not a Boolean"),
                                     ::testing::HasSubstr("sheet 'Sheet4' E3: formula =C3* not understood"),
                                     ::testing::HasSubstr("formulas with functions the model does not compute "
                                                          "(sheet 'Sheet2')")));

  SaveWorkbook(*xlsx_test::FeatureBook(), folder / "feature.xlsx");
  ExpectSameAsReference(folder / "feature.xlsx", "feature book");
}

// A column of one formula filled down reads back as one shared tree, whatever the reader;
// a formula that differs, or one below a gap, has its own.
TEST(SheetReadingTest, AColumnOfOneFormulaSharesOneTree) {
  TempFolder folder;
  auto book = Workbook::Create("Shared.xlsx", SheetLimits::Modern(), 1);
  auto sheet = book->GetWorksheet(1);
  sheet->RangeOf(Area{1, 3, 6, 4}).SetValue(Variant(1.0));
  sheet->RangeOf(Area{1, 5, 3, 5}).SetFormula(Variant("=C1+D1"));
  sheet->Cells(4, 5).SetFormula("=C4*D4");
  sheet->Cells(6, 5).SetFormula("=C6+D6");
  SaveWorkbook(*book, folder / "Shared.xlsx");
  LoadedWorkbook loaded = LoadWorkbook(folder / "Shared.xlsx");
  auto again = loaded.book->GetWorksheet(1);
  auto formula = [&](int row) { return *again->CellAt(row, 5)->formula; };
  EXPECT_TRUE(formula(2).SharesTreeWith(formula(1)));
  EXPECT_TRUE(formula(3).SharesTreeWith(formula(1)));
  EXPECT_FALSE(formula(4).SharesTreeWith(formula(3)));
  EXPECT_FALSE(formula(6).SharesTreeWith(formula(1)));
  EXPECT_EQ(again->Cells(3, 5).Formula(), Variant("=C3+D3"));
  EXPECT_EQ(again->Cells(6, 5).Formula(), Variant("=C6+D6"));
}

TEST(SheetReadingTest, TheFirstErrorInSheetOrderWins) {
  TempFolder folder;
  const Parts six = SixSheets(folder);
  struct Case {
    const char* label;
    std::vector<std::pair<int, std::pair<std::string, std::string>>> damage;  // sheet, replace from -> to
    const char* reason;
  };
  const Case kCases[] = {
      {"a cell in a middle sheet", {{3, {"<v>0</v>", "<v>999</v>"}}}, "sheet 'Sheet3' B1 refers to shared string 999"},
      {"a cell in a middle sheet and a later one",
       {{3, {"r=\"B9\"", "r=\"B10\""}}, {5, {"<v>0</v>", "<v>999</v>"}}},
       "sheet 'Sheet3' has a cell 'B10' out of place in row 9"},
      {"malformed XML after a damaged cell",
       {{2, {"<v>0</v>", "<v>-4</v>"}}, {4, {"</sheetData>", ""}}},
       "sheet 'Sheet2' B1 refers to shared string -4"},
      {"a damaged cell after malformed XML",
       {{2, {"</sheetData>", ""}}, {4, {"<v>0</v>", "<v>-4</v>"}}},
       "the part xl/worksheets/sheet2.xml is not well-formed XML"},
      {"a row after a damaged cell in the same sheet",
       {{3, {"<v>0</v>", "<v>999</v>"}}, {3, {"<row r=\"20\"", "<row r=\"0\""}}},
       "sheet 'Sheet3' B1 refers to shared string 999"},
  };
  for (const Case& c : kCases) {
    Parts parts = six;
    for (const auto& [sheet, change] : c.damage)
      parts[Sheet(sheet)] = Replaced(parts[Sheet(sheet)], change.first, change.second);
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    xlsx_test::WriteParts(parts, path);
    ExpectSameAsReference(path, c.label);
    EXPECT_THAT(ReadWay(path, {}).error, ::testing::HasSubstr(c.reason)) << c.label;
  }
}

// Where a sheet part's rows can be cut into runs that parse as the whole part would, and
// the parts that are parsed whole instead.
TEST(SheetReadingTest, RowsAreCutBetweenRowsOnlyWhereTheyReadAsTheWhole) {
  using Runs = std::optional<std::vector<std::string>>;
  struct Case {
    const char* label;
    std::string text;
    size_t run_bytes;
    Runs runs;  // the content cut into runs; none: parsed whole
  };
  const std::string rows = "<row r=\"1\"/><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>";
  const Case kCases[] = {
      {"a row a run", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>", 1,
       Runs({"<row r=\"1\"/>", "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"})},
      {"runs of several rows", "<worksheet><sheetData>" + rows + rows + "</sheetData></worksheet>", 20,
       Runs({"<row r=\"1\"/><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>",
             "<row r=\"1\"/><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"})},
      {"text between rows stays with the row before",
       "<worksheet><sheetData>\n <row/>\n <row/>\n</sheetData></worksheet>", 1, Runs({"\n <row/>", "\n <row/>", "\n"})},
      {"declaration, byte order mark, prefixes, '>' in a value, a comment before",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- c --><x:worksheet a='>'><x:sheetPr x:n=\"a/>\"/>"
       "<x:sheetData x:s=\">\"><x:row/></x:sheetData></x:worksheet>",
       1, Runs({"<x:row/>"})},
      {"a sheetData deeper in is not the sheet's",
       "<worksheet><extLst><sheetData><row/></sheetData></extLst><sheetData><row r=\"7\"/></sheetData></worksheet>", 1,
       Runs({"<row r=\"7\"/>"})},
      {"a comment among the rows", "<worksheet><sheetData><row/><!-- c --><row/></sheetData></worksheet>", 1, {}},
      {"CDATA among the rows",
       "<worksheet><sheetData><row><c><v><![CDATA[1]]></v></c></row></sheetData></worksheet>",
       1,
       {}},
      {"a declaration among the rows",
       "<worksheet><sheetData><row/><?xml version=\"1.0\"?></sheetData></worksheet>",
       1,
       {}},
      {"a document type", "<!DOCTYPE worksheet><worksheet><sheetData><row/></sheetData></worksheet>", 1, {}},
      {"Latin-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><worksheet><sheetData><row/></sheetData></worksheet>",
       1,
       {}},
      {"UTF-16", std::string("<\0w\0>\0", 6), 1, {}},
      {"a zero byte, where the parser ends the text",
       std::string("<worksheet><sheetData><row/>\0<row/></sheetData></worksheet>", 59),
       1,
       {}},
      {"no rows", "<worksheet><sheetData/></worksheet>", 1, {}},
      {"no sheetData", "<worksheet><cols/></worksheet>", 1, {}},
      {"no end", "<worksheet><sheetData><row/><row/>", 1, {}},
      {"a tag that never closes", "<worksheet><sheetData><row r=\"1", 1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::optional<xlsx::SheetDataSpan> span = xlsx::FindSheetData(c.text, c.run_bytes);
    ASSERT_EQ(span.has_value(), c.runs.has_value());
    if (!span) continue;
    EXPECT_EQ(c.text.substr(span->end, 2), "</");
    std::vector<std::string> runs;
    size_t from = span->begin;
    for (size_t to : span->cuts) {
      runs.push_back(c.text.substr(from, to - from));
      from = to;
    }
    if (from < span->end) runs.push_back(c.text.substr(from, span->end - from));
    EXPECT_EQ(runs, *c.runs);
  }
}

// Texts far longer than a run or a block of the part (a cell's text, an attribute, a
// shared string) and nearly as long as a cell's text may be, with entities and escapes
// that shrink as they are read, read whole and the same every way, and leave the cells
// after them as they were.
TEST(SheetReadingTest, LongTextsReadWholeEveryWay) {
  TempFolder folder;
  Parts parts = SixSheets(folder);
  std::string written, read;
  for (int i = 0; i < 3600; ++i) {
    written += "a&amp;b&lt;c_x000D_d\xC3\xA9 ";
    read += "a&b<c\rd\xC3\xA9 ";
  }
  parts["xl/sharedStrings.xml"] = Replaced(parts["xl/sharedStrings.xml"], "<t>Payee 1</t>", "<t>" + written + "</t>");
  std::string& two = parts[Sheet(2)];
  two = Replaced(two, "<c r=\"B2\"", "<c note=\"" + written + "\" r=\"B2\"");
  two = Replaced(two, "<c r=\"G3\"", "<c r=\"F3\" t=\"inlineStr\"><is><t>" + written + "</t></is></c><c r=\"G3\"");
  const std::string path = folder / "long.xlsx";
  xlsx_test::WriteParts(parts, path);
  ExpectSameAsReference(path, "long texts");
  for (const SheetReading& way : kWays) {
    SCOPED_TRACE("runs of " + std::to_string(way.run_bytes) + ", blocks of " + std::to_string(way.block_bytes));
    LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
    EXPECT_TRUE(loaded.book->GetWorksheet(1)->Cells(1, 2).Value() == Variant(read));
    EXPECT_TRUE(loaded.book->GetWorksheet(2)->Cells(3, 6).Value() == Variant(read));
    EXPECT_TRUE(loaded.book->GetWorksheet(2)->Cells(3, 7).Value().IsEmpty());
    EXPECT_TRUE(loaded.book->GetWorksheet(2)->Cells(3, 3).Value() == Variant(4.5));
  }
}

// A sheet part changed by hand reads the same whether its rows are parsed a run at a time
// or whole: the same cells, warnings and first error.
TEST(SheetReadingTest, PartsOutOfTheOrdinaryReadAsWhole) {
  TempFolder folder;
  const Parts six = SixSheets(folder);
  auto utf16 = [](const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
  };
  auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<x>";
      close += "</x>";
    }
    return "<row r=\"3\">" + open + close;
  };
  using Changes = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* label;
    Changes changes;    // in sheet 2, in turn; none: the part in UTF-16
    const char* error;  // the error expected, in part; "" for none
  };
  const Case kCases[] = {
      {"a comment among the rows", {{"<row r=\"3\"", "<!-- note --><row r=\"3\""}}, ""},
      {"CDATA in a formula", {{"<f>C7*2</f>", "<f><![CDATA[C7*2]]></f>"}}, ""},
      {"prefixed elements",
       {{"<sheetData>", "<x:sheetData xmlns:x=\"urn:x\">"}, {"</sheetData>", "</x:sheetData>"}},
       ""},
      {"'>' in an attribute of a row", {{"<row r=\"3\"", "<row note=\"a>b/>\" r=\"3\""}}, ""},
      {"a second sheetData after the first",
       {{"</sheetData>", "</sheetData><sheetData><row r=\"40\"><c r=\"A40\"><v>1</v></c></row></sheetData>"}},
       ""},
      {"a declaration among the rows", {{"<row r=\"3\"", "<?xml version=\"1.0\"?><row r=\"3\""}}, ""},
      {"a document type among the rows", {{"<row r=\"3\"", "<!DOCTYPE x><row r=\"3\""}}, "not well-formed XML"},
      {"an end tag that does not match", {{"</row>", "</rows>"}}, "not well-formed XML"},
      {"a row that never ends", {{"</row></sheetData>", "</sheetData>"}}, "not well-formed XML"},
      {"nested to the limit", {{"<row r=\"3\">", nested(98)}}, ""},
      {"nested beyond the limit", {{"<row r=\"3\">", nested(99)}}, "nests elements more than 100 deep"},
      {"a zero byte among the rows", {{"<row r=\"3\"", std::string("\0<row r=\"3\"", 11)}}, "not well-formed XML"},
      {"a bare '&' in a formula", {{"<f>C7*2</f>", "<f>C7&2</f>"}}, "begins no reference XML knows"},
      {"an entity XML does not know", {{"<f>C7*2</f>", "<f>C7&lol;2</f>"}}, "begins no reference XML knows"},
      {"a reference to character 0", {{"<f>C7*2</f>", "<f>C7&#0;*2</f>"}}, "is to no character XML allows"},
      {"a reference to character 0 in hex", {{"<f>C7*2</f>", "<f>C7&#x00;*2</f>"}}, "is to no character XML allows"},
      {"references XML allows", {{"<f>C7*2</f>", "<f>C7&#42;2&#x20;&amp;\"&#65536;\"</f>"}}, ""},
      {"a reference to a control character", {{"<f>C7*2</f>", "<f>C7&#1;*2</f>"}}, "is to no character XML allows"},
      {"a reference to a surrogate", {{"<f>C7*2</f>", "<f>C7&amp;\"&#xD800;\"</f>"}}, "is to no character XML allows"},
      {"a reference to U+FFFE", {{"<f>C7*2</f>", "<f>C7&amp;\"&#xFFFE;\"</f>"}}, "is to no character XML allows"},
      {"references at the edges of what XML allows",
       {{"<f>C7*2</f>", "<f>C7&amp;\"&#9;&#xA;&#xD;&#32;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;\"</f>"}},
       ""},
      {"a bare '&' in a comment and in CDATA",
       {{"<row r=\"3\"", "<!-- a & b --><row r=\"3\""}, {"<f>C7*2</f>", "<f><![CDATA[C7&\"&\"]]></f>"}},
       ""},
      {"a bare '&' after a comment", {{"<row r=\"3\"", "<!-- a & b --><row r=\"3\" x=\"&\""}}, "offset"},
      {"UTF-16", {}, ""},
  };
  for (const Case& c : kCases) {
    Parts parts = six;
    std::string& two = parts[Sheet(2)];
    if (c.changes.empty()) two = utf16(two);
    for (const auto& [from, to] : c.changes) two = Replaced(two, from, to);
    const std::string path = folder / "changed.xlsx";
    xlsx_test::WriteParts(parts, path);
    ExpectSameAsReference(path, c.label);
    const Read read = ReadWay(path, {.run_bytes = 1, .block_bytes = 3});
    if (*c.error == '\0')
      EXPECT_EQ(read.error, "") << c.label;
    else
      EXPECT_THAT(read.error, ::testing::HasSubstr(c.error)) << c.label;
  }
}

// Rows written other than the plain way (quoting, spacing, prefixes, escapes, elements
// and text where none is expected) read as the reference reads them: the rows read
// straight from their text and the rows left to the tree give the same cells, warnings
// and first error.
TEST(SheetReadingTest, RowsOfEveryShapeReadAsTheTreeReadsThem) {
  TempFolder folder;
  const Parts six = SixSheets(folder);
  using Changes = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* label;
    Changes changes;    // in sheet 2, in turn
    const char* error;  // the error expected, in part; "" for none
  };
  const Case kCases[] = {
      {"quotes of both kinds", {{"<c r=\"B3\" t=\"s\">", "<c r='B3' t=\"s\">"}}, ""},
      {"spaces around '=' and in end tags",
       {{"<c r=\"C3\" s=\"2\"><v>4.5</v></c>", "<c  r = \"C3\"\n\ts='2' ><v >4.5</v ></c\n>"}},
       ""},
      {"whitespace between elements and around texts",
       {{"<c r=\"C3\" s=\"2\"><v>4.5</v></c>", "\n <c r=\"C3\" s=\"2\">\n  <v> 4.5 </v>\n </c>\n"}},
       ""},
      {"a value of whitespace only", {{"<v>4.5</v>", "<v> \n </v>"}}, ""},
      {"empty values and formulas",
       {{"<v>4.5</v>", "<v/>"},
        {"<c r=\"D3\" t=\"b\"><v>1</v>", "<c r=\"D3\" t=\"b\"><v></v>"},
        {"<f>C7*2</f>", "<f/>"}},
       ""},
      {"prefixed rows, cells and attributes",
       {{"<row r=\"3\"><c r=\"A3\" s=\"1\"><v>45003</v></c>",
         "<x:row x:r=\"3\"><x:c x:r=\"A3\" s=\"1\"><x:v>45003</x:v></x:c>"},
        {"<c r=\"H3\" s=\"4\"/></row>", "<c r=\"H3\" s=\"4\"/></x:row>"}},
       ""},
      {"escapes in a formula and its cached text",
       {{"<c r=\"E7\"><f>C7*2</f></c>",
         "<c r=\"E7\" t=\"str\"><f>IF(C7&gt;1,&quot;a&amp;b&lt;&apos;&quot;,&quot;&quot;)</f><v>a&amp;b&lt;'</v></c>"}},
       ""},
      {"character references", {{"<v>4.5</v>", "<v>4.&#53;</v>"}, {"<v>45004</v>", "<v>&#x34;5004</v>"}}, ""},
      {"an entity the format does not know", {{"<v>4.5</v>", "<v>&nbsp;4.5</v>"}}, "begins no reference XML knows"},
      {"line ends in texts",
       {{"<c r=\"E7\"><f>C7*2</f></c>", "<c r=\"E7\"><f>C7*\r\n2</f></c>"},
        {"<c r=\"G3\" s=\"4\"/>", "<c r=\"G3\" t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c>"}},
       ""},
      {"line ends and escapes in attributes",
       {{"<c r=\"C3\" s=\"2\">", "<c r=\"C3\" s=\"\t2\r\n\">"}, {"<c r=\"C4\" s=\"2\">", "<c r=\"C4\" s=\"&#50;\">"}},
       ""},
      {"inline strings",
       {{"<c r=\"G3\" s=\"4\"/>",
         "<c r=\"G3\" s=\"4\" t=\"inlineStr\"><is> <t xml:space=\"preserve\"> a_x0009_b </t> </is></c>"},
        {"<c r=\"H3\" s=\"4\"/>", "<c r=\"H3\" t=\"inlineStr\"><is/></c>"},
        {"<c r=\"G4\" s=\"4\"/>", "<c r=\"G4\" t=\"inlineStr\"><is><r><t>a</t></r><r><rPr/><t>b</t></r></is></c>"},
        {"<c r=\"H4\" s=\"4\"/>", "<c r=\"H4\"><is><t>not inline</t></is><v>2</v></c>"},
        {"<f>TRUE()</f></c>", "<f>TRUE()</f></c><c r=\"F5\" t=\"inlineStr\"><is><u>no text</u></is></c>"}},
       ""},
      {"elements and text the cells do not read",
       {{"<c r=\"C3\" s=\"2\"><v>4.5</v>", "<c r=\"C3\" s=\"2\"><v>4.5</v><v>9</v><extLst/>"},
        {"<row r=\"5\">", "<row r=\"5\">note<extLst/>"},
        {"<row r=\"6\"", "<extLst/>text<row r=\"6\""}},
       ""},
      {"first attributes of a name win",
       {{"<c r=\"C3\" s=\"2\">", "<c r=\"C3\" s=\"2\" x:s=\"0\" r=\"Z3\">"}, {"<row r=\"4\"", "<row r=\"4\" r=\"9\""}},
       ""},
      {"a row higher than any", {{"<row r=\"4\"", "<row r=\"4\" customHeight=\"1\" ht=\"1e308\""}}, ""},
      {"a row lower than none",
       {{"<row r=\"4\"", "<row r=\"4\" customHeight=\"1\" ht=\"-1\""}},
       "row 4 of sheet 'Sheet2' is -1 points high"},
      {"shared formulas with single quotes", {{"<f t=\"shared\" si=\"0\"/>", "<f si='0' t='shared'/>"}}, ""},
      {"a group number that is no number",
       {{"<f t=\"shared\" si=\"0\"/>", "<f t=\"shared\" si=\"x\"/>"}},
       "the attribute si=\"x\" of <f> is not a whole number in range"},
      {"a format that does not exist",
       {{"<c r=\"C3\" s=\"2\">", "<c r=\"C3\" s=\"99\">"}},
       "<c> refers to cell format 99"},
      {"attributes without space between them",
       {{"<c r=\"C3\" s=\"2\">", "<c r=\"C3\"s=\"2\">"}},
       "not well-formed XML"},
      {"an end tag of another prefix", {{"<v>4.5</v>", "<x:v>4.5</v>"}}, "not well-formed XML"},
      {"a damaged cell, then malformed XML in the same run",
       {{"<c r=\"B3\" t=\"s\"><v>2</v>", "<c r=\"B3\" t=\"s\"><v>999</v>"}, {"<c r=\"C9\"", "<c r=\"C9\"\x01"}},
       "not well-formed XML"},
      {"a damaged cell, then rows left to the tree",
       {{"<c r=\"B3\" t=\"s\"><v>2</v>", "<c r=\"B3\" t=\"s\"><v>999</v>"}, {"<row r=\"9\"", "<extLst/><row r=\"9\""}},
       "B3 refers to shared string 999"},
  };
  for (const Case& c : kCases) {
    Parts parts = six;
    std::string& two = parts[Sheet(2)];
    for (const auto& [from, to] : c.changes) two = Replaced(two, from, to);
    const std::string path = folder / "shaped.xlsx";
    xlsx_test::WriteParts(parts, path);
    ExpectSameAsReference(path, c.label);
    const Read read = ReadWay(path, {});
    if (*c.error == '\0')
      EXPECT_EQ(read.error, "") << c.label;
    else
      EXPECT_THAT(read.error, ::testing::HasSubstr(c.error)) << c.label;
  }
}

// A sheet part whose packed data is damaged fails as it does when read whole, though its
// first rows were decoded before the damage was met.
TEST(SheetReadingTest, APartDamagedInThePackageFailsAsWhenReadWhole) {
  TempFolder folder;
  const std::string good = folder / "six.xlsx";
  xlsx_test::WriteParts(SixSheets(folder), good);
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The local headers, one before each part's data: signature, ..., packed size at 18,
  // name and extra field lengths at 26 and 28, then the name, the extra field, the data.
  auto number = [&](size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  bool damaged = false;
  for (size_t at = 0; !damaged && at + 30 <= bytes.size() && number(at, 4) == 0x04034b50;) {
    const uint32_t packed = number(at + 18, 4), name = number(at + 26, 2), extra = number(at + 28, 2);
    const size_t data = at + 30 + name + extra;
    if (bytes.compare(at + 30, name, Sheet(3)) == 0) {
      ASSERT_GT(packed, 16u);
      bytes[data + packed / 2] ^= 0x5a;
      damaged = true;
    }
    at = data + packed;
  }
  ASSERT_TRUE(damaged);
  const std::string path = folder / "damaged.xlsx";
  std::ofstream(path, std::ios::binary) << bytes;
  ExpectSameAsReference(path, "damaged");
  EXPECT_THAT(ReadWay(path, {.run_bytes = 1, .block_bytes = 5}).error,
              ::testing::HasSubstr("the part " + Sheet(3) + " is damaged"));
}

}  // namespace
}  // namespace platform
