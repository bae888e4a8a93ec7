#include "platform/system/services.h"

#include "platform/system/files.h"

namespace platform {

RealSystem::RealSystem()
    : settings_(DefaultSettingsPath()),
      launcher_(LaunchPolicy::FromEnvironment()),
      resources_(DefaultResourceFolder()),
      addin_folder_(DefaultAddinFolder()) {}

SystemServices RealSystem::Services() {
  return {&settings_, &clock_, &keyboard_, &http_, &launcher_, &resources_, addin_folder_, kComponentVersion};
}

SystemServices FakeSystem::Services() {
  return {&settings, &clock, &keyboard, &http, &launcher, &resources, WithTrailingSlash(addin_folder), version};
}

}  // namespace platform
