#include "foundation/long_operation.h"

#include <gtest/gtest.h>

#include "foundation/hooks.h"
#include "foundation/test_host.h"

namespace velmora {
namespace {

class LongOperationTest : public HostTest {
 protected:
  // The settings a user might leave the host in before a command.
  void UserSettings(long calculation, long reference_style) {
    app_.calculation = calculation;
    app_.reference_style = reference_style;
    app_.cursor = 2;  // wait
    app_.display_alerts = true;
    app_.enable_events = true;
    app_.enable_cancel_key = xlInterrupt;
  }
};

TEST_F(LongOperationTest, BeginQuietensTheHostAndEndGivesEverySettingBack) {
  UserSettings(xlCalculationManual, xlR1C1);
  app_.screen_updating = true;
  BeginLongOperation(false);
  EXPECT_EQ(app_.cursor, xlDefault);
  EXPECT_FALSE(app_.display_alerts);
  EXPECT_FALSE(app_.enable_events);
  EXPECT_EQ(app_.enable_cancel_key, xlErrorHandler);
  EXPECT_EQ(app_.calculation, xlCalculationManual);
  EXPECT_FALSE(gbReady);
  EXPECT_TRUE(app_.screen_updating) << "screen updating is the callers' business";

  app_.reference_style = xlA1;  // a command may switch it
  app_.screen_updating = false;
  app_.status_bar = platform::Variant("Working...");
  BeginLongOperation(false);  // nested: must not overwrite the saved mode
  EndLongOperation(false, false);
  EXPECT_EQ(app_.calculation, xlCalculationManual) << "the user's manual mode comes back";
  EXPECT_EQ(app_.status_bar, platform::Variant(false));
  EXPECT_TRUE(app_.screen_updating);
  EXPECT_TRUE(app_.display_alerts);
  EXPECT_TRUE(app_.enable_events);
  EXPECT_EQ(app_.enable_cancel_key, xlInterrupt);
  EXPECT_TRUE(gbReady);
}

TEST_F(LongOperationTest, NestedFramesRestoreTheSavedModeOnceThenAutomatic) {
  struct Case {
    const char* label;
    long user_mode;
    long after_first_end;
    long after_second_end;
  };
  const Case kCases[] = {
      {"user automatic", xlCalculationAutomatic, xlCalculationAutomatic, xlCalculationAutomatic},
      {"user manual", xlCalculationManual, xlCalculationManual, xlCalculationAutomatic},
  };
  for (const auto& c : kCases) {
    ResetLongOperationFrame();
    UserSettings(c.user_mode, xlA1);
    BeginLongOperation(false);
    BeginLongOperation(false);
    EXPECT_EQ(app_.calculation, xlCalculationManual) << c.label;
    EndLongOperation(false, false);
    EXPECT_EQ(app_.calculation, c.after_first_end) << c.label;
    EndLongOperation(false, false);
    EXPECT_EQ(app_.calculation, c.after_second_end) << c.label;
  }
}

TEST_F(LongOperationTest, KeptCalculationIsNeverTouched) {
  UserSettings(xlCalculationManual, xlA1);
  BeginLongOperation(true);
  app_.calculation = 2;  // semiautomatic, set by someone inside
  EndLongOperation(true, false);
  EXPECT_EQ(app_.calculation, 2);
}

TEST_F(LongOperationTest, ReferenceStyleComesBackAsSavedOrA1) {
  struct Case {
    const char* label;
    bool begin;
    long style_at_begin;
    long expected;
  };
  const Case kCases[] = {
      {"R1C1 saved", true, xlR1C1, xlR1C1},
      {"A1 saved", true, xlA1, xlA1},
      {"start-up: nothing saved", false, xlR1C1, xlA1},
      {"unknown value saved", true, 7, xlA1},
  };
  for (const auto& c : kCases) {
    ResetLongOperationFrame();
    app_.reference_style = c.style_at_begin;
    if (c.begin) BeginLongOperation(true);
    app_.reference_style = c.style_at_begin == xlA1 ? xlR1C1 : xlA1;  // switched inside
    EndLongOperation(true, false);
    EXPECT_EQ(app_.reference_style, c.expected) << c.label;
  }
}

TEST_F(LongOperationTest, StartUpEndLeavesCalculationAlone) {
  app_.calculation = xlCalculationManual;
  EndLongOperation(true, false);
  EXPECT_EQ(app_.calculation, xlCalculationManual);
}

TEST_F(LongOperationTest, KeepScreenOffLeavesScreenAsTheCommandLeftIt) {
  BeginLongOperation(false);
  bool saved = false;
  DisableScreenUpdating(saved);
  EXPECT_TRUE(saved);
  EndLongOperation(false, true);
  EXPECT_FALSE(app_.screen_updating);
  RestoreScreenUpdating(saved);
  EXPECT_TRUE(app_.screen_updating);
}

TEST_F(LongOperationTest, EscPressedAtTheEndDoesNotReachTheHost) {
  system_.keyboard.QueueKey(platform::kVirtualKeyEscape);
  BeginLongOperation(false);
  EndLongOperation(false, false);
  EXPECT_EQ(system_.keyboard.PendingKeys(), 0u);
}

TEST_F(LongOperationTest, CommandStatesAreRefreshedOnlyForACellSelection) {
  int refreshes = 0;
  gHooks.UpdateControlsForSelection = [&] { ++refreshes; };
  EndLongOperation(false, false);
  app_.shape_selected = true;
  EndLongOperation(false, false);
  gHooks.UpdateControlsForSelection = nullptr;
  EXPECT_EQ(refreshes, 1);
}

TEST_F(LongOperationTest, EndCompletesEveryStepWhenOneFails) {
  gHooks.UpdateControlsForSelection = [] { throw AccountsError(91, "Object variable not set"); };
  BeginLongOperation(false);
  EndLongOperation(false, false);
  gHooks.UpdateControlsForSelection = nullptr;
  EXPECT_TRUE(app_.display_alerts);
  EXPECT_TRUE(app_.enable_events);
  EXPECT_TRUE(gbReady);
}

}  // namespace
}  // namespace velmora
