// A Worksheet is one sheet of a workbook: its name and code name, visibility, cells,
// row and column settings, merged areas, protection, validation, hyperlinks, AutoFilter,
// sheet-level names and selection. It is held by shared_ptr; once deleted (or its
// workbook closed) the object stays valid but every use raises HostError 424 "Object
// required", so code that keeps references to sheets across calls fails cleanly.
//
// Cells are stored sparsely (cell_store.h). Row- and column-level formats are kept apart
// from cells, so formatting whole columns or rows creates no cells; a cell created later
// starts with the format its row (or else its column) carries.
//
// Everything the calculation engine and persistence need is public: the cells with their
// formulas and cached values, row and column settings, merged areas, protection,
// validation, hyperlinks, the AutoFilter and the selection.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/formula/formula.h"
#include "platform/formula/reference.h"
#include "platform/sheets/autofilter.h"
#include "platform/sheets/cell_store.h"
#include "platform/sheets/formula_mentions.h"
#include "platform/sheets/hyperlinks.h"
#include "platform/sheets/merged_areas.h"
#include "platform/sheets/names.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/range.h"
#include "platform/sheets/styles.h"
#include "platform/sheets/validation.h"
#include "platform/sheets/workbook_observer.h"

namespace platform {

class Workbook;

// Host constants: xlSheetVisible, xlSheetHidden, xlSheetVeryHidden.
enum class SheetVisibility { Visible = -1, Hidden = 0, VeryHidden = 2 };

// Row or column settings other than the cells'. A default entry is not stored.
struct LineInfo {
  double size = 0;  // row height in points / column width in characters; 0: default
  bool hidden = false;
  bool has_format = false;  // the whole row (column) carries `format`
  uint32_t format = 0;
  // A row's `size` was fitted to its content by the program that wrote the file (wrapped
  // text, a large font) rather than set: it shows as read and is written back as fitted,
  // so that other programs may fit it again. Setting a height makes it the row's own.
  bool fitted = false;
  bool operator==(const LineInfo&) const = default;
};

inline constexpr double kDefaultRowHeight = 15.0;
inline constexpr double kMaxRowHeight = 409.5;  // in points
inline constexpr double kDefaultColumnWidth = 8.43;
inline constexpr double kMaxColumnWidth = 255;  // in characters

class Worksheet : public std::enable_shared_from_this<Worksheet> {
 public:
  // ---- Identity
  const std::string& Name() const;
  // HostError 1004 for a name the host refuses: empty, longer than 31 characters,
  // containing : \ / ? * [ ], starting or ending with an apostrophe, or taken by another
  // sheet of the workbook (compared without regard to case), or "History" in any case,
  // which the host keeps for itself (a file may still hold such a sheet: `from_file`
  // lets it load). References follow.
  void SetName(const std::string& name, bool from_file = false);
  const std::string& CodeName() const;
  void SetCodeName(const std::string& code_name);  // for persistence; unique per workbook
  // For reading a file: SetCodeName without its walk over the other sheets, for a reader
  // that has made sure no other sheet has the name (in any case).
  void RestoreCodeName(const std::string& code_name);
  SheetVisibility Visible() const;
  // HostError 1004 when this would hide the last visible sheet.
  void SetVisible(SheetVisibility visibility);
  int Index() const;  // 1-based position in the workbook
  std::shared_ptr<Workbook> Parent() const;
  Workbook& Book() const;
  const SheetLimits& Limits() const;
  bool IsDeleted() const { return book_ == nullptr; }
  int TabColorIndex() const;  // kXlNone when none
  // `theme`: the theme colour the tab was given in, whose nearest palette entry is
  // `color_index`; a colour set by code is none.
  void SetTabColorIndex(int color_index, const ThemeColor& theme = {});
  const ThemeColor& TabThemeColor() const;
  // Whether the sheet shows its page breaks (off until printing or code turns it on).
  bool DisplayPageBreaks() const;
  void SetDisplayPageBreaks(bool display);
  // The zoom, in percent, of the window showing this sheet (each sheet keeps its own, as
  // the file does); HostError 1004 outside 10..400. A view setting: Saved stays.
  int Zoom() const;
  void SetZoom(int percent);

