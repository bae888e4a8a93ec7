// Reading an Office Open XML package into a new Workbook. The book is built through the
// object model in the order its own rules need: sheets and names first, then column and
// row settings, cell values and formulas, cell formats, merged areas, validation,
// hyperlinks, the AutoFilter, hidden rows and, last, protection (a protected sheet would
// refuse the writes before it).
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>
#include <pugixml.hpp>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/sheets/workbook.h"
#include "platform/system/files.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"
#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform {

using namespace xlsx;

namespace {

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
std::string_view LocalName(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? std::string_view(colon + 1) : std::string_view(name);
}

pugi::xml_node Child(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child.name()) == name) return child;
  return {};
}

template <typename F>
void ForChildren(pugi::xml_node node, std::string_view name, F&& visit) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && LocalName(child.name()) == name) visit(child);
}

pugi::xml_attribute Attribute(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_attribute attribute : node.attributes())
    if (LocalName(attribute.name()) == name) return attribute;
  return {};
}

std::string AttributeText(pugi::xml_node node, std::string_view name) {
  return UnescapeOoxml(Attribute(node, name).value());
}

bool BoolOf(pugi::xml_attribute a, bool fallback) {
  if (!a) return fallback;
  std::string_view v = a.value();
  return v == "1" || v == "true" || v == "on";
}

bool AttributeBool(pugi::xml_node node, std::string_view name, bool fallback) {
  return BoolOf(Attribute(node, name), fallback);
}

