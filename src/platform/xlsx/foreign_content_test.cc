// A book made by another program may hold content the model does not keep (conditional
// formatting, panes, tables, comments, a theme, document properties, drawings, macros,
// page setup, and whatever else another program may write). Opening it names what it
// holds of these, since the next save leaves them out; a book the model saved holds none
// of them and opens without a word.
#include <algorithm>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform {
namespace {

using xlsx_test::Parts;
using xlsx_test::ReadParts;
using xlsx_test::TempFolder;
using xlsx_test::WriteParts;

// Paths of the package parts the fixtures edit. OurSmallBook's one sheet is sheet1.xml, and its
// relationships sit beside it under _rels.
constexpr const char* kSheet = "xl/worksheets/sheet1.xml";
constexpr const char* kSheetRels = "xl/worksheets/_rels/sheet1.xml.rels";
constexpr const char* kWorkbook = "xl/workbook.xml";
constexpr const char* kWorkbookRels = "xl/_rels/workbook.xml.rels";
constexpr const char* kStrings = "xl/sharedStrings.xml";
constexpr const char* kStyles = "xl/styles.xml";
// The calculation setting LibreOffice writes into every book it saves.
constexpr const char* kCalculationExtension =
    "<extLst><ext uri=\"{7626C862-2A13-11E5-B345-FEFF819CDC9F}\" "
    "xmlns:loext=\"http://schemas.libreoffice.org/\"><loext:extCalcPr stringRefSyntax=\"CalcA1\"/></ext></extLst>";
// The namespaces the desktop spreadsheet declares for the identifiers of revisions.
const std::string kRevision = "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\"";
// On the workbook window, an identifier in this namespace is silent, while the same prefix bound
// to another namespace is named as view settings.
const std::string kRevision2 = "xmlns:xr2=\"http://schemas.microsoft.com/office/spreadsheetml/2015/revision2\"";
// Opening tag of a relationships part, for a part that has none yet.
constexpr const char* kRelsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// Replaces only the first occurrence. Text that is not there fails the test but lets it run on
// with the part unchanged, so a fixture that no longer matches the writer's output shows as a
// failure.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos)
    ADD_FAILURE() << "fixture text not found: " << from;
  else
    text.replace(at, from.size(), to);
}

// Adds a relationship of the type `full_type` from the part whose relationships are `rels`
// to `target`, and the part itself at `part`.
void AddRelatedOfType(Parts& parts, const std::string& rels, const std::string& full_type, const std::string& target,
                      const std::string& part, const std::string& content) {
  // operator[] creates the relationships part, empty, when the package lacks it, and it then gets
  // an empty list to add to.
  std::string& list = parts[rels];
  if (list.empty()) list = std::string(kRelsOpen) + "</Relationships>";
  // The id is rIdX plus the package's part count at this moment. parts[part] below adds a part, so
  // successive calls that add new parts give distinct ids.
  Replace(list, "</Relationships>",
          "<Relationship Id=\"rIdX" + std::to_string(parts.size()) + "\" Type=\"" + full_type + "\" Target=\"" +
              target + "\"/></Relationships>");
  parts[part] = content;
}

// The same for a `type` under the office document's relationship types.
void AddRelated(Parts& parts, const std::string& rels, const std::string& type, const std::string& target,
                const std::string& part, const std::string& content) {
  // Types are relative to the openxmlformats root, e.g. officeDocument/2006/relationships/theme. A
  // type from elsewhere goes through AddRelatedOfType.
  AddRelatedOfType(parts, rels, "http://schemas.openxmlformats.org/" + type, target, part, content);
}

void AddTheme(Parts& parts) {
  // A theme related from the workbook, which the first test expects a save to keep without a
  // notice.
  AddRelated(parts, "xl/_rels/workbook.xml.rels", "officeDocument/2006/relationships/theme", "theme/theme1.xml",
             "xl/theme/theme1.xml", "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>");
}

void AddProperties(Parts& parts) {
  // Core properties hang off the package's root relationships, not the workbook's.
  AddRelated(parts, "_rels/.rels", "package/2006/relationships/metadata/core-properties", "docProps/core.xml",
             "docProps/core.xml",
             "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
             "core-properties\"/>");
}

void AddConditionalFormat(Parts& parts) {
  // Placed right after sheetData. One rule on A1:A9 is enough to be named.
  Replace(parts[kSheet], "</sheetData>",
          "</sheetData><conditionalFormatting sqref=\"A1:A9\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
          "operator=\"greaterThan\"><formula>0</formula></cfRule></conditionalFormatting>");
}

void AddPane(Parts& parts, const std::string& state) {
  // The pane goes inside the writer's sheet view, whose opening tag must end with
  // workbookViewId="0". An empty state gives split panes, and an attribute such as state="frozen"
  // gives frozen ones.
  Replace(parts[kSheet], "workbookViewId=\"0\">",
          "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\"" + state + "/>");
}

void AddTable(Parts& parts, int number) {
  // number sets the part name and the table's id and name, so AddTable(parts, 1) and
  // AddTable(parts, 2) add two distinct tables to sheet1.
  const std::string name = "table" + std::to_string(number) + ".xml";
  AddRelated(parts, kSheetRels, "officeDocument/2006/relationships/table", "../tables/" + name, "xl/tables/" + name,
             "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"" +
                 std::to_string(number) + "\" name=\"Table" + std::to_string(number) + "\" ref=\"A1:A2\"/>");
}

void AddComments(Parts& parts) {
  // A comments part with one author and an empty comment list is still named as comments.
  AddRelated(parts, kSheetRels, "officeDocument/2006/relationships/comments", "../comments1.xml", "xl/comments1.xml",
             "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>A"
             "</author></authors><commentList/></comments>");
}

// Appends `item` to the list `list` of the styles part; its index there.
int AddStyleItem(Parts& parts, const std::string& list, const std::string& item) {
  // from is just past the '>' of the list's opening tag and to is its closing tag, and items are
  // counted only between them.
  std::string& styles = parts[kStyles];
  const size_t from = styles.find('>', styles.find("<" + list)) + 1, to = styles.find("</" + list + ">");
  // The item's own tag, cut at the first space or '>'.
  const std::string open = item.substr(0, item.find_first_of(" >"));  // "<font", "<xf"
  int count = 0;
  // The next character must be a space or '>', so only tags named exactly like the item count, not
  // longer ones that start the same.
  for (size_t at = styles.find(open, from); at < to; at = styles.find(open, at + 1))
    if (styles[at + open.size()] == ' ' || styles[at + open.size()] == '>') ++count;
  // The item goes last, so its zero-based index is the number of items before it; a fonts list
  // holding one font gives 1. The list's count attribute stays as it was.
  styles.insert(to, item);
  return count;
}

