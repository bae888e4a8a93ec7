// Reading Breakdown rows from a block of cell values and pairing them with their built
// values and the book's transactions, on small hand-made collections.
#include "breakdown/breakdown_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/test_host.h"
#include "foundation/types.h"

namespace velmora {
namespace {

using platform::CellError;
using platform::Variant;

constexpr long kHeader = 6;

// A table in columns A to L below row 6, in the fixed column order.
TBDSheetParams Layout(long lRows) {
  TBDSheetParams p;
  p.lHeaderRow = kHeader;
  p.lIDColumn = 1;
  p.lAccNameColumn = 2;
  p.lRelSheetColumn = 3;
  p.lSheetRowColumn = 4;
  p.lDateColumn = 5;
  p.lTypeColumn = 6;
  p.lDescriptionColumn = 7;
  p.lAmountColumn = 8;
  p.lPeriodColumn = 9;
  p.lCategoryColumn = 10;
  p.lCommentsColumn = 11;
  p.lHighlighterColumn = 12;
  p.lFirstColumn = 1;
  p.lLastColumn = 12;
  p.lColumnCount = 12;
  p.lRowCount = lRows;
  p.lLastRow = kHeader + lRows;
  return p;
}

struct Cells {
  Variant id = "T1", account = "Cash", sheet = "_Cash", row = 10.0, date = Variant::Date(46023), type = "Accrual",
          description = "Shop", amount = -12.5, period = "2026 Jan", category = "Food", comments = Variant(),
          mark = Variant();
};

Variant Block(const std::vector<Cells>& rows) {
  platform::VariantArray a(static_cast<long>(rows.size()), 12);
  for (long i = 1; i <= static_cast<long>(rows.size()); ++i) {
    const Cells& c = rows[static_cast<size_t>(i - 1)];
    const Variant v[] = {c.id,          c.account, c.sheet,  c.row,      c.date,     c.type,
                         c.description, c.amount,  c.period, c.category, c.comments, c.mark};
    for (long k = 1; k <= 12; ++k) a(i, k) = v[k - 1];
  }
  return Variant(std::move(a));
}

TEST(BreakdownRows, RowsWithoutTheirLinkAreNotReadBack) {
  struct Case {
    const char* label;
    Cells cells;
    bool bRead;
  } const kCases[] = {
      {"complete row", Cells{}, true},
      {"empty ID", Cells{.id = Variant()}, false},
      {"empty account name", Cells{.account = Variant()}, false},
      {"empty source row", Cells{.row = Variant()}, false},
      {"source row 0", Cells{.row = 0.0}, false},
      // The cell's list takes a type in any letter case, and so does the reading back.
      {"type in lower case", Cells{.type = "bank statement"}, true},
      // Read without a type, so that an edit there is named rather than passed over.
      {"type cell empty", Cells{.type = Variant()}, true},
      {"no type", Cells{.type = "Transfer"}, true},
      {"source sheet is never read", Cells{.sheet = CellError::Ref}, true},
  };
  for (const Case& c : kCases) {
    std::vector<long> vInvalid;
    auto col = BDRowsFromBlock(Block({c.cells}), Layout(1), vInvalid);
    EXPECT_EQ(col->Count(), c.bRead ? 1 : 0) << c.label;
    EXPECT_TRUE(vInvalid.empty()) << c.label;
  }
}

TEST(BreakdownRows, CellsBecomeTheFieldsOfTheRecord) {
  std::vector<long> vInvalid;
  auto col = BDRowsFromBlock(Block({Cells{.date = Variant(),
                                          .description = Variant(),
                                          .amount = Variant(),
                                          .period = "Jan 2026",
                                          .category = "'Food",
                                          .comments = "note",
                                          .mark = "x"},
                                    Cells{.id = "T2", .row = 11.0, .type = "Uncleared", .mark = "•"}}),
                             Layout(2), vInvalid);
  ASSERT_EQ(col->Count(), 2);
  const CTransaction& a = *col->Item(1);
  EXPECT_EQ(a.sID, "T1");
  EXPECT_EQ(a.sMemo, "Cash");
  EXPECT_EQ(a.lRow, 10);
  EXPECT_EQ(a.lBdRow, kHeader + 1);
  EXPECT_EQ(a.lDate, NULL_LONG);
  EXPECT_EQ(a.enType, ttAccrual);
  EXPECT_EQ(a.sDescription, "");
  EXPECT_EQ(a.dAmount, NULL_DOUBLE);
  EXPECT_EQ(a.lPeriod(), -1) << "no period name";
  EXPECT_EQ(a.sCategory, "'Food") << "the apostrophe goes only when compared";
  EXPECT_EQ(a.sComments, "note");
  EXPECT_TRUE(a.bHighlight) << "any text is a mark";
  const CTransaction& b = *col->Item(2);
  EXPECT_EQ(b.lBdRow, kHeader + 2);
  EXPECT_EQ(b.lDate, 46023);
  EXPECT_EQ(b.enType, ttUncleared);
  EXPECT_EQ(b.dAmount, -12.5);
  EXPECT_EQ(b.sPeriod(), "2026 Jan");
  EXPECT_TRUE(b.bHighlight);
}

TEST(BreakdownRows, ADateOrAmountThatDoesNotConvertIsReportedNotReadAsZero) {
  struct Case {
    const char* label;
    Cells cells;
    bool bInvalid;
  } const kCases[] = {
      {"date error value", Cells{.date = CellError::Value}, true},
      {"date text", Cells{.date = "soon"}, true},
      {"amount error value", Cells{.amount = CellError::NA}, true},
      {"amount text", Cells{.amount = "twelve"}, true},
      {"amount as numeric text", Cells{.amount = "12.5"}, false},
      {"empty date and amount", Cells{.date = Variant(), .amount = Variant()}, false},
      {"invalid cells of a row that is skipped anyway", Cells{.id = Variant(), .amount = "x"}, false},
  };
  for (const Case& c : kCases) {
    std::vector<long> vInvalid;
    auto col = BDRowsFromBlock(Block({Cells{.id = "T0"}, c.cells}), Layout(2), vInvalid);
    EXPECT_EQ(vInvalid, c.bInvalid ? std::vector<long>{kHeader + 2} : std::vector<long>{}) << c.label;
    EXPECT_EQ(col->Count(), c.bInvalid || c.cells.id.IsEmpty() ? 1 : 2) << c.label;
  }
}

// ---- Pairing and finding changes

std::shared_ptr<CTransaction> Trn(const std::string& sID, long lAccNumber, const std::string& sCategory, double dAmount,
                                  long lRow = 0, bool bAdjMinus = false) {
  auto t = std::make_shared<CTransaction>();
  t->sID = sID;
  t->lAccNumber = lAccNumber;
  t->lDate = 46023;
  t->enType = ttAccrual;
  t->sDescription = "Shop";
  t->dAmount = dAmount;
  t->sPeriod("2026 Jan");
  t->sCategory = sCategory;
  t->lRow = lRow;
  t->bAdjMinus = bAdjMinus;
  return t;
}

// The Breakdown row of a transaction as the writer lays it out (account name in sMemo).
std::shared_ptr<CTransaction> Row(const CTransaction& src, const std::string& sAccount, long lBdRow) {
  auto t = std::make_shared<CTransaction>();
  t->Copy(src);
  t->sMemo = sAccount;
  t->lAccNumber = 0;
  t->bAdjMinus = false;
  t->lRow = 99;  // the Breakdown's own copy of the source row is never used for writing
  t->lBdRow = lBdRow;
  return t;
}

CollectionPtr<CAccount> Accounts() {
  auto col = NewCollection<CAccount>();
  for (const char* s : {"Cash", "Card", "<Adj>"}) {
    auto a = std::make_shared<CAccount>();
    a->sName = s;
    col->Add(a);
  }
  return col;
}

template <class... T>
CollectionPtr<CTransaction> Col(T... items) {
  auto col = NewCollection<CTransaction>();
  (col->Add(items), ...);
  return col;
}

TEST(BreakdownChanges, AFieldChangedAgainstTheSourceWithoutBuiltValues) {
  struct Case {
    const char* label;
    void (*edit)(CTransaction& row, CTransaction& src);
    bool bChanged;
  } const kCases[] = {
      {"nothing", [](CTransaction&, CTransaction&) {}, false},
      {"amount within a cent",
       [](CTransaction& r, CTransaction& s) {
         s.dAmount = 10.001;
         r.dAmount = 10.004;
       },
       false},
      {"amount across a cent",
       [](CTransaction& r, CTransaction& s) {
         s.dAmount = 10.004;
         r.dAmount = 10.006;
       },
       true},
      {"description letter case", [](CTransaction& r, CTransaction&) { r.sDescription = "SHOP"; }, true},
      {"category letter case", [](CTransaction& r, CTransaction&) { r.sCategory = "food"; }, true},
      {"source description with an apostrophe",
       [](CTransaction& r, CTransaction& s) {
         s.sDescription = "'=1";
         r.sDescription = "=1";
       },
       false},
      {"row category with an apostrophe", [](CTransaction& r, CTransaction&) { r.sCategory = "'Food"; }, false},
      {"period no name", [](CTransaction& r, CTransaction&) { r.sPeriod("soon"); }, true},
      {"highlight", [](CTransaction& r, CTransaction&) { r.bHighlight = true; }, true},
      {"date", [](CTransaction& r, CTransaction&) { r.lDate = NULL_LONG; }, true},
      {"type", [](CTransaction& r, CTransaction&) { r.enType = ttBankStatement; }, true},
      {"ID edited",
       [](CTransaction& r, CTransaction&) {
         r.sID = "T9";
         r.sCategory = "Rent";
       },
       false},
      {"account name edited",
       [](CTransaction& r, CTransaction&) {
         r.sMemo = "Bank";
         r.sCategory = "Rent";
       },
       false},
  };
  for (const Case& c : kCases) {
    auto src = Trn("T1", 1, "Food", 10, 12);
    auto row = Row(*src, "Cash", 7);
    c.edit(*row, *src);
    auto colRows = Col(row);
    auto colSource = Col(Trn("T1", 2, "Food", 10, 30), src);  // the same ID in another account
    ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts())) << c.label;
    ASSERT_EQ(colRows->Count(), c.bChanged ? 1 : 0) << c.label;
    if (c.bChanged) {
      EXPECT_EQ(colRows->Item(1)->lRow, 12) << c.label;
      EXPECT_EQ(colRows->Item(1)->lAccNumber, 1) << c.label;
    }
    const bool bPaired = c.label != std::string("ID edited") && c.label != std::string("account name edited");
    EXPECT_EQ(colSource->Count(), bPaired ? 1 : 2) << c.label;
  }
}

