#include "host/ribbon_callbacks.h"

#include <string>

#include "foundation/errors.h"

namespace velmora {

namespace {

// Placeholder until the procedure is written.
[[noreturn]] void NotBuilt(const char* sProcedure) { Raise(51, std::string("not built yet: ") + sProcedure); }

}  // namespace

void RibbonOnLoad(const std::shared_ptr<platform::RibbonUI>& ribbon) {
  (void)ribbon;
  NotBuilt("RibbonOnLoad");
}

void RibbonGetMenuEnabled(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  (void)control; (void)returnedVal;
  NotBuilt("RibbonGetMenuEnabled");
}

void RibbonGetMenuLabel(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  (void)control; (void)returnedVal;
  NotBuilt("RibbonGetMenuLabel");
}

void RibbonGetMenuImage(const platform::RibbonControl& control, platform::RibbonAnswer& returnedVal) {
  (void)control; (void)returnedVal;
  NotBuilt("RibbonGetMenuImage");
}

void RibbonGetMenuContent(const platform::RibbonControl& control, platform::Variant& returnedVal) {
  (void)control; (void)returnedVal;
  NotBuilt("RibbonGetMenuContent");
}

void RibbonVelmoraButtonClicked(const platform::RibbonControl& control) {
  (void)control;
  NotBuilt("RibbonVelmoraButtonClicked");
}

void RibbonCommandClicked(const platform::RibbonControl& control, platform::Variant& cancelDefault) {
  (void)control; (void)cancelDefault;
  NotBuilt("RibbonCommandClicked");
}

std::string sMenuContentXml() {
  NotBuilt("sMenuContentXml");
}

void MenuLabelAndKeytip(const std::string& sCaption, std::string& sLabel, std::string& sKeytip) {
  (void)sCaption; (void)sLabel; (void)sKeytip;
  NotBuilt("MenuLabelAndKeytip");
}

std::shared_ptr<Picture> LoadPictureGDI(const std::string& sName) {
  (void)sName;
  NotBuilt("LoadPictureGDI");
}

std::shared_ptr<Picture> BitmapToPicture(Picture hBitmap) {
  (void)hBitmap;
  NotBuilt("BitmapToPicture");
}

}  // namespace velmora
