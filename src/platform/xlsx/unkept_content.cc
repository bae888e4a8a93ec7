#include "platform/xlsx/unkept_content.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace platform::xlsx::internal {
namespace {

// The kinds of content named, in the order a message names them.
enum class Kind {
  kTheme,
  kDocumentProperties,
  kExternalLinks,
  kPivotCaches,
  kMacros,
  kCustomXml,
  kDataConnections,
  kConditionalFormatting,
  kFrozenPanes,
  kSplitPanes,
  kViewSettings,
  kTables,
  kComments,
  kDrawings,
  kPivotTables,
  kSlicers,
  kTimelines,
  kEmbeddedObjects,
  kFormControls,
  kBackgroundPicture,
  kPageSetup,
  kHeadersAndFooters,
  kPageBreaks,
  kRowOutlineLevels,
  kColumnOutlineLevels,
  kProtectedRanges,
  kScenarios,
  kIgnoredErrors,
  kCustomViews,
  kExtensions,
  kCount
};

// How a kind is named: `one` for one of it; `many` for several, "{}" standing for how
// many (empty: as `one`); whether `one` is spoken of as "them".
struct KindName {
  const char* one;
  const char* many;
  bool plural;
};

constexpr std::array<KindName, static_cast<size_t>(Kind::kCount)> kKindNames = {{
    {"a theme", "", false},
    {"document properties", "", true},
    {"an external link", "{} external links", false},
    {"a pivot cache", "{} pivot caches", false},
    {"macros (vbaProject.bin)", "", true},
    {"custom XML", "", false},
    {"data connections", "", true},
    {"conditional formatting", "", false},
    {"frozen panes", "", true},
    {"split panes", "", true},
    {"view settings", "", true},
    {"a table", "{} tables", false},
    {"comments", "", true},
    {"drawings", "", true},
    {"a pivot table", "{} pivot tables", false},
    {"slicers", "", true},
    {"timelines", "", true},
    {"embedded objects", "", true},
    {"form controls", "", true},
    {"a background picture", "", false},
    {"page setup", "", false},
    {"headers and footers", "", true},
    {"page breaks", "", true},
    {"row outline levels", "", true},
    {"column outline levels", "", true},
    {"protected ranges", "", true},
    {"scenarios", "", true},
    {"ignored errors", "", true},
    {"custom views", "", true},
    {"sparklines or other extensions", "", true},
}};

// The related parts of a kind, by the end of their relationship's type.
constexpr std::pair<std::string_view, Kind> kPartKinds[] = {
    {"/theme", Kind::kTheme},
    {"/externalLink", Kind::kExternalLinks},
    {"/pivotCacheDefinition", Kind::kPivotCaches},
    {"/vbaProject", Kind::kMacros},
    {"/customXml", Kind::kCustomXml},
    {"/connections", Kind::kDataConnections},
    {"/table", Kind::kTables},
    {"/comments", Kind::kComments},
    {"/threadedComment", Kind::kComments},
    {"/drawing", Kind::kDrawings},
    {"/pivotTable", Kind::kPivotTables},
    {"/slicer", Kind::kSlicers},
    {"/slicerCache", Kind::kSlicers},
    {"/timeline", Kind::kTimelines},
    {"/timelineCache", Kind::kTimelines},
    {"/oleObject", Kind::kEmbeddedObjects},
    {"/package", Kind::kEmbeddedObjects},
    {"/ctrlProp", Kind::kFormControls},
    {"/image", Kind::kBackgroundPicture},
    {"/printerSettings", Kind::kPageSetup},
};

// Related parts the reader reads (the sheets, read as sheets whatever their kind), and
// the calculation chain, a cache the host makes again.
constexpr std::string_view kReadPartTypes[] = {
    "/worksheet", "/chartsheet",    "/dialogsheet", "/xlMacrosheet", "/xlIntlMacrosheet",
    "/styles",    "/sharedStrings", "/hyperlink",   "/calcChain",
};

// The package root's relationships to the document properties.
constexpr std::string_view kPropertiesTypes[] = {"/core-properties", "/extended-properties", "/custom-properties"};

// Elements of the workbook part and of a sheet's part that the model keeps, makes again
// on save, or that carry nothing a user could miss; those that only point at a related
// part are named with it.
constexpr std::string_view kSilentBookElements[] = {
    "fileVersion", "AlternateContent", "revisionPtr",    "workbookPr",   "workbookProtection",
    "bookViews",   "sheets",           "functionGroups", "definedNames", "calcPr",
    "oleSize",     "fileRecoveryPr",   "webPublishing",  "smartTagPr",   "externalReferences",
    "pivotCaches",
};
constexpr std::string_view kSilentSheetElements[] = {
    "sheetPr",    "dimension",     "sheetViews",      "sheetFormatPr", "cols",
    "sheetData",  "sheetCalcPr",   "sheetProtection", "autoFilter",    "sortState",
    "mergeCells", "phoneticPr",    "dataValidations", "hyperlinks",    "AlternateContent",
    "drawing",    "legacyDrawing", "legacyDrawingHF", "drawingHF",     "picture",
    "oleObjects", "controls",      "webPublishItems", "tableParts",
};

// Elements named by kind wherever they are found.
constexpr std::pair<std::string_view, Kind> kElementKinds[] = {
    {"conditionalFormatting", Kind::kConditionalFormatting},
    {"printOptions", Kind::kPageSetup},
    {"pageMargins", Kind::kPageSetup},
    {"pageSetup", Kind::kPageSetup},
    {"headerFooter", Kind::kHeadersAndFooters},
    {"rowBreaks", Kind::kPageBreaks},
    {"colBreaks", Kind::kPageBreaks},
    {"protectedRanges", Kind::kProtectedRanges},
    {"scenarios", Kind::kScenarios},
    {"ignoredErrors", Kind::kIgnoredErrors},
    {"customSheetViews", Kind::kCustomViews},
    {"customWorkbookViews", Kind::kCustomViews},
    {"extLst", Kind::kExtensions},
};

// An attribute of a page layout element at the value that means what the host does
// unasked: such an element carries nothing.
struct AttributeDefault {
  std::string_view element;
  std::string_view attribute;
  std::string_view value;
};

constexpr AttributeDefault kLayoutDefaults[] = {
    // The host's usual margins, which every sheet the model saves is written with.
    {"pageMargins", "left", "0.7"},
    {"pageMargins", "right", "0.7"},
    {"pageMargins", "top", "0.75"},
    {"pageMargins", "bottom", "0.75"},
    {"pageMargins", "header", "0.3"},
    {"pageMargins", "footer", "0.3"},
    {"printOptions", "horizontalCentered", "false"},
    {"printOptions", "verticalCentered", "false"},
    {"printOptions", "headings", "false"},
    {"printOptions", "gridLines", "false"},
    {"printOptions", "gridLinesSet", "true"},
    {"pageSetup", "paperSize", "1"},
    {"pageSetup", "scale", "100"},
    {"pageSetup", "firstPageNumber", "1"},
    {"pageSetup", "fitToWidth", "1"},
    {"pageSetup", "fitToHeight", "1"},
    {"pageSetup", "pageOrder", "downThenOver"},
    {"pageSetup", "orientation", "default"},
    {"pageSetup", "orientation", "portrait"},
    {"pageSetup", "usePrinterDefaults", "true"},
    {"pageSetup", "blackAndWhite", "false"},
    {"pageSetup", "draft", "false"},
    {"pageSetup", "cellComments", "none"},
    {"pageSetup", "useFirstPageNumber", "false"},
    {"pageSetup", "errors", "displayed"},
    {"pageSetup", "copies", "1"},
    // The printer's resolution, and the printer's own settings (named with their part).
    {"pageSetup", "horizontalDpi", "*"},
    {"pageSetup", "verticalDpi", "*"},
    {"pageSetup", "id", "*"},
};

// How a sheet's view shows it, where it does as the host does unasked.
constexpr std::pair<std::string_view, std::string_view> kViewDefaults[] = {
    {"showGridLines", "true"}, {"showRowColHeaders", "true"}, {"showZeros", "true"},
    {"rightToLeft", "false"},  {"showFormulas", "false"},     {"view", "normal"},
};

// Extensions that only record how the host last worked on the book.
constexpr std::string_view kSilentExtensionContent[] = {"workbookPr", "calcFeatures"};

template <typename T, size_t N>
bool Contains(const T (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

bool SameValue(std::string_view value, std::string_view expected) {
  if (expected == "*") return true;
  if (expected == "true" || expected == "false") return BoolOf(value, expected == "true") == (expected == "true");
  if (auto number = StrictDouble(value); number && StrictDouble(expected)) return *number == *StrictDouble(expected);
  return value == expected;
}

// A layout element with no children whose every attribute is at its default.
bool AtDefaults(pugi::xml_node node, std::string_view name) {
  if (node.first_child()) return false;
  for (pugi::xml_attribute a : node.attributes()) {
    const std::string_view attribute = LocalName(a.name());
    if (std::string_view(a.name()).starts_with("xmlns")) continue;
    bool at_default = false;
    for (const AttributeDefault& d : kLayoutDefaults)
      at_default = at_default || (d.element == name && d.attribute == attribute && SameValue(a.value(), d.value));
    if (!at_default) return false;
  }
  return true;
}

bool HasText(pugi::xml_node node) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && child.text().get()[0] != '\0') return true;
  return false;
}

bool HasElement(pugi::xml_node node) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element) return true;
  return false;
}

