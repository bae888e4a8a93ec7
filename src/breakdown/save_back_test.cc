// Saving a Breakdown back, on a book from the real template: a Breakdown of the "Rent"
// figure is built by the Breakdown command, edited as a user edits it, and saved back in
// the three modes with each answer; the host's Undo must bring the book back.
#include "breakdown/save_back.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "book/accounts_sheet.h"
#include "breakdown/breakdown_layout.h"
#include "breakdown/entry_points.h"
#include "budgets/category_table.h"
#include "foundation/application_host.h"
#include "foundation/code_tables.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "income/income_layout.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
#include "testing/subsystem_fixture.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using calc_support::DataSheet;
using calc_support::NewCategory;
using platform::Variant;

constexpr long kJan = 24000 + 26 * 12;  // January 2026
constexpr long kFeb = kJan + 1, kMar = kJan + 2;
constexpr const char* kOne = "The selected transaction has been changed.";
constexpr const char* kMany = "The selected transactions have been changed.";

// Current: Rent -800 (Jan), Rent -100 (Feb), Salary 2000; Visa: Rent -25; Adjustments:
// Rent/Rent 10 (both sides listed), Rent/Travel 7 (its Rent side listed).
class SaveBackTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = MakeBook();
    calc_support::SetTimeRange(*book_, kJan, kMar);
    calc_support::AddAccounts({"Current", "Visa"});
    calc_support::AppendRows(DataSheet("Current"),
                             {{kJan, "Rent", -800.0}, {kFeb, "Rent", -100.0}, {kJan, "Salary", 2000.0}});
    calc_support::AppendRows(DataSheet("Visa"), {{kFeb, "Rent", -25.0}});
    calc_support::AppendAdjustments({{kFeb, "Rent", "Rent", 10.0}, {kMar, "Rent", "Travel", 7.0}});
    auto categories = NewCollection<CISCategory>();
    for (const auto& [sCaption, enType] : std::vector<std::pair<std::string, long>>{
             {"Salary", rtItem}, {"Rent", rtItem}, {"Travel", rtItem}, {"Unallocated", rtUnallocated}})
      categories->Add(NewCategory(sCaption, enType));
    ASSERT_TRUE(bBUWriteISCategories(categories, 0)) << PendingError().sDescription;
    ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
    ASSERT_NO_FATAL_FAILURE(Build(2));
  }

  virtual std::shared_ptr<platform::Workbook> MakeBook() { return NewAccountsBook(); }

  // A Breakdown of all months of category row i, as the command makes it.
  void Build(long i) {
    TISSheetParams p;
    ASSERT_TRUE(bISReadSheetParams(p));
    ActivateSheet(*gxlApp, gwksIncStat);
    gwksIncStat->Cells(p.lRowHeader + i, p.lColBeforePeriods).Select();
    long lAction = shtIncomeStatement;
    EP_Breakdown(lAction);
    ws_ = ActiveSheetOf(*gxlApp);
    ASSERT_NE(ws_->Parent(), book_);
    ASSERT_TRUE(bBDReadSheetParams(ws_, p_)) << PendingError().sDescription;
    wkb_ = ws_->Parent();
  }

  // The Breakdown row (sheet row) of the account's transaction of that amount.
  long Row(const std::string& sAccount, double dAmount, const std::shared_ptr<platform::Worksheet>& ws = nullptr) {
    auto s = ws ? ws : ws_;
    TBDSheetParams p;
    EXPECT_TRUE(bBDReadSheetParams(s, p));
    for (long r = p.lHeaderRow + 1; r <= p.lLastRow; ++r)
      if (s->Cells(r, p.lAccNameColumn).Text() == sAccount && s->Cells(r, p.lAmountColumn).Value() == Variant(dAmount))
        return r;
    ADD_FAILURE() << "no row " << sAccount << " " << dAmount;
    return 0;
  }
  // Types a value into a Breakdown cell, as the user does into an unlocked cell.
  void Edit(long lRow, long lColumn, const Variant& v, const std::shared_ptr<platform::Worksheet>& ws = nullptr) {
    (ws ? ws : ws_)->Cells(lRow, lColumn).SetValue(v);
  }

  // The two Breakdown rows exchange their places, as sorting the sheet would leave them.
  void ExchangeRows(long lFirst, long lSecond) {
    ws_->Unprotect("");
    auto a = ws_->Cells(lFirst, p_.lFirstColumn).Resize(1, p_.lColumnCount);
    auto b = ws_->Cells(lSecond, p_.lFirstColumn).Resize(1, p_.lColumnCount);
    const Variant va = a.Value(), vb = b.Value();
    a.SetValue(vb);
    b.SetValue(va);
    ProtectSheetByType(ws_, shtBreakdown);
  }

  // The book's cell of the account's data-sheet row that holds the amount, by column.
  Variant BookCell(const std::string& sAccount, const char* sID, long TASSheetParams::*column) {
    TASSheetParams p;
    auto ws = DataSheet(sAccount);
    EXPECT_TRUE(bASReadSheetParams(ws, p));
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r)
      if (ws->Cells(r, p.lColID).Text() == sID) return ws->Cells(r, p.*column).Value();
    return Variant("missing");
  }
  std::string IdOf(long lRow) { return ws_->Cells(lRow, p_.lIDColumn).Text(); }
  Variant AdjCell(const std::string& sID, long TADJSheetParams::*column) {
    TADJSheetParams p;
    EXPECT_TRUE(bADJReadSheetParams(p));
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r)
      if (gwksAdjustments->Cells(r, p.lColID).Text() == sID) return gwksAdjustments->Cells(r, p.*column).Value();
    return Variant("missing");
  }

  // Changes a cell of the book's row of the transaction, as the user does on its sheet.
  void SetBookCell(const std::string& sAccount, const std::string& sID, long TASSheetParams::*column,
                   const Variant& v) {
    TASSheetParams p;
    auto ws = DataSheet(sAccount);
    ASSERT_TRUE(bASReadSheetParams(ws, p));
    ws->Unprotect("");
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r)
      if (ws->Cells(r, p.lColID).Text() == sID) ws->Cells(r, p.*column).SetValue(v);
    ProtectSheetByType(ws, shtAccountData);
  }
  std::string Named(const char* sWhat, const std::vector<long>& vRows) {
    std::string sList;
    for (long r : vRows) sList += (sList.empty() ? "" : ", ") + std::to_string(r);
    const bool bOne = vRows.size() == 1;
    if (sWhat == std::string("changed")) {
      return bOne ? "The transaction in row " + sList + " of '" + ws_->Name() + "' has changed in '" + book_->Name() +
                        "' since this Breakdown showed it, so this row is not saved back."
                  : "The transactions in rows " + sList + " of '" + ws_->Name() + "' have changed in '" +
                        book_->Name() + "' since this Breakdown showed them, so these rows are not saved back.";
    }
    if (sWhat == std::string("sides")) {
      return vRows.size() == 2
                 ? "The rows " + sList + " of '" + ws_->Name() + "' are the two sides of one adjustment in '" +
                       book_->Name() + "' and were given values that disagree, so these rows are not saved back."
                 : "The rows " + sList + " of '" + ws_->Name() + "' are the sides of adjustments in '" + book_->Name() +
                       "' whose two sides were given values that disagree, so these rows are not saved back.";
    }
    return bOne ? "The type in row " + sList + " of '" + ws_->Name() +
                      "' is not a valid value, so this row is not saved back."
                : "The types in rows " + sList + " of '" + ws_->Name() +
                      "' are not valid values, so these rows are not saved back.";
  }
  void ExpectNamed(const char* sWhat, const std::vector<long>& vRows) {
    Ui().ExpectMsgBox(platform::MsgBoxExpectation{.text = Named(sWhat, vRows), .answer = platform::kVbOK, .style = 48});
  }

  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }
  // What differs from the snapshot, beside the technical sheet (undo counters) and the
  // report's staleness, which a save back leaves for the next calculation.
  std::vector<std::string> Differences(const platform::WorkbookSnapshot& before) {
    auto diffs = platform::Differences(before, Snapshot());
    const std::string tech = gwksTech->Name();
    std::erase_if(diffs, [&](const std::string& d) { return d.find(tech) != std::string::npos; });
    return diffs;
  }

  bool Save(long lMode) {
    bool bCancel = false;
    EP_BDSaveBreakdown(wkb_, lMode, bCancel);
    return bCancel;
  }

  std::shared_ptr<platform::Workbook> book_, wkb_;
  std::shared_ptr<platform::Worksheet> ws_;
  TBDSheetParams p_;
};

