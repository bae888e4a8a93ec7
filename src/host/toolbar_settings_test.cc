/*
 * Exercises RestoreToolbarSettings and SaveToolbarSettings against a fake settings store and a bar
 * added to a host application reporting version 11.0. SetUp swaps gSystem for the fake system's
 * services and TearDown puts the saved ones back. Both reset gbToolbarHidden, the flag that
 * Restore sets and Save reads. The restore test rebuilds the bar and the stored section for each
 * case, then compares each property either to a wanted value or to what the new bar had before.
 * The save test checks all seven stored keys, then restores them into a second bar to show the
 * values come back.
 */
#include "host/toolbar_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "foundation/globals.h"
#include "platform/app/application.h"
#include "platform/system/services.h"

namespace velmora {
namespace {

class ToolbarSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real services are kept so TearDown can reinstall them; otherwise later tests would keep
    // reading and writing this fixture's fake store.
    saved_system_ = gSystem;
    gSystem = system_.Services();
    app_ = [] {
      platform::ApplicationOptions options;
      options.version = "11.0";
      return std::make_unique<platform::Application>(options);
    }();
    bar_ = app_->GetCommandBars().Add(kBarName, platform::kBarTop, false, true);
    // The bar starts hidden so that a restore which shows it can be seen; the first-start case
    // expects it visible.
    bar_->SetVisible(false);
    gbToolbarHidden = false;
  }
  void TearDown() override {
    gSystem = saved_system_;
    gbToolbarHidden = false;
  }

  void Store(const std::map<std::string, std::string>& values) {
    // Writes under the same application and section as kSettingsApp and kSettingsSection, which
    // the code under test reads.
    for (const auto& [key, value] : values) system_.settings.SaveSetting("Velmora", "Velmora Accounts", key, value);
  }
  std::string Stored(const std::string& key) {
    // The "<missing>" default tells an absent key apart from one stored with an empty value.
    return system_.settings.GetSetting("Velmora", "Velmora Accounts", key, "<missing>");
  }

  static constexpr const char* kBarName = "Velmora Accounts";
  platform::FakeSystem system_;
  std::unique_ptr<platform::Application> app_;
  std::shared_ptr<platform::CommandBar> bar_;

 private:
  platform::SystemServices saved_system_;
};

TEST_F(ToolbarSettingsTest, RestoreAppliesWhatIsStoredAndStopsQuietlyAtTheFirstMissingKey) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> stored;
    bool visible;
    int position;
    int left, top, width, row_index;
  };
  // kKeep: the property keeps what the host gave the new bar.
  constexpr int kKeep = -1;
  // w is kKeep under another name, used in the width column; only the floating case expects a
  // width.
  constexpr int w = kKeep;
  // Floating applies left, top and width. Docked at the top applies row index and left but not
  // top. Docked at the left applies row index and top but not left. Height is stored in the
  // floating case but not checked.
  const std::vector<Case> kCases = {
      {"first start", {}, true, platform::kBarTop, kKeep, kKeep, w, kKeep},
      {"hidden by the user", {{"ToolbarVisible", "0"}}, false, platform::kBarTop, kKeep, kKeep, w, kKeep},
      {"position only",
       {{"ToolbarVisible", "1"}, {"ToolbarPosition", "3"}},
       true,
       platform::kBarBottom,
       kKeep,
       kKeep,
       w,
       kKeep},
      {"floating",
       {{"ToolbarPosition", "4"},
        {"ToolbarLeft", "40"},
        {"ToolbarTop", "50"},
        {"ToolbarWidth", "300"},
        {"ToolbarHeight", "60"}},
       true,
       platform::kBarFloating,
       40,
       50,
       300,
       kKeep},
      {"docked at the top: row, then left",
       {{"ToolbarPosition", "1"}, {"ToolbarRowIndex", "2"}, {"ToolbarLeft", "70"}, {"ToolbarTop", "90"}},
       true,
       platform::kBarTop,
       70,
       kKeep,
       w,
       2},
      {"docked at the left: row, then top",
       {{"ToolbarPosition", "0"}, {"ToolbarRowIndex", "3"}, {"ToolbarLeft", "70"}, {"ToolbarTop", "90"}},
       true,
       platform::kBarLeft,
       kKeep,
       90,
       w,
       3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty section and a freshly added bar, so neither settings nor
    // geometry carry over from the previous case.
    system_.settings.DeleteSection("Velmora", "Velmora Accounts");
    bar_->Delete();
    bar_ = app_->GetCommandBars().Add(kBarName, platform::kBarTop, false, true);
    Store(c.stored);
    // Maps kKeep to the value recorded before the restore. In the floating case, a wanted left of
    // 40 expects 40, while the row index (kKeep) expects whatever RowIndex() returned at 132.
    auto expected = [](int wanted, int before) { return wanted == kKeep ? before : wanted; };
    const int left = bar_->Left(), top = bar_->Top(), width = bar_->Width(), row_index = bar_->RowIndex();

    RestoreToolbarSettings(*bar_);
    EXPECT_EQ(bar_->Visible(), c.visible);
    // The flag mirrors a restored hidden state: false visibility sets it, and visible leaves it
    // false.
    EXPECT_EQ(gbToolbarHidden, !c.visible);
    EXPECT_EQ(bar_->Position(), c.position);
    EXPECT_EQ(bar_->Left(), expected(c.left, left));
    EXPECT_EQ(bar_->Top(), expected(c.top, top));
    EXPECT_EQ(bar_->Width(), expected(c.width, width));
    EXPECT_EQ(bar_->RowIndex(), expected(c.row_index, row_index));
  }
}

