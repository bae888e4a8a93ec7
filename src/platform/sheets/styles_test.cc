#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sheets/snapshot.h"
#include "platform/sheets/workbook.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

class StylesTest : public ::testing::Test {
 protected:
  std::shared_ptr<Workbook> book = Workbook::Create("Book1.xlsx");
  std::shared_ptr<Worksheet> sheet = book->GetWorksheet(1);
};

int ErrorNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const HostError& e) {
    return e.Number();
  }
  return 0;
}

// The model's colour (red in the low byte) of a palette entry written as RRGGBB.
long Rgb(unsigned rrggbb) {
  return static_cast<long>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16));
}

// ---------------------------------------------------------------- include switches

TEST_F(StylesTest, AStyleChangesOnlyWhatItIncludes) {
  Style& style = book->Styles().Add("Grey Row");
  style.format.number_format = "0.00";
  style.format.bold = true;
  style.format.horizontal_alignment = HorizontalAlignment::Right;
  style.format.wrap_text = true;
  style.format.GetBorder(BorderEdge::Bottom) = Border{kXlContinuous, kXlThin, kColorBlack};
  style.format.has_fill = true;
  style.format.fill_color = Rgb(0xC0C0C0);
  style.format.locked = false;

  struct Case {
    const char* label;
    bool Style::*excluded;
  };
  const Case kCases[] = {
      {"all included", nullptr},
      {"no number format", &Style::include_number},
      {"no font", &Style::include_font},
      {"no alignment", &Style::include_alignment},
      {"no border", &Style::include_border},
      {"no patterns", &Style::include_patterns},
      {"no protection", &Style::include_protection},
  };
  for (const Case& c : kCases) {
    for (bool Style::*flag : {&Style::include_number, &Style::include_font, &Style::include_alignment,
                              &Style::include_border, &Style::include_patterns, &Style::include_protection})
      style.*flag = flag != c.excluded;
    Range cell = sheet->Cells(1, 1);
    cell.ClearFormats();
    cell.SetNumberFormat("dd/mm/yyyy");
    cell.SetFontItalic(true);
    cell.SetInteriorColorIndex(6);
    cell.SetStyle("Grey Row");

    CellFormat f = cell.Format();
    auto kept = [&](bool Style::*flag) { return flag == c.excluded; };
    EXPECT_EQ(f.style, "Grey Row") << c.label;
    EXPECT_EQ(f.number_format, kept(&Style::include_number) ? "dd/mm/yyyy" : "0.00") << c.label;
    EXPECT_EQ(f.bold, !kept(&Style::include_font)) << c.label;
    EXPECT_EQ(f.italic, kept(&Style::include_font)) << c.label;
    EXPECT_EQ(f.horizontal_alignment,
              kept(&Style::include_alignment) ? HorizontalAlignment::General : HorizontalAlignment::Right)
        << c.label;
    EXPECT_EQ(f.wrap_text, !kept(&Style::include_alignment)) << c.label;
    EXPECT_EQ(cell.GetBorder(BorderEdge::Bottom).line_style, kept(&Style::include_border) ? kXlNone : kXlContinuous)
        << c.label;
    EXPECT_EQ(cell.InteriorColorIndex(), kept(&Style::include_patterns) ? 6 : 15) << c.label;
    EXPECT_EQ(f.locked, kept(&Style::include_protection)) << c.label;
  }
}

TEST_F(StylesTest, AColumnsDateFormatSurvivesARowStyleWithoutNumberFormat) {
  Style& style = book->Styles().Add("TableCell_Grey");
  style.format.number_format = "0.00";
  style.format.has_fill = true;
  style.format.fill_color = Rgb(0xC0C0C0);
  style.include_number = false;
  sheet->Columns(3, 3).SetNumberFormat("dd/mm/yyyy");
  sheet->Rows(5, 5).SetStyle("TableCell_Grey");
  EXPECT_EQ(sheet->Cells(5, 3).NumberFormat(), "dd/mm/yyyy");
  EXPECT_EQ(sheet->Cells(5, 4).NumberFormat(), "General");
  EXPECT_EQ(sheet->Cells(5, 3).InteriorColorIndex(), 15);
  EXPECT_EQ(sheet->Cells(5, 3).Style(), "TableCell_Grey");
}

// ---------------------------------------------------------------- palette colours

