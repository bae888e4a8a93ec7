// The account sub-columns follow the account list. The period block's reader and writer
// stand in here: the reader hands out copies of a block the test describes, the writer
// keeps what it was given, so each test sees exactly which columns would be written.
#include "income/account_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/undo.h"
#include "income/entry_points.h"
#include "income/income_test_support.h"
#include "income/period_columns.h"
#include "income/services.h"

namespace velmora {
namespace {

// One column of the block: period name, duration, account number and name, total column.
struct Column {
  const char* period;
  long duration;
  long account;
  const char* name;
  bool total;
};

class AccountColumnsTest : public IncomeTest {
 protected:
  void SetUp() override {
    IncomeTest::SetUp();
    gIncomeServices.bISReadPeriods = [this](CollectionPtr<CPeriod>& colPeriods,
                                            const CollectionPtr<CAccount>& colAccounts, long, long) {
      ++reads_;
      read_accounts_ = colAccounts ? colAccounts->Count() : -1;
      colPeriods = NewCollection<CPeriod>();
      for (const Column& c : block_) {
        auto period = std::make_shared<CPeriod>();
        period->sPeriod(c.period);
        period->lDuration(c.duration);
        period->lAccNumber = c.account;
        period->sAccName = c.name;
        period->bBrokendown = c.total;
        period->lOrdNumber = colPeriods->Count() + 1;
        colPeriods->Add(period);
      }
      return true;
    };
    gIncomeServices.ISReadSortOptions = [](long& lOptions) { lOptions = soLeftToRight; };
    gIncomeServices.bISWritePeriods = [this](const CollectionPtr<CPeriod>& colPeriods,
                                             const CollectionPtr<CAccount>& colAccounts, const platform::Variant&) {
      written_.clear();
      for (const auto& p : *colPeriods)
        written_.push_back(p->sPeriod() + "/" + std::to_string(p->lDuration()) + ":" +
                           (p->bBrokendown ? "total" : std::to_string(p->lAccNumber) + " " + p->sAccName));
      written_accounts_ = colAccounts ? colAccounts->Count() : -1;
      return write_result_;
    };
    gIncomeEntryPoints.EP_CACalculate = [this](bool) {
      ++calculations_;
      return true;
    };
  }

  static CollectionPtr<CAccount> Accounts(std::initializer_list<const char*> names) {
    auto list = NewCollection<CAccount>();
    for (const char* name : names) {
      auto account = std::make_shared<CAccount>();
      account->sName = name;
      list->Add(account);
    }
    return list;
  }

  static long PeriodActions() {
    long n = 0;
    if (UndoState().mcolActions)
      for (const auto& a : *UndoState().mcolActions) n += a->enType == uaPeriods ? 1 : 0;
    return n;
  }