// The font, fill and border of a cell format added by AddCellFormat (none: the first of
// each), and whether the cell A2 takes it.
struct FormatParts {
  std::string font{}, fill{}, border{};
  // False leaves the format in the styles part for no cell, a case expected to stay silent.
  bool used = true;
};

// Adds a cell format holding `inside` (its alignment) and `attributes`, of the parts
// `more`, to the styles part.
void AddCellFormat(Parts& parts, const std::string& inside, const std::string& attributes, const FormatParts& more) {
  // An empty item stands for index 0, the list's first entry, and adds nothing.
  const auto id = [&](const std::string& list, const std::string& item) {
    return item.empty() ? 0 : AddStyleItem(parts, list, item);
  };
  // Fonts, fills and borders go in first, so the xf can name their indexes.
  const int font = id("fonts", more.font), fill = id("fills", more.fill), border = id("borders", more.border);
  // Number format 0 and style xf 0, so only the parts under test differ from the defaults.
  const int xf = AddStyleItem(parts, "cellXfs",
                              fmt::format("<xf numFmtId=\"0\" fontId=\"{}\" fillId=\"{}\" borderId=\"{}\" "
                                          "xfId=\"0\"{}>{}</xf>",
                                          font, fill, border, attributes, inside));
  // A2 is OurSmallBook's number cell, written without a style, so the s attribute goes right after
  // its reference.
  if (more.used) Replace(parts[kSheet], "<c r=\"A2\"", fmt::format("<c r=\"A2\" s=\"{}\"", xf));
}

// Gives the sheet's format (the height and width of rows and columns without their own)
// the attributes `attributes` instead of those our writer gives it.
std::function<void(Parts&)> WithSheetFormat(std::string attributes) {
  // attributes begins with a space, e.g. " defaultRowHeight="14.5"". The writer's format must read
  // exactly as below for the replace to find it.
  return [attributes](Parts& parts) {
    Replace(parts[kSheet], "<sheetFormatPr defaultRowHeight=\"15\"/>", "<sheetFormatPr" + attributes + "/>");
  };
}

// Whether `text` is in a part's name or content of the package `parts`.
bool SavedHolds(const Parts& parts, const std::string& text) {
  // Searching part names as well lets a case check for a whole part, such as theme2.xml or
  // vbaProject, by its name alone.
  return std::any_of(parts.begin(), parts.end(), [&](const auto& part) {
    return part.first.find(text) != std::string::npos || part.second.find(text) != std::string::npos;
  });
}

// The parts of a one-sheet book as our writer saves it, which open without a word.
Parts OurSmallBook(const TempFolder& folder) {
  // A1 holds the text Amount, which the rich-text case finds in the shared strings. A2 holds the
  // number 2.0, which every test reads back after its edits.
  auto book = Workbook::Create("book.xlsx", SheetLimits::Modern(), 1);
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("Amount"));
  book->GetWorksheet(1)->Cells(2, 1).SetConstant(2.0);
  // Saved once and read back, so every case starts from the writer's real output.
  SaveWorkbook(*book, folder / "ours.xlsx");
  return ReadParts(folder / "ours.xlsx");
}

TEST(ForeignContentTest, OpeningNamesWhatASaveLeavesOut) {
  // Each case edits a copy of our package, writes it, opens it and compares the notices.
  TempFolder folder;
  const Parts ours = OurSmallBook(folder);

  struct Case {
    const char* label;
    std::function<void(Parts&)> add;
    std::vector<std::string> warnings;
  };
  // Each notice is "the book holds " + items + kLeftOut + an ending. A single item such as a table
  // ends "it out"; panes, comments and a list of several end "them out".
  const std::string kLeftOut = ", which the model does not keep; saving the book leaves ";
  const Case kCases[] = {
      {"as the model saved it", [](Parts&) {}, {}},
      {"a theme, which a save keeps", AddTheme, {}},
      {"document properties, which a save keeps", AddProperties, {}},
      {"conditional formatting",
       AddConditionalFormat,
       {"the book holds conditional formatting (sheet 'Sheet1')" + kLeftOut + "it out"}},
      {"frozen panes",
       [](Parts& parts) { AddPane(parts, " state=\"frozen\""); },
       {"the book holds frozen panes (sheet 'Sheet1')" + kLeftOut + "them out"}},
      {"split panes",
       [](Parts& parts) { AddPane(parts, ""); },
       {"the book holds split panes (sheet 'Sheet1')" + kLeftOut + "them out"}},
      {"a table",
       [](Parts& parts) { AddTable(parts, 1); },
       {"the book holds a table (sheet 'Sheet1')" + kLeftOut + "it out"}},
      {"comments", AddComments, {"the book holds comments (sheet 'Sheet1')" + kLeftOut + "them out"}},
      {"a table whose part is missing",
       [](Parts& parts) {
         // The relationship stays while its target part is gone, and that alone is not named.
         AddTable(parts, 1);
         parts.erase("xl/tables/table1.xml");
       },
       {}},
      {"all of them",
       [](Parts& parts) {
         // Theme and properties add nothing. The other five kinds join in one notice, with two
         // tables counted as "2 tables" and frozenSplit named as frozen panes.
         AddTheme(parts);
         AddProperties(parts);
         AddConditionalFormat(parts);
         AddPane(parts, " state=\"frozenSplit\"");
         AddTable(parts, 1);
         AddTable(parts, 2);
         AddComments(parts);
       },
       {"the book holds conditional formatting (sheet 'Sheet1'), frozen panes "
        "(sheet 'Sheet1'), 2 tables (sheet 'Sheet1') and comments (sheet 'Sheet1')" +
        kLeftOut + "them out"}},
  };
  for (const Case& c : kCases) {
    // A fresh copy per case, so no case's edits reach the next.
    Parts parts = ours;
    c.add(parts);
    // Each case writes its own file, named after its label.
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_EQ(loaded.warnings, c.warnings) << c.label;
    // A2 must read back as 2.0 whatever the package holds beside it.
    EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(2, 1).Value(), Variant(2.0)) << c.label;
  }
}

