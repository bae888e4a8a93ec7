// The property test's check of a Save Back, on a book from the real template: an edit
// typed on a Breakdown and saved back is found in its transaction's row on the sheet the
// transaction's account has now, even when the account was given another data sheet after
// the Breakdown was built; an edit whose transaction the book no longer holds, or whose
// row holds another value, is a failure. An edit the user declined to save back is no
// longer followed, and only on the sheet whose question was answered No.
#include "testing/breakdown_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "book/account_sheets.h"
#include "book/accounts_sheet.h"
#include "breakdown/breakdown_layout.h"
#include "breakdown/entry_points.h"
#include "budgets/category_table.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "testing/subsystem_fixture.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::Variant;

constexpr long kJan = 24000 + 26 * 12;  // January 2026

enum AfterSaveBack {
  kLeft,         // the book is left as the Save Back wrote it
  kIDCleared,    // the transaction's ID cell is emptied: the book no longer holds it
  kOverwritten,  // the edited cell is typed over in the book
};

struct CheckCase {
  const char* label;
  const char* account;    // "Visa" or "<Adj>": whose row on the Breakdown is edited
  const char* new_sheet;  // the data sheet Visa is given after the Breakdown; null: none
  AfterSaveBack after;
  const char* failure;  // what the check's one failure says; "" for none
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.label; }

const CheckCase kCases[] = {
    {"a row of the data sheet the Breakdown showed", "Visa", nullptr, kLeft, ""},
    {"a row of the data sheet the account was given since", "Visa", "Card", kLeft, ""},
    {"an adjustment side", "<Adj>", nullptr, kLeft, ""},
    {"a transaction gone from the book", "Visa", nullptr, kIDCleared, "is not in the book"},
    {"a transaction gone from the account's new data sheet", "Visa", "Card", kIDCleared, "is not in the book"},
    {"another value on the account's new data sheet", "Visa", "Card", kOverwritten, "the book holds 'typed over'"},
};

