// CommandBars is the host's collection of classic menus, toolbars and right-click popups,
// and the controls on them. It starts with the host's own bars and their built-in
// controls ("Worksheet Menu Bar" with its Edit, Tools and Data menus, "Standard",
// "Formatting", the "Cell" popup and a few more); code adds bars, adds custom or
// built-in controls, finds controls by id and tag anywhere in the tree, and reacts to
// clicks through ClickBinding.
//
// The rules code relies on, as the real host keeps them:
//  - CommandBars::Item(number) with a number that names no bar gives no bar and raises
//    nothing; Item(name) compares names ignoring case and raises error 5 for none.
//  - CommandBarControls::Item(caption) ignores "&" and letter case.
//  - FindControl searches every bar and every nested popup, depth first in bar order.
//  - A click (Execute, a popup choice) goes to every ClickBinding whose control has the
//    clicked control's Id and Tag, in the order the bindings were made, all sharing one
//    CancelDefault flag that starts false. Afterwards, unless a sink set it, the host runs
//    the control's OnAction macro, or else a built-in control's native action.
//  - The caption of the built-in Protect Sheet control (893) follows the active sheet:
//    "Un&protect Sheet..." while it is protected, "&Protect Sheet..." otherwise.
//  - Using a bar or control after Delete raises an error.
//
// Objects are shared: a bar or control stays valid as an object while code holds it.
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/office/office_host.h"

namespace platform {

// Run-time errors the command bars raise besides the host's 1004.
inline constexpr int kOfficeErrInvalidArgument = 5;  // "Invalid procedure call or argument"
inline constexpr int kOfficeErrNoSuchMember = 438;   // "Object doesn't support this property or method"

// Bar positions.
inline constexpr int kBarLeft = 0;
inline constexpr int kBarTop = 1;
inline constexpr int kBarRight = 2;
inline constexpr int kBarBottom = 3;
inline constexpr int kBarFloating = 4;
inline constexpr int kBarPopup = 5;
inline constexpr int kBarMenuBar = 6;

// Bar types.
inline constexpr int kBarTypeNormal = 0;
inline constexpr int kBarTypeMenuBar = 1;
inline constexpr int kBarTypePopup = 2;

// Bar protection flags (combined by addition).
inline constexpr int kBarNoProtection = 0;
inline constexpr int kBarNoCustomize = 1;
inline constexpr int kBarNoResize = 2;
inline constexpr int kBarNoMove = 4;
inline constexpr int kBarNoChangeVisible = 8;
inline constexpr int kBarNoChangeDock = 16;
inline constexpr int kBarNoVerticalDock = 32;
inline constexpr int kBarNoHorizontalDock = 64;

// Control types. Popups are the types 10 to 13; a split button (13) both acts when
// clicked and holds a menu.
inline constexpr int kControlButton = 1;
inline constexpr int kControlEdit = 2;
inline constexpr int kControlDropdown = 3;
inline constexpr int kControlComboBox = 4;
inline constexpr int kControlPopup = 10;
inline constexpr int kControlGraphicPopup = 11;
inline constexpr int kControlButtonPopup = 12;
inline constexpr int kControlSplitButtonPopup = 13;

// Button styles and states.
inline constexpr int kButtonAutomatic = 0;
inline constexpr int kButtonIcon = 1;
inline constexpr int kButtonCaption = 2;
inline constexpr int kButtonIconAndCaption = 3;
inline constexpr int kButtonUp = 0;
inline constexpr int kButtonDown = -1;
inline constexpr int kButtonMixed = 2;

// Ids of the built-in controls the add-in hooks.
inline constexpr int kIdCustom = 1;
inline constexpr int kIdFileNew = 18;
inline constexpr int kIdCopy = 19;
inline constexpr int kIdCut = 21;
inline constexpr int kIdPaste = 22;
inline constexpr int kIdSortAscending = 210;
inline constexpr int kIdSortDescending = 211;
inline constexpr int kIdToolbarNew = 2520;
inline constexpr int kIdPasteFormatting = 369;
inline constexpr int kIdPasteValues = 370;
inline constexpr int kIdPasteSpecial = 755;
inline constexpr int kIdProtectSheet = 893;
inline constexpr int kIdInsertWorksheet = 945;
inline constexpr int kIdSort = 928;
inline constexpr int kIdToolbarPaste = 6002;

class CommandBars;
class CommandBar;
class CommandBarControl;

// What FindControl and FindControls match; an unset criterion matches everything.
// Built by chaining: ControlCriteria().WithId(21), ControlCriteria().WithTag("x").
struct ControlCriteria {
  std::optional<int> type;
  std::optional<int> id;
  std::optional<std::string> tag;  // compared exactly
  // Only controls that are Visible inside popups that are Visible.
  bool visible_only = false;
  // CommandBar::FindControl only: also search the menus of popups on the bar.
  // CommandBars::FindControl always searches them.
  bool recursive = false;