// Content of every kind another program may write, and settings of kept content the model
// does not keep (how the book calculates, a cell's indent), one case each, named whichever
// way the sheet's rows are read; and content that carries nothing (layout, calculation and
// formatting at the host's defaults, a cache the host makes again, a format no cell
// uses), which stays silent.
TEST(ForeignContentTest, OpeningNamesEveryKindOfContentItDoesNotKeep) {
  TempFolder folder;
  const Parts ours = OurSmallBook(folder);

  // Relationship types relative to AddRelated's root.
  const std::string kRel = "officeDocument/2006/relationships/";
  const std::string kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  // Appends an element at the end of the worksheet, after everything the writer wrote.
  const auto in_sheet = [](std::string element) {
    return [element](Parts& parts) { Replace(parts[kSheet], "</worksheet>", element + "</worksheet>"); };
  };
  const auto in_book = [](std::string element) {
    // The same for the workbook part, after its last element.
    return [element](Parts& parts) { Replace(parts[kWorkbook], "</workbook>", element + "</workbook>"); };
  };
  const auto in_rows = [](std::string rows) {
    // Appended rows follow row 2, so the cases write them as row 3.
    return [rows](Parts& parts) { Replace(parts[kSheet], "</sheetData>", rows + "</sheetData>"); };
  };
  const auto in_calculation = [](std::string attributes) {
    // Needs the writer's calcPr to carry an attribute. The new attributes, each starting with a
    // space, go first.
    return [attributes](Parts& parts) { Replace(parts[kWorkbook], "<calcPr ", "<calcPr" + attributes + " "); };
  };
  // The defaults add no attributes, use the first font, fill and border, and give the format to
  // A2.
  const auto in_format = [](std::string inside, std::string attributes = "", FormatParts more = {}) {
    return [=](Parts& parts) { AddCellFormat(parts, inside, attributes, more); };
  };
  const auto in_window = [](std::string attributes) {
    // The attributes go first in the workbookView opening tag.
    return
        [attributes](Parts& parts) { Replace(parts[kWorkbook], "<workbookView ", "<workbookView" + attributes + " "); };
  };
  const auto with_column_width = [](std::string width) {
    return [width](Parts& parts) {
      // A custom width for column 1, placed before sheetData.
      Replace(parts[kSheet], "<sheetData",
              "<cols><col min=\"1\" max=\"1\" width=\"" + width + "\" customWidth=\"1\"/></cols><sheetData");
    };
  };
  const auto with_row_height = [](std::string height) {
    return [height](Parts& parts) {
      // A custom height on row 2, the row that holds 2.0.
      Replace(parts[kSheet], "<row r=\"2\"", "<row r=\"2\" ht=\"" + height + "\" customHeight=\"1\"");
    };
  };
  struct Case {
    const char* label;
    std::function<void(Parts&)> add;
    std::string warning;  // none when empty
    // What carries the content in a package: gone from the book saved again when the
    // notice names it, still there when the notice is silent (empty for content that
    // carries nothing, which a save may leave out).
    std::string saved;
  };
  // Pieces of each notice: the opening, the tag for content on Sheet1, and two endings, one for
  // content left out and one for widths and heights capped at the largest.
  const std::string kBook = "the book holds ", kOnSheet = " (sheet 'Sheet1')";
  const std::string kLeftOut = ", which the model does not keep; saving the book leaves ";
  const std::string kAtLargest = ", which the model opens and saves as the largest it allows";
  // A drawing part holding anchors, related from sheet1, plus the drawing element that refers to
  // it. With no anchors it draws nothing and stays silent.
  const auto add_drawing = [&](std::string anchors) {
    return [&, anchors](Parts& parts) {
      AddRelated(parts, kSheetRels, kRel + "drawing", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">" +
                     anchors + "</xdr:wsDr>");
      in_sheet("<drawing r:id=\"rIdX9\"/>")(parts);
    };
  };
  const Case kCases[] = {
      {"a drawing", add_drawing("<xdr:oneCellAnchor/>"), kBook + "drawings" + kOnSheet + kLeftOut + "them out",
       "drawing1"},
      {"a drawing that draws nothing", add_drawing(""), "", ""},
      {"a pivot cache",
       [&](Parts& parts) {
         // The cache definition is related from the workbook and listed under pivotCaches.
         AddRelated(parts, kWorkbookRels, kRel + "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml",
                    "xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition " + kMain + "/>");
         in_book("<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rIdX9\"/></pivotCaches>")(parts);
       },
       kBook + "a pivot cache" + kLeftOut + "it out", "pivotCache"},
      {"macros",
       [](Parts& parts) {
         // The macro relationship type is not under the openxmlformats root, so the full type is
         // given. The part holds four bytes, not XML, and the notice names it by file.
         AddRelatedOfType(parts, kWorkbookRels, "http://schemas.microsoft.com/office/2006/relationships/vbaProject",
                          "vbaProject.bin", "xl/vbaProject.bin", std::string("\xD0\xCF\x11\xE0", 4));
       },
       kBook + "macros (vbaProject.bin)" + kLeftOut + "them out", "vbaProject"},
      {"page setup", in_sheet("<pageSetup paperSize=\"9\" orientation=\"landscape\"/>"),
       kBook + "page setup" + kOnSheet + kLeftOut + "it out", "<pageSetup"},
      {"margins of its own",
       [](Parts& parts) { Replace(parts[kSheet], "<pageMargins left=\"0.7\"", "<pageMargins left=\"1.5\""); },
       kBook + "page setup" + kOnSheet + kLeftOut + "it out", "left=\"1.5\""},
      {"page setup at the printer's defaults",
       in_sheet("<pageSetup orientation=\"portrait\" horizontalDpi=\"300\" verticalDpi=\"300\"/>"), "", ""},
      {"a header", in_sheet("<headerFooter><oddHeader>&amp;CAccounts</oddHeader></headerFooter>"),
       kBook + "headers and footers" + kOnSheet + kLeftOut + "them out", "headerFooter"},
      {"headers and footers left empty", in_sheet("<headerFooter differentFirst=\"1\"><oddHeader/></headerFooter>"), "",
       ""},
      {"gridlines hidden",
       [](Parts& parts) { Replace(parts[kSheet], "<sheetView ", "<sheetView showGridLines=\"0\" "); },
       kBook + "view settings" + kOnSheet + kLeftOut + "them out", "showGridLines"},
      {"row outline levels",
       [](Parts& parts) { Replace(parts[kSheet], "<row r=\"2\"", "<row r=\"2\" outlineLevel=\"1\""); },
       kBook + "row outline levels" + kOnSheet + kLeftOut + "them out", "outlineLevel"},
      {"a column wider than the widest", with_column_width("296.22"),
       kBook + "column widths past 255 characters" + kOnSheet + kAtLargest, "width=\"296.22\""},
      {"a column as wide as the widest", with_column_width("255.7109375"), "", "width=\"255.7109375\""},
      {"a row higher than the highest", with_row_height("500"),
       kBook + "row heights past 409.5 points" + kOnSheet + kAtLargest, "ht=\"500\""},
      {"a row as high as the highest", with_row_height("409.5"), "", "ht=\"409.5\""},
      {"sparklines",
       in_sheet("<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" "
                "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:sparklineGroups>"
                "<x14:sparklineGroup><x14:sparklines><x14:sparkline><xm:f>Sheet1!A1:A2</xm:f><xm:sqref>B1</xm:sqref>"
                "</x14:sparkline></x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst>"),
       kBook + "sparklines" + kOnSheet + kLeftOut + "them out", "sparkline"},
      {"an extension that records only the host's version",
       in_book("<extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\"><x15:workbookPr "
               "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\" "
               "chartTrackingRefBase=\"1\"/></ext></extLst>"),
       "", ""},
      {"custom XML",
       [&](Parts& parts) {
         // Related from the workbook, with a path up to the package root.
         AddRelated(parts, kWorkbookRels, kRel + "customXml", "../customXml/item1.xml", "customXml/item1.xml",
                    "<data xmlns=\"urn:example:data\"/>");
       },
       kBook + "custom XML" + kLeftOut + "it out", "customXml"},
      {"comments with the shapes that draw them",
       [&](Parts& parts) {
         // The VML drawing beside the comments adds nothing, and the notice names comments only.
         AddComments(parts);
         AddRelated(parts, kSheetRels, kRel + "vmlDrawing", "../drawings/vmlDrawing1.vml",
                    "xl/drawings/vmlDrawing1.vml", "<xml/>");
       },
       kBook + "comments" + kOnSheet + kLeftOut + "them out", "comments1"},
      {"a calculation chain",
       [&](Parts& parts) {
         // A cache the host builds again: silent, and with no saved text nothing is checked after
         // the save.
         AddRelated(parts, kWorkbookRels, kRel + "calcChain", "calcChain.xml", "xl/calcChain.xml",
                    "<calcChain " + kMain + "><c r=\"A1\" i=\"1\"/></calcChain>");
       },
       "", ""},
      {"a part of a kind not known",
       [](Parts& parts) {
         // A relationship type the reader does not know: the notice names the part by path and by
         // its source, the workbook.
         AddRelatedOfType(parts, kWorkbookRels, "urn:example:notes", "notes/notes1.xml", "xl/notes/notes1.xml",
                          "<notes/>");
       },
       kBook + "the part xl/notes/notes1.xml (the workbook)" + kLeftOut + "it out", "notes1"},
      {"an element of a kind not known", in_sheet("<cellWatches><cellWatch r=\"A1\"/></cellWatches>"),
       kBook + "<cellWatches>" + kOnSheet + kLeftOut + "it out", "cellWatch"},
      {"rich text in a shared string",
       [](Parts& parts) {
         // A1's shared string becomes two runs, the first bold, so Sheet1 holds rich text.
         Replace(parts[kStrings], "<t>Amount</t>", "<r><rPr><b/></rPr><t>Amo</t></r><r><t>unt</t></r>");
       },
       kBook + "rich text" + kOnSheet + kLeftOut + "it out", "<rPr>"},
      {"rich text in an inline string",
       in_rows("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><r><rPr><i/></rPr><t>note</t></r></is></c></row>"),
       kBook + "rich text" + kOnSheet + kLeftOut + "it out", "<rPr>"},
      {"runs without formatting of their own",
       in_rows("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><r><t>no</t></r>"
               "<r><t>te</t></r></is></c></row>"),
       "", ">note<"},
      {"manual calculation", in_calculation(" calcMode=\"manual\""),
       kBook + "calculation settings" + kLeftOut + "them out", "calcMode"},
      {"iteration", in_calculation(" iterate=\"1\" iterateCount=\"50\""),
       kBook + "calculation settings" + kLeftOut + "them out", "iterate"},
      {"precision as shown", in_calculation(" fullPrecision=\"0\""),
       kBook + "calculation settings" + kLeftOut + "them out", "fullPrecision"},
      {"calculation at the host's defaults",
       in_calculation(" fullCalcOnLoad=\"1\" calcMode=\"auto\" iterate=\"0\" fullPrecision=\"1\""), "", ""},
      {"a default column width",
       [](Parts& parts) { Replace(parts[kSheet], "<sheetFormatPr ", "<sheetFormatPr defaultColWidth=\"20\" "); },
       "", "defaultColWidth=\"20\""},
      {"the host's default column width",
       [](Parts& parts) {
         // Both values are the host's defaults, so nothing is named or checked after saving.
         Replace(parts[kSheet], "<sheetFormatPr ", "<sheetFormatPr baseColWidth=\"8\" defaultColWidth=\"9.140625\" ");
       },
       "", ""},
      {"the default row height the font gives", WithSheetFormat(" defaultRowHeight=\"14.5\""), "",
       "defaultRowHeight=\"14.5\""},
      {"a default row height of the sheet's own", WithSheetFormat(" customHeight=\"1\" defaultRowHeight=\"20\""), "",
       "defaultRowHeight=\"20\" customHeight=\"1\""},
      {"rows hidden unless shown", WithSheetFormat(" defaultRowHeight=\"15\" zeroHeight=\"1\""),
       kBook + "rows hidden by default" + kOnSheet + kLeftOut + "them out", "zeroHeight"},
      {"a row's height fitted to its text",
       [](Parts& parts) { Replace(parts[kSheet], "<row r=\"2\"", "<row r=\"2\" ht=\"43.5\""); }, "", "ht=\"43.5\""},
      {"a filter by a list of values",
       in_sheet("<autoFilter ref=\"A1:A2\"><filterColumn colId=\"0\"><filters><filter val=\"Food\"/>"
                "<filter val=\"Rent\"/><filter val=\"Bus\"/></filters></filterColumn></autoFilter>"),
       "", "val=\"Bus\""},
      {"a filter by a month",
       in_sheet("<autoFilter ref=\"A1:A2\"><filterColumn colId=\"0\"><filters><dateGroupItem year=\"2026\" "
                "month=\"1\" dateTimeGrouping=\"month\"/></filters></filterColumn></autoFilter>"),
       kBook + "date group filters" + kOnSheet + kLeftOut + "them out", "dateGroupItem"},
      {"windows locked", in_book("<workbookProtection lockWindows=\"1\"/>"), "", "lockWindows=\"1\""},
      {"the revision history locked", in_book("<workbookProtection lockRevision=\"1\" revisionsPassword=\"CC3D\"/>"),
       "", "revisionsPassword=\"CC3D\" lockRevision=\"1\""},
      {"locked cells not to be selected", in_sheet("<sheetProtection sheet=\"1\" selectLockedCells=\"1\"/>"), "",
       "selectLockedCells=\"1\""},
      {"unlocked cells not to be selected", in_sheet("<sheetProtection sheet=\"1\" selectUnlockedCells=\"1\"/>"),
       "", "selectUnlockedCells=\"1\""},
      {"a revision's identifier on the window",
       in_window(" " + kRevision2 + " xr2:uid=\"{0A1B2C3D-0000-0000-FFFF-FFFF00000000}\""), "", ""},
      {"an identifier of a namespace not a revision's",
       in_window(" xmlns:xr2=\"urn:example:other\" xr2:uid=\"{0A1B2C3D-0000-0000-FFFF-FFFF00000000}\""),
       kBook + "view settings (the workbook)" + kLeftOut + "them out", "urn:example:other"},
      {"a revision's identifier on a name",
       [](Parts& parts) {
         // Defined names go before calcPr. The name must survive the save, while its revision
         // identifier carries nothing.
         Replace(parts[kWorkbook], "<calcPr",
                 "<definedNames><definedName name=\"Total\" " + kRevision +
                     " xr:uid=\"{5D1E-77}\">Sheet1!$A$2"
                     "</definedName></definedNames><calcPr");
       },
       "", "name=\"Total\""},
      {"an indent", in_format("<alignment indent=\"2\"/>"), kBook + "indents" + kOnSheet + kLeftOut + "them out",
       "indent"},
      {"rotated text", in_format("<alignment textRotation=\"90\"/>"),
       kBook + "rotated text" + kOnSheet + kLeftOut + "it out", "textRotation"},
      {"shrink to fit", in_format("<alignment shrinkToFit=\"1\"/>"),
       kBook + "shrink to fit" + kOnSheet + kLeftOut + "it out", "shrinkToFit"},
      {"a quote prefix", in_format("", " quotePrefix=\"1\""),
       kBook + "quote prefixes" + kOnSheet + kLeftOut + "them out", "quotePrefix"},
      {"a diagonal border",
       in_format("", "",
                 {.border = "<border diagonalUp=\"1\"><left/><right/><top/><bottom/><diagonal style=\"thin\">"
                            "<color rgb=\"FF000000\"/></diagonal></border>"}),
       kBook + "diagonal borders" + kOnSheet + kLeftOut + "them out", "diagonalUp"},
      {"a gradient fill",
       in_format("", "",
                 {.fill = "<fill><gradientFill degree=\"90\"><stop position=\"0\"><color rgb=\"FFFFFFFF\"/>"
                          "</stop><stop position=\"1\"><color rgb=\"FF4F81BD\"/></stop></gradientFill></fill>"}),
       kBook + "gradient fills" + kOnSheet + kLeftOut + "them out", "gradientFill"},
      {"superscript", in_format("", "", {.font = "<font><vertAlign val=\"superscript\"/><sz val=\"11\"/></font>"}),
       kBook + "superscript and subscript" + kOnSheet + kLeftOut + "it out", "vertAlign"},
      {"a double underline", in_format("", "", {.font = "<font><u val=\"double\"/><sz val=\"11\"/></font>"}),
       kBook + "underlines" + kOnSheet + kLeftOut + "them out", "<u "},
      {"a theme", AddTheme, "", "theme1.xml"},
      {"a second theme",
       [&](Parts& parts) {
         // The first theme is kept as in the plain theme case, and only the second is named.
         AddTheme(parts);
         AddRelated(parts, kWorkbookRels, kRel + "theme", "theme/theme2.xml", "xl/theme/theme2.xml",
                    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Second\"/>");
       },
       kBook + "a second theme" + kLeftOut + "it out", "theme2.xml"},
      {"document properties", AddProperties, "", "coreProperties"},
      {"a theme colour's tint",
       [&](Parts& parts) {
         // With the theme present, a tint on a theme colour stays silent and kept. The same tint
         // on an RGB colour, in the next case, is named.
         AddTheme(parts);
         in_format("", "", {.font = "<font><sz val=\"11\"/><color theme=\"4\" tint=\"0.3999755851924192\"/></font>"})(
             parts);
       },
       "", "tint=\"0.3999755851924192\""},
      {"an RGB colour's tint",
       in_format("", "", {.font = "<font><sz val=\"11\"/><color rgb=\"FF4F81BD\" tint=\"0.3999755851924192\"/></font>"}),
       kBook + "tinted colours" + kOnSheet + kLeftOut + "them out", "tint"},
      {"centre across selection", in_format("<alignment horizontal=\"centerContinuous\"/>"), "",
       "horizontal=\"centerContinuous\""},
      {"text repeated to fill the cell", in_format("<alignment horizontal=\"fill\"/>"), "", "horizontal=\"fill\""},
      {"justified text", in_format("<alignment horizontal=\"justify\"/>"),
       kBook + "justified alignment" + kOnSheet + kLeftOut + "it out", "justify"},
      {"formatting at the host's defaults, written out",
       in_format("<alignment horizontal=\"general\" vertical=\"bottom\" textRotation=\"0\" wrapText=\"false\" "
                 "indent=\"0\" shrinkToFit=\"false\"/>",
                 " quotePrefix=\"0\"",
                 {.font = "<font><u val=\"none\"/><vertAlign val=\"baseline\"/><sz val=\"11\"/><color theme=\"1\" "
                          "tint=\"0\"/></font>",
                  .border = "<border diagonalUp=\"false\" diagonalDown=\"false\"><left/><right/><top/><bottom/>"
                            "<diagonal/></border>"}),
       "", ""},
      {"an indent no cell uses", in_format("<alignment indent=\"2\"/>", "", {.used = false}), "", ""},
      {"a hidden window",
       [](Parts& parts) { Replace(parts[kWorkbook], "<workbookView ", "<workbookView visibility=\"hidden\" "); },
       kBook + "a hidden window" + kLeftOut + "it out", "visibility"},
      {"a comment on a name",
       [](Parts& parts) {
         Replace(parts[kWorkbook], "<calcPr",
                 "<definedNames><definedName name=\"Total\" comment=\"the sum\">Sheet1!$A$2</definedName>"
                 "</definedNames><calcPr");
       },
       kBook + "comments on names" + kLeftOut + "them out", "the sum"},
      {"items published as web pages",
       in_sheet("<webPublishItems count=\"1\"><webPublishItem id=\"1\" divId=\"d\" sourceType=\"sheet\" "
                "destinationFile=\"a.htm\"/></webPublishItems>"),
       kBook + "web publishing" + kOnSheet + kLeftOut + "it out", "webPublish"},
      {"another program's calculation extension", in_book(kCalculationExtension),
       kBook + "extensions (the workbook)" + kLeftOut + "them out", "extCalcPr"},
  };
  // Each package is read two ways, with default options and on one thread through ranges, and both
  // must give the same notices and A2.
  const xlsx::SheetReading kWays[] = {{}, {.threads = 1, .through_ranges = true}};
  for (const Case& c : kCases) {
    Parts parts = ours;
    c.add(parts);
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    for (const xlsx::SheetReading& way : kWays) {
      // The trace names the case and the reading, so a failure shows which reading gave it.
      SCOPED_TRACE(fmt::format("{}, {}", c.label, way.through_ranges ? "through ranges" : "decoded"));
      LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
      // An empty warning means no notice at all, not one empty notice.
      EXPECT_EQ(loaded.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
      EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(2, 1).Value(), Variant(2.0));
    }
    // The notice tells the truth about the save: what it names is gone, what it leaves
    // unnamed is kept.
    SCOPED_TRACE(fmt::format("{}, saved again", c.label));
    // A named case with no saved text would check nothing about the save, so the case table itself
    // is at fault.
    ASSERT_TRUE(c.warning.empty() || !c.saved.empty()) << "a case the notice names says what carries it";
    const std::string saved_path = folder / (std::string(c.label) + " saved.xlsx");
    // The save starts from a default load of the edited package, not from either reading above.
    SaveWorkbook(*LoadWorkbook(path).book, saved_path);
    // Named content must be gone and silent content kept. "a column wider than the widest" is
    // named, so width="296.22" must be absent. "a default column width" is silent, so
    // defaultColWidth="20" must still be there.
    if (!c.saved.empty()) EXPECT_EQ(SavedHolds(ReadParts(saved_path), c.saved), c.warning.empty());
  }
}

