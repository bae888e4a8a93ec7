/*
 * Exercises the protection and selection records against the test host of HostTest, through the
 * fixture's numbered sheets, app_ and book_. Each test drives the public procedures and checks the
 * sheet's protection, its allowances, the active sheet and the selection afterwards. Cases cover
 * bodies that fail, a sheet deleted while unprotected, shape selections and calls on missing
 * sheets, which must raise object-not-set.
 */
#include "foundation/sheet_protection.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/table_ranges.h"
#include "foundation/test_host.h"
#include "foundation/types.h"

namespace velmora {
namespace {

using platform::Area;
using platform::ProtectionOptions;

class SheetProtectionTest : public HostTest {};

TEST_F(SheetProtectionTest, UnprotectAndReprotectGiveBackExactlyTheAllowances) {
  ProtectionOptions sorting_only;
  sorting_only.allow_sorting = true;
  ProtectionOptions all_eleven;
  all_eleven.allow_formatting_cells = all_eleven.allow_formatting_columns = all_eleven.allow_formatting_rows = true;
  all_eleven.allow_inserting_columns = all_eleven.allow_inserting_rows = all_eleven.allow_inserting_hyperlinks = true;
  all_eleven.allow_deleting_columns = all_eleven.allow_deleting_rows = true;
  all_eleven.allow_sorting = all_eleven.allow_filtering = all_eleven.allow_using_pivot_tables = true;
  struct Case {
    const char* label;
    ProtectionOptions options;
  };
  // "none" is protection with no allowances at all: the sheet must still come back protected, not
  // unprotected.
  const Case kCases[] = {{"sorting, not filtering", sorting_only}, {"all eleven", all_eleven}, {"none", {}}};
  auto ws = Sheet(1);
  for (const auto& c : kCases) {
    // One sheet serves every case, so each case ends by unprotecting it before the next Protect.
    ws->Protect("", c.options);
    TSheetProtection rec;
    UnprotectSheetTemporarily(ws, rec);
    EXPECT_FALSE(ws->ProtectContents()) << c.label;
    EXPECT_TRUE(rec.bActive && rec.bWasProtected) << c.label;
    ReprotectSheet(rec);
    EXPECT_TRUE(ws->ProtectContents()) << c.label;
    EXPECT_EQ(ws->Protection(), c.options) << c.label;
    EXPECT_FALSE(rec.bActive) << c.label;
    EXPECT_EQ(rec.wksSheet, nullptr) << c.label;
    ws->Unprotect("");
  }
}

TEST_F(SheetProtectionTest, AnUnprotectedSheetStaysUnprotectedAndAnInactiveRecordDoesNothing) {
  auto ws = Sheet(1);
  TSheetProtection rec;
  // On a fresh record ReprotectSheet returns at once; after recording an unprotected sheet it
  // clears bActive without protecting anything.
  ReprotectSheet(rec);  // not active
  UnprotectSheetTemporarily(ws, rec);
  EXPECT_TRUE(rec.bActive);
  EXPECT_FALSE(rec.bWasProtected);
  ReprotectSheet(rec);
  EXPECT_FALSE(ws->ProtectContents());
  EXPECT_FALSE(rec.bActive);
}

// An undo that takes back an added sheet deletes the sheet it had unprotected: nothing is
// left to protect, and the next sheet's rollback must not fail on it.
TEST_F(SheetProtectionTest, ASheetDeletedWhileUnprotectedLeavesNothingToReprotect) {
  auto ws = Sheet(2);
  ws->Protect("", {});
  TSheetProtection rec;
  UnprotectSheetTemporarily(ws, rec);
  // ReprotectSheet skips protecting the deleted sheet yet still empties the record.
  ws->Delete();
  ReprotectSheet(rec);
  EXPECT_FALSE(rec.bActive);
  EXPECT_EQ(rec.wksSheet, nullptr);
}

TEST_F(SheetProtectionTest, ProtectionByTypeFollowsTheTable) {
  struct Case {
    long type;
    bool protects;
    bool sorting_and_filtering;
  };
  // Five types get formatting of columns and rows only and four get sorting and filtering as well;
  // shtNone, shtTechnical, shtOther and an unknown number such as 42 leave the sheet unprotected.
  const Case kCases[] = {{shtNone, false, false},
                         {shtAccounts, true, false},
                         {shtBalanceSheet, true, false},
                         {shtIncomeStatement, true, false},
                         {shtAccountData, true, true},
                         {shtAdjustments, true, true},
                         {shtLists, true, false},
                         {shtTechnical, false, false},
                         {shtDataTemplate, true, true},
                         {shtBudgets, true, false},
                         {shtBreakdown, true, true},
                         {shtOther, false, false},
                         {42, false, false}};
  auto ws = Sheet(1);
  for (const auto& c : kCases) {
    // Unprotect first, since ProtectSheetByType leaves a protected sheet as it is.
    if (ws->ProtectContents()) ws->Unprotect("");
    ProtectSheetByType(ws, c.type);
    EXPECT_EQ(ws->ProtectContents(), c.protects) << c.type;
    if (!c.protects) continue;
    ProtectionOptions expected;
    expected.allow_formatting_columns = expected.allow_formatting_rows = true;
    expected.allow_sorting = expected.allow_filtering = c.sorting_and_filtering;
    EXPECT_EQ(ws->Protection(), expected) << c.type;
  }
}

TEST_F(SheetProtectionTest, ProtectionByTypeLeavesAProtectedSheetAlone) {
  auto ws = Sheet(1);
  ProtectionOptions own;
  own.allow_deleting_rows = true;
  ws->Protect("", own);
  // The sheet's own allowances survive because it is already protected.
  ProtectSheetByType(ws, shtAccountData);
  EXPECT_EQ(ws->Protection(), own);
}

// A command writes through these: whatever its body does, the sheet ends protected as the
// form promises, and a body's failure reaches the caller as it was raised.
TEST_F(SheetProtectionTest, ASheetUnprotectedForABodyIsProtectedAgainWhetherOrNotTheBodyFails) {
  ProtectionOptions own;
  own.allow_deleting_rows = true;
  ProtectionOptions data_sheet;  // the allowances of an account data sheet
  data_sheet.allow_formatting_columns = data_sheet.allow_formatting_rows = true;
  data_sheet.allow_sorting = data_sheet.allow_filtering = true;
  struct Case {
    const char* label;
    bool by_type;
    std::optional<ProtectionOptions> before;  // none: the sheet starts unprotected
    bool body_fails;
    std::optional<ProtectionOptions> after;
  };
  // By type, each case here ends with the account-data allowances, whatever the sheet had and
  // whether the body failed; as it was, the sheet ends with its own allowances or unprotected.
  const Case kCases[] = {
      {"by type, body runs through", true, own, false, data_sheet},
      {"by type, body fails", true, own, true, data_sheet},
      {"by type, unprotected before", true, std::nullopt, false, data_sheet},
      {"as it was, body runs through", false, own, false, own},
      {"as it was, body fails", false, own, true, own},
      {"as it was, unprotected before, body fails", false, std::nullopt, true, std::nullopt},
  };
  auto ws = Sheet(1);
  for (const auto& c : kCases) {
    if (ws->ProtectContents()) ws->Unprotect("");
    if (c.before) ws->Protect("", *c.before);
    bool unprotected_inside = false;
    // The body records whether the sheet was unprotected while it ran, writes a cell, and may
    // raise its own error.
    auto body = [&] {
      unprotected_inside = !ws->ProtectContents();
      ws->Cells(1, 1).SetValue(platform::Variant(1.0));
      if (c.body_fails) Raise(kErrOverflow, "the body's own error");
    };
    // Only AccountsError is caught: the body's error must arrive with its number and description
    // intact.
    try {
      if (c.by_type) {
        WithSheetUnprotected(ws, shtAccountData, body);
      } else {
        WithSheetUnprotected(ws, body);
      }
      EXPECT_FALSE(c.body_fails) << c.label << ": the body's error was lost";
    } catch (const AccountsError& e) {
      EXPECT_TRUE(c.body_fails) << c.label;
      EXPECT_EQ(e.Number(), kErrOverflow) << c.label;
      EXPECT_EQ(e.Description(), "the body's own error") << c.label;
    }
    EXPECT_TRUE(unprotected_inside) << c.label;
    EXPECT_EQ(ws->ProtectContents(), c.after.has_value()) << c.label;
    if (c.after) {
      EXPECT_EQ(ws->Protection(), *c.after) << c.label;
    }
  }
}

TEST_F(SheetProtectionTest, SavedSelectionComesBackOnItsSheet) {
  auto ws1 = Sheet(1);
  auto ws2 = Sheet(2);
  ws1->Activate();
  // Area{2, 2, 4, 3} is rows 2 to 4 and columns 2 to 3, which the record stores as "$B$2:$C$4".
  ws1->SetSelection({Area{2, 2, 4, 3}});
  TSavedSelection rec;
  SaveSelection(rec);
  ASSERT_TRUE(rec.bValid);
  EXPECT_EQ(rec.sAddress, "$B$2:$C$4");
  // Changing the selection and the active sheet shows that the restore both activates ws1 again
  // and selects the stored range.
  ws1->SetSelection({Area::Cell(9, 9)});
  ws2->Activate();
  RestoreSelection(rec);
  EXPECT_EQ(book_->ActiveSheet(), ws1);
  EXPECT_EQ(ws1->SelectionAreas(), (std::vector<Area>{Area{2, 2, 4, 3}}));
  EXPECT_FALSE(rec.bValid);
  EXPECT_EQ(rec.wksSheet, nullptr);
}

TEST_F(SheetProtectionTest, AShapeSelectionStoresNothingAndRestoresNothing) {
  auto ws1 = Sheet(1);
  ws1->SetSelection({Area::Cell(5, 5)});
  // With shape_selected the host reports no range selection, so nothing is stored and the restore
  // leaves Sheet(2) active.
  app_.shape_selected = true;
  TSavedSelection rec;
  SaveSelection(rec);
  EXPECT_FALSE(rec.bValid);
  app_.shape_selected = false;
  Sheet(2)->Activate();
  RestoreSelection(rec);
  EXPECT_EQ(book_->ActiveSheet(), Sheet(2));
}

TEST_F(SheetProtectionTest, SheetSelectionActivatesTheSheetAndComesBackToThePreviousOne) {
  auto ws1 = Sheet(1);
  auto ws3 = Sheet(3);
  ws1->Activate();
  // Area::Cell(7, 1) is row 7, column 1, stored as "$A$7"; it is set while ws1 is active, so
  // SaveSheetSelection must read ws3's selection after activating it.
  ws3->SetSelection({Area::Cell(7, 1)});
  TSavedSelection rec;
  SaveSheetSelection(rec, ws3);
  EXPECT_EQ(book_->ActiveSheet(), ws3);
  EXPECT_EQ(rec.objPrevSheet, ws1);
  EXPECT_EQ(rec.sAddress, "$A$7");
  ws3->SetSelection({Area::Cell(1, 1)});
  RestoreSheetSelection(rec);
  EXPECT_EQ(ws3->SelectionAreas(), (std::vector<Area>{Area::Cell(7, 1)}));
  EXPECT_EQ(book_->ActiveSheet(), ws1);
  EXPECT_EQ(rec.objPrevSheet, ws1) << "the previous sheet stays in the record";

  // Without a stored selection the previous sheet is still activated again.
  TSavedSelection none;
  // objPrevSheet alone is enough for RestoreSheetSelection to activate ws3.
  none.objPrevSheet = ws3;
  RestoreSheetSelection(none);
  EXPECT_EQ(book_->ActiveSheet(), ws3);
}

// Exit sections call these with whatever is left; a sheet or book that is gone must fail
// the step as the host would (error 91, which the exit section ignores), never the process.
TEST_F(SheetProtectionTest, AMissingSheetRaisesObjectNotSet) {
  struct Case {
    const char* label;
    std::function<void()> call;
  };
  // Each call meets a null sheet or a book without a technical sheet, and must raise
  // kErrObjectNotSet as an AccountsError.
  const Case kCases[] = {
      {"protect by type, no sheet", [] { ProtectSheetByType(nullptr, shtAccounts); }},
      {"activate, no sheet", [this] { ActivateSheet(app_, nullptr); }},
      {"scroll, no sheet", [] { ScrollRowIntoView(nullptr, 5); }},
      {"ID counter, no technical sheet", [] { SetTechIDCounter(3, 40000); }},
      {"ID counter read, no technical sheet", [] { lGetTechIDCounter(40000); }},
  };
  for (const auto& c : kCases) {
    try {
      c.call();
      // Reached only when the call returns normally, which fails the case.
      ADD_FAILURE() << c.label << ": no error";
    } catch (const AccountsError& e) {
      EXPECT_EQ(e.Number(), kErrObjectNotSet) << c.label;
    }
  }
}

}  // namespace
}  // namespace velmora
