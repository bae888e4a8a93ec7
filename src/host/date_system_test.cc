// A book of the 1904 date system, made from the real template and switched before it holds
// any date: every day the add-in writes is the day it means and reads back as that day, in
// the session and after a save and reopen. Its cells hold serials 1,462 smaller than a
// book of the 1900 system holds for the same days; a day handed over as a plain number
// would land four years late.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/records.h"
#include "import/entry_points.h"
#include "income/calc_book_support.h"
#include "income/entry_points.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
#include "platform/values/conversions.h"
#include "testing/subsystem_fixture.h"
#include "transactions/entry_points.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::Variant;

constexpr long kJan = 24000 + 26 * 12;  // January 2026

// The bank's statement of January 2026: rows of the 3rd, 5th, 12th and 20th.
constexpr const char* kStatement =
    "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
    "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
    "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>GBP\n"
    "<BANKACCTFROM><BANKID>200000<ACCTID>12345678<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
    "<BANKTRANLIST><DTSTART>20260101<DTEND>20260131\n"
    "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20260105<TRNAMT>2500.00<FITID>260105001<NAME>ACME LTD</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>DIRECTDEBIT<DTPOSTED>20260103<TRNAMT>-850.00<FITID>260103001<NAME>CITY HOMES</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>POS<DTPOSTED>20260112<TRNAMT>-64.30<FITID>260112001<NAME>GREEN GROCER</STMTTRN>\n"
    "<STMTTRN><TRNTYPE>DIRECTDEBIT<DTPOSTED>20260120<TRNAMT>-45.00<FITID>260120001<NAME>POWER CO</STMTTRN>\n"
    "</BANKTRANLIST><LEDGERBAL><BALAMT>1540.70<DTASOF>20260131</LEDGERBAL>\n"
    "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";

class Date1904BookTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook1904();
    calc_support::SetTimeRange(*book_, kJan, kJan + 11);
    calc_support::AddAccounts({"Current"});
    // The statement's bank ID and account number, so that it finds its account.
    CollectionPtr<CAccount> accounts;
    ASSERT_TRUE(bACReadAccounts(accounts)) << PendingError().sDescription;
    accounts->Item(1)->sNumber = "12345678";
    accounts->Item(1)->sBankID = "20-00-00";
    ASSERT_TRUE(bACWriteAccounts(accounts)) << PendingError().sDescription;
    ASSERT_TRUE(bBSWriteAccounts(accounts)) << PendingError().sDescription;
    std::ofstream(statement_) << kStatement;
  }

  std::shared_ptr<platform::Worksheet> Current() { return calc_support::DataSheet("Current"); }

  // The data sheet's rows as "description|date shown", the date cell read as code reads it
  // checked against what it shows.
  std::vector<std::string> Rows() {
    TASSheetParams p;
    EXPECT_TRUE(bASReadSheetParams(Current(), p)) << PendingError().sDescription;
    std::vector<std::string> rows;
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r) {
      const platform::Range date = Current()->Cells(r, p.lColDate);
      const Variant v = date.Value();
      EXPECT_TRUE(v.IsDate()) << "row " << r << ": " << v.DebugString();
      if (v.IsDate()) {
        EXPECT_EQ(platform::FormatValue(v, "dd/mm/yyyy"), date.Text()) << "row " << r;
      }
      rows.push_back(Current()->Cells(r, p.lColDescription).Text() + "|" + date.Text());
    }
    return rows;
  }

  // Loads the statement; the analysis must report `report`, and the user goes on where
  // there is anything to load.
  void Load(const std::string& report, const char* sButton = "cmdOK") {
    Ui().ExpectOpenFile({statement_})
        .ExpectDialog("Loading Bank Statement")
        .Inspect([&](platform::Form& f) { EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(), report); })
        .Click(sButton);
    EP_LoadBankStatement();
    Ui().Finish();
  }

  std::string LastTransaction() {
    TBSSheetParams bs;
    EXPECT_TRUE(bBSReadSheetParams(bs));
    gwksBalSheet->Calculate();
    return gwksBalSheet->Cells(bs.lFirstRow + 1, bs.lColLastTransaction).Text();
  }

  std::shared_ptr<platform::Workbook> book_;
  const std::string statement_ = Folder() + "/current.ofx";
};

TEST_F(Date1904BookTest, AddedAndLoadedRowsKeepTheirDaysThroughASaveAndReopen) {
  Ui().ExpectDialog("Add Transactions").Click("cmdOK");
  EP_ASAddTransaction(Current());
  Ui().Finish();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"|15/01/2026"}));
  // The technical ID names the same day.
  EXPECT_EQ(Current()->GetRange("A11").Text(), "M20260115000000");

  const auto before = platform::WorkbookSnapshot::Take(*book_);
  Load("Current - 4 new transactions");
  const std::vector<std::string> loaded = {"CITY HOMES|03/01/2026", "ACME LTD|05/01/2026", "GREEN GROCER|12/01/2026",
                                           "|15/01/2026", "POWER CO|20/01/2026"};
  EXPECT_EQ(Rows(), loaded);
  EXPECT_EQ(LastTransaction(), "20/01/2026");
  User().Undo();
  EXPECT_EQ(RowUndoDifferences(before, *book_, Current()->Name()), std::vector<std::string>{});
  Load("Current - 4 new transactions");

  book_ = SaveCloseAndReopen("Household.xlsm");
  ASSERT_TRUE(book_);
  ASSERT_EQ(gwkbAccountsBook, book_);
  EXPECT_TRUE(book_->Date1904());
  EXPECT_EQ(Rows(), loaded);

  Load("Current - no new transactions", "cmdCancel");
  EXPECT_EQ(Rows(), loaded);
  EXPECT_EQ(LastTransaction(), "20/01/2026");
  EXPECT_TRUE(EP_CACalculate(true)) << PendingError().sDescription;
}

TEST_F(Date1904BookTest, AnAdjustmentAddedTodayIsDatedToday) {
  const auto before = platform::WorkbookSnapshot::Take(*book_);
  Ui().ExpectDialog("Add Adjustments").Click("cmdOK");
  EP_ADJAddAdjustments();
  Ui().Finish();
  TADJSheetParams p;
  ASSERT_TRUE(bADJReadSheetParams(p)) << PendingError().sDescription;
  const platform::Range date = gwksAdjustments->Cells(p.lFirstRow + 1, p.lColDate);
  EXPECT_EQ(date.Value(), Variant::Date(kToday));
  EXPECT_EQ(date.Text(), "15/01/2026");
  User().Undo();
  EXPECT_EQ(RowUndoDifferences(before, *book_, gwksAdjustments->Name()), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
