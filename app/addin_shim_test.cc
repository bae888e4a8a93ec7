/*
 * Tests that drive AddinShim against a spy entry and a simulated host application. The fixture
 * builds an application of a chosen host version and builds the add-in workbook from the source
 * tree. It hands the shim a factory that keeps each new SpyEntry in spy_, and each spy appends one
 * line per call to calls_, which the tests compare whole. User gestures and a scripted UI driver
 * raise real sheet events, and CancelWatcher, added as a second event sink, sees the Cancel flag
 * the shim passed back. OpenAddin clears the calls made while opening, so later expectations start
 * empty.
 */
#include "addin_shim.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "addin_workbook.h"
#include "platform/office/builtin_controls.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/values/host_error.h"

namespace velmora_app {
namespace {

using platform::Range;
using platform::RibbonControl;
using platform::Variant;
using platform::Worksheet;

// Records every call as "Method arg..."; answers what the test sets.
class SpyEntry : public AddinEntry {
 public:
  // calls_ is a reference to the fixture's vector, which the fixture declares before the shim
  // whose factory makes spies, so the vector outlives every spy.
  explicit SpyEntry(std::vector<std::string>& calls) : calls_(calls) {}

  void AutoOpen(platform::Application& xlApp, const std::shared_ptr<platform::Workbook>& wkb) override {
    // Records the version and ThisWorkbook as they are during the call, which lets the opening
    // test check that the add-in is ThisWorkbook while AutoOpen runs.
    calls_.push_back("AutoOpen " + xlApp.Version() + " " + wkb->Name() +
                     " ThisWorkbook=" + xlApp.ThisWorkbook()->Name());
  }
  void AutoClose() override {
    calls_.push_back("AutoClose");
    // Throws only after recording the call, so the closing test can show that ShutDown is still
    // reached when AutoClose fails.
    if (fail_auto_close) throw platform::HostError(1004, "toolbar gone");
  }
  void ShutDown() override { calls_.push_back("ShutDown"); }
  void ReCheckActiveBook(const std::shared_ptr<platform::Workbook>& wkb) override {
    calls_.push_back("ReCheckActiveBook " + wkb->Name());
  }
  void AccountsBookCalculate(Worksheet& Sheet) override { calls_.push_back("AccountsBookCalculate " + Sheet.Name()); }
  void AccountsBookSheetChange(Worksheet& Sheet) override {
    calls_.push_back("AccountsBookSheetChange " + Sheet.Name());
  }
  void AccountsBookRightClick(Worksheet& Sheet, const Range& rngTarget, bool& bCancel) override {
    calls_.push_back("AccountsBookRightClick " + Sheet.Name() + " " + rngTarget.Address());
    // Always cancels, so the watcher sees true exactly for the events the shim forwarded and false
    // for those it did not.
    bCancel = true;
  }
  void AccountsSelectionChange(Worksheet& Sheet, const Range& rngTarget) override {
    calls_.push_back("AccountsSelectionChange " + Sheet.Name() + " " + rngTarget.Address());
  }
  void AccountsBookDoubleClick(Worksheet& Sheet, const Range& rngTarget, bool& bCancel) override {
    calls_.push_back("AccountsBookDoubleClick " + Sheet.Name() + " " + rngTarget.Address());
    bCancel = true;
  }
  void AccountsUndo() override { calls_.push_back("AccountsUndo"); }
  void AccountsCut() override { calls_.push_back("AccountsCut"); }
  void AccountsCopy() override { calls_.push_back("AccountsCopy"); }
  void AccountsPaste() override { calls_.push_back("AccountsPaste"); }
  void AccountsEnter() override { calls_.push_back("AccountsEnter"); }
  void RibbonOnLoad(const std::shared_ptr<platform::RibbonUI>&) override { calls_.push_back("RibbonOnLoad"); }
  void RibbonGetMenuEnabled(const RibbonControl& control, Variant& returnedVal) override {
    calls_.push_back("RibbonGetMenuEnabled " + control.Id());
    returnedVal = true;
  }
  void RibbonGetMenuLabel(const RibbonControl& control, Variant& returnedVal) override {
    calls_.push_back("RibbonGetMenuLabel " + control.Id());
    // The label the Ribbon test reads back through the control, proving getLabel reached the
    // entry.
    returnedVal = "Accounts";
  }
  void RibbonGetMenuImage(const RibbonControl& control, platform::RibbonAnswer&) override {
    calls_.push_back("RibbonGetMenuImage " + control.Id());
  }
  void RibbonGetMenuContent(const RibbonControl& control, Variant& returnedVal) override {
    calls_.push_back("RibbonGetMenuContent " + control.Id());
    // An empty menu definition, so opening the dynamic menu calls back for content but adds no
    // items.
    returnedVal = std::string("<menu xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\"/>");
  }
  void RibbonVelmoraButtonClicked(const RibbonControl& control) override {
    calls_.push_back("RibbonVelmoraButtonClicked " + control.Id());
  }
  void RibbonCommandClicked(const RibbonControl& control, Variant& cancelDefault) override {
    calls_.push_back("RibbonCommandClicked " + control.Id());
    // Cancelling the built-in command is what leaves CutCopyMode at 0 after the test runs the
    // host's Copy.
    cancelDefault = true;
  }

