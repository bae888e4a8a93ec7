/*
 * Loads a customUI definition into a shared RibbonState of items and repurposed commands, then
 * answers views, menu opens and clicks against it. It calls RibbonCallbacks for getters, actions
 * and commands, and OfficeHost for native commands. Getter answers and dynamic-menu content are
 * kept on each item until a RibbonUI invalidation. ParseMenuContent validates the XML that a
 * getContent callback returns, more strictly than the definition itself is checked. The Ribbon
 * holds the state; the RibbonUI handed to onLoad holds it weakly, so its calls raise once that
 * state is released. Every failure is a HostError carrying a line and column where one is known.
 */
#include "platform/office/ribbon.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <pugixml.hpp>
#include <set>

#include "platform/values/host_error.h"

namespace platform {
namespace {

// Every failure in this file is raised as a HostError of kErrObjectModel.
[[noreturn]] void Fail(const std::string& message) { throw HostError(kErrObjectModel, message); }

std::string LineColumn(std::string_view text, std::ptrdiff_t offset) {
  int line = 1;
  int column = 1;
  // A negative offset counts as 0, and one past the text counts as its end, so the loop never
  // reads outside the text.
  const auto end =
      std::min<std::ptrdiff_t>(std::max<std::ptrdiff_t>(offset, 0), static_cast<std::ptrdiff_t>(text.size()));
  for (std::ptrdiff_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return fmt::format("line {}, column {}", line, column);
}

[[noreturn]] void FailAt(std::string_view what, std::string_view text, pugi::xml_node node,
                         const std::string& message) {
  // pugixml places an element at its name; the reader looks for its "<".
  const std::ptrdiff_t offset = node.offset_debug() - (node.type() == pugi::node_element ? 1 : 0);
  Fail(fmt::format("{}, {}: {}", what, LineColumn(text, offset), message));
}

// pugixml keeps an "&" that starts no reference as it is; the host's parser refuses it.
// Comments and CDATA sections may hold a bare "&".
void CheckAmpersands(std::string_view what, std::string_view text) {
  // The five predefined entity references; any other named reference is refused.
  static constexpr std::string_view kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
  // On a comment or CDATA opener, i jumps to the start of its closing marker; the loop then moves
  // on from there.
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = text.find("-->", i);
      if (i == std::string_view::npos) return;  // the parser reports the open comment
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      i = text.find("]]>", i);
      if (i == std::string_view::npos) return;
      continue;
    }
    if (text[i] != '&') continue;
    bool ok = std::any_of(std::begin(kEntities), std::end(kEntities),
                          [&](std::string_view e) { return rest.starts_with(e); });
    // Numeric references are "&#" followed by decimal digits, or by lowercase "x" and hex digits,
    // with at least one digit and then ";". "&#65;" and "&#x41;" pass, while "&#;" and "&#x;" fail
    // because j never moves past digits. The size check guarantees that rest[2] exists.
    if (!ok && rest.size() > 2 && rest[1] == '#') {
      size_t j = 2;
      const bool hex = rest[j] == 'x';
      if (hex) ++j;
      const size_t digits = j;
      while (j < rest.size() && (hex ? std::isxdigit(static_cast<unsigned char>(rest[j]))
                                     : std::isdigit(static_cast<unsigned char>(rest[j])))) {
        ++j;
      }
      // The check j < rest.size() comes before rest[j], so a reference cut off at the end of the
      // text fails instead of reading past it.
      ok = j > digits && j < rest.size() && rest[j] == ';';
    }
    if (!ok) {
      Fail(fmt::format("{}, {}: \"&\" starts no character reference (write &amp;)", what,
                       LineColumn(text, static_cast<std::ptrdiff_t>(i))));
    }
  }
}

// Drops a prefix: "x:menu" gives "menu".
std::string_view LocalName(std::string_view qualified) {
  const auto colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The namespace of an element, from the xmlns declarations in scope (pugixml keeps
// prefixes as part of the name and does not resolve them).
std::string NamespaceOf(pugi::xml_node node) {
  // An unprefixed name looks for the default "xmlns"; a prefixed one looks for "xmlns:" plus its
  // prefix. The nearest ancestor's declaration wins, and "" is returned when none is in scope.
  const std::string_view name = node.name();
  const auto colon = name.find(':');
  const std::string declaration =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  for (pugi::xml_node n = node; n; n = n.parent()) {
    if (pugi::xml_attribute a = n.attribute(declaration.c_str())) return a.value();
  }
  return "";
}

bool IsNamespaceDeclaration(std::string_view attribute) {
  return attribute == "xmlns" || attribute.starts_with("xmlns:");
}

// The schema's Booleans: exactly these four spellings.
bool ParseXmlBoolean(std::string_view text, bool* value) {
  // On failure *value is left as it was, so callers preset it to the default they want for an
  // absent or invalid value.
  if (text == "true" || text == "1") {
    *value = true;
    return true;
  }
  if (text == "false" || text == "0") {
    *value = false;
    return true;
  }
  return false;
}

// The attributes whose values must be one of the four Boolean spellings; both readers check them
// when loading.
bool IsBooleanAttribute(std::string_view name) {
  static const std::set<std::string_view> kBooleans = {
      "enabled",       "visible",       "showLabel",        "showImage",
      "showItemLabel", "showItemImage", "startFromScratch", "invalidateContentOnDrop",
      "pressed"};
  return kBooleans.count(name) > 0;
}

bool IsBlank(std::string_view text) {
  // An empty text counts as blank.
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// ---------------------------------------------------------------------------------
// Menu content

constexpr std::string_view kContentWhat = "Ribbon menu content";

// Keyed by local element name. Anything other than the three item kinds gets the root's set, which
// is what the "root" check uses.
const std::set<std::string_view>& AllowedAttributes(std::string_view element) {
  static const std::set<std::string_view> kButton = {
      "id",           "idQ",          "idMso",     "tag",       "label",          "onAction",
      "enabled",      "visible",      "image",     "imageMso",  "keytip",         "screentip",
      "supertip",     "description",  "showImage", "showLabel", "insertAfterMso", "insertBeforeMso",
      "insertAfterQ", "insertBeforeQ"};
  static const std::set<std::string_view> kMenu = {"id",
                                                   "idQ",
                                                   "idMso",
                                                   "tag",
                                                   "label",
                                                   "enabled",
                                                   "visible",
                                                   "image",
                                                   "imageMso",
                                                   "keytip",
                                                   "screentip",
                                                   "supertip",
                                                   "description",
                                                   "showImage",
                                                   "showLabel",
                                                   "itemSize",
                                                   "title",
                                                   "insertAfterMso",
                                                   "insertBeforeMso",
                                                   "insertAfterQ",
                                                   "insertBeforeQ"};
  static const std::set<std::string_view> kSeparator = {
      "id", "idQ", "title", "insertAfterMso", "insertBeforeMso", "insertAfterQ", "insertBeforeQ"};
  static const std::set<std::string_view> kRoot = {"title", "itemSize"};
  if (element == "button") return kButton;
  if (element == "menu") return kMenu;
  if (element == "menuSeparator") return kSeparator;
  return kRoot;
}

// Single-use: ids_ gathers every id of one content, including those in nested menus, so duplicates
// are found anywhere in it.
class MenuContentParser {
 public:
  explicit MenuContentParser(std::string_view xml) : xml_(xml) {}

  std::vector<RibbonMenuItem> Parse() {
    // Checked before parsing so that an all-whitespace content gets its own message rather than
    // the parser's.
    if (IsBlank(xml_)) Fail(fmt::format("{} is empty", kContentWhat));
    pugi::xml_document document;
    const pugi::xml_parse_result result =
        document.load_buffer(xml_.data(), xml_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
      Fail(fmt::format("{}, {}: {}", kContentWhat, LineColumn(xml_, result.offset), result.description()));
    }
    // Runs after a successful parse, so malformed XML is reported by the parser first.
    CheckAmpersands(kContentWhat, xml_);
    pugi::xml_node root;
    for (pugi::xml_node node : document.children()) {
      if (node.type() == pugi::node_element) {
        if (root) FailAt(kContentWhat, xml_, node, "more than one root element");
        root = node;
      } else if (node.type() == pugi::node_pcdata && !IsBlank(node.value())) {
        FailAt(kContentWhat, xml_, node, "text outside the <menu> element");
      }
    }
    if (!root) Fail(fmt::format("{}: there is no <menu> element", kContentWhat));
    // Any prefix is accepted, as long as it resolves to the customUI namespace checked next.
    if (LocalName(root.name()) != "menu") {
      FailAt(kContentWhat, xml_, root, fmt::format("the root element is <{}>, not <menu>", root.name()));
    }
    const std::string ns = NamespaceOf(root);
    if (ns != kCustomUiNamespace) {
      FailAt(kContentWhat, xml_, root,
             fmt::format("the <menu> is in the namespace \"{}\", not \"{}\"", ns, kCustomUiNamespace));
    }
    // The root may carry only title and itemSize, besides namespace declarations.
    CheckAttributes(root, "root");
    return Items(root);
  }

 private:
  // Namespace declarations are always allowed. Names are compared as written, so a prefixed
  // attribute is not in any allowed set.
  void CheckAttributes(pugi::xml_node node, std::string_view element) {
    const auto& allowed = AllowedAttributes(element);
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view name = a.name();
      if (IsNamespaceDeclaration(name)) continue;
      if (!allowed.count(name)) {
        FailAt(kContentWhat, xml_, node, fmt::format("the attribute \"{}\" is not allowed on <{}>", name, node.name()));
      }
      bool ignored;
      if (IsBooleanAttribute(name) && !ParseXmlBoolean(a.value(), &ignored)) {
        FailAt(kContentWhat, xml_, node,
               fmt::format("{}=\"{}\" on <{}> is not true, false, 1 or 0", name, a.value(), node.name()));
      }
    }
  }

  // Values were already checked by CheckAttributes. Only an absent attribute yields default_value.
  bool Boolean(pugi::xml_node node, const char* name, bool default_value) {
    bool value = default_value;
    if (pugi::xml_attribute a = node.attribute(name)) ParseXmlBoolean(a.value(), &value);
    return value;
  }

  // At most one of id, idQ and idMso may be given, and it must be non-empty with no whitespace.
  // All three share one set, so a button with idMso="Copy" and another with id="Copy" are reported
  // as "used twice". Returns "" when none is given and none is required.
  std::string Identity(pugi::xml_node node, bool required) {
    int given = 0;
    std::string id;
    for (const char* name : {"id", "idQ", "idMso"}) {
      if (pugi::xml_attribute a = node.attribute(name)) {
        ++given;
        id = a.value();
        if (id.empty() ||
            std::any_of(id.begin(), id.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); })) {
          FailAt(kContentWhat, xml_, node, fmt::format("{}=\"{}\" on <{}> is not a valid id", name, id, node.name()));
        }
      }
    }
    if (given > 1) {
      FailAt(kContentWhat, xml_, node, fmt::format("<{}> has more than one of id, idQ and idMso", node.name()));
    }
    if (given == 0 && required) {
      FailAt(kContentWhat, xml_, node, fmt::format("<{}> has no id", node.name()));
    }
    if (given == 1 && !ids_.insert(id).second) {
      FailAt(kContentWhat, xml_, node, fmt::format("the id \"{}\" is used twice", id));
    }
    return id;
  }

  // Comments and processing instructions are skipped, and blank text between elements is allowed.
  // Every element must be a button, menuSeparator or menu in the customUI namespace.
  std::vector<RibbonMenuItem> Items(pugi::xml_node parent) {
    std::vector<RibbonMenuItem> items;
    for (pugi::xml_node node : parent.children()) {
      if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        if (!IsBlank(node.value())) {
          FailAt(kContentWhat, xml_, node, fmt::format("text is not allowed inside <{}>", parent.name()));
        }
        continue;
      }
      if (node.type() != pugi::node_element) continue;  // comments, processing instructions
      const std::string_view name = LocalName(node.name());
      if (NamespaceOf(node) != kCustomUiNamespace) {
        FailAt(kContentWhat, xml_, node,
               fmt::format("<{}> is not in the namespace \"{}\"", node.name(), kCustomUiNamespace));
      }
      if (name != "button" && name != "menuSeparator" && name != "menu") {
        FailAt(kContentWhat, xml_, node,
               fmt::format("<{}> is not allowed in a menu (only button, menuSeparator and menu)", node.name()));
      }
      // Attributes are checked before the id, so a disallowed attribute is reported ahead of a bad
      // id.
      CheckAttributes(node, name);
      RibbonMenuItem item;
      item.kind = name == "button"          ? RibbonMenuItem::Kind::kButton
                  : name == "menuSeparator" ? RibbonMenuItem::Kind::kSeparator
                                            : RibbonMenuItem::Kind::kMenu;
      // Separators alone may go without an id.
      item.id = Identity(node, item.kind != RibbonMenuItem::Kind::kSeparator);
      // item.id already holds whichever id was given, so a button with only idMso has id and
      // id_mso equal.
      item.id_mso = node.attribute("idMso").value();
      item.tag = node.attribute("tag").value();
      item.label = node.attribute("label").value();
      item.title = node.attribute("title").value();
      item.on_action = node.attribute("onAction").value();
      item.image = node.attribute("image").value();
      item.image_mso = node.attribute("imageMso").value();
      item.keytip = node.attribute("keytip").value();
      item.screentip = node.attribute("screentip").value();
      item.supertip = node.attribute("supertip").value();
      item.description = node.attribute("description").value();
      item.enabled = Boolean(node, "enabled", true);
      item.visible = Boolean(node, "visible", true);
      // Menus recurse into their children, sharing ids_. Buttons and separators must hold no
      // elements and no non-blank text.
      if (item.kind == RibbonMenuItem::Kind::kMenu) {
        item.items = Items(node);
      } else {
        for (pugi::xml_node child : node.children()) {
          if (child.type() == pugi::node_element ||
              ((child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) && !IsBlank(child.value()))) {
            FailAt(kContentWhat, xml_, child, fmt::format("<{}> cannot hold anything", node.name()));
          }
        }
      }
      items.push_back(std::move(item));
    }
    return items;
  }

