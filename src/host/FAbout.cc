#include "host/FAbout.h"

#include <string>

#include "book/entry_points.h"
#include "foundation/globals.h"

namespace velmora {

namespace {

// The shell opens a link only after a plain click: a click that leaves part of the text
// selected was the user marking the address to copy it.
void OpenLinkAfterClick(const platform::TextBox& box, const std::string& sTarget) {
  if (box.SelLength() != 0) return;
  // The shell's open reports failure by its result; the box then simply stays open.
  if (gSystem.launcher != nullptr) gSystem.launcher->Open(sTarget);
}

}  // namespace

FAbout::FAbout() : platform::Form("FAbout", "About Velmora Accounts") {
  lblTitle = &AddControl<platform::Label>("lblTitle");
  lblTitle->SetCaption("Velmora Accounts");
  lblVersion = &AddControl<platform::Label>("lblVersion");
  lblVersion->SetCaption("Version ");
  lblDescription = &AddControl<platform::Label>("lblDescription");
  lblDescription->SetCaption("Add-In to Microsoft\xC2\xAE Excel for keeping track of personal finances.");
  lblSupport = &AddControl<platform::Label>("lblSupport");
  lblSupport->SetCaption("Support:");
  txtSupport = &AddControl<platform::TextBox>("txtSupport");
  txtSupport->SetText(kSupportAddress);
  lbWebsite = &AddControl<platform::Label>("lbWebsite");
  lbWebsite->SetCaption("Website:");
  txtWebsite = &AddControl<platform::TextBox>("txtWebsite");
  txtWebsite->SetText(kWebsiteAddress);
  cmdCheckUpdates = &AddControl<platform::CommandButton>("cmdCheckUpdates");
  cmdCheckUpdates->SetCaption("Check for &updates");
  cmdOK = &AddControl<platform::CommandButton>("cmdOK");
  cmdOK->SetCaption("OK");
  Image1 = &AddControl<platform::Image>("Image1");

  OnLoad = [this] { Form_Load(); };
  cmdCheckUpdates->OnClick = [this] { cmdCheckUpdates_Click(); };
  cmdOK->OnClick = [this] { cmdOK_Click(); };
  txtSupport->OnMouseMove = [this] { txtSupport_MouseMove(); };
  txtSupport->OnClick = [this] { txtSupport_Click(); };
  txtWebsite->OnMouseMove = [this] { txtWebsite_MouseMove(); };
  txtWebsite->OnClick = [this] { txtWebsite_Click(); };
}

std::string FAbout::sVersionText(int iMajor, int iMinor, int iRevision) {
  std::string s = "Version " + std::to_string(iMajor) + "." + std::to_string(iMinor);
  if (iRevision > 0) s += " (" + std::to_string(iRevision) + ")";
  return s;
}

void FAbout::Form_Load() {
  lblVersion->SetCaption(sVersionText(gSystem.version.major, gSystem.version.minor, gSystem.version.revision));
  txtWebsite->SelectAll();
  txtSupport->SelectAll();
}

void FAbout::cmdCheckUpdates_Click() { EP_CheckUpdates(true); }

void FAbout::cmdOK_Click() { Hide(); }

// The host model draws no mouse cursor, so the hand cursor over a link has nothing to
// change; the handlers stay so that the form answers the same events.
void FAbout::txtSupport_MouseMove() {}

void FAbout::txtSupport_Click() { OpenLinkAfterClick(*txtSupport, std::string("mailto:") + kSupportAddress); }

void FAbout::txtWebsite_MouseMove() {}

void FAbout::txtWebsite_Click() { OpenLinkAfterClick(*txtWebsite, kWebsiteAddress); }

}  // namespace velmora