// Visa: Rent -25, Food -10 (January); Adjustments: Food/Rent 5. The Breakdown lists the
// Rent figure: the Visa row and the adjustment's Rent side.
class BreakdownBookTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    calc_support::SetTimeRange(*book_, kJan, kJan);
    calc_support::AddAccounts({"Visa"});
    calc_support::AppendRows(calc_support::DataSheet("Visa"), {{kJan, "Rent", -25.0}, {kJan, "Food", -10.0}});
    calc_support::AppendAdjustments({{kJan, "Food", "Rent", 5.0}});
    auto categories = NewCollection<CISCategory>();
    categories->Add(calc_support::NewCategory("Rent", rtItem));
    categories->Add(calc_support::NewCategory("Food", rtItem));
    categories->Add(calc_support::NewCategory("Unallocated", rtUnallocated));
    ASSERT_TRUE(bBUWriteISCategories(categories, 0)) << PendingError().sDescription;
    ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
    ASSERT_NO_FATAL_FAILURE(ws_ = BuildBreakdown("Rent"));
    wkb_ = ws_->Parent();
    ASSERT_NE(wkb_, book_);
    ASSERT_TRUE(bBDReadSheetParams(ws_, p_)) << PendingError().sDescription;
  }

  // Runs the Breakdown command on the category's row of the Income Statement; returns the
  // sheet it made.
  std::shared_ptr<platform::Worksheet> BuildBreakdown(const std::string& sCategory) {
    TISSheetParams p;
    EXPECT_TRUE(bISReadSheetParams(p));
    long lRow = p.lRowHeader + 1;
    while (lRow < p.lRowUnallocated && gwksIncStat->Cells(lRow, p.lColCategories).Text() != sCategory) ++lRow;
    EXPECT_EQ(gwksIncStat->Cells(lRow, p.lColCategories).Text(), sCategory);
    ActivateSheet(*gxlApp, gwksIncStat);
    gwksIncStat->Cells(lRow, p.lColBeforePeriods).Select();
    long lAction = shtIncomeStatement;
    EP_Breakdown(lAction);
    return ActiveSheetOf(*gxlApp);
  }

  // The Breakdown row of the account's transaction, on the sheet the fixture built or on `ws`.
  long Row(const std::string& sAccount, const std::shared_ptr<platform::Worksheet>& ws = nullptr) {
    const auto& on = ws ? ws : ws_;
    TBDSheetParams p;
    EXPECT_TRUE(bBDReadSheetParams(on, p)) << PendingError().sDescription;
    for (long r = p.lHeaderRow + 1; r <= p.lLastRow; ++r)
      if (on->Cells(r, p.lAccNameColumn).Text() == sAccount) return r;
    ADD_FAILURE() << "no row of " << sAccount << " on " << on->Name();
    return 0;
  }

  // What Edit Accounts does when the user types another data sheet name for the account.
  void GiveAnotherDataSheet(const std::string& sAccount, const std::string& sSheet) {
    CollectionPtr<CAccount> accounts;
    ASSERT_TRUE(bACReadAccounts(accounts)) << PendingError().sDescription;
    const long k = lACFindAccount(sAccount, accounts);
    ASSERT_GT(k, 0);
    auto changes = std::make_shared<CAccount>();
    changes->Copy(*accounts->Item(k));
    changes->sRelSheet = sSheet;
    std::string sMessage;
    bool bRetry = false;
    ASSERT_EQ(enACCreateRenameAccountSheet(false, accounts, k, changes, sMessage, bRetry), rcDone);
    accounts->Item(k)->sRelSheet = sSheet;
    ASSERT_TRUE(bACWriteAccounts(accounts)) << PendingError().sDescription;
  }

  // Sets a cell of the transaction's row on the Visa account's data sheet, whatever its name.
  void SetVisaCell(const std::string& sID, long TASSheetParams::*column, const Variant& v) {
    CollectionPtr<CAccount> accounts;
    ASSERT_TRUE(bACReadAccounts(accounts)) << PendingError().sDescription;
    auto ws = book_->GetWorksheet(accounts->Item(lACFindAccount("Visa", accounts))->sRelSheet);
    TASSheetParams p;
    ASSERT_TRUE(bASReadSheetParams(ws, p));
    ws->Unprotect("");
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r)
      if (ws->Cells(r, p.lColID).Text() == sID) ws->Cells(r, p.*column).SetValue(v);
    ProtectSheetByType(ws, shtAccountData);
  }

  // Runs the Save Back command on the Breakdown, each sheet of it with one changed row,
  // answering their questions in turn; returns the user's transcript as the property
  // test's random user keeps it.
  std::vector<std::string> SaveBackAnswering(const std::vector<int>& answers) {
    const std::string sQuestion =
        "The selected transaction has been changed.\r\nDo you want to save the changes back to '" + book_->Name() +
        "'?";
    std::vector<std::string> shown;
    for (int lAnswer : answers) {
      Ui().ExpectMsgBox(sQuestion, lAnswer);
      shown.push_back(fmt::format("MsgBox \"{}\" -> {}", sQuestion, platform::AnswerName(lAnswer)));
    }
    bool bCancel = false;
    EP_BDSaveBreakdown(wkb_, 2, bCancel);
    Ui().Finish();
    return shown;
  }

  std::shared_ptr<platform::Workbook> book_, wkb_;
  std::shared_ptr<platform::Worksheet> ws_;
  TBDSheetParams p_;
};

class BreakdownEditsTest : public BreakdownBookTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BreakdownEditsTest, ASavedBackEditIsLookedForOnItsAccountsSheetAndAMissingOneFails) {
  const CheckCase& c = GetParam();
  const bool bAdjustment = c.account == std::string("<Adj>");
  const long lRow = Row(c.account);
  const std::string sID = ws_->Cells(lRow, p_.lIDColumn).Text();
  BreakdownEdits edits;
  const auto before = BreakdownEdits::Take(*wkb_);
  ws_->Cells(lRow, bAdjustment ? p_.lDescriptionColumn : p_.lCommentsColumn).SetValue(Variant("typed"));
  edits.Track(before, *wkb_);
  if (c.new_sheet) {
    ASSERT_NO_FATAL_FAILURE(GiveAnotherDataSheet("Visa", c.new_sheet));
  }

  edits.Prepare(*wkb_);
  const std::vector<std::string> shown = SaveBackAnswering({platform::kVbYes});
  if (c.after == kIDCleared) SetVisaCell(sID, &TASSheetParams::lColID, Variant());
  if (c.after == kOverwritten) SetVisaCell(sID, &TASSheetParams::lColComments, Variant("typed over"));

  std::vector<std::string> failures;
  edits.Check(*book_, shown, failures);
  if (*c.failure == '\0') {
    EXPECT_EQ(failures, std::vector<std::string>{});
  } else {
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
  }
}

using DeclinedEditsTest = BreakdownEditsTest;