  // A view of the caller's text; ParseMenuContent keeps that text alive for the whole parse.
  std::string_view xml_;
  std::set<std::string> ids_;
};

}  // namespace

// A new parser for each call, so ids are checked for uniqueness within one content only.
std::vector<RibbonMenuItem> ParseMenuContent(std::string_view xml) { return MenuContentParser(xml).Parse(); }

// ---------------------------------------------------------------------------------
// Callback table

namespace {
// Raised for any procedure name that has no registered function in the map being searched.
[[noreturn]] void NoMacro(const std::string& procedure) {
  Fail(
      fmt::format("Cannot run the macro '{}'. The macro may not be available in this workbook or all "
                  "macros may be disabled.",
                  procedure));
}
}  // namespace

// Each callback kind has its own map, so a name registered as an action is not found as a getter
// or a command.
void RibbonCallbackMap::OnLoad(const std::string& procedure, const std::shared_ptr<RibbonUI>& ribbon) {
  auto it = loads_.find(procedure);
  if (it == loads_.end()) NoMacro(procedure);
  it->second(ribbon);
}

void RibbonCallbackMap::Get(const std::string& procedure, const RibbonControl& control, RibbonAnswer& returned) {
  auto it = getters_.find(procedure);
  if (it == getters_.end()) NoMacro(procedure);
  it->second(control, returned);
}

