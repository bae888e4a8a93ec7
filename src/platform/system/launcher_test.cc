/*
 * Tests the launchers: the recorder's log and errors, that the off switch starts nothing, reading
 * the policy from the environment, that each argv element reaches the child as exactly one
 * argument, and that a missing program gives error 53.
 */
#include "platform/system/launcher.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/system/files.h"
#include "platform/system/test_folder.h"
#include "platform/system/test_product.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

TEST(RecordingLauncherTest, RecordsArgumentVectorsAsGiven) {
  RecordingLauncher launcher;
  // The path with blanks in it stays one element.
  const std::vector<std::string> help = {"hh.exe", "-mapid", "10", "/opt/Velmora Accounts/Velmora Accounts.chm"};
  EXPECT_TRUE(launcher.Run(help));
  EXPECT_TRUE(launcher.Open("mailto:support@velmora.example"));
  launcher.open_result = false;
  EXPECT_FALSE(launcher.Open("https://velmora.example/accounts/download"));
  // Calls are recorded in order, including the Open that returned false.
  EXPECT_EQ(launcher.calls(), (std::vector<LaunchCall>{
                                  {LaunchCall::Kind::Run, help},
                                  {LaunchCall::Kind::Open, {"mailto:support@velmora.example"}},
                                  {LaunchCall::Kind::Open, {"https://velmora.example/accounts/download"}},
                              }));
  launcher.run_error = kErrFileNotFound;
  EXPECT_THROW(launcher.Run({"hh.exe"}), HostError);
  // An empty argv throws even though run_error is set only for the previous call.
  EXPECT_THROW(launcher.Run({}), HostError);
}

TEST(SpawnLauncherTest, SwitchedOffStartsNothing) {
  TestFolder folder;
  const std::string marker = folder / "started";
  SpawnLauncher launcher(LaunchPolicy{});  // the default: off
  // If it ran, the shell command would create the marker file, so its absence shows nothing
  // started.
  EXPECT_FALSE(launcher.Run({"/bin/sh", "-c", "echo > \"$0\"", marker}));
  EXPECT_FALSE(launcher.Open(marker));
  EXPECT_FALSE(FileExists(marker));
}

// Environment variables are process-wide. The test clears them before and after, so other tests
// read the default policy.
TEST(SpawnLauncherTest, PolicyFromTheEnvironment) {
  ::unsetenv("VELMORA_ALLOW_LAUNCH");
  ::unsetenv("VELMORA_OPENER");
  EXPECT_FALSE(LaunchPolicy::FromEnvironment(kTestProduct).enabled);
  EXPECT_EQ(LaunchPolicy::FromEnvironment(kTestProduct).opener, "xdg-open");
  ::setenv("VELMORA_ALLOW_LAUNCH", "1", 1);
  ::setenv("VELMORA_OPENER", "/usr/bin/my viewer", 1);
  EXPECT_TRUE(LaunchPolicy::FromEnvironment(kTestProduct).enabled);
  EXPECT_EQ(LaunchPolicy::FromEnvironment(kTestProduct).opener, "/usr/bin/my viewer");
  ::unsetenv("VELMORA_ALLOW_LAUNCH");
  ::unsetenv("VELMORA_OPENER");
}

TEST(SpawnProcessTest, EachElementArrivesAsOneArgument) {
  TestFolder folder;
  const std::string out = folder / "args.txt";
  const std::vector<std::string> arguments = {"two words", "", "$HOME", "a\"b'c", "; rm -rf x", "*"};
  // sh -c takes the word after the script as $0, used here as the output path, and the rest as
  // "$@". Each argument is printed between brackets, so the empty one shows as "[]", and "$HOME",
  // "*" and "; rm -rf x" appear literally if no shell interpreted them.
  std::vector<std::string> argv = {"/bin/sh", "-c", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0\"", out};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const pid_t pid = SpawnProcess(argv);
  int status = 0;
  // SpawnProcess leaves waiting to the caller, and the output file is complete only after the
  // child exits.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string expected;
  for (const auto& a : arguments) expected += "[" + a + "]\n";
  EXPECT_EQ(ReadBinaryFile(out), expected);
}

TEST(SpawnProcessTest, AMissingProgramIsFileNotFound) {
  try {
    SpawnProcess({"/nonexistent/velmora-viewer", "x"});
    ADD_FAILURE() << "no error";
  } catch (const HostError& error) {
    EXPECT_EQ(error.Number(), kErrFileNotFound);
    EXPECT_NE(std::string(error.what()).find("/nonexistent/velmora-viewer"), std::string::npos);
  }
  // With launching on but a missing program, Run throws while Open reports failure by returning
  // false.
  SpawnLauncher launcher(LaunchPolicy{true, "/nonexistent/opener"});
  EXPECT_THROW(launcher.Run({"/nonexistent/velmora-viewer"}), HostError);
  EXPECT_FALSE(launcher.Open("https://velmora.example/"));  // open reports by its result
}

}  // namespace
}  // namespace platform
