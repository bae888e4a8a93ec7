// The package layer of the workbook reader: the parts of a package parsed within limits,
// and the helpers that walk them (see package_xml.h).
#include "platform/xlsx/package_xml.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "platform/xlsx/ooxml_codes.h"

namespace platform::xlsx::internal {

std::string AttributeText(pugi::xml_node node, std::string_view name) {
  return UnescapeOoxml(Attribute(node, name).value());
}

// A whole-number attribute; a damaged file when it is present but holds anything else
// (text, a fraction, a number beyond the range of an index).
// `a` is the node's attribute `name`, found already.
int IntOf(pugi::xml_node node, pugi::xml_attribute a, std::string_view name, int fallback) {
  return IntOf(LocalName(node.name()), OptionalValue(a), name, fallback);
}

int IntOf(std::string_view element, const std::optional<std::string_view>& value, std::string_view name, int fallback) {
  if (!value) return fallback;
  std::optional<int> number = StrictInt(*value);
  if (!number)
    throw BadNumber(
        fmt::format("the attribute {}=\"{}\" of <{}> is not a whole number in range", name, *value, element));
  return *number;
}

int AttributeInt(pugi::xml_node node, std::string_view name, int fallback) {
  return IntOf(node, Attribute(node, name), name, fallback);
}

// An index attribute into a list of `size` entries read before it.
size_t IndexOf(pugi::xml_node node, pugi::xml_attribute a, std::string_view name, size_t size, const char* what) {
  return IndexOf(LocalName(node.name()), OptionalValue(a), name, size, what);
}

size_t IndexOf(std::string_view element, const std::optional<std::string_view>& value, std::string_view name,
               size_t size, const char* what) {
  int index = IntOf(element, value, name, 0);
  if (index < 0 || static_cast<size_t>(index) >= size)
    throw BadNumber(fmt::format("<{}> refers to {} {} that does not exist", element, what, index));
  return static_cast<size_t>(index);
}

size_t AttributeIndex(pugi::xml_node node, std::string_view name, size_t size, const char* what) {
  return IndexOf(node, Attribute(node, name), name, size, what);
}

// Text of an element, with the format's escapes undone.
std::string ElementText(pugi::xml_node node) { return UnescapeOoxml(node.child_value()); }

// A string item: <t> alone or rich-text runs <r><t>; phonetic runs are not the text.
std::string StringItemText(pugi::xml_node item) {
  if (pugi::xml_node t = Child(item, "t")) return ElementText(t);
  std::string text;
  ForChildren(item, "r", [&](pugi::xml_node run) { text += ElementText(Child(run, "t")); });
  return text;
}

// The deepest element's depth, walked without recursion; stops once beyond the limit.
int Depth(const pugi::xml_document& doc) {
  int depth = 0, deepest = 0;
  pugi::xml_node node = doc.first_child();
  while (node && deepest <= kMaxXmlDepth) {
    if (node.first_child()) {
      node = node.first_child();
      deepest = std::max(deepest, ++depth);
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node) node = node.next_sibling();
  }
  return deepest;
}

Package::XmlPart Package::Xml(const std::string& part) const { return XmlPart(part, Text(part)); }

void Package::Parse(const std::string& part, std::string& content, pugi::xml_document& doc) {
  // The declaration is kept as a node only so that it can be refused below.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;
  pugi::xml_parse_result result = doc.load_buffer_inplace(content.data(), content.size(), options);
  if (!result)
    throw CorruptFile(
        fmt::format("the part {} is not well-formed XML ({} at offset {})", part, result.description(), result.offset));
  // The package format forbids document type declarations; one in a workbook can only
  // be there to declare entities (a "billion laughs"), which are never expanded.
  for (pugi::xml_node child : doc.children())
    if (child.type() == pugi::node_doctype)
      throw CorruptFile(fmt::format("the part {} holds a document type declaration, which a workbook never has", part));
  if (!doc.document_element()) throw CorruptFile(fmt::format("the part {} is empty", part));
  if (Depth(doc) > kMaxXmlDepth)
    throw CorruptFile(fmt::format("the part {} nests elements more than {} deep", part, kMaxXmlDepth));
}

std::map<std::string, Package::Relationship> Package::Relationships(const std::string& part) const {
  std::map<std::string, Relationship> result;
  std::string folder, name = part;
  if (size_t slash = part.rfind('/'); slash != std::string::npos) {
    folder = part.substr(0, slash + 1);
    name = part.substr(slash + 1);
  }
  std::string rels = folder + "_rels/" + name + ".rels";
  if (!Has(rels)) return result;
  XmlPart doc = Xml(rels);
  ForChildren(doc.document_element(), "Relationship", [&](pugi::xml_node r) {
    Relationship entry;
    entry.type = Attribute(r, "Type").value();
    entry.external = std::string_view(Attribute(r, "TargetMode").value()) == "External";
    std::string target = Attribute(r, "Target").value();
    entry.target = entry.external ? target : Resolve(folder, target);
    result[Attribute(r, "Id").value()] = entry;
  });
  return result;
}

std::string Package::Resolve(const std::string& folder, const std::string& target) {
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
  return std::filesystem::path(path).lexically_normal().generic_string();
}

}  // namespace platform::xlsx::internal