TEST_F(SaveBackTest, EditsReachTheirTransactionsAndAdjustmentSidesAndUndoTakesThemBack) {
  const long lRent = Row("Current", -800), lSide = Row("<Adj>", 10);
  const std::string sRent = IdOf(lRent), sAdj = IdOf(lSide);
  Edit(lRent, p_.lCategoryColumn, Variant("Travel"));
  Edit(lRent, p_.lDescriptionColumn, Variant("Landlord"));
  Edit(lSide, p_.lAmountColumn, Variant(12.0));
  const auto before = Snapshot();
  Ui().ExpectMsgBox(platform::MsgBoxExpectation{
      .text = std::string(kMany) + "\r\nDo you want to save the changes back to '" + book_->Name() + "'?",
      .answer = platform::kVbYes,
      .style = 35});
  EXPECT_FALSE(Save(2));
  Ui().Finish();
  EXPECT_EQ(BookCell("Current", sRent.c_str(), &TASSheetParams::lColISCategory), Variant("Travel"));
  EXPECT_EQ(BookCell("Current", sRent.c_str(), &TASSheetParams::lColDescription), Variant("Landlord"));
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColAmount), Variant(12.0)) << "the plus side's amount";
  EXPECT_TRUE(wkb_->Saved());
  EXPECT_FALSE(book_->Saved()) << "the book's own saved state is never set";
  EXPECT_EQ(gsCalculatedBook, "");
  EXPECT_TRUE(ws_->ProtectContents());
  EXPECT_EQ(App().UndoCaption().rfind("&Undo ", 0), 0u);
  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});

  // The Undo took the edits out of the book, not off the Breakdown: they are offered again.
  Ui().ExpectMsgBoxContaining(kMany, platform::kVbYes);
  Save(2);
  Ui().Finish();
  EXPECT_EQ(BookCell("Current", sRent.c_str(), &TASSheetParams::lColISCategory), Variant("Travel"));
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColAmount), Variant(12.0));

  // Saved back, the same edits are no change any more.
  Ui().ExpectMsgBox("No modified transactions found.", platform::kVbOK);
  Save(2);
}

// The Breakdown, made from its template, counts its dates in the 1900 system; the book of
// this fixture counts them in the 1904 system. A day crosses between them as the same day,
// both ways, and Undo puts back the serial the book held.
class SaveBackInA1904BookTest : public SaveBackTest {
 protected:
  std::shared_ptr<platform::Workbook> MakeBook() override { return NewAccountsBook1904(); }
};

