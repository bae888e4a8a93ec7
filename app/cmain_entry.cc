/*
 * Supplies the entry object for a real run: CMainEntry implements each AddinEntry method by
 * calling the same-named method of a velmora::CMain with the same arguments. Out-parameters such
 * as bCancel, returnedVal and cancelDefault pass straight through, so whatever the CMain sets
 * reaches the shim. MakeCMainEntry is the factory an AddinShim is given, and each call yields a
 * new entry with its own CMain.
 */
#include "cmain_entry.h"

#include "host/main.h"

namespace velmora_app {
namespace {

using platform::Range;
using platform::RibbonControl;
using platform::Variant;
using platform::Worksheet;

class CMainEntry : public AddinEntry {
 public:
  void AutoOpen(platform::Application& xlApp, const std::shared_ptr<platform::Workbook>& wkbAccountsAddin) override {
    main_->AutoOpen(xlApp, wkbAccountsAddin);
  }
  void AutoClose() override { main_->AutoClose(); }
  void ShutDown() override { main_->ShutDown(); }
  void ReCheckActiveBook(const std::shared_ptr<platform::Workbook>& wkb) override { main_->ReCheckActiveBook(wkb); }
  void AccountsBookCalculate(Worksheet& Sheet) override { main_->AccountsBookCalculate(Sheet); }
  void AccountsBookSheetChange(Worksheet& Sheet) override { main_->AccountsBookSheetChange(Sheet); }
  // bCancel is passed by reference, so a value the CMain sets goes back through the shim to the
  // host.
  void AccountsBookRightClick(Worksheet& Sheet, const Range& rngTarget, bool& bCancel) override {
    main_->AccountsBookRightClick(Sheet, rngTarget, bCancel);
  }
  void AccountsSelectionChange(Worksheet& Sheet, const Range& rngTarget) override {
    main_->AccountsSelectionChange(Sheet, rngTarget);
  }
  void AccountsBookDoubleClick(Worksheet& Sheet, const Range& rngTarget, bool& bCancel) override {
    main_->AccountsBookDoubleClick(Sheet, rngTarget, bCancel);
  }
  void AccountsUndo() override { main_->AccountsUndo(); }
  void AccountsCut() override { main_->AccountsCut(); }
  void AccountsCopy() override { main_->AccountsCopy(); }
  void AccountsPaste() override { main_->AccountsPaste(); }
  void AccountsEnter() override { main_->AccountsEnter(); }
  void RibbonOnLoad(const std::shared_ptr<platform::RibbonUI>& ribbon) override { main_->RibbonOnLoad(ribbon); }
  void RibbonGetMenuEnabled(const RibbonControl& control, Variant& returnedVal) override {
    main_->RibbonGetMenuEnabled(control, returnedVal);
  }
  void RibbonGetMenuLabel(const RibbonControl& control, Variant& returnedVal) override {
    main_->RibbonGetMenuLabel(control, returnedVal);
  }
  void RibbonGetMenuImage(const RibbonControl& control, platform::RibbonAnswer& returnedVal) override {
    main_->RibbonGetMenuImage(control, returnedVal);
  }
  void RibbonGetMenuContent(const RibbonControl& control, Variant& returnedVal) override {
    main_->RibbonGetMenuContent(control, returnedVal);
  }
  void RibbonVelmoraButtonClicked(const RibbonControl& control) override { main_->RibbonVelmoraButtonClicked(control); }
  void RibbonCommandClicked(const RibbonControl& control, Variant& cancelDefault) override {
    main_->RibbonCommandClicked(control, cancelDefault);
  }

 private:
  // Created together with the entry, so the CMain already exists when AutoOpen arrives. This hold
  // on it ends when the shim releases the entry after AutoClose and ShutDown.
  std::shared_ptr<velmora::CMain> main_ = std::make_shared<velmora::CMain>();
};

}  // namespace

// Callers see only the AddinEntry interface; the concrete class stays in this file's unnamed
// namespace.
std::shared_ptr<AddinEntry> MakeCMainEntry() { return std::make_shared<CMainEntry>(); }

}  // namespace velmora_app