// The Adjustments sheet holds no type and no comments: typed on an adjustment side they
// are no edit, named nowhere, and the side's other edits are written all the same.
TEST(BreakdownChanges, TypeAndCommentsTypedOnAnAdjustmentSideAreIgnored) {
  struct Case {
    const char* label;
    void (*edit)(CTransaction& row);
    bool bWritten;
  } const kCases[] = {
      {"comments", [](CTransaction& r) { r.sComments = "typed"; }, false},
      {"another type", [](CTransaction& r) { r.enType = ttBankStatement; }, false},
      {"type cleared", [](CTransaction& r) { r.enType = 0; }, false},
      {"another type and the amount",
       [](CTransaction& r) {
         r.enType = ttUncleared;
         r.dAmount = -6;
       },
       true},
  };
  for (const Case& c : kCases) {
    for (bool bKept : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (bKept ? ", built values kept" : ""));
      auto src = Trn("A1", 3, "Food", -5, 8, true);
      auto colKept = bKept ? Col(Row(*src, "<Adj>", 7)) : nullptr;
      auto row = Row(*src, "<Adj>", 7);
      c.edit(*row);
      auto colRows = Col(row);
      auto colSource = Col(src);
      std::vector<std::shared_ptr<CTransaction>> vKeptOf;
      std::vector<long> vUnmatched, vBadType;
      ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts(), colKept, vKeptOf, &vUnmatched, &vBadType));
      EXPECT_EQ(vBadType, std::vector<long>{});
      EXPECT_EQ(vUnmatched, std::vector<long>{});
      ASSERT_EQ(colRows->Count(), c.bWritten ? 1 : 0);
      if (c.bWritten) {
        EXPECT_EQ(colRows->Item(1)->dAmount, -6);
        EXPECT_EQ(colRows->Item(1)->enType, ttAccrual) << "the book's own type";
      }
    }
  }
}

