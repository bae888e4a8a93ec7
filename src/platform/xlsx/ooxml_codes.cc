/*
 * Converts between the host model's values and the text forms an Office Open XML workbook stores:
 * cell and area references, escaped XML text, built-in number formats, column widths, colours,
 * border and validation keywords, and numbers. Most conversions come in pairs, a writer's form and
 * a reader's parse, meant to round-trip. The functions share no state; the lookup tables are
 * constants or a function-local static map.
 */
#include "platform/xlsx/ooxml_codes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "platform/values/text.h"

namespace platform::xlsx {

// Row 3, column 2 gives "B3": the column letters come first, then the row in decimal.
std::string CellName(int row, int column) { return ColumnLetters(column) + std::to_string(row); }

// Accepts an optional '$' before the letters and before the digits, so "$B$3", "B$3" and "B3" all
// give row 3, column 2; anything left over after the digits fails.
bool ParseCellName(std::string_view text, int* row, int* column) {
  size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  size_t letters = i;
  while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
  // One to three letters only: "ABCD1" and "12" are refused before ColumnNumber sees them.
  if (i == letters || i - letters > 3) return false;
  int col = ColumnNumber(text.substr(letters, i - letters));
  if (i < text.size() && text[i] == '$') ++i;
  size_t digits = i;
  long r = 0;
  // Digits stop being read once r reaches 100000000, so the long never overflows; the unread
  // digits then fail the i != text.size() test below.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && r < 100000000) {
    r = r * 10 + (text[i] - '0');
    ++i;
  }
  // Row 0 and a column number below 1 are refused along with empty digits and trailing text.
  if (i == digits || i != text.size() || r < 1 || col < 1) return false;
  *row = static_cast<int>(r);
  *column = col;
  return true;
}

std::string AreaName(const Area& area) {
  // A one-cell area is written as the bare cell ("B3"), not "B3:B3".
  if (area.top == area.bottom && area.left == area.right) return CellName(area.top, area.left);
  return CellName(area.top, area.left) + ":" + CellName(area.bottom, area.right);
}

// Text without a colon is a single cell whose area has equal corners; with a colon, both halves
// must parse as cells.
std::optional<Area> ParseAreaName(std::string_view text) {
  size_t colon = text.find(':');
  Area area;
  if (colon == std::string_view::npos) {
    if (!ParseCellName(text, &area.top, &area.left)) return std::nullopt;
    area.bottom = area.top;
    area.right = area.left;
    return area;
  }
  if (!ParseCellName(text.substr(0, colon), &area.top, &area.left) ||
      !ParseCellName(text.substr(colon + 1), &area.bottom, &area.right))
    return std::nullopt;
  // Rows and columns are ordered separately: "C9:B3" and "B9:C3" both give top 3, bottom 9, left
  // B, right C.
  if (area.bottom < area.top) std::swap(area.bottom, area.top);
  if (area.right < area.left) std::swap(area.right, area.left);
  return area;
}

// Areas are joined by single spaces; an empty list gives empty text.
std::string AreaListName(const std::vector<Area>& areas) {
  std::string text;
  for (const Area& area : areas) {
    if (!text.empty()) text += ' ';
    text += AreaName(area);
  }
  return text;
}

// Splits on each space; runs of spaces make empty pieces that are skipped, but any piece that is
// not an area fails the whole list.
std::optional<std::vector<Area>> ParseAreaList(std::string_view text) {
  std::vector<Area> areas;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      auto area = ParseAreaName(text.substr(start, end - start));
      if (!area) return std::nullopt;
      areas.push_back(*area);
    }
    start = end + 1;
  }
  // Empty or all-space text is not a list.
  if (areas.empty()) return std::nullopt;
  return areas;
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t':
      // Tab and line feed pass as they are; a carriage return becomes a character reference, since
      // an XML parser turns a raw one into a line feed.
      case '\n': out += c; break;
      case '\r': out += "&#13;"; break;
      // Only the underscore is replaced; the rest is copied by later passes, so "_x0041_" is
      // written as "_x005F_x0041_".
      case '_':
        // "_x0041_" in a text would read back as "A": escape the underscore itself.
        if (i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 4])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 5])))
          out += "_x005F_";
        else
          out += c;
        break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        // Other control bytes, NUL included, become escapes: 0x1B is written as "_x001B_".
        if (byte < 0x20) {
          out += fmt::format("_x{:04X}_", static_cast<unsigned>(byte));
        } else if (byte < 0x80) {
          out += c;
        } else {
          // end starts at the lead byte and is moved past the whole sequence by NextUtf8.
          size_t end = i;
          char32_t code = NextUtf8(text, end);
          if (code == 0xFFFE || code == 0xFFFF)
            out += fmt::format("_x{:04X}_", static_cast<unsigned>(code));
          else if (code == 0xFFFD && end - i != 3)
            out += "\xEF\xBF\xBD";  // a byte that is not UTF-8
          else
            out.append(text.substr(i, end - i));
          // The loop's ++i then lands on the first byte after the sequence.
          i = end - 1;
        }
      }
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  // The output is at least as long as the input, so this avoids the first regrowths.
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

