// Which number formats show a number as a date or time. The host's Range.Value gives the
// number of a cell under such a format as a Date, however the number got into the cell.
// Pure; safe from any thread.
#pragma once

#include <string_view>

namespace platform {

// True when any section of the format shows a date or a time ("dd/mm/yyyy", "h:mm",
// "[h]:mm", the regional short date "m/d/yyyy"); false for "General", "@" and numbers.
bool IsDateFormat(std::string_view number_format);

}  // namespace platform
