// Every book the desktop spreadsheet or LibreOffice saves holds a theme and document
// properties. The model keeps both as the file held them: colours given as theme colours
// show as the book's theme gives them, tint applied, and are written back as theme
// colours beside the theme itself, so that a saved copy shows the same colours in every
// program; the author, title and the date of creation are written back as read, and a
// save says which program saved the book and when.
#include <iterator>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_workbook_store.h"

namespace platform {
namespace {

using xlsx_test::AddOfficeTheme;
using xlsx_test::OfficeThemeXml;
using xlsx_test::Parts;
using xlsx_test::ReadParts;
using xlsx_test::TempFolder;
using xlsx_test::WriteParts;

constexpr const char* kTheme = "xl/theme/theme1.xml";
constexpr const char* kCore = "docProps/core.xml";
constexpr const char* kApp = "docProps/app.xml";
constexpr const char* kStyles = "xl/styles.xml";

// RRGGBB as the host's colours (red in the low byte).
long Rgb(unsigned rrggbb) {
  return static_cast<long>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16));
}

const std::string kCoreXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>Household &amp; car</dc:title>"
    "<dc:creator>Ann Example</dc:creator><cp:keywords>money</cp:keywords>"
    "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-01-05T09:00:00Z</dcterms:created>"
    "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-03-01T18:30:00Z</dcterms:modified></cp:coreProperties>";

const std::string kAppXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"><Application>Microsoft "
    "Excel</Application><HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets"
    "</vt:lpstr></vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts>"
    "<vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>Sheet1</vt:lpstr></vt:vector></TitlesOfParts>"
    "<Company>Example Household</Company></Properties>";

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// A book as our writer saves it, with cells A1..A`count` each of a format of its own,
// whose fill and font colours are `fills[i]` and `fonts[i]` (colour elements' attributes),
// and a tab colour `tab`.
Parts BookWithColours(const TempFolder& folder, const std::vector<std::string>& fills,
                      const std::vector<std::string>& fonts, const std::string& tab) {
  const int count = static_cast<int>(fills.size());
  auto book = Workbook::Create("book.xlsx", SheetLimits::Modern(), 1);
  for (int row = 1; row <= count; ++row) {
    book->GetWorksheet(1)->Cells(row, 1).SetConstant(static_cast<double>(row));
    // A fill and font of the cell's own, whose colours are replaced below.
    book->GetWorksheet(1)->Cells(row, 1).SetInteriorColor(row);
    book->GetWorksheet(1)->Cells(row, 1).SetFontColor(row);
  }
  book->GetWorksheet(1)->SetTabColorIndex(3);
  SaveWorkbook(*book, folder / "ours.xlsx");
  Parts parts = ReadParts(folder / "ours.xlsx");
  std::string& styles = parts[kStyles];
  for (int row = 1; row <= count; ++row) {
    const std::string rgb = fmt::format("rgb=\"FF{:02X}0000\"", row);
    Replace(styles, "<fgColor " + rgb, "<fgColor " + fills[static_cast<size_t>(row - 1)]);
    Replace(styles, "<color " + rgb, "<color " + fonts[static_cast<size_t>(row - 1)]);
  }
  Replace(parts["xl/worksheets/sheet1.xml"], "<tabColor rgb=\"FFFF0000\"", "<tabColor " + tab);
  return parts;
}

// Adds the theme, the core and the extended properties, as the desktop spreadsheet relates them.
void AddThemeAndProperties(Parts& parts) {
  AddOfficeTheme(parts);
  parts[kCore] = kCoreXml;
  parts[kApp] = kAppXml;
  Replace(parts["_rels/.rels"], "</Relationships>",
          "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "extended-properties\" Target=\"docProps/app.xml\"/><Relationship Id=\"rId2\" "
          "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
          "Target=\"docProps/core.xml\"/></Relationships>");
}

