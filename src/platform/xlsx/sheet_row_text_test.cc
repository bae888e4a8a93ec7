// The rows a RowTextReader takes from their text, with their parts as the tree gives
// them, and the rows it leaves to the tree.
#include "platform/xlsx/sheet_row_text.h"

#include <gtest/gtest.h>

namespace platform::xlsx::internal {
namespace {

using Result = RowTextReader::Result;

TEST(RowTextReaderTest, TakesPlainRowsWithTheirParts) {
  const std::string text =
      " <row r=\"3\" spans=\"1:4\" ht='20' customHeight=\"1\">"
      "<c r=\"A3\" s=\"2\" t=\"s\"><v>17</v></c>"
      "<x:c x:r=\"B3\"><f t=\"shared\" si=\"4\" ref=\"B3:B9\">IF(A3&gt;1,&quot;a&amp;b&quot;)</f><v> </v></x:c>"
      "<c r=\"C3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">x_x0041_</t></is></c>"
      "<c r=\"D3\" s=\"1\"/></row>\n<row r=\"4\"/>\n";
  RowTextReader reader;
  size_t at = 0;
  ASSERT_EQ(reader.Next(text, at), Result::kRow);
  EXPECT_EQ(reader.Row().r, "3");
  EXPECT_EQ(reader.Row().height, "20");
  EXPECT_EQ(reader.Row().custom_height, "1");
  EXPECT_FALSE(reader.Row().hidden);
  const std::vector<CellParts>& cells = reader.Cells();
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].s, "2");
  EXPECT_EQ(cells[0].t, "s");
  EXPECT_EQ(cells[0].v, "17");
  EXPECT_FALSE(cells[0].f);
  EXPECT_EQ(cells[1].r, "B3");
  EXPECT_EQ(cells[1].f, "IF(A3>1,\"a&b\")");
  EXPECT_EQ(cells[1].f_type, "shared");
  EXPECT_EQ(cells[1].f_index, "4");
  EXPECT_EQ(cells[1].v, " ");  // whitespace alone is an element's text
  EXPECT_TRUE(cells[2].has_inline);
  EXPECT_EQ(cells[2].inline_text, "xA");
  EXPECT_FALSE(cells[3].v);
  ASSERT_EQ(reader.Next(text, at), Result::kRow);
  EXPECT_EQ(reader.Row().r, "4");
  EXPECT_TRUE(reader.Cells().empty());
  EXPECT_EQ(reader.Next(text, at), Result::kEnd);
  EXPECT_EQ(at, text.size());
}

TEST(RowTextReaderTest, LeavesOtherRowsToTheTreeUntouched) {
  struct Case {
    const char* label;
    std::string row;
  };
  const Case kCases[] = {
      {"a character reference", "<row><c><v>&#49;</v></c></row>"},
      {"an unknown entity", "<row><c><v>&nbsp;</v></c></row>"},
      {"a line end in a text", "<row><c><v>1\r\n</v></c></row>"},
      {"an escape in an attribute", "<row r=\"&#49;\"/>"},
      {"a tab in an attribute", "<row r=\"1\t\"/>"},
      {"attributes without space between", "<row r=\"1\"spans=\"1:1\"/>"},
      {"rich text", "<row><c t=\"inlineStr\"><is><r><t>a</t></r></is></c></row>"},
      {"two values", "<row><c><v>1</v><v>2</v></c></row>"},
      {"an element of another name in a cell", "<row><c><extLst/></c></row>"},
      {"text in a row", "<row>x<c/></row>"},
      {"an element in a value", "<row><c><v><b/>1</v></c></row>"},
      {"an end tag of another name", "<row><c></cc></row>"},
      {"a row cut short", "<row><c>"},
      {"another element among the rows", "<extLst/>"},
      {"text among the rows", "x<row/>"},
      {"a name outside ASCII", "<row><c\xC3\xA9/></row>"},
  };
  for (const Case& c : kCases) {
    RowTextReader reader;
    const std::string text = "<row r=\"1\"/> " + c.row;
    size_t at = 0;
    ASSERT_EQ(reader.Next(text, at), Result::kRow) << c.label;
    EXPECT_EQ(reader.Next(text, at), Result::kDecline) << c.label;
    EXPECT_EQ(text.substr(at), c.row) << c.label;
  }
}

}  // namespace
}  // namespace platform::xlsx::internal
