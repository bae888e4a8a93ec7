// The account commands on a book from the real template with three accounts: each runs
// through its dialog or question, the book is checked, and the host's Undo must bring
// back the book exactly as it was before the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "book/account_test_support.h"
#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "book/entry_points.h"
#include "foundation/application_host.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "income/services.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"
#include "transactions/services.h"

namespace velmora {
namespace {

class AccountCommandsTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    auto list = NewCollection<CAccount>();
    AddWithSheet(list, Account("Savings", "_Savings", atBanking, "123", "40-11"));
    AddWithSheet(list, Account("Visa", "_Visa", atCreditCard));
    AddWithSheet(list, Account("Cash", "_Cash", atManual));
    ASSERT_TRUE(bACWriteAccounts(list));
    ASSERT_TRUE(bBSWriteAccounts(list));
    accounts_ = Sheet("wksAccounts");
    balance_ = Sheet("wksBalanceSheet");
    accounts_->Activate();
  }

  // "name|sheet|type" per account, as the Accounts sheet lists them.
  std::vector<std::string> List() {
    CollectionPtr<CAccount> list;
    EXPECT_TRUE(bACReadAccounts(list));
    std::vector<std::string> out;
    for (const auto& a : *list) out.push_back(a->sName + "|" + a->sRelSheet + "|" + a->sType());
    return out;
  }

  // The account names down the Balance Sheet's account column.
  std::vector<std::string> BalanceNames() {
    TBSSheetParams p;
    EXPECT_TRUE(bBSReadSheetParams(p));
    std::vector<std::string> out;
    if (p.bEmpty) return out;
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r) {
      out.push_back(balance_->Cells(static_cast<int>(r), static_cast<int>(p.lColAccount)).Text());
    }
    return out;
  }

  // Activates the sheet as the user does, so that the add-in knows which table is in front.
  void Select(const std::shared_ptr<platform::Worksheet>& ws, const std::string& address) {
    App().Activate(*ws);
    ws->GetRange(address).Select();
  }

  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }

  std::shared_ptr<platform::Worksheet> accounts_;
  std::shared_ptr<platform::Worksheet> balance_;
};

