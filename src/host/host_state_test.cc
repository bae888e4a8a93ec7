// The host's own state as a person meets it on the running add-in with a real book: the
// Ribbon after the last Accounts Book is closed, and the Undo entry after a command that
// registered nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"
#include "platform/values/conversions.h"
#include "platform/values/regional_style.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

class HostStateTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    // The Sheet menu's pictures, as the add-in's resource folder carries them.
    for (const char* name :
         {"IMGSHEET", "IMGSHEETA", "IMGSHEETAD", "IMGSHEETB", "IMGSHEETBD", "IMGSHEETBS", "IMGSHEETD", "IMGSHEETIS"}) {
      System().resources.Add(name, "BM");
    }
  }

  platform::Ribbon& TheRibbon() {
    platform::Ribbon* ribbon = App().GetRibbon();
    EXPECT_NE(ribbon, nullptr);
    return *ribbon;
  }

  // Sets the time range to all of 2026 through the Ribbon, as the user does.
  void SetTimeRange() {
    Ui().ExpectDialog("Set Time Range")
        .Select("cmbFirstPeriod", "2026 Jan")
        .Select("cmbLastPeriod", "2026 Dec")
        .Click("cmdOK");
    platform::GestureResult result = User().ClickRibbonButton("rxTimeRange");
    ASSERT_EQ(result.error, "") << result.Text();
  }

  // Whether opening the menu is refused, which is what a click on it does.
  bool MenuRefused(const std::string& id) {
    try {
      TheRibbon().OpenMenu(id);
      return false;
    } catch (const platform::HostError&) {
      return true;
    }
  }
};

TEST_F(HostStateTest, TheRibbonShowsNoBookMenusOnceTheLastBookIsClosed) {
  NewAccountsBook();
  TheRibbon().Display();
  EXPECT_TRUE(TheRibbon().Control("rxMenuBook").enabled);
  const std::string bound_label = TheRibbon().Control("rxMenuSheet").label;
  EXPECT_EQ(bound_label, "Accounts");

  platform::GestureResult closed = User().Close();
  ASSERT_EQ(closed.error, "") << closed.Text();
  ASSERT_EQ(App().ActiveWorkbook(), nullptr);

  // What the Ribbon shows is what a click does.
  for (const char* id : {"rxMenuBook", "rxMenuSheet"}) {
    SCOPED_TRACE(id);
    const platform::RibbonControlView view = TheRibbon().Control(id);
    EXPECT_FALSE(view.enabled);
    EXPECT_EQ(MenuRefused(id), !view.enabled);
  }
  EXPECT_NE(TheRibbon().Control("rxMenuSheet").label, bound_label);
}

// The host empties its Undo entry whenever the user starts a macro; a command that
// registers nothing of its own leaves nothing to undo rather than an earlier command's
// entry that no longer undoes anything.
TEST_F(HostStateTest, ACommandThatRegistersNothingLeavesNoUndoEntry) {
  NewAccountsBook();
  SetTimeRange();
  ASSERT_NE(App().UndoCaption(), "Can't Undo");

  Ui().ExpectDialog("Set Time Range").Click("cmdCancel");
  platform::GestureResult cancelled = User().ClickRibbonButton("rxTimeRange");
  ASSERT_EQ(cancelled.error, "") << cancelled.Text();
  EXPECT_EQ(App().UndoCaption(), "Can't Undo");

  SetTimeRange();
  ASSERT_NE(App().UndoCaption(), "Can't Undo");
  Ui().ExpectDialog("About Velmora Accounts").Click("cmdOK");
  platform::GestureResult about = User().ClickRibbonButton("rxAbout");
  ASSERT_EQ(about.error, "") << about.Text();
  EXPECT_EQ(App().UndoCaption(), "Can't Undo");
}

