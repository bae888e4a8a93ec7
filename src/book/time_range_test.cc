// The book's time range on a book made from the real template: reading the period list,
// asking for a range when a command needs one, and the Set Time Range command with its
// dialog, cutting used months at either end, as one step of Undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/entry_points.h"
#include "book/services.h"
#include "book/time_range.h"
#include "budgets/services.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/sheet_protection.h"
#include "income/services.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"
#include "testing/subsystem_fixture.h"
#include "transactions/services.h"

namespace velmora {
namespace {

// Period numbers count months as year * 12 + month - 1: March 2011 is 2011 * 12 + 2.
constexpr long kMar2011 = 24134;
// January 2026, which bGEReadPeriods returns for an empty list when asked to use the current
// month.
constexpr long kJan2026 = 26 * 12 + 24000;  // the fixture's clock

class TimeRangeTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    // Each test gets a new book from the template, whose period list is empty.
    book_ = NewAccountsBook();
    lists_ = SheetByCodeName(book_, "wksLists");
  }

  // Writes the names below ptrPeriods (as the book keeps them) and points lstPeriods at them.
  void StoreList(const std::vector<std::string>& names) {
    lists_->Unprotect("");
    // Row 2 onward lies directly below ptrPeriods, where the command writes its own list.
    for (size_t i = 0; i < names.size(); ++i) {
      lists_->Cells(static_cast<int>(i + 2), 1).SetConstant(platform::Variant(names[i]));
    }
    // The name covers exactly names.size() rows, so cells left below by a longer earlier list fall
    // outside it.
    book_->WorkbookNames().Item("lstPeriods")->SetRefersTo("='Lists'!$A$2:$A$" + std::to_string(names.size() + 1));
    ProtectSheetByType(lists_, shtLists);
  }

  // The months in use: one account whose data sheet uses lMin..lMax, nothing on the
  // Adjustments sheet; every cut is logged as "sheet from..to ob".
  void UseMonths(long lMin, long lMax) {
    // The services for accounts, months in use and cuts are replaced, so the test controls the
    // months and gets a log of the cuts instead of changed sheets.
    gBookServices.bACReadAccounts = [](CollectionPtr<CAccount>& col) {
      col = NewCollection<CAccount>();
      auto acc = std::make_shared<CAccount>();
      acc->sName = "Current";
      col->Add(acc);
      return true;
    };
    // Appended last, like the real Adjustments entry, which the command handles through the
    // Adjustments services.
    gBookServices.ACAddAdjAccount = [](CollectionPtr<CAccount>& col) {
      auto adj = std::make_shared<CAccount>();
      adj->sName = "<Adj>";
      col->Add(adj);
    };
    gTransactionServices.bACFindMinMaxPeriods = [=](const std::shared_ptr<CAccount>&, long& a, long& b) {
      a = lMin;
      b = lMax;
      return true;
    };
    // -1 at both ends: the Adjustments sheet uses no month, so the months in use are lMin..lMax
    // alone.
    gTransactionServices.bAdjFindMinMaxPeriods = [](long& a, long& b) {
      a = b = -1;
      return true;
    };
    gTransactionServices.bASCollectTransactions = [this](const std::shared_ptr<CAccount>& acc,
                                                         CollectionPtr<CTransaction>&, long, const TCollectFilter& f,
                                                         const CollectionPtr<CISCategory>&) {
      // The collect stubs only remember the filter; the delete stub that follows logs it, adding "
      // ob" when the rows go into the opening balances.
      filter_ = acc->sName + " " + std::to_string(f.lPeriodFrom) + ".." + std::to_string(f.lPeriodTo);
      return true;
    };
    gTransactionServices.bADJCollectTransactions = [this](CollectionPtr<CTransaction>&, long, const TCollectFilter& f,
                                                          const CollectionPtr<CISCategory>&) {
      filter_ = "<Adj> " + std::to_string(f.lPeriodFrom) + ".." + std::to_string(f.lPeriodTo);
      return true;
    };
    gTransactionServices.bASDeleteCollected = [this](const std::shared_ptr<CAccount>&,
                                                     const CollectionPtr<CTransaction>&, bool ob, bool) {
      cuts_.push_back(filter_ + (ob ? " ob" : ""));
      return true;
    };
    gTransactionServices.bAdjDeleteCollected = [this](const CollectionPtr<CTransaction>&, bool ob, bool) {
      cuts_.push_back(filter_ + (ob ? " ob" : ""));
      return true;
    };
    // Logged after the cuts that follow the range, which is the only case that clears them.
    gBookEntryPoints.EP_BSClearManualInput = [this](bool) { cuts_.push_back("manual balances cleared"); };
  }

