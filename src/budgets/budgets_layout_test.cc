/*
 * Checks the layout reader, the two selectable-range names and the table extent against a fresh
 * book from the template. Each case edits a few cells, names or globals of an unprotected Budgets
 * sheet and reads the layout or names back. Name returns a sheet name's R1C1 formula, or
 * "<missing>".
 */
#include "budgets/budgets_layout.h"

#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "platform/sheets/range.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using platform::Variant;

class BudgetsLayoutTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    ws_ = gwksBudgets;
    ASSERT_TRUE(ws_);
    // Protection is removed so the cases can write cells and delete names.
    ws_->Unprotect("");
  }
  std::string Name(const char* sName) {
    auto name = ws_->SheetNames().Find(sName);
    return name ? name->RefersToR1C1() : "<missing>";
  }
  std::shared_ptr<platform::Workbook> book_;
  std::shared_ptr<platform::Worksheet> ws_;
};

TEST_F(BudgetsLayoutTest, TheTemplateHasNoBudgetsAndNoCategories) {
  TBUSheetParams p;
  ASSERT_TRUE(bBUReadSheetParams(p)) << PendingError().sDescription;
  EXPECT_EQ(p.lCategoriesColumn, 1);
  EXPECT_EQ(p.lKeyColumn, 1);
  EXPECT_EQ(p.lUpperHeaderRow, 4);
  EXPECT_EQ(p.lLowerHeaderRow, 5);
  EXPECT_EQ(p.lUnallocatedRow, 7);
  EXPECT_EQ(p.lNetSurplusRow, 8);
  EXPECT_EQ(p.lBalanceBFRow, 9);
  EXPECT_EQ(p.lBalanceCFRow, 10);
  EXPECT_EQ(p.lFirstRow, 4);
  EXPECT_EQ(p.lLastRow, 10);
  EXPECT_EQ(p.lLastColumn, 4);
  EXPECT_TRUE(p.bNoBudgets);
  EXPECT_TRUE(p.bNoCategories);
  // The placeholder's column labels, and the month links' rule: Balance c/f below b/f.
  EXPECT_EQ(ws_->GetRange("B5").Value().String(), "Budget");
  EXPECT_EQ(ws_->GetRange("D5").Value().String(), "Diff");
  EXPECT_TRUE(ws_->GetRange("B4").MergeCells());
  // Both flags are set, so both names are defined as FALSE.
  BUUpdateNames();
  EXPECT_EQ(Name("rngSelectableCategories"), "=FALSE");
  EXPECT_EQ(Name("rngSelectableBudgets"), "=FALSE");

  TTableExtent e;
  BUGetTableExtent(p, e);
  EXPECT_EQ(e.lFirstRow, 5);
  EXPECT_EQ(e.lLastRow, 7);
  EXPECT_EQ(e.lNumRows, 2);
  EXPECT_EQ(e.lNumCols, 4);
}

TEST_F(BudgetsLayoutTest, LabelsAndCategoriesMoveTheFlagsAndNames) {
  // A label above the first budget column: one budget on the placeholder's columns.
  ws_->GetRange("B4").UnMerge();
  ws_->GetRange("B4").SetConstant(Variant("2026 Jan"));
  // A caption in the only category row clears bNoCategories.
  ws_->GetRange("A6").SetConstant(Variant("Food"));
  TBUSheetParams p;
  ASSERT_TRUE(bBUReadSheetParams(p));
  EXPECT_FALSE(p.bNoBudgets);
  EXPECT_FALSE(p.bNoCategories);
  // The label alone does not widen the span beyond the placeholder's columns.
  EXPECT_EQ(p.lLastColumn, 4);
  // Any value in the lower header row right of the table widens it.
  ws_->GetRange("G5").SetConstant(Variant("x"));
  ASSERT_TRUE(bBUReadSheetParams(p));
  EXPECT_EQ(p.lLastColumn, 7);
  BUUpdateNames();
  EXPECT_EQ(Name("rngSelectableCategories"), "=Budgets!R6");
  EXPECT_EQ(Name("rngSelectableBudgets"), "=Budgets!R4C2:R10C7");
}

TEST_F(BudgetsLayoutTest, SheetNamesWithBlanksAndApostrophesReadBack) {
  ws_->SetName("Bob's Budgets");
  ws_->GetRange("A6").SetConstant(Variant("Food"));
  BUUpdateNames();
  // The sheet name is quoted and its apostrophe doubled in the name's formula.
  EXPECT_EQ(Name("rngSelectableCategories"), "='Bob''s Budgets'!R6");
}

TEST_F(BudgetsLayoutTest, AMissingMarkerOrSheetFailsTheRead) {
  // A missing marker makes the read return False and leave the sheet-corrupt description pending.
  ws_->SheetNames().Find("ptrRowNetSurplus")->Delete();
  TBUSheetParams p;
  EXPECT_FALSE(bBUReadSheetParams(p));
  EXPECT_EQ(PendingError().sDescription, "A worksheet in this Accounts Book appears to be corrupt (Budgets)");
  ClearPendingError();
  // A null sheet pointer gives the missing-sheet description; the global is put back afterwards.
  gwksBudgets = nullptr;
  EXPECT_FALSE(bBUReadSheetParams(p));
  EXPECT_EQ(PendingError().sDescription, "This Accounts Book is corrupt.\r\n(the Budgets sheet is missing)");
  ClearPendingError();
  gwksBudgets = ws_;
}

}  // namespace
}  // namespace velmora
