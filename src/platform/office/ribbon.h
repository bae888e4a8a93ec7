// The Ribbon stand-in shows an add-in workbook's Ribbon definition (customUI XML) and
// talks to the workbook the way the host's Ribbon does: through callbacks named in the
// XML and resolved in the workbook's macro table (RibbonCallbacks).
//
// What it promises, as the real host keeps it:
//  - Loading calls the root's onLoad callback once with a RibbonUI, which the add-in may
//    keep to invalidate controls later.
//  - A control's getLabel, getEnabled, getVisible, getImage, getScreentip, getSupertip and
//    getKeytip callbacks are asked the first time the control is displayed; the answers
//    are kept until RibbonUI::Invalidate (all controls) or InvalidateControl (that one).
//  - A dynamicMenu asks getContent when it is first opened and keeps the content until it
//    is invalidated, unless it has invalidateContentOnDrop="true", which makes it ask at
//    every opening. The content must be a <menu> in the 2006/01 customUI namespace
//    holding <button>, <menuSeparator> and nested <menu> elements; anything else is
//    reported with its line and column (ParseMenuContent).
//  - Clicking a button calls its onAction with a RibbonControl carrying the button's id
//    and tag, telling the host first that the user starts a macro (it empties its Undo
//    entry); a disabled or hidden button cannot be clicked.
//  - A built-in command repurposed under <commands> (<command idMso="Copy"
//    onAction="..."/>) calls its onAction with (control, cancelDefault) when executed;
//    the host's own command runs afterwards unless the callback cancelled it.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/office/office_host.h"
#include "platform/values/variant.h"

namespace platform {

inline constexpr std::string_view kCustomUiNamespace = "http://schemas.microsoft.com/office/2006/01/customui";
inline constexpr std::string_view kCustomUi2009Namespace = "http://schemas.microsoft.com/office/2009/07/customui";

// The control a callback is about (the host's IRibbonControl). For a repurposed command
// the id is the command's idMso.
class RibbonControl {
 public:
  RibbonControl(std::string id, std::string tag, std::string context = "")
      : id_(std::move(id)), tag_(std::move(tag)), context_(std::move(context)) {}
  const std::string& Id() const { return id_; }
  const std::string& Tag() const { return tag_; }
  // The window the Ribbon belongs to, as the application names it.
  const std::string& Context() const { return context_; }

 private:
  std::string id_;
  std::string tag_;
  std::string context_;
};

struct RibbonState;

// What onLoad receives (the host's IRibbonUI). Using it after its Ribbon was unloaded
// raises error 1004.
class RibbonUI {
 public:
  explicit RibbonUI(std::weak_ptr<RibbonState> state) : state_(std::move(state)) {}
  // Every control asks its getters again when next displayed.
  void Invalidate();
  // The control with this id does; an id the Ribbon does not hold is ignored, as the
  // host ignores it.
  void InvalidateControl(const std::string& id);
  void InvalidateControlMso(const std::string& id_mso);

 private:
  std::weak_ptr<RibbonState> state_;
};

// A getter's returnedVal: a Boolean, a text, or for getImage a picture (the bytes of an
// image file) or a text naming a built-in image.
struct RibbonAnswer {
  Variant value;
  std::vector<std::uint8_t> picture;
};

// The add-in workbook's callbacks by procedure name. An implementation raises a
// HostError for a name the workbook does not have.
class RibbonCallbacks {
 public:
  virtual ~RibbonCallbacks() = default;
  virtual void OnLoad(const std::string& procedure, const std::shared_ptr<RibbonUI>& ribbon) = 0;
  // getLabel, getEnabled, getImage, getContent, ...
  virtual void Get(const std::string& procedure, const RibbonControl& control, RibbonAnswer& returned) = 0;
  // onAction of a button.
  virtual void OnAction(const std::string& procedure, const RibbonControl& control) = 0;
  // onAction of a repurposed built-in command.
  virtual void OnCommand(const std::string& procedure, const RibbonControl& control, bool& cancel_default) = 0;
};

// RibbonCallbacks as a table of functions, for tests and for wiring an add-in's
// procedures by name. A missing name raises error 1004 with the host's wording.
class RibbonCallbackMap : public RibbonCallbacks {
 public:
  using LoadFunction = std::function<void(const std::shared_ptr<RibbonUI>&)>;
  using GetFunction = std::function<void(const RibbonControl&, RibbonAnswer&)>;
  using ActionFunction = std::function<void(const RibbonControl&)>;
  using CommandFunction = std::function<void(const RibbonControl&, bool&)>;

