// The Application is the desktop spreadsheet itself as the add-in sees it: its settings
// (Version, StatusBar, ScreenUpdating, EnableEvents, DisplayAlerts, Cursor,
// ReferenceStyle, EnableCancelKey, Calculation, CutCopyMode, International), its open
// workbooks and installed add-ins, what is active and selected, the macros of each
// workbook with Run, OnKey, SendKeys, OnUndo and OnRepeat, the clipboard with Copy, Cut
// and PasteSpecial, saving and closing with their events, and the command bars and
// Ribbon. What the user does goes through UserGestures (user_gestures.h), which drives
// the private side of this class.
//
// What it promises, as the desktop host keeps it:
//  - Events (events.h) are raised in the host's order, including those that code
//    causes: opening a book raises WorkbookOpen, WorkbookActivate, WindowActivate;
//    switching books WindowDeactivate and WorkbookDeactivate of the old one first;
//    activating a sheet of another book switches the book, then raises SheetDeactivate
//    and SheetActivate; Select raises SheetSelectionChange; every write to cells by code
//    raises SheetChange. Nothing is raised while EnableEvents is False.
//  - Activation and selection made through the Application raise events;
//    Worksheet::Activate and Worksheet::SetSelection of the workbook core do not (they
//    are the core's own bookkeeping), so add-in code activates and selects through here.
//  - The selection is kept per sheet: coming back to a sheet finds its old selection.
//  - Setting Calculation while no workbook is open fails, as in the host.
//  - Macros run only while enabled: installed add-ins always (unless their own switch
//    is off), other workbooks while the application switch and their own are on.
//  - Keys sent with SendKeys wait until the outermost running macro or gesture has
//    returned, then act through the bindings of that moment (OnKey), or else as the
//    host's own key.
//  - Running a macro from a user action (a key, a control's OnAction, a Ribbon callback's
//    onAction, Undo) empties the Undo entry first; the macro may register a new one with
//    OnUndo.
//  - Copy mode (the marked source) ends with Esc, typing, an edit, a cut's paste, a sort,
//    CutCopyMode = False, or another program taking the clipboard; the host's own text
//    leaves the clipboard with it.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/app/clipboard.h"
#include "platform/app/events.h"
#include "platform/app/workbook_store.h"
#include "platform/calc/calculation_engine.h"
#include "platform/calc/workbook_registry.h"
#include "platform/office/command_bars.h"
#include "platform/office/ribbon.h"
#include "platform/sheets/address.h"
#include "platform/sheets/cell_move.h"
#include "platform/sheets/range.h"
#include "platform/sheets/row_sort.h"
#include "platform/sheets/template_numbering.h"
#include "platform/sheets/workbook.h"
#include "platform/system/services.h"
#include "platform/values/conversions.h"
#include "platform/values/variant.h"

namespace platform {

// A workbook's macro as Application::Run names it: "'Tom''s Accounts.xlsx'!Workbook_Open".
// The book name is always quoted, its apostrophes doubled, so that any file name (blanks,
// "!", apostrophes) stays one name.
std::string QualifiedMacroName(const std::string& book, const std::string& macro);

// Host constants.
inline constexpr int kXlCalculationAutomatic = -4105;
inline constexpr int kXlCalculationManual = -4135;
inline constexpr int kXlCalculationSemiautomatic = 2;
inline constexpr int kXlCursorDefault = -4143;
inline constexpr int kXlCursorNorthwestArrow = 1;
inline constexpr int kXlCursorWait = 2;
inline constexpr int kXlCursorIBeam = 4;
inline constexpr int kXlCancelDisabled = 0;
inline constexpr int kXlCancelInterrupt = 1;
inline constexpr int kXlCancelErrorHandler = 2;
inline constexpr int kXlCopyMode = 1;
inline constexpr int kXlCutMode = 2;
// Application.International indices.
inline constexpr int kXlCountryCode = 1;
inline constexpr int kXlDecimalSeparator = 3;
inline constexpr int kXlThousandsSeparator = 4;
inline constexpr int kXlListSeparator = 5;
inline constexpr int kXlDateSeparator = 17;
inline constexpr int kXlDateOrder = 32;

// The host's message for an action on a selection of several areas.
inline constexpr const char* kMultipleSelectionsMessage = "This action won't work on multiple selections.";

class Application;

// What is selected in a window: a range (one or several areas), an object on the sheet
// such as a chart (named), or nothing (no workbook is open).
class Selection {
 public:
  enum class Kind { kNothing, kRange, kObject };

