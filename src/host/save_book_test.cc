// What a saved Accounts Book holds, on a book made from the real template through the real
// commands: a book whose transactions changed since its last calculation (a Set Time Range
// that cut months, a Save Back from a Breakdown) and is saved before its Income Statement
// is shown again is calculated by the save, so that its file, read back, holds the figures
// its transactions give, and LibreOffice (where it is installed) shows the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "breakdown/breakdown_layout.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "income/income_layout.h"
#include "platform/forms/ui_driver.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using platform::Variant;

// Wallet, a Manual account with the opening balance 100, pays for Food -10 in 2026 Feb and
// -20 in 2026 May; the Income Statement has one column of the six months to 2026 Jun, and
// the book is calculated. The Income Statement is left showing no longer: the Wallet sheet is.
class SavedBookTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    book_ = NewAccountsBook();
    Ui().ExpectDialog("Set Time Range")
        .Select("cmbFirstPeriod", "2026 Jan")
        .Select("cmbLastPeriod", "2026 Jun")
        .Click("cmdOK");
    Click("rxTimeRange");
    Go("Accounts", "A5");
    Ui().ExpectDialog("Add New Account")
        .SetText("txtName", "Wallet")
        .SetText("txtRelSheet", "Wallet")
        .Select("cboType", "Manual")
        .Click("cmdOK");
    ClickInSheetMenu("rxAddAccount");
    Go("Wallet", "G11");
    Ui().ExpectDialog("Add/Edit Categories")
        .Click("cmdAdd")
        .EditLabel("lsvCats", "Food")
        .Click("cmdAdd")
        .EditLabel("lsvCats", "Treats")
        .Click("cmdOK");
    ClickInSheetMenu("rxAddCategory");
    Go("Wallet", "B11");
    Ui().ExpectDialog("Add Transactions").SetText("txtQuantity", "2").Click("cmdOK");
    ClickInSheetMenu("rxAddTransactions");
    const auto wallet = book_->GetWorksheet("Wallet");
    ASSERT_TRUE(wallet);
    Type(wallet->GetRange("ptrOpeningBalance").Address(false, false), "100");
    for (const auto& [address, text] : std::vector<std::pair<const char*, const char*>>{{"E11", "-10"},
                                                                                        {"F11", "2026 Feb"},
                                                                                        {"G11", "Food"},
                                                                                        {"E12", "-20"},
                                                                                        {"F12", "2026 May"},
                                                                                        {"G12", "Food"}}) {
      Type(address, text);
    }
    Go(gwksIncStat->Name(), "B6");
    Ui().ExpectDialog("Add New Period").Select("cmbPeriod", "2026 Jun").Select("cmbDuration", "6").Click("cmdOK");
    ClickInSheetMenu("rxAddPeriod");
    Click("rxCalculate");
    ASSERT_TRUE(bISReadSheetParams(is_)) << PendingError().sDescription;
    ASSERT_EQ(Figure(*gwksIncStat, "Food"), -30);
    Go("Wallet", "A1");
    ASSERT_EQ(gsCalculatedBook, book_->Name());
  }

  void Click(const std::string& id) {
    const platform::GestureResult result = User().ClickRibbonButton(id);
    ASSERT_EQ(result.error, "") << result.Text() << Ui().TranscriptText();
  }
  // A command of the active sheet's menu, which must be open before its buttons are there.
  void ClickInSheetMenu(const std::string& id) {
    App().GetRibbon()->OpenMenu("rxMenuSheet");
    Click(id);
  }
  void Go(const std::string& sheet, const std::string& address) {
    ASSERT_EQ(User().ActivateSheet(sheet).error, "");
    ASSERT_EQ(User().SelectRange(address).error, "");
  }
  void Key(const std::string& key) {
    const platform::GestureResult result = User().PressKey(key);
    ASSERT_EQ(result.error, "") << key << " " << result.Text();
  }
  void Type(const std::string& address, const std::string& text) {
    const platform::GestureResult result = User().TypeInto(address, text);
    ASSERT_EQ(result.error, "") << address << " " << result.Text();
  }

  // The Income Statement's cell of a row (a category's caption, or "Balance b/f") in its
  // one period column, on `sheet` of the book or of the file it was saved to.
  platform::Range FigureCell(platform::Worksheet& sheet, const std::string& row) const {
    long at = is_.lRowBalanceBF;
    if (row != "Balance b/f") {
      at = is_.lRowHeader + 1;
      while (at < is_.lRowUnallocated &&
             sheet.Cells(static_cast<int>(at), static_cast<int>(is_.lColCategories)).Text() != row) {
        ++at;
      }
    }
    return sheet.Cells(static_cast<int>(at), static_cast<int>(is_.lColBeforePeriods + 1));
  }
  double Figure(platform::Worksheet& sheet, const std::string& row) const {
    const Variant figure = FigureCell(sheet, row).Value();
    EXPECT_TRUE(figure.IsNumeric()) << row << " on " << sheet.Name() << ": " << figure.DebugString();
    return figure.IsNumeric() ? figure.Number() : 0;
  }

  // Saves the never-saved book by the user's Save or Save As from the sheet it shows; either
  // names the file, Folder()/Wallet.xlsm. The file read back.
  std::shared_ptr<platform::Workbook> SaveAndReadBack(platform::GestureResult (platform::UserGestures::*save)()) {
    const std::string path = Folder() + "/Wallet.xlsm";
    Ui().ExpectOpenFile({path});
    const platform::GestureResult saved = (User().*save)();
    EXPECT_TRUE(saved.done) << saved.Text();
    Ui().Finish();
    return platform::LoadWorkbook(path).book;
  }

  // Every figure of the Income Statement's period column in the file as LibreOffice
  // computes it, against the book in this session. Skipped where LibreOffice is not
  // installed.
  void ExpectLibreOfficeShowsTheSameFigures() {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0) return;
    const std::string folder = Folder() + "/libreoffice";
    ASSERT_TRUE(platform::xlsx_test::RunSoffice(
        folder, "--convert-to xlsx --outdir '" + folder + "' '" + book_->FullName() + "'"))
        << "soffice failed";
    const auto converted = platform::LoadWorkbook(folder + "/Wallet.xlsx").book;
    const auto theirs = converted->GetWorksheet(gwksIncStat->Name());
    ASSERT_TRUE(theirs);
    const int column = static_cast<int>(is_.lColBeforePeriods + 1);
    for (long r = is_.lRowHeader + 1; r <= is_.lRowBalanceCF; ++r) {
      SCOPED_TRACE(testing::Message() << "row " << r);
      const Variant ours = gwksIncStat->Cells(static_cast<int>(r), column).Value();
      const Variant other = theirs->Cells(static_cast<int>(r), column).Value();
      if (ours.IsNumeric()) {
        ASSERT_TRUE(other.IsNumeric()) << other.DebugString();
        EXPECT_NEAR(other.Number(), ours.Number(), 1e-9);
      } else {
        EXPECT_FALSE(other.IsNumeric()) << other.DebugString();
      }
    }
  }

  std::shared_ptr<platform::Workbook> book_;
  TISSheetParams is_;
};

