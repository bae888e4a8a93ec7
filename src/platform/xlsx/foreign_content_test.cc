// A book made by another program may hold content the model does not keep (conditional
// formatting, panes, tables, comments, a theme, document properties, drawings, macros,
// page setup, and whatever else another program may write). Opening it names what it
// holds of these, since the next save leaves them out; a book the model saved holds none
// of them and opens without a word.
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

constexpr const char* kSheet = "xl/worksheets/sheet1.xml";
constexpr const char* kSheetRels = "xl/worksheets/_rels/sheet1.xml.rels";
constexpr const char* kWorkbook = "xl/workbook.xml";
constexpr const char* kWorkbookRels = "xl/_rels/workbook.xml.rels";
constexpr const char* kRelsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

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
  std::string& list = parts[rels];
  if (list.empty()) list = std::string(kRelsOpen) + "</Relationships>";
  Replace(list, "</Relationships>",
          "<Relationship Id=\"rIdX" + std::to_string(parts.size()) + "\" Type=\"" + full_type + "\" Target=\"" +
              target + "\"/></Relationships>");
  parts[part] = content;
}

// The same for a `type` under the office document's relationship types.
void AddRelated(Parts& parts, const std::string& rels, const std::string& type, const std::string& target,
                const std::string& part, const std::string& content) {
  AddRelatedOfType(parts, rels, "http://schemas.openxmlformats.org/" + type, target, part, content);
}

void AddTheme(Parts& parts) {
  AddRelated(parts, "xl/_rels/workbook.xml.rels", "officeDocument/2006/relationships/theme", "theme/theme1.xml",
             "xl/theme/theme1.xml", "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>");
}

void AddProperties(Parts& parts) {
  AddRelated(parts, "_rels/.rels", "package/2006/relationships/metadata/core-properties", "docProps/core.xml",
             "docProps/core.xml",
             "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
             "core-properties\"/>");
}

void AddConditionalFormat(Parts& parts) {
  Replace(parts[kSheet], "</sheetData>",
          "</sheetData><conditionalFormatting sqref=\"A1:A9\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
          "operator=\"greaterThan\"><formula>0</formula></cfRule></conditionalFormatting>");
}

void AddPane(Parts& parts, const std::string& state) {
  Replace(parts[kSheet], "workbookViewId=\"0\">",
          "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\"" + state + "/>");
}

void AddTable(Parts& parts, int number) {
  const std::string name = "table" + std::to_string(number) + ".xml";
  AddRelated(parts, kSheetRels, "officeDocument/2006/relationships/table", "../tables/" + name, "xl/tables/" + name,
             "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"" +
                 std::to_string(number) + "\" name=\"Table" + std::to_string(number) + "\" ref=\"A1:A2\"/>");
}

void AddComments(Parts& parts) {
  AddRelated(parts, kSheetRels, "officeDocument/2006/relationships/comments", "../comments1.xml", "xl/comments1.xml",
             "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>A"
             "</author></authors><commentList/></comments>");
}

// The parts of a one-sheet book as our writer saves it, which open without a word.
Parts OurSmallBook(const TempFolder& folder) {
  auto book = Workbook::Create("book.xlsx", SheetLimits::Modern(), 1);
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("Amount"));
  book->GetWorksheet(1)->Cells(2, 1).SetConstant(2.0);
  SaveWorkbook(*book, folder / "ours.xlsx");
  return ReadParts(folder / "ours.xlsx");
}

