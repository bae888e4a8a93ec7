// The Load Bank Statement command on a book from the real template: statement files are
// written for each test, the command runs through the file dialog and the analysis dialog
// as the user would, the data sheets are checked, and the host's Undo must bring back the
// book as it was.
#include "import/load_statement.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "book/account_test_support.h"
#include "book/accounts_sheet.h"
#include "book/entry_points.h"
#include "foundation/book_settings.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/window_support.h"
#include "import/FLoadAnalysis.h"
#include "import/entry_points.h"
#include "import/statement_analysis.h"
#include "import/statement_readers.h"
#include "platform/calc/calculation_engine.h"
#include "platform/forms/form.h"
#include "platform/formula/formula.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
#include "platform/system/test_folder.h"
#include "transactions/account_totals.h"
#include "transactions/collect.h"
#include "transactions/delete_collected.h"
#include "transactions/entry_points.h"
#include "transactions/new_rows.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

// Date serials of 2024.
constexpr long kJan1 = 45292;
long Jan(long d) { return kJan1 + d - 1; }
long Feb(long d) { return kJan1 + 31 + d - 1; }
constexpr long kMar1 = 45352;
long Mar(long d) { return kMar1 + d - 1; }
long Apr(long d) { return kMar1 + 31 + d - 1; }

long Day(int iYear, int iMonth, int iDay) { return static_cast<long>(platform::DateSerial(iYear, iMonth, iDay)); }

std::string Ymd(long lDate) {
  const std::string s = platform::FormatValue(platform::Variant::Date(static_cast<double>(lDate)), "yyyymmdd");
  return s;
}

struct Trn {
  std::string id;  // the FITID of a statement transaction, the sheet ID of a row
  long date;
  double amount;
  std::string name = "Shop";
  long type = ttBankStatement;
};

// The transaction list and ledger balance of an OFX 1.x statement.
std::string OfxTransactions(long lStart, long lEnd, double dBalance, const std::vector<Trn>& trns) {
  std::string s = "<BANKTRANLIST><DTSTART>" + Ymd(lStart) + "<DTEND>" + Ymd(lEnd) + "\n";
  for (const Trn& t : trns) {
    s += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>" + Ymd(t.date) + "<TRNAMT>" + fmt::format("{:.2f}", t.amount) + "<FITID>" +
         t.id + "<NAME>" + t.name + "</STMTTRN>\n";
  }
  return s + "</BANKTRANLIST><LEDGERBAL><BALAMT>" + fmt::format("{:.2f}", dBalance) + "<DTASOF>" + Ymd(lEnd) +
         "</LEDGERBAL>";
}

// One bank statement of bank "11" for an OFX 1.x file.
std::string OfxStatement(long lStart, long lEnd, double dBalance, const std::vector<Trn>& trns,
                         const std::string& sAccount = "22") {
  return "<STMTTRNRS><STMTRS><CURDEF>GBP\n<BANKACCTFROM><BANKID>11<ACCTID>" + sAccount +
         "<ACCTTYPE>CHECKING</BANKACCTFROM>\n" + OfxTransactions(lStart, lEnd, dBalance, trns) +
         "</STMTRS></STMTTRNRS>\n";
}

std::string OfxFile(const std::string& sStatements) {
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1>" + sStatements + "</BANKMSGSRSV1></OFX>\n";
}

// An OFX 1.x file with the statement of credit card "4111".
std::string CardOfx(long lStart, long lEnd, double dBalance, const std::vector<Trn>& trns) {
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>GBP\n"
         "<CCACCTFROM><ACCTID>4111</CCACCTFROM>\n" +
         OfxTransactions(lStart, lEnd, dBalance, trns) + "</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n";
}

// A QIF file of a credit card, dates month first, the names as payees.
std::string CardQif(const std::vector<Trn>& trns) {
  std::string s = "!Type:CCard\n";
  for (const Trn& t : trns) {
    s += "D" + platform::FormatValue(platform::Variant::Date(static_cast<double>(t.date)), "mm/dd/yyyy") + "\nT" +
         fmt::format("{:.2f}", t.amount) + "\nP" + t.name + "\n^\n";
  }
  return s;
}

// An OFX file with one statement of bank "11", account "22".
std::string Ofx(long lStart, long lEnd, double dBalance, const std::vector<Trn>& trns) {
  return OfxFile(OfxStatement(lStart, lEnd, dBalance, trns));
}

// A transaction of an OFX 2.x file, its FITID element written as given.
struct XmlTrn {
  std::string fitid;
  long date;
  double amount;
  std::string name;
};

// An OFX 2.x (XML) file with one statement of bank "11", account "22".
std::string OfxXml(long lStart, long lEnd, double dBalance, const std::vector<XmlTrn>& trns) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n<OFX><BANKMSGSRSV1>"
      "<STMTTRNRS><STMTRS><CURDEF>GBP</CURDEF><BANKACCTFROM><BANKID>11</BANKID><ACCTID>22</ACCTID></BANKACCTFROM>\n"
      "<BANKTRANLIST><DTSTART>" +
      Ymd(lStart) + "</DTSTART><DTEND>" + Ymd(lEnd) + "</DTEND>\n";
  for (const XmlTrn& t : trns) {
    s += "<STMTTRN><TRNTYPE>OTHER</TRNTYPE><DTPOSTED>" + Ymd(t.date) + "</DTPOSTED><TRNAMT>" +
         fmt::format("{:.2f}", t.amount) + "</TRNAMT>" + t.fitid + "<NAME>" + t.name + "</NAME></STMTTRN>\n";
  }
  s += "</BANKTRANLIST><LEDGERBAL><BALAMT>" + fmt::format("{:.2f}", dBalance) + "</BALAMT><DTASOF>" + Ymd(lEnd) +
       "</DTASOF></LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
  return s;
}

class LoadStatementTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(UseAccount("Cash"));
  }

  // The book's only account, "Current" (bank "11", number "22"), gets a new data sheet.
  void UseAccount(const std::string& sSheet) {
    UseAccount(Account("Current", sSheet, atBanking, "22", "11"), "Banking");
  }

  // The account, of the type named sType, is the book's only one, with a new data sheet.
  void UseAccount(const std::shared_ptr<CAccount>& account, const std::string& sType) {
    accounts_ = NewCollection<CAccount>();
    AddWithSheet(accounts_, account);
    ASSERT_TRUE(bACWriteAccounts(accounts_));
    ws_ = book_->GetWorksheet(account->sRelSheet);
    ASWriteAccountHeader(ws_, account->sName, sType);
    ASSERT_TRUE(bASReadSheetParams(ws_, p_));
    h_ = p_.lFirstRow;
    UNClearAll();
  }

  std::string File(const std::string& sName, const std::string& sText) {
    const std::string path = folder_ / sName;
    std::ofstream(path, std::ios::binary) << sText;
    return path;
  }

  // Set Time Range from sFirst to sLast; with bCut the months before sFirst go into the
  // opening balances, as the user confirms.
  void SetTimeRange(const std::string& sFirst, const std::string& sLast, bool bCut) {
    platform::ScriptedDriver& dialog = Ui().ExpectDialog("Set Time Range");
    if (bCut) dialog.Check("cheAllowCutting");
    dialog.Select("cmbLastPeriod", sLast).Select("cmbFirstPeriod", sFirst).Click("cmdOK");
    if (bCut) Ui().ExpectMsgBoxContaining("move them into the opening balances?", platform::kVbYes);
    ASSERT_TRUE(EP_GESetupPeriods(""));
    Ui().Finish();
  }

  // The user gives the table's rows, from the first, these periods.
  void GivePeriods(const std::vector<std::string>& periods) {
    ws_->Unprotect("");
    for (size_t k = 0; k < periods.size(); ++k) {
      ws_->Cells(static_cast<int>(h_ + 1 + static_cast<long>(k)), static_cast<int>(p_.lColPeriod))
          .SetConstant(platform::Variant(periods[k]));
    }
    ProtectSheetByType(ws_, shtAccountData);
  }

  // The table's rows as "description|amount|period".
  std::vector<std::string> Described() {
    return Columns({&TASSheetParams::lColDescription, &TASSheetParams::lColAmount, &TASSheetParams::lColPeriod});
  }

  TAccountTotals Totals() {
    TAccountTotals totals;
    ASReadTotals(accounts_->Item(1), totals);
    return totals;
  }

  // Rows written through the writer, in this order below the header.
  void Rows(const std::vector<Trn>& rows, double dOpening = 0) {
    auto col = NewCollection<CTransaction>();
    long r = h_;
    for (const Trn& row : rows) {
      auto t = std::make_shared<CTransaction>();
      t->lRow = ++r;
      t->sID = row.id;
      t->lDate = row.date;
      t->enType = row.type;
      t->sDescription = row.name;
      t->dAmount = row.amount;
      col->Add(t);
    }
    if (!rows.empty()) {
      ASSERT_TRUE(bASAddTransactions(ws_, col, false));
    }
    if (dOpening != 0) {
      ASSERT_NO_FATAL_FAILURE(ASSetOpeningBalance(accounts_->Item(1), platform::Variant(dOpening)));
    }
    UNClearAll();
  }

  // The table's rows as "ID|amount|highlight".
  std::vector<std::string> Table() {
    return Columns({&TASSheetParams::lColID, &TASSheetParams::lColAmount, &TASSheetParams::lColHighlighter});
  }

  // The table's rows as the texts of these columns, joined by "|".
  std::vector<std::string> Columns(const std::vector<long TASSheetParams::*>& columns) {
    TASSheetParams p;
    EXPECT_TRUE(bASReadSheetParams(ws_, p));
    std::vector<std::string> out;
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r) {
      std::string row;
      for (size_t k = 0; k < columns.size(); ++k) row += (k > 0 ? "|" : "") + ws_->Cells(r, p.*columns[k]).Text();
      out.push_back(row);
    }
    return out;
  }

  // Runs the command on the file; `dialog` acts on the analysis dialog.
  void Run(const std::string& path, const std::function<void(platform::ScriptedDriver&)>& dialog) {
    Ui().ExpectOpenFile({path});
    dialog(Ui());
    EP_LoadBankStatement();
    Ui().Finish();
  }

  // Loads the file, ticking nothing: the proceed box must already be ticked.
  void Load(const std::string& path) {
    Run(path, [](platform::ScriptedDriver& ui) { ui.ExpectDialog("Loading Bank Statement").Click("cmdOK"); });
  }

  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }

  // The analysis of the OFX file's statement against the "Current" data sheet, without the
  // dialog: the report the dialog would show and the summary its light and proceed box
  // follow.
  struct Analysed {
    std::string report;
    long summary = lrNoNewTransactions;
  };
  Analysed Analyse(std::string sOfx) {
    CollectionPtr<CBankStatement> statements;
    EXPECT_TRUE(bCreateXMLFromOFX(sOfx));
    EXPECT_TRUE(bReadXMLStatement(sOfx, statements));
    const auto st = statements->Item(1);
    st->lAccIndex = 1;
    const auto account = accounts_->Item(1);
    TAccountTotals totals;
    CollectForAnalysis(*st, account, totals);
    const StatementAnalysis analysis =
        AnalyseStatement(*st, account->sName, *account->colTransactions, totals, lBookStartDay());
    Analysed out;
    AddToSummary(out.summary, analysis.enLoadResult);
    for (const std::string& line : analysis.vReport) out.report += (out.report.empty() ? "" : "\r\n") + line;
    if (out.summary & lrLaterTransactions) out.report += std::string("\r\n\r\n") + kOutOfDateWarning;
    return out;
  }

  // What the Undo leaves different on the Cash sheet's book.
  std::vector<std::string> UndoDifferences(const platform::WorkbookSnapshot& before) {
    return RowUndoDifferences(before, *book_, "Cash");
  }

  platform::TestFolder folder_;
  CollectionPtr<CAccount> accounts_;
  std::shared_ptr<platform::Worksheet> ws_;
  TASSheetParams p_;
  long h_ = 0;
};

// ---- Placing new rows

