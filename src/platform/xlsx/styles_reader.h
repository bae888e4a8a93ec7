// The styles part of a book read into what the reader applies to the new book: the cell
// formats cells refer to by their index in the file (cell_xfs), the named styles with
// what each includes, and the book's own palette when it has one. Colours given by
// palette index or RGB come out as the host's colours; a colour given as a theme colour
// comes out as the colour the book's theme gives it, tint applied, and keeps the theme
// colour it was given as. A format that
// refers to a font, fill or border the part lacks raises BadNumber.
//
// Internal to the reader; keeps no state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/sheets/styles.h"

namespace platform::xlsx::internal {

struct StylesData {
  std::vector<CellFormat> cell_xfs;
  struct NamedStyle {
    std::string name;
    CellFormat format;
    bool built_in = false;
    bool includes[6] = {true, true, true, true, true, true};  // number, font, alignment, border, patterns, protection
  };
  std::vector<NamedStyle> named;
  std::vector<long> palette;  // Colors(1..56) of a book with its own palette; else empty
};

// `sheet`: the styles part's root element; `theme`: the colours of the book's theme.
StylesData ReadStyles(pugi::xml_node sheet, const ThemeColors& theme);

// A colour element of a file as the host's colour; nothing when it gives none.
std::optional<long> ColorOf(pugi::xml_node color, const ThemeColors& theme);

// The theme colour a colour element gives, when it gives its colour by the theme alone (an
// RGB or a palette index beside it is what the colour is).
ThemeColor ThemeColorOf(pugi::xml_node color);

// The colours of a theme part (its root element), in ThemeColor's order; the default
// theme's for what it lacks.
ThemeColors ReadThemeColors(pugi::xml_node theme);

}  // namespace platform::xlsx::internal
