/*
 * Starts other programs with posix_spawnp from an argument vector. SpawnLauncher first checks its
 * LaunchPolicy, then spawns the program and hands the child to a detached thread that reaps it.
 * RecordingLauncher only logs calls for tests. Failures become HostError: 5 for an empty argv, 53
 * when spawning fails. Open turns that error into false.
 */
#include "platform/system/launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fmt/core.h>

#include "platform/system/files.h"
#include "platform/system/settings.h"
#include "platform/values/host_error.h"

extern char** environ;

namespace platform {

pid_t SpawnProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) {
    throw HostError(kErrInvalidProcedureCall, "Invalid procedure call or argument: no program to start");
  }
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  // posix_spawnp takes non-const char pointers. They point into argv, which outlives the call.
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  // The argument list must end with a null pointer.
  pointers.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH when argv[0] holds no "/". It returns the error number instead of
  // setting errno, hence strerror(error). The child gets this process's environment.
  const int error = ::posix_spawnp(&pid, argv[0].c_str(), nullptr, nullptr, pointers.data(), environ);
  if (error != 0) {
    throw HostError(kErrFileNotFound,
                    fmt::format("File not found: cannot start {} ({})", argv[0], std::strerror(error)));
  }
  return pid;
}

namespace {

// Starts the program and lets a helper thread collect its exit, so that no zombie stays.
void SpawnDetached(const std::vector<std::string>& argv) {
  const pid_t pid = SpawnProcess(argv);
  std::thread([pid] {
    int status = 0;
    // waitpid is retried only when a signal interrupted it; any other failure ends the thread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

LaunchPolicy LaunchPolicy::FromEnvironment(const ProductIdentity& product) {
  LaunchPolicy policy;
  const char* allow = std::getenv(product.Variable("ALLOW_LAUNCH").c_str());
  // Only exactly "1" switches launching on; any other value leaves it off.
  policy.enabled = allow != nullptr && std::string_view(allow) == "1";
  // A variable that is set but empty keeps the default opener.
  if (const char* opener = std::getenv(product.Variable("OPENER").c_str()); opener != nullptr && *opener) {
    policy.opener = opener;
  }
  return policy;
}

bool SpawnLauncher::Run(const std::vector<std::string>& argv) {
  // The policy is checked before argv is validated, so an empty argv with launching off gives
  // false, not an error.
  if (!policy_.enabled) return false;
  SpawnDetached(argv);
  return true;
}

bool SpawnLauncher::Open(const std::string& target) {
  if (!policy_.enabled) return false;
  try {
    SpawnDetached({policy_.opener, target});
    return true;
  } catch (const HostError&) {
    return false;  // the shell's open reports failure by its result
  }
}

bool RecordingLauncher::Run(const std::vector<std::string>& argv) {
  // The recorder validates argv before recording, so an empty argv is never logged.
  if (argv.empty() || argv[0].empty()) {
    throw HostError(kErrInvalidProcedureCall, "Invalid procedure call or argument: no program to start");
  }
  // The call is recorded before run_error is raised, so a failed start still appears in calls().
  calls_.push_back({LaunchCall::Kind::Run, argv});
  if (run_error != 0) throw HostError(run_error, fmt::format("File not found: cannot start {}", argv[0]));
  return run_result;
}

bool RecordingLauncher::Open(const std::string& target) {
  calls_.push_back({LaunchCall::Kind::Open, {target}});
  return open_result;
}

}  // namespace platform
