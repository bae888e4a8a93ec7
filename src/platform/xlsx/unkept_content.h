// What a book holds that the model does not keep, named in one notice when the book is
// opened: a save writes only what the model holds, so the user learns before saving over
// the book what the save leaves out. The rule is general, not a list: every part the
// workbook part or a sheet's part relates that the reader does not read, every element
// of the workbook part or of a sheet's part that the model does not keep, every setting
// of a kept element (the calculation, a cell's format) that the model does not keep, is
// named by a readable kind ("drawings", "page setup", "indents"), and a kind not known
// here by the part's or the element's own name ("the part xl/x.xml", "<smartTags>").
//
// The notice names each kind once, with where it is: "the book holds a theme, page setup
// (sheets 'A', 'B'), headers and footers (12 sheets) and extensions (the workbook), which
// the model does not keep; saving the book leaves them out". Kinds come in the fixed order
// of kUnkeptKinds, those named by their own name last, so that the notice does not depend
// on the order the book's writer chose. Array formulas and data tables, which a save
// keeps but the model does not calculate, are named after them: "...; it also holds array
// formulas (sheet 'A'), which the model does not recalculate: their figures show while
// what they read is unchanged"; then what the model takes as the largest it allows, as a save writes
// it: "...; it also holds column widths past 255 characters (sheet 'A'), which the model
// opens and saves as the largest it allows"; and last texts the model mends, as a save
// writes them: "...; it also holds texts with bytes that are not UTF-8 (sheet 'A'), shown
// and saved with the replacement character".
//
// What carries nothing a user could miss stays silent: what the model keeps or makes
// again on save (the sheet's extent, the list of last sorted keys), settings at the
// host's defaults (the page margins every sheet is written with, automatic calculation,
// a colour's tint of 0), a cache the host makes again (the calculation chain), what only
// identifies a part or a revision for the program that wrote it (the uid of a window,
// the font's descent recorded with a row's height). The parts
// the package root relates beside the workbook (a thumbnail, an add-in's Ribbon) are not
// the book's content; of them only document properties the model could not keep (a part
// that is no well-formed XML, see kept_parts.h) are named. A book the model saved holds
// none of this and opens without a word.
//
// Internal to the reader. An UnkeptHolding may be filled on any thread (a sheet's cells
// are decoded on threads of their own); the notice is gathered on the book's thread.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/sheets/worksheet.h"
#include "platform/xlsx/package_xml.h"