TEST_F(StylesTest, InteriorColorIndexReadsWhatWasGiven) {
  struct Case {
    const char* label;
    std::function<void(const Range&)> set;
    int index;   // ColorIndex read back
    long color;  // Color read back
  };
  const Case kCases[] = {
      {"an index", [](const Range& r) { r.SetInteriorColorIndex(19); }, 19, Rgb(0xFFFFCC)},
      // 28 and 8 are both cyan: the index given is the one read.
      {"the second of two equal entries", [](const Range& r) { r.SetInteriorColorIndex(28); }, 28, Rgb(0x00FFFF)},
      {"the first of two equal entries", [](const Range& r) { r.SetInteriorColorIndex(8); }, 8, Rgb(0x00FFFF)},
      {"RGB reads as the nearest entry", [](const Range& r) { r.SetInteriorColor(Rgb(0xC4C4C0)); }, 15, Rgb(0xC4C4C0)},
      {"none", [](const Range& r) { r.SetInteriorColorIndex(kXlNone); }, kXlNone, kXlNone},
      {"automatic removes the fill", [](const Range& r) { r.SetInteriorColorIndex(kXlColorIndexAutomatic); }, kXlNone,
       kXlNone},
  };
  for (const Case& c : kCases) {
    Range cell = sheet->Cells(2, 2);
    cell.SetInteriorColorIndex(3);
    c.set(cell);
    EXPECT_EQ(cell.InteriorColorIndex(), c.index) << c.label;
    EXPECT_EQ(cell.InteriorColor(), c.color) << c.label;
  }
  for (int bad : {0, 57, -1})
    EXPECT_EQ(ErrorNumber([&] { sheet->Cells(2, 2).SetInteriorColorIndex(bad); }), kErrObjectModel) << bad;
}

TEST_F(StylesTest, IndexedColoursFollowTheBooksPalette) {
  sheet->Cells(1, 1).SetInteriorColorIndex(19);
  book->SetColors(19, Rgb(0x123456));
  EXPECT_EQ(book->Colors(19), Rgb(0x123456));
  EXPECT_EQ(sheet->Cells(1, 1).InteriorColor(), Rgb(0x123456));
  EXPECT_EQ(sheet->Cells(1, 1).InteriorColorIndex(), 19);
  EXPECT_FALSE(book->HasDefaultPalette());
  book->ResetColors();
  EXPECT_EQ(sheet->Cells(1, 1).InteriorColor(), Rgb(0xFFFFCC));
  EXPECT_TRUE(book->HasDefaultPalette());
  EXPECT_EQ(ErrorNumber([&] { book->Colors(57); }), kErrSubscriptOutOfRange);
}

TEST_F(StylesTest, BorderColorIndex) {
  struct Case {
    const char* label;
    int set;         // ColorIndex given to a bottom edge that starts without a line
    int index;       // read back
    int line_style;  // the edge's line afterwards
  };
  const Case kCases[] = {
      {"an index draws a thin line", 15, 15, kXlContinuous},
      {"automatic", kXlColorIndexAutomatic, kXlColorIndexAutomatic, kXlContinuous},
      {"none leaves no line", kXlNone, kXlNone, kXlNone},
  };
  for (const Case& c : kCases) {
    Range cell = sheet->Cells(3, 3);
    cell.SetBorder(BorderEdge::Bottom, Border());
    EXPECT_EQ(cell.BorderColorIndex(BorderEdge::Bottom), kXlNone) << c.label;
    cell.SetBorderColorIndex(BorderEdge::Bottom, c.set);
    EXPECT_EQ(cell.BorderColorIndex(BorderEdge::Bottom), c.index) << c.label;
    EXPECT_EQ(cell.GetBorder(BorderEdge::Bottom).line_style, c.line_style) << c.label;
  }
  // An index on a line keeps its style and weight.
  Range cell = sheet->Cells(3, 3);
  cell.SetBorder(BorderEdge::Right, Border{kXlContinuous, kXlMedium, kColorBlack});
  cell.SetBorderColorIndex(BorderEdge::Right, 15);
  EXPECT_EQ(cell.GetBorder(BorderEdge::Right), (Border{kXlContinuous, kXlMedium, Rgb(0xC0C0C0), 15}));
  EXPECT_EQ(cell.BorderColorIndex(BorderEdge::Top), kXlNone);
}

// ---------------------------------------------------------------- inside borders

