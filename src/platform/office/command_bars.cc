/*
 * Implements the host's command-bar object model. CommandBars owns the bars in order, each
 * CommandBar owns a CommandBarControls list, and each popup-type control owns a CommandBar as its
 * menu, which points back at the control. Bars and controls reach their owners by weak pointers,
 * so a released CommandBars makes them answer 0 or throw rather than keeping it alive. Deleting a
 * bar or control unlinks it from its parent and marks it and everything under it deleted, after
 * which the members of those objects throw through CheckAlive. A click, from Execute or from a
 * chosen popup entry, reaches CommandBars::Click, which runs the bound ClickBinding handlers and
 * then the OnAction macro or the built-in command.
 */
#include "platform/office/command_bars.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "platform/office/builtin_controls.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

// Raises the host's invalid-argument error. Being [[noreturn]] lets callers such as Item(caption)
// end after it without a return.
[[noreturn]] void InvalidArgument(const std::string& detail) {
  throw HostError(kOfficeErrInvalidArgument, "Invalid procedure call or argument: " + detail);
}

// A caption as the host compares it in Controls(caption): without accelerator marks,
// in one letter case.
std::string CaptionKey(std::string_view caption) {
  // "Cu&t", "CUT" and "cut" all give the key "cut".
  std::string key;
  for (char c : caption) {
    if (c != '&') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return key;
}

// Sizes must match before any byte is compared, so "Cell" never equals "Cells". Used for bar
// names, where an & still counts, unlike control captions.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Relies on the popup types forming one numbered block from kControlPopup to
// kControlSplitButtonPopup; any type numbered between them counts as a popup.
bool IsPopupType(int type) { return type >= kControlPopup && type <= kControlSplitButtonPopup; }

bool IsListType(int type) { return type == kControlEdit || type == kControlDropdown || type == kControlComboBox; }

// Each criterion is optional and an unset one matches anything, so empty criteria match the first
// control searched. visible_only rejects hidden controls here and, in Search, also keeps the walk
// out of hidden popups' menus.
bool Matches(const CommandBarControl& control, const ControlCriteria& criteria) {
  return (!criteria.type || control.Type() == *criteria.type) && (!criteria.id || control.Id() == *criteria.id) &&
         (!criteria.tag || control.Tag() == *criteria.tag) && (!criteria.visible_only || control.Visible());
}

// Depth first through the bar's controls and, when `recursive`, the menus of its
// popups; stops at the first match unless `all` collects every match.
void Search(const CommandBar& bar, const ControlCriteria& criteria, bool recursive, bool all,
            std::vector<std::shared_ptr<CommandBarControl>>& found) {
  // A control is tested before its menu, so a matching popup is found ahead of its items. With
  // `all` false the first push ends this level, and the check after the recursive call carries the
  // stop up through each enclosing level.
  for (const auto& control : bar.Controls()) {
    if (Matches(*control, criteria)) {
      found.push_back(control);
      if (!all) return;
    }
    if (recursive && control->IsPopup() && (!criteria.visible_only || control->Visible())) {
      Search(*control->Menu(), criteria, recursive, all, found);
      if (!all && !found.empty()) return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------
// CommandBarControls

int CommandBarControls::Count() const {
  // Each collection member first checks the owning bar, so the list of a deleted bar throws
  // instead of reporting its old items.
  owner_->CheckAlive();
  return static_cast<int>(items_.size());
}

std::shared_ptr<CommandBarControl> CommandBarControls::Item(int index) const {
  owner_->CheckAlive();
  // 1-based as in the host: 1 maps to items_[0], while 0 and Count()+1 are invalid arguments.
  if (index < 1 || index > static_cast<int>(items_.size())) {
    InvalidArgument(fmt::format("the bar \"{}\" has no control number {}", owner_->name_, index));
  }
  return items_[index - 1];
}

std::shared_ptr<CommandBarControl> CommandBarControls::Item(std::string_view caption) const {
  owner_->CheckAlive();
  // Both sides go through CaptionKey, so "copy" finds "&Copy" and the first match in bar order
  // wins. A caption that follows protection is compared in its current form.
  const std::string key = CaptionKey(caption);
  for (const auto& control : items_) {
    if (CaptionKey(control->Caption()) == key) return control;
  }
  InvalidArgument(fmt::format("the bar \"{}\" has no control \"{}\"", owner_->name_, caption));
}

std::shared_ptr<CommandBarControl> CommandBarControls::Add(int type, int id, const std::string& parameter,
                                                           std::optional<int> before, bool temporary) {
  owner_->CheckAlive();
  const int count = static_cast<int>(items_.size());
  // `before` may run from 1 to Count()+1, and Count()+1 appends just as leaving it out does. On a
  // bar with 3 controls, before 4 appends and before 5 throws.
  if (before && (*before < 1 || *before > count + 1)) {
    InvalidArgument(fmt::format("Before {} is not a position on \"{}\" (1 to {})", *before, owner_->name_, count + 1));
  }
  CommandBarControl::Init init;
  init.temporary = temporary;
  init.parameter = parameter;
  const BuiltInControl* built_in = nullptr;
  // A custom control takes the caller's type, limited to button, edit, dropdown, combo box and
  // popup. A built-in id ignores `type` and copies type and caption from the table, and an unknown
  // id throws.
  if (id == kIdCustom) {
    if (type != kControlButton && type != kControlEdit && type != kControlDropdown && type != kControlComboBox &&
        type != kControlPopup) {
      InvalidArgument(fmt::format("a custom control cannot have type {}", type));
    }
    init.type = type;
  } else {
    built_in = FindBuiltInControl(id);
    if (built_in == nullptr) InvalidArgument(fmt::format("there is no built-in control {}", id));
    init.id = id;
    init.type = built_in->type;
    init.built_in = true;
    init.caption = std::string(built_in->caption);
    // A popup gets face 0; any other built-in uses its id as its face id.
    init.face_id = IsPopupType(built_in->type) ? 0 : id;
  }
  // weak_from_this needs the bar to be owned by a shared_ptr already. The bars made in this file
  // are all built with make_shared before any control is added to them.
  auto control = std::make_shared<CommandBarControl>(owner_->owner_, owner_->weak_from_this(), init);
  // The menu is a popup bar named after the control's caption and inherits built_in, so a built-in
  // menu cannot be renamed or deleted. Its back-pointer lets CommandBar::Delete on a custom menu
  // remove the control instead.
  if (IsPopupType(init.type)) {
    CommandBar::Init menu;
    menu.name = init.caption;
    menu.position = kBarPopup;
    menu.type = kBarTypePopup;
    menu.built_in = init.built_in;
    menu.temporary = temporary;
    control->menu_ = std::make_shared<CommandBar>(owner_->owner_, menu);
    control->menu_->popup_control_ = control;
    if (built_in != nullptr) {
      // Items are added by their built-in ids, so a nested popup such as Clear (30021) builds its
      // own menu through this same method. The button type passed here is ignored for them.
      for (int item : built_in->items) control->menu_->Controls().Add(kControlButton, item);
    }
  }
  // Inserted at index before-1, shifting later controls down: before 1 makes it the first control.
  const int at = before ? *before - 1 : count;
  items_.insert(items_.begin() + at, control);
  return control;
}

// ---------------------------------------------------------------------------------
// CommandBar

CommandBar::CommandBar(std::weak_ptr<CommandBars> owner, const Init& init)
    : owner_(std::move(owner)),
      name_(init.name),
      position_(init.position),
      type_(init.type),
      built_in_(init.built_in),
      temporary_(init.temporary) {}

// Guard at the top of each public bar member. deleted_ is set only by MarkDeleted and never
// cleared.
void CommandBar::CheckAlive() const {
  if (deleted_) {
    throw HostError(kErrObjectModel, fmt::format("The command bar \"{}\" has been deleted", name_));
  }
}

// Marks the whole subtree: each control, and through CommandBarControl::MarkDeleted each popup's
// menu with its controls. controls_ is not emptied, so handles held elsewhere still reach those
// objects but fail their checks.
void CommandBar::MarkDeleted() {
  deleted_ = true;
  for (const auto& control : controls_.items_) control->MarkDeleted();
}

const std::string& CommandBar::Name() const {
  CheckAlive();
  return name_;
}

void CommandBar::SetName(const std::string& name) {
  CheckAlive();
  if (built_in_) InvalidArgument(fmt::format("the built-in bar \"{}\" cannot be renamed", name_));
  name_ = name;
}

bool CommandBar::BuiltIn() const {
  CheckAlive();
  return built_in_;
}

int CommandBar::Type() const {
  CheckAlive();
  return type_;
}

// Finds the bar by identity and returns its 1-based index. It returns 0 when the CommandBars is
// released or the bar is not in its list, as for a popup's menu, which Add never puts in bars_.
int CommandBar::Index() const {
  CheckAlive();
  auto bars = owner_.lock();
  if (!bars) return 0;
  for (size_t i = 0; i < bars->bars_.size(); ++i) {
    if (bars->bars_[i].get() == this) return static_cast<int>(i) + 1;
  }
  return 0;
}

int CommandBar::Position() const {
  CheckAlive();
  return position_;
}

void CommandBar::SetPosition(int position) {
  CheckAlive();
  // A bar may move between docked sides but never into or out of kBarPopup, since a popup is shown
  // through ShowPopup rather than Visible.
  if (position < kBarLeft || position > kBarMenuBar) {
    InvalidArgument(fmt::format("{} is not a bar position", position));
  }
  if ((position_ == kBarPopup) != (position == kBarPopup)) {
    InvalidArgument(fmt::format("the bar \"{}\" cannot change between popup and docked", name_));
  }
  position_ = position;
}

bool CommandBar::Visible() const {
  CheckAlive();
  return visible_;
}

void CommandBar::SetVisible(bool visible) {
  CheckAlive();
  if (position_ == kBarPopup) {
    InvalidArgument(fmt::format("the popup \"{}\" is shown with ShowPopup", name_));
  }
  visible_ = visible;
}

bool CommandBar::Enabled() const {
  CheckAlive();
  return enabled_;
}

void CommandBar::SetEnabled(bool enabled) {
  CheckAlive();
  enabled_ = enabled;
}

int CommandBar::Protection() const {
  CheckAlive();
  return protection_;
}

void CommandBar::SetProtection(int protection) {
  CheckAlive();
  if (protection < 0 || protection > 127) {
    InvalidArgument(fmt::format("{} is not a bar protection", protection));
  }
  protection_ = protection;
}

int CommandBar::Left() const {
  CheckAlive();
  return left_;
}
void CommandBar::SetLeft(int left) {
  CheckAlive();
  left_ = left;
}
int CommandBar::Top() const {
  CheckAlive();
  return top_;
}
void CommandBar::SetTop(int top) {
  CheckAlive();
  top_ = top;
}
int CommandBar::Width() const {
  CheckAlive();
  return width_;
}
void CommandBar::SetWidth(int width) {
  CheckAlive();
  width_ = width;
}
int CommandBar::Height() const {
  CheckAlive();
  return height_;
}
void CommandBar::SetHeight(int height) {
  CheckAlive();
  height_ = height;
}
int CommandBar::RowIndex() const {
  CheckAlive();
  return row_index_;
}
void CommandBar::SetRowIndex(int row_index) {
  CheckAlive();
  row_index_ = row_index;
}
bool CommandBar::Temporary() const {
  CheckAlive();
  return temporary_;
}

CommandBarControls& CommandBar::Controls() {
  CheckAlive();
  return controls_;
}

const CommandBarControls& CommandBar::Controls() const {
  CheckAlive();
  return controls_;
}

// Searches this bar only, and the criteria's recursive flag decides whether popup menus are
// entered, unlike CommandBars::FindControl, which always recurses.
std::shared_ptr<CommandBarControl> CommandBar::FindControl(const ControlCriteria& criteria) const {
  CheckAlive();
  std::vector<std::shared_ptr<CommandBarControl>> found;
  Search(*this, criteria, criteria.recursive, false, found);
  return found.empty() ? nullptr : found.front();
}

std::shared_ptr<CommandBarControl> CommandBar::PopupControl() const {
  CheckAlive();
  return popup_control_.lock();
}

void CommandBar::Delete() {
  CheckAlive();
  if (built_in_) InvalidArgument(fmt::format("the built-in bar \"{}\" cannot be deleted", name_));
  // A menu is deleted by deleting its popup control, which unlinks the control and marks the menu
  // through it. The early return skips the bars_ erase, as menus are not listed there.
  if (auto popup = popup_control_.lock()) {
    popup->Delete();
    return;
  }
  // Unlinks from CommandBars first; when it has been released, only the marking happens.
  if (auto bars = owner_.lock()) {
    std::erase_if(bars->bars_, [this](const auto& bar) { return bar.get() == this; });
  }
  MarkDeleted();
}

// Checks in order: deleted, not a popup, CommandBars released, no chooser connected. Only then
// does ShowMenu ask the chooser.
void CommandBar::ShowPopup() {
  CheckAlive();
  if (position_ != kBarPopup) InvalidArgument(fmt::format("\"{}\" is not a popup bar", name_));
  auto bars = owner_.lock();
  if (!bars) throw HostError(kErrObjectModel, "The command bars have been released");
  if (bars->chooser_ == nullptr) {
    throw HostError(kErrObjectModel, fmt::format("Cannot show the popup \"{}\": no popup chooser is connected", name_));
  }
  ShowMenu(*bars);
}

// Asks the chooser once per menu level. Visible enabled controls become the numbered entries,
// visible disabled ones are passed apart by caption, and hidden ones are left out. A disabled
// menu, or one with no visible enabled control, returns without asking.
void CommandBar::ShowMenu(CommandBars& bars) {
  if (!enabled_) return;
  std::vector<std::shared_ptr<CommandBarControl>> entries;
  std::vector<std::string> captions;
  std::vector<std::string> disabled;
  for (const auto& control : controls_.items_) {
    if (control->Visible() && control->Enabled()) {
      entries.push_back(control);
      captions.push_back(control->Caption());
    } else if (control->Visible()) {
      disabled.push_back(control->Caption());
    }
  }
  if (entries.empty()) return;
  // The answer indexes `entries` from 0, and -1 means nothing was chosen. With Cut, Copy and a
  // disabled Paste, the chooser is shown two entries, so 0 and 1 are valid and 2 throws.
  const int choice = bars.chooser_->Choose(name_, captions, disabled);
  if (choice == -1) return;
  if (choice < 0 || choice >= static_cast<int>(entries.size())) {
    throw HostError(kErrObjectModel, fmt::format("The popup \"{}\" has {} entries; the chooser answered {}", name_,
                                                 entries.size(), choice));
  }
  const auto& chosen = entries[choice];
  // A split button acts itself; the other popups open their menu.
  if (chosen->IsPopup() && chosen->Type() != kControlSplitButtonPopup) {
    chosen->menu_->ShowMenu(bars);
  } else {
    chosen->Execute();
  }
}

// ---------------------------------------------------------------------------------
// CommandBarControl

CommandBarControl::CommandBarControl(std::weak_ptr<CommandBars> owner, std::weak_ptr<platform::CommandBar> parent,
                                     const Init& init)
    : owner_(std::move(owner)),
      parent_(std::move(parent)),
      id_(init.id),
      type_(init.type),
      built_in_(init.built_in),
      temporary_(init.temporary),
      caption_(init.caption),
      caption_follows_protection_(init.id == kIdProtectSheet),
      parameter_(init.parameter),
      face_id_(init.face_id) {
  // Only a custom button gets the default caption "Custom"; other custom types keep the caption
  // Init carried. The Protect Sheet id (kIdProtectSheet) starts with its caption following
  // protection.
  if (type_ == kControlButton && id_ == kIdCustom) caption_ = "Custom";
}

void CommandBarControl::CheckAlive() const {
  if (deleted_) {
    throw HostError(kErrObjectModel, fmt::format("The command bar control \"{}\" has been deleted", caption_));
  }
}

// Picture, Mask and State exist only for plain buttons. Any other type, popups included, raises
// the no-such-member error naming the member.
void CommandBarControl::CheckButton(const char* member) const {
  CheckAlive();
  if (type_ != kControlButton) {
    throw HostError(kOfficeErrNoSuchMember, fmt::format("Object doesn't support this property or method: {} of the "
                                                        "control \"{}\" of type {}",
                                                        member, caption_, type_));
  }
}

// The list members exist only for edit, dropdown and combo box controls.
void CommandBarControl::CheckList(const char* member) const {
  CheckAlive();
  if (!IsListType(type_)) {
    throw HostError(kOfficeErrNoSuchMember, fmt::format("Object doesn't support this property or method: {} of the "
                                                        "control \"{}\" of type {}",
                                                        member, caption_, type_));
  }
}

// Recurses through the menu, which marks its own controls, so deleting a popup marks its whole
// submenu tree.
void CommandBarControl::MarkDeleted() {
  deleted_ = true;
  if (menu_) menu_->MarkDeleted();
}

int CommandBarControl::Id() const {
  CheckAlive();
  return id_;
}
int CommandBarControl::Type() const {
  CheckAlive();
  return type_;
}
bool CommandBarControl::BuiltIn() const {
  CheckAlive();
  return built_in_;
}
bool CommandBarControl::IsPopup() const {
  CheckAlive();
  return IsPopupType(type_);
}
bool CommandBarControl::Temporary() const {
  CheckAlive();
  return temporary_;
}

// The Protect Sheet control reports the caption for the active sheet's state at each read, until
// SetCaption sets a fixed one. With the CommandBars released it reports the Protect caption.
std::string CommandBarControl::Caption() const {
  CheckAlive();
  if (caption_follows_protection_) {
    auto bars = owner_.lock();
    const bool is_protected = bars && bars->host_->ActiveSheetProtected();
    return std::string(is_protected ? kUnprotectSheetCaption : kProtectSheetCaption);
  }
  return caption_;
}

void CommandBarControl::SetCaption(const std::string& caption) {
  CheckAlive();
  caption_ = caption;
  caption_follows_protection_ = false;
}

const std::string& CommandBarControl::Tag() const {
  CheckAlive();
  return tag_;
}
void CommandBarControl::SetTag(const std::string& tag) {
  CheckAlive();
  tag_ = tag;
}
const std::string& CommandBarControl::Parameter() const {
  CheckAlive();
  return parameter_;
}
void CommandBarControl::SetParameter(const std::string& parameter) {
  CheckAlive();
  parameter_ = parameter;
}
const std::string& CommandBarControl::OnAction() const {
  CheckAlive();
  return on_action_;
}
void CommandBarControl::SetOnAction(const std::string& macro) {
  CheckAlive();
  on_action_ = macro;
}
const std::string& CommandBarControl::TooltipText() const {
  CheckAlive();
  return tooltip_text_;
}
void CommandBarControl::SetTooltipText(const std::string& text) {
  CheckAlive();
  tooltip_text_ = text;
}
const std::string& CommandBarControl::ShortcutText() const {
  CheckAlive();
  return shortcut_text_;
}
void CommandBarControl::SetShortcutText(const std::string& text) {
  CheckAlive();
  shortcut_text_ = text;
}
bool CommandBarControl::Visible() const {
  CheckAlive();
  return visible_;
}
void CommandBarControl::SetVisible(bool visible) {
  CheckAlive();
  visible_ = visible;
}
bool CommandBarControl::Enabled() const {
  CheckAlive();
  return enabled_;
}
void CommandBarControl::SetEnabled(bool enabled) {
  CheckAlive();
  enabled_ = enabled;
}
bool CommandBarControl::BeginGroup() const {
  CheckAlive();
  return begin_group_;
}
void CommandBarControl::SetBeginGroup(bool begin_group) {
  CheckAlive();
  begin_group_ = begin_group;
}
int CommandBarControl::Style() const {
  CheckAlive();
  return style_;
}
void CommandBarControl::SetStyle(int style) {
  CheckAlive();
  style_ = style;
}
int CommandBarControl::Width() const {
  CheckAlive();
  return width_;
}
void CommandBarControl::SetWidth(int width) {
  CheckAlive();
  width_ = width;
}
int CommandBarControl::FaceId() const {
  CheckAlive();
  return face_id_;
}
void CommandBarControl::SetFaceId(int face_id) {
  CheckAlive();
  face_id_ = face_id;
}

const std::vector<std::uint8_t>& CommandBarControl::Picture() const {
  CheckButton("Picture");
  return picture_;
}
void CommandBarControl::SetPicture(std::vector<std::uint8_t> bitmap) {
  CheckButton("Picture");
  picture_ = std::move(bitmap);
}
const std::vector<std::uint8_t>& CommandBarControl::Mask() const {
  CheckButton("Mask");
  return mask_;
}
void CommandBarControl::SetMask(std::vector<std::uint8_t> bitmap) {
  CheckButton("Mask");
  mask_ = std::move(bitmap);
}
int CommandBarControl::State() const {
  CheckButton("State");
  return state_;
}
void CommandBarControl::SetState(int state) {
  CheckButton("State");
  if (state != kButtonUp && state != kButtonDown && state != kButtonMixed) {
    InvalidArgument(fmt::format("{} is not a button state", state));
  }
  state_ = state;
}

void CommandBarControl::AddItem(const std::string& text) {
  CheckList("AddItem");
  list_.push_back(text);
}
int CommandBarControl::ListCount() const {
  CheckList("ListCount");
  return static_cast<int>(list_.size());
}
// 1-based like the other indexed members: 1 maps to list_[0].
std::string CommandBarControl::List(int index) const {
  CheckList("List");
  if (index < 1 || index > static_cast<int>(list_.size())) {
    InvalidArgument(fmt::format("the list of \"{}\" has no item {}", caption_, index));
  }
  return list_[index - 1];
}
const std::string& CommandBarControl::Text() const {
  CheckList("Text");
  return text_;
}
void CommandBarControl::SetText(const std::string& text) {
  CheckList("Text");
  text_ = text;
}

// 1-based position in the parent bar, found by identity. It is 0 when the parent bar is released
// or no longer lists the control.
int CommandBarControl::Index() const {
  CheckAlive();
  auto parent = parent_.lock();
  if (!parent) return 0;
  const auto& items = parent->controls_.items_;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].get() == this) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::shared_ptr<platform::CommandBar> CommandBarControl::Parent() const {
  CheckAlive();
  return parent_.lock();
}

// Only popups own a menu, and this returns the menu's list directly.
CommandBarControls& CommandBarControl::Controls() {
  CheckAlive();
  if (!menu_) {
    throw HostError(kOfficeErrNoSuchMember, fmt::format("Object doesn't support this property or method: Controls of "
                                                        "the control \"{}\", which is not a popup",
                                                        caption_));
  }
  return menu_->controls_;
}

std::shared_ptr<platform::CommandBar> CommandBarControl::Menu() const {
  CheckAlive();
  if (!menu_) {
    throw HostError(kOfficeErrNoSuchMember, fmt::format("Object doesn't support this property or method: CommandBar "
                                                        "of the control \"{}\", which is not a popup",
                                                        caption_));
  }
  return menu_;
}

// Unlinks from the parent by identity, then marks this control and its menu. A control whose
// parent is gone is only marked.
void CommandBarControl::Delete() {
  CheckAlive();
  if (auto parent = parent_.lock()) {
    std::erase_if(parent->controls_.items_, [this](const auto& control) { return control.get() == this; });
  }
  MarkDeleted();
}

// Disabled controls and popups that only open a menu cannot execute; a split button can, as it
// acts itself. The click is handed to CommandBars, which must still be alive.
void CommandBarControl::Execute() {
  CheckAlive();
  if (!enabled_) {
    throw HostError(kErrObjectModel, fmt::format("Method 'Execute' failed: the control \"{}\" is disabled", caption_));
  }
  if (IsPopupType(type_) && type_ != kControlSplitButtonPopup) {
    throw HostError(kErrObjectModel, fmt::format("Method 'Execute' failed: \"{}\" only opens a menu", caption_));
  }
  auto bars = owner_.lock();
  if (!bars) throw HostError(kErrObjectModel, "The command bars have been released");
  bars->Click(*this);
}

// ---------------------------------------------------------------------------------
// ClickBinding

ClickBinding::ClickBinding(std::shared_ptr<CommandBarControl> control, ClickHandler handler) {
  // CommandBars keeps only a weak pointer to the sink, so the sink lives as long as this binding
  // holds it, and Click prunes it once it expires.
  if (!control) throw HostError(kErrObjectRequired, "Object required: no control to bind");
  auto bars = control->owner_.lock();
  if (!bars) throw HostError(kErrObjectModel, "The command bars have been released");
  sink_ = std::make_shared<Sink>(Sink{std::move(control), std::move(handler)});
  bars->sinks_.push_back(sink_);
}

std::shared_ptr<CommandBarControl> ClickBinding::Control() const { return sink_ ? sink_->control : nullptr; }

// ---------------------------------------------------------------------------------
// CommandBars

std::shared_ptr<CommandBars> CommandBars::Create(OfficeHost& host) {
  // Bars must be made through Create. AddBuiltInBars calls weak_from_this, which yields an empty
  // pointer unless the object is already owned by a shared_ptr, and each bar and control would
  // then see a released owner.
  auto bars = std::make_shared<CommandBars>(host);
  bars->AddBuiltInBars();
  return bars;
}

void CommandBars::AddBuiltInBars() {
  // Builds the bars in table order, so Item(1) is Worksheet Menu Bar. Controls are added by id as
  // buttons, and Add gives each one its table type, building menus for the popups.
  for (const BuiltInBar& def : BuiltInBars()) {
    CommandBar::Init init;
    init.name = std::string(def.name);
    init.position = def.position;
    init.type = def.type;
    init.built_in = true;
    auto bar = std::make_shared<CommandBar>(weak_from_this(), init);
    bar->visible_ = def.visible;
    bar->row_index_ = def.row_index;
    bars_.push_back(bar);
    for (int id : def.controls) bar->Controls().Add(kControlButton, id);
    // Only the first menu-bar row becomes active; later ones leave it as it is.
    if (def.type == kBarTypeMenuBar && !active_menu_bar_.lock()) active_menu_bar_ = bar;
  }
}

int CommandBars::Count() const { return static_cast<int>(bars_.size()); }

std::shared_ptr<CommandBar> CommandBars::Item(int index) const {
  // Unlike Item(name), an index outside 1..Count() gives null rather than an error.
  if (index < 1 || index > static_cast<int>(bars_.size())) return nullptr;
  return bars_[index - 1];
}

// Case-insensitive match on the name, first bar in order wins; a missing name throws.
std::shared_ptr<CommandBar> CommandBars::Item(std::string_view name) const {
  for (const auto& bar : bars_) {
    if (EqualsIgnoringCase(bar->name_, name)) return bar;
  }
  InvalidArgument(fmt::format("there is no command bar \"{}\"", name));
}

std::shared_ptr<CommandBar> CommandBars::Add(const std::string& name, int position, bool menu_bar, bool temporary) {
  if (position < kBarLeft || position > kBarMenuBar) {
    InvalidArgument(fmt::format("{} is not a bar position", position));
  }
  std::string bar_name = name;
  // An empty name gets the next "Custom N" not already used in any case. custom_names_ only grows,
  // so after Custom 1 is deleted the next is still Custom 2. A given name that matches an existing
  // bar in any case throws.
  if (bar_name.empty()) {
    do {
      bar_name = fmt::format("Custom {}", ++custom_names_);
    } while (std::any_of(bars_.begin(), bars_.end(),
                         [&](const auto& bar) { return EqualsIgnoringCase(bar->name_, bar_name); }));
  } else if (std::any_of(bars_.begin(), bars_.end(),
                         [&](const auto& bar) { return EqualsIgnoringCase(bar->name_, bar_name); })) {
    InvalidArgument(fmt::format("a command bar named \"{}\" exists already", bar_name));
  }
  CommandBar::Init init;
  init.name = bar_name;
  init.position = position;
  // The popup position forces the popup type whatever menu_bar says; otherwise menu_bar picks
  // between menu bar and normal.
  init.type = position == kBarPopup ? kBarTypePopup : menu_bar ? kBarTypeMenuBar : kBarTypeNormal;
  init.temporary = temporary;
  auto bar = std::make_shared<CommandBar>(weak_from_this(), init);
  // A new docked bar takes a row of its own after the bars docked on that side.
  int row = 0;
  for (const auto& other : bars_) {
    if (other->position_ == position) row = std::max(row, other->row_index_);
  }
  bar->row_index_ = row + 1;
  bars_.push_back(bar);
  // A new menu bar becomes the active one at once, replacing the previous.
  if (init.type == kBarTypeMenuBar) active_menu_bar_ = bar;
  return bar;
}

// Bars are searched in order, each fully and recursively before the next, so the first bar holding
// a match supplies it.
std::shared_ptr<CommandBarControl> CommandBars::FindControl(const ControlCriteria& criteria) const {
  std::vector<std::shared_ptr<CommandBarControl>> found;
  for (const auto& bar : bars_) {
    Search(*bar, criteria, true, false, found);
    if (!found.empty()) return found.front();
  }
  return nullptr;
}

// Collects every match in every bar, each popup ahead of the items of its menu.
std::vector<std::shared_ptr<CommandBarControl>> CommandBars::FindControls(const ControlCriteria& criteria) const {
  std::vector<std::shared_ptr<CommandBarControl>> found;
  for (const auto& bar : bars_) Search(*bar, criteria, true, true, found);
  return found;
}

// Falls back to the first bar when the active menu bar was released or deleted, and gives null
// when there are no bars.
std::shared_ptr<CommandBar> CommandBars::ActiveMenuBar() const {
  auto bar = active_menu_bar_.lock();
  if (bar && !bar->deleted_) return bar;
  return bars_.empty() ? nullptr : bars_.front();
}

void CommandBars::Click(CommandBarControl& control) {
  // Expired sinks belong to bindings already destroyed, so they are pruned before matching.
  std::erase_if(sinks_, [](const auto& sink) { return sink.expired(); });
  // Taken before any handler runs: a handler that binds or unbinds changes the next
  // click, not this one.
  std::vector<std::shared_ptr<ClickBinding::Sink>> listeners;
  for (const auto& weak : sinks_) {
    auto sink = weak.lock();
    // Matching is by id and tag, not by object. A handler bound to Copy on one bar also fires for
    // Copy clicked on any other bar with the same tag.
    if (sink && sink->control->id_ == control.id_ && sink->control->tag_ == control.tag_) {
      listeners.push_back(sink);
    }
  }
  bool cancel_default = false;
  // The handlers share one cancel flag. Once any handler sets it, the default action is skipped,
  // and later handlers still run and see it set.
  for (const auto& sink : listeners) sink->handler(control, cancel_default);
  // A handler may have deleted the clicked control, and then nothing further runs.
  if (cancel_default || control.deleted_) return;
  // OnAction takes precedence over the built-in action. A custom control without OnAction does
  // nothing more after its handlers.
  if (!control.on_action_.empty()) {
    host_->RunMacro(control.on_action_);
  } else if (control.built_in_) {
    host_->RunBuiltIn(control.id_);
  }
}

}  // namespace platform