// An extension list whose extensions carry only what kSilentExtensionContent names.
bool ExtensionsCarryNothing(pugi::xml_node list) {
  for (pugi::xml_node ext : list.children())
    for (pugi::xml_node content : ext.children())
      if (content.type() == pugi::node_element && !Contains(kSilentExtensionContent, LocalName(content.name())))
        return false;
  return true;
}

// A drawing part that draws nothing, as some programs write for every sheet. A part that
// cannot be read is not known to be empty.
bool EmptyDrawing(const Package& package, const std::string& part) {
  try {
    return !HasElement(package.Xml(part).document_element());
  } catch (const std::exception&) {
    return false;
  }
}

// Whether an element named by kind carries nothing after all.
bool CarriesNothing(pugi::xml_node node, std::string_view name) {
  if (name == "pageMargins" || name == "printOptions" || name == "pageSetup") return AtDefaults(node, name);
  if (name == "headerFooter") return !HasText(node);
  if (name == "extLst") return ExtensionsCarryNothing(node);
  return !HasElement(node);  // a list with nothing listed
}

// The kinds and the names one holder holds, each once, with how many of a counted kind.
class Unkept {
 public:
  void Add(Kind kind) { ++counts_[static_cast<size_t>(kind)]; }
  void Add(std::string name) { others_.insert(std::move(name)); }
  bool Has(Kind kind) const { return counts_[static_cast<size_t>(kind)] > 0; }

