// Decoding a sheet's cells: a cell's value as the file stores it (CellValue), the text
// of a formula the file shares among cells, the blocks of array formulas and data tables
// (SheetBlocks), and SheetCellDecoder, which decodes the rows of a <sheetData> (whole, or
// run by run as the row scanner cuts them) into a cell store without the book, so that
// sheets can be decoded on several threads at once. What is decoded is what writing each
// cell through the object model would leave; a sheet where the two ways might differ is
// declined and read through the object model instead.
//
// Internal to the reader. A decoder decodes one sheet on one thread; the CellReadContext
// it reads against is shared by all and never changes while sheets are read.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "platform/formula/formula.h"
#include "platform/formula/reference.h"
#include "platform/sheets/cell_store.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/variant.h"
#include "platform/xlsx/sheet_row_text.h"
#include "platform/xlsx/uncomputed_names.h"
#include "platform/xlsx/unkept_content.h"

namespace platform::xlsx::internal {

class LinkGaps;

// What every sheet's cells are read against, settled before the first sheet is read and
// never changed while sheets are read, so that threads reading sheets at once can share it.
struct CellReadContext {
  // The shared strings, each a value every cell showing it shares rather than a copy.
  const std::vector<Variant>* strings = nullptr;
  // Copies of the shared strings, each of values of its own, when sheets are decoded on
  // several threads: a sheet takes its strings from one copy, chosen by its name, so that
  // threads seldom count the uses of one text at the same time.
  std::vector<std::vector<Variant>> string_copies;
  // Per shared string, up to the last that is: its runs carry formatting of their own
  // (HasRichRuns); none when no string's do.
  const std::vector<char>* rich_strings = nullptr;
  // The same for strings whose bytes were not all UTF-8 (SharedStrings::not_utf8).
  const std::vector<char>* not_utf8_strings = nullptr;
  std::vector<char> xf_is_date;     // per cell format of the file: it shows numbers as dates
  std::vector<char> xf_is_default;  // per cell format of the file: it is the book's default format
  bool date1904 = false;
  bool default_is_text = false;  // the default format is "@", under which a formula is text
  SheetLimits limits;
  // The book's names that lead to what the model cannot compute: a formula that uses one
  // keeps its value.
  const UncomputedNames* uncomputed_names = nullptr;
  // What the formulas read that the file does not hold; none for a book that links to
  // no other book and names none.
  std::shared_ptr<LinkGaps> link_gaps;
  // The book's names that lead to what the file does not hold.
  const UncomputedNames* names_lacking = nullptr;
};

// Whether `formula`, read from the file as `text` on the sheet named `sheet`, reads what
// the file does not hold (LinkGaps), itself or through the book's names: it keeps the
// figure the file gives it, which the model could not compute again. Only a formula
// whose text names a book or a sheet ([1]Data!A1, Data!A1) is looked at itself; the
// others, most of a large book's, only for the names they use.
bool ReadsWhatTheFileLacks(const Formula& formula, std::string_view text, const std::string& sheet,
                           const CellReadContext& book);

// What the texts of cells held that the model does not keep as the file has them, for
// the notice at open; set as cells are read, never cleared.
struct CellTextNotes {
  bool rich = false;      // runs with formatting of their own, of which the cell keeps the text
  bool not_utf8 = false;  // bytes that are not UTF-8, held as U+FFFD (MendCellText)
};

// A cell's value as the file stores it, without its formula, and as the cell holds it: a
// text is mended (MendCellText). A value that does not read as its type says is kept as
// the text it is, with a warning. A shared string comes from `strings` when given (one of
// book.string_copies), else from book.strings.
Variant CellValue(const CellReadContext& book, pugi::xml_node v, pugi::xml_node is, bool has_formula,
                  std::string_view type, size_t xf, int row, int column, const std::string& sheet,
                  std::vector<std::string>& warnings, CellTextNotes& notes,
                  const std::vector<Variant>* strings = nullptr);
// The same from the texts of the cell's <v> (none when it has none) and, where the type
// is "inlineStr", of its string item (whose runs the caller looks at).
Variant CellValue(const CellReadContext& book, std::optional<std::string_view> v, std::string inline_text,
                  bool has_formula, std::string_view type, size_t xf, int row, int column, const std::string& sheet,
                  std::vector<std::string>& warnings, CellTextNotes& notes,
                  const std::vector<Variant>* strings = nullptr);

// Refuses the book when `value`, which the cell at (row, column) of the sheet the file
// names `sheet` is to hold as its constant, is a text longer than a cell can hold, as the
// shared strings refuse one: wherever the file puts it (an inline string, a value kept as
// text), the cell would hold it and a save write it among the shared strings. A
// formula's figure is not measured: it is written beside its formula and read back so.
void CheckConstantText(const Variant& value, const std::string& sheet, int row, int column);

// Puts `value` into the cell as the file gives it as a constant: empty text stays text
// (which writing "" through the object model would leave empty); no value, nothing.
void RestoreConstant(Worksheet& sheet, int row, int column, const Variant& value);

// The warning for a formula the model cannot read, kept as the file wrote it.
std::string KeptFormulaWarning(const std::string& sheet, int row, int column, const std::string& text,
                               const char* reason);

// The first formula of a group the file shares down (or across) cells, with where it stands.
struct SharedFormula {
  Formula formula;
  int row;
  int column;
};

// The text of a cell's shared formula `f` (its own text `text`, empty but in the first
// cell): the first cell records the formula for the cells that follow, which take it moved
// to their place. A first cell whose formula cannot be read is kept as written by the
// caller, and the cells sharing it are refused.
std::string SharedFormulaText(std::unordered_map<int, SharedFormula>& shared, pugi::xml_node f, std::string text,
                              int row, int column, const FormulaContext& where, const SheetLimits& limits,
                              const std::string& sheet_name);
// The same for a formula of the group `si`.
std::string SharedFormulaText(std::unordered_map<int, SharedFormula>& shared, int si, std::string text, int row,
                              int column, const FormulaContext& where, const SheetLimits& limits,
                              const std::string& sheet_name);

// The blocks of array formulas and data tables of one sheet, as the object model reads its
// cells (the direct decoding declines a sheet that holds any). The model calculates
// neither (FormulaBlock), but reads their formulas where it can: a block's first cell
// carries the formula (<f t="array"
// ref="B1:C3">, or <f t="dataTable" ref=... r1=...> with no text), its other cells,
// which follow it in the file, only their last values; each cell is put in its place in
// the block with its value, so that a save writes the block back as it came. A cell of
// the block that the file leaves out stays empty, and one with a formula of its own keeps
// it, as the file holds them.
class SheetBlocks {
 public:
  explicit SheetBlocks(const SheetLimits& limits) : limits_(limits) {}

