/*
 * Builds the host's command bars and their controls from a definition table on a worksheet, and
 * removes them again. bBuildCommandBars first calls ResetCommandBars and then walks the table
 * block by block. Each block has a bar-name cell in the first caption column, its controls in the
 * next columns, and a closing cell back in the first column; blocks and rows are found with the
 * host's End(xlDown) jump. Each control row is read into a TCommandBarControlDef by
 * bLoadControlAttributes and made by ctlAddNewControl unless a control of that caption already
 * stands on the parent; popups pass their rows to bAddSubControls. Bars the host already has are
 * filled but not created, and from version 12 only popup bars are created.
 */
#include "host/bar_builder.h"

#include <algorithm>
#include <string>

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "host/main.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/case_fold.h"
#include "platform/values/conversions.h"

namespace velmora {

namespace {

// Module name under which the error frames log failures; the log line reads
// "MCommandBars.<procedure>".
constexpr const char* kModule = "MCommandBars";

// Whether the host's tooltips and shortcut keys in tooltips were switched on; set by the
// first control that gets a shortcut text, kept for the life of the component.
bool mbTooltipsOn = false;

// Every table read goes through here, so a build or reset before the table is loaded raises an
// internal error instead of dereferencing null.
platform::Worksheet& TableSheet() {
  if (gwksCommandBars == nullptr) Raise(kErrInternal, "The command bar definition table is not loaded.");
  return *gwksCommandBars;
}

// Strips spaces only, at both ends; tabs stay. An all-space text gives "", so callers that test
// for empty treat "  " like an empty cell.
std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// Drops every "&" so that captions compare without their accelerator mark: "&Edit Accounts…" and
// "Edit &Accounts…" both become "Edit Accounts…".
std::string WithoutAmpersands(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
  return s;
}

// The table's geometry: the caption columns start at "TableStart"; rows are read from
// the one below it.
struct Table {
  // Row and column of the "TableStart" cell. Bar names sit in column col0, and the first name row
  // is row0 + 1.
  int row0 = 0;
  int col0 = 0;  // C0; C1..C3 follow

