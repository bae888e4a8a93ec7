#include <gtest/gtest.h>

#include "book/entry_points.h"
#include "foundation/errors.h"
#include "host/dispatcher.h"

namespace velmora {
namespace {

// An entry point that is not built yet answers with a message for the user, and a test
// can stand in for it.
TEST(EntryPointsTest, AnswerNotAvailableUntilOverridden) {
  try {
    EP_NewAccountsBook();
    FAIL() << "expected an error";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), glUSER_ERROR);
    EXPECT_EQ(e.Description(), "This command is not available yet.");
  }
  int calls = 0;
  gBookEntryPoints.EP_NewAccountsBook = [&] { ++calls; };
  EP_NewAccountsBook();
  gBookEntryPoints = {};
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace velmora