  // ---- Ranges
  Range Cells(int row, int column);
  Range AllCells();
  Range RangeOf(const Area& area);
  Range RangeOf(std::vector<Area> areas);
  // An address ("A1:B5", "$A:$A", "A1,C3", "R1C1" is not accepted here) or a defined name:
  // a sheet-level name of this sheet, or a workbook-level name that refers to this sheet.
  // HostError 1004 for anything else, including names that are no reference (=FALSE).
  Range GetRange(const std::string& address_or_name);
  Range GetRange(const Range& from, const Range& to);  // the rectangle spanning both
  Range Rows(int first, int last);
  Range Columns(int first, int last);
  Range UsedRange();

  // ---- Cells, as the calculation engine and persistence see them
  const Cell* CellAt(int row, int column) const;
  const CellStore& Store() const;
  void ForEachCell(const Area& area, const std::function<void(int row, int column, const Cell&)>& visit) const;
  void ForEachFormulaCell(const std::function<void(int row, int column, const Cell&)>& visit) const;
  // For reading a file: the cells become those of `cells`, built apart from the sheet
  // (on another thread); the sheet must have none yet. Nobody is told, as the book being
  // read has no observers. `keeps_values`: some of them hold formulas whose values the
  // model keeps (Formula::KeepsValue).
  void AdoptCells(CellStore&& cells, bool keeps_values = false);
  // Stores a formula's computed value without notifying anyone or touching Saved.
  void SetCachedValue(int row, int column, const Variant& value);
  // For reading a file: puts a formula the model cannot read (Formula::Opaque), one cell
  // of a block it keeps (FormulaBlock), or one with a function it does not compute
  // (Formula::WithValueKept), in an empty cell, with the value the file gives it; nobody
  // is told, as for AdoptCells. The host's Undo puts such cells back so too.
  void RestoreOpaqueFormula(int row, int column, const Formula& formula, const Variant& value);
  // For reading a file: puts empty text in an empty cell, as the file holds it. Writing ""
  // through the object model empties a cell instead, yet a cell of empty text is no blank
  // to the host's functions (ISBLANK, COUNTA). Nobody is told, as for AdoptCells.
  void RestoreEmptyText(int row, int column);
  // A cell as it stood: what it held, its own format and, for a formula whose value the
  // model keeps (Formula::KeepsValue), the figure behind that value as the book's
  // calculator knew it (null: not known), so that a cell put back showing an error gets its
  // figure again once what it reads is back as it was.
  struct HeldCell {
    int row = 0;
    int column = 0;
    Cell cell;
    std::shared_ptr<const KeptFigure> figure = nullptr;
  };
  // The cells of `area` holding formulas whose values the model keeps, row by row; none,
  // without a look at the cells, on a sheet that never held one. For code that keeps cells
  // as their formulas' texts to enter them again later, which would calculate such a
  // formula anew.
  std::vector<HeldCell> KeptCellsIn(const Area& area) const;
  // Puts such cells (taken by KeptCellsIn) back as they stood, their formulas, values and
  // figures over whatever the cells hold now, their formats as they are, as one change of
  // `areas` (which hold them) that the sheet's observers hear of. Protection is not
  // checked: the caller has just written those cells.
  void PutBackKeptCells(const std::vector<HeldCell>& cells, const std::vector<Area>& areas);
  // The cells of `area` that exist (holding something or a format of their own), row by
  // row: what a change of the area replaces and its Undo puts back.
  std::vector<HeldCell> HeldCellsIn(const Area& area) const;
  // Puts `areas` back as `cells` (taken from them by HeldCellsIn) held them, over whatever
  // they hold now, as one change of `areas` that the sheet's observers hear of: every
  // other position is emptied, each held cell takes its value and formula, with `formats`
  // its format too (the other positions then show their row's or column's), and a kept
  // formula its figure once every cell is back, so that it shows again where what it reads
  // is as it was. Nothing is entered as text: a formula comes back the formula it was
  // whatever format the cell shows now, a text that reads as a number stays a text.
  // Protection is not checked: the caller has just written those cells.
  void PutBackAsHeld(const std::vector<Area>& areas, const std::vector<HeldCell>& cells, bool formats);
  // The format a cell shows (its own, else its row's, else its column's, else default).
  const CellFormat& FormatAt(int row, int column) const;
  uint32_t FormatIndexAt(int row, int column) const;
  // Where a formula in this cell stands, for parsing and rendering.
  FormulaContext ContextAt(int row, int column) const;

