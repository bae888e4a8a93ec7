// The add-in component's version: major, minor and revision numbers, set here and nowhere
// else. It appears in the error log, in the About box and in the version stamp of a new
// book, and the update check compares its major and minor numbers with the published one.
#pragma once

#include <string>

namespace platform {

struct ComponentVersion {
  int major;
  int minor;
  int revision;
};

inline constexpr ComponentVersion kComponentVersion{1, 0, 0};

// "major.minor.revision", for example "1.0.0".
std::string VersionText(const ComponentVersion& version = kComponentVersion);

}  // namespace platform
