// Where the host's one regional setting comes from: a locale name ("en_US.UTF-8",
// "de_DE") gives the date order and separator, the decimal and grouping marks, the
// currency symbol and the clock of that region, so that the typed-entry reader, the
// display of the sheets' short dates and the dialogs all follow the same style.
//
// Only the regions in a small table are known; month and day names stay English, as the
// add-in's own texts are. A name the table does not know, "C" and "POSIX" give the
// default style, English (United Kingdom): 15/01/2026, 1,234.56, £, a 24-hour clock,
// which reads the day first as the sheets of an Accounts Book show it.
//
// Pure functions; safe to call from any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/values/conversions.h"

namespace platform {

// The default regional style: English (United Kingdom).
RegionalSettings DefaultRegionalSettings();

// The style of a locale name: language and territory ("en_GB", "de-AT"), with any
// ".codeset" and "@modifier" ignored; none when the table does not know the region.
std::optional<RegionalSettings> RegionalSettingsForLocale(std::string_view name);

// The style the user's environment asks for, as a C program reads its locale: LC_ALL,
// else LC_TIME for the date, LC_NUMERIC for the decimal and grouping marks and
// LC_MONETARY for the currency symbol, else LANG; each part the table does not know keeps
// the default. `getenv` answers a variable's value or null.
RegionalSettings RegionalSettingsFromEnvironment(const std::function<const char*(const char*)>& getenv);

// The names RegionalSettingsForLocale knows, for a usage message ("en_GB, en_US, ...").
std::string KnownRegionalLocales();

}  // namespace platform