namespace platform::xlsx::internal {

// A kind of content as the notice names it: `name` ("page setup"; for a kind counted, its
// plural: "tables"), `one` for one of a counted kind ("a table"; empty for a kind not
// counted), whether `name` speaks of several ("leaves them out"), whether only the
// workbook can hold it, so that the notice need not say where it is, whether a save
// keeps it after all, the model only not calculating it (array formulas), whether the
// model and a save take it as the largest the model allows (widths past the widest), and
// whether they take it mended (a byte that is no UTF-8 as U+FFFD): such kinds are named
// apart, each with what becomes of them.
struct UnkeptKindName {
  std::string_view name;
  std::string_view one;
  bool plural;
  bool book_only;
  bool kept = false;
  bool largest = false;
  bool mended = false;
};

// The kinds, in the order the notice names them. A kind is added by one row, where it is
// to come in the notice; the code that finds it names it by UnkeptKind("its name").
inline constexpr UnkeptKindName kUnkeptKinds[] = {
    {"a theme", "", false, true},
    {"further themes", "a second theme", true, true},
    {"document properties", "", true, true},
    {"pivot caches", "a pivot cache", true, true},
    {"macros (vbaProject.bin)", "", true, true},
    {"custom XML", "", false, true},
    {"data connections", "", true, true},
    {"calculation settings", "", true, true},
    {"a hidden window", "", false, true},
    {"comments on names", "", true, true},
    {"name settings", "", true, true},
    {"web publishing", "", false, false},
    {"conditional formatting", "", false, false},
    {"frozen panes", "", true, false},
    {"split panes", "", true, false},
    {"view settings", "", true, false},
    {"default row heights", "", true, false},
    {"rows hidden by default", "", true, false},
    {"date group filters", "", true, false},
    {"tables", "a table", true, false},
    {"comments", "", true, false},
    {"drawings", "", true, false},
    {"pivot tables", "a pivot table", true, false},
    {"slicers", "", true, false},
    {"timelines", "", true, false},
    {"embedded objects", "", true, false},
    {"form controls", "", true, false},
    {"a background picture", "", false, false},
    {"page setup", "", false, false},
    {"headers and footers", "", true, false},
    {"page breaks", "", true, false},
    {"row outline levels", "", true, false},
    {"column outline levels", "", true, false},
    {"column widths past 255 characters", "", true, false, false, true},
    {"row heights past 409.5 points", "", true, false, false, true},
    {"texts with bytes that are not UTF-8", "", true, false, false, false, true},
    {"protected ranges", "", true, false},
    {"scenarios", "", true, false},
    {"ignored errors", "", true, false},
    {"custom views", "", true, false},
    {"rich text", "", false, false},
    {"indents", "", true, false},
    {"rotated text", "", false, false},
    {"shrink to fit", "", false, false},
    {"justified alignment", "", false, false},
    {"vertical alignment", "", false, false},
    {"text direction", "", false, false},
    {"superscript and subscript", "", false, false},
    {"underlines", "", true, false},
    {"strikethrough", "", false, false},
    {"outlined or shadowed text", "", false, false},
    {"diagonal borders", "", true, false},
    {"gradient fills", "", true, false},
    {"pattern fills", "", true, false},
    {"tinted colours", "", true, false},
    {"quote prefixes", "", true, false},
    {"sparklines", "", true, false},
    {"extensions", "", true, false},
    {"misplaced formula blocks", "", true, false},
    {"array formulas", "", true, false, true},
    {"data tables", "", true, false, true},
    {"formulas with functions the model does not compute", "", true, false, true},
    {"formulas with forms of CELL the model does not compute", "", true, false, true},
    {"formulas with names whose formulas the model does not compute", "", true, false, true},
};
inline constexpr size_t kUnkeptKindCount = std::size(kUnkeptKinds);

// The kind named `name` in kUnkeptKinds; a name not there does not compile.
consteval size_t UnkeptKind(std::string_view name) {
  for (size_t i = 0; i < kUnkeptKindCount; ++i)
    if (kUnkeptKinds[i].name == name) return i;
  throw "no such kind of unkept content";  // not a constant expression: the call does not compile
}

// What one holder (the workbook, or one sheet) holds that the model does not keep: kinds,
// with how many of each, and what is named by its own name.
class UnkeptHolding {
 public:
  void Add(size_t kind, int count = 1) { counts_[kind] += count; }
  void Add(std::string own_name) { own_names_.insert(std::move(own_name)); }
  void Add(const UnkeptHolding& other);
  bool Has(size_t kind) const { return counts_.count(kind) > 0; }
  bool Empty() const { return counts_.empty() && own_names_.empty(); }
  bool operator==(const UnkeptHolding&) const = default;

  const std::map<size_t, int>& Counts() const { return counts_; }  // by kind, in the notice's order
  const std::set<std::string>& OwnNames() const { return own_names_; }

 private:
  std::map<size_t, int> counts_;
  std::set<std::string> own_names_;
};

// The one notice of a book, gathered from what its workbook and its sheets hold.
class UnkeptNotice {
 public:
  void AddBook(const UnkeptHolding& holding) { Note(holding, nullptr); }
  // Sheets come in the book's order.
  void AddSheet(const std::string& sheet, const UnkeptHolding& holding) { Note(holding, &sheet); }