TEST_F(AccountCommandsTest, AddingPlacesTheAccountByTheActiveCellAndUndoRemovesIt) {
  // The new sheet's header is written and recorded; its undo belongs to the transaction
  // sheets, and the sheet goes with the undo anyway.
  RegisterRollback(uaAccountHeader, [](CAction&, TRollbackState&) {});
  struct Case {
    const char* cell;
    std::vector<std::string> list;
  };
  const Case kCases[] = {
      {"B4", {"Savings|_Savings|Banking", "Visa|_Visa|Credit card", "Cash|_Cash|Manual", "Holiday|_Holiday|Banking"}},
      {"B90", {"Savings|_Savings|Banking", "Visa|_Visa|Credit card", "Cash|_Cash|Manual", "Holiday|_Holiday|Banking"}},
      {"C5", {"Holiday|_Holiday|Banking", "Savings|_Savings|Banking", "Visa|_Visa|Credit card", "Cash|_Cash|Manual"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cell);
    Select(accounts_, c.cell);
    const auto before = Snapshot();
    Ui().ExpectDialog("Add New Account").SetText("txtName", "Holiday").Focus("txtRelSheet").Click("cmdOK");
    EP_ACEditAccounts(true);
    Ui().Finish();
    EXPECT_EQ(List(), c.list);
    EXPECT_EQ(BalanceNames().size(), 4u);
    ASSERT_TRUE(book_->FindWorksheet("_Holiday"));
    EXPECT_EQ(accounts_->Cells(5, 2).Style(), "TableCell") << "a first row takes no header formats";
    EXPECT_EQ(App().UndoCaption(), "&Undo Add Account");
    User().Undo();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
  RegisterRollback(uaAccountHeader, {});
}

// A failure after the first change keeps what was done, and the Undo entry takes it back.
TEST_F(AccountCommandsTest, AnAddThatFailsPartWayIsCoveredByItsUndoEntry) {
  RegisterRollback(uaAccountHeader, [](CAction&, TRollbackState&) {});
  gIncomeServices.bISAddNewAccount = [](const CollectionPtr<CAccount>&, long) -> bool {
    Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
  };
  Select(accounts_, "B90");
  const auto before = Snapshot();
  Ui().ExpectDialog("Add New Account")
      .SetText("txtName", "Holiday")
      .Focus("txtRelSheet")
      .Click("cmdOK")
      .ExpectMsgBoxContaining("Invalid procedure call or argument");
  EP_ACEditAccounts(true);
  Ui().Finish();
  EXPECT_EQ(List().size(), 4u);
  EXPECT_EQ(App().UndoCaption(), "&Undo Add Account");
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  RegisterRollback(uaAccountHeader, {});
}

TEST_F(AccountCommandsTest, ARefusedSheetNameReopensTheDialogOnTheSheetBox) {
  RegisterRollback(uaAccountHeader, [](CAction&, TRollbackState&) {});
  Select(accounts_, "B90");
  Ui().ExpectDialog("Add New Account")
      .SetText("txtName", "Holiday")
      .SetText("txtRelSheet", "a:b")
      .Click("cmdOK")
      .ExpectMsgBox("Data sheet name 'a:b' is not valid. Please enter another sheet name.", platform::kVbOK)
      .ExpectDialog("Add New Account")
      .Inspect([](platform::Form& f) {
        EXPECT_EQ(f.ActiveControl()->Name(), "txtRelSheet");
        EXPECT_EQ(f.ControlAs<platform::TextBox>("txtRelSheet").SelLength(), 3);
      })
      .SetText("txtRelSheet", "Hol")
      .Click("cmdOK");
  EP_ACEditAccounts(true);
  Ui().Finish();
  EXPECT_EQ(List().back(), "Holiday|Hol|Banking");
  EXPECT_FALSE(book_->FindWorksheet("Template (2)"));

  // Cancel at the prompt ends the command as a cancel.
  const auto before = Snapshot();
  Ui().ExpectDialog("Add New Account")
      .SetText("txtName", "Trip")
      .SetText("txtRelSheet", "[x]")
      .Click("cmdOK")
      .ExpectMsgBox("Data sheet name '[x]' is not valid. Please enter another sheet name.", platform::kVbCancel);
  EP_ACEditAccounts(true);
  Ui().Finish();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  RegisterRollback(uaAccountHeader, {});
}

TEST_F(AccountCommandsTest, CancellingAnAddLeavesTheBookAndTheUndoEntry) {
  Select(accounts_, "B6");
  const auto before = Snapshot();
  const std::string caption = App().UndoCaption();
  Ui().ExpectDialog("Add New Account").SetText("txtName", "Holiday").Click("cmdCancel");
  EP_ACEditAccounts(true);
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  EXPECT_EQ(App().UndoCaption(), caption);
}

// The selection, the protection and the result message come before the dialog is
// unloaded: a handler of the dialog's unloading finds the command's end in place.
TEST_F(AccountCommandsTest, TheDialogIsUnloadedAfterTheSelectionProtectionAndMessage) {
  RegisterRollback(uaAccountHeader, [](CAction&, TRollbackState&) {});
  // Cash leaves the list; its data sheet stays behind for a new account to take over.
  auto list = NewCollection<CAccount>();
  list->Add(Account("Savings", "_Savings", atBanking, "123", "40-11"));
  list->Add(Account("Visa", "_Visa", atCreditCard));
  ASSERT_TRUE(bACWriteAccounts(list));
  ASSERT_TRUE(bBSWriteAccounts(list));
  const std::string message = "A sheet named '_Cash' has been reassociated with account 'Petty'.";
  bool unloaded = false, protected_then = false, message_shown_then = false;
  std::string selected_then;
  Select(accounts_, "B90");
  Ui().ExpectDialog("Add New Account")
      .Inspect([&](platform::Form& f) {
        f.OnUnload = [&](bool&) {
          unloaded = true;
          protected_then = accounts_->ProtectContents();
          selected_then = App().GetSelection().AsRange().Address();
          const auto& shown = Ui().Transcript();
          message_shown_then = std::any_of(shown.begin(), shown.end(),
                                           [&](const platform::ShownItem& item) { return item.text == message; });
        };
      })
      .SetText("txtName", "Petty")
      .SetText("txtRelSheet", "_Cash")
      .Click("cmdOK")
      .ExpectMsgBox(message);
  EP_ACEditAccounts(true);
  Ui().Finish();
  ASSERT_TRUE(unloaded);
  EXPECT_TRUE(protected_then);
  EXPECT_EQ(selected_then, "$A$7") << "the new account's first cell";
  EXPECT_TRUE(message_shown_then);
  RegisterRollback(uaAccountHeader, {});
}

// Each edited account keeps its own former values for the undo of its data sheet header,
// so that every header goes back to its own name and type.
TEST_F(AccountCommandsTest, EditingSeveralAccountsRecordsEachHeaderApart) {
  std::vector<std::string> headers;
  gTransactionServices.ASWriteAccountHeader = [&](const WorksheetPtr& ws, const std::string& name,
                                                  const std::string& type) {
    headers.push_back(ws->Name() + ":" + name + ":" + type);
  };
  Select(accounts_, "B5:B6");
  Ui().ExpectDialog("Edit/Move Accounts").Select("cboType", "Manual").Click("cmdOK");
  EP_ACEditAccounts(false);
  EXPECT_EQ(List(), (std::vector<std::string>{"Savings|_Savings|Manual", "Visa|_Visa|Manual", "Cash|_Cash|Manual"}));
  EXPECT_EQ(headers, (std::vector<std::string>{"_Savings:Savings:Manual", "_Visa:Visa:Manual"}));
  std::vector<std::string> recorded;
  for (const auto& action : *UndoState().mcolActions) {
    if (action->enType != uaAccountHeader) continue;
    const auto& old = std::get<std::shared_ptr<CAccount>>(action->objObject);
    recorded.push_back(action->wksSheet->Name() + ":" + old->sName + ":" + old->sType());
  }
  EXPECT_EQ(recorded, (std::vector<std::string>{"_Savings:Savings:Banking", "_Visa:Visa:Credit card"}));
}

TEST_F(AccountCommandsTest, EditingACommentIsUndoneOnBothSheets) {
  Select(balance_, "B6");
  const auto before = Snapshot();
  Ui().ExpectDialog("Edit/Move Accounts").SetText("txtComment", "=joint").Click("cmdOK");
  EP_ACEditAccounts(false);
  CollectionPtr<CAccount> list;
  ASSERT_TRUE(bACReadAccounts(list));
  EXPECT_EQ(list->Item(2)->sComment, "=joint");
  EXPECT_EQ(App().UndoCaption(), "&Undo Edit Accounts");
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

TEST_F(AccountCommandsTest, EditingWithoutASelectedAccountKeepsThePreviousUndoEntry) {
  Select(accounts_, "B6");
  Ui().ExpectDialog("Edit/Move Accounts").SetText("txtComment", "joint").Click("cmdOK");
  EP_ACEditAccounts(false);
  Ui().Finish();
  Select(accounts_, "B4");
  const auto before = Snapshot();
  Ui().ExpectMsgBox("No accounts selected.");
  EP_ACEditAccounts(false);
  Ui().Finish();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  User().Undo();
  CollectionPtr<CAccount> list;
  ASSERT_TRUE(bACReadAccounts(list));
  EXPECT_EQ(list->Item(2)->sComment, "") << "the Undo entry still undoes the edit";
}

TEST_F(AccountCommandsTest, MovingReordersBothSheetsAndTheDataSheetsKeepingAPendingCopy) {
  for (auto table : {accounts_, balance_}) {
    SCOPED_TRACE(table->Name());
    Select(table, "B7");
    const auto before = Snapshot();
    gxlApp->MarkForPaste(balance_->GetRange("H2"), xlCopy);
    Ui().ExpectDialog("Edit/Move Accounts").Click("cmdUp").Click("cmdUp").Click("cmdOK");
    EP_ACEditAccounts(false);
    Ui().Finish();
    EXPECT_EQ(List(),
              (std::vector<std::string>{"Cash|_Cash|Manual", "Savings|_Savings|Banking", "Visa|_Visa|Credit card"}));
    EXPECT_EQ(BalanceNames(), (std::vector<std::string>{"Cash", "Savings", "Visa"}));
    EXPECT_LT(book_->GetWorksheet("_Cash")->Index(), book_->GetWorksheet("_Savings")->Index());
    EXPECT_EQ(App().CutCopyMode(), xlCopy) << "the user's copy is still pending";
    User().Undo();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
}

TEST_F(AccountCommandsTest, MovesThenCancelAreRolledBack) {
  Select(accounts_, "B5");
  const auto before = Snapshot();
  Ui().ExpectDialog("Edit/Move Accounts").Click("cmdDown").Click("cmdCancel");
  EP_ACEditAccounts(false);
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

// The new row moved about in the dialog, then Cancel: the row that goes is the new one,
// wherever it now stands, and every existing account keeps its row, its data sheet and its
// names. Confirmed instead, the account stands where it was moved to, and the host's Undo
// gives back the book as it was.
TEST_F(AccountCommandsTest, MovingANewAccountThenCancellingOrUndoingLeavesTheBook) {
  RegisterRollback(uaAccountHeader, [](CAction&, TRollbackState&) {});
  // The Income Statement's account columns are told the new account's position after
  // the moves (the fixture's periods are not broken down, so the columns themselves stay).
  std::string told;
  gIncomeServices.bISAddNewAccount = [&](const CollectionPtr<CAccount>& list, long lPosition) {
    told = list->Item(lPosition)->sName;
    return true;
  };
  struct Case {
    const char* sheet;
    const char* cell;  // where the new row is inserted
    std::vector<const char*> moves;
    size_t at;  // the new account's position after the moves, from 0
  };
  const Case kCases[] = {
      {"Accounts", "B90", {"cmdUp"}, 2},
      {"Accounts", "B90", {"cmdUp", "cmdUp", "cmdDown"}, 2},
      {"Accounts", "B90", {"cmdUp", "cmdUp", "cmdUp"}, 0},
      {"Accounts", "B5", {"cmdDown"}, 1},
      {"Accounts", "B6", {"cmdDown", "cmdDown"}, 3},
      {"Accounts", "B6", {"cmdUp"}, 0},
      {"Balance Sheet", "B90", {"cmdUp"}, 2},
      {"Balance Sheet", "B90", {"cmdUp", "cmdUp", "cmdDown"}, 2},
      {"Balance Sheet", "B5", {"cmdDown"}, 1},
      {"Balance Sheet", "B6", {"cmdUp"}, 0},
      {"Balance Sheet", "B6", {}, 1},
  };
  const std::vector<std::string> kList = {"Savings|_Savings|Banking", "Visa|_Visa|Credit card", "Cash|_Cash|Manual"};
  const std::vector<std::string> kNames = {"Savings", "Visa", "Cash"};
  for (const char* close : {"cmdCancel", "cmdOK"}) {
    for (const Case& c : kCases) {
      std::string moves;
      for (const char* m : c.moves) moves += std::string(" ") + m;
      SCOPED_TRACE(std::string(c.sheet) + " " + c.cell + moves + " " + close);
      Select(std::string(c.sheet) == "Accounts" ? accounts_ : balance_, c.cell);
      const auto before = Snapshot();
      const std::string caption = App().UndoCaption();
      told.clear();
      auto& dialog = Ui().ExpectDialog("Add New Account").SetText("txtName", "Holiday").Focus("txtRelSheet");
      for (const char* m : c.moves) dialog.Click(m);
      dialog.Click(close);
      EP_ACEditAccounts(true);
      Ui().Finish();
      if (std::string(close) == "cmdCancel") {
        EXPECT_EQ(List(), kList);
        EXPECT_EQ(BalanceNames(), kNames);
        EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
        EXPECT_EQ(App().UndoCaption(), caption);
        continue;
      }
      auto list = kList;
      auto names = kNames;
      list.insert(list.begin() + static_cast<long>(c.at), "Holiday|_Holiday|Banking");
      names.insert(names.begin() + static_cast<long>(c.at), "Holiday");
      EXPECT_EQ(List(), list);
      EXPECT_EQ(BalanceNames(), names);
      EXPECT_EQ(told, "Holiday");
      EXPECT_EQ(App().UndoCaption(), "&Undo Add Account");
      User().Undo();
      // The link name of a position beyond the list is left as it is (a later write of
      // the list redefines it).
      auto diffs = platform::Differences(before, Snapshot());
      std::erase_if(diffs, [](const std::string& d) { return d.rfind("name lnkA4:", 0) == 0; });
      EXPECT_EQ(diffs, std::vector<std::string>{});
    }
  }
  RegisterRollback(uaAccountHeader, {});
}

// Moves in the edit dialog followed by Cancel, and moves confirmed then undone by the
// host, give back the book as it was.
TEST_F(AccountCommandsTest, MovesOfSeveralAccountsAreRolledBackOrUndoneExactly) {
  struct Case {
    const char* sheet;
    const char* range;
    std::vector<const char*> moves;
  };
  const Case kCases[] = {
      {"Accounts", "B5", {"cmdDown", "cmdDown", "cmdUp"}},
      {"Accounts", "B7", {"cmdUp", "cmdUp", "cmdDown"}},
      {"Accounts", "B5:B6", {"cmdDown"}},
      {"Balance Sheet", "B6:B7", {"cmdUp"}},
      {"Balance Sheet", "B5", {"cmdDown", "cmdDown"}},
  };
  for (const char* close : {"cmdCancel", "cmdOK"}) {
    for (const Case& c : kCases) {
      std::string moves;
      for (const char* m : c.moves) moves += std::string(" ") + m;
      SCOPED_TRACE(std::string(c.sheet) + " " + c.range + moves + " " + close);
      Select(std::string(c.sheet) == "Accounts" ? accounts_ : balance_, c.range);
      const auto before = Snapshot();
      auto& dialog = Ui().ExpectDialog("Edit/Move Accounts");
      for (const char* m : c.moves) dialog.Click(m);
      dialog.Click(close);
      EP_ACEditAccounts(false);
      Ui().Finish();
      if (std::string(close) == "cmdOK") {
        EXPECT_EQ(App().UndoCaption(), "&Undo Edit Accounts");
        User().Undo();
      }
      EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    }
  }
}

// Moves confirmed with OK leave every account's link as a freshly written list has it:
// the cell shows the text and the hyperlink carries it too. Were the text missing, the
// Undo of the next account command, which writes its recorded list afresh, would bring
// the text back and not give the book back as it was.
TEST_F(AccountCommandsTest, MovedAccountsKeepTheirLinksAsWrittenAndALaterUndoIsExact) {
  // Each link as "sheet!cell=text|address|sub-address|tip|text", in sheet order.
  auto links = [&] {
    std::vector<std::string> out;
    for (const auto& ws : {accounts_, balance_}) {
      std::vector<std::string> sheet;
      for (const platform::Hyperlink& h : ws->Hyperlinks()) {
        const platform::Range cell(ws, h.anchor);
        sheet.push_back(ws->Name() + "!" + cell.Address(false, false) + "=" + cell.Text() + "|" + h.address + "|" +
                        h.sub_address + "|" + h.screen_tip + "|" + h.text_to_display);
      }
      std::sort(sheet.begin(), sheet.end());
      out.insert(out.end(), sheet.begin(), sheet.end());
    }
    return out;
  };
  struct Case {
    const char* sheet;
    const char* range;
    std::vector<const char*> moves;
  };
  const Case kCases[] = {
      {"Accounts", "B5", {"cmdDown"}},    {"Accounts", "B7", {"cmdUp", "cmdUp"}}, {"Accounts", "B5:B6", {"cmdDown"}},
      {"Balance Sheet", "B6", {"cmdUp"}}, {"Balance Sheet", "B6:B7", {"cmdUp"}},
  };
  for (const Case& c : kCases) {
    std::string moves;
    for (const char* m : c.moves) moves += std::string(" ") + m;
    SCOPED_TRACE(std::string(c.sheet) + " " + c.range + moves);
    Select(std::string(c.sheet) == "Accounts" ? accounts_ : balance_, c.range);
    auto& dialog = Ui().ExpectDialog("Edit/Move Accounts");
    for (const char* m : c.moves) dialog.Click(m);
    dialog.Click("cmdOK");
    EP_ACEditAccounts(false);
    Ui().Finish();
    const auto moved = links();

    // A second account command and its Undo.
    const auto after = Snapshot();
    Select(balance_, "B6");
    Ui().ExpectMsgBoxContaining("Are you sure", platform::kVbYes);
    EP_ACDeleteAccounts(true);
    Ui().Finish();
    EXPECT_EQ(App().UndoCaption(), "&Undo Delete Accounts");
    User().Undo();
    EXPECT_EQ(platform::Differences(after, Snapshot()), std::vector<std::string>{});

    // The same list written afresh has the same links.
    CollectionPtr<CAccount> list;
    ASSERT_TRUE(bACReadAccounts(list));
    ASSERT_TRUE(bACWriteAccounts(list));
    ASSERT_TRUE(bBSWriteAccounts(list));
    EXPECT_EQ(moved, links());
  }
}

TEST_F(AccountCommandsTest, DeletingAsksHidesTheSheetsAndIsUndone) {
  struct Case {
    const char* range;
    const char* question;
    std::vector<std::string> left;
  };
  const Case kCases[] = {
      {"B6",
       "Are you sure you want to delete account 'Visa' together with its data sheet?",
       {"Savings|_Savings|Banking", "Cash|_Cash|Manual"}},
      {"B5:B7", "Are you sure you want to delete these 3 accounts\r\ntogether with their data sheets?", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.range);
    Select(balance_, c.range);
    const auto before = Snapshot();
    Ui().ExpectMsgBox({c.question, false, platform::kVbYes, 308, std::string("Velmora Accounts")});
    EP_ACDeleteAccounts(true);
    Ui().Finish();
    EXPECT_EQ(List(), c.left);
    EXPECT_EQ(book_->GetWorksheet("_Visa")->Visible(), platform::SheetVisibility::Hidden);
    EXPECT_EQ(App().UndoCaption(), "&Undo Delete Accounts");
    User().Undo();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
}

// A data sheet's name may hold what its address also holds ("!$"): the Accounts sheet
// still shows each account its own sheet, and deleting one account leaves the other's
// sheet alone.
TEST_F(AccountCommandsTest, ASheetNameHoldingAnAddressMarkNamesItsOwnSheet) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("First", "a!$b", atManual));
  AddWithSheet(list, Account("Second", "a", atManual));
  ASSERT_TRUE(bACWriteAccounts(list));
  ASSERT_TRUE(bBSWriteAccounts(list));
  EXPECT_EQ(List(), (std::vector<std::string>{"First|a!$b|Manual", "Second|a|Manual"}));

  Select(balance_, "B5");
  const auto before = Snapshot();
  Ui().ExpectMsgBox("Are you sure you want to delete account 'First' together with its data sheet?", platform::kVbYes);
  EP_ACDeleteAccounts(true);
  Ui().Finish();
  EXPECT_EQ(List(), (std::vector<std::string>{"Second|a|Manual"}));
  EXPECT_EQ(book_->GetWorksheet("a!$b")->Visible(), platform::SheetVisibility::Hidden);
  EXPECT_EQ(book_->GetWorksheet("a")->Visible(), platform::SheetVisibility::Visible);
  User().Undo();
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

// Two rows that name one sheet (a book written before the sheet names were read right):
// deleting one account must not hide, and so later delete, the sheet the other still names.
TEST_F(AccountCommandsTest, DeletingAnAccountKeepsASheetAnotherAccountNames) {
  CollectionPtr<CAccount> list;
  ASSERT_TRUE(bACReadAccounts(list));
  list->Item(3)->sRelSheet = "_Visa";
  ASSERT_TRUE(bACWriteAccounts(list));
  ASSERT_TRUE(bBSWriteAccounts(list));
  Select(balance_, "B6");
  Ui().ExpectMsgBox("Are you sure you want to delete account 'Visa' together with its data sheet?", platform::kVbYes);
  EP_ACDeleteAccounts(true);
  Ui().Finish();
  EXPECT_EQ(List(), (std::vector<std::string>{"Savings|_Savings|Banking", "Cash|_Visa|Manual"}));
  EXPECT_EQ(book_->GetWorksheet("_Visa")->Visible(), platform::SheetVisibility::Visible);
}

TEST_F(AccountCommandsTest, DeletingIsRefusedBeforeAnyChange) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    const char* message;
  };
  const Case kCases[] = {
      {"a protected structure", [&] { book_->Protect("", true); },
       "Please unprotect the structure of this workbook. Velmora Accounts cannot manipulate it."},
      {"an empty Balance Sheet",
       [&] {
         ASSERT_TRUE(bACWriteAccounts(NewCollection<CAccount>()));
         ASSERT_TRUE(bBSWriteAccounts(NewCollection<CAccount>()));
       },
       "No accounts to delete."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    c.arrange();
    Select(balance_, "B5");
    const auto before = Snapshot();
    Ui().ExpectMsgBox(c.message);
    EP_ACDeleteAccounts(true);
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    book_->Unprotect("");
  }
}

TEST_F(AccountCommandsTest, AccountsWhoseSheetsWereDeletedByHandAreDropped) {
  const std::string caption = App().UndoCaption();
  EP_ACDeleteAccountsWithoutSheets();
  EXPECT_EQ(List().size(), 3u) << "every sheet there: nothing changes";
  gxlApp->SetDisplayAlerts(false);
  book_->GetWorksheet("_Visa")->Delete();
  gxlApp->SetDisplayAlerts(true);
  EP_ACDeleteAccountsWithoutSheets();
  EXPECT_EQ(List(), (std::vector<std::string>{"Savings|_Savings|Banking", "Cash|_Cash|Manual"}));
  EXPECT_EQ(BalanceNames(), (std::vector<std::string>{"Savings", "Cash"}));
  EXPECT_EQ(App().UndoCaption(), caption) << "no undo for this removal";
}

// On an empty table the new account is written into the one blank row; Cancel, or Undo
// after OK, gives that row back with the template's formats.
class EmptyTableAccountCommandsTest : public AccountsTest {};

TEST_F(EmptyTableAccountCommandsTest, AddingToAnEmptyTableThenCancelOrUndoLeavesTheBlankRow) {
  RegisterRollback(uaAccountHeader, [](CAction&, TRollbackState&) {});
  struct Case {
    const char* label;
    const char* sheet;
    bool confirm;
  };
  const Case kCases[] = {
      {"Balance Sheet, Cancel", "wksBalanceSheet", false},
      {"Balance Sheet, OK then Undo", "wksBalanceSheet", true},
      {"Accounts sheet, Cancel", "wksAccounts", false},
      {"Accounts sheet, OK then Undo", "wksAccounts", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto table = Sheet(c.sheet);
    App().Activate(*table);
    table->GetRange("B5").Select();
    const auto before = platform::WorkbookSnapshot::Take(*book_);
    Ui().ExpectDialog("Add New Account")
        .SetText("txtName", "Holiday")
        .Focus("txtRelSheet")
        .Click(c.confirm ? "cmdOK" : "cmdCancel");
    EP_ACEditAccounts(true);
    Ui().Finish();
    if (c.confirm) {
      EXPECT_EQ(App().UndoCaption(), "&Undo Add Account");
      User().Undo();
    }
    EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
  RegisterRollback(uaAccountHeader, {});
}

}  // namespace
}  // namespace velmora
