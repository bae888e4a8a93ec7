#include "platform/values/regional_style.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace platform {
namespace {

struct Style {
  DateOrder date_order;
  char date_separator;
  char decimal_separator;
  char thousands_separator;
  std::string currency_symbol;
};

Style StyleOf(const RegionalSettings& settings) {
  return {settings.date_order, settings.date_separator, settings.decimal_separator, settings.thousands_separator,
          settings.currency_symbol};
}

void ExpectStyle(const RegionalSettings& settings, const Style& expected, const std::string& label) {
  const Style got = StyleOf(settings);
  EXPECT_EQ(got.date_order, expected.date_order) << label;
  EXPECT_EQ(got.date_separator, expected.date_separator) << label;
  EXPECT_EQ(got.decimal_separator, expected.decimal_separator) << label;
  EXPECT_EQ(got.thousands_separator, expected.thousands_separator) << label;
  EXPECT_EQ(got.currency_symbol, expected.currency_symbol) << label;
}

const Style kBritish{DateOrder::DayMonthYear, '/', '.', ',', "£"};
const Style kAmerican{DateOrder::MonthDayYear, '/', '.', ',', "$"};
const Style kGerman{DateOrder::DayMonthYear, '.', ',', '.', "€"};

TEST(RegionalStyleTest, TheEnvironmentChoosesEachPartAsACProgramReadsIt) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> environment;
    Style expected;
  };
  const Case kCases[] = {
      {"nothing set: the default", {}, kBritish},
      {"the C locale: the default", {{"LANG", "C.UTF-8"}}, kBritish},
      {"an unknown region: the default", {{"LANG", "xx_YY.UTF-8"}}, kBritish},
      {"LANG", {{"LANG", "en_US.UTF-8"}}, kAmerican},
      {"a modifier", {{"LANG", "de_DE@euro"}}, kGerman},
      {"LC_ALL wins", {{"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}, {"LANG", "en_US"}}, kGerman},
      {"each category its own",
       {{"LANG", "en_GB.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}},
       {DateOrder::MonthDayYear, '/', ',', '.', "£"}},
  };
  for (const auto& c : kCases) {
    auto getenv = [&](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    ExpectStyle(RegionalSettingsFromEnvironment(getenv), c.expected, c.label);
  }
}

TEST(RegionalStyleTest, ALocaleNameIsReadWhateverItsSpelling) {
  for (const char* name : {"en_US", "en-us", "en_US.UTF-8", "EN_us.utf8"}) {
    std::optional<RegionalSettings> settings = RegionalSettingsForLocale(name);
    ASSERT_TRUE(settings) << name;
    ExpectStyle(*settings, kAmerican, name);
  }
  EXPECT_FALSE(RegionalSettingsForLocale("klingon"));
  EXPECT_FALSE(RegionalSettingsForLocale(""));
  ExpectStyle(DefaultRegionalSettings(), kBritish, "default");
}

}  // namespace
}  // namespace platform