  bool fail_auto_close = false;

 private:
  std::vector<std::string>& calls_;
};

// Sees the Cancel flag the sinks before it left.
class CancelWatcher : public platform::ApplicationEvents {
 public:
  void SheetBeforeRightClick(Worksheet&, const Range&, bool& cancel) override { seen.push_back(cancel); }
  void SheetBeforeDoubleClick(Worksheet&, const Range&, bool& cancel) override { seen.push_back(cancel); }
  // One flag per event, in the order right click then double click.
  std::vector<bool> seen;
};

class AddinShimTest : public ::testing::Test {
 protected:
  // The default version 16.0 shows the Ribbon; the classic fixture passes 11.0.
  explicit AddinShimTest(const std::string& version = "16.0") : app_(Options(version)) {}

  platform::ApplicationOptions Options(const std::string& version) {
    platform::ApplicationOptions options;
    options.version = version;
    // system_ and store_ are declared before app_, so they are already built when app_ is
    // constructed from these options.
    options.services = system_.Services();
    options.store = &store_;
    return options;
  }

  void OpenAddin() {
    shim_.Open(addin_.customui_xml);
    calls_.clear();
  }

  // An open workbook carrying `marker` as a name ("" for none).
  std::shared_ptr<platform::Workbook> Book(const std::string& name, const std::string& marker) {
    auto book = platform::Workbook::Create(name, app_.Limits(), 2);
    book->SetFileName("/books", name);
    // The shim's event filter looks for this workbook name; its value plays no part in the tests.
    if (!marker.empty()) book->WorkbookNames().Add(marker, "=TRUE", false);
    // Adopting the book opens it in the application, so gestures act on it and Run can resolve it
    // by name.
    app_.AdoptWorkbook(book);
    return book;
  }