// Set Time Range moves the book's first month to 2026 Apr and cuts Feb into the opening
// balance; the book is then saved (Save As) with the Wallet sheet showing. The file holds the
// figures of what is left: Food -20 (May) and the new opening balance 90 brought forward.
TEST_F(SavedBookTest, ASaveAfterACutStoresTheFiguresOfWhatIsLeft) {
  Ui().ExpectDialog("Set Time Range")
      .Check("cheAllowCutting")
      .Select("cmbFirstPeriod", "2026 Apr")
      .Click("cmdOK")
      .ExpectMsgBoxContaining("The first month you have selected is after", platform::kVbYes);
  Click("rxTimeRange");
  ASSERT_EQ(App().ActiveSheet()->Name(), "Wallet");
  ASSERT_TRUE(gsCalculatedBook.empty()) << "the cut left the book calculated";

  const auto file = SaveAndReadBack(&platform::UserGestures::SaveAs);
  ASSERT_TRUE(file);
  const auto stored = file->GetWorksheet(gwksIncStat->Name());
  ASSERT_TRUE(stored);
  EXPECT_EQ(Figure(*stored, "Food"), -20);
  EXPECT_EQ(Figure(*stored, "Balance b/f"), 90);
  EXPECT_EQ(file->GetWorksheet("Wallet")->GetRange("ptrOpeningBalance").Value(), Variant(90.0));
  ExpectLibreOfficeShowsTheSameFigures();
}

