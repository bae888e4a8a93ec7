#include "platform/values/regional_style.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

struct RegionStyle {
  const char* locale;  // language_TERRITORY
  DateOrder date_order;
  char date_separator;
  char decimal_separator;
  char thousands_separator;
  const char* currency_symbol;
  bool twelve_hour_clock;
};

// The short date, the number marks and the currency of each known region, as the desktop
// host's regional settings give them.
constexpr RegionStyle kRegions[] = {
    {"en_GB", DateOrder::DayMonthYear, '/', '.', ',', "£", false},
    {"en_US", DateOrder::MonthDayYear, '/', '.', ',', "$", true},
    {"en_AU", DateOrder::DayMonthYear, '/', '.', ',', "$", true},
    {"en_CA", DateOrder::YearMonthDay, '-', '.', ',', "$", true},
    {"en_IE", DateOrder::DayMonthYear, '/', '.', ',', "€", false},
    {"en_NZ", DateOrder::DayMonthYear, '/', '.', ',', "$", true},
    {"de_AT", DateOrder::DayMonthYear, '.', ',', '.', "€", false},
    {"de_DE", DateOrder::DayMonthYear, '.', ',', '.', "€", false},
    {"es_ES", DateOrder::DayMonthYear, '/', ',', '.', "€", false},
    {"fr_BE", DateOrder::DayMonthYear, '/', ',', ' ', "€", false},
    {"fr_FR", DateOrder::DayMonthYear, '/', ',', ' ', "€", false},
    {"it_IT", DateOrder::DayMonthYear, '/', ',', '.', "€", false},
    {"ja_JP", DateOrder::YearMonthDay, '/', '.', ',', "¥", false},
    {"nl_NL", DateOrder::DayMonthYear, '-', ',', '.', "€", false},
    {"sv_SE", DateOrder::YearMonthDay, '-', ',', ' ', "kr", false},
};

// "de_DE.UTF-8@euro" and "de-de" both name de_DE.
std::string RegionKey(std::string_view name) {
  name = name.substr(0, std::min(name.find('.'), name.find('@')));
  std::string key(name);
  std::replace(key.begin(), key.end(), '-', '_');
  const size_t underscore = key.find('_');
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    key[i] = static_cast<char>(i < underscore ? std::tolower(c) : std::toupper(c));
  }
  return key;
}

const RegionStyle* FindRegion(std::string_view name) {
  const std::string key = RegionKey(name);
  for (const RegionStyle& region : kRegions) {
    if (key == region.locale) return &region;
  }
  return nullptr;
}

void TakeDate(const RegionStyle& region, RegionalSettings& settings) {
  settings.date_order = region.date_order;
  settings.date_separator = region.date_separator;
  settings.twelve_hour_clock = region.twelve_hour_clock;
}

void TakeNumbers(const RegionStyle& region, RegionalSettings& settings) {
  settings.decimal_separator = region.decimal_separator;
  settings.thousands_separator = region.thousands_separator;
}

void TakeCurrency(const RegionStyle& region, RegionalSettings& settings) {
  settings.currency_symbol = region.currency_symbol;
}

}  // namespace

RegionalSettings DefaultRegionalSettings() { return *RegionalSettingsForLocale("en_GB"); }

std::optional<RegionalSettings> RegionalSettingsForLocale(std::string_view name) {
  const RegionStyle* region = FindRegion(name);
  if (region == nullptr) return std::nullopt;
  RegionalSettings settings = RegionalSettings::English();
  TakeDate(*region, settings);
  TakeNumbers(*region, settings);
  TakeCurrency(*region, settings);
  return settings;
}

RegionalSettings RegionalSettingsFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  auto value = [&](const char* variable) -> std::string_view {
    const char* text = getenv(variable);
    return text == nullptr ? std::string_view() : std::string_view(text);
  };
  // The region a category follows: LC_ALL wins, then the category's own variable, then LANG.
  auto region_of = [&](const char* category) -> const RegionStyle* {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
      if (std::string_view name = value(variable); !name.empty()) return FindRegion(name);
    }
    return nullptr;
  };
  RegionalSettings settings = DefaultRegionalSettings();
  if (const RegionStyle* region = region_of("LC_TIME")) TakeDate(*region, settings);
  if (const RegionStyle* region = region_of("LC_NUMERIC")) TakeNumbers(*region, settings);
  if (const RegionStyle* region = region_of("LC_MONETARY")) TakeCurrency(*region, settings);
  return settings;
}

std::string KnownRegionalLocales() {
  std::string names;
  for (const RegionStyle& region : kRegions) {
    if (!names.empty()) names += ", ";
    names += region.locale;
  }
  return names;
}

}  // namespace platform