// A sheet the user inserts into an Accounts Book (Shift+F11) is the user's own: it has no
// sheet type of the add-in, and the add-in's commands leave it as the user made it:
// Calculate, run with it active, and Add Account, which adds a sheet of its own.
TEST_F(HostStateTest, ASheetTheUserInsertsIsLeftAloneByTheCommands) {
  std::shared_ptr<platform::Workbook> book = NewAccountsBook();
  SetTimeRange();
  std::shared_ptr<platform::Worksheet> accounts = SheetByCodeName(book, "wksAccounts");
  ASSERT_EQ(User().ActivateSheet(accounts->Name()).error, "");
  const int accounts_at = accounts->Index();
  const platform::GestureResult inserted = User().PressKey("+{F11}");
  ASSERT_EQ(inserted.error, "") << inserted.Text();
  std::shared_ptr<platform::Worksheet> mine = App().ActiveSheet();
  EXPECT_EQ(mine->Name(), "Sheet1");
  EXPECT_EQ(mine->Index(), accounts_at);
  EXPECT_EQ(accounts->Index(), accounts_at + 1);
  ASSERT_EQ(User().TypeInto("A1", "My notes").error, "");
  ASSERT_EQ(User().TypeInto("B2", "=1+2").error, "");
  const auto snapshot_of_mine = [&] {
    platform::WorkbookSnapshot all = platform::WorkbookSnapshot::Take(*book);
    std::erase_if(all.sheets, [&](const platform::SheetSnapshot& sheet) { return sheet.name != "Sheet1"; });
    all.names.clear();
    return all;
  };
  const platform::WorkbookSnapshot before = snapshot_of_mine();
  ASSERT_EQ(before.sheets.size(), 1u);

  const platform::GestureResult calculated = User().ClickRibbonButton("rxCalculate");
  ASSERT_EQ(calculated.error, "") << calculated.Text();
  ASSERT_EQ(User().ActivateSheet(accounts->Name()).error, "");
  ASSERT_EQ(User().SelectRange("A5").error, "");
  TheRibbon().OpenMenu("rxMenuSheet");
  Ui().ExpectDialog("Add New Account").SetText("txtName", "Holiday").Focus("txtRelSheet").Click("cmdOK");
  const platform::GestureResult added = User().ClickRibbonButton("rxAddAccount");
  ASSERT_EQ(added.error, "") << added.Text();
  EXPECT_TRUE(book->FindWorksheet("_Holiday"));
  EXPECT_EQ(platform::Differences(before, snapshot_of_mine()), std::vector<std::string>{});
  EXPECT_EQ(mine->GetRange("B2").Value(), platform::Variant(3.0));
}

// The host reads what it shows: a date or amount typed into a table row is read in the
// one regional style, and the row's date cell shows it back in that style.
TEST_F(HostStateTest, TypedDatesAndAmountsFollowTheRegionalSetting) {
  struct Case {
    const char* label;
    const char* locale;
    const char* typed;
    platform::Variant value;  // what the cell holds
    const char* shown;        // what it displays
  };
  const double k3Feb2026 = 46056;
  const double k2Mar2026 = 46083;
  const double k13Feb2026 = 46066;
  const Case kDates[] = {
      {"day first", "en_GB", "03/02/2026", platform::Variant::Date(k3Feb2026), "03/02/2026"},
      {"day first, day above 12", "en_GB", "13/02/2026", platform::Variant::Date(k13Feb2026), "13/02/2026"},
      {"day first, ISO", "en_GB", "2026-03-02", platform::Variant::Date(k2Mar2026), "02/03/2026"},
      {"month first", "en_US", "03/02/2026", platform::Variant::Date(k2Mar2026), "3/2/2026"},
      {"month first, no month 13", "en_US", "13/02/2026", platform::Variant("13/02/2026"), "13/02/2026"},
      {"points, day first", "de_DE", "03.02.2026", platform::Variant::Date(k3Feb2026), "03.02.2026"},
  };
  const Case kAmounts[] = {
      {"pounds with grouping", "en_GB", "£1,234.50", platform::Variant(1234.5), "1,234.50"},
      {"dollars with grouping", "en_US", "$1,234.50", platform::Variant(1234.5), "1,234.50"},
      {"a foreign symbol stays text", "en_GB", "$12.50", platform::Variant("$12.50"), "$12.50"},
      {"euros, comma decimal", "de_DE", "1.234,50 €", platform::Variant(1234.5), "1.234,50"},
      {"negative in parentheses", "en_US", "($5.00)", platform::Variant(-5.0), "-5.00"},
  };
  struct RestoreRegionalSettings {
    platform::RegionalSettings saved = platform::CurrentRegionalSettings();
    ~RestoreRegionalSettings() { platform::SetRegionalSettings(saved); }
  } restore;
  auto book = NewAccountsBook();
  auto adjustments = SheetByCodeName(book, "wksAdjustments");
  ASSERT_TRUE(adjustments);
  ASSERT_EQ(User().ActivateSheet(adjustments->Name()).error, "");
  ASSERT_EQ(User().SelectRange("B6").error, "");
  TheRibbon().OpenMenu("rxMenuSheet");
  Ui().ExpectDialog("Add Adjustments").Click("cmdOK");
  ASSERT_EQ(User().ClickRibbonButton("rxAddAdjustments").error, "");

  auto type = [&](const Case& c, const char* address) {
    SCOPED_TRACE(c.label);
    platform::SetRegionalSettings(*platform::RegionalSettingsForLocale(c.locale));
    platform::GestureResult typed = User().TypeInto(address, c.typed);
    ASSERT_EQ(typed.error, "") << typed.Text();
    EXPECT_EQ(adjustments->GetRange(address).Value(), c.value) << adjustments->GetRange(address).Value().DebugString();
    EXPECT_EQ(adjustments->GetRange(address).Text(), c.shown);
  };
  for (const Case& c : kDates) type(c, "B6");
  for (const Case& c : kAmounts) type(c, "C6");
}

}  // namespace
}  // namespace velmora
