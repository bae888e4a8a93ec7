#include "book/account_sheets.h"

#include "book/account_test_support.h"
#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "foundation/error_handler.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::SheetVisibility;

constexpr int kAnswerOK = 1;
constexpr int kAnswerCancel = 2;

class AccountSheetsTest : public AccountsTest {
 protected:
  long Actions() { return UndoState().mcolActions ? UndoState().mcolActions->Count() : 0; }
  long LastAction() { return UndoState().mcolActions->Item(Actions())->enType; }
};

TEST_F(AccountSheetsTest, NewDataSheetsStandInListOrder) {
  UNStartRecording("EP_Test", "Nothing");
  auto active = book_->ActiveSheet();
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bank", "Bank"));
  auto bank = book_->GetWorksheet("Bank");
  // The only account's sheet follows the rightmost of the three overview sheets.
  EXPECT_EQ(bank->Index(), Sheet("wksIncomeStatement")->Index() + 1);
  EXPECT_EQ(bank->TabColorIndex(), 35);
  EXPECT_EQ(bank->Visible(), SheetVisibility::Visible);
  EXPECT_EQ(book_->ActiveSheet(), active);
  EXPECT_EQ(LastAction(), uaNewSheet);
  EXPECT_EQ(Sheet("wksDataTemplate")->Visible(), SheetVisibility::VeryHidden);

  AddWithSheet(list, Account("Card", "Card"));
  EXPECT_EQ(book_->GetWorksheet("Card")->Index(), bank->Index() + 1);

  // A new first account's sheet goes before the first account's.
  auto first = Account("First", "");
  list->AddBefore(1, first);
  auto changes = Account("First", "First");
  std::string sMessage;
  bool bRetry = false;
  ASSERT_EQ(enACCreateRenameAccountSheet(true, list, 1, changes, sMessage, bRetry), rcDone);
  EXPECT_EQ(book_->GetWorksheet("First")->Index(), bank->Index() - 1);
  EXPECT_EQ(sMessage, "");
}

TEST_F(AccountSheetsTest, NamesAreTakenOverRenamedOrRefused) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bank", "Bank"));
  AddWithSheet(list, Account("Old", "Old"));
  AddWithSheet(list, Account("Old2", "Old2"));
  list->Remove(3);
  list->Remove(2);  // their data sheets stay behind, one of them hidden
  book_->GetWorksheet("Old")->SetVisible(SheetVisibility::Hidden);
  // A sheet of the user's under the name a fresh copy gets is neither deleted nor taken.
  auto users = book_->AddWorksheet(nullptr, book_->GetWorksheet("Bank"));
  users->SetName("Template (2)");
  list->Add(Account("Lost", "Gone"));  // its data sheet was deleted

  struct Case {
    const char* label;
    bool bNew;
    long lIndex;  // the account; 0: a new one appended
    const char* wanted;
    int answer;  // 0: no prompt
    ResultCode result;
    bool retry;
    const char* message;
    int new_sheets;
    long last_action;  // -1: none recorded
  } const kCases[] = {
      {"takes over an account data sheet", true, 0, "Old", 0, rcDone, false,
       "A sheet named 'Old' has been reassociated with account 'New'.", 0, -1},
      {"refuses a sheet of another kind, cancelled", true, 0, "Income Statement", kAnswerCancel, rcCancelled, false, "",
       0, -1},
      {"refuses the template data sheet's name, retried", true, 0, "Template", kAnswerOK, rcDone, true, "", 0, -1},
      {"refuses a name the host refuses", true, 0, "a:b", kAnswerOK, rcDone, true, "", 0, -1},
      {"renames in letter case", false, 1, "bank", 0, rcDone, false, "", 0, uaSheetRename},
      {"takes over silently when editing", false, 2, "Old2", 0, rcDone, false, "", 0, -1},
      {"creates the sheet an edited account lost", false, 2, "Fresh", 0, rcDone, false, "", 1, uaNewSheet},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    UNStartRecording("EP_Test", "Nothing");
    const int sheets_before = book_->WorksheetCount();
    auto accounts = NewCollection<CAccount>();
    for (const auto& a : *list) accounts->Add(std::make_shared<CAccount>(*a));
    long lIndex = c.lIndex;
    if (lIndex == 0) {
      accounts->Add(Account("New", ""));
      lIndex = accounts->Count();
    }
    if (c.lIndex == 2) accounts->Item(2)->sRelSheet = "Gone";
    auto changes = Account(accounts->Item(lIndex)->sName == "" ? "New" : accounts->Item(lIndex)->sName, c.wanted);
    if (c.answer != 0) {
      Ui().ExpectMsgBox(
          std::string("Data sheet name '") + c.wanted + "' is not valid. Please enter another sheet name.", c.answer);
    }
    std::string sMessage;
    bool bRetry = false;
    EXPECT_EQ(enACCreateRenameAccountSheet(c.bNew, accounts, lIndex, changes, sMessage, bRetry), c.result);
    EXPECT_EQ(bRetry, c.retry);
    EXPECT_EQ(sMessage, c.message);
    EXPECT_EQ(book_->WorksheetCount(), sheets_before + c.new_sheets);
    EXPECT_TRUE(book_->FindWorksheet("Template (2)"));
    EXPECT_EQ(Actions() == 0 ? -1 : LastAction(), c.last_action);
    if (c.result == rcDone && !c.retry) {
      auto ws = book_->GetWorksheet(c.wanted);
      EXPECT_EQ(ws->Name(), c.wanted);
      EXPECT_EQ(ws->Visible(), SheetVisibility::Visible);
      EXPECT_EQ(ws->TabColorIndex(), 35);
    }
  }
}