TEST_F(SaveBackInA1904BookTest, AnEditedDateReachesTheBookAsTheSameDay) {
  ASSERT_TRUE(book_->Date1904());
  ASSERT_FALSE(wkb_->Date1904());
  const long lRent = Row("Current", -800);
  const std::string sRent = IdOf(lRent);
  const platform::Range date = ws_->Cells(lRent, p_.lDateColumn);
  EXPECT_EQ(date.Value(), BookCell("Current", sRent.c_str(), &TASSheetParams::lColDate));
  EXPECT_EQ(date.Text(), "09/12/2025");

  Edit(lRent, p_.lDateColumn, Variant("20/01/2026"));
  const auto before = Snapshot();
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  EXPECT_FALSE(Save(2));
  Ui().Finish();
  EXPECT_EQ(BookCell("Current", sRent.c_str(), &TASSheetParams::lColDate), Variant::Date(kToday + 5));
  TASSheetParams p;
  ASSERT_TRUE(bASReadSheetParams(DataSheet("Current"), p));
  long lBookRow = 0;
  for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r)
    if (DataSheet("Current")->Cells(r, p.lColID).Text() == sRent) lBookRow = r;
  EXPECT_EQ(DataSheet("Current")->Cells(lBookRow, p.lColDate).Text(), "20/01/2026");
  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});

  // Saved back, the date read off the book again is no change.
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  Save(2);
  Ui().Finish();
  Ui().ExpectMsgBox("No modified transactions found.", platform::kVbOK);
  Save(2);
}

TEST_F(SaveBackTest, EachModeAndAnswerEndsAsTheHostExpects) {
  struct Case {
    const char* label;
    long lMode;
    int answer;  // 0: nothing edited, no question
    bool bWritten, bMarked, bCancel;
  } const kCases[] = {
      {"save, nothing edited", 0, 0, false, false, false},
      {"close, nothing edited", 1, 0, false, true, false},
      {"command, nothing edited", 2, 0, false, true, false},
      {"save, Yes", 0, platform::kVbYes, true, true, true},
      {"close, Yes", 1, platform::kVbYes, true, true, false},
      {"command, Yes", 2, platform::kVbYes, true, true, false},
      {"save, No", 0, platform::kVbNo, false, false, false},
      {"close, No", 1, platform::kVbNo, false, true, false},
      {"command, No", 2, platform::kVbNo, false, true, false},
      {"save, Cancel", 0, platform::kVbCancel, false, false, true},
      {"close, Cancel", 1, platform::kVbCancel, false, false, true},
      {"command, Cancel", 2, platform::kVbCancel, false, false, true},
  };
  const long lRow = Row("Visa", -25);
  const std::string sID = IdOf(lRow);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Build(2);
    const long r = Row("Visa", -25);
    if (c.answer != 0) {
      Edit(r, p_.lCommentsColumn, Variant(std::string("note ") + c.label));
      Ui().ExpectMsgBoxContaining(kOne, c.answer);
    } else if (c.lMode == 2) {
      Ui().ExpectMsgBox("No modified transactions found.", platform::kVbOK);
    }
    wkb_->SetSaved(false);
    const bool bCancel = Save(c.lMode);
    Ui().Finish();
    EXPECT_EQ(BookCell("Visa", sID.c_str(), &TASSheetParams::lColComments) == Variant(std::string("note ") + c.label),
              c.bWritten);
    EXPECT_EQ(wkb_->Saved(), c.bMarked);
    if (c.lMode != 2) {
      EXPECT_EQ(bCancel, c.bCancel);
    }
    EXPECT_TRUE(ws_->ProtectContents());
    // Saved to a file, the workbook is no Breakdown any more: the next case starts afresh.
    wkb_->SetFileName("/tmp", c.label);
  }
}

TEST_F(SaveBackTest, OnlyRowsEditedOnTheBreakdownAreWrittenAndEachSheetAsItIsAnswered) {
  // The book changes after the Breakdown was built; the Breakdown's older copy stays unsaved.
  const long lVisa = Row("Visa", -25), lRent = Row("Current", -100);
  const std::string sVisa = IdOf(lVisa), sRent = IdOf(lRent);
  auto data = DataSheet("Visa");
  data->Unprotect("");
  TASSheetParams a;
  ASSERT_TRUE(bASReadSheetParams(data, a));
  data->Cells(a.lFirstRow + 1, a.lColDescription).SetValue(Variant("changed in the book"));
  ProtectSheetByType(data, shtAccountData);

  // A second Breakdown lists the same transactions; both sheets edit the same one.
  auto first = ws_;
  Edit(lRent, p_.lCommentsColumn, Variant("first"));
  ASSERT_NO_FATAL_FAILURE(Build(2));
  auto second = ws_;
  const long lSecond = Row("Current", -100, second);
  Edit(lSecond, p_.lCommentsColumn, Variant("second"), second);
  // The second sheet's edit of the transaction the first sheet just wrote is asked about
  // like any edit; answered Yes, it is written over the first, and Undo takes back the
  // second sheet's write only.
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes).ExpectMsgBoxContaining(kOne, platform::kVbYes);
  Save(2);
  Ui().Finish();
  EXPECT_EQ(BookCell("Current", sRent.c_str(), &TASSheetParams::lColComments), Variant("second"));
  EXPECT_EQ(BookCell("Visa", sVisa.c_str(), &TASSheetParams::lColDescription), Variant("changed in the book"));
  EXPECT_TRUE(wkb_->Saved());
  User().Undo();
  EXPECT_EQ(BookCell("Current", sRent.c_str(), &TASSheetParams::lColComments), Variant("first"));
}

