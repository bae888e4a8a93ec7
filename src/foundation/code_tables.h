// The fixed text tables of the three enumerations stored in book cells (account type,
// transaction type, Income Statement row type), and the conversions between a cell value
// and a typed record field, with the null markers NULL_LONG and NULL_DOUBLE standing for an
// empty cell in numeric fields.
//
// The v-functions give what is written into a cell (Empty clears it); the s-, d- and
// l-functions read a cell value as the host returns it. All text comparisons are exact
// (case-sensitive). Only enAccountTypeFromName raises.
//
// Not thread-safe (the conversions read the current regional settings).
#pragma once

#include <string>
#include <string_view>

#include "foundation/types.h"
#include "platform/values/variant.h"

namespace velmora {

// "Banking", "Credit card", "Manual"; "" for any other value.
std::string sAccountTypeName(long enType);
// The account type of a cell text; "" gives atNone. Any other text raises
// glHANDLED_ERROR with a description naming the text ("Unknown account type 'banking'").
long enAccountTypeFromName(std::string_view sType);

// "Bank statement", "Uncleared", "Accrual"; "Error" for any other value.
std::string sTransactionTypeName(long enType);
// 1 to 3 for the three texts; 0 for any other text.
long enTransactionTypeFromName(std::string_view sType);

// The stored codes "", "Item", "Header", "Total1", "Total2", "Total3", "Unallocated";
// "" for any other value.
std::string sISRowTypeCode(long enType);
// The row type of a stored code; 0 for "" and any other text (captions are not codes).
long enISRowTypeFromCode(std::string_view sCode);
// The caption in the category dialogs: "Category", "Group header", "Subtotal",
// "Group subtotal", "Running subtotal"; "" for 0, 6 and any other value.
std::string sISRowTypeCaption(long enType);

// Today's date as a whole day number (the host's date serial), from the clock of gSystem.
long lToday();

// Writing typed fields into cells: Empty for the null marker, else the value.
platform::Variant vDoubleOrEmpty(double dValue);
platform::Variant vLongOrEmpty(long lValue);
platform::Variant vStringOrEmpty(const std::string& sValue);
// A day number written as a Date, so that the host stores the serial of that day in the
// book's own date system (a number would be taken as a serial of it as it stands).
platform::Variant vDateOrEmpty(long lDate);

// Reading cells into typed fields. An error value gives "" / 0; a value that does not
// convert gives 0 (texts are read in the user's locale, a number outside the Long range
// gives 0 in lFromVariant, which rounds halves to the even neighbour). An empty cell gives
// the null marker when bEmptyAsMarker is True, else "" / 0.
std::string sFromVariant(const platform::Variant& vCell, bool bEmptyAsMarker);
double dFromVariant(const platform::Variant& vCell, bool bEmptyAsMarker);
long lFromVariant(const platform::Variant& vCell, bool bEmptyAsMarker);

}  // namespace velmora
