/*
 * Exercises the selection, extent, deletion and scrolling helpers against the fake host that
 * HostTest binds. Each test sets up cells, hidden rows or a selection on sheet 1 or on a fresh
 * sheet. It then calls one helper and checks its outputs, the cells left behind, the recorded undo
 * action or the fake application's state. Most tests loop over a table of labelled cases, so a
 * failure names the case that broke.
 */
#include "foundation/table_ranges.h"

#include <gtest/gtest.h>

#include "foundation/test_host.h"

namespace velmora {
namespace {

using platform::Area;
using platform::Variant;

// Every test starts on the first worksheet of the book HostTest opens. Select replaces that
// sheet's selection with the given areas, in the order given.
class TableRangesTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ws_ = Sheet(1);
  }
  void Select(std::vector<Area> areas) { ws_->SetSelection(areas); }
  std::shared_ptr<platform::Worksheet> ws_;
};

TEST_F(TableRangesTest, SelectedRowsAreRelativeSortedAndWithoutRepeats) {
  struct Case {
    const char* label;
    std::vector<Area> selection;
    long first_row;
    long last_row;
    std::vector<long> rows;
    std::string selected;
  };
  // Areas are top, left, bottom, right. With first_row 5, sheet row 10 is table row 6. Overlapping
  // areas report rows 11 and 12 once but keep both areas in the range. Clipping to rows 5 to 8
  // limits both the list and the range. Areas given bottom first come back sorted while the range
  // keeps their order. A row just above an open block (6 after 7) joins it into one area.
  const Case kCases[] = {
      {"rows 10 to 12 from row 5", {Area{10, 2, 12, 3}}, 5, 0, {6, 7, 8}, "$10:$12"},
      {"overlapping areas", {Area{10, 1, 12, 1}, Area{11, 4, 14, 4}}, 5, 0, {6, 7, 8, 9, 10}, "$10:$12,$11:$14"},
      {"clipped to the table", {Area{2, 1, 30, 1}}, 5, 8, {1, 2, 3, 4}, "$5:$8"},
      {"areas out of order", {Area{20, 1, 20, 1}, Area{6, 1, 6, 1}}, 5, 0, {2, 16}, "$20:$20,$6:$6"},
      {"block extended upwards", {Area{7, 1, 7, 1}, Area{6, 1, 6, 1}}, 5, 0, {2, 3}, "$6:$7"},
  };
  for (const auto& c : kCases) {
    Select(c.selection);
    // Outputs start at values the helper must overwrite: count -1 and fragmented true.
    long count = -1;
    std::vector<long> rows;
    std::optional<platform::Range> selected;
    bool fragmented = true;
    ASSERT_TRUE(bGetSelectedRows(count, rows, selected, fragmented, c.first_row, c.last_row)) << c.label;
    EXPECT_EQ(rows, c.rows) << c.label;
    EXPECT_EQ(count, static_cast<long>(c.rows.size())) << c.label;
    ASSERT_TRUE(selected.has_value()) << c.label;
    EXPECT_EQ(selected->Address(), c.selected) << c.label;
    EXPECT_FALSE(fragmented) << c.label;
  }
}

TEST_F(TableRangesTest, HiddenRowsAreNotReportedButStayInTheSelectedRange) {
  // Row 11 is hidden, so only table rows 1 and 3 come back, while the range still spans the whole
  // block 10 to 12.
  ws_->SetRowsHidden(11, 11, true);
  Select({Area{10, 1, 12, 1}});
  long count = 0;
  std::vector<long> rows;
  std::optional<platform::Range> selected;
  bool fragmented = true;
  ASSERT_TRUE(bGetSelectedRows(count, rows, selected, fragmented, 10, 0));
  EXPECT_EQ(rows, (std::vector<long>{1, 3}));
  EXPECT_EQ(selected->Address(), "$10:$12");
}

TEST_F(TableRangesTest, MoreThan2000GapsMakeTheSelectionFragmented) {
  struct Case {
    long pieces;
    bool fragmented;
  };
  // Single cells at rows 2, 4, 6 and so on leave one gap between neighbours. 2001 cells make 2000
  // gaps, which is not yet fragmented; 2002 cells make 2001.
  const Case kCases[] = {{2001, false}, {2002, true}};
  for (const auto& c : kCases) {
    std::vector<Area> areas;
    for (long i = 0; i < c.pieces; ++i) areas.push_back(Area::Cell(static_cast<int>(2 + 2 * i), 1));
    Select(areas);
    long count = 0;
    std::vector<long> rows;
    std::optional<platform::Range> selected;
    // Starting from the opposite of the expected flag shows that the flag is written in both
    // cases.
    bool fragmented = !c.fragmented;
    ASSERT_TRUE(bGetSelectedRows(count, rows, selected, fragmented, 1, 0));
    EXPECT_EQ(count, c.pieces);
    EXPECT_EQ(fragmented, c.fragmented) << c.pieces;
  }
}

