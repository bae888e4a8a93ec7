#include "foundation/window_support.h"

#include <gtest/gtest.h>

#include "foundation/test_host.h"

namespace velmora {
namespace {

class WindowSupportTest : public HostTest {};

TEST_F(WindowSupportTest, ListValidationReplacesTheOldRule) {
  auto ws = Sheet(1);
  platform::ValidationRule old;
  old.type = platform::ValidationType::WholeNumber;
  old.formula1 = "=1";
  ws->GetRange("A1:A5").SetValidation(old);
  SetListValidation(ws->GetRange("A2:A4"), "lstCategories", "Please choose a category.");
  auto rule = ws->ValidationAt(3, 1);
  ASSERT_TRUE(rule.has_value());
  EXPECT_EQ(rule->type, platform::ValidationType::List);
  EXPECT_EQ(rule->formula1, "=lstCategories");
  EXPECT_EQ(rule->error_title, "Velmora Accounts");
  EXPECT_EQ(rule->error_message, "Please choose a category.");
  EXPECT_FALSE(rule->show_input);
  EXPECT_TRUE(rule->show_error && rule->ignore_blank && rule->in_cell_dropdown);
  EXPECT_EQ(ws->ValidationAt(1, 1)->type, platform::ValidationType::WholeNumber);
}

TEST_F(WindowSupportTest, ABookIsConnectedWhenItsMacroAnswersTrue) {
  struct Case {
    const char* label;
    const char* book;
    std::optional<bool> answer;  // none: no macro
    bool silent;
    bool connected;
    size_t messages;
  };
  const Case kCases[] = {
      {"answers True", "Accounts.xlsm", true, false, true, 0},
      {"answers False", "Accounts.xlsm", false, false, false, 1},
      {"no macro", "Accounts.xlsm", std::nullopt, false, false, 1},
      {"no macro, silent", "Accounts.xlsm", std::nullopt, true, false, 0},
      {"apostrophe doubled", "Jo's Accounts.xlsm", true, true, true, 0},
  };
  for (const auto& c : kCases) {
    app_.macros.clear();
    app_.messages.clear();
    app_.enable_cancel_key = xlDisabled;
    auto book = platform::Workbook::Create(c.book);
    std::string macro = "'" + std::string(c.book) + "'!IsConnected";
    if (std::string(c.book).find('\'') != std::string::npos) macro = "'Jo''s Accounts.xlsm'!IsConnected";
    if (c.answer) {
      bool answer = *c.answer;
      app_.macros[macro] = [answer] { return platform::Variant(answer); };
    }
    EXPECT_EQ(bBookIsConnected(*book, c.silent), c.connected) << c.label;
    EXPECT_EQ(app_.messages.size(), c.messages) << c.label;
    EXPECT_EQ(app_.enable_cancel_key, xlErrorHandler) << c.label;
  }
  app_.messages.clear();
  auto book = platform::Workbook::Create("B.xlsm");
  bBookIsConnected(*book, false);
  EXPECT_EQ(app_.messages[0].prompt,
            "Spreadsheet B.xlsm appears to be an Velmora Accounts Book, but it does not respond to macro requests. "
            "Please ensure that macros are allowed to run in this spreadsheet.");
  EXPECT_EQ(app_.messages[0].style, 16);
}

}  // namespace
}  // namespace velmora