TEST(ThemeTest, ABookWithAThemeAndPropertiesKeepsThemAndItsThemeColoursAfterASave) {
  TempFolder folder;
  // A1: accent 6; A2: accent 2 lighter 40%; A3: accent 6 darker 25%, with a font in light 1.
  Parts parts = BookWithColours(folder, {"theme=\"9\"", "theme=\"5\" tint=\"0.39997558519241921\"", "theme=\"9\" tint=\"-0.249977111117893\""},
                                {"theme=\"5\"", "theme=\"1\"", "theme=\"0\""}, "theme=\"9\" tint=\"0.5\"");
  AddThemeAndProperties(parts);
  const std::string path = folder / "themed.xlsx";
  WriteParts(parts, path);

  for (const char* when : {"as written", "saved again"}) {
    SCOPED_TRACE(when);
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
    const auto sheet = loaded.book->GetWorksheet(1);
    EXPECT_EQ(sheet->Cells(1, 1).InteriorColor(), Rgb(0x70AD47));
    EXPECT_EQ(sheet->Cells(1, 1).FontColor(), Rgb(0xED7D31));
    EXPECT_EQ(sheet->Cells(2, 1).InteriorColor(), Rgb(0xF4B183));
    EXPECT_EQ(sheet->Cells(2, 1).FontColor(), Rgb(0x000000));
    EXPECT_EQ(sheet->Cells(3, 1).InteriorColor(), Rgb(0x548235));
    EXPECT_EQ(sheet->Cells(3, 1).FontColor(), Rgb(0xFFFFFF));
    EXPECT_EQ(sheet->TabThemeColor(), (ThemeColor{9, 0.5}));
    SaveWorkbook(*loaded.book, path);

    const Parts saved = ReadParts(path);
    EXPECT_EQ(saved.at(kTheme), OfficeThemeXml());
    // A save that is not told its time or its program says neither, rather than what the
    // program that wrote the file said.
    std::string core = kCoreXml;
    Replace(core, "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-03-01T18:30:00Z</dcterms:modified>", "");
    EXPECT_EQ(saved.at(kCore), core);
    EXPECT_EQ(saved.at(kApp).find("Application"), std::string::npos);
    const std::string& styles = saved.at(kStyles);
    EXPECT_NE(styles.find("<fgColor theme=\"9\"/>"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<fgColor theme=\"5\" tint=\"0.3999755851924192\"/>"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<color theme=\"0\"/>"), std::string::npos) << styles;
    EXPECT_NE(saved.at("xl/worksheets/sheet1.xml").find("<tabColor theme=\"9\" tint=\"0.5\"/>"), std::string::npos);
    // The extended properties keep what the user gave and leave out the sheets' titles,
    // which a later rename would make untrue.
    EXPECT_NE(saved.at(kApp).find("<Company>Example Household</Company>"), std::string::npos);
    EXPECT_EQ(saved.at(kApp).find("TitlesOfParts"), std::string::npos);
    EXPECT_NE(saved.at("[Content_Types].xml").find("/xl/theme/theme1.xml"), std::string::npos);
    EXPECT_NE(saved.at("_rels/.rels").find("docProps/core.xml"), std::string::npos);
  }
}

