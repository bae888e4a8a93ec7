// Range addresses as the object model reads and writes them: "A1", "$B$2:$C$9",
// "A:A", "$10:$25", "A1,C3:D4", with an optional sheet ("'My Bank'!$F$10:$F$25") or
// workbook-and-sheet prefix, in A1 or R1C1 notation ("R10C6:R25C6", "R10:R25", "C3").
// Parsing is purely textual: it does not look names up (Worksheet::GetRange does).
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/formula/reference.h"

namespace platform {

enum class ReferenceStyle { A1 = 1, R1C1 = -4150 };  // xlA1, xlR1C1

struct ParsedAddress {
  std::string workbook;  // empty when not given
  std::string sheet;     // empty when not given
  std::vector<Area> areas;
};

// Parses `text`; false when it is not an address (a name, a formula, nonsense).
// Relative R1C1 parts (R[1]C) are read relative to (base_row, base_column).
bool ParseAddress(std::string_view text, const SheetLimits& limits, ReferenceStyle style, ParsedAddress* out,
                  int base_row = 1, int base_column = 1);

struct AddressOptions {
  bool row_absolute = true;
  bool column_absolute = true;
  ReferenceStyle style = ReferenceStyle::A1;
  // R1C1 relative parts are written relative to this cell.
  int relative_row = 1;
  int relative_column = 1;
};

// One area: whole columns as "$A:$B" / "C1:C2", whole rows as "$10:$25" / "R10:R25",
// a single cell as "$A$1", as the host writes them.
std::string FormatArea(const Area& area, const SheetLimits& limits, const AddressOptions& options = {});

// The parts of `from` that lie outside `inner`: up to four areas, so that visiting them
// visits only the cells they hold.
std::vector<Area> AreasOutside(const Area& from, const Area& inner);

}  // namespace platform