  // Resolves the workbook name through the table sheet; with TableStart at A1, as in the tests,
  // row0 is 1 and col0 is 1.
  static Table Locate() {
    platform::Range start = TableSheet().GetRange(kTableStart);
    return Table{start.Row(), start.Column()};
  }
  // Level 0 is the bar-name column and 1 to 3 are the control levels; the row is narrowed to int
  // for the sheet API.
  platform::Range Cell(long row, int level) const { return TableSheet().Cells(static_cast<int>(row), col0 + level); }
  // A cell counts as filled when its value is not empty, whatever its displayed text.
  bool Filled(long row, int level) const { return !Cell(row, level).Value().IsEmpty(); }
};

// The next filled cell below: the host's End(xlDown).
platform::Range NextFilledBelow(const platform::Range& cell) { return cell.End(platform::Direction::Down); }

// The cell where the attribute's column meets the row of `rowCell`.
platform::Range AttributeCell(const char* sHeader, const platform::Range& rowCell) {
  platform::Range column = TableSheet().GetRange(sHeader);
  // Attribute columns are whole-column workbook names, so crossing one with the row gives a single
  // cell; a name whose range misses this row gives no intersection and raises.
  std::optional<platform::Range> cell = platform::Intersect(column, rowCell.EntireRow());
  if (!cell)
    Raise(kErrInvalidProcedureCall, std::string("The column \"") + sHeader + "\" does not cross the table row.");
  // Cells(1, 1) takes the first cell should the intersection span more than one.
  return cell->Cells(1, 1);
}

platform::Variant AttributeValue(const char* sHeader, const platform::Range& rowCell) {
  return AttributeCell(sHeader, rowCell).Value();
}

// Uses the displayed text, trimmed, so a number reads as it is shown on the sheet; an empty cell
// gives "".
std::string TextAttribute(const char* sHeader, const platform::Range& rowCell) {
  return Trim(AttributeCell(sHeader, rowCell).Text());
}

// An empty cell gives the default; any other value goes through CLng.
long LongAttribute(const char* sHeader, const platform::Range& rowCell, long lDefault) {
  platform::Variant v = AttributeValue(sHeader, rowCell);
  return v.IsEmpty() ? lDefault : platform::CLng(v);
}

// A value that does not convert fails the read; the test with BeginGroup "perhaps" shows the
// failure logged under bLoadControlAttributes.
bool BoolAttribute(const char* sHeader, const platform::Range& rowCell, bool bDefault) {
  platform::Variant v = AttributeValue(sHeader, rowCell);
  return v.IsEmpty() ? bDefault : platform::CBool(v);
}

// Dispatches on the variant's alternative: bars and popup controls both expose Controls, which is
// all the builder needs of a parent.
platform::CommandBarControls& ControlsOf(const CommandBarParent& objParent) {
  if (auto bar = std::get_if<std::shared_ptr<platform::CommandBar>>(&objParent)) return (*bar)->Controls();
  return std::get<std::shared_ptr<platform::CommandBarControl>>(objParent)->Controls();
}

// The control of that caption in the parent ("&" and letter case ignored).
std::shared_ptr<platform::CommandBarControl> ControlByCaption(const CommandBarParent& objParent,
                                                              const std::string& sCaption) {
  return ControlsOf(objParent).Item(sCaption);
}

bool bIsPopupPosition(long lPosition) { return lPosition == platform::kBarPopup; }

// Position and IsMenubar are always read, because they decide the rest: on version 12 and later a
// non-popup bar is never built, so reading stops there.
void ReadBarAttributes(const platform::Range& nameCell, TCommandBarDef& udtBar) {
  udtBar.lPosition = LongAttribute("Position", nameCell, platform::kBarTop);
  udtBar.bIsMenubar = BoolAttribute("IsMenubar", nameCell, false);
  if (gbExcel12 && !bIsPopupPosition(udtBar.lPosition)) return;
  udtBar.bVisible = BoolAttribute("Visible", nameCell, false);
  udtBar.lWidth = LongAttribute("Width", nameCell, NOT_SET);
  udtBar.lProtection = LongAttribute("Protection", nameCell, platform::kBarNoCustomize);
  udtBar.bIsTemporary = BoolAttribute("IsTemporary", nameCell, true);
  udtBar.bIsEnabled = BoolAttribute("IsEnabled", nameCell, true);
  // A popup bar is never a menu bar and shows only when popped up, so these two values are
  // overridden whatever the table says.
  if (bIsPopupPosition(udtBar.lPosition)) {
    udtBar.bIsMenubar = false;
    udtBar.bVisible = false;
  }
  // Width applies to floating bars only. For example, Width 300 on a bar with the default top
  // position becomes NOT_SET, and the bar keeps the host's default width.
  if (udtBar.lPosition != platform::kBarFloating) udtBar.lWidth = NOT_SET;
}

// The face of a button from a "img..." text: the bitmap of that name and its mask
// "msk..." from the component's resources.
void SetFaceFromResources(platform::CommandBarControl& ctl, const std::string& sFace) {
  // Without a resource store the control keeps its plain face.
  if (gSystem.resources == nullptr) return;
  std::string picture = gSystem.resources->Load(sFace);
  // The mask name swaps the three-letter prefix: "imgPEN" loads "mskPEN".
  std::string mask = gSystem.resources->Load("msk" + sFace.substr(3));
  ctl.SetPicture(std::vector<std::uint8_t>(picture.begin(), picture.end()));
  ctl.SetMask(std::vector<std::uint8_t>(mask.begin(), mask.end()));
}

// Fills a bar that exists now with the controls of its block (level-1 rows up to the
// closing row).
void FillBar(const Table& table, const std::shared_ptr<platform::CommandBar>& cbr, long lNameRow, long lClosingRow) {
  const CommandBarParent parent = cbr;
  // Jumps from the name row to the first level-1 caption. When the block has none, the jump lands
  // at or below the closing row and the loop adds nothing.
  platform::Range cell = NextFilledBelow(table.Cell(lNameRow, 1));
  while (cell.Row() < lClosingRow) {
    TCommandBarControlDef udtControl;
    Check(bLoadControlAttributes(cell, udtControl, parent));
    // A level-2 caption directly below marks this control as a popup; bAddSubControls then reads
    // its children from the next row up to the next level-1 caption or the closing row.
    if (table.Filled(cell.Row() + 1, 2)) {
      // An existing control of that caption is reused, so a built-in bar's own popup gets the
      // table's children instead of a duplicate popup.
      std::shared_ptr<platform::CommandBarControl> popup = bControlExists(parent, udtControl.sCaption)
                                                               ? ControlByCaption(parent, udtControl.sCaption)
                                                               : ctlAddNewControl(parent, udtControl);
      Check(popup != nullptr);
      Check(bAddSubControls(popup, cell, lClosingRow));
    } else if (!bControlExists(parent, udtControl.sCaption)) {
      Check(ctlAddNewControl(parent, udtControl) != nullptr);
    }
    // End(xlDown) from a cell whose neighbour below is filled stops at the end of that run, not at
    // the next caption, so a directly following caption is taken by hand. Example: One at row 4,
    // Two at 5, a gap, Three at 7 gives 4 → 5 by hand and 5 → 7 by the jump.
    cell = table.Filled(cell.Row() + 1, 1) ? table.Cell(cell.Row() + 1, 1) : NextFilledBelow(cell);
  }
}

// Swallows any exception of one removal step, so one bar or control that fails does not stop the
// rest of the reset.
void RunIgnoringErrors(const std::function<void()>& step) noexcept {
  try {
    step();
  } catch (...) {
    // Removing what the table added passes over whatever cannot be found or deleted.
  }
}

// Removes the table's controls from a built-in bar: custom level-1 controls, and the
// custom level-2 controls of built-in popups.
void ResetBuiltInBar(const Table& table, const std::shared_ptr<platform::CommandBar>& cbr, long lNameRow,
                     long lClosingRow) {
  const CommandBarParent parent = cbr;
  platform::Range cell = NextFilledBelow(table.Cell(lNameRow, 1));
  while (cell.Row() < lClosingRow) {
    const long row = cell.Row();
    // Each level-1 row is its own guarded step, so a failure on one caption still lets the walk
    // reach the next.
    RunIgnoringErrors([&] {
      std::string sCaption = Trim(cell.Text());
      if (!bControlExists(parent, sCaption)) return;
      auto ctl = ControlByCaption(parent, sCaption);
      // A custom control is deleted with everything under it. A built-in one stays, and only
      // custom children listed at level 2 are removed from it.
      if (!ctl->BuiltIn()) {
        ctl->Delete();
      } else if (ctl->IsPopup() && table.Filled(row + 1, 2)) {
        // Scans from the row below the popup caption to the closing row; each level-2 caption
        // found on the popup that is not built-in is deleted, and each row is guarded on its own.
        for (long r = row + 1; r < lClosingRow; ++r) {
          RunIgnoringErrors([&] {
            if (!table.Filled(r, 2)) return;
            auto child = ctl->Controls().Item(Trim(table.Cell(r, 2).Text()));
            if (!child->BuiltIn()) child->Delete();
          });
        }
      }
    });
    // Same stepping as FillBar, so the reset visits the level-1 captions the build read.
    cell = table.Filled(row + 1, 1) ? table.Cell(row + 1, 1) : NextFilledBelow(cell);
  }
}

}  // namespace

bool bBuildCommandBars() {
  bool bResult = RunInErrorFrame(kModule, "bBuildCommandBars", false, [] {
    // Removing first makes a rebuild replace the last build's bars and controls instead of adding
    // to them.
    ResetCommandBars();
    const Table table = Table::Locate();
    // A block runs from its name row to its closing row, which is the next filled cell below in
    // the name column. The next name row is the next filled cell below the closing row, and a name
    // row at or past kMaxTableRow ends the walk.
    long lNameRow = table.row0 + 1;
    while (lNameRow < kMaxTableRow) {
      platform::Range nameCell = table.Cell(lNameRow, 0);
      const long lClosingRow = NextFilledBelow(nameCell).Row();
      TCommandBarDef udtBar;
      udtBar.sName = Trim(nameCell.Text());
      std::shared_ptr<platform::CommandBar> cbr;
      bool bFill = true;
      bool bCreated = false;
      // Only a bar the host lacks gets its attributes read and is created; an existing bar, such
      // as a built-in one, keeps its own settings and just gets the controls.
      if (!bGetCommandBar(udtBar.sName, cbr)) {
        ReadBarAttributes(nameCell, udtBar);
        if (gbExcel12 && !bIsPopupPosition(udtBar.lPosition)) {
          bFill = false;  // from version 12 the Ribbon stands in for menus and toolbars
        } else {
          Check(bAddNewCommandBar(udtBar));
          cbr = HostOrRaise().GetCommandBars().Item(udtBar.sName);
          bCreated = true;
        }
      }
      // On version 12 and later a missing non-popup bar is skipped along with its controls, and
      // cbr stays null.
      if (bFill) FillBar(table, cbr, lNameRow, lClosingRow);
      if (bCreated) {
        // Width and protection come last: the controls are in place, and a protected
        // bar would refuse them.
        if (udtBar.lWidth > 0) cbr->SetWidth(static_cast<int>(udtBar.lWidth));
        if (!cbr->BuiltIn()) cbr->SetProtection(static_cast<int>(udtBar.lProtection));
      }
      lNameRow = NextFilledBelow(table.Cell(lClosingRow, 0)).Row();
    }
  });
  // No copy may be pending when the build ends; ending copy mode copies nothing, so
  // whatever the user had on the clipboard survives the start.
  IgnoreErrors([] { HostOrRaise().SetCutCopyMode(false); });
  // False when any step inside the frame failed; the copy-mode step does not change the result.
  return bResult;
}

// Walks the blocks as the build does; a bar of the table that the host does not have is passed
// over.
void ResetCommandBars() {
  try {
    const Table table = Table::Locate();
    long lNameRow = table.row0 + 1;
    while (lNameRow < kMaxTableRow) {
      platform::Range nameCell = table.Cell(lNameRow, 0);
      const long lClosingRow = NextFilledBelow(nameCell).Row();
      RunIgnoringErrors([&] {
        std::shared_ptr<platform::CommandBar> cbr;
        if (!bGetCommandBar(Trim(nameCell.Text()), cbr)) return;
        // Bars the table created are deleted whole; built-in bars lose only the table's controls.
        if (!cbr->BuiltIn()) {
          cbr->Delete();
        } else {
          ResetBuiltInBar(table, cbr, lNameRow, lClosingRow);
        }
      });
      lNameRow = NextFilledBelow(table.Cell(lClosingRow, 0)).Row();
    }
  } catch (...) {
    // A table that cannot be walked leaves nothing more to remove; shut-down goes on.
  }
}

bool bGetCommandBar(const std::string& sName, std::shared_ptr<platform::CommandBar>& cbr) {
  // Clearing cbr first means a failed lookup always leaves null in it.
  cbr = nullptr;
  platform::CommandBars& bars = HostOrRaise().GetCommandBars();
  // A numeric name is a 1-based bar index: "1" gives the first bar, and an index outside 1..Count
  // such as "9999" finds nothing. A numeric name is never matched against bar names.
  if (platform::IsNumericValue(platform::Variant(sName))) {
    double index = platform::CDbl(platform::Variant(sName));
    if (index >= 1 && index <= bars.Count()) cbr = bars.Item(platform::CLng(platform::Variant(index)));
  } else {
    // The first bar whose name equals sName under case folding wins, so "lookup BAR" finds "Lookup
    // Bar".
    for (const auto& bar : bars) {
      if (platform::EqualsFoldingCase(bar->Name(), sName)) {
        cbr = bar;
        break;
      }
    }
  }
  return cbr != nullptr;
}

bool bAddNewCommandBar(const TCommandBarDef& udtBar) {
  return RunInErrorFrame(kModule, "bAddNewCommandBar", false, [&] {
    auto cbr = HostOrRaise().GetCommandBars().Add(udtBar.sName, static_cast<int>(udtBar.lPosition), udtBar.bIsMenubar,
                                                  udtBar.bIsTemporary);
    // Visibility is left alone for popup bars, which show only when popped up.
    if (!bIsPopupPosition(udtBar.lPosition)) cbr->SetVisible(udtBar.bVisible);
    if (udtBar.lWidth != NOT_SET) cbr->SetWidth(static_cast<int>(udtBar.lWidth));
    cbr->SetEnabled(udtBar.bIsEnabled);
  });
}

bool bLoadControlAttributes(const platform::Range& rngCell, TCommandBarControlDef& udtControl,
                            const CommandBarParent& objParent) {
  return RunInErrorFrame(kModule, "bLoadControlAttributes", false, [&] {
    TCommandBarControlDef& u = udtControl;
    u.sCaption = Trim(rngCell.Text());
    u.lWidth = LongAttribute("Width", rngCell, NOT_SET);
    u.bIsTemporary = BoolAttribute("IsTemporary", rngCell, true);
    u.bIsEnabled = BoolAttribute("IsEnabled", rngCell, true);
    u.sOnAction = TextAttribute("OnAction", rngCell);
    // A macro name without a workbook part is bound to the running add-in: "DoIt" becomes
    // "Addin.xlam!DoIt", while "Other.xlsm!DoIt" is kept as written.
    if (!u.sOnAction.empty() && u.sOnAction.find('!') == std::string::npos) {
      auto addin = HostOrRaise().ThisWorkbook();
      if (addin == nullptr) addin = gwkbAddin;
      if (addin == nullptr) Raise(kErrInternal, "No add-in workbook is running.");
      u.sOnAction = addin->Name() + "!" + u.sOnAction;
    }
    // A ControlID other than the custom one makes a built-in control, which takes no type,
    // shortcut text or state from the table.
    u.lControlID = LongAttribute("ControlID", rngCell, platform::kIdCustom);
    const bool bCustom = u.lControlID == platform::kIdCustom;
    u.lControlType = bCustom ? LongAttribute("ControlType", rngCell, platform::kControlButton) : NOT_SET;
    u.lControlStyle = NOT_SET;
    // Style is read only for button, dropdown and combo-box types; a built-in control, whose type
    // is NOT_SET, never gets one.
    if (u.lControlType == platform::kControlButton || u.lControlType == platform::kControlDropdown ||
        u.lControlType == platform::kControlComboBox) {
      u.lControlStyle = LongAttribute("ControlStyle", rngCell, 0);
    }
    u.vFaceID = AttributeValue("FaceID", rngCell);
    u.bBeginGroup = BoolAttribute("BeginGroup", rngCell, false);
    // The Before position is resolved now, against the controls the parent holds at this moment.
    u.lBefore = lGetBeforeIndex(objParent, AttributeValue("Before", rngCell));
    u.sTooltip = TextAttribute("Tooltip", rngCell);
    u.sShortcutText = bCustom ? TextAttribute("ShortcutText", rngCell) : "";
    u.sTag = TextAttribute("Tag", rngCell);
    u.vParameter = AttributeValue("Parameter", rngCell);
    u.lState = bCustom && u.lControlType == platform::kControlButton ? LongAttribute("State", rngCell, 0) : NOT_SET;
    u.rngListRange.reset();
    // The list range is read only for dropdowns and combo boxes, as an address on the table sheet
    // such as "Z2:Z4".
    if (u.lControlType == platform::kControlDropdown || u.lControlType == platform::kControlComboBox) {
      std::string sList = TextAttribute("ListRange", rngCell);
      if (!sList.empty()) u.rngListRange = TableSheet().GetRange(sList);
    }
  });
}

std::shared_ptr<platform::CommandBarControl> ctlAddNewControl(const CommandBarParent& objParent,
                                                              const TCommandBarControlDef& udtControl) {
  try {
    const TCommandBarControlDef& u = udtControl;
    const bool bCustom = u.lControlID == platform::kIdCustom;
    std::optional<int> before;
    // With no Before position the host appends the control at the end.
    if (u.lBefore != NOT_SET) before = static_cast<int>(u.lBefore);
    // A built-in control is added as a button carrying its ID; the Parameter value is passed as
    // text.
    auto ctl =
        ControlsOf(objParent).Add(bCustom ? static_cast<int>(u.lControlType) : platform::kControlButton,
                                  static_cast<int>(u.lControlID), platform::CStr(u.vParameter), before, u.bIsTemporary);
    // Built-in controls keep the host's caption.
    if (bCustom) ctl->SetCaption(u.sCaption);
    if (u.lControlStyle != NOT_SET) ctl->SetStyle(static_cast<int>(u.lControlStyle));
    if (u.lWidth != NOT_SET) ctl->SetWidth(static_cast<int>(u.lWidth));
    ctl->SetBeginGroup(u.bBeginGroup);
    ctl->SetEnabled(u.bIsEnabled);
    if (!u.sTooltip.empty()) ctl->SetTooltipText(u.sTooltip);
    if (!u.sShortcutText.empty()) {
      ctl->SetShortcutText(u.sShortcutText);
      if (!mbTooltipsOn) {
        HostOrRaise().GetCommandBars().SetDisplayTooltips(true);
        HostOrRaise().GetCommandBars().SetDisplayKeysInTooltips(true);
        mbTooltipsOn = true;
      }
    }
    if (!u.sTag.empty()) ctl->SetTag(u.sTag);
    // A numeric FaceID is a face number. A text that starts with lowercase "img" after trimming
    // names a resource bitmap, and only on buttons: " imgPEN " loads a face, but "IMGPEN" does
    // not.
    if (u.vFaceID.IsNumeric()) {
      ctl->SetFaceId(platform::CLng(u.vFaceID));
    } else if (u.vFaceID.IsString() && ctl->Type() == platform::kControlButton) {
      std::string sFace = Trim(u.vFaceID.String());
      if (sFace.rfind("img", 0) == 0) {
        IgnoreErrors([&] { SetFaceFromResources(*ctl, sFace); });  // a missing face leaves the control as it is
      }
    }
    // Action, state and list items are applied to custom controls only.
    if (bCustom) {
      if (!u.sOnAction.empty()) ctl->SetOnAction(u.sOnAction);
      if (u.lState != NOT_SET) ctl->SetState(static_cast<int>(u.lState));
      if ((u.lControlType == platform::kControlDropdown || u.lControlType == platform::kControlComboBox) &&
          u.rngListRange) {
        // Each cell of the list range becomes one item, as text; a cell holding 2024 gives "2024".
        for (const platform::Range& item : u.rngListRange->EachCell()) ctl->AddItem(platform::CStr(item.Value()));
      }
    }
    return ctl;
  } catch (...) {
    // No control: the caller raises glHANDLED_ERROR, and its frame logs the failure.
    return nullptr;
  }
}

// Reads level-2 captions one column right of rngControl and level-3 captions two columns right.
bool bAddSubControls(const std::shared_ptr<platform::CommandBarControl>& ctlPopup, const platform::Range& rngControl,
                     long lLastRow) {
  return RunInErrorFrame(kModule, "bAddSubControls", false, [&] {
    platform::Worksheet& ws = TableSheet();
    const int c2 = rngControl.Column() + 1;
    const int c3 = rngControl.Column() + 2;
    auto cell = [&](long row, int column) { return ws.Cells(static_cast<int>(row), column); };
    auto filled = [&](long row, int column) { return !cell(row, column).Value().IsEmpty(); };
    const CommandBarParent parent = ctlPopup;
    // Children end at the next level-1 caption below or at lLastRow, whichever comes first.
    const long lEndRow = std::min<long>(NextFilledBelow(rngControl).Row(), lLastRow);
    long row = rngControl.Row() + 1;
    while (row < lEndRow) {
      TCommandBarControlDef udtControl;
      Check(bLoadControlAttributes(cell(row, c2), udtControl, parent));
      // A level-2 row followed by a row that is empty at level 2 but filled at level 3 is a popup
      // with level-3 children.
      if (!filled(row + 1, c2) && filled(row + 1, c3)) {
        std::shared_ptr<platform::CommandBarControl> level2 = bControlExists(parent, udtControl.sCaption)
                                                                  ? ControlByCaption(parent, udtControl.sCaption)
                                                                  : ctlAddNewControl(parent, udtControl);
        Check(level2 != nullptr);
        // When the second row below is filled at level 3, the run ends at the next filled cell
        // below the first child; otherwise it is the single row below. Example: Recent at row 6
        // with A and B at rows 7 and 8 gives lLastChild 8.
        const long lLastChild = filled(row + 2, c3) ? NextFilledBelow(cell(row + 1, c3)).Row() : row + 1;
        // Level-3 children are added only when their run ends above lEndRow.
        if (lLastChild < lEndRow) {
          const CommandBarParent level2Parent = level2;
          for (long child = row + 1; child <= lLastChild; ++child) {
            TCommandBarControlDef udtChild;
            Check(bLoadControlAttributes(cell(child, c3), udtChild, level2Parent));
            Check(ctlAddNewControl(level2Parent, udtChild) != nullptr);
          }
        }
        // The jump skips the level-3 rows to the next level-2 caption; from Recent at row 6 it
        // lands on Close at row 9.
        row = NextFilledBelow(cell(row, c2)).Row();
      } else {
        // A child whose caption the popup already holds is left as it is and not duplicated.
        if (!bControlExists(parent, udtControl.sCaption)) Check(ctlAddNewControl(parent, udtControl) != nullptr);
        ++row;
      }
    }
  });
}

bool bControlExists(const CommandBarParent& objParent, const std::string& sCaption) {
  // Matches without ampersands and with case folding: "EDIT ACCOUNTS…" matches "&Edit Accounts…",
  // but "Edit Account…" does not.
  const std::string sWanted = WithoutAmpersands(sCaption);
  for (const auto& ctl : ControlsOf(objParent)) {
    if (platform::EqualsFoldingCase(WithoutAmpersands(ctl->Caption()), sWanted)) return true;
  }
  return false;
}

// Gives the index a new control should take, or NOT_SET to append it.
long lGetBeforeIndex(const CommandBarParent& objParent, const platform::Variant& vBefore) {
  if (vBefore.IsEmpty()) return NOT_SET;
  // A number is used as the index as it stands, so 2.0 gives 2.
  if (platform::IsNumericValue(vBefore)) return platform::CLng(vBefore);
  try {
    // A caption is trimmed and looked up; the new control takes the found control's index and
    // pushes that control one down.
    return ControlByCaption(objParent, Trim(platform::CStr(vBefore)))->Index();
  } catch (...) {
    return NOT_SET;  // a caption not (yet) on the parent appends at the end
  }
}

}  // namespace velmora
