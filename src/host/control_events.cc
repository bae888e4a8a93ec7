#include "host/control_events.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

CContolEvents::CContolEvents() {
  NotBuilt("CContolEvents::CContolEvents");
}

CContolEvents::~CContolEvents() = default;

void CContolEvents::HookCopyPaste() {
  NotBuilt("CContolEvents::HookCopyPaste");
}

void CContolEvents::UpdatePasteOnToolbar() {
  NotBuilt("CContolEvents::UpdatePasteOnToolbar");
}

void CContolEvents::UnhookCopyPaste() {
  NotBuilt("CContolEvents::UnhookCopyPaste");
}

void CContolEvents::HookCopyPasteKeys() {
  NotBuilt("CContolEvents::HookCopyPasteKeys");
}

void CContolEvents::HookEnter() {
  NotBuilt("CContolEvents::HookEnter");
}

void CContolEvents::UnhookEnter() {
  NotBuilt("CContolEvents::UnhookEnter");
}

void CContolEvents::mctlCut_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlCut_Click");
}

void CContolEvents::mctlCopy_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlCopy_Click");
}

void CContolEvents::mctlPaste_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlPaste_Click");
}

void CContolEvents::CancelCustomPaste(const std::string& sCaption, bool& bCancel) {
  (void)sCaption; (void)bCancel;
  NotBuilt("CContolEvents::CancelCustomPaste");
}

void CContolEvents::mctlPasteValues_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlPasteValues_Click");
}

void CContolEvents::CancelUnprotect(bool& bCancel) {
  (void)bCancel;
  NotBuilt("CContolEvents::CancelUnprotect");
}

void CContolEvents::mctlSort_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlSort_Click");
}

void CContolEvents::mctlSortAscending_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlSortAscending_Click");
}

void CContolEvents::mctlSortDescending_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlSortDescending_Click");
}

void CContolEvents::mctlButton_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlButton_Click");
}

void CContolEvents::mctlPasteSpecial_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlPasteSpecial_Click");
}

void CContolEvents::mctlPasteFormatting_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlPasteFormatting_Click");
}

void CContolEvents::mctlProtectSheet_Click(platform::CommandBarControl* Ctrl, bool& cancelDefault) {
  (void)Ctrl; (void)cancelDefault;
  NotBuilt("CContolEvents::mctlProtectSheet_Click");
}

void CContolEvents::UnhookCopyPasteKeys() {
  NotBuilt("CContolEvents::UnhookCopyPasteKeys");
}

CContolEvents* ControlEvents() {
  NotBuilt("ControlEvents");
}

}  // namespace velmora