  // The notice; none when the book holds nothing the model does not keep.
  std::optional<std::string> Text() const;

 private:
  // Where a kind is, and how many of it.
  struct Where {
    int count = 0;
    bool workbook = false;
    std::vector<std::string> sheets;
  };
  void Note(const UnkeptHolding& holding, const std::string* sheet);
  static void Note(Where& where, int count, const std::string* sheet);
  static std::string Place(const Where& where, bool book_only);

  std::array<Where, kUnkeptKindCount> kinds_;
  std::map<std::string, Where> own_names_;
};

using Relationships = std::map<std::string, Package::Relationship>;

// What the workbook holds: of the document properties `root_rels` (the package root's
// relationships) point at, of the parts `workbook_rels` (the workbook part's) point at
// beside the sheets, styles, shared strings and `read` (the parts of those the reader read
// besides: the list of macros, the theme and document properties it keeps), and of the elements of `workbook` (the workbook part's
// root) and their settings.
UnkeptHolding UnkeptBookContent(const Package& package, const Relationships& root_rels,
                                const Relationships& workbook_rels, const std::set<std::string>& read,
                                pugi::xml_node workbook);

// What a worksheet holds of the parts its part `part` relates beside its external
// hyperlinks, and of the elements of the part's root `root` beside its rows and their
// settings. What its rows and cells hold (outline levels, rich text) is found as they are
// read (HasOutlineLevel, HasRichRuns), and what its cells' formats hold by
// UnkeptCellFormats.
UnkeptHolding UnkeptSheetContent(const Package& package, const std::string& part, pugi::xml_node root);

// What each of the cell formats of the styles part `styles` (its root; the formats of
// <cellXfs>, in order) holds of its font, fill, border, alignment and colours; empty when
// none holds anything.
std::vector<UnkeptHolding> UnkeptCellFormats(pugi::xml_node styles);

// Whether a row's or a column's outlineLevel attribute (absent, or its text) puts it in an
// outline group. A level that is no number counts as none, as the file would open
// without its outline elsewhere too.
inline bool HasOutlineLevel(const std::optional<std::string_view>& level) {
  return level && StrictInt(*level).value_or(0) > 0;
}

// The height a sheet's format `format` (its <sheetFormatPr>) gives rows without one of
// their own, as the model keeps it; none when it gives none, or one no row can have.
inline std::optional<double> StandardRowHeight(pugi::xml_node format) {
  const std::optional<double> height = StrictDouble(Attribute(format, "defaultRowHeight").value());
  if (height && *height > 0 && *height <= kMaxRowHeight) return height;
  return std::nullopt;
}

// The width a sheet's format `format` gives columns without one of their own, as the model
// keeps it: from its default width, else from its base width, with that base so that a
// save writes the width as it was read; none when it gives neither, or the host's usual
// width. The width may be past the widest a column can have.
struct StandardColumnWidth {
  double width;
  std::optional<double> base;
};
std::optional<StandardColumnWidth> StandardColumnWidthOf(pugi::xml_node format);

// The height a row records without having set it (no customHeight: the writing program
// fitted it to the row's content), as the model keeps it; 0 when the row records none,
// one no row can have, or `standard`, the height of a row never set.
inline double FittedRowHeight(std::optional<std::string_view> height, double standard) {
  if (!height) return 0;
  const double fitted = StrictDouble(*height).value_or(0);
  return fitted > 0 && fitted <= kMaxRowHeight && fitted != standard ? fitted : 0;
}

// Whether an AutoFilter's column (<filterColumn>) picks dates by year, month or day, which
// the model does not keep: the reader leaves out the column's criterion.
bool HasDateGroups(pugi::xml_node filter_column);

// Whether a string item (<si>, <is>) has runs with formatting of their own (rich text),
// of which the model keeps only the text.
bool HasRichRuns(pugi::xml_node item);

}  // namespace platform::xlsx::internal