void RibbonCallbackMap::OnAction(const std::string& procedure, const RibbonControl& control) {
  auto it = actions_.find(procedure);
  if (it == actions_.end()) NoMacro(procedure);
  it->second(control);
}

void RibbonCallbackMap::OnCommand(const std::string& procedure, const RibbonControl& control, bool& cancel_default) {
  auto it = commands_.find(procedure);
  if (it == commands_.end()) NoMacro(procedure);
  it->second(control, cancel_default);
}

// ---------------------------------------------------------------------------------
// The Ribbon

struct RibbonItem {
  // The element's local name, such as "button", "menu" or "dynamicMenu".
  std::string kind;
  std::string id;  // id or idQ as written; empty for a built-in control
  std::string id_mso;
  std::string tag;
  // Every attribute as written, including getter and onAction procedure names. std::less<> allows
  // lookup by string_view.
  std::map<std::string, std::string, std::less<>> attributes;
  // The nearest enclosing element that has an id or idMso. Containers without either, such as
  // ribbon or tabs, are skipped.
  RibbonItem* parent = nullptr;
  // Non-owning; RibbonState::items owns every item.
  std::vector<RibbonItem*> children;
  // Getter answers by property, kept until an invalidation.
  std::map<std::string, RibbonAnswer, std::less<>> answers;
  // Set once a dynamicMenu's getContent answer has been parsed into content; cleared by Forget.
  bool has_content = false;
  std::vector<RibbonMenuItem> content;