std::string UnescapeOoxml(std::string_view text) {
  // Text with no "_x" cannot hold an escape and is copied whole.
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs all seven characters, '_', 'x', four hex digits and '_'; hex is read in either case.
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      unsigned value = 0;
      bool hex = true;
      for (size_t k = i + 2; k < i + 6; ++k) {
        char h = text[k];
        if (!std::isxdigit(static_cast<unsigned char>(h))) {
          hex = false;
          break;
        }
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
      }
      // Reading "_x005F_x0041_": the first escape yields '_' and skips to after its closing
      // underscore, leaving "x0041_" as plain text, so the result is "_x0041_", undoing
      // AppendEscaped.
      if (hex) {
        AppendUtf8(out, static_cast<char32_t>(value));
        i += 6;
        continue;
      }
    }
    // A "_x" not followed by four hex digits and '_' is copied character by character.
    out += text[i];
  }
  return out;
}

std::optional<std::string> BuiltInNumberFormat(int id) {
  // Built once on first call; ids not listed (5 to 8, 23 to 36, 41 to 44, above 49) give nullopt.
  static const std::map<int, std::string> kFormats = {
      {0, "General"},
      {1, "0"},
      {2, "0.00"},
      {3, "#,##0"},
      {4, "#,##0.00"},
      {9, "0%"},
      {10, "0.00%"},
      {11, "0.00E+00"},
      {12, "# ?/?"},
      {13, "# ?\?/?\?"},
      {14, "m/d/yyyy"},
      {15, "d-mmm-yy"},
      {16, "d-mmm"},
      {17, "mmm-yy"},
      {18, "h:mm AM/PM"},
      {19, "h:mm:ss AM/PM"},
      {20, "h:mm"},
      {21, "h:mm:ss"},
      {22, "m/d/yyyy h:mm"},
      {37, "#,##0 ;(#,##0)"},
      {38, "#,##0 ;[Red](#,##0)"},
      {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"},
      {45, "mm:ss"},
      {46, "[h]:mm:ss"},
      {47, "mmss.0"},
      {48, "##0.0E+0"},
      {49, "@"},
  };
  auto it = kFormats.find(id);
  if (it == kFormats.end()) return std::nullopt;
  return it->second;
}

// Quoted text, the character after '\\', '_' or '*', and bracketed sections are skipped; an
// unclosed quote or bracket counts as not a date. "h:mm AM/PM" is a date by its 'h'; "0.00E+00" is
// not.
bool IsDateTimeFormat(std::string_view code) {
  if (EqualsIgnoringCase(code, "General")) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '"') {
      size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal (or padding)
    } else if (c == '[') {
      size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) return false;
      std::string inner = ToLowerAscii(code.substr(i + 1, close - i - 1));
      // A bracket holding one letter repeated, h, m or s in any case, is elapsed time: "[hh]:mm"
      // is a date, while "[Red]" and "[$-409]" are skipped.
      if (!inner.empty() && inner.find_first_not_of(inner[0]) == std::string::npos &&
          (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's'))
        return true;  // elapsed time
      i = close;
    } else {
      char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == 'd' || lower == 'm' || lower == 'y' || lower == 'h' || lower == 's') return true;
    }
  }
  return false;
}

double ColumnWidthToFile(double characters) {
  constexpr double kDigit = 7.0;
  // Adds 5 pixels of padding and truncates to 1/256 steps: 8.43 gives (59.01 + 5) / 7 * 256 =
  // 2340.94, cut to 2340, so 9.140625.
  return std::trunc((characters * kDigit + 5.0) / kDigit * 256.0) / 256.0;
}

