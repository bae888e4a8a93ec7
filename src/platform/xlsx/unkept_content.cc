#include "platform/xlsx/unkept_content.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/sheets/worksheet.h"
#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/styles_reader.h"

namespace platform::xlsx::internal {
namespace {

// The related parts of a kind, by the end of their relationship's type.
constexpr std::pair<std::string_view, size_t> kPartKinds[] = {
    {"/theme", UnkeptKind("a theme")},
    {"/pivotCacheDefinition", UnkeptKind("pivot caches")},
    {"/vbaProject", UnkeptKind("macros (vbaProject.bin)")},
    {"/customXml", UnkeptKind("custom XML")},
    {"/connections", UnkeptKind("data connections")},
    {"/table", UnkeptKind("tables")},
    {"/comments", UnkeptKind("comments")},
    {"/threadedComment", UnkeptKind("comments")},
    {"/drawing", UnkeptKind("drawings")},
    {"/pivotTable", UnkeptKind("pivot tables")},
    {"/slicer", UnkeptKind("slicers")},
    {"/slicerCache", UnkeptKind("slicers")},
    {"/timeline", UnkeptKind("timelines")},
    {"/timelineCache", UnkeptKind("timelines")},
    {"/oleObject", UnkeptKind("embedded objects")},
    {"/package", UnkeptKind("embedded objects")},
    {"/ctrlProp", UnkeptKind("form controls")},
    {"/image", UnkeptKind("a background picture")},
    {"/printerSettings", UnkeptKind("page setup")},
};

// Related parts the reader reads (the sheets, read as sheets whatever their kind; the
// links to other books, of which one it cannot read is named on its own), and the
// calculation chain, a cache the host makes again.
constexpr std::string_view kReadPartTypes[] = {
    "/worksheet", "/chartsheet",    "/dialogsheet", "/xlMacrosheet", "/xlIntlMacrosheet",
    "/styles",    "/sharedStrings", "/hyperlink",   "/calcChain",    "/externalLink",
};

// The package root's relationships to the document properties.
constexpr std::string_view kPropertiesTypes[] = {"/core-properties", "/extended-properties", "/custom-properties"};

// Elements of the workbook part and of a sheet's part that the model keeps, makes again
// on save, or that carry nothing a user could miss; those that only point at a related
// part are named with it. The settings of some are looked at on their own
// (AddBookSettings, AddSheetLayout).
constexpr std::string_view kSilentBookElements[] = {
    "fileVersion", "AlternateContent", "revisionPtr",    "workbookPr",   "workbookProtection",
    "bookViews",   "sheets",           "functionGroups", "definedNames", "calcPr",
    "oleSize",     "fileRecoveryPr",   "webPublishing",  "smartTagPr",   "externalReferences",
    "pivotCaches",
};
constexpr std::string_view kSilentSheetElements[] = {
    "sheetPr",         "dimension",       "sheetViews",       "sheetFormatPr", "cols",          "sheetData",
    "sheetCalcPr",     "sheetProtection", "autoFilter",       "sortState",     "mergeCells",    "phoneticPr",
    "dataValidations", "hyperlinks",      "AlternateContent", "drawing",       "legacyDrawing", "legacyDrawingHF",
    "drawingHF",       "picture",         "oleObjects",       "controls",      "tableParts",
};

// Elements named by kind wherever they are found.
constexpr std::pair<std::string_view, size_t> kElementKinds[] = {
    {"conditionalFormatting", UnkeptKind("conditional formatting")},
    {"printOptions", UnkeptKind("page setup")},
    {"pageMargins", UnkeptKind("page setup")},
    {"pageSetup", UnkeptKind("page setup")},
    {"headerFooter", UnkeptKind("headers and footers")},
    {"rowBreaks", UnkeptKind("page breaks")},
    {"colBreaks", UnkeptKind("page breaks")},
    {"protectedRanges", UnkeptKind("protected ranges")},
    {"scenarios", UnkeptKind("scenarios")},
    {"ignoredErrors", UnkeptKind("ignored errors")},
    {"customSheetViews", UnkeptKind("custom views")},
    {"customWorkbookViews", UnkeptKind("custom views")},
    {"webPublishItems", UnkeptKind("web publishing")},
};

// An attribute of a settings element at the value that means what the host does unasked
// ("*": any value, for what carries nothing a user could miss); an element whose every
// attribute is so carries nothing.
struct AttributeDefault {
  std::string_view element;
  std::string_view attribute;
  std::string_view value;
};

constexpr AttributeDefault kSettingDefaults[] = {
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
    // Automatic calculation as the host does it; what only records how the host last
    // calculated, or asks it to calculate at open, which the model does anyway; how far
    // to iterate, which means nothing without iteration (named itself).
    {"calcPr", "calcMode", "auto"},
    {"calcPr", "refMode", "A1"},
    {"calcPr", "iterate", "false"},
    {"calcPr", "iterateCount", "*"},
    {"calcPr", "iterateDelta", "*"},
    {"calcPr", "fullPrecision", "true"},
    {"calcPr", "calcOnSave", "true"},
    {"calcPr", "calcId", "*"},
    {"calcPr", "fullCalcOnLoad", "*"},
    {"calcPr", "forceFullCalc", "*"},
    {"calcPr", "calcCompleted", "*"},
    {"calcPr", "concurrentCalc", "*"},
    {"calcPr", "concurrentManualCount", "*"},
    // The window, where and how large it was; whether it is hidden is named on its own.
    {"workbookView", "visibility", "*"},
    {"workbookView", "minimized", "false"},
    {"workbookView", "showHorizontalScroll", "true"},
    {"workbookView", "showVerticalScroll", "true"},
    {"workbookView", "showSheetTabs", "true"},
    {"workbookView", "autoFilterDateGrouping", "true"},
    {"workbookView", "xWindow", "*"},
    {"workbookView", "yWindow", "*"},
    {"workbookView", "windowWidth", "*"},
    {"workbookView", "windowHeight", "*"},
    {"workbookView", "tabRatio", "*"},
    {"workbookView", "firstSheet", "*"},
    {"workbookView", "activeTab", "*"},
    // A name as the model keeps it; its comments are named on their own.
    {"definedName", "name", "*"},
    {"definedName", "localSheetId", "*"},
    {"definedName", "hidden", "*"},
    {"definedName", "comment", "*"},
    {"definedName", "description", "*"},
    {"definedName", "help", "*"},
    {"definedName", "statusBar", "*"},
    {"definedName", "customMenu", "*"},
    {"definedName", "function", "false"},
    {"definedName", "vbProcedure", "false"},
    {"definedName", "xlm", "false"},
    {"definedName", "publishToServer", "false"},
    {"definedName", "workbookParameter", "false"},
    // How a page would be written on a save as a web page; the code page it would use.
    {"webPublishing", "css", "true"},
    {"webPublishing", "thicket", "true"},
    {"webPublishing", "longFileNames", "true"},
    {"webPublishing", "vml", "false"},
    {"webPublishing", "allowPng", "false"},
    {"webPublishing", "targetScreenSize", "800x600"},
    {"webPublishing", "dpi", "96"},
    {"webPublishing", "codePage", "*"},
    {"webPublishing", "characterSet", "*"},
};

// What only identifies a part, or a revision of it, for the program that wrote it, and
// carries nothing a user could miss: every attribute of a revision namespace
// (".../2014/revision", ".../2015/revision2", ".../2016/revision10": the uid of a window,
// a sheet, a filter), and these, by their namespace: the font's descent a row's height
// was measured with, the list of namespaces a reader may pass over.
constexpr std::string_view kRevisionNamespaceStem = "http://schemas.microsoft.com/office/spreadsheetml/";
constexpr std::pair<std::string_view, std::string_view> kIdentifyingAttributes[] = {
    {"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac", "dyDescent"},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", "Ignorable"},
};

// The attributes of a name that comment on it.
constexpr std::string_view kNameComments[] = {"comment", "description", "help", "statusBar", "customMenu"};

// How a sheet's view shows it, where it does as the host does unasked.
constexpr std::pair<std::string_view, std::string_view> kViewDefaults[] = {
    {"showGridLines", "true"}, {"showRowColHeaders", "true"}, {"showZeros", "true"},
    {"rightToLeft", "false"},  {"showFormulas", "false"},     {"view", "normal"},
};

// Extensions that only record how the host last worked on the book.
constexpr std::string_view kSilentExtensionContent[] = {"workbookPr", "calcFeatures"};
// Extensions of a known kind, by the name of what they hold; any other is "extensions".
constexpr std::pair<std::string_view, size_t> kExtensionKinds[] = {
    {"sparklineGroups", UnkeptKind("sparklines")}, {"conditionalFormattings", UnkeptKind("conditional formatting")},
    {"slicerList", UnkeptKind("slicers")},         {"slicerCaches", UnkeptKind("slicers")},
    {"timelineRefs", UnkeptKind("timelines")},     {"timelineCacheRefs", UnkeptKind("timelines")},
};

// A setting of a cell's alignment the model does not keep, unless one of `kept` ('|'
// between values): what the host does unasked, or what the model keeps.
struct FormatSetting {
  std::string_view attribute;
  std::string_view kept;
  size_t kind;
};

constexpr FormatSetting kAlignmentSettings[] = {
    {"horizontal", "general|left|center|right|fill|centerContinuous", UnkeptKind("justified alignment")},
    {"justifyLastLine", "false", UnkeptKind("justified alignment")},
    {"vertical", "bottom", UnkeptKind("vertical alignment")},
    {"textRotation", "0", UnkeptKind("rotated text")},
    {"indent", "0", UnkeptKind("indents")},
    {"relativeIndent", "0", UnkeptKind("indents")},
    {"shrinkToFit", "false", UnkeptKind("shrink to fit")},
    {"readingOrder", "0", UnkeptKind("text direction")},
};

// A font's setting the model does not keep, an element whose val is `absent` when it has
// none: unless one of `kept`.
struct FontSetting {
  std::string_view element;
  std::string_view absent;
  std::string_view kept;
  size_t kind;
};

constexpr FontSetting kFontSettings[] = {
    {"u", "single", "none", UnkeptKind("underlines")},
    {"strike", "true", "false", UnkeptKind("strikethrough")},
    {"vertAlign", "baseline", "baseline", UnkeptKind("superscript and subscript")},
    {"outline", "true", "false", UnkeptKind("outlined or shadowed text")},
    {"shadow", "true", "false", UnkeptKind("outlined or shadowed text")},
};

// The patterns of a fill the model keeps: none, or one colour all over.
constexpr std::string_view kKeptPatterns = "none|solid";

// The most sheets a notice names one by one where a kind is; beyond, it counts them.
constexpr size_t kMostSheetsNamed = 3;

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

// Whether `value` is one of `values` ('|' between them), each compared as SameValue does.
bool OneOf(std::string_view value, std::string_view values) {
  for (size_t from = 0; from <= values.size();) {
    size_t bar = values.find('|', from);
    if (bar == std::string_view::npos) bar = values.size();
    if (SameValue(value, values.substr(from, bar - from))) return true;
    from = bar + 1;
  }
  return false;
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

// The namespace the prefix of the attribute `a` of `node` stands for, as declared on
// `node` or above it; empty for an attribute without a prefix or one declared nowhere.
std::string_view NamespaceOf(pugi::xml_node node, pugi::xml_attribute a) {
  const std::string_view name = a.name();
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return "";
  const std::string declaration = "xmlns:" + std::string(name.substr(0, colon));
  for (; node; node = node.parent())
    if (pugi::xml_attribute declared = node.attribute(declaration.c_str())) return declared.value();
  return "";
}

// Whether the attribute `a` of `node` only identifies (see kIdentifyingAttributes).
bool OnlyIdentifies(pugi::xml_node node, pugi::xml_attribute a) {
  const std::string_view uri = NamespaceOf(node, a);
  if (uri.empty()) return false;
  if (uri.starts_with(kRevisionNamespaceStem)) {
    const std::string_view rest = uri.substr(kRevisionNamespaceStem.size());  // "2014/revision"
    const size_t slash = rest.find('/');
    if (slash != std::string_view::npos && rest.substr(slash + 1).starts_with("revision")) return true;
  }
  const std::string_view attribute = LocalName(a.name());
  return std::any_of(std::begin(kIdentifyingAttributes), std::end(kIdentifyingAttributes),
                     [&](const auto& known) { return known.first == uri && known.second == attribute; });
}

// Whether the attribute `a` of the settings element `node` carries nothing: a namespace
// declaration, what only identifies, or a setting at its default.
bool AtDefault(pugi::xml_node node, pugi::xml_attribute a) {
  if (std::string_view(a.name()).starts_with("xmlns") || OnlyIdentifies(node, a)) return true;
  const std::string_view element = LocalName(node.name()), attribute = LocalName(a.name());
  return std::any_of(std::begin(kSettingDefaults), std::end(kSettingDefaults), [&](const auto& d) {
    return d.element == element && d.attribute == attribute && SameValue(a.value(), d.value);
  });
}

// A settings element with no elements inside whose every attribute is at its default.
bool AtDefaults(pugi::xml_node node) {
  if (HasElement(node)) return false;
  for (pugi::xml_attribute a : node.attributes())
    if (!AtDefault(node, a)) return false;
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

// Whether a colour is tinted, which the model writes untinted unless it is a theme colour.
bool Tinted(pugi::xml_node color) {
  if (ThemeColorOf(color).Given()) return false;
  pugi::xml_attribute tint = Attribute(color, "tint");
  return tint && StrictDouble(tint.value()).value_or(0) != 0;
}

// An extension list's content, each extension by what it holds; what only records how
// the host last worked on the book is none.
void AddExtensions(UnkeptHolding& unkept, pugi::xml_node list) {
  for (pugi::xml_node ext : list.children())
    for (pugi::xml_node content : ext.children()) {
      if (content.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(content.name());
      if (Contains(kSilentExtensionContent, name)) continue;
      auto known = std::find_if(std::begin(kExtensionKinds), std::end(kExtensionKinds),
                                [&](const auto& entry) { return entry.first == name; });
      unkept.Add(known == std::end(kExtensionKinds) ? UnkeptKind("extensions") : known->second);
    }
}

// Whether an element named by kind carries nothing after all.
bool CarriesNothing(pugi::xml_node node, std::string_view name) {
  if (name == "pageMargins" || name == "printOptions" || name == "pageSetup") return AtDefaults(node);
  if (name == "headerFooter") return !HasText(node);
  return !HasElement(node);  // a list with nothing listed
}

// Whether one of the themes `rels` point at is among the parts `read`: a book has one
// theme, and any other is one more than the book can have.
bool KeptTheme(const Relationships& rels, const std::set<std::string>& read) {
  return std::any_of(rels.begin(), rels.end(), [&](const auto& entry) {
    return !entry.second.external && TypeEndsWith(entry.second.type, "/theme") && read.count(entry.second.target);
  });
}

// The parts `rels` point at that are in the package and not in `read`.
void AddRelatedParts(UnkeptHolding& unkept, const Package& package, const Relationships& rels,
                     const std::set<std::string>& read) {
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
      unkept.Add("the part " + rel.target);
    else if (known->second == UnkeptKind("a theme") && KeptTheme(rels, read))
      unkept.Add(UnkeptKind("further themes"));
    else if (known->second != UnkeptKind("drawings") || !EmptyDrawing(package, rel.target))
      unkept.Add(known->second);
  }
  if (vml && !unkept.Has(UnkeptKind("comments"))) unkept.Add(UnkeptKind("drawings"));
}

// The elements of `root` not among `silent`.
template <size_t N>
void AddElements(UnkeptHolding& unkept, pugi::xml_node root, const std::string_view (&silent)[N]) {
  for (pugi::xml_node node : root.children()) {
    if (node.type() != pugi::node_element) continue;
    const std::string_view name = LocalName(node.name());
    if (Contains(silent, name)) continue;
    if (name == "extLst") {
      AddExtensions(unkept, node);
      continue;
    }
    auto known = std::find_if(std::begin(kElementKinds), std::end(kElementKinds),
                              [&](const auto& entry) { return entry.first == name; });
    if (known == std::end(kElementKinds))
      unkept.Add(fmt::format("<{}>", name));
    else if (!CarriesNothing(node, name))
      unkept.Add(known->second);
  }
}

// The settings of the workbook's kept elements that the model does not keep: how it
// calculates, its window, comments on its names, how it would be published as a page.
void AddBookSettings(UnkeptHolding& unkept, pugi::xml_node workbook) {
  if (pugi::xml_node calculation = Child(workbook, "calcPr"); calculation && !AtDefaults(calculation))
    unkept.Add(UnkeptKind("calculation settings"));
  ForChildren(Child(workbook, "bookViews"), "workbookView", [&](pugi::xml_node view) {
    const std::string_view visibility = Attribute(view, "visibility").value();
    if (visibility == "hidden" || visibility == "veryHidden") unkept.Add(UnkeptKind("a hidden window"));
    if (!AtDefaults(view)) unkept.Add(UnkeptKind("view settings"));
  });
  ForChildren(Child(workbook, "definedNames"), "definedName", [&](pugi::xml_node name) {
    for (std::string_view comment : kNameComments)
      if (Attribute(name, comment).value()[0] != '\0') unkept.Add(UnkeptKind("comments on names"));
    for (pugi::xml_attribute a : name.attributes())
      if (!AtDefault(name, a)) {
        unkept.Add(UnkeptKind("name settings"));
        break;
      }
  });
  if (pugi::xml_node web = Child(workbook, "webPublishing"); web && !AtDefaults(web))
    unkept.Add(UnkeptKind("web publishing"));
}

// What of a sheet's layout beside its elements' names the model does not keep: how its
// view shows it (gridlines, headings), its panes, column outline levels, fitting to pages
// and its default row height.
void AddSheetLayout(UnkeptHolding& unkept, pugi::xml_node root) {
  pugi::xml_node view = Child(Child(root, "sheetViews"), "sheetView");
  for (const auto& [name, fallback] : kViewDefaults)
    if (pugi::xml_attribute a = Attribute(view, name); a && !SameValue(a.value(), fallback)) {
      unkept.Add(UnkeptKind("view settings"));
      break;
    }
  if (pugi::xml_node pane = Child(view, "pane")) {
    const std::string_view state = Attribute(pane, "state").value();
    unkept.Add(state == "frozen" || state == "frozenSplit" ? UnkeptKind("frozen panes") : UnkeptKind("split panes"));
  }
  pugi::xml_node format = Child(root, "sheetFormatPr");
  if (HasOutlineLevel(OptionalValue(Attribute(format, "outlineLevelRow"))))
    unkept.Add(UnkeptKind("row outline levels"));
  bool outlined_columns = HasOutlineLevel(OptionalValue(Attribute(format, "outlineLevelCol")));
  ForChildren(Child(root, "cols"), "col", [&](pugi::xml_node col) {
    outlined_columns = outlined_columns || HasOutlineLevel(OptionalValue(Attribute(col, "outlineLevel")));
  });
  if (outlined_columns) unkept.Add(UnkeptKind("column outline levels"));
  // The default row height is kept as the file gives it, unless no row can have it; rows
  // hidden unless shown are not kept.
  const pugi::xml_attribute height = Attribute(format, "defaultRowHeight");
  if (height && StrictDouble(height.value()) && !StandardRowHeight(format))
    unkept.Add(UnkeptKind("default row heights"));
  if (AttributeBool(format, "zeroHeight", false)) unkept.Add(UnkeptKind("rows hidden by default"));
  if (AttributeBool(Child(Child(root, "sheetPr"), "pageSetUpPr"), "fitToPage", false))
    unkept.Add(UnkeptKind("page setup"));
}

// The AutoFilter's criteria the model does not keep: dates picked by year, month or day.
void AddFilterCriteria(UnkeptHolding& unkept, pugi::xml_node root) {
  ForChildren(Child(root, "autoFilter"), "filterColumn", [&](pugi::xml_node column) {
    if (HasDateGroups(column)) unkept.Add(UnkeptKind("date group filters"));
  });
}

UnkeptHolding FontContent(pugi::xml_node font) {
  UnkeptHolding unkept;
  for (const FontSetting& setting : kFontSettings)
    if (pugi::xml_node node = Child(font, setting.element)) {
      pugi::xml_attribute val = Attribute(node, "val");
      if (!OneOf(val ? val.value() : setting.absent, setting.kept)) unkept.Add(setting.kind);
    }
  if (Tinted(Child(font, "color"))) unkept.Add(UnkeptKind("tinted colours"));
  return unkept;
}

UnkeptHolding FillContent(pugi::xml_node fill) {
  UnkeptHolding unkept;
  if (Child(fill, "gradientFill")) unkept.Add(UnkeptKind("gradient fills"));
  if (pugi::xml_node pattern = Child(fill, "patternFill")) {
    const char* type = Attribute(pattern, "patternType").value();
    if (*type != '\0' && !OneOf(type, kKeptPatterns)) unkept.Add(UnkeptKind("pattern fills"));
    if (std::string_view(type) == "solid" && (Tinted(Child(pattern, "fgColor")) || Tinted(Child(pattern, "bgColor"))))
      unkept.Add(UnkeptKind("tinted colours"));
  }
  return unkept;
}

bool IsLine(pugi::xml_node edge) {
  const std::string_view style = Attribute(edge, "style").value();
  return edge && !style.empty() && style != "none";
}

UnkeptHolding BorderContent(pugi::xml_node border) {
  UnkeptHolding unkept;
  if (IsLine(Child(border, "diagonal")) &&
      (AttributeBool(border, "diagonalUp", false) || AttributeBool(border, "diagonalDown", false)))
    unkept.Add(UnkeptKind("diagonal borders"));
  for (const char* edge : {"left", "right", "top", "bottom"})
    if (pugi::xml_node line = Child(border, edge); IsLine(line) && Tinted(Child(line, "color")))
      unkept.Add(UnkeptKind("tinted colours"));
  return unkept;
}

// What each of `list`'s children named `item` holds, as `content` finds.
std::vector<UnkeptHolding> EachHolds(pugi::xml_node list, std::string_view item,
                                     UnkeptHolding (*content)(pugi::xml_node)) {
  std::vector<UnkeptHolding> held;
  ForChildren(list, item, [&](pugi::xml_node node) { held.push_back(content(node)); });
  return held;
}

// Adds what entry `index` of `held` holds, where the cell format refers to one.
void AddReferred(UnkeptHolding& unkept, pugi::xml_node xf, std::string_view index,
                 const std::vector<UnkeptHolding>& held) {
  const std::optional<int> i = StrictInt(Attribute(xf, index).value());
  if (i && *i >= 0 && static_cast<size_t>(*i) < held.size()) unkept.Add(held[static_cast<size_t>(*i)]);
}

}  // namespace

void UnkeptHolding::Add(const UnkeptHolding& other) {
  for (const auto& [kind, count] : other.counts_) counts_[kind] += count;
  own_names_.insert(other.own_names_.begin(), other.own_names_.end());
}

void UnkeptNotice::Note(const UnkeptHolding& holding, const std::string* sheet) {
  for (const auto& [kind, count] : holding.Counts()) Note(kinds_[kind], count, sheet);
  for (const std::string& name : holding.OwnNames()) Note(own_names_[name], 1, sheet);
}

void UnkeptNotice::Note(Where& where, int count, const std::string* sheet) {
  where.count += count;
  if (sheet == nullptr)
    where.workbook = true;
  else
    where.sheets.push_back(*sheet);
}

// Where a kind is, as the notice says it: "(the workbook, sheets 'A', 'B')", "(12 sheets)";
// nothing for a kind only the workbook can hold.
std::string UnkeptNotice::Place(const Where& where, bool book_only) {
  if (book_only && where.sheets.empty()) return "";
  std::vector<std::string> places;
  if (where.workbook) places.push_back("the workbook");
  if (where.sheets.size() > kMostSheetsNamed) {
    places.push_back(fmt::format("{} sheets", where.sheets.size()));
  } else if (!where.sheets.empty()) {
    std::string sheets = where.sheets.size() == 1 ? "sheet" : "sheets";
    for (size_t i = 0; i < where.sheets.size(); ++i)
      sheets += fmt::format("{} '{}'", i == 0 ? "" : ",", where.sheets[i]);
    places.push_back(std::move(sheets));
  }
  return fmt::format(" ({})", fmt::join(places, ", "));
}

std::optional<std::string> UnkeptNotice::Text() const {
  std::vector<std::string> names, kept, largest, mended;
  bool plural = false;
  for (size_t i = 0; i < kinds_.size(); ++i) {
    const Where& where = kinds_[i];
    if (where.count == 0) continue;
    const UnkeptKindName& kind = kUnkeptKinds[i];
    if (kind.kept || kind.largest || kind.mended) {
      std::vector<std::string>& clause = kind.kept ? kept : kind.largest ? largest : mended;
      clause.push_back(std::string(kind.name) + Place(where, kind.book_only));
      continue;
    }
    std::string name(kind.name);
    if (!kind.one.empty())
      name = where.count == 1 ? std::string(kind.one) : fmt::format("{} {}", where.count, kind.name);
    names.push_back(name + Place(where, kind.book_only));
    plural = plural || (kind.one.empty() ? kind.plural : where.count > 1);
  }
  for (const auto& [name, where] : own_names_) names.push_back(name + Place(where, false));
  const auto listed = [](const std::vector<std::string>& items) {
    std::string list = items.front();
    for (size_t i = 1; i < items.size(); ++i) list += (i + 1 == items.size() ? " and " : ", ") + items[i];
    return list;
  };
  std::vector<std::string> clauses;
  if (!names.empty())
    clauses.push_back(fmt::format("{}, which the model does not keep; saving the book leaves {} out", listed(names),
                                  names.size() == 1 && !plural ? "it" : "them"));
  if (!kept.empty())
    clauses.push_back(listed(kept) + ", which the model does not recalculate: their figures show while what they read is unchanged");
  if (!largest.empty()) clauses.push_back(listed(largest) + ", which the model opens and saves as the largest it allows");
  if (!mended.empty()) clauses.push_back(listed(mended) + ", shown and saved with the replacement character");
  if (clauses.empty()) return std::nullopt;
  std::string text = "the book holds " + clauses.front();
  for (size_t i = 1; i < clauses.size(); ++i) text += "; it also holds " + clauses[i];
  return text;
}

UnkeptHolding UnkeptBookContent(const Package& package, const Relationships& root_rels,
                                const Relationships& workbook_rels, const std::set<std::string>& read,
                                pugi::xml_node workbook) {
  UnkeptHolding unkept;
  for (const auto& entry : root_rels) {
    const Package::Relationship& rel = entry.second;
    if (!rel.external && package.Has(rel.target) && !read.count(rel.target) &&
        std::any_of(std::begin(kPropertiesTypes), std::end(kPropertiesTypes),
                    [&](std::string_view type) { return TypeEndsWith(rel.type, type); }))
      unkept.Add(UnkeptKind("document properties"));
  }
  AddRelatedParts(unkept, package, workbook_rels, read);
  AddElements(unkept, workbook, kSilentBookElements);
  AddBookSettings(unkept, workbook);
  return unkept;
}

UnkeptHolding UnkeptSheetContent(const Package& package, const std::string& part, pugi::xml_node root) {
  UnkeptHolding unkept;
  AddElements(unkept, root, kSilentSheetElements);
  AddSheetLayout(unkept, root);
  AddFilterCriteria(unkept, root);
  AddRelatedParts(unkept, package, package.Relationships(part), {});
  return unkept;
}

std::vector<UnkeptHolding> UnkeptCellFormats(pugi::xml_node styles) {
  const std::vector<UnkeptHolding> fonts = EachHolds(Child(styles, "fonts"), "font", FontContent);
  const std::vector<UnkeptHolding> fills = EachHolds(Child(styles, "fills"), "fill", FillContent);
  const std::vector<UnkeptHolding> borders = EachHolds(Child(styles, "borders"), "border", BorderContent);
  std::vector<UnkeptHolding> formats;
  bool any = false;
  ForChildren(Child(styles, "cellXfs"), "xf", [&](pugi::xml_node xf) {
    UnkeptHolding unkept;
    AddReferred(unkept, xf, "fontId", fonts);
    AddReferred(unkept, xf, "fillId", fills);
    AddReferred(unkept, xf, "borderId", borders);
    pugi::xml_node alignment = Child(xf, "alignment");
    for (const FormatSetting& setting : kAlignmentSettings)
      if (pugi::xml_attribute a = Attribute(alignment, setting.attribute); a && !OneOf(a.value(), setting.kept))
        unkept.Add(setting.kind);
    if (AttributeBool(xf, "quotePrefix", false)) unkept.Add(UnkeptKind("quote prefixes"));
    any = any || !unkept.Empty();
    formats.push_back(std::move(unkept));
  });
  if (!any) formats.clear();
  return formats;
}

bool HasDateGroups(pugi::xml_node filter_column) {
  return static_cast<bool>(Child(Child(filter_column, "filters"), "dateGroupItem"));
}

bool HasRichRuns(pugi::xml_node item) {
  for (pugi::xml_node child : item.children())
    if (child.type() == pugi::node_element && LocalName(child.name()) == "r" && Child(child, "rPr")) return true;
  return false;
}

std::optional<StandardColumnWidth> StandardColumnWidthOf(pugi::xml_node format) {
  if (pugi::xml_attribute given = Attribute(format, "defaultColWidth")) {
    const std::optional<double> width = StrictDouble(given.value());
    if (width && *width > 0 && ColumnWidthFromFile(*width) != kDefaultColumnWidth)
      return StandardColumnWidth{StandardWidthFromFile(*width), std::nullopt};
    return std::nullopt;
  }
  const std::optional<double> base = StrictDouble(Attribute(format, "baseColWidth").value());
  // A base is a whole number of characters; one that is not is kept as the width it gives.
  if (base && *base > 0 && *base != 8)
    return StandardColumnWidth{StandardWidthOfBase(*base), *base == std::floor(*base) ? base : std::nullopt};
  return std::nullopt;
}

}  // namespace platform::xlsx::internal
