// Reading the styles part (see styles_reader.h).
#include "platform/xlsx/styles_reader.h"

#include <array>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/package_xml.h"

namespace platform::xlsx::internal {

namespace {

// The palette index of a file colour: its own for an indexed colour, automatic for
// "auto", 0 for a colour given as RGB or theme.
int ColorIndexOf(pugi::xml_node color) {
  if (!color) return 0;
  if (pugi::xml_attribute indexed = Attribute(color, "indexed")) {
    int i = indexed.as_int();
    if (i >= 8 && i < 64) return i - 7;
    if (i >= 0 && i < 8) return i == 0 ? 1 : i == 1 ? 2 : i + 1;
    return 0;
  }
  if (AttributeBool(color, "auto", false)) return kXlColorIndexAutomatic;
  return 0;
}

}  // namespace

ThemeColor ThemeColorOf(pugi::xml_node color) {
  if (!color || Attribute(color, "rgb") || Attribute(color, "indexed")) return {};
  const std::optional<int> index = StrictInt(Attribute(color, "theme").value());
  if (!index || *index < 0 || *index >= static_cast<int>(std::tuple_size_v<ThemeColors>)) return {};
  return ThemeColor{*index, StrictDouble(Attribute(color, "tint").value()).value_or(0)};
}

std::optional<long> ColorOf(pugi::xml_node color, const ThemeColors& theme) {
  if (!color) return std::nullopt;
  if (pugi::xml_attribute rgb = Attribute(color, "rgb")) return ParseArgb(rgb.value());
  if (pugi::xml_attribute indexed = Attribute(color, "indexed")) return IndexedColor(indexed.as_int());
  if (const ThemeColor given = ThemeColorOf(color); given.Given()) return ThemeColorValue(given, theme);
  if (AttributeBool(color, "auto", false)) return kColorBlack;
  return std::nullopt;
}

ThemeColors ReadThemeColors(pugi::xml_node theme) {
  ThemeColors colors = DefaultThemeColors();
  // The scheme lists dark before light; theme colours count light 1 and light 2 first.
  static constexpr const char* kSlots[] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                                           "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  pugi::xml_node scheme = Child(Child(theme, "themeElements"), "clrScheme");
  for (size_t i = 0; i < colors.size(); ++i) {
    pugi::xml_node slot = Child(scheme, kSlots[i]);
    pugi::xml_node given = slot.first_child();
    while (given && given.type() != pugi::node_element) given = given.next_sibling();
    if (!given) continue;
    // A system colour names what the system shows (the window's text, say) and records
    // the colour it was last.
    const std::string_view kind = LocalName(given.name());
    std::optional<long> color;
    if (kind == "srgbClr") color = ParseArgb(Attribute(given, "val").value());
    if (kind == "sysClr") color = ParseArgb(Attribute(given, "lastClr").value());
    if (color) colors[i] = *color;
  }
  return colors;
}

StylesData ReadStyles(pugi::xml_node sheet, const ThemeColors& theme) {
  StylesData data;
  // A book with its own palette lists all 64 legacy colours; 8..63 are Colors(1..56).
  std::vector<long> indexed_colors;
  ForChildren(Child(Child(sheet, "colors"), "indexedColors"), "rgbColor", [&](pugi::xml_node c) {
    indexed_colors.push_back(ParseArgb(Attribute(c, "rgb").value()).value_or(kColorBlack));
  });
  if (indexed_colors.size() >= 8 + kPaletteSize)
    data.palette.assign(indexed_colors.begin() + 8, indexed_colors.begin() + 8 + kPaletteSize);
  // Colours with the palette index they were given by, resolved through the book's palette.
  auto color_of = [&](pugi::xml_node color) -> std::optional<long> {
    int index = ColorIndexOf(color);
    if (index >= 1 && !data.palette.empty()) return data.palette[index - 1];
    return ColorOf(color, theme);
  };
  std::map<int, std::string> num_fmts;
  ForChildren(Child(sheet, "numFmts"), "numFmt",
              [&](pugi::xml_node n) { num_fmts[AttributeInt(n, "numFmtId", 0)] = AttributeText(n, "formatCode"); });
  struct Font {
    std::string name = "Calibri";
    double size = 11;
    bool bold = false, italic = false;
    long color = kColorBlack;
    ThemeColor theme_color;
  };
  std::vector<Font> fonts;
  ForChildren(Child(sheet, "fonts"), "font", [&](pugi::xml_node f) {
    Font font;
    if (pugi::xml_node n = Child(f, "name")) font.name = AttributeText(n, "val");
    if (pugi::xml_node n = Child(f, "sz")) font.size = ParseDouble(Attribute(n, "val").value(), 11);
    if (pugi::xml_node n = Child(f, "b")) font.bold = AttributeBool(n, "val", true);
    if (pugi::xml_node n = Child(f, "i")) font.italic = AttributeBool(n, "val", true);
    if (auto color = color_of(Child(f, "color"))) font.color = *color;
    font.theme_color = ThemeColorOf(Child(f, "color"));
    fonts.push_back(font);
  });
  struct Fill {
    long color = kColorWhite;
    int color_index = 0;
    ThemeColor theme_color;
  };
  std::vector<std::optional<Fill>> fills;
  ForChildren(Child(sheet, "fills"), "fill", [&](pugi::xml_node f) {
    pugi::xml_node pattern = Child(f, "patternFill");
    std::string_view type = Attribute(pattern, "patternType").value();
    if (!pattern || type.empty() || type == "none" || type == "gray125") {
      fills.push_back(std::nullopt);
      return;
    }
    pugi::xml_node color_node = Child(pattern, "fgColor");
    std::optional<long> color = color_of(color_node);
    if (!color) {
      color_node = Child(pattern, "bgColor");
      color = color_of(color_node);
    }
    int index = ColorIndexOf(color_node);
    fills.push_back(Fill{color.value_or(kColorWhite), index >= 1 ? index : 0,
                         color ? ThemeColorOf(color_node) : ThemeColor()});
  });
  std::vector<std::array<Border, 4>> borders;
  ForChildren(Child(sheet, "borders"), "border", [&](pugi::xml_node b) {
    std::array<Border, 4> edges;
    static constexpr std::pair<const char*, BorderEdge> kEdges[] = {{"left", BorderEdge::Left},
                                                                    {"right", BorderEdge::Right},
                                                                    {"top", BorderEdge::Top},
                                                                    {"bottom", BorderEdge::Bottom}};
    for (const auto& [tag, edge] : kEdges) {
      pugi::xml_node e = Child(b, tag);
      Border& border = edges[CellFormat::BorderIndex(edge)];
      std::string_view style = Attribute(e, "style").value();
      if (!e || style.empty() || style == "none") continue;
      ApplyBorderStyleName(style, &border);
      if (auto color = color_of(Child(e, "color"))) border.color = *color;
      border.color_index = ColorIndexOf(Child(e, "color"));
      border.theme_color = ThemeColorOf(Child(e, "color"));
    }
    borders.push_back(edges);
  });

  auto xf_format = [&](pugi::xml_node xf) {
    CellFormat format;
    int num_fmt = AttributeInt(xf, "numFmtId", 0);
    if (auto it = num_fmts.find(num_fmt); it != num_fmts.end())
      format.number_format = it->second;
    else
      format.number_format = BuiltInNumberFormat(num_fmt).value_or("General");
    // A part without fonts, fills or borders leaves the defaults; one with them must hold
    // every entry a format refers to.
    size_t font = fonts.empty() ? 0 : AttributeIndex(xf, "fontId", fonts.size(), "font");
    if (font < fonts.size()) {
      format.font_name = fonts[font].name;
      format.font_size = fonts[font].size;
      format.bold = fonts[font].bold;
      format.italic = fonts[font].italic;
      format.font_color = fonts[font].color;
      format.font_theme_color = fonts[font].theme_color;
    }
    size_t fill = fills.empty() ? 0 : AttributeIndex(xf, "fillId", fills.size(), "fill");
    if (fill < fills.size() && fills[fill]) {
      format.has_fill = true;
      format.fill_color = fills[fill]->color;
      format.fill_color_index = fills[fill]->color_index;
      format.fill_theme_color = fills[fill]->theme_color;
    }
    size_t border = borders.empty() ? 0 : AttributeIndex(xf, "borderId", borders.size(), "border");
    if (border < borders.size())
      for (int i = 0; i < 4; ++i) format.borders[i] = borders[border][i];
    format.wrap_text = AttributeBool(Child(xf, "alignment"), "wrapText", false);
    std::string_view horizontal = Attribute(Child(xf, "alignment"), "horizontal").value();
    if (horizontal == "left")
      format.horizontal_alignment = HorizontalAlignment::Left;
    else if (horizontal == "center")
      format.horizontal_alignment = HorizontalAlignment::Center;
    else if (horizontal == "right")
      format.horizontal_alignment = HorizontalAlignment::Right;
    else if (horizontal == "fill")
      format.horizontal_alignment = HorizontalAlignment::Fill;
    else if (horizontal == "centerContinuous")
      format.horizontal_alignment = HorizontalAlignment::CenterAcrossSelection;
    pugi::xml_node protection = Child(xf, "protection");
    format.locked = AttributeBool(protection, "locked", true);
    format.formula_hidden = AttributeBool(protection, "hidden", false);
    return format;
  };

  std::vector<CellFormat> style_xfs;
  std::vector<pugi::xml_node> style_xf_nodes;
  ForChildren(Child(sheet, "cellStyleXfs"), "xf", [&](pugi::xml_node xf) {
    style_xfs.push_back(xf_format(xf));
    style_xf_nodes.push_back(xf);
  });
  std::map<int, std::string> style_names;  // cellStyleXfs index -> style name
  ForChildren(Child(sheet, "cellStyles"), "cellStyle", [&](pugi::xml_node s) {
    int xf = AttributeInt(s, "xfId", 0);
    std::string name = AttributeText(s, "name");
    if (name.empty() || style_names.count(xf)) return;
    style_names[xf] = name;
    StylesData::NamedStyle named;
    named.name = name;
    named.built_in = static_cast<bool>(Attribute(s, "builtinId"));
    if (xf >= 0 && static_cast<size_t>(xf) < style_xfs.size()) {
      named.format = style_xfs[xf];
      // A style xf's apply flags say what the style includes; missing means included.
      static constexpr const char* kApply[] = {"applyNumberFormat", "applyFont", "applyAlignment",
                                               "applyBorder",       "applyFill", "applyProtection"};
      for (int i = 0; i < 6; ++i) named.includes[i] = AttributeBool(style_xf_nodes[xf], kApply[i], true);
    }
    named.format.style = name;
    data.named.push_back(named);
  });
  ForChildren(Child(sheet, "cellXfs"), "xf", [&](pugi::xml_node xf) {
    CellFormat format = xf_format(xf);
    auto name = style_names.find(AttributeInt(xf, "xfId", 0));
    format.style = name == style_names.end() ? "Normal" : name->second;
    data.cell_xfs.push_back(format);
  });
  if (data.cell_xfs.empty()) data.cell_xfs.push_back(CellFormat());
  return data;
}

}  // namespace platform::xlsx::internal