double ColumnWidthFromFile(double width) {
  constexpr double kDigit = 7.0;
  // The inverse, rounded to hundredths: 9.140625 gives (63.984375 - 5) / 7 = 8.4263, so 8.43;
  // widths under 5/7 clamp to 0.
  double characters = (width * kDigit - 5.0) / kDigit;
  if (characters < 0) characters = 0;
  return std::round(characters * 100.0) / 100.0;
}

namespace {
constexpr double kDigitPixels = 7.0;
constexpr double kPaddingPixels = 5.0;
}  // namespace

// The padding of 5/7 of a character is added with no truncation, so read and written values match
// exactly.
double StandardWidthToFile(double characters) { return characters + kPaddingPixels / kDigitPixels; }

double StandardWidthFromFile(double width) { return std::max(0.0, width - kPaddingPixels / kDigitPixels); }

double StandardWidthOfBase(double base) {
  // Base 8: 8 * 7 + 5 = 61 pixels, rounded up to 64; 64 / 7 = 9.142857, less 5/7, gives 8.428571.
  const double pixels = std::ceil((base * kDigitPixels + kPaddingPixels) / 8.0) * 8.0;
  return StandardWidthFromFile(pixels / kDigitPixels);  // so written, the file's width of those pixels
}

std::string ArgbText(long color) {
  unsigned r = static_cast<unsigned>(color & 0xFF);
  unsigned g = static_cast<unsigned>((color >> 8) & 0xFF);
  unsigned b = static_cast<unsigned>((color >> 16) & 0xFF);
  // Alpha is always written as FF; 0x0000FF, red in the low byte, gives "FFFF0000".
  return fmt::format("FF{:02X}{:02X}{:02X}", r, g, b);
}

std::optional<long> ParseArgb(std::string_view text) {
  // An eight-character form drops its first two characters unread, so alpha is ignored; six
  // characters are taken as they are, any other length fails.
  if (text.size() == 8) text.remove_prefix(2);
  if (text.size() != 6) return std::nullopt;
  unsigned long value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  long r = static_cast<long>((value >> 16) & 0xFF), g = static_cast<long>((value >> 8) & 0xFF),
       b = static_cast<long>(value & 0xFF);
  // "FF00FF00" gives 0xFF00: the file's RRGGBB order is reversed into the model's.
  return r | (g << 8) | (b << 16);
}

long PaletteColor(int color_index) { return DefaultPaletteColor(color_index); }

int NearestPaletteIndex(long color) { return platform::NearestPaletteIndex(color, PaletteColor); }

std::optional<long> IndexedColor(int indexed) {
  // Indexes 0 and 1 take palette entries 1 and 2, 2 to 7 take 3 to 8, and 8 to 63 take 1 to 56;
  // values above 65 or below 0 give nullopt.
  if (indexed >= 0 && indexed < 8) return PaletteColor(indexed == 0 ? 1 : indexed == 1 ? 2 : indexed + 1);
  if (indexed >= 8 && indexed < 64) return PaletteColor(indexed - 7);
  if (indexed == 64) return kColorBlack;  // system foreground
  if (indexed == 65) return kColorWhite;  // system background
  return std::nullopt;
}

namespace {

constexpr int kXlDash = -4115;
constexpr int kXlDot = -4118;
constexpr int kXlDouble = -4119;
constexpr int kXlDashDot = 4;
constexpr int kXlDashDotDot = 5;
constexpr int kXlSlantDashDot = 13;
constexpr int kXlHairline = 1;

struct BorderName {
  int line_style;
  int weight;
  const char* name;
};

// Order matters: BorderStyleName falls back to the first entry of a line style, so a dashed line
// with the thick weight is written as "dashed".
constexpr BorderName kBorderNames[] = {
    {kXlContinuous, kXlHairline, "hair"},
    {kXlContinuous, kXlThin, "thin"},
    {kXlContinuous, kXlMedium, "medium"},
    {kXlContinuous, kXlThick, "thick"},
    {kXlDash, kXlThin, "dashed"},
    {kXlDash, kXlMedium, "mediumDashed"},
    {kXlDot, kXlThin, "dotted"},
    {kXlDouble, kXlThick, "double"},
    {kXlDashDot, kXlThin, "dashDot"},
    {kXlDashDot, kXlMedium, "mediumDashDot"},
    {kXlDashDotDot, kXlThin, "dashDotDot"},
    {kXlDashDotDot, kXlMedium, "mediumDashDotDot"},
    {kXlSlantDashDot, kXlMedium, "slantDashDot"},
};

}  // namespace