  ControlCriteria& WithType(int value) {
    type = value;
    return *this;
  }
  ControlCriteria& WithId(int value) {
    id = value;
    return *this;
  }
  ControlCriteria& WithTag(std::string value) {
    tag = std::move(value);
    return *this;
  }
  ControlCriteria& VisibleOnly() {
    visible_only = true;
    return *this;
  }
  ControlCriteria& Recursive() {
    recursive = true;
    return *this;
  }
};

// The controls of one bar (or of one popup's menu), numbered from 1.
class CommandBarControls {
 public:
  using const_iterator = std::vector<std::shared_ptr<CommandBarControl>>::const_iterator;

  int Count() const;
  // Error 5 when no control has that number.
  std::shared_ptr<CommandBarControl> Item(int index) const;
  // The first control whose caption equals `caption` once "&" is removed from both,
  // ignoring case; error 5 when there is none.
  std::shared_ptr<CommandBarControl> Item(std::string_view caption) const;

  // Adds a control. With id 1 a custom control of `type` (button, edit, drop-down,
  // combo box or popup); with any other id the host's built-in control of that id with
  // its own type, caption and menu (`type` is then ignored). `before` is the 1-based
  // position of the new control (Count() + 1 or none appends). Error 5 for an unknown
  // built-in id, an unsupported custom type or a position out of range.
  std::shared_ptr<CommandBarControl> Add(int type = kControlButton, int id = kIdCustom,
                                         const std::string& parameter = "", std::optional<int> before = std::nullopt,
                                         bool temporary = false);

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  friend class CommandBar;
  friend class CommandBarControl;
  explicit CommandBarControls(CommandBar* owner) : owner_(owner) {}

  CommandBar* owner_;
  std::vector<std::shared_ptr<CommandBarControl>> items_;
};

class CommandBar : public std::enable_shared_from_this<CommandBar> {
 public:
  const std::string& Name() const;
  void SetName(const std::string& name);  // error 5 for a built-in bar
  bool BuiltIn() const;
  int Type() const;  // kBarTypeNormal, kBarTypeMenuBar or kBarTypePopup
  // 1-based number in CommandBars; 0 for the menu of a popup control.
  int Index() const;

  // A popup keeps position 5 and no other bar can take it (error 5).
  int Position() const;
  void SetPosition(int position);
  // A popup has no Visible of its own to set (error 5); it shows through ShowPopup.
  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  int Protection() const;
  void SetProtection(int protection);
  int Left() const;
  void SetLeft(int left);
  int Top() const;
  void SetTop(int top);
  int Width() const;
  void SetWidth(int width);
  int Height() const;
  void SetHeight(int height);
  int RowIndex() const;
  void SetRowIndex(int row_index);
  bool Temporary() const;

  CommandBarControls& Controls();
  const CommandBarControls& Controls() const;
  std::shared_ptr<CommandBarControl> FindControl(const ControlCriteria& criteria) const;

  // For the menu of a popup control: that control; otherwise none.
  std::shared_ptr<CommandBarControl> PopupControl() const;

  // Removes the bar with all its controls; error 5 for a built-in bar.
  void Delete();
  bool Deleted() const { return deleted_; }

  // Shows a popup bar at the mouse pointer: the captions of its visible, enabled
  // controls go to the PopupChooser of CommandBars; the chosen control is clicked (a
  // chosen popup opens its menu the same way). Nothing happens when the user dismisses
  // it, when the bar is disabled or has nothing to show. Error 5 for a bar that is not
  // a popup; error 1004 when no chooser is connected or it answers out of range.
  void ShowPopup();

