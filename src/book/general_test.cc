// The book-wide commands on a running add-in: New Accounts Book from the template, the
// navigation hyperlinks, and the update check against a fake web server and clock.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "book/entry_points.h"
#include "book/general.h"
#include "foundation/book_settings.h"
#include "foundation/globals.h"
#include "foundation/utilities.h"
#include "platform/system/files.h"
#include "platform/xlsx/workbook_file.h"
#include "templates.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

using platform::Variant;

class GeneralTest : public SubsystemTest {};

// The second book must be the one bound and recorded as calculated, so each new book rebinds the
// globals.
TEST_F(GeneralTest, NewAccountsBookIsBoundStampedAndSurvivesSavingAndReopening) {
  EP_NewAccountsBook();
  EP_NewAccountsBook();
  ASSERT_EQ(App().WorkbookCount(), 2);
  auto book = App().GetWorkbook(2);
  EXPECT_EQ(gsCalculatedBook, book->Name());
  EXPECT_EQ(gwkbAccountsBook, book);
  EXPECT_EQ(sGetNamedValue(NamesOf(*book), "setVAVersion", false), sAppVersion());
  // The version name is added hidden, so the user does not see it in the name list.
  EXPECT_FALSE(book->WorkbookNames().Find("setVAVersion")->Visible());

  platform::TestFolder folder;
  const std::string path = folder.path() + "/Household.xlsm";
  platform::SaveOptions options;
  // The two macro names go to the writer of the macro-enabled file, and reopening it must produce
  // no warnings.
  options.macro_names = {"IsConnected", "Workbook_Open"};
  platform::WriteWorkbookFile(*book, path, options);
  platform::LoadedWorkbook reopened = platform::LoadWorkbook(path);
  EXPECT_EQ(reopened.warnings, std::vector<std::string>{});
  platform::Workbook& again = *reopened.book;
  EXPECT_EQ(sGetNamedValue(NamesOf(again), "setVAVersion", false), sAppVersion());
  struct Case {
    const char* code_name;
    const char* name;
  };
  // Each case pairs a sheet code name with a name scoped to that sheet; after the round trip it
  // must point to the same address as in the book in memory.
  const Case kCases[] = {
      {"wksAccounts", "ptrColumnComment"},  {"wksBalanceSheet", "ptrRowTotal"}, {"wksLists", "lstPeriods"},
      {"wksDataTemplate", "ptrLastAmount"}, {"wksAdjustments", "ptrCB"},        {"wksTech", "techIDDate"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(again.FindWorksheetByCodeName(c.code_name)->GetRange(c.name).Address(),
              book->FindWorksheetByCodeName(c.code_name)->GetRange(c.name).Address())
        << c.code_name << " " << c.name;
  }
  // The list validation on C11 of the data template, the TableCell style's include_number setting
  // and the Balance Sheet's K7 formula must all survive saving and reopening.
  auto type_cell = again.FindWorksheetByCodeName("wksDataTemplate")->GetRange("C11");
  ASSERT_TRUE(type_cell.Validation());
  EXPECT_EQ(type_cell.Validation()->formula1, "=forTrnTypeList");
  EXPECT_FALSE(again.Styles().Item("TableCell").include_number);
  EXPECT_EQ(again.FindWorksheetByCodeName("wksBalanceSheet")->GetRange("K7").Formula(),
            book->FindWorksheetByCodeName("wksBalanceSheet")->GetRange("K7").Formula());
}

TEST_F(GeneralTest, AMissingTemplateIsReportedAndMakesNoBook) {
  gsBookTemplate = "Missing.xltm";
  Ui().ExpectMsgBoxContaining("Missing.xltm", platform::kVbOK);
  EP_NewAccountsBook();
  EXPECT_EQ(App().WorkbookCount(), 0);
  EXPECT_EQ(gsCalculatedBook, "");
}

TEST_F(GeneralTest, TheBuiltTemplateFileHoldsTheSameLayoutAsItsDefinition) {
  platform::TemplateNumbering numbering;
  platform::LoadedWorkbook loaded = platform::NewWorkbookFromTemplate(
      std::string(VELMORA_ADDIN_DIR) + "/" + velmora_addin::kAccountsBookTemplate, numbering);
  // Every workbook name defined by NewAccountsBook must exist in the built template file with the
  // same R1C1 reference, so the file and the definition cannot drift apart.
  auto made = NewAccountsBook();
  for (const auto& name : made->WorkbookNames().All()) {
    SCOPED_TRACE(name->FullName());
    auto read = loaded.book->WorkbookNames().Find(name->FullName());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->RefersToR1C1(), name->RefersToR1C1());
  }
}