// An edit is either saved back or named: a Type typed in another letter case is read as
// that type, and an edited row whose transaction left the Breakdown's category in the
// book since (another command recategorised it) is named and keeps the workbook unsaved.
TEST_F(SaveBackTest, EveryEditedRowIsSavedBackOrNamed) {
  const long lRent = Row("Current", -800);
  const std::string sRent = IdOf(lRent);
  Edit(lRent, p_.lTypeColumn, Variant("accrual"));
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  Save(2);
  Ui().Finish();
  EXPECT_EQ(BookCell("Current", sRent.c_str(), &TASSheetParams::lColType), Variant("Accrual"));
  EXPECT_TRUE(wkb_->Saved());

  const long lVisa = Row("Visa", -25);
  const std::string sVisa = IdOf(lVisa);
  Edit(lVisa, p_.lCommentsColumn, Variant("on the Breakdown"));
  auto data = DataSheet("Visa");
  data->Unprotect("");
  TASSheetParams a;
  ASSERT_TRUE(bASReadSheetParams(data, a));
  data->Cells(a.lFirstRow + 1, a.lColISCategory).SetValue(Variant("Travel"));
  ProtectSheetByType(data, shtAccountData);
  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
  const auto before = Snapshot();
  Ui().ExpectMsgBox(platform::MsgBoxExpectation{
      .text = "The transaction in row " + std::to_string(lVisa) + " of '" + ws_->Name() + "' has changed in '" +
              book_->Name() + "' since this Breakdown showed it, so this row is not saved back.",
      .answer = platform::kVbOK,
      .style = 48});
  Save(2);
  Ui().Finish();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
  EXPECT_FALSE(wkb_->Saved()) << "the edit left out stays unsaved";
}

TEST_F(SaveBackTest, ADateOrAmountThatIsNoValueIsNamedAndNeverWritten) {
  const long lRent = Row("Current", -800), lVisa = Row("Visa", -25);
  const std::string sRent = IdOf(lRent);
  Edit(lRent, p_.lAmountColumn, Variant("eight hundred"));
  Edit(lVisa, p_.lDateColumn, Variant(platform::CellError::Value));
  const auto before = Snapshot();
  Ui().ExpectMsgBox(platform::MsgBoxExpectation{.text = "The dates or amounts in rows " +
                                                        std::to_string(std::min(lRent, lVisa)) + ", " +
                                                        std::to_string(std::max(lRent, lVisa)) + " of '" + ws_->Name() +
                                                        "' are not valid values, so these rows are not saved back.",
                                                .answer = platform::kVbOK,
                                                .style = 48});
  Save(2);
  Ui().Finish();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
  EXPECT_FALSE(wkb_->Saved()) << "the edits left out stay unsaved";
}

TEST_F(SaveBackTest, ASortedBreakdownWritesEachAdjustmentSideIntoItsOwnSide) {
  // The two sides of the Rent/Rent adjustment exchange their places, as sorting by amount
  // descending would leave them; then the user moves the minus side to Travel.
  const long lMinus = Row("<Adj>", -10), lPlus = Row("<Adj>", 10);
  const std::string sAdj = IdOf(lMinus);
  ExchangeRows(lMinus, lPlus);
  Edit(lPlus, p_.lCategoryColumn, Variant("Travel"));  // now the minus side's row
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  Save(2);
  Ui().Finish();
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColCategoryMinus), Variant("Travel"));
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColCategoryPlus), Variant("Rent"));
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColAmount), Variant(10.0));
}

TEST_F(SaveBackTest, BothSidesInTheSameCategoryAreToldApartByTheirAmountsSign) {
  // The Rent/Rent adjustment shows both sides on the Rent Breakdown, 10 and -10. The user
  // sorts the sheet so that the minus side stands first, the book's Adjustments sheet then
  // moves the adjustment to 2026 Mar, and the user describes the plus side's row: only
  // the description is written, the book's move stays.
  const long lMinus = Row("<Adj>", -10), lPlus = Row("<Adj>", 10);
  const std::string sAdj = IdOf(lMinus);
  ExchangeRows(lMinus, lPlus);
  ASSERT_EQ(Row("<Adj>", 10), lMinus);
  TADJSheetParams q;
  ASSERT_TRUE(bADJReadSheetParams(q));
  long lAdjRow = 0;
  for (long r = q.lFirstRow + 1; r <= q.lLastRow; ++r)
    if (gwksAdjustments->Cells(r, q.lColID).Text() == sAdj) lAdjRow = r;
  ASSERT_NE(lAdjRow, 0);
  gwksAdjustments->Unprotect("");
  gwksAdjustments->Cells(lAdjRow, q.lColPeriod).SetValue(Variant("2026 Mar"));
  ProtectSheetByType(gwksAdjustments, shtAdjustments);
  Edit(lMinus, p_.lDescriptionColumn, Variant("deposit"));  // the plus side's row now
  const auto before = Snapshot();

  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  Save(2);
  Ui().Finish();
  // The plus side written: the Amount cell keeps the adjustment's own 10, where the minus
  // side would have taken the row's 10 as -10 and turned the adjustment round.
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColAmount), Variant(10.0));
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColComments), Variant("deposit"));
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColPeriod), Variant("2026 Mar")) << "the book's period, never edited";
  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});

  // Saved back again after its Undo, the same row reaches the same side.
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  Save(2);
  Ui().Finish();
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColAmount), Variant(10.0));
}

// What the user edited on the Breakdown reaches the book, field by field, and nothing else
// does: the two sides of an adjustment are one row, a change the book made since the
// Breakdown was built stays, and an edit that cannot be written is named, never dropped.
// Each case: the edits (with the book's own changes and the messages they bring), then the
// book's row of the transaction edited (the Rent/Rent adjustment or the Visa row).
struct EditCase {
  const char* label;
  void (*act)(class SaveBackEdits& t);
  std::vector<std::pair<long TADJSheetParams::*, Variant>> adjustment;
  std::vector<std::pair<long TASSheetParams::*, Variant>> visa;
  bool bSaved;  // the Breakdown marked as saved: no edit left unsaved
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.label; }

class SaveBackEdits : public SaveBackTest, public ::testing::WithParamInterface<EditCase> {
 public:
  using SaveBackTest::Build, SaveBackTest::Edit, SaveBackTest::ExpectNamed, SaveBackTest::p_, SaveBackTest::Row,
      SaveBackTest::Save, SaveBackTest::SetBookCell, SaveBackTest::Ui, SaveBackTest::ws_;
  long plus = 0, minus = 0, visa = 0;
  std::string sAdj, sVisa;
  void Yes(const char* sQuestion) { Ui().ExpectMsgBoxContaining(sQuestion, platform::kVbYes); }
};