// The desktop spreadsheet marks every part it saves with identifiers of its revisions and
// records the font's descent with each row's height: a book laid out as it saves one
// (bold headers, a centred title, its usual margins and default row height) holds nothing
// a save leaves out, and opens without a word.
TEST(ForeignContentTest, ABookTheDesktopSpreadsheetSavedOpensWithoutAWord) {
  TempFolder folder;
  Parts parts = OurSmallBook(folder);
  // Namespaces the desktop spreadsheet declares: markup compatibility, the row descent extension
  // and more revision namespaces.
  const std::string kCompatibility = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
  const std::string kDescent = "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"";
  const std::string kRevision3 = "xmlns:xr3=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision3\"";
  const std::string kRevision6 = "xmlns:xr6=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision6\"";
  const std::string kRevision10 = "xmlns:xr10=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision10\"";
  std::string& workbook = parts[kWorkbook];
  // mc:Ignorable lists the prefixes a reader may skip, and the root declares those the workbook
  // uses.
  Replace(workbook, "<workbook ",
          fmt::format("<workbook {} mc:Ignorable=\"x15 xr xr6 xr10 xr2\" {} {} {} {} ", kCompatibility, kRevision,
                      kRevision6, kRevision10, kRevision2));
  // File version and revision pointer go before workbookPr.
  Replace(workbook, "<workbookPr",
          "<fileVersion appName=\"xl\" lastEdited=\"7\" lowestEdited=\"7\" rupBuild=\"27425\"/>"
          "<xr:revisionPtr revIDLastSave=\"0\" documentId=\"8_{6B1F0A4E-1C25-4C6B-9E07-2F3C5D7E9A11}\" "
          "xr6:coauthVersionLast=\"47\" xr6:coauthVersionMax=\"47\" "
          "xr10:uidLastSave=\"{00000000-0000-0000-0000-000000000000}\"/><workbookPr");
  // Window position and size plus a revision identifier on the window, which the previous test
  // shows to be silent.
  Replace(workbook, "<workbookView ",
          "<workbookView xWindow=\"-110\" yWindow=\"-110\" windowWidth=\"19420\" windowHeight=\"10420\" "
          "xr2:uid=\"{00000000-000D-0000-FFFF-FFFF00000000}\" ");
  std::string& sheet = parts[kSheet];
  // fmt's doubled braces write the identifier's own braces.
  Replace(sheet, "<worksheet ",
          fmt::format("<worksheet {} mc:Ignorable=\"x14ac xr xr2 xr3\" {} {} {} {} "
                      "xr:uid=\"{{8E2B1A74-3C5D-4E6F-9A0B-1C2D3E4F5A6B}}\" ",
                      kCompatibility, kDescent, kRevision, kRevision2, kRevision3));
  // The default row height from the font, with its descent.
  WithSheetFormat(" defaultRowHeight=\"14.5\" x14ac:dyDescent=\"0.35\"")(parts);
  // Rows 1 and 2 each gain a span and a descent, and row 2 must still read the sheet's default
  // height.
  for (const char* row : {"1", "2"})
    Replace(sheet, fmt::format("<row r=\"{}\"", row),
            fmt::format("<row r=\"{}\" spans=\"1:1\" x14ac:dyDescent=\"0.35\"", row));
  // The title, bold and centred, in A1.
  const int bold = AddStyleItem(parts, "fonts",
                                "<font><b/><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/>"
                                "<family val=\"2\"/><scheme val=\"minor\"/></font>");
  const int title = AddStyleItem(
      parts, "cellXfs",
      fmt::format("<xf numFmtId=\"0\" fontId=\"{}\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
                  "applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf>",
                  bold));
  // A1, the Amount text, takes the bold and centred format.
  Replace(sheet, "<c r=\"A1\"", fmt::format("<c r=\"A1\" s=\"{}\"", title));
  const std::string path = folder / "desktop.xlsx";
  WriteParts(parts, path);

  LoadedWorkbook loaded = LoadWorkbook(path);
  EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
  Range heading = loaded.book->GetWorksheet(1)->Cells(1, 1);
  EXPECT_EQ(heading.Value(), Variant("Amount"));
  EXPECT_TRUE(heading.Format().bold);
  EXPECT_EQ(heading.GetHorizontalAlignment(), HorizontalAlignment::Center);
  // Row 2 has no height of its own, so it takes the sheet's default of 14.5.
  EXPECT_EQ(loaded.book->GetWorksheet(1)->RowHeight(2), 14.5);
}

