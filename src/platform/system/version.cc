#include "platform/system/version.h"

#include <fmt/core.h>

namespace platform {

std::string VersionText(const ComponentVersion& version) {
  return fmt::format("{}.{}.{}", version.major, version.minor, version.revision);
}

}  // namespace platform
