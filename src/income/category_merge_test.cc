#include "income/category_merge.h"

#include <map>

#include "breakdown/services.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_test_support.h"
#include "budgets/category_table.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "income/calc_book_support.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::Variant;
using platform::VariantArray;

Variant Row(const std::vector<Variant>& cells) {
  VariantArray row(1, static_cast<long>(cells.size()));
  for (size_t j = 0; j < cells.size(); ++j) row(1, static_cast<long>(j) + 1) = cells[j];
  return Variant(std::move(row));
}

// The Budgets sheet of these tests: a 12-month budget in columns 2 to 4 (Budget, Actual,
// Diff) and a 3-month budget split by months: the months in 5 to 7, then Total 8, Actual
// 9, Diff 10. Element t of a data row stands for column 1 + t.
class MergeTest : public BudgetsTest {
 protected:
  void SetUp() override {
    BudgetsTest::SetUp();
    ASSERT_TRUE(bBUWriteISCategories(Categories({{rtItem, "Food"}, {rtUnallocated, "Unallocated"}}), 0));
    const long R = Layout().lLastRow - Layout().lLowerHeaderRow;
    auto budgets = NewCollection<CPeriod>();
    budgets->Add(Budget("2026 Mar", 12));
    budgets->Add(Budget("2026 Mar", 3, true));
    for (const auto& b : *budgets) {
      b->vDataColumn = Data(R, {});
      for (const auto& m : *b->colMonths) m->vDataColumn = Data(R, {}, 1);
    }
    ASSERT_EQ(enBUWriteBudgets(budgets), rcDone) << PendingError().sDescription;
  }
};

