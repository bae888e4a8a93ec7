#include "platform/xlsx/kept_parts.h"

#include <functional>
#include <optional>
#include <sstream>

#include "platform/xlsx/styles_reader.h"

namespace platform::xlsx::internal {

const KeptPartPlace kKeptPartPlaces[4] = {
    {&KeptFileParts::theme, "xl/theme/theme1.xml",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme",
     "application/vnd.openxmlformats-officedocument.theme+xml", true},
    {&KeptFileParts::core_properties, "docProps/core.xml",
     "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
     "application/vnd.openxmlformats-package.core-properties+xml", false},
    {&KeptFileParts::extended_properties, "docProps/app.xml",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
     "application/vnd.openxmlformats-officedocument.extended-properties+xml", false},
    {&KeptFileParts::custom_properties, "docProps/custom.xml",
     "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
     "application/vnd.openxmlformats-officedocument.custom-properties+xml", false},
};

namespace {

// The text of `part` when the package holds it and it is well-formed XML, after `look`
// has seen its root; none when it is not.
std::optional<std::string> WellFormedText(const Package& package, const std::string& part,
                                          const std::function<std::optional<std::string>(pugi::xml_node)>& look) {
  if (!package.Has(part)) return std::nullopt;
  try {
    std::string text = package.Text(part, kMostTreePartBytes);
    Package::XmlPart xml(part, text);
    if (look)
      if (std::optional<std::string> rewritten = look(xml.document_element())) return rewritten;
    return text;
  } catch (const CorruptFile&) {
  } catch (const PackageError&) {
  }
  return std::nullopt;  // damaged: not kept, and so named at open
}

// The extended properties without the sheets' titles and their headings, which name the
// sheets as they were when the file was written.
std::optional<std::string> WithoutSheetTitles(pugi::xml_node properties) {
  for (const char* stale : {"TitlesOfParts", "HeadingPairs"})
    while (pugi::xml_node node = Child(properties, stale)) properties.remove_child(node);
  std::ostringstream out;
  properties.root().print(out, "", pugi::format_raw | pugi::format_no_declaration);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + out.str();
}

}  // namespace

KeptParts ReadKeptParts(const Package& package, const std::map<std::string, Package::Relationship>& root_rels,
                        const std::map<std::string, Package::Relationship>& workbook_rels) {
  KeptParts kept;
  for (const KeptPartPlace& place : kKeptPartPlaces) {
    std::string& into = kept.parts.*place.text;
    // Named, not bound as a pair: clang 14 lets no lambda capture a structured binding.
    for (const auto& entry : place.from_workbook ? workbook_rels : root_rels) {
      const Package::Relationship& rel = entry.second;
      const std::string_view type = std::string_view(place.relationship).substr(
          std::string_view(place.relationship).rfind('/'));  // other programs' namespaces differ before it
      if (rel.external || !into.empty() || !TypeEndsWith(rel.type, type)) continue;
      std::function<std::optional<std::string>(pugi::xml_node)> look;
      if (place.text == &KeptFileParts::theme)
        look = [&](pugi::xml_node root) -> std::optional<std::string> {
          kept.theme_colors = ReadThemeColors(root);
          return std::nullopt;
        };
      if (place.text == &KeptFileParts::extended_properties) look = WithoutSheetTitles;
      if (std::optional<std::string> text = WellFormedText(package, rel.target, look)) {
        into = std::move(*text);
        kept.names.insert(rel.target);
      }
    }
  }
  return kept;
}

}  // namespace platform::xlsx::internal
