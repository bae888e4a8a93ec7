#include "breakdown/breakdown_layout.h"

#include <gtest/gtest.h>

#include "foundation/error_handler.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "platform/sheets/range.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using platform::Variant;

class BreakdownLayoutTest : public SubsystemTest {
 protected:
  std::shared_ptr<platform::Worksheet> TemplateSheet() {
    auto book = NewBreakdown();
    return SheetByCodeName(book, "wksBreakdown");
  }
};

TEST_F(BreakdownLayoutTest, TheTemplateSheetReadsAsAnEmptyTableInTheFixedColumnOrder) {
  auto ws = TemplateSheet();
  TBDSheetParams p;
  ASSERT_TRUE(bBDReadSheetParams(ws, p)) << PendingError().sDescription;
  // The four columns that link a row to its source, the seven editable ones, the highlighter.
  const long kOrder[] = {p.lIDColumn,          p.lAccNameColumn, p.lRelSheetColumn, p.lSheetRowColumn,
                         p.lDateColumn,        p.lTypeColumn,    p.lDescriptionColumn, p.lAmountColumn,
                         p.lPeriodColumn,      p.lCategoryColumn, p.lCommentsColumn, p.lHighlighterColumn};
  for (long i = 1; i < 12; ++i) EXPECT_EQ(kOrder[i], kOrder[0] + i) << "column " << i;
  EXPECT_EQ(p.lFirstColumn, p.lIDColumn);
  EXPECT_EQ(p.lLastColumn, p.lHighlighterColumn);
  EXPECT_EQ(p.lColumnCount, 12);
  EXPECT_EQ(p.lLastRow, p.lHeaderRow);
  EXPECT_EQ(p.lRowCount, 0);
  // The filter cells stand above the table, each in its own row.
  for (long row : {p.lCategoryCellRow, p.lPeriodCellRow, p.lDurationCellRow, p.lAccountCellRow})
    EXPECT_LT(row, p.lHeaderRow);
  EXPECT_EQ(ws->Cells(p.lHeaderRow, p.lHighlighterColumn).Value(), Variant("\xE2\x80\xA2"));
}

TEST_F(BreakdownLayoutTest, TemplateCarriesTheNamesStylesAndProtectionItsCopiesNeed) {
  auto book = NewBreakdown();
  auto ws = SheetByCodeName(book, "wksBreakdown");
  EXPECT_TRUE(book->WorkbookNames().Find("setIsVelmoraBreakdown"));
  EXPECT_TRUE(book->WorkbookNames().Find("setLinkedAccountsBook"));
  EXPECT_TRUE(ws->SheetNames().Find("setCodeName"));
  EXPECT_TRUE(ws->SheetNames().Find("rngSelectable"));
  EXPECT_NE(ws->Name().rfind("Breakdown", 0), 0u) << "a copy's name must never collide with " << ws->Name();
  EXPECT_TRUE(book->Styles().Find("TableCell"));
  EXPECT_TRUE(book->Styles().Find("TableCell_Grey"));
  platform::Range types = book->WorkbookNames().Find("valTrnTypes")->RefersToRange();
  ASSERT_EQ(types.Count(), 3);
  EXPECT_EQ(types.Cells(1, 1).Value(), Variant("Bank statement"));
  EXPECT_EQ(types.Cells(3, 1).Value(), Variant("Accrual"));
  EXPECT_EQ(types.Sheet().Visible(), platform::SheetVisibility::VeryHidden);
  EXPECT_TRUE(ws->ProtectContents());
}

// Up to five empty ID cells lie inside the table; the sixth ends it, and only the ID
// column counts.
TEST_F(BreakdownLayoutTest, TheIdColumnAloneDecidesWhereTheTableEnds) {
  auto ws = TemplateSheet();
  TBDSheetParams p;
  ASSERT_TRUE(bBDReadSheetParams(ws, p));
  ws->Unprotect("");
  const long h = p.lHeaderRow;
  ws->Cells(h + 1, p.lIDColumn).SetValue(Variant("A1"));
  ws->Cells(h + 7, p.lIDColumn).SetValue(Variant("A2"));   // five empty cells before it
  ws->Cells(h + 14, p.lIDColumn).SetValue(Variant("A3"));  // six empty cells before it
  ws->Cells(h + 9, p.lAmountColumn).SetValue(Variant(5.0));  // no ID: not a row
  ASSERT_TRUE(bBDReadSheetParams(ws, p));
  EXPECT_EQ(p.lLastRow, h + 7);
  EXPECT_EQ(p.lRowCount, 7);
}

TEST_F(BreakdownLayoutTest, AMissingMarkerReportsTheSheetAsCorrupt) {
  auto ws = TemplateSheet();
  ws->SheetNames().Find("ptrAmountColumn")->Delete();
  TBDSheetParams p;
  EXPECT_FALSE(bBDReadSheetParams(ws, p));
  EXPECT_EQ(PendingError().sDescription, "A worksheet in this Accounts Book appears to be corrupt (" + ws->Name() + ")");
  ClearPendingError();
}

}  // namespace
}  // namespace velmora