  // Puts the cell at (row, column), whose <f> is `f` (none when it has none), with its
  // value in `sheet` when it begins a block or lies in one begun before it; false for
  // any other cell. A block that does not begin at the cell holding its formula, or
  // reaches past the sheet, is damage that is not kept: its cell is left empty, with its
  // format, and the cells the block named are read as their own.
  bool Read(Worksheet& sheet, pugi::xml_node f, int row, int column, const Variant& value);

  // Whether blocks of each kind were read, and blocks that were not kept, for the notice
  // at open.
  bool ReadArrays() const { return arrays_; }
  bool ReadDataTables() const { return data_tables_; }
  bool LeftMisplacedBlocks() const { return misplaced_; }

 private:
  struct Pending {
    Area area;
    Formula first;  // the formula of the block's first cell
  };
  const SheetLimits& limits_;
  std::vector<Pending> pending_;  // blocks of several cells whose last row is not yet read
  bool arrays_ = false;
  bool data_tables_ = false;
  bool misplaced_ = false;
};

// One sheet's part read ahead of the book: its XML, and, when the sheet is of the kind
// decoded directly (SheetCellDecoder), its cells in a store of their own and its rows'
// settings, with the warnings and the first error met in them; the book's thread attaches
// it where the sheet is read, so that warnings and errors come in the order they always
// do.
struct PreparedSheet {
  std::exception_ptr read_error;  // the part could not be read or is no well-formed XML
  std::string text;               // the part's content, which doc is parsed within
  pugi::xml_document doc;         // without its sheetData once the cells are decoded
  bool cells_decoded = false;     // else the cells are read from doc through the object model
  CellStore cells;                // each cell's format is its xf in the file until attached
  struct RowSettings {
    int row;
    bool custom_height;
    double height;  // without custom_height: a fitted height (FittedRowHeight), or 0
    bool hidden;
  };
  // The rows read with a height of their own, a fitted one or hidden, in the file's order;
  // any other row read is shown at the default height, as a sheet leaves a row never set.
  std::vector<RowSettings> rows;
  bool keeps_values = false;  // some cells hold formulas whose values the model keeps
  UnkeptHolding unkept;       // what its rows and cells hold that the model does not keep
  std::vector<std::string> warnings;
  std::exception_ptr cells_error;  // the first error in the rows, after the rows above it
};

// The cells of one sheet's <sheetData>, decoded into `out` without the book, so that
// sheets can be decoded on several threads at once: the store ends as writing each cell
// through the object model (the serial reader) would leave it, each cell carrying its xf
// for the format, which the book's thread resolves. Only sheets where the two ways
// plainly agree are decoded so: rows and cells in ascending order, no formats of whole
// rows or columns, a default format that is not text. Start or Rows says false for any
// other sheet (what was decoded is then dropped). An error is kept in `out` with what
// came before it, and ends the decoding. The rows may come in several runs (Rows once
// for each), so that a large sheet's rows need not be parsed into one tree at once.
// `cell_sheet` names the sheet in warnings about values, `where` in those about formulas
// (the file's spelling and the sheet's name), as the serial reader does.
class SheetCellDecoder {
 public:
  SheetCellDecoder(const CellReadContext& book, const std::string& cell_sheet, FormulaContext where,
                   const std::atomic<bool>& stop, PreparedSheet& out)
      : book_(book),
        strings_(book.string_copies.empty()
                     ? book.strings
                     : &book.string_copies[std::hash<std::string>{}(cell_sheet) % book.string_copies.size()]),
        cell_sheet_(cell_sheet),
        where_(std::move(where)),
        stop_(stop),
        out_(out) {}

