#include "book/accounts_sheet.h"

#include "book/account_test_support.h"
#include "book/balance_sheet.h"
#include "foundation/book_settings.h"
#include "foundation/sheet_protection.h"

namespace velmora {
namespace {

using platform::CellError;
using platform::Variant;

class AccountsSheetTest : public AccountsTest {
 protected:
  // Reads the list back and renders each account as "name|sheet|number|bankid|type|comment".
  std::vector<std::string> ReadBack() {
    CollectionPtr<CAccount> list;
    EXPECT_TRUE(bACReadAccounts(list));
    std::vector<std::string> out;
    for (const auto& a : *list) {
      out.push_back(a->sName + "|" + a->sRelSheet + "|" + a->sNumber + "|" + a->sBankID + "|" + a->sType() + "|" +
                    a->sComment);
    }
    return out;
  }
};

// Names, numbers and comments that typed entry would turn into numbers, dates or formulas,
// sheet and book names with "!", apostrophes and blanks.
TEST_F(AccountsSheetTest, TheListRoundTripsThroughRenamesAndDeletedSheets) {
  book_->SetFileName(System().addin_folder, "Bob's! Book.xlsx");
  Sheet("wksAccounts")->SetName("Bob's Accounts");
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bob's Bank", "Bob's", atBanking, "007 12", "0012", "=1+1"));
  AddWithSheet(list, Account("Card!", "Card! 2", atCreditCard, "1/2", "", " spaced "));
  AddWithSheet(list, Account("Cash", "Cash", atManual, "", "", ""));
  ASSERT_TRUE(bACWriteAccounts(list));

  auto ws = Sheet("wksAccounts");
  EXPECT_EQ(ws->GetRange("C5").Value(), Variant("007 12"));
  EXPECT_EQ(ws->GetRange("D5").Value(), Variant("0012"));
  EXPECT_EQ(ws->GetRange("F5").Value(), Variant("=1+1"));
  EXPECT_FALSE(ws->GetRange("F5").HasFormula());
  EXPECT_EQ(ws->GetRange("C6").Value(), Variant("1/2"));
  EXPECT_TRUE(ws->ProtectContents());
  EXPECT_FALSE(ws->GetRange("F5").Locked());
  EXPECT_TRUE(ws->GetRange("B5").FormulaHidden());
  EXPECT_EQ(ws->GetRange("rngSelectable").Address(), "$5:$7");
  for (long i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const auto links = ws->Cells(4 + i, 2).Hyperlinks();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].sub_address, "lnkA" + std::to_string(i));
    EXPECT_EQ(links[0].screen_tip, "Go to this account's data sheet");
    auto name = book_->WorkbookNames().Find("lnkA" + std::to_string(i));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->RefersToRange().Parent()->Name(), list->Item(i)->sRelSheet);
  }
  EXPECT_EQ(book_->WorkbookNames().Find("lnkA1")->RefersTo(), "='Bob''s'!ptrLastAmount");

  App().Calculate();
  EXPECT_EQ(ws->GetRange("B5").Value(), Variant("Bob's"));
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{"Bob's Bank|Bob's|007 12|0012|Banking|=1+1",
                                                  "Card!|Card! 2|1/2||Credit card| spaced ", "Cash|Cash|||Manual|"}));

  // The user renames two sheets and deletes one: the read follows the live formula.
  book_->GetWorksheet("Bob's")->SetName("Bob's 'old'!");
  book_->GetWorksheet("Card! 2")->SetName("Card");
  book_->GetWorksheet("Cash")->Delete();
  EXPECT_EQ(ReadBack(), (std::vector<std::string>{"Bob's Bank|Bob's 'old'!|007 12|0012|Banking|=1+1",
                                                  "Card!|Card|1/2||Credit card| spaced ", "Cash||||Manual|"}));

  // Written back, the sheet-less account keeps its row without a link or a name.
  CollectionPtr<CAccount> read;
  ASSERT_TRUE(bACReadAccounts(read));
  ASSERT_TRUE(bACWriteAccounts(read));
  EXPECT_EQ(ws->GetRange("B7").Value(), Variant(CellError::Value));
  EXPECT_TRUE(ws->GetRange("B7").Hyperlinks().empty());
  EXPECT_FALSE(book_->WorkbookNames().Find("lnkA3"));
  EXPECT_EQ(book_->WorkbookNames().Find("lnkA1")->RefersTo(), "='Bob''s ''old''!'!ptrLastAmount");
  App().Calculate();
  EXPECT_EQ(ws->GetRange("B5").Value(), Variant("Bob's 'old'!"));
}