TEST_F(GeneralTest, HyperlinksAreRemovedForPrintingAndComeBackOncePerCell) {
  auto book = NewAccountsBook();
  const std::string kToBalance = "'Balance Sheet'!A1";
  const std::string kToIncome = "'Income Statement'!A1";
  struct Case {
    const char* code_name;
    const char* cell;
    std::string sub_address;  // "" : no link
    const char* text;
  };
  // The expected anchor cells: on the Balance Sheet the Income Statement link moves up to the
  // first cell and the second stays empty, while the Income Statement carries only its first cell.
  const Case kCases[] = {
      {"wksAccounts", "H1", kToBalance, "Go to Balance Sheet"},
      {"wksAccounts", "H2", kToIncome, "Go to Income Statement"},
      {"wksBalanceSheet", "L1", kToIncome, "Go to Income Statement"},
      {"wksBalanceSheet", "L2", "", ""},
      {"wksIncomeStatement", "H1", kToBalance, "Go to Balance Sheet"},
      {"wksIncomeStatement", "H2", "", ""},
      {"wksDataTemplate", "I1", kToBalance, "Go to Balance Sheet"},   // copies carry them
      {"wksAdjustments", "H2", kToIncome, "Go to Income Statement"},  // hidden by the user below
  };
  auto expect_links = [&](bool present, const char* when) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(when) + " " + c.code_name + " " + c.cell);
      auto ws = SheetByCodeName(book, c.code_name);
      auto links = ws->GetRange(c.cell).Hyperlinks();
      bool hidden = ws->Visible() == platform::SheetVisibility::Hidden;
      // No link or text is expected where a case has none, or on a visible sheet after a removal
      // pass; a hidden sheet is skipped by the pass, so it keeps its links either way.
      if (c.sub_address.empty() || !(present || hidden)) {
        EXPECT_TRUE(links.empty());
        EXPECT_TRUE(ws->GetRange(c.cell).Value().IsEmpty());
        continue;
      }
      ASSERT_EQ(links.size(), 1u);
      EXPECT_EQ(links[0].sub_address, c.sub_address);
      EXPECT_EQ(links[0].address, "");
      EXPECT_EQ(ws->GetRange(c.cell).Value(), Variant(c.text));
      // Every linked sheet must be protected again after each pass.
      EXPECT_TRUE(ws->ProtectContents());
    }
  };
  expect_links(true, "new book");
  // Hiding Adjustments before the removal shows that hidden sheets are skipped rather than
  // cleared.
  SheetByCodeName(book, "wksAdjustments")->SetVisible(platform::SheetVisibility::Hidden);
  EP_GECreateRemoveHyperlinks(false);
  expect_links(false, "removed");
  // Two creation passes in a row must still leave exactly one link per cell.
  for (int run = 0; run < 2; ++run) EP_GECreateRemoveHyperlinks(true);
  expect_links(true, "created twice");
  // The second anchor cell of the data template was right-aligned by the pass.
  EXPECT_EQ(SheetByCodeName(book, "wksDataTemplate")->GetRange("I2").GetHorizontalAlignment(),
            platform::HorizontalAlignment::Right);

  // A name the user gave, apostrophe and all, stays one reference.
  SheetByCodeName(book, "wksBalanceSheet")->SetName("Bob's Balance");
  EP_GECreateRemoveHyperlinks(true);
  auto links = SheetByCodeName(book, "wksAccounts")->GetRange("H1").Hyperlinks();
  ASSERT_EQ(links.size(), 1u);
  // The apostrophe is doubled inside the quoted name, and following the link must land on the
  // renamed sheet.
  EXPECT_EQ(links[0].sub_address, "'Bob''s Balance'!A1");
  SheetByCodeName(book, "wksAccounts")->Activate();
  User().FollowHyperlink("H1");
  EXPECT_EQ(book->ActiveSheet()->Name(), "Bob's Balance");
}

