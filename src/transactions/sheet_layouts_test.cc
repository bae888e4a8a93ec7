#include "transactions/sheet_layouts.h"

#include <algorithm>

#include "book/account_test_support.h"
#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "book/entry_points.h"
#include "foundation/book_settings.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo_rollback.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::Variant;

class SheetLayoutsTest : public AccountsTest {
 protected:
  std::shared_ptr<platform::Worksheet> DataSheet(const std::string& sSheet) {
    auto list = NewCollection<CAccount>();
    AddWithSheet(list, Account("Bank", sSheet));
    auto ws = book_->GetWorksheet(list->Item(1)->sRelSheet);
    ws->Unprotect("");
    return ws;
  }

  // Writes IDs into the ID column of the given rows.
  static void FillIDs(platform::Worksheet& ws, long lCol, std::initializer_list<long> rows) {
    for (long r : rows) ws.Cells(r, lCol).SetValue(Variant("T" + std::to_string(r)));
  }

  static std::string Name(platform::Worksheet& ws, const char* sName) {
    auto name = ws.SheetNames().Find(sName);
    return name ? name->RefersToR1C1() : "<missing>";
  }
};

TEST_F(SheetLayoutsTest, AccountSheetMarkersAndExtent) {
  auto ws = DataSheet("Cash");
  TASSheetParams p;
  ASSERT_TRUE(bASReadSheetParams(ws, p)) << PendingError().sDescription;
  // The columns from ID to the highlighter, in the order the table shows them.
  const long kCols[] = {p.lColID,     p.lColDate,       p.lColType,     p.lColDescription, p.lColAmount,
                        p.lColPeriod, p.lColISCategory, p.lColComments, p.lColHighlighter};
  for (long i = 0; i < 9; ++i) EXPECT_EQ(kCols[i], ws->GetRange("ptrTableStart").Column() + i) << i;
  EXPECT_EQ(p.lAccNameRow, ws->GetRange("ptrAccName").Row());
  EXPECT_EQ(p.lAccTypeCol, ws->GetRange("ptrAccType").Column());
  EXPECT_EQ(p.lOpeningBalanceRow, ws->GetRange("ptrOpeningBalance").Row());
  EXPECT_EQ(p.lTotalAccrualsRow, ws->GetRange("ptrTotalAccruals").Row());
  EXPECT_EQ(p.lFirstRow, p.lTableStartRow);
  EXPECT_EQ(p.lFirstCol, p.lColID);
  EXPECT_EQ(p.lLastCol, p.lColHighlighter);
  EXPECT_EQ(p.lNumCols, 9);

  const long h = p.lFirstRow;
  struct Case {
    const char* what;
    std::vector<long> ids;  // rows below the header with an ID
    long last;              // expected last row, relative to the header
  } const kCases[] = {
      {"empty", {}, 0},
      {"one row", {1}, 1},
      {"five empty between", {1, 2, 8}, 8},
      {"six empty end the table", {1, 2, 9}, 2},
      {"first ID cell empty", {3}, 3},
  };
  for (const Case& c : kCases) {
    ws->Cells(h + 1, p.lColID).Resize(20, 1).ClearContents();
    for (long r : c.ids) FillIDs(*ws, p.lColID, {h + r});
    // Data beside an empty ID cell does not reach the table.
    ws->Cells(h + c.last + 1, p.lColAmount).SetValue(Variant(5.0));
    TASSheetParams q;
    ASSERT_TRUE(bASReadSheetParams(ws, q)) << c.what;
    EXPECT_EQ(q.lLastRow, h + c.last) << c.what;
    EXPECT_EQ(q.lNumRows, c.last) << c.what;
    ws->Cells(h + c.last + 1, p.lColAmount).ClearContents();
  }
}

// A new data sheet and the Adjustments sheet of a new book come with every name the name
// procedures keep, already as they define them for an empty table: refreshing them
// changes nothing.
TEST_F(SheetLayoutsTest, TheTemplateCarriesTheNamesOfAnEmptyTable) {
  auto ws = DataSheet("My Bank");
  ProtectSheetByType(ws, shtAccountData);
  EXPECT_TRUE(ws->SheetNames().Find("setIsAccSheet"));
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  ASUpdateNames(ws);
  ADJUpdateNames();
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  for (const char* name : {"rngSelectable", "rngType", "rngAmount", "rngPeriod", "rngCategory", "ptrLastAmount"})
    EXPECT_FALSE(ws->SheetNames().Find(name)->Visible()) << name;
}