// The May payment is given the category Treats on a Breakdown of Food and saved back; the
// book is then saved (Save) with the Wallet sheet showing. The file holds Food -10 and
// Treats -20, and the Save Back can still be undone.
TEST_F(SavedBookTest, ASaveAfterASaveBackStoresTheCategoriesSavedBack) {
  Go(gwksIncStat->Name(), FigureCell(*gwksIncStat, "Food").Address(false, false));
  ClickInSheetMenu("rxBreakdown");
  const auto breakdown = App().ActiveWorkbook();
  ASSERT_NE(breakdown, book_);
  // The book is left on its Wallet sheet, as the user goes on working there.
  ASSERT_EQ(User().ActivateWorkbook(book_->Name()).error, "");
  Go("Wallet", "A1");
  ASSERT_EQ(User().ActivateWorkbook(breakdown->Name()).error, "");
  const auto sheet = App().ActiveSheet();
  TBDSheetParams p;
  ASSERT_TRUE(bBDReadSheetParams(sheet, p)) << PendingError().sDescription;
  long may_row = p.lHeaderRow + 1;
  while (may_row <= p.lLastRow &&
         sheet->Cells(static_cast<int>(may_row), static_cast<int>(p.lPeriodColumn)).Text() != "2026 May") {
    ++may_row;
  }
  ASSERT_LE(may_row, p.lLastRow);
  Type(sheet->Cells(static_cast<int>(may_row), static_cast<int>(p.lCategoryColumn)).Address(false, false), "Treats");
  Ui().ExpectMsgBoxContaining("Do you want to save the changes back", platform::kVbYes);
  ClickInSheetMenu("rxSaveBack");
  ASSERT_TRUE(gsCalculatedBook.empty()) << "the Save Back left the book calculated";
  ASSERT_EQ(User().ActivateWorkbook(book_->Name()).error, "");
  ASSERT_EQ(App().ActiveSheet()->Name(), "Wallet");

  const auto file = SaveAndReadBack(&platform::UserGestures::Save);
  ASSERT_TRUE(file);
  const auto stored = file->GetWorksheet(gwksIncStat->Name());
  ASSERT_TRUE(stored);
  EXPECT_EQ(Figure(*stored, "Food"), -10);
  EXPECT_EQ(Figure(*stored, "Treats"), -20);
  EXPECT_EQ(Figure(*stored, "Balance b/f"), 100);
  ExpectLibreOfficeShowsTheSameFigures();

  // The calculation the save made leaves the Save Back to be undone, as any save does.
  const platform::GestureResult undone = User().Undo();
  ASSERT_EQ(undone.error, "") << undone.Text();
  EXPECT_EQ(book_->GetWorksheet("Wallet")->GetRange("G12").Text(), "Food");
  Go(gwksIncStat->Name(), "A1");
  EXPECT_EQ(Figure(*gwksIncStat, "Food"), -30);
}