  std::vector<Column> block_;
  std::vector<std::string> written_;
  ResultCode write_result_ = rcDone;
  int reads_ = 0;
  long read_accounts_ = 0;
  long written_accounts_ = 0;
  int calculations_ = 0;
};

// Cash 1, Bank 2, then the new Card 3; "<Adj>" is 4 while the procedure runs.
TEST_F(AccountColumnsTest, ANewAccountGetsASubColumnInEveryBrokenDownPeriod) {
  block_ = {
      {"2026 Jan", 1, 0, "", false},      {"2026 Mar", 3, 1, "Cash", false}, {"2026 Mar", 3, 2, "Bank", false},
      {"2026 Mar", 3, 4, "<Adj>", false}, {"2026 Mar", 3, 0, "", true},      {"2026 Dec", 12, 1, "Cash", false},
      {"2026 Dec", 12, 0, "", true},
  };
  auto accounts = Accounts({"Cash", "Bank", "Card"});
  UNStartRecording("Test", "Nothing");
  gwksIncStat->Activate();
  ASSERT_TRUE(bISAddNewAccount(accounts, 3)) << PendingError().sDescription;
  const std::vector<std::string> kExpected = {
      "2026 Jan/1:0 ",    "2026 Mar/3:1 Cash",  "2026 Mar/3:2 Bank", "2026 Mar/3:3 ",     "2026 Mar/3:4 <Adj>",
      "2026 Mar/3:total", "2026 Dec/12:1 Cash", "2026 Dec/12:3 ",    "2026 Dec/12:total",
  };
  EXPECT_EQ(written_, kExpected);
  EXPECT_EQ(read_accounts_, 4);
  EXPECT_EQ(written_accounts_, 4);
  EXPECT_EQ(accounts->Count(), 3);  // the list comes back as it came
  EXPECT_EQ(PeriodActions(), 1);
  EXPECT_EQ(calculations_, 1);  // the Income Statement is shown: its figures are made at once
}

TEST_F(AccountColumnsTest, ANewAccountOnAnotherSheetMarksTheBookStale) {
  block_ = {{"2026 Mar", 3, 1, "Cash", false}, {"2026 Mar", 3, 0, "", true}};
  auto accounts = Accounts({"Cash", "Card"});
  gwksAccounts->Activate();
  gsCalculatedBook = book_->Name();
  ASSERT_TRUE(bISAddNewAccount(accounts, 2));
  EXPECT_EQ(written_.size(), 3u);
  EXPECT_EQ(calculations_, 0);
  EXPECT_TRUE(gsCalculatedBook.empty());
}

TEST_F(AccountColumnsTest, NothingIsWrittenWhenNoSubColumnIsMissing) {
  struct Case {
    const char* what;
    std::vector<Column> block;
  } const kCases[] = {
      {"no periods", {}},
      {"no broken-down period", {{"2026 Jan", 1, 0, "", false}, {"2026 Feb", 1, 0, "", false}}},
      // A sub-column already shows the new account's name: no second one.
      {"already there", {{"2026 Mar", 3, 2, "Card", false}, {"2026 Mar", 3, 0, "", true}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    block_ = c.block;
    written_ = {"untouched"};
    auto accounts = Accounts({"Cash", "Card"});
    EXPECT_TRUE(bISAddNewAccount(accounts, 2));
    EXPECT_EQ(written_, std::vector<std::string>{"untouched"});
    EXPECT_EQ(accounts->Count(), 2);
    EXPECT_EQ(calculations_, 0);
  }
}

TEST_F(AccountColumnsTest, WriterOutcomesOfANewAccount) {
  block_ = {{"2026 Mar", 3, 0, "", true}};
  gwksIncStat->Activate();
  // The column limit was refused and told: done, nothing calculated.
  write_result_ = rcMessageShown;
  auto accounts = Accounts({"Cash"});
  EXPECT_TRUE(bISAddNewAccount(accounts, 1));
  EXPECT_EQ(calculations_, 0);
  // A failed write fails the procedure; the list still comes back as it came.
  write_result_ = rcError;
  EXPECT_FALSE(bISAddNewAccount(accounts, 1));
  EXPECT_EQ(accounts->Count(), 1);
  ClearPendingError();
  // A position outside the list is an error, not a column for no account.
  write_result_ = rcDone;
  EXPECT_FALSE(bISAddNewAccount(accounts, 5));
  EXPECT_EQ(accounts->Count(), 1);
  ClearPendingError();
}

TEST_F(AccountColumnsTest, AListThatCameWithAdjKeepsIt) {
  block_ = {};
  auto accounts = Accounts({"Cash", "<Adj>"});
  EXPECT_TRUE(bISAddNewAccount(accounts, 1));
  ASSERT_EQ(accounts->Count(), 2);
  EXPECT_EQ(accounts->Item(2)->sName, "<Adj>");
}

TEST_F(AccountColumnsTest, RenamingOrDeletingAnAccountChangesOnlyItsSubColumns) {
  block_ = {
      {"2026 Mar", 3, -1, "Cash", false}, {"2026 Mar", 3, -1, "Bank", false},  {"2026 Mar", 3, 0, "", true},
      {"2026 Jan", 1, 0, "", false},      {"2026 Dec", 12, -1, "CASH", false}, {"2026 Dec", 12, 0, "", true},
  };
  UNStartRecording("Test", "Nothing");
  ASSERT_TRUE(bISUpdateAccount("Cash", "Wallet"));
  EXPECT_EQ(read_accounts_, 0);  // read without accounts: every name as the sheet shows it
  const std::vector<std::string> kRenamed = {
      "2026 Mar/3:-1 Wallet", "2026 Mar/3:-1 Bank",    "2026 Mar/3:total",
      "2026 Jan/1:0 ",        "2026 Dec/12:-1 Wallet", "2026 Dec/12:total",
  };
  EXPECT_EQ(written_, kRenamed);
  EXPECT_EQ(PeriodActions(), 1);

  ASSERT_TRUE(bISUpdateAccount("cash", ""));
  const std::vector<std::string> kDeleted = {"2026 Mar/3:-1 Bank", "2026 Mar/3:total", "2026 Jan/1:0 ",
                                             "2026 Dec/12:total"};
  EXPECT_EQ(written_, kDeleted);
}

TEST_F(AccountColumnsTest, NothingToRenameWritesNothing) {
  block_ = {{"2026 Mar", 3, -1, "Bank", false}, {"2026 Mar", 3, 0, "", true}};
  for (const char* old_name : {"", "Cash"}) {
    written_ = {"untouched"};
    reads_ = 0;
    EXPECT_TRUE(bISUpdateAccount(old_name, "Wallet")) << old_name;
    EXPECT_EQ(written_, std::vector<std::string>{"untouched"}) << old_name;
    EXPECT_EQ(reads_, *old_name ? 1 : 0) << old_name;
  }
}

// Bank moved above Cash: the reader numbers the sub-columns by the new list, the sort
// puts them in that order, right to left with the total first.
TEST_F(AccountColumnsTest, RefreshingPutsSubColumnsInTheNewAccountOrder) {
  block_ = {{"2026 Mar", 3, 0, "", true},
            {"2026 Mar", 3, 2, "Cash", false},
            {"2026 Mar", 3, 1, "Bank", false},
            {"2026 Feb", 1, 0, "", false}};
  gIncomeServices.ISReadSortOptions = [](long& lOptions) { lOptions = 0; };
  auto accounts = Accounts({"Bank", "Cash"});
  ISRefreshPeriods(accounts);
  const std::vector<std::string> kExpected = {"2026 Mar/3:total", "2026 Mar/3:1 Bank", "2026 Mar/3:2 Cash",
                                              "2026 Feb/1:0 "};
  EXPECT_EQ(written_, kExpected);
  ASSERT_EQ(accounts->Count(), 3);
  EXPECT_EQ(accounts->Item(3)->sName, "<Adj>");
}

}  // namespace
}  // namespace velmora