TEST_F(ToolbarSettingsTest, RestoreSurvivesValuesTheHostRefuses) {
  Store({{"ToolbarPosition", "5"}, {"ToolbarRowIndex", "2"}});  // no toolbar can become a popup
  const int row_index = bar_->RowIndex();
  // Position 5 is refused by the host, yet the call must not throw. The bar stays visible at the
  // top, and the stored row index is not applied either.
  EXPECT_NO_THROW(RestoreToolbarSettings(*bar_));
  EXPECT_TRUE(bar_->Visible());
  EXPECT_EQ(bar_->Position(), platform::kBarTop);
  EXPECT_EQ(bar_->RowIndex(), row_index);
}

TEST_F(ToolbarSettingsTest, SaveWritesAllSevenKeysAndKeepsAUserHiddenToolbarHidden) {
  // The geometry is set once; the loop below varies only the visibility and the user-hidden flag.
  bar_->SetPosition(platform::kBarFloating);
  bar_->SetLeft(12);
  bar_->SetTop(34);
  bar_->SetWidth(256);
  bar_->SetHeight(48);
  bar_->SetRowIndex(2);
  struct Case {
    bool visible;
    bool hidden_by_user;
    const char* stored;
  };
  // A bar that is visible but flagged as hidden by the user is stored as "0", like a bar that is
  // not visible. Only visible and not flagged gives "1".
  for (const Case& c : {Case{true, false, "1"}, Case{true, true, "0"}, Case{false, false, "0"}}) {
    SCOPED_TRACE(std::string("visible ") + (c.visible ? "1" : "0") + ", hidden " + (c.hidden_by_user ? "1" : "0"));
    bar_->SetVisible(c.visible);
    gbToolbarHidden = c.hidden_by_user;
    SaveToolbarSettings(*bar_);
    EXPECT_EQ(Stored("ToolbarVisible"), c.stored);
  }
  EXPECT_EQ(Stored("ToolbarPosition"), "4");
  EXPECT_EQ(Stored("ToolbarLeft"), "12");
  EXPECT_EQ(Stored("ToolbarTop"), "34");
  EXPECT_EQ(Stored("ToolbarWidth"), "256");
  EXPECT_EQ(Stored("ToolbarHeight"), "48");
  EXPECT_EQ(Stored("ToolbarRowIndex"), "2");
  // Exactly seven keys are written to the section, and no others.
  EXPECT_EQ(system_.settings.GetAllSettings("Velmora", "Velmora Accounts").size(), 7u);

  // What was saved comes back at the next start.
  auto next = app_->GetCommandBars().Add("Next Run", platform::kBarTop, false, true);
  // The flag is cleared so that 186 shows the restore set it from the "0" saved by the last loop
  // case.
  gbToolbarHidden = false;
  RestoreToolbarSettings(*next);
  EXPECT_FALSE(next->Visible());
  EXPECT_TRUE(gbToolbarHidden);
  EXPECT_EQ(next->Position(), platform::kBarFloating);
  // The width comes back because the saved position is floating.
  EXPECT_EQ(next->Width(), 256);
}

TEST_F(ToolbarSettingsTest, SaveOfADeletedBarFailsToItsCaller) {
  bar_->Delete();
  // Unlike the restore, a save whose property reads fail passes the failure on to the caller.
  EXPECT_ANY_THROW(SaveToolbarSettings(*bar_));
}

}  // namespace
}  // namespace velmora
