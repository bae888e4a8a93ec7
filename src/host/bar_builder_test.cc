/*
 * Tests the command bar builder against the platform's in-process host, both with the real
 * add-in's definition table and with small tables written row by row to show one layout rule or
 * attribute. StartHost sets the globals the builder reads (host, add-in workbook, table sheet,
 * services, add-in path) and writes the header row and the workbook names of the attribute
 * columns; WriteRows then fills the caption and attribute cells. TearDown puts the globals back,
 * and tests that loop over versions or cases call it at the end of each pass so the next StartHost
 * begins fresh. Failures are checked through the Error.log written in the test folder.
 */
#include "host/bar_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "addin_workbook.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "host/dispatcher.h"
#include "host/main.h"
#include "platform/app/application.h"
#include "platform/formula/reference.h"
#include "platform/sheets/worksheet.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"

namespace velmora {
namespace {

using platform::Variant;

// One header per column from A: the four caption levels come first, then the attribute columns
// that StartHost names after their headers.
const std::vector<std::string> kHeader = {
    "Bar",        "Level1",      "Level2",    "Level3",       "Position",  "IsMenubar",   "Visible",      "Width",
    "Protection", "IsTemporary", "IsEnabled", "OnAction",     "ControlID", "ControlType", "ControlStyle", "FaceID",
    "BeginGroup", "Before",      "Tooltip",   "ShortcutText", "Tag",       "Parameter",   "State",        "ListRange"};

// getline yields no field after a final tab, so one is added: "a\tb\t" gives "a", "b" and "". An
// empty line gives no fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.push_back("");
  return fields;
}

// One row of a small definition table: the caption at its level (0 bar name, 1..3
// controls; -1 for an empty row) and the attributes it sets.
struct Row {
  Row() = default;
  // Lets the tables below be written as brace lists such as {1, "One", {{"Width", 80}}}.
  Row(int l, std::string t, std::map<std::string, Variant> a = {})
      : level(l), text(std::move(t)), attributes(std::move(a)) {}
  // With level -1 no caption is written, but any attributes still are.
  int level = -1;
  std::string text;
  std::map<std::string, Variant> attributes;
};

class BarBuilderTest : public ::testing::Test {
 protected:
  // Clears every global StartHost set, so a later test or pass starts without a host, table or
  // add-in.
  void TearDown() override {
    SetErrorReportingHost(nullptr);
    SetHostApplication(nullptr);
    gwksCommandBars = nullptr;
    gwkbAddin = nullptr;
    gSystem = saved_system_;
    gsAddinPath = saved_addin_path_;
    gbExcel12 = false;
  }

  // An application of `version` with the add-in workbook loaded and its sheet
  // "wksCommandBars" named as the add-in names it; the table itself is written after.
  void StartHost(const std::string& version) {
    // System services and add-in path are saved so that TearDown can restore them; the other
    // globals are simply cleared there.
    saved_system_ = gSystem;
    saved_addin_path_ = gsAddinPath;
    gSystem = system_.Services();
    // Pointing the add-in path at the test folder puts Error.log where ErrorLog reads it.
    gsAddinPath = log_folder_.path() + "/";
    platform::ApplicationOptions options;
    options.version = version;
    options.services = gSystem;
    app_ = std::make_unique<platform::Application>(options);
    SetHostApplication(app_.get());
    // The builder's version switch follows the host's major version: "11.0" builds toolbars, while
    // "16.0" builds only popups.
    gbExcel12 = app_->MajorVersion() >= 12;
    addin_ = platform::Workbook::Create("Addin.xlam", app_->Limits(), 1);
    addin_->SetFileName("/addins", "Addin.xlam");
    app_->LoadAddin(addin_);
    gwkbAddin = addin_;
    gwksCommandBars = addin_->GetWorksheet(1);
    gwksCommandBars->SetName("wksCommandBars");
    // TableStart at A1 makes row 1 the header and column A the bar-name column, so table rows
    // start at row 2.
    addin_->WorkbookNames().Add("TableStart", "=wksCommandBars!$A$1");
    for (size_t c = 0; c < kHeader.size(); ++c) {
      gwksCommandBars->Cells(1, static_cast<int>(c) + 1).SetValue(Variant(kHeader[c]));
      // The four caption columns get no name; the builder reaches them through TableStart.
      if (c < 4) continue;
      const std::string column = platform::ColumnLetters(static_cast<int>(c) + 1);
      // Each attribute column is named as a whole column; for example, "Position" becomes
      // "=wksCommandBars!$E:$E", which AttributeCell crosses with a row.
      addin_->WorkbookNames().Add(kHeader[c], "=wksCommandBars!$" + column + ":$" + column);
    }
  }