// What a book's formats and rows hold that the model keeps reads back the same after a
// save, and no notice names it: centring across the selection, text repeated to fill its
// cell, and the height of rows without one of their own, whether the font gives it or
// the sheet sets it.
TEST(ForeignContentTest, KeptAlignmentsAndDefaultRowHeightsReadBackAfterASave) {
  TempFolder folder;
  const Parts ours = OurSmallBook(folder);
  struct Case {
    const char* label;
    std::function<void(Parts&)> add;
    HorizontalAlignment alignment;  // of A2
    double standard_height;         // of rows without their own, as row 9
    // True only where the sheet's format sets customHeight="1".
    bool own_height;
  };
  // A format that aligns A2 with the given horizontal value.
  const auto aligned = [](const char* horizontal) {
    return [horizontal](Parts& parts) {
      AddCellFormat(parts, fmt::format("<alignment horizontal=\"{}\"/>", horizontal), "", {});
    };
  };
  // The first two cases keep the writer's default row height, and the last two keep A2 at general
  // alignment.
  const Case kCases[] = {
      {"centre across selection", aligned("centerContinuous"), HorizontalAlignment::CenterAcrossSelection,
       kDefaultRowHeight, false},
      {"text repeated to fill the cell", aligned("fill"), HorizontalAlignment::Fill, kDefaultRowHeight, false},
      {"the default row height the font gives", WithSheetFormat(" defaultRowHeight=\"14.5\""),
       HorizontalAlignment::General, 14.5, false},
      {"a default row height of the sheet's own", WithSheetFormat(" defaultRowHeight=\"20.25\" customHeight=\"1\""),
       HorizontalAlignment::General, 20.25, true},
  };
  for (const Case& c : kCases) {
    Parts parts = ours;
    c.add(parts);
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    // The second pass opens what the first pass saved over the same path.
    for (const char* read : {"as written", "saved again"}) {
      SCOPED_TRACE(fmt::format("{}, {}", c.label, read));
      LoadedWorkbook loaded = LoadWorkbook(path);
      EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
      const std::shared_ptr<Worksheet> sheet = loaded.book->GetWorksheet(1);
      EXPECT_EQ(sheet->Cells(2, 1).GetHorizontalAlignment(), c.alignment);
      // Row 9 is past the written rows, so it has the sheet's standard height.
      EXPECT_EQ(sheet->RowHeight(9), c.standard_height);
      EXPECT_EQ(sheet->StandardHeightIsOwn(), c.own_height);
      // Saves over path, which the second pass opens.
      SaveWorkbook(*loaded.book, path);
    }
  }
}

