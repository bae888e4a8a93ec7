// What the add-in answers the Ribbon (host version 12 and later): whether the book menu
// "rxMenuBook" and the sheet menu "rxMenuSheet" are enabled, the sheet menu's label and
// image, the content of the dynamic menus as customUI menu XML, and what a click on a
// generated button or on a repurposed built-in command does. The answers depend only on
// glSheetType and the sheet-type and command tables; nothing here keeps state. CMain's
// Ribbon methods forward to these procedures.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/office/ribbon.h"
#include "platform/values/variant.h"

namespace velmora {

// The id of the book menu and of the sheet menu.
inline constexpr const char* kRibbonMenuBook = "rxMenuBook";
inline constexpr const char* kRibbonMenuSheet = "rxMenuSheet";

// A picture: the bytes of an image file (what the Ribbon's getImage takes).
using Picture = std::vector<std::uint8_t>;

void RibbonOnLoad(const std::shared_ptr<platform::RibbonUI>& ribbon);
void RibbonGetMenuEnabled(const platform::RibbonControl& control, platform::Variant& returnedVal);
void RibbonGetMenuLabel(const platform::RibbonControl& control, platform::Variant& returnedVal);
void RibbonGetMenuImage(const platform::RibbonControl& control, platform::RibbonAnswer& returnedVal);
void RibbonGetMenuContent(const platform::RibbonControl& control, platform::Variant& returnedVal);
void RibbonVelmoraButtonClicked(const platform::RibbonControl& control);
// Routes a repurposed built-in command; never raises.
void RibbonCommandClicked(const platform::RibbonControl& control, platform::Variant& cancelDefault);

// The dynamic menu XML for the current sheet type.
std::string sMenuContentXml();
// Label and keytip of a caption with its "&" accelerator.
void MenuLabelAndKeytip(const std::string& sCaption, std::string& sLabel, std::string& sKeytip);

// The image resource `sName` (type "CUSTOM") as a picture; none when it cannot be loaded.
std::shared_ptr<Picture> LoadPictureGDI(const std::string& sName);
// Wraps a decoded bitmap as a picture that owns it.
std::shared_ptr<Picture> BitmapToPicture(Picture hBitmap);

}  // namespace velmora