// XML number texts may carry surrounding white space and a leading "+".
std::string_view TrimNumber(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

// The whole text as a finite number, or nothing ("12abc", "nan" and "1e999" are none).
std::optional<double> StrictDouble(std::string_view text) {
  text = TrimNumber(text);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

double ParseDouble(std::string_view text, double fallback = 0) { return StrictDouble(text).value_or(fallback); }

std::optional<int> StrictInt(std::string_view text) {
  text = TrimNumber(text);
  int value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole-number attribute; a damaged file when it is present but holds anything else
// (text, a fraction, a number beyond the range of an index).
// `a` is the node's attribute `name`, found already.
int IntOf(pugi::xml_node node, pugi::xml_attribute a, std::string_view name, int fallback) {
  if (!a) return fallback;
  std::optional<int> value = StrictInt(a.value());
  if (!value)
    throw BadNumber(fmt::format("the attribute {}=\"{}\" of <{}> is not a whole number in range", name, a.value(),
                                LocalName(node.name())));
  return *value;
}

int AttributeInt(pugi::xml_node node, std::string_view name, int fallback) {
  return IntOf(node, Attribute(node, name), name, fallback);
}

// An index attribute into a list of `size` entries read before it.
size_t IndexOf(pugi::xml_node node, pugi::xml_attribute a, std::string_view name, size_t size, const char* what) {
  int index = IntOf(node, a, name, 0);
  if (index < 0 || static_cast<size_t>(index) >= size)
    throw BadNumber(fmt::format("<{}> refers to {} {} that does not exist", LocalName(node.name()), what, index));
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

// Parts of a workbook nest a dozen elements deep at most; far deeper nesting is a
// hostile file aimed at whatever walks the tree recursively.
constexpr int kMaxXmlDepth = 100;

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

class Package {
 public:
  explicit Package(const std::string& path) : reader_(path) {}

  bool Has(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reader_.Has(part);
  }

  // Safe from several threads at once: the zip reader is used by one at a time, the XML
  // is parsed by each on its own.
  pugi::xml_document Xml(const std::string& part) const {
    std::string content = Text(part);
    pugi::xml_document doc;
    Parse(part, content, /*in_place=*/false, doc);
    return doc;
  }

  std::string Text(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reader_.Read(part);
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

   private:
    const Package& package_;
    std::unique_ptr<PackageReader::PartStream> stream_;
  };

  static void Parse(const std::string& part, std::string& content, bool in_place, pugi::xml_document& doc) {
    // The declaration is kept as a node only so that it can be refused below.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;
    pugi::xml_parse_result result = in_place ? doc.load_buffer_inplace(content.data(), content.size(), options)
                                             : doc.load_buffer(content.data(), content.size(), options);
    if (!result)
      throw CorruptFile(fmt::format("the part {} is not well-formed XML ({} at offset {})", part, result.description(),
                                    result.offset));
    // The package format forbids document type declarations; one in a workbook can only
    // be there to declare entities (a "billion laughs"), which are never expanded.
    for (pugi::xml_node child : doc.children())
      if (child.type() == pugi::node_doctype)
        throw CorruptFile(
            fmt::format("the part {} holds a document type declaration, which a workbook never has", part));
    if (!doc.document_element()) throw CorruptFile(fmt::format("the part {} is empty", part));
    if (Depth(doc) > kMaxXmlDepth)
      throw CorruptFile(fmt::format("the part {} nests elements more than {} deep", part, kMaxXmlDepth));
  }

  // Relationship id -> (type, target part or external address) of `part`.
  struct Relationship {
    std::string type;
    std::string target;
    bool external = false;
  };
  std::map<std::string, Relationship> Relationships(const std::string& part) const {
    std::map<std::string, Relationship> result;
    std::string folder, name = part;
    if (size_t slash = part.rfind('/'); slash != std::string::npos) {
      folder = part.substr(0, slash + 1);
      name = part.substr(slash + 1);
    }
    std::string rels = folder + "_rels/" + name + ".rels";
    if (!Has(rels)) return result;
    pugi::xml_document doc = Xml(rels);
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

  static std::string Resolve(const std::string& folder, const std::string& target) {
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    return std::filesystem::path(path).lexically_normal().generic_string();
  }

 private:
  PackageReader reader_;
  mutable std::mutex mutex_;  // libzip reads one entry at a time
};

bool TypeEndsWith(const std::string& type, std::string_view suffix) {
  return type.size() >= suffix.size() && type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---- Styles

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

std::optional<long> ColorOf(pugi::xml_node color) {
  if (!color) return std::nullopt;
  if (pugi::xml_attribute rgb = Attribute(color, "rgb")) return ParseArgb(rgb.value());
  if (pugi::xml_attribute indexed = Attribute(color, "indexed")) return IndexedColor(indexed.as_int());
  if (pugi::xml_attribute theme = Attribute(color, "theme")) {
    // The default Office theme, as the host numbers its colours (light 1 first).
    static constexpr unsigned kTheme[] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                          0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
    int index = theme.as_int();
    if (index >= 0 && index < 12) return ParseArgb(fmt::format("{:06X}", kTheme[index]));
  }
  if (AttributeBool(color, "auto", false)) return kColorBlack;
  return std::nullopt;
}

StylesData ReadStyles(pugi::xml_node sheet) {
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
    return ColorOf(color);
  };
  std::map<int, std::string> num_fmts;
  ForChildren(Child(sheet, "numFmts"), "numFmt",
              [&](pugi::xml_node n) { num_fmts[AttributeInt(n, "numFmtId", 0)] = AttributeText(n, "formatCode"); });
  struct Font {
    std::string name = "Calibri";
    double size = 11;
    bool bold = false, italic = false;
    long color = kColorBlack;
  };
  std::vector<Font> fonts;
  ForChildren(Child(sheet, "fonts"), "font", [&](pugi::xml_node f) {
    Font font;
    if (pugi::xml_node n = Child(f, "name")) font.name = AttributeText(n, "val");
    if (pugi::xml_node n = Child(f, "sz")) font.size = ParseDouble(Attribute(n, "val").value(), 11);
    if (pugi::xml_node n = Child(f, "b")) font.bold = AttributeBool(n, "val", true);
    if (pugi::xml_node n = Child(f, "i")) font.italic = AttributeBool(n, "val", true);
    if (auto color = color_of(Child(f, "color"))) font.color = *color;
    fonts.push_back(font);
  });
  struct Fill {
    long color = kColorWhite;
    int color_index = 0;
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
    fills.push_back(Fill{color.value_or(kColorWhite), index >= 1 ? index : 0});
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
    }
    size_t fill = fills.empty() ? 0 : AttributeIndex(xf, "fillId", fills.size(), "fill");
    if (fill < fills.size() && fills[fill]) {
      format.has_fill = true;
      format.fill_color = fills[fill]->color;
      format.fill_color_index = fills[fill]->color_index;
    }
    size_t border = borders.empty() ? 0 : AttributeIndex(xf, "borderId", borders.size(), "border");
    if (border < borders.size())
      for (int i = 0; i < 4; ++i) format.borders[i] = borders[border][i];
    format.wrap_text = AttributeBool(Child(xf, "alignment"), "wrapText", false);
    std::string_view horizontal = Attribute(Child(xf, "alignment"), "horizontal").value();
    if (horizontal == "left")
      format.horizontal_alignment = HorizontalAlignment::Left;
    else if (horizontal == "center" || horizontal == "centerContinuous")
      format.horizontal_alignment = HorizontalAlignment::Center;
    else if (horizontal == "right")
      format.horizontal_alignment = HorizontalAlignment::Right;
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

// ---- Loading

// Cells read run by run (consecutive columns of one row), gathered into rectangles of
// runs that span the same columns in consecutive rows, so that the book is written a
// block at a time: a column of a sheet is usually one rectangle. `Payload` is what a cell
// carries to the write (a value, or nothing for formats).
template <typename Key, typename Payload>
class RunGatherer {
 public:
  struct Block {
    Area area;
    std::vector<Payload> cells;  // row by row
  };
  using Write = std::function<void(const Key&, Block&)>;

  explicit RunGatherer(Write write) : write_(std::move(write)) {}

  void Add(int row, int column, const Key& key, Payload payload) {
    if (run_.cells.empty() || row != run_.area.top || column != run_.area.right + 1 || !(key == run_key_)) {
      EndRun();
      run_.area = Area::Cell(row, column);
      run_key_ = key;
    } else {
      run_.area.right = column;
    }
    run_.cells.push_back(std::move(payload));
  }

  void Finish() {
    EndRun();
    for (auto& [key, block] : open_) write_(key.second, block);
    open_.clear();
  }

 private:
  // Bounds the cells held for one write; small blocks keep their buffers out of the
  // allocator's slow path for large chunks, and cost little more in writes.
  static constexpr int kMaxBlockRows = 256;

  void EndRun() {
    if (run_.cells.empty()) return;
    auto full_key = std::make_pair(std::make_pair(run_.area.left, run_.area.right), run_key_);
    auto it = open_.find(full_key);
    if (it != open_.end() && it->second.area.bottom == run_.area.top - 1 &&
        it->second.area.bottom - it->second.area.top + 1 < kMaxBlockRows) {
      Block& block = it->second;
      block.area.bottom = run_.area.top;
      std::move(run_.cells.begin(), run_.cells.end(), std::back_inserter(block.cells));
    } else {
      if (it != open_.end()) {
        write_(it->first.second, it->second);
        open_.erase(it);
      }
      run_.cells.reserve(std::min<size_t>(run_.cells.size() * kMaxBlockRows, size_t{1} << 14));
      open_.emplace(full_key, std::move(run_));
    }
    run_ = Block{};
  }

  Write write_;
  Block run_;
  Key run_key_{};
  std::map<std::pair<std::pair<int, int>, Key>, Block> open_;
};

// What every sheet's cells are read against, settled before the first sheet is read and
// never changed while sheets are read, so that threads reading sheets at once can share it.
struct CellReadContext {
  const std::vector<std::string>* strings = nullptr;  // the shared strings
  std::vector<char> xf_is_date;                       // per cell format of the file: it shows numbers as dates
  std::vector<char> xf_is_default;                    // per cell format of the file: it is the book's default format
  bool date1904 = false;
  bool default_is_text = false;  // the default format is "@", under which a formula is text
  SheetLimits limits;
};

// "2024-03-05", "2024-03-05T14:30:00", "2024-03-05T14:30:00.250Z" as a date serial.
std::optional<double> IsoDateTime(std::string_view text) {
  text = TrimNumber(text);
  auto field = [&](size_t at, size_t width) -> std::optional<int> {
    if (at + width > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + width; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (*year < 1900 || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  double serial = DateSerial(*year, *month, *day);
  int y = 0, m = 0, d = 0;
  SplitDateSerial(serial, &y, &m, &d);
  if (m != *month) return std::nullopt;  // 2023-02-30
  if (text.size() == 10) return serial;
  if (text[10] != 'T') return std::nullopt;
  auto hour = field(11, 2), minute = field(14, 2);
  if (!hour || !minute || text[13] != ':' || *hour > 23 || *minute > 59) return std::nullopt;
  double second = 0;
  std::string_view rest = text.substr(16);
  if (!rest.empty() && rest.back() == 'Z') rest.remove_suffix(1);
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    std::optional<double> s = StrictDouble(rest.substr(1));
    if (!s || *s < 0 || *s >= 61 || !std::isdigit(static_cast<unsigned char>(rest[1]))) return std::nullopt;
    second = *s;
  }
  return serial + TimeSerial(*hour, *minute, second);
}

// A cell's value as the file stores it, without its formula. A value that does not
// read as its type says is kept as the text it is, with a warning.
Variant CellValue(const CellReadContext& book, pugi::xml_node v, pugi::xml_node is, bool has_formula,
                  std::string_view type, size_t xf, int row, int column, const std::string& sheet,
                  std::vector<std::string>& warnings) {
  if (type == "inlineStr") return StringItemText(is);
  if (!v) return type == "str" && has_formula ? Variant(std::string()) : Variant();
  std::string_view text = v.child_value();
  auto mistyped = [&](const char* expected) {
    warnings.push_back(fmt::format("sheet '{}' {}: the value \"{}\" is not {}; kept as text", sheet,
                                   CellName(row, column), UnescapeOoxml(text), expected));
    return Variant(UnescapeOoxml(text));
  };
  if (type == "s") {
    std::optional<int> index = StrictInt(text);
    if (!index || *index < 0 || static_cast<size_t>(*index) >= book.strings->size())
      throw CorruptFile(fmt::format("sheet '{}' {} refers to shared string {} that does not exist", sheet,
                                    CellName(row, column), text));
    return (*book.strings)[static_cast<size_t>(*index)];
  }
  if (type == "str") return UnescapeOoxml(text);
  if (type == "b") {
    std::string_view flag = TrimNumber(text);
    if (flag == "1" || flag == "true") return true;
    if (flag == "0" || flag == "false") return false;
    return mistyped("a Boolean");
  }
  if (type == "e") {
    CellError error;
    if (ParseErrorText(text, &error)) return error;
    return mistyped("an error value");
  }
  if (type == "d") {
    if (std::optional<double> serial = IsoDateTime(text)) return Variant::Date(*serial);
    return mistyped("a date");
  }
  if (!type.empty() && type != "n") return mistyped(fmt::format("of a known type (t=\"{}\")", type).c_str());
  if (TrimNumber(text).empty()) return Variant();
  std::optional<double> number = StrictDouble(text);
  if (!number) return mistyped("a number");
  if (book.xf_is_date[xf]) return Variant::Date(book.date1904 ? *number + 1462 : *number);
  return *number;
}

// The warning for a formula the model cannot read, kept as the file wrote it.
std::string KeptFormulaWarning(const std::string& sheet, int row, int column, const std::string& text,
                               const char* reason) {
  return fmt::format(
      "sheet '{}' {}: formula ={} not understood ({}); kept as the file wrote it, with its cached "
      "value, and not calculated",
      sheet, CellName(row, column), text, reason);
}

// A cell that shares the formula of a first cell the file lacks, or whose formula cannot
// be read: the cell's own formula cannot be known, and keeping its value would lose it.
[[noreturn]] void ThrowSharedWithoutMaster(const std::string& sheet, int row, int column, int si) {
  throw CorruptFile(fmt::format("sheet '{}' {} shares formula {}, whose first cell is missing or cannot be read", sheet,
                                CellName(row, column), si));
}

// The formula of a cell whose file text (without "=") is `text`, parsed where the cell
// stands: what entering "=" and the text in the cell would store. The one place a cell's
// formula is parsed on the way into a cell store.
// `above` is the formula of the cell just above, if any: a column of one formula filled
// down then shares one tree, as it does when the formulas are written into the sheet.
Formula CellFormula(const std::string& text, const FormulaContext& where, const Formula* above) {
  Formula formula = Formula::ParseA1("=" + text, where);
  if (above != nullptr) formula.ShareTreeOf(*above, 1, 0);
  return formula;
}

// The first formula of a group the file shares down (or across) cells, with where it stands.
struct SharedFormula {
  Formula formula;
  int row;
  int column;
};

// The text of a cell's shared formula `f` (its own text `text`, empty but in the first
// cell): the first cell records the formula for the cells that follow, which take it moved
// to their place. A first cell whose formula cannot be read is kept as written by the
// caller, and the cells sharing it are refused.
std::string SharedFormulaText(std::unordered_map<int, SharedFormula>& shared, pugi::xml_node f, std::string text,
                              int row, int column, const FormulaContext& where, const SheetLimits& limits,
                              const std::string& sheet_name) {
  const int si = AttributeInt(f, "si", -1);
  if (!text.empty()) {
    try {
      shared.insert_or_assign(si, SharedFormula{Formula::ParseA1("=" + text, where), row, column});
    } catch (const HostError&) {
      shared.erase(si);
    }
    return text;
  }
  auto master = shared.find(si);
  if (master == shared.end()) ThrowSharedWithoutMaster(sheet_name, row, column, si);
  return master->second.formula.Moved(row - master->second.row, column - master->second.column, limits)
      .ToA1(where)
      .substr(1);
}

struct SheetEntry {
  std::string name;
  std::string part;
  SheetVisibility visibility = SheetVisibility::Visible;
  std::shared_ptr<Worksheet> sheet;
};

// One sheet's part read ahead of the book: its XML, and, when the sheet is of the kind
// decoded directly (SheetCellDecoder), its cells in a store of their own and its rows'
// settings, with the warnings and the first error met in them; the book's thread attaches
// it where the sheet is read, so that warnings and errors come in the order they always
// do.
struct PreparedSheet {
  std::exception_ptr read_error;  // the part could not be read or is no well-formed XML
  std::string text;               // the part's content, which doc is parsed within
  pugi::xml_document doc;         // without its sheetData once the cells are decoded
  bool cells_decoded = false;     // else the cells are read from doc through the object model
  CellStore cells;                // each cell's format is its xf in the file until attached
  struct RowSettings {
    int row;
    bool custom_height;
    double height;
    bool hidden;
  };
  std::vector<RowSettings> rows;  // every row read, in the file's order
  std::vector<std::string> warnings;
  std::exception_ptr cells_error;  // the first error in the rows, after the rows above it
};

// The attributes and children of a <c> a cell is read from, found in one pass over each
// (the first of a name, as Attribute and Child find it).
struct CellParts {
  pugi::xml_attribute r, s, t;
  pugi::xml_node v, f, is;
};

CellParts PartsOf(pugi::xml_node c) {
  CellParts parts;
  for (pugi::xml_attribute a : c.attributes()) {
    std::string_view name = LocalName(a.name());
    if (name.size() != 1) continue;
    if (name[0] == 'r' && !parts.r)
      parts.r = a;
    else if (name[0] == 's' && !parts.s)
      parts.s = a;
    else if (name[0] == 't' && !parts.t)
      parts.t = a;
  }
  for (pugi::xml_node child : c.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view name = LocalName(child.name());
    if (name == "v" && !parts.v)
      parts.v = child;
    else if (name == "f" && !parts.f)
      parts.f = child;
    else if (name == "is" && !parts.is)
      parts.is = child;
  }
  return parts;
}

// `value` as writing it to a cell as a constant stores it: "" leaves the cell empty, and
// text enters as valid UTF-8. False when the cell holds no value.
bool StoreConstant(Cell& cell, Variant value) {
  if (value.IsEmpty() || (value.IsString() && value.String().empty())) return false;
  if (value.IsString() && !IsValidUtf8(value.String())) value = Variant(ValidUtf8(value.String()));
  cell.value = std::move(value);
  return true;
}

// The cells of one sheet's <sheetData>, decoded into `out` without the book, so that
// sheets can be decoded on several threads at once: the store ends as writing each cell
// through the object model (the serial reader) would leave it, each cell carrying its xf
// for the format, which the book's thread resolves. Only sheets where the two ways
// plainly agree are decoded so: rows and cells in ascending order, no formats of whole
// rows or columns, a default format that is not text. Start or Rows says false for any
// other sheet (what was decoded is then dropped). An error is kept in `out` with what
// came before it, and ends the decoding. The rows may come in several runs (Rows once
// for each), so that a large sheet's rows need not be parsed into one tree at once.
// `cell_sheet` names the sheet in warnings about values, `where` in those about formulas
// (the file's spelling and the sheet's name), as the serial reader does.
class SheetCellDecoder {
 public:
  SheetCellDecoder(const CellReadContext& book, const std::string& cell_sheet, FormulaContext where,
                   const std::atomic<bool>& stop, PreparedSheet& out)
      : book_(book), cell_sheet_(cell_sheet), where_(std::move(where)), stop_(stop), out_(out) {}

  // Whether the sheet, from its root (of which only what precedes the rows is read), is
  // of the kind decoded directly.
  bool Start(pugi::xml_node root) const {
    if (book_.default_is_text) return false;
    for (pugi::xml_node col : Child(root, "cols").children()) {
      if (col.type() != pugi::node_element || LocalName(col.name()) != "col") continue;
      pugi::xml_attribute style = Attribute(col, "style");
      if (style && StrictInt(style.value()) != 0) return false;
    }
    return true;
  }

  // Decodes the rows among `parent`'s children, after those of earlier runs.
  bool Rows(pugi::xml_node parent) {
    if (out_.cells_error) return true;  // the rows after an error are not read
    try {
      for (pugi::xml_node row : parent.children()) {
        if (row.type() != pugi::node_element || LocalName(row.name()) != "row") continue;
        if (stop_.load(std::memory_order_relaxed)) return false;
        if (!Row(row)) return false;
      }
    } catch (...) {
      out_.cells_error = std::current_exception();
    }
    return true;
  }

 private:
  bool Row(pugi::xml_node row) {
    const SheetLimits& limits = book_.limits;
    pugi::xml_attribute r, custom_height, height, hidden, custom_format;
    for (pugi::xml_attribute a : row.attributes()) {
      std::string_view name = LocalName(a.name());
      if (name == "r" && !r)
        r = a;
      else if (name == "customHeight" && !custom_height)
        custom_height = a;
      else if (name == "ht" && !height)
        height = a;
      else if (name == "hidden" && !hidden)
        hidden = a;
      else if (name == "customFormat" && !custom_format)
        custom_format = a;
    }
    row_number_ = IntOf(row, r, "r", row_number_ + 1);
    if (row_number_ < 1 || row_number_ > limits.max_rows)
      throw CorruptFile(fmt::format("sheet '{}' has a row {} outside the sheet", cell_sheet_, row_number_));
    if (row_number_ <= last_row_) return false;
    const bool custom = BoolOf(custom_height, false);
    out_.rows.push_back(
        {row_number_, custom, custom ? ParseDouble(height.value(), kDefaultRowHeight) : 0.0, BoolOf(hidden, false)});
    if (BoolOf(custom_format, false)) return false;
    last_row_ = row_number_;
    const int row_number = row_number_;
    const size_t xf_count = book_.xf_is_date.size();
    int column = 0, last_column = 0;
    for (pugi::xml_node c : row.children()) {
      if (c.type() != pugi::node_element || LocalName(c.name()) != "c") continue;
      const CellParts parts = PartsOf(c);
      int cell_row = row_number;
      if (parts.r) {
        if (!ParseCellName(parts.r.value(), &cell_row, &column) || cell_row != row_number ||
            column > limits.max_columns)
          throw CorruptFile(fmt::format("sheet '{}' has a cell '{}' out of place in row {}", cell_sheet_,
                                        parts.r.value(), row_number));
      } else {
        ++column;
      }
      if (column <= last_column || column > limits.max_columns) return false;
      last_column = column;
      const size_t xf = IndexOf(c, parts.s, "s", xf_count, "cell format");
      Variant value = CellValue(book_, parts.v, parts.is, static_cast<bool>(parts.f), parts.t.value(), xf, row_number,
                                column, cell_sheet_, out_.warnings);
      Cell cell;
      bool stored = false;
      if (!parts.f) {
        stored = StoreConstant(cell, std::move(value));
      } else {
        // As the serial reader's ReadFormula, for a cell that is still empty.
        std::string text = ElementText(parts.f);
        where_.row = row_number;
        where_.column = column;
        if (std::string_view(Attribute(parts.f, "t").value()) == "shared") {
          text = SharedFormulaText(shared_, parts.f, std::move(text), row_number, column, where_, limits, cell_sheet_);
        }
        try {
          if (text == "TRUE()" || text == "FALSE()") {
            stored = StoreConstant(cell, Variant(text == "TRUE()"));
          } else if (text.empty()) {
            stored = StoreConstant(cell, std::move(value));
          } else {
            const auto above = column_formulas_.find(column);
            Formula formula = CellFormula(text, where_,
                                          above != column_formulas_.end() && above->second.first == row_number - 1
                                              ? &above->second.second
                                              : nullptr);
            column_formulas_.insert_or_assign(column, std::make_pair(row_number, formula));
            cell.formula = std::move(formula);
            cell.value = std::move(value);
            stored = true;
          }
        } catch (const HostError& error) {
          out_.warnings.push_back(KeptFormulaWarning(where_.sheet, row_number, column, text, error.what()));
          cell.formula = Formula::Opaque(text);
          if (value.IsString() && !IsValidUtf8(value.String())) value = Variant(ValidUtf8(value.String()));
          cell.value = std::move(value);
          stored = true;
        }
      }
      // A cell without a value exists only for a format other than the default, as
      // formatting an empty cell leaves it.
      if (!stored && book_.xf_is_default[xf]) continue;
      cell.format = static_cast<uint32_t>(xf);
      row_cells_.push_back(CellStore::Entry{column, std::move(cell)});
    }
    if (!row_cells_.empty()) {
      out_.cells.AppendRow(row_number, CellStore::Row(std::make_move_iterator(row_cells_.begin()),
                                                      std::make_move_iterator(row_cells_.end())));
      row_cells_.clear();
    }
    return true;
  }

  const CellReadContext& book_;
  const std::string& cell_sheet_;
  FormulaContext where_;
  const std::atomic<bool>& stop_;
  PreparedSheet& out_;
  std::vector<CellStore::Entry> row_cells_;
  std::unordered_map<int, SharedFormula> shared_;
  // By column: the row of the last formula read and the formula.
  std::unordered_map<int, std::pair<int, Formula>> column_formulas_;
  int row_number_ = 0, last_row_ = 0;
};

}  // namespace

namespace {

// FindSheetData over a part that arrives a block at a time: Scan goes through the text as
// far as it holds whole tokens and resumes there once more has come; the text before a
// cut, once taken, can be dropped (Drop).
class SheetDataScanner {
 public:
  enum class Result { kMore, kFound, kRefused };

  explicit SheetDataScanner(size_t run_bytes) : run_bytes_(run_bytes) {}

  // Scans `text` (the part from where the last Drop left it) on from where the last Scan
  // stopped. `whole`: the text is all that is left of the part. kFound once the end of
  // sheetData's content is found, kMore for more text.
  Result Scan(std::string_view text, bool whole) {
    if (found_) return Result::kFound;
    if (!started_) {
      // The parser takes a part for UTF-16 or UTF-32 by its first bytes, and for Latin-1
      // by its declaration; a run cut from such a part would not read as it does.
      if (text.size() < 8 && !whole) return Result::kMore;
      size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
      if (text.size() < at + 2 || text[at] != '<' || text[at + 1] == '\0') return Result::kRefused;
      if (text.compare(at, 5, "<?xml") == 0) {
        const size_t close = text.find("?>", at);
        if (close == std::string_view::npos) return whole ? Result::kRefused : Result::kMore;
        const std::string_view declaration = text.substr(at, close - at);
        if (size_t encoding = declaration.find("encoding"); encoding != std::string_view::npos) {
          const size_t open = declaration.find_first_of("\"'", encoding);
          if (open == std::string_view::npos) return Result::kRefused;
          const size_t shut = declaration.find(declaration[open], open + 1);
          if (shut == std::string_view::npos ||
              !EqualsIgnoringCase(declaration.substr(open + 1, shut - open - 1), "utf-8"))
            return Result::kRefused;
        }
      }
      started_ = true;
      at_ = at;
    }
    // The parser ends the text at a zero byte, where a run would end instead.
    if (text.find('\0', checked_) != std::string_view::npos) return Result::kRefused;
    checked_ = text.size();
    const Result more = whole ? Result::kRefused : Result::kMore;  // a token goes on past the text
    // Text and tokens of any length are scanned once: what an unfinished token or a
    // search came to is kept (resume_, no_open_before_), and the next call goes on from
    // there, not from the token's start, when its next block has come.
    for (;;) {
      const size_t open = text.find('<', std::max(at_, no_open_before_));
      if (open == std::string_view::npos || open + 1 >= text.size()) {
        no_open_before_ = open == std::string_view::npos ? text.size() : open;
        return more;
      }
      no_open_before_ = open;
      const bool resuming = resume_.open == open;
      if (!resuming) resume_ = Resume{open, open + 1, 0, 0};
      const char next = text[open + 1];
      if (next == '!' || next == '?') {
        if (inside_) return Result::kRefused;
        std::string_view mark;
        if (text.size() - open < 9 && !whole) return more;  // "<!--" or "<![CDATA[" may be cut short
        if (text.compare(open, 4, "<!--") == 0)
          mark = "-->";
        else if (text.compare(open, 9, "<![CDATA[") == 0)
          mark = "]]>";
        else if (next == '?')
          mark = "?>";
        else
          return Result::kRefused;  // a document type declaration, refused by the whole parse
        const size_t close = text.find(mark, std::max(open + 2, resume_.scanned));
        if (close == std::string_view::npos) {
          // The mark may begin in the text so far and end in the next block.
          resume_.scanned = std::max(open + 2, text.size() - std::min(text.size(), mark.size() - 1));
          return more;
        }
        at_ = close + mark.size();
        continue;
      }
      if (next == '/') {
        const size_t close = text.find('>', resume_.scanned);
        if (close == std::string_view::npos) {
          resume_.scanned = text.size();
          return more;
        }
        at_ = close + 1;
        --depth_;
        if (!inside_) {
          if (depth_ <= 0) return Result::kRefused;  // the root ends without a sheetData
        } else if (depth_ == 1) {
          end_ = open;
          found_ = true;
          return Result::kFound;
        } else if (depth_ == 2) {
          BetweenChildren(at_);
        }
        continue;
      }
      // A start tag: the name, then the attributes up to '>', whose values may hold '>'.
      size_t name_end = resume_.name_end != 0 ? resume_.name_end : resume_.scanned;
      while (name_end < text.size() && !std::isspace(static_cast<unsigned char>(text[name_end])) &&
             text[name_end] != '/' && text[name_end] != '>')
        ++name_end;
      if (name_end >= text.size()) {
        resume_.scanned = name_end;
        return more;
      }
      if (name_end == open + 1) return Result::kRefused;
      if (resume_.name_end == 0) {
        resume_.name_end = name_end;
        resume_.scanned = name_end;
      }
      size_t close = resume_.scanned;
      char quote = resume_.quote;
      for (; close < text.size(); ++close) {
        const char c = text[close];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (close >= text.size()) {
        resume_.scanned = close;
        resume_.quote = quote;
        return more;
      }
      const bool empty = text[close - 1] == '/';
      at_ = close + 1;
      if (inside_) {
        if (!empty)
          ++depth_;
        else if (depth_ == 2)
          BetweenChildren(at_);
        continue;
      }
      const std::string_view tag = text.substr(open + 1, name_end - open - 1);
      if (depth_ == 0) root_tag_ = tag;
      if (depth_ == 1) {
        std::string_view name = tag;
        if (size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
        if (name == "sheetData") {
          if (empty) return Result::kRefused;  // no rows: nothing to cut
          inside_ = true;
          begin_ = last_cut_ = at_;
          sheet_data_tag_ = tag;
        }
      }
      if (!empty) ++depth_;
    }
  }

  bool Inside() const { return inside_; }
  // The text up to sheetData's content with the two elements closed: a part of its own
  // that holds what comes before the rows.
  std::string Head(std::string_view text) const {
    return fmt::format("{}</{}></{}>", text.substr(0, begin_), sheet_data_tag_, root_tag_);
  }
  size_t Begin() const { return begin_; }
  size_t End() const { return end_; }
  const std::vector<size_t>& Cuts() const { return cuts_; }

  // The caller dropped the first `count` bytes of the text, up to sheetData's content or
  // a cut: the offsets move with the text, and the cuts up to there are gone.
  void Drop(size_t count) {
    at_ -= count;
    checked_ -= count;
    no_open_before_ = no_open_before_ > count ? no_open_before_ - count : 0;
    if (resume_.open != std::string_view::npos && resume_.open < count) {
      resume_ = Resume{};  // a token scanned to its end before the cut
    } else if (resume_.open != std::string_view::npos) {
      resume_.open -= count;
      resume_.scanned -= count;
      if (resume_.name_end != 0) resume_.name_end -= count;
    }
    if (inside_) {
      begin_ = begin_ > count ? begin_ - count : 0;
      last_cut_ -= count;
    }
    if (found_) end_ -= count;
    std::vector<size_t> left;
    for (size_t cut : cuts_)
      if (cut > count) left.push_back(cut - count);
    cuts_ = std::move(left);
  }

 private:
  void BetweenChildren(size_t offset) {
    if (offset - last_cut_ < run_bytes_) return;
    cuts_.push_back(offset);
    last_cut_ = offset;
  }

  // How far the scan of the token that starts at `open` came before its text ran out.
  struct Resume {
    size_t open = std::string_view::npos;
    size_t scanned = 0;   // the next byte to look at
    size_t name_end = 0;  // a start tag's name ends here; 0 while it is still being read
    char quote = 0;       // within an attribute value quoted so
  };

  size_t run_bytes_;
  bool started_ = false;       // the part's first bytes and declaration are checked
  size_t at_ = 0;              // where the next token starts
  size_t no_open_before_ = 0;  // no '<' lies between at_ and here
  Resume resume_;
  size_t checked_ = 0;   // the text up to here holds no zero byte
  bool inside_ = false;  // within sheetData's content
  bool found_ = false;   // its end is found
  int depth_ = 0;        // elements open at at_: 1 within the root, 2 within sheetData
  size_t begin_ = 0, end_ = 0, last_cut_ = 0;
  std::vector<size_t> cuts_;
  std::string root_tag_, sheet_data_tag_;  // their names as the part spells them
};

}  // namespace

std::optional<SheetDataSpan> xlsx::FindSheetData(std::string_view text, size_t run_bytes) {
  SheetDataScanner scanner(run_bytes);
  if (scanner.Scan(text, /*whole=*/true) != SheetDataScanner::Result::kFound) return std::nullopt;
  return SheetDataSpan{scanner.Begin(), scanner.End(), scanner.Cuts()};
}

namespace {

// Prepares sheets 0..count-1 on up to `threads` threads of its own, a few sheets ahead of
// the one the book's thread takes, and hands them out in order. At most `threads` + 1
// sheets are prepared or waiting at once, so that a large book never holds every
// sheet's XML. With no threads, Take prepares the sheet itself.
class SheetPipeline {
 public:
  using Prepare = std::function<void(size_t, const std::atomic<bool>& stop, PreparedSheet&)>;

  SheetPipeline(size_t count, size_t threads, Prepare prepare)
      : prepare_(std::move(prepare)), done_(count), window_(threads + 1) {
    for (size_t i = 0; i < threads && i < count; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads, or none: Take prepares what is left
      }
    }
  }

  ~SheetPipeline() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    stop_ = true;
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  SheetPipeline(const SheetPipeline&) = delete;
  SheetPipeline& operator=(const SheetPipeline&) = delete;

  // Sheet `i`, once prepared; sheets are taken in order, each once.
  std::unique_ptr<PreparedSheet> Take(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    taken_ = i + 1;
    room_.notify_all();
    if (threads_.empty() || (next_ <= i && !done_[i])) {
      // No thread has it yet (or there is none): prepare it here rather than wait.
      if (next_ <= i) next_ = i + 1;
      lock.unlock();
      auto sheet = std::make_unique<PreparedSheet>();
      prepare_(i, stop_, *sheet);
      return sheet;
    }
    ready_.wait(lock, [&] { return done_[i] != nullptr; });
    return std::move(done_[i]);
  }

 private:
  void Work() {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return stopping_ || next_ >= done_.size() || next_ < taken_ + window_; });
        if (stopping_ || next_ >= done_.size()) return;
        i = next_++;
      }
      auto sheet = std::make_unique<PreparedSheet>();
      prepare_(i, stop_, *sheet);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_[i] = std::move(sheet);
      }
      ready_.notify_all();
    }
  }

  Prepare prepare_;
  std::mutex mutex_;
  std::condition_variable room_;   // a thread may start another sheet
  std::condition_variable ready_;  // a sheet is prepared
  std::vector<std::unique_ptr<PreparedSheet>> done_;
  size_t window_;
  size_t next_ = 0;   // the next sheet to prepare
  size_t taken_ = 0;  // sheets the book's thread has taken
  bool stopping_ = false;
  std::atomic<bool> stop_{false};  // tells sheets being decoded to give up
  std::vector<std::thread> threads_;
};

constexpr size_t kMaxSheetThreads = 8;

// The text of a sheet's rows parsed at a time: its tree takes a few megabytes, so that
// the threads reading sheets hold little beyond the cells they decode.
constexpr size_t kSheetRunBytes = 256 * 1024;
// The text of a sheet inflated at a time.
constexpr size_t kSheetBlockBytes = 64 * 1024;

class BookReader {
 public:
  BookReader(const std::string& path, const LoadOptions& options, const SheetReading& reading)
      : path_(path), options_(options), reading_(reading), package_(path) {}

  LoadedWorkbook Read(const std::string& book_name) {
    if (!package_.Has("[Content_Types].xml")) throw CorruptFile("the part [Content_Types].xml is missing");
    std::string main_part = "xl/workbook.xml";
    for (const auto& [id, rel] : package_.Relationships(""))
      if (TypeEndsWith(rel.type, "/officeDocument")) main_part = rel.target;
    result_.format = FormatFromContentTypes(main_part);
    pugi::xml_document workbook = package_.Xml(main_part);
    pugi::xml_node root = workbook.document_element();
    if (LocalName(root.name()) != "workbook") throw CorruptFile(fmt::format("the part {} is no workbook", main_part));
    auto rels = package_.Relationships(main_part);

    for (const auto& [id, rel] : rels) {
      const std::string& target = rel.target;  // clang before 16 cannot capture a structured binding
      if (TypeEndsWith(rel.type, "/styles"))
        InPart(target, [&] { styles_ = ReadStyles(package_.Xml(target).document_element()); });
      if (TypeEndsWith(rel.type, "/sharedStrings")) ReadSharedStrings(rel.target);
      if (TypeEndsWith(rel.type, "/customXml") && package_.Has(rel.target)) ReadMacroPart(rel.target);
    }
    if (styles_.cell_xfs.empty()) styles_.cell_xfs.push_back(CellFormat());

    pugi::xml_node workbook_pr = Child(root, "workbookPr");
    date1904_ = AttributeBool(workbook_pr, "date1904", false);
    ForChildren(Child(root, "sheets"), "sheet", [&](pugi::xml_node s) {
      SheetEntry entry;
      entry.name = AttributeText(s, "name");
      std::string_view state = Attribute(s, "state").value();
      if (state == "hidden") entry.visibility = SheetVisibility::Hidden;
      if (state == "veryHidden") entry.visibility = SheetVisibility::VeryHidden;
      auto rel = rels.find(Attribute(s, "id").value());
      if (rel == rels.end()) throw CorruptFile(fmt::format("the sheet '{}' has no part in the package", entry.name));
      entry.part = rel->second.target;
      if (!package_.Has(entry.part))
        throw CorruptFile(fmt::format("the part {} of sheet '{}' is missing", entry.part, entry.name));
      // A chart sheet or a dialog sheet has no cells the model could keep: the sheet
      // opens empty, and saving would write it as an empty worksheet.
      if (!TypeEndsWith(rel->second.type, "/worksheet"))
        Warn(
            fmt::format("sheet '{}' is no worksheet (its part {} is of the type {}); it opens as an empty worksheet "
                        "and is saved as one",
                        entry.name, entry.part, rel->second.type));
      sheets_.push_back(entry);
    });
    if (sheets_.empty()) throw CorruptFile("the workbook has no worksheets");
    // Some programs write -1 for "no sheet in particular", which the desktop spreadsheet
    // opens on the first sheet; an index past the last sheet it reports as damaged.
    const int active = AttributeInt(Child(Child(root, "bookViews"), "workbookView"), "activeTab", 0);
    if (active >= 0 && static_cast<size_t>(active) >= sheets_.size())
      throw CorruptFile(fmt::format("the active sheet is sheet {} of {} (counted from 0), which does not exist", active,
                                    sheets_.size()));

    NameSheets(book_name);
    if (pugi::xml_attribute code = Attribute(workbook_pr, "codeName")) book_->SetCodeName(code.value());
    ApplyStyles();
    ReadDefinedNames(Child(root, "definedNames"));
    SettleCellContext();
    // Sheets are read and decoded a few at a time on threads of their own and attached to
    // the book here, in order. Of each sheet only a block of its text and a run of its
    // rows as a tree are held at a time: a part's tree takes several times the memory of
    // the cells it holds, so a large book would otherwise need several such at once.
    std::vector<FormulaContext> contexts;
    for (const SheetEntry& entry : sheets_) contexts.push_back(entry.sheet->ContextAt(1, 1));
    // Each thread holds a run of a sheet's rows as a tree while it reads it, and the
    // sheets read ahead wait for the book's thread; beyond eight threads that memory
    // grows faster than the reading does.
    size_t threads = reading_.threads > 0
                         ? static_cast<size_t>(reading_.threads)
                         : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxSheetThreads);
    if (threads == 1 || sheets_.size() == 1) threads = 0;  // the book's thread alone
    std::vector<size_t> without_code_name;
    {
      SheetPipeline pipeline(sheets_.size(), threads, [&](size_t i, const std::atomic<bool>& stop, PreparedSheet& out) {
        PrepareSheet(sheets_[i], contexts[i], stop, out);
      });
      for (size_t i = 0; i < sheets_.size(); ++i) {
        std::unique_ptr<PreparedSheet> prepared = pipeline.Take(i);
        if (prepared->read_error) std::rethrow_exception(prepared->read_error);
        pugi::xml_node root = prepared->doc.document_element();
        if (!SetCodeName(sheets_[i], root)) without_code_name.push_back(i);
        InPart(sheets_[i].part, [&] { ReadSheet(sheets_[i], root, *prepared); });
      }
    }
#ifdef __GLIBC__
    // Each reading thread parsed its sheets' XML in an allocation arena of its own; what
    // that memory held is gone, but the arenas keep it unless told to give it back.
    if (threads > 0) malloc_trim(0);
#endif
    int next = 1;
    for (size_t i : without_code_name) {
      while (code_names_.count(fmt::format("sheet{}", next))) ++next;
      sheets_[i].sheet->RestoreCodeName(fmt::format("Sheet{}", next));
      code_names_.insert(fmt::format("sheet{}", next));
    }

    book_->SetActiveSheet(sheets_[std::max(active, 0)].sheet);
    for (const SheetEntry& entry : sheets_) {
      if (entry.visibility == SheetVisibility::Visible) continue;
      try {
        entry.sheet->SetVisible(entry.visibility);
      } catch (const HostError&) {
        Warn(fmt::format("sheet '{}' stays visible: a workbook needs one visible sheet", entry.name));
      }
    }
    if (pugi::xml_node protection = Child(root, "workbookProtection"))
      if (AttributeBool(protection, "lockStructure", false)) book_->Protect(PasswordOf(protection, "workbookPassword"));
    book_->SetSaved(true);
    result_.book = book_;
    return std::move(result_);
  }

 private:
  void Warn(std::string text) { result_.warnings.push_back(std::move(text)); }

  // What the sheets' cells are read against; from here on the shared strings, the cell
  // formats and the sheets' names stay as they are until every sheet is read.
  void SettleCellContext() {
    cell_context_.strings = &strings_;
    cell_context_.date1904 = date1904_;
    cell_context_.limits = options_.limits;
    // Which formats are the default one, found on a copy of the book's table: the
    // order formats enter the book's own is the order cells first use them.
    FormatTable scratch = book_->Formats();
    for (const CellFormat& format : styles_.cell_xfs) {
      cell_context_.xf_is_date.push_back(IsDateTimeFormat(format.number_format));
      cell_context_.xf_is_default.push_back(scratch.Intern(format) == FormatTable::kDefault);
    }
    cell_context_.default_is_text = book_->Formats().Get(FormatTable::kDefault).number_format == "@";
  }

  // On any thread: reads the sheet's part and, where the sheet allows, decodes its cells.
  // Touches nothing of the book but what SettleCellContext settled.
  void PrepareSheet(const SheetEntry& entry, const FormulaContext& where, const std::atomic<bool>& stop,
                    PreparedSheet& out) const {
    if (!reading_.through_ranges && DecodeInRuns(entry, where, stop, out)) return;
    if (stop.load(std::memory_order_relaxed)) return;  // the book is no longer being read
    // The part whole, as one tree: what the runs do not cover, and the reference for it.
    out.doc.reset();
    out.cells = CellStore();
    out.rows.clear();
    out.warnings.clear();
    out.cells_error = nullptr;
    try {
      out.text = package_.Text(entry.part);
      Package::Parse(entry.part, out.text, /*in_place=*/true, out.doc);
    } catch (...) {
      out.read_error = std::current_exception();
      return;
    }
    if (reading_.through_ranges) return;
    pugi::xml_node root = out.doc.document_element();
    SheetCellDecoder decoder(cell_context_, entry.name, where, stop, out);
    out.cells_decoded = decoder.Start(root) && decoder.Rows(Child(root, "sheetData"));
    if (!out.cells_decoded) {
      out.cells = CellStore();
      out.rows.clear();
      out.warnings.clear();
      out.cells_error = nullptr;
    } else {
      root.remove_child(Child(root, "sheetData"));  // its tree is by far the largest part
    }
  }

  // Reads the part a block at a time and decodes its cells in `out`, its rows parsed a
  // run at a time, so that neither the part's text nor its rows' tree is ever held whole;
  // leaves in `out` the tree of the rest of the part. True when done, or when the part
  // cannot be read (out.read_error, as when read whole). False where the runs would not
  // read exactly as the whole part does (see FindSheetData), or when the part is damaged
  // or its cells are not of the kind decoded directly: the whole part is then read as
  // one tree, which gives the same cells or the same error.
  bool DecodeInRuns(const SheetEntry& entry, const FormulaContext& where, const std::atomic<bool>& stop,
                    PreparedSheet& out) const {
    SheetDataScanner scanner(reading_.run_bytes > 0 ? reading_.run_bytes : kSheetRunBytes);
    const size_t block = reading_.block_bytes > 0 ? reading_.block_bytes : kSheetBlockBytes;
    SheetCellDecoder decoder(cell_context_, entry.name, where, stop, out);
    std::string text;  // the part from the run being read on
    std::string rest;  // the part without sheetData's content
    size_t head = 0;   // where sheetData's content was, in `rest`
    try {
      Package::Stream stream(package_, entry.part);
      bool whole = false;
      for (;;) {
        if (stop.load(std::memory_order_relaxed)) return false;
        const SheetDataScanner::Result result = scanner.Scan(text, whole);
        if (result == SheetDataScanner::Result::kRefused) return false;
        if (scanner.Inside() && rest.empty()) {
          // What comes before the rows tells whether they are decoded directly (the columns'
          // formats); where it is not a part of its own, the rest of the part tells.
          if (!StartsDecoding(entry.part, scanner.Head(text), decoder)) return false;
          head = scanner.Begin();
          rest.assign(text, 0, head);
          text.erase(0, head);
          scanner.Drop(head);
        }
        size_t from = 0;
        for (size_t cut : scanner.Cuts()) {
          if (!DecodeRun(text.data() + from, cut - from, decoder)) return false;
          from = cut;
        }
        if (result == SheetDataScanner::Result::kFound) {
          if (!DecodeRun(text.data() + from, scanner.End() - from, decoder)) return false;
          rest.append(text, scanner.End());
          std::string().swap(text);
          while (stream.ReadMore(rest, block)) {
          }
          break;
        }
        text.erase(0, from);
        scanner.Drop(from);
        if (whole) return false;
        whole = !stream.ReadMore(text, block);
      }
    } catch (...) {
      out.read_error = std::current_exception();  // the part cannot be read: as when read whole
      return true;
    }
    // The parser ends the text at a zero byte, which the scan did not see past the rows.
    if (rest.find('\0', head) != std::string::npos) return false;
    // The rest of the part, its sheetData left empty: its own errors, and, with columns
    // after the rows, whether they are decoded directly.
    out.text = std::move(rest);
    try {
      Package::Parse(entry.part, out.text, /*in_place=*/true, out.doc);
    } catch (...) {
      return false;
    }
    pugi::xml_node root = out.doc.document_element();
    pugi::xml_node sheet_data = Child(root, "sheetData");
    if (!sheet_data || sheet_data.first_child() || !decoder.Start(root)) return false;
    root.remove_child(sheet_data);
    out.cells_decoded = true;
    return true;
  }

  // False when what comes before a sheet's rows, parsed as a part of its own, shows that
  // its cells are not decoded directly.
  static bool StartsDecoding(const std::string& part, std::string head, const SheetCellDecoder& decoder) {
    pugi::xml_document doc;
    try {
      Package::Parse(part, head, /*in_place=*/true, doc);
    } catch (...) {
      return true;  // not a part of its own: the whole part's rest will tell
    }
    return decoder.Start(doc.document_element());
  }

  // Decodes a run of a sheet's rows: sheetData's children from `data` on, parsed as they
  // would be within it; their nesting counts from two below the top, as it does there.
  static bool DecodeRun(const char* data, size_t size, SheetCellDecoder& decoder) {
    if (size == 0) return true;
    pugi::xml_document run;
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment;
    if (!run.load_buffer(data, size, options, pugi::encoding_utf8)) return false;
    if (Depth(run) + 2 > kMaxXmlDepth) return false;
    return decoder.Rows(run);
  }

  WorkbookFileFormat FormatFromContentTypes(const std::string& main_part) {
    pugi::xml_document types = package_.Xml("[Content_Types].xml");
    std::string type;
    ForChildren(types.document_element(), "Override", [&](pugi::xml_node o) {
      if (Package::Resolve("", Attribute(o, "PartName").value()) == main_part)
        type = Attribute(o, "ContentType").value();
    });
    if (type == kContentTypeMacroWorkbook) return WorkbookFileFormat::MacroEnabledWorkbook;
    if (type == kContentTypeTemplate) return WorkbookFileFormat::Template;
    if (type == kContentTypeMacroTemplate) return WorkbookFileFormat::MacroEnabledTemplate;
    if (type == kContentTypeWorkbook) return WorkbookFileFormat::Workbook;
    throw CorruptFile(type.empty() ? "the package holds no workbook" : "the package holds no workbook but " + type);
  }

  void ReadSharedStrings(const std::string& part) {
    pugi::xml_document doc = package_.Xml(part);
    ForChildren(doc.document_element(), "si", [&](pugi::xml_node si) { strings_.push_back(StringItemText(si)); });
  }

  void ReadMacroPart(const std::string& part) {
    pugi::xml_document item = package_.Xml(part);
    pugi::xml_node root = item.document_element();
    if (LocalName(root.name()) != "macros" || std::string_view(root.attribute("xmlns").value()) != kMacroNamespace)
      return;  // another program's custom data: not ours to read
    ForChildren(root, "macro", [&](pugi::xml_node m) { result_.macro_names.push_back(AttributeText(m, "name")); });
  }

  std::string PasswordOf(pugi::xml_node protection, std::string_view attribute) {
    std::string hash = Attribute(protection, attribute).value();
    if (hash.empty()) return "";
    return kHashedPasswordMarker + hash;
  }

  // The book is made with the file's sheet names (code names are placeholders until each
  // sheet's own is read, SetCodeName, and last those the file left out or gave twice),
  // so that a file's order can never clash with names the new book started with.
  void NameSheets(const std::string& book_name) {
    std::vector<std::string> names;
    for (const SheetEntry& entry : sheets_) names.push_back(entry.name);
    try {
      book_ = Workbook::CreateFromFile(book_name, options_.limits, names);
    } catch (const HostError& error) {
      // Find the name refused, for the message.
      std::set<std::string> seen;
      for (const std::string& name : names) {
        try {
          Workbook::CreateFromFile(book_name, options_.limits, {name});
        } catch (const HostError&) {
          throw CorruptFile(fmt::format("the sheet name '{}' is not allowed ({})", name, error.what()));
        }
        if (!seen.insert(ToLowerAscii(name)).second)
          throw CorruptFile(fmt::format("the sheet name '{}' is not allowed ({})", name, error.what()));
      }
      throw CorruptFile(fmt::format("a sheet name is not allowed ({})", error.what()));
    }
    const auto& sheets = book_->Worksheets();
    for (size_t i = 0; i < sheets_.size(); ++i) sheets_[i].sheet = sheets[i];
  }

  // False when the sheet's part gives no code name, or one an earlier sheet has (in any
  // case).
  bool SetCodeName(SheetEntry& entry, pugi::xml_node root) {
    std::string code = Attribute(Child(root, "sheetPr"), "codeName").value();
    if (code.empty() || !code_names_.insert(ToLowerAscii(code)).second) return false;
    entry.sheet->RestoreCodeName(code);
    return true;
  }

  void ApplyStyles() {
    StyleCollection& styles = book_->Styles();
    for (const auto& named : styles_.named) {
      Style* style = styles.Find(named.name);
      if (style == nullptr) style = &styles.Add(named.name);
      style->format = named.format;
      style->built_in = named.built_in || style->built_in;
      style->include_number = named.includes[0];
      style->include_font = named.includes[1];
      style->include_alignment = named.includes[2];
      style->include_border = named.includes[3];
      style->include_patterns = named.includes[4];
      style->include_protection = named.includes[5];
    }
    for (size_t i = 0; i < styles_.palette.size(); ++i) book_->SetColors(static_cast<int>(i) + 1, styles_.palette[i]);
    format_index_.assign(styles_.cell_xfs.size(), UINT32_MAX);
  }

  uint32_t FormatIndex(size_t xf) {
    if (xf >= styles_.cell_xfs.size()) xf = 0;
    if (format_index_[xf] == UINT32_MAX) format_index_[xf] = book_->Formats().Intern(styles_.cell_xfs[xf]);
    return format_index_[xf];
  }

  const CellFormat& XfFormat(size_t xf) const { return styles_.cell_xfs[xf < styles_.cell_xfs.size() ? xf : 0]; }

  void ReadDefinedNames(pugi::xml_node names) {
    ForChildren(names, "definedName", [&](pugi::xml_node n) {
      std::string name = AttributeText(n, "name");
      if (name == kFilterDatabaseName) return;
      std::string text = ElementText(n);
      if (text == "TRUE()" || text == "FALSE()") text.resize(text.size() - 2);  // Boolean constants, spelt as calls
      bool visible = !AttributeBool(n, "hidden", false);
      std::shared_ptr<Worksheet> scope;
      // A name of a sheet the workbook does not have is damage (the desktop spreadsheet
      // reports such a file as unreadable): leaving the name out would let formulas that
      // use it quietly read another name of the same spelling, or none.
      if (Attribute(n, "localSheetId")) {
        const int local = AttributeInt(n, "localSheetId", 0);
        if (local < 0 || static_cast<size_t>(local) >= sheets_.size())
          throw CorruptFile(
              fmt::format("the name '{}' belongs to sheet {} of {} (counted from 0), which does not exist", name, local,
                          sheets_.size()));
        scope = sheets_[local].sheet;
      }
      try {
        FormulaContext where{scope ? scope->Name() : std::string(), 1, 1, options_.limits, book_->Name()};
        std::string r1c1 = Formula::ParseA1("=" + text, where).ToR1C1(where);
        if (scope)
          scope->SheetNames().AddR1C1(name, r1c1, visible);
        else
          book_->WorkbookNames().AddR1C1(name, r1c1, visible);
      } catch (const HostError& error) {
        Warn(fmt::format("name '{}' ({}) could not be defined: {}; left out", name, text, error.what()));
      }
    });
  }

  void ReadSheet(SheetEntry& entry, pugi::xml_node root, PreparedSheet& prepared) {
    Worksheet& sheet = *entry.sheet;
    const SheetLimits& limits = options_.limits;

    pugi::xml_node sheet_pr = Child(root, "sheetPr");
    if (pugi::xml_node tab = Child(sheet_pr, "tabColor")) {
      if (pugi::xml_attribute indexed = Attribute(tab, "indexed"); indexed && indexed.as_int() >= 8)
        sheet.SetTabColorIndex(indexed.as_int() - 7);
      else if (auto color = ColorOf(tab))
        sheet.SetTabColorIndex(NearestPaletteIndex(*color));
    }

    // Columns.
    ForChildren(Child(root, "cols"), "col", [&](pugi::xml_node col) {
      int first = std::max(1, AttributeInt(col, "min", 1));
      int last = std::min(limits.max_columns, AttributeInt(col, "max", first));
      if (last < first) return;
      if (AttributeBool(col, "customWidth", false))
        sheet.SetColumnWidth(first, last, ColumnWidthFromFile(ParseDouble(Attribute(col, "width").value())));
      if (AttributeBool(col, "hidden", false)) sheet.SetColumnsHidden(first, last, true);
      size_t style = AttributeIndex(col, "style", styles_.cell_xfs.size(), "cell format");
      if (style != 0) SetFormat(sheet.RangeOf(Area{1, first, limits.max_rows, last}), static_cast<uint32_t>(style));
    });

    // Rows and cells. Hidden rows are applied after the AutoFilter, which hides rows too.
    std::vector<std::pair<int, bool>> hidden_rows;
    struct PendingFormat {
      int row, column;
      uint32_t xf;
      bool has_value;
    };
    std::vector<PendingFormat> formats;
    if (prepared.cells_decoded) {
      for (const PreparedSheet::RowSettings& settings : prepared.rows) {
        if (settings.custom_height) sheet.SetRowHeight(settings.row, settings.row, settings.height);
        hidden_rows.emplace_back(settings.row, settings.hidden);
      }
      if (prepared.cells_error) std::rethrow_exception(prepared.cells_error);
      std::move(prepared.warnings.begin(), prepared.warnings.end(), std::back_inserter(result_.warnings));
      // Formats enter the book's table in the order the cells first use them, as when
      // each is set through the object model.
      for (auto& [row, cells] : prepared.cells.MutableRows())
        for (CellStore::Entry& cell : cells) cell.cell.format = FormatIndex(cell.cell.format);
      sheet.AdoptCells(std::move(prepared.cells));
    }
    std::unordered_map<int, SharedFormula> shared;
    RunGatherer<int, Variant> constants([&](int, RunGatherer<int, Variant>::Block& block) {
      if (block.cells.size() == 1) {
        sheet.Cells(block.area.top, block.area.left).SetConstant(block.cells[0]);
        return;
      }
      VariantArray values(block.area.Rows(), block.area.Columns());
      size_t next = 0;
      for (long r = 1; r <= values.Rows(); ++r)
        for (long c = 1; c <= values.Columns(); ++c) values(r, c) = std::move(block.cells[next++]);
      sheet.RangeOf(block.area).SetConstant(Variant(std::move(values)));
    });
    int row_number = 0;
    pugi::xml_node sheet_data = prepared.cells_decoded ? pugi::xml_node() : Child(root, "sheetData");
    ForChildren(sheet_data, "row", [&](pugi::xml_node row) {
      row_number = AttributeInt(row, "r", row_number + 1);
      if (row_number < 1 || row_number > limits.max_rows)
        throw CorruptFile(fmt::format("sheet '{}' has a row {} outside the sheet", entry.name, row_number));
      if (AttributeBool(row, "customHeight", false))
        sheet.SetRowHeight(row_number, row_number, ParseDouble(Attribute(row, "ht").value(), kDefaultRowHeight));
      hidden_rows.emplace_back(row_number, AttributeBool(row, "hidden", false));
      if (AttributeBool(row, "customFormat", false))
        SetFormat(sheet.RangeOf(Area{row_number, 1, row_number, limits.max_columns}),
                  static_cast<uint32_t>(AttributeIndex(row, "s", styles_.cell_xfs.size(), "cell format")));
      int column = 0;
      ForChildren(row, "c", [&](pugi::xml_node c) {
        int r = row_number;
        if (pugi::xml_attribute ref = Attribute(c, "r")) {
          if (!ParseCellName(ref.value(), &r, &column) || r != row_number || column > limits.max_columns)
            throw CorruptFile(
                fmt::format("sheet '{}' has a cell '{}' out of place in row {}", entry.name, ref.value(), row_number));
        } else {
          ++column;
        }
        uint32_t xf = static_cast<uint32_t>(AttributeIndex(c, "s", styles_.cell_xfs.size(), "cell format"));
        std::string_view type = Attribute(c, "t").value();
        Variant value = CellValue(cell_context_, Child(c, "v"), Child(c, "is"), static_cast<bool>(Child(c, "f")), type,
                                  xf, row_number, column, entry.name, result_.warnings);
        bool has_value = ReadFormula(sheet, c, row_number, column, value, shared) || !value.IsEmpty();
        if (has_value && !Child(c, "f")) constants.Add(row_number, column, 0, std::move(value));
        formats.push_back({row_number, column, xf, has_value});
      });
    });

    constants.Finish();

    // Cell formats, a rectangle of equal neighbours at a time.
    RunGatherer<uint32_t, char> format_blocks(
        [&](uint32_t xf, RunGatherer<uint32_t, char>::Block& block) { SetFormat(sheet.RangeOf(block.area), xf); });
    for (size_t i = 0; i < formats.size();) {
      size_t j = i + 1;
      while (j < formats.size() && formats[j].row == formats[i].row && formats[j].column == formats[j - 1].column + 1 &&
             formats[j].xf == formats[i].xf && formats[j].has_value == formats[i].has_value)
        ++j;
      uint32_t target = FormatIndex(formats[i].xf);
      bool needed = !formats[i].has_value;  // a cell that holds only its format
      for (size_t k = i; k < j && !needed; ++k)
        needed = sheet.FormatIndexAt(formats[k].row, formats[k].column) != target;
      if (needed)
        for (size_t k = i; k < j; ++k) format_blocks.Add(formats[k].row, formats[k].column, formats[i].xf, 0);
      i = j;
    }
    format_blocks.Finish();

    ForChildren(Child(root, "mergeCells"), "mergeCell",
                [&](pugi::xml_node m) { sheet.RangeOf(AreaOnSheet(entry.name, m)).Merge(); });
    ForChildren(Child(root, "dataValidations"), "dataValidation",
                [&](pugi::xml_node v) { ReadValidation(sheet, v, entry.name); });
    ReadHyperlinks(entry, Child(root, "hyperlinks"));
    ReadAutoFilter(sheet, Child(root, "autoFilter"), entry.name);

    // Rows hidden in the file, and only those, are hidden now.
    for (const auto& [row, hidden] : hidden_rows)
      if (hidden != sheet.RowHidden(row)) sheet.SetRowsHidden(row, row, hidden);
    if (const AutoFilterState* filter = sheet.AutoFilter()) {
      std::map<int, bool> listed(hidden_rows.begin(), hidden_rows.end());
      for (int row = filter->range.top + 1; row <= filter->range.bottom; ++row)
        if (!listed.count(row) && sheet.RowHidden(row)) sheet.SetRowsHidden(row, row, false);
    }

    pugi::xml_node view = Child(Child(root, "sheetViews"), "sheetView");
    ReadSelection(sheet, view);
    int zoom = AttributeInt(view, "zoomScale", 100);
    if (zoom >= 10 && zoom <= 400) sheet.SetZoom(zoom);
    ReadProtection(sheet, Child(root, "sheetProtection"));
  }

  // Sets the cell's formula (with its cached value); false when the cell has none. A
  // formula the model cannot read keeps its cached value as a constant, with a warning.
  bool ReadFormula(Worksheet& sheet, pugi::xml_node c, int row, int column, const Variant& cached,
                   std::unordered_map<int, SharedFormula>& shared) {
    pugi::xml_node f = Child(c, "f");
    if (!f) return false;
    std::string text = ElementText(f);
    std::string_view kind = Attribute(f, "t").value();
    FormulaContext where = sheet.ContextAt(row, column);
    if (kind == "shared") {
      text = SharedFormulaText(shared, f, std::move(text), row, column, where, options_.limits, sheet.Name());
    }
    try {
      // Some programs have no Boolean constants and store them as these formulas.
      if (text == "TRUE()" || text == "FALSE()") {
        sheet.Cells(row, column).SetConstant(text == "TRUE()");
        return true;
      }
      if (text.empty()) {
        if (!cached.IsEmpty()) sheet.Cells(row, column).SetConstant(cached);
        return !cached.IsEmpty();
      }
      sheet.Cells(row, column).SetFormula(Variant("=" + text));
      sheet.SetCachedValue(row, column, cached);
    } catch (const HostError& error) {
      Warn(KeptFormulaWarning(sheet.Name(), row, column, text, error.what()));
      Variant value = cached;
      if (value.IsString() && !IsValidUtf8(value.String())) value = Variant(ValidUtf8(value.String()));
      sheet.RestoreOpaqueFormula(row, column, Formula::Opaque(text), value);
    }
    return true;
  }

  void SetFormat(const Range& range, uint32_t xf) {
    const CellFormat& format = XfFormat(xf);
    range.ModifyFormat([&format](CellFormat& f) { f = format; });
  }

  void ReadValidation(Worksheet& sheet, pugi::xml_node v, const std::string& sheet_name) {
    auto areas = ParseAreaList(Attribute(v, "sqref").value());
    if (!areas) {
      Warn(fmt::format("sheet '{}': a validation without cells was left out", sheet_name));
      return;
    }
    ValidationRule rule;
    rule.type = ParseValidationType(Attribute(v, "type").value());
    rule.alert_style = ParseAlertStyle(Attribute(v, "errorStyle").value());
    rule.op = ParseValidationOperator(Attribute(v, "operator").value());
    rule.ignore_blank = AttributeBool(v, "allowBlank", false);
    rule.in_cell_dropdown = !AttributeBool(v, "showDropDown", false);
    rule.show_input = AttributeBool(v, "showInputMessage", false);
    rule.show_error = AttributeBool(v, "showErrorMessage", false);
    rule.input_title = AttributeText(v, "promptTitle");
    rule.input_message = AttributeText(v, "prompt");
    rule.error_title = AttributeText(v, "errorTitle");
    rule.error_message = AttributeText(v, "error");
    auto formula = [&](const char* tag) -> std::string {
      pugi::xml_node node = Child(v, tag);
      if (!node) return "";
      std::string text = ElementText(node);
      if (rule.type == ValidationType::List && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string literal;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
          literal += text[i];
          if (text[i] == '"' && text[i + 1] == '"') ++i;
        }
        return literal;
      }
      double number;
      if (rule.type != ValidationType::List && ParseInvariant(text, &number)) return text;
      return "=" + text;
    };
    rule.formula1 = formula("formula1");
    // A second formula means something only to the two range operators; some programs
    // write one ("0") for every rule.
    bool ranged = rule.op == ValidationOperator::Between || rule.op == ValidationOperator::NotBetween;
    if (ranged && rule.type != ValidationType::List && rule.type != ValidationType::Custom)
      rule.formula2 = formula("formula2");
    try {
      sheet.RangeOf(*areas).SetValidation(rule);
    } catch (const HostError& error) {
      Warn(fmt::format("sheet '{}' {}: validation left out ({})", sheet_name, AreaListName(*areas), error.what()));
    }
  }

  void ReadHyperlinks(SheetEntry& entry, pugi::xml_node links) {
    if (!links) return;
    auto rels = package_.Relationships(entry.part);
    ForChildren(links, "hyperlink", [&](pugi::xml_node h) {
      auto area = AreaOnSheet(entry.name, h);
      std::string address;
      if (pugi::xml_attribute id = Attribute(h, "id")) {
        auto rel = rels.find(id.value());
        if (rel != rels.end()) address = rel->second.target;
      }
      // The cells were read before: the link must not write its display text over them.
      entry.sheet->RestoreHyperlink(Hyperlink{area, address, AttributeText(h, "location"), AttributeText(h, "tooltip"),
                                              AttributeText(h, "display")});
    });
  }

  static std::string CustomCriterion(pugi::xml_node custom) {
    std::string_view op = Attribute(custom, "operator").value();
    std::string value = AttributeText(custom, "val");
    static constexpr std::pair<std::string_view, const char*> kOperators[] = {{"notEqual", "<>"},
                                                                              {"greaterThanOrEqual", ">="},
                                                                              {"lessThanOrEqual", "<="},
                                                                              {"greaterThan", ">"},
                                                                              {"lessThan", "<"}};
    for (const auto& [name, prefix] : kOperators)
      if (op == name) return value == " " && op == "notEqual" ? std::string("<>") : prefix + value;
    return "=" + value;
  }

  // The area the node's ref names; a damaged file when that is no area on the sheet
  // (a merged area or a filter off the sheet cannot be kept, and dropping one silently
  // would change the book).
  Area AreaOnSheet(const std::string& sheet_name, pugi::xml_node node) const {
    std::string_view ref = Attribute(node, "ref").value();
    auto area = ParseAreaName(ref);
    if (!area || area->bottom > options_.limits.max_rows || area->right > options_.limits.max_columns)
      throw CorruptFile(fmt::format("sheet '{}' has a <{}> at '{}', which is not on the sheet", sheet_name,
                                    LocalName(node.name()), ref));
    return *area;
  }

  void ReadAutoFilter(Worksheet& sheet, pugi::xml_node filter, const std::string& sheet_name) {
    if (!filter) return;
    Range range = sheet.RangeOf(AreaOnSheet(sheet_name, filter));
    range.AutoFilter();
    ForChildren(filter, "filterColumn", [&](pugi::xml_node column) {
      int col_id = AttributeInt(column, "colId", -1);
      int field = col_id >= 0 && col_id < options_.limits.max_columns ? col_id + 1 : 0;  // 0: refused below
      Variant c1, c2;
      FilterOperator op = FilterOperator::None;
      if (pugi::xml_node filters = Child(column, "filters")) {
        std::vector<std::string> values;
        if (AttributeBool(filters, "blank", false)) values.push_back("=");
        ForChildren(filters, "filter", [&](pugi::xml_node f) { values.push_back("=" + AttributeText(f, "val")); });
        if (values.size() == 1) {
          c1 = values[0];
        } else if (values.size() == 2) {
          c1 = values[0];
          c2 = values[1];
          op = FilterOperator::Or;
        } else if (values.size() > 2) {
          VariantArray block(1, static_cast<long>(values.size()));
          for (size_t i = 0; i < values.size(); ++i) block(1, static_cast<long>(i) + 1) = values[i].substr(1);
          c1 = Variant(block);
          op = FilterOperator::FilterValues;
        }
      } else if (pugi::xml_node custom = Child(column, "customFilters")) {
        std::vector<std::string> criteria;
        ForChildren(custom, "customFilter", [&](pugi::xml_node f) { criteria.push_back(CustomCriterion(f)); });
        if (!criteria.empty()) c1 = criteria[0];
        if (criteria.size() > 1) {
          c2 = criteria[1];
          op = AttributeBool(custom, "and", false) ? FilterOperator::And : FilterOperator::Or;
        }
      } else {
        Warn(
            fmt::format("sheet '{}': an AutoFilter criterion of column {} is of a kind the model does not know; left "
                        "out",
                        sheet_name, field));
        return;
      }
      if (c1.IsEmpty()) return;
      try {
        range.AutoFilter(field, c1, op, c2);
      } catch (const HostError& error) {
        Warn(fmt::format("sheet '{}': AutoFilter criterion of column {} left out ({})", sheet_name, field,
                         error.what()));
      }
    });
  }

  void ReadSelection(Worksheet& sheet, pugi::xml_node view) {
    pugi::xml_node selection = Child(view, "selection");
    if (!selection) return;
    auto areas = ParseAreaList(Attribute(selection, "sqref").value());
    int row = 0, column = 0;
    ParseCellName(Attribute(selection, "activeCell").value(), &row, &column);
    if (!areas) {
      if (row == 0) return;
      areas = std::vector<Area>{Area::Cell(row, column)};
    }
    sheet.SetSelection(*areas, row, column);
  }

  void ReadProtection(Worksheet& sheet, pugi::xml_node p) {
    if (!p) return;
    ProtectionOptions options;
    options.contents = AttributeBool(p, "sheet", false);
    options.drawing_objects = AttributeBool(p, "objects", false);
    options.scenarios = AttributeBool(p, "scenarios", false);
    if (!options.contents && !options.drawing_objects && !options.scenarios) return;
    options.allow_formatting_cells = !AttributeBool(p, "formatCells", true);
    options.allow_formatting_columns = !AttributeBool(p, "formatColumns", true);
    options.allow_formatting_rows = !AttributeBool(p, "formatRows", true);
    options.allow_inserting_columns = !AttributeBool(p, "insertColumns", true);
    options.allow_inserting_rows = !AttributeBool(p, "insertRows", true);
    options.allow_inserting_hyperlinks = !AttributeBool(p, "insertHyperlinks", true);
    options.allow_deleting_columns = !AttributeBool(p, "deleteColumns", true);
    options.allow_deleting_rows = !AttributeBool(p, "deleteRows", true);
    options.allow_sorting = !AttributeBool(p, "sort", true);
    options.allow_filtering = !AttributeBool(p, "autoFilter", true);
    options.allow_using_pivot_tables = !AttributeBool(p, "pivotTables", true);
    if (Attribute(p, "algorithmName"))
      Warn(fmt::format("sheet '{}' is protected with a password hash the model cannot check", sheet.Name()));
    sheet.Protect(PasswordOf(p, "password"), options);
  }

  std::string path_;
  LoadOptions options_;
  SheetReading reading_;
  Package package_;
  LoadedWorkbook result_;
  StylesData styles_;
  std::vector<std::string> strings_;
  std::vector<SheetEntry> sheets_;
  std::vector<uint32_t> format_index_;
  CellReadContext cell_context_;
  std::shared_ptr<Workbook> book_;
  // The sheets' code names set so far, in lower case: two sheets' code names may not
  // differ by case alone.
  std::set<std::string> code_names_;
  bool date1904_ = false;
};

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason) {
  throw HostError(kErrObjectModel, fmt::format("The file '{}' cannot be opened: {}.", path, reason));
}

LoadedWorkbook Load(const std::string& path, const LoadOptions& options, const std::string& book_name,
                    const SheetReading& reading = {}) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw HostError(
        kErrObjectModel,
        fmt::format("'{}' could not be found. Check the spelling of the file name, and verify that the file "
                    "location is correct.",
                    path));
  // A save of this file that was killed before its rename left its temporary file.
  RemoveStaleTemporary(path);
  try {
    BookReader reader(path, options, reading);
    return reader.Read(book_name);
  } catch (const PackageError& error) {
    FailOpen(path, error.what());
  } catch (const CorruptFile& error) {
    FailOpen(path, error.what());
  } catch (const HostError& error) {
    FailOpen(path, error.what());
  }
}