  std::vector<std::string> Column(int rows) {
    std::vector<std::string> out;
    // The texts of the list cells from A2 down, blanks included.
    for (int r = 2; r < 2 + rows; ++r) out.push_back(lists_->Cells(r, 1).Text());
    return out;
  }

  std::shared_ptr<platform::Workbook> book_;
  std::shared_ptr<platform::Worksheet> lists_;
  std::string filter_;
  std::vector<std::string> cuts_;
};

TEST_F(TimeRangeTest, ReadingThePeriodList) {
  struct Case {
    const char* label;
    std::vector<std::string> names;  // empty: the template's own, empty list
    bool use_current;
    long first, last;
  };
  // The cases share one book and run in order. The two without names must come first, while the
  // template's list is still empty.
  const Case kCases[] = {
      {"no range", {}, false, -1, -1},
      {"no range, current month", {}, true, kJan2026, kJan2026},
      {"a year, latest first", {"2011 Dec", "2011 Nov", "2011 Feb", "2011 Jan"}, false, 24132, 24143},
      {"texts that are no month are skipped", {"2011 May", "Total", "", "2011 Mar"}, false, kMar2011, kMar2011 + 2},
      {"one month", {"2011 Mar"}, true, kMar2011, kMar2011},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    if (!c.names.empty()) StoreList(c.names);
    long first = 0, last = 0;
    bool use_current = c.use_current;
    ASSERT_TRUE(bGEReadPeriods(first, last, use_current));
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
  // Deleting the name, and not just emptying the list, tests the case where lstPeriods resolves to
  // nothing.
  book_->WorkbookNames().Item("lstPeriods")->Delete();
  long first = 0, last = 0;
  bool use_current = false;
  ASSERT_TRUE(bGEReadPeriods(first, last, use_current));
  EXPECT_EQ(first, -1) << "a book without the name has no range";
}

TEST_F(TimeRangeTest, TheDialogProposesTheMonthsInUseAndTheListsFollowTheCuttingBox) {
  // The used months Mar..Jun reach past the stored Apr..May at both ends, so the proposal must
  // widen to Mar..Jun.
  UseMonths(kMar2011, kMar2011 + 3);  // Mar to Jun
  StoreList({"2011 May", "2011 Apr"});
  Ui().ExpectDialog("Set Time Range")
      .Inspect([](platform::Form& f) {
        auto& first = f.ControlAs<platform::ComboBox>("cmbFirstPeriod");
        auto& last = f.ControlAs<platform::ComboBox>("cmbLastPeriod");
        EXPECT_EQ(first.Text(), "2011 Mar");
        EXPECT_EQ(last.Text(), "2011 Jun");
        EXPECT_EQ(first.List(0), "2011 Mar") << "no start month after the earliest one in use";
        EXPECT_EQ(first.List(first.ListCount() - 1), "2000 Jan");
        EXPECT_EQ(last.List(0), "2099 Dec");
        EXPECT_EQ(last.List(last.ListCount() - 1), "2011 Jun") << "no end month before the latest one in use";
      })
      .Check("cheAllowCutting")
      .Inspect([](platform::Form& f) {
        auto& first = f.ControlAs<platform::ComboBox>("cmbFirstPeriod");
        EXPECT_EQ(first.List(0), "2011 Jun") << "any start month up to the chosen end";
        EXPECT_EQ(first.Text(), "2011 Mar");
      })
      .Select("cmbFirstPeriod", "2011 Jun")
      .Select("cmbLastPeriod", "2011 Jun")
      .Inspect([](platform::Form& f) { EXPECT_TRUE(f.ControlAs<platform::CommandButton>("cmdOK").Enabled()); })
      .Click("cmdCancel");
  // Cancelling a command run is not an error, so the result is True.
  EXPECT_TRUE(EP_GESetupPeriods(""));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"2011 May", "2011 Apr"})) << "a cancel changes nothing";
}

