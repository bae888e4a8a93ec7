// The package layer of the workbook reader: the parts of a package parsed within limits,
// and the helpers that walk them (see package_xml.h).
#include "platform/xlsx/package_xml.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include <fmt/format.h>

#include "platform/values/text.h"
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

bool MendCellText(std::string& text) {
  if (IsValidUtf8(text)) return false;
  text = ValidUtf8(text);
  return true;
}

bool LongerThanACellHolds(std::string_view text) {
  if (text.size() <= kMostCellTextLength) return false;  // never more UTF-16 units than bytes
  size_t units = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // a character begins
    if (byte >= 0xF0) ++units;           // one of four bytes takes a surrogate pair
  }
  return units > kMostCellTextLength;
}

// The namespace that the element's own prefix (or the default, without one) is declared
// as on the element itself; empty when the declaration stands on an ancestor or nowhere.
std::string_view DeclaredNamespace(pugi::xml_node element) {
  const std::string_view name = element.name();
  const size_t colon = name.find(':');
  const std::string declaration =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  return element.attribute(declaration.c_str()).value();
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

namespace {

// Whether `code` is a character XML allows in a document: the tab, the line ends and
// every other character from the space on, but the surrogates and U+FFFE and U+FFFF.
bool IsXmlCharacter(uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Whether `text` (which starts with '&') starts with a reference: one of the five named
// entities, or a character reference to a character XML allows.
bool StartsReference(std::string_view text) {
  for (std::string_view named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
    if (text.starts_with(named)) return true;
  if (!text.starts_with("&#")) return false;
  const bool hex = text.size() > 2 && text[2] == 'x';
  size_t at = hex ? 3 : 2;
  uint32_t code = 0;
  const size_t first = at;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    const int digit = c >= '0' && c <= '9'                            ? c - '0'
                      : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
                                                                      : -1;
    if (digit < 0) break;
    code = std::min<uint32_t>(code * (hex ? 16 : 10) + static_cast<uint32_t>(digit), 0x110000);
  }
  return at > first && at < text.size() && text[at] == ';' && IsXmlCharacter(code);
}

// Whether the parser takes `text` for UTF-16 or UTF-32, by its first bytes, in which an
// '&' is no single byte.
bool IsWide(std::string_view text) {
  return text.size() >= 2 &&
         (text[0] == '\0' || text[1] == '\0' || text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"));
}

// The first "<!" or "<?" in text[from, to), or npos.
size_t MarkupOpening(std::string_view text, size_t from, size_t to) {
  for (size_t at = text.find('<', from); at < to; at = text.find('<', at + 1))
    if (at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '?')) return at;
  return std::string_view::npos;
}

}  // namespace

std::string BadReference(std::string_view text) {
  size_t plain_to = 0;  // the text before it is outside comments, CDATA and instructions
  for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    if (StartsReference(text.substr(at))) continue;
    // An '&' within a comment, a CDATA section or a processing instruction is its text.
    bool within = false;
    while (!within) {
      const size_t open = MarkupOpening(text, plain_to, at);
      if (open == std::string_view::npos) break;
      const std::string_view rest = text.substr(open);
      std::string_view close = rest.starts_with("<!--") ? "-->" : rest.starts_with("<![CDATA[") ? "]]>" : "?>";
      if (rest[1] == '!' && close == "?>") return "";  // a document type declaration, refused once parsed
      const size_t end = text.find(close, open + 2);
      plain_to = end == std::string_view::npos ? text.size() : end + close.size();
      within = plain_to > at;
    }
    if (within) {
      at = plain_to - 1;
      continue;
    }
    if (text.substr(at).starts_with("&#"))
      return fmt::format("a character reference at offset {} is to no character XML allows", at);
    return fmt::format("an '&' at offset {} begins no reference XML knows", at);
  }
  return "";
}

Package::XmlPart Package::Xml(const std::string& part, uint64_t most) const { return XmlPart(part, Text(part, most)); }

void Package::Parse(const std::string& part, std::string& content, pugi::xml_document& doc) {
  // The declaration is kept as a node only so that it can be refused below.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;
  if (std::string reason = IsWide(content) ? "" : BadReference(content); !reason.empty())
    throw CorruptFile(fmt::format("the part {} is not well-formed XML ({})", part, reason));
  pugi::xml_parse_result result = doc.load_buffer_inplace(content.data(), content.size(), options);
  // Running out of memory says nothing of the part: the open fails as it does anywhere
  // else memory runs out.
  if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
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
