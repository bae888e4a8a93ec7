// Prints a worksheet's used range as an aligned text table: a header of column letters,
// then one line per row with its number and each cell's Text, as the host displays it.
// Numbers are right-aligned and texts left-aligned, as in a sheet; hidden rows and
// columns are left out, as the user does not see them.
#pragma once

#include <ostream>

#include "platform/sheets/worksheet.h"

namespace velmora_app {

void PrintUsedRange(platform::Worksheet& sheet, std::ostream& out);

}  // namespace velmora_app
