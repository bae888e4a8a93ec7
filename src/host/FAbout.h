// FAbout is the About box: the program's version, the support and web addresses as
// clickable links (a plain click opens them, a drag that selects part of the text does
// not), a button that checks for a newer version, and OK. EP_ABAbout (help.h) shows it
// modally over the host window and unloads it afterwards.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/form.h"

#include <string>

namespace velmora {

// The component's version as the About box shows it.
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;
// The link targets.
inline constexpr const char* kSupportAddress = "support@velmora-accounts.example";
inline constexpr const char* kWebsiteAddress = "https://velmora-accounts.example/";

class FAbout : public platform::Form {
 public:
  FAbout();

  // "Version major.minor", plus " (revision)" when the revision is above 0.
  static std::string sVersionText(int iMajor, int iMinor, int iRevision);

  platform::Label* lblTitle = nullptr;
  platform::Label* lblVersion = nullptr;
  platform::Label* lblDescription = nullptr;
  platform::Label* lblSupport = nullptr;
  platform::TextBox* txtSupport = nullptr;
  platform::Label* lbWebsite = nullptr;
  platform::TextBox* txtWebsite = nullptr;
  platform::CommandButton* cmdCheckUpdates = nullptr;
  platform::CommandButton* cmdOK = nullptr;
  platform::Image* Image1 = nullptr;

  // Handlers (wired to the controls' events by the constructor).
  void Form_Load();
  void cmdCheckUpdates_Click();
  void cmdOK_Click();
  void txtSupport_MouseMove();
  void txtSupport_Click();
  void txtWebsite_MouseMove();
  void txtWebsite_Click();
};

}  // namespace velmora