// A save of a book whose transactions changed since its calculation, with a cut or copy
// still pending, ends the cut or copy as Esc would and stores the figures the transactions
// give. Each time the May payment is first given the category Treats and the book is
// calculated; then the user copies Food from the Feb row onto the May row (the own paste
// leaves the copy pending, for more pastes) and saves the book as a file, or corrects the
// May row to Food by typing, cuts the Feb row's description without pasting it, and saves
// the book into its file.
TEST_F(SavedBookTest, ASaveWithACutOrCopyPendingStoresTheFiguresOfTheTransactions) {
  struct Case {
    const char* label;
    std::function<void()> edit;
    const char* description;  // the Feb row's description in the file
  };
  const Case kCases[] = {
      {"Food copied onto the May row, the copy still pending",
       [this] {
         Go("Wallet", "G11");
         Key("^c");
         Go("Wallet", "G12");
         Key("^v");
       },
       ""},
      {"the May row corrected to Food, then a description cut",
       [this] {
         Type("D11", "Lunch");
         Type("G12", "Food");
         Go("Wallet", "D11");
         Key("^x");
       },
       "Lunch"},
  };
  const std::string path = Folder() + "/Wallet.xlsm";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Type("G12", "Treats");
    Click("rxCalculate");
    ASSERT_EQ(Figure(*gwksIncStat, "Treats"), -20);
    c.edit();
    ASSERT_NE(App().CutCopyMode(), 0) << "nothing is pending";
    ASSERT_TRUE(gsCalculatedBook.empty()) << "the edit left the book calculated";

    if (book_->Path().empty()) Ui().ExpectOpenFile({path});
    const platform::GestureResult saved = User().Save();
    ASSERT_TRUE(saved.done) << saved.Text();
    Ui().Finish();
    EXPECT_EQ(App().CutCopyMode(), 0);
    const auto file = platform::LoadWorkbook(path).book;
    ASSERT_TRUE(file);
    const auto stored = file->GetWorksheet(gwksIncStat->Name());
    ASSERT_TRUE(stored);
    EXPECT_EQ(Figure(*stored, "Food"), -30);
    EXPECT_NE(FigureCell(*stored, "Treats").Value(), Variant(-20.0));
    EXPECT_EQ(FigureCell(*stored, "Treats").Value(), FigureCell(*gwksIncStat, "Treats").Value());
    // Ending the cut or copy pasted nothing and moved nothing.
    const auto wallet = file->GetWorksheet("Wallet");
    EXPECT_EQ(wallet->GetRange("G11").Text(), "Food");
    EXPECT_EQ(wallet->GetRange("G12").Text(), "Food");
    EXPECT_EQ(wallet->GetRange("D11").Text(), c.description);
    ExpectLibreOfficeShowsTheSameFigures();
  }
}

// A saved book opened again is not known to be current, so a save calculates it first;
// a Save As given up in its dialog then leaves it unchanged, and closing it asks nothing.
TEST_F(SavedBookTest, ASaveAsGivenUpLeavesAnOpenedBookUnchanged) {
  const auto file = SaveAndReadBack(&platform::UserGestures::SaveAs);
  ASSERT_TRUE(file);
  ASSERT_EQ(User().Close().error, "");
  ASSERT_EQ(User().Open(Folder() + "/Wallet.xlsm").error, "");
  const auto book = App().ActiveWorkbook();
  ASSERT_EQ(book->Name(), "Wallet.xlsm");
  ASSERT_TRUE(book->Saved());
  ASSERT_NE(gsCalculatedBook, book->Name());

  Ui().ExpectOpenFileCancelled();
  EXPECT_FALSE(User().SaveAs().done);
  Ui().Finish();
  EXPECT_TRUE(book->Saved());
  EXPECT_EQ(gsCalculatedBook, book->Name()) << "the figures computed are kept";
  const platform::GestureResult closed = User().Close();
  EXPECT_TRUE(closed.done) << closed.Text();
  EXPECT_TRUE(book->IsClosed());
}

}  // namespace
}  // namespace velmora