  // The id when one was given, else the idMso.
  const std::string& Key() const { return id.empty() ? id_mso : id; }
  std::string Attribute(std::string_view name) const {
    auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second;
  }
  // Drops kept getter answers and dynamic content, so the next view or open calls the callbacks
  // again.
  void Forget() {
    answers.clear();
    has_content = false;
  }
};

struct RibbonState {
  // Not owned: Load stores the addresses of its arguments, so the callbacks and the host must
  // outlive the Ribbon.
  RibbonCallbacks* callbacks = nullptr;
  OfficeHost* host = nullptr;
  // Passed to every RibbonControl handed to a callback.
  std::string context;
  std::vector<std::unique_ptr<RibbonItem>> items;  // document order
  // The <command> elements, kept apart from items so that Find, views and ControlIds never see
  // them.
  std::vector<std::unique_ptr<RibbonItem>> commands;

  // Linear search by Key in document order. Duplicate ids are refused at load, but idMso-only
  // items may repeat, in which case the first one wins.
  RibbonItem* Find(std::string_view id) {
    for (auto& item : items) {
      if (item->Key() == id) return item.get();
    }
    return nullptr;
  }
  RibbonItem* FindCommand(std::string_view id_mso) {
    for (auto& command : commands) {
      if (command->id_mso == id_mso) return command.get();
    }
    return nullptr;
  }
  RibbonControl ControlFor(const RibbonItem& item) const { return RibbonControl(item.Key(), item.tag, context); }

