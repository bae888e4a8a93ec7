/*
 * Checks that every button of every form has a line saying what it does and every such line names
 * a button, and that app/DIALOGS.md holds exactly the reference the forms give now.
 */
#include "dialog_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora_app {
namespace {

const std::string kReferenceFile = std::string(VELMORA_SOURCE_DIR) + "/app/DIALOGS.md";

TEST(DialogReference, EveryButtonSaysWhatItDoes) {
  EXPECT_EQ(UndescribedButtons(), std::vector<std::string>{});
  EXPECT_EQ(DescriptionsWithoutButton(), std::vector<std::string>{});
}

// The reference a person reads is the one the forms give today.
TEST(DialogReference, TheFileIsWhatTheFormsGive) {
  const std::string generated = DialogReference();
  // With VELMORA_UPDATE_DIALOGS=1 the file is rewritten first, so the comparison below checks the
  // bytes just written; binary mode keeps line endings as generated.
  if (const char* update = std::getenv("VELMORA_UPDATE_DIALOGS"); update && std::string(update) == "1") {
    std::ofstream(kReferenceFile, std::ios::binary) << generated;
  }
  std::ifstream in(kReferenceFile, std::ios::binary);
  std::ostringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), generated) << "app/DIALOGS.md is out of date: regenerate it with VELMORA_UPDATE_DIALOGS=1";
}

}  // namespace
}  // namespace velmora_app