  // The parts `rels` point at that are in the package and not in `read`.
  void AddRelatedParts(const Package& package, const Relationships& rels, const std::set<std::string>& read) {
    bool vml = false;  // a VML drawing beside comments only draws them
    // Named, not bound as a pair: clang 14 lets no lambda capture a structured binding.
    for (const auto& entry : rels) {
      const Package::Relationship& rel = entry.second;
      if (rel.external || read.count(rel.target) || !package.Has(rel.target)) continue;
      if (std::any_of(std::begin(kReadPartTypes), std::end(kReadPartTypes),
                      [&](std::string_view type) { return TypeEndsWith(rel.type, type); }))
        continue;
      if (TypeEndsWith(rel.type, "/vmlDrawing")) {
        vml = true;
        continue;
      }
      auto known = std::find_if(std::begin(kPartKinds), std::end(kPartKinds),
                                [&](const auto& entry) { return TypeEndsWith(rel.type, entry.first); });
      if (known == std::end(kPartKinds))
        Add("the part " + rel.target);
      else if (known->second != Kind::kDrawings || !EmptyDrawing(package, rel.target))
        Add(known->second);
    }
    if (vml && !Has(Kind::kComments)) Add(Kind::kDrawings);
  }

  // The elements of `root` not among `silent`.
  template <size_t N>
  void AddElements(pugi::xml_node root, const std::string_view (&silent)[N]) {
    for (pugi::xml_node node : root.children()) {
      if (node.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(node.name());
      if (Contains(silent, name)) continue;
      auto known = std::find_if(std::begin(kElementKinds), std::end(kElementKinds),
                                [&](const auto& entry) { return entry.first == name; });
      if (known == std::end(kElementKinds))
        Add(fmt::format("<{}>", name));
      else if (!CarriesNothing(node, name))
        Add(known->second);
    }
  }

  std::optional<std::string> Warning(const std::string& holder) const {
    std::vector<std::string> names;
    bool plural = false;
    for (size_t i = 0; i < counts_.size(); ++i) {
      const int count = counts_[i];
      if (count == 0) continue;
      const KindName& kind = kKindNames[i];
      const bool many = count > 1 && kind.many[0] != '\0';
      names.push_back(many ? fmt::format(fmt::runtime(kind.many), count) : kind.one);
      plural = plural || many || kind.plural;
    }
    names.insert(names.end(), others_.begin(), others_.end());
    if (names.empty()) return std::nullopt;
    std::string list = names.front();
    for (size_t i = 1; i < names.size(); ++i) list += (i + 1 == names.size() ? " and " : ", ") + names[i];
    return fmt::format("{} holds {}, which the model does not keep; saving the book leaves {} out", holder, list,
                       names.size() == 1 && !plural ? "it" : "them");
  }

 private:
  std::array<int, static_cast<size_t>(Kind::kCount)> counts_{};
  std::set<std::string> others_;  // named by their own names
};

// What of a sheet's layout beside its elements' names the model does not keep: how its
// view shows it (gridlines, headings), its panes, outline levels and fitting to pages.
void AddSheetLayout(Unkept& unkept, pugi::xml_node root, bool outlined_rows) {
  pugi::xml_node view = Child(Child(root, "sheetViews"), "sheetView");
  for (const auto& [name, fallback] : kViewDefaults)
    if (pugi::xml_attribute a = Attribute(view, name); a && !SameValue(a.value(), fallback)) {
      unkept.Add(Kind::kViewSettings);
      break;
    }
  if (pugi::xml_node pane = Child(view, "pane")) {
    const std::string_view state = Attribute(pane, "state").value();
    unkept.Add(state == "frozen" || state == "frozenSplit" ? Kind::kFrozenPanes : Kind::kSplitPanes);
  }
  pugi::xml_node format = Child(root, "sheetFormatPr");
  if (outlined_rows || HasOutlineLevel(OptionalValue(Attribute(format, "outlineLevelRow"))))
    unkept.Add(Kind::kRowOutlineLevels);
  bool outlined_columns = HasOutlineLevel(OptionalValue(Attribute(format, "outlineLevelCol")));
  ForChildren(Child(root, "cols"), "col", [&](pugi::xml_node col) {
    outlined_columns = outlined_columns || HasOutlineLevel(OptionalValue(Attribute(col, "outlineLevel")));
  });
  if (outlined_columns) unkept.Add(Kind::kColumnOutlineLevels);
  if (AttributeBool(Child(Child(root, "sheetPr"), "pageSetUpPr"), "fitToPage", false)) unkept.Add(Kind::kPageSetup);
}

}  // namespace