  // The kept answer of a getter, asking it when none is kept; null when the control has
  // no getter for the property.
  const RibbonAnswer* Ask(RibbonItem& item, const std::string& property) {
    // Builds the getter attribute name: "label" becomes "getLabel" and "enabled" becomes
    // "getEnabled". The attribute's value is the procedure to call.
    std::string getter = "get" + property;
    getter[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(getter[3])));
    auto attribute = item.attributes.find(getter);
    if (attribute == item.attributes.end()) return nullptr;
    if (auto kept = item.answers.find(property); kept != item.answers.end()) return &kept->second;
    RibbonAnswer answer;
    callbacks->Get(attribute->second, ControlFor(item), answer);
    // Every answer is kept, even an empty one, so each getter runs at most once until the item is
    // forgotten.
    return &(item.answers[property] = std::move(answer));
  }

  // Without a getter, the static attribute is used ("" when absent). A getter's answer becomes
  // text: empty gives "", a Boolean gives "True" or "False", a number is formatted, and any other
  // value raises.
  std::string Text(RibbonItem& item, const std::string& property) {
    const RibbonAnswer* answer = Ask(item, property);
    if (!answer) return item.Attribute(property);
    const Variant& v = answer->value;
    if (v.IsEmpty()) return "";
    if (v.IsString()) return v.String();
    if (v.IsBoolean()) return v.Boolean() ? "True" : "False";
    if (v.IsNumeric()) return fmt::format("{}", v.Number());
    Fail(fmt::format("The {} callback of the Ribbon control '{}' returned {}, which is not a text", property,
                     item.Key(), v.DebugString()));
  }

  // Without a getter, an absent attribute gives true. A getter's string answer must read "true" or
  // "false" in any case: "TRUE" gives true, while "1" as a string raises.
  bool Flag(RibbonItem& item, const std::string& property) {
    const RibbonAnswer* answer = Ask(item, property);
    if (!answer) {
      bool value = true;
      ParseXmlBoolean(item.Attribute(property), &value);  // checked when loaded
      return value;
    }
    const Variant& v = answer->value;
    // A getter that leaves returnedVal empty answers False, as in the host.
    if (v.IsEmpty()) return false;
    if (v.IsBoolean()) return v.Boolean();
    if (v.IsNumeric()) return v.Number() != 0;
    if (v.IsString()) {
      std::string lower = v.String();
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "true") return true;
      if (lower == "false") return false;
    }
    Fail(fmt::format("The {} callback of the Ribbon control '{}' returned {}, which is not a Boolean", property,
                     item.Key(), v.DebugString()));
  }

  // Reading the flags calls any getters not yet answered, for the item and, through reachable, for
  // its ancestors.
  RibbonControlView View(RibbonItem& item) {
    RibbonControlView view;
    view.id = item.Key();
    view.kind = item.kind;
    view.tag = item.tag;
    view.label = Text(item, "label");
    view.enabled = Flag(item, "enabled");
    view.visible = Flag(item, "visible");
    // Walks up the parent chain, setting reachable from each item's enabled and visible flags, and
    // stops at the first item that is disabled or hidden.
    for (RibbonItem* i = &item; i != nullptr && view.reachable; i = i->parent) {
      view.reachable = Flag(*i, "enabled") && Flag(*i, "visible");
    }
    view.image_mso = item.Attribute("imageMso");
    // An image getter may answer with a picture. When the picture is empty, its value is read as
    // image text; Text reuses the answer Ask just kept.
    if (const RibbonAnswer* image = Ask(item, "image")) {
      view.picture = image->picture;
      if (view.picture.empty()) view.image = Text(item, "image");
    } else {
      view.image = item.Attribute("image");
    }
    view.screentip = Text(item, "screentip");
    view.supertip = Text(item, "supertip");
    view.keytip = Text(item, "keytip");
    return view;
  }

  // Whether the user can reach the control: it and every control around it that has an
  // enabled or visible state of its own are enabled and visible.
  void CheckUsable(RibbonItem& item, std::string_view what) {
    // Visibility is checked before enablement on each item, so a hidden and disabled control
    // reports "hidden". The message names the enclosing control that failed.
    for (RibbonItem* i = &item; i != nullptr; i = i->parent) {
      if (!Flag(*i, "visible")) {
        Fail(fmt::format("The Ribbon {} '{}' is hidden{}", what, item.Key(),
                         i == &item ? "" : fmt::format(" (inside '{}')", i->Key())));
      }
      if (!Flag(*i, "enabled")) {
        Fail(fmt::format("The Ribbon {} '{}' is disabled{}", what, item.Key(),
                         i == &item ? "" : fmt::format(" (inside '{}')", i->Key())));
      }
    }
  }

  // Builds a static menu's entries from its child items on each call. Nested static menus recurse;
  // a dynamicMenu is listed as a menu with no items, and its content is not fetched here. Other
  // kinds keep RibbonMenuItem's default kind.
  std::vector<RibbonMenuItem> StaticMenu(RibbonItem& menu) {
    std::vector<RibbonMenuItem> entries;
    for (RibbonItem* child : menu.children) {
      RibbonMenuItem entry;
      if (child->kind == "menuSeparator") {
        entry.kind = RibbonMenuItem::Kind::kSeparator;
      } else if (child->kind == "menu" || child->kind == "dynamicMenu") {
        entry.kind = RibbonMenuItem::Kind::kMenu;
        if (child->kind == "menu") entry.items = StaticMenu(*child);
      }
      // Runs any pending getters for the child's label, flags, image and tips.
      const RibbonControlView view = View(*child);
      entry.id = child->Key();
      entry.id_mso = child->id_mso;
      entry.tag = child->tag;
      entry.label = view.label;
      entry.title = child->Attribute("title");
      entry.on_action = child->Attribute("onAction");
      entry.image = view.image;
      entry.image_mso = view.image_mso;
      entry.keytip = view.keytip;
      entry.screentip = view.screentip;
      entry.supertip = view.supertip;
      entry.description = child->Attribute("description");
      entry.enabled = view.enabled;
      entry.visible = view.visible;
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  // A <command> for this idMso repurposes the built-in command. If it is disabled the command
  // raises; if it has an onAction, that callback may set cancel_default to suppress the native
  // action. Without a matching command, an onAction or a cancel, the host runs the native command.
  void RunCommand(const std::string& id_mso) {
    if (RibbonItem* command = FindCommand(id_mso)) {
      if (!Flag(*command, "enabled")) {
        Fail(fmt::format("The command '{}' is disabled by the Ribbon of the add-in", id_mso));
      }
      const std::string procedure = command->Attribute("onAction");
      if (!procedure.empty()) {
        bool cancel_default = false;
        host->UserMacroStarting();
        callbacks->OnCommand(procedure, ControlFor(*command), cancel_default);
        if (cancel_default) return;
      }
    }
    host->RunBuiltInCommand(id_mso);
  }
};

namespace {

constexpr std::string_view kDefinitionWhat = "Ribbon definition";

// Depth-first over buttons only; menus are entered but never match. On success, path runs from the
// top-level entry down to the button: for [menu A [button B]], searching B gives [A, B]. On
// failure, path is left as it was on entry.
const RibbonMenuItem* FindInContent(const std::vector<RibbonMenuItem>& items, std::string_view id,
                                    std::vector<const RibbonMenuItem*>& path) {
  for (const RibbonMenuItem& item : items) {
    path.push_back(&item);
    if (item.kind == RibbonMenuItem::Kind::kButton && item.id == id) return &item;
    if (item.kind == RibbonMenuItem::Kind::kMenu) {
      if (const RibbonMenuItem* found = FindInContent(item.items, id, path)) return found;
    }
    path.pop_back();
  }
  return nullptr;
}

// Owns the parsed document for the duration of Read. Items copy their attributes as strings, so
// nothing refers to the document once the reader is gone.
class DefinitionReader {
 public:
  DefinitionReader(std::string_view xml, RibbonState& state) : xml_(xml), state_(state) {}

  // Returns the onLoad procedure name, or "" when there is none. The root may use either customUI
  // namespace, and every descendant element must use the same one.
  std::string Read() {
    const pugi::xml_parse_result result =
        document_.load_buffer(xml_.data(), xml_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
      Fail(fmt::format("{}, {}: {}", kDefinitionWhat, LineColumn(xml_, result.offset), result.description()));
    }
    CheckAmpersands(kDefinitionWhat, xml_);
    pugi::xml_node root = document_.document_element();
    if (!root) Fail(fmt::format("{}: there is no <customUI> element", kDefinitionWhat));
    namespace_ = NamespaceOf(root);
    if (LocalName(root.name()) != "customUI" ||
        (namespace_ != kCustomUiNamespace && namespace_ != kCustomUi2009Namespace)) {
      FailAt(kDefinitionWhat, xml_, root,
             fmt::format("the root is <{}> in the namespace \"{}\", not a customUI element in "
                         "\"{}\" or \"{}\"",
                         root.name(), namespace_, kCustomUiNamespace, kCustomUi2009Namespace));
    }
    Walk(root, nullptr, false);
    return root.attribute("onLoad").value();
  }

 private:
  // Unlike menu content, the definition has no attribute allow-list; only Boolean values are
  // checked. Items are appended before their children, so items stays in document order.
  void Walk(pugi::xml_node node, RibbonItem* parent, bool in_commands) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      if (NamespaceOf(child) != namespace_) {
        FailAt(kDefinitionWhat, xml_, child,
               fmt::format("<{}> is not in the namespace \"{}\"", child.name(), namespace_));
      }
      const std::string kind(LocalName(child.name()));
      for (pugi::xml_attribute a : child.attributes()) {
        bool ignored;
        if (IsBooleanAttribute(a.name()) && !ParseXmlBoolean(a.value(), &ignored)) {
          FailAt(kDefinitionWhat, xml_, child,
                 fmt::format("{}=\"{}\" on <{}> is not true, false, 1 or 0", a.name(), a.value(), child.name()));
        }
      }
      auto item = std::make_unique<RibbonItem>();
      item->kind = kind;
      // When both id and idQ are present, id wins.
      item->id = child.attribute("id") ? child.attribute("id").value() : child.attribute("idQ").value();
      item->id_mso = child.attribute("idMso").value();
      item->tag = child.attribute("tag").value();
      for (pugi::xml_attribute a : child.attributes()) item->attributes[a.name()] = a.value();

      if (in_commands) {
        if (kind != "command" || item->id_mso.empty()) {
          FailAt(kDefinitionWhat, xml_, child, "<commands> holds only <command idMso=\"...\"> elements");
        }
        state_.commands.push_back(std::move(item));
        continue;
      }
      // For example, in <ribbon><tabs><tab id="t"><group id="g"><button id="b"/> neither ribbon
      // nor tabs is kept, t has no parent, g's parent is t and b's parent is g. A "commands"
      // container switches the walk into command mode.
      if (item->id.empty() && item->id_mso.empty()) {  // ribbon, tabs, commands ...
        Walk(child, parent, kind == "commands");
        continue;
      }
      // Find compares Key, so an id equal to the idMso of an earlier idMso-only item also counts
      // as used twice. idMso values alone may repeat.
      if (!item->id.empty() && state_.Find(item->id) != nullptr) {
        FailAt(kDefinitionWhat, xml_, child, fmt::format("the id \"{}\" is used twice", item->id));
      }
      if (kind == "dynamicMenu" && !child.attribute("getContent")) {
        FailAt(kDefinitionWhat, xml_, child, fmt::format("the dynamicMenu \"{}\" has no getContent", item->Key()));
      }
      item->parent = parent;
      RibbonItem* raw = item.get();
      if (parent) parent->children.push_back(raw);
      state_.items.push_back(std::move(item));
      Walk(child, raw, false);
    }
  }

  std::string_view xml_;
  RibbonState& state_;
  pugi::xml_document document_;
  std::string namespace_;
};