TEST_F(GeneralTest, AFailedLinkLeavesTheSheetProtectedAndEventsOn) {
  auto book = NewAccountsBook();
  auto income = gwksIncStat;
  // With the Income Statement pointer null, the pass fails at the first sheet that needs that
  // link, after that sheet was unprotected; the expected message names the procedure.
  gwksIncStat = nullptr;  // a book whose Income Statement is lost
  Ui().ExpectMsgBoxContaining("EP_GECreateRemoveHyperlinks", platform::kVbOK);
  EP_GECreateRemoveHyperlinks(true);
  gwksIncStat = income;
  // The failure handler reprotected the Accounts sheet, and events were switched back on after the
  // frame.
  EXPECT_TRUE(SheetByCodeName(book, "wksAccounts")->ProtectContents());
  EXPECT_TRUE(gxlApp->bEnableEvents());
}

TEST_F(GeneralTest, VersionTextsAreReadStrictly) {
  struct Case {
    const char* text;
    std::optional<double> number;
  };
  // The ".5" and "1." cases show that a dot may be neither first nor last, and the empty text also
  // reads as none.
  const Case kCases[] = {
      {"1.4", 1.4},
      {" 1.31\r\n", 1.31},
      {"2", 2.0},
      {"1.4.0", std::nullopt},
      {"1,4", std::nullopt},
      {".5", std::nullopt},
      {"1.", std::nullopt},
      {"1e3", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"<html><body>Not found</body></html>", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(dParseDecimalText(c.text), c.number) << "'" << c.text << "'";
}

class UpdateCheckTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    // With 1.31 running, a published 1.4 is newer and 1.31 is up to date.
    gSystem.version = {1, 31, 0};
  }
  // Reads the stored due date back as a number, or none when the setting is missing or empty.
  std::optional<double> StoredDue() {
    std::string text = System().settings.GetSetting("Velmora", "Velmora Accounts", "UpdateCheck", "");
    if (text.empty()) return std::nullopt;
    return std::stod(text);
  }
};