TEST_F(AccountsSheetTest, ASheetNameThatNoLongerExistsIsFoundByTheAccountItNames) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Savings", "Savings"));
  AddWithSheet(list, Account("Bank", "Bank"));
  ASSERT_TRUE(bACWriteAccounts(list));
  // Two more data sheets name "Bank": the first in the book's order wins over the others.
  AddWithSheet(list, Account("Spare", "Spare"));
  SetOwner("Spare", "Bank");
  auto ws = Sheet("wksAccounts");
  ws->Unprotect("");
  struct Case {
    const char* label;
    const char* sheet_text;
    const char* owner_of_spare;
    const char* expected;
  } const kCases[] = {
      {"the data sheet naming the account", "Gone", "Bank", "Bank"},
      {"a sheet named by another account only", "Gone", "Other", "Bank"},
      {"case differs: no match", "Gone", "bank", "Bank"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    SetOwner("Spare", c.owner_of_spare);
    ws->GetRange("B6").SetConstant(Variant(c.sheet_text));
    CollectionPtr<CAccount> read;
    ASSERT_TRUE(bACReadAccounts(read));
    EXPECT_EQ(read->Item(2)->sRelSheet, c.expected);
  }
  // With no data sheet naming it the account has none.
  SetOwner("Bank", "Nobody");
  SetOwner("Spare", "Nobody");
  ws->GetRange("B6").SetConstant(Variant("Gone"));
  CollectionPtr<CAccount> read;
  ASSERT_TRUE(bACReadAccounts(read));
  EXPECT_EQ(read->Item(2)->sRelSheet, "");
}

TEST_F(AccountsSheetTest, TablesShrinkAndGrowAndKeepOneRow) {
  auto list = NewCollection<CAccount>();
  for (const char* name : {"A1", "B 2", "C'3", "D!4", "E5"}) AddWithSheet(list, Account(name, name));
  ASSERT_TRUE(bACWriteAccounts(list));
  ASSERT_TRUE(bBSWriteAccounts(list));
  auto ws = Sheet("wksAccounts");
  auto bs = Sheet("wksBalanceSheet");
  struct Case {
    long count;
    long accounts_rows;  // table rows left on the Accounts sheet
    long balance_rows;
  } const kCases[] = {{2, 2, 2}, {5, 5, 5}, {0, 1, 1}, {1, 1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    auto part = NewCollection<CAccount>();
    for (long i = 1; i <= c.count; ++i) part->Add(list->Item(i));
    ASSERT_TRUE(bACWriteAccounts(part));
    ASSERT_TRUE(bBSWriteAccounts(part));
    TACSheetParams ac;
    ASSERT_TRUE(bACReadSheetParams(ac));
    EXPECT_EQ(ac.lNumRows, c.count);
    TBSSheetParams bp;
    ASSERT_TRUE(bBSReadSheetParams(bp));
    EXPECT_EQ(bp.lNumRows, c.balance_rows);
    EXPECT_EQ(bp.bEmpty, c.count == 0);
    // The rows below the table are empty; the last table row keeps its style.
    EXPECT_TRUE(ws->Cells(4 + c.accounts_rows + 1, 1).Value().IsEmpty());
    EXPECT_EQ(ws->Cells(4 + c.accounts_rows, 1).Style(), "TableCell");
    EXPECT_EQ(bs->Cells(bp.lRowAdjustments, 1).Value(), Variant("Adjustments"));
    const std::string selectable = sGetNamedValue(NamesOf(*ws), "rngSelectable", true);
    EXPECT_EQ(selectable == "FALSE", c.count == 0) << selectable;
    EXPECT_EQ(sGetNamedValue(NamesOf(*bs), "rngSelectable", true) == "FALSE", c.count == 0);
    CollectionPtr<CAccount> read;
    ASSERT_TRUE(bACReadAccounts(read));
    EXPECT_EQ(read->Count(), c.count);
  }
}

// A shorter list leaves no link name beyond its end, whichever sheet it is written to: the
// Undo of an added account writes back the list from before, and the book's names must be
// as they were then.
TEST_F(AccountsSheetTest, AShorterListTakesTheLinkNamesBeyondItsEndAway) {
  for (const bool balance : {false, true}) {
    SCOPED_TRACE(balance ? "Balance Sheet" : "Accounts sheet");
    const std::string prefix = balance ? "B" : "A";
    auto list = NewCollection<CAccount>();
    for (const char* name : {"1", "2", "3"}) AddWithSheet(list, Account(prefix + name, prefix + name));
    ASSERT_TRUE(bACWriteAccounts(list));
    ASSERT_TRUE(bBSWriteAccounts(list));
    ASSERT_TRUE(book_->WorkbookNames().Find("lnkA3"));
    auto part = NewCollection<CAccount>();
    part->Add(list->Item(1));
    ASSERT_TRUE(balance ? bBSWriteAccounts(part) : bACWriteAccounts(part));
    EXPECT_TRUE(book_->WorkbookNames().Find("lnkA1"));
    EXPECT_FALSE(book_->WorkbookNames().Find("lnkA2"));
    EXPECT_FALSE(book_->WorkbookNames().Find("lnkA3"));
  }
}

// After rows moved on either sheet every row links to its own position, and a row whose
// data sheet is gone links nowhere.
TEST_F(AccountsSheetTest, LinksFollowPositionsAfterMoves) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bank", "Bank"));
  AddWithSheet(list, Account("Card", "Card"));
  ASSERT_TRUE(bACWriteAccounts(list));
  ASSERT_TRUE(bBSWriteAccounts(list));
  book_->GetWorksheet("Card")->Delete();
  list->Item(2)->sRelSheet.clear();
  ASSERT_TRUE(bBSWriteAccounts(list));  // lnkA2 goes with the sheet
  App().Calculate();
  auto ws = Sheet("wksAccounts");
  auto bs = Sheet("wksBalanceSheet");
  for (const auto& sheet : {ws, bs}) {
    sheet->Unprotect("");
    sheet->GetRange("A5:B5").DeleteHyperlinks();
  }
  ProtectSheetByType(ws, shtAccounts);
  ProtectSheetByType(bs, shtBalanceSheet);
  ACSetAccountHyperlink();
  BSRefreshAccountLinks();
  struct Case {
    std::shared_ptr<platform::Worksheet> sheet;
    const char* cell;
    const char* link;  // "" for none
  } const kCases[] = {{ws, "B5", "lnkA1"}, {ws, "B6", ""}, {bs, "A5", "lnkA1"}, {bs, "A6", ""}};
  for (const Case& c : kCases) {
    const auto links = c.sheet->GetRange(c.cell).Hyperlinks();
    EXPECT_EQ(links.empty() ? "" : links[0].sub_address, c.link) << c.sheet->Name() << " " << c.cell;
  }
  EXPECT_TRUE(ws->ProtectContents());
  EXPECT_TRUE(bs->ProtectContents());
  EXPECT_EQ(bs->GetRange("A6").Value(), Variant("Card"));
}

