/*
 * Holds the host's built-in command-bar data as function-local static tables, built once on first
 * use and only read after that. The tables hold the controls (type, caption and menu items), the
 * command names, and the bars the host starts with. A popup lists its items by id, and each id is
 * looked up through FindBuiltInControl when CommandBarControls::Add builds the menu, so nested
 * menus expand one level at a time. CommandBars::AddBuiltInBars walks BuiltInBars in order and
 * adds each listed id the same way.
 */
#include "platform/office/builtin_controls.h"

#include <algorithm>

#include "platform/office/command_bars.h"

namespace platform {
namespace {

// Short aliases that keep each table row on one line.
constexpr int kB = kControlButton;
constexpr int kP = kControlPopup;

// Ids and captions of the classic worksheet menus and toolbars. Cut, Copy, Paste and
// Paste Special appear on several bars, as in the host, so that a click on any of them
// reaches the sinks bound to one of them.
const std::vector<BuiltInControl>& Controls() {
  // Each row is {id, type, caption, items}, and an & marks the accelerator letter, which
  // CaptionKey in command_bars.cc drops when matching captions. Each id in a popup's items has its
  // own row here, and a missing one would make Add throw while building the menu. An id listed in
  // several places, such as 755 under Edit and under the Standard paste button, uses the same row.
  static const std::vector<BuiltInControl> controls = {
      // File menu.
      {30002, kP, "&File", {18, 23, 106, 3, 748, 109, 4}},
      {18, kB, "&New...", {}},
      {23, kB, "&Open...", {}},
      {106, kB, "&Close", {}},
      {3, kB, "&Save", {}},
      {748, kB, "Save &As...", {}},
      {109, kB, "Print Pre&view", {}},
      {4, kB, "&Print...", {}},
      // Edit menu.
      {30003, kP, "&Edit", {128, 21, 19, 22, 755, 30021, 478, 847, 1849, 313, 757}},
      {128, kB, "&Undo", {}},
      {21, kB, "Cu&t", {}},
      {19, kB, "&Copy", {}},
      {22, kB, "&Paste", {}},
      {755, kB, "Paste &Special...", {}},
      {30021, kP, "Cle&ar", {1964, 872, 3125, 1966}},
      {1964, kB, "&All", {}},
      {872, kB, "&Formats", {}},
      {3125, kB, "Clear Co&ntents", {}},
      {1966, kB, "Co&mments", {}},
      {478, kB, "&Delete...", {}},
      {847, kB, "De&lete Sheet", {}},
      {1849, kB, "&Find...", {}},
      {313, kB, "R&eplace...", {}},
      {757, kB, "&Go To...", {}},
      // View, Insert, Format menus (kept small: the add-in never touches them).
      {30004, kP, "&View", {}},
      {30005, kP, "&Insert", {296, 297, 945}},
      {296, kB, "&Rows", {}},
      {297, kB, "&Columns", {}},
      {945, kB, "&Worksheet", {}},
      {30006, kP, "F&ormat", {855}},
      {855, kB, "C&ells...", {}},
      // Tools menu with its Protection menu.
      {30007, kP, "&Tools", {2, 30029, 186}},
      {2, kB, "&Spelling...", {}},
      {30029, kP, "&Protection", {893, 894}},
      {893, kB, "&Protect Sheet...", {}},
      {894, kB, "Protect &Workbook...", {}},
      {186, kB, "&Macros...", {}},
      // Data menu.
      {30011, kP, "&Data", {928, 30031, 860}},
      {928, kB, "&Sort...", {}},
      {30031, kP, "&Filter", {899, 900, 901}},
      {899, kB, "Auto&Filter", {}},
      {900, kB, "&Show All", {}},
      {901, kB, "&Advanced Filter...", {}},
      {860, kB, "F&orm...", {}},
      {30009, kP, "&Window", {}},
      {30010, kP, "&Help", {984}},
      {984, kB, "Microsoft Excel &Help", {}},
      // Standard toolbar. Its paste button acts as Paste and drops down the paste
      // variants.
      {2520, kB, "&New", {}},
      {6002, kControlSplitButtonPopup, "&Paste", {370, 369, 755}},
      {370, kB, "Paste &Values", {}},
      {369, kB, "Paste &Formatting", {}},
      {108, kB, "&Format Painter", {}},
      {226, kB, "&AutoSum", {}},
      {210, kB, "Sort &Ascending", {}},
      {211, kB, "Sort Des&cending", {}},
      // Formatting toolbar.
      {113, kB, "&Bold", {}},
      {114, kB, "&Italic", {}},
      {115, kB, "&Underline", {}},
      {120, kB, "Align &Left", {}},
      {121, kB, "Align &Right", {}},
      {122, kB, "&Center", {}},
      // Cell, Column, Row and sheet-tab popups.
      {3181, kB, "&Insert...", {}},
      {292, kB, "&Delete...", {}},
      {2031, kB, "Insert Co&mment", {}},
      {1592, kB, "Pick From Drop-down &List...", {}},
      {1576, kB, "&Hyperlink...", {}},
      {3183, kB, "&Insert", {}},
      {293, kB, "&Delete", {}},
      {541, kB, "&Hide", {}},
      {542, kB, "&Unhide", {}},
      {889, kB, "&Rename", {}},
      {848, kB, "&Move or Copy...", {}},
  };
  return controls;
}

}  // namespace

// Linear scan, first row with that id wins. The pointer is to an element of a function-local
// static vector, so it stays valid for the rest of the program.
const BuiltInControl* FindBuiltInControl(int id) {
  const auto& controls = Controls();
  auto it = std::find_if(controls.begin(), controls.end(), [id](const BuiltInControl& c) { return c.id == id; });
  return it == controls.end() ? nullptr : &*it;
}

// Views of string literals, so the names outlive any caller.
const std::vector<std::string_view>& BuiltInCommandNames() {
  static const std::vector<std::string_view> names = {
      // Clipboard.
      "Copy", "Cut", "Paste", "PasteNoBorders", "PasteFormulas", "PasteValues", "PasteFormatting", "PasteTranspose",
      "PasteLink", "PasteSpecialDialog", "FormatPainter",
      // Editing.
      "Undo", "Redo", "SelectAll", "ClearAll", "ClearContents", "ClearFormats", "FindDialogExcel", "ReplaceDialog",
      "GoTo", "Bold", "Italic", "Underline",
      // Sheets, rows and columns.
      "SheetInsert", "SheetDelete", "SheetRename", "SheetMoveOrCopy", "SheetProtect", "SheetRowsInsert",
      "SheetColumnsInsert", "SheetRowsDelete", "SheetColumnsDelete", "CellsInsertDialog", "CellsDelete",
      // Sorting, calculation and files.
      "SortAscendingExcel", "SortDescendingExcel", "SortDialog", "CalculateNow", "CalculateSheet", "FileNew",
      "FileOpen", "FileSave", "FileSaveAs", "FileClose", "FilePrint", "FilePrintPreview"};
  return names;
}

// Exact, case-sensitive match against the list: "copy" is not found, only "Copy".
bool IsBuiltInCommand(std::string_view id_mso) {
  const auto& names = BuiltInCommandNames();
  return std::find(names.begin(), names.end(), id_mso) != names.end();
}

// Each row is {name, position, type, visible, row_index, control ids}. Worksheet Menu Bar is the
// first menu-bar-typed row, so AddBuiltInBars makes it the active menu bar. The popups Cell,
// Column, Row and Ply start hidden and are shown through ShowPopup, not Visible.
const std::vector<BuiltInBar>& BuiltInBars() {
  static const std::vector<BuiltInBar> bars = {
      {"Worksheet Menu Bar",
       kBarTop,
       kBarTypeMenuBar,
       true,
       1,
       {30002, 30003, 30004, 30005, 30006, 30007, 30011, 30009, 30010}},
      {"Chart Menu Bar", kBarTop, kBarTypeMenuBar, false, 1, {30002, 30003, 30004, 30005, 30006, 30007, 30009, 30010}},
      {"Standard",
       kBarTop,
       kBarTypeNormal,
       true,
       2,
       {2520, 23, 3, 4, 109, 2, 21, 19, 6002, 108, 128, 226, 210, 211, 984}},
      {"Formatting", kBarTop, kBarTypeNormal, true, 3, {113, 114, 115, 120, 122, 121}},
      {"Cell", kBarPopup, kBarTypePopup, false, 1, {21, 19, 22, 755, 3181, 292, 3125, 2031, 855, 1592, 1576}},
      {"Column", kBarPopup, kBarTypePopup, false, 1, {21, 19, 22, 755, 3183, 293, 3125, 541, 542}},
      {"Row", kBarPopup, kBarTypePopup, false, 1, {21, 19, 22, 755, 3183, 293, 3125, 541, 542}},
      {"Ply", kBarPopup, kBarTypePopup, false, 1, {3181, 847, 889, 848}},
  };
  return bars;
}

}  // namespace platform
