#include "platform/xlsx/kept_parts.h"

#include <cmath>
#include <functional>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "platform/values/conversions.h"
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

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The part whose root is `root`, as a save writes it.
std::string PartText(pugi::xml_node root) {
  std::ostringstream out;
  root.root().print(out, "", pugi::format_raw | pugi::format_no_declaration);
  return kXmlDeclaration + out.str();
}

// A UTC date serial as W3CDTF: "2026-12-16T17:31:06Z".
std::string W3cdtfText(double serial) {
  double day = std::floor(serial);
  long long seconds = std::llround((serial - day) * 86400.0);
  if (seconds >= 86400) {
    day += 1;
    seconds -= 86400;
  }
  int year = 0, month = 0, day_of_month = 0;
  SplitDateSerial(day, &year, &month, &day_of_month);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day_of_month, seconds / 3600,
                     seconds / 60 % 60, seconds % 60);
}

// The child of `parent` named `local` (with the parent's prefix, for one made anew),
// whose text becomes `text`; when there is no text, the child is removed.
void SetChildText(pugi::xml_node parent, std::string_view local, const std::optional<std::string>& text,
                  pugi::xml_node after = {}) {
  pugi::xml_node child = Child(parent, local);
  if (!text) {
    if (child) parent.remove_child(child);
    return;
  }
  if (!child) {
    const std::string_view root_name = parent.name();
    const size_t colon = root_name.find(':');
    const std::string name =
        (colon == std::string_view::npos ? std::string() : std::string(root_name.substr(0, colon + 1))) +
        std::string(local);
    child = after ? parent.insert_child_after(name.c_str(), after) : parent.prepend_child(name.c_str());
  }
  child.text().set(text->c_str());
}

// The extended properties without the sheets' titles and their headings, which name the
// sheets as they were when the file was written.
std::optional<std::string> WithoutSheetTitles(pugi::xml_node properties) {
  for (const char* stale : {"TitlesOfParts", "HeadingPairs"})
    while (pugi::xml_node node = Child(properties, stale)) properties.remove_child(node);
  return PartText(properties);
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

std::string StampedKeptPart(const KeptPartPlace& place, const std::string& text, const SaveStamp& stamp) {
  const bool core = place.text == &KeptFileParts::core_properties;
  if (!core && place.text != &KeptFileParts::extended_properties) return text;
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size())) return text;  // kept only when well-formed
  pugi::xml_node root = document.document_element();
  if (core) {
    pugi::xml_node modified = Child(root, "modified");
    if (!stamp.utc_time) {
      if (modified) root.remove_child(modified);
    } else {
      if (!modified) {
        // Declared where it stands: the root's prefixes may stand for anything.
        modified = root.append_child("dcterms:modified");
        modified.append_attribute("xmlns:dcterms") = "http://purl.org/dc/terms/";
        modified.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
        modified.append_attribute("xsi:type") = "dcterms:W3CDTF";
      }
      modified.text().set(W3cdtfText(*stamp.utc_time).c_str());
    }
  } else {
    const bool named = !stamp.program.empty();
    SetChildText(root, "Application", named ? std::optional(stamp.program) : std::nullopt);
    // The format's version is "XX.YYYY": the major version, then the minor and revision.
    SetChildText(root, "AppVersion",
                 named && stamp.version ? std::optional(fmt::format("{:02}.{:02}{:02}", stamp.version->major,
                                                                    stamp.version->minor, stamp.version->revision))
                                        : std::nullopt,
                 Child(root, "Application"));
  }
  return PartText(root);
}

}  // namespace platform::xlsx::internal
