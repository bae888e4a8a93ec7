#include "platform/sheets/styles.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

namespace {

size_t HashFormat(const CellFormat& f) {
  size_t h = std::hash<std::string>()(f.style);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(f.number_format));
  mix(std::hash<std::string>()(f.font_name));
  mix(std::hash<double>()(f.font_size));
  mix(f.bold | (f.italic << 1) | (f.has_fill << 2) | (f.locked << 3) | (f.formula_hidden << 4));
  mix(static_cast<size_t>(f.font_color));
  mix(static_cast<size_t>(f.fill_color));
  mix(static_cast<size_t>(f.horizontal_alignment) ^ (static_cast<size_t>(f.wrap_text) << 20));
  mix(static_cast<size_t>(f.fill_color_index));
  mix(static_cast<size_t>(f.font_theme_color.index + 1) ^ (static_cast<size_t>(f.fill_theme_color.index + 1) << 8));
  for (const Border& b : f.borders)
    mix(static_cast<size_t>(b.line_style * 31 + b.weight) ^ static_cast<size_t>(b.color) ^
        (static_cast<size_t>(b.color_index) << 32));
  return h;
}

}  // namespace

bool CellFormat::operator==(const CellFormat& o) const {
  for (int i = 0; i < 4; ++i)
    if (!(borders[i] == o.borders[i])) return false;
  return style == o.style && number_format == o.number_format && font_name == o.font_name && font_size == o.font_size &&
         bold == o.bold && italic == o.italic && font_color == o.font_color &&
         font_theme_color == o.font_theme_color && has_fill == o.has_fill &&
         (!has_fill || (fill_color == o.fill_color && fill_color_index == o.fill_color_index &&
                        fill_theme_color == o.fill_theme_color)) &&
         horizontal_alignment == o.horizontal_alignment && wrap_text == o.wrap_text && locked == o.locked &&
         formula_hidden == o.formula_hidden;
}

long DefaultPaletteColor(int color_index) {
  // RRGGBB as the host lists them; turned round to red in the low byte below.
  static constexpr unsigned kPalette[kPaletteSize] = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
      0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
      0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
      0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
      0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
      0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  if (color_index < 1 || color_index > kPaletteSize) return kColorBlack;
  unsigned v = kPalette[color_index - 1];
  return static_cast<long>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
}

const ThemeColors& DefaultThemeColors() {
  // RRGGBB, turned round to red in the low byte below.
  static const ThemeColors kColors = [] {
    static constexpr unsigned kTheme[] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                          0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
    ThemeColors colors{};
    for (size_t i = 0; i < colors.size(); ++i)
      colors[i] = static_cast<long>(((kTheme[i] >> 16) & 0xFF) | (kTheme[i] & 0xFF00) | ((kTheme[i] & 0xFF) << 16));
    return colors;
  }();
  return kColors;
}

namespace {

// A channel of the colour of hue `hue` (0..1, wrapped) between `low` and `high`.
double HueChannel(double low, double high, double hue) {
  if (hue < 0) hue += 1;
  if (hue > 1) hue -= 1;
  if (hue < 1.0 / 6) return low + (high - low) * 6 * hue;
  if (hue < 0.5) return high;
  if (hue < 2.0 / 3) return low + (high - low) * (2.0 / 3 - hue) * 6;
  return low;
}

}  // namespace