  void SetOnLoad(const std::string& procedure, LoadFunction f) { loads_[procedure] = std::move(f); }
  void SetGetter(const std::string& procedure, GetFunction f) { getters_[procedure] = std::move(f); }
  void SetAction(const std::string& procedure, ActionFunction f) { actions_[procedure] = std::move(f); }
  void SetCommand(const std::string& procedure, CommandFunction f) { commands_[procedure] = std::move(f); }

  void OnLoad(const std::string& procedure, const std::shared_ptr<RibbonUI>& ribbon) override;
  void Get(const std::string& procedure, const RibbonControl& control, RibbonAnswer& returned) override;
  void OnAction(const std::string& procedure, const RibbonControl& control) override;
  void OnCommand(const std::string& procedure, const RibbonControl& control, bool& cancel_default) override;

 private:
  std::map<std::string, LoadFunction> loads_;
  std::map<std::string, GetFunction> getters_;
  std::map<std::string, ActionFunction> actions_;
  std::map<std::string, CommandFunction> commands_;
};

// One entry of an opened menu.
struct RibbonMenuItem {
  enum class Kind { kButton, kSeparator, kMenu };
  Kind kind = Kind::kButton;
  std::string id;  // id, idQ or idMso as written
  std::string id_mso;
  std::string tag;
  std::string label;
  std::string title;  // separators
  std::string on_action;
  std::string image;
  std::string image_mso;
  std::string keytip;
  std::string screentip;
  std::string supertip;
  std::string description;
  bool enabled = true;
  bool visible = true;
  std::vector<RibbonMenuItem> items;  // nested menus
};

// Parses what a dynamic menu's getContent returned. Raises HostError 1004 naming the
// line and column of the first departure from the menu schema: malformed XML, a root
// that is not <menu> in the 2006/01 customUI namespace, an element or attribute the menu
// content does not allow, a missing or repeated id, a Boolean that is not true, false, 1
// or 0, or stray text.
std::vector<RibbonMenuItem> ParseMenuContent(std::string_view xml);

// A control as the Ribbon displays it.
struct RibbonControlView {
  std::string id;
  std::string kind;  // the element: button, menu, dynamicMenu, group, tab ...
  std::string tag;
  std::string label;
  bool enabled = true;
  bool visible = true;
  // False when the control or one around it (a menu, a group) is disabled or hidden: a
  // click on it is then refused, whatever its own state says.
  bool reachable = true;
  std::string image;                  // image attribute or getImage text
  std::string image_mso;              // imageMso attribute
  std::vector<std::uint8_t> picture;  // getImage picture
  std::string screentip;
  std::string supertip;
  std::string keytip;
};

class Ribbon {
 public:
  // Reads the definition and calls its onLoad. Raises HostError 1004 for XML that is
  // not a customUI document (2006/01 or 2009/07 namespace) or repeats an id.
  // `callbacks` and `host` must outlive the Ribbon.
  static std::unique_ptr<Ribbon> Load(std::string_view customui_xml, RibbonCallbacks& callbacks, OfficeHost& host);
  ~Ribbon();
  Ribbon(const Ribbon&) = delete;
  Ribbon& operator=(const Ribbon&) = delete;

  // The window name the controls handed to callbacks carry.
  void SetContext(std::string context);

  // The ids of the controls, in document order.
  std::vector<std::string> ControlIds() const;
  // Displays the control (asking the getters whose answers are not kept) and returns
  // what it shows. Error 1004 for an id the Ribbon does not hold.
  RibbonControlView Control(const std::string& id);
  // Displays every control, as drawing the whole Ribbon does.
  void Display();

  // The user opens a menu or dynamic menu: its entries, asking getContent as the rules
  // above say. Error 1004 for an unknown id, a control that is no menu, a disabled or
  // hidden menu, or content that does not parse.
  std::vector<RibbonMenuItem> OpenMenu(const std::string& id);

  // The user clicks a button by id: a button of the definition, or one in the content
  // of a dynamic menu already opened. A button with idMso and no onAction runs that
  // built-in command (ExecuteBuiltIn). Error 1004 for an unknown, disabled or hidden
  // button.
  void ClickButton(const std::string& id);

  // A built-in command by its idMso, as from a key or the host's own Ribbon: a
  // repurposed command calls its onAction first. Error 1004 when the definition
  // disables the command.
  void ExecuteBuiltIn(const std::string& id_mso);

 private:
  explicit Ribbon(std::shared_ptr<RibbonState> state);
  std::shared_ptr<RibbonState> state_;
};

}  // namespace platform
