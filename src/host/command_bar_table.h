// The records the command bar builder reads the definition table on the sheet
// "wksCommandBars" into, and the names the rest of the add-in relies on: the bars it looks
// up, the attribute header words, the button faces the component carries, and NOT_SET,
// which marks a Long attribute that was not given and is never passed to the host.
//
// Not thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/sheets/range.h"
#include "platform/values/variant.h"

namespace velmora {

inline constexpr long NOT_SET = -9999;

// The bars other parts of the add-in look up by name.
inline constexpr const char* kBarToolbar = "Velmora Accounts";
inline constexpr const char* kBarPopup = "Velmora Accounts Popup";
inline constexpr const char* kBarISEdit = "Velmora Accounts IS Edit";
inline constexpr const char* kBarBudgetsEdit = "Velmora Accounts Budgets Edit";

// The name of the table's first header cell, and the last row a name row may lie above.
inline constexpr const char* kTableStart = "TableStart";
inline constexpr long kMaxTableRow = 10000;

// The attribute header words; each is also the defined name of its column.
inline constexpr std::array<const char*, 20> kAttributeNames = {
    "Position", "IsMenubar",    "Visible",     "Width",        "Protection", "IsTemporary", "IsEnabled",
    "OnAction", "ControlID",    "ControlType", "ControlStyle", "FaceID",     "BeginGroup",  "Before",
    "Tooltip",  "ShortcutText", "Tag",         "Parameter",    "State",      "ListRange"};

// The button faces: each "IMG..." resource has a mask "MSK..." of the same rest.
inline constexpr std::array<const char*, 9> kButtonFaces = {"IMGADDCOLUMN", "IMGADDROW",   "IMGBREAKDOWN",
                                                            "IMGCLEAR",     "IMGLOADBS",   "IMGNEWBOOK",
                                                            "IMGPEN",       "IMGQUESTION", "IMGSAVEBACK"};

// One bar of the table.
struct TCommandBarDef {
  std::string sName;
  long lPosition = 1;
  bool bIsMenubar = false;
  bool bVisible = false;
  long lWidth = NOT_SET;
  long lProtection = 1;
  bool bIsTemporary = true;
  bool bIsEnabled = true;
};

// One control row of the table.
struct TCommandBarControlDef {
  std::string sCaption;
  long lWidth = NOT_SET;
  bool bIsTemporary = true;
  bool bIsEnabled = true;
  std::string sOnAction;  // already prefixed with the add-in workbook's name and "!"
  long lControlID = 1;
  long lControlType = 1;
  long lControlStyle = 0;
  platform::Variant vFaceID;
  bool bBeginGroup = false;
  long lBefore = NOT_SET;
  std::string sTooltip;
  std::string sShortcutText;
  std::string sTag;
  platform::Variant vParameter;
  long lState = 0;
  std::optional<platform::Range> rngListRange;
};

}  // namespace velmora