TEST_F(TimeRangeTest, SettingARangeWritesTheListLatestFirstAsOneUndoStep) {
  // No months in use here, so narrowing Mar..Jun to Apr cuts nothing and asks no question.
  StoreList({"2011 Jun", "2011 May", "2011 Apr", "2011 Mar"});
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  Ui().ExpectDialog("Set Time Range")
      .Select("cmbLastPeriod", "2011 Apr")
      .Select("cmbFirstPeriod", "2011 Apr")
      .Click("cmdOK");
  ASSERT_TRUE(EP_GESetupPeriods(""));
  EXPECT_EQ(Column(4), (std::vector<std::string>{"2011 Apr", "", "", ""})) << "the old cells are cleared";
  EXPECT_TRUE(lists_->ProtectContents());
  long first = 0, last = 0;
  bool use_current = false;
  bGEReadPeriods(first, last, use_current);
  EXPECT_EQ(first, kMar2011 + 1);
  EXPECT_EQ(last, kMar2011 + 1) << "one month is a range";
  // One recorded step, under the caption of the time-range command.
  EXPECT_EQ(App().UndoCaption(), "&Undo Time Range");

  User().Undo();
  // Undo must bring back every cell and the old lstPeriods, the cleared rows included.
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

TEST_F(TimeRangeTest, CuttingMonthsAtEitherEnd) {
  struct Case {
    const char* label;
    const char* first;
    const char* last;
    std::vector<int> answers;  // to the questions, in order
    std::vector<std::string> cuts;
  };
  // The filter's unset end prints as -1: "before Apr" means everything up to March, 24134.
  const std::string before_apr = "-1.." + std::to_string(kMar2011);
  // "After May" means from June, 24137, onward.
  const std::string after_may = std::to_string(kMar2011 + 3) + "..-1";
  const Case kCases[] = {
      {"before: into the opening balances",
       "2011 Apr",
       "2011 Jun",
       {platform::kVbYes},
       {"Current " + before_apr + " ob", "<Adj> " + before_apr + " ob"}},
      {"after: deleted, hand-entered balances cleared",
       "2011 Mar",
       "2011 May",
       {platform::kVbYes},
       {"Current " + after_may, "<Adj> " + after_may, "manual balances cleared"}},
      {"both ends",
       "2011 Apr",
       "2011 May",
       {platform::kVbYes, platform::kVbYes},
       {"Current " + before_apr + " ob", "<Adj> " + before_apr + " ob", "Current " + after_may, "<Adj> " + after_may,
        "manual balances cleared"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The stubs are installed again and the log cleared for each case, since the book and the
    // globals carry over between cases.
    UseMonths(kMar2011, kMar2011 + 3);
    cuts_.clear();
    Ui().ExpectDialog("Set Time Range")
        .Check("cheAllowCutting")
        .Select("cmbLastPeriod", c.last)
        .Select("cmbFirstPeriod", c.first)
        .Click("cmdOK");
    // One confirmation per cut end, queued after the dialog steps; Yes to each lets that cut go
    // ahead.
    for (int answer : c.answers) Ui().ExpectMsgBoxContaining("Do you want to delete all transactions", answer);
    ASSERT_TRUE(EP_GESetupPeriods(""));
    Ui().Finish();
    // The earlier cut comes first, each over the account and then <Adj>. Hand-entered balances are
    // cleared only when months after the range go.
    EXPECT_EQ(cuts_, c.cuts);
    // The list runs latest first, so row 2 holds the chosen last month.
    EXPECT_EQ(lists_->Cells(2, 1).Text(), c.last);
  }
}

TEST_F(TimeRangeTest, NoToTheCutQuestionKeepsTheDialogOpen) {
  UseMonths(kMar2011, kMar2011 + 3);
  // Only the first month moves, so there is one question; No returns to the dialog, and its Cancel
  // then ends the run.
  Ui().ExpectDialog("Set Time Range")
      .Check("cheAllowCutting")
      .Select("cmbFirstPeriod", "2011 Apr")
      .Click("cmdOK")
      .ExpectMsgBox(
          "The first month you have selected is after the earliest one already used in the book (2011 Mar)\n"
          "Do you want to delete all transactions allocated to months before 2011 Apr\n"
          "and move them into the opening balances?",
          platform::kVbNo)
      .Click("cmdCancel");
  ASSERT_TRUE(EP_GESetupPeriods(""));
  EXPECT_TRUE(cuts_.empty());
}

// A cancelled run must leave the Undo entry of the previous run alone, and a refused
// budget removal stops the command before anything is cut or written.
TEST_F(TimeRangeTest, CancelOrRefusalLeavesTheBookAndThePreviousUndoEntry) {
  // The untouched book, which both halves of this test compare against.
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  // The empty list makes the proposal January 2026; moving the first month to Nov 2025 gives a
  // three-month range.
  Ui().ExpectDialog("Set Time Range").Select("cmbFirstPeriod", "2025 Nov").Click("cmdOK");
  ASSERT_TRUE(EP_GESetupPeriods(""));
  Ui().Finish();
  // A cancelled second run must neither finish a recording nor replace the first run's Undo entry.
  Ui().ExpectDialog("Set Time Range").Click("cmdCancel");
  EXPECT_TRUE(EP_GESetupPeriods(""));
  Ui().Finish();
  EXPECT_EQ(App().UndoCaption(), "&Undo Time Range");
  User().Undo();
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{})
      << "the first run's entry still undoes the first run";

  UseMonths(kMar2011, kMar2011 + 3);
  // The budget trimming refuses as a declined question would, by raising glUSER_INTERRUPT.
  gBudgetServices.enBURemoveExcessPeriods = [](long, long, const CollectionPtr<CPeriod>&) -> bool {
    Raise(glUSER_INTERRUPT);
  };
  Ui().ExpectDialog("Set Time Range")
      .Check("cheAllowCutting")
      .Select("cmbFirstPeriod", "2011 Apr")
      .Click("cmdOK")
      .ExpectMsgBoxContaining("Do you want to delete all transactions", platform::kVbYes);
  // The refusal comes before any cut, so the log stays empty and the book still equals the
  // snapshot, the first run having been undone.
  EXPECT_FALSE(EP_GESetupPeriods(""));
  EXPECT_TRUE(cuts_.empty());
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

TEST_F(TimeRangeTest, WithNoBookBoundTheCommandShowsNothing) {
  // gwkbAccountsBook is a global, so it is saved here and put back after the check.
  auto bound = gwkbAccountsBook;
  gwkbAccountsBook = nullptr;
  EXPECT_FALSE(EP_GESetupPeriods(""));  // no dialog, no message: the driver has no steps
  gwkbAccountsBook = bound;
}

TEST_F(TimeRangeTest, AskingForTheRangeWhenACommandNeedsOne) {
  // Declined: the calling command ends silently.
  Ui().ExpectMsgBox("The time range for this Accounts Book is not set. Do you want to set it now?", platform::kVbNo);
  // Both ends unset, as bReadAndCheckPeriods passes them for an empty list.
  long first = -1, last = -1;
  bool set = true;
  EXPECT_FALSE(bCheckAndSetPeriods(first, last, set, "EP_Caller"));
  EXPECT_FALSE(set);
  Ui().Finish();

  // Accepted: set within the caller's recording, then read again.
  Ui().ExpectMsgBox("The time range for this Accounts Book is not set. Do you want to set it now?", platform::kVbYes)
      .ExpectDialog("Set Time Range")
      .Click("cmdOK");
  ASSERT_TRUE(bCheckAndSetPeriods(first, last, set, "EP_Caller"));
  EXPECT_TRUE(set);
  // The bounds are read again after the dialog, so the new range comes back in first and last.
  EXPECT_EQ(first, kJan2026);
  EXPECT_EQ(last, kJan2026);
  Ui().Finish();

  // Both ends set: nothing asked.
  EXPECT_TRUE(bCheckAndSetPeriods(first, last, set, "EP_Caller"));
  EXPECT_FALSE(set);
}

}  // namespace
}  // namespace velmora
