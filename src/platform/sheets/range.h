// A Range is the object model's handle on cells: one worksheet and one or more areas.
// It is a small value (a shared reference to the sheet plus the area list); copying one
// copies the handle, never the cells. Every operation goes to the sheet, so a Range on a
// deleted sheet or closed workbook raises HostError 424.
//
// Reading Value/Value2/Formula/FormulaR1C1 of one cell gives a scalar; of a larger area a
// 1-based block (VariantArray); of several areas, the first area's. Writing a scalar fills
// every cell of every area; writing a block fills the area from its top-left corner (a
// single-row or single-column block repeats down or across; cells beyond the block get
// #N/A, as in the host).
//
// Writing a string to Value or Formula goes through typed entry, like the host: "=..."
// becomes a formula, numeric text a number, date text a date, a leading "'" keeps the rest
// as text; a cell formatted "@" keeps any text as it is. SetConstant is the other road: it
// stores strings as text untouched. Reading Formula of a text constant gives a text that
// writes back to the same constant (with a leading "'" where typed entry would convert it).
//
// Code writes respect sheet protection (locked cells of a protected sheet refuse them
// unless the sheet is protected UserInterfaceOnly) but never validation.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/sheets/address.h"
#include "platform/sheets/autofilter.h"
#include "platform/sheets/hyperlinks.h"
#include "platform/sheets/styles.h"
#include "platform/sheets/validation.h"
#include "platform/values/variant.h"

namespace platform {

class Worksheet;

// Directions of End, with the host's constants (xlUp, xlDown, xlToLeft, xlToRight).
enum class Direction { Up = -4162, Down = -4121, ToLeft = -4159, ToRight = -4161 };

// Shifts of Insert and Delete, with the host's constants; Auto lets the host choose from
// the range's shape (entire rows and columns always move as rows and columns).
enum class Shift { Auto = 0, Up = -4162, ToLeft = -4159, Down = -4121, ToRight = -4161 };

// What CopyTo carries over (the host's paste types).
enum class PasteType { All = -4104, Values = -4163, Formulas = -4123, Formats = -4122, Validation = 6 };

// One area of a copied block, and where its top-left cell lies in the block (rows and
// columns from the block's top left).
struct BlockPart {
  Area area;
  int row_offset = 0;
  int column_offset = 0;
};

// Gives `dest` of `to` the validation rules of a block of `rows` by `columns` cells made of
// `parts` of `from`, tiled over `dest` as a paste tiles it: the rules standing on `dest` go,
// and each rule the block meets comes over once, with every cell it lands on and its
// formulas reading from there what they read at the source. The cost grows with the tiles,
// not with their square. As the desktop's paste does, it carries rules onto unlocked cells
// of a protected sheet, where the user could not set one: whether the cells may be pasted
// on is the caller's to check.
void PasteValidation(const Worksheet& from, const std::vector<BlockPart>& parts, int rows, int columns, Worksheet& to,
                     const Area& dest);

class Range {
 public:
  Range(std::shared_ptr<Worksheet> sheet, std::vector<Area> areas);
  Range(std::shared_ptr<Worksheet> sheet, const Area& area);

  // ---- Where it is
  const std::shared_ptr<Worksheet>& Parent() const { return sheet_; }
  Worksheet& Sheet() const;
  const std::vector<Area>& AreaList() const { return areas_; }
  int AreasCount() const { return static_cast<int>(areas_.size()); }
  Range Areas(int index) const;  // 1-based
  const Area& FirstArea() const { return areas_.front(); }
  int Row() const { return areas_.front().top; }
  int Column() const { return areas_.front().left; }
  // Cells over all areas (overlaps counted twice, as the host counts them).
  long long Count() const;
  // Rows.Count and Columns.Count: of the first area, as in the host.
  int RowsCount() const { return areas_.front().Rows(); }
  int ColumnsCount() const { return areas_.front().Columns(); }
  // Rows and columns enumerated over all areas, in area order (For Each r In rng.Rows).
  std::vector<Range> EachRow() const;
  std::vector<Range> EachColumn() const;
  std::vector<Range> EachCell() const;
  // Rows(i), Columns(i): the i-th row (column) of the first area, 1-based; may lie beyond.
  Range Rows(int index) const;
  Range Columns(int index) const;
  bool IsEntireRows() const;     // every area spans all columns
  bool IsEntireColumns() const;  // every area spans all rows

  // ---- Other ranges
  // Cells(row, column) relative to the first area's top-left cell (1-based; may lie outside).
  Range Cells(int row, int column) const;
  Range Offset(int rows, int columns) const;  // HostError 1004 when it leaves the sheet
  Range Resize(int rows, int columns) const;
  Range EntireRow() const;
  Range EntireColumn() const;
  Range MergeArea() const;
  Range CurrentRegion() const;
  // The host's Ctrl+arrow: from a filled cell with a filled neighbour, the last filled
  // cell before an empty one; otherwise the next filled cell, or the sheet's edge.
  Range End(Direction direction) const;

  std::string Address(bool row_absolute = true, bool column_absolute = true, ReferenceStyle style = ReferenceStyle::A1,
                      bool external = false) const;
  std::string Address(const AddressOptions& options, bool external = false) const;

