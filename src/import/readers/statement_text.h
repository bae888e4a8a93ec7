// The small readers of dates, amounts and texts that both statement readers share. Each
// takes text as a statement file writes it and never fails in an unchecked way: a value
// that is not a date or a number within the workbook's range is reported, never turned
// into an infinite, NaN or out-of-range value.
//
// Pure functions, apart from sCollapseSpaces and sKeepMatchingChars being trivially pure
// too; safe to call from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The date serial of the first and last day a statement date may have (1900-01-01 and
// 9999-12-31); a date outside them is not a date of the workbook.
inline constexpr long kFirstStatementDate = 1;
inline constexpr long kLastStatementDate = 2958465;

// The date serial of a day that exists: month 1 to 12, day 1 to the month's last day, within
// kFirstStatementDate..kLastStatementDate. nullopt for anything else, however large the
// parts: a statement's 30 February is a fault of the file, not 2 March.
std::optional<long> StatementDateSerial(double year, double month, double day);

// An eight-digit date "YYYYMMDD" followed by anything (an OFX time and zone): characters 1
// to 4 the year, 5 and 6 the month, 7 and 8 the day; a seventh character without an
// eighth is a one-digit day. Raises a type mismatch (AccountsError) naming the date when a
// part is empty or not all digits, and when the day does not exist or lies outside the
// workbook's range.
long lDateFromYYYYMMDD(std::string_view text);

// A year-first date with any single separators ("2024-1-15", "2024/01/05"): the year is the
// leading number of characters 1 to 4, the month character 6 and the digits directly after
// it, the day the character after the next one and the digits after it; each read as a
// leading number, so a missing part is 0. 0 when the day does not exist or lies outside the
// workbook's range.
long lDateFromYMDText(std::string_view text);

// Runs of spaces reduced to one space; other blanks stay and nothing is trimmed.
std::string sCollapseSpaces(std::string_view text);

// The characters of `text` that match the one-character Like pattern, in their order.
std::string sKeepMatchingChars(std::string_view text, std::string_view pattern);

// The number at the start of a text, read as the run time's Val reads it: spaces, tabs and
// line feeds are skipped anywhere, then an optional sign, digits, "." as the decimal point
// and an optional exponent; reading stops at the first other character and a text without
// a number is 0. Hexadecimal and octal prefixes are not read (they give 0). nullopt only
// when the number does not fit a double (a huge exponent or digit run).
std::optional<double> LeadingNumber(std::string_view text);

// An amount as an OFX file writes it, whatever the user's regional settings: surrounding
// blanks, an optional sign, digits with at most one "." or "," as the decimal mark, no
// digit grouping, no exponent. nullopt for anything else ("inf", "nan", "0x1p3", "1e999",
// "1,234.56", "").
std::optional<double> ReadOFXAmount(std::string_view text);

// The most characters the host keeps in one cell; a statement field longer than that
// cannot be loaded as it stands.
inline constexpr size_t kMaxCellTextLength = 32767;

// The length of UTF-8 text as the host counts a cell's characters (UTF-16 units, so a
// character beyond U+FFFF counts twice).
size_t CellTextLength(std::string_view text);

// Outside text as a message quotes it: its first 40 characters, followed by "..." (one
// character) when there was more. A message or log line never repeats a whole field.
std::string sQuoted(std::string_view text);

// Refuses statement file bytes that cannot be whole text: UTF-16 (by its byte-order mark)
// with an odd number of bytes after the mark. Raises glUSER_ERROR naming the file's
// problem; returns normally for any other bytes.
void CheckStatementBytes(std::string_view bytes);

// The text of a statement file's bytes, in UTF-8. A byte-order mark decides (UTF-8, UTF-16
// either way round; UTF-16 that ends in half a character is refused as CheckStatementBytes
// refuses it). Without one, the encoding the file declares decides: the OFX 1.x header's
// ENCODING (UTF-8) and CHARSET (1252, ISO-8859-1), or the encoding of an XML declaration.
// Without a usable declaration, text that is valid UTF-8 is read as UTF-8 and anything
// else as Windows-1252. Text declared UTF-8 that is not valid UTF-8 is read as
// Windows-1252 too, which keeps every byte a character instead of losing some.
std::string DecodeStatementText(std::string bytes);

}  // namespace velmora