// An array formula another program wrote on the data sheet, which the model cannot read,
// names no sheet: renaming the sheet changes nothing it reads, and goes ahead.
TEST_F(AccountSheetsTest, ADataSheetHoldingAnUnreadArrayIsRenamed) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Current", "Current"));
  auto ws = book_->GetWorksheet("Current");
  PutUnreadArray(*ws, 1, 30, 2, "SUM(Table1[Amount])");
  UNStartRecording("EP_Test", "Nothing");
  std::string sMessage;
  bool bRetry = false;
  EXPECT_EQ(enACCreateRenameAccountSheet(false, list, 1, Account("Current", "Main"), sMessage, bRetry), rcDone);
  EXPECT_FALSE(bRetry);
  EXPECT_EQ(ws->Name(), "Main");
  EXPECT_EQ(LastAction(), uaSheetRename);
  EXPECT_EQ(ws->GetRange("AD2").Formula(), platform::Variant("=SUM(Table1[Amount])"));
}

TEST_F(AccountSheetsTest, AFailedCopyLeavesTheTemplateHidden) {
  book_->Protect("", true);
  auto list = NewCollection<CAccount>();
  list->Add(Account("Bank", ""));
  const int sheets_before = book_->WorksheetCount();
  std::string sMessage;
  bool bRetry = false;
  EXPECT_EQ(enACCreateRenameAccountSheet(true, list, 1, Account("Bank", "Bank"), sMessage, bRetry), rcError);
  EXPECT_EQ(book_->WorksheetCount(), sheets_before);
  EXPECT_EQ(Sheet("wksDataTemplate")->Visible(), SheetVisibility::VeryHidden);
  EXPECT_NE(PendingError().sDescription, "");
  ClearPendingError();
}

TEST_F(AccountSheetsTest, UndoPutsBackTheListTheSheetsAndTheirOrder) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bank", "Bank", atBanking, "0123"));
  AddWithSheet(list, Account("Cash", "Cash", atManual));
  AddWithSheet(list, Account("Card", "Card", atCreditCard));
  ASSERT_TRUE(bACWriteAccounts(list));
  ASSERT_TRUE(bBSWriteAccounts(list));
  Sheet("wksAccounts")->Activate();
  const auto before = platform::WorkbookSnapshot::Take(*book_);

  UNStartRecording("EP_Test", "Nothing");
  UNRecordAccounts(*list, Sheet("wksAccounts"));
  auto changed = NewCollection<CAccount>();
  changed->Add(list->Item(3));
  changed->Add(list->Item(1));
  changed->Item(2)->sName = "Bank renamed";
  ASSERT_TRUE(bACSortAccountSheets(changed));
  ASSERT_TRUE(bACWriteAccounts(changed));
  ASSERT_TRUE(bBSWriteAccounts(changed));
  EXPECT_LT(book_->GetWorksheet("Card")->Index(), book_->GetWorksheet("Bank")->Index());
  UNFinishRecording("EP_Test", "Test");

  EP_UNUndo(true);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