TEST(ForeignContentTest, OpeningNamesWhatASaveLeavesOut) {
  TempFolder folder;
  const Parts ours = OurSmallBook(folder);

  struct Case {
    const char* label;
    std::function<void(Parts&)> add;
    std::vector<std::string> warnings;
  };
  const std::string kLeftOut = ", which the model does not keep; saving the book leaves ";
  const Case kCases[] = {
      {"as the model saved it", [](Parts&) {}, {}},
      {"a theme", AddTheme, {"the book holds a theme" + kLeftOut + "it out"}},
      {"document properties", AddProperties, {"the book holds document properties" + kLeftOut + "them out"}},
      {"conditional formatting",
       AddConditionalFormat,
       {"sheet 'Sheet1' holds conditional formatting" + kLeftOut + "it out"}},
      {"frozen panes",
       [](Parts& parts) { AddPane(parts, " state=\"frozen\""); },
       {"sheet 'Sheet1' holds frozen panes" + kLeftOut + "them out"}},
      {"split panes",
       [](Parts& parts) { AddPane(parts, ""); },
       {"sheet 'Sheet1' holds split panes" + kLeftOut + "them out"}},
      {"a table", [](Parts& parts) { AddTable(parts, 1); }, {"sheet 'Sheet1' holds a table" + kLeftOut + "it out"}},
      {"comments", AddComments, {"sheet 'Sheet1' holds comments" + kLeftOut + "them out"}},
      {"a table whose part is missing",
       [](Parts& parts) {
         AddTable(parts, 1);
         parts.erase("xl/tables/table1.xml");
       },
       {}},
      {"all of them",
       [](Parts& parts) {
         AddTheme(parts);
         AddProperties(parts);
         AddConditionalFormat(parts);
         AddPane(parts, " state=\"frozenSplit\"");
         AddTable(parts, 1);
         AddTable(parts, 2);
         AddComments(parts);
       },
       {"the book holds a theme and document properties" + kLeftOut + "them out",
        "sheet 'Sheet1' holds conditional formatting, frozen panes, 2 tables and comments" + kLeftOut + "them out"}},
  };
  for (const Case& c : kCases) {
    Parts parts = ours;
    c.add(parts);
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_EQ(loaded.warnings, c.warnings) << c.label;
    EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(2, 1).Value(), Variant(2.0)) << c.label;
  }
}

