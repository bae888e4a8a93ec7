#include "host/ribbon_callbacks.h"

#include <string>

#include "foundation/errors.h"
#include "foundation/globals.h"
#include "host/control_events.h"
#include "host/dispatcher.h"
#include "host/main.h"
#include "platform/values/case_fold.h"

namespace velmora {

namespace {

// The sheet-type row of the active sheet; a glSheetType outside the table is the run
// time's subscript error, which reaches the Ribbon's caller.
const TSheetTypeInfo& CurrentSheetType() {
  if (glSheetType < 0 || glSheetType >= static_cast<long>(gaSheetTypes.size())) Raise(kErrSubscriptOutOfRange);
  return gaSheetTypes[static_cast<size_t>(glSheetType)];
}

// Every attribute value of the generated XML goes through here, so a caption, id or tip
// holding markup characters still yields a menu the Ribbon can parse.
std::string EscapeAttribute(std::string_view sText) {
  std::string sOut;
  sOut.reserve(sText.size());
  for (char c : sText) {
    switch (c) {
      case '&': sOut += "&amp;"; break;
      case '<': sOut += "&lt;"; break;
      case '>': sOut += "&gt;"; break;
      case '"': sOut += "&quot;"; break;
      default: sOut += c;
    }
  }
  return sOut;
}

// The length of the UTF-8 character that starts at `s[i]`.
size_t Utf8Length(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return i + n <= s.size() ? n : s.size() - i;
}

bool bShownForSheetType(const TCommandInfo& cmd, const TSheetTypeInfo& type) {
  if (!type.sCodeName.empty() && cmd.sSheetCodes.find(type.sCodeName) != std::string::npos) return true;
  return !type.sCodeName2.empty() && cmd.sSheetCodes.find(type.sCodeName2) != std::string::npos;
}

}  // namespace

void RibbonOnLoad(const std::shared_ptr<platform::RibbonUI>& ribbon) { gRibbonUI = ribbon; }

void RibbonGetMenuEnabled(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  if (control.Id() == kRibbonMenuBook) {
    returnedVal = platform::Variant(glSheetType != 0);
  } else {
    returnedVal = platform::Variant(CurrentSheetType().bMenuEnabled);
  }
}

void RibbonGetMenuLabel(const platform::RibbonControl& /*control*/, platform::Variant& returnedVal) {
  returnedVal = platform::Variant(CurrentSheetType().sMenuLabel);
}

void RibbonGetMenuImage(const platform::RibbonControl& /*control*/, platform::RibbonAnswer& returnedVal) {
  std::shared_ptr<Picture> picture = LoadPictureGDI(platform::ToUpperText(CurrentSheetType().sImage));
  returnedVal.value = platform::Variant();
  returnedVal.picture = picture ? *picture : Picture{};
}

void RibbonGetMenuContent(const platform::RibbonControl& /*control*/, platform::Variant& returnedVal) {
  returnedVal = platform::Variant(sMenuContentXml());
}

void RibbonVelmoraButtonClicked(const platform::RibbonControl& control) {
  // The Ribbon route runs the command directly: no busy flag, no pending states settled.
  RunCommand(lCommandIndexByRibbonID(control.Id()));
}

void RibbonCommandClicked(const platform::RibbonControl& control, platform::Variant& cancelDefault) {
  bool bCancel = false;
  try {
    if (glSheetType != 0) {
      CContolEvents* events = ControlEvents();
      if (events == nullptr) Raise(kErrInternal, "The control event sink is not running.");
      const std::string& id = control.Id();
      if (id == "SortAscendingExcel") {
        events->mctlSortAscending_Click(nullptr, bCancel);
      } else if (id == "SortDescendingExcel") {
        events->mctlSortDescending_Click(nullptr, bCancel);
      } else if (id == "SortDialog") {
        events->mctlSort_Click(nullptr, bCancel);
      } else if (id == "SheetProtect") {
        platform::Application* app = HostApplication();
        auto sheet = app != nullptr ? app->ActiveSheet() : nullptr;
        if (sheet != nullptr && sheet->ProtectContents()) events->CancelUnprotect(bCancel);
      } else if (id == "Copy") {
        events->mctlCopy_Click(nullptr, bCancel);
      } else if (id == "Cut") {
        events->mctlCut_Click(nullptr, bCancel);
      } else if (id == "Paste" || id == "PasteNoBorders") {
        events->mctlPaste_Click(nullptr, bCancel);
      } else if (id == "PasteFormulas") {
        events->CancelCustomPaste("Paste Formulas", bCancel);
      } else if (id == "PasteTranspose") {
        events->CancelCustomPaste("Paste Transpose", bCancel);
      } else if (id == "PasteSpecialDialog") {
        events->CancelCustomPaste("Paste Special", bCancel);
      }
    }
  } catch (...) {
    // The host's command must still get an answer: a failure ends the routing and the
    // cancel flag reached so far goes back.
  }
  cancelDefault = platform::Variant(bCancel);
}

void MenuLabelAndKeytip(const std::string& sCaption, std::string& sLabel, std::string& sKeytip) {
  // Both come back as attribute text: the accelerator's "&" as "&amp;", every other
  // markup character escaped. p and L as in the accelerator rule, 0-based here.
  const size_t L = sCaption.size();
  const size_t amp = sCaption.find('&');
  sLabel.clear();
  sKeytip.clear();
  if (amp == std::string::npos) {
    if (L > 0) sLabel = "&amp;" + EscapeAttribute(sCaption);
    return;
  }
  sLabel = EscapeAttribute(std::string_view(sCaption).substr(0, amp));
  if (amp + 1 < L) {
    sLabel += "&amp;" + EscapeAttribute(std::string_view(sCaption).substr(amp + 1));
    std::string key = sCaption.substr(amp + 1, Utf8Length(sCaption, amp + 1));
    sKeytip = EscapeAttribute(platform::ToUpperText(key));
  }
}

std::string sMenuContentXml() {
  const TSheetTypeInfo& type = CurrentSheetType();
  std::string xml = "<menu xmlns=\"";
  xml += platform::kCustomUiNamespace;
  xml += "\">";
  for (size_t i = 0; i < gaCommands.size(); ++i) {
    const TCommandInfo& cmd = gaCommands[i];
    if (!bShownForSheetType(cmd, type)) continue;
    if (cmd.bBeginGroup) xml += "<menuSeparator id=\"rxMenuSep" + std::to_string(i) + "\"/>\r\n";
    std::string sLabel, sKeytip;
    MenuLabelAndKeytip(cmd.sCaption, sLabel, sKeytip);
    xml += "<button id=\"" + EscapeAttribute(cmd.sRibbonID) + "\" ";
    xml += "label=\"" + sLabel + "\" ";
    if (!sKeytip.empty()) xml += "keytip=\"" + sKeytip + "\" ";
    if (!cmd.sImage.empty()) xml += "image=\"" + EscapeAttribute(cmd.sImage) + "\" ";
    xml += "onAction=\"rxButtonClicked\" enabled=";
    xml += cmd.bEnabled ? "\"true\"" : "\"false\"";
    if (!cmd.sScreentip.empty()) xml += " screentip=\"" + EscapeAttribute(cmd.sScreentip) + "\"";
    if (!cmd.sSupertip.empty()) xml += " supertip=\"" + EscapeAttribute(cmd.sSupertip) + "\"";
    xml += "/>\r\n";
  }
  xml += "</menu>";
  return xml;
}

std::shared_ptr<Picture> LoadPictureGDI(const std::string& sName) {
  // Without a resource loader there is nothing to decode with: no picture, as when the
  // image library cannot start. A resource the component does not carry raises.
  if (gSystem.resources == nullptr) return nullptr;
  std::string bytes = gSystem.resources->Load(sName);
  if (bytes.empty()) return nullptr;
  return BitmapToPicture(Picture(bytes.begin(), bytes.end()));
}

std::shared_ptr<Picture> BitmapToPicture(Picture hBitmap) { return std::make_shared<Picture>(std::move(hBitmap)); }

}  // namespace velmora