const EditCase kEditCases[] = {
    {"both sides of an adjustment edited in one run",
     [](SaveBackEdits& t) {
       t.Edit(t.plus, t.p_.lAmountColumn, Variant(15.0));
       t.Edit(t.minus, t.p_.lDescriptionColumn, Variant("changed desc"));
       // The highlighter column is the Highlight command's, which unprotects it.
       t.ws_->Unprotect("");
       t.Edit(t.minus, t.p_.lHighlighterColumn, Variant("\xE2\x80\xA2"));
       ProtectSheetByType(t.ws_, shtBreakdown);
       t.Yes(kMany);
       t.Save(2);
     },
     {{&TADJSheetParams::lColAmount, Variant(15.0)},
      {&TADJSheetParams::lColComments, Variant("changed desc")},
      {&TADJSheetParams::lColHighlighter, Variant("\xE2\x80\xA2")}},
     {},
     true},
    {"one side saved from another sheet of the run",
     [](SaveBackEdits& t) {
       t.Edit(t.plus, t.p_.lAmountColumn, Variant(15.0));
       t.Build(2);
       t.Edit(t.Row("<Adj>", -10), t.p_.lDescriptionColumn, Variant("minus side note"));
       t.Yes(kOne);
       t.Yes(kOne);
       t.Save(2);
     },
     {{&TADJSheetParams::lColAmount, Variant(15.0)}, {&TADJSheetParams::lColComments, Variant("minus side note")}},
     {},
     true},
    {"one side saved in an earlier run",
     [](SaveBackEdits& t) {
       t.Edit(t.plus, t.p_.lAmountColumn, Variant(15.0));
       t.Yes(kOne);
       t.Save(2);
       t.Edit(t.minus, t.p_.lDescriptionColumn, Variant("minus side note"));
       t.Yes(kOne);
       t.Save(2);
     },
     {{&TADJSheetParams::lColAmount, Variant(15.0)}, {&TADJSheetParams::lColComments, Variant("minus side note")}},
     {},
     true},
    {"a correction made in the book since stays",
     [](SaveBackEdits& t) {
       t.SetBookCell("Visa", t.sVisa, &TASSheetParams::lColAmount, Variant(-30.0));
       t.SetBookCell("Visa", t.sVisa, &TASSheetParams::lColComments, Variant("typed in the book"));
       t.Edit(t.visa, t.p_.lDescriptionColumn, Variant("Card January"));
       t.Yes(kOne);
       t.Save(2);
     },
     {},
     {{&TASSheetParams::lColDescription, Variant("Card January")},
      {&TASSheetParams::lColAmount, Variant(-30.0)},
      {&TASSheetParams::lColComments, Variant("typed in the book")}},
     true},
    {"a type pasted over is named with the row's other edits",
     [](SaveBackEdits& t) {
       t.Edit(t.visa, t.p_.lDescriptionColumn, Variant("Card January"));
       t.Edit(t.visa, t.p_.lTypeColumn, Variant("Bank stmt"));
       t.ExpectNamed("type", {t.visa});
       t.Save(2);
     },
     {},
     {{&TASSheetParams::lColDescription, Variant("Payee 1")}, {&TASSheetParams::lColType, Variant("Bank statement")}},
     false},
    {"a type cleared is an edit, and named",
     [](SaveBackEdits& t) {
       t.Edit(t.visa, t.p_.lTypeColumn, Variant());
       t.ExpectNamed("type", {t.visa});
       t.Save(2);
     },
     {},
     {{&TASSheetParams::lColType, Variant("Bank statement")}},
     false},
    {"a field the book changed since to another value is written after Yes",
     [](SaveBackEdits& t) {
       t.SetBookCell("Visa", t.sVisa, &TASSheetParams::lColAmount, Variant(-30.0));
       t.SetBookCell("Visa", t.sVisa, &TASSheetParams::lColComments, Variant("typed in the book"));
       t.Edit(t.visa, t.p_.lAmountColumn, Variant(-40.0));
       t.Yes(kOne);
       t.Save(2);
     },
     {},
     {{&TASSheetParams::lColAmount, Variant(-40.0)}, {&TASSheetParams::lColComments, Variant("typed in the book")}},
     true},
    {"an adjustment side's type is no edit, its amount is",
     [](SaveBackEdits& t) {
       t.Edit(t.plus, t.p_.lTypeColumn, Variant("Bank statement"));
       t.Edit(t.plus, t.p_.lAmountColumn, Variant(15.0));
       t.Yes(kOne);
       t.Save(2);
     },
     {{&TADJSheetParams::lColAmount, Variant(15.0)}},
     {},
     true},
    {"an adjustment side's type cleared alone is no edit",
     [](SaveBackEdits& t) {
       t.Edit(t.minus, t.p_.lTypeColumn, Variant());
       t.Ui().ExpectMsgBox("No modified transactions found.", platform::kVbOK);
       t.Save(2);
     },
     {{&TADJSheetParams::lColAmount, Variant(10.0)}},
     {},
     true},
    {"the two sides edit the amount to different values",
     [](SaveBackEdits& t) {
       t.Edit(t.plus, t.p_.lAmountColumn, Variant(15.0));
       t.Edit(t.minus, t.p_.lAmountColumn, Variant(-20.0));
       t.Edit(t.minus, t.p_.lDescriptionColumn, Variant("not written"));
       t.ExpectNamed("sides", {std::min(t.plus, t.minus), std::max(t.plus, t.minus)});
       t.Save(2);
     },
     {{&TADJSheetParams::lColAmount, Variant(10.0)}, {&TADJSheetParams::lColComments, Variant()}},
     {},
     false},
    {"two adjustments whose sides disagree, and a row moved to another category in the book",
     [](SaveBackEdits& t) {
       // A second Rent/Rent adjustment, listed below the rows of the first on a new sheet.
       calc_support::AppendAdjustments({{kMar, "Rent", "Rent", 3.0}});
       t.Build(2);
       const long lPlus3 = t.Row("<Adj>", 3), lMinus3 = t.Row("<Adj>", -3);
       ASSERT_EQ(t.Row("<Adj>", 10), t.plus);
       ASSERT_EQ(t.Row("<Adj>", -10), t.minus);
       ASSERT_EQ(t.Row("Visa", -25), t.visa);
       t.Edit(t.plus, t.p_.lAmountColumn, Variant(15.0));
       t.Edit(t.minus, t.p_.lAmountColumn, Variant(-20.0));
       t.Edit(lPlus3, t.p_.lDescriptionColumn, Variant("one"));
       t.Edit(lMinus3, t.p_.lDescriptionColumn, Variant("other"));
       t.Edit(t.visa, t.p_.lCommentsColumn, Variant("not written"));
       t.SetBookCell("Visa", t.sVisa, &TASSheetParams::lColISCategory, Variant("Travel"));
       std::vector<long> vSides = {t.plus, t.minus, lPlus3, lMinus3};
       std::sort(vSides.begin(), vSides.end());
       t.ExpectNamed("changed", {t.visa});
       t.ExpectNamed("sides", vSides);
       t.Save(2);
     },
     {{&TADJSheetParams::lColAmount, Variant(10.0)}},
     {{&TASSheetParams::lColComments, Variant()}},
     false},
    {"the two sides edit the amount alike",
     [](SaveBackEdits& t) {
       t.Edit(t.plus, t.p_.lAmountColumn, Variant(15.0));
       t.Edit(t.minus, t.p_.lAmountColumn, Variant(-15.0));
       t.Yes(kMany);
       t.Save(2);
     },
     {{&TADJSheetParams::lColAmount, Variant(15.0)}},
     {},
     true},
    {"a row typed back to what it showed is unchanged",
     [](SaveBackEdits& t) {
       const Variant vShown = t.ws_->Cells(t.visa, t.p_.lDescriptionColumn).Value();
       t.Edit(t.visa, t.p_.lDescriptionColumn, Variant("typed"));
       t.Edit(t.visa, t.p_.lDescriptionColumn, vShown);
       t.Ui().ExpectMsgBox("No modified transactions found.", platform::kVbOK);
       t.Save(2);
     },
     {},
     {{&TASSheetParams::lColDescription, Variant("Payee 1")}},
     true},
};