// Raises once the Ribbon has released the state and nothing else holds it.
std::shared_ptr<RibbonState> Lock(const std::weak_ptr<RibbonState>& weak) {
  auto state = weak.lock();
  if (!state) Fail("The Ribbon this object belongs to has been unloaded");
  return state;
}

}  // namespace

// Only forgets; the getters run again on the next view, open or click that reads them.
void RibbonUI::Invalidate() {
  auto state = Lock(state_);
  for (auto& item : state->items) item->Forget();
  for (auto& command : state->commands) command->Forget();
}

// Matches the id field, not Key, so idMso-only controls and commands are left alone here.
void RibbonUI::InvalidateControl(const std::string& id) {
  auto state = Lock(state_);
  for (auto& item : state->items) {
    if (item->id == id) item->Forget();
  }
}

// Reaches only items with no id of their own, plus every command for that idMso.
void RibbonUI::InvalidateControlMso(const std::string& id_mso) {
  auto state = Lock(state_);
  for (auto& item : state->items) {
    if (item->id.empty() && item->id_mso == id_mso) item->Forget();
  }
  for (auto& command : state->commands) {
    if (command->id_mso == id_mso) command->Forget();
  }
}

Ribbon::Ribbon(std::shared_ptr<RibbonState> state) : state_(std::move(state)) {}
Ribbon::~Ribbon() = default;