// Content of every kind another program may write, one case each, named whichever way the
// sheet's rows are read; and content that carries nothing (layout at the host's defaults,
// a cache the host makes again), which stays silent.
TEST(ForeignContentTest, OpeningNamesEveryKindOfContentItDoesNotKeep) {
  TempFolder folder;
  const Parts ours = OurSmallBook(folder);

  const std::string kRel = "officeDocument/2006/relationships/";
  const std::string kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const auto in_sheet = [](std::string element) {
    return [element](Parts& parts) { Replace(parts[kSheet], "</worksheet>", element + "</worksheet>"); };
  };
  const auto in_book = [](std::string element) {
    return [element](Parts& parts) { Replace(parts[kWorkbook], "</workbook>", element + "</workbook>"); };
  };
  struct Case {
    const char* label;
    std::function<void(Parts&)> add;
    std::string warning;  // none when empty
  };
  const std::string kBook = "the book holds ", kSheetHolds = "sheet 'Sheet1' holds ";
  const std::string kLeftOut = ", which the model does not keep; saving the book leaves ";
  const auto add_drawing = [&](std::string anchors) {
    return [&, anchors](Parts& parts) {
      AddRelated(parts, kSheetRels, kRel + "drawing", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">" +
                     anchors + "</xdr:wsDr>");
      in_sheet("<drawing r:id=\"rIdX9\"/>")(parts);
    };
  };
  const Case kCases[] = {
      {"a drawing", add_drawing("<xdr:oneCellAnchor/>"), kSheetHolds + "drawings" + kLeftOut + "them out"},
      {"a drawing that draws nothing", add_drawing(""), ""},
      {"a pivot cache",
       [&](Parts& parts) {
         AddRelated(parts, kWorkbookRels, kRel + "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml",
                    "xl/pivotCache/pivotCacheDefinition1.xml", "<pivotCacheDefinition " + kMain + "/>");
         in_book("<pivotCaches><pivotCache cacheId=\"1\" r:id=\"rIdX9\"/></pivotCaches>")(parts);
       },
       kBook + "a pivot cache" + kLeftOut + "it out"},
      {"two external links",
       [&](Parts& parts) {
         for (const char* n : {"1", "2"})
           AddRelated(parts, kWorkbookRels, kRel + "externalLink",
                      std::string("externalLinks/externalLink") + n + ".xml",
                      std::string("xl/externalLinks/externalLink") + n + ".xml", "<externalLink " + kMain + "/>");
         in_book("<externalReferences><externalReference r:id=\"rIdX9\"/></externalReferences>")(parts);
       },
       kBook + "2 external links" + kLeftOut + "them out"},
      {"macros",
       [](Parts& parts) {
         AddRelatedOfType(parts, kWorkbookRels, "http://schemas.microsoft.com/office/2006/relationships/vbaProject",
                          "vbaProject.bin", "xl/vbaProject.bin", std::string("\xD0\xCF\x11\xE0", 4));
       },
       kBook + "macros (vbaProject.bin)" + kLeftOut + "them out"},
      {"page setup", in_sheet("<pageSetup paperSize=\"9\" orientation=\"landscape\"/>"),
       kSheetHolds + "page setup" + kLeftOut + "it out"},
      {"margins of its own",
       [](Parts& parts) { Replace(parts[kSheet], "<pageMargins left=\"0.7\"", "<pageMargins left=\"1.5\""); },
       kSheetHolds + "page setup" + kLeftOut + "it out"},
      {"page setup at the printer's defaults",
       in_sheet("<pageSetup orientation=\"portrait\" horizontalDpi=\"300\" verticalDpi=\"300\"/>"), ""},
      {"a header", in_sheet("<headerFooter><oddHeader>&amp;CAccounts</oddHeader></headerFooter>"),
       kSheetHolds + "headers and footers" + kLeftOut + "them out"},
      {"headers and footers left empty", in_sheet("<headerFooter differentFirst=\"1\"><oddHeader/></headerFooter>"),
       ""},
      {"gridlines hidden",
       [](Parts& parts) { Replace(parts[kSheet], "<sheetView ", "<sheetView showGridLines=\"0\" "); },
       kSheetHolds + "view settings" + kLeftOut + "them out"},
      {"row outline levels",
       [](Parts& parts) { Replace(parts[kSheet], "<row r=\"2\"", "<row r=\"2\" outlineLevel=\"1\""); },
       kSheetHolds + "row outline levels" + kLeftOut + "them out"},
      {"sparklines",
       in_sheet("<extLst><ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" "
                "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:sparklineGroups>"
                "<x14:sparklineGroup><x14:sparklines><x14:sparkline><xm:f>Sheet1!A1:A2</xm:f><xm:sqref>B1</xm:sqref>"
                "</x14:sparkline></x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst>"),
       kSheetHolds + "sparklines or other extensions" + kLeftOut + "them out"},
      {"an extension that records only the host's version",
       in_book("<extLst><ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\"><x15:workbookPr "
               "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\" "
               "chartTrackingRefBase=\"1\"/></ext></extLst>"),
       ""},
      {"custom XML",
       [&](Parts& parts) {
         AddRelated(parts, kWorkbookRels, kRel + "customXml", "../customXml/item1.xml", "customXml/item1.xml",
                    "<data xmlns=\"urn:example:data\"/>");
       },
       kBook + "custom XML" + kLeftOut + "it out"},
      {"comments with the shapes that draw them",
       [&](Parts& parts) {
         AddComments(parts);
         AddRelated(parts, kSheetRels, kRel + "vmlDrawing", "../drawings/vmlDrawing1.vml",
                    "xl/drawings/vmlDrawing1.vml", "<xml/>");
       },
       kSheetHolds + "comments" + kLeftOut + "them out"},
      {"a calculation chain",
       [&](Parts& parts) {
         AddRelated(parts, kWorkbookRels, kRel + "calcChain", "calcChain.xml", "xl/calcChain.xml",
                    "<calcChain " + kMain + "><c r=\"A1\" i=\"1\"/></calcChain>");
       },
       ""},
      {"a part of a kind not known",
       [](Parts& parts) {
         AddRelatedOfType(parts, kWorkbookRels, "urn:example:notes", "notes/notes1.xml", "xl/notes/notes1.xml",
                          "<notes/>");
       },
       kBook + "the part xl/notes/notes1.xml" + kLeftOut + "it out"},
      {"an element of a kind not known", in_sheet("<cellWatches><cellWatch r=\"A1\"/></cellWatches>"),
       kSheetHolds + "<cellWatches>" + kLeftOut + "it out"},
  };
  const xlsx::SheetReading kWays[] = {{}, {.threads = 1, .through_ranges = true}};
  for (const Case& c : kCases) {
    Parts parts = ours;
    c.add(parts);
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    for (const xlsx::SheetReading& way : kWays) {
      SCOPED_TRACE(fmt::format("{}, {}", c.label, way.through_ranges ? "through ranges" : "decoded"));
      LoadedWorkbook loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
      EXPECT_EQ(loaded.warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
      EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(2, 1).Value(), Variant(2.0));
    }
  }
}

}  // namespace
}  // namespace platform