  // ---- Rows and columns
  // The height of a row without one of its own (the host's StandardHeight), and whether
  // it is the sheet's own rather than the one its standard font gives. A book made here
  // has the host's usual height; a file's reader sets the one the file gives.
  double StandardHeight() const;
  bool StandardHeightIsOwn() const;
  void SetStandardHeight(double height, bool own);
  // The width of a column without one of its own (the host's StandardWidth), in characters.
  // A book made here has the host's usual width; a file's reader sets the one the file gives,
  // with the base width it gave it by (characters without padding, of which the host makes
  // whole steps of 8 pixels) when it gave one, so that a save writes the width in that form.
  // Setting a width without a base drops the base.
  double StandardWidth() const;
  std::optional<double> StandardWidthBase() const;
  void SetStandardWidth(double width, std::optional<double> base = std::nullopt);
  double RowHeight(int row) const;
  double ColumnWidth(int column) const;
  bool RowHidden(int row) const;
  bool ColumnHidden(int column) const;
  void SetRowHeight(int first, int last, double height);
  // For reading a file: a height the file records without having set it (LineInfo::fitted).
  void RestoreFittedRowHeight(int row, double height);
  void SetColumnWidth(int first, int last, double width);
  void SetRowsHidden(int first, int last, bool hidden);
  void SetColumnsHidden(int first, int last, bool hidden);
  const std::map<int, LineInfo>& RowInfos() const;
  const std::map<int, LineInfo>& ColumnInfos() const;
  // Inserting and deleting entire rows and columns (Range::Insert/Delete come here).
  void InsertRows(int first, int count);
  void DeleteRows(int first, int count);
  void InsertColumns(int first, int count);
  void DeleteColumns(int first, int count);

  // ---- Merged areas
  const std::vector<Area>& MergedAreas() const;

  // ---- Protection
  void Protect(const std::string& password = "", const ProtectionOptions& options = {});
  // HostError 1004 (the host's wrong-password text) when the password does not match.
  void Unprotect(const std::string& password = "");
  bool ProtectContents() const;
  bool ProtectionMode() const;  // protected with UserInterfaceOnly
  // The options the sheet is protected with (defaults when unprotected).
  const ProtectionOptions& Protection() const;
  const std::string& ProtectionPassword() const;  // for persistence
  // Throws the host's protected-cell error when `origin` may not change the cells, and
  // the host's error for changing part of an array formula's or a data table's block
  // (FormulaBlock) when the areas hold only part of one: a block is emptied or
  // overwritten whole.
  void CheckCanEdit(const std::vector<Area>& areas, WriteOrigin origin) const;
  void CheckUserCanEdit(const Range& range) const { CheckCanEdit(range.AreaList(), WriteOrigin::User); }
  // For a change that takes whole blocks (FormulaBlock) but writes them cell by cell, as
  // a paste does: every block in `areas` becomes plain cells holding its last values, so
  // that the writes that follow are not refused as changing part of it. Throws the host's
  // error, changing nothing, when the areas hold only part of a block.
  void DissolveBlocks(const std::vector<Area>& areas);
  // True when any cell of `area` is locked (cells, row, column or default formats).
  bool AnyLocked(const Area& area) const;

  // ---- Names of this sheet
  Names SheetNames();