  // Entry i of rows goes to sheet row first_row + i, with the caption in column level + 1 and each
  // attribute in its named column.
  void WriteRows(const std::vector<Row>& rows, int first_row = 2) {
    int r = first_row;
    for (const Row& row : rows) {
      if (row.level >= 0) gwksCommandBars->Cells(r, row.level + 1).SetValue(Variant(row.text));
      for (const auto& [header, value] : row.attributes) {
        // Cells(r, 1) of a whole-column range is the cell in sheet row r.
        gwksCommandBars->GetRange(header).Cells(r, 1).SetValue(value);
      }
      ++r;
    }
  }

  // The real add-in workbook, built from its sources, with its definition table.
  void StartHostWithRealAddin(const std::string& version) {
    // Starts with the stub add-in, then swaps in the workbook built from the add-in sources and
    // points the table global at its command bar sheet.
    StartHost(version);
    app_->UninstallAddin(*addin_);
    velmora_addin::AddinWorkbook real = velmora_addin::BuildAddinWorkbook(std::string(VELMORA_SOURCE_DIR) + "/addin");
    addin_ = real.book;
    app_->LoadAddin(addin_);
    gwkbAddin = addin_;
    gwksCommandBars = addin_->GetWorksheet(velmora_addin::kCommandBarsSheet);
  }

  // Null when the host has no such bar, since bGetCommandBar clears its output first.
  std::shared_ptr<platform::CommandBar> Bar(const std::string& name) {
    std::shared_ptr<platform::CommandBar> bar;
    bGetCommandBar(name, bar);
    return bar;
  }

  // Captions as the host holds them, ampersands included, in control order.
  static std::vector<std::string> Captions(const platform::CommandBarControls& controls) {
    std::vector<std::string> captions;
    for (const auto& ctl : controls) captions.push_back(ctl->Caption());
    return captions;
  }