TEST(PlaceNewRows, NewRowsGoAboveTheFirstLaterRowAndStayAscending) {
  struct Case {
    const char* what;
    std::vector<std::pair<long, long>> existing;  // date, row
    std::vector<long> newDates;                   // ascending
    std::vector<std::pair<long, long>> placed;    // date, target row, in the order handed on
    long lowest;
  } const kCases[] = {
      {"between and after", {{1, 10}, {5, 11}}, {3, 9}, {{3, 11}, {9, 13}}, 11},
      {"below rows of the same date", {{5, 10}}, {5, 6}, {{5, 11}, {6, 12}}, 11},
      {"an empty table starts below the header", {}, {2, 3}, {{2, 21}, {3, 22}}, 21},
      {"several above one row keep their date order", {{1, 10}, {9, 11}}, {2, 3, 4}, {{2, 11}, {3, 12}, {4, 13}}, 11},
      {"undated rows are never the row to go above", {{NULL_LONG, 10}, {4, 11}}, {2}, {{2, 11}}, 11},
      // Not sorted by date: 10th at row 10, 2nd at row 11. The 1st goes above the 2nd, the
      // 5th above the 10th, the 12th below the lowest row; the rows handed on ascend.
      {"a sheet not sorted by date", {{10, 10}, {2, 11}}, {1, 5, 12}, {{5, 10}, {1, 12}, {12, 14}}, 10},
      // The 3rd goes above the 4th (row 12), the 1st above the 2nd (row 11): handed on in
      // row order, not date order.
      {"anchors out of date order", {{8, 10}, {2, 11}, {4, 12}}, {1, 3}, {{1, 11}, {3, 13}}, 11},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Collection<CTransaction> existing;
    for (auto [date, row] : c.existing) {
      auto t = std::make_shared<CTransaction>();
      t->lDate = date;
      t->lRow = row;
      existing.Add(t);
    }
    Collection<CTransaction> fresh;
    for (long date : c.newDates) {
      auto t = std::make_shared<CTransaction>();
      t->lDate = date;
      fresh.Add(t);
    }
    EXPECT_EQ(lPlaceNewRows(fresh, existing, 20), c.lowest);
    std::vector<std::pair<long, long>> placed;
    for (const auto& t : fresh) placed.emplace_back(t->lDate, t->lRow);
    EXPECT_EQ(placed, c.placed);
  }
}

// ---- The analysis

// The analysis without its dialog, on statements read from files and rows collected from
// the data sheet as the command does.
TEST_F(LoadStatementTest, TheAnalysisReportsWhatLoadingWouldDo) {
  struct Case {
    const char* what;
    std::vector<Trn> rows;
    double opening;
    std::string file;
    std::string report;
    platform::OleColor light;
    bool ticked;
    bool enabled;
  } const kCases[] = {
      {"an empty data sheet takes every transaction",
       {},
       0,
       Ofx(Jan(1), Jan(31), 150, {{"1", Jan(5), 100}, {"2", Jan(6), 50}}),
       "Current - 2 new transactions",
       kLightGreen,
       true,
       true},
      {"an empty data sheet and no transactions: the opening balance",
       {},
       0,
       Ofx(Jan(1), Jan(31), 1000, {}),
       "Current - opening balance is set: \r\n1,000.00 as of 31 January 2024",
       kLightGreen,
       true,
       true},
      {"everything is on the sheet already",
       {{"B1", Jan(5), 100}},
       50,
       Ofx(Jan(1), Jan(31), 150, {{"1", Jan(5), 100}}),
       "Current - no new transactions",
       platform::kSysColor3DLight,
       false,
       false},
      {"a redundant row that explains the balance difference",
       {{"B1", Jan(5), 100}, {"M1", Jan(10), 12.5, "Old"}},
       0,
       Ofx(Jan(1), Jan(31), 150, {{"1", Jan(5), 100}, {"2", Jan(20), 50}}),
       "Current - 1 new transaction\r\nThe data sheet currently contains 1 transaction which appears to be "
       "redundant based on the bank statement data. It will be highlighted on the data sheet if you proceed to "
       "load.",
       kLightYellow,
       true,
       true},
      {"two redundant rows and nothing new",
       {{"B1", Jan(5), 100}, {"M1", Jan(10), 1, "Old"}, {"M2", Jan(11), 2, "Old"}, {"M3", Jan(31), 4, "Old"}},
       0,
       Ofx(Jan(1), Jan(31), 107, {{"1", Jan(5), 100}}),
       "Current - no new transactions\r\nThe data sheet currently contains 2 transactions which appear to be "
       "redundant based on the bank statement data. They will be highlighted on the data sheet.",
       kLightYellow,
       true,
       true},
      {"a later bank row and a mismatch",
       {{"M1", Apr(2), 7, "Later"}},
       1000,
       Ofx(Mar(1), Mar(31), 1000, {{"1", Mar(3), 10}, {"2", Mar(4), 2}, {"3", Mar(5), 0.5}}),
       "Current - 3 new transactions\r\nThe data sheet contains transactions dated later than the statement end "
       "date (31 March 2024)\r\nMismatch of closing balances (difference 12.50)\r\n1,012.50 as of 31 March 2024 - "
       "per data sheet if you proceed to load\r\n1,000.00 as of 31 March 2024 - per bank statement\r\n\r\nThis "
       "statement seems to be out of date.",
       kLightRed,
       false,
       true},
      {"a mismatch without any bank date shows the end date",
       {{"M1", Jan(3), 5, "Cheque", ttUncleared}},
       5,
       Ofx(Jan(1), Jan(31), 100, {}),
       "Current - no new transactions\r\nMismatch of closing balances (difference 95.00)\r\n5.00 as of 31 January "
       "2024 - per data sheet\r\n100.00 as of 31 January 2024 - per bank statement",
       kLightRed,
       false,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(UseAccount("Case" + std::to_string(&c - kCases)));
    ASSERT_NO_FATAL_FAILURE(Rows(c.rows, c.opening));
    const auto before = Snapshot();
    const Analysed a = Analyse(c.file);
    EXPECT_EQ(a.report, c.report);
    EXPECT_EQ(TrafficLightColour(a.summary), c.light);
    EXPECT_EQ(bProceedTicked(a.summary), c.ticked);
    EXPECT_EQ(bProceedEnabled(a.summary), c.enabled);
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
}

// Six one-line reports and their five blank lines fill the report box; one line longer
// than 93 characters wraps onto a twelfth screen line, which needs the scroll bar.
TEST_F(LoadStatementTest, TheReportBoxShowsItsScrollBarWhenWrappedLinesOverfillIt) {
  for (size_t lNameLength : {71u, 72u}) {  // with " - no new transactions": 93 and 94 characters
    SCOPED_TRACE(lNameLength);
    accounts_->Item(1)->sName = std::string(lNameLength, 'a');
    auto statements = NewCollection<CBankStatement>();
    for (int k = 0; k < 6; ++k) {
      auto st = std::make_shared<CBankStatement>();
      st->lAccIndex = 1;
      st->bQIF = true;
      statements->Add(st);
    }
    FLoadAnalysis frm;
    LoadFormOverExcel(frm);
    frm.SetParams(statements, accounts_);
    Ui().ExpectDialog("Loading Bank Statement")
        .Inspect([&](platform::Form& f) {
          EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").VerticalScrollBarShown(), lNameLength == 72);
        })
        .Click("cmdCancel");
    frm.Show();
    Ui().Finish();
    bool bOK = true;
    EXPECT_TRUE(frm.bReadParams(bOK));
    EXPECT_FALSE(bOK);
  }
}

// ---- Loading

TEST_F(LoadStatementTest, NewRowsGoInByDateRedundantRowsAreMarkedAndUndoTakesItAllBack) {
  Rows({{"M1", Jan(1), 10, "First"}, {"M2", Jan(5), 20, "Fifth", ttUncleared}, {"M3", Jan(20), 1, "Gone"}});
  ws_->Cells(1, 1).Select();
  const auto before = Snapshot();
  const std::string path =
      File("jan.ofx",
           Ofx(Jan(1), Jan(31), 43, {{"3", Jan(3), 3}, {"9", Jan(9), 9}, {"10", Jan(9), 10}, {"20", Jan(31), 11}}));
  const std::vector<std::string> loaded = {"M1|10.00|",  "B3|3.00|",  "M2|20.00|", "B9|9.00|",
                                           "B10|10.00|", "M3|1.00|•", "B20|11.00|"};
  glSortOptions = soByRow;
  Load(path);
  EXPECT_EQ(Table(), loaded);
  EXPECT_EQ(glSortOptions, soByRow) << "the sort options are the caller's again";
  EXPECT_TRUE(ws_->ProtectContents());
  EXPECT_EQ(App().UndoCaption(), "&Undo Load Bank Statement");
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});

  // Loaded again, and then once more: the second load of the same file adds nothing.
  Load(path);
  Run(path, [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Loading Bank Statement")
        .Inspect([](platform::Form& f) {
          EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(),
                    "Current - no new transactions\r\nThe data sheet currently contains 1 transaction which appears "
                    "to be redundant based on the bank statement data. It will be highlighted on the data sheet.");
        })
        .Click("cmdOK");
  });
  EXPECT_EQ(Table(), loaded);
}

