// The small translations between the host model's values and Office Open XML's text
// forms, shared by the workbook reader and writer: cell references and reference lists,
// XML text escaping (with the format's _xHHHH_ escapes for control characters), built-in
// number formats, date formats, column widths in characters versus file units, colours,
// border styles, filter and validation keywords and the host's password hash.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/styles.h"
#include "platform/sheets/validation.h"

namespace platform::xlsx {

// "B3" <-> (3, 2); "B3:C9" <-> Area; "A1 C3:D4" <-> areas. Parsing returns false (or
// nullopt) for text that is not one. Whole rows and columns are written as full spans
// ("A1:A1048576"), as the format wants.
std::string CellName(int row, int column);
bool ParseCellName(std::string_view text, int* row, int* column);
std::string AreaName(const Area& area);
std::optional<Area> ParseAreaName(std::string_view text);
std::string AreaListName(const std::vector<Area>& areas);
std::optional<std::vector<Area>> ParseAreaList(std::string_view text);

// Appends `text` escaped for XML content or attribute values, so that every part is
// well-formed: characters XML cannot carry (controls other than tab, line feed and
// carriage return; U+FFFE and U+FFFF) become _xHHHH_, a byte that is not valid UTF-8
// becomes U+FFFD, and a literal "_x" that would read as such an escape is itself escaped
// as _x005F_.
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);
// Undoes the _xHHHH_ escapes of a text read from a file.
std::string UnescapeOoxml(std::string_view text);

// The code of a built-in number format id (0 "General", 14 "m/d/yyyy", 49 "@", ...), or
// nullopt for an id that is not built in.
std::optional<std::string> BuiltInNumberFormat(int id);
// True when the format shows numbers as dates or times (d, m, y, h, s outside quoted
// text, escapes and colour or condition brackets; [h], [m], [s] count).
bool IsDateTimeFormat(std::string_view code);

// Column widths: the model counts characters of the default font (8.43), the file counts
// them with the cell padding (9.140625), for a maximum digit width of 7 pixels.
double ColumnWidthToFile(double characters);
double ColumnWidthFromFile(double width);
// The same for a sheet's default width, neither rounded nor cut to the file's steps, so
// that the width a file gives is written back as it was read.
double StandardWidthToFile(double characters);
double StandardWidthFromFile(double width);
// The default width a file gives by the width of its base (baseColWidth: characters
// without padding), as the host widens it to whole steps of 8 pixels.
double StandardWidthOfBase(double base);

// Colours: the model's RGB with red in the low byte <-> "FFRRGGBB".
std::string ArgbText(long color);
std::optional<long> ParseArgb(std::string_view text);
// The host's 56-colour palette (ColorIndex 1..56) as model colours.
long PaletteColor(int color_index);
// The palette entry closest to `color`.
int NearestPaletteIndex(long color);
// The legacy indexed colours of a file (0..63: the palette after eight fixed entries).
std::optional<long> IndexedColor(int indexed);

// Border line style and weight <-> the file's style keyword ("thin", "mediumDashed"...).
std::string BorderStyleName(const Border& border);
void ApplyBorderStyleName(std::string_view name, Border* border);

// Validation keywords ("list", "whole", "between", "warning"...).
const char* ValidationTypeName(ValidationType type);
ValidationType ParseValidationType(std::string_view name);
const char* ValidationOperatorName(ValidationOperator op);
ValidationOperator ParseValidationOperator(std::string_view name);
const char* AlertStyleName(ValidationAlertStyle style);
ValidationAlertStyle ParseAlertStyle(std::string_view name);

// The host's 16-bit password hash, which the files store for a password.
using platform::PasswordHash;

// Shortest text that reads back as the same double.
std::string NumberText(double value);
// The same text appended to `out`, with no string made on the way (sheets hold millions).
void AppendNumberText(std::string& out, double value);

}  // namespace platform::xlsx
