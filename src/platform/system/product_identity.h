// ProductIdentity is what the host model knows of the program it runs for: the name it
// gives where the machine asks for one (the first line of the settings file, the HTTP
// user agent), the folder of its settings in the user's configuration folder, and the
// prefix of the environment variables that configure a run (PREFIX_ADDIN_FOLDER,
// PREFIX_RESOURCE_FOLDER, PREFIX_ALLOW_LAUNCH, PREFIX_OPENER). The host model has no name
// of its own: the program states its identity once, when it makes its services, and every
// part of the machine's view that must name the program takes it from there.
#pragma once

#include <string>

namespace platform {

struct ProductIdentity {
  std::string name;                // "Example Ledger"
  std::string settings_folder;     // "example": $XDG_CONFIG_HOME/example/settings.ini
  std::string environment_prefix;  // "EXAMPLE_": EXAMPLE_ADDIN_FOLDER, EXAMPLE_ALLOW_LAUNCH, ...

  // The environment variable `what` of this program: "EXAMPLE_" + "ADDIN_FOLDER".
  std::string Variable(const char* what) const { return environment_prefix + what; }
};

}  // namespace platform