TEST_F(StylesTest, InsideBordersDrawTheLinesBetweenCells) {
  const Border line{kXlContinuous, kXlThin, kColorBlack};
  // B2:D4; each case lists which sides of which cells carry the line.
  struct Case {
    const char* label;
    Area area;
    BorderEdge edge;
    std::vector<std::pair<std::string, BorderEdge>> drawn;
    std::vector<std::pair<std::string, BorderEdge>> not_drawn;
  };
  const Case kCases[] = {
      {"inside vertical",
       Area{2, 2, 4, 4},
       BorderEdge::InsideVertical,
       {{"B2", BorderEdge::Right}, {"C2", BorderEdge::Left}, {"C4", BorderEdge::Right}, {"D4", BorderEdge::Left}},
       {{"B2", BorderEdge::Left}, {"D2", BorderEdge::Right}, {"B2", BorderEdge::Bottom}}},
      {"inside horizontal",
       Area{2, 2, 4, 4},
       BorderEdge::InsideHorizontal,
       {{"B2", BorderEdge::Bottom}, {"B3", BorderEdge::Top}, {"D3", BorderEdge::Bottom}, {"D4", BorderEdge::Top}},
       {{"B2", BorderEdge::Top}, {"B4", BorderEdge::Bottom}, {"B2", BorderEdge::Right}}},
      {"one column has no inside vertical",
       Area{2, 2, 4, 2},
       BorderEdge::InsideVertical,
       {},
       {{"B2", BorderEdge::Left}, {"B2", BorderEdge::Right}, {"B3", BorderEdge::Right}}},
  };
  auto at = [&](const std::string& address) {
    return sheet->Cells(std::stoi(address.substr(1)), address[0] - 'A' + 1);
  };
  for (const Case& c : kCases) {
    sheet->AllCells().ClearFormats();
    Range range = sheet->RangeOf(c.area);
    range.SetBorder(c.edge, line);
    for (const auto& [cell, edge] : c.drawn)
      EXPECT_EQ(at(cell).GetBorder(edge), line) << c.label << " " << cell << " " << static_cast<int>(edge);
    for (const auto& [cell, edge] : c.not_drawn)
      EXPECT_EQ(at(cell).GetBorder(edge).line_style, kXlNone)
          << c.label << " " << cell << " " << static_cast<int>(edge);
    EXPECT_EQ(range.GetBorder(c.edge).line_style, c.drawn.empty() ? kXlNone : kXlContinuous) << c.label;
    // Removing the inside line leaves no half of it on either cell.
    range.SetBorder(c.edge, Border());
    for (const auto& [cell, edge] : c.drawn) EXPECT_EQ(at(cell).GetBorder(edge).line_style, kXlNone) << c.label;
  }
  // An inside colour index draws the lines in that colour.
  Range block = sheet->RangeOf(Area{2, 2, 3, 3});
  block.SetBorderColorIndex(BorderEdge::InsideVertical, 15);
  EXPECT_EQ(sheet->Cells(3, 3).BorderColorIndex(BorderEdge::Left), 15);
  EXPECT_EQ(block.BorderColorIndex(BorderEdge::InsideVertical), 15);
}

// ---------------------------------------------------------------- wrap text, view settings, snapshot

TEST_F(StylesTest, NewFormatsAndSettingsShowInSnapshotDifferences) {
  struct Case {
    const char* label;
    std::function<void()> change;
    const char* expected;  // part of the one difference line
  };
  const Case kCases[] = {
      {"wrap text", [&] { sheet->Cells(1, 1).SetWrapText(true); }, "wrap=true"},
      {"interior index", [&] { sheet->Cells(1, 1).SetInteriorColorIndex(28); }, "fill=FFFF00#28"},
      {"border index", [&] { sheet->Cells(1, 1).SetBorderColorIndex(BorderEdge::Top, 15); }, "1,2,C0C0C0#15"},
      {"style switch", [&] { book->Styles().Item("Normal").include_font = false; }, "includes=truefalse"},
      {"palette", [&] { book->SetColors(3, 0); }, "palette 3: 0000FF -> 000000"},
      {"page breaks", [&] { sheet->SetDisplayPageBreaks(true); }, "page breaks shown: 0 -> 1"},
      {"zoom", [&] { sheet->SetZoom(75); }, "zoom: 100 -> 75"},
  };
  for (const Case& c : kCases) {
    WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    c.change();
    std::vector<std::string> differences = Differences(before, WorkbookSnapshot::Take(*book));
    ASSERT_EQ(differences.size(), 1u) << c.label;
    EXPECT_THAT(differences[0], ::testing::HasSubstr(c.expected)) << c.label;
  }
  EXPECT_TRUE(sheet->Cells(1, 1).WrapText());
  EXPECT_EQ(sheet->Zoom(), 75);
  for (int bad : {9, 401}) EXPECT_EQ(ErrorNumber([&] { sheet->SetZoom(bad); }), kErrObjectModel) << bad;
}

}  // namespace
}  // namespace platform
