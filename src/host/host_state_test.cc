// The host's own state as a person meets it on the running add-in with a real book: the
// Ribbon after the last Accounts Book is closed, and the Undo entry after a command that
// registered nothing.
#include <gtest/gtest.h>

#include <string>

#include "foundation/globals.h"
#include "platform/forms/ui_driver.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

class HostStateTest : public SubsystemTest {
 protected:
  void SetUp() override {
    SubsystemTest::SetUp();
    // The Sheet menu's pictures, as the add-in's resource folder carries them.
    for (const char* name : {"IMGSHEET", "IMGSHEETA", "IMGSHEETAD", "IMGSHEETB", "IMGSHEETBD", "IMGSHEETBS",
                             "IMGSHEETD", "IMGSHEETIS"}) {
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

}  // namespace
}  // namespace velmora