TEST_F(MergeTest, EachBudgetsColumnIsMergedByWhatItHolds) {
  CISCategory source, target;
  const Variant e;
  //                     Budget Actual Diff  Jan   Feb   Mar   Total Actual Diff
  source.vBudDataRowFormula =
      Row({Variant(5.0), Variant(1.0), e, Variant(1.0), Variant(2.0), Variant(3.0), Variant(6.0), Variant(4.0), e});
  source.vBudDataRowValue = Row({Variant(5.0), Variant(1.0), Variant(-4.0), Variant(1.0), Variant(2.0), Variant(3.0),
                                 Variant(6.0), Variant(4.0), Variant(-2.0)});
  target.vBudDataRowFormula =
      Row({Variant("=10*2"), Variant(2.0), e, Variant(10.0), e, Variant("n/a"), Variant(10.0), Variant(1.0), e});
  target.vBudDataRowValue = Row({Variant(20.0), Variant(2.0), Variant(-18.0), Variant(10.0), e, Variant("n/a"),
                                 Variant(10.0), Variant(1.0), Variant(-9.0)});
  ASSERT_TRUE(bISMergeCategoryData(source, target)) << PendingError().sDescription;
  struct Case {
    const char* what;
    long j;
    Variant formula;
  } const kCases[] = {
      {"budget cell: the values' sum replaces the formula", 1, Variant(25.0)},
      {"actual: the sum the moved transactions give", 2, Variant(3.0)},
      {"diff: a formula", 3, e},
      {"first month", 4, Variant(11.0)},
      {"second month, empty in the target", 5, Variant(2.0)},
      {"third month: text stays", 6, Variant("n/a")},
      {"split total: a formula", 7, Variant(10.0)},
      {"split budget's actual", 8, Variant(5.0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(target.vBudDataRowFormula.Array()(1, c.j), c.formula);
    if (!c.formula.IsEmpty() && c.j != 7) {
      EXPECT_EQ(target.vBudDataRowValue.Array()(1, c.j), c.formula);
    }
  }
  EXPECT_EQ(source.vBudDataRowFormula.Array()(1, 1), Variant(5.0));  // the source is not changed
}

TEST_F(MergeTest, AmountsRoundToCentsHalvesToEven) {
  CISCategory source, target;
  source.vBudDataRowFormula = source.vBudDataRowValue = Row({Variant(0.125), Variant(0.135)});
  target.vBudDataRowFormula = target.vBudDataRowValue = Row({Variant(0.0), Variant()});
  source.vIncDataRow = Variant(7.5);
  ASSERT_TRUE(bISMergeCategoryData(source, target));
  EXPECT_EQ(target.vBudDataRowFormula.Array()(1, 1), Variant(0.12));
  EXPECT_EQ(target.vBudDataRowFormula.Array()(1, 2), Variant(0.14));
  EXPECT_EQ(target.vIncDataRow, Variant(7.5));  // one period column: single values
}

TEST_F(MergeTest, ATargetWithoutRowsTakesTheSourcesShapeAndANarrowerOneIsMergedAsFarAsItReaches) {
  CISCategory source, bare, narrow;
  source.vBudDataRowFormula = source.vBudDataRowValue = Row({Variant(5.0), Variant(1.0), Variant(), Variant(7.0)});
  source.vIncDataRow = Row({Variant(1.0), Variant(2.0), Variant(3.0)});
  ASSERT_TRUE(bISMergeCategoryData(source, bare));
  ASSERT_TRUE(bare.vBudDataRowFormula.IsArray());
  EXPECT_EQ(bare.vBudDataRowFormula.Array().Columns(), 4);
  EXPECT_EQ(bare.vBudDataRowFormula.Array()(1, 4), Variant(7.0));
  EXPECT_EQ(bare.vIncDataRow.Array()(1, 3), Variant(3.0));

  narrow.vBudDataRowFormula = narrow.vBudDataRowValue = Row({Variant(1.0), Variant(1.0)});
  narrow.vIncDataRow = Row({Variant(1.0)});
  ASSERT_TRUE(bISMergeCategoryData(source, narrow)) << PendingError().sDescription;
  EXPECT_EQ(narrow.vBudDataRowFormula.Array().Columns(), 2);
  EXPECT_EQ(narrow.vBudDataRowFormula.Array()(1, 1), Variant(6.0));
  EXPECT_EQ(narrow.vIncDataRow.Array()(1, 1), Variant(2.0));
}

TEST_F(MergeTest, WithoutBudgetsOnlyTheIncomeRowsAreSummed) {
  auto none = NewCollection<CPeriod>();
  ASSERT_EQ(enBUWriteBudgets(none), rcDone);
  CISCategory source, target;
  source.vIncDataRow = Row({Variant(1.5), Variant("x")});
  target.vIncDataRow = Row({Variant(2.0), Variant(3.0)});
  ASSERT_TRUE(bISMergeCategoryData(source, target));
  EXPECT_TRUE(target.vBudDataRowFormula.IsEmpty());
  EXPECT_EQ(target.vIncDataRow.Array()(1, 1), Variant(3.5));
  EXPECT_EQ(target.vIncDataRow.Array()(1, 2), Variant(3.0));
}

// Renames on a book with one account and the Adjustments sheet; open Breakdowns are
// played by a caption map that each replacement rewrites.
class RenameTest : public IncomeTest {
 protected:
  void SetUp() override {
    IncomeTest::SetUp();
    calc_support::AddAccounts({"Current"});
    calc_support::AppendRows(calc_support::DataSheet("Current"),
                             {{0, "Rent", -1.0}, {0, "food", -2.0}, {0, "RENT", -3.0}, {0, "Salary", 4.0}});
    calc_support::AppendAdjustments({{0, "Food", "Rent", 5.0}});
    // Dates as the add-in's writers leave them, a serial number, which an undo writes back.
    for (const auto& ws : {calc_support::DataSheet("Current"), gwksAdjustments}) {
      ws->Unprotect("");
      const long lTop = ws->GetRange("ptrTableStart").Row() + 1;
      for (long r = lTop; !ws->Cells(r, 1).Value().IsEmpty(); ++r) ws->Cells(r, 2).SetValue(Variant(46000.0));
      ProtectSheetByType(ws, ws == gwksAdjustments ? shtAdjustments : shtAccountData);
    }
    categories_ = Categories({{rtItem, "Rent"}, {rtItem, "Food"}, {rtItem, "Salary"}, {rtUnallocated, "Unallocated"}});
    gBreakdownServices.bBDReplaceCategoryOnBreakdowns = [this](const std::string& a, const std::string& b) {
      for (auto& [row, caption] : breakdown_)
        if (caption == a) caption = b;
      return true;
    };
  }
  std::vector<std::string> AccountCategories() const {
    std::vector<std::string> v;
    auto ws = calc_support::DataSheet("Current");
    const long lTop = ws->GetRange("ptrTableStart").Row() + 1;
    for (long r = lTop; r < lTop + 4; ++r) v.push_back(CellText(ws->Cells(r, 7).Value()));
    const long lAdj = gwksAdjustments->GetRange("ptrTableStart").Row() + 1;
    v.push_back(CellText(gwksAdjustments->Cells(lAdj, 5).Value()));
    v.push_back(CellText(gwksAdjustments->Cells(lAdj, 6).Value()));
    return v;
  }
  static std::string CellText(const Variant& v) { return v.IsString() ? v.String() : ""; }

  CollectionPtr<CISCategory> categories_;
  std::map<int, std::string> breakdown_ = {{1, "Rent"}, {2, "Food"}, {3, "Salary"}};
};

TEST_F(RenameTest, ASwapAndAChainKeepEveryCategoryApartAndUndoPutsThemBack) {
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  UNStartRecording("Test", "Nothing");
  CollectionPtr<CAccount> accounts;
  long lCount = 0;
  // Rent and Food swap; Salary takes Rent's old caption's place in a chain too.
  const std::vector<TCategoryRename> vRenames = {
      {categories_->Item(1), "Food"}, {categories_->Item(2), "Wages"}, {categories_->Item(3), "Rent"}};
  ASSERT_TRUE(bISRenameCategories(categories_, vRenames, 0, lCount, accounts)) << PendingError().sDescription;
  EXPECT_EQ(lCount, 6);
  EXPECT_EQ(AccountCategories(), (std::vector<std::string>{"Food", "Wages", "Food", "Rent", "Wages", "Food"}));
  EXPECT_EQ(breakdown_, (std::map<int, std::string>{{1, "Food"}, {2, "Wages"}, {3, "Rent"}}));
  ASSERT_NE(accounts, nullptr);
  EXPECT_EQ(accounts->Item(accounts->Count())->sName, "<Adj>");

  EP_UNUndo(false);
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

TEST_F(RenameTest, ACycleOnBreakdownsIsResolvedThroughAFreeCaption) {
  CollectionPtr<CAccount> accounts;
  long lCount = 0;
  const std::vector<TCategoryRename> vRenames = {{categories_->Item(1), "Food"}, {categories_->Item(2), "Rent"}};
  ASSERT_TRUE(bISRenameCategories(categories_, vRenames, 0, lCount, accounts));
  EXPECT_EQ(breakdown_, (std::map<int, std::string>{{1, "Food"}, {2, "Rent"}, {3, "Salary"}}));
  EXPECT_EQ(AccountCategories(), (std::vector<std::string>{"Food", "Rent", "Food", "Salary", "Rent", "Food"}));
}

TEST_F(RenameTest, OneRenameTakesEveryLetterCaseAndReusesTheAccounts) {
  CollectionPtr<CAccount> accounts;
  long lCount = 0;
  CISCategory clsNew;
  clsNew.sCaption = "Housing";
  ASSERT_TRUE(bISRenameCategory(categories_, *categories_->Item(1), clsNew, 0, lCount, accounts));
  EXPECT_EQ(lCount, 3);
  EXPECT_EQ(AccountCategories(), (std::vector<std::string>{"Housing", "food", "Housing", "Salary", "Food", "Housing"}));
  const auto read = accounts;
  clsNew.sCaption = "Groceries";
  ASSERT_TRUE(bISRenameCategory(categories_, *categories_->Item(2), clsNew, 0, lCount, accounts));
  EXPECT_EQ(accounts, read);
  EXPECT_EQ(lCount, 2);
  // Nothing carries it: no sheet is written, the Breakdowns still hear of it.
  clsNew.sCaption = "Pay";
  breakdown_[4] = "Bonus";
  CISCategory bonus;
  bonus.sCaption = "Bonus";
  bonus.enType = rtItem;
  ASSERT_TRUE(bISRenameCategory(categories_, bonus, clsNew, 0, lCount, accounts));
  EXPECT_EQ(lCount, 0);
  EXPECT_EQ(breakdown_[4], "Pay");
}

}  // namespace
}  // namespace velmora