  // ---- Validation
  // Every rule with the areas it covers, formulas rendered relative to the first cell.
  std::vector<ValidationEntry> Validations() const;
  std::optional<ValidationRule> ValidationAt(int row, int column) const;
  // The rule's list of allowed entries for a list validation (source resolved), for
  // the application's drop-down; empty for other types.
  std::vector<Variant> ValidationList(int row, int column) const;
  // What the user typing `entry` (already converted by typed entry) into the cell meets.
  ValidationOutcome ValidateEntry(int row, int column, const Variant& entry) const;

  // ---- Hyperlinks
  const std::vector<Hyperlink>& Hyperlinks() const;
  // Puts back a hyperlink as a file holds it, replacing any whose anchor it meets. Unlike
  // Range::AddHyperlink it leaves the anchor cell alone: the file holds the cell's own
  // content (a formula, say) beside the link's display text, and the cell must keep it.
  void RestoreHyperlink(const Hyperlink& link);

  // ---- AutoFilter
  bool AutoFilterMode() const;
  // Only False is accepted by the host (switches the AutoFilter off); True raises 1004.
  void SetAutoFilterMode(bool mode);
  const AutoFilterState* AutoFilter() const;  // null when the sheet has none
  bool FilterMode() const;                    // a criterion is active
  void ShowAllData();
  // Re-runs the criteria over the filter range (the host's AutoFilter.ApplyFilter).
  void ApplyFilter();
  // What the drop-down of column `field` (1-based) of the AutoFilter offers: the texts its
  // cells show, each once (letter case aside), "" for blank cells, in the order of the
  // host's sort with blanks last. Only the data rows the other columns' filters show
  // count, and the rows a choice would take in below the range with them. Empty when
  // there is no such column.
  std::vector<std::string> AutoFilterValues(int field) const;
  // Whether choosing `criterion` ("Food", ">0", "a*", "=" for blanks) in that drop-down
  // would show any row: a criterion matched as the filter matches it, against the rows the
  // drop-down's values come from. An empty criterion shows all.
  bool AutoFilterShowsAny(int field, const std::string& criterion) const;

  // ---- Selection (kept per sheet, as the host's window remembers it)
  const std::vector<Area>& SelectionAreas() const;
  Range Selection();
  Range ActiveCell();
  void SetSelection(const std::vector<Area>& areas, int active_row = 0, int active_column = 0);

  // ---- Workbook-level operations on the sheet
  void Activate();
  // Deletes the sheet; references to it become #REF!. HostError 1004 for the last
  // visible sheet or a protected workbook structure.
  void Delete();
  // Copies the sheet before or after another one of the same workbook (exactly one of
  // the two is set) and returns the copy, named "Name (2)", "(3)"...
  std::shared_ptr<Worksheet> Copy(const std::shared_ptr<Worksheet>& before,
                                  const std::shared_ptr<Worksheet>& after = nullptr);
  void Move(const std::shared_ptr<Worksheet>& before, const std::shared_ptr<Worksheet>& after = nullptr);
  void Calculate();

  // Construction is the workbook's business.
  Worksheet(Workbook* book, std::string name, std::string code_name);

 private:
  friend class Workbook;
  friend class Range;
  friend class RangeAccess;
  friend class CellMove;
  friend class RowSort;
  friend class Application;  // the host's Undo puts the sheet's rules and hyperlinks back
  friend class Name;
  friend class Names;