long ThemeColorValue(const ThemeColor& color, const ThemeColors& theme) {
  if (color.index < 0 || static_cast<size_t>(color.index) >= theme.size()) return kColorBlack;
  const long rgb = theme[static_cast<size_t>(color.index)];
  const double tint = std::clamp(color.tint, -1.0, 1.0);
  if (tint == 0) return rgb;
  // The tint moves the colour's luminance (of hue, saturation and luminance) towards
  // black (below 0) or white (above), keeping its hue and saturation.
  const double r = (rgb & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = ((rgb >> 16) & 0xFF) / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  double luminance = (high + low) / 2, hue = 0, saturation = 0;
  if (high != low) {
    const double d = high - low;
    saturation = luminance > 0.5 ? d / (2 - high - low) : d / (high + low);
    if (high == r)
      hue = (g - b) / d + (g < b ? 6 : 0);
    else if (high == g)
      hue = (b - r) / d + 2;
    else
      hue = (r - g) / d + 4;
    hue /= 6;
  }
  luminance = tint < 0 ? luminance * (1 + tint) : luminance * (1 - tint) + tint;
  double channels[3] = {luminance, luminance, luminance};
  if (saturation != 0) {
    const double q = luminance < 0.5 ? luminance * (1 + saturation) : luminance + saturation - luminance * saturation;
    const double p = 2 * luminance - q;
    channels[0] = HueChannel(p, q, hue + 1.0 / 3);
    channels[1] = HueChannel(p, q, hue);
    channels[2] = HueChannel(p, q, hue - 1.0 / 3);
  }
  long out = 0;
  for (int i = 0; i < 3; ++i)
    out |= static_cast<long>(std::lround(std::clamp(channels[i], 0.0, 1.0) * 255)) << (8 * i);
  return out;
}

void Style::ApplyTo(CellFormat& cell) const {
  const CellFormat& f = format;
  cell.style = name;
  if (include_number) cell.number_format = f.number_format;
  if (include_font) {
    cell.font_name = f.font_name;
    cell.font_size = f.font_size;
    cell.bold = f.bold;
    cell.italic = f.italic;
    cell.font_color = f.font_color;
    cell.font_theme_color = f.font_theme_color;
  }
  if (include_alignment) {
    cell.horizontal_alignment = f.horizontal_alignment;
    cell.wrap_text = f.wrap_text;
  }
  if (include_border)
    for (int i = 0; i < 4; ++i) cell.borders[i] = f.borders[i];
  if (include_patterns) {
    cell.has_fill = f.has_fill;
    cell.fill_color = f.fill_color;
    cell.fill_color_index = f.fill_color_index;
    cell.fill_theme_color = f.fill_theme_color;
  }
  if (include_protection) {
    cell.locked = f.locked;
    cell.formula_hidden = f.formula_hidden;
  }
}

FormatTable::FormatTable() { Intern(CellFormat()); }

uint32_t FormatTable::Intern(const CellFormat& format) {
  CellFormat normalized = format;
  if (!normalized.has_fill) {
    normalized.fill_color = kColorWhite;
    normalized.fill_color_index = 0;
    normalized.fill_theme_color = ThemeColor();
  }
  size_t hash = HashFormat(normalized);
  auto [first, last] = by_hash_.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (formats_[it->second] == normalized) return it->second;
  uint32_t index = static_cast<uint32_t>(formats_.size());
  formats_.push_back(std::move(normalized));
  by_hash_.emplace(hash, index);
  return index;
}

StyleCollection::StyleCollection() {
  auto normal = std::make_unique<Style>();
  normal->name = "Normal";
  normal->built_in = true;
  styles_.emplace("normal", std::move(normal));
}

Style* StyleCollection::Find(const std::string& name) {
  auto it = styles_.find(ToLowerAscii(name));
  return it == styles_.end() ? nullptr : it->second.get();
}

const Style* StyleCollection::Find(const std::string& name) const {
  auto it = styles_.find(ToLowerAscii(name));
  return it == styles_.end() ? nullptr : it->second.get();
}

Style& StyleCollection::Item(const std::string& name) {
  Style* style = Find(name);
  if (style == nullptr) throw HostError(kErrSubscriptOutOfRange, "Subscript out of range");
  return *style;
}

const Style& StyleCollection::Item(const std::string& name) const {
  const Style* style = Find(name);
  if (style == nullptr) throw HostError(kErrSubscriptOutOfRange, "Subscript out of range");
  return *style;
}

Style& StyleCollection::Add(const std::string& name) {
  if (name.empty()) throw HostError(kErrObjectModel, "Add method of Styles class failed");
  if (Find(name) != nullptr) throw HostError(kErrObjectModel, "Add method of Styles class failed");
  auto style = std::make_unique<Style>();
  style->name = name;
  style->format = Find("Normal")->format;
  style->format.style = name;
  Style& result = *style;
  styles_.emplace(ToLowerAscii(name), std::move(style));
  return result;
}

void StyleCollection::Delete(const std::string& name) {
  Style* style = Find(name);
  if (style == nullptr) throw HostError(kErrSubscriptOutOfRange, "Subscript out of range");
  if (EqualsIgnoringCase(name, "Normal")) throw HostError(kErrObjectModel, "Delete method of Style class failed");
  styles_.erase(ToLowerAscii(name));
}

std::vector<const Style*> StyleCollection::All() const {
  std::vector<const Style*> result;
  for (const auto& [key, style] : styles_) result.push_back(style.get());
  return result;
}

}  // namespace platform
