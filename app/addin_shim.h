// The add-in workbook's code: the macros, Ribbon callbacks and application event handlers
// of "Velmora Accounts.xlam" (addin/ribbon/macros.tsv), each forwarding to the one entry
// object of the component (CMain). The host model keeps no macro code in a workbook, so
// the program attaches this code to the add-in workbook when it opens it:
//
//   AddinShim shim(app, addin_book, [] { return MakeCMainEntry(); });
//   shim.Open(customui_xml);   // loads the add-in, runs AutoOpen, shows the Ribbon
//   ...                        // the session
//   shim.Close();              // AutoClose and ShutDown, then the entry is released
//
// What the workbook's code promises, as it would in the host:
//  - AutoOpen creates the entry object and calls its AutoOpen with the application and
//    the add-in workbook; AutoClose calls AutoClose and then ShutDown, each with its
//    failure ignored, and lets the object go.
//  - The macros run by name through Application::Run (keys, the Undo entry), so the
//    add-in is ThisWorkbook while they run. Before AutoOpen and after AutoClose they fail
//    with run-time error 91, as a call on an unset object does.
//  - The sheet events (SheetCalculate, SheetChange, SheetBeforeRightClick,
//    SheetSelectionChange, SheetBeforeDoubleClick) are forwarded only for sheets of
//    workbooks that carry the name "setIsVelmoraAccountsBook" or "setIsVelmoraBreakdown";
//    the Cancel flag comes back from the entry to the host.
//  - The Ribbon (host version 12 and later) is loaded after AutoOpen, so its onLoad
//    reaches a started entry; its callbacks are resolved by name like the host's.
//
// Not thread-safe: everything runs on the host's UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/app/application.h"
#include "platform/office/ribbon.h"

namespace velmora_app {

// The entry object's interface as the add-in workbook calls it (the methods of CMain).
class AddinEntry {
 public:
  virtual ~AddinEntry() = default;
  virtual void AutoOpen(platform::Application& xlApp, const std::shared_ptr<platform::Workbook>& wkbAccountsAddin) = 0;
  virtual void AutoClose() = 0;
  virtual void ShutDown() = 0;
  virtual void ReCheckActiveBook(const std::shared_ptr<platform::Workbook>& wkb) = 0;
  virtual void AccountsBookCalculate(platform::Worksheet& Sheet) = 0;
  virtual void AccountsBookSheetChange(platform::Worksheet& Sheet) = 0;
  virtual void AccountsBookRightClick(platform::Worksheet& Sheet, const platform::Range& rngTarget, bool& bCancel) = 0;
  virtual void AccountsSelectionChange(platform::Worksheet& Sheet, const platform::Range& rngTarget) = 0;
  virtual void AccountsBookDoubleClick(platform::Worksheet& Sheet, const platform::Range& rngTarget, bool& bCancel) = 0;
  virtual void AccountsUndo() = 0;
  virtual void AccountsCut() = 0;
  virtual void AccountsCopy() = 0;
  virtual void AccountsPaste() = 0;
  virtual void AccountsEnter() = 0;
  virtual void RibbonOnLoad(const std::shared_ptr<platform::RibbonUI>& ribbon) = 0;
  virtual void RibbonGetMenuEnabled(const platform::RibbonControl& control, platform::Variant& returnedVal) = 0;
  virtual void RibbonGetMenuLabel(const platform::RibbonControl& control, platform::Variant& returnedVal) = 0;
  virtual void RibbonGetMenuImage(const platform::RibbonControl& control, platform::RibbonAnswer& returnedVal) = 0;
  virtual void RibbonGetMenuContent(const platform::RibbonControl& control, platform::Variant& returnedVal) = 0;
  virtual void RibbonVelmoraButtonClicked(const platform::RibbonControl& control) = 0;
  virtual void RibbonCommandClicked(const platform::RibbonControl& control, platform::Variant& cancelDefault) = 0;
};

class AddinShim : public platform::ApplicationEvents {
 public:
  using EntryFactory = std::function<std::shared_ptr<AddinEntry>()>;

  // Registers the workbook's macros on `app` and starts hearing its events. `app` must
  // outlive the shim.
  AddinShim(platform::Application& app, std::shared_ptr<platform::Workbook> addin, EntryFactory make_entry);
  ~AddinShim() override;
  AddinShim(const AddinShim&) = delete;
  AddinShim& operator=(const AddinShim&) = delete;

  // The host opens the add-in workbook: it is loaded as an add-in, AutoOpen runs, and
  // from host version 12 on the Ribbon definition is shown (an empty definition shows
  // none). A failure of AutoOpen reaches the caller; the entry handles its own.
  void Open(const std::string& customui_xml);
  // The host closes the add-in workbook: AutoClose runs.
  void Close();

  const std::shared_ptr<platform::Workbook>& Workbook() const { return addin_; }
  // The entry object while the add-in is open, else none.
  AddinEntry* Entry() const { return entry_.get(); }
  // "'Velmora Accounts.xlam'!Macro": how the host names the workbook's macro.
  std::string QualifiedMacro(const std::string& macro) const;

  // ---- ApplicationEvents: the forwarded sheet events.
  void SheetCalculate(platform::Worksheet& sh) override;
  void SheetChange(platform::Worksheet& sh, const platform::Range& target) override;
  void SheetBeforeRightClick(platform::Worksheet& sh, const platform::Range& target, bool& cancel) override;
  void SheetSelectionChange(platform::Worksheet& sh, const platform::Range& target) override;
  void SheetBeforeDoubleClick(platform::Worksheet& sh, const platform::Range& target, bool& cancel) override;

 private:
  void RegisterMacros();
  void RegisterCallbacks();
  // The entry, or run-time error 91 when the workbook has none.
  AddinEntry& RequireEntry() const;
  // An event is forwarded only for a sheet of an Accounts Book or a Breakdown workbook.
  bool Forwards(platform::Worksheet& sheet) const;

  platform::Application& app_;
  std::shared_ptr<platform::Workbook> addin_;
  EntryFactory make_entry_;
  std::shared_ptr<AddinEntry> entry_;
  platform::RibbonCallbackMap callbacks_;
};

}  // namespace velmora_app