TEST_F(AccountsSheetTest, FindingAccountsAndThePseudoAccount) {
  auto list = NewCollection<CAccount>();
  list->Add(Account("Bank", "Bank"));
  list->Add(Account("Übersicht", ""));
  EXPECT_EQ(lACFindAccount("BANK", list), 1);
  EXPECT_EQ(lACFindAccount("übersicht", list), 2);
  EXPECT_EQ(lACFindAccount("Cash", list), 0);
  ACAddAdjAccount(list);
  ACAddAdjAccount(list);
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Item(3)->sName, "<Adj>");
  EXPECT_EQ(list->Item(3)->sRelSheet, "Adjustments");
  // The writer drops the pseudo-account; one named in other letter case is an account.
  ASSERT_TRUE(bACWriteAccounts(list));
  EXPECT_EQ(list->Count(), 2);
  list->Add(Account("<adj>", ""));
  ACAddAdjAccount(list);
  EXPECT_EQ(list->Count(), 3);
  ASSERT_TRUE(bACWriteAccounts(list));
  EXPECT_EQ(list->Count(), 3);
}

TEST_F(AccountsSheetTest, AnUnknownTypeOrAMissingMarkerFailsTheRead) {
  auto ws = Sheet("wksAccounts");
  ws->Unprotect("");
  ws->GetRange("A5").SetConstant(Variant("Bank"));
  ws->GetRange("E5").SetConstant(Variant("banking"));
  CollectionPtr<CAccount> read;
  EXPECT_FALSE(bACReadAccounts(read));
  ClearPendingError();

  ws->SheetNames().Find("ptrColumnBankID")->Delete();
  TACSheetParams ac;
  EXPECT_FALSE(bACReadSheetParams(ac));
  EXPECT_EQ(PendingError().sDescription, "A worksheet in this Accounts Book appears to be corrupt (Accounts)");
  ClearPendingError();
}

}  // namespace
}  // namespace velmora