TEST_P(SaveBackEdits, WriteWhatTheUserEditedOrNameIt) {
  const EditCase& c = GetParam();
  plus = Row("<Adj>", 10);
  minus = Row("<Adj>", -10);
  visa = Row("Visa", -25);
  sAdj = IdOf(plus);
  sVisa = IdOf(visa);
  wkb_->SetSaved(false);
  c.act(*this);
  Ui().Finish();
  for (const auto& [column, v] : c.adjustment) EXPECT_EQ(AdjCell(sAdj, column), v);
  for (const auto& [column, v] : c.visa) EXPECT_EQ(BookCell("Visa", sVisa.c_str(), column), v);
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColCategoryPlus), Variant("Rent"));
  EXPECT_EQ(AdjCell(sAdj, &TADJSheetParams::lColCategoryMinus), Variant("Rent"));
  EXPECT_EQ(wkb_->Saved(), c.bSaved);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveBackEdits, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                           std::string s;
                           for (char ch : std::string(info.param.label)) s += std::isalnum(ch) ? ch : '_';
                           return s;
                         });

TEST_F(SaveBackTest, AWorkbookSavedToAFileOrWithoutItsBookOpenIsLeftAlone) {
  Edit(Row("Visa", -25), p_.lCommentsColumn, Variant("note"));
  const auto before = Snapshot();
  wkb_->SetFileName("/tmp", "Saved Breakdown.xlsx");
  wkb_->SetSaved(false);
  for (long lMode : {0L, 1L, 2L}) EXPECT_FALSE(Save(lMode)) << lMode;
  EXPECT_FALSE(wkb_->Saved());
  wkb_->SetFileName("", wkb_->Name());
  wkb_->WorkbookNames().Item("setLinkedAccountsBook")->SetRefersTo("=\"Another Book\"");
  for (long lMode : {0L, 1L, 2L}) EXPECT_FALSE(Save(lMode)) << lMode;
  EXPECT_FALSE(wkb_->Saved());
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
}