// The width of columns without one of their own, as the sheet's format gives it, is kept
// without a word and written back as read, in the form it was read: LibreOffice gives its
// default width, another program a base width of its own, which other programs widen as
// they do and a default width in its place would not match (a base that is no whole
// number, which the form does not allow, is written as the width it gives); the host's
// usual width is written as none. A width set later is the sheet's own, no base's.
TEST(ForeignContentTest, DefaultColumnWidthsReadBackAfterASave) {
  TempFolder folder;
  const Parts ours = OurSmallBook(folder);
  struct Case {
    const char* label;
    std::string attributes;  // of the sheet's format
    double width;            // of column 2, which has none of its own
    std::string saved;       // the sheet's format as saved again
  };
  // Each width is the default width less 5/7: 11.53515625 - 5/7 is about 10.82. Both base widths
  // expect 80/7 - 5/7 = 75/7, about 10.71, and the base of 10.5 is saved as defaultColWidth 80/7.
  const Case kCases[] = {
      {"LibreOffice's default width", " defaultColWidth=\"11.53515625\" defaultRowHeight=\"12.8\"",
       11.53515625 - 5.0 / 7, "<sheetFormatPr defaultColWidth=\"11.53515625\" defaultRowHeight=\"12.8\"/>"},
      {"a base width", " baseColWidth=\"10\" defaultRowHeight=\"15\"", 80.0 / 7 - 5.0 / 7,
       "<sheetFormatPr baseColWidth=\"10\" defaultRowHeight=\"15\"/>"},
      {"a base width of no whole number", " baseColWidth=\"10.5\" defaultRowHeight=\"15\"", 80.0 / 7 - 5.0 / 7,
       "<sheetFormatPr defaultColWidth=\"11.428571428571429\" defaultRowHeight=\"15\"/>"},
      {"the host's usual width", " baseColWidth=\"8\" defaultColWidth=\"9.140625\" defaultRowHeight=\"15\"",
       kDefaultColumnWidth, "<sheetFormatPr defaultRowHeight=\"15\"/>"},
  };
  for (const Case& c : kCases) {
    Parts parts = ours;
    // Only the sheet's format changes between cases, and columns 1 and 3 below are the same in
    // all.
    WithSheetFormat(c.attributes)(parts);
    // Column 1 has a width of its own, column 3 only a format.
    Replace(parts[kSheet], "<sheetData",
            "<cols><col min=\"1\" max=\"1\" width=\"20.7109375\" customWidth=\"1\"/><col min=\"3\" max=\"3\" "
            "width=\"9\" style=\"0\" hidden=\"1\"/></cols><sheetData");
    std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    for (const char* read : {"as written", "saved again"}) {
      SCOPED_TRACE(fmt::format("{}, {}", c.label, read));
      LoadedWorkbook loaded = LoadWorkbook(path);
      EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
      const Worksheet& sheet = *loaded.book->GetWorksheet(1);
      // Column 2 has no col element, and column 3 has width 9 without customWidth, so both read as
      // the sheet's default.
      EXPECT_DOUBLE_EQ(sheet.ColumnWidth(2), c.width);
      EXPECT_DOUBLE_EQ(sheet.ColumnWidth(3), c.width);
      // 20.7109375 in the file reads back as exactly 20.
      EXPECT_EQ(sheet.ColumnWidth(1), 20);
      // The saved file gets a new name, so the file written at the top of the loop stays for the
      // check after it.
      path = folder / (std::string(c.label) + " saved.xlsx");
      SaveWorkbook(*loaded.book, path);
      EXPECT_THAT(ReadParts(path)[kSheet], ::testing::HasSubstr(c.saved));
    }
  }
  // Reopens the first-pass file of the base-width case, whose format holds baseColWidth 10.
  LoadedWorkbook based = LoadWorkbook(folder / "a base width.xlsx");
  based.book->GetWorksheet(1)->SetStandardWidth(12);
  SaveWorkbook(*based.book, folder / "set.xlsx");
  // Setting 12 replaces the base: the saved format holds a default width starting 12.71, not
  // baseColWidth.
  EXPECT_THAT(ReadParts(folder / "set.xlsx")[kSheet], ::testing::HasSubstr("<sheetFormatPr defaultColWidth=\"12.71"));
}