TEST_F(TableRangesTest, ANonCellSelectionGivesNoRowsAndFailsForColumns) {
  // With a shape selected there is no cell range. The rows call succeeds with count 0 and leaves
  // rows and fragmented as they were, while the columns call fails.
  app_.shape_selected = true;
  long count = 5;
  std::vector<long> rows{9};
  std::optional<platform::Range> selected;
  bool fragmented = true;
  EXPECT_TRUE(bGetSelectedRows(count, rows, selected, fragmented, 1, 0));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(rows, std::vector<long>{9}) << "left as it was";
  EXPECT_TRUE(fragmented) << "left as it was";
  EXPECT_FALSE(bGetSelectedColumns(count, rows, selected, 1, 0, 0, 0));
}

TEST_F(TableRangesTest, SelectedColumnsReachOverTheFilledPartWhenAsked) {
  // Column D holds values in rows 3 to 9. The first call covers table columns B to D with no
  // bottom row: E is outside, B and D become 1 and 3, and each range is the selected part. The
  // second starts at D with rows 4 to 5: D stretches to its filled rows 3 to 9, while empty E
  // keeps 4 to 5.
  for (int r = 3; r <= 9; ++r) ws_->Cells(r, 4).SetValue(Variant(r));
  Select({Area{5, 4, 6, 5}, Area{5, 2, 5, 2}});
  long count = 0;
  std::vector<long> columns;
  std::optional<platform::Range> selected;
  ASSERT_TRUE(bGetSelectedColumns(count, columns, selected, 2, 4, 0, 0));
  EXPECT_EQ(columns, (std::vector<long>{1, 3}));
  EXPECT_EQ(selected->Address(), "$D$5:$D$6,$B$5");
  ASSERT_TRUE(bGetSelectedColumns(count, columns, selected, 4, 0, 4, 5));
  EXPECT_EQ(columns, (std::vector<long>{1, 2}));
  EXPECT_EQ(selected->Address(), "$D$3:$D$9,$E$4:$E$5");
}

TEST_F(TableRangesTest, MassDeletionGoesBottomUpInBlocks) {
  for (int r = 1; r <= 12; ++r) ws_->Cells(r, 1).SetValue(Variant(r));
  // Table rows 1, 2, 3 and 7 with offset 2 are sheet rows 3 to 5 and 9, so values 3, 4, 5 and 9
  // disappear. The status bar must be back to false and screen updating on.
  ASSERT_TRUE(bDeleteManyRows({1, 2, 3, 7}, 2, ws_));
  std::vector<Variant> left;
  for (int r = 1; r <= 8; ++r) left.push_back(ws_->Cells(r, 1).Value());
  EXPECT_EQ(left, (std::vector<Variant>{Variant(1L), Variant(2L), Variant(6L), Variant(7L), Variant(8L), Variant(10L),
                                        Variant(11L), Variant(12L)}));
  EXPECT_EQ(app_.status_bar, Variant(false));
  EXPECT_TRUE(app_.screen_updating);
}

TEST_F(TableRangesTest, EscAtTheSecondPollStopsAndRecordsWhereDeletionStopped) {
  for (int r = 1; r <= 5000; ++r) ws_->Cells(r, 1).SetValue(Variant(r));
  std::vector<long> rows;
  for (long r = 1; r <= 2500; ++r) rows.push_back(2 * r);  // every second row: 2500 blocks
  // Esc is reported on the second key poll and answer 6 (Yes) stops the deletion. A recording is
  // started so that the stop has somewhere to be recorded.
  system_.keyboard.PressAtPoll(2);
  app_.answers = {6};  // Yes
  UNStartRecording("EP_Delete", "");
  EXPECT_FALSE(bDeleteManyRows(rows, 0, ws_));
  // Polls at indices 2000 (no key) and 1000 (Esc): rows 5000 down to 2004 are deleted,
  // the block of row 2002 was still open.
  EXPECT_EQ(ws_->Cells(2002, 1).Value(), Variant(2002L));
  EXPECT_EQ(ws_->Cells(2003, 1).Value(), Variant(2003L));
  EXPECT_EQ(ws_->Cells(2004, 1).Value(), Variant(2005L));
  // The only recorded action is the topmost sheet row already deleted, 2004, and the question was
  // asked exactly once.
  const auto& actions = *UndoState().mcolActions;
  ASSERT_EQ(actions.Count(), 1);
  EXPECT_EQ(actions.Item(1)->enType, uaValue);
  EXPECT_EQ(actions.Item(1)->vVariant, Variant(2004L));
  EXPECT_TRUE(app_.messages.size() == 1 && app_.messages[0].prompt == "Interrupt deleting rows?");
}