// The two sides of an adjustment: -5 Food (minus side), +5 Rent (plus side), in that order
// in the book; the Breakdown may show them in either order. Both sides in one category
// (Rent, Rent) differ only in their amount's sign, also once the book has moved the
// adjustment to another period since the sheet was built, so that neither side holds the
// built values.
TEST(BreakdownChanges, AdjustmentSidesPairByTheirValuesWhateverTheirOrder) {
  struct Case {
    const char* label;
    bool bSorted;     // the plus side stands above the minus side
    bool bEditMinus;  // which side the user edits
    bool bOneCategory;
  } const kCases[] = {
      {"as built, minus side edited", false, true, false},
      {"as built, plus side edited", false, false, false},
      {"sorted, minus side edited", true, true, false},
      {"sorted, plus side edited", true, false, false},
      {"one category, as built, minus side edited", false, true, true},
      {"one category, as built, plus side edited", false, false, true},
      {"one category, sorted, minus side edited", true, true, true},
      {"one category, sorted, plus side edited", true, false, true},
  };
  for (const Case& c : kCases) {
    for (bool bKept : {false, true}) {
      auto minus = Trn("A1", 3, c.bOneCategory ? "Rent" : "Food", -5, 20, true);
      auto plus = Trn("A1", 3, "Rent", 5, 20, false);
      auto rowMinus = Row(*minus, "<Adj>", 0);
      auto rowPlus = Row(*plus, "<Adj>", 0);
      auto colKept = bKept ? Col(Row(*minus, "<Adj>", 7), Row(*plus, "<Adj>", 8)) : nullptr;
      if (c.bOneCategory && bKept) {
        minus->sPeriod("2026 Feb");
        plus->sPeriod("2026 Feb");
      }
      auto& edited = c.bEditMinus ? rowMinus : rowPlus;
      edited->sDescription = "moved";
      rowMinus->lBdRow = c.bSorted ? 8 : 7;
      rowPlus->lBdRow = c.bSorted ? 7 : 8;
      auto colRows = c.bSorted ? Col(rowPlus, rowMinus) : Col(rowMinus, rowPlus);
      auto colSource = Col(minus, plus);
      std::vector<std::shared_ptr<CTransaction>> vKeptOf;
      ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts(), colKept, vKeptOf)) << c.label;
      ASSERT_EQ(colRows->Count(), 1) << c.label << " kept " << bKept;
      EXPECT_EQ(colRows->Item(1)->bAdjMinus, c.bEditMinus) << c.label << " kept " << bKept;
      EXPECT_EQ(colRows->Item(1)->sCategory, c.bEditMinus && !c.bOneCategory ? "Food" : "Rent") << c.label;
      EXPECT_EQ(colSource->Count(), 0) << c.label;
      ASSERT_EQ(vKeptOf.size(), 1u);
      if (bKept) {
        EXPECT_EQ(vKeptOf[0]->dAmount, c.bEditMinus ? -5 : 5) << c.label;
      }
    }
  }
}