  std::string ErrorLog() {
    std::ifstream in(log_folder_.path() + "/Error.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  platform::TestFolder log_folder_;
  platform::FakeSystem system_;
  std::unique_ptr<platform::Application> app_;
  std::shared_ptr<platform::Workbook> addin_;

 private:
  platform::SystemServices saved_system_;
  std::string saved_addin_path_;
};

// ---- The real definition table

TEST_F(BarBuilderTest, RealTableBuildsTheToolbarOnlyBeforeVersion12AndThePopupsOnBoth) {
  struct Case {
    const char* version;
    bool toolbar;
  };
  // Version 11 gets the toolbar and the three popups and version 16 only the popups, hence 4 or 3
  // new bars.
  for (const Case& c : {Case{"11.0", true}, Case{"16.0", false}}) {
    SCOPED_TRACE(c.version);
    StartHostWithRealAddin(c.version);
    // Face bitmaps come from the source tree, so the toolbar's image button gets a picture and a
    // mask.
    platform::FolderResourceStore faces(std::string(VELMORA_SOURCE_DIR) + "/resources/bitmaps");
    gSystem.resources = &faces;
    // Counted before the build so that the new bars can be told from the host's own.
    const int builtInBars = app_->GetCommandBars().Count();

    ASSERT_TRUE(bBuildCommandBars()) << ErrorLog();

    auto toolbar = Bar(kBarToolbar);
    EXPECT_EQ(toolbar != nullptr, c.toolbar);
    EXPECT_EQ(app_->GetCommandBars().Count(), builtInBars + (c.toolbar ? 4 : 3));
    if (toolbar) {
      EXPECT_TRUE(toolbar->Visible());
      EXPECT_EQ(toolbar->Position(), platform::kBarTop);
      EXPECT_EQ(toolbar->Protection(), platform::kBarNoCustomize);
      EXPECT_EQ(Captions(toolbar->Controls()),
                (std::vector<std::string>{"&Velmora", "&Book", "Sheet", "&New Accounts Book", "&Load Bank Statement…",
                                          "Velmora Accounts &Help"}));
      auto velmora = toolbar->Controls().Item(1);
      EXPECT_EQ(Captions(velmora->Controls()),
                (std::vector<std::string>{"&New Accounts Book", "Velmora Accounts &Help", "&About Velmora Accounts…",
                                          "Hide &Toolbar", "Shut &Down Velmora Accounts"}));
      EXPECT_TRUE(velmora->Controls().Item(4)->BeginGroup());
      EXPECT_EQ(toolbar->Controls().Item(2)->Controls().Count(), 3);
      auto sheet = toolbar->Controls().Item(3);
      EXPECT_EQ(sheet->Controls().Count(), 27);
      EXPECT_EQ(sheet->Controls().Item("&Add Account…")->Parameter(), "wksAccounts,wksBalanceSheet");
      auto newBook = toolbar->Controls().Item(4);
      EXPECT_EQ(newBook->Style(), platform::kButtonIcon);
      EXPECT_EQ(newBook->TooltipText(), "New Accounts Book");
      EXPECT_FALSE(newBook->Picture().empty());
      EXPECT_FALSE(newBook->Mask().empty());
    }
    // Every popup bar is created temporary and holds only command buttons tagged kstButton.
    for (const char* name : {kBarPopup, kBarISEdit, kBarBudgetsEdit}) {
      SCOPED_TRACE(name);
      auto popup = Bar(name);
      ASSERT_NE(popup, nullptr);
      EXPECT_EQ(popup->Type(), platform::kBarTypePopup);
      EXPECT_TRUE(popup->Temporary());
      for (const auto& ctl : popup->Controls()) {
        EXPECT_EQ(ctl->Tag(), "kstButton") << ctl->Caption();
        EXPECT_EQ(ctl->Type(), platform::kControlButton) << ctl->Caption();
      }
    }
    EXPECT_EQ(Captions(Bar(kBarISEdit)->Controls()),
              (std::vector<std::string>{"&Breakdown", "&Edit Categories…", "Edit &Period…"}));
    // The edit popups hold their buttons at the first level, where the caption search
    // of the double-click editing looks.
    std::shared_ptr<platform::CommandBarControl> found;
    FindCommandBarControl(Bar(kBarBudgetsEdit), "Edit B&udget…", found);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Parent(), Bar(kBarBudgetsEdit));

    // Reset brings the bar count back to the host's own bars.
    ResetCommandBars();
    EXPECT_EQ(app_->GetCommandBars().Count(), builtInBars);
    // Called here so the next version starts from a fresh host; the fixture runs it once more at
    // the end.
    TearDown();
  }
}

// Every button of the table runs a command: its caption is a caption of the command table.
TEST_F(BarBuilderTest, RealTableButtonsCarryCommandCaptions) {
  // Collects the captions in the second column of the command table, after skipping the header
  // line.
  std::set<std::string> commandCaptions;
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/addin/tables/commands.tsv");
  ASSERT_TRUE(in);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) commandCaptions.insert(SplitTabs(line).at(1));

