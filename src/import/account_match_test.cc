// Matching statements to the accounts of a book from the real template: automatic matches
// by identity, the dialog's choices (a new account, an existing one updated or not,
// ignoring), the QIF form of the dialog, rolling back on cancel and failure, and statements
// of one account merged.
#include "import/account_match.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "book/account_test_support.h"
#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "foundation/application_host.h"
#include "foundation/errors.h"
#include "foundation/undo.h"
#include "income/services.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

// The name under which Match opens and finishes the undo recording; both calls must use it, or
// finishing would not close the recording the matching wrote into.
constexpr const char* kOperation = "EP_LoadBankStatement";

// The book has four accounts in a fixed order, so positions 1 to 4 of accounts_ are Savings,
// Current, Visa and Wallet; every expected lAccIndex below relies on that order.
class AccountMatchTest : public AccountsTest {
 protected:
  void SetUp() override {
    // The list is written to the Accounts sheet and the Balance Sheet, each data sheet gets its
    // header, and accounts_ is then read back from the sheet, so the matcher works on the list as
    // the book holds it.
    AccountsTest::SetUp();
    auto list = NewCollection<CAccount>();
    AddWithSheet(list, Account("Savings", "_Savings", atBanking, "12-34-56 1234 5678"));
    AddWithSheet(list, Account("Current", "_Current", atBanking, "1234-9999", "12 34 56"));
    AddWithSheet(list, Account("Visa", "_Visa", atCreditCard, "4444 5555"));
    AddWithSheet(list, Account("Wallet", "_Wallet", atBanking));
    ASSERT_TRUE(bACWriteAccounts(list));
    ASSERT_TRUE(bBSWriteAccounts(list));
    for (const auto& a : *list) ASWriteAccountHeader(book_->GetWorksheet(a->sRelSheet), a->sName, a->sType());
    Sheet("wksAccounts")->Activate();
    ASSERT_TRUE(bACReadAccounts(accounts_));
  }

  // Only the identity fields are set; dates, balance and transactions keep their defaults unless a
  // case fills them.
  static std::shared_ptr<CBankStatement> Statement(long type, const std::string& number, const std::string& bank) {
    auto s = std::make_shared<CBankStatement>();
    s->enType = type;
    s->sAccNumber = number;
    s->sBankID = bank;
    return s;
  }

  // Matches the statements inside an undo recording, as the load command does.
  bool Match(const std::vector<std::shared_ptr<CBankStatement>>& list, bool qif = false,
             const std::string& file = "C:\\Statements\\june.ofx") {
    // A fresh collection on each call, because bGEMatchAccounts may remove merged statements from
    // it, and the cases then read what is left in statements_.
    statements_ = NewCollection<CBankStatement>();
    for (const auto& s : list) statements_->Add(s);
    UNStartRecording(kOperation, "Nothing");
    const bool ok = bGEMatchAccounts(statements_, accounts_, qif, file);
    // The recording is finished whatever the result, as the load command does, so a later
    // User().Undo() has the accounts the matching recorded to revert.
    UNFinishRecordingOnAccountsSheet(kOperation, "&Undo Load Bank Statement");
    Ui().Finish();
    return ok;
  }

  // "name|number|bank ID|type" per account, as the Accounts sheet lists them.
  std::vector<std::string> List() {
    // Read from the sheet anew, so the list shows what was written to the book, not what accounts_
    // holds.
    CollectionPtr<CAccount> list;
    EXPECT_TRUE(bACReadAccounts(list));
    std::vector<std::string> out;
    for (const auto& a : *list) out.push_back(a->sName + "|" + a->sNumber + "|" + a->sBankID + "|" + a->sType());
    return out;
  }

  // The user takes a new account for the unrecognised one and confirms it as "Holiday",
  // with the data sheet name the dialog offers.
  platform::ScriptedDriver& ExpectNewHolidayAccount() {
    // Focusing txtRelSheet without typing keeps the data sheet name the dialog offers; the new
    // account then gets "_Holiday", as checked further down.
    return Ui()
        .ExpectDialog("Unrecognised Account")
        .Click("optNew")
        .Click("cmdOK")
        .ExpectDialog("Add New Account")
        .SetText("txtName", "Holiday")
        .Focus("txtRelSheet")
        .Click("cmdOK");
  }

  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }

  // Empty differences after Undo mean the whole workbook, sheets and cells, is back as it was.
  std::vector<std::string> Differences(const platform::WorkbookSnapshot& before) {
    return platform::Differences(before, Snapshot());
  }

  CollectionPtr<CAccount> accounts_;
  CollectionPtr<CBankStatement> statements_;
};

