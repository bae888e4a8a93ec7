#include "book/balance_sheet.h"

#include "book/account_test_support.h"
#include "book/accounts_sheet.h"
#include "book/entry_points.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::CellError;
using platform::Variant;

class BalanceSheetTest : public AccountsTest {
 protected:
  void SetOpeningBalance(const std::string& sSheet, double dAmount) {
    book_->GetWorksheet(sSheet)->GetRange("ptrOpeningBalance").SetValue(Variant(dAmount));
  }
};

TEST_F(BalanceSheetTest, AccountRowsAndTotalsHaveTheirFormulas) {
  Sheet("wksBalanceSheet")->SetName("Bob's Balance");
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bob's Bank", "Bob's"));
  AddWithSheet(list, Account("Cash", "Cash!", atManual));
  list->Add(Account("Lost", "No such sheet"));
  list->Item(1)->vBalanceManual = Variant(100.0);
  list->Item(3)->vBalanceManual = Variant("ask");
  ASSERT_TRUE(bBSWriteAccounts(list));

  auto bs = Sheet("wksBalanceSheet");
  struct Case {
    const char* cell;
    Variant formula;
  } const kCases[] = {
      {"A5", Variant("Bob's Bank")},
      {"B5", Variant("='Bob''s'!ptrOpeningBalance")},
      {"C5", Variant("='Bob''s'!ptrTotalBankStat")},
      {"D5", Variant("='Bob''s'!ptrTotalUncleared")},
      {"E5", Variant("=SUM(B5,C5,D5)")},
      {"F5", Variant("100")},
      {"G5", Variant("=IF(AND(ISNUMBER(E5),ISNUMBER(F5)),ROUND(E5,)-ROUND(F5,),\"\")")},
      {"H5", Variant("='Bob''s'!ptrTotalAccruals")},
      {"I5", Variant("=SUM(B5,C5,D5,H5)")},
      {"J5", Variant("='Bob''s'!ptrUnallocated")},
      {"K5", Variant("='Bob''s'!forLastTransaction")},
      {"B6", Variant("='Cash!'!ptrOpeningBalance")},
      {"E6", Variant()},
      {"I6", Variant("=SUM(B6,C6,D6,H6)")},
      {"A7", Variant("Lost")},
      {"B7", Variant()},
      {"C7", Variant()},
      {"E7", Variant("=SUM(B7,C7,D7)")},
      {"F7", Variant("ask")},
      {"K7", Variant()},
      {"A8", Variant("Adjustments")},
  };
  for (const Case& c : kCases) {
    const Variant formula = bs->GetRange(c.cell).Formula();
    EXPECT_TRUE(formula == c.formula || (c.formula.IsEmpty() && formula == Variant("")))
        << c.cell << ": " << formula.DebugString();
  }
  struct TotalCase {
    const char* cell;
    const char* formula_r1c1;
  } const kTotals[] = {
      {"B9", "=SUM(R[-4]C:R[-1]C)"},
      {"J9", "=SUM(R[-4]C:R[-1]C)"},
      {"K9", "=IF(AND(NOT(ISERROR(MAX(R[-4]C:R[-1]C))),MAX(R[-4]C:R[-1]C)>0),MAX(R[-4]C:R[-1]C),\"NA\")"},
  };
  for (const TotalCase& c : kTotals) EXPECT_EQ(bs->GetRange(c.cell).FormulaR1C1(), Variant(c.formula_r1c1)) << c.cell;
  for (const char* cell : {"C6", "D6", "E6"}) EXPECT_EQ(bs->GetRange(cell).Style(), "TableCell_Disabled") << cell;
  for (const char* cell : {"C5", "D5", "E5"}) EXPECT_EQ(bs->GetRange(cell).Style(), "TableCell_Number") << cell;
  EXPECT_EQ(bs->GetRange("A5").Hyperlinks().at(0).sub_address, "lnkA1");
  EXPECT_TRUE(bs->GetRange("A7").Hyperlinks().empty());
  EXPECT_TRUE(bs->ProtectContents());
  EXPECT_EQ(bs->GetRange("rngSelectable").Address(), "$5:$7");

  // No account row has a positive date yet.
  App().Calculate();
  EXPECT_EQ(bs->GetRange("K9").Value(), Variant("NA"));

  // Evaluated: the difference ignores fractions of a unit; a Manual account has none.
  SetOpeningBalance("Bob's", 100.4);
  SetOpeningBalance("Cash!", 50);
  App().Calculate();
  struct ValueCase {
    const char* cell;
    Variant value;
  } const kValues[] = {
      {"E5", Variant(100.4)}, {"G5", Variant(0.0)},   {"I5", Variant(100.4)}, {"G6", Variant("")},
      {"I6", Variant(50.0)},  {"B9", Variant(150.4)}, {"I9", Variant(150.4)},
  };
  for (const ValueCase& c : kValues) EXPECT_EQ(bs->GetRange(c.cell).Value(), c.value) << c.cell;

  // The read brings the hand-entered balances back, matched by name in any letter case.
  bs->Unprotect("");
  bs->GetRange("A5").SetConstant(Variant("BOB'S BANK"));
  CollectionPtr<CAccount> read;
  list->Item(3)->sRelSheet.clear();
  ASSERT_TRUE(bACWriteAccounts(list));
  ASSERT_TRUE(bACReadAccounts(read));
  EXPECT_EQ(read->Item(1)->vBalanceManual, Variant(100.0));
  EXPECT_EQ(read->Item(3)->vBalanceManual, Variant("ask"));
}