TEST(BreakdownChanges, WithBuiltValuesOnlyRowsEditedOnTheBreakdownCount) {
  // Built: T1 Food 10, T2 Food 20, T3 Food 30. Since then the book changed T1's amount,
  // the user deleted T3's row, edited T2's category and re-sorted the sheet.
  auto t1 = Trn("T1", 1, "Food", 10, 11), t2 = Trn("T2", 1, "Food", 20, 12), t3 = Trn("T3", 2, "Food", 30, 13);
  auto colKept = Col(Row(*t1, "Cash", 7), Row(*t2, "Cash", 8), Row(*t3, "Card", 9));
  auto row2 = Row(*t2, "Cash", 7);
  row2->sCategory = "Rent";
  auto row1 = Row(*t1, "Cash", 8);
  t1->dAmount = 11;  // changed in the book after the Breakdown was built
  t2->lRow = 15;     // moved on its data sheet
  auto colRows = Col(row2, row1);
  auto colSource = Col(t1, t2, t3);
  std::vector<std::shared_ptr<CTransaction>> vKeptOf;
  ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts(), colKept, vKeptOf));
  ASSERT_EQ(colRows->Count(), 1);
  EXPECT_EQ(colRows->Item(1)->sID, "T2");
  EXPECT_EQ(colRows->Item(1)->lRow, 15);
  EXPECT_EQ(colRows->Item(1)->lBdRow, 7);
  ASSERT_EQ(vKeptOf.size(), 1u);
  EXPECT_EQ(vKeptOf[0]->sCategory, "Food");
  ASSERT_EQ(colSource->Count(), 1) << "the deleted row's transaction stays unpaired";
  EXPECT_EQ(colSource->Item(1)->sID, "T3");
}

TEST(BreakdownChanges, ARowCopiedOnTheBreakdownHasNoBuiltValuesAndIsDropped) {
  auto t1 = Trn("T1", 1, "Food", 10, 11);
  auto colKept = Col(Row(*t1, "Cash", 7));
  auto copy = Row(*t1, "Cash", 8);
  copy->dAmount = 99;
  auto colRows = Col(Row(*t1, "Cash", 7), copy);
  auto colSource = Col(t1);
  std::vector<std::shared_ptr<CTransaction>> vKeptOf;
  ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts(), colKept, vKeptOf));
  EXPECT_EQ(colRows->Count(), 0);
}