TEST_F(LoadStatementTest, ASheetNotSortedByDateGetsExactlyItsNewRowsAndLosesThemOnUndo) {
  Rows({{"M1", Jan(10), 1, "Tenth", ttUncleared}, {"M2", Jan(2), 2, "Second", ttUncleared}});
  const auto before = Snapshot();
  Run(File("s.ofx", Ofx(Jan(1), Jan(31), 17, {{"5", Jan(5), 5}, {"12", Jan(12), 12}})),
      [](platform::ScriptedDriver& ui) {
        ui.ExpectDialog("Loading Bank Statement").Check("cheProceed").Click("cmdOK");
      });
  EXPECT_EQ(Table(), (std::vector<std::string>{"B5|5.00|", "M1|1.00|", "M2|2.00|", "B12|12.00|"}));
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// A statement's new rows show in a filtered table, whether or not the filter matches them:
// those that go in between its rows by date as those that go at its bottom, which the
// filter then covers. The rows it hid stay hidden, and the Undo puts the sheet back.
TEST_F(LoadStatementTest, NewRowsShowInAFilteredTable) {
  Rows({{"M1", Jan(1), 10, "First", ttUncleared},
        {"M2", Jan(5), 20, "Fifth", ttAccrual},
        {"M3", Jan(20), 30, "Twentieth", ttUncleared}});
  App().Activate(*ws_);
  App().Select(ws_->Cells(static_cast<int>(h_ + 1), static_cast<int>(p_.lColDate)));
  EP_ASToggleAutoFilter(ws_);
  ASSERT_TRUE(User().SetAutoFilterCriterion(2, "Uncleared").done);  // Type: the accrual M2 hides
  ASSERT_TRUE(ws_->RowHidden(static_cast<int>(h_ + 2)));
  const auto before = Snapshot();
  Run(File("jan.ofx", Ofx(Jan(1), Jan(31), 43, {{"3", Jan(3), 3}, {"31", Jan(31), 4}})),
      [](platform::ScriptedDriver& ui) {
        ui.ExpectDialog("Loading Bank Statement").Check("cheProceed").Click("cmdOK");
      });
  EXPECT_EQ(Table(), (std::vector<std::string>{"M1|10.00|", "B3|3.00|", "M2|20.00|", "M3|30.00|", "B31|4.00|"}));
  std::vector<long> hidden;
  for (long r = h_ + 1; r <= h_ + 6; ++r)
    if (ws_->RowHidden(static_cast<int>(r))) hidden.push_back(r - h_);
  EXPECT_EQ(hidden, std::vector<long>{3}) << "only M2, in the table's third row now";
  ASSERT_NE(ws_->AutoFilter(), nullptr);
  EXPECT_EQ(ws_->AutoFilter()->range.bottom, h_ + 5);
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

TEST_F(LoadStatementTest, AnEmptyDataSheetOfAnOfxStatementGetsItsOpeningBalance) {
  const auto before = Snapshot();
  Load(File("s.ofx", Ofx(Jan(1), Jan(31), 1000, {{"1", Jan(2), 200}, {"2", Jan(3), -50}})));
  EXPECT_EQ(Table(), (std::vector<std::string>{"B1|200.00|", "B2|-50.00|"}));
  TAccountTotals totals;
  ASReadTotals(accounts_->Item(1), totals);
  EXPECT_EQ(totals.dOpeningBalance, 850);
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// A sheet of the user's own holds {=SUM(Current!E11:E13*1)}, an array formula another
// program wrote over the account's amounts, with its figure 1565.8, beside a plain SUM. The
// statement's rows go in between the account's: the block's text follows to five rows and
// it shows an error, not its old figure, while the SUM shows 3215.8; the save leaves its
// figure out, and Undo brings it back.
TEST_F(LoadStatementTest, AnArrayFormulaOverTheAmountsGoesStaleWhenTheStatementsRowsGoIn) {
  UseAccount("Current");
  Rows({{"M1", Jan(1), 500, "First"}, {"M2", Jan(10), 565.8, "Second"}, {"M3", Jan(20), 500, "Third"}});
  const std::string sAmounts =
      fmt::format("Current!{0}{1}:{0}{2}", platform::ColumnLetters(p_.lColAmount), h_ + 1, h_ + 3);
  std::shared_ptr<platform::Worksheet> wsNotes = book_->AddWorksheet();
  wsNotes->SetName("Notes");
  auto block = std::make_shared<platform::FormulaBlock>();
  const platform::Formula array = platform::Formula::ParseA1("=SUM(" + sAmounts + "*1)", wsNotes->ContextAt(1, 1));
  wsNotes->RestoreOpaqueFormula(1, 1, array.InBlock({block, 0, 0}), platform::Variant(1565.8));
  wsNotes->Cells(2, 1).SetFormula(platform::Variant("=SUM(" + sAmounts + ")"));
  // As when the book opens, the calculation takes the block's figure with what it reads.
  App().Engine().Detach(*book_);
  App().Engine().Attach(*book_);
  ASSERT_EQ(wsNotes->Cells(1, 1).Value(), platform::Variant(1565.8));
  const auto before = Snapshot();

  Run(File("s.ofx", Ofx(Jan(1), Jan(31), 3215.8, {{"5", Jan(5), 1000}, {"15", Jan(15), 650}})),
      [](platform::ScriptedDriver& ui) {
        ui.ExpectDialog("Loading Bank Statement").Check("cheProceed").Click("cmdOK");
      });
  EXPECT_EQ(wsNotes->Cells(1, 1).Formula(),
            platform::Variant(
                fmt::format("=SUM(Current!{0}{1}:{0}{2}*1)", platform::ColumnLetters(p_.lColAmount), h_ + 1, h_ + 5)));
  EXPECT_TRUE(wsNotes->Cells(1, 1).Value().IsError());
  EXPECT_EQ(wsNotes->Cells(2, 1).Value(), platform::Variant(3215.8));
  EXPECT_EQ(App().Engine().CellsLeftToCompute(*wsNotes), (std::vector<std::pair<int, int>>{{1, 1}}));

  User().Undo();
  EXPECT_EQ(RowUndoDifferences(before, *book_, "Current"), std::vector<std::string>{});
  EXPECT_EQ(wsNotes->Cells(1, 1).Value(), platform::Variant(1565.8));
  EXPECT_EQ(App().Engine().CellsLeftToCompute(*wsNotes), (std::vector<std::pair<int, int>>{}));
}

// A deletion leaves the names that reach below the table (forLastTransaction) ending short
// of the sheet's last row. New rows after the table's last one are taken from below it and
// move no name; their Undo deletes them, which must not shorten the names once more.
TEST_F(LoadStatementTest, RowsTakenFromBelowTheTableGoWithoutShorteningItsNames) {
  Rows({{"M1", Jan(1), 10, "First"}, {"M2", Jan(2), 20, "Second"}, {"M3", Jan(3), 30, "Third"}});
  CollectionPtr<CTransaction> all, last = NewCollection<CTransaction>();
  ASSERT_TRUE(bASCollectTransactions(accounts_->Item(1), all, 1, TCollectFilter{}, nullptr));
  last->Add(all->Item(3));
  ASSERT_TRUE(bASDeleteCollected(accounts_->Item(1), last, false, false));
  UNClearAll();
  const std::string sShortened = ws_->SheetNames().Find("forLastTransaction")->RefersToR1C1();
  ASSERT_NE(sShortened.find("R1048575C2"), std::string::npos) << sShortened;
  const auto before = Snapshot();
  Run(File("s.ofx", Ofx(Jan(4), Jan(31), 50, {{"5", Jan(5), 5}, {"12", Jan(12), 12}})),
      [](platform::ScriptedDriver& ui) {
        ui.ExpectDialog("Loading Bank Statement").Check("cheProceed").Click("cmdOK");
      });
  EXPECT_EQ(Table(), (std::vector<std::string>{"M1|10.00|", "M2|20.00|", "B5|5.00|", "B12|12.00|"}));
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

TEST_F(LoadStatementTest, TwoStatementsOfOneFileGoToTheirSheetsAndOneUndoTakesBothBack) {
  AddWithSheet(accounts_, Account("Savings", "Save", atBanking, "33", "11"));
  ASSERT_TRUE(bACWriteAccounts(accounts_));
  ASWriteAccountHeader(book_->GetWorksheet("Save"), "Savings", "Banking");
  Rows({{"M1", Jan(1), 10, "First"}}, 5);
  const auto before = Snapshot();
  Run(File("two.ofx", OfxFile(OfxStatement(Jan(1), Jan(31), 17, {{"1", Jan(2), 2}}) +
                              OfxStatement(Jan(1), Jan(31), 100, {{"7", Jan(3), 30}}, "33"))),
      [](platform::ScriptedDriver& ui) {
        ui.ExpectDialog("Loading Bank Statement")
            .Inspect([](platform::Form& f) {
              // Last statement first.
              EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(),
                        "Savings - 1 new transaction\r\n\r\nCurrent - 1 new transaction");
            })
            .Click("cmdOK");
      });
  EXPECT_EQ(Table(), (std::vector<std::string>{"M1|10.00|", "B1|2.00|"}));
  // The empty sheet opens with the statement's balance less what was loaded into it.
  TAccountTotals totals;
  ASReadTotals(accounts_->Item(2), totals);
  EXPECT_EQ(totals.dOpeningBalance, 70);
  EXPECT_EQ(totals.dBankStatement, 30);
  User().Undo();
  auto diffs = UndoDifferences(before);
  std::erase_if(diffs, [](const std::string& d) { return d.rfind("sheet 'Save' validation:", 0) == 0; });
  EXPECT_EQ(diffs, std::vector<std::string>{});
}

TEST_F(LoadStatementTest, AStatementWhoseAccountHasNoDataSheetIsNamedAndNotOffered) {
  accounts_->Item(1)->sRelSheet = "Nowhere";
  ASSERT_TRUE(bACWriteAccounts(accounts_));
  const auto before = Snapshot();
  Run(File("s.ofx", Ofx(Jan(1), Jan(31), 10, {{"1", Jan(2), 10}})), [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Loading Bank Statement")
        .Inspect([](platform::Form& f) {
          EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(),
                    "Current - data sheet not found; this statement will not be loaded");
          EXPECT_FALSE(f.ControlAs<platform::CheckBox>("cheProceed").Enabled());
          EXPECT_EQ(f.ControlAs<platform::TextBox>("txtTrafficLight").BackColor(), platform::kSysColor3DLight);
        })
        .Click("cmdCancel");
  });
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

// A QIF file is recognised by its first line whatever its name; the signs are changed as
// the user asked, the transactions get technical IDs in date order, and a reload with the
// same choice finds them all on the sheet.
TEST_F(LoadStatementTest, AQifStatementWithItsSignsChangedLoadsOnceAndReloadsNothing) {
  const std::string path =
      File("june.ofx", "!type:Bank\nD1/20/2024\nT-20.00\nPShop\n^\nD1/15/2024\nT5.00\nPRefund\n^\n");
  auto match = [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Select Account")
        .Click("optExisting")
        .Select("cmbAccName", "Current")
        .Check("chkChangeSign")
        .Click("cmdOK");
  };
  Run(path, [&](platform::ScriptedDriver& ui) {
    match(ui);
    ui.ExpectDialog("Loading Bank Statement").Click("cmdOK");
  });
  EXPECT_EQ(Table(), (std::vector<std::string>{"M20260115000000|-5.00|", "M20260115000001|20.00|"}));
  EXPECT_EQ(System().settings.GetSetting("Velmora", "Velmora Accounts", "Format", ""), "QIF");
  TAccountTotals totals;
  ASReadTotals(accounts_->Item(1), totals);
  EXPECT_EQ(totals.dOpeningBalance, 0) << "a QIF statement sets no opening balance";

  const auto loaded = Snapshot();
  ASSERT_EQ(App().UndoCaption(), sUndoCaption(7));  // Load Bank Statement
  App().OnUndo("", "");                             // the host drops its entry when the user starts a command
  Run(path, [&](platform::ScriptedDriver& ui) {
    match(ui);
    ui.ExpectDialog("Loading Bank Statement")
        .Inspect([](platform::Form& f) {
          const std::string report = "Current - no new transactions";
          EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(), report);
          // The dialog activated again analyses nothing twice.
          f.OnActivate();
          EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(), report);
          EXPECT_FALSE(f.ControlAs<platform::CheckBox>("cheProceed").Enabled());
        })
        .Click("cmdCancel");
  });
  EXPECT_EQ(platform::Differences(loaded, Snapshot()), std::vector<std::string>{});
  // The cancelled reload changed nothing, so it offers nothing to undo.
  EXPECT_EQ(App().UndoCaption(), "Can't Undo");
}

// A card's statement holds RAIL (22 December 2026) and CINEMA (14 January 2027). Loaded into
// the empty sheet of a book running from 2026 Dec, it brings both; the user gives them their
// months, and Set Time Range cuts December into the opening balance (-72.84). The same
// statement loaded again, or a later one reaching back as far, leaves RAIL out: the opening
// balance holds it. An OFX statement's balance check then agrees (-72.84 - 49.67 =
// -122.51), and a new transaction of January loads as ever, with its Undo.
TEST_F(LoadStatementTest, ALoadAfterTheOldMonthsWereCutLeavesOutWhatTheOpeningBalanceHolds) {
  const Trn rail = {"R1", Day(2026, 12, 22), -72.84, "RAIL"};
  const Trn cinema = {"C1", Day(2027, 1, 14), -49.67, "CINEMA"};
  const Trn parking = {"P1", Day(2026, 12, 31), -6, "PARKING"};
  const Trn grocer = {"G1", Day(2027, 1, 20), -10, "GROCER"};
  const long lStart = Day(2026, 12, 1), lEnd = Day(2027, 1, 31);
  const std::string sOne =
      "1 transaction dated before 1 January 2027, the first month of the book, is left out: the opening balance "
      "holds it.";
  const std::vector<std::string> kCinema = {"CINEMA|-49.67|2027 Jan"};
  const std::vector<std::string> kCinemaGrocer = {"CINEMA|-49.67|2027 Jan", "GROCER|-10.00|"};
  struct Case {
    const char* what;
    bool qif;
    std::string again;  // the statement loaded after the cut
    std::string report;
    bool proceed;  // the proceed box ticked and enabled, the light green; else neither, the light 3D light
    std::vector<std::string> table;
    double bankStatement;
  } const kCases[] = {
      {"a QIF statement loaded again", true, CardQif({rail, cinema}), "Visa Card - no new transactions\r\n" + sOne,
       false, kCinema, -49.67},
      {"an OFX statement loaded again", false, CardOfx(lStart, lEnd, -122.51, {rail, cinema}),
       "Visa Card - no new transactions\r\n" + sOne, false, kCinema, -49.67},
      {"a later QIF statement reaching back further", true, CardQif({rail, parking, cinema, grocer}),
       "Visa Card - 1 new transaction\r\n2 transactions dated before 1 January 2027, the first month of the book, "
       "are left out: the opening balance holds them.",
       true, kCinemaGrocer, -59.67},
      {"a later OFX statement", false, CardOfx(lStart, lEnd, -132.51, {rail, cinema, grocer}),
       "Visa Card - 1 new transaction\r\n" + sOne, true, kCinemaGrocer, -59.67},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string sSheet = "Card" + std::to_string(&c - kCases);
    ASSERT_NO_FATAL_FAILURE(UseAccount(Account("Visa Card", sSheet, atCreditCard, "4111"), "Credit card"));
    ASSERT_NO_FATAL_FAILURE(SetTimeRange("2026 Dec", "2027 Jan", false));
    const std::string sExt = c.qif ? ".qif" : ".ofx";
    auto load = [&](const std::string& path, const std::function<void(platform::ScriptedDriver&)>& analysis) {
      Run(path, [&](platform::ScriptedDriver& ui) {
        if (c.qif)
          ui.ExpectDialog("Select Account").Click("optExisting").Select("cmbAccName", "Visa Card").Click("cmdOK");
        analysis(ui);
      });
    };
    // Into the empty sheet: both rows, whatever the time range.
    load(File(sSheet + "-first" + sExt,
              c.qif ? CardQif({rail, cinema}) : CardOfx(lStart, lEnd, -122.51, {rail, cinema})),
         [](platform::ScriptedDriver& ui) {
           ui.ExpectDialog("Loading Bank Statement")
               .Inspect([](platform::Form& f) {
                 EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(), "Visa Card - 2 new transactions");
               })
               .Click("cmdOK");
         });
    EXPECT_EQ(Described(), (std::vector<std::string>{"RAIL|-72.84|", "CINEMA|-49.67|"}));
    GivePeriods({"2026 Dec", "2027 Jan"});
    ASSERT_NO_FATAL_FAILURE(SetTimeRange("2027 Jan", "2027 Jan", true));
    ASSERT_EQ(Described(), kCinema);
    ASSERT_DOUBLE_EQ(Totals().dOpeningBalance, -72.84);

    const auto cut = Snapshot();
    load(File(sSheet + "-again" + sExt, c.again), [&](platform::ScriptedDriver& ui) {
      ui.ExpectDialog("Loading Bank Statement")
          .Inspect([&](platform::Form& f) {
            EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(), c.report);
            const auto& proceed = f.ControlAs<platform::CheckBox>("cheProceed");
            EXPECT_EQ(proceed.Value() == platform::kChecked, c.proceed);
            EXPECT_EQ(proceed.Enabled(), c.proceed);
            EXPECT_EQ(f.ControlAs<platform::TextBox>("txtTrafficLight").BackColor(),
                      c.proceed ? kLightGreen : platform::kSysColor3DLight);
          })
          .Click(c.proceed ? "cmdOK" : "cmdCancel");
    });
    EXPECT_EQ(Described(), c.table);
    const TAccountTotals totals = Totals();
    EXPECT_DOUBLE_EQ(totals.dOpeningBalance, -72.84);
    EXPECT_DOUBLE_EQ(totals.dBankStatement, c.bankStatement);
    if (c.proceed) {
      User().Undo();
      EXPECT_EQ(RowUndoDifferences(cut, *book_, sSheet), std::vector<std::string>{});
    } else {
      EXPECT_EQ(platform::Differences(cut, Snapshot()), std::vector<std::string>{});
    }
  }
}