// A colour code sets replaces the theme colour, as in the host: it is written as RGB.
// A save through the program's store writes the program and the time of the save into
// the document properties, whichever program wrote them before and whether or not they
// said so; everything else in them stays as read.
TEST(ThemeTest, ASaveSaysWhichProgramSavedTheBookAndWhen) {
  TempFolder folder;
  struct Case {
    const char* label;
    std::string core, app;
    std::string stale;  // what the saved properties no longer say
  };
  const std::string kCoreOpen =
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Ann Example</dc:creator>";
  const std::string kAppOpen =
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
  const Case kCases[] = {
      {"as LibreOffice writes them",
       kCoreOpen + "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2025-03-01T10:00:00Z</dcterms:modified>"
                   "</cp:coreProperties>",
       kAppOpen + "<Template></Template><TotalTime>1</TotalTime><Application>LibreOffice/7.4.7.2$Linux_X86_64 "
                  "LibreOffice_project/40$Build-2</Application><AppVersion>15.0000</AppVersion></Properties>",
       "2025-03-01"},
      {"without a time or a program", kCoreOpen + "</cp:coreProperties>", kAppOpen + "<TotalTime>1</TotalTime></Properties>",
       ""},
  };
  FakeClock clock(LocalDateTimeSerial(2026, 12, 16, 17, 31, 6));
  XlsxWorkbookStore store("Velmora Accounts", ComponentVersion{1, 2, 3}, clock);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Parts parts = BookWithColours(folder, {"theme=\"9\""}, {"theme=\"1\""}, "theme=\"9\"");
    AddThemeAndProperties(parts);
    parts[kCore] = c.core;
    parts[kApp] = c.app;
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    std::shared_ptr<Workbook> book = store.Open(path, SheetLimits::Modern());
    store.Save(*book, path);
    const Parts saved = ReadParts(path);
    EXPECT_THAT(saved.at(kCore), ::testing::HasSubstr("<dc:creator>Ann Example</dc:creator>"));
    EXPECT_THAT(saved.at(kCore), ::testing::HasSubstr("2026-12-16T17:31:06Z</dcterms:modified>"));
    EXPECT_THAT(saved.at(kApp), ::testing::HasSubstr("<TotalTime>1</TotalTime>"));
    EXPECT_THAT(saved.at(kApp),
                ::testing::HasSubstr("<Application>Velmora Accounts</Application><AppVersion>01.0203</AppVersion>"));
    EXPECT_THAT(saved.at(kApp), ::testing::Not(::testing::HasSubstr("LibreOffice")));
    if (!c.stale.empty()) EXPECT_THAT(saved.at(kCore), ::testing::Not(::testing::HasSubstr(c.stale)));
    // What the save wrote reads back as kept properties, without a word.
    EXPECT_EQ(LoadWorkbook(path).warnings, std::vector<std::string>{});
  }
}

TEST(ThemeTest, AColourSetByCodeReplacesTheThemeColour) {
  TempFolder folder;
  Parts parts = BookWithColours(folder, {"theme=\"9\""}, {"theme=\"5\""}, "theme=\"4\"");
  AddThemeAndProperties(parts);
  const std::string path = folder / "themed.xlsx";
  WriteParts(parts, path);
  LoadedWorkbook loaded = LoadWorkbook(path);
  const auto sheet = loaded.book->GetWorksheet(1);
  sheet->Cells(1, 1).SetInteriorColor(Rgb(0x123456));
  sheet->Cells(1, 1).SetFontColor(Rgb(0x654321));
  sheet->SetTabColorIndex(5);
  SaveWorkbook(*loaded.book, path);
  EXPECT_EQ(ReadParts(path).at("xl/worksheets/sheet1.xml").find("theme="), std::string::npos);
  const LoadedWorkbook reopened = LoadWorkbook(path);
  const CellFormat format = reopened.book->GetWorksheet(1)->Cells(1, 1).Format();
  EXPECT_EQ(format.fill_color, Rgb(0x123456));
  EXPECT_EQ(format.font_color, Rgb(0x654321));
  EXPECT_FALSE(format.fill_theme_color.Given());
  EXPECT_FALSE(format.font_theme_color.Given());
}

// A book without a theme of its own shows theme colours as the default theme gives them
// and is saved as it was, without a theme: its colours go as the RGB they show.
TEST(ThemeTest, ABookWithoutAThemeShowsTheDefaultThemesColoursAndKeepsThemAsRgb) {
  TempFolder folder;
  const std::string path = folder / "plain.xlsx";
  WriteParts(BookWithColours(folder, {"theme=\"9\""}, {"theme=\"1\""}, "theme=\"9\""), path);
  LoadedWorkbook loaded = LoadWorkbook(path);
  EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
  EXPECT_EQ(loaded.book->GetWorksheet(1)->Cells(1, 1).InteriorColor(), Rgb(0xF79646));
  SaveWorkbook(*loaded.book, path);
  const Parts saved = ReadParts(path);
  EXPECT_EQ(saved.count(kTheme), 0u);
  EXPECT_EQ(saved.count(kCore), 0u);
  EXPECT_NE(saved.at(kStyles).find("<fgColor rgb=\"FFF79646\"/>"), std::string::npos) << saved.at(kStyles);
}