  // Internal: bars are made by CommandBars and by popup controls.
  struct Init {
    std::string name;
    int position = kBarTop;
    int type = kBarTypeNormal;
    bool built_in = false;
    bool temporary = false;
  };
  CommandBar(std::weak_ptr<CommandBars> owner, const Init& init);

 private:
  friend class CommandBars;
  friend class CommandBarControl;
  friend class CommandBarControls;

  void CheckAlive() const;
  void MarkDeleted();
  void ShowMenu(CommandBars& bars);

  std::weak_ptr<CommandBars> owner_;
  std::weak_ptr<CommandBarControl> popup_control_;
  std::string name_;
  int position_;
  int type_;
  bool built_in_;
  bool temporary_;
  bool visible_ = false;
  bool enabled_ = true;
  int protection_ = kBarNoProtection;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 26;
  int row_index_ = 1;
  bool deleted_ = false;
  CommandBarControls controls_{this};
};

class CommandBarControl : public std::enable_shared_from_this<CommandBarControl> {
 public:
  int Id() const;  // 1 for a custom control
  int Type() const;
  bool BuiltIn() const;
  bool IsPopup() const;  // types 10 to 13: the control holds a menu
  bool Temporary() const;

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  const std::string& Tag() const;
  void SetTag(const std::string& tag);
  const std::string& Parameter() const;
  void SetParameter(const std::string& parameter);
  const std::string& OnAction() const;
  void SetOnAction(const std::string& macro);
  const std::string& TooltipText() const;
  void SetTooltipText(const std::string& text);
  const std::string& ShortcutText() const;
  void SetShortcutText(const std::string& text);
  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool BeginGroup() const;
  void SetBeginGroup(bool begin_group);
  int Style() const;
  void SetStyle(int style);
  int Width() const;
  void SetWidth(int width);
  int FaceId() const;
  void SetFaceId(int face_id);

  // Buttons only (error 438 on other types): the face bitmap and its mask, as the
  // bytes of the bitmap files, and the up, down or mixed state.
  const std::vector<std::uint8_t>& Picture() const;
  void SetPicture(std::vector<std::uint8_t> bitmap);
  const std::vector<std::uint8_t>& Mask() const;
  void SetMask(std::vector<std::uint8_t> bitmap);
  int State() const;
  void SetState(int state);

  // Edit boxes, drop-downs and combo boxes only (error 438 on other types).
  void AddItem(const std::string& text);
  int ListCount() const;
  std::string List(int index) const;  // 1-based; error 5 out of range
  const std::string& Text() const;
  void SetText(const std::string& text);

  // 1-based position among the parent's controls.
  int Index() const;
  // The bar that holds the control (for a control in a popup's menu, that menu's bar).
  std::shared_ptr<platform::CommandBar> Parent() const;
  // Popups only (error 438 otherwise): the controls of its menu, and the menu itself
  // (the host's CommandBarPopup.CommandBar).
  CommandBarControls& Controls();
  std::shared_ptr<platform::CommandBar> Menu() const;

  // Removes the control (a popup with its menu).
  void Delete();
  bool Deleted() const { return deleted_; }

  // Clicks the control as the user would: the click sinks, then (unless cancelled) the
  // OnAction macro or the built-in action. Error 1004 for a disabled control or a popup
  // that only opens a menu.
  void Execute();

  // Internal: controls are made by CommandBarControls::Add and the built-in bars.
  struct Init {
    int id = kIdCustom;
    int type = kControlButton;
    bool built_in = false;
    bool temporary = false;
    std::string caption;
    std::string parameter;
    int face_id = 0;
  };
  CommandBarControl(std::weak_ptr<CommandBars> owner, std::weak_ptr<platform::CommandBar> parent, const Init& init);

 private:
  friend class CommandBars;
  friend class platform::CommandBar;
  friend class CommandBarControls;
  friend class ClickBinding;

  void CheckAlive() const;
  void CheckButton(const char* member) const;
  void CheckList(const char* member) const;
  void MarkDeleted();