  StartHostWithRealAddin("11.0");
  ASSERT_TRUE(bBuildCommandBars()) << ErrorLog();
  int buttons = 0;
  for (const char* name : {kBarToolbar, kBarPopup, kBarISEdit, kBarBudgetsEdit}) {
    // Every tagged control must carry a caption that the command table lists.
    for (const auto& ctl : app_->GetCommandBars().FindControls(platform::ControlCriteria().WithTag("kstButton"))) {
      ++buttons;
      EXPECT_EQ(commandCaptions.count(ctl->Caption()), 1u) << name << ": " << ctl->Caption();
    }
  }
  // Fails a pass that checked no button at all.
  EXPECT_GT(buttons, 0);
}

TEST_F(BarBuilderTest, RebuildingReplacesWhatTheLastBuildAdded) {
  StartHostWithRealAddin("11.0");
  ASSERT_TRUE(bBuildCommandBars());
  const int bars = app_->GetCommandBars().Count();
  const int controls = static_cast<int>(app_->GetCommandBars().FindControls(platform::ControlCriteria()).size());
  // The build resets first, so a second build leaves the same counts of bars and controls.
  ASSERT_TRUE(bBuildCommandBars()) << ErrorLog();
  EXPECT_EQ(app_->GetCommandBars().Count(), bars);
  EXPECT_EQ(static_cast<int>(app_->GetCommandBars().FindControls(platform::ControlCriteria()).size()), controls);
}

// ---- Layout rules on small tables

TEST_F(BarBuilderTest, WalksBlocksByTheNextFilledCellBelow) {
  StartHost("11.0");
  // The rows land at sheet rows 2 to 15: First at 2–8, Empty Bar at 10–11, Docked at 13–15. In
  // First, One (4) and Two (5) are adjacent and Three (7) follows a gap, which exercises both
  // steps of the level-1 walk.
  WriteRows({
      {0, "First", {{"Visible", true}}},
      {},
      {1, "One"},
      {1, "Two"},  // directly below a control: read as the next one
      {},
      {1, "Three"},
      {0, "End of First"},
      {},
      {0, "Empty Bar", {{"Position", 4}, {"Width", 300}}},
      {0, "End of Empty Bar"},
      {},
      {0, "Docked", {{"Width", 300}}},
      {},
      {0, "End of Docked"},
  });
  // A name row at row 10000 is not read.
  WriteRows({{0, "Too Low"}, {}, {1, "Never"}, {0, "End of Too Low"}}, 10000);
  // A bar added with defaults gives the host's default width; Docked must keep it because its
  // Width is dropped at a non-floating position.
  const int docked_default_width = app_->GetCommandBars().Add("Probe")->Width();
  app_->GetCommandBars().Item("Probe")->Delete();

  ASSERT_TRUE(bBuildCommandBars()) << ErrorLog();
  EXPECT_EQ(Captions(Bar("First")->Controls()), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_TRUE(Bar("First")->Visible());
  // Empty Bar has no level-1 caption, so no control is added, and it keeps its Width of 300, which
  // only a floating position allows.
  ASSERT_NE(Bar("Empty Bar"), nullptr);
  EXPECT_EQ(Bar("Empty Bar")->Controls().Count(), 0);
  EXPECT_EQ(Bar("Empty Bar")->Width(), 300);
  EXPECT_EQ(Bar("Docked")->Width(), docked_default_width);
  // The jump from End of Docked lands on row 10000, at or past the walk's limit.
  EXPECT_EQ(Bar("Too Low"), nullptr);
}

TEST_F(BarBuilderTest, PopupsTakeTheirChildrenAtLevelsTwoAndThree) {
  StartHost("11.0");
  // &File at row 4 has Open, Recent and Close at level 2 (rows 5, 6 and 9), and Recent has A and B
  // at level 3 (rows 7 and 8). Plain at row 10 is the next level-1 control, so File's children end
  // there.
  WriteRows({
      {0, "Menus"},
      {},
      {1, "&File", {{"ControlType", 10}}},
      {2, "Open"},
      {2, "Recent", {{"ControlType", 10}}},
      {3, "A"},
      {3, "B"},
      {2, "Close"},
      {1, "Plain"},
      {0, "End of Menus"},
  });
  ASSERT_TRUE(bBuildCommandBars()) << ErrorLog();
  // Item finds the popup by "File" although its caption is "&File".
  auto file = Bar("Menus")->Controls().Item("File");
  EXPECT_EQ(Captions(file->Controls()), (std::vector<std::string>{"Open", "Recent", "Close"}));
  EXPECT_EQ(Captions(file->Controls().Item("Recent")->Controls()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Captions(Bar("Menus")->Controls()), (std::vector<std::string>{"&File", "Plain"}));
}

TEST_F(BarBuilderTest, BuiltInBarsGetTheirControlsOnEveryVersionAndKeepThemAfterReset) {
  for (const char* version : {"11.0", "16.0"}) {
    SCOPED_TRACE(version);
    StartHost(version);
    // The Cell bar's index, written as the bar name, exercises lookup by number.
    const int cellIndex = app_->GetCommandBars().Item("Cell")->Index();
    WriteRows({
        {0, "Worksheet Menu Bar"},
        {},
        {1, "&Tools", {{"ControlID", 30007}}},  // the host's own Tools menu
        {2, "Velmora Tool"},
        {2, "Velmora Other", {{"BeginGroup", true}}},
        {0, "End of Worksheet Menu Bar"},
        {},
        {0, std::to_string(cellIndex)},  // a number addresses a bar by its index
        {},
        {1, "c&opy"},  // the host's Copy already stands there: no second one
        {1, "Velmora Entry", {{"Before", "&Paste"}}},
        {1, "Velmora Last", {{"Before", "No Such Caption"}}},
        {0, "End of Cell"},
        {},
        {0, "Own Toolbar"},
        {},
        {1, "Toolbar Button"},
        {0, "End of Own Toolbar"},
        {},
        {0, "Own Popup", {{"Position", 5}}},
        {},
        {1, "Popup Button"},
        {0, "End of Own Popup"},
    });
    // Counts taken before the build are the baseline for both the build and the reset.
    auto cell = app_->GetCommandBars().Item("Cell");
    const int cellControls = cell->Controls().Count();
    const int pasteIndex = cell->Controls().Item("&Paste")->Index();
    auto tools = Bar("Worksheet Menu Bar")->Controls().Item("&Tools");
    const int toolsItems = tools->Controls().Count();

    ASSERT_TRUE(bBuildCommandBars()) << ErrorLog();
    // The Tools menu exists and is reused, so it gains the two level-2 buttons on both versions.
    EXPECT_EQ(tools->Controls().Count(), toolsItems + 2);
    // c&opy matches the existing Copy, so only Velmora Entry and Velmora Last are added.
    EXPECT_EQ(cell->Controls().Count(), cellControls + 2);
    // Before "&Paste" takes Paste's own index, while the unknown caption appends at the end.
    EXPECT_EQ(cell->Controls().Item("Velmora Entry")->Index(), pasteIndex);
    EXPECT_EQ(cell->Controls().Item("Velmora Last")->Index(), cellControls + 2);
    // Own Toolbar is created only before version 12; Own Popup is expected on both, as its
    // position is a popup one.
    EXPECT_EQ(Bar("Own Toolbar") != nullptr, std::string(version) == "11.0");
    ASSERT_NE(Bar("Own Popup"), nullptr);
    EXPECT_EQ(Bar("Own Popup")->Controls().Count(), 1);

    // Reset removes only what the table added: the built-in Tools menu stays with its own items,
    // Cell returns to its count, and the created popup is deleted.
    ResetCommandBars();
    EXPECT_FALSE(tools->Deleted());
    EXPECT_EQ(tools->Controls().Count(), toolsItems);
    EXPECT_EQ(cell->Controls().Count(), cellControls);
    EXPECT_EQ(Bar("Own Popup"), nullptr);
    TearDown();
  }
}

TEST_F(BarBuilderTest, AnExistingPopupGetsItsMissingChildren) {
  StartHost("11.0");
  WriteRows({
      {0, "Menus"},
      {},
      {1, "&File", {{"ControlType", 10}}},
      {2, "Open"},
      {2, "Close"},
      {0, "End of Menus"},
  });
  // The bar and its popup exist before the call, in other letter case than the table and without
  // the ampersand.
  auto bar = app_->GetCommandBars().Add("Menus");
  auto file = bar->Controls().Add(platform::kControlPopup);
  file->SetCaption("FILE");
  file->Controls().Add()->SetCaption("open");
  // The popup exists already (as "FILE" with "open"): only "Close" is added to it.
  EXPECT_TRUE(bControlExists(bar, "&File"));
  // Rows 5 and 6 hold the children and row 7 is the closing row; Open matches "open" and is
  // skipped, while Close is added.
  ASSERT_TRUE(bAddSubControls(file, gwksCommandBars->Cells(4, 2), 7)) << ErrorLog();
  EXPECT_EQ(Captions(file->Controls()), (std::vector<std::string>{"open", "Close"}));
}

TEST_F(BarBuilderTest, ControlAttributesReachTheControl) {
  StartHost("11.0");
  // The test store holds the face under "imgPEN" and the mask under "MSKpen"; the expected mask
  // below shows the store finding it for the requested "mskPEN".
  system_.resources.Add("imgPEN", "pen-face");
  system_.resources.Add("MSKpen", "pen-mask");
  // Column Z, rows 2 to 4, holds the list named by ListRange "Z2:Z4"; the number 2024 comes out as
  // "2024".
  gwksCommandBars->Cells(2, 26).SetValue(Variant("Monthly"));
  gwksCommandBars->Cells(3, 26).SetValue(Variant("Yearly"));
  gwksCommandBars->Cells(4, 26).SetValue(Variant(2024.0));
  WriteRows({
      {0, "Attributes"},
      {},
      {1, "Macro", {{"OnAction", "DoIt"}}},
      {1, "Other Macro", {{"OnAction", "Other.xlsm!DoIt"}}},
      {1, "Face Number", {{"FaceID", 17}}},
      {1, "Face Resource", {{"FaceID", " imgPEN "}}},
      {1, "Face Upper", {{"FaceID", "IMGPEN"}}},
      {1, "Face On Combo", {{"FaceID", "imgPEN"}, {"ControlType", 4}, {"ListRange", "Z2:Z4"}}},
      {1, "Dropdown No List", {{"ControlType", 3}}},
      {1, "List On Button", {{"ListRange", "Z2:Z4"}}},
      {1, "Styled", {{"ControlStyle", 3}, {"State", -1}, {"Width", 80}, {"Tooltip", "tip"}, {"Tag", "t"}}},
      {1, "Keyed", {{"ShortcutText", "Ctrl+K"}, {"IsEnabled", 0}, {"Parameter", "wksAccounts"}}},
      {1, "&Copy", {{"ControlID", 19}, {"ShortcutText", "ignored"}}},
      {0, "End of Attributes"},
  });
  // Switched off first, so that true after the build can only come from the Keyed shortcut.
  app_->GetCommandBars().SetDisplayKeysInTooltips(false);
  ASSERT_TRUE(bBuildCommandBars()) << ErrorLog();
  auto& controls = Bar("Attributes")->Controls();
  EXPECT_EQ(controls.Item("Macro")->OnAction(), "Addin.xlam!DoIt");
  EXPECT_EQ(controls.Item("Other Macro")->OnAction(), "Other.xlsm!DoIt");
  // A row without OnAction keeps an empty action; only a non-empty name gets the add-in prefix.
  EXPECT_EQ(controls.Item("Keyed")->OnAction(), "");

  struct FaceCase {
    const char* caption;
    int face_id;
    std::string picture;
    std::string mask;
  };
  // A number sets the face ID. " imgPEN " is trimmed and loads both picture and mask, while
  // "IMGPEN" lacks the lowercase prefix and loads nothing.
  for (const FaceCase& c : {FaceCase{"Face Number", 17, "", ""}, FaceCase{"Face Resource", 0, "pen-face", "pen-mask"},
                            FaceCase{"Face Upper", 0, "", ""}}) {
    SCOPED_TRACE(c.caption);
    auto ctl = controls.Item(c.caption);
    EXPECT_EQ(ctl->FaceId(), c.face_id);
    EXPECT_EQ(std::string(ctl->Picture().begin(), ctl->Picture().end()), c.picture);
    EXPECT_EQ(std::string(ctl->Mask().begin(), ctl->Mask().end()), c.mask);
  }
  auto combo = controls.Item("Face On Combo");
  ASSERT_EQ(combo->ListCount(), 3);
  EXPECT_EQ(combo->List(1), "Monthly");
  EXPECT_EQ(combo->List(3), "2024");
  EXPECT_EQ(controls.Item("Dropdown No List")->ListCount(), 0);
  // A ListRange on a button is not read, and the control stays a button.
  EXPECT_EQ(controls.Item("List On Button")->Type(), platform::kControlButton);

  auto styled = controls.Item("Styled");
  EXPECT_EQ(styled->Style(), platform::kButtonIconAndCaption);
  EXPECT_EQ(styled->State(), platform::kButtonDown);
  EXPECT_EQ(styled->Width(), 80);
  EXPECT_EQ(styled->TooltipText(), "tip");
  EXPECT_EQ(styled->Tag(), "t");
  auto keyed = controls.Item("Keyed");
  EXPECT_EQ(keyed->ShortcutText(), "Ctrl+K");
  EXPECT_FALSE(keyed->Enabled());
  EXPECT_EQ(keyed->Parameter(), "wksAccounts");
  EXPECT_TRUE(app_->GetCommandBars().DisplayKeysInTooltips());
  // A ControlID other than the custom one makes a built-in control, which gets no shortcut text
  // from the table.
  auto copy = controls.Item("&Copy");
  EXPECT_TRUE(copy->BuiltIn());
  EXPECT_EQ(copy->ShortcutText(), "");
}

TEST_F(BarBuilderTest, BadRowsFailTheBuildWithALogLine) {
  struct Case {
    const char* label;
    std::vector<Row> rows;
    const char* procedure;
  };
  // Each bad row fails in a different procedure. The Boolean fails in the attribute read, the
  // child under a plain button fails when bAddSubControls adds it, and the unknown built-in ID
  // fails when ctlAddNewControl returns no control to the build loop.
  const std::vector<Case> kCases = {
      {"a Boolean that does not convert",
       {{0, "Bad"}, {}, {1, "One", {{"BeginGroup", "perhaps"}}}, {0, "End of Bad"}},
       "bLoadControlAttributes"},
      {"children under a button",
       {{0, "Bad"}, {}, {1, "Not A Popup"}, {2, "Child"}, {0, "End of Bad"}},
       "bAddSubControls"},
      {"an unknown built-in control",
       {{0, "Bad"}, {}, {1, "Nothing", {{"ControlID", 999999}}}, {0, "End of Bad"}},
       "bBuildCommandBars"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    StartHost("11.0");
    WriteRows(c.rows);
    EXPECT_FALSE(bBuildCommandBars());
    // The log line names module and procedure as "MCommandBars.<procedure>".
    EXPECT_NE(ErrorLog().find(std::string("MCommandBars.") + c.procedure), std::string::npos) << ErrorLog();
    // Each case clears the pending error and tears down before the next one starts.
    ClearPendingError();
    TearDown();
  }
}

// The build leaves no copy pending; it copies nothing itself, so another program's text
// on the clipboard survives the start, while a copy of the host's own ends with its copy
// mode, as the host's clipboard does.
TEST_F(BarBuilderTest, BuildEndsCopyModeAndKeepsAnotherProgramsText) {
  StartHost("11.0");
  WriteRows({{0, "Bar"}, {}, {1, "One"}, {0, "End of Bar"}});
  auto book = platform::Workbook::Create("Book1.xlsx", app_->Limits(), 1);
  app_->AdoptWorkbook(book);
  book->GetWorksheet(1)->Cells(1, 1).SetValue(Variant("copied"));
  // Copying a cell of the host puts the host in copy mode.
  app_->Copy(book->GetWorksheet(1)->Cells(1, 1));
  ASSERT_NE(app_->CutCopyMode(), 0);
  ASSERT_TRUE(bBuildCommandBars());
  // Ending copy mode also takes the copied cell off the host's clipboard.
  EXPECT_EQ(app_->CutCopyMode(), 0);
  EXPECT_FALSE(app_->Clipboard().HasText());

  // Text that another program put on the clipboard is not touched by the build.
  app_->Clipboard().SetTextFromOtherProgram("kept");
  ASSERT_TRUE(bBuildCommandBars());
  EXPECT_EQ(app_->Clipboard().Text().substr(0, 4), "kept");
}

TEST_F(BarBuilderTest, LookupsFollowTheHostsMatchingRules) {
  StartHost("11.0");
  auto bar = app_->GetCommandBars().Add("Lookup Bar");
  // The bar holds one control, at index 1, captioned "&Edit Accounts…".
  bar->Controls().Add()->SetCaption("&Edit Accounts…");
  struct Case {
    const char* label;
    std::string caption;
    bool exists;
  };
  for (const Case& c : {Case{"same", "&Edit Accounts…", true}, Case{"other accelerator", "Edit &Accounts…", true},
                        Case{"case", "EDIT ACCOUNTS…", true}, Case{"different", "Edit Account…", false}}) {
    EXPECT_EQ(bControlExists(bar, c.caption), c.exists) << c.label;
  }
  EXPECT_EQ(lGetBeforeIndex(bar, Variant()), NOT_SET);
  EXPECT_EQ(lGetBeforeIndex(bar, Variant(2.0)), 2);
  // Once trimmed, case-folded and stripped of ampersands, the caption finds the control at index
  // 1.
  EXPECT_EQ(lGetBeforeIndex(bar, Variant(" edit accounts… ")), 1);
  EXPECT_EQ(lGetBeforeIndex(bar, Variant("Missing")), NOT_SET);

  std::shared_ptr<platform::CommandBar> found;
  EXPECT_TRUE(bGetCommandBar("lookup BAR", found));
  EXPECT_EQ(found, bar);
  // "1" is numeric and is read as an index, while "9999" is past the bar count.
  EXPECT_TRUE(bGetCommandBar("1", found));
  EXPECT_EQ(found, app_->GetCommandBars().Item(1));
  EXPECT_FALSE(bGetCommandBar("9999", found));
  EXPECT_FALSE(bGetCommandBar("No Such Bar", found));
}

}  // namespace
}  // namespace velmora
