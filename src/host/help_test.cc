/*
 * Tests help and the About box against a started add-in with a recording program launcher and a
 * scripted UI driver. The viewer tests check the argument vector the launcher receives for each
 * host version and folder. They also check the messages for a missing help file or a failed start,
 * and the table from sheet kind to topic. The About test checks the version text and which clicks
 * on the address boxes open links. Launcher calls and dialog expectations are cleared or finished
 * between cases, so each case sees only its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/globals.h"
#include "foundation/types.h"
#include "host/FAbout.h"
#include "host/dispatcher.h"
#include "host/help.h"
#include "host/host_test_fixture.h"

namespace velmora {
namespace {

class HelpTest : public RunningAddinTest {
 protected:
  // Writes a small file so that the help file path exists.
  void Touch(const std::string& path) { std::ofstream(path) << "help"; }
  std::vector<platform::LaunchCall> Calls() { return system_.launcher.calls(); }
};

TEST_F(HelpTest, ViewerStartsWithTopicAndFileAsSeparateArguments) {
  struct Case {
    const char* label;
    const char* version;
    const char* folder;  // below the test folder; blanks kept
    const char* present;
    long map_id;
    const char* expected_file;  // "" when the file is missing
    std::vector<std::string> expected_args;
    bool as_folder = false;  // the help file is a folder of pages, as the add-in ships it
  };
  // The file is put in place with the name in present, but the launcher must get the name the host
  // version picks, given in expected_file.
  const Case kCases[] = {
      {"classic host, contents", "11.0", "addin", "Velmora Accounts.chm", 10, "Velmora Accounts.chm", {"-mapid", "10"}},
      {"Ribbon host",
       "16.0",
       "addin",
       "Velmora Accounts 2007.chm",
       140,
       "Velmora Accounts 2007.chm",
       {"-mapid", "140"}},
      {"no topic", "16.0", "addin", "Velmora Accounts 2007.chm", 0, "Velmora Accounts 2007.chm", {}},
      {"folder with blanks", "11.0", "my add ins", "Velmora Accounts.chm", 5, "Velmora Accounts.chm", {"-mapid", "5"}},
      {"Ribbon host with only the classic file", "16.0", "addin", "Velmora Accounts.chm", 10, "", {}},
      {"help shipped as a folder",
       "16.0",
       "addin",
       "Velmora Accounts 2007.chm",
       60,
       "Velmora Accounts 2007.chm",
       {"-mapid", "60"},
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Start per case sets the host version, which decides between the classic and the 2007 file
    // name.
    Start(c.version);
    // The folder ends in a slash because sHelpFilePath appends the file name straight onto
    // gsAddinPath.
    const std::string folder = folder_.path() + "/" + c.folder + "/";
    std::filesystem::create_directories(folder);
    if (c.as_folder) {
      std::filesystem::create_directories(folder + c.present);
    } else {
      Touch(folder + c.present);
    }
    gsAddinPath = folder;
    if (!*c.expected_file) {
      // The message names the file the version asks for; the 16.0 host with only the classic file
      // present still looks for the 2007 file.
      driver_.ExpectMsgBox("Cannot not open the help file:\r\n\r\n" + folder + "Velmora Accounts 2007.chm");
    }
    ShowHelp(c.map_id);
    if (*c.expected_file) {
      std::vector<std::string> argv = {"hh.exe"};
      argv.insert(argv.end(), c.expected_args.begin(), c.expected_args.end());
      // Expected argv is hh.exe, then -mapid and the id only when map_id is 1 or more, then the
      // full path as one element even with blanks; the map_id 0 case gives just hh.exe and the
      // path.
      argv.push_back(folder + c.expected_file);
      ASSERT_EQ(Calls().size(), 1u);
      EXPECT_EQ(Calls()[0].argv, argv);
    } else {
      EXPECT_TRUE(Calls().empty());
    }
    // Removing the folder, the launcher calls and the running add-in lets the next Start begin
    // fresh.
    driver_.Finish();
    std::filesystem::remove_all(folder);
    system_.launcher.Clear();
    TearDown();
  }
}

TEST_F(HelpTest, MissingFileAndFailedStartAreReported) {
  Start("16.0");
  gsAddinPath = folder_.path() + "/";
  // The 16.0 host looks for the 2007 file, which does not exist yet.
  const std::string file = gsAddinPath + "Velmora Accounts 2007.chm";
  driver_.ExpectMsgBox(platform::MsgBoxExpectation{"Cannot not open the help file:\r\n\r\n" + file, false, 0,
                                                   platform::kVbCritical, "Velmora Accounts"});
  // The missing file is reported without starting the launcher.
  ShowHelp(10);
  Touch(file);
  // Now the file exists and the launcher is reached, but its set run error makes the start raise;
  // ShowHelp must catch it and show the error message.
  system_.launcher.run_error = 53;
  driver_.ExpectMsgBoxContaining("Error in trying to display the help file:\r\n\r\n");
  ShowHelp(10);
  driver_.Finish();
}

TEST_F(HelpTest, ContextHelpOpensTheTopicOfTheSheetKind) {
  struct Case {
    long type;
    long map_id;
  };
  // Types without a topic of their own, here 0, 6, 7, 8 and 11, get 5.
  const Case kCases[] = {{0, 5}, {1, 60}, {2, 100}, {3, 110}, {4, 80},   {5, 130},
                         {6, 5}, {7, 5},  {8, 5},   {9, 120}, {10, 140}, {11, 5}};
  for (const auto& c : kCases) EXPECT_EQ(lHelpMapID(c.type), c.map_id) << "type " << c.type;

  Start("16.0");
  Touch(gsAddinPath + "Velmora Accounts 2007.chm");
  auto book = Open(MakeAccountsBook("Family.xlsm"));
  Activate(book, "Lists");
  RunCommand(36);
  ASSERT_EQ(Calls().size(), 1u);
  // argv[2] is the map id after hh.exe and -mapid; the Lists sheet's kind gets the default 5.
  EXPECT_EQ(Calls()[0].argv[2], "5");
}

TEST_F(HelpTest, AboutBoxShowsVersionAndOpensLinksOnPlainClicks) {
  struct Case {
    int major, minor, revision;
    const char* text;
  };
  // A zero revision is left out, so 1.31.0 reads "Version 1.31", while 2.0.7 adds the revision in
  // parentheses.
  const Case kCases[] = {{1, 31, 0, "Version 1.31"}, {2, 0, 7, "Version 2.0 (7)"}};
  for (const auto& c : kCases) EXPECT_EQ(FAbout::sVersionText(c.major, c.minor, c.revision), c.text);

  Start("16.0");
  driver_.ExpectDialog("About Velmora Accounts")
      .Inspect([](platform::Form& form) {
        auto& about = static_cast<FAbout&>(form);
        EXPECT_EQ(about.lblVersion->Caption(), "Version 1.0");
        // On opening, each address box has its whole address selected.
        EXPECT_EQ(about.txtSupport->SelLength(), static_cast<int>(std::string(kSupportAddress).size()));
        EXPECT_EQ(about.txtWebsite->SelLength(), static_cast<int>(std::string(kWebsiteAddress).size()));
        // A drag over part of the address selects it to copy: no link opens.
        about.txtSupport->SetSelStart(2);
        about.txtSupport->SetSelLength(3);
        about.txtSupport->OnClick();
        // A plain click leaves no selection.
        about.txtSupport->SetSelStart(0);
        about.txtSupport->OnClick();
        about.txtWebsite->SetSelStart(0);
        about.txtWebsite->OnClick();
      })
      .Click("cmdCheckUpdates")
      .Click("cmdOK");
  // calls_ is cleared so TakeCalls shows only what the About box started.
  calls_.clear();
  EP_ABAbout();
  driver_.Finish();
  EXPECT_EQ(TakeCalls(), "EP_CheckUpdates(True)");
  // Only the two plain clicks open links: the support address as a mailto: link and the website as
  // it stands; the drag over part of the address opens nothing.
  const std::vector<platform::LaunchCall> expected = {
      {platform::LaunchCall::Kind::Open, {std::string("mailto:") + kSupportAddress}},
      {platform::LaunchCall::Kind::Open, {kWebsiteAddress}}};
  EXPECT_EQ(Calls(), expected);
}

}  // namespace
}  // namespace velmora