  static Selection Nothing() { return Selection(); }
  static Selection OfRange(Range range);
  static Selection OfObject(std::shared_ptr<Worksheet> sheet, std::string name);

  Kind GetKind() const { return kind_; }
  bool IsRange() const { return kind_ == Kind::kRange; }
  // The range; HostError 13 (type mismatch) when the selection is not a range.
  const Range& AsRange() const;
  const std::string& ObjectName() const { return object_name_; }
  // The sheet the selection is on; none for Nothing.
  std::shared_ptr<Worksheet> Parent() const { return sheet_; }

 private:
  Kind kind_ = Kind::kNothing;
  std::optional<Range> range_;
  std::shared_ptr<Worksheet> sheet_;
  std::string object_name_;
};

// The one window of an open workbook. A small handle; it raises HostError 424 once its
// workbook is closed.
class Window {
 public:
  Window(Application* app, std::shared_ptr<Workbook> book) : app_(app), book_(std::move(book)) {}

  std::shared_ptr<Workbook> Parent() const;
  std::string Caption() const;
  int Index() const;  // 1 for the active window, then in the order they were last active
  // The first row and column shown for the window's active sheet (each sheet keeps its own).
  int ScrollRow() const;
  void SetScrollRow(int row);
  int ScrollColumn() const;
  void SetScrollColumn(int column);
  // The zoom of the active sheet in this window, in percent (10..400, HostError 1004).
  int Zoom() const;
  void SetZoom(int percent);
  int VisibleRowCount() const;
  int VisibleColumnCount() const;
  // The cells shown, from ScrollRow/ScrollColumn on (hidden rows are not skipped).
  Range VisibleRange() const;
  std::shared_ptr<Worksheet> ActiveSheet() const;
  Range ActiveCell() const;
  platform::Selection GetSelection() const;
  void Activate();

  bool operator==(const Window& other) const { return book_ == other.book_; }

