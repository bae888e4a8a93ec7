// Prints a worksheet's used range as an aligned text table: a header of column letters,
// then one line per row with its number and each cell's Text, as the host displays it.
// Numbers are right-aligned and texts left-aligned, as in a sheet; hidden rows and
// columns are left out, as the user does not see them, and so is a long run of rows or
// columns that hold no cell: printing costs what the sheet holds, not what it spans.
#pragma once

#include <ostream>

#include "platform/sheets/worksheet.h"

namespace velmora_app {

void PrintUsedRange(platform::Worksheet& sheet, std::ostream& out);

}  // namespace velmora_app
