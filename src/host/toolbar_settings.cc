#include "host/toolbar_settings.h"

#include <string>

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "platform/values/conversions.h"

namespace velmora {

namespace {

platform::SettingsStore& Store() {
  if (gSystem.settings == nullptr) Raise(kErrInternal, "No settings store is connected.");
  return *gSystem.settings;
}

// A stored text; a missing key reads as `sDefault` ("" unless given).
platform::Variant Setting(const char* sKey, const char* sDefault = "") {
  return platform::Variant(Store().GetSetting(kSettingsApp, kSettingsSection, sKey, sDefault));
}

void Save(const char* sKey, const std::string& sValue) {
  Store().SaveSetting(kSettingsApp, kSettingsSection, sKey, sValue);
}

}  // namespace

void RestoreToolbarSettings(platform::CommandBar& cbr) {
  try {
    cbr.SetVisible(platform::CBool(Setting("ToolbarVisible", "1")));
    gbToolbarHidden = !cbr.Visible();
    cbr.SetPosition(platform::CLng(Setting("ToolbarPosition")));
    if (cbr.Position() == platform::kBarFloating) {
      cbr.SetLeft(platform::CLng(Setting("ToolbarLeft")));
      cbr.SetTop(platform::CLng(Setting("ToolbarTop")));
      cbr.SetWidth(platform::CLng(Setting("ToolbarWidth")));
      cbr.SetHeight(platform::CLng(Setting("ToolbarHeight")));
    } else {
      cbr.SetRowIndex(platform::CLng(Setting("ToolbarRowIndex")));
      if (cbr.Position() == platform::kBarTop || cbr.Position() == platform::kBarBottom) {
        cbr.SetLeft(platform::CLng(Setting("ToolbarLeft")));
      } else {
        cbr.SetTop(platform::CLng(Setting("ToolbarTop")));
      }
    }
  } catch (...) {
    // A missing key (an empty text is no number) or a value the host refuses ends the
    // restore at that step; what was applied before it stays, and start-up goes on.
  }
}

void SaveToolbarSettings(platform::CommandBar& cbr) {
  Save("ToolbarVisible", cbr.Visible() && !gbToolbarHidden ? "1" : "0");
  Save("ToolbarPosition", std::to_string(cbr.Position()));
  Save("ToolbarLeft", std::to_string(cbr.Left()));
  Save("ToolbarTop", std::to_string(cbr.Top()));
  Save("ToolbarWidth", std::to_string(cbr.Width()));
  Save("ToolbarHeight", std::to_string(cbr.Height()));
  Save("ToolbarRowIndex", std::to_string(cbr.RowIndex()));
}

}  // namespace velmora