// Save Back answered No marks the Breakdown saved: closing it then asks nothing and writes
// nothing, as the user chose. The declined edit is no longer followed, so the close is no
// failure.
TEST_F(DeclinedEditsTest, AnEditTheUserDeclinedIsNoLongerFollowed) {
  const long lRow = Row("Visa");
  BreakdownEdits edits;
  const auto before = BreakdownEdits::Take(*wkb_);
  ws_->Cells(lRow, p_.lCommentsColumn).SetValue(Variant("typed"));
  edits.Track(before, *wkb_);

  edits.Prepare(*wkb_);
  const std::vector<std::string> shown = SaveBackAnswering({platform::kVbNo});
  EXPECT_TRUE(wkb_->Saved());
  std::vector<std::string> failures;
  edits.Check(*book_, shown, failures);
  EXPECT_EQ(failures, std::vector<std::string>{});

  // The close of the Breakdown marked saved: no question, nothing written.
  edits.Prepare(*wkb_);
  edits.Check(*book_, {}, failures);
  EXPECT_EQ(failures, std::vector<std::string>{});
}

// Two sheets of one Breakdown, asked about in the order of the sheets: Rent, then Food.
struct TwoSheetsCase {
  const char* label;
  int rent_answer, food_answer;
};

void PrintTo(const TwoSheetsCase& c, std::ostream* os) { *os << c.label; }

const TwoSheetsCase kTwoSheetsCases[] = {
    {"the first sheet declined", platform::kVbNo, platform::kVbYes},
    {"the second sheet declined", platform::kVbYes, platform::kVbNo},
};

class TwoSheetsTest : public BreakdownBookTest, public ::testing::WithParamInterface<TwoSheetsCase> {};

// A No declines only its own sheet's edits: the edit of the sheet answered Yes is still
// looked for in the book, and is a failure when the book holds another value; the declined
// one, which the book does not hold either, is none.
TEST_P(TwoSheetsTest, OnlyTheSheetAnsweredNoIsNoLongerFollowed) {
  const TwoSheetsCase& c = GetParam();
  std::shared_ptr<platform::Worksheet> wsFood;
  ASSERT_NO_FATAL_FAILURE(wsFood = BuildBreakdown("Food"));
  ASSERT_EQ(wsFood->Parent(), wkb_);
  const auto sheets = wkb_->Worksheets();
  ASSERT_LT(std::find(sheets.begin(), sheets.end(), ws_), std::find(sheets.begin(), sheets.end(), wsFood));
  TBDSheetParams pFood;
  ASSERT_TRUE(bBDReadSheetParams(wsFood, pFood)) << PendingError().sDescription;
  const long lRentRow = Row("Visa"), lFoodRow = Row("Visa", wsFood);
  BreakdownEdits edits;
  const auto before = BreakdownEdits::Take(*wkb_);
  ws_->Cells(lRentRow, p_.lCommentsColumn).SetValue(Variant("typed on Rent"));
  wsFood->Cells(lFoodRow, pFood.lCommentsColumn).SetValue(Variant("typed on Food"));
  edits.Track(before, *wkb_);

  edits.Prepare(*wkb_);
  const std::vector<std::string> shown = SaveBackAnswering({c.rent_answer, c.food_answer});
  const bool bRentSaved = c.rent_answer == platform::kVbYes;
  const auto& wsSaved = bRentSaved ? ws_ : wsFood;
  const std::string sSavedID =
      bRentSaved ? ws_->Cells(lRentRow, p_.lIDColumn).Text() : wsFood->Cells(lFoodRow, pFood.lIDColumn).Text();
  SetVisaCell(sSavedID, &TASSheetParams::lColComments, Variant("typed over"));

  std::vector<std::string> failures;
  edits.Check(*book_, shown, failures);
  ASSERT_EQ(failures.size(), 1u) << ::testing::PrintToString(failures);
  EXPECT_NE(failures[0].find("of '" + wsSaved->Name() + "' was not named, and the book holds 'typed over'"),
            std::string::npos)
      << failures[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoSheetsTest, ::testing::ValuesIn(kTwoSheetsCases),
                         [](const ::testing::TestParamInfo<TwoSheetsCase>& info) {
                           std::string s;
                           for (char ch : std::string(info.param.label)) s += std::isalnum(ch) ? ch : '_';
                           return s;
                         });

INSTANTIATE_TEST_SUITE_P(Cases, BreakdownEditsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                           std::string s;
                           for (char ch : std::string(info.param.label)) s += std::isalnum(ch) ? ch : '_';
                           return s;
                         });

}  // namespace
}  // namespace velmora
