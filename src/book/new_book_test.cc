// A book made from the real Accounts Book template on the running add-in: its sheets
// protected by kind, a formula calculated on it, and a change the add-in recorded undone
// through the host's Undo entry.
#include <gtest/gtest.h>

#include "foundation/book_settings.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "income/period_columns.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

class NewBookTest : public SubsystemTest {};

TEST_F(NewBookTest, TheTemplateBookIsBoundWithItsSheetsProtectedByKind) {
  auto book = NewAccountsBook();
  EXPECT_EQ(gwkbAccountsBook, book);
  struct Case {
    const char* code_name;
    bool is_protected;
    bool sorting;  // the transaction tables let the user sort and filter
  };
  const Case kCases[] = {
      {"wksAccounts", true, false},    {"wksBalanceSheet", true, false}, {"wksIncomeStatement", true, false},
      {"wksBudgets", true, false},     {"wksLists", true, false},        {"wksAdjustments", true, true},
      {"wksDataTemplate", true, true}, {"wksTech", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code_name);
    auto ws = SheetByCodeName(book, c.code_name);
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->ProtectContents(), c.is_protected);
    EXPECT_EQ(ws->Protection().allow_sorting, c.sorting);
    EXPECT_EQ(ws->Protection().allow_filtering, c.sorting);
  }
  auto breakdown = NewBreakdown();
  EXPECT_TRUE(breakdown->GetWorksheet(1)->ProtectContents());
  EXPECT_TRUE(breakdown->GetWorksheet(1)->Protection().allow_filtering);
}

TEST_F(NewBookTest, AFormulaCalculatesAndARecordedChangeIsUndoneFromTheUndoEntry) {
  auto book = NewAccountsBook();
  auto balance = SheetByCodeName(book, "wksBalanceSheet");
  ASSERT_TRUE(balance);

  // A change as a command makes it: recorded before the write, on the unprotected sheet.
  UNStartRecording("EP_Test", "");
  platform::Range cells = balance->GetRange("M2:M4");
  UNRecordRangeFormulas(cells, true);
  TSheetProtection protection;
  UnprotectSheetTemporarily(balance, protection);
  balance->GetRange("M2").SetFormula(platform::Variant(1500.0));
  balance->GetRange("M3").SetFormula(platform::Variant(4200.5));
  balance->GetRange("M4").SetFormula(platform::Variant("=SUM(M2:M3)"));
  ReprotectSheet(protection);
  UNFinishRecording("EP_Test", "Test Change");
  App().Calculate();
  EXPECT_EQ(balance->GetRange("M4").Value(), platform::Variant(5700.5));

  User().Undo();
  EXPECT_TRUE(balance->GetRange("M4").Value().IsEmpty());
  EXPECT_TRUE(balance->GetRange("M2").Value().IsEmpty());
  EXPECT_TRUE(balance->ProtectContents());
}

// The technical sheet is never protected, so it is kept out of sight: the user cannot
// reach it to sort or type over the ID counter and the period sort options, while the
// add-in reads and writes them there as ever.
TEST_F(NewBookTest, TheTechnicalSheetIsHiddenAndStillKeepsTheCounterAndTheSortOptions) {
  auto book = NewAccountsBook();
  auto tech = SheetByCodeName(book, "wksTech");
  ASSERT_TRUE(tech);
  EXPECT_EQ(tech->Visible(), platform::SheetVisibility::Hidden);
  EXPECT_FALSE(tech->ProtectContents());
  EXPECT_EQ(SheetByCodeName(book, "wksDataTemplate")->Visible(), platform::SheetVisibility::VeryHidden);

  const long lDay = 46040;
  SetTechIDCounter(7, lDay);
  EXPECT_EQ(lGetTechIDCounter(lDay), 7);
  EXPECT_EQ(tech->GetRange("techIDCounter").Value(), platform::Variant(7.0));
  ISWriteSortOptions(soGroupDurations);
  long lOptions = -1;
  ISReadSortOptions(lOptions);
  EXPECT_EQ(lOptions, soGroupDurations);

  // No tab shows it: the user cannot make it active, so no selection there can start a
  // sort or an entry.
  EXPECT_NE(User().ActivateSheet(tech->Name()).error, "");
  EXPECT_NE(App().ActiveSheet(), tech);
}

}  // namespace
}  // namespace velmora