// The row an empty list keeps is the template's own again, whatever account stood in it:
// the Undo of the first account added writes back the empty list.
TEST_F(BalanceSheetTest, AnEmptyListLeavesItsRowAsTheTemplateHasIt) {
  auto bs = Sheet("wksBalanceSheet");
  std::vector<std::string> before;
  for (char col = 'A'; col <= 'K'; ++col) before.push_back(bs->GetRange(std::string(1, col) + "5").Style());
  for (const long type : {atManual, atBanking}) {
    SCOPED_TRACE(type);
    auto list = NewCollection<CAccount>();
    AddWithSheet(list, Account("Cash", "Cash" + std::to_string(type), type));
    ASSERT_TRUE(bBSWriteAccounts(list));
    ASSERT_TRUE(bBSWriteAccounts(NewCollection<CAccount>()));
    std::vector<std::string> after;
    for (char col = 'A'; col <= 'K'; ++col) after.push_back(bs->GetRange(std::string(1, col) + "5").Style());
    EXPECT_EQ(after, before);
  }
}

TEST_F(BalanceSheetTest, ClearingHandEnteredBalancesIsUndoneInOneStep) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bank", "Bank"));
  AddWithSheet(list, Account("Card", "Card", atCreditCard));
  list->Item(1)->vBalanceManual = Variant(12.5);
  list->Item(2)->vBalanceManual = Variant(-3.0);
  ASSERT_TRUE(bBSWriteAccounts(list));
  const auto before = platform::WorkbookSnapshot::Take(*book_);

  EP_BSClearManualInput(true);
  auto bs = Sheet("wksBalanceSheet");
  EXPECT_TRUE(bs->GetRange("F5").Value().IsEmpty());
  EXPECT_TRUE(bs->GetRange("F6").Value().IsEmpty());
  EXPECT_TRUE(bs->ProtectContents());
  EP_UNUndo(true);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

// A clearing that fails before it changes anything offers no Undo entry, also when the
// recording of an earlier clearing is still held: offering that one again would roll it
// back over the book as it stands now.
TEST_F(BalanceSheetTest, AFailedClearingDoesNotOfferTheEarlierUndoAgain) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bank", "Bank"));
  list->Item(1)->vBalanceManual = Variant(12.5);
  ASSERT_TRUE(bBSWriteAccounts(list));
  EP_BSClearManualInput(true);
  ASSERT_EQ(App().UndoCaption(), sUndoCaption(22));

  App().OnUndo("", "");  // the host drops its entry when the user runs a command
  auto bs = Sheet("wksBalanceSheet");
  bs->SheetNames().Find("ptrColumnManEntered")->Delete();
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  Ui().ExpectMsgBox("A worksheet in this Accounts Book appears to be corrupt (" + bs->Name() + ")");
  EP_BSClearManualInput(true);
  Ui().Finish();
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  EXPECT_EQ(App().UndoCaption(), "Can't Undo");
}

}  // namespace
}  // namespace velmora