// The rows from..to in order, followed by the extra rows in `more`.
std::vector<int> Rows(int from, int to, std::vector<int> more) {
  std::vector<int> rows;
  for (int r = from; r <= to; ++r) rows.push_back(r);
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

TEST_F(TableRangesTest, LastUsedRowHonoursTheGapAndFormulasShowingEmptyText) {
  struct Case {
    const char* label;
    std::vector<int> filled;
    long max_gap;
    long expected;
  };
  // Data sits in column B under the range A1:C1. Rows 11 to 14 are 4 empty cells, within a gap of
  // 5; rows 11 to 16 are 6, beyond it, so 10 wins. With no data, row 1 is returned. Rows 2 to 503
  // cross a 500-row block. Rows 1201 to 1203 are 3 empty cells, not more than the gap of 3.
  const Case kCases[] = {
      {"four empty rows within a gap of 5", Rows(2, 10, {15}), 5, 15},
      {"six empty rows beyond it", Rows(2, 10, {17}), 5, 10},
      {"no data rows", {}, 5, 1},
      {"gap 0 stops at the first empty", {2, 3, 5}, 0, 3},
      {"across a block boundary", Rows(2, 503, {}), 0, 503},
      {"two block boundaries", Rows(2, 1200, {1204}), 3, 1204},
  };
  for (const auto& c : kCases) {
    // A fresh sheet per case, so cells filled by earlier cases do not count.
    auto ws = book_->AddWorksheet();
    for (int r : c.filled) ws->Cells(r, 2).SetValue(Variant(r));
    EXPECT_EQ(lLastUsedRow(ws->GetRange("A1:C1"), c.max_gap), c.expected) << c.label;
  }
  ws_->Cells(4, 1).SetFormula(Variant("=\"\""));
  EXPECT_EQ(lLastUsedRow(ws_->GetRange("A1"), 5), 4) << "a formula showing \"\" is used";
  ws_->Cells(4, 1).SetConstant(Variant(""));
  EXPECT_EQ(lLastUsedRow(ws_->GetRange("A1"), 5), 1) << "an empty text constant is not";
}

TEST_F(TableRangesTest, LastUsedColumnReadsPastGapsAndKnowsTheSheetEdge) {
  // Row 2 has C and a formula showing "" at column 60; row 3 has E. A single row gives its own
  // last used column, while A2:A3 gives the larger one, read past the gap from C to column 60.
  ws_->Cells(2, 3).SetValue(Variant(1L));
  ws_->Cells(2, 60).SetFormula(Variant("=\"\""));
  ws_->Cells(3, 5).SetValue(Variant(1L));
  EXPECT_EQ(lLastUsedColumn(ws_->GetRange("A3")), 5);
  EXPECT_EQ(lLastUsedColumn(ws_->GetRange("A2:A3")), 60);
  EXPECT_EQ(lLastUsedColumn(ws_->GetRange("A4")), 1) << "an empty row gives the first column";
  // A value at column 16384, the sheet edge this test is about, must still be found.
  ws_->Cells(5, 16384).SetValue(Variant(1L));
  EXPECT_EQ(lLastUsedColumn(ws_->GetRange("A5")), 16384);
}

TEST_F(TableRangesTest, ScrollRowIntoViewSelectsAndScrollsAndComesBack) {
  auto other = Sheet(2);
  ws_->Activate();
  ws_->SetSelection({Area::Cell(3, 2)});
  // The window starts at row 200 with 30 rows visible, and row 100 of the other sheet must come
  // into view: the first visible row becomes 73. Sheet 2 keeps a selection at row 100, column 1,
  // while sheet 1 is active again with its selection at row 3, column 2.
  app_.scroll_row = 200;
  app_.visible_rows = 30;
  ScrollRowIntoView(other, 100);
  EXPECT_EQ(app_.scroll_row, 73);
  EXPECT_EQ(other->SelectionAreas(), (std::vector<Area>{Area::Cell(100, 1)}));
  EXPECT_EQ(book_->ActiveSheet(), ws_);
  EXPECT_EQ(ws_->SelectionAreas(), (std::vector<Area>{Area::Cell(3, 2)}));
}

}  // namespace
}  // namespace velmora