TEST_F(SaveBackTest, FailuresAreReportedAndLeaveTheWorkbookUnsaved) {
  struct Case {
    const char* label;
    std::function<void()> spoil;
    std::string message;
  };
  auto filter = [this](long TBDSheetParams::*row, long TBDSheetParams::*column, const char* text) {
    return [=, this] {
      ws_->Unprotect("");
      ws_->Cells(p_.*row, p_.*column).SetValue(Variant(text));
      ProtectSheetByType(ws_, shtBreakdown);
    };
  };
  const Case kCases[] = {
      {"category no longer in the book",
       filter(&TBDSheetParams::lCategoryCellRow, &TBDSheetParams::lCategoryCellColumn, "Holidays"),
       "Category 'Holidays' is not found in Accounts Book '" + book_->Name() + "'"},
      {"period outside the time range",
       filter(&TBDSheetParams::lPeriodCellRow, &TBDSheetParams::lPeriodCellColumn, "2025 Dec"),
       "Invalid period: 2025 Dec"},
      {"linked workbook is no Accounts Book",
       [this] { book_->WorkbookNames().Item("setIsVelmoraAccountsBook")->Delete(); },
       "The source workbook appears invalid: '" + book_->Name() + "'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Build(2);
    Edit(Row("Visa", -25), p_.lCommentsColumn, Variant("note"));
    c.spoil();
    const auto before = Snapshot();
    wkb_->SetSaved(false);
    Ui().ExpectMsgBox(c.message, platform::kVbOK);
    EXPECT_FALSE(Save(0)) << "the host's save goes ahead";
    Ui().Finish();
    EXPECT_FALSE(wkb_->Saved());
    EXPECT_EQ(Differences(before), std::vector<std::string>{});
    EXPECT_TRUE(ws_->ProtectContents());
    wkb_->SetFileName("/tmp", c.label);
  }
}

TEST_F(SaveBackTest, AFailureWhileWritingKeepsTheAccountsBeforeItUndoable) {
  const long lRent = Row("Current", -800), lSide = Row("<Adj>", -7);
  const std::string sRent = IdOf(lRent);
  Edit(lRent, p_.lCommentsColumn, Variant("written"));
  Edit(lSide, p_.lDescriptionColumn, Variant("lost"));
  // The Adjustments sheet, written last, fails.
  gTransactionServices.bADJUpdateCollected = [](const CollectionPtr<CTransaction>&) {
    return RunInErrorFrame("TR_Adjustments", "bADJUpdateCollected", false,
                           [] { Raise(glUSER_ERROR, "The Adjustments sheet is busy."); });
  };
  const auto before = Snapshot();
  Ui().ExpectMsgBoxContaining(kMany, platform::kVbYes);
  Ui().ExpectMsgBox("The Adjustments sheet is busy.", platform::kVbOK);
  Save(2);
  Ui().Finish();
  EXPECT_EQ(BookCell("Current", sRent.c_str(), &TASSheetParams::lColComments), Variant("written"));
  EXPECT_FALSE(wkb_->Saved());
  EXPECT_TRUE(DataSheet("Current")->ProtectContents());
  EXPECT_EQ(ActiveSheetOf(*gxlApp), ws_) << "the Breakdown sheet is active again";
  // The Undo entry covers what was written before the failure.
  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
}

TEST_F(SaveBackTest, TheHostsSaveAndCloseOfferTheEditsTypedByTheUser) {
  const long lVisa = Row("Visa", -25);
  const std::string sVisa = IdOf(lVisa);
  auto typeComment = [&](const char* text) {
    User().ActivateWorkbook(wkb_->Name());
    User().ActivateSheet(ws_->Name());
    User().SelectRange(ws_->Cells(lVisa, p_.lCommentsColumn).Address());
    User().Type(text);
  };
  // Saving: answered Yes, the rows are written and the host does not save the workbook.
  typeComment("saved");
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  User().Save();
  Ui().Finish();
  EXPECT_EQ(BookCell("Visa", sVisa.c_str(), &TASSheetParams::lColComments), Variant("saved"));
  EXPECT_EQ(wkb_->Path(), "");
  EXPECT_TRUE(wkb_->Saved());
  // Closing: answered Yes, the rows are written and the workbook closes without the host's question.
  typeComment("closed");
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  User().Close();
  Ui().Finish();
  EXPECT_EQ(BookCell("Visa", sVisa.c_str(), &TASSheetParams::lColComments), Variant("closed"));
  EXPECT_EQ(gxlApp->Workbooks().size(), 1u);
}

TEST_F(SaveBackTest, TwoSheetsAreAskedInTurnAndUndoTakesBackTheLastWritten) {
  // Sheet 1: the Rent Breakdown; sheet 2: the Salary Breakdown.
  auto rent = ws_;
  const long lRent = Row("Current", -800);
  const std::string sRent = IdOf(lRent);
  ASSERT_NO_FATAL_FAILURE(Build(1));
  auto salary = ws_;
  const long lSalary = Row("Current", 2000, salary);
  const std::string sSalary = salary->Cells(lSalary, p_.lIDColumn).Text();
  auto editBoth = [&](const char* text) {
    Edit(lRent, p_.lCommentsColumn, Variant(text), rent);
    Edit(lSalary, p_.lCommentsColumn, Variant(text), salary);
  };
  auto comment = [&](const std::string& sID) {
    return BookCell("Current", sID.c_str(), &TASSheetParams::lColComments);
  };

  // Yes, then Cancel while saving: the first is written, the save cancelled, nothing marked.
  editBoth("one");
  wkb_->SetSaved(false);
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes).ExpectMsgBoxContaining(kOne, platform::kVbCancel);
  EXPECT_TRUE(Save(0));
  Ui().Finish();
  EXPECT_EQ(comment(sRent), Variant("one"));
  EXPECT_EQ(comment(sSalary), Variant());
  EXPECT_FALSE(wkb_->Saved());

  // Yes and Yes: both written; Undo takes back the second sheet's rows only.
  editBoth("two");
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes).ExpectMsgBoxContaining(kOne, platform::kVbYes);
  Save(2);
  Ui().Finish();
  EXPECT_EQ(comment(sRent), Variant("two"));
  EXPECT_EQ(comment(sSalary), Variant("two"));
  EXPECT_TRUE(wkb_->Saved());
  User().Undo();
  EXPECT_EQ(comment(sRent), Variant("two"));
  EXPECT_EQ(comment(sSalary), Variant());
}

TEST_F(SaveBackTest, ADeletedBreakdownRowChangesNothingAndTheRowsBelowStillPair) {
  const long lVisa = Row("Visa", -25);
  const std::string sVisa = IdOf(lVisa);
  const auto before = Snapshot();
  ws_->Unprotect("");
  ws_->Rows(static_cast<int>(lVisa), static_cast<int>(lVisa)).Delete();
  ProtectSheetByType(ws_, shtBreakdown);
  // An adjustment side below the deleted row moved up; it still finds its transaction.
  const long lSide = Row("<Adj>", 10);
  ASSERT_LT(lSide, p_.lLastRow);
  Edit(lSide, p_.lDescriptionColumn, Variant("moved up"));
  Ui().ExpectMsgBoxContaining(kOne, platform::kVbYes);
  Save(2);
  Ui().Finish();
  EXPECT_EQ(BookCell("Visa", sVisa.c_str(), &TASSheetParams::lColComments), Variant());
  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
}

