// The package layer of the workbook reader: a book's parts read by name from its zip
// package (whole, or a block at a time) and parsed as XML within limits that a hostile
// part cannot get past (no document type declaration, nesting at most kMaxXmlDepth deep,
// every '&' a reference XML allows),
// and the small vocabulary the part readers walk a parsed part with: elements and
// attributes found by their name without a namespace prefix, whole numbers and indexes
// that are refused as damage when they hold anything else. A damaged part raises
// CorruptFile with the reason, without the file's name (the reader adds it).
//
// Internal to the reader. A Package may be read from several threads at once (its zip
// reader is used by one at a time); nothing else here keeps state.
#pragma once

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "platform/xlsx/package.h"

namespace platform::xlsx::internal {

// A damaged file: the reason, without the file name (added where it is caught).
class CorruptFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number or index in a part that is out of its range; the part's reader adds where.
class BadNumber : public CorruptFile {
 public:
  using CorruptFile::CorruptFile;
};

// Runs `read` over one part, naming the part in a BadNumber it raises.
template <typename F>
void InPart(const std::string& part, F&& read) {
  try {
    read();
  } catch (const BadNumber& error) {
    throw CorruptFile(fmt::format("the part {}: {}", part, error.what()));
  }
}

// Element and attribute names without their namespace prefix, so that files written with
// prefixes ("x:row") read like the usual ones.
inline std::string_view LocalName(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

inline pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child.name()) == name) return child;
  return {};
}

template <typename F>
void ForChildren(pugi::xml_node node, std::string_view name, F&& visit) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child.name()) == name) visit(child);
}

inline pugi::xml_attribute Attribute(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute attribute : node.attributes())
    if (LocalName(attribute.name()) == name) return attribute;
  return {};
}

std::string AttributeText(pugi::xml_node node, std::string_view name);

// The attribute's value; none when the node has no such attribute.
inline std::optional<std::string_view> OptionalValue(pugi::xml_attribute a) {
  return a ? std::optional<std::string_view>(a.value()) : std::nullopt;
}

// A boolean attribute's value, absent or as text.
inline bool BoolOf(const std::optional<std::string_view>& value, bool fallback) {
  if (!value) return fallback;
  return *value == "1" || *value == "true" || *value == "on";
}

inline bool BoolOf(pugi::xml_attribute a, bool fallback) { return BoolOf(OptionalValue(a), fallback); }

inline bool AttributeBool(pugi::xml_node node, std::string_view name, bool fallback) {
  return BoolOf(Attribute(node, name), fallback);
}