// The Accounts sheet rows in order; a missing number or bank ID shows as nothing between the bars.
const std::vector<std::string> kList = {"Savings|12-34-56 1234 5678||Banking", "Current|1234-9999|12 34 56|Banking",
                                        "Visa|4444 5555||Credit card", "Wallet|||Banking"};

TEST_F(AccountMatchTest, AnOFXStatementOfAKnownAccountIsMatchedWithoutAsking) {
  struct Case {
    const char* label;
    long type;
    const char* number;
    const char* bank;
    long expected;  // -1: put to the user, who ignores it
  };
  // Worked example of the first case: Savings' number in letters and digits is "12345612345678"
  // and its bank ID is empty; the statement's bank ID "123456" followed by its number "12345678"
  // gives the same text. The fourth case matches Current by its bank ID followed by its number,
  // "12345612349999". The last case would match Wallet, whose number and bank ID are both empty,
  // if a statement without either were allowed to name an account.
  const Case kCases[] = {
      {"bank ID in front of the account's number", atBanking, "12345678", "123456", 1},
      {"spaces, dashes and case", atBanking, "1234 5678", "12-34-56", 1},
      {"bank ID and number each in their place", atBanking, "12349999", "123456", 2},
      {"the statement's number holds the bank ID", atBanking, "12345612349999", "", 2},
      {"a credit card by its number", atCreditCard, "4444-5555", "", 3},
      {"a credit card never matches a banking account", atCreditCard, "12345678", "123456", -1},
      {"a number of no account", atBanking, "999", "123456", -1},
      {"no number and no bank ID names no account", atBanking, "", " - ", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // A statement that is not matched automatically is put to the user, who is scripted to ignore
    // it.
    if (c.expected == -1) {
      Ui().ExpectDialog("Unrecognised Account").Click("optIgnore").Click("cmdOK");
    }
    auto s = Statement(c.type, c.number, c.bank);
    ASSERT_TRUE(Match({s}));
    EXPECT_EQ(s->lAccIndex, c.expected);
    // An automatic match skips the dialog, so bChangeSign keeps its default; ignoring returns it
    // unticked.
    EXPECT_FALSE(s->bChangeSign);
  }
  // Neither matching nor ignoring writes to the Accounts sheet.
  EXPECT_EQ(List(), kList);
}

TEST_F(AccountMatchTest, ANewAccountTakesTheStatementsIdentityAsText) {
  const auto before = Snapshot();
  Ui().ExpectDialog("Unrecognised Account")
      .Inspect([](platform::Form& f) {
        // The dialog shows the statement's identity verbatim, including text that starts with "=".
        EXPECT_EQ(f.ControlAs<platform::Label>("lblAccNum").Caption(), "=1+2");
        EXPECT_EQ(f.ControlAs<platform::Label>("lblBankID").Caption(), "0042");
        EXPECT_TRUE(f.ControlAs<platform::Label>("lblBankID").Visible());
        EXPECT_FALSE(f.ControlAs<platform::CheckBox>("chkChangeSign").Visible());
        EXPECT_TRUE(f.ControlAs<platform::OptionButton>("optIgnore").Visible());
        // Before an option is picked, OK and the account list are both disabled.
        EXPECT_FALSE(f.ControlAs<platform::CommandButton>("cmdOK").Enabled());
        EXPECT_FALSE(f.ControlAs<platform::ComboBox>("cmbAccName").Enabled());
        // The list offers the four accounts of the book.
        EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbAccName").ListCount(), 4);
      })
      .Click("optNew")
      .Click("cmdOK")
      .ExpectDialog("Add New Account")
      .Inspect([](platform::Form& f) {
        EXPECT_EQ(f.ControlAs<platform::TextBox>("txtNumber").Text(), "=1+2");
        EXPECT_EQ(f.ControlAs<platform::TextBox>("txtBankID").Text(), "0042");
        EXPECT_FALSE(f.ControlAs<platform::CommandButton>("cmdUp").Visible());
      })
      .SetText("txtName", "Holiday")
      .Focus("txtRelSheet")
      .Click("cmdOK");
  auto s = Statement(atBanking, "=1+2", "0042");
  ASSERT_TRUE(Match({s}));
  // The new account is appended, so it takes the next position, 5.
  EXPECT_EQ(s->lAccIndex, 5);
  ASSERT_EQ(accounts_->Count(), 5) << "the caller's list holds the new account, and nothing more";
  // The data sheet name is "_" followed by the account name, as offered.
  EXPECT_EQ(accounts_->Item(5)->sRelSheet, "_Holiday");
  auto expected = kList;
  expected.push_back("Holiday|=1+2|0042|Banking");
  EXPECT_EQ(List(), expected);
  ASSERT_TRUE(book_->FindWorksheet("_Holiday"));
  TACSheetParams ac;
  ASSERT_TRUE(bACReadSheetParams(ac));
  const auto number = Sheet("wksAccounts")->Cells(static_cast<int>(ac.lFirstRow + 5), static_cast<int>(ac.lColNumber));
  // The number is written as text: the cell holds no formula and its value is the statement's text
  // unchanged.
  EXPECT_FALSE(number.HasFormula());
  EXPECT_EQ(number.Value(), platform::Variant("=1+2"));
  const auto bank = Sheet("wksAccounts")->Cells(static_cast<int>(ac.lFirstRow + 5), static_cast<int>(ac.lColBankID));
  EXPECT_EQ(bank.Value(), platform::Variant("0042"));

  // Undo removes the new account's row and its data sheet, leaving no difference from the
  // snapshot.
  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
}

TEST_F(AccountMatchTest, ANewAccountNotConfirmedLeavesTheMatchDialogOpen) {
  struct Case {
    const char* label;
    bool retry;  // the refused sheet name is corrected
    // Whether the case goes on to enter a data sheet name that gets refused.
    bool sheet_prompt;
  };
  const Case kCases[] = {
      {"Cancel in the account dialog", false, false},
      {"Cancel at the refused sheet name", false, true},
      {"a refused sheet name corrected", true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const auto before = Snapshot();
    Ui().ExpectDialog("Unrecognised Account").Click("optNew").Click("cmdOK").ExpectDialog("Add New Account");
    if (!c.sheet_prompt) {
      Ui().Click("cmdCancel");
    } else {
      // "a:b" is refused as a data sheet name; the message box either sends the user back to the
      // dialog (OK) or gives up the new account (Cancel).
      Ui().SetText("txtName", "Holiday")
          .SetText("txtRelSheet", "a:b")
          .Click("cmdOK")
          .ExpectMsgBox("Data sheet name 'a:b' is not valid. Please enter another sheet name.",
                        c.retry ? platform::kVbOK : platform::kVbCancel);
      if (c.retry) {
        // After OK, the account dialog opens again with the focus on the refused sheet name.
        Ui().ExpectDialog("Add New Account")
            .Inspect([](platform::Form& f) { EXPECT_EQ(f.ActiveControl()->Name(), "txtRelSheet"); })
            .SetText("txtRelSheet", "Hol")
            .Click("cmdOK");
      }
    }
    // Without a corrected name no account is created, and the user ignores the statement in the
    // match dialog.
    if (!c.retry) {
      // Back on the match dialog, which still offers only the book's accounts.
      Ui().Inspect([](platform::Form& f) { EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbAccName").ListCount(), 4); })
          .Click("optIgnore")
          .Click("cmdOK");
    }
    auto s = Statement(atBanking, "1", "");
    ASSERT_TRUE(Match({s}));
    if (c.retry) {
      // The corrected name is used as given, without the "_" prefix.
      EXPECT_EQ(s->lAccIndex, 5);
      EXPECT_EQ(List().back(), "Holiday|1||Banking");
      EXPECT_TRUE(book_->FindWorksheet("Hol"));
      User().Undo();
    } else {
      EXPECT_EQ(s->lAccIndex, -1);
      EXPECT_EQ(accounts_->Count(), 4);
    }
    // Every case leaves the book as it found it, the retried one after its Undo.
    EXPECT_EQ(Differences(before), std::vector<std::string>{});
    // accounts_ may have grown in this case, so it is read again before the next one.
    ASSERT_TRUE(bACReadAccounts(accounts_));
  }
}

// The first statement creates Holiday, which records the account list for undo; cancelling the
// second statement's dialog then rolls back that recording, and the new account's row and data
// sheet go with it.
TEST_F(AccountMatchTest, CancellingRollsBackTheAccountsOfEarlierStatements) {
  struct Case {
    const char* label;
    bool close_box;
  };
  for (const Case& c : {Case{"Cancel", false}, Case{"the close box", true}}) {
    SCOPED_TRACE(c.label);
    const auto before = Snapshot();
    ExpectNewHolidayAccount().ExpectDialog("Unrecognised Account");
    if (c.close_box) {
      Ui().Close();
    } else {
      Ui().Click("cmdCancel");
    }
    // The pending error is glUSER_INTERRUPT, so the command can end without a message.
    EXPECT_FALSE(Match({Statement(atBanking, "1", ""), Statement(atBanking, "2", "")}));
    EXPECT_EQ(PendingError().lNumber, glUSER_INTERRUPT);
    // Cleared so that the next case does not start with an error still pending.
    ClearPendingError();
    EXPECT_EQ(Differences(before), std::vector<std::string>{});
    EXPECT_FALSE(book_->FindWorksheet("_Holiday"));
    EXPECT_EQ(List(), kList);
    ASSERT_TRUE(bACReadAccounts(accounts_));
  }
}

TEST_F(AccountMatchTest, AFailedNewAccountRollsBackAndReportsTheFailure) {
  // Adding the account raises instead, after the user has confirmed it; the matching frame handles
  // the error and the rollback undoes what was recorded.
  gIncomeServices.bISAddNewAccount = [](const CollectionPtr<CAccount>&, long) -> bool {
    Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
  };
  const auto before = Snapshot();
  ExpectNewHolidayAccount();
  EXPECT_FALSE(Match({Statement(atBanking, "1", "")}));
  EXPECT_EQ(PendingError().lNumber, kErrInvalidProcedureCall);
  // The pending error keeps both the number and the description of the raised error.
  EXPECT_NE(PendingError().sDescription.find("Invalid procedure call or argument"), std::string::npos);
  ClearPendingError();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
}

TEST_F(AccountMatchTest, AnExistingAccountOfAnotherIdentityIsUpdatedOnlyWhenTheUserSaysSo) {
  struct Case {
    const char* label;
    long type;
    // Each answer goes with one click on OK; after Cancel the dialog stays open, so a second OK
    // brings the question again.
    std::vector<int> answers;  // to the update question, in turn
    const char* savings;       // the Savings row afterwards
  };
  const Case kCases[] = {
      {"Yes", atBanking, {platform::kVbYes}, "Savings|999|77|Banking"},
      {"No", atBanking, {platform::kVbNo}, "Savings|12-34-56 1234 5678||Banking"},
      {"Cancel keeps the dialog open",
       atBanking,
       {platform::kVbCancel, platform::kVbNo},
       "Savings|12-34-56 1234 5678||Banking"},
      {"a credit card's bank ID is dropped", atCreditCard, {platform::kVbYes}, "Savings|999||Credit card"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const auto before = Snapshot();
    Ui().ExpectDialog("Unrecognised Account").Click("optExisting").Inspect([](platform::Form& f) {
      EXPECT_FALSE(f.ControlAs<platform::CommandButton>("cmdOK").Enabled());
      // Once the existing-account option is taken, the account list has the normal window
      // background.
      EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbAccName").BackColor(), platform::kSysColorWindowBackground);
    });
    Ui().Select("cmbAccName", "Savings");
    for (int answer : c.answers) {
      Ui().Click("cmdOK").ExpectMsgBox(
          platform::MsgBoxExpectation{"Update the details of account 'Savings'?", false, answer,
                                      platform::kVbYesNoCancel + platform::kVbQuestion, std::nullopt});
    }
    auto s = Statement(c.type, "999", "77");
    ASSERT_TRUE(Match({s}));
    // Whatever the answer, the statement goes to Savings, position 1.
    EXPECT_EQ(s->lAccIndex, 1);
    EXPECT_EQ(List().front(), c.savings);
    User().Undo();
    EXPECT_EQ(Differences(before), std::vector<std::string>{});
    ASSERT_TRUE(bACReadAccounts(accounts_));
  }
}

TEST_F(AccountMatchTest, AManualAccountUpdatedToABankAccountIsRedrawnOnTheBalanceSheet) {
  // Wallet (the fourth account, Balance Sheet row 8) kept by hand.
  accounts_->Item(4)->enType = atManual;
  ASSERT_TRUE(bACWriteAccounts(accounts_));
  ASSERT_TRUE(bBSWriteAccounts(accounts_));
  ASWriteAccountHeader(book_->GetWorksheet("_Wallet"), "Wallet", accounts_->Item(4)->sType());
  Sheet("wksAccounts")->Activate();
  ASSERT_TRUE(bACReadAccounts(accounts_));
  auto bs = Sheet("wksBalanceSheet");
  ASSERT_EQ(bs->GetRange("A8").Value(), platform::Variant("Wallet"));
  ASSERT_EQ(bs->GetRange("E8").Style(), "TableCell_Disabled");

  const auto before = Snapshot();
  Ui().ExpectDialog("Unrecognised Account").Click("optExisting").Select("cmbAccName", "Wallet").Click("cmdOK");
  Ui().ExpectMsgBox(platform::MsgBoxExpectation{"Update the details of account 'Wallet'?", false, platform::kVbYes,
                                                platform::kVbYesNoCancel + platform::kVbQuestion, std::nullopt});
  ASSERT_TRUE(Match({Statement(atBanking, "555", "66")}));
  EXPECT_EQ(List().back(), "Wallet|555|66|Banking");
  // After the update to Banking, the three amount cells of row 8 take the number style, and E8
  // sums the three cells to its left.
  for (const char* cell : {"C8", "D8", "E8"}) EXPECT_EQ(bs->GetRange(cell).Style(), "TableCell_Number") << cell;
  EXPECT_EQ(bs->GetRange("E8").FormulaR1C1(), platform::Variant("=SUM(RC[-3],RC[-2],RC[-1])"));
  // Drawn exactly as the Balance Sheet draws the updated list.
  const auto loaded = Snapshot();
  // Drawing the Balance Sheet again from the updated list changes nothing, so the matching drew
  // row 8 just as the Balance Sheet itself does.
  ASSERT_TRUE(bBSWriteAccounts(accounts_));
  EXPECT_EQ(Differences(loaded), std::vector<std::string>{});

  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
  // Undo brings back the disabled look of the manual account.
  EXPECT_EQ(bs->GetRange("E8").Style(), "TableCell_Disabled");
  ASSERT_TRUE(bACReadAccounts(accounts_));
}

TEST_F(AccountMatchTest, AQIFStatementIsAlwaysPutToTheUserWithTheSignChoice) {
  Ui().ExpectDialog("Select Account")
      .Inspect([](platform::Form& f) {
        // The file name is the part after the last slash or backslash of the path given to Match.
        EXPECT_EQ(f.ControlAs<platform::Label>("lblText").Caption(),
                  "Which account in the book does this bank statement apply:\r\n'june.qif'?");
        // A QIF statement has no identity to show and cannot be ignored, so those controls are
        // hidden; the sign choice is offered instead.
        for (const char* hidden : {"lblAccNumLabel", "lblAccNum", "lblBankIDLabel", "lblActionPrompt", "optIgnore"}) {
          EXPECT_FALSE(f.FindControl(hidden)->Visible()) << hidden;
        }
        EXPECT_TRUE(f.ControlAs<platform::CheckBox>("chkChangeSign").Visible());
        EXPECT_EQ(f.ControlAs<platform::OptionButton>("optNew").Caption(), "&Create a new account");
        EXPECT_EQ(f.ControlAs<platform::OptionButton>("optExisting").Caption(), "&Select an existing account:");
        EXPECT_EQ(f.ControlAs<platform::CommandButton>("cmdCancel").Top(),
                  f.ControlAs<platform::CommandButton>("cmdOK").Top());
        EXPECT_LT(f.ControlAs<platform::OptionButton>("optNew").Top(),
                  f.ControlAs<platform::Label>("lblActionPrompt").Top());
      })
      .Click("optExisting")
      .Select("cmbAccName", "Visa")
      .Check("chkChangeSign")
      .Click("cmdOK");
  // A QIF statement names no account; even one that would match is asked about.
  auto s = Statement(atBanking, "12345678", "123456");
  // The identity would match Savings automatically in an OFX file (see the first case), but the
  // user's choice, Visa at position 3, is taken.
  ASSERT_TRUE(Match({s}, true, "C:\\Users\\me/statements\\june.qif"));
  EXPECT_EQ(s->lAccIndex, 3);
  EXPECT_TRUE(s->bChangeSign);
  // Choosing an existing account for a QIF statement does not change that account's details.
  EXPECT_EQ(List(), kList) << "a QIF statement updates no account";
}

TEST_F(AccountMatchTest, WithoutAccountsOnlyANewAccountOrIgnoringIsOffered) {
  // Only the list passed to the matcher is empty; the book still has its accounts.
  accounts_ = NewCollection<CAccount>();
  Ui().ExpectDialog("Unrecognised Account")
      .Inspect([](platform::Form& f) {
        // With no accounts in the list, choosing an existing account is not possible.
        EXPECT_FALSE(f.ControlAs<platform::OptionButton>("optExisting").Enabled());
        EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbAccName").ListCount(), 0);
      })
      .Click("optIgnore")
      .Click("cmdOK");
  auto s = Statement(atBanking, "1", "");
  ASSERT_TRUE(Match({s}));
  EXPECT_EQ(s->lAccIndex, -1);
}

TEST_F(AccountMatchTest, StatementsOfOneAccountAreMergedBeforeTheAnalysis) {
  const auto trn = [](const std::string& id, long date) {
    auto t = std::make_shared<CTransaction>();
    t->sID = id;
    t->lDate = date;
    return t;
  };
  // first and later both match Savings automatically, by different spellings of the same identity;
  // visa, between them, matches Visa and stays apart.
  auto first = Statement(atBanking, "12345678", "123456");
  first->colTransactions->Add(trn("B1", 110));
  first->colTransactions->Add(trn("B2", 115));
  first->lDateStart = 110;
  first->lDateEnd = 120;
  first->lFirstTrnDate = 110;
  first->dBalance = 100;
  first->lBalanceDate = 120;
  auto visa = Statement(atCreditCard, "44445555", "");
  auto later = Statement(atBanking, "1234 5678", "12-34-56");
  later->colTransactions->Add(trn("B2", 115));
  later->colTransactions->Add(trn("B3", 105));
  later->lDateStart = 100;
  later->lDateEnd = 125;
  later->lFirstTrnDate = 105;
  later->dBalance = 300;
  later->lBalanceDate = 125;
  // Worked example of the merge: B2 is in both statements and counts once, and B3 is appended,
  // which gives B1, B2, B3. The start date is the earlier of 110 and 100, 100; the end date is the
  // later of 120 and 125, 125; the first transaction date is 105. later's balance date, 125, is
  // not before 120, so its balance of 300 is taken.
  ASSERT_TRUE(Match({first, visa, later}));
  ASSERT_EQ(statements_->Count(), 2);
  // The first statement's own object receives the merge and keeps its place; the later one is
  // removed from the collection.
  EXPECT_EQ(statements_->Item(1), first);
  EXPECT_EQ(statements_->Item(2), visa);
  std::vector<std::string> ids;
  for (const auto& t : *first->colTransactions) ids.push_back(t->sID);
  EXPECT_EQ(ids, (std::vector<std::string>{"B1", "B2", "B3"}));
  EXPECT_EQ(first->lDateStart, 100);
  EXPECT_EQ(first->lDateEnd, 125);
  EXPECT_EQ(first->lFirstTrnDate, 105);
  EXPECT_EQ(first->dBalance, 300);
  EXPECT_EQ(first->lBalanceDate, 125);
}

// The account created for the first statement joins the list, and the second statement matches it
// without a dialog: "55" followed by "777" is its number "55777". The two are then merged.
TEST_F(AccountMatchTest, AnAccountCreatedForOneStatementTakesTheNextOfTheSameAccount) {
  const auto before = Snapshot();
  ExpectNewHolidayAccount();
  auto first = Statement(atBanking, "777", "55");
  first->colTransactions->Add(std::make_shared<CTransaction>());
  auto second = Statement(atBanking, "55-777", "");
  second->colTransactions->Add(std::make_shared<CTransaction>());
  ASSERT_TRUE(Match({first, second}));
  ASSERT_EQ(statements_->Count(), 1);
  EXPECT_EQ(first->lAccIndex, 5);
  // Each statement brought one transaction, and neither has an ID, so both are kept.
  EXPECT_EQ(first->colTransactions->Count(), 2);
  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
}

TEST(FileNameFromPathTest, TheLastPieceAfterEitherSlash) {
  struct Case {
    const char* path;
    const char* name;
  };
  // A path that ends with a separator gives an empty name, and so does an empty path.
  const Case kCases[] = {
      {"C:\\Statements\\june.qif", "june.qif"},
      {"/home/me/june.qif", "june.qif"},
      {"C:\\Users\\me/Downloads/june.qif", "june.qif"},
      {"june.qif", "june.qif"},
      {"C:\\Statements\\", ""},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(sFileNameFromPath(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace velmora
