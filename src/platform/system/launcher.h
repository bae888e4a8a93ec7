// Starting other programs: running a program with arguments (the run time's Shell, which
// does not wait) and opening a document or URL with the desktop's handler (the shell's
// "open" verb). A call is an argument vector, never a command line: an argument with blanks
// in it reaches the program as one argument, and nothing is interpreted by a shell.
//
// SpawnLauncher starts programs only when the user's configuration allows it (LaunchPolicy;
// off unless the product's PREFIX_ALLOW_LAUNCH=1), so that tests and unattended runs start
// nothing. Opening uses xdg-open or the viewer PREFIX_OPENER names. RecordingLauncher only
// records the calls. Not thread-safe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/system/product_identity.h"

namespace platform {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Starts argv[0] (looked up in PATH when it holds no "/") with the other elements as its
  // arguments, without waiting. False, starting nothing, when launching is switched off;
  // HostError 53 "File not found" when the program cannot be started, 5 for an empty argv.
  virtual bool Run(const std::vector<std::string>& argv) = 0;
  // Opens a document, a folder or a URL ("mailto:" included) with the desktop's handler.
  // False when launching is switched off or the handler cannot be started; the shell's
  // open reports failure by its result, never by an error.
  virtual bool Open(const std::string& target) = 0;
};

struct LaunchPolicy {
  bool enabled = false;
  std::string opener = "xdg-open";  // the program that opens documents and URLs

  // The product's PREFIX_ALLOW_LAUNCH=1 switches launching on; PREFIX_OPENER replaces the
  // opener.
  static LaunchPolicy FromEnvironment(const ProductIdentity& product);
};

class SpawnLauncher : public Launcher {
 public:
  explicit SpawnLauncher(LaunchPolicy policy) : policy_(std::move(policy)) {}
  bool Run(const std::vector<std::string>& argv) override;
  bool Open(const std::string& target) override;

 private:
  LaunchPolicy policy_;
};

struct LaunchCall {
  enum class Kind { Run, Open };
  Kind kind;
  std::vector<std::string> argv;  // Open: the target as the only element

  bool operator==(const LaunchCall&) const = default;
};

// Records every call and starts nothing. The results are what a test sets.
class RecordingLauncher : public Launcher {
 public:
  bool Run(const std::vector<std::string>& argv) override;
  bool Open(const std::string& target) override;

  const std::vector<LaunchCall>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }

  bool run_result = true;
  bool open_result = true;
  // When not 0, Run raises HostError with this number (a program that cannot be started).
  int run_error = 0;

 private:
  std::vector<LaunchCall> calls_;
};

// Starts argv as SpawnLauncher::Run does, whatever the policy, and returns the child's
// process id; the caller must wait for it.
pid_t SpawnProcess(const std::vector<std::string>& argv);

}  // namespace platform
