// SystemServices is the one handle through which the application gives the add-in code
// its view of the machine: settings, clock, keyboard, HTTP, program launch, resources, the
// add-in folder and the component version. The services are interfaces; the application
// hands out the real ones (RealSystem, made for the program's ProductIdentity) and a test
// the fakes (FakeSystem), so that no add-in procedure reaches the machine by itself.
//
// SystemServices only points at services it does not own; whoever built it keeps them
// alive. Not thread-safe.
#pragma once

#include <memory>
#include <string>

#include "platform/system/clock.h"
#include "platform/system/http.h"
#include "platform/system/keyboard.h"
#include "platform/system/launcher.h"
#include "platform/system/product_identity.h"
#include "platform/system/resources.h"
#include "platform/system/settings.h"
#include "platform/system/version.h"

namespace platform {

struct SystemServices {
  SettingsStore* settings = nullptr;
  Clock* clock = nullptr;
  Keyboard* keyboard = nullptr;
  HttpClient* http = nullptr;
  Launcher* launcher = nullptr;
  ResourceStore* resources = nullptr;
  std::string addin_folder;  // ends with "/"
  ComponentVersion version = kComponentVersion;
};

// The services of a real run of `product`, configured from the environment: the settings
// file at DefaultSettingsPath(), the system clock, no keyboard events, libcurl sending the
// product's name as its user agent, a launcher that starts programs only when the
// product's PREFIX_ALLOW_LAUNCH=1, resources from DefaultResourceFolder() and the add-in
// folder from DefaultAddinFolder().
class RealSystem {
 public:
  explicit RealSystem(const ProductIdentity& product);
  SystemServices Services();

 private:
  FileSettingsStore settings_;
  SystemClock clock_;
  IdleKeyboard keyboard_;
  CurlHttpClient http_;
  SpawnLauncher launcher_;
  FolderResourceStore resources_;
  std::string addin_folder_;
};

// Fakes for tests, each reachable for scripting and inspection.
struct FakeSystem {
  MemorySettingsStore settings;
  FakeClock clock;
  ScriptedKeyboard keyboard;
  FakeHttpClient http;
  RecordingLauncher launcher;
  MemoryResourceStore resources;
  std::string addin_folder = "/opt/addin/";
  ComponentVersion version = kComponentVersion;

  SystemServices Services();
};

}  // namespace platform