TEST(BreakdownChanges, AnEditThatTheBookAlreadyHoldsIsNotWrittenAgain) {
  auto t1 = Trn("T1", 1, "Food", 10, 11);
  auto colKept = Col(Row(*t1, "Cash", 7));
  auto row = Row(*t1, "Cash", 7);
  row->sCategory = "Rent";
  t1->sCategory = "Rent";
  auto colRows = Col(row);
  auto colSource = Col(t1);
  std::vector<std::shared_ptr<CTransaction>> vKeptOf;
  ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts(), colKept, vKeptOf));
  EXPECT_EQ(colRows->Count(), 0);
}

// A category replaced in the book is replaced on its open Breakdowns too, where it differs
// from the built values without being the user's edit; the book may have changed the row
// since (here its period). Only a field the user changed on the sheet, which the book does
// not hold, makes the row one to write, whatever the book holds in it now; the book's
// change of another field stays.
TEST(BreakdownChanges, ADifferenceFromTheBuiltValuesThatTheBookHoldsIsNoEdit) {
  struct Case {
    const char* label;
    const char* sRowCategory;   // on the Breakdown now (built: Salary)
    const char* sBookCategory;  // in the book now
    bool bDescribed;            // the user also typed a description on the sheet
    bool bChanged;
  } const kCases[] = {
      {"replaced in the book and on the sheet", "Rent", "Rent", false, false},
      {"replaced by Unallocated, shown empty", "", "Unallocated", false, false},
      {"replaced, and a description typed", "Rent", "Rent", true, true},
      {"the user's own category", "Rent", "Salary", false, true},
      {"the user's own category, the book's another since", "Rent", "Travel", false, true},
  };
  for (const Case& c : kCases) {
    auto src = Trn("A1", 3, "Salary", 15, 7);
    auto colKept = Col(Row(*src, "<Adj>", 9));
    auto row = Row(*src, "<Adj>", 9);
    row->sCategory = c.sRowCategory;
    if (c.bDescribed) row->sDescription = "typed";
    src->sCategory = c.sBookCategory;
    src->sPeriod("2026 Mar");
    auto colRows = Col(row);
    auto colSource = Col(src);
    std::vector<std::shared_ptr<CTransaction>> vKeptOf;
    std::vector<long> vUnmatched;
    ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts(), colKept, vKeptOf, &vUnmatched)) << c.label;
    EXPECT_EQ(vUnmatched, std::vector<long>{}) << c.label;
    ASSERT_EQ(colRows->Count(), c.bChanged ? 1 : 0) << c.label;
    if (c.bChanged) {
      EXPECT_EQ(colRows->Item(1)->sCategory, c.sRowCategory) << c.label;
      EXPECT_EQ(colRows->Item(1)->sPeriod(), "2026 Mar") << c.label << ": the book's period";
    }
  }
}

TEST(BreakdownChanges, EmptyCollectionsGiveNothing) {
  auto colRows = NewCollection<CTransaction>();
  auto colSource = Col(Trn("T1", 1, "Food", 10, 11));
  ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts()));
  EXPECT_EQ(colRows->Count(), 0);
  EXPECT_EQ(colSource->Count(), 1);
}

class BreakdownChangesStatus : public HostTest {};

TEST_F(BreakdownChangesStatus, MoreThanAThousandRowsShowTheStatusTextUntilTheComparisonEnds) {
  for (long n : {1000L, 1001L}) {
    app_.status_history.clear();
    auto colRows = NewCollection<CTransaction>();
    auto colSource = NewCollection<CTransaction>();
    for (long i = 1; i <= n; ++i) {
      auto src = Trn("T" + std::to_string(i), 1, "Food", 10, i);
      colSource->Add(src);
      colRows->Add(Row(*src, "Cash", i));
    }
    ASSERT_TRUE(bBDProcessTrnForDif(colRows, colSource, Accounts())) << n;
    EXPECT_EQ(colRows->Count(), 0) << n;
    const std::vector<Variant> vExpected =
        n > 1000 ? std::vector<Variant>{Variant("Analysing changes..."), Variant(false)} : std::vector<Variant>{};
    EXPECT_EQ(app_.status_history, vExpected) << n;
  }
}

}  // namespace
}  // namespace velmora
