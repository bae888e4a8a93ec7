// A sheet's rows read straight from their text (see sheet_row_text.h).
#include "platform/xlsx/sheet_row_text.h"

#include <algorithm>
#include <cstring>

#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/package_xml.h"

namespace platform::xlsx::internal {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The characters of names the reader takes: ASCII only, of those the parser takes.
bool StartsName(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
bool InName(char c) { return StartsName(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The first `c` from `p` on, or `end`. Most texts of a row are a few bytes long, where a
// loop finds the end sooner than a call to memchr; a long text is left to memchr.
const char* Find(const char* p, const char* end, char c) {
  const char* near = end - p > 16 ? p + 16 : end;
  while (p < near && *p != c) ++p;
  if (p < near || p == end) return p;
  const void* found = std::memchr(p, c, static_cast<size_t>(end - p));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// Names are a letter or two: a loop costs less here than a call to find.
std::string_view Local(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] == ':') return name.substr(i + 1);
  return name;
}

}  // namespace

struct RowTextReader::Cursor {
  const char* p;
  const char* end;

  bool AtEnd() const { return p >= end; }
  // Skips whitespace; true when there was some.
  bool SkipSpace() {
    const char* from = p;
    while (p < end && IsSpace(*p)) ++p;
    return p != from;
  }
  bool Name(std::string_view& name) {
    if (p >= end || !StartsName(*p)) return false;
    const char* from = p;
    while (p < end && InName(*p)) ++p;
    name = std::string_view(from, static_cast<size_t>(p - from));
    return true;
  }
  // A start tag's name at '<', then its attributes, each given to `attribute` by local
  // name with its value (no escapes in it); `empty` for a tag that closes itself.
  template <typename F>
  bool StartTag(std::string_view& name, bool& empty, F&& attribute) {
    if (p >= end || *p != '<') return false;
    ++p;
    if (!Name(name)) return false;
    for (;;) {
      const bool space = SkipSpace();
      if (p >= end) return false;
      if (*p == '>') {
        ++p;
        empty = false;
        return true;
      }
      if (*p == '/') {
        if (p + 1 >= end || p[1] != '>') return false;
        p += 2;
        empty = true;
        return true;
      }
      std::string_view attribute_name;
      if (!space || !Name(attribute_name)) return false;
      SkipSpace();
      if (p >= end || *p != '=') return false;
      ++p;
      SkipSpace();
      if (p >= end || (*p != '"' && *p != '\'')) return false;
      const char quote = *p++;
      const char* from = p;
      while (p < end && *p != quote) {
        // Escapes and line ends in a value the parser rewrites; left to it.
        if (*p == '&' || *p == '<' || *p == '\t' || *p == '\n' || *p == '\r') return false;
        ++p;
      }
      if (p >= end) return false;
      attribute(Local(attribute_name), std::string_view(from, static_cast<size_t>(p - from)));
      ++p;
    }
  }
  // The end tag of the element named `name`, at "</".
  bool EndTag(std::string_view name) {
    if (end - p < static_cast<std::ptrdiff_t>(name.size()) + 2 || p[0] != '<' || p[1] != '/') return false;
    if (std::string_view(p + 2, name.size()) != name) return false;
    p += 2 + name.size();
    if (p < end && InName(*p)) return false;  // a longer name
    SkipSpace();
    if (p >= end || *p != '>') return false;
    ++p;
    return true;
  }
  bool AtEndTag() const { return end - p >= 2 && p[0] == '<' && p[1] == '/'; }
  // The local name of the element whose start tag begins here, read without moving.
  bool ElementAhead(std::string_view& local) const {
    if (p >= end || *p != '<') return false;
    Cursor ahead{p + 1, end};
    if (!ahead.Name(local)) return false;
    local = Local(local);
    return true;
  }
};

RowTextReader::Result RowTextReader::Next(std::string_view text, size_t& at) {
  Cursor in{text.data() + at, text.data() + text.size()};
  in.SkipSpace();
  if (in.AtEnd()) {
    at = text.size();
    return Result::kEnd;
  }
  at = static_cast<size_t>(in.p - text.data());
  row_ = RowAttributes();
  cells_.clear();
  unescaped_count_ = 0;
  if (!ReadRow(in)) return Result::kDecline;
  at = static_cast<size_t>(in.p - text.data());
  return Result::kRow;
}

bool RowTextReader::ReadRow(Cursor& in) {
  std::string_view tag;
  bool empty = false;
  const bool started =
      in.StartTag(tag, empty, [&](std::string_view name, std::string_view value) { row_.Attribute(name, value); });
  if (!started || Local(tag) != "row") return false;
  if (empty) return true;
  for (;;) {
    in.SkipSpace();
    if (in.AtEndTag()) return in.EndTag(tag);
    if (in.AtEnd() || *in.p != '<') return false;
    if (!ReadCell(in, cells_.emplace_back())) return false;
  }
}

bool RowTextReader::ReadCell(Cursor& in, CellParts& cell) {
  std::string_view tag;
  bool empty = false;
  const bool started =
      in.StartTag(tag, empty, [&](std::string_view name, std::string_view value) { cell.Attribute(name, value); });
  if (!started || Local(tag) != "c") return false;
  if (empty) return true;
  for (;;) {
    in.SkipSpace();
    if (in.AtEndTag()) return in.EndTag(tag);
    std::string_view local;
    if (!in.ElementAhead(local)) return false;
    // A second element of a name the cell reads (the tree reads the first) is left to it.
    if (local == "v") {
      if (cell.v || !ReadText(
                        in, [](std::string_view, std::string_view) {}, cell.v))
        return false;
    } else if (local == "f") {
      const bool read = !cell.f && ReadText(
                                       in,
                                       [&](std::string_view name, std::string_view value) {
                                         if (name == "t" && !cell.f_type) cell.f_type = value;
                                         if (name == "si" && !cell.f_index) cell.f_index = value;
                                       },
                                       cell.f);
      if (!read) return false;
    } else if (local == "is") {
      if (cell.has_inline || !ReadInline(in, cell)) return false;
    } else {
      return false;
    }
  }
}

template <typename F>
bool RowTextReader::ReadText(Cursor& in, F&& attribute, std::optional<std::string_view>& text) {
  std::string_view tag;
  bool empty = false;
  if (!in.StartTag(tag, empty, attribute)) return false;
  if (empty) {
    text = std::string_view();
    return true;
  }
  // Only text, of which whitespace alone is kept too: it is the element's only child.
  const char* from = in.p;
  in.p = Find(in.p, in.end, '<');
  const std::string_view raw(from, static_cast<size_t>(in.p - from));
  std::string_view value;
  if (!in.EndTag(tag) || !Unescaped(raw, value)) return false;
  text = value;
  return true;
}

bool RowTextReader::ReadInline(Cursor& in, CellParts& cell) {
  std::string_view tag;
  bool empty = false;
  if (!in.StartTag(tag, empty, [](std::string_view, std::string_view) {})) return false;
  cell.has_inline = true;
  std::optional<std::string_view> text;
  if (!empty) {
    for (;;) {
      in.SkipSpace();
      if (in.AtEndTag()) {
        if (!in.EndTag(tag)) return false;
        break;
      }
      std::string_view child;
      if (!in.ElementAhead(child)) return false;
      // Rich-text runs and phonetic runs are left to the tree.
      if (child != "t" || text ||
          !ReadText(
              in, [](std::string_view, std::string_view) {}, text))
        return false;
    }
  }
  if (cell.t == std::string_view("inlineStr")) cell.inline_text = UnescapeOoxml(text.value_or(std::string_view()));
  return true;
}

bool RowTextReader::Unescaped(std::string_view raw, std::string_view& text) {
  size_t at = static_cast<size_t>(
      std::min(Find(raw.data(), raw.data() + raw.size(), '&'), Find(raw.data(), raw.data() + raw.size(), '\r')) -
      raw.data());
  if (at == raw.size()) {
    text = raw;
    return true;
  }
  if (unescaped_count_ == unescaped_.size()) unescaped_.emplace_back();
  std::string& out = unescaped_[unescaped_count_++];
  out.assign(raw, 0, at);
  static constexpr std::pair<std::string_view, char> kEscapes[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  while (at < raw.size()) {
    const char c = raw[at];
    if (c == '\r') return false;  // the parser makes line ends "\n"
    if (c != '&') {
      out += c;
      ++at;
      continue;
    }
    bool known = false;
    for (const auto& [escape, character] : kEscapes) {
      if (raw.compare(at, escape.size(), escape) == 0) {
        out += character;
        at += escape.size();
        known = true;
        break;
      }
    }
    if (!known) return false;  // character references and the rest are left to the parser
  }
  text = out;
  return true;
}

}  // namespace platform::xlsx::internal