  // ---- Contents
  // A date cell, or a number under a format that shows a date or time (however the number
  // got there), reads as the Date of the calendar day it shows in its book's date system.
  Variant Value() const;
  Variant Value2() const;  // dates read as numbers
  Variant Formula() const;
  Variant FormulaR1C1() const;
  void SetValue(const Variant& value) const;
  void SetValue2(const Variant& value) const { SetValue(value); }
  void SetFormula(const Variant& formula) const;
  void SetFormulaR1C1(const Variant& formula) const;
  // Stores the value as a constant exactly as given: strings stay text, untouched.
  void SetConstant(const Variant& value) const;
  bool HasFormula() const;   // of the first cell
  std::string Text() const;  // what the first cell shows
  void ClearContents() const;
  void Clear() const;  // contents, formats, hyperlinks
  void ClearFormats() const;

  // ---- Formats (reading gives the first cell's; writing sets every cell)
  std::string NumberFormat() const;
  void SetNumberFormat(const std::string& format) const;
  std::string Style() const;
  void SetStyle(const std::string& style_name) const;
  bool Locked() const;
  void SetLocked(bool locked) const;
  bool FormulaHidden() const;
  void SetFormulaHidden(bool hidden) const;
  bool FontBold() const;
  void SetFontBold(bool bold) const;
  bool FontItalic() const;
  void SetFontItalic(bool italic) const;
  long FontColor() const;
  void SetFontColor(long color) const;
  // Interior: RGB colour, or kXlNone when there is no fill.
  long InteriorColor() const;
  void SetInteriorColor(long color) const;  // kXlNone removes the fill
  // Interior by palette index: kXlNone when there is no fill; a colour given as RGB reads
  // as the nearest palette entry. kXlNone or kXlColorIndexAutomatic removes the fill;
  // other indexes outside 1..56 raise HostError 1004.
  int InteriorColorIndex() const;
  void SetInteriorColorIndex(int color_index) const;
  // Borders(edge). An outer edge is that edge of every cell of the areas; an inside edge
  // is every line between two cells of an area (both cells' sides), and reads as the line
  // after the first cell (none for an area without such lines).
  Border GetBorder(BorderEdge edge) const;
  void SetBorder(BorderEdge edge, const Border& border) const;
  // Borders(edge).ColorIndex: kXlNone where there is no line; kXlColorIndexAutomatic
  // for the automatic colour. Setting kXlNone removes the line; setting an index on an
  // edge without a line draws a thin continuous one, as the host does.
  int BorderColorIndex(BorderEdge edge) const;
  void SetBorderColorIndex(BorderEdge edge, int color_index) const;
  // The outline of each area (BorderAround).
  void BorderAround(const Border& border) const;
  HorizontalAlignment GetHorizontalAlignment() const;
  void SetHorizontalAlignment(HorizontalAlignment alignment) const;
  bool WrapText() const;
  void SetWrapText(bool wrap) const;
  CellFormat Format() const;  // of the first cell
  // Changes every cell's format through `change`, one intern per distinct format.
  void ModifyFormat(const std::function<void(CellFormat&)>& change, const char* property = "Format") const;

  // ---- Rows and columns
  bool Hidden() const;  // entire rows or columns: all hidden
  void SetHidden(bool hidden) const;
  double RowHeight() const;
  void SetRowHeight(double height) const;
  double ColumnWidth() const;
  void SetColumnWidth(double width) const;

  // ---- Structure
  void Insert(Shift shift = Shift::Auto) const;
  void Delete(Shift shift = Shift::Auto) const;
  // Copies contents and formats (or what `type` says) onto `destination`, whose top-left
  // cell receives the top-left cell; formulas move with Formula::Moved.
  void Copy(const Range& destination) const { CopyTo(destination, PasteType::All); }
  void CopyTo(const Range& destination, PasteType type) const;
  // CopyTo without the validation rules, for a paste that tiles a block over many places
  // and brings the rules over once for all of them (PasteValidation).
  void CopyCellsTo(const Range& destination, PasteType type) const;
  // Range.Cut Destination: moves the cells to `destination`'s top-left cell as the host's
  // cut and paste does (cell_move.h), in their book or into another open one.
  void Cut(const Range& destination) const;
  void Merge() const;
  void UnMerge() const;
  bool MergeCells() const;  // the first cell lies in a merged area

  // ---- Validation, hyperlinks, AutoFilter
  std::optional<ValidationRule> Validation() const;  // of the first cell
  void SetValidation(const ValidationRule& rule) const;
  void DeleteValidation() const;
  std::vector<Hyperlink> Hyperlinks() const;  // anchored inside the range
  Hyperlink AddHyperlink(const std::string& address, const std::string& sub_address = "",
                         const std::string& screen_tip = "", const std::string& text_to_display = "") const;
  void DeleteHyperlinks() const;
  // AutoFilter without arguments: switches the sheet's AutoFilter off when it has one,
  // otherwise on over this range (a single cell takes its current region).
  void AutoFilter() const;
  // A criterion on column `field` (1-based) of the sheet's AutoFilter, switching it on
  // over this range first when the sheet has none. Empty criteria1 clears the column.
  void AutoFilter(int field, const Variant& criteria1, FilterOperator op = FilterOperator::None,
                  const Variant& criteria2 = Variant()) const;

  void Select() const;  // the sheet's selection becomes this range
  void Calculate() const;

  bool operator==(const Range& other) const;

 private:
  std::shared_ptr<Worksheet> sheet_;
  std::vector<Area> areas_;
};

// Union of ranges of one sheet (HostError 1004 for ranges of different sheets).
Range Union(const Range& a, const Range& b);
// The common cells, or nullopt when there are none (HostError 1004 for different sheets).
std::optional<Range> Intersect(const Range& a, const Range& b);

}  // namespace platform