std::string BorderStyleName(const Border& border) {
  // No line gives empty text; a line style missing from the table is written as "thin".
  if (border.line_style == kXlNone) return "";
  for (const BorderName& entry : kBorderNames)
    if (entry.line_style == border.line_style && entry.weight == border.weight) return entry.name;
  // Another weight of a known line style: the style's first form.
  for (const BorderName& entry : kBorderNames)
    if (entry.line_style == border.line_style) return entry.name;
  return "thin";
}

void ApplyBorderStyleName(std::string_view name, Border* border) {
  for (const BorderName& entry : kBorderNames) {
    if (name == entry.name) {
      border->line_style = entry.line_style;
      border->weight = entry.weight;
      return;
    }
  }
  // An unknown keyword leaves no line; the weight keeps its old value.
  border->line_style = kXlNone;
}

namespace {

template <typename E>
struct Keyword {
  E value;
  const char* name;
};

// Each table's first entry is the name NameOf gives for a value it does not hold.
constexpr Keyword<ValidationType> kValidationTypes[] = {{ValidationType::InputOnly, "none"},
                                                        {ValidationType::WholeNumber, "whole"},
                                                        {ValidationType::Decimal, "decimal"},
                                                        {ValidationType::List, "list"},
                                                        {ValidationType::Date, "date"},
                                                        {ValidationType::Time, "time"},
                                                        {ValidationType::TextLength, "textLength"},
                                                        {ValidationType::Custom, "custom"}};
constexpr Keyword<ValidationOperator> kValidationOperators[] = {
    {ValidationOperator::Between, "between"},
    {ValidationOperator::NotBetween, "notBetween"},
    {ValidationOperator::Equal, "equal"},
    {ValidationOperator::NotEqual, "notEqual"},
    {ValidationOperator::Greater, "greaterThan"},
    {ValidationOperator::Less, "lessThan"},
    {ValidationOperator::GreaterEqual, "greaterThanOrEqual"},
    {ValidationOperator::LessEqual, "lessThanOrEqual"}};
constexpr Keyword<ValidationAlertStyle> kAlertStyles[] = {{ValidationAlertStyle::Stop, "stop"},
                                                          {ValidationAlertStyle::Warning, "warning"},
                                                          {ValidationAlertStyle::Information, "information"}};

template <typename E, size_t N>
const char* NameOf(const Keyword<E> (&table)[N], E value) {
  for (const auto& entry : table)
    if (entry.value == value) return entry.name;
  return table[0].name;
}

template <typename E, size_t N>
E ValueOf(const Keyword<E> (&table)[N], std::string_view name, E fallback) {
  // Names match exactly, case included; anything else yields the fallback.
  for (const auto& entry : table)
    if (name == entry.name) return entry.value;
  return fallback;
}

}  // namespace

const char* ValidationTypeName(ValidationType type) { return NameOf(kValidationTypes, type); }
// Unknown keywords read as InputOnly, Between and Stop respectively.
ValidationType ParseValidationType(std::string_view name) {
  return ValueOf(kValidationTypes, name, ValidationType::InputOnly);
}
const char* ValidationOperatorName(ValidationOperator op) { return NameOf(kValidationOperators, op); }
ValidationOperator ParseValidationOperator(std::string_view name) {
  return ValueOf(kValidationOperators, name, ValidationOperator::Between);
}
const char* AlertStyleName(ValidationAlertStyle style) { return NameOf(kAlertStyles, style); }
ValidationAlertStyle ParseAlertStyle(std::string_view name) {
  return ValueOf(kAlertStyles, name, ValidationAlertStyle::Stop);
}

std::string NumberText(double value) {
  std::string out;
  AppendNumberText(out, value);
  return out;
}

void AppendNumberText(std::string& out, double value) {
  // Negative zero also compares equal to 0 and is written as "0".
  if (value == 0) {
    out += '0';
    return;
  }
  char buffer[40];
  // Whole numbers (every date, many amounts) as integers: the same text as the shortest
  // form below gives them up to 1E15, without its search for the shortest digits.
  if (std::abs(value) < 1e15 && value == std::trunc(value)) {
    // A whole number under 1E15 has at most 16 characters with its sign, well within the buffer:
    // 45000 gives "45000".
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value)).ptr);
    return;
  }
  // Fractions, large values and NaN take fmt's shortest round-trip form, so 0.1 gives "0.1".
  char* end = fmt::format_to(buffer, FMT_COMPILE("{}"), value);
  out.append(buffer, end);
}

}  // namespace platform::xlsx