// A transaction whose FITID is empty has no bank ID: it is compared with the sheet by its
// type, amount, date and name and gets a technical ID when loaded, as a QIF transaction
// does. Read as the bank ID "B", each such transaction would equal every other, and a
// statement of two months that lists January's again would have its new one taken for one
// of them.
TEST_F(LoadStatementTest, OfxTransactionsWithEmptyFitidsLoadWithTechnicalIDsAndOnce) {
  const XmlTrn bakery = {"<FITID></FITID>", Jan(5), -12.50, "Bakery"};
  const XmlTrn garage = {"<FITID/>", Jan(9), -30.00, "Garage"};
  const std::string january = File("jan.ofx", OfxXml(Jan(1), Jan(31), 957.50, {bakery, garage}));
  Load(january);
  EXPECT_EQ(Table(), (std::vector<std::string>{"M20260115000000|-12.50|", "M20260115000001|-30.00|"}));
  // 957.50 less what was loaded (-12.50 and -30.00).
  TAccountTotals totals;
  ASReadTotals(accounts_->Item(1), totals);
  EXPECT_EQ(totals.dOpeningBalance, 1000);

  const auto loaded = Snapshot();
  Run(january, [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Loading Bank Statement")
        .Inspect([](platform::Form& f) {
          EXPECT_EQ(f.ControlAs<platform::TextBox>("txtReport").Text(), "Current - no new transactions");
        })
        .Click("cmdCancel");
  });
  EXPECT_EQ(platform::Differences(loaded, Snapshot()), std::vector<std::string>{});

  // 1,000.00 - 42.50 - 77.00 = 880.50: the balances agree, so the proceed box is ticked.
  const XmlTrn grocer = {"<FITID/>", Feb(4), -77.00, "Grocer"};
  Load(File("jan-feb.ofx", OfxXml(Jan(1), Feb(29), 880.50, {bakery, garage, grocer})));
  EXPECT_EQ(Table(), (std::vector<std::string>{"M20260115000000|-12.50|", "M20260115000001|-30.00|",
                                               "M20260115000002|-77.00|"}));
  User().Undo();
  EXPECT_EQ(UndoDifferences(loaded), std::vector<std::string>{});
}

