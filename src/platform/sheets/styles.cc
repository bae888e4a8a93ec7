#include "platform/sheets/styles.h"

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
  mix(static_cast<size_t>(f.horizontal_alignment));
  for (const Border& b : f.borders) mix(static_cast<size_t>(b.line_style * 31 + b.weight) ^ static_cast<size_t>(b.color));
  return h;
}

}  // namespace

bool CellFormat::operator==(const CellFormat& o) const {
  for (int i = 0; i < 4; ++i)
    if (!(borders[i] == o.borders[i])) return false;
  return style == o.style && number_format == o.number_format && font_name == o.font_name &&
         font_size == o.font_size && bold == o.bold && italic == o.italic && font_color == o.font_color &&
         has_fill == o.has_fill && (!has_fill || fill_color == o.fill_color) &&
         horizontal_alignment == o.horizontal_alignment && locked == o.locked && formula_hidden == o.formula_hidden;
}

FormatTable::FormatTable() { Intern(CellFormat()); }

uint32_t FormatTable::Intern(const CellFormat& format) {
  CellFormat normalized = format;
  if (!normalized.has_fill) normalized.fill_color = kColorWhite;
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
