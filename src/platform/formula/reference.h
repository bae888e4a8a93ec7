// Cell areas and the one rule by which every stored reference follows the rows and
// columns it points at when rows or columns are inserted or deleted, or when a sheet is
// renamed or deleted. Formulas, defined names, validation, hyperlinks, merged cells and
// the AutoFilter range all move through AdjustArea, so they can never disagree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The sheet size, which depends on the host version (65,536 x 256 before version 12).
struct SheetLimits {
  int max_rows = 1048576;
  int max_columns = 16384;
  static SheetLimits Modern() { return {}; }
  static SheetLimits Classic() { return {65536, 256}; }
};

// A rectangle of cells, 1-based and inclusive. Whole columns are areas from row 1 to the
// last row, whole rows areas from column 1 to the last column.
struct Area {
  int top = 1;
  int left = 1;
  int bottom = 1;
  int right = 1;

  static Area Cell(int row, int column) { return {row, column, row, column}; }
  int Rows() const { return bottom - top + 1; }
  int Columns() const { return right - left + 1; }
  long long Count() const { return static_cast<long long>(Rows()) * Columns(); }
  bool Contains(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
  bool Contains(const Area& other) const {
    return other.top >= top && other.bottom <= bottom && other.left >= left && other.right <= right;
  }
  bool Intersects(const Area& other) const {
    return other.top <= bottom && other.bottom >= top && other.left <= right && other.right >= left;
  }
  bool operator==(const Area&) const = default;
};

// One structural change of a workbook that stored references must follow.
struct ReferenceAdjustment {
  // RenameBook: the book formulas name `workbook` is now named `new_name` (saved under
  // another name or path); no cell moves.
  enum class Kind {
    InsertRows,
    DeleteRows,
    InsertColumns,
    DeleteColumns,
    RenameSheet,
    DeleteSheet,
    MoveCells,
    RenameBook
  };
  Kind kind = Kind::InsertRows;
  std::string sheet;     // the sheet whose cells move, or that is renamed or deleted
  std::string new_name;  // RenameSheet and RenameBook only
  int first = 0;         // first row (or column) inserted or deleted
  int count = 0;         // how many
  // The band of columns (for row changes) or rows (for column changes) that moves: the
  // whole sheet for entire rows or columns, a part of it for Range.Insert/Delete with a
  // shift. An area moves only when the band covers all of its columns (or rows).
  int band_first = 1;
  int band_last = 0;  // 0: to the end of the sheet
  SheetLimits limits;
  // MoveCells (the host's cut and paste): the cells `from` of `sheet` go `row_offset` rows
  // down and `column_offset` columns right, onto `to_sheet` (another sheet of the same
  // book, or `sheet` itself when empty). A reference lying wholly within `from` follows
  // them, gaining the new sheet's name when they change sheets; one that only meets it
  // stays. A reference lying wholly within the cells the block lands on, and not within
  // the block, becomes #REF!: the cells it read are overwritten. One that only meets
  // them stays, reading what landed.
  Area from;
  int row_offset = 0;
  int column_offset = 0;
  std::string to_sheet;
  // MoveCells: the cells the block lands on, on `to_sheet` (or `sheet`).
  Area Landing() const {
    return {from.top + row_offset, from.left + column_offset, from.bottom + row_offset, from.right + column_offset};
  }
  // MoveCells: the formula adjusted is one of the moved cells', standing on `sheet` still
  // and about to go to `to_sheet`: its unqualified references to cells left behind gain
  // the old sheet's name, those that follow the move stay unqualified.
  bool formula_moves = false;
  // MoveCells into another open book (empty: within the book). A reference that follows
  // the cells names that book, unless it stands in that book; a formula that goes along
  // reads the cells left behind, and the names it used, in the book it leaves, by that
  // book's name (`from_book_sheets`: its sheets, against which a name's qualifier is told
  // from a book's; `from_sheet_names`: the names `sheet` defines for itself, which an
  // unqualified use meant before the book's own).
  std::string to_workbook;
  std::vector<std::string> from_book_sheets;
  std::vector<std::string> from_sheet_names;
  // Empty: the change is in the formula's own book (its unqualified and sheet-qualified
  // references move). Otherwise the name of the changed book, seen from another open
  // book: only references qualified with that book's name move.
  std::string workbook;
};

// Where `area` of sheet `area_sheet` lies after `change`, or nullopt when the change
// removed every cell of it (the reference becomes #REF!). Areas of other sheets are
// returned unchanged. Inserting inside an area extends it; deleting part of an area
// shrinks it; cells pushed past the sheet's end are dropped. For MoveCells an area within
// `from` comes back where the cells land (on `to_sheet`, which the caller names).
std::optional<Area> AdjustArea(const Area& area, const std::string& area_sheet, const ReferenceAdjustment& change);

// Sheet names compare without regard to case, as the host compares them.
bool SameSheetName(const std::string& a, const std::string& b);

// The sheet name as it must stand in a reference: quoted with apostrophes (inner
// apostrophes doubled) whenever it is not a plain identifier-like name, as the host
// writes it: "Cash" -> Cash, "My Bank" -> 'My Bank', "Bob's" -> 'Bob''s', "2024" -> '2024'.
// With a workbook name the brackets go inside the quotes: '[Book 1.xlsx]My Bank'; a
// workbook known by its path has the path before them: '../2024/[Source.xlsx]Data'.
std::string QuoteSheetName(const std::string& sheet, const std::string& workbook = "");

// True when `path` begins with a drive letter and its root (C:\ or C:/): a book's whole
// path from a drive, which no sheet's name can begin with.
bool StartsWithDriveRoot(std::string_view path);

// True when `text` is a reference to a cell, row or column in A1 or R1C1 notation on
// the largest sheet: A1, xfd1048576, R, C, R2, C3, RC, R1C1. The host refuses such a
// text as a defined name, and a formula may not use it as one: rendered in the other
// notation it would turn into a reference.
bool ReadsAsCellReference(std::string_view text);

// Column letters: 1 -> "A", 28 -> "AB"; and back (0 when `letters` is not a column).
std::string ColumnLetters(int column);
int ColumnNumber(std::string_view letters);

}  // namespace platform