TEST_F(SheetLayoutsTest, AccountNamesFollowTheTable) {
  for (const std::string sSheet : {"Cash", "My Bob's Bank"}) {
    auto ws = DataSheet(sSheet);
    TASSheetParams p;
    ASSERT_TRUE(bASReadSheetParams(ws, p));
    // The host keeps the quotes only where the name needs them.
    const std::string q = sSheet == "Cash" ? "=Cash!" : "='My Bob''s Bank'!";
    const std::string h1 = std::to_string(p.lFirstRow + 1), h3 = std::to_string(p.lFirstRow + 3);
    auto col = [](long c) { return "C" + std::to_string(c); };

    ASUpdateNames(ws);
    EXPECT_EQ(Name(*ws, "rngSelectable"), "=FALSE") << sSheet;
    EXPECT_EQ(Name(*ws, "rngAmount"), q + "R" + h1 + col(p.lColAmount)) << sSheet;
    EXPECT_EQ(Name(*ws, "ptrLastAmount"), q + "R" + h1 + col(p.lColAmount)) << sSheet;

    FillIDs(*ws, p.lColID, {p.lFirstRow + 1, p.lFirstRow + 2, p.lFirstRow + 3});
    ASUpdateNames(ws);
    struct Case {
      const char* name;
      std::string def;
    } const kCases[] = {
        {"rngSelectable", q + "R" + h1 + ":R" + h3},
        {"rngType", q + "R" + h1 + col(p.lColType) + ":R" + h3 + col(p.lColType)},
        {"rngAmount", q + "R" + h1 + col(p.lColAmount) + ":R" + h3 + col(p.lColAmount)},
        {"rngPeriod", q + "R" + h1 + col(p.lColPeriod) + ":R" + h3 + col(p.lColPeriod)},
        {"rngCategory", q + "R" + h1 + col(p.lColISCategory) + ":R" + h3 + col(p.lColISCategory)},
        {"ptrLastAmount", q + "R" + h3 + col(p.lColAmount)},
    };
    for (const Case& c : kCases) EXPECT_EQ(Name(*ws, c.name), c.def) << sSheet << " " << c.name;
    // The names resolve to the table's cells.
    EXPECT_EQ(ws->GetRange("rngAmount").RowsCount(), 3) << sSheet;
    EXPECT_EQ(ws->GetRange("ptrLastAmount").Row(), p.lFirstRow + 3) << sSheet;
  }
}

TEST_F(SheetLayoutsTest, AdjustmentsLayoutAndNames) {
  auto ws = Sheet("wksAdjustments");
  ws->Unprotect("");
  TADJSheetParams p;
  ASSERT_TRUE(bADJReadSheetParams(p)) << PendingError().sDescription;
  const long kCols[] = {p.lColID,           p.lColDate,     p.lColAmount,     p.lColPeriod, p.lColCategoryMinus,
                        p.lColCategoryPlus, p.lColComments, p.lColHighlighter};
  for (long i = 0; i < 8; ++i) EXPECT_EQ(kCols[i], ws->GetRange("ptrTableStart").Column() + i) << i;
  EXPECT_EQ(p.lOBRow, ws->GetRange("ptrOB").Row());
  EXPECT_EQ(p.lCBCol, ws->GetRange("ptrCB").Column());
  EXPECT_EQ(p.lLastRow, p.lFirstRow);
  EXPECT_EQ(p.lNumCols, 8);

  FillIDs(*ws, p.lColID, {p.lFirstRow + 1, p.lFirstRow + 4});
  ADJUpdateNames();
  const std::string q = "=Adjustments!", h1 = std::to_string(p.lFirstRow + 1), h4 = std::to_string(p.lFirstRow + 4);
  auto col = [](long c) { return "C" + std::to_string(c); };
  EXPECT_EQ(Name(*ws, "rngSelectable"), q + "R" + h1 + ":R" + h4);
  EXPECT_EQ(Name(*ws, "rngCategoryMinus"),
            q + "R" + h1 + col(p.lColCategoryMinus) + ":R" + h4 + col(p.lColCategoryMinus));
  EXPECT_EQ(Name(*ws, "rngCategoryPlus"), q + "R" + h1 + col(p.lColCategoryPlus) + ":R" + h4 + col(p.lColCategoryPlus));
  EXPECT_EQ(Name(*ws, "ptrLastAmount"), q + "R" + h4 + col(p.lColAmount));
}

TEST_F(SheetLayoutsTest, AccountHeaderWritesNameTypeAndTotalStyles) {
  auto ws = DataSheet("Cash");
  struct Case {
    const char* type;
    const char* style;
  } const kCases[] = {
      {"Manual", "TableCell_Disabled"},
      {"Banking", "TableCell_GreyNumber"},
      {"Manual", "TableCell_Disabled"},
      {"Credit card", "TableCell_GreyNumber"},
  };
  for (const Case& c : kCases) {
    ASWriteAccountHeader(ws, "Bob's =1", c.type);
    EXPECT_EQ(ws->GetRange("ptrAccName").Formula(), Variant("Bob's =1")) << c.type;
    EXPECT_EQ(ws->GetRange("ptrAccType").Value(), Variant(c.type)) << c.type;
    for (const char* total : {"ptrTotalBankStat", "ptrTotalUncleared"})
      EXPECT_EQ(ws->GetRange(total).Style(), c.style) << c.type << " " << total;
    EXPECT_TRUE(ws->ProtectContents()) << c.type;
  }
  // Nothing differs: the styles stay as they are, the sheet is protected again.
  ws->Unprotect("");
  ws->GetRange("ptrTotalBankStat").SetStyle("TableCell");
  ASWriteAccountHeader(ws, "Bob's =1", "Credit card");
  EXPECT_EQ(ws->GetRange("ptrTotalBankStat").Style(), "TableCell");
  EXPECT_TRUE(ws->ProtectContents());
}