// The definition is fully read before onLoad runs, so the callback can already invalidate. If
// onLoad throws, the Ribbon and the state are released, and the RibbonUI it was given then refuses
// every call.
std::unique_ptr<Ribbon> Ribbon::Load(std::string_view customui_xml, RibbonCallbacks& callbacks, OfficeHost& host) {
  auto state = std::make_shared<RibbonState>();
  state->callbacks = &callbacks;
  state->host = &host;
  const std::string on_load = DefinitionReader(customui_xml, *state).Read();
  std::unique_ptr<Ribbon> ribbon(new Ribbon(state));
  if (!on_load.empty()) callbacks.OnLoad(on_load, std::make_shared<RibbonUI>(state));
  return ribbon;
}

// Affects the controls built for later callbacks; kept answers are not forgotten.
void Ribbon::SetContext(std::string context) { state_->context = std::move(context); }

// The Key of every item in document order; commands are not included.
std::vector<std::string> Ribbon::ControlIds() const {
  std::vector<std::string> ids;
  for (const auto& item : state_->items) ids.push_back(item->Key());
  return ids;
}

// Runs any getters whose answers are not yet kept.
RibbonControlView Ribbon::Control(const std::string& id) {
  RibbonItem* item = state_->Find(id);
  if (!item) Fail(fmt::format("The Ribbon has no control '{}'", id));
  return state_->View(*item);
}

