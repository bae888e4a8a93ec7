// Cell formats and named styles. A CellFormat is everything about how a cell looks and
// whether protection guards it: number format, font, fill, borders, alignment, Locked
// and FormulaHidden, and the name of the style it was last given. A workbook interns its
// formats in a FormatTable, so a cell carries only a small index and a million cells of
// the same look share one entry; index 0 is always the default ("Normal") format.
//
// Named styles are workbook-level templates: applying one copies the parts of its format
// that it includes (number format, font, alignment, border, patterns, protection) onto
// the cells and leaves the rest as it was, so a column's date format survives a row style
// without a number format; the cells remember the style's name. Direct formats change
// single properties of a cell's format on top of whatever style it has.
//
// Colours are RGB with red in the low byte, as the host encodes them. A colour may also be
// given as an index of the workbook's 56-colour palette (ColorIndex); the format keeps the
// index so that reading it back gives the same index even where the palette holds the
// same colour twice. A colour a file gave as one of its book's theme colours (with a tint
// that lightens or darkens it) keeps that reference beside the RGB it shows, so that a
// save writes it back as the theme colour; a colour set by code replaces it with an RGB.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// The host's constants, so values read and written by code keep their familiar numbers.
inline constexpr int kXlNone = -4142;
inline constexpr int kXlContinuous = 1;  // line style
inline constexpr int kXlThin = 2;        // border weight
inline constexpr int kXlMedium = -4138;
inline constexpr int kXlThick = 4;
inline constexpr int kXlColorIndexAutomatic = -4105;
inline constexpr long kColorBlack = 0;
inline constexpr long kColorWhite = 0xFFFFFF;

// Host constants: xlGeneral, xlLeft, xlCenter, xlRight, xlFill (the text repeated to
// fill the cell), xlCenterAcrossSelection (centred across the empty cells to its right).
enum class HorizontalAlignment {
  General = 1,
  Left = -4131,
  Center = -4108,
  Right = -4152,
  Fill = 5,
  CenterAcrossSelection = 7,
};

// Border edges with the host's constant values (xlEdgeLeft ... xlEdgeRight). The inside
// edges are the lines between the cells of a range; a cell itself has only the four.
enum class BorderEdge { Left = 7, Top = 8, Bottom = 9, Right = 10, InsideVertical = 11, InsideHorizontal = 12 };

// A colour given as one of the book's theme colours: its index in the host's order
// (0 light 1, 1 dark 1, 2 light 2, 3 dark 2, 4..9 accents 1..6, 10 hyperlink, 11 followed
// hyperlink) and the tint (-1..1) that darkens or lightens it. index -1: not a theme colour.
struct ThemeColor {
  int index = -1;
  double tint = 0;
  bool Given() const { return index >= 0; }
  bool operator==(const ThemeColor&) const = default;
};

// The twelve colours of a theme, RGB with red in the low byte, in ThemeColor's order.
using ThemeColors = std::array<long, 12>;
// The default Office theme's colours, for a book that has no theme of its own.
const ThemeColors& DefaultThemeColors();
// The colour `color` shows under `theme` (black for an index outside it), its tint moving
// the colour's luminance (of hue, saturation and luminance) towards black or white.
long ThemeColorValue(const ThemeColor& color, const ThemeColors& theme);

struct Border {
  int line_style = kXlNone;  // kXlNone: no line
  int weight = kXlThin;
  long color = kColorBlack;
  // 0: `color` was given as RGB; 1..56: a palette index; kXlColorIndexAutomatic.
  int color_index = 0;
  ThemeColor theme_color{};  // given: `color` is this theme colour
  bool operator==(const Border&) const = default;
};

// The host's default palette: ColorIndex 1..56 as RGB colours (black for other indexes).
long DefaultPaletteColor(int color_index);
inline constexpr int kPaletteSize = 56;

// The palette index the host reports for a colour given as RGB: the entry nearest to it
// (squared distance over the three channels; the lowest index among equals). `palette`
// gives the RGB colour of each index 1..kPaletteSize.
template <typename Palette>
int NearestPaletteIndex(long color, const Palette& palette) {
  int best = 1;
  long best_distance = -1;
  for (int i = 1; i <= kPaletteSize; ++i) {
    const long p = palette(i);
    const long dr = (p & 0xFF) - (color & 0xFF), dg = ((p >> 8) & 0xFF) - ((color >> 8) & 0xFF),
               db = ((p >> 16) & 0xFF) - ((color >> 16) & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

struct CellFormat {
  std::string style = "Normal";
  std::string number_format = "General";
  std::string font_name = "Calibri";
  double font_size = 11;
  bool bold = false;
  bool italic = false;
  long font_color = kColorBlack;
  ThemeColor font_theme_color{};  // given: font_color is this theme colour
  // No fill when unset; otherwise an RGB colour as the host encodes it (red in the low byte).
  bool has_fill = false;
  long fill_color = kColorWhite;
  int fill_color_index = 0;  // 0: fill_color given as RGB; else its palette index
  ThemeColor fill_theme_color{};  // given: fill_color is this theme colour
  Border borders[4];         // indexed by BorderIndex(edge); the outer edges only
  HorizontalAlignment horizontal_alignment = HorizontalAlignment::General;
  bool wrap_text = false;
  bool locked = true;
  bool formula_hidden = false;

  static int BorderIndex(BorderEdge edge) { return static_cast<int>(edge) - static_cast<int>(BorderEdge::Left); }
  const Border& GetBorder(BorderEdge edge) const { return borders[BorderIndex(edge)]; }
  Border& GetBorder(BorderEdge edge) { return borders[BorderIndex(edge)]; }
  bool operator==(const CellFormat&) const;
};

// Interned formats of one workbook. Indices stay valid for the workbook's lifetime.
class FormatTable {
 public:
  FormatTable();
  uint32_t Intern(const CellFormat& format);
  const CellFormat& Get(uint32_t index) const { return formats_[index]; }
  size_t Size() const { return formats_.size(); }
  // The default format's index.
  static constexpr uint32_t kDefault = 0;

 private:
  std::vector<CellFormat> formats_;
  std::unordered_multimap<size_t, uint32_t> by_hash_;
};

// A named style of a workbook. The include switches say which parts of the format the
// style carries (the host's IncludeNumber ... IncludeProtection).
struct Style {
  std::string name;
  CellFormat format;  // format.style == name
  bool built_in = false;
  bool include_number = true;
  bool include_font = true;
  bool include_alignment = true;
  bool include_border = true;
  bool include_patterns = true;
  bool include_protection = true;

  // `cell` with the included parts of this style's format and this style's name.
  void ApplyTo(CellFormat& cell) const;
};

// The workbook's named styles, looked up without regard to case. "Normal" always exists.
class StyleCollection {
 public:
  StyleCollection();
  int Count() const { return static_cast<int>(styles_.size()); }
  // Throws HostError 9 (subscript out of range) for an unknown name.
  Style& Item(const std::string& name);
  const Style& Item(const std::string& name) const;
  Style* Find(const std::string& name);
  const Style* Find(const std::string& name) const;
  // Adds a style based on "Normal"; HostError 1004 when the name exists already.
  Style& Add(const std::string& name);
  void Delete(const std::string& name);  // "Normal" cannot be deleted (1004)
  std::vector<const Style*> All() const;

 private:
  std::map<std::string, std::unique_ptr<Style>> styles_;  // key: lower-case name
};

}  // namespace platform