// A text that is no account type is refused before the header changes.
TEST_F(SheetLayoutsTest, AccountHeaderRefusesAnUnknownTypeBeforeWriting) {
  auto ws = DataSheet("Cash");
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  try {
    ASWriteAccountHeader(ws, "Renamed", "Savings");
    ADD_FAILURE() << "no error raised";
  } catch (...) {
    const ErrorInfo error = ErrorFromException(std::current_exception());
    EXPECT_EQ(error.lNumber, glHANDLED_ERROR);
    EXPECT_EQ(error.sDescription, "Unknown account type 'Savings'");
  }
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

// The account edit records the old header; its Undo writes it back through the header
// writer, on a book whose data sheets hold rows.
TEST_F(SheetLayoutsTest, UndoOfAnAccountEditPutsTheHeaderBack) {
  auto list = NewCollection<CAccount>();
  AddWithSheet(list, Account("Bank", "Bank"));
  AddWithSheet(list, Account("Card", "Card", atCreditCard));
  ASSERT_TRUE(bACWriteAccounts(list));
  ASSERT_TRUE(bBSWriteAccounts(list));
  auto ws = book_->GetWorksheet("Bank");
  ASWriteAccountHeader(ws, "Bank", "Banking");
  for (const char* sheet : {"Bank", "Card"}) {
    auto data = book_->GetWorksheet(sheet);
    TASSheetParams p;
    ASSERT_TRUE(bASReadSheetParams(data, p));
    data->Unprotect("");
    FillIDs(*data, p.lColID, {p.lFirstRow + 1, p.lFirstRow + 2});
    ASUpdateNames(data);
    ProtectSheetByType(data, shtAccountData);
  }
  auto accounts = Sheet("wksAccounts");
  accounts->Activate();
  accounts->GetRange("A5").Select();
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  Ui().ExpectDialog("Edit/Move Accounts").SetText("txtName", "Savings").Select("cboType", "Manual").Click("cmdOK");
  EP_ACEditAccounts(false);
  Ui().Finish();
  EXPECT_EQ(ws->GetRange("ptrAccName").Text(), "Savings");
  EXPECT_EQ(ws->GetRange("ptrAccType").Text(), "Manual");
  EXPECT_EQ(ws->GetRange("ptrTotalBankStat").Style(), "TableCell_Disabled");
  User().Undo();
  EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
}

// Every undo action type of the transaction sheets, the Income Statement and the budgets
// has its rollback once the add-in has started.
TEST_F(SheetLayoutsTest, TheRollbacksOfTheTablesAndReportsAreRegistered) {
  const std::vector<long> missing = MissingRollbackTypes();
  for (long enType :
       {uaAccountHeader, uaISCategories, uaPeriods, uaBudgetPeriods, uaReallocated, uaInsertedRows, uaDeletedRows}) {
    EXPECT_EQ(std::count(missing.begin(), missing.end(), enType), 0) << enType;
  }
}

TEST_F(SheetLayoutsTest, MissingMarkersAreReportedAsCorruption) {
  auto ws = DataSheet("Bob's Bank");
  ws->SheetNames().Find("ptrColumnPeriod")->Delete();
  TASSheetParams p;
  EXPECT_FALSE(bASReadSheetParams(ws, p));
  EXPECT_EQ(PendingError().sDescription, "A worksheet in this Accounts Book appears to be corrupt (Bob's Bank)");
  ClearPendingError();
  EXPECT_FALSE(bASReadSheetParams(nullptr, p));
  EXPECT_EQ(PendingError().sDescription, "A worksheet in this Accounts Book appears to be corrupt");
  ClearPendingError();
  EXPECT_THROW(ASUpdateNames(ws), std::exception);
  ClearPendingError();

  auto adj = Sheet("wksAdjustments");
  const std::string sBefore = Name(*adj, "rngAmount");
  adj->SheetNames().Find("ptrCB")->Delete();
  TADJSheetParams a;
  EXPECT_FALSE(bADJReadSheetParams(a));
  EXPECT_EQ(PendingError().sDescription,
            "A worksheet in this Accounts Book appears to be corrupt (" + adj->Name() + ")");
  ClearPendingError();
  EXPECT_NO_THROW(ADJUpdateNames());
  EXPECT_EQ(Name(*adj, "rngAmount"), sBefore);
  ClearPendingError();

  gwksAdjustments = nullptr;
  EXPECT_FALSE(bADJReadSheetParams(a));
  EXPECT_EQ(PendingError().sDescription, "This Accounts Book is corrupt.\r\n(the Adjustments sheet is missing)");
  EXPECT_NO_THROW(ADJUpdateNames());
  gwksAdjustments = adj;
}

}  // namespace
}  // namespace velmora