  void CheckAlive() const;
  // Effective fallback format for a new cell at (row, column).
  uint32_t LineFormat(int row, int column) const;
  // Protection checks for the operations the Allow... flags govern.
  void CheckStructureAllowed(bool rows, bool insert) const;
  void CheckFormattingAllowed(const std::vector<Area>& areas, const char* property) const;
  // Structural helpers shared by entire-row/column and shifted range changes.
  void ShiftCells(ReferenceAdjustment change);
  // The host's errors for changing part of a block: when `areas` hold part of one, and
  // when `change` (its band ending at `band_last`) would move or remove part of one.
  void CheckWholeBlocks(const std::vector<Area>& areas) const;
  void CheckBlocksMoveWhole(const ReferenceAdjustment& change, int band_last) const;
  // Refuses `change` (of this sheet's book, or of the other open book `change.workbook`
  // names) when it could reach the references of a block whose formula the model could not
  // read (Formula::Opaque): they cannot follow it, and the block would go on showing
  // figures of cells that moved. Workbook::CheckUnreadBlocksFollow asks every sheet.
  void CheckUnreadBlocksFollow(const ReferenceAdjustment& change) const;
  bool UnreadBlockMustFollow(const ReferenceAdjustment& change, const Area& cells, const std::string& text) const;
  // Applies `change` to this sheet's own stored references (validation, hyperlinks,
  // merged areas, AutoFilter, selection).
  void AdjustOwnReferences(const ReferenceAdjustment& change);
  // Where a move of cells from another sheet (`change`, seen from this sheet's book)
  // landed on this sheet: the formulas and rules there came with the cells and were
  // rewritten as they went, so the move must not rewrite them again.
  std::optional<Area> LandedFromElsewhere(const ReferenceAdjustment& change) const;
  void RefilterRows();
  // The filter's last data row once a criterion takes in the filled rows right below it.
  int AutoFilterBottomTakingIn() const;
  // Whether data row `row` passes the column filter `f` of sheet column `column`, and
  // every column filter but that of `except_field` (1-based; 0: every one).
  bool PassesColumnFilter(int row, int column, const ColumnFilter& f) const;
  bool PassesFilters(int row, int except_field) const;
  // Before the cells' values or formulas change; NotifyCells follows with the same areas.
  void NotifyCellsChanging(const std::vector<Area>& areas);
  void NotifyCells(const std::vector<Area>& areas);
  void NotifyFormats(const std::vector<Area>& areas);
  void NotifySettings();

  void SetFormatIndex(int row, int column, uint32_t format);

  Workbook* book_;
  std::string name_;
  std::string code_name_;
  SheetVisibility visible_ = SheetVisibility::Visible;
  int tab_color_index_ = -4142;
  ThemeColor tab_theme_color_;
  bool display_page_breaks_ = false;
  int zoom_ = 100;
  CellStore cells_;
  // A cell of a block was ever put here: only then do changes look for blocks.
  bool holds_blocks_ = false;
  // So was a cell of a block whose formula the model could not read.
  bool holds_unread_blocks_ = false;
  // A formula whose value is kept (Formula::KeepsValue) may be here: only then does the
  // host's Undo of a change look for them.
  bool holds_kept_values_ = false;
  // Keeps the two flags above true for a formula just put into a cell of the sheet.
  void NoteHeldFormula(const CellFormula& formula) {
    if (!formula) return;
    holds_blocks_ = holds_blocks_ || formula->Block() != nullptr;
    holds_unread_blocks_ = holds_unread_blocks_ || (formula->Block() != nullptr && formula->IsOpaque());
    holds_kept_values_ = holds_kept_values_ || formula->KeepsValue();
  }
  FormulaMentions mentions_;  // which formula cells name which sheets
  std::map<int, LineInfo> rows_;
  std::map<int, LineInfo> columns_;
  double standard_height_ = kDefaultRowHeight;
  bool standard_height_own_ = false;
  double standard_width_ = kDefaultColumnWidth;
  std::optional<double> standard_width_base_;
  MergedAreaIndex merged_;
  bool protected_ = false;
  std::string password_;
  ProtectionOptions protection_;
  // A validation rule as stored: its formulas parsed (so they follow structural changes),
  // or kept as literal text for list literals such as "a,b,c".
  struct StoredValidation {
    std::vector<Area> areas;
    ValidationRule rule;  // formula1/formula2 empty; see below
    std::optional<Formula> formula1;
    std::optional<Formula> formula2;
    std::string literal1;
    std::string literal2;
  };
  ValidationEntry Render(const StoredValidation& stored) const;
  std::vector<StoredValidation> validations_;
  std::vector<Hyperlink> hyperlinks_;
  std::optional<AutoFilterState> autofilter_;
  std::vector<Area> selection_{Area::Cell(1, 1)};
  int active_row_ = 1;
  int active_column_ = 1;
};

}  // namespace platform
