/*
 * Checks the Breakdown layout functions against the template sheet of a fresh Breakdown workbook.
 * Each test takes that sheet, reads its layout with bBDReadSheetParams, then changes names or
 * cells and reads again. A test that writes cells unprotects the sheet first, since the template
 * comes protected. A failed read leaves an error pending, which the test checks through
 * PendingError and then clears, so the next case or test starts without it.
 */
#include "breakdown/breakdown_layout.h"

#include <gtest/gtest.h>

#include "foundation/error_handler.h"
#include "foundation/records.h"
#include "foundation/report_records.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "platform/sheets/range.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using platform::Variant;

class BreakdownLayoutTest : public SubsystemTest {
 protected:
  // Each call makes a new Breakdown workbook, so no two tests share a sheet. The sheet is found by
  // its code name, because its display name must differ from every copy's name.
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
  const long kOrder[] = {p.lIDColumn,     p.lAccNameColumn,  p.lRelSheetColumn,    p.lSheetRowColumn,
                         p.lDateColumn,   p.lTypeColumn,     p.lDescriptionColumn, p.lAmountColumn,
                         p.lPeriodColumn, p.lCategoryColumn, p.lCommentsColumn,    p.lHighlighterColumn};
  // Each column is compared with the ID column plus its offset, so all twelve must be adjacent and
  // in this order: with lIDColumn 2, lHighlighterColumn must be 13.
  for (long i = 1; i < 12; ++i) EXPECT_EQ(kOrder[i], kOrder[0] + i) << "column " << i;
  EXPECT_EQ(p.lFirstColumn, p.lIDColumn);
  EXPECT_EQ(p.lLastColumn, p.lHighlighterColumn);
  EXPECT_EQ(p.lColumnCount, 12);
  // With no data rows, lLastRow stays on the header row and lRowCount is 0, which makes lRowCount
  // equal to lLastRow minus lHeaderRow.
  EXPECT_EQ(p.lLastRow, p.lHeaderRow);
  EXPECT_EQ(p.lRowCount, 0);
  // The filter cells stand above the table, each in its own row.
  for (long row : {p.lCategoryCellRow, p.lPeriodCellRow, p.lDurationCellRow, p.lAccountCellRow})
    EXPECT_LT(row, p.lHeaderRow);
  // The highlighter header holds the same bullet that BDHighlightTransactions writes as a row's
  // mark.
  EXPECT_EQ(ws->Cells(p.lHeaderRow, p.lHighlighterColumn).Value(), Variant("\xE2\x80\xA2"));
}

// Whatever this test finds on the template is inherited by every Breakdown sheet copied from it.
// setCodeName is also the name OpenBreakdownSheets reads to pick out Breakdown sheets.
TEST_F(BreakdownLayoutTest, TemplateCarriesTheNamesStylesAndProtectionItsCopiesNeed) {
  auto book = NewBreakdown();
  auto ws = SheetByCodeName(book, "wksBreakdown");
  EXPECT_TRUE(book->WorkbookNames().Find("setIsVelmoraBreakdown"));
  EXPECT_TRUE(book->WorkbookNames().Find("setLinkedAccountsBook"));
  EXPECT_TRUE(ws->SheetNames().Find("setCodeName"));
  EXPECT_TRUE(ws->SheetNames().Find("rngSelectable"));
  // rfind at position 0 is a prefix test, so the template's name must not start with "Breakdown",
  // the prefix of its numbered copies.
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
  // The template is protected, and writing cells needs it unprotected.
  ws->Unprotect("");
  const long h = p.lHeaderRow;
  ws->Cells(h + 1, p.lIDColumn).SetValue(Variant("A1"));
  ws->Cells(h + 7, p.lIDColumn).SetValue(Variant("A2"));     // five empty cells before it
  ws->Cells(h + 14, p.lIDColumn).SetValue(Variant("A3"));    // six empty cells before it
  ws->Cells(h + 9, p.lAmountColumn).SetValue(Variant(5.0));  // no ID: not a row
  // A1 and A2 are five empty cells apart, so A2 is inside the table. Six empty cells before A3 end
  // the scan, so the table ends at A2 on h + 7, giving 7 rows. The amount at h + 9 has no ID and
  // does not extend the table.
  ASSERT_TRUE(bBDReadSheetParams(ws, p));
  EXPECT_EQ(p.lLastRow, h + 7);
  EXPECT_EQ(p.lRowCount, 7);
}

TEST_F(BreakdownLayoutTest, AMissingMarkerReportsTheSheetAsCorrupt) {
  auto ws = TemplateSheet();
  // Deleting one column marker is enough for the read to fail and report the sheet as corrupt.
  ws->SheetNames().Find("ptrAmountColumn")->Delete();
  TBDSheetParams p;
  EXPECT_FALSE(bBDReadSheetParams(ws, p));
  EXPECT_EQ(PendingError().sDescription,
            "A worksheet in this Accounts Book appears to be corrupt (" + ws->Name() + ")");
  ClearPendingError();
}