// The theme's colours in the host's order, light before dark, and a tint that moves the
// luminance (of hue, saturation and luminance) towards black or white.
TEST(ThemeTest, ThemeColoursCountLightFirstAndTintsMoveTheirLuminance) {
  TempFolder folder;
  struct Case {
    const char* label;
    std::string color;  // the colour element's attributes
    unsigned shown;     // RRGGBB
  };
  const Case kCases[] = {
      {"light 1 (the window)", "theme=\"0\"", 0xFFFFFF},
      {"dark 1 (the window's text)", "theme=\"1\"", 0x000000},
      {"light 2", "theme=\"2\"", 0xE7E6E6},
      {"dark 2", "theme=\"3\"", 0x44546A},
      {"accent 1", "theme=\"4\"", 0x4472C4},
      {"accent 6", "theme=\"9\"", 0x70AD47},
      {"followed hyperlink", "theme=\"11\"", 0x954F72},
      {"accent 1 lighter 80%", "theme=\"4\" tint=\"0.79998168889431442\"", 0xDAE3F3},
      {"accent 6 lighter 40%", "theme=\"9\" tint=\"0.39997558519241921\"", 0xA9D18E},
      {"accent 6 darker 25%", "theme=\"9\" tint=\"-0.249977111117893\"", 0x548235},
      {"light 1 darker 15%", "theme=\"0\" tint=\"-0.14999847407452621\"", 0xD9D9D9},
      {"dark 1 lighter 50%", "theme=\"1\" tint=\"0.499984740745262\"", 0x7F7F7F},
  };
  std::vector<std::string> fills, fonts;
  for (const Case& c : kCases) {
    fills.push_back(c.color);
    fonts.push_back("theme=\"1\"");
  }
  Parts parts = BookWithColours(folder, fills, fonts, "theme=\"9\"");
  AddThemeAndProperties(parts);
  const std::string path = folder / "colours.xlsx";
  WriteParts(parts, path);
  const LoadedWorkbook loaded = LoadWorkbook(path);
  const auto sheet = loaded.book->GetWorksheet(1);
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(sheet->Cells(static_cast<int>(i) + 1, 1).InteriorColor(), Rgb(kCases[i].shown)) << kCases[i].label;
}

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

// A theme or properties part that is damaged cannot be kept: the book opens, the notice
// names it, and the saved copy holds none.
TEST(ThemeTest, ADamagedThemeOrPropertiesPartIsNamedAndNotKept) {
  TempFolder folder;
  struct Case {
    const char* label;
    const char* part;
    std::string content;
    std::string notice;
  };
  const std::string kLeftOut = ", which the model does not keep; saving the book leaves ";
  const Case kCases[] = {
      {"a theme that is no XML", kTheme, "<a:theme", "the book holds a theme" + kLeftOut + "it out"},
      {"a theme declaring entities", kTheme,
       "<!DOCTYPE a [<!ENTITY e \"x\">]><a:theme xmlns:a=\"urn:a\">&e;</a:theme>",
       "the book holds a theme" + kLeftOut + "it out"},
      {"core properties nested too deep", kCore, Nested(150),
       "the book holds document properties" + kLeftOut + "them out"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Parts parts = BookWithColours(folder, {"theme=\"9\""}, {"theme=\"1\""}, "theme=\"9\"");
    AddThemeAndProperties(parts);
    parts[c.part] = c.content;
    const std::string path = folder / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    LoadedWorkbook loaded = LoadWorkbook(path);
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{c.notice});
    SaveWorkbook(*loaded.book, path);
    const Parts saved = ReadParts(path);
    EXPECT_EQ(saved.count(c.part), 0u);
    EXPECT_EQ(LoadWorkbook(path).warnings, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace platform