// Another program may make a column wider or a row higher than the model allows
// (LibreOffice fits a column to one long text of a statement): the book opens with them
// as the largest the model allows, says so, and reads back so after a save, without a word.
TEST(ForeignContentTest, WidthsAndHeightsPastTheLargestOpenAsTheLargest) {
  TempFolder folder;
  Parts parts = OurSmallBook(folder);
  // Column attributes in true/false form, with width 296.22, past the largest.
  Replace(parts[kSheet], "<sheetData",
          "<cols><col collapsed=\"false\" customWidth=\"true\" hidden=\"false\" outlineLevel=\"0\" max=\"1\" "
          "min=\"1\" style=\"0\" width=\"296.22\"/></cols><sheetData");
  // 1e308 is close to the largest double and far past the row limit.
  Replace(parts[kSheet], "<row r=\"1\"", "<row r=\"1\" ht=\"1e308\" customHeight=\"1\"");
  // customHeight is written as true rather than 1.
  Replace(parts[kSheet], "<row r=\"2\"", "<row r=\"2\" ht=\"500\" customHeight=\"true\"");
  std::string path = folder / "wide.xlsx";
  WriteParts(parts, path);
  // Both kinds join in one notice with "and".
  const std::vector<std::string> kNotice = {
      "the book holds column widths past 255 characters (sheet 'Sheet1') and row heights past 409.5 points (sheet "
      "'Sheet1'), which the model opens and saves as the largest it allows"};
  // The first pass reads the package above and warns. The second reads the saved file, where the
  // values are already at the largest, and stays silent.
  for (const auto& [read, warnings] :
       {std::pair{"as written", kNotice}, std::pair{"saved again", std::vector<std::string>{}}}) {
    SCOPED_TRACE(read);
    LoadedWorkbook loaded = LoadWorkbook(path);
    Worksheet& sheet = *loaded.book->GetWorksheet(1);
    EXPECT_EQ(sheet.ColumnWidth(1), kMaxColumnWidth);
    EXPECT_EQ(sheet.RowHeight(1), kMaxRowHeight);
    EXPECT_EQ(sheet.RowHeight(2), kMaxRowHeight);
    EXPECT_EQ(sheet.Cells(1, 1).Value(), Variant("Amount"));
    EXPECT_EQ(loaded.warnings, warnings);
    // Later passes read the saved file.
    path = folder / "saved.xlsx";
    SaveWorkbook(*loaded.book, path);
  }
}