// XML number texts may carry surrounding white space and a leading "+".
inline std::string_view TrimNumber(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// The whole text as a finite number, or nothing ("12abc", "nan" and "1e999" are none).
inline std::optional<double> StrictDouble(std::string_view text) {
  text = TrimNumber(text);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

inline double ParseDouble(std::string_view text, double fallback = 0) { return StrictDouble(text).value_or(fallback); }

inline std::optional<int> StrictInt(std::string_view text) {
  text = TrimNumber(text);
  int value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole-number attribute; a damaged file when it is present but holds anything else
// (text, a fraction, a number beyond the range of an index).
// `a` is the node's attribute `name`, found already.
int IntOf(pugi::xml_node node, pugi::xml_attribute a, std::string_view name, int fallback);
// The same for an attribute `name` of an element named `element` (its local name) whose
// value is `value`, null when it has none: for elements read without a tree.
int IntOf(std::string_view element, const std::optional<std::string_view>& value, std::string_view name, int fallback);

int AttributeInt(pugi::xml_node node, std::string_view name, int fallback);

// An index attribute into a list of `size` entries read before it.
size_t IndexOf(pugi::xml_node node, pugi::xml_attribute a, std::string_view name, size_t size, const char* what);
size_t IndexOf(std::string_view element, const std::optional<std::string_view>& value, std::string_view name,
               size_t size, const char* what);

size_t AttributeIndex(pugi::xml_node node, std::string_view name, size_t size, const char* what);

// Text of an element, with the format's escapes undone.
std::string ElementText(pugi::xml_node node);

// A string item: <t> alone or rich-text runs <r><t>; phonetic runs are not the text.
std::string StringItemText(pugi::xml_node item);

// The most characters a cell can hold, counted as the host counts them: in UTF-16 code
// units, a character beyond the Basic Multilingual Plane taking two.
inline constexpr size_t kMostCellTextLength = 32767;

// Makes a cell's text from a file (its escapes undone) what the cell holds and a save
// writes: valid UTF-8, each byte that is no part of a UTF-8 sequence U+FFFD. True when a
// byte was, which the notice at open names.
bool MendCellText(std::string& text);

// Whether a text as a cell holds it (mended) is longer than a cell can hold. A text is
// measured once it is mended, as it is held and written: a byte that is not UTF-8 counts
// as the one replacement character it becomes, whatever the bytes around it seemed to
// begin or continue.
bool LongerThanACellHolds(std::string_view text);

// The namespace `element` is in, as declared on it (the root of a part, which has none
// above it to inherit from); empty when it declares none.
std::string_view DeclaredNamespace(pugi::xml_node element);

// Parts of a workbook nest a dozen elements deep at most; far deeper nesting is a
// hostile file aimed at whatever walks the tree recursively.
constexpr int kMaxXmlDepth = 100;

// The deepest element's depth, walked without recursion; stops once beyond the limit.
int Depth(const pugi::xml_document& doc);

// Why `text` (a part, or a run of a sheet's rows) cannot be parsed as it is written:
// the parser passes an '&' that begins no reference (a bare '&', an entity XML does not
// know) as text, a reference to the character 0 cuts the text it is in short, and one to
// another character XML does not allow (a control character, a surrogate, U+FFFE) puts
// into a cell what no well-formed document can hold. Empty when every '&' outside
// comments and CDATA sections begins a reference XML allows.
std::string BadReference(std::string_view text);

// The most a part read as one tree may hold (the workbook, its styles, relationships and
// content types): a tree takes many times its text, and none of these comes near this.
inline constexpr uint64_t kMostTreePartBytes = uint64_t{64} << 20;

class Package {
 public:
  explicit Package(const std::string& path) : reader_(path, XmlLimits()) {}

  bool Has(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reader_.Has(part);
  }

  class XmlPart;
  // Safe from several threads at once: the zip reader is used by one at a time, the XML
  // is parsed by each on its own. Refused beyond `most` bytes, before its tree is built.
  XmlPart Xml(const std::string& part, uint64_t most = kMostTreePartBytes) const;

  // What the package says the part inflates to; 0 when it does not say. Only a hint.
  uint64_t DeclaredSize(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reader_.Open(part)->DeclaredSize();
  }

  std::string Text(const std::string& part, uint64_t most = UINT64_MAX) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reader_.Read(part, most);
  }

  // A part read a block at a time, as safe beside other threads' reads as Text is.
  class Stream {
   public:
    Stream(const Package& package, const std::string& part) : package_(package) {
      std::lock_guard<std::mutex> lock(package_.mutex_);
      stream_ = package_.reader_.Open(part);
    }
    ~Stream() {
      std::lock_guard<std::mutex> lock(package_.mutex_);
      stream_.reset();
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Appends the part's next block (at most `most` bytes) to `out`; false at its end.
    bool ReadMore(std::string& out, size_t most) {
      std::lock_guard<std::mutex> lock(package_.mutex_);
      return stream_->ReadMore(out, most);
    }
    // What is left of the part by the size the package declares for it; 0 when unknown.
    uint64_t DeclaredRest() const {
      return stream_->DeclaredSize() > stream_->ReadSoFar() ? stream_->DeclaredSize() - stream_->ReadSoFar() : 0;
    }

   private:
    const Package& package_;
    std::unique_ptr<PackageReader::PartStream> stream_;
  };

  // Parses `content` in place: the tree's names and texts point into it, so it must
  // outlive `doc` unchanged. Parsing where the part was inflated, rather than in a copy
  // the parser makes, keeps a long text from being copied once more. std::bad_alloc when
  // memory runs out while the tree is built.
  static void Parse(const std::string& part, std::string& content, pugi::xml_document& doc);

  // Relationship id -> (type, target part or external address) of `part`.
  struct Relationship {
    std::string type;
    std::string target;
    bool external = false;
  };
  std::map<std::string, Relationship> Relationships(const std::string& part) const;

  static std::string Resolve(const std::string& folder, const std::string& target);

 private:
  static PartLimits XmlLimits() {
    PartLimits limits;
    limits.max_blank_run = kMostXmlBlankRun;
    return limits;
  }
  PackageReader reader_;
  mutable std::mutex mutex_;  // libzip reads one entry at a time
};

// A whole part parsed where it was inflated, which the part keeps for its tree. It stays
// where it was made (the tree points into its text), so it is never copied or moved.
class Package::XmlPart {
 public:
  XmlPart(const std::string& part, std::string text) : text_(std::move(text)) { Parse(part, text_, doc_); }
  XmlPart(const XmlPart&) = delete;
  XmlPart& operator=(const XmlPart&) = delete;

  pugi::xml_node document_element() const { return doc_.document_element(); }

 private:
  std::string text_;
  pugi::xml_document doc_;
};

inline bool TypeEndsWith(const std::string& type, std::string_view suffix) {
  return type.size() >= suffix.size() && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace platform::xlsx::internal