std::string Extension(const std::string& path) {
  return ToLowerAscii(std::filesystem::path(path).extension().string());
}

}  // namespace

WorkbookFileFormat FileFormatForPath(const std::string& path) {
  std::string extension = Extension(path);
  if (extension == ".xlsm") return WorkbookFileFormat::MacroEnabledWorkbook;
  if (extension == ".xltx") return WorkbookFileFormat::Template;
  if (extension == ".xltm" || extension == ".xlt") return WorkbookFileFormat::MacroEnabledTemplate;
  return WorkbookFileFormat::Workbook;
}

bool IsTemplateFormat(WorkbookFileFormat format) {
  return format == WorkbookFileFormat::Template || format == WorkbookFileFormat::MacroEnabledTemplate;
}

LoadedWorkbook LoadWorkbook(const std::string& path, const LoadOptions& options) {
  return xlsx::LoadWorkbookWith(path, options, {});
}

LoadedWorkbook xlsx::LoadWorkbookWith(const std::string& path, const LoadOptions& options,
                                      const SheetReading& reading) {
  std::filesystem::path file = std::filesystem::absolute(path).lexically_normal();
  LoadedWorkbook loaded = Load(path, options, file.filename().string(), reading);
  loaded.book->SetFileName(file.parent_path().string(), file.filename().string());
  loaded.book->SetSaved(true);
  return loaded;
}

std::string TemplateNumbering::NextName(const std::string& template_path) {
  std::string base = std::filesystem::path(template_path).stem().string();
  int& next = next_[ToLowerAscii(base)];
  return base + std::to_string(++next);
}

LoadedWorkbook NewWorkbookFromTemplate(const std::string& template_path, TemplateNumbering& numbering,
                                       const LoadOptions& options) {
  // The number is taken only once the template has opened, so a failed open uses none.
  TemplateNumbering trial = numbering;
  std::string name = trial.NextName(template_path);
  LoadedWorkbook loaded = Load(template_path, options, name);
  numbering = trial;
  loaded.book->SetFileName("", name);
  loaded.book->SetSaved(true);
  return loaded;
}

}  // namespace platform
