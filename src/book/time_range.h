// The book's time range: whole months from a first to a last one, stored as their period
// names (latest first) below ptrPeriods on the lists sheet, under the workbook name
// lstPeriods, which is also the validation list of every Period column. -1 marks an end
// that is not set. The Set Time Range command is EP_GESetupPeriods (entry_points.h).
// Not thread-safe.
#pragma once

#include <string>

namespace velmora {

// Sets lFirst and lLast to the time range (-1 each when not set). With bUseCurrentMonth a
// missing end takes the other one, and a book without a range reads as the current month.
bool bGEReadPeriods(long& lFirst, long& lLast, bool& bUseCurrentMonth);
// Sets bSet False and returns True at once when both bounds are set. Otherwise asks to
// set the time range now: Yes runs the time-range command on behalf of sCallerName
// (which continues that caller's undo recording), sets bSet and reads the new bounds;
// No raises glUSER_INTERRUPT.
bool bCheckAndSetPeriods(long& lFirst, long& lLast, bool& bSet, const std::string& sCallerName);
// What a command that needs the time range does first: reads it (without the current
// month standing in for a missing end), then bCheckAndSetPeriods on behalf of sCallerName.
bool bReadAndCheckPeriods(long& lFirst, long& lLast, bool& bSet, const std::string& sCallerName);

}  // namespace velmora