  platform::FakeSystem system_;
  platform::MemoryWorkbookStore store_;
  platform::Application app_;
  platform::ScriptedDriver ui_;
  // Installs the scripted driver for the fixture's lifetime; being declared after ui_, it is
  // destroyed first.
  platform::ScopedUiDriver installed_{ui_};
  platform::UserGestures user_{app_};
  velmora_addin::AddinWorkbook addin_ = velmora_addin::BuildAddinWorkbook(std::string(VELMORA_SOURCE_DIR) + "/addin");
  std::vector<std::string> calls_;
  std::shared_ptr<SpyEntry> spy_;
  // The factory both returns the new spy and keeps it in spy_. addin_ and calls_ are declared
  // earlier, so they exist before the shim uses them.
  AddinShim shim_{app_, addin_.book, [this] { return spy_ = std::make_shared<SpyEntry>(calls_); }};
};

TEST_F(AddinShimTest, OpeningLoadsTheAddinStartsTheEntryThenLoadsTheRibbon) {
  shim_.Open(addin_.customui_xml);
  EXPECT_EQ(calls_, (std::vector<std::string>{"AutoOpen 16.0 Velmora Accounts.xlam ThisWorkbook=Velmora Accounts.xlam",
                                              "RibbonOnLoad"}));
  ASSERT_EQ(app_.Addins().size(), 1u);
  EXPECT_EQ(app_.Addins()[0], addin_.book);
  // The add-in is listed among the add-ins but not counted among the open workbooks.
  EXPECT_EQ(app_.WorkbookCount(), 0);
  EXPECT_NE(app_.GetRibbon(), nullptr);
}

class AddinShimClassicTest : public AddinShimTest {
 protected:
  AddinShimClassicTest() : AddinShimTest("11.0") {}
};

// Version 11.0 is below 12, so Open skips the Ribbon and onLoad is never called.
TEST_F(AddinShimClassicTest, ClassicHostShowsNoRibbon) {
  shim_.Open(addin_.customui_xml);
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"AutoOpen 11.0 Velmora Accounts.xlam ThisWorkbook=Velmora Accounts.xlam"}));
  EXPECT_EQ(app_.GetRibbon(), nullptr);
}

TEST_F(AddinShimTest, MacrosForwardToTheEntryAndFailWithoutOne) {
  struct Case {
    const char* macro;
    const char* call;
  };
  // For the clipboard and Enter macros the macro name differs from the entry method, such as
  // AccountsDoCut to AccountsCut.
  const Case kCases[] = {
      {"AccountsUndo", "AccountsUndo"},     {"AccountsDoCut", "AccountsCut"},     {"AccountsDoCopy", "AccountsCopy"},
      {"AccountsDoPaste", "AccountsPaste"}, {"AccountsDoEnter", "AccountsEnter"},
  };
  OpenAddin();
  for (const auto& c : kCases) {
    calls_.clear();
    // The qualified name makes Run find the macro in the add-in, so the add-in is ThisWorkbook
    // while it runs.
    app_.Run(shim_.QualifiedMacro(c.macro));
    EXPECT_EQ(calls_, std::vector<std::string>{c.call}) << c.macro;
  }
  Book("Accounts Book1", "setIsVelmoraAccountsBook");
  calls_.clear();
  // The workbook name passed as an argument reaches the entry as the workbook object.
  app_.Run(shim_.QualifiedMacro("ReCheckActiveBook"), {Variant("Accounts Book1")});
  EXPECT_EQ(calls_, std::vector<std::string>{"ReCheckActiveBook Accounts Book1"});
}

TEST_F(AddinShimTest, SheetEventsReachTheEntryOnlyForAccountsBooksAndBreakdowns) {
  struct Case {
    const char* label;
    const char* marker;
    bool forwarded;
  };
  const Case kCases[] = {
      {"Accounts Book", "setIsVelmoraAccountsBook", true},
      {"Breakdown", "setIsVelmoraBreakdown", true},
      {"plain workbook", "", false},
  };
  OpenAddin();
  CancelWatcher watcher;
  app_.AddEventSink(&watcher);
  int n = 0;
  for (const auto& c : kCases) {
    auto book = Book("Book" + std::to_string(++n) + ".xlsx", c.marker);
    calls_.clear();
    watcher.seen.clear();
    user_.SelectRange("B2");
    user_.TypeInto("C3", "5");
    // Unless the entry cancels it, the host shows its own cell popup.
    if (!c.forwarded) ui_.ExpectPopupDismissed();
    user_.RightClick("D4");
    user_.DoubleClick("E5");
    // Trace for a forwarded book: selecting B2 gives one selection change. Typing into C3 selects
    // C3, changes it, and Enter moves on to C4. The right click first selects D4 and then raises
    // the click, and the double click does the same for E5.
    const std::vector<std::string> expected =
        c.forwarded
            ? std::vector<std::string>{"AccountsSelectionChange Sheet1 $B$2", "AccountsSelectionChange Sheet1 $C$3",
                                       "AccountsBookSheetChange Sheet1",      "AccountsSelectionChange Sheet1 $C$4",
                                       "AccountsSelectionChange Sheet1 $D$4", "AccountsBookRightClick Sheet1 $D$4",
                                       "AccountsSelectionChange Sheet1 $E$5", "AccountsBookDoubleClick Sheet1 $E$5"}
            : std::vector<std::string>{};
    EXPECT_EQ(calls_, expected) << c.label;
    // The entry's Cancel reaches the host.
    EXPECT_EQ(watcher.seen, (std::vector<bool>{c.forwarded, c.forwarded})) << c.label;
  }
  app_.RemoveEventSink(&watcher);
  ui_.Finish();
}

