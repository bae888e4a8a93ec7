#include "addin_shim.h"

#include <fmt/core.h>

#include "platform/values/conversions.h"
#include "platform/values/host_error.h"

namespace velmora_app {
namespace {

using platform::HostError;
using platform::Range;
using platform::RibbonAnswer;
using platform::RibbonControl;
using platform::Variant;
using platform::Worksheet;

constexpr int kErrObjectVariableNotSet = 91;

}  // namespace

AddinShim::AddinShim(platform::Application& app, std::shared_ptr<platform::Workbook> addin, EntryFactory make_entry)
    : app_(app), addin_(std::move(addin)), make_entry_(std::move(make_entry)) {
  RegisterMacros();
  RegisterCallbacks();
  app_.AddEventSink(this);
}

AddinShim::~AddinShim() { app_.RemoveEventSink(this); }

std::string AddinShim::QualifiedMacro(const std::string& macro) const {
  return platform::QualifiedMacroName(addin_->Name(), macro);
}

void AddinShim::Open(const std::string& customui_xml) {
  app_.LoadAddin(addin_);
  app_.Run(QualifiedMacro("AutoOpen"));
  if (!customui_xml.empty()) app_.LoadRibbon(customui_xml, callbacks_);
}

void AddinShim::Close() { app_.Run(QualifiedMacro("AutoClose")); }

AddinEntry& AddinShim::RequireEntry() const {
  if (!entry_) throw HostError(kErrObjectVariableNotSet, "Object variable or With block variable not set");
  return *entry_;
}

void AddinShim::RegisterMacros() {
  auto macro = [this](const char* name, std::function<void(const std::vector<Variant>&)> body) {
    app_.RegisterMacro(*addin_, name, [body = std::move(body)](const std::vector<Variant>& args) {
      body(args);
      return Variant();
    });
  };
  macro("AutoOpen", [this](const std::vector<Variant>&) {
    entry_ = make_entry_();
    entry_->AutoOpen(app_, addin_);
  });
  macro("AutoClose", [this](const std::vector<Variant>&) {
    if (!entry_) return;
    // Closing must not be stopped by the entry: each call's failure is dropped, as the
    // workbook's handler does with On Error Resume Next.
    try {
      entry_->AutoClose();
    } catch (const std::exception&) {
    }
    try {
      entry_->ShutDown();
    } catch (const std::exception&) {
    }
    entry_.reset();
  });
  macro("AccountsUndo", [this](const std::vector<Variant>&) { RequireEntry().AccountsUndo(); });
  macro("AccountsDoCut", [this](const std::vector<Variant>&) { RequireEntry().AccountsCut(); });
  macro("AccountsDoCopy", [this](const std::vector<Variant>&) { RequireEntry().AccountsCopy(); });
  macro("AccountsDoPaste", [this](const std::vector<Variant>&) { RequireEntry().AccountsPaste(); });
  macro("AccountsDoEnter", [this](const std::vector<Variant>&) { RequireEntry().AccountsEnter(); });
  // The caller names its workbook: a Variant cannot hold a workbook in the host model.
  macro("ReCheckActiveBook", [this](const std::vector<Variant>& args) {
    if (args.size() != 1) throw HostError(449, "Argument not optional");
    auto book = app_.FindWorkbook(platform::CStr(args[0]));
    if (!book) throw HostError(platform::kErrSubscriptOutOfRange, "Subscript out of range");
    RequireEntry().ReCheckActiveBook(book);
  });
}

void AddinShim::RegisterCallbacks() {
  callbacks_.SetOnLoad("RibbonOnLoad", [this](const std::shared_ptr<platform::RibbonUI>& ribbon) {
    RequireEntry().RibbonOnLoad(ribbon);
  });
  auto value_getter = [this](void (AddinEntry::*method)(const RibbonControl&, Variant&)) {
    return [this, method](const RibbonControl& control, RibbonAnswer& returned) {
      (RequireEntry().*method)(control, returned.value);
    };
  };
  callbacks_.SetGetter("RibbonGetMenuEnabled", value_getter(&AddinEntry::RibbonGetMenuEnabled));
  callbacks_.SetGetter("RibbonGetMenuLabel", value_getter(&AddinEntry::RibbonGetMenuLabel));
  callbacks_.SetGetter("RibbonGetMenuContent", value_getter(&AddinEntry::RibbonGetMenuContent));
  callbacks_.SetGetter("RibbonGetMenuImage", [this](const RibbonControl& control, RibbonAnswer& returned) {
    RequireEntry().RibbonGetMenuImage(control, returned);
  });
  callbacks_.SetAction("rxButtonClicked",
                       [this](const RibbonControl& control) { RequireEntry().RibbonVelmoraButtonClicked(control); });
  callbacks_.SetCommand("RibbonCommandClicked", [this](const RibbonControl& control, bool& cancel_default) {
    Variant cancel(cancel_default);
    RequireEntry().RibbonCommandClicked(control, cancel);
    cancel_default = platform::CBool(cancel);
  });
}

bool AddinShim::Forwards(Worksheet& sheet) const {
  if (!entry_) return false;
  auto book = sheet.Parent();
  if (!book) return false;
  return book->ResolveName("setIsVelmoraAccountsBook", nullptr) || book->ResolveName("setIsVelmoraBreakdown", nullptr);
}

void AddinShim::SheetCalculate(Worksheet& sh) {
  if (Forwards(sh)) entry_->AccountsBookCalculate(sh);
}

void AddinShim::SheetChange(Worksheet& sh, const Range& /*target*/) {
  if (Forwards(sh)) entry_->AccountsBookSheetChange(sh);
}

void AddinShim::SheetBeforeRightClick(Worksheet& sh, const Range& target, bool& cancel) {
  if (Forwards(sh)) entry_->AccountsBookRightClick(sh, target, cancel);
}

void AddinShim::SheetSelectionChange(Worksheet& sh, const Range& target) {
  if (Forwards(sh)) entry_->AccountsSelectionChange(sh, target);
}

void AddinShim::SheetBeforeDoubleClick(Worksheet& sh, const Range& target, bool& cancel) {
  if (Forwards(sh)) entry_->AccountsBookDoubleClick(sh, target, cancel);
}

}  // namespace velmora_app