 private:
  std::shared_ptr<Workbook> CheckedBook() const;
  Application* app_;
  std::shared_ptr<Workbook> book_;
};

struct ApplicationOptions {
  // "11.0" and "12.0" exercise the paths before and from version 12; the sheet size
  // and the number of sheets of a new book follow the version.
  std::string version = "16.0";
  std::string caption = "Microsoft Excel";
  SystemServices services;
  // Where Open, Add from a template and Save go; none: only blank books, no saving.
  WorkbookStore* store = nullptr;
  // Where a never-saved book goes when code calls Save on it.
  std::string default_folder = "/home/user/Documents";
  int window_rows = 30;
  int window_columns = 12;
};

// A workbook's macro: the arguments of Run, and a result (Empty for a Sub).
using Macro = std::function<Variant(const std::vector<Variant>& args)>;

// What a user gesture made the host do or show, in order, and how it ended.
struct GestureResult {
  // Lines such as "MsgBox \"...\" -> vbOK", "macro 'Addin.xlam'!AccountsDoPaste",
  // "key ~: move to $A$2", "edit mode Sheet1!$B$2", "popup Cell", "printed Sheet1".
  std::vector<std::string> shown;
  // The host carried the gesture out (false: cancelled by an event, refused, failed).
  bool done = true;
  // An event handler (the add-in) cancelled the host's own action, having done what it
  // chose instead.
  bool cancelled_by_event = false;
  // A run-time error that reached the host from a macro: "1004: ...".
  std::string error;
  std::string Text() const;  // `shown`, one per line
};

class Application {
 public:
  explicit Application(ApplicationOptions options = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // ---- Identity
  const std::string& Version() const { return options_.version; }
  int MajorVersion() const { return major_version_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  // A stand-in for the main window's handle, and the lookup of a top-level window by
  // title (the handle when `title` is the Caption, else 0).
  long Hwnd() const;
  long FindWindow(std::string_view title) const;
  SheetLimits Limits() const;
  SystemServices& Services() { return options_.services; }

  // ---- Settings
  // A text, or the Boolean False while the host shows its own text.
  Variant StatusBar() const;
  // False gives the status bar back; anything else is shown as its text.
  void SetStatusBar(const Variant& value);
  bool ScreenUpdating() const { return screen_updating_; }
  void SetScreenUpdating(bool on) { screen_updating_ = on; }
  bool EnableEvents() const { return enable_events_; }
  void SetEnableEvents(bool on) { enable_events_ = on; }
  bool DisplayAlerts() const { return display_alerts_; }
  void SetDisplayAlerts(bool on) { display_alerts_ = on; }
  int Cursor() const { return cursor_; }
  void SetCursor(int cursor);  // HostError 1004 for a value the host does not know
  ReferenceStyle GetReferenceStyle() const { return reference_style_; }
  void SetReferenceStyle(int style);  // 1 or -4150, else HostError 1004
  int EnableCancelKey() const { return enable_cancel_key_; }
  void SetEnableCancelKey(int mode);  // 0, 1 or 2, else HostError 5
  int Calculation() const { return calculation_; }
  // -4105, -4135 or 2, handed to the calculation engine. HostError 1004 for another
  // value, or when no workbook is open.
  void SetCalculation(int mode);
  // Application.Calculate (F9): the engine recalculates what changed in every open book;
  // each sheet on which a formula was evaluated raises SheetCalculate.
  void Calculate();
  CalculationEngine& Engine() { return *engine_; }
  // 0, or 1 (copy) / 2 (cut) while a copied range is marked.
  int CutCopyMode() const { return cut_copy_mode_; }
  // False ends the copy mode (the marked source); True is accepted and changes nothing.
  void SetCutCopyMode(bool mode);
  const RegionalSettings& International() const { return CurrentRegionalSettings(); }
  // Application.International(index) for the indices above; HostError 1004 otherwise.
  Variant International(int index) const;

  // ---- Command bars, Ribbon, clipboard
  CommandBars& GetCommandBars() { return *command_bars_; }
  std::shared_ptr<CommandBars> CommandBarsPtr() { return command_bars_; }
  // Shows an add-in's Ribbon definition (from version 12; earlier hosts ignore customUI
  // and this returns none). `callbacks` must outlive the application.
  Ribbon* LoadRibbon(std::string_view customui_xml, RibbonCallbacks& callbacks);
  Ribbon* GetRibbon() { return ribbon_.get(); }
  SystemClipboard& Clipboard() { return clipboard_; }

  // ---- Events
  void AddEventSink(ApplicationEvents* sink);
  void RemoveEventSink(ApplicationEvents* sink);
  // The calculation engine recalculated `sheet` (raises SheetCalculate).
  void NotifySheetCalculated(Worksheet& sheet);

  // ---- Workbooks (the Workbooks collection: open books, add-ins excluded)
  int WorkbookCount() const { return static_cast<int>(books_.size()); }
  const std::vector<std::shared_ptr<Workbook>>& Workbooks() const { return books_; }
  // 1-based, or by name ignoring case; HostError 9 when there is none.
  std::shared_ptr<Workbook> GetWorkbook(int index) const;
  std::shared_ptr<Workbook> GetWorkbook(const std::string& name) const;
  std::shared_ptr<Workbook> FindWorkbook(const std::string& name) const;  // books and add-ins
  // Workbooks.Add: a blank book "BookN", or a new book from a template file named after
  // it ("Breakdown1"), never saved (empty Path). Raises NewWorkbook, WorkbookActivate,
  // WindowActivate.
  std::shared_ptr<Workbook> AddWorkbook(const std::string& template_path = "");
  // Workbooks.Open: the book at `path` (an open book of that path, or of the same file
  // through a symbolic or hard link, is only activated).
  // A relative path is taken in the current folder: the book's Path is always a full
  // folder, so that Save finds its file again. Raises WorkbookOpen, WorkbookActivate,
  // WindowActivate. The store takes the file before it reads it and holds it while the
  // book is open (WorkbookStore::Hold); a file another session holds is offered
  // read-only (without alerts, taken read-only), and none is returned when the user
  // declines. Something that is no regular file where the lock belongs (a folder, a
  // symbolic link, a FIFO) opens the book read-only, the user told what stands there. A
  // file the session may not write (WorkbookStore::IsReadOnly) opens read-only, untaken.
  std::shared_ptr<Workbook> OpenWorkbook(const std::string& path);
  // Takes a workbook built by code as if it had been opened from its Path.
  std::shared_ptr<Workbook> AdoptWorkbook(std::shared_ptr<Workbook> book);
  // Called for every workbook read through the store (Open, Add from a template), before
  // its events: where the program attaches the book's macros.
  void SetOnWorkbookLoaded(std::function<void(Workbook&)> loaded) { on_loaded_ = std::move(loaded); }
  // Workbook.Close: WorkbookBeforeClose (Cancel keeps it open), then for a changed book
  // `save_changes`, or when not given the host's question (while DisplayAlerts is on;
  // off, the changes are dropped). False when the book stayed open.
  bool CloseWorkbook(Workbook& book, std::optional<bool> save_changes = std::nullopt, const std::string& filename = "");
  // Workbook.Save and SaveAs: WorkbookBeforeSave (SaveAsUI False; Cancel stops it), then
  // the store writes the book and Saved becomes True. Save of a never-saved book writes
  // it into the default folder under its name. False when cancelled. The user's Save of
  // a read-only book asks for another name, as the host does. A file changed by another
  // session or program since the book read or wrote it is replaced only when the user
  // says so (No offers the Save As dialog); with alerts off the save raises. A save under
  // the name of another open book or add-in (in any case, in any folder) or onto its
  // file, or under a file name the host refuses, writes nothing: code's raises 1004, the
  // user's Save As dialog says why and asks again. A file the user's save cannot write
  // is named in a message that says why, and the Save As dialog follows. A save that
  // writes nothing (a dialog given up, a failure) leaves Saved as it was before the save
  // began, whatever the WorkbookBeforeSave handlers wrote, unless one of them cancelled it.
  bool SaveWorkbook(Workbook& book);
  bool SaveWorkbookAs(Workbook& book, const std::string& path);
  // Workbook.PrintOut: WorkbookBeforePrint; false when cancelled.
  bool PrintOut(Workbook& book);

  // ---- Add-ins: loaded add-in workbooks are not in Workbooks, but raise WorkbookOpen
  // (and run their own "Workbook_Open" macro) when loaded.
  void LoadAddin(std::shared_ptr<Workbook> addin);
  // The user ticks the add-in: it is loaded when it is not yet, then AddinInstall.
  void InstallAddin(std::shared_ptr<Workbook> addin);
  // The user unticks it: AddinUninstall, then it is closed.
  void UninstallAddin(Workbook& addin);
  const std::vector<std::shared_ptr<Workbook>>& Addins() const { return addins_; }
  // The workbook whose macro is running; outside macros the first loaded add-in. None
  // when neither exists.
  std::shared_ptr<Workbook> ThisWorkbook() const;

  // ---- What is active and selected
  std::shared_ptr<Workbook> ActiveWorkbook() const;  // none when no book is open
  std::shared_ptr<Worksheet> ActiveSheet() const;
  std::optional<Window> ActiveWindow() const;
  std::vector<Window> Windows() const;  // in window order, the active first
  std::optional<Range> ActiveCell() const;
  platform::Selection GetSelection() const;
  // Activate: the book's window comes to front with its events.
  void Activate(Workbook& book);
  // The sheet's book is activated first; HostError 1004 for a hidden sheet or an add-in's.
  void Activate(Worksheet& sheet);
  void Select(Worksheet& sheet) { Activate(sheet); }
  // Range.Select: the range must lie on the active sheet (HostError 1004 otherwise);
  // raises SheetSelectionChange.
  void Select(const Range& range);
  // Range.Activate: a cell inside the selection only becomes the active cell; anything
  // else is selected.
  void Activate(const Range& range);
  // Selects an object (a chart, a shape) on the active sheet; no event.
  void SelectObject(Worksheet& sheet, const std::string& name);

  // ---- Macros
  void RegisterMacro(Workbook& book, const std::string& name, Macro macro);
  bool HasMacro(Workbook& book, const std::string& name) const;
  // The application's switch for the macros of workbooks other than add-ins.
  void SetMacrosEnabled(bool enabled) { macros_enabled_ = enabled; }
  bool MacrosEnabled() const { return macros_enabled_; }
  // One workbook's own switch.
  void SetMacrosEnabled(Workbook& book, bool enabled);
  // Application.Run: "'Book Name'!Macro", "Book.xlsm!Macro" or "Macro" (looked up in
  // ThisWorkbook, the active book, then every book). HostError 1004 with the host's
  // text when the macro is missing or disabled; the macro's own errors pass through.
  Variant Run(const std::string& macro, const std::vector<Variant>& args = {});
  // OnKey(key, "Macro") binds, OnKey(key, "") makes the key do nothing, OnKey(key)
  // gives it back to the host. A macro name without a book is taken in ThisWorkbook.
  void OnKey(const std::string& key, std::optional<std::string> procedure = std::nullopt);
  // The binding: the macro, "" for a disabled key, none for the host's own key.
  std::optional<std::string> KeyBinding(const std::string& key) const;
  // Queues keys (see keys.h); processed at once when nothing is running.
  void SendKeys(const std::string& keys);
  size_t PendingKeys() const { return key_queue_.size(); }
  // The Undo and Repeat entries of the Edit menu. OnUndo("", "") empties the entry.
  void OnUndo(const std::string& text, const std::string& procedure);
  void OnRepeat(const std::string& text, const std::string& procedure);
  // "Can't Undo" when there is nothing to undo.
  std::string UndoCaption() const;
  std::string UndoProcedure() const { return undo_.procedure; }
  // "Book!Sheet" active when OnUndo registered the entry ("" when none).
  std::string UndoRegisteredOn() const { return undo_.registered_on; }
  std::string RepeatCaption() const;
  std::string RepeatProcedure() const { return repeat_procedure_; }

  // ---- Clipboard operations
  // Range.Copy / Range.Cut without a destination: marks the source, sets CutCopyMode
  // and puts the cells' texts on the clipboard. Several areas must share their rows or
  // their columns (copy) and cannot be cut; HostError 1004 otherwise. A copy or cut of a
  // filtered list takes the rows it shows: the rows the AutoFilter hides are left out of
  // its text and of what it pastes, the rows below closing up; rows hidden by hand are
  // taken. A cut moves one block, so one whose rows shown lie apart, a hidden row between
  // them, is refused as several areas are. The copy or cut takes its cells when it is
  // made: a later change of the filter does not change what its paste writes or moves.
  void Copy(const Range& source);
  void Cut(const Range& source);
  // The marked source while CutCopyMode is not 0. The mark follows its cells: rows or
  // columns inserted or deleted elsewhere in its sheet move it as they move a reference.
  // A change that deletes any of its cells, inserts cells among them or moves only part of
  // them ends the copy mode, as cells taken away or torn apart are not what was copied.
  std::optional<Range> CopySource() const;
  // The number of the marked copy, 0 while none is marked: each Copy or Cut draws a new
  // one, never drawn before in the process, and the mark keeps it while it follows its
  // cells. Code that marked a copy knows it by this number as its own wherever it now lies.
  long CopyMark() const { return cut_copy_mode_ == 0 ? 0 : copy_mark_; }
  // What the marked copy took when it was made (nullopt when no copy is marked): its
  // cells (a filtered list's rows shown, one area per run of rows), the rows and columns
  // of the block they make, and where each area lies in the block.
  struct CopiedCells {
    Range cells;
    int rows = 0;
    int columns = 0;
    std::vector<std::pair<Area, std::pair<int, int>>> parts;  // area, (row, column) offset
  };
  std::optional<CopiedCells> CopyTaken() const;
  // Copies again the cells an earlier copy took (CopyTaken), in the block they made, with
  // what they hold now, whatever the filter shows now: a row that showed then is taken
  // though hidden since, a row hidden then is not though shown since. The mark is a new
  // one (CopyMark) and its source the cells taken.
  void CopyAgain(const CopiedCells& taken);
  // Range.PasteSpecial of the marked copy: the target is tiled when each side is a
  // multiple of the source's, a single row or column takes the source's size. HostError
  // 1004 before anything is written for no copy (or a cut), several target areas, a
  // size that does not fit, or a locked cell of a protected sheet. Copy mode stays.
  void PasteSpecial(const Range& target, PasteType type = PasteType::Formulas);
  // Worksheet.PasteSpecial Format:="Text": the clipboard text at the selection of the
  // active sheet, TAB and line ends splitting it, each field a typed entry. HostError
  // 1004 when the sheet is not active, the clipboard holds no text or a cell is locked.
  void PasteText(Worksheet& sheet);

  // ---- Sorting
  // The Sort Ascending and Sort Descending buttons and the Sort dialog on the active
  // sheet's selection, as the user's click makes them (the Sort Warning, the dialog and
  // the host's refusals included), for code that takes those buttons over. `may_sort` is
  // asked about the block the sort would move, its header row left out, once the user's
  // answers have fixed it and before anything moves: false refuses the sort as a protected
  // cell does, with the host's message, and nothing moves. An empty `may_sort` lets every
  // sort through.
  using SortCheck = std::function<bool(const Worksheet& sheet, const Area& rows)>;
  void SortSelection(bool descending, const SortCheck& may_sort);
  void SortSelectionByDialog(const SortCheck& may_sort);

 private:
  friend class Window;
  friend class UserGestures;
  class BookObserver;
  class OfficeAdapter;

  struct SheetView {
    std::weak_ptr<Worksheet> sheet;
    int scroll_row = 1;
    int scroll_column = 1;
    std::optional<std::string> object;  // a selected object instead of the range
  };
  // The formulas the pending Undo would put back in `book` follow `change` (its links
  // renamed).
  void FollowInUndo(const Workbook& book, const ReferenceAdjustment& change);
  struct UndoState {
    enum class Kind { kNone, kMacro, kNative };
    Kind kind = Kind::kNone;
    std::string caption;
    std::string procedure;
    std::string registered_on;
    // Macro: the book active when OnUndo registered the entry, which takes it along when
    // it closes.
    std::weak_ptr<Workbook> registered_book;
    // Native: what the user's change replaced, sheet by sheet.
    struct SheetPart {
      std::shared_ptr<Worksheet> sheet;
      // The areas the change reached, and what their cells held before it: each cell's
      // value, formula and figure, and with `formats` its format, all put back as they
      // were rather than entered again, which would read them otherwise (a text as a
      // number, a formula in a cell the change formatted as text as a text, a kept formula
      // calculated anew). The other positions of the areas are emptied.
      std::vector<Area> areas;
      std::vector<Worksheet::HeldCell> held;
      bool formats = false;
      // The sheet's validation rules and hyperlinks as they were, for a change that
      // replaces them (a paste gives the cells it writes the source's rules).
      std::vector<Worksheet::StoredValidation> validations;
      std::vector<Hyperlink> hyperlinks;
    };
    std::vector<SheetPart> parts;
    // Native: a cut and paste, which puts back the cells it moved and the references it
    // rewrote.
    std::shared_ptr<CellMove> move;
    // Native: a sort, which puts the rows back in their order.
    std::shared_ptr<RowSort> sort;
    // Native: a sheet the user inserted, which Undo deletes, making `active_before` (the
    // sheet active before it came) active again.
    std::shared_ptr<Worksheet> inserted;
    std::weak_ptr<Worksheet> active_before;
    // True when a sheet the entry would put back is gone.
    bool OnDeletedSheet() const;
    // True when the entry changed `book` (a native entry with any of its parts, moves,
    // sorts or inserted sheets there) or was registered on it (a macro entry).
    bool Reaches(const Workbook& book) const;
  };
  // One copied block: its size and where each source area lies inside it.
  struct CopyBlock {
    int rows = 0;
    int columns = 0;
    std::vector<std::pair<Area, std::pair<int, int>>> parts;  // area, (row, column) offset
  };

  // Events.
  template <typename F>
  void Raise(F&& call) {
    if (!enable_events_) return;
    for (ApplicationEvents* sink : std::vector<ApplicationEvents*>(sinks_)) call(*sink);
  }
  void RaiseSheetChange(Worksheet& sheet, const Range& target);
  // While a batch is open, writes do not raise SheetChange one by one and the engine
  // holds its automatic recalculation: the operation is one change, calculated once when
  // the batch closes, and raises one event for its whole target.
  class ChangeBatch {
   public:
    explicit ChangeBatch(Application& app);
    ~ChangeBatch();

   private:
    Application& app_;
    bool held_calculation_ = false;
  };

  // Workbooks.
  void Register(const std::shared_ptr<Workbook>& book);
  void Forget(Workbook& book);
  // A book that closes takes what the Undo entry recorded of it: Undo offers what is
  // left of other books, or nothing.
  void ForgetUndoOf(const Workbook& book);
  void ActivateBook(const std::shared_ptr<Workbook>& book);
  void RunOwnMacro(Workbook& book, const std::string& name);
  bool SaveInternal(Workbook& book, const std::string& path, bool by_user, bool save_as);
  // How StoreUnlessChangedElsewhere ended: nothing written as the Save As dialog was
  // cancelled, `target` written, or the name chosen in that dialog written.
  enum class StoreOutcome { kCancelled, kWritten, kWrittenUnderNameChosen };
  // Has the store write `book` to `target`. A file changed elsewhere since the book read
  // or wrote it is replaced only when the user says so; No offers the Save As dialog and
  // `target` becomes the name chosen. A file that cannot be written raises for code; the
  // user (`by_user`) is told why and offered the Save As dialog.
  StoreOutcome StoreUnlessChangedElsewhere(Workbook& book, std::string& target, bool by_user);
  // The Save As dialog for `book`: the name chosen into `target`; false when it was
  // cancelled.
  bool OfferSaveAs(const Workbook& book, std::string& target);
  // The user's Save As dialog for `book`, its own file type offered first: a workbook file
  // name the host takes, one that already exists only when the user agreed to replace it,
  // and none another open book or add-in has; none when the dialog was cancelled.
  std::optional<std::string> ChooseSaveAsPath(const Workbook& book);
  // Why `book` may not be saved at `path`: a file name the host refuses, or the name or
  // the file of another open book or add-in. Empty when it may.
  std::string WhyNotSavedAt(const Workbook& book, const std::string& path) const;
  // The extension of the file type `book` is saved as unless its name gives another: its
  // own file's, its template's, else the host's default.
  std::string OwnFileExtension(const Workbook& book) const;
  std::shared_ptr<Workbook> SharedBook(Workbook& book) const;
  SheetView& ViewOf(Worksheet& sheet) const;
  int SheetsInNewWorkbook() const;

  // Macros and keys.
  bool MacroAllowed(Workbook& book) const;
  std::string Qualify(const std::string& procedure) const;
  void RunFromUser(const std::string& procedure);
  void DrainKeys();
  void PressKey(const std::string& canonical_key);
  void NativeKey(const std::string& key);

  // Clipboard and the user's edits.
  CopyBlock BlockOf(const Range& source, bool cut) const;
  // The block of several areas, laid out in sheet order.
  CopyBlock BlockOfAreas(std::vector<Area> areas, bool cut) const;
  // Copy, Cut and CopyAgain: marks the source, taking `block` of it, and puts the block's
  // text on the clipboard.
  void PutOnClipboard(const Range& source, CopyBlock block);
  Area PasteArea(const Range& target, const CopyBlock& block, const char* failure) const;
  static CopiedCells CellsOf(const Range& source, const CopyBlock& block);
  void EndCopyMode();
  // The marked copy follows a structural change of `book` (see CopySource).
  void FollowCopyMark(const Workbook& book, const ReferenceAdjustment& change);
  void UserCopy(bool cut);
  // The host's File > New (Ctrl+N): an empty workbook named as Workbooks.Add names one
  // (Book1, Book2, ...), made active, with no file until Save As gives it one.
  void UserNewWorkbook();
  // The host's Insert > Worksheet (Shift+F11): an empty sheet before the active one, named
  // as Worksheets.Add names it, made active; one Undo takes it away again.
  void UserInsertSheet();
  void UserPaste();
  void UserPasteText(Worksheet& sheet, const Area& at);
  void UserMove(const Range& source, const Range& target);
  // The host's Sort Ascending and Sort Descending buttons and its Sort dialog, on the
  // selection of the active sheet (sort_ops.cc).
  void UserSort(bool descending);
  void UserSortDialog();
  // What a sort from the selection takes: its cells, the first row a header row or not,
  // and whether they are a list with an AutoFilter, whose first row is always its header.
  struct SortTarget {
    Area cells;
    bool header = false;
    bool filter_list = false;
  };
  std::optional<SortTarget> SortTargetOf(Worksheet& sheet, const Area& selection, const std::string& sort_caption);
  // The sort target of the active sheet's selection, or none where the selection cannot
  // be sorted (said to the user) or the user cancels.
  std::optional<SortTarget> SelectionToSort(const std::string& sort_caption);
  // Whether `may_sort` lets the sort of `rows` through; the host's message when not.
  bool MaySort(const SortCheck& may_sort, const Worksheet& sheet, const Area& rows);
  // Sorts the rows of `rows` by `keys` as one change the Undo entry takes back.
  void SortRows(Worksheet& sheet, const Area& rows, const std::vector<SortKey>& keys);
  void UserClear();
  void UserEnter();
  void UserUndo();
  // What `areas` of `sheet` hold, for a native entry, with the sheet's validation rules
  // and hyperlinks. `keep_formats`: the cells' formats are kept too, for a change that may
  // give cells formats of their own (typing a date into a General cell, a paste).
  UndoState::SheetPart RecordSheetPart(Worksheet& sheet, const std::vector<Area>& areas, bool keep_formats) const;
  // The user's change of `areas` of `sheet`, made by `change` and recorded for Undo under
  // `caption`: the entry takes the place of the one before only when the change is made.
  // A change that fails part way is taken back and its error passed on (the change's own,
  // should taking it back fail as well), so that a refused change leaves the book and the
  // Undo entry before it as they were.
  void MakeUndoableChange(const std::string& caption, Worksheet& sheet, const std::vector<Area>& areas,
                          const std::function<void()>& change, bool keep_formats = false);
  // The user's cut and paste (a CellMove) or sort (a RowSort), made and recorded for Undo
  // under `caption` in the same way: the entry keeps it as its `kept` (UndoState::move,
  // UndoState::sort), whose PutBack is the Undo.
  template <typename Change>
  void MakeUndoable(const std::string& caption, const std::shared_ptr<Change>& change,
                    std::shared_ptr<Change> UndoState::*kept);
  // Puts back the cells a native entry recorded, as they were; the areas put back on each
  // sheet. Every part is put back; the first failure is passed on after.
  std::vector<std::pair<std::shared_ptr<Worksheet>, std::vector<Area>>> PutBack(const UndoState& entry);
  std::vector<Area> PutBackPart(const UndoState::SheetPart& part);
  int UserMessage(const std::string& prompt, int style, const std::string& title = "Microsoft Excel");
  void Show(std::string line);

  ApplicationOptions options_;
  int major_version_ = 16;
  std::string caption_;
  std::optional<std::string> status_bar_;
  bool screen_updating_ = true;
  bool enable_events_ = true;
  bool display_alerts_ = true;
  int cursor_ = kXlCursorDefault;
  ReferenceStyle reference_style_ = ReferenceStyle::A1;
  int enable_cancel_key_ = kXlCancelInterrupt;
  int calculation_ = kXlCalculationAutomatic;
  int cut_copy_mode_ = 0;
  std::optional<Range> copy_source_;
  CopyBlock copy_block_;  // what the marked source took when it was copied
  long copy_mark_ = 0;

  // Every open book and add-in, as formulas see them; the engine follows them all.
  WorkbookRegistry registry_;
  std::unique_ptr<CalculationEngine> engine_;
  SystemClipboard clipboard_;
  std::unique_ptr<OfficeAdapter> office_;
  std::shared_ptr<CommandBars> command_bars_;
  std::unique_ptr<Ribbon> ribbon_;
  std::unique_ptr<BookObserver> observer_;
  std::vector<ApplicationEvents*> sinks_;

  std::vector<std::shared_ptr<Workbook>> books_;         // opening order
  std::vector<std::shared_ptr<Workbook>> window_order_;  // the active first
  std::vector<std::shared_ptr<Workbook>> addins_;
  mutable std::map<const Worksheet*, SheetView> views_;
  int book_counter_ = 0;
  TemplateNumbering template_numbering_;
  // The file type a book made from a template is saved as ("." + xlsm for a .xltm).
  std::map<const Workbook*, std::string> template_book_types_;
  std::function<void(Workbook&)> on_loaded_;
  int batch_depth_ = 0;
  std::vector<std::weak_ptr<Worksheet>> batch_calculated_;  // in the order first calculated

  std::map<const Workbook*, std::map<std::string, Macro>> macros_;  // lower-case names
  std::map<const Workbook*, bool> book_macros_enabled_;
  bool macros_enabled_ = true;
  std::vector<std::shared_ptr<Workbook>> running_;
  int call_depth_ = 0;
  bool draining_ = false;
  std::map<std::string, std::string> key_bindings_;
  std::deque<std::string> key_queue_;
  UndoState undo_;
  std::string repeat_caption_;
  std::string repeat_procedure_;

  GestureResult* gesture_ = nullptr;
  std::string popup_name_;
};

}  // namespace platform