TEST_F(UpdateCheckTest, ChecksWhenDueAndOffersOnlyTheConfiguredDownloadPage) {
  const std::string kVersionUrl = "https://velmora-accounts.example/vaversion.txt";
  const std::string kDownload = "https://velmora-accounts.example/accounts/download";
  const std::string kOffer =
      "A new version of Velmora Accounts (1.4) is available for download.\n\nWould you like to visit the website "
      "to download it?";
  struct Case {
    const char* label;
    bool manual;
    std::optional<double> due;        // the stored "UpdateCheck"; none: missing
    std::optional<std::string> body;  // none: the server cannot be reached
    std::string message;              // "" : nothing shown
    int answer;
    bool opened;
    std::optional<double> next;  // the stored date afterwards, in days from now
  };
  // Every case that reaches the network stores a due date two days out, except a declined offer,
  // which stores seven; the not-due case keeps the date it had.
  const Case kCases[] = {
      {"not due", false, kToday + 2, "1.4", "", 0, false, 2},
      {"no network, automatic", false, std::nullopt, std::nullopt, "", 0, false, 2},
      {"newer, Yes", false, kToday, "1.4", kOffer, platform::kVbYes, true, 2},
      {"newer, No", false, kToday - 1, "1.4\n", kOffer, platform::kVbNo, false, 7},
      {"up to date, automatic", false, std::nullopt, "1.31", "", 0, false, 2},
      {"up to date, manual", true, kToday + 2, "1.31", "Your version of Velmora Accounts (1.31) is up to date.", 0,
       false, 2},
      {"no network, manual", true, std::nullopt, std::nullopt, "Cannot connect to the web server.", 0, false, 2},
      {"an HTML page, manual", true, std::nullopt, "<html>moved</html>",
       "Error while retrieving the version information from the web server.", 0, false, 2},
      {"an HTML page, automatic", false, std::nullopt, "<html>moved</html>", "", 0, false, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Clearing the start-up flag and the stored date keeps one case's outcome from deciding the
    // next.
    ResetAutomaticUpdateCheck();  // each case as on a fresh start-up
    System().settings.DeleteSetting("Velmora", "Velmora Accounts", "UpdateCheck");
    if (c.due) System().settings.SaveSetting("Velmora", "Velmora Accounts", "UpdateCheck", std::to_string(*c.due));
    platform::FakeHttpClient http;
    if (c.body) http.SetResponse(kVersionUrl, *c.body);
    gSystem.http = &http;
    System().launcher.Clear();
    if (!c.message.empty()) Ui().ExpectMsgBox(c.message, c.answer);
    EP_CheckUpdates(c.manual);
    // No message beyond the expected one may be left unmet or unexpected; the transcript is
    // printed when Finish throws.
    EXPECT_NO_THROW(Ui().Finish()) << Ui().TranscriptText();
    // Only an automatic case with a due date strictly after today skips the network. A manual case
    // with a future date, and the newer-Yes case due exactly today, each still make one request.
    bool checked = !(c.due && *c.due > kToday && !c.manual);
    EXPECT_EQ(http.requests().size(), checked ? 1u : 0u);
    std::vector<platform::LaunchCall> opened;
    if (c.opened) opened.push_back({platform::LaunchCall::Kind::Open, {kDownload}});
    EXPECT_EQ(System().launcher.calls(), opened);
    ASSERT_TRUE(StoredDue());
    // Checked cases compare against today plus the case's days, and a skipped case must find its
    // old date untouched.
    EXPECT_NEAR(*StoredDue(), checked ? kToday + *c.next : *c.due, 1e-9);
  }
}

// Settings kept in memory that cannot be written, as a settings file in a folder the user
// may not write to.
class UnwritableSettings : public platform::MemorySettingsStore {
 public:
  // Every save throws a host path-access error, standing for a settings file that cannot be
  // written.
  void SaveSetting(std::string_view, std::string_view, std::string_view, std::string_view) override {
    throw platform::HostError(platform::kErrPathFileAccess, "Path/File access error: cannot write settings.ini");
  }
};

// The automatic check is the program's own errand: whatever fails, the user sees nothing,
// and it goes to the network once per start-up however many books are bound.
TEST_F(UpdateCheckTest, AnAutomaticCheckIsSilentOnFailureAndTriesOncePerStartUp) {
  struct Case {
    const char* label;
    std::optional<std::string> body;  // none: the server cannot be reached
  };
  const Case kCases[] = {{"up to date", "1.31"}, {"no network", std::nullopt}, {"an HTML page", "<html>moved</html>"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    ResetAutomaticUpdateCheck();
    UnwritableSettings settings;
    platform::FakeHttpClient http;
    if (c.body) http.SetResponse("https://velmora-accounts.example/vaversion.txt", *c.body);
    gSystem.settings = &settings;
    gSystem.http = &http;
    // Binding two books and then calling the automatic check directly: however many automatic
    // checks these start, only one request may reach the server, because the flag is set before
    // the failing save.
    NewAccountsBook();
    NewAccountsBook();
    EP_CheckUpdates(false);
    // No message may appear, neither for connection or retrieval errors nor for the failing save.
    EXPECT_NO_THROW(Ui().Finish()) << Ui().TranscriptText();
    EXPECT_EQ(http.requests().size(), 1u);
    // The globals go back to the fixture's store and to no HTTP client before the locals they
    // pointed to are destroyed.
    gSystem.settings = &System().settings;
    gSystem.http = nullptr;
  }
}

TEST_F(UpdateCheckTest, TheServerIsASettingAndOnlyAnHttpAddressIsTaken) {
  struct Case {
    const char* setting;
    const char* server;
  };
  // Trailing slashes are stripped, and an empty setting, a non-http scheme or a scheme with no
  // host falls back to the default server.
  const Case kCases[] = {
      {"", "https://velmora-accounts.example"},
      {"https://mirror.example/", "https://mirror.example"},
      {"http://intranet.example", "http://intranet.example"},
      {"file:///etc/passwd", "https://velmora-accounts.example"},
      {"https://", "https://velmora-accounts.example"},
      {"javascript:alert(1)", "https://velmora-accounts.example"},
  };
  for (const Case& c : kCases) {
    System().settings.SaveSetting("Velmora", "Velmora Accounts", "UpdateServer", c.setting);
    EXPECT_EQ(sUpdateServer(), c.server) << c.setting;
  }
}

}  // namespace
}  // namespace velmora