  std::weak_ptr<CommandBars> owner_;
  std::weak_ptr<platform::CommandBar> parent_;
  std::shared_ptr<platform::CommandBar> menu_;  // popups only
  int id_;
  int type_;
  bool built_in_;
  bool temporary_;
  std::string caption_;
  bool caption_follows_protection_ = false;
  std::string tag_;
  std::string parameter_;
  std::string on_action_;
  std::string tooltip_text_;
  std::string shortcut_text_;
  bool visible_ = true;
  bool enabled_ = true;
  bool begin_group_ = false;
  int style_ = kButtonAutomatic;
  int width_ = 23;
  int face_id_ = 0;
  std::vector<std::uint8_t> picture_;
  std::vector<std::uint8_t> mask_;
  int state_ = kButtonUp;
  std::vector<std::string> list_;
  std::string text_;
  bool deleted_ = false;
};

// A click handler: the clicked control and the CancelDefault flag all sinks share.
using ClickHandler = std::function<void(CommandBarControl& control, bool& cancel_default)>;

// Binds a click handler to a control, as a variable declared WithEvents does: the handler
// hears the clicks of every control with the same Id and Tag as the bound control at the
// time of the click. The binding ends when the object is reset or destroyed. Movable,
// not copyable.
class ClickBinding {
 public:
  ClickBinding() = default;
  ClickBinding(std::shared_ptr<CommandBarControl> control, ClickHandler handler);
  ClickBinding(ClickBinding&& other) noexcept = default;
  ClickBinding& operator=(ClickBinding&& other) noexcept = default;
  ~ClickBinding() = default;

  bool Bound() const { return sink_ != nullptr; }
  // The bound control, or none.
  std::shared_ptr<CommandBarControl> Control() const;
  void Reset() { sink_.reset(); }

  // Internal.
  struct Sink {
    std::shared_ptr<CommandBarControl> control;
    ClickHandler handler;
  };

 private:
  std::shared_ptr<Sink> sink_;
};

class CommandBars : public std::enable_shared_from_this<CommandBars> {
 public:
  // The host's bars with their built-in controls. `host` must outlive the bars.
  static std::shared_ptr<CommandBars> Create(OfficeHost& host);

  int Count() const;
  // 1-based; a number that names no bar gives none, without error.
  std::shared_ptr<CommandBar> Item(int index) const;
  // By name ignoring case; error 5 when there is none.
  std::shared_ptr<CommandBar> Item(std::string_view name) const;

  // A new bar: invisible, enabled, unprotected. An empty name gives "Custom n". Error 5
  // when a bar of that name exists or the position is not 0 to 6. A menu bar becomes
  // the active menu bar.
  std::shared_ptr<CommandBar> Add(const std::string& name = "", int position = kBarTop, bool menu_bar = false,
                                  bool temporary = false);

  // The first control, bar by bar and depth first through every popup, that matches;
  // none when nothing does.
  std::shared_ptr<CommandBarControl> FindControl(const ControlCriteria& criteria) const;
  std::vector<std::shared_ptr<CommandBarControl>> FindControls(const ControlCriteria& criteria) const;

  std::shared_ptr<CommandBar> ActiveMenuBar() const;

  bool DisplayTooltips() const { return display_tooltips_; }
  void SetDisplayTooltips(bool on) { display_tooltips_ = on; }
  bool DisplayKeysInTooltips() const { return display_keys_in_tooltips_; }
  void SetDisplayKeysInTooltips(bool on) { display_keys_in_tooltips_ = on; }

  // How popups are shown; none until the application connects the UI driver.
  void SetPopupChooser(PopupChooser* chooser) { chooser_ = chooser; }

  using const_iterator = std::vector<std::shared_ptr<CommandBar>>::const_iterator;
  const_iterator begin() const { return bars_.begin(); }
  const_iterator end() const { return bars_.end(); }

  // Internal: use Create.
  explicit CommandBars(OfficeHost& host) : host_(&host) {}

 private:
  friend class CommandBar;
  friend class CommandBarControl;
  friend class CommandBarControls;
  friend class ClickBinding;

  void Click(CommandBarControl& control);
  void AddBuiltInBars();

  OfficeHost* host_;
  PopupChooser* chooser_ = nullptr;
  std::vector<std::shared_ptr<CommandBar>> bars_;
  std::weak_ptr<CommandBar> active_menu_bar_;
  std::vector<std::weak_ptr<ClickBinding::Sink>> sinks_;
  bool display_tooltips_ = true;
  bool display_keys_in_tooltips_ = false;
  int custom_names_ = 0;
};

}  // namespace platform