// A book another program saved carries its page layout on every sheet and settings of its
// own: one notice names each kind once, with the sheets that hold it, by their names when
// they are few and by their number when they are many.
TEST(ForeignContentTest, OneNoticeNamesEachKindOnceWithTheSheetsThatHoldIt) {
  TempFolder folder;
  // Twelve sheets, enough for the notice to count sheets rather than name them.
  constexpr int kSheets = 12;
  // A package straight from our writer, with twelve empty sheets.
  SaveWorkbook(*Workbook::Create("book.xlsx", SheetLimits::Modern(), kSheets), folder / "twelve.xlsx");
  const Parts twelve = ReadParts(folder / "twelve.xlsx");
  struct Case {
    const char* label;
    int laid_out;  // the first sheets with a page layout of their own
    std::string notice;
  };
  const std::string kLeftOut = ", which the model does not keep; saving the book leaves them out";
  // Each kind is named once however many sheets hold it, and the workbook extension stands apart
  // as (the workbook).
  const Case kCases[] = {
      {"every sheet laid out", kSheets,
       "the book holds page setup (12 sheets), headers and footers (12 sheets) and extensions (the workbook)" +
           kLeftOut},
      {"three sheets laid out", 3,
       "the book holds page setup (sheets 'Sheet1', 'Sheet2', 'Sheet3'), headers and footers (sheets 'Sheet1', "
       "'Sheet2', 'Sheet3') and extensions (the workbook)" +
           kLeftOut},
      {"one sheet laid out", 1,
       "the book holds page setup (sheet 'Sheet1'), headers and footers (sheet 'Sheet1') and extensions (the "
       "workbook)" +
           kLeftOut},
  };
  for (const Case& c : kCases) {
    Parts parts = twelve;
    // As LibreOffice saves a book: A4 paper, and a header and footer of its own.
    for (int sheet = 1; sheet <= c.laid_out; ++sheet)
      Replace(parts[fmt::format("xl/worksheets/sheet{}.xml", sheet)], "</worksheet>",
              "<pageSetup paperSize=\"9\" orientation=\"portrait\"/><headerFooter differentFirst=\"false\" "
              "differentOddEven=\"false\"><oddHeader>&amp;C&amp;A</oddHeader><oddFooter>&amp;CPage &amp;P"
              "</oddFooter></headerFooter></worksheet>");
    // Added once per book, which gives the extensions item.
    Replace(parts[kWorkbook], "</workbook>", std::string(kCalculationExtension) + "</workbook>");
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    // One notice for all kinds and sheets.
    EXPECT_EQ(LoadWorkbook(path).warnings, std::vector<std::string>{c.notice}) << c.label;
  }
}

}  // namespace
}  // namespace platform
