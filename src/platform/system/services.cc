/*
 * Builds the SystemServices handle either from RealSystem, whose services are configured from a
 * ProductIdentity, or from FakeSystem's test fakes. Services() points into the object's own
 * members, so the handle must not outlive that object.
 */
#include "platform/system/services.h"

#include "platform/system/files.h"

namespace platform {

namespace {

HttpOptions OptionsFor(const ProductIdentity& product) {
  HttpOptions options;
  options.user_agent = product.name;
  return options;
}

}  // namespace

RealSystem::RealSystem(const ProductIdentity& product)
    : settings_(DefaultSettingsPath(product), product.name),
      http_(OptionsFor(product)),
      launcher_(LaunchPolicy::FromEnvironment(product)),
      resources_(DefaultResourceFolder(product)),
      addin_folder_(DefaultAddinFolder(product)) {}

SystemServices RealSystem::Services() {
  return {&settings_, &clock_, &keyboard_, &http_, &launcher_, &resources_, addin_folder_, kComponentVersion};
}

SystemServices FakeSystem::Services() {
  // The fake's folder gets its trailing slash here, so a test may set it with or without one; its
  // version field lets a test change the version.
  return {&settings, &clock, &keyboard, &http, &launcher, &resources, WithTrailingSlash(addin_folder), version};
}

}  // namespace platform