std::optional<std::string> UnkeptBookContent(const Package& package, const Relationships& root_rels,
                                             const Relationships& workbook_rels, const std::set<std::string>& read,
                                             pugi::xml_node workbook) {
  Unkept unkept;
  for (const auto& entry : root_rels) {
    const Package::Relationship& rel = entry.second;
    if (!rel.external && package.Has(rel.target) &&
        std::any_of(std::begin(kPropertiesTypes), std::end(kPropertiesTypes),
                    [&](std::string_view type) { return TypeEndsWith(rel.type, type); }))
      unkept.Add(Kind::kDocumentProperties);
  }
  unkept.AddRelatedParts(package, workbook_rels, read);
  unkept.AddElements(workbook, kSilentBookElements);
  return unkept.Warning("the book");
}

std::optional<std::string> UnkeptSheetContent(const Package& package, const std::string& sheet_name,
                                              const std::string& part, pugi::xml_node root, bool outlined_rows) {
  Unkept unkept;
  unkept.AddElements(root, kSilentSheetElements);
  AddSheetLayout(unkept, root, outlined_rows);
  unkept.AddRelatedParts(package, package.Relationships(part), {});
  return unkept.Warning(fmt::format("sheet '{}'", sheet_name));
}

}  // namespace platform::xlsx::internal