// A cell whose field the user did not edit keeps what the book holds, though the Breakdown
// shows only what it reads as: an amount typed "5,50" with a decimal comma is a text that
// reads as 550.00; a date typed month first, 07/31/2026, is a text the day-first style
// reads as no date (0); a formula shows its value; a period typed in lower case names the
// same month. Each row's comment (an adjustment's description, its Comments cell) is
// edited on the Breakdown and written, and Undo gives every cell back as it was.
TEST_F(SaveBackTest, ACellWhoseFieldWasNotEditedKeepsWhatTheBookHolds) {
  calc_support::AppendRows(DataSheet("Current"), {{kJan, "Rent", -50.0}});
  calc_support::AppendAdjustments({{kMar, "Travel", "Rent", 4.0}});  // its plus side is Rent
  TADJSheetParams q;
  ASSERT_TRUE(bADJReadSheetParams(q));
  TASSheetParams a;
  ASSERT_TRUE(bASReadSheetParams(DataSheet("Current"), a));
  // Rows appended below the table's first rows hold dates in General cells, which no row of
  // a book has (rows go in with the table's formats): they take the first row's date format.
  auto formatDates = [](const std::shared_ptr<platform::Worksheet>& ws, long lHeader, long lColumn, long lFrom,
                        long lTo, long lSheetType) {
    ws->Unprotect("");
    ws->Cells(lHeader + lFrom, lColumn)
        .Resize(lTo - lFrom + 1, 1)
        .SetNumberFormat(ws->Cells(lHeader + 1, lColumn).NumberFormat());
    ProtectSheetByType(ws, lSheetType);
  };
  formatDates(gwksAdjustments, q.lFirstRow, q.lColDate, 2, 3, shtAdjustments);
  formatDates(DataSheet("Current"), a.lFirstRow, a.lColDate, 2, 4, shtAccountData);
  struct Case {
    const char* label;
    const char* account;  // "<Adj>": the Adjustments sheet
    long lTableRow;       // 1: the first row below the header
    long TASSheetParams::*asColumn;
    long TADJSheetParams::*adjColumn;
    const char* content;  // a formula when it begins with "=", else a text
    double dShown;        // the amount the Breakdown shows on the row
  } const kCases[] = {
      {"text amount", "Current", 1, &TASSheetParams::lColAmount, nullptr, "5,50", 550.0},
      {"text date", "Current", 2, &TASSheetParams::lColDate, nullptr, "07/31/2026", -100.0},
      {"period in lower case", "Current", 4, &TASSheetParams::lColPeriod, nullptr, "2026 jan", -50.0},
      {"formula amount", "Visa", 1, &TASSheetParams::lColAmount, nullptr, "=-3*4.5", -13.5},
      {"adjustment text amount", "<Adj>", 1, nullptr, &TADJSheetParams::lColAmount, "5,50", 550.0},
      // Its minus side is Rent.
      {"adjustment formula amount", "<Adj>", 2, nullptr, &TADJSheetParams::lColAmount, "=3+4", -7.0},
      {"adjustment text date", "<Adj>", 3, nullptr, &TADJSheetParams::lColDate, "07/31/2026", 4.0},
  };
  // The book's cell of the case and the cell of the row's comment.
  auto bookCells = [&](const Case& c) {
    if (c.adjColumn) {
      const long lRow = q.lFirstRow + c.lTableRow;
      return std::make_pair(gwksAdjustments->Cells(lRow, q.*c.adjColumn), gwksAdjustments->Cells(lRow, q.lColComments));
    }
    const auto ws = DataSheet(c.account);
    TASSheetParams a;
    EXPECT_TRUE(bASReadSheetParams(ws, a));
    const long lRow = a.lFirstRow + c.lTableRow;
    return std::make_pair(ws->Cells(lRow, a.*c.asColumn), ws->Cells(lRow, a.lColComments));
  };
  for (const Case& c : kCases) {
    const platform::Range cell = bookCells(c).first;
    cell.Parent()->Unprotect("");
    c.content[0] == '=' ? cell.SetFormula(Variant(c.content)) : cell.SetConstant(Variant(c.content));
    ProtectSheetByType(cell.Parent(), c.adjColumn ? shtAdjustments : shtAccountData);
  }
  ASSERT_TRUE(EP_CACalculate(false)) << PendingError().sDescription;
  wkb_->SetFileName("/tmp", "Before.xlsx");  // the Breakdown built before is no Breakdown now
  ASSERT_NO_FATAL_FAILURE(Build(2));
  for (const Case& c : kCases) {
    const long r = Row(c.account, c.dShown);
    if (c.asColumn == &TASSheetParams::lColDate || c.adjColumn == &TADJSheetParams::lColDate) {
      EXPECT_EQ(lFromVariant(ws_->Cells(r, p_.lDateColumn).Value(), true), 0) << c.label << ": shown as no date";
    }
    Edit(r, c.adjColumn ? p_.lDescriptionColumn : p_.lCommentsColumn, Variant(std::string("note: ") + c.label));
  }
  const auto before = Snapshot();
  Ui().ExpectMsgBoxContaining(kMany, platform::kVbYes);
  Save(2);
  Ui().Finish();
  for (const Case& c : kCases) {
    const auto [cell, note] = bookCells(c);
    EXPECT_EQ(note.Value(), Variant(std::string("note: ") + c.label)) << c.label;
    if (c.content[0] == '=') {
      EXPECT_TRUE(cell.HasFormula()) << c.label;
      EXPECT_EQ(cell.Formula(), Variant(c.content)) << c.label;
    } else {
      EXPECT_EQ(cell.Value(), Variant(c.content)) << c.label << ": still the text";
    }
  }
  User().Undo();
  EXPECT_EQ(Differences(before), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