// Builds every view and discards it, so that each getter runs and its answer is kept.
void Ribbon::Display() {
  for (auto& item : state_->items) state_->View(*item);
}

// Static menus are rebuilt from their children on each open. Dynamic content is fetched once and
// then kept until an invalidation, or fetched on every open when invalidateContentOnDrop is true.
// The menu must be reachable in either case.
std::vector<RibbonMenuItem> Ribbon::OpenMenu(const std::string& id) {
  RibbonItem* menu = state_->Find(id);
  if (!menu) Fail(fmt::format("The Ribbon has no menu '{}'", id));
  if (menu->kind != "menu" && menu->kind != "dynamicMenu") {
    Fail(fmt::format("The Ribbon control '{}' is a {}, not a menu", id, menu->kind));
  }
  state_->CheckUsable(*menu, "menu");
  if (menu->kind == "menu") return state_->StaticMenu(*menu);

  // Stays false when the attribute is absent.
  bool on_drop = false;
  ParseXmlBoolean(menu->Attribute("invalidateContentOnDrop"), &on_drop);
  if (!menu->has_content || on_drop) {
    RibbonAnswer answer;
    state_->callbacks->Get(menu->Attribute("getContent"), state_->ControlFor(*menu), answer);
    if (!answer.value.IsString()) {
      Fail(fmt::format("The getContent callback of the dynamic menu '{}' returned {}, not menu XML", id,
                       answer.value.DebugString()));
    }
    try {
      menu->content = ParseMenuContent(answer.value.String());
    } catch (const HostError& e) {
      // A failed parse leaves has_content false, so ClickButton cannot reach this menu and the
      // next open asks getContent again.
      menu->has_content = false;
      Fail(fmt::format("The content of the dynamic menu '{}' is not valid. {}", id, e.what()));
    }
    menu->has_content = true;
  }
  return menu->content;
}

// Definition controls are looked up first. Only if none matches are the contents of opened dynamic
// menus searched, in document order, taking the first menu whose content holds the button.
void Ribbon::ClickButton(const std::string& id) {
  RibbonState& state = *state_;
  if (RibbonItem* item = state.Find(id)) {
    if (item->kind != "button") {
      Fail(fmt::format("The Ribbon control '{}' is a {}, not a button", id, item->kind));
    }
    state.CheckUsable(*item, "button");
    const std::string procedure = item->Attribute("onAction");
    // onAction takes precedence over idMso. An idMso button goes through RunCommand, so a
    // repurposing <command> still applies.
    if (!procedure.empty()) {
      state.host->UserMacroStarting();
      state.callbacks->OnAction(procedure, state.ControlFor(*item));
    } else if (!item->id_mso.empty()) {
      state.RunCommand(item->id_mso);
    }
    // A button of the add-in with no onAction does nothing, as in the host.
    return;
  }
  for (auto& menu : state.items) {
    // Content exists only after OpenMenu, so a dynamic button cannot be clicked before its menu is
    // opened.
    if (!menu->has_content) continue;
    std::vector<const RibbonMenuItem*> path;
    const RibbonMenuItem* button = FindInContent(menu->content, id, path);
    if (!button) continue;
    state.CheckUsable(*menu, "menu");
    // Steps use the static flags written in the content XML. Hidden is reported in preference to
    // disabled.
    for (const RibbonMenuItem* step : path) {
      if (!step->visible || !step->enabled) {
        Fail(fmt::format("The Ribbon button '{}' is {}{}", id, step->visible ? "disabled" : "hidden",
                         step == button ? "" : fmt::format(" (inside '{}')", step->id)));
      }
    }
    if (!button->on_action.empty()) {
      state.host->UserMacroStarting();
      state.callbacks->OnAction(button->on_action, RibbonControl(button->id, button->tag, state.context));
    } else if (!button->id_mso.empty()) {
      state.RunCommand(button->id_mso);
    }
    return;
  }
  Fail(
      fmt::format("The Ribbon has no button '{}' (a button of a dynamic menu can be clicked once the menu "
                  "was opened)",
                  id));
}

// Takes the same route as an idMso button: a repurposing <command> first, then the host.
void Ribbon::ExecuteBuiltIn(const std::string& id_mso) { state_->RunCommand(id_mso); }

}  // namespace platform
