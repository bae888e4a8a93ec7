// Small operations without knowledge of books: the larger and smaller of two numbers, an
// account-number normaliser, a whole-file text reader that honours byte-order marks, the
// size of a block of tab-separated text, the program's version text, and the rounding of
// amounts to cents.
//
// Texts inside the system are UTF-8. None of these has an error frame: a failure (a file
// that cannot be opened) reaches the caller. Not thread-safe (nothing here needs to be).
#pragma once

#include <cmath>
#include <string>
#include <string_view>

namespace platform {
class Workbook;
}

namespace velmora {

// The larger / smaller of two numbers; the first when they are equal.
long lMax(long l1, long l2);
long lMin(long l1, long l2);

// True when the workbook has a worksheet of that name (compared as the host compares sheet
// names, without regard to case); a failing lookup (a closed book) counts as False.
bool bWorksheetExists(const platform::Workbook& wkb, const std::string& sName);

// The text upper-cased with every character other than 0-9 and A-Z removed, so that
// account numbers and bank IDs compare regardless of spaces, hyphens, case and accents.
std::string sAlphaNumOnly(std::string_view sText);

// Reads a whole file as text, decoded by its byte-order mark: FF FE UTF-16 little-endian,
// FE FF UTF-16 big-endian (an odd number of bytes after the mark raises 9 "Subscript out
// of range"), EF BB BF UTF-8; a file without a mark is Windows-1252. A file that cannot be
// read raises the host's file error (53 "File not found" and kin), naming the path.
void ReadTextFile(const std::string& sFileName, std::string& sText);

// The number of lines of a block of tab-separated text and the largest number of fields
// in a line (TABs + 1 on every non-empty line; an empty line has none). A line ends at CR LF,
// CR or LF alike; an empty text gives 0 and 0.
void GetTextBlockSize(std::string_view sText, long& lRows, long& lColumns);

// The program's version, major, minor and revision joined with ".", e.g. "1.31.0"; it
// goes into every error log line and into new Accounts Books.
std::string sAppVersion();

// `value` rounded to `digits` decimals, a half going to the even neighbour (0.125 gives
// 0.12, 0.375 gives 0.38), as amounts are rounded wherever they are compared or merged.
// Inline, so that the statement readers, which link without this library, round alike.
inline double RoundHalfEven(double value, int digits) {
  // Every amount read for a sum passes here: the usual powers come from a table, not pow.
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const double scale = digits >= 0 && digits <= 9 ? kPowers[digits] : std::pow(10.0, digits);
  // nearbyint rounds halves to even under the default rounding mode.
  return std::nearbyint(value * scale) / scale;
}

}  // namespace velmora