// Only sName is set, because the account filter cell shows the account's name.
std::shared_ptr<CAccount> Account(const std::string& sName) {
  auto a = std::make_shared<CAccount>();
  a->sName = sName;
  return a;
}

// The four filter cells as they are written, and what reading them back gives.
TEST_F(BreakdownLayoutTest, FilterCellsWriteAndReadBack) {
  auto ws = TemplateSheet();
  TBDSheetParams p;
  ASSERT_TRUE(bBDReadSheetParams(ws, p));
  ws->Unprotect("");
  auto accounts = NewCollection<CAccount>();
  for (const char* name : {"Current", "Visa", "<Adj>"}) accounts->Add(Account(name));
  // This period, 24314, shows in the period cell as "2026 Mar".
  const long kMar = 24000 + 26 * 12 + 2;
  // account_read differs from account only when the index lies outside 1..3, the range of the
  // three accounts. Then both -1 and 4 are written as "All" and read back as 0.
  struct Case {
    long duration;
    long account;
    const char* duration_text;
    const char* account_text;
    long account_read;
  } const kCases[] = {
      {1, 1, "1 month", "Current", 1},     {2, 3, "2 months", "<Adj>", 3},
      {12, 0, "12 months", "All", 0},      {DURATION_ALL, -1, "All months", "All", 0},
      {1200, 4, "1,200 months", "All", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.duration_text);
    CISCategory category;
    category.sCaption = "=Rent";  // a caption that looks like a formula stays text
    CPeriod period;
    period.lPeriod = kMar;
    period.lDuration(c.duration);
    period.lAccNumber = c.account;
    ASSERT_TRUE(bBDReadWriteFilterData(ws, p, category, period, accounts, true));
    // The caption is stored as a text constant, not entered as a formula.
    EXPECT_EQ(ws->Cells(p.lCategoryCellRow, p.lCategoryCellColumn).Value(), Variant("=Rent"));
    EXPECT_EQ(ws->Cells(p.lPeriodCellRow, p.lPeriodCellColumn).Text(), "2026 Mar");
    EXPECT_EQ(ws->Cells(p.lDurationCellRow, p.lDurationCellColumn).Text(), c.duration_text);
    EXPECT_EQ(ws->Cells(p.lAccountCellRow, p.lAccountCellColumn).Text(), c.account_text);
    CISCategory readCategory;
    CPeriod readPeriod;
    ASSERT_TRUE(bBDReadWriteFilterData(ws, p, readCategory, readPeriod, accounts, false));
    EXPECT_EQ(readCategory.sCaption, "=Rent");
    EXPECT_EQ(readPeriod.lPeriod, kMar);
    EXPECT_EQ(readPeriod.lDuration(), c.duration);
    EXPECT_EQ(readPeriod.lAccNumber, c.account_read);
  }
}

// "All" and a bare "12" are accepted as durations. A zero or wordy duration, an empty cell, a
// period without its year and an account name in the wrong case are rejected.
TEST_F(BreakdownLayoutTest, FilterCellsTheWriterNeverWritesAreInvalidData) {
  auto ws = TemplateSheet();
  TBDSheetParams p;
  ASSERT_TRUE(bBDReadSheetParams(ws, p));
  ws->Unprotect("");
  auto accounts = NewCollection<CAccount>();
  accounts->Add(Account("Current"));
  struct Case {
    const char* period;
    const char* duration;
    const char* account;
    bool valid;
    long duration_read;
  } const kCases[] = {
      {"2026 Mar", "All", "All", true, DURATION_ALL},
      {"2026 Mar", "12", "Current", true, 12},
      {"2026 Mar", "0 months", "All", false, 0},
      {"2026 Mar", "many months", "All", false, 0},
      {"2026 Mar", "", "All", false, 0},
      {"March", "1 month", "All", false, 0},
      {"2026 Mar", "1 month", "current", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.period) + "|" + c.duration + "|" + c.account);
    ws->Cells(p.lPeriodCellRow, p.lPeriodCellColumn).SetConstant(Variant(c.period));
    // An empty duration is written as an empty Variant, which clears the cell instead of storing
    // an empty string.
    ws->Cells(p.lDurationCellRow, p.lDurationCellColumn).SetConstant(c.duration[0] ? Variant(c.duration) : Variant());
    ws->Cells(p.lAccountCellRow, p.lAccountCellColumn).SetConstant(Variant(c.account));
    CISCategory category;
    CPeriod period;
    EXPECT_EQ(bBDReadWriteFilterData(ws, p, category, period, accounts, false), c.valid);
    if (c.valid) {
      EXPECT_EQ(period.lDuration(), c.duration_read);
    } else {
      EXPECT_EQ(PendingError().sDescription, "Data of the breadkown sheet appears to be invalid.");
      ClearPendingError();
    }
  }
}

}  // namespace
}  // namespace velmora