  // Whether the sheet, from its root (of which only what precedes the rows is read), is
  // of the kind decoded directly.
  bool Start(pugi::xml_node root);

  // Decodes the rows among `parent`'s children, after those of earlier runs.
  bool Rows(pugi::xml_node parent);
  // Decodes the rows of `text`, a run of sheetData's children, straight from the text
  // (RowTextReader), after those of earlier runs, as far as it can: `read` is where it
  // stopped, at a row it leaves to the tree or after a row in error; the text from there
  // on is for Rows of its tree (which, after an error, only checks that it parses).
  bool Rows(std::string_view text, size_t& read);

 private:
  bool Row(pugi::xml_node row);
  bool Row(const RowAttributes& attributes, std::vector<CellParts>& cells);  // takes the cells' texts

  const CellReadContext& book_;
  const std::vector<Variant>* strings_;  // the shared strings, from this sheet's copy
  const std::string& cell_sheet_;
  FormulaContext where_;
  const std::atomic<bool>& stop_;
  PreparedSheet& out_;
  double standard_height_ = kDefaultRowHeight;  // of a row never set, as Start found it
  std::vector<CellStore::Entry> row_cells_;
  RowTextReader row_text_;
  std::vector<CellParts> tree_cells_;  // the cells of a row read from its tree
  std::unordered_map<int, SharedFormula> shared_;
  // By column: the row of the last formula read and the formula.
  std::unordered_map<int, std::pair<int, Formula>> column_formulas_;
  int row_number_ = 0, last_row_ = 0;
};

}  // namespace platform::xlsx::internal