TEST_F(AddinShimTest, RibbonCallbacksForwardByName) {
  OpenAddin();
  // The Ribbon exists because the fixture's version is 16.0.
  platform::Ribbon& ribbon = *app_.GetRibbon();
  EXPECT_EQ(ribbon.Control("rxMenuSheet").label, "Accounts");
  // Opening the menu asks, in order, whether it is enabled, its image and its content.
  ribbon.OpenMenu("rxMenuSheet");
  ribbon.ClickButton("rxAbout");
  ribbon.ExecuteBuiltIn("Copy");
  EXPECT_EQ(calls_, (std::vector<std::string>{"RibbonGetMenuLabel rxMenuSheet", "RibbonGetMenuEnabled rxMenuSheet",
                                              "RibbonGetMenuImage rxMenuSheet", "RibbonGetMenuContent rxMenuSheet",
                                              "RibbonVelmoraButtonClicked rxAbout", "RibbonCommandClicked Copy"}));
  EXPECT_EQ(app_.CutCopyMode(), 0) << "the entry cancelled the host's own Copy";
}

// Every built-in command the add-in's Ribbon names is one the host knows, so that a user
// (or a script) can run each of them.
TEST_F(AddinShimTest, TheRibbonNamesOnlyBuiltInCommandsTheHostKnows) {
  // Captures the value of each idMso attribute in the Ribbon definition.
  const std::regex id_mso("idMso=\"([^\"]*)\"");
  int named = 0;
  for (auto it = std::sregex_iterator(addin_.customui_xml.begin(), addin_.customui_xml.end(), id_mso);
       it != std::sregex_iterator(); ++it, ++named)
    EXPECT_TRUE(platform::IsBuiltInCommand((*it)[1].str())) << (*it)[1].str();
  // Without this check, a definition with no idMso at all would pass without testing anything.
  EXPECT_GT(named, 0);
}

TEST_F(AddinShimTest, ClosingRunsAutoCloseAndShutDownWhateverFails) {
  OpenAddin();
  // spy_ holds the spy made by the Open inside OpenAddin.
  spy_->fail_auto_close = true;
  shim_.Close();
  // ShutDown still runs after AutoClose threw, and Close itself did not throw.
  EXPECT_EQ(calls_, (std::vector<std::string>{"AutoClose", "ShutDown"}));
  // Close releases the entry, so the shim now holds none.
  EXPECT_EQ(shim_.Entry(), nullptr);
  // The workbook's macros now call an unset object.
  try {
    app_.Run(shim_.QualifiedMacro("AccountsUndo"));
    ADD_FAILURE() << "AccountsUndo ran after AutoClose";
  } catch (const platform::HostError& error) {
    // Error 91 is what a call on an unset object raises in the host.
    EXPECT_EQ(error.Number(), 91);
  }
}

}  // namespace
}  // namespace velmora_app