// A FITID of a braille blank or of a delete character shows nothing, as an empty one does:
// its transaction has no bank ID, and a later statement's transaction whose FITID is alike
// is new, not one loaded already.
TEST_F(LoadStatementTest, OfxTransactionsWhoseFitidsShowNothingAreNotTakenForEachOther) {
  const std::string braille_blank = "\u2800", delete_character = "\x7F";
  // 958.00 after -12.00 and -30.00: the opening balance is 1,000.00.
  Load(File("jan.ofx", Ofx(Jan(1), Jan(31), 958,
                           {{braille_blank, Jan(5), -12, "Bakery"}, {delete_character, Jan(9), -30, "Garage"}})));
  Load(File("feb.ofx", Ofx(Feb(1), Feb(29), 880,
                           {{braille_blank, Feb(4), -77, "Grocer"}, {delete_character, Feb(6), -1, "Kiosk"}})));
  EXPECT_EQ(Table(), (std::vector<std::string>{"M20260115000000|-12.00|", "M20260115000001|-30.00|",
                                               "M20260115000002|-77.00|", "M20260115000003|-1.00|"}));
}

// An array formula another program wrote in another open book, which the model cannot
// read and which reads a table of its own book, does not stop the rows going in.
TEST_F(LoadStatementTest, AnUnreadArrayInAnotherBookDoesNotStopTheLoad) {
  auto parse = OpenBookWithUnreadArray("Parse.xlsx", "SUM(Table1[Amount])");
  Rows({{"M1", Jan(1), 10, "First"}, {"M2", Jan(20), 20, "Later", ttUncleared}});
  const auto before = Snapshot();
  Run(File("s.ofx", Ofx(Jan(1), Jan(31), 35, {{"5", Jan(5), 5}})), [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Loading Bank Statement").Check("cheProceed").Click("cmdOK");
  });
  EXPECT_EQ(Table(), (std::vector<std::string>{"M1|10.00|", "B5|5.00|", "M2|20.00|"}));
  EXPECT_EQ(parse->GetWorksheet(1)->GetRange("C2").Formula(), platform::Variant("=SUM(Table1[Amount])"));
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// What stands before "<OFX>" is the file's header and is dropped, a note the exporting
// program left unclosed there included.
TEST_F(LoadStatementTest, AnUnclosedCommentInTheHeaderIsDroppedWithIt) {
  const std::string sHeader =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
      "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n<!-- exported by MyBank web, version 2\r\n";
  const std::string sOfx =
      Ofx(Jan(1), Jan(31), 100, {{"1", Jan(2), 200}, {"2", Jan(3), -50}, {"3", Jan(9), -30}, {"4", Jan(12), -20}});
  Load(File("s.ofx", sHeader + sOfx.substr(sOfx.find("<OFX>"))));
  EXPECT_EQ(Table(), (std::vector<std::string>{"B1|200.00|", "B2|-50.00|", "B3|-30.00|", "B4|-20.00|"}));
}

// ---- The command's other ways out

TEST_F(LoadStatementTest, CancellingTheFileDialogChangesNothing) {
  App().SetCalculation(platform::kXlCalculationManual);
  App().SetReferenceStyle(-4150);
  const auto before = Snapshot();
  Ui().ExpectOpenFileCancelled();
  EP_LoadBankStatement();
  Ui().Finish();
  EXPECT_EQ(App().Calculation(), platform::kXlCalculationManual);
  EXPECT_EQ(static_cast<int>(App().GetReferenceStyle()), -4150);
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
}

// A statement the sheet cannot take is refused before its redundant rows are marked: the
// book is as it was and no Undo entry is left.
TEST_F(LoadStatementTest, AStatementOverTheRowLimitChangesNothing) {
  Rows({{"B1", Jan(5), 100}, {"M1", Jan(10), 12.5, "Old"}});
  TASSheetParams real;
  ASSERT_TRUE(bASReadSheetParams(ws_, real));
  // Once the analysis is done, the table is taken to end on the sheet's last row.
  bool bFull = false;
  gTransactionServices.bASReadSheetParams = [&](const std::shared_ptr<platform::Worksheet>& ws, TASSheetParams& p) {
    if (ws != ws_) return false;
    p = real;
    if (bFull) p.lLastRow = ws->Limits().max_rows;
    return true;
  };
  const auto before = Snapshot();
  const std::string sUndoBefore = App().UndoCaption();
  Run(File("s.ofx", Ofx(Jan(1), Jan(31), 150, {{"1", Jan(5), 100}, {"2", Jan(20), 50}})),
      [&](platform::ScriptedDriver& ui) {
        ui.ExpectDialog("Loading Bank Statement").Inspect([&](platform::Form&) { bFull = true; }).Click("cmdOK");
        ui.ExpectMsgBox("The table would exceed the maximum number of rows the spreadsheet can hold (1,048,576)");
      });
  gTransactionServices.bASReadSheetParams = nullptr;
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  EXPECT_EQ(App().UndoCaption(), sUndoBefore);
}

// A file that cannot be loaded and a matching the user cancels leave the book as it was;
// only the file's problem is shown.
TEST_F(LoadStatementTest, FilesThatCannotBeLoadedAndACancelledMatchChangeNothing) {
  struct Case {
    const char* what;
    const char* name;
    std::string text;
    std::function<void(platform::ScriptedDriver&)> then;
  } const kCases[] = {
      {"an OFX file without statements", "empty.ofx", "<OFX><SIGNONMSGSRSV1></SIGNONMSGSRSV1></OFX>",
       [](platform::ScriptedDriver& ui) { ui.ExpectMsgBox("The bank statement contains no data."); }},
      {"a QIF file with a bad date", "bad.qif", "!Type:Bank\nDsoon\nT1.00\n^\n",
       [](platform::ScriptedDriver& ui) { ui.ExpectMsgBox("Invalid date 'soon' in line 2"); }},
      {"an unknown account, matching cancelled", "other.ofx",
       OfxFile(OfxStatement(Jan(1), Jan(31), 1, {{"1", Jan(2), 1}}, "99")),
       [](platform::ScriptedDriver& ui) { ui.ExpectDialog("Unrecognised Account").Click("cmdCancel"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto before = Snapshot();
    Ui().ExpectOpenFile({File(c.name, c.text)});
    c.then(Ui());
    EP_LoadBankStatement();
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  }
}

// Names and IDs from a file are text on the sheet, whatever they look like.
TEST_F(LoadStatementTest, StatementTextIsWrittenAsText) {
  Load(File("s.ofx", Ofx(Jan(1), Jan(31), 1, {{"=1+1", Jan(2), 1, "=HYPERLINK(\"x\")"}})));
  const long r = h_ + 1;
  for (long col : {p_.lColID, p_.lColDescription}) {
    EXPECT_FALSE(ws_->Cells(r, col).HasFormula()) << col;
  }
  EXPECT_EQ(ws_->Cells(r, p_.lColID).Text(), "B=1+1");
  EXPECT_EQ(ws_->Cells(r, p_.lColDescription).Text(), "=HYPERLINK(\"x\")");
}

// A name an OFX 2.x file writes in a CDATA section, or split by a comment, is its text,
// and goes on the sheet as text like any other.
TEST_F(LoadStatementTest, CdataAndCommentsOfAnXmlStatementLoadAsTheirText) {
  Load(File("s.ofx", OfxXml(Jan(1), Jan(31), 1,
                            {{"<FITID>1</FITID>", Jan(2), 1, "<![CDATA[=AT&T <MOBILE>]]>"},
                             {"<FITID>2</FITID>", Jan(3), 2, "Fish <!-- & -->&amp; Chips"}})));
  const long r = h_ + 1;
  EXPECT_FALSE(ws_->Cells(r, p_.lColDescription).HasFormula());
  EXPECT_EQ(ws_->Cells(r, p_.lColDescription).Text(), "=AT&T <MOBILE>");
  EXPECT_EQ(ws_->Cells(r + 1, p_.lColDescription).Text(), "Fish & Chips");
}

// Marking a redundant row writes its highlight mark alone: an amount the user keeps as a
// formula stays the formula, not its value.
TEST_F(LoadStatementTest, ARedundantRowIsMarkedAndKeepsItsFormula) {
  Rows({{"M1", Jan(1), 10, "First"}, {"M3", Jan(20), 1, "Gone"}});
  const platform::Range amount = ws_->Cells(h_ + 2, p_.lColAmount);
  ws_->Unprotect("");
  amount.SetFormula(platform::Variant("=0.25*4"));
  ProtectSheetByType(ws_, shtAccountData);
  const auto before = Snapshot();
  // The balance: 10 and the new 3; the redundant 1 explains the rest.
  Load(File("s.ofx", Ofx(Jan(1), Jan(31), 13, {{"3", Jan(3), 3}})));
  EXPECT_EQ(Table(), (std::vector<std::string>{"M1|10.00|", "B3|3.00|", "M3|1.00|•"}));
  const platform::Range marked = ws_->Cells(h_ + 3, p_.lColAmount);
  EXPECT_TRUE(marked.HasFormula());
  EXPECT_EQ(marked.Formula(), platform::Variant("=0.25*4"));
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmora
